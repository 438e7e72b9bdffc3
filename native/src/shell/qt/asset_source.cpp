/*
 * Lists the files under the resource root as URL paths and answers one request from them, adding
 * the security policy to HTML pages.
 */
#include "shell/qt/asset_source.h"

#include <QDirIterator>
#include <QFile>

#include "shell/asset_serving.h"

namespace wempo {

AssetTable compiled_asset_table() {
    AssetTable table;
    table.resource_root = kAssetResourceRoot;
    const QString root = QString::fromUtf8(kAssetResourceRoot);
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The root prefix is cut off, so ":/wempo/app/index.html" is stored as "/index.html".
        table.paths.insert(file.mid(root.size()).toStdString());
    }
    return table;
}

ServedAsset serve_asset(const AssetTable& table, const std::string& url_path, const std::string& policy) {
    ServedAsset out;
    out.path = resolve_asset_path(url_path, table.paths);
    // A file that cannot be opened leaves the body empty, and the content type is then judged from
    // the path and an empty body.
    QFile file(QString::fromStdString(table.resource_root + out.path));
    if (file.open(QIODevice::ReadOnly)) out.body = file.readAll();
    out.content_type = asset_content_type(out.path, std::string_view(out.body.constData(), out.body.size()));
    // Only an HTML answer gets the policy written in.
    if (out.content_type == "text/html") {
        const std::string page =
            with_security_policy(std::string_view(out.body.constData(), out.body.size()), policy);
        out.body = QByteArray(page.data(), static_cast<qsizetype>(page.size()));
    }
    return out;
}

}  // namespace wempo

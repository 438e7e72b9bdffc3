#include "shell/qt/asset_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <utility>

#include "shell/qt/asset_source.h"

namespace wempo {

void register_app_scheme() {
    QWebEngineUrlScheme scheme(kAppScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // A secure, CORS-capable origin of its own: its pages come from the
    // executable alone, as with qrc, so they run in a secure context, and
    // 'self' in the policy and local storage work as for an ordinary site.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(const AssetTable& table, std::string policy, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), table_(table), policy_(std::move(policy)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(kAppHost)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (job->requestMethod() != "GET" && job->requestMethod() != "HEAD") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    std::string path = url.path(QUrl::FullyEncoded).toStdString();
    if (url.hasQuery()) path += "?" + url.query(QUrl::FullyEncoded).toStdString();
    ServedAsset asset = serve_asset(table_, path, policy_);
    std::string type = asset.content_type;
    if (type.rfind("text/", 0) == 0 || type == "application/json" || type == "image/svg+xml")
        type += "; charset=utf-8";
    auto* buffer = new QBuffer(job);
    buffer->setData(asset.body);
    job->reply(QByteArray::fromStdString(type), buffer);
}

}  // namespace wempo

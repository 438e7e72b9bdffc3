#pragma once
// The compiled-in asset table: the pages and fonts in the executable's
// resources, and the answer to one request for them.
#include <QByteArray>
#include <string>

#include "shell/app_context.h"

namespace wempo {

inline constexpr const char* kAssetResourceRoot = ":/wempo/app";

// The table as it is compiled into this executable.
AssetTable compiled_asset_table();

struct ServedAsset {
    std::string path;  // the entry that answered
    std::string content_type;
    QByteArray body;
};

// `url_path` may still carry a query or fragment.
ServedAsset serve_asset(const AssetTable& table, const std::string& url_path, const std::string& policy);

}  // namespace wempo

#pragma once
// Answers the pages' requests to the application's own origin from the
// compiled-in asset table.
#include <QWebEngineUrlSchemeHandler>

#include "shell/app_context.h"

namespace wempo {

// Must run before the QApplication is made.
void register_app_scheme();

class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    AssetSchemeHandler(const AssetTable& table, std::string policy, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    const AssetTable& table_;
    std::string policy_;
};

}  // namespace wempo

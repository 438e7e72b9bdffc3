#include "shell/qt/app_page.h"

#include "shell/app_context.h"

namespace wempo {

bool is_app_origin(const QUrl& url) {
    return url.scheme() == QLatin1String(kAppScheme) && url.host() == QLatin1String(kAppHost) &&
           url.port() == -1;
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // Frames inside a page are held to the same rule: the pages have none, and
    // a frame of another origin would be one more way out.
    return is_app_origin(url);
}

QWebEnginePage* AppPage::createWindow(WebWindowType) { return nullptr; }

}  // namespace wempo

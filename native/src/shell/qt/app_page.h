#pragma once
// The page class of both windows: its main frame shows only pages of the
// application's own origin, and it opens no window of its own. A link, a form,
// a refresh element or a script that tries to take the window elsewhere is
// refused, so the page and its bridge stay where they are.
#include <QUrl>
#include <QWebEnginePage>

namespace wempo {

// wempo://localhost, with no port.
bool is_app_origin(const QUrl& url);

class AppPage final : public QWebEnginePage {
    Q_OBJECT
public:
    AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace wempo

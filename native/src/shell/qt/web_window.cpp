#include "shell/qt/web_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <utility>

namespace wempo {

WebWindow::WebWindow(std::string label, std::function<bool(const std::string&)> on_close_request)
    : label_(std::move(label)),
      on_close_request_(std::move(on_close_request)),
      view_(new QWebEngineView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    // The keyboard focus that the window takes goes on to the page.
    setFocusProxy(view_);
}

void WebWindow::closeEvent(QCloseEvent* event) {
    if (on_close_request_ && on_close_request_(label_))
        event->ignore();
    else
        event->accept();
}

}  // namespace wempo

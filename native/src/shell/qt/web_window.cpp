#include "shell/qt/web_window.h"

#include <QCloseEvent>
#include <utility>

namespace wempo {

WebWindow::WebWindow(std::string label, std::function<bool(const std::string&)> on_close_request)
    : label_(std::move(label)), on_close_request_(std::move(on_close_request)) {}

void WebWindow::closeEvent(QCloseEvent* event) {
    if (on_close_request_ && on_close_request_(label_))
        event->ignore();
    else
        event->accept();
}

}  // namespace wempo

#include "shell/qt/web_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <cstdint>
#include <utility>

#include "core/error_line.h"
#include "platform/platform.h"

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

void WebWindow::setVisible(bool visible) {
    // On Windows a tool window has no task-bar button to begin with. On X11
    // the window manager drops the hints when the window is hidden, so they go
    // on again before every show, while the window is still unmapped (Qt keeps
    // them when it maps it).
#if QT_CONFIG(xcb)
    if (visible && out_of_taskbar_ && !isVisible()) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            const std::string error =
                platform::keep_out_of_taskbar(x11->connection(), static_cast<std::uint32_t>(winId()));
            if (!error.empty())
                report_once("task bar", "the " + label_ + " window may show in the task bar: " + error);
        }
    }
#endif
    QWidget::setVisible(visible);
}

void WebWindow::closeEvent(QCloseEvent* event) {
    if (on_close_request_ && on_close_request_(label_))
        event->ignore();
    else
        event->accept();
}

}  // namespace wempo

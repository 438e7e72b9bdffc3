#include "shell/qt/web_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdint>
#include <utility>

#include "core/error_line.h"
#include "platform/platform.h"
#include "shell/window_fit.h"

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
    // On Windows a tool window is above the others by itself. On X11 the card
    // is raised while it is still unmapped, so it shows at once above
    // whatever came to the screen since its last show.
    if (visible && notification_ && !isVisible()) {
        apply_notification_manners();
        raise_notification();
    }
    if (visible && !isVisible() && !fitted_size_.isEmpty()) fit(false);
    QWidget::setVisible(visible);
    shown_.store(isVisible());
}

void WebWindow::apply_notification_manners() {
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        const std::string error =
            platform::make_notification_window(x11->connection(), static_cast<std::uint32_t>(winId()));
        if (!error.empty())
            report_once("notification window", "the " + label_ + " window may not look like one: " + error);
    }
#endif
}

void WebWindow::raise_notification() {
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        const std::string error =
            platform::raise_notification_window(x11->connection(), static_cast<std::uint32_t>(winId()));
        if (!error.empty())
            report_once("notification raise",
                        "the " + label_ + " window may show beneath other windows: " + error);
    }
#endif
}

bool WebWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A notification from the moment it exists for the desktop, not only once shown.
    if (event->type() == QEvent::WinIdChange && notification_ && internalWinId() != 0) {
        apply_notification_manners();
        if (windowHandle()) windowHandle()->installEventFilter(this);
    }
    return handled;
}

bool WebWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt gives a window the window manager leaves alone no focus when it is
    // clicked; the card takes it then, as any window does.
    if (event->type() == QEvent::MouseButtonPress && watched == windowHandle() &&
        (windowFlags() & Qt::X11BypassWindowManagerHint) && !isActiveWindow())
        windowHandle()->requestActivate();
    return QWidget::eventFilter(watched, event);
}

void WebWindow::fit_to_work_area(QSize size) {
    fitted_size_ = size;
    fit(true);
}

void WebWindow::fit(bool place_anyway) {
    QScreen* screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    // Before the window is first mapped its frame reads as none; the frame
    // the window manager gives it shows in the move that follows the map.
    // A hidden window has lost its frame, and is given the same one again.
    QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (margins.isNull())
        margins = known_frame_;
    else
        known_frame_ = margins;
    const WorkArea area{available.x(), available.y(), available.width(), available.height()};
    const FrameMargins frame{margins.left(), margins.top(), margins.right(), margins.bottom()};
    const WindowPlace place = fit_window(area, frame, fitted_size_.width(), fitted_size_.height());
    const QSize size(place.width, place.height);
    if (place_anyway || size != this->size()) {
        setFixedSize(size);
        view_->setZoomFactor(place.zoom);
        move(place.x, place.y);
    } else if (!frame_inside(area, frame, x(), y(), width(), height())) {
        move(place.x, place.y);
    }
}

void WebWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (fitted_size_.isEmpty() || !isVisible() || !windowHandle()) return;
    const QMargins margins = windowHandle()->frameMargins();
    if (margins == known_frame_) return;
    // The first frame the window manager gives: the window was placed before
    // it could be known, and goes where it would have gone with it, so the
    // frame is centred. A frame that changes later moves the window only to
    // keep it inside.
    fit(known_frame_.isNull() && !margins.isNull());
}

void WebWindow::closeEvent(QCloseEvent* event) {
    if (on_close_request_ && on_close_request_(label_))
        event->ignore();
    else
        event->accept();
}

}  // namespace wempo

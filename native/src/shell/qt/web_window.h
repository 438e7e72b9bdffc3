#pragma once
// A top-level window showing one page. Close requests go to the shell first,
// which may refuse them. The page's view fills the window as its only child,
// so the window reaches assistive technology as a window of its own (titled
// like the window) that holds the page, not as the page's view.
#include <QWebEngineView>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>

namespace wempo {

class WebWindow final : public QWidget {
    Q_OBJECT
public:
    // `on_close_request` answers true when the close was refused.
    WebWindow(std::string label, std::function<bool(const std::string&)> on_close_request);
    const std::string& label() const { return label_; }

    QWebEnginePage* page() const { return view_->page(); }
    void setPage(QWebEnginePage* page) { view_->setPage(page); }

    // From now on the window is shown as a notification: no task-bar button
    // and no pager entry, out of window switching, and above every other
    // window, full-screen ones too. On X11 it must be made one the window
    // manager leaves alone (override-redirect).
    void show_as_notification() { notification_ = true; }
    // Keeps the window at `size` (its page is laid out for it), centred on its
    // screen; where the work area cannot hold that size with the window
    // manager's frame, the window takes the largest size of the same shape
    // that fits, inside the work area, and its page is zoomed to match. Checked
    // again at every show and once the frame is known.
    void fit_to_work_area(QSize size);
    void setVisible(bool visible) override;
    // Whether it was shown last (minimised counts as shown). Safe from any thread.
    bool shown() const { return shown_.load(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    std::string label_;
    std::function<bool(const std::string&)> on_close_request_;
    QWebEngineView* view_;
    bool notification_ = false;
    void apply_notification_manners();
    void raise_notification();
    void fit(bool place_anyway);
    std::atomic<bool> shown_{false};
    QSize fitted_size_;     // empty: the window is not fitted
    QMargins known_frame_;  // the frame last seen around the window, the one the fit used
};

}  // namespace wempo

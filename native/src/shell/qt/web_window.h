#pragma once
// A top-level window showing one page. Close requests go to the shell first,
// which may refuse them. The page's view fills the window as its only child,
// so the window reaches assistive technology as a window of its own (titled
// like the window) that holds the page, not as the page's view.
#include <QWebEngineView>
#include <QWidget>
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

    // From now on the window is shown with no task-bar button and no pager
    // entry, which also keeps it out of window switching.
    void keep_out_of_taskbar() { out_of_taskbar_ = true; }
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string label_;
    std::function<bool(const std::string&)> on_close_request_;
    QWebEngineView* view_;
    bool out_of_taskbar_ = false;
};

}  // namespace wempo

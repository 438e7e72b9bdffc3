#pragma once
// A top-level window showing one page. Close requests go to the shell first,
// which may refuse them.
#include <QWebEngineView>
#include <functional>
#include <string>

namespace wempo {

class WebWindow final : public QWebEngineView {
    Q_OBJECT
public:
    // `on_close_request` answers true when the close was refused.
    WebWindow(std::string label, std::function<bool(const std::string&)> on_close_request);
    const std::string& label() const { return label_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string label_;
    std::function<bool(const std::string&)> on_close_request_;
};

}  // namespace wempo

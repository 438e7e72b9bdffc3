#pragma once
// The one object a page's bridge scripts talk to over the web channel. Each
// page has its own, so every call arrives knowing its window.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <functional>
#include <string>

namespace wempo {

struct PageCall {
    std::string window_label;
    bool from_app_origin = false;
    int id = 0;
    std::string operation;  // "command" for the program's own commands
    std::string name;
    std::string args_json;
};

class PageBridge final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(PageBridge&, const PageCall&)>;
    PageBridge(std::string window_label, QWebEnginePage* page, Handler handler, QObject* parent);

    const std::string& window_label() const { return label_; }
    // The page currently shown is of the application's own origin.
    bool page_is_app_origin() const;

    void answer(int id, bool ok, const std::string& text);
    void send_event(const std::string& name, const std::string& payload_json);
    void send_progress(int channel, const std::string& payload_json);

    Q_INVOKABLE void request(int id, const QString& operation, const QString& name, const QString& args);

signals:
    void replied(int id, bool ok, const QString& text);
    void emitted(const QString& name, const QString& payload);
    void progress(int channel, const QString& payload);

private:
    std::string label_;
    QPointer<QWebEnginePage> page_;
    Handler handler_;
};

}  // namespace wempo

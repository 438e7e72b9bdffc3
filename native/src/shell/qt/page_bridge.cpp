/*
 * Passes a page's calls to the handler, tagged with the window's label and whether the page is of
 * the application's origin, and sends answers, events and progress back through Qt signals.
 */
#include "shell/qt/page_bridge.h"

#include <QUrl>
#include <utility>

#include "shell/qt/app_page.h"

namespace wempo {

PageBridge::PageBridge(std::string window_label, QWebEnginePage* page, Handler handler, QObject* parent)
    : QObject(parent), label_(std::move(window_label)), page_(page), handler_(std::move(handler)) {}

bool PageBridge::page_is_app_origin() const {
    // The QPointer reads null once the page is destroyed, and such a page counts as another
    // origin.
    if (!page_) return false;
    return is_app_origin(page_->url());
}

void PageBridge::request(int id, const QString& operation, const QString& name, const QString& args) {
    // The origin is read when each call arrives, so a page that has navigated away is judged by
    // where it is now.
    PageCall call{
        label_, page_is_app_origin(), id, operation.toStdString(), name.toStdString(), args.toStdString()};
    handler_(*this, call);
}

void PageBridge::answer(int id, bool ok, const std::string& text) {
    emit replied(id, ok, QString::fromStdString(text));
}

void PageBridge::send_event(const std::string& name, const std::string& payload_json) {
    emit emitted(QString::fromStdString(name), QString::fromStdString(payload_json));
}

void PageBridge::send_progress(int channel, const std::string& payload_json) {
    emit progress(channel, QString::fromStdString(payload_json));
}

}  // namespace wempo

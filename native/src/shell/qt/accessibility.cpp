#include "shell/qt/accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include "shell/qt/web_window.h"

namespace wempo {
namespace {

// The application's windows are its own top-level widgets. Each web view
// also draws its page through a Qt Quick window of its own that is never
// shown; the stock application interface would list each of those as a
// window named "Offscreen", with nothing in it.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(windows().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> list = windows();
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(windows().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    static QList<QAccessibleInterface*> windows() {
        QList<QAccessibleInterface*> out;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // Menus and the desktop are left out, as the stock interface does.
            if (window->type() == Qt::Popup || window->type() == Qt::Desktop) continue;
            QAccessibleInterface* root = window->accessibleRoot();
            if (root && root->object() && root->object()->isWidgetType()) out.append(root);
        }
        return out;
    }
};

// A window with a title bar is a frame, named by its title. The frameless
// popup shows itself above other windows without taking the focus: it is a
// notification, which screen readers read out when it shows.
QAccessibleInterface* window_interface(WebWindow* window) {
    const bool frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
    return new QAccessibleWidget(window, frameless ? QAccessible::Notification : QAccessible::Window);
}

QAccessibleInterface* factory(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(WebWindow::staticMetaObject.className())) {
        if (auto* window = qobject_cast<WebWindow*>(object)) return window_interface(window);
    } else if (object && object == QCoreApplication::instance()) {
        return new ApplicationAccessible();
    }
    return nullptr;
}

}  // namespace

void install_accessibility() { QAccessible::installFactory(factory); }

}  // namespace wempo

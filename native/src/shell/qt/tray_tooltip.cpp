#include "shell/qt/tray_tooltip.h"

#include <QTextDocument>
#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusInterface>
#endif

namespace wempo {

TooltipForm tray_tooltip_form() {
#ifdef Q_OS_WIN
    return TooltipForm::Plain;
#else
    // Qt 6.4's own test: with a status-notifier host registered on the session
    // bus, the icon is a status-notifier item; without one, an XEmbed icon.
    const QString watcher_name = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusInterface watcher(watcher_name, QStringLiteral("/StatusNotifierWatcher"), watcher_name,
                           QDBusConnection::sessionBus());
    const bool host = watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
    return host ? TooltipForm::Markup : TooltipForm::RichText;
#endif
}

QString tooltip_in_form(const std::string& text, TooltipForm form) {
    const QString plain = QString::fromStdString(text);
    switch (form) {
        case TooltipForm::Markup:
            return plain.toHtmlEscaped();
        case TooltipForm::RichText:
            return Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
        case TooltipForm::Plain:
            break;
    }
    return plain;
}

}  // namespace wempo

#include "app/startup_notices.h"

#include <QLoggingCategory>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstring>

#include "app/display_loss.h"

namespace wempo {
namespace {

QtMessageHandler previous_handler = nullptr;
bool user_has_rules = false;
bool gl_off = false;

bool is(const QString& message, const char* text) { return message.trimmed() == QLatin1String(text); }

bool dropped(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const char* category = context.category;
    if (category != nullptr && std::strcmp(category, "default") != 0) return false;
    // QStandardPaths on the runtime folder: "XDG_RUNTIME_DIR not set,
    // defaulting to ...", "runtime directory ... is not owned by UID ...",
    // "wrong permissions on runtime directory ...".
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")) &&
        message.contains(QLatin1String("runtime"), Qt::CaseInsensitive))
        return true;
    // Said when the sandbox is off; whoever turned it off knows.
    if (type == QtInfoMsg && !user_has_rules && is(message, "Sandboxing disabled by user.")) return true;
    // The accessibility bridge asks the screen reader about every key; a reader that hangs or
    // is gone leaves each key unanswered, and the bridge, which then hands the key on itself,
    // says so once per key.
    if (type == QtWarningMsg && !user_has_rules &&
        message.startsWith(QLatin1String("QSpiApplication::keyEventError")))
        return true;
    // Without the GL integration the pages draw in software, as intended.
    if (type == QtWarningMsg && gl_off &&
        (is(message,
            "QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled") ||
         is(message, "No suitable graphics backend found")))
        return true;
    return false;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Qt's X11 plugin warns once when its connection broke, then calls exit().
    if (type == QtWarningMsg) end_if_display_gone();
    if (dropped(type, context, message)) return;
    if (previous_handler != nullptr) {
        previous_handler(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
}

}  // namespace

void quiet_startup_notices(bool gl_turned_off_here) {
    gl_off = gl_turned_off_here;
    // The user's own rules: the environment, or a qtlogging.ini of theirs.
    const bool env_rules =
        !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES") || !qEnvironmentVariableIsEmpty("QT_LOGGING_CONF");
    const bool file_rules = !QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                    QStringLiteral("QtProject/qtlogging.ini"))
                                 .isEmpty();
    user_has_rules = env_rules || file_rules;
    // Rules from the environment outrank these; a qtlogging.ini would not,
    // so with one of those the user's rules alone decide.
    if (!file_rules) QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

void filter_qt_messages() { previous_handler = qInstallMessageHandler(handle); }

}  // namespace wempo

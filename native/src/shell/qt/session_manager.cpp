#include "shell/qt/session_manager.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace wempo {

void ask_not_to_be_restarted() {
#ifndef QT_NO_SESSIONMANAGER
    // Asked at each save, before the properties go to the session manager.
    const auto never = [](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    };
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp, never, Qt::DirectConnection);
    QObject::connect(qGuiApp, &QGuiApplication::saveStateRequest, qGuiApp, never, Qt::DirectConnection);
#endif
}

bool restored_by_session_manager() {
#ifndef QT_NO_SESSIONMANAGER
    return qGuiApp->isSessionRestored();
#else
    return false;
#endif
}

}  // namespace wempo

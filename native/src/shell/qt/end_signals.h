#pragma once
// The system's request to end (logout, `systemctl --user stop`, `kill`,
// Ctrl+C) taken as a Quit: the signal is carried to the event loop, and the
// program ends there the way the tray's Quit ends it.
#include <QObject>
#include <functional>
#include <string>

namespace wempo {

// From now on SIGTERM, SIGINT and SIGHUP run `on_end` on `owner`'s thread, at
// most once. Empty on success, else why the signals keep their usual effect.
std::string end_on_signals(QObject* owner, std::function<void()> on_end);

}  // namespace wempo

#pragma once
// The desktop's session manager (KDE Plasma's, Xfce's, any XSMP one) saves
// the programs that run at logout and starts them again at the next sign-in,
// beside the sign-in entries. Wempo has its own sign-in entry ("Start at
// login", which starts it with --autostart), so a restored copy would run
// beside it, and since it starts as a plain start, open the settings window
// with reminders stopped. Wempo is started at sign-in only by its entry.
namespace wempo {

// Asks the session manager, at every save of the session, not to start this
// program again (a restart hint of never). Call once the application object
// exists.
void ask_not_to_be_restarted();

// A start the session manager made from a session saved before (by a version
// that did not ask), with "-session": it is not a start of the user's.
bool restored_by_session_manager();

}  // namespace wempo

#pragma once
// Qt and its web engine print notices at every start that tell a user
// nothing: the web engine's context report, its "sandbox disabled" notice,
// and, with the GL integration turned off on purpose, two warnings that no GL
// context can be had. They are kept off the error stream; real problems and
// everything the user's own logging rules ask for still come through. Qt's
// warnings about the runtime folder (XDG_RUNTIME_DIR unset, or not the
// user's own with mode 0700) never show: the program finds its own folder
// for what it keeps there, and says itself when it has none. Nor does the
// accessibility bridge's line for each key a hung screen reader left
// unanswered (the key goes on all the same), unless the user's rules ask.

namespace wempo {

// Call first, before anything asks Qt for anything: from then on Qt's
// messages pass the filter (and a display that is gone ends the program,
// see display_loss.h).
void filter_qt_messages();

// Call before the application object exists, after filter_qt_messages. `gl_turned_off_here`: the
// program itself turned the X11 GL integration off.
void quiet_startup_notices(bool gl_turned_off_here);

}  // namespace wempo

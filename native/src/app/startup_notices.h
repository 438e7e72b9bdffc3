#pragma once
// Qt and its web engine print notices at every start that tell a user
// nothing: the web engine's context report, its "sandbox disabled" notice,
// and, with the GL integration turned off on purpose, two warnings that no GL
// context can be had. They are kept off the error stream; real problems and
// everything the user's own logging rules ask for still come through.

namespace wempo {

// Call before the application object exists. `gl_turned_off_here`: the
// program itself turned the X11 GL integration off.
void quiet_startup_notices(bool gl_turned_off_here);

}  // namespace wempo

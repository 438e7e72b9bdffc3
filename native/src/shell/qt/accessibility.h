#pragma once
// What assistive technology (a screen reader, over AT-SPI on Linux) finds of
// the program: its windows, each a window of its own kind holding its page,
// and nothing else.

namespace wempo {

// Installs the accessible interfaces of the windows and of the application.
// Once, before the first window is made.
void install_accessibility();

}  // namespace wempo

#pragma once

namespace wempo {

// The whole start of the program; returns only to end the process.
int run_app(int argc, char** argv);

}  // namespace wempo

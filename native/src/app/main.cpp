/*
 * Hands the arguments to run_app, whose result becomes the process's exit code.
 */
#include "app/run_app.h"

int main(int argc, char** argv) { return wempo::run_app(argc, argv); }

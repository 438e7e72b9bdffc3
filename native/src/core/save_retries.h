#pragma once
// The thread that writes failed saves again: the first try 1 s after a save
// failed, then twice as long between tries each time, at most 10 s, until
// every file is saved; then it waits for the next failure. A disk that was
// full, read-only or gone for a while thus holds the changes for no longer
// than it lacks, and the program need not be restarted for them.
#include <chrono>

namespace wempo {

// The longest wait between two tries.
constexpr std::chrono::seconds kLongestSaveRetryWait{10};

// Starts the thread, once; it runs until the process ends. False when no
// thread can be had (failed saves are then tried again at the next save of
// their file and at the end).
bool start_save_retries();

}  // namespace wempo

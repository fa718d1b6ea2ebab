// The signals that ask a program to stop, SIGINT and SIGTERM, turned into a flag the program
// watches, so that it can end its work in an orderly way and still write its output.
//
// The handler only stores true into the flag. Each signal's handler is installed for one delivery:
// a second SIGINT (or SIGTERM) ends the process as it would without the handler, so a program that
// does not watch the flag can still be stopped. Call from the main thread before other threads
// start; the flag must live until the process ends.
#pragma once

#include <atomic>

namespace KyStopSignals {

// False when a handler could not be installed (the signals then keep their default action).
bool install(std::atomic<bool>* flag);

}  // namespace KyStopSignals

// The signals that ask a program to stop, SIGINT, SIGTERM and SIGHUP (the terminal closed; left
// alone when the starter ignores it, as nohup does), turned into a flag the program watches, so
// that it can end its work in an orderly way and still write its output.
//
// The handler only stores true into the flag. Each signal's handler is installed for one delivery:
// a second SIGINT (or SIGTERM, SIGHUP) ends the process as it would without the handler, so a program that
// does not watch the flag can still be stopped. Call from the main thread before other threads
// start; the flag must live until the process ends.
#pragma once

#include <atomic>

namespace KyStopSignals {

// False when a handler could not be installed (the signals then keep their default action).
bool install(std::atomic<bool>* flag);

// As install, and a descriptor that becomes readable when a stop signal has arrived, so that an
// event loop can wait for it instead of polling the flag (a windowed program watches it with a
// socket notifier). -1 when no descriptor could be made or a handler not installed. The descriptor
// stays open until the process ends; reading it is the caller's business (one byte per signal).
int installNotifying(std::atomic<bool>* flag);
// Reads what is waiting on the descriptor (without blocking).
void drain(int descriptor);
// The last stop signal that arrived; 0 while none has.
int received();
// Ends the process at once with the status a shell gives a program a signal ended (128 + the
// signal), for a program that has kept what it must and cannot wait for its own end.
[[noreturn]] void endProcess(int signal);

}  // namespace KyStopSignals

// Worker processes: a server runs a piece of work (one request, one connection) in a child process
// of its own, so that work that crashes, runs too long or takes too much memory ends alone, and the
// memory it took goes back to the system when it ends.
//
// A worker is a fork of the calling process: it starts with the caller's memory (loaded libraries,
// settings read, the request received) and runs on the calling thread alone. It must end with
// exitNow, never by returning into the caller's code. Whoever starts a worker waits for it (ended or
// wait), or it stays behind as a zombie.
#pragma once

#include <cstdint>
#include <string>

namespace KyWorkerProcess {

struct Limits {
    uint64_t addressSpaceBytes = 0;   // the most address space the worker may map; 0: unchanged
};

// Forks a worker: 0 in the worker, its process id in the caller, -1 (errno set) when it cannot be
// made. The worker makes no core dumps, is killed when the thread that started it ends, and the
// threads it starts allocate memory where returnFreeMemory reaches it.
long start(const Limits& limits);

// Ends the calling process at once with the exit code: no destructors, no atexit handlers, no
// flushing of the buffers it inherited.
[[noreturn]] void exitNow(int code);

// How a worker ended.
struct Ending {
    bool signalled = false;          // a signal ended it (code is the signal's number)
    int code = 0;                    // the exit code, or the signal's number
    uint64_t peakResidentBytes = 0;  // the most memory it held at once
};

// Whether the worker has ended, without waiting; when so, how (and it is gone).
bool ended(long pid, Ending& ending);
// Waits until the worker has ended.
Ending wait(long pid);
// Ends the worker at once (SIGKILL); wait for it afterwards.
void kill(long pid);
// Gives the memory the calling process has freed, and the allocator still holds, back to the
// system when the process holds more than keepBytes (giving back costs more than keeping a little).
void returnFreeMemory(uint64_t keepBytes);
// The memory the worker holds now (0 when it cannot be read).
uint64_t residentBytes(long pid);
// A descriptor that becomes readable when the worker ends (for KySocket::waitReadableAny), or -1
// when the system gives none; close it with closeExitHandle.
int exitHandle(long pid);
void closeExitHandle(int handle);

// The signal's short name ("SIGSEGV"), or its number as text when it has none.
std::string signalName(int signal);

// The processors this process may run on (at least 1).
unsigned processorCount();

}  // namespace KyWorkerProcess

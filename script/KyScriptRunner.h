// The command-line script runner behind qmvscript: loads user-function files, calls functions the
// way the Batch Wizard calls its hooks, and reports the outcome as one JSON object.
//
//   qmvscript [--permit-files] [--target TEXT] [--set NAME=JSON]... [--timeout SECONDS] [--read-limit BYTES]
//             FILES FUNCTION...
//
// FILES is a ";"-separated list loaded into one program; each FUNCTION is called in order with the
// host's flags until one records an error. A FUNCTION the program does not define is a load error:
// nothing is called. --set presets a global variable from a JSON value before the first call;
// --permit-files lets the file and process built-ins act; --target makes TEXT the current target
// (its name and its address after redirects); --timeout raises the stop request once SECONDS
// (a decimal number above 0) have passed after loading, as the program's stop signals do, so the
// running call ends with the "script stopped by request" error; --read-limit sets the most bytes
// readFile takes from one file (InterpreterW::setReadFileLimit). The JSON object holds "result"
// (the last call's value), "globals" (every global variable by name; values JSON cannot express
// are null) and "error" (null, or "number" and "text"). A test and debug tool: no engine is
// loaded; a stand-in host job gives the target and hands each progress line, "progress KIND FLAGS:
// TEXT" (FLAGS in hexadecimal), to the progress sink as it is written.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace KyScriptRunner {

inline constexpr int ExitOk = 0;
inline constexpr int ExitScriptError = 1;
inline constexpr int ExitLoadOrUsage = 2;
// The report could not be written to standard output (qmvscript says why on standard error).
inline constexpr int ExitOutputLost = 3;

// Receives one progress line (UTF-8, with its line feed).
using ProgressSink = std::function<void(std::string_view line)>;

// Runs one command line (the arguments after the program name). out receives the JSON object and a
// line feed, err the usage text after bad usage. Progress lines go to progress, or are appended to
// err without one. stopRequest (null: one of the run's own) is the interpreter's stop request,
// which another thread or a signal handler may raise; --timeout raises it too. Returns the exit
// status.
int run(const std::vector<std::u16string>& args, std::string& out, std::string& err,
        const ProgressSink& progress = {}, std::atomic<bool>* stopRequest = nullptr);

}  // namespace KyScriptRunner

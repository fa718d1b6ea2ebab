// The entry of the command-line processor qmvcmd: one run of one command line, from the state's
// creation to the exit code.
#pragma once

#include <string>

// Runs the processor on a fresh state: `commandLine` is what follows the program name (it may be
// empty), `processCommandLine` the whole command line for messages, `programName` the program's
// file name as started (for the usage text). Returns the exit code as the processor defines it
// (getReturnValue: negative in modes 1 and 2); qmvcmdExitStatus makes the process's status of it.
int wWinMain(const std::u16string& commandLine, const std::u16string& processCommandLine,
             const std::u16string& programName);
// Runs the command line; always sets quit (the processor never creates a window).
void InitializePreCreateForm(const std::u16string& commandLine, bool& quit);

// The process's arguments from `first` on as one command line: joined by blanks, an argument that
// is empty or holds white space put in double quotes unless it holds quotes of its own (then the
// quotes written in it group it).
std::u16string QMVCmdJoinArguments(int argc, const char* const* argv, int first);

// main() of qmvcmd: the process's 8-bit exit status.
int qmvcmdMain(int argc, const char* const* argv);

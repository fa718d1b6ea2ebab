// Helpers of the interpreter's tests: loading a script text into an interpreter, reading globals
// as JSON, and running qmvscript in a folder with its output captured.
#pragma once

#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

#include "../engine/EngineTestSupport.h"
#include "../platform/ProgramRunSupport.h"
#include "InterpreterW.h"
#include "KyWide.h"

namespace scripttest {

using enginetest::TempDir;

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the script into the folder and loads it; the load error (if any) is returned.
inline ErrorStore2 loadScript(InterpreterW& interpreter, const TempDir& dir, const std::string& source,
                              const std::string& name = "script.qms")
{
    ErrorStore2 err;
    interpreter.setFunctionProgram(err, StrStore(KyWide::fromUtf8(dir.write(name, source))), nullptr,
                                   InterpreterW::LoadFileList);
    return err;
}

// Calls a function as the Batch Wizard does.
inline int call(InterpreterW& interpreter, ErrorStore2& err, const char16_t* name, VarStore* result = nullptr)
{
    VarStore scratch;
    err.reset();
    return interpreter.processUserFunctionRP(result ? *result : scratch, err, StrStore(name), -1,
                                             InterpreterW::CallUndefinedIsNoError | InterpreterW::CallKeepError);
}

inline std::string json(const VarStore* value)
{
    if (!value) return "(absent)";
    StrStore out;
    value->getValueAsJSON(out, false);
    return KyWide::toUtf8(out.c_str());
}

inline std::string global(const InterpreterW& interpreter, const char16_t* name)
{
    return json(interpreter.globals.getVar(name));
}

using programtest::Outcome;

// Runs a program in a folder with its output and error captured.
inline Outcome run(const std::string& folder, const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& outputTo = {})
{
    return programtest::run(program, arguments, folder, outputTo);
}

// Runs a program in a folder and sends it signal once its standard error holds ready (or after
// ten seconds); its output and error are captured as by run.
inline Outcome runAndSignal(const std::string& folder, const std::string& program,
                            const std::vector<std::string>& arguments, const std::string& ready, int signal)
{
    TempDir capture;
    const std::string outFile = capture.path() + "/stdout.txt", errFile = capture.path() + "/stderr.txt";
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Outcome outcome;
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) == 0) {
        for (int waited = 0; waited < 1000 && readFile(errFile).find(ready) == std::string::npos; ++waited)
            usleep(10000);
        kill(pid, signal);
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&files);
    outcome.out = readFile(outFile);
    outcome.err = readFile(errFile);
    return outcome;
}

}  // namespace scripttest

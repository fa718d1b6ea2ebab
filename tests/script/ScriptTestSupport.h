// Helpers of the interpreter's tests: loading a script text into an interpreter, reading globals
// as JSON, and running qmvscript in a folder with its output captured.
#pragma once

#include <gtest/gtest.h>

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
inline Outcome run(const std::string& folder, const std::string& program, const std::vector<std::string>& arguments)
{
    return programtest::run(program, arguments, folder);
}

}  // namespace scripttest

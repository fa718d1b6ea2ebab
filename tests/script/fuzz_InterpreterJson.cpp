// libFuzzer target for the script's JSON built-ins: the input (UTF-8) is handed to json_decode,
// and the value read is written with json_encode, read again and written again. Malformed text
// records no error; a crash, a hang or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "InterpreterW.h"
#include "KyWide.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    FileStore lines;
    lines.addLine_Raw(StrStore(u"function roundTrip() { $value = json_decode($text); $json = json_encode($value);"
                               u" $again = json_decode($json); $json2 = json_encode($again.k[0]); }"));
    InterpreterW interpreter;
    ErrorStore2 err;
    interpreter.setFunctionProgram(err, StrStore(u""), &lines, InterpreterW::LoadFileList);
    if (err.hasError()) __builtin_trap();
    interpreter.globals.addValue(u"text", KyWide::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
    VarStore result;
    try {
        interpreter.processUserFunctionRP(result, err, StrStore(u"roundTrip"), -1, 3);
    } catch (const Exception&) {
        // Allocation failures only: the reader and writer raise nothing on bad input.
        __builtin_trap();
    }
    return 0;
}

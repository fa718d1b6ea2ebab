// libFuzzer target for the interpreter: the input is a script (UTF-8), loaded as the program's
// extra lines; every function it defines is called in turn under a step limit, with globals kept
// between the calls as in a Batch Wizard run. Recorded errors are expected; a crash, a hang or a
// sanitizer report is a finding. Exceptions (the interpreter's internal failures) are caught as
// the host catches them. The file and program built-ins stay refused (no permission), and sleep()
// waits on a clock that jumps an hour at every look, so a long pause is no hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "InterpreterW.h"
#include "KyScriptClock.h"
#include "KyWide.h"

namespace {

class JumpingClock : public KyScriptClock {
public:
    unsigned long long now() override { return time += 3600000; }
    void sleep(unsigned int) override {}

private:
    unsigned long long time = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    static JumpingClock clock;
    KyScriptClock::install(&clock);
    const std::u16string script = KyWide::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    FileStore lines;
    lines.addLine_Raw(StrStore(script));
    InterpreterW interpreter;
    interpreter.setStepLimit(2000);
    ErrorStore2 err;
    interpreter.setFunctionProgram(err, StrStore(u""), &lines, InterpreterW::LoadFileList);
    if (err.hasError() || !interpreter.program || !interpreter.program->functions) return 0;
    const size_t functions = interpreter.program->functions->size();
    for (size_t i = 0; i < functions && i < 16; ++i) {
        const StrStore name(*interpreter.program->functions->at(i));
        VarStore result;
        err.reset();
        try {
            interpreter.processUserFunctionRP(result, err, name, -1, 3);
        } catch (const Exception&) {
        }
    }
    return 0;
}

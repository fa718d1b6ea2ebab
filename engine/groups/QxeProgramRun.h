// Another program run for a check: found on PATH, started without a shell, given its input on
// stdin, its output (stdout and stderr together) read, stopped when it takes longer than allowed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct ProgramRun {
    bool started = false;   // false: no such program (or it could not be started)
    bool timedOut = false;  // stopped at the time limit
    int exitCode = -1;      // -1 when it did not end by itself
    std::string output;     // at most MostProgramOutput bytes
};

constexpr size_t MostProgramOutput = 1 << 20;

ProgramRun runProgram(const std::vector<std::string>& argv, std::string_view input, int timeLimitMs);

}  // namespace qxe

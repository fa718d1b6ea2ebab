// Helpers of the benchmarks that measure the editor against the engine's run alone: the text cut
// into the lines a job takes, and that job run on them.
#pragma once

#include "QXEBinding.h"

#include <optional>
#include <string>
#include <vector>

namespace mwbench {

inline std::vector<std::u16string> splitLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(u'\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A job of the lines run under the configuration (in the given mode, else the engine's default); the
// result handle, which the caller frees. Not inlined, so that a profiler can count it alone
// (valgrind --toggle-collect).
[[gnu::noinline]] inline int64_t runEngineJob(int64_t configuration, const std::vector<std::u16string>& lines,
                                              std::optional<int> mode = std::nullopt)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntSourceOption, 0);
    if (mode) QXESetInteger(job, QXEJobIntMode, *mode);
    for (const std::u16string& line : lines)
        QXESetStringW(job, QXEJobTextAppendLines, line.c_str());
    const int64_t results = QXERunJob(0, configuration, job, 0);
    QXEFreeHandle(job, 0);
    return results;
}

}  // namespace mwbench

// qmvscript: the command-line script runner (KyScriptRunner.h).
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "KyConsole.h"
#include "KyProcess.h"
#include "KyScriptRunner.h"
#include "KyStopSignals.h"
#include "KyWide.h"

int main(int argc, char** argv)
{
    // SIGINT and SIGTERM end the running call with its stop error; the report is still printed.
    static std::atomic<bool> stop{false};
    KyStopSignals::install(&stop);
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(KyWide::fromUtf8(argv[i]));
    std::string out;
    std::string err;
    // Progress lines are shown as they are written, before the report.
    const int status = KyScriptRunner::run(args, out, err, [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }, &stop);
    // A report that does not arrive (a full disk, a closed pipe) is a failed run, whatever the calls did.
    if (!KyProcess::writeStd(1, out)) {
        const std::u16string reason = KyConsole::errorText(static_cast<unsigned long>(errno));
        err += "qmvscript: cannot write the report to standard output: " + KyWide::toUtf8(reason) + "\n";
        KyProcess::writeStd(2, err);
        return KyScriptRunner::ExitOutputLost;
    }
    std::fwrite(err.data(), 1, err.size(), stderr);
    return status;
}

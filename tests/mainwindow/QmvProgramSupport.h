// Running the built qmv (and the bare Qt program it is measured against) as a user would: offscreen,
// in a sandbox of its own (home, temporary, settings, data and runtime folders), with a time limit.
#pragma once

#include "../core/CoreTestSupport.h"
#include "KyProcess.h"
#include "KyWide.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

namespace qmvtest {

class ProcessSandbox {
public:
    ProcessSandbox()
    {
        for (const char* sub : {"data", "runtime"}) std::filesystem::create_directories(sandbox.root / sub);
        ::chmod(sandbox.path("runtime").c_str(), 0700);
        sandbox.env.set("XDG_DATA_HOME", sandbox.path("data"));
        sandbox.env.set("XDG_RUNTIME_DIR", sandbox.path("runtime"));
        sandbox.env.set("QT_QPA_PLATFORM", "offscreen");
    }

    // Runs the program with the arguments; its exit code, or -1 when it had to be killed.
    static int run(const std::string& program, const std::vector<std::string>& arguments, unsigned int limitMs = 60000)
    {
        std::vector<std::u16string> argv{KyWide::fromUtf8(program)};
        for (const std::string& a : arguments) argv.push_back(KyWide::fromUtf8(a));
        long pid = 0;
        if (!KyProcess::spawn(argv[0], argv, &pid)) return -2;
        int code = 0;
        if (KyProcess::waitFor(pid, limitMs, code)) return code;
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        KyProcess::wait(pid);
        return -1;
    }

    // Runs the program and returns its wall time in seconds, or -1 when it ended with another code.
    static double secondsOf(const std::string& program, const std::vector<std::string>& arguments, int expected = 0)
    {
        const auto start = std::chrono::steady_clock::now();
        const int code = run(program, arguments);
        const auto end = std::chrono::steady_clock::now();
        return code == expected ? std::chrono::duration<double>(end - start).count() : -1;
    }

    coretest::Sandbox sandbox;
};

}  // namespace qmvtest

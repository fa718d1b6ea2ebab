// Running a check of scripts/ from a test: its exit status and everything it printed.
#pragma once

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace scripttest {

// Runs a shell command line with its standard error joined to its output; -1 when it did not exit.
inline int runCommand(const std::string& command, std::string& output)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace scripttest

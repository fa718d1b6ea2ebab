// The link checker's test server (link_server.py) started for one test on 127.0.0.1, and the
// engine calls that hand links over and read their outcome back.
#pragma once

#include "EngineTestSupport.h"

#include <chrono>
#include <csignal>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace enginetest {

class LinkTestServer {
public:
    // script: a server script of the test's own folder that takes the same arguments.
    explicit LinkTestServer(int delayMs = 0, const std::string& serverScript = "link_server.py")
    {
        log_ = dir.file("requests.log");
        int out[2];
        if (pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const std::string script = std::string(QM_TEST_DATA) + "/" + serverScript;
            const std::string delay = std::to_string(delayMs);
            // The system's interpreter when there is one: version-manager shims take seconds to start.
            const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
            execlp(python, "python3", script.c_str(), "--log", log_.c_str(), "--delay-ms", delay.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        port_ = std::atoi(line.c_str());
    }
    ~LinkTestServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    LinkTestServer(const LinkTestServer&) = delete;
    LinkTestServer& operator=(const LinkTestServer&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::u16string url(const std::string& path) const
    {
        return u16("http://127.0.0.1:" + std::to_string(port_) + path);
    }
    // The requests so far, one line each: "HEAD /good/1 User-Agent=...".
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::istringstream in(readFile(log_));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The most requests the server was answering at once so far.
    int peak() const { return std::atoi(readFile(log_ + ".peak").c_str()); }
    size_t count(const std::string& needle) const
    {
        size_t n = 0;
        for (const auto& r : requests())
            n += r.find(needle) != std::string::npos;
        return n;
    }

private:
    TempDir dir;
    std::string log_;
    pid_t pid = -1;
    int port_ = 0;
};

// What the engine says about one key.
struct LinkStatus {
    int64_t category = 0, bytes = 0, code = 0, ms = -1;
    std::u16string status, comment, contentType;
};

inline LinkStatus linkStatus(const std::u16string& key)
{
    LinkStatus s;
    int64_t out = 0;
    s.category = QXEGetInteger5W(QXELinkStatusType, key.c_str(), &out);
    QXEGetInteger5W(QXELinkByteCount, key.c_str(), &s.bytes);
    QXEGetInteger5W(QXELinkResponseMs, key.c_str(), &s.ms);
    s.code = QXEGetInteger5EZW(QXELinkCheckCode, key.c_str());
    s.status = u16(QXEGetString5W(QXELinkStatusText, key.c_str()));
    s.comment = u16(QXEGetString5W(QXELinkComment, key.c_str()));
    s.contentType = u16(QXEGetString5W(QXELinkContentType, key.c_str()));
    return s;
}

// Hands an address over as the editor does: its texts, then the release.
inline int64_t handOver(const std::u16string& address, const char16_t* agent = u"qxe-test")
{
    const int64_t index = QXESetString3W(QXEGlobalTextAddLink, address.c_str());
    if (index >= 0) {
        QXESetString7W(QXELinkAgent, index, agent);
        QXESetFlag6(QXELinkFlags, index, QXELinkFlagHeld, 0);
    }
    return index;
}

// Runs a link-check job against the configuration.
inline int64_t startLinkCheck(int64_t configuration)
{
    const int64_t job = QXEGetNewHandle(QXEKindJob);
    QXESetInteger(job, QXEJobIntType, QXEJobTypeLinkCheck);
    const int64_t results = QXERunJob(0, configuration, job, 1);
    QXEFreeHandle(job, QXEFreeOne);
    return results;
}

// Waits until no link-check thread runs; false after the time given.
inline bool waitForLinkThreads(std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (QXEGetInteger3EZ(QXEGlobalIntLinkThreads) > 0) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace enginetest

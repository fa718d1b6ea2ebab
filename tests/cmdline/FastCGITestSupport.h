// Helpers of the FastCGI responder's tests and its load benchmark: the records a web server sends,
// the replies read back, qmvcmd started as a responder on 127.0.0.1 under spawn-fcgi, and the
// memory its processes hold.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KyFastCGI.h"
#include "KyProcess.h"
#include "KySocket.h"
#include "KyWide.h"

namespace fcgitest {

using namespace KyFastCGI;
namespace fs = std::filesystem;

inline const char* const CgiHeader = "Content-Type: text/plain; charset=utf-16le\r\n\r\n";

// ---- where the build put things ----

inline fs::path buildRoot()
{
    // <build>/tests/cmdline/<this program>
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path().parent_path();
}

inline std::string qmvcmdProgram()
{
#ifdef QMVCMD_PROGRAM
    return QMVCMD_PROGRAM;
#else
    return (buildRoot() / "cmdline/qmvcmd").string();
#endif
}

inline std::string findTool(const char* name)
{
    for (const char* folder : {"/usr/bin/", "/usr/sbin/", "/usr/local/bin/", "/usr/local/sbin/"}) {
        const std::string path = std::string(folder) + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// ---- what a web server sends ----

inline std::string record(int type, int id, const std::string& content = std::string(), int padding = 0, int version = 1)
{
    std::string h(8, '\0');
    h[0] = static_cast<char>(version);
    h[1] = static_cast<char>(type);
    h[2] = static_cast<char>((id >> 8) & 0xFF);
    h[3] = static_cast<char>(id & 0xFF);
    h[4] = static_cast<char>((content.size() >> 8) & 0xFF);
    h[5] = static_cast<char>(content.size() & 0xFF);
    h[6] = static_cast<char>(padding);
    return h + content + std::string(padding, '\0');
}

inline std::string beginRequest(int id, bool keep = false, int role = FCGI_RESPONDER)
{
    const char body[8] = {static_cast<char>(role >> 8), static_cast<char>(role & 0xFF), keep ? char(1) : char(0)};
    return record(FCGI_BEGIN_REQUEST, id, std::string(body, 8));
}

inline std::string pair(const std::string& name, const std::string& value)
{
    std::string out;
    for (size_t length : {name.size(), value.size()}) {
        if (length < 128) {
            out.push_back(static_cast<char>(length));
        } else {
            out.push_back(static_cast<char>(0x80 | (length >> 24)));
            out.push_back(static_cast<char>((length >> 16) & 0xFF));
            out.push_back(static_cast<char>((length >> 8) & 0xFF));
            out.push_back(static_cast<char>(length & 0xFF));
        }
    }
    return out + name + value;
}

// A stream (PARAMS or STDIN) in records of at most 65535 bytes, ended with an empty record.
inline std::string stream(int type, int id, const std::string& bytes)
{
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 65535)
        out += record(type, id, bytes.substr(at, 65535));
    return out + record(type, id);
}

inline std::string params(int id, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string content;
    for (const auto& [name, value] : pairs)
        content += pair(name, value);
    return stream(FCGI_PARAMS, id, content);
}

// One whole request.
inline std::string request(int id, const std::vector<std::pair<std::string, std::string>>& pairs,
                    const std::string& document = std::string(), bool keep = false)
{
    return beginRequest(id, keep) + params(id, pairs) + stream(FCGI_STDIN, id, document);
}

// ---- what comes back ----

struct Reply {
    std::map<int, std::string> out, err;          // per request id
    std::vector<std::pair<int, int>> ends;        // request id, protocol status
    std::vector<std::pair<int, std::string>> management;   // type and content of records with id 0
    std::vector<int> types;                       // record types in order
    bool wellFormed = true;

    // The STDOUT body after the CGI header, read as UTF-16LE.
    std::u16string body(int id) const
    {
        auto it = out.find(id);
        if (it == out.end())
            return u"";
        std::string bytes = it->second;
        const std::string header = CgiHeader;
        if (bytes.compare(0, header.size(), header) != 0)
            return u"<no CGI header>";
        bytes.erase(0, header.size());
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
};

inline Reply parseReply(const std::string& bytes)
{
    Reply reply;
    KyMemoryStream buffer;
    buffer.Write(bytes.data(), bytes.size());
    PointerArrayManagerT<Record> records(true);
    unsigned int status = 0;
    reply.wellFormed = getRecordsFromStream(records, buffer, &status) && buffer.Size() == 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record* r = records.at(i);
        const std::string content = r->contentLength ? std::string(reinterpret_cast<const char*>(r->content), r->contentLength)
                                                     : std::string();
        reply.types.push_back(r->type);
        const int id = static_cast<int>(r->requestId);
        if (id == 0)
            reply.management.emplace_back(r->type, content);
        else if (r->type == FCGI_STDOUT)
            reply.out[id] += content;
        else if (r->type == FCGI_STDERR)
            reply.err[id] += content;
        else if (r->type == FCGI_END_REQUEST && content.size() == 8)
            reply.ends.emplace_back(id, static_cast<unsigned char>(content[4]));
    }
    return reply;
}

inline std::string utf16le(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// ---- processes and connections ----

// A process started for the test and ended with it, also when the test dies without ending it
// (setpriv has the kernel kill it then): a responder left running would hold the output pipe of
// the test runner, which would wait for it for ever.
class Child {
public:
    Child() = default;
    Child(const std::string& program, const std::vector<std::string>& args)
    {
        const std::string setpriv = findTool("setpriv");
        std::vector<std::u16string> argv;
        if (!setpriv.empty())
            argv = {KyWide::fromUtf8(setpriv), u"--pdeathsig", u"KILL", u"--"};
        argv.push_back(KyWide::fromUtf8(program));
        for (const std::string& a : args)
            argv.push_back(KyWide::fromUtf8(a));
        if (!KyProcess::spawn(argv.front(), argv, &pid))
            pid = 0;
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    void stop()
    {
        if (pid <= 0)
            return;
        kill(static_cast<pid_t>(pid), SIGTERM);
        int code = 0;
        if (!KyProcess::waitFor(pid, 5000, code)) {
            kill(static_cast<pid_t>(pid), SIGKILL);
            KyProcess::wait(pid);
        }
        pid = 0;
    }
    bool running() const { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }
    long pid = 0;
};

inline uint16_t freePort()
{
    uint16_t port = 0;
    const int fd = KySocket::listenLoopback(port);
    KySocket::closeSocket(fd);
    return port;
}

// A minute at most: the responder loads the engine before it listens, which a sanitizer's build on
// a loaded machine makes slow.
inline bool waitForPort(uint16_t port)
{
    for (int i = 0; i < 1200; ++i) {
        const int fd = KySocket::connectLoopback(port);
        if (fd >= 0) {
            KySocket::closeSocket(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// qmvcmd as a responder: spawn-fcgi without forking becomes it, with the listening socket on
// 127.0.0.1:port as fd 0. Null when it does not listen.
inline std::unique_ptr<Child> startResponder(const std::string& spawnFcgi, const std::string& program, uint16_t port)
{
    auto responder = std::make_unique<Child>(
        spawnFcgi, std::vector<std::string>{"-n", "-a", "127.0.0.1", "-p", std::to_string(port), "--", program});
    if (responder->pid <= 0 || !waitForPort(port))
        return nullptr;
    return responder;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline std::string readToEnd(int fd)
{
    std::string received;
    char piece[65536];
    for (long long n; (n = KySocket::readSome(fd, piece, sizeof piece)) > 0;)
        received.append(piece, static_cast<size_t>(n));
    return received;
}

// One connection: the bytes go out, and everything until the responder closes comes back.
inline Reply serveOnce(uint16_t port, const std::string& bytes)
{
    const int fd = KySocket::connectLoopback(port);
    if (fd < 0) {
        Reply none;
        none.wellFormed = false;
        return none;
    }
    KySocket::writeAll(fd, bytes.data(), bytes.size());
    const std::string received = readToEnd(fd);
    KySocket::closeSocket(fd);
    return parseReply(received);
}

// Every process's children, from /proc.
inline std::map<long, std::vector<long>> childrenByParent()
{
    std::map<long, std::vector<long>> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the name may hold spaces, so read after its last parenthesis.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        children[parent].push_back(std::stol(name));
    }
    return children;
}

// The memory of the process and all its descendants, in megabytes: the sum of their proportional
// set sizes (each shared page counted once over the processes sharing it).
inline double treeMegabytes(long root)
{
    std::map<long, std::vector<long>> children = childrenByParent();
    double kilobytes = 0;
    std::vector<long> todo{root};
    while (!todo.empty()) {
        const long pid = todo.back();
        todo.pop_back();
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);) {
            if (line.rfind("Pss:", 0) == 0) {
                kilobytes += std::stod(line.substr(4));
                break;
            }
        }
        for (long child : children[pid])
            todo.push_back(child);
    }
    return kilobytes / 1024.0;
}

// The responder's workers: the children of its connection servers. A server makes its worker when
// a request has arrived in full, so a worker is a request being validated.
inline size_t workerCount(long responder)
{
    std::map<long, std::vector<long>> children = childrenByParent();
    size_t n = 0;
    for (long server : children[responder])
        n += children[server].size();
    return n;
}

// The connections waiting in the accept queue of the loopback port's listening socket (the
// receive queue of a listening socket in /proc/net/tcp); -1 when no socket listens there.
inline int acceptQueueLength(uint16_t port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        // sl local_address rem_address st tx_queue:rx_queue ...; addresses and queues in hex.
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const size_t colon = local.find(':'), queueColon = queues.find(':');
        if (state != "0A" || colon == std::string::npos || queueColon == std::string::npos)
            continue;
        if (std::stoul(local.substr(colon + 1), nullptr, 16) == port)
            return static_cast<int>(std::stoul(queues.substr(queueColon + 1), nullptr, 16));
    }
    return -1;
}

// Waits until the condition holds, a minute at most (a hang guard of ten times what a loaded
// machine under a sanitizer needs); whether it held.
template <class Condition>
bool waitUntil(Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace fcgitest

// The FastCGI responder: requests over a connected pair of sockets, with the spy engine recording
// what the processor asks of the validator; then the real peers (cgi-fcgi, spawn-fcgi, nginx)
// against the qmvcmd program on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../platform/SanitizerBuild.h"
#include "FastCGITestSupport.h"
#include "KyDynLib.h"
#include "KyErrorNumbers.h"
#include "KyFastCGI.h"
#include "KyMessageWindow.h"
#include "KyMessageBox.h"
#include "KyProcess.h"
#include "KyRegistryExW.h"
#include "KySocket.h"
#include "KyWide.h"
#include "KyWorkerProcess.h"
#include "QMVCmdCommandLine.h"
#include "QMVCmdFastCGI.h"
#include "QMVCmdJobs.h"
#include "cmdvolatileclass.h"
#include "qxeapi.h"
#include "qxespy.h"

using namespace fcgitest;

namespace {

const std::string NeitherError =
    std::to_string(KyErr::FastCGINoInput)
    + ": FastCGI mode requests require the COMMANDLINEARGS param or document data from STDIN, but neither was "
      "supplied\n";
// Room for more than any reply a test here gets.
constexpr size_t ReplyRoom = 16u << 20;
const std::string OptionsDialogFailed = "QXEOpenValidatorOptions() failed\n";
const std::string Refused =
    "COMMANDLINEARGS refused: in FastCGI mode only the options -R, -V, -X, -mode, -format and -groups are accepted\n";

// ---- where the build put things ----

std::string spyEngineFile()
{
#ifdef QXE_SPY_ENGINE_DIR
    return std::string(QXE_SPY_ENGINE_DIR) + "/qxevalidatorV220-x64.so";
#else
    return (buildRoot() / "engine-variants/spy/qxevalidatorV220-x64.so").string();
#endif
}

std::string readResponderFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ResponderTempDir {
public:
    ResponderTempDir()
    {
        std::random_device rd;
        path = fs::temp_directory_path() / ("qmv-fcgi-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~ResponderTempDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

// Settings, engine configuration and user data in fresh folders.
class ResponderUser {
public:
    ResponderUser()
    {
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        setenv("QXE_CONFIG_DIR", dir.file("engine").c_str(), 1);
    }
    ~ResponderUser()
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("QXE_CONFIG_DIR");
    }
    static void setText(const char16_t* name, const std::string& value)
    {
        KyRegistryExW reg(0u);
        ASSERT_TRUE(reg.OpenKey(u"Software\\Brightfold\\Quillmark v4", true));
        ASSERT_TRUE(reg.WriteString(name, KyWide::fromUtf8(value), 0));
        reg.done();
    }
    static void setInteger(const char16_t* name, int value)
    {
        KyRegistryExW reg(0u);
        ASSERT_TRUE(reg.OpenKey(u"Software\\Brightfold\\Quillmark v4", true));
        ASSERT_TRUE(reg.WriteInteger(name, value));
        reg.done();
    }
    ResponderTempDir dir;
};

// ---- the responder in this process, over a socket pair ----

class Responder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The build makes the spy before this program: a missing spy is a broken build.
        ASSERT_EQ(access(spyEngineFile().c_str(), R_OK), 0) << "the spy engine is not built: " << spyEngineFile();
        ResponderUser::setText(u"ValidatorEngineDLLV220-x64", spyEngineFile());
        // The processor loads and unloads the library; this handle keeps the spy's record alive.
        spyModule = KyDynLib::load(spyEngineFile());
        ASSERT_NE(spyModule, nullptr);
        ASSERT_TRUE(spy.bind([this](const char* name) { return KyDynLib::symbol(spyModule, name); }));
        spy.reset();
        cmdNotificationError = &notificationError;
        state = std::make_unique<cmdvolatileclass>();
        cmdvolatile = state.get();
        // The spy records the engine's calls in the process that makes them: this one.
        fastCGIState().isolateRequests = false;
    }
    void TearDown() override
    {
        if (state) {
            LoadFreeDLL(FreeDLL);
            fastCGIState().reset();
            fastCGIState().isolateRequests = true;
            cmdvolatile = nullptr;
            state.reset();
        }
        cmdNotificationError = nullptr;
        if (spyModule)
            KyDynLib::unload(spyModule);
    }

    // Serves one connection: the parts are written, each after what stands before it (given the
    // part's number and whether the responder has closed the connection), then the client's
    // sending side is closed; everything the responder sent comes back, and its result.
    using BeforePart = std::function<void(size_t part, const std::atomic<bool>& closed)>;
    Reply serve(const std::vector<std::string>& parts, const BeforePart& before = {},
                const FastCGILineRunner& runLine = FastCGILineRunner(runArgs_RequestLine))
    {
        int fds[2];
        EXPECT_TRUE(KySocket::makePair(fds));
        const int client = fds[0], server = fds[1];
        // The client's threads must not allocate or end while the responder may fork a worker: the
        // address sanitizer's allocator (clang 14) is not locked across fork, so a worker forked
        // while another thread held it would wait on that lock for ever. The reply goes into room
        // made beforehand, and the writer ends after the responder.
        std::string received;
        received.reserve(ReplyRoom);
        std::atomic<bool> closed{false}, served{false};
        std::thread reader([&] {
            char piece[65536];
            for (long long n; (n = KySocket::readSome(client, piece, sizeof piece)) > 0;)
                received.append(piece, static_cast<size_t>(n));
            closed = true;
        });
        std::thread writer([&] {
            for (size_t i = 0; i < parts.size(); ++i) {
                if (before)
                    before(i, closed);
                if (KySocket::writeAll(client, parts[i].data(), parts[i].size()) < parts[i].size())
                    break;
            }
            KySocket::shutdownWrite(client);
            served.wait(false);
        });
        result = fastCGI_Main(runLine, server);
        served = true;
        served.notify_one();
        KySocket::closeSocket(server);
        writer.join();
        reader.join();
        KySocket::closeSocket(client);
        return parseReply(received);
    }
    Reply serve(const std::string& bytes) { return serve(std::vector<std::string>{bytes}); }

    std::vector<std::string> calls() { return spy.calls(); }
    size_t countCalls(const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& call : calls())
            n += call.rfind(prefix, 0) == 0;
        return n;
    }
    bool called(const std::string& part)
    {
        for (const std::string& call : calls()) {
            if (call.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    // Whether the processor hands a request's document to the engine (QXEJobTextAppendLines).
    bool documentsReachTheEngine() { return called(spyArg(QXEJobTextAppendLines) + ", \""); }

    ResponderUser user;
    KyMessageBoxRecorder boxes;
    KyDynLib::Handle spyModule = nullptr;
    QXESpyControl spy;
    ErrorStore2 notificationError;
    std::unique_ptr<cmdvolatileclass> state;
    bool result = false;
};

const std::string SmallDocument = "<!DOCTYPE html>\n<html><head><title>t</title></head><body><p><b>x</p></body></html>\n";
// The same as a request carries it: UTF-16LE without a byte-order mark.
const std::string SmallDocumentBody = utf16le(KyWide::fromUtf8(SmallDocument));

TEST_F(Responder, UnknownRoleGetsStatus3AndNothingElse)
{
    // AUTHORIZER, FILTER, and a BEGIN_REQUEST body of the wrong length.
    const std::string shortBody = record(FCGI_BEGIN_REQUEST, 4, std::string("\0\1\0\0\0\0\0", 7));
    const Reply reply = serve(beginRequest(1, false, 2) + beginRequest(2, false, 3) + shortBody + params(1, {}) +
                              stream(FCGI_STDIN, 1, "x"));
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, FCGI_UNKNOWN_ROLE}, {2, FCGI_UNKNOWN_ROLE},
                                                           {4, FCGI_UNKNOWN_ROLE}}));
    EXPECT_EQ(reply.types, (std::vector<int>{FCGI_END_REQUEST, FCGI_END_REQUEST, FCGI_END_REQUEST}));
    EXPECT_FALSE(result);   // the server closed the connection
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u);
}

TEST_F(Responder, SecondBeginRequestForAnOpenIdIsReportedOnItsErrorStream)
{
    const Reply reply = serve(beginRequest(7) + beginRequest(7) + params(7, {}) + stream(FCGI_STDIN, 7, ""));
    EXPECT_EQ(reply.err.at(7), "*** FCGI_BEGIN_REQUEST: requestId already exists; ignoring\n" + NeitherError);
    EXPECT_EQ(reply.out.at(7), CgiHeader);
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{7, FCGI_REQUEST_COMPLETE}}));
    EXPECT_TRUE(result);
}

TEST_F(Responder, ParametersOfTheServerAndBadJobTypesAreReported)
{
    const Reply reply = serve(request(1, {{"SERVER_SOFTWARE", "nginx/1.22"},
                                          {"QXEJOBTYPE", spyArg(QXEJobTypeLinkCheck)},
                                          {"REQUEST_METHOD", "POST"},
                                          {"QXEJOBTYPE", ""},
                                          {"QXEJOBTYPE", spyArg(QXEJobTypeJavaScript)},
                                          {"commandlineargs", "x"},
                                          {"HWND", "12345"},
                                          {"SHOWVALIDATOROPTIONSDIALOG", "99"},
                                          {std::string(300, 'N'), "long name"}}));
    EXPECT_EQ(reply.err.at(1), "Ignoring unrecognized parameter: SERVER_SOFTWARE\n"
                               "Ignoring unsupported value for parameter QXEJOBTYPE\n"
                               "Ignoring unrecognized parameter: REQUEST_METHOD\n"
                               "Ignoring unsupported value for parameter QXEJOBTYPE\n"
                               "Ignoring unrecognized parameter: commandlineargs\n"
                               "Ignoring unrecognized parameter: " +
                                   std::string(300, 'N') + "\n" + OptionsDialogFailed);
    // The options dialog is never opened for a request.
    EXPECT_EQ(countCalls("QXEOpenValidatorOptions"), 0u);
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, FCGI_REQUEST_COMPLETE}}));
}

TEST_F(Responder, OptionsDialogRequestFailsAsTheDialogDoes)
{
    const Reply reply = serve(request(1, {{"SHOWVALIDATOROPTIONSDIALOG", ""}}));
    EXPECT_EQ(reply.err.at(1), OptionsDialogFailed) << "not the misleading KyErr::FastCGINoInput";
    EXPECT_EQ(reply.out.at(1), CgiHeader);
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, FCGI_REQUEST_COMPLETE}}));
    EXPECT_EQ(countCalls("QXEOpenValidatorOptions"), 0u) << "a dialog would wait on the server";
}

TEST_F(Responder, OptionsDialogRequestWithoutAnEngineSaysTheLoadFailed)
{
    ResponderUser::setText(u"ValidatorEngineDLLV220-x64", "/nonexistent/engine.so");
    const Reply reply = serve(request(1, {{"SHOWVALIDATOROPTIONSDIALOG", "5"}}));
    EXPECT_EQ(reply.err.at(1), "Cannot load validator DLL \"/nonexistent/engine.so\". Try reinstalling."
                               "LoadFreeDLL(1) failed\n");
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, FCGI_REQUEST_COMPLETE}}));
}

TEST_F(Responder, RequestRunsOnlyWhenBothStreamsHaveEnded)
{
    // The empty STDIN record comes before the last PARAMS record.
    const std::string early = record(FCGI_PARAMS, 3, pair("FIRST", "1"));
    const std::string late = record(FCGI_PARAMS, 3, pair("LATE", "2"));
    const Reply reply = serve(beginRequest(3) + early + record(FCGI_STDIN, 3) + late + record(FCGI_PARAMS, 3));
    EXPECT_EQ(reply.err.at(3), "Ignoring unrecognized parameter: FIRST\nIgnoring unrecognized parameter: LATE\n" + NeitherError);
    EXPECT_EQ(reply.ends.size(), 1u);
}

TEST_F(Responder, KeepConnectionServesTheNextRequest)
{
    const Reply reply = serve(request(1, {}, "", true) + request(2, {}, "", true));
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
    // The connection ended when the server closed it.
    EXPECT_FALSE(result);
}

TEST_F(Responder, WithoutKeepConnectionTheResponderEndsAfterTheRequest)
{
    // The second request is sent once the first has been answered and the connection closed.
    const Reply reply = serve({request(1, {}), request(2, {})}, [](size_t part, const std::atomic<bool>& closed) {
        if (part == 1)
            waitUntil([&] { return closed.load(); });
    });
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(result);
}

TEST_F(Responder, RequestsOfOneBatchAreAllAnswered)
{
    // Both requests are read at once: the second is handled before the responder returns.
    const Reply reply = serve(request(1, {}) + request(2, {}));
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
}

TEST_F(Responder, ManagementRecordsAreAnsweredAndOtherTypesIgnored)
{
    const std::string ask = pair("FCGI_MAX_CONNS", "") + pair("FCGI_UNHEARD_OF", "") + pair("FCGI_MAX_REQS", "") +
                            pair("FCGI_MPXS_CONNS", "");
    const Reply reply = serve(record(FCGI_GET_VALUES, 0, ask) + record(FCGI_GET_VALUES, 0) + record(99, 0, "?") +
                              record(FCGI_STDOUT, 0) + beginRequest(5) + record(FCGI_STDOUT, 5, "x") +
                              record(FCGI_STDIN, 6, "no request") + params(5, {}) + stream(FCGI_STDIN, 5, ""));
    // One connection handed over: one request at a time, never several on one connection.
    EXPECT_EQ(reply.management, (std::vector<std::pair<int, std::string>>{
                                    {FCGI_GET_VALUES_RESULT, pair("FCGI_MAX_CONNS", "1") + pair("FCGI_MAX_REQS", "1") +
                                                                 pair("FCGI_MPXS_CONNS", "0")},
                                    {FCGI_GET_VALUES_RESULT, ""},
                                    {FCGI_UNKNOWN_TYPE, std::string("\x63\0\0\0\0\0\0\0", 8)},
                                    {FCGI_UNKNOWN_TYPE, std::string("\x06\0\0\0\0\0\0\0", 8)}}));
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{5, 0}}));
    EXPECT_EQ(reply.err.count(6), 0u);
}

TEST_F(Responder, AbortedRequestEndsWithoutRunning)
{
    // Request 5 is aborted before its streams end; 6 keeps the connection for 7.
    const Reply reply = serve(beginRequest(5, true) + record(FCGI_PARAMS, 5, pair("A", "b")) + record(FCGI_ABORT_REQUEST, 5) +
                              params(5, {}) + stream(FCGI_STDIN, 5, "") + record(FCGI_ABORT_REQUEST, 9) +
                              request(6, {}, "", true) + beginRequest(7) + record(FCGI_ABORT_REQUEST, 7));
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{5, 0}, {6, 0}, {7, 0}}));
    EXPECT_EQ(reply.err.count(5), 0u);
    EXPECT_EQ(reply.out.count(5), 0u);
    EXPECT_EQ(reply.err.at(6), NeitherError);
    // Request 7 had no keep-connection: its end was the connection's.
    EXPECT_TRUE(result);
}

TEST_F(Responder, RequestsPastTheLimitEndOverloaded)
{
    ResponderUser::setInteger(FastCGIMaxRequestBytesSetting, 1000);
    const std::string tooMuch = beginRequest(1, true) + params(1, {}) + stream(FCGI_STDIN, 1, std::string(2000, 'x'));
    const std::string bigParams = beginRequest(2, true) + params(2, {{"COMMANDLINEARGS", std::string(1200, 'p')}});
    const Reply reply = serve(tooMuch + bigParams + request(3, {}, "", true));
    const std::string refused = "FastCGI request refused: its parameters and document data exceed 1000 bytes\n";
    EXPECT_EQ(reply.err.at(1), refused);
    EXPECT_EQ(reply.err.at(2), refused);
    // The connection goes on: the next request is answered.
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, FCGI_OVERLOADED}, {2, FCGI_OVERLOADED}, {3, 0}}));
    EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u);
}

TEST_F(Responder, MalformedInputEndsTheConnection)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string open = beginRequest(1) + record(FCGI_PARAMS, 1, pair("A", "b"));
    const Case cases[] = {
        {"version 2", record(FCGI_BEGIN_REQUEST, 1, std::string(8, '\0'), 0, 2)},
        {"version 2 after an open request", open + record(FCGI_PARAMS, 1, "", 0, 2) + stream(FCGI_STDIN, 1, "")},
        {"HTTP instead of FastCGI", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"half a header", open.substr(0, 5)},
        {"record cut short", open + record(FCGI_STDIN, 1, std::string(100, 'd')).substr(0, 60)},
        {"pair longer than its stream",
         beginRequest(2) + stream(FCGI_PARAMS, 2, std::string("\x7F\xFF\xFF\xFF\x01", 5) + "x") + stream(FCGI_STDIN, 2, "")},
    };
    for (const Case& c : cases) {
        const Reply reply = serve(c.bytes);
        EXPECT_TRUE(reply.wellFormed) << c.name;
        if (std::string(c.name) == "pair longer than its stream") {
            // The parameters end at the broken pair; the request itself is answered.
            EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{2, 0}})) << c.name;
            continue;
        }
        EXPECT_FALSE(result) << c.name;
        EXPECT_TRUE(reply.ends.empty()) << c.name;
    }
}

TEST_F(Responder, CommandLinesMayCarryValidationOptionsOnly)
{
    const char* refused[] = {"-C /etc/passwd",
                             "-outputfile /tmp/qmv-out.txt -X1",
                             "-X1 /etc/hostname",
                             "-F /tmp/commands.txt",
                             "-1",
                             "-Z5",
                             "-msgwindow other",
                             "-veofile '/tmp/o.txt'",
                             "-mode 3 -outputfile /tmp/qmv-out.txt",
                             "-mode 3 /etc/hostname",
                             "https://example.com/"};
    for (const char* line : refused) {
        spy.reset();
        Reply reply = serve(request(1, {{"COMMANDLINEARGS", line}}, SmallDocumentBody));
        EXPECT_EQ(reply.err[1], Refused) << line;
        EXPECT_EQ(reply.out[1], CgiHeader) << line;
        EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}})) << line;
        EXPECT_EQ(countCalls(spyCall("QXEGetNewHandle", QXEKindJob)), 0u) << line;
    }
    // Options alone, and no document: nothing to do.
    Reply reply = serve(request(1, {{"COMMANDLINEARGS", "-R2 -X1 -v0 -minimize"}}));
    EXPECT_EQ(reply.err[1], NeitherError);
    // The request's -R is not the run's.
    EXPECT_EQ(state->exitCodeMode, 0);
}

TEST_F(Responder, SettingAllowsWholeCommandLines)
{
    ResponderUser::setInteger(FastCGIAllowCommandLinesSetting, 1);
    const Reply reply = serve(request(1, {{"COMMANDLINEARGS", "-Z0"}}));
    EXPECT_EQ(reply.err.count(1), 0u);
    EXPECT_EQ(reply.out.at(1), CgiHeader);
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(Responder, ARequestNeverStartsOrCommandsTheEditor)
{
    ResponderUser::setInteger(FastCGIAllowCommandLinesSetting, 1);
    ResponderTempDir runtime;
    ::chmod(runtime.path.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    {
        KyMessageWindow::Listener editor;
        ASSERT_TRUE(editor.listen(nullptr));
        for (const char* line : {"-O /tmp/page.html", "-W example.org", "-Q", "-3"}) {
            serve(request(1, {{"COMMANDLINEARGS", line}}));
            std::u16string text;
            KyMessageWindow::Received got;
            while ((got = editor.receive(text)) == KyMessageWindow::Received::Dropped) {}
            EXPECT_EQ(got, KyMessageWindow::Received::Nothing) << line;
        }
        Reply reply = serve(request(1, {{"COMMANDLINEARGS", "-O /tmp/page.html"}}));
        EXPECT_NE(reply.err[1].find("The editor is not started or commanded from a FastCGI request."), std::string::npos)
            << reply.err[1];
    }
    unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(Responder, ARequestLineGoesToTheRunnerAndAThrowingRunnerLeavesThePlainOutput)
{
    ResponderUser::setInteger(FastCGIAllowCommandLinesSetting, 1);
    int fds[2];
    ASSERT_TRUE(KySocket::makePair(fds));
    const std::string bytes = request(1, {{"COMMANDLINEARGS", "-Z0"}});
    ASSERT_EQ(KySocket::writeAll(fds[0], bytes.data(), bytes.size()), bytes.size());
    KySocket::shutdownWrite(fds[0]);
    std::u16string seen;
    bool installed = false;
    const FastCGILineRunner throwing = [&](const char16_t* line) -> bool {
        seen = line;
        // While the request runs, its errors go to the request, not to the message-box layer.
        installed = state->runOutput != nullptr;
        state->error(nullptr, u"routed", u"caption", 0, nullptr, nullptr);
        throw std::runtime_error("runner failed");
    };
    EXPECT_THROW(fastCGI_Main(throwing, fds[1]), std::runtime_error);
    EXPECT_EQ(seen, u"-Z0");
    EXPECT_TRUE(installed);
    EXPECT_EQ(state->runOutput, nullptr);
    EXPECT_EQ(fastCGIState().runLine, nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
    KySocket::closeSocket(fds[1]);
    std::string received;
    char piece[4096];
    for (long long n; (n = KySocket::readSome(fds[0], piece, sizeof piece)) > 0;)
        received.append(piece, static_cast<size_t>(n));
    KySocket::closeSocket(fds[0]);
    EXPECT_EQ(parseReply(received).err[1], "routed");
}

TEST_F(Responder, DocumentIsValidatedFromMemoryWithItsMessages)
{
    const Reply reply =
        serve(request(1, {{"QXEJOBTYPE", spyArg(QXEJobTypeSpelling)}, {"SERVER_NAME", "x"}}, SmallDocumentBody, true)
              + request(2, {{"QXEJOBTYPE", spyArg(QXEJobTypeLinkCheck)}}, SmallDocumentBody, true));
    ASSERT_TRUE(documentsReachTheEngine()) << "the request's document did not reach the engine";
    const std::vector<std::string> log = calls();
    // Request 1 asks for the spelling check, request 2's link check is refused and the validation stays.
    std::vector<std::string> types;
    const std::string typeId = ", " + spyArg(QXEJobIntType) + ", ";
    for (const std::string& call : log) {
        if (call.find("QXESetInteger(") == 0 && call.find(typeId) != std::string::npos)
            types.push_back(
                call.substr(call.find(typeId) + typeId.size(), call.find(')') - call.find(typeId) - typeId.size()));
    }
    EXPECT_EQ(types, (std::vector<std::string>{spyArg(QXEJobTypeValidate), spyArg(QXEJobTypeSpelling),
                                               spyArg(QXEJobTypeValidate)}));
    EXPECT_TRUE(called(spyArg(QXEJobIntSource) + ", " + spyArg(QXESourceMemory) + ")"));
    EXPECT_TRUE(called(spyArg(QXEJobTextAppendLines) + ", \"" + SmallDocument + "\")"));
    EXPECT_EQ(reply.err.at(1), "Ignoring unrecognized parameter: SERVER_NAME\n");
    EXPECT_EQ(reply.err.at(2), "Ignoring unsupported value for parameter QXEJOBTYPE\n");
    // The engine's spelling check and its validation: each line ends with a line feed.
    for (int id : {1, 2}) {
        const std::u16string body = reply.body(id);
        ASSERT_FALSE(body.empty()) << id;
        EXPECT_EQ(body.back(), u'\n');
    }
    EXPECT_NE(reply.body(1).find(u"Spelling"), std::u16string::npos) << KyWide::toUtf8(reply.body(1));
    EXPECT_NE(reply.body(2).find(u"End tag \"p\" seen, but there were open elements."), std::u16string::npos) << KyWide::toUtf8(reply.body(2));
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
    // The responder's totals are not the run's.
    EXPECT_EQ(state->errorsTotal, 0);
    EXPECT_EQ(state->warningsTotal, 0);
}

TEST_F(Responder, DocumentIsDecodedByItsByteOrderMark)
{
    const std::u16string text = u"<p>caf\u00E9 \U0001F600</p>";
    std::string le = "\xFF\xFE" + utf16le(text);
    std::string be = "\xFE\xFF";
    for (char16_t c : text) {
        be.push_back(static_cast<char>(c >> 8));
        be.push_back(static_cast<char>(c & 0xFF));
    }
    const std::string utf8 = KyWide::toUtf8(text);
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;   // as the spy shows it (UTF-8)
    };
    const Case cases[] = {
        {"UTF-16LE with mark", le, utf8},
        {"UTF-16BE", be, utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8, utf8},
        {"UTF-16LE without mark", utf16le(text), utf8},
        // Without a mark the bytes are UTF-16LE, whatever they look like.
        {"UTF-8 without mark", "<p>", "\xE7\x80\xBC\xEF\xBF\xBD"},
        {"bad UTF-8 with mark", "\xEF\xBB\xBF<p>\xC3(\xFF</p>", "<p>\xEF\xBF\xBD(\xEF\xBF\xBD</p>"},
        {"UTF-16LE odd length", std::string("\xFF\xFE<\0p\0>", 7), "<p\xEF\xBF\xBD"},
        {"UTF-16LE odd length without mark", std::string("<\0p\0>", 5), "<p\xEF\xBF\xBD"},
        {"large, over several records", utf16le(std::u16string(100000, u'a')), std::string(100000, 'a')},
    };
    for (const Case& c : cases) {
        spy.reset();
        const Reply reply = serve(request(1, {}, c.bytes));
        ASSERT_TRUE(documentsReachTheEngine()) << c.name << ": the request's document did not reach the engine";
        EXPECT_TRUE(called(spyArg(QXEJobTextAppendLines) + ", \"" + c.expected + "\")")) << c.name;
        EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}})) << c.name;
    }
}

TEST_F(Responder, OptionsOfOneRequestDoNotReachTheNext)
{
    const Reply reply = serve(request(1, {{"COMMANDLINEARGS", "-X5"}}, SmallDocumentBody, true) +
                              request(2, {}, SmallDocumentBody, true));
    ASSERT_TRUE(documentsReachTheEngine()) << "the request's document did not reach the engine";
    // The pair of -X is set in the first job only.
    size_t jobs = 0, xPairs = 0, xAfterSecondJob = 0;
    for (const std::string& call : calls()) {
        if (call.rfind(spyCall("QXEGetNewHandle", QXEKindJob), 0) == 0)
            ++jobs;
        if (call.find(", " + spyArg(QXEJobWordOptions) + ", " + spyArg(QXEJobPairXValue) + ", 5)")
            != std::string::npos) {
            ++xPairs;
            xAfterSecondJob += jobs >= 2;
        }
    }
    EXPECT_EQ(jobs, 2u);
    EXPECT_EQ(xPairs, 1u);
    EXPECT_EQ(xAfterSecondJob, 0u);
    EXPECT_EQ(reply.ends.size(), 2u);
    EXPECT_EQ(state->xValue, -1);
}

// -mode in COMMANDLINEARGS chooses the engine's validation mode as qmvcmd -mode does: the
// accessibility failure of an image without alt and the markup error are in the reply in every
// mode (the group is on), the empty heading's advice (a warning) not in the errors-only mode; a
// mode holds for its own request only.
TEST_F(Responder, ARequestChoosesTheValidationModeByNumberOrName)
{
    const std::string page = utf16le(KyWide::fromUtf8(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Page</title></head>\n"
        "<body>\n<main><h1>Page</h1>\n<img src=\"cat.png\">\n<h2></h2>\n</main>\n</body>\n</html>\n"));
    const std::u16string altFailure = u"[WCAG 2.2 A, 1.1.1; F65]";
    const std::u16string markupError = u"<img> lacks \"alt\" attribute";
    const std::u16string emptyHeading = u"The heading is empty";
    const struct {
        const char* line;   // nullptr: no COMMANDLINEARGS
        bool advice;
    } cases[] = {
        {nullptr, true},   // the full mode, the accessibility group on as it is by default
        {"-mode 0", true},
        {"-mode 3", true},
        {"-R1 -mode Accessibility", true},
        {"-mode 2", false},
        {"-mode \"Errors only\" -X1", false},
        {"-MODE 'errors and warnings'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "no COMMANDLINEARGS");
        std::vector<std::pair<std::string, std::string>> params;
        if (c.line)
            params.push_back({"COMMANDLINEARGS", c.line});
        Reply reply = serve(request(1, params, page));
        EXPECT_EQ(reply.err.count(1), 0u) << reply.err[1];
        const std::u16string body = reply.body(1);
        EXPECT_NE(body.find(markupError), std::u16string::npos) << KyWide::toUtf8(body);
        EXPECT_NE(body.find(altFailure), std::u16string::npos) << KyWide::toUtf8(body);
        EXPECT_EQ(body.find(emptyHeading) != std::u16string::npos, c.advice) << KyWide::toUtf8(body);
        EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}}));
    }

    // One connection: the second request, without a mode, is in the default mode again.
    const size_t before = calls().size();
    const Reply two = serve(request(1, {{"COMMANDLINEARGS", "-mode 2"}}, page, true) + request(2, {}, page, true));
    EXPECT_EQ(two.body(1).find(emptyHeading), std::u16string::npos) << KyWide::toUtf8(two.body(1));
    EXPECT_NE(two.body(2).find(emptyHeading), std::u16string::npos) << KyWide::toUtf8(two.body(2));
    const std::vector<std::string> log = calls();
    size_t modesSet = 0;
    for (size_t i = before; i < log.size(); ++i)
        modesSet += log[i].find(", " + spyArg(QXEJobIntMode) + ", ") != std::string::npos;
    EXPECT_EQ(modesSet, 1u) << "the first request's mode only";
    EXPECT_EQ(state->validationMode.length, 0u);

    // A mode the engine does not have: nothing is validated, the modes there are are named.
    for (const char* line : {"-mode 4", "-mode Fast"}) {
        SCOPED_TRACE(line);
        Reply reply = serve(request(1, {{"COMMANDLINEARGS", line}}, page));
        EXPECT_NE(reply.err[1].find("Unknown validation mode"), std::string::npos) << reply.err[1];
        EXPECT_NE(reply.err[1].find("\"Full\", \"Errors and warnings\", \"Errors only\", \"Accessibility\""),
                  std::string::npos)
            << reply.err[1];
        EXPECT_EQ(reply.body(1).find(markupError), std::u16string::npos) << "nothing is validated";
        EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}}));
    }
}

// -format in COMMANDLINEARGS: the reply is the JSON or GNU lines of qmvcmd -format under their own
// Content-Type; -groups switches groups; neither reaches the next request.
TEST_F(Responder, ARequestMayAskForJsonOrGnuResultsAndGroups)
{
    const std::string page =
        utf16le(KyWide::fromUtf8("<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Page</title></head>\n"
                                 "<body>\n<main><h1>Page</h1>\n<img src=\"cat.png\">\n</main>\n</body>\n</html>\n"));
    const std::string markupError = "<img> lacks \\\"alt\\\" attribute";  // as JSON writes it
    const std::string altFailure = "[WCAG 2.2 A, 1.1.1; F65]";
    const struct {
        const char* line;
        std::string header, expected;
        bool accessibility;
    } cases[] = {
        {"-format json", "Content-Type: application/json\r\n\r\n",
         "{\"documents\":[\n{\"file\":null,\"errors\":1,\"warnings\":0,\"messages\":[\n "
         "{\"rule\":\"html.img.alt-missing\",\"severity\":\"error\","
         "\"group\":\"accessibility\",\"category\":\"Text Alternatives\",\"line\":6,\"column\":1,\"endLine\":6,"
         "\"endColumn\":20,\"id\":"
             + std::to_string(QXEMessageIdMissingAttribute) + ",\"message\":\"" + markupError + ". " + altFailure + "\"}]}]}",
         true},
        {"-R1 -groups no-accessibility -FORMAT Json", "Content-Type: application/json\r\n\r\n", "\"errors\":1,", false},
        {"-format gnu", "Content-Type: text/plain; charset=utf-8\r\n\r\n",
         "-:6.1-6.20: error: <img> lacks \"alt\" attribute. " + altFailure + " [html.img.alt-missing]\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Reply reply = serve(request(1, {{"COMMANDLINEARGS", c.line}}, page, true) + request(2, {}, page, true));
        EXPECT_EQ(reply.err.count(1), 0u) << reply.err[1];
        const std::string out = reply.out[1];
        ASSERT_EQ(out.compare(0, c.header.size(), c.header), 0) << out;
        EXPECT_NE(out.find(c.expected, c.header.size()), std::string::npos) << out;
        EXPECT_EQ(out.find(altFailure) != std::string::npos, c.accessibility) << out;
        // The next request answers as ever.
        EXPECT_NE(reply.body(2).find(u"<img> lacks \"alt\" attribute"), std::u16string::npos);
        EXPECT_NE(reply.body(2).find(KyWide::fromUtf8(altFailure)), std::u16string::npos);
        EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
    }
    EXPECT_EQ(state->report, nullptr);
    EXPECT_EQ(state->groups.length, 0u);

    // A format there is not: nothing is validated, the formats are named.
    Reply refused = serve(request(1, {{"COMMANDLINEARGS", "-format xml"}}, page));
    EXPECT_EQ(refused.err[1], "Unknown output format \"xml\" for -format: give \"text\", \"json\", \"gnu\".\n");
    EXPECT_EQ(refused.body(1).find(u"lacks"), std::u16string::npos);
    // Nothing validated: the reader of JSON still gets a document.
    Reply unvalidated = serve(request(1, {{"COMMANDLINEARGS", "-format json -mode Fast"}}, page));
    EXPECT_NE(unvalidated.err[1].find("Unknown validation mode"), std::string::npos) << unvalidated.err[1];
    EXPECT_EQ(unvalidated.out[1], "Content-Type: application/json\r\n\r\n{\"documents\":[]}\n");
}

TEST_F(Responder, DescriptorThatIsNoSocketGivesTheStartError)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(fastCGI_Main(runArgs_RequestLine, fds[0]));
    close(fds[0]);
    close(fds[1]);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, u"Cannot get a handle to standard input which is required for \"FastCGI\" mode.");
    EXPECT_EQ(boxes.boxes[0].caption, u"Quillmark: Error");
}

TEST_F(Responder, ListeningSocketServesConnectionsOneAfterAnother)
{
    uint16_t port = 0;
    const int listening = KySocket::listenLoopback(port);
    ASSERT_GE(listening, 0);
    // The responder runs until accepting fails: the test ends it by shutting the socket down.
    std::thread server([&] { fastCGI_Main(runArgs_RequestLine, listening); });
    for (int connection = 0; connection < 3; ++connection) {
        const int client = KySocket::connectLoopback(port);
        ASSERT_GE(client, 0);
        const std::string bytes = request(1, {{"N", std::to_string(connection)}});
        ASSERT_EQ(KySocket::writeAll(client, bytes.data(), bytes.size()), bytes.size());
        std::string received;
        char piece[4096];
        // Without keep-connection the responder closes the connection after the reply.
        for (long long n; (n = KySocket::readSome(client, piece, sizeof piece)) > 0;)
            received.append(piece, static_cast<size_t>(n));
        KySocket::closeSocket(client);
        const Reply reply = parseReply(received);
        EXPECT_EQ(reply.err.at(1), "Ignoring unrecognized parameter: N\n" + NeitherError);
        EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}}));
    }
    shutdown(listening, SHUT_RDWR);
    server.join();
    KySocket::closeSocket(listening);
}

// ---- requests in worker processes, in this process's responder ----

// Each request runs in a worker forked from this process; the line runner plays the validation
// that goes wrong.
class IsolatedRequests : public Responder {
protected:
    void SetUp() override
    {
        Responder::SetUp();
        if (IsSkipped())
            return;
        fastCGIState().isolateRequests = true;
        ResponderUser::setInteger(FastCGIAllowCommandLinesSetting, 1);
    }

    // The line runner: "crash", "hang", "grow" (until memory runs out), "exit" (without a
    // reply) and "shout" (a long error text); any other line runs as usual.
    static bool misbehave(const char16_t* line)
    {
        const std::u16string text(line);
        if (text == u"crash") {
            // The default action, so that a sanitizer's own handler does not turn the crash into an exit.
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
        }
        if (text == u"hang")
            std::this_thread::sleep_for(std::chrono::seconds(60));
        if (text == u"exit")
            _exit(7);
        if (text == u"grow") {
            std::vector<std::unique_ptr<char[]>> blocks;
            for (;;)
                blocks.emplace_back(new char[64u << 20]);
        }
        if (text == u"shout") {
            const std::u16string loud(4u << 20, u'!');
            cmdvolatile->error(nullptr, loud.c_str(), u"caption", 0, nullptr, nullptr);
            return true;
        }
        return runArgs_RequestLine(line);
    }
    Reply serveMisbehaving(const std::vector<std::string>& parts, const BeforePart& before = {})
    {
        return serve(parts, before, FastCGILineRunner(misbehave));
    }
};

TEST_F(IsolatedRequests, AFailingValidationEndsItsRequestOnlyAndSaysWhy)
{
    // The time limit holds for every request of the connection, so only the hanging line's runs
    // under a short one; the request after it asks for no validation, which a fresh worker answers
    // in a small part of that limit. The others, and the validations after them, run under a limit
    // ten times their need under a sanitizer on a loaded machine, short of the test's own timeout.
    ResponderUser::setInteger(FastCGIMaxMegabytesSetting, 1024);
    struct Case {
        const char* line;
        int maxSeconds;
        std::string why;
        bool validateNext;
    };
    const Case cases[] = {
        {"crash", 120, "Validation stopped: the validator crashed (SIGSEGV)\n", true},
        {"hang", 5, "Validation stopped: it ran longer than its limit of 5 s (FastCGIMaxSeconds)\n", false},
        {"grow", 120, "Validation stopped: it needed more memory than the 1024 MB it may use (FastCGIMaxMegabytes)\n", true},
        {"exit", 120, "Validation stopped: the validator ended with exit status 7 without a reply", true},
    };
    for (const Case& c : cases) {
        // The address sanitizer's build sets its workers no address-space limit.
        if (!QmTestRealAllocator && std::string(c.line) == "grow")
            continue;
        ResponderUser::setInteger(FastCGIMaxSecondsSetting, c.maxSeconds);
        const auto start = std::chrono::steady_clock::now();
        // The next request on the same connection gets its normal answer.
        Reply reply = serveMisbehaving({request(1, {{"COMMANDLINEARGS", c.line}}, "", true) +
                                        request(2, {}, c.validateNext ? SmallDocumentBody : "", true)});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(reply.err[1].substr(0, c.why.size()), c.why) << c.line;
        EXPECT_EQ(reply.out[1], CgiHeader) << c.line;
        EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}})) << c.line;
        if (c.validateNext) {
            EXPECT_NE(reply.body(2).find(u"End tag \"p\" seen, but there were open elements."), std::u16string::npos) << c.line << KyWide::toUtf8(reply.body(2));
        } else {
            EXPECT_EQ(reply.err[2], NeitherError) << c.line;
            // A hang guard: the hanging line sleeps 60 s.
            EXPECT_LT(seconds, 50.0) << c.line;
        }
        EXPECT_TRUE(reply.wellFormed) << c.line;
    }
}

TEST_F(IsolatedRequests, AbortStopsARunningValidation)
{
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = serveMisbehaving({request(3, {{"COMMANDLINEARGS", "hang"}}, "", true),
                                          record(FCGI_ABORT_REQUEST, 3) + request(4, {}, "", true)},
                                         [](size_t part, const std::atomic<bool>&) {
                                             // The abort goes once the hanging line runs in its worker.
                                             if (part == 1)
                                                 waitUntil([] { return !childrenByParent()[getpid()].empty(); });
                                         });
    // A hang guard: without the abort the line would sleep 60 s.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30.0);
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{3, 0}, {4, 0}}));
    EXPECT_EQ(reply.err.count(3), 0u);
    EXPECT_EQ(reply.err.at(4), NeitherError);
}

TEST_F(IsolatedRequests, APeerThatDoesNotReadIsGivenUp)
{
    ResponderUser::setInteger(FastCGIIdleSecondsSetting, 1);
    int fds[2];
    ASSERT_TRUE(KySocket::makePair(fds));
    const std::string bytes = request(1, {{"COMMANDLINEARGS", "shout"}}, "", true);
    ASSERT_EQ(KySocket::writeAll(fds[0], bytes.data(), bytes.size()), bytes.size());
    // The client reads nothing of the 4 MB reply.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fastCGI_Main(FastCGILineRunner(misbehave), fds[1]));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 10.0) << "a hang guard: ten times the idle time";
    KySocket::closeSocket(fds[0]);
    KySocket::closeSocket(fds[1]);
}

TEST_F(IsolatedRequests, ASilentPeerIsGivenUpAfterTheIdleTime)
{
    ResponderUser::setInteger(FastCGIIdleSecondsSetting, 1);
    // Silent from the start, and silent in the middle of a record.
    for (const std::string& sent : {std::string(), beginRequest(1) + record(FCGI_PARAMS, 1, pair("A", "b")).substr(0, 12)}) {
        int fds[2];
        ASSERT_TRUE(KySocket::makePair(fds));
        ASSERT_EQ(KySocket::writeAll(fds[0], sent.data(), sent.size()), sent.size());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(fastCGI_Main(FastCGILineRunner(misbehave), fds[1]));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(seconds, 0.9) << sent.size();
        EXPECT_LT(seconds, 10.0) << "a hang guard: ten times the idle time";
        KySocket::closeSocket(fds[0]);
        KySocket::closeSocket(fds[1]);
    }
}

TEST_F(IsolatedRequests, APeerSendingARequestTooSlowlyIsGivenUpAfterTheRequestTime)
{
    ResponderUser::setInteger(FastCGIRequestSecondsSetting, 1);
    ResponderUser::setInteger(FastCGIIdleSecondsSetting, 30);
    // A byte every 100 ms is never silent for the idle time; the whole request would take 20 s.
    const std::string bytes = request(1, {}, std::string(200, 'x'));
    int fds[2];
    ASSERT_TRUE(KySocket::makePair(fds));
    std::atomic<bool> givenUp{false};
    std::thread trickle([&] {
        for (size_t at = 0; at < bytes.size(); ++at) {
            if (KySocket::writeAll(fds[0], bytes.data() + at, 1) != 1) {
                givenUp = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        KySocket::shutdownWrite(fds[0]);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fastCGI_Main(FastCGILineRunner(misbehave), fds[1]));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    KySocket::closeSocket(fds[1]);
    trickle.join();
    EXPECT_GE(seconds, 0.9);
    // The peer never stops on its own before the 20 s its request takes: a closed connection under
    // it is the request time's doing.
    EXPECT_TRUE(givenUp) << "the connection was closed under the slow peer";
    KySocket::closeSocket(fds[0]);
}

// ---- real peers against the qmvcmd program ----

class RealPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = qmvcmdProgram();
        // The build makes qmvcmd before this program; only the peers may be missing from the system.
        ASSERT_EQ(access(program.c_str(), X_OK), 0) << "qmvcmd is not built: " << program;
        ASSERT_NE(readResponderFile(program).find(CgiHeader), std::string::npos) << "qmvcmd has no FastCGI responder";
        spawnFcgi = findTool("spawn-fcgi");
        if (spawnFcgi.empty())
            GTEST_SKIP() << "spawn-fcgi is not installed";
        fcgiPort = freePort();
        responder = startResponder(spawnFcgi, program, fcgiPort);
        ASSERT_TRUE(responder) << "qmvcmd does not listen";
    }

    ResponderUser user;
    std::string program, spawnFcgi;
    uint16_t fcgiPort = 0;
    std::unique_ptr<Child> responder;
};

// Runs a shell command with the document as its input; its output.
std::string runWithInput(const std::string& command, const std::string& input, const ResponderTempDir& dir)
{
    const std::string in = dir.file("input"), out = dir.file("output");
    std::ofstream(in, std::ios::binary) << input;
    const std::string line = command + " < '" + in + "' > '" + out + "' 2>/dev/null";
    if (std::system(line.c_str()) != 0)
        return std::string();
    return readResponderFile(out);
}

TEST_F(RealPeers, CgiFcgiSendsADocumentAndGetsTheMessages)
{
    const std::string cgiFcgi = findTool("cgi-fcgi");
    if (cgiFcgi.empty())
        GTEST_SKIP() << "cgi-fcgi is not installed";
    ResponderTempDir dir;
    for (int round = 0; round < 2; ++round) {
        const std::string command = "REQUEST_METHOD=POST CONTENT_LENGTH=" + std::to_string(SmallDocumentBody.size()) + " " +
                                    cgiFcgi + " -bind -connect 127.0.0.1:" + std::to_string(fcgiPort);
        const std::string output = runWithInput(command, SmallDocumentBody, dir);
        ASSERT_EQ(output.compare(0, std::strlen(CgiHeader), CgiHeader), 0) << output;
        std::u16string body;
        for (size_t i = std::strlen(CgiHeader); i + 1 < output.size(); i += 2)
            body.push_back(static_cast<char16_t>(static_cast<unsigned char>(output[i]) | static_cast<unsigned char>(output[i + 1]) << 8));
        EXPECT_NE(body.find(u"End tag \"p\" seen, but there were open elements."), std::u16string::npos) << KyWide::toUtf8(body);
    }
    EXPECT_TRUE(responder->running());
}

// The requests of a real responder run in its worker processes: the reply's header is theirs.
TEST_F(RealPeers, CgiFcgiAsksForJsonAndGetsIt)
{
    const std::string cgiFcgi = findTool("cgi-fcgi");
    if (cgiFcgi.empty()) GTEST_SKIP() << "cgi-fcgi is not installed";
    ResponderTempDir dir;
    const std::string command =
        "REQUEST_METHOD=POST COMMANDLINEARGS='-format json' CONTENT_LENGTH=" + std::to_string(SmallDocumentBody.size())
        + " " + cgiFcgi + " -bind -connect 127.0.0.1:" + std::to_string(fcgiPort);
    const std::string output = runWithInput(command, SmallDocumentBody, dir);
    const std::string header = "Content-Type: application/json\r\n\r\n";
    ASSERT_EQ(output.compare(0, header.size(), header), 0) << output;
    EXPECT_NE(output.find("\"message\":\"End tag \\\"p\\\" seen, but there were open elements.\"}"), std::string::npos)
        << output;
    EXPECT_EQ(output.substr(output.size() - 5), "]}]}\n") << output;
}

TEST_F(RealPeers, NginxPassesAPostToTheResponder)
{
    const std::string nginx = findTool("nginx");
    if (nginx.empty())
        GTEST_SKIP() << "nginx is not installed";
    ResponderTempDir dir;
    const uint16_t httpPort = freePort();
    const std::string prefix = dir.path.string();
    fs::create_directories(dir.path / "logs");
    std::ofstream(dir.file("nginx.conf"))
        << "daemon off;\nmaster_process off;\npid " << prefix << "/nginx.pid;\nerror_log " << prefix
        << "/logs/error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n"
        << "  client_body_temp_path " << prefix << "/body;\n  fastcgi_temp_path " << prefix << "/fastcgi;\n"
        << "  proxy_temp_path " << prefix << "/proxy;\n  uwsgi_temp_path " << prefix << "/uwsgi;\n"
        << "  scgi_temp_path " << prefix << "/scgi;\n"
        << "  server {\n    listen 127.0.0.1:" << httpPort << ";\n    location / {\n"
        << "      fastcgi_pass 127.0.0.1:" << fcgiPort << ";\n"
        << "      fastcgi_param REQUEST_METHOD $request_method;\n"
        << "      fastcgi_param CONTENT_LENGTH $content_length;\n"
        << "      fastcgi_param CONTENT_TYPE $content_type;\n    }\n  }\n}\n";
    Child server(nginx, {"-p", prefix, "-e", prefix + "/logs/error.log", "-c", dir.file("nginx.conf")});
    ASSERT_GT(server.pid, 0);
    ASSERT_TRUE(waitForPort(httpPort)) << readResponderFile(dir.file("logs/error.log"));

    for (int round = 0; round < 3; ++round) {
        const int client = KySocket::connectLoopback(httpPort);
        ASSERT_GE(client, 0);
        const std::string http = "POST /validate HTTP/1.0\r\nHost: localhost\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(SmallDocumentBody.size()) + "\r\n\r\n" + SmallDocumentBody;
        ASSERT_EQ(KySocket::writeAll(client, http.data(), http.size()), http.size());
        std::string response;
        char piece[4096];
        for (long long n; (n = KySocket::readSome(client, piece, sizeof piece)) > 0;)
            response.append(piece, static_cast<size_t>(n));
        KySocket::closeSocket(client);
        ASSERT_EQ(response.compare(0, 12, "HTTP/1.1 200"), 0) << response.substr(0, 200);
        EXPECT_NE(response.find("Content-Type: text/plain; charset=utf-16le"), std::string::npos);
        const size_t bodyAt = response.find("\r\n\r\n");
        ASSERT_NE(bodyAt, std::string::npos);
        std::u16string body;
        for (size_t i = bodyAt + 4; i + 1 < response.size(); i += 2)
            body.push_back(static_cast<char16_t>(static_cast<unsigned char>(response[i]) | static_cast<unsigned char>(response[i + 1]) << 8));
        EXPECT_NE(body.find(u"End tag \"p\" seen, but there were open elements."), std::u16string::npos) << KyWide::toUtf8(body);
    }
    EXPECT_TRUE(responder->running());
}

// ---- the service for several clients ----

// A document that takes the engine long: one tag with 800,000 attributes, checked in linear time
// but still many seconds of work (9 MB of UTF-8, below the limit of a request).
std::string slowDocument()
{
    std::string text = "\xEF\xBB\xBF<!DOCTYPE html>\n<html><head><title>t</title></head><body><p";
    for (int i = 0; i < 800000; ++i)
        text += " a" + std::to_string(i) + "=x";
    return text + ">x</p></body></html>\n";
}

TEST_F(RealPeers, GetValuesTellsWhatTheServiceDoes)
{
    const std::string ask = pair("FCGI_MAX_CONNS", "") + pair("FCGI_MAX_REQS", "") + pair("FCGI_MPXS_CONNS", "");
    const int fd = KySocket::connectLoopback(fcgiPort);
    ASSERT_GE(fd, 0);
    const std::string bytes = record(FCGI_GET_VALUES, 0, ask) + request(1, {}, SmallDocumentBody);
    ASSERT_EQ(KySocket::writeAll(fd, bytes.data(), bytes.size()), bytes.size());
    const Reply reply = parseReply(readToEnd(fd));
    KySocket::closeSocket(fd);
    // One connection per processor by default; the requests of a connection one after another.
    const std::string atOnce = std::to_string(KyWorkerProcess::processorCount());
    ASSERT_EQ(reply.management.size(), 1u);
    EXPECT_EQ(reply.management[0], (std::pair<int, std::string>{FCGI_GET_VALUES_RESULT,
                                                                pair("FCGI_MAX_CONNS", atOnce) + pair("FCGI_MAX_REQS", atOnce) +
                                                                    pair("FCGI_MPXS_CONNS", "0")}));
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(RealPeers, AByteOrderMarkOrUtf16LEWithout)
{
    const std::u16string text =
        u"<!DOCTYPE html>\n<html><head><title>caf\u00E9</title></head><body><p><b>\u00FC \u2014 \U0001F600</p></body></html>\n";
    Reply utf16 = serveOnce(fcgiPort, request(1, {}, utf16le(text)));
    Reply utf8 = serveOnce(fcgiPort, request(1, {}, "\xEF\xBB\xBF" + KyWide::toUtf8(text)));
    EXPECT_NE(utf16.body(1).find(u"End tag \"p\" seen, but there were open elements."), std::u16string::npos) << KyWide::toUtf8(utf16.body(1));
    EXPECT_EQ(utf16.body(1), utf8.body(1));
    EXPECT_EQ(utf16.err[1], utf8.err[1]);
}

TEST_F(RealPeers, ADocumentThatCrashedTheValidatorLeavesTheServiceUp)
{
    // 100,000 nested lists overflowed libtidy's stack: the request gets a reply either way.
    std::string deep = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>";
    for (int i = 0; i < 100000; ++i)
        deep += "<ul><li>";
    Reply reply = serveOnce(fcgiPort, request(1, {}, utf16le(KyWide::fromUtf8(deep + "</body></html>\n"))));
    EXPECT_TRUE(reply.wellFormed);
    EXPECT_EQ(reply.ends, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_FALSE(reply.err[1].empty() && reply.body(1).empty());
    reply = serveOnce(fcgiPort, request(1, {}, SmallDocumentBody));
    EXPECT_NE(reply.body(1).find(u"End tag \"p\" seen, but there were open elements."), std::u16string::npos) << KyWide::toUtf8(reply.body(1));
    EXPECT_TRUE(responder->running());
}

TEST_F(RealPeers, TheMemoryOfLargeRequestsGoesBack)
{
    if (!QmTestRealAllocator) GTEST_SKIP() << "a sanitizer's allocator keeps freed memory aside";
    // About 35 MB while they run (their workers stay), and about 70 MB (its worker is replaced).
    const auto lines = [](int count) {
        std::string text = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n";
        for (int i = 0; i < count; ++i)
            text += "<p><b>x</p>\n";
        return request(1, {}, utf16le(KyWide::fromUtf8(text + "</body></html>\n")));
    };
    const std::string documents[] = {lines(20000), lines(20000), lines(20000), lines(20000), lines(40000)};
    serveOnce(fcgiPort, request(1, {}, SmallDocumentBody));
    const double before = treeMegabytes(responder->pid);
    std::vector<std::thread> clients;
    for (const std::string& document : documents) {
        clients.emplace_back([&] {
            Reply reply = serveOnce(fcgiPort, document);
            // Browsers nest each line's b in the last (20,000 levels): libtidy's messages.
            EXPECT_NE(reply.body(1).find(u"missing </b>"), std::u16string::npos);
        });
    }
    for (std::thread& client : clients)
        client.join();
    // The workers give their memory back once their requests are done.
    EXPECT_TRUE(waitUntil([&] { return treeMegabytes(responder->pid) < before + 16; }))
        << before << " MB before, " << treeMegabytes(responder->pid) << " MB after";
}

// The responder with 4 connections at once, limits of 2 s for a request's run and for a silent
// peer. A test of another request answered meanwhile runs under limits none of its requests comes
// near (UnhurriedService): on a loaded machine the answer may take longer than 2 s, and the limit
// would then end the peers it must not wait for.
class LimitedService : public RealPeers {
protected:
    explicit LimitedService(int seconds = 2) : limitSeconds(seconds) {}
    void SetUp() override
    {
        ResponderUser::setInteger(FastCGIMaxSecondsSetting, limitSeconds);
        ResponderUser::setInteger(FastCGIIdleSecondsSetting, limitSeconds);
        ResponderUser::setInteger(FastCGIMaxConnectionsSetting, 4);
        RealPeers::SetUp();
    }
    const int limitSeconds;
};

class UnhurriedService : public LimitedService {
protected:
    UnhurriedService() : LimitedService(600) {}
};

TEST_F(LimitedService, ASlowDocumentStopsAtTheLimit)
{
    const auto start = std::chrono::steady_clock::now();
    Reply slowReply = serveOnce(fcgiPort, request(1, {}, slowDocument()));
    EXPECT_LT(secondsSince(start), 20.0) << "a hang guard: ten times the limit";
    EXPECT_EQ(slowReply.err[1], "Validation stopped: it ran longer than its limit of 2 s (FastCGIMaxSeconds)\n");
    EXPECT_EQ(slowReply.out[1], CgiHeader);
    EXPECT_EQ(slowReply.ends, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(responder->running());
}

TEST_F(UnhurriedService, OthersAreAnsweredWhileASlowDocumentRuns)
{
    const int slow = KySocket::connectLoopback(fcgiPort);
    ASSERT_GE(slow, 0);
    const std::string slowRequest = request(1, {}, slowDocument());
    ASSERT_EQ(KySocket::writeAll(slow, slowRequest.data(), slowRequest.size()), slowRequest.size());
    // The slow one is being validated: it has a worker (its document takes far longer than the other).
    EXPECT_TRUE(waitUntil([&] { return workerCount(responder->pid) == 1; }));
    const Reply reply = serveOnce(fcgiPort, request(1, {}, SmallDocumentBody));
    EXPECT_NE(reply.body(1).find(u"End tag \"p\" seen, but there were open elements."), std::u16string::npos) << KyWide::toUtf8(reply.body(1));
    // Held by the slow one, it would be answered only after it.
    EXPECT_FALSE(KySocket::waitReadable(slow, 0)) << "answered only after the slow document";
    // The slow one's abort ends it, so that it costs no more time.
    const std::string abort = record(FCGI_ABORT_REQUEST, 1);
    ASSERT_EQ(KySocket::writeAll(slow, abort.data(), abort.size()), abort.size());
    const Reply slowReply = parseReply(readToEnd(slow));
    KySocket::closeSocket(slow);
    EXPECT_EQ(slowReply.ends, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(responder->running());
}

// A silent client and one that stopped in the middle of its request; both are held by the servers,
// none waits to be accepted.
struct IdleClients {
    explicit IdleClients(uint16_t port) : silent(KySocket::connectLoopback(port)), stalled(KySocket::connectLoopback(port))
    {
        const std::string begun = request(1, {{"A", "b"}}, SmallDocumentBody).substr(0, 30);
        if (stalled >= 0)
            sent = KySocket::writeAll(stalled, begun.data(), begun.size()) == begun.size();
        held = silent >= 0 && stalled >= 0 && sent && waitUntil([&] { return acceptQueueLength(port) == 0; });
    }
    ~IdleClients()
    {
        for (const int fd : {silent, stalled})
            KySocket::closeSocket(fd);
    }
    IdleClients(const IdleClients&) = delete;
    IdleClients& operator=(const IdleClients&) = delete;
    const int silent, stalled;
    bool sent = false, held = false;
};

TEST_F(UnhurriedService, SilentAndStalledClientsDoNotHoldOthers)
{
    const IdleClients idle(fcgiPort);
    ASSERT_TRUE(idle.held);
    const Reply reply = serveOnce(fcgiPort, record(FCGI_GET_VALUES, 0, pair("FCGI_MAX_CONNS", "")) +
                                               request(1, {}, SmallDocumentBody));
    // Held by the others, it would be answered only once they were closed.
    for (const int fd : {idle.silent, idle.stalled})
        EXPECT_FALSE(KySocket::waitReadable(fd, 0)) << "answered only after the idle clients were closed";
    EXPECT_NE(reply.body(1).find(u"End tag \"p\" seen, but there were open elements."), std::u16string::npos) << KyWide::toUtf8(reply.body(1));
    EXPECT_EQ(reply.management, (std::vector<std::pair<int, std::string>>{
                                    {FCGI_GET_VALUES_RESULT, pair("FCGI_MAX_CONNS", "4")}}));
    EXPECT_TRUE(responder->running());
}

TEST_F(LimitedService, SilentAndStalledClientsAreClosedAfterTheIdleTime)
{
    const auto connected = std::chrono::steady_clock::now();
    const IdleClients idle(fcgiPort);
    ASSERT_TRUE(idle.held);
    // Both are closed once they have been idle for 2 s, with nothing sent.
    for (const int fd : {idle.silent, idle.stalled}) {
        EXPECT_TRUE(KySocket::waitReadable(fd, 20000)) << "a hang guard: ten times the idle time";
        EXPECT_EQ(readToEnd(fd), "");
    }
    EXPECT_GE(secondsSince(connected), 1.9);
    EXPECT_TRUE(responder->running());
}

// Clients sending their requests a byte at a time: 2 servers, 2 s for a request to arrive (600 s
// where another request must be answered meanwhile, as in UnhurriedService).
class TrickledService : public RealPeers {
protected:
    explicit TrickledService(int seconds = 2) : requestSeconds(seconds) {}
    void SetUp() override
    {
        ResponderUser::setInteger(FastCGIRequestSecondsSetting, requestSeconds);
        ResponderUser::setInteger(FastCGIIdleSecondsSetting, 30);
        ResponderUser::setInteger(FastCGIMaxConnectionsSetting, 2);
        RealPeers::SetUp();
    }
    // Twice as many slow clients as servers, each never silent for long, until the server answers
    // or closes it (counted in ended), released is set, or the hang guard's seconds have passed:
    // how long each took to be closed by the server with nothing sent (0 when it was not).
    std::vector<double> trickle(const std::atomic<bool>& released, double guardSeconds)
    {
        const std::string bytes = request(1, {}, SmallDocumentBody);
        std::vector<std::thread> slow;
        std::vector<double> closedAfter(4, 0.0);
        std::atomic<int> connected{0};
        for (size_t i = 0; i < closedAfter.size(); ++i) {
            slow.emplace_back([&, i] {
                const auto start = std::chrono::steady_clock::now();
                const int fd = KySocket::connectLoopback(fcgiPort);
                if (fd < 0)
                    return;
                ++connected;
                for (size_t at = 0; at < bytes.size() && !released && secondsSince(start) < guardSeconds; ++at) {
                    if (KySocket::writeAll(fd, bytes.data() + at, 1) != 1 || KySocket::waitReadable(fd, 200)) {
                        ++ended;
                        break;
                    }
                }
                if (KySocket::waitReadable(fd, 0) && readToEnd(fd).empty())
                    closedAfter[i] = secondsSince(start);
                KySocket::closeSocket(fd);
            });
        }
        // The slow ones are under way, all held by the servers (each takes far longer than the request time).
        EXPECT_TRUE(waitUntil([&] { return connected.load() == 4 && acceptQueueLength(fcgiPort) == 0; }));
        whileTrickling();
        for (std::thread& t : slow)
            t.join();
        return closedAfter;
    }
    std::function<void()> whileTrickling = [] {};
    std::atomic<int> ended{0};
    const int requestSeconds;
};

class UnhurriedTrickledService : public TrickledService {
protected:
    UnhurriedTrickledService() : TrickledService(600) {}
};

TEST_F(TrickledService, SlowClientsAreClosedAfterTheRequestTime)
{
    const std::atomic<bool> released{false};
    // A hang guard of ten times the request time.
    for (double seconds : trickle(released, 20)) {
        EXPECT_GE(seconds, 1.9) << "closed, with nothing sent, once the request time is over";
    }
    EXPECT_TRUE(responder->running());
}

TEST_F(UnhurriedTrickledService, SlowClientsHoldNoServer)
{
    std::atomic<bool> released{false};
    Reply reply;
    int endedBefore = -1;
    whileTrickling = [&] {
        reply = serveOnce(fcgiPort, request(1, {}, SmallDocumentBody));
        endedBefore = ended.load();
        released = true;
    };
    // Held by the slow ones, it would be answered only once they had sent their requests (about
    // 50 s) or been closed.
    for (double seconds : trickle(released, 600))
        EXPECT_EQ(seconds, 0.0) << "a slow client was closed";
    EXPECT_EQ(endedBefore, 0) << "answered only after the slow clients were answered or closed";
    EXPECT_NE(reply.body(1).find(u"End tag \"p\" seen, but there were open elements."), std::u16string::npos) << KyWide::toUtf8(reply.body(1));
    EXPECT_TRUE(responder->running());
}

}  // namespace

// The FastCGI responder of qmvcmd.
#include "QMVCmdFastCGI.h"
#include "QMVCmdFastCGIRequest.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "KyErrorNumbers.h"
#include "KyMessageBox.h"
#include "KyProcess.h"
#include "KySocket.h"
#include "KyWide.h"
#include "KyWorkerProcess.h"
#include "QMVCmdJobs.h"
#include "QMVCmdRunOutput.h"
#include "QXEBinding.h"
#include "VarStore.h"
#include "cmdvolatileclass.h"

using namespace KyFastCGI;

namespace {

constexpr const char16_t* ProductKey = u"Software\\Brightfold\\Quillmark v4";
constexpr size_t ReadPiece = 65536;
// Bytes read ahead of the parser at most: records are cut out and handed to their requests (which
// count them against the limit) before more is read.
constexpr uint64_t ReadAheadLimit = 1u << 20;

constexpr const char16_t* NeitherText =
    u"FastCGI mode requests require the COMMANDLINEARGS param or document data from STDIN, but neither was supplied";
constexpr const char16_t* LoadFailedText = u"LoadFreeDLL(1) failed";
constexpr const char16_t* OptionsDialogFailedText = u"QXEOpenValidatorOptions() failed";
constexpr const char16_t* RefusedText =
    u"COMMANDLINEARGS refused: in FastCGI mode only the options -R, -V, -X, -mode, -format and -groups are accepted";

FastCGIResponderState* theState = nullptr;

// ---- the command line of a request ----

// Takes the leading -R, -V, -X, -mode, -format and -groups options off a copy of the line and sets them on the
// state, as a command line does (-format in format). True when nothing else is on the line: no command, no file
// or window option and no document; an unknown format is refused with badFormat saying so.
bool applyLeadingOptions(cmdvolatileclass& state, const StrStore& commandLine, QMVCmdReport::Format& format,
                         std::u16string& badFormat)
{
    StrStore line(commandLine);
    if (line.containsChar(u'-')) {
        // Editor switches: they matter only when the editor is started.
        while (line.removeArg(u"-minimize", StrStore::ArgNameOnly) == 2) {
        }
        while (line.removeArg(u"-debuglog", StrStore::ArgNameOnly) == 2) {
        }
    }
    static const StrStore letters(u"RrVvXx");
    // Every named option is looked for, so that one naming a file is seen and refused; only -mode,
    // -format and -groups, which name nothing outside the engine and the reply, are taken.
    const char16_t* names[] = {u"bwofile", u"inifile", u"outputfile", u"msgwindow", u"veofile",
                               u"mode",    u"format",  u"groups",     u""};
    for (;;) {
        StrStore option;
        if (!line.extractDashLetter(option, letters, StrStore::DashSkipBlanks | StrStore::DashDigitFollows)) {
            StrStore name, value;
            if (line.extractDashStringOption(name, value, names, StrStore::DashSkipBlanks) != 1)
                break;
            if (name.matchNoCase(u"mode")) {
                state.validationMode = value;
            } else if (name.matchNoCase(u"groups")) {
                state.groups = value;
            } else if (name.matchNoCase(u"format")) {
                if (!QMVCmdReport::formatNamed(value.c_str(), format) && badFormat.empty())
                    badFormat = QMVCmdReport::unknownFormatText(std::u16string_view(value.c_str(), value.length));
            } else {
                return false;
            }
            continue;
        }
        const int32_t number = KyWide::toLong(option.c_str() + 2);
        switch (option.buffer[1]) {
        case u'R':
        case u'r':
            state.exitCodeMode = number;
            break;
        case u'V':
        case u'v':
            state.vValue = number;
            break;
        default:
            state.xValue = number;
            break;
        }
    }
    for (size_t i = 0; i < line.length; ++i) {
        if (!KyWide::isSpace(line.buffer[i]))
            return false;
    }
    return true;
}

// What a request may change of the run and must not hand on to the next one.
class RunStateGuard {
public:
    explicit RunStateGuard(cmdvolatileclass& state)
        : state(state), returnCode(state.returnCode), errorsTotal(state.errorsTotal),
          warningsTotal(state.warningsTotal), exitCodeMode(state.exitCodeMode), noDialogs(state.noDialogs),
          minimize(state.minimize), debugLog(state.debugLog), inCommandFile(state.inCommandFile),
          veoFile(state.veoFile), bwoFile(state.bwoFile)
    {
    }
    ~RunStateGuard()
    {
        state.setDefaults(0);
        state.resultsFileName.reset();
        state.returnCode = returnCode;
        state.errorsTotal = errorsTotal;
        state.warningsTotal = warningsTotal;
        state.exitCodeMode = exitCodeMode;
        state.noDialogs = noDialogs;
        state.minimize = minimize;
        state.debugLog = debugLog;
        state.inCommandFile = inCommandFile;
        state.veoFile = veoFile;
        state.bwoFile = bwoFile;
        if (cmdNotificationError)
            cmdNotificationError->reset();
    }
    RunStateGuard(const RunStateGuard&) = delete;
    RunStateGuard& operator=(const RunStateGuard&) = delete;

private:
    cmdvolatileclass& state;
    int32_t returnCode, errorsTotal, warningsTotal, exitCodeMode;
    bool noDialogs, minimize, debugLog, inCommandFile;
    StrStore veoFile, bwoFile;
};

// The run's output while a request executes: its document and job type, its results on STDOUT and
// the processor's error texts on STDERR (as they are, without a line end added).
class RequestOutput : public QMVCmdRunOutput {
public:
    explicit RequestOutput(FastCGIRequest& request) : request(request) {}

    const StrStore* documentText() const override
    {
        return request.documentText && request.documentText->length ? request.documentText : nullptr;
    }
    int32_t setJobParams(int64_t job) override { return request.setJobParams(job); }
    void sendResults(int64_t results) override;
    void error(QWidget*, const char16_t* text, const char16_t*, unsigned int, const char16_t*, KyTDInfo*,
               bool) override
    {
        // An empty record would end the request's error stream.
        if (text && *text)
            request.sendData_UTF8(FCGI_STDERR, text);
    }

private:
    FastCGIRequest& request;
};

// The message lines of the results, each followed by a line feed, as UTF-16LE on STDOUT; in
// another format (-format) its UTF-8 under its own Content-Type.
void RequestOutput::sendResults(int64_t results)
{
    if (!QXEIsBound())
        return;
    // Take in what the server has sent meanwhile, so that neither side waits on a full connection.
    fastCGI_getData_QuickReturn();
    if (!FastCGIConnection::canSend())
        return;
    const cmdvolatileclass& state = *cmdvolatile;
    if (state.report && state.report->format() != QMVCmdReport::Format::Text) {
        QMVCmdReport::Document document = QMVCmdReport::collect(results);
        // A request's document has no name; a whole command line's has the one it gave.
        document.hasFile = state.documentArgument.length != 0;
        document.file.assign(state.documentArgument.c_str(), state.documentArgument.length);
        const std::string bytes = QMVCmdReport::formatted(state.report->format(), {document});
        request.cgiHeader = QMVCmdReport::cgiHeader(state.report->format());
        request.sendStdout(bytes.data(), bytes.size());
        return;
    }
    std::u16string text;
    const int64_t count = QXEGetIntegerEZ(results, QXEResultIntLines);
    for (int64_t i = 0; i < count; ++i) {
        if (const char16_t* message = QXEGetString2W(results, QXEResultLineOutput, i))
            text += message;
        text.push_back(u'\n');
    }
    if (text.empty())
        return;
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    request.sendStdout(bytes.data(), bytes.size());
}

// ---- the connection ----

// A setting that must be a whole number from 1 to most: unchanged when it is missing or not
// positive, most when it is larger.
void readPositive(KyRegistryIniW& reg, const char16_t* name, unsigned& value, unsigned most)
{
    int number = 0;
    if (reg.ValueExists(name) && reg.ReadInteger(name, number, 0) && number > 0)
        value = static_cast<unsigned>(number) < most ? static_cast<unsigned>(number) : most;
}

void readSettings(FastCGIResponderState& s)
{
    cmdvolatileclass& state = *cmdvolatile;
    state.usingReg();
    KyRegistryIniW* reg = state.config.reg;
    if (!reg)
        return;
    reg->reset(true, true);
    if (reg->OpenKey(ProductKey, false)) {
        if (reg->ValueExists(FastCGIMaxRequestBytesSetting)) {
            long long limit = 0;
            if (reg->ReadInteger(FastCGIMaxRequestBytesSetting, limit, 0) && limit > 0)
                s.maxRequestBytes = static_cast<uint64_t>(limit);
        }
        if (reg->ValueExists(FastCGIAllowCommandLinesSetting)) {
            int allow = 0;
            if (reg->ReadInteger(FastCGIAllowCommandLinesSetting, allow, 0))
                s.allowCommandLines = allow != 0;
        }
        // Limits that keep the times within the waits' milliseconds.
        readPositive(*reg, FastCGIMaxSecondsSetting, s.maxSeconds, 86400);
        readPositive(*reg, FastCGIIdleSecondsSetting, s.idleSeconds, 86400);
        readPositive(*reg, FastCGIRequestSecondsSetting, s.requestSeconds, 86400);
        readPositive(*reg, FastCGIMaxMegabytesSetting, s.maxMegabytes, 1u << 20);
        readPositive(*reg, FastCGIMaxConnectionsSetting, s.maxConnections, 4096);
    }
    reg->done();
}

// Reads what is waiting, in pieces, up to the read-ahead limit. False when the connection failed.
bool readWaiting(FastCGIResponderState& s)
{
    char piece[ReadPiece];
    for (;;) {
        const long long n = KySocket::readSome(s.inputHandle, piece, sizeof piece);
        if (n <= 0) {
            // The end of the stream ends the requests; a failure ends the replies too.
            s.inputEnded = true;
            if (n < 0)
                s.outputLost = true;
            return false;
        }
        s.buffer->Seek(s.buffer->Size());
        s.buffer->Write(piece, static_cast<size_t>(n));
        if (!s.requestArriving) {
            s.requestArriving = true;
            s.requestStarted = std::chrono::steady_clock::now();
        }
        if (static_cast<size_t>(n) < sizeof piece || s.buffer->Size() >= ReadAheadLimit)
            return true;
        bool alive = true;
        if (!KyFastCGI::hasBytesAvailable(s.inputHandle, alive))
            return true;
    }
}

void removeRequest(FastCGIResponderState& s, FastCGIRequest* request)
{
    s.held -= request->admittedBytes < s.held ? request->admittedBytes : s.held;
    if (s.executing == request)
        s.executing = nullptr;
    s.requests.setPointerNew(nullptr, static_cast<size_t>(request->requestId), false, 0);
}

// Counts bytes for the request against the limit; a request that would pass it ends overloaded.
bool admit(FastCGIResponderState& s, FastCGIRequest*& request, uint64_t bytes, bool& done)
{
    if (bytes == 0 || (s.held <= s.maxRequestBytes && bytes <= s.maxRequestBytes - s.held)) {
        s.held += bytes;
        request->admittedBytes += bytes;
        return true;
    }
    const std::u16string text =
        KyWide::format(u"FastCGI request refused: its parameters and document data exceed %I64u bytes",
                       static_cast<unsigned long long>(s.maxRequestBytes));
    request->sendError(text.c_str());
    if (FastCGIConnection::canSend() && !KyFastCGI::sendEndRequest(s.inputHandle, request->requestId, FCGI_OVERLOADED))
        FastCGIConnection::lostConnection();
    if (!request->keepConnection)
        done = true;
    removeRequest(s, request);
    request = nullptr;
    return false;
}

bool hasOpenRequest(const FastCGIResponderState& s)
{
    for (size_t i = 0; i < s.requests.size(); ++i) {
        if (s.requests.at(i))
            return true;
    }
    return false;
}

// What handling the bytes read so far left of a connection.
enum class Handled {
    NeedInput,   // waiting for more of a request, or for the next one
    Done,        // a request without keep-connection has ended it
    Broken,      // the peer does not speak FastCGI 1.0, or the connection failed
};

// Handles the complete records of the buffer, running the requests that are complete. Bytes read
// while a request ran may already hold the next requests: they are handled too.
Handled handleBuffered(FastCGIResponderState& s)
{
    while (s.buffer->Size()) {
        unsigned int status = 0;
        if (!KyFastCGI::getRecordsFromStream(s.records, *s.buffer, &status)) {
            s.records.clear();
            return Handled::Broken;
        }
        if (!s.records.size())
            break;
        bool done = false;
        const bool ok = fastCGI_ProcessRecords(done);
        s.records.clear();
        if (!ok)
            return Handled::Broken;
        if (done)
            return Handled::Done;
    }
    return Handled::NeedInput;
}

// A request's time runs from its first byte until it has arrived, whatever pauses it took.
void updateRequestClock(FastCGIResponderState& s)
{
    if (s.buffer->Size() == 0 && !hasOpenRequest(s)) {
        s.requestArriving = false;
    } else if (!s.requestArriving) {
        s.requestArriving = true;
        s.requestStarted = std::chrono::steady_clock::now();
    }
}

// Takes a new connection as the one being served.
void startConnection(FastCGIResponderState& s, int fd)
{
    s.dropConnection();
    s.inputHandle = fd;
    // A peer that takes no bytes of a reply must not hold the responder.
    KySocket::setSendTimeout(fd, static_cast<int>(s.idleSeconds * 1000));
}

// One connection until the peer has sent its last byte, the responder is done with it, or it
// breaks. True when a request without keep-connection ended it.
bool serveConnection(FastCGIResponderState& s, int fd)
{
    startConnection(s, fd);
    bool more = true;
    for (;;) {
        const Handled handled = handleBuffered(s);
        if (handled != Handled::NeedInput)
            return handled == Handled::Done;
        if (!more || s.outputLost)
            return false;
        updateRequestClock(s);
        more = fastCGI_getData();
    }
}

void reportDroppedConnection(const char16_t* what)
{
    const std::string text = "qmvcmd: FastCGI connection dropped: " + KyWide::toUtf8(what) + "\n";
    KyProcess::writeStd(2, text);
}

// Ends the request's STDOUT stream and sends its END_REQUEST.
void endRequest(FastCGIRequest& request)
{
    FastCGIResponderState& s = fastCGIState();
    if (request.sendStdout(nullptr, 0) && FastCGIConnection::canSend()) {
        if (!KyFastCGI::sendEndRequest(s.inputHandle, request.requestId, FCGI_REQUEST_COMPLETE))
            FastCGIConnection::lostConnection();
    }
}

// ---- requests in worker processes ----

// How a worker ends when a request failed in a way that leaves it unfit for the next.
constexpr int WorkerOutOfMemory = 3;   // an allocation failed
constexpr int WorkerFailed = 4;        // an exception, its text already sent on STDERR
// A server's exit code when accepting fails: the listening socket is gone.
constexpr int ServerAcceptFailed = 5;
// A worker that holds more than WorkerFreeBytes after a request gives what it has freed back to
// the system; one that still holds more than WorkerKeepBytes is replaced, so that the memory of a
// large request goes back to the system.
constexpr uint64_t WorkerFreeBytes = 16u << 20;
constexpr uint64_t WorkerKeepBytes = 64u << 20;

// The connections a server holds besides the one being served (closed in its worker).
std::vector<int> heldDescriptors;

// What a worker has sent for its request and the responder has passed on.
struct WorkerReply {
    KyMemoryStream bytes;          // read from the worker and not yet a complete record
    bool stdoutStarted = false;    // the CGI header has gone out
    bool stdoutEnded = false;
    bool ended = false;            // the END_REQUEST has gone out
};

// Reads what the worker has sent and passes its complete records on to the connection as they
// are. False when the worker's end of the channel is closed (it has ended) or it sends no records.
bool passOnWorkerOutput(FastCGIResponderState& s, WorkerReply& reply)
{
    char piece[ReadPiece];
    const long long n = KySocket::readSome(s.workerChannel, piece, sizeof piece);
    if (n <= 0)
        return false;
    reply.bytes.Seek(reply.bytes.Size());
    reply.bytes.Write(piece, static_cast<size_t>(n));
    const uint64_t complete = KyFastCGI::walkRecords(reply.bytes, [&](int type, uint32_t, uint64_t length) {
        if (type == FCGI_STDOUT)
            (length ? reply.stdoutStarted : reply.stdoutEnded) = true;
        else if (type == FCGI_END_REQUEST)
            reply.ended = true;
        return true;
    });
    if (complete == 0)
        return reply.bytes.Size() < KyFastCGI::HeaderLength + KyFastCGI::MaxContentLength + 256;
    if (FastCGIConnection::canSend() && KySocket::writeAll(s.inputHandle, reply.bytes.Memory(), complete) < complete)
        FastCGIConnection::lostConnection();
    const uint64_t rest = reply.bytes.Size() - complete;
    std::memmove(reply.bytes.Memory(), reply.bytes.Memory() + complete, rest);
    reply.bytes.SetSize(rest);
    return true;
}

// Whether the server has asked to abort the request: in the records still to be handled or in the
// bytes read meanwhile.
bool abortAsked(FastCGIResponderState& s, int32_t requestId)
{
    const auto id = static_cast<uint32_t>(requestId);
    for (size_t i = s.recordAt + 1; i < s.records.size(); ++i) {
        const Record* r = s.records.at(i);
        if (r && r->type == FCGI_ABORT_REQUEST && r->requestId == id)
            return true;
    }
    return KyFastCGI::containsRecord(*s.buffer, FCGI_ABORT_REQUEST, id);
}

// Why a worker ended without ending its request; empty when it has said so itself.
std::u16string stoppedText(const FastCGIResponderState& s, bool timedOut, const KyWorkerProcess::Ending& ending)
{
    if (timedOut)
        return KyWide::format(u"Validation stopped: it ran longer than its limit of %u s (FastCGIMaxSeconds)", s.maxSeconds);
    if (ending.signalled)
        return KyWide::format(u"Validation stopped: the validator crashed (%hs)",
                              KyWorkerProcess::signalName(ending.code).c_str());
    if (ending.code == WorkerOutOfMemory)
        return KyWide::format(u"Validation stopped: it needed more memory than the %u MB it may use (FastCGIMaxMegabytes)",
                              s.maxMegabytes);
    if (ending.code == WorkerFailed)
        return std::u16string();
    return KyWide::format(u"Validation stopped: the validator ended with exit status %d without a reply, having used "
                          u"%I64u MB of the %u MB it may use (FastCGIMaxMegabytes)",
                          ending.code, static_cast<unsigned long long>(ending.peakResidentBytes >> 20), s.maxMegabytes);
}

// The worker: a responder of its own on the channel, running in its own process the requests the
// server hands it, until the channel closes. A request that fails with an exception ends it.
[[noreturn]] void runWorker(FastCGIResponderState& s, int channel, int serverEnd)
{
    KySocket::closeSocket(serverEnd);
    KySocket::closeSocket(s.inputHandle);
    KySocket::closeSocket(s.listening);
    // The server's other connections must end when the server closes them.
    for (int fd : heldDescriptors)
        KySocket::closeSocket(fd);
    heldDescriptors.clear();
    s.listening = -1;
    s.workerPid = -1;
    s.workerChannel = -1;
    s.isolateRequests = false;
    s.isWorker = true;
    // The server in front decides when its connection has been idle or too slow.
    s.idleSeconds = 0;
    s.requestSeconds = 0;
    int code = 0;
    try {
        serveConnection(s, channel);
    } catch (const std::bad_alloc&) {
        code = WorkerOutOfMemory;
    } catch (const Exception& e) {
        if (s.executing)
            s.executing->sendError((u"Validation failed: " + e.ToString()).c_str());
        code = WorkerFailed;
    } catch (const std::exception& e) {
        if (s.executing)
            s.executing->sendError((u"Validation failed: " + KyWide::fromUtf8(e.what())).c_str());
        code = WorkerFailed;
    }
    KyWorkerProcess::exitNow(code);
}

// Ends the server's worker (at once) and waits for it; what it sends afterwards is lost.
KyWorkerProcess::Ending endWorker(FastCGIResponderState& s)
{
    KyWorkerProcess::Ending ending;
    if (s.workerPid > 0) {
        KyWorkerProcess::kill(s.workerPid);
        ending = KyWorkerProcess::wait(s.workerPid);
    }
    KySocket::closeSocket(s.workerChannel);
    s.workerPid = -1;
    s.workerChannel = -1;
    return ending;
}

// The server's worker, made when it has none or the last one has ended: false when none can be made.
bool readyWorker(FastCGIResponderState& s)
{
    KyWorkerProcess::Ending ending;
    if (s.workerPid > 0 && !KyWorkerProcess::ended(s.workerPid, ending))
        return true;
    if (s.workerPid > 0) {
        s.workerPid = -1;
        endWorker(s);
    }
    int channel[2];
    if (!KySocket::makePair(channel))
        return false;
    KyWorkerProcess::Limits limits;
    limits.addressSpaceBytes = static_cast<uint64_t>(s.maxMegabytes) << 20;
    const long pid = KyWorkerProcess::start(limits);
    if (pid == 0)
        runWorker(s, channel[1], channel[0]);
    KySocket::closeSocket(channel[1]);
    if (pid < 0) {
        KySocket::closeSocket(channel[0]);
        return false;
    }
    s.workerPid = pid;
    s.workerChannel = channel[0];
    // A worker that takes no bytes of a request within the time limit is stuck.
    KySocket::setSendTimeout(channel[0], static_cast<int>(s.maxSeconds * 1000));
    return true;
}

// Hands the request to the worker as the server sent it, in one write, keeping the channel open
// for the next one.
bool sendToWorker(FastCGIResponderState& s, const FastCGIRequest& request)
{
    const int id = request.requestId;
    const unsigned char begin[8] = {0, FCGI_RESPONDER, FCGI_KEEP_CONN, 0, 0, 0, 0, 0};
    std::string bytes;
    KyFastCGI::appendRecords(bytes, id, FCGI_BEGIN_REQUEST, begin, sizeof begin);
    for (const auto& [type, stream] : {std::pair(FCGI_PARAMS, request.params), std::pair(FCGI_STDIN, request.documentData)}) {
        if (stream && stream->Size())
            KyFastCGI::appendRecords(bytes, id, type, stream->Memory(), stream->Size());
        KyFastCGI::appendRecords(bytes, id, type, nullptr, 0);
    }
    return KySocket::writeAll(s.workerChannel, bytes.data(), bytes.size()) == bytes.size();
}

// Runs the request in the server's worker under the time limit and passes its reply on. Meanwhile
// the connection is read (an FCGI_ABORT_REQUEST for the request stops the worker). A worker that
// ends without ending its request, or is stopped, has it ended here and is replaced for the next.
void executeInWorker(FastCGIResponderState& s, FastCGIRequest& request)
{
    if (!readyWorker(s)) {
        request.sendError(u"Validation not started: no process could be made for it");
        endRequest(request);
        return;
    }
    WorkerReply reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(s.maxSeconds);
    bool workerOpen = sendToWorker(s, request), timedOut = false, aborted = false;
    while (workerOpen && !reply.ended && !s.outputLost) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // The connection is read meanwhile, up to the read-ahead limit.
        const bool watchInput = !s.inputEnded && s.buffer->Size() < ReadAheadLimit;
        const int fds[2] = {s.workerChannel, watchInput ? s.inputHandle : -1};
        bool ready[2] = {false, false};
        KySocket::waitReadableAny(fds, ready, 2, static_cast<int>(left.count()) + 1);
        if (ready[0])
            workerOpen = passOnWorkerOutput(s, reply);
        if (ready[1]) {
            readWaiting(s);
            if (abortAsked(s, request.requestId)) {
                aborted = true;
                break;
            }
        }
    }
    if (reply.ended) {
        // A worker that has kept the memory of a large request is replaced.
        if (KyWorkerProcess::residentBytes(s.workerPid) > WorkerKeepBytes)
            endWorker(s);
        return;
    }
    // The worker is in the middle of the request: it cannot take the next one.
    KyWorkerProcess::kill(s.workerPid);
    // What it had sent still goes out, up to its last complete record.
    while (workerOpen && !aborted && !s.outputLost && !reply.ended && passOnWorkerOutput(s, reply)) {
    }
    const KyWorkerProcess::Ending ending = endWorker(s);
    if (reply.ended || !FastCGIConnection::canSend())
        return;
    if (!aborted) {
        request.headerSent = reply.stdoutStarted;
        const std::u16string why = stoppedText(s, timedOut, ending);
        if (!why.empty())
            request.sendError(why.c_str());
        if (!reply.stdoutEnded && !request.sendStdout(nullptr, 0))
            return;
    }
    if (FastCGIConnection::canSend() && !KyFastCGI::sendEndRequest(s.inputHandle, request.requestId, FCGI_REQUEST_COMPLETE))
        FastCGIConnection::lostConnection();
}

// ---- connection servers ----

struct ServerProcess {
    long pid = -1;
    int exitHandle = -1;   // readable when it has ended; -1 when the system gives none
};

// A connection a server holds while it waits for its bytes: what the responder's state holds of
// the connection being served.
struct HeldConnection {
    int fd = -1;
    PointerArrayManagerT<FastCGIRequest> requests{true};
    KyMemoryStream* buffer = new KyMemoryStream();   // owned
    bool inputEnded = false;
    bool outputLost = false;
    bool requestArriving = false;
    uint64_t held = 0;
    std::chrono::steady_clock::time_point requestStarted{};
    std::chrono::steady_clock::time_point lastInput = std::chrono::steady_clock::now();

    HeldConnection() = default;
    ~HeldConnection() { delete buffer; }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
};

// Connections a server holds at most; more wait in the listening socket's queue.
constexpr size_t MaxHeldConnections = 64;

// Makes the held connection the one being served, or puts it back.
void swapConnection(FastCGIResponderState& s, HeldConnection& c)
{
    std::swap(s.requests, c.requests);
    std::swap(s.buffer, c.buffer);
    std::swap(s.inputHandle, c.fd);
    std::swap(s.inputEnded, c.inputEnded);
    std::swap(s.outputLost, c.outputLost);
    std::swap(s.requestArriving, c.requestArriving);
    std::swap(s.held, c.held);
    std::swap(s.requestStarted, c.requestStarted);
}

// Reads what the held connection has sent and runs its requests that are complete. False when the
// connection is finished (ended, broken, or done by a request without keep-connection).
bool serveHeld(FastCGIResponderState& s, HeldConnection& c)
{
    swapConnection(s, c);
    bool keep = false;
    try {
        const uint64_t before = s.buffer->Size();
        const bool more = s.buffer->Size() >= ReadAheadLimit || readWaiting(s);
        const bool read = s.buffer->Size() != before;
        keep = handleBuffered(s) == Handled::NeedInput && more && !s.outputLost;
        // Silence counts from here: the time a request took to run is not the peer's.
        if (read)
            c.lastInput = std::chrono::steady_clock::now();
        updateRequestClock(s);
    } catch (const Exception& e) {
        reportDroppedConnection(e.ToString().c_str());
        // The worker may be in the middle of a request: the next one gets a new worker.
        endWorker(s);
    } catch (const std::exception& e) {
        reportDroppedConnection(KyWide::fromUtf8(e.what()).c_str());
        endWorker(s);
    }
    s.records.clear();
    s.executing = nullptr;
    swapConnection(s, c);
    return keep;
}

// When the held connection has waited too long: silent for the idle time, or its request still
// arriving after the request time.
std::chrono::steady_clock::time_point heldDeadline(const FastCGIResponderState& s, const HeldConnection& c)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::time_point::max();
    if (s.idleSeconds)
        deadline = c.lastInput + std::chrono::seconds(s.idleSeconds);
    if (s.requestSeconds && c.requestArriving)
        deadline = std::min(deadline, c.requestStarted + std::chrono::seconds(s.requestSeconds));
    return deadline;
}

// A server: takes connections from the listening socket and holds them while their requests
// arrive, so that a slow client holds no more than its place; a request that has arrived runs in
// the server's worker, one at a time. Ends when accepting fails.
[[noreturn]] void runServer(FastCGIResponderState& s, int listening, const std::vector<ServerProcess>& others)
{
    using Clock = std::chrono::steady_clock;
    for (const ServerProcess& other : others)
        KyWorkerProcess::closeExitHandle(other.exitHandle);
    s.listening = listening;
    std::vector<std::unique_ptr<HeldConnection>> connections;
    std::vector<int> fds;
    Clock::time_point listenAgain{};
    // heldDescriptors follows every accept and close at once: a worker made after a connection
    // was closed would otherwise close what took its number (such as its own channel).
    heldDescriptors.clear();
    const auto drop = [&](size_t i) {
        std::erase(heldDescriptors, connections[i]->fd);
        KySocket::closeSocket(connections[i]->fd);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    };
    for (;;) {
        Clock::time_point now = Clock::now();
        Clock::time_point wake = Clock::time_point::max();
        for (const auto& c : connections)
            wake = std::min(wake, heldDeadline(s, *c));
        const bool taking = connections.size() < MaxHeldConnections;
        if (taking && listenAgain > now)
            wake = std::min(wake, listenAgain);
        fds.assign(1, taking && listenAgain <= now ? listening : -1);
        for (const auto& c : connections)
            fds.push_back(c->fd);
        const std::unique_ptr<bool[]> ready(new bool[fds.size()]());
        const int timeout = wake == Clock::time_point::max()
                                ? -1
                                : static_cast<int>(std::max<int64_t>(
                                      0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1));
        KySocket::waitReadableAny(fds.data(), ready.get(), fds.size(), timeout);
        // The connections first: a request that has arrived runs before more are taken.
        for (size_t i = connections.size(); i-- > 0;) {
            if (ready[i + 1] && !serveHeld(s, *connections[i]))
                drop(i);
        }
        if (ready[0]) {
            const int fd = KySocket::acceptWaiting(listening);
            if (fd >= 0) {
                auto c = std::make_unique<HeldConnection>();
                c->fd = fd;
                // A peer that takes no bytes of a reply must not hold the server.
                KySocket::setSendTimeout(fd, static_cast<int>(s.idleSeconds * 1000));
                connections.push_back(std::move(c));
                heldDescriptors.push_back(fd);
            } else if (errno == EAGAIN) {
                // Taken by another server, or out of descriptors for a moment.
                listenAgain = Clock::now() + std::chrono::milliseconds(10);
            } else {
                break;
            }
        }
        // A connection past its time is closed; one whose bytes wait (a request that ran here
        // took the time) is read first.
        now = Clock::now();
        for (size_t i = connections.size(); i-- > 0;) {
            if (heldDeadline(s, *connections[i]) > now)
                continue;
            bool alive = true;
            if (KyFastCGI::hasBytesAvailable(connections[i]->fd, alive) && serveHeld(s, *connections[i])
                && heldDeadline(s, *connections[i]) > Clock::now())
                continue;
            drop(i);
        }
    }
    for (size_t i = connections.size(); i-- > 0;)
        drop(i);
    endWorker(s);
    KyWorkerProcess::exitNow(ServerAcceptFailed);
}

// Keeps one server for each connection that may be served at once, each taking connections from
// the listening socket (further connections wait in its queue); a server that ends is replaced.
// Returns when accepting fails, ending the servers.
void runServers(FastCGIResponderState& s, int listening)
{
    std::vector<ServerProcess> servers;
    std::vector<int> fds;
    for (bool accepting = true; accepting;) {
        while (servers.size() < s.connectionsAtOnce) {
            const long pid = KyWorkerProcess::start({});
            if (pid == 0)
                runServer(s, listening, servers);
            if (pid < 0)
                break;
            servers.push_back({pid, KyWorkerProcess::exitHandle(pid)});
        }
        fds.clear();
        bool unwatched = servers.size() < s.connectionsAtOnce;
        for (const ServerProcess& server : servers) {
            fds.push_back(server.exitHandle);
            unwatched = unwatched || server.exitHandle < 0;
        }
        const std::unique_ptr<bool[]> ready(new bool[fds.size() + 1]);
        // Without exit handles, or with servers missing, the servers are looked at every second.
        KySocket::waitReadableAny(fds.data(), ready.get(), fds.size(), unwatched ? 1000 : -1);
        bool failed = false;
        for (size_t i = servers.size(); i-- > 0;) {
            KyWorkerProcess::Ending ending;
            if (!KyWorkerProcess::ended(servers[i].pid, ending))
                continue;
            KyWorkerProcess::closeExitHandle(servers[i].exitHandle);
            servers.erase(servers.begin() + static_cast<std::ptrdiff_t>(i));
            if (!ending.signalled && ending.code == ServerAcceptFailed) {
                accepting = false;
            } else {
                reportDroppedConnection(u"a connection server ended and is replaced");
                failed = true;
            }
        }
        // Servers that fail at once are not made again faster than this.
        if (failed && accepting)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (const ServerProcess& server : servers) {
        KyWorkerProcess::kill(server.pid);
        KyWorkerProcess::wait(server.pid);
        KyWorkerProcess::closeExitHandle(server.exitHandle);
    }
}

// Loads the engine and its configuration once, so that every worker starts with them; a failure
// is reported by each request, which tries again.
void preloadEngine()
{
    cmdvolatileclass& state = *cmdvolatile;
    RunStateGuard guard(state);
    if (LoadFreeDLL(LoadDLL) >= 0)
        loadHTMLConfiguration(nullptr);
}

}  // namespace

// ---- the state ----

FastCGIResponderState::~FastCGIResponderState()
{
    delete buffer;
}

void FastCGIResponderState::setFastCGI()
{
    if (cmdvolatile && cmdvolatile->fastCGI.fastCGIMode && fastCGIMode) {
        if (buffer)
            buffer->Clear();
        return;
    }
    // A new run: nothing of an earlier run in this process is kept.
    reset();
    fastCGIMode = true;
    if (cmdvolatile)
        cmdvolatile->fastCGI.fastCGIMode = true;
    buffer = new KyMemoryStream();
}

void FastCGIResponderState::dropConnection()
{
    requests.clear();
    records.clear();
    if (buffer)
        buffer->Clear();
    executing = nullptr;
    held = 0;
    inputHandle = -1;
    inputEnded = false;
    outputLost = false;
    requestArriving = false;
}

void FastCGIResponderState::reset()
{
    endWorker(*this);
    dropConnection();
    delete buffer;
    buffer = nullptr;
    fastCGIMode = false;
    recordAt = 0;
    connectionsAtOnce = 1;
    maxRequestBytes = DefaultMaxRequestBytes;
    allowCommandLines = false;
    maxSeconds = DefaultMaxSeconds;
    idleSeconds = DefaultIdleSeconds;
    requestSeconds = DefaultRequestSeconds;
    maxMegabytes = DefaultMaxMegabytes;
    maxConnections = 0;
}

FastCGIResponderState& fastCGIState()
{
    if (!theState)
        theState = new FastCGIResponderState();
    return *theState;
}

// ---- the responder ----

bool fastCGI_Main(const FastCGILineRunner& runLine, int fd)
{
    cmdvolatileclass& state = *cmdvolatile;
    state.noDialogs = true;
    FastCGIResponderState& s = fastCGIState();
    s.setFastCGI();
    // The runner is the caller's: it is forgotten when the responder returns, also by an exception.
    struct RunnerScope {
        const FastCGILineRunner*& slot;
        const FastCGILineRunner* previous;
        ~RunnerScope() { slot = previous; }
    } runnerScope{s.runLine, s.runLine};
    s.runLine = &runLine;
    const KySocket::Kind kind = KySocket::kindOf(fd);
    if (kind != KySocket::Kind::Listening && kind != KySocket::Kind::Connected) {
        KyMessageBox(nullptr, u"Cannot get a handle to standard input which is required for \"FastCGI\" mode.",
                     u"Quillmark: Error", MB_ICONERROR);
        return false;
    }
    readSettings(s);
    const bool processes = s.isolateRequests && kind == KySocket::Kind::Listening;
    s.connectionsAtOnce = !processes ? 1 : s.maxConnections ? s.maxConnections : KyWorkerProcess::processorCount();
    if (s.isolateRequests)
        preloadEngine();
    if (kind == KySocket::Kind::Connected) {
        // The worker ends with the connection, also when an exception leaves.
        struct WorkerScope {
            FastCGIResponderState& s;
            ~WorkerScope() { endWorker(s); }
        } workerScope{s};
        const bool result = serveConnection(s, fd);
        s.dropConnection();
        return result;
    }
    if (processes) {
        runServers(s, fd);
        return false;
    }
    for (;;) {
        const int connection = KySocket::acceptConnection(fd);
        if (connection < 0)
            return false;
        // One connection's failure must not end the service for the next ones.
        try {
            serveConnection(s, connection);
        } catch (const Exception& e) {
            reportDroppedConnection(e.ToString().c_str());
        } catch (const std::exception& e) {
            reportDroppedConnection(KyWide::fromUtf8(e.what()).c_str());
        }
        KySocket::closeSocket(connection);
        s.dropConnection();
    }
}

bool fastCGI_getData()
{
    FastCGIResponderState& s = fastCGIState();
    if (s.inputHandle < 0 || s.inputEnded)
        return false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::time_point::max();
    if (s.idleSeconds)
        deadline = Clock::now() + std::chrono::seconds(s.idleSeconds);
    if (s.requestSeconds && s.requestArriving)
        deadline = std::min(deadline, s.requestStarted + std::chrono::seconds(s.requestSeconds));
    bool alive = true;
    while (!KyFastCGI::hasBytesAvailable(s.inputHandle, alive)) {
        if (!alive) {
            s.inputEnded = true;
            return false;
        }
        if (deadline == Clock::time_point::max()) {
            KySocket::waitReadable(s.inputHandle, -1);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            // Idle, stalled inside a record, or too slow to send a request: the connection is given up.
            s.inputEnded = true;
            s.outputLost = true;
            return false;
        }
        KySocket::waitReadable(s.inputHandle, static_cast<int>(left.count()) + 1);
    }
    return readWaiting(s);
}

bool fastCGI_getData_QuickReturn()
{
    FastCGIResponderState& s = fastCGIState();
    if (s.inputHandle < 0 || s.inputEnded)
        return false;
    bool alive = true;
    if (KyFastCGI::hasBytesAvailable(s.inputHandle, alive)) {
        if (s.buffer->Size() >= ReadAheadLimit)
            return true;
        return readWaiting(s);
    }
    if (!alive)
        s.inputEnded = true;
    return alive;
}

bool fastCGI_ProcessRecords(bool& done)
{
    FastCGIResponderState& s = fastCGIState();
    for (size_t i = 0; i < s.records.size(); ++i) {
        s.recordAt = i;
        Record* record = s.records.at(i);
        if (!record)
            continue;
        if (record->requestId == 0) {
            fastCGI_AnswerManagementRecord(*record);
            continue;
        }
        const uint32_t id = record->requestId;
        FastCGIRequest* request = s.requests.at(id);
        switch (record->type) {
        case FCGI_BEGIN_REQUEST: {
            const bool responder = record->contentLength == 8 && record->content[0] == 0 &&
                                   record->content[1] == FCGI_RESPONDER;
            if (!responder) {
                if (FastCGIConnection::canSend() && !KyFastCGI::sendEndRequest(s.inputHandle, static_cast<int>(id), FCGI_UNKNOWN_ROLE))
                    FastCGIConnection::lostConnection();
            } else if (request) {
                request->sendError(u"*** FCGI_BEGIN_REQUEST: requestId already exists; ignoring\n");
            } else {
                request = new FastCGIRequest(static_cast<int32_t>(id), (record->content[2] & FCGI_KEEP_CONN) != 0);
                s.requests.setPointerNew(request, id, true, 0);
            }
            break;
        }
        case FCGI_PARAMS:
            if (!request || !admit(s, request, record->contentLength, done))
                break;
            request->saveParams(*record);
            if (request->paramsComplete && request->dataComplete)
                fastCGI_ExecuteRequest(request, done);
            break;
        case FCGI_STDIN:
            if (!request)
                break;
            if (record->contentLength) {
                if (!admit(s, request, record->contentLength, done))
                    break;
                request->appendToDocumentAndClear(*record);
            } else {
                request->dataComplete = 1;
            }
            if (request->paramsComplete && request->dataComplete)
                fastCGI_ExecuteRequest(request, done);
            break;
        case FCGI_ABORT_REQUEST:
            // The server no longer wants the reply; it waits for the END_REQUEST.
            if (!request)
                break;
            if (FastCGIConnection::canSend() && !KyFastCGI::sendEndRequest(s.inputHandle, static_cast<int>(id), FCGI_REQUEST_COMPLETE))
                FastCGIConnection::lostConnection();
            if (!request->keepConnection)
                done = true;
            removeRequest(s, request);
            break;
        default:
            break;
        }
    }
    return true;
}

void fastCGI_AnswerManagementRecord(const Record& record)
{
    FastCGIResponderState& s = fastCGIState();
    if (!FastCGIConnection::canSend())
        return;
    bool sent;
    if (record.type == FCGI_GET_VALUES) {
        // Requests of a connection run one after another: as many requests as connections at once.
        const std::string atOnce = std::to_string(s.connectionsAtOnce);
        std::string answer;
        const char* cursor = reinterpret_cast<const char*>(record.content);
        const char* end = cursor + record.contentLength;
        VarStore name, value;
        while (KyFastCGI::getNameValue(cursor, end, name, value)) {
            const StrStore* n = name.getValueString2_Ptr();
            if (FastCGIConnection::isName(n, u"FCGI_MAX_CONNS"))
                answer += KyFastCGI::encodeNameValue("FCGI_MAX_CONNS", atOnce);
            else if (FastCGIConnection::isName(n, u"FCGI_MAX_REQS"))
                answer += KyFastCGI::encodeNameValue("FCGI_MAX_REQS", atOnce);
            else if (FastCGIConnection::isName(n, u"FCGI_MPXS_CONNS"))
                answer += KyFastCGI::encodeNameValue("FCGI_MPXS_CONNS", "0");
        }
        // One record: an answer is never a stream.
        if (answer.size() > KyFastCGI::MaxContentLength)
            answer.clear();
        sent = KyFastCGI::sendData(s.inputHandle, 0, FCGI_GET_VALUES_RESULT, answer.data(), answer.size());
    } else {
        sent = KyFastCGI::sendUnknownType(s.inputHandle, record.type);
    }
    if (!sent)
        FastCGIConnection::lostConnection();
}

void fastCGI_ExecuteRequest(FastCGIRequest*& request, bool& done)
{
    FastCGIResponderState& s = fastCGIState();
    if (s.isolateRequests)
        executeInWorker(s, *request);
    else
        fastCGI_ExecuteRequestMain(request);
    if (!request->keepConnection)
        done = true;
    removeRequest(s, request);
    request = nullptr;
    s.executing = nullptr;
    // The next request's time starts when it is waited for.
    s.requestArriving = false;
    if (s.isWorker)
        KyWorkerProcess::returnFreeMemory(WorkerFreeBytes);
}

void fastCGI_ExecuteRequestMain(FastCGIRequest*& request)
{
    cmdvolatileclass& state = *cmdvolatile;
    FastCGIResponderState& s = fastCGIState();
    RunStateGuard guard(state);
    request->prepareForExecution();
    s.executing = request;
    RequestOutput output(*request);
    const QMVCmdRunOutputScope outputScope(state.runOutput, output);
    state.setDefaults(0);

    const StrStore* line = request->commandLine && request->commandLine->length ? request->commandLine : nullptr;
    QMVCmdReport::Format format = QMVCmdReport::Format::Text;
    std::u16string badFormat;
    const bool optionsOnly = !line || applyLeadingOptions(state, *line, format, badFormat);
    QMVCmdReport::Collector report(format);  // says which format: the reply carries the results
    const QMVCmdReport::CollectorScope reportScope(state.report,
                                                   format == QMVCmdReport::Format::Text ? nullptr : &report);
    const bool hasDocument = request->documentText && request->documentText->length;
    const bool allowCommandLines = s.allowCommandLines && s.runLine && *s.runLine;
    if (line && !optionsOnly && !allowCommandLines) {
        // Commands and options that name files, start programs or open dialogs come from outside.
        request->sendError(RefusedText);
    } else if (!badFormat.empty()) {
        request->sendError(badFormat.c_str());
    } else if (hasDocument) {
        runArgs_Validate(nullptr);
    } else if (request->flags & 0x1) {
        // The validator options dialog is never opened for a request: it would wait on the
        // server. The request fails as a dialog that cannot be opened does.
        request->sendError(LoadFreeDLL(LoadDLL) < 0 ? LoadFailedText : OptionsDialogFailedText);
    } else if (line && allowCommandLines) {
        (*s.runLine)(line->c_str());
    } else {
        state.errorRecord.add(KyErr::FastCGINoInput, NeitherText);
    }

    if (state.errorRecord.hasError()) {
        StrStore text;
        state.errorRecord.getError(text);
        request->sendError(text.c_str());
    }
    // A reader of JSON gets a document also when nothing was validated.
    if (format != QMVCmdReport::Format::Text && !request->headerSent) {
        request->cgiHeader = QMVCmdReport::cgiHeader(format);
        const std::string bytes = QMVCmdReport::formatted(format, {});
        request->sendStdout(bytes.data(), bytes.size());
    }
    endRequest(*request);
    s.executing = nullptr;
}

// ---- what the processor asks ----

bool fastCGI_StartWanted()
{
    if (cmdvolatile && cmdvolatile->fastCGI.fastCGIMode)
        return false;
    const KySocket::Kind kind = KySocket::kindOf(0);
    return kind == KySocket::Kind::Listening || kind == KySocket::Kind::Connected;
}

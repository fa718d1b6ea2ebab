// The FastCGI responder of qmvcmd.
#include "QMVCmdFastCGI.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "KyMessageBox.h"
#include "KyProcess.h"
#include "KySocket.h"
#include "KyWide.h"
#include "QMVCmdJobs.h"
#include "QMVCmdRunOutput.h"
#include "QXEBinding.h"
#include "VarStore.h"
#include "cmdvolatileclass.h"

using namespace KyFastCGI;

namespace {

constexpr const char16_t* ProductKey = u"Software\\Brightfold\\Quillmark v4";
// A web server in front takes STDOUT as a CGI response.
constexpr char CgiHeader[] = "Content-Type: text/plain; charset=utf-16le\r\n\r\n";
constexpr size_t ReadPiece = 65536;
// Bytes read ahead of the parser at most: records are cut out and handed to their requests (which
// count them against the limit) before more is read.
constexpr uint64_t ReadAheadLimit = 1u << 20;

constexpr const char16_t* NeitherText =
    u"FastCGI mode requests require the COMMANDLINEARGS param or document data from STDIN, but neither was supplied";
constexpr const char16_t* LoadFailedText = u"LoadFreeDLL(1) failed";
constexpr const char16_t* OptionsDialogFailedText = u"QXEOpenValidatorOptions() failed";
constexpr const char16_t* RefusedText =
    u"COMMANDLINEARGS refused: in FastCGI mode only the options -R, -V and -X are accepted";

FastCGIResponderState* theState = nullptr;

bool canSend()
{
    const FastCGIResponderState& s = fastCGIState();
    return s.inputHandle >= 0 && !s.outputLost;
}

// A write failed: the peer has gone, and nothing more is sent on this connection.
void lostConnection()
{
    fastCGIState().outputLost = true;
}

bool isName(const StrStore* name, const char16_t* expected)
{
    const size_t n = KyWide::len(expected);
    return name && name->length == n && std::memcmp(name->c_str(), expected, n * sizeof(char16_t)) == 0;
}

// ---- the document on STDIN ----

void appendCodePoint(std::u16string& out, uint32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out.push_back(u'\uFFFD');
    } else if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// The document's bytes as text: by its byte-order mark (UTF-32, UTF-16, UTF-8), else as UTF-8.
// Bytes that do not form a character become U+FFFD.
void decodeDocument(const unsigned char* p, size_t n, StrStore& out)
{
    std::u16string text;
    auto mark = [&](std::initializer_list<unsigned char> bom) {
        if (n < bom.size())
            return false;
        size_t i = 0;
        for (unsigned char b : bom) {
            if (p[i++] != b)
                return false;
        }
        return true;
    };
    if (mark({0xFF, 0xFE, 0x00, 0x00}) || mark({0x00, 0x00, 0xFE, 0xFF})) {
        const bool little = p[0] == 0xFF;
        text.reserve((n - 4) / 4 + 1);
        size_t i = 4;
        for (; i + 4 <= n; i += 4) {
            const uint32_t cp = little ? (uint32_t(p[i + 3]) << 24 | uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 1]) << 8 | p[i])
                                       : (uint32_t(p[i]) << 24 | uint32_t(p[i + 1]) << 16 | uint32_t(p[i + 2]) << 8 | p[i + 3]);
            appendCodePoint(text, cp);
        }
        if (i < n)
            text.push_back(u'\uFFFD');
    } else if (mark({0xFF, 0xFE}) || mark({0xFE, 0xFF})) {
        const bool little = p[0] == 0xFF;
        text.reserve((n - 2) / 2 + 1);
        size_t i = 2;
        for (; i + 2 <= n; i += 2)
            text.push_back(static_cast<char16_t>(little ? (p[i + 1] << 8 | p[i]) : (p[i] << 8 | p[i + 1])));
        if (i < n)
            text.push_back(u'\uFFFD');
    } else {
        const size_t skip = mark({0xEF, 0xBB, 0xBF}) ? 3 : 0;
        text = KyWide::fromUtf8(std::string_view(reinterpret_cast<const char*>(p) + skip, n - skip));
    }
    out.setStringAndStringLength(text.data(), static_cast<long long>(text.size()));
}

// ---- the command line of a request ----

// Takes the leading -R, -V and -X options off a copy of the line and sets them on the state, as a
// command line does. True when nothing else is on the line: no command, no file or window option
// and no document.
bool applyLeadingOptions(cmdvolatileclass& state, const StrStore& commandLine)
{
    StrStore line(commandLine);
    if (line.containsChar(u'-')) {
        // Editor switches: they matter only when the editor is started.
        while (line.removeArg(u"-minimize", 0x1) == 2) {
        }
        while (line.removeArg(u"-debuglog", 0x1) == 2) {
        }
    }
    static const StrStore letters(u"RrVvXx");
    const char16_t* names[] = {u"bwofile", u"inifile", u"outputfile", u"msgwindow", u"veofile", u""};
    for (;;) {
        StrStore option;
        if (!line.extractDashLetter(option, letters, 0x3))
            break;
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
    StrStore name, value;
    if (line.extractDashStringOption(name, value, names, 0x1) == 1)
        return false;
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

// The message lines of the results, each followed by a line feed, as UTF-16LE on STDOUT.
void RequestOutput::sendResults(int64_t results)
{
    if (!QXEIsBound())
        return;
    // Take in what the server has sent meanwhile, so that neither side waits on a full connection.
    fastCGI_getData_QuickReturn();
    if (!canSend())
        return;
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
    if (canSend() && !KyFastCGI::sendEndRequest(s.inputHandle, request->requestId, FCGI_OVERLOADED))
        lostConnection();
    if (!request->keepConnection)
        done = true;
    removeRequest(s, request);
    request = nullptr;
    return false;
}

// One connection until the peer has sent its last byte, the responder is done with it, or it
// breaks. True when a request without keep-connection ended it.
bool serveConnection(FastCGIResponderState& s, int fd)
{
    s.dropConnection();
    s.inputHandle = fd;
    for (;;) {
        const bool more = fastCGI_getData();
        if (s.buffer->Size()) {
            unsigned int status = 0;
            if (!KyFastCGI::getRecordsFromStream(s.records, *s.buffer, &status)) {
                s.records.clear();
                return false;
            }
            bool done = false;
            const bool ok = fastCGI_ProcessRecords(done);
            s.records.clear();
            if (!ok)
                return false;
            if (done)
                return true;
        }
        if (!more || s.outputLost)
            return false;
    }
}

void reportDroppedConnection(const char16_t* what)
{
    const std::string text = "qmvcmd: FastCGI connection dropped: " + KyWide::toUtf8(what) + "\n";
    KyProcess::writeStd(2, text);
}

}  // namespace

// ---- FastCGIRequest ----

FastCGIRequest::~FastCGIRequest()
{
    delete commandLine;
    delete documentData;
    delete documentText;
}

void FastCGIRequest::prepareForExecution()
{
    if (params) {
        const char* cursor = params->Memory();
        const char* end = cursor + params->Size();
        VarStore name, value;
        while (KyFastCGI::getNameValue(cursor, end, name, value)) {
            const StrStore* n = name.getValueString2_Ptr();
            const StrStore* v = value.getValueString2_Ptr();
            if (isName(n, u"COMMANDLINEARGS")) {
                delete commandLine;
                commandLine = v ? new StrStore(*v) : new StrStore();
            } else if (isName(n, u"QXEJOBTYPE")) {
                const int32_t type = v && v->length ? KyWide::toLong(v->c_str()) : -1;
                // Types 6, 9, 10 and 14 are the validations a request may ask for.
                if (type >= 0 && type < 32 && ((0x4640u >> type) & 1u))
                    jobType = type;
                else
                    sendError(u"Ignoring unsupported value for parameter QXEJOBTYPE");
            } else if (isName(n, u"HWND")) {
                ownerWindow = VarStore::readInt64(v);
            } else if (isName(n, u"SHOWVALIDATOROPTIONSDIALOG")) {
                flags |= 0x1;
                if (v && v->length)
                    ownerWindow = VarStore::readInt64(v);
            } else {
                StrStore text(u"Ignoring unrecognized parameter: ");
                if (n)
                    text << *n;
                sendError(text.c_str());
            }
        }
        delete params;
        params = nullptr;
    }
    if (documentData) {
        delete documentText;
        documentText = new StrStore();
        decodeDocument(reinterpret_cast<const unsigned char*>(documentData->Memory()),
                       static_cast<size_t>(documentData->Size()), *documentText);
        delete documentData;
        documentData = nullptr;
    }
}

void FastCGIRequest::appendToDocumentAndClear(KyFastCGI::Record& record)
{
    if (record.contentLength == 0)
        return;
    if (!documentData)
        documentData = new KyMemoryStream();
    documentData->Seek(documentData->Size());
    documentData->Write(record.content, static_cast<size_t>(record.contentLength));
    record.clearContent();
}

int32_t FastCGIRequest::setJobParams(int64_t job)
{
    if (jobType < 0 || !QXEIsBound())
        return 0;
    return QXESetInteger(job, QXEJobIntType, jobType);
}

bool FastCGIRequest::sendData_UTF8(int type, const char16_t* text)
{
    if (connectionLost || !canSend())
        return false;
    if (!KyFastCGI::sendData_UTF8(fastCGIState().inputHandle, requestId, type, text)) {
        connectionLost = true;
        lostConnection();
        return false;
    }
    return true;
}

bool FastCGIRequest::sendError(const char16_t* text)
{
    std::u16string line(text ? text : u"");
    if (line.empty() || line.back() != u'\n')
        line.push_back(u'\n');
    return sendData_UTF8(FCGI_STDERR, line.c_str());
}

bool FastCGIRequest::sendStdout(const void* data, uint64_t length)
{
    if (connectionLost || !canSend())
        return false;
    const int fd = fastCGIState().inputHandle;
    bool ok = true;
    if (!headerSent) {
        headerSent = true;
        ok = KyFastCGI::sendData(fd, requestId, FCGI_STDOUT, CgiHeader, sizeof CgiHeader - 1);
    }
    if (ok && (length > 0 || !data))
        ok = KyFastCGI::sendData(fd, requestId, FCGI_STDOUT, data, length);
    if (!ok) {
        connectionLost = true;
        lostConnection();
    }
    return ok;
}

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
}

void FastCGIResponderState::reset()
{
    dropConnection();
    delete buffer;
    buffer = nullptr;
    fastCGIMode = false;
    maxRequestBytes = DefaultMaxRequestBytes;
    allowCommandLines = false;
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
    if (kind == KySocket::Kind::Connected) {
        const bool result = serveConnection(s, fd);
        s.dropConnection();
        return result;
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
    bool alive = true;
    while (!KyFastCGI::hasBytesAvailable(s.inputHandle, alive)) {
        if (!alive) {
            s.inputEnded = true;
            return false;
        }
        KySocket::waitReadable(s.inputHandle, 100);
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
        Record* record = s.records.at(i);
        // Management records (id 0) get no answer.
        if (!record || record->requestId == 0)
            continue;
        const uint32_t id = record->requestId;
        FastCGIRequest* request = s.requests.at(id);
        switch (record->type) {
        case FCGI_BEGIN_REQUEST: {
            const bool responder = record->contentLength == 8 && record->content[0] == 0 &&
                                   record->content[1] == FCGI_RESPONDER;
            if (!responder) {
                if (canSend() && !KyFastCGI::sendEndRequest(s.inputHandle, static_cast<int>(id), FCGI_UNKNOWN_ROLE))
                    lostConnection();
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
        default:
            break;
        }
    }
    return true;
}

void fastCGI_ExecuteRequest(FastCGIRequest*& request, bool& done)
{
    FastCGIResponderState& s = fastCGIState();
    fastCGI_ExecuteRequestMain(request);
    if (!request->keepConnection)
        done = true;
    removeRequest(s, request);
    request = nullptr;
    s.executing = nullptr;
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
    const bool optionsOnly = !line || applyLeadingOptions(state, *line);
    const bool hasDocument = request->documentText && request->documentText->length;
    const bool allowCommandLines = s.allowCommandLines && s.runLine && *s.runLine;
    if (line && !optionsOnly && !allowCommandLines) {
        // Commands and options that name files, start programs or open dialogs come from outside.
        request->sendError(RefusedText);
    } else if (hasDocument) {
        runArgs_Validate(nullptr);
    } else if (request->flags & 0x1) {
        // The validator options dialog is never opened for a request: it would wait on the
        // server. The request fails as a dialog that cannot be opened does.
        request->sendError(LoadFreeDLL(1) < 0 ? LoadFailedText : OptionsDialogFailedText);
    } else if (line && allowCommandLines) {
        (*s.runLine)(line->c_str());
    } else {
        state.errorRecord.add(2014012300, NeitherText);
    }

    if (state.errorRecord.hasError()) {
        StrStore text;
        state.errorRecord.getError(text);
        request->sendError(text.c_str());
    }
    if (request->sendStdout(nullptr, 0) && canSend()) {
        if (!KyFastCGI::sendEndRequest(s.inputHandle, request->requestId, FCGI_REQUEST_COMPLETE))
            lostConnection();
    }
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

// The FastCGI responder of qmvcmd: a web server starts the processor with its listening socket as
// file descriptor 0 (as spawn-fcgi does) and sends validation requests over the connections it
// makes. A request carries a document on its STDIN stream, which is validated, or (when the
// settings allow it) a command line in the parameter COMMANDLINEARGS, which runs like a line of a
// command file. The results go back on STDOUT as a CGI response: a Content-Type header and then
// the message lines as UTF-16LE text; errors go to STDERR as UTF-8 text. No dialog is ever shown.
//
// On a listening socket the responder keeps one connection server process for each connection
// that may be served at once (FastCGIMaxConnections, one per processor by default); each takes
// connections from the socket and serves them one after another, and further connections wait in
// the socket's queue. A server runs the requests in a worker process of its own, which is a
// responder itself on a socket pair: the server hands it each request and passes its reply on,
// under a time limit (FastCGIMaxSeconds), while the worker runs under a memory limit
// (FastCGIMaxMegabytes). A validation that crashes or passes a limit ends its own request only,
// with a line on STDERR saying why and an END_REQUEST; its worker is replaced for the next one,
// and so is a worker that keeps much memory after a request. A connection that sends nothing, or
// takes no bytes of a reply, for FastCGIIdleSeconds is closed, and so is one whose request takes
// longer than FastCGIRequestSeconds to arrive, from its first byte to its last STDIN record (a
// client sending a byte now and then never falls silent). A request without FCGI_KEEP_CONN
// ends its connection; with it the connection stays until the server closes it. When fd 0 is
// itself a connected stream, that one connection is served (with a worker) and the responder
// returns.
//
// The document on STDIN is UTF-16LE unless it starts with a byte-order mark (UTF-8, UTF-16BE or
// LE, UTF-32). Management records are answered: FCGI_GET_VALUES with what the responder does,
// other types with FCGI_UNKNOWN_TYPE. FCGI_ABORT_REQUEST ends its request (a running worker is
// stopped) with an END_REQUEST.
//
// Each request starts from the processor's defaults, and what it changes of the run's state
// (totals, options, return code, error record) is put back when it has been answered. While a
// request runs, the responder's output for it is the run's output (QMVCmdRunOutput.h): the job code
// takes the request's document and job type from it and sends results and error texts through it.
// A request's command line is run by the line runner that the caller of fastCGI_Main hands in, so
// the responder needs nothing of the command-line interpreter.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "KyFastCGI.h"
#include "KyMemoryStream.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"

// One request, from its BEGIN_REQUEST until it has been answered.
class FastCGIRequest : public KyFastCGI::RequestBase {
public:
    StrStore* commandLine = nullptr;          // owned; COMMANDLINEARGS
    KyMemoryStream* documentData = nullptr;   // owned; the STDIN bytes, made on the first non-empty record
    int32_t jobType = -1;                     // QXEJOBTYPE
    int64_t ownerWindow = 0;                  // HWND, or the value of SHOWVALIDATOROPTIONSDIALOG
    uint32_t flags = 0;                       // 0x1: SHOWVALIDATOROPTIONSDIALOG was given

    StrStore* documentText = nullptr;   // owned; the document decoded to UTF-16 when the request runs
    bool headerSent = false;            // the CGI header has gone out on STDOUT
    std::string cgiHeader;              // the CGI header to send; empty: FastCGIConnection::CgiHeader
    bool connectionLost = false;        // a write failed: nothing more is sent for this request
    uint64_t admittedBytes = 0;         // parameter and data bytes counted against the limit

    FastCGIRequest(int32_t id, bool keep) : KyFastCGI::RequestBase(id, keep) {}
    ~FastCGIRequest();

    // Decodes the parameters into the members (messages for ignored ones go to STDERR) and
    // decodes the document data (byte-order mark, else UTF-16LE) into documentText.
    void prepareForExecution();
    // Moves a STDIN record's content to the end of the document data.
    void appendToDocumentAndClear(KyFastCGI::Record& record);
    // A job type of 0 or more is set on the job; the setter's result (0 when nothing was set).
    int32_t setJobParams(int64_t job);
    // Text as UTF-8 records of the type for this request.
    bool sendData_UTF8(int type, const char16_t* text);
    // The text with a line end added (when it has none) on STDERR.
    bool sendError(const char16_t* text);
    // Bytes on STDOUT, after the CGI header when it has not gone out yet; null data ends the
    // stream (an empty record).
    bool sendStdout(const void* data, uint64_t length);
};

// Runs a request's command line like a line of a command file: true when it succeeded.
using FastCGILineRunner = std::function<bool(const char16_t* line)>;

// What the responder keeps for the process.
class FastCGIResponderState {
public:
    static constexpr uint64_t DefaultMaxRequestBytes = 16u * 1024u * 1024u;
    static constexpr unsigned DefaultMaxSeconds = 60;
    static constexpr unsigned DefaultIdleSeconds = 30;
    static constexpr unsigned DefaultRequestSeconds = 30;
    static constexpr unsigned DefaultMaxMegabytes = 4096;

    PointerArrayManagerT<FastCGIRequest> requests{true};   // indexed by request id
    KyMemoryStream* buffer = nullptr;                       // owned; bytes read and not yet cut into records
    bool fastCGIMode = false;
    FastCGIRequest* executing = nullptr;                    // not owned
    PointerArrayManagerT<KyFastCGI::Record> records{true};
    int inputHandle = -1;        // the connection being served; -1 when none
    bool inputEnded = false;     // the peer has sent its last byte (replies may still go out)
    bool outputLost = false;     // a write failed: nothing more is sent on the connection
    uint64_t held = 0;           // bytes admitted for the connection's open requests
    const FastCGILineRunner* runLine = nullptr;   // not owned; the line runner while fastCGI_Main runs
    size_t recordAt = 0;          // the index of the record being handled
    unsigned connectionsAtOnce = 1;   // served at once: what FCGI_MAX_CONNS and FCGI_MAX_REQS answer
    int listening = -1;           // the listening socket a connection server takes connections from
    long workerPid = -1;          // the process that runs this process's requests; -1 when none
    int workerChannel = -1;       // the connection to it
    bool isWorker = false;        // this process is a worker: it gives freed memory back after each request
    // Since when a request has been arriving on the connection; none while nothing of one is read.
    std::chrono::steady_clock::time_point requestStarted{};
    bool requestArriving = false;

    // Settings, read when the responder starts.
    uint64_t maxRequestBytes = DefaultMaxRequestBytes;   // parameters and data of a connection's open requests
    bool allowCommandLines = false;                      // COMMANDLINEARGS may hold commands and file options
    unsigned maxSeconds = DefaultMaxSeconds;      // a request's run at most
    unsigned idleSeconds = DefaultIdleSeconds;    // a connection waiting for input, or for the peer to read, at most; 0: no limit
    unsigned requestSeconds = DefaultRequestSeconds;   // a request arriving, first byte to last record, at most; 0: no limit
    unsigned maxMegabytes = DefaultMaxMegabytes;  // the address space of a request's worker
    unsigned maxConnections = 0;                  // connections served at once; 0: one per processor

    // Kept by reset(): how the process serves. False runs every request in the responder's own
    // process and serves connections one after another, without time or memory limits (for tests
    // that watch the engine from inside the process).
    bool isolateRequests = true;

    FastCGIResponderState() = default;
    ~FastCGIResponderState();
    FastCGIResponderState(const FastCGIResponderState&) = delete;
    FastCGIResponderState& operator=(const FastCGIResponderState&) = delete;

    // Enters FastCGI mode (first call) or empties the input buffer (later calls).
    void setFastCGI();
    // Forgets the requests, records and buffered bytes of a connection that has ended.
    void dropConnection();
    // Leaves FastCGI mode and forgets everything (for a new run in the same process); the worker
    // process, when there is one, is ended.
    void reset();
};

// The responder's state of this process.
FastCGIResponderState& fastCGIState();

// Runs the responder on the descriptor (fd 0 as a web server hands it over): true when it ended
// after a request without keep-connection on a connected stream; false when the descriptor is not
// a socket, the connection broke, was closed or stayed idle, or the peer does not speak FastCGI
// 1.0. On a listening socket it serves connections and returns only when accepting fails (the
// processes of connections still open are then ended).
// runLine runs the command lines of requests (when the settings allow them).
bool fastCGI_Main(const FastCGILineRunner& runLine, int fd = 0);
// Waits for input and appends the waiting bytes to the input buffer; false when the connection is
// closed or broken, or nothing came for the idle time (the connection is then given up).
bool fastCGI_getData();
// The same without waiting: reads when bytes are waiting; true while the connection is alive.
bool fastCGI_getData_QuickReturn();
// Handles the parsed records in order.
bool fastCGI_ProcessRecords(bool& done);
// Answers a management record (request id 0).
void fastCGI_AnswerManagementRecord(const KyFastCGI::Record& record);
// Executes a complete request (in a worker process when requests are isolated), answers it and
// removes it.
void fastCGI_ExecuteRequest(FastCGIRequest*& request, bool& done);
// The work of a request and its reply. Without a line runner (outside fastCGI_Main) a command line
// is refused as when the settings do not allow command lines.
void fastCGI_ExecuteRequestMain(FastCGIRequest*& request);

// Whether the process was started as a FastCGI application (asked by the command line before it
// starts the responder): not yet in FastCGI mode, and fd 0 is a listening socket or a connected
// stream socket.
bool fastCGI_StartWanted();

// The settings that govern the responder, under the product key "Software\Brightfold\Quillmark v4".
constexpr const char16_t* FastCGIMaxRequestBytesSetting = u"FastCGIMaxRequestBytes";
constexpr const char16_t* FastCGIAllowCommandLinesSetting = u"FastCGIAllowCommandLines";
constexpr const char16_t* FastCGIMaxSecondsSetting = u"FastCGIMaxSeconds";
constexpr const char16_t* FastCGIIdleSecondsSetting = u"FastCGIIdleSeconds";
constexpr const char16_t* FastCGIRequestSecondsSetting = u"FastCGIRequestSeconds";
constexpr const char16_t* FastCGIMaxMegabytesSetting = u"FastCGIMaxMegabytes";
constexpr const char16_t* FastCGIMaxConnectionsSetting = u"FastCGIMaxConnections";

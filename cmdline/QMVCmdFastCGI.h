// The FastCGI responder of qmvcmd: a web server starts the processor with its listening socket as
// file descriptor 0 (as spawn-fcgi does) and sends validation requests over the connections it
// makes. A request carries a document on its STDIN stream, which is validated, or (when the
// settings allow it) a command line in the parameter COMMANDLINEARGS, which runs like a line of a
// command file. The results go back on STDOUT as a CGI response: a Content-Type header and then
// the message lines as UTF-16LE text; errors go to STDERR as UTF-8 text. No dialog is ever shown.
//
// Connections are served one after another. A request without FCGI_KEEP_CONN ends its
// connection; with it the connection stays until the server closes it. When fd 0 is itself a
// connected stream, that one connection is served and the responder returns.
//
// Each request starts from the processor's defaults, and what it changes of the run's state
// (totals, options, return code, error record) is put back when it has been answered. While a
// request runs, the responder's output for it is the run's output (QMVCmdRunOutput.h): the job code
// takes the request's document and job type from it and sends results and error texts through it.
// A request's command line is run by the line runner that the caller of fastCGI_Main hands in, so
// the responder needs nothing of the command-line interpreter.
#pragma once

#include <cstdint>
#include <functional>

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
    bool connectionLost = false;        // a write failed: nothing more is sent for this request
    uint64_t admittedBytes = 0;         // parameter and data bytes counted against the limit

    FastCGIRequest(int32_t id, bool keep) : KyFastCGI::RequestBase(id, keep) {}
    ~FastCGIRequest();

    // Decodes the parameters into the members (messages for ignored ones go to STDERR) and
    // decodes the document data (byte-order mark, else UTF-8) into documentText.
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

    // Settings, read when the responder starts.
    uint64_t maxRequestBytes = DefaultMaxRequestBytes;   // parameters and data of a connection's open requests
    bool allowCommandLines = false;                      // COMMANDLINEARGS may hold commands and file options

    FastCGIResponderState() = default;
    ~FastCGIResponderState();
    FastCGIResponderState(const FastCGIResponderState&) = delete;
    FastCGIResponderState& operator=(const FastCGIResponderState&) = delete;

    // Enters FastCGI mode (first call) or empties the input buffer (later calls).
    void setFastCGI();
    // Forgets the requests, records and buffered bytes of a connection that has ended.
    void dropConnection();
    // Leaves FastCGI mode and forgets everything (for a new run in the same process).
    void reset();
};

// The responder's state of this process.
FastCGIResponderState& fastCGIState();

// Runs the responder on the descriptor (fd 0 as a web server hands it over): true when it ended
// after a request without keep-connection on a connected stream; false when the descriptor is not
// a socket, the connection broke or was closed, or the peer does not speak FastCGI 1.0. On a
// listening socket it serves connection after connection and returns only when accepting fails.
// runLine runs the command lines of requests (when the settings allow them).
bool fastCGI_Main(const FastCGILineRunner& runLine, int fd = 0);
// Waits for input and appends the waiting bytes to the input buffer; false when the connection is
// closed or broken.
bool fastCGI_getData();
// The same without waiting: reads when bytes are waiting; true while the connection is alive.
bool fastCGI_getData_QuickReturn();
// Handles the parsed records in order.
bool fastCGI_ProcessRecords(bool& done);
// Executes a complete request, answers it and removes it.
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

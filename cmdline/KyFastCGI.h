// The FastCGI 1.0 record layer of qmvcmd's responder: cutting the bytes read from the connection
// into records, decoding and encoding name-value pairs, testing the connection for waiting bytes,
// and writing data records, end-request records and the answers to management records.
//
// The layer keeps no state: the input buffer, the record list and the connection belong to the
// responder. Incomplete input is never an error here: it stays in the buffer until the rest has
// been read. Every length read from the wire is checked against the bytes actually there before
// anything is copied or allocated.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "KyMemoryStream.h"
#include "PointerArrayManagerT.h"
#include "StrStore.h"
#include "VarStore.h"

namespace KyFastCGI {

constexpr int Version = 1;
constexpr size_t HeaderLength = 8;
constexpr uint64_t MaxContentLength = 0xFFFF;

// Record types.
constexpr int FCGI_BEGIN_REQUEST = 1;
constexpr int FCGI_ABORT_REQUEST = 2;
constexpr int FCGI_END_REQUEST = 3;
constexpr int FCGI_PARAMS = 4;
constexpr int FCGI_STDIN = 5;
constexpr int FCGI_STDOUT = 6;
constexpr int FCGI_STDERR = 7;
constexpr int FCGI_GET_VALUES = 9;
constexpr int FCGI_GET_VALUES_RESULT = 10;
constexpr int FCGI_UNKNOWN_TYPE = 11;

// Roles (BEGIN_REQUEST) and protocol statuses (END_REQUEST).
constexpr int FCGI_RESPONDER = 1;
constexpr int FCGI_KEEP_CONN = 0x1;
constexpr int FCGI_REQUEST_COMPLETE = 0;
constexpr int FCGI_OVERLOADED = 2;
constexpr int FCGI_UNKNOWN_ROLE = 3;

// Status bits of getRecordsFromStream.
constexpr unsigned int StatusIncomplete = 0x1;
constexpr unsigned int StatusBadVersion = 0x2;

// One parsed record; the padding is dropped.
class Record {
public:
    uint64_t contentLength = 0;
    uint32_t requestId = 0;        // 0 to 65535
    uint8_t type = 0;
    unsigned char* content = nullptr;   // owned, exactly contentLength bytes; null when 0

    Record() = default;
    ~Record() { delete[] content; }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Drops the content (it has been moved elsewhere).
    void clearContent();
};

// What every request has: its id, whether the connection stays open after it, and the PARAMS
// stream as it arrives.
class RequestBase {
public:
    int32_t requestId = 0;
    uint8_t keepConnection = 0;
    KyMemoryStream* params = nullptr;   // owned; made on the first PARAMS record with content
    uint8_t paramsComplete = 0;         // the empty PARAMS record has arrived
    uint8_t dataComplete = 0;           // the empty STDIN record has arrived

    RequestBase(int32_t id, bool keep) : requestId(id), keepConnection(keep ? 1 : 0) {}
    ~RequestBase() { delete params; }
    RequestBase(const RequestBase&) = delete;
    RequestBase& operator=(const RequestBase&) = delete;

    // A PARAMS record: content is appended (and the stream is not complete any more); an empty
    // record completes the stream.
    void saveParams(const Record& record);
};

// Cuts the complete records at the start of the buffer into the list (appended in order); the
// bytes of an incomplete last record stay in the buffer, at its start. Status (may be null): bit
// StatusIncomplete when the buffer ends inside a record (or holds fewer than 8 bytes), bit
// StatusBadVersion when a record with a version other than 1 was met: then false, with the buffer
// unchanged from that record on (the records before it are in the list).
bool getRecordsFromStream(PointerArrayManagerT<Record>& records, KyMemoryStream& buffer, unsigned int* status);

// Walks the complete records at the start of the buffer (as getRecordsFromStream would cut them)
// without changing it: each record's type, request id and content length go to visit, until a
// record is incomplete or of another version, or visit returns false. The bytes of the records
// visit accepted.
uint64_t walkRecords(const KyMemoryStream& buffer,
                     const std::function<bool(int type, uint32_t requestId, uint64_t contentLength)>& visit);
// Whether the complete records at the start of the buffer include one of the type for the request id.
bool containsRecord(const KyMemoryStream& buffer, int type, uint32_t requestId);

// Decodes one name-value pair at the cursor and moves the cursor behind it. False when the cursor
// is at the end or the pair is not complete before end (the cursor may have moved over its
// lengths). An empty name or value leaves its VarStore empty (undefined); otherwise it holds the
// text decoded from UTF-8.
bool getNameValue(const char*& cursor, const char*& end, VarStore& name, VarStore& value);

// Whether bytes are waiting on the connection, without reading; alive is false when it is closed
// or broken.
bool hasBytesAvailable(int fd, bool& alive);

// Writes the data as records of the type: at most 65535 bytes each; length 0 writes one empty
// record (the end of a stream). False when a write fails (the peer has gone).
bool sendData(int fd, int requestId, int type, const void* data, uint64_t length);
// The records sendData would write, appended to out.
void appendRecords(std::string& out, int requestId, int type, const void* data, uint64_t length);
// The text as UTF-8; null sends an empty record.
bool sendData_UTF8(int fd, int requestId, int type, const char16_t* text);
bool sendData_UTF8(int fd, int requestId, int type, const char* utf8);
// The end-request record: application status 0 and the protocol status.
bool sendEndRequest(int fd, int requestId, int protocolStatus);
// One pair as its bytes on the wire (lengths, then name and value as they are).
std::string encodeNameValue(std::string_view name, std::string_view value);
// The answer to a management record of a type this side does not know.
bool sendUnknownType(int fd, int type);
// One pair as PARAMS data (split into records as sendData does): the bytes of the encoded pair, 0
// for an empty name (nothing is sent), -1 when the write fails.
int32_t sendNameValue(int fd, int requestId, const StrStore& name, const StrStore& value);

// The 8-byte header of a record (version 1, padding 0).
void makeHeader(unsigned char out[HeaderLength], int type, int requestId, uint16_t contentLength);

}  // namespace KyFastCGI

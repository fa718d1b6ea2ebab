// KyHttp::AnswerReader: reads an HTTP/1.x answer as its bytes arrive from the connection, under
// the client's own limits, and hands on its status line, its header lines and its body (chunked
// framing taken off). It keeps no more than one line of the head and nothing of the body.
//
// Strict where a lenient reading would show a broken answer as a whole one: a chunk size must be
// hexadecimal and fit in 63 bits, each chunk's data must end with CRLF, a body cut before its
// Content-Length or its last chunk is cut short, and conflicting lengths are malformed. A line
// longer than LineLimit, a head larger than HeadLimit or with more than HeadLines lines is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace KyHttp {

class AnswerReader {
public:
    static constexpr size_t LineLimit = 256 * 1024;
    static constexpr size_t HeadLimit = 8u << 20;
    static constexpr size_t HeadLines = 100000;

    enum class Fault {
        None,
        NoAnswer,   // the connection closed before a byte of the answer arrived
        Malformed,  // no HTTP/1.x answer, or broken framing
        CutShort,   // the connection closed before the answer's end
    };

    struct Sink {
        // Each status line (interim 1xx ones too): version "1.0" or "1.1", the code as sent.
        std::function<void(const std::string& version, int status, const std::string& reason)> status;
        // Each header line of the answer's head, folded lines joined.
        std::function<void(const std::string& name, const std::string& value)> header;
        // The final answer's head has ended; its body follows.
        std::function<void()> headEnd;
        std::function<void(const char* data, size_t size)> body;
    };

    explicit AnswerReader(Sink sink) : sink(std::move(sink)) {}

    // Starts over for the answer to a new request (a HEAD's answer has no body).
    void reset(bool headRequest);
    // Takes the next bytes; false once the answer is malformed (see fault()). Bytes after the
    // answer's end are ignored.
    bool feed(const char* data, size_t size);
    // The connection has closed: true when that ends the answer (a body read until close).
    bool closed();
    // The sink asks that no more be read (the caller has what it needs, or has given up).
    void halt() { state = State::Halted; }

    bool complete() const { return state == State::Done; }
    bool inBody() const;
    // The body's announced length; -1 when not known (chunked, or read until close).
    int64_t length() const { return announced; }
    // Body bytes taken off the connection so far (chunk framing not counted).
    uint64_t bodyBytes() const { return taken; }
    Fault fault() const { return why; }
    const std::u16string& faultText() const { return faultMessage; }

private:
    enum class State { StatusLine, Head, LengthBody, ChunkSize, ChunkData, ChunkEnd, Trailer, CloseBody, Done, Failed, Halted };

    bool fail(Fault kind, std::u16string text);
    // The next whole line (without its CR LF) from data at at, or false when it has not all come.
    bool nextLine(const char* data, size_t size, size_t& at, std::string& line);
    bool statusLine(const std::string& line);
    bool headLine(const std::string& line);
    bool flushHeader();
    bool endOfHead();
    bool chunkSizeLine(const std::string& line);

    Sink sink;
    State state = State::StatusLine;
    bool head = false;
    bool interim = false;
    int code = 0;
    std::string pending;  // the part of a line that has come so far
    std::string heldName, heldValue;  // the last header line, held for folded continuations
    bool holding = false;
    size_t headBytes = 0, headLines = 0;
    std::string transferEncoding, contentLength;
    bool lengthConflict = false;
    int64_t announced = -1;
    uint64_t remaining = 0;  // of the body or the current chunk
    uint64_t taken = 0;
    int chunkEndSeen = 0;  // of the CR LF after a chunk's data
    bool anything = false;
    Fault why = Fault::None;
    std::u16string faultMessage;
};

}  // namespace KyHttp

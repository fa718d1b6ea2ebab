// The answer reader on its own: each answer read whole and again one byte at a time gives the
// same head, body and fault, so no framing depends on how the bytes happen to arrive.
#include "KyHttpExchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs literal HTTP answers through the answer reader and checks what comes out. One helper builds
// a fresh reader for each run, feeds it slices of the text and lets the reader's callbacks fill a
// record, which the tests then compare with the expected fault, body and headers. A table covers
// the ways a body can be framed or broken, and a second test covers the size of the head.
struct Read {
    std::string status;
    std::vector<std::string> headers;
    std::string body;
    bool ok = true;
    bool complete = false;
    KyHttp::AnswerReader::Fault fault = KyHttp::AnswerReader::Fault::None;
};

// Feeds the answer in pieces of step bytes (0: whole), then closes the connection when asked.
Read readAnswer(const std::string& answer, size_t step, bool close, bool head = false)
{
    Read r;
    KyHttp::AnswerReader::Sink sink;
    sink.status = [&r](const std::string& version, int code, const std::string& reason) {
        // A new status line drops the headers gathered so far, so after an interim 100 the record
        // holds those of the final answer alone. The body is not cleared, so bytes wrongly
        // delivered for the interim answer would show up in the comparison.
        r.status = version + " " + std::to_string(code) + " " + reason;
        r.headers.clear();
    };
    sink.header = [&r](const std::string& name, const std::string& value) { r.headers.push_back(name + "=" + value); };
    sink.body = [&r](const char* data, size_t size) { r.body.append(data, size); };
    KyHttp::AnswerReader reader(sink);
    reader.reset(head);
    const size_t piece = step == 0 ? answer.size() : step;
    // The first refused piece ends the loop and leaves ok false, so closed() cannot hide the
    // fault. An empty answer makes piece 0, but the loop body never runs then, so it cannot spin.
    for (size_t at = 0; at < answer.size() && r.ok; at += piece)
        r.ok = reader.feed(answer.data() + at, std::min(piece, answer.size() - at));
    // Closing matters only to an unfinished answer: it completes a body that runs until close, and
    // turns one with bytes still owed into a fault.
    if (r.ok && close && !reader.complete()) r.ok = reader.closed();
    r.complete = reader.complete();
    r.fault = reader.fault();
    return r;
}

using Fault = KyHttp::AnswerReader::Fault;

TEST(HttpAnswerReader, FramingIsTheSameHoweverTheBytesArrive)
{
    // The body column holds what was delivered before any fault, hence "ab" for a chunk followed
    // by a bad ending. Chunk sizes are hexadecimal: "00a " means 10 bytes, and 8000000000000000 is
    // 2^63, one more than a signed 64-bit number holds. In the "length" row, feeding the surplus "
    // and more" must still succeed.
    const struct {
        const char* what;
        std::string answer;
        bool close;
        Fault fault;
        std::string body;
    } rows[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", false, Fault::None, "hello"},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n00a \r\n0123456789\r\n0\r\nT: 1\r\n\r\n", false,
         Fault::None, "abc0123456789"},
        {"until close", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nall of it", true, Fault::None, "all of it"},
        {"interim 100 first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, Fault::None, "ok"},
        {"folded header and bare line feeds", "HTTP/1.1 200 OK\nX-A: one\n two\nContent-Length: 1\n\nz", false, Fault::None, "z"},
        {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", false, Fault::None, ""},
        {"broken size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nab\r\n0\r\n\r\n", false, Fault::Malformed, ""},
        {"negative size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nab\r\n", false, Fault::Malformed, ""},
        {"size past 63 bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000000000000000\r\n", false, Fault::Malformed, ""},
        {"no CR LF after data", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", false, Fault::Malformed, "ab"},
        {"cut before last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", true, Fault::CutShort, "ab"},
        {"cut before length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, Fault::CutShort, "abc"},
        {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", false, Fault::Malformed, ""},
        {"length no number", "HTTP/1.1 200 OK\r\nContent-Length: 3x\r\n\r\nabc", false, Fault::Malformed, ""},
        {"unknown transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: br\r\n\r\nabc", false, Fault::Malformed, ""},
        {"no status line", "<html>hello</html>\r\n\r\n", false, Fault::Malformed, ""},
        {"nothing at all", "", true, Fault::NoAnswer, ""},
        {"cut in the head", "HTTP/1.1 200 OK\r\nContent-Le", true, Fault::CutShort, ""},
    };
    for (const auto& row : rows) {
        // Pieces of 3 put the cuts at varying places, such as between a CR and its LF.
        for (size_t step : {size_t{0}, size_t{1}, size_t{3}}) {
            SCOPED_TRACE(std::string(row.what) + ", pieces of " + std::to_string(step));
            const Read r = readAnswer(row.answer, step, row.close);
            EXPECT_EQ(r.fault, row.fault);
            EXPECT_EQ(r.ok, row.fault == Fault::None);
            EXPECT_EQ(r.complete, row.fault == Fault::None);
            EXPECT_EQ(r.body, row.body);
        }
    }
    // The continuation line is joined to the value with a single space, and must not be reported
    // as a header of its own.
    const Read folded = readAnswer("HTTP/1.1 200 OK\nX-A: one\n two\nContent-Length: 1\n\nz", 1, false);
    EXPECT_EQ(folded.status, "1.1 200 OK");
    EXPECT_EQ(folded.headers, (std::vector<std::string>{"X-A=one two", "Content-Length=1"}));
    // Completes at the blank line although 9 bytes are announced and the connection stays open.
    EXPECT_TRUE(readAnswer("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", 0, false, true).complete) << "a HEAD's answer has no body";
}

TEST(HttpAnswerReader, TheHeadIsBounded)
{
    const std::string longLine = "HTTP/1.1 200 OK\r\nX-Long: " + std::string(KyHttp::AnswerReader::LineLimit, 'a') + "\r\n\r\n";
    EXPECT_EQ(readAnswer(longLine, 4096, false).fault, Fault::Malformed);
    std::string many = "HTTP/1.1 200 OK\r\n";
    while (many.size() <= KyHttp::AnswerReader::HeadLimit) many += "Set-Cookie: " + std::string(200, 'c') + "\r\n";
    // Here the total passes the limit through many lines of 214 bytes each, not through a single
    // long one.
    EXPECT_EQ(readAnswer(many + "\r\n", 65536, false).fault, Fault::Malformed);
    std::string cookies = "HTTP/1.1 200 OK\r\n";
    // These lines add up to 103,890 bytes, which must fit within the head limit. The expected 5001
    // headers are the cookies plus Content-Length, with repeated names kept apart.
    for (int i = 0; i < 5000; ++i) cookies += "Set-Cookie: c" + std::to_string(i) + "=v\r\n";
    const Read fine = readAnswer(cookies + "Content-Length: 2\r\n\r\nok", 65536, false);
    EXPECT_TRUE(fine.complete);
    EXPECT_EQ(fine.headers.size(), 5001u);
}

}  // namespace

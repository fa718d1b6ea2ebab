// KyHttp::AnswerReader: the HTTP/1.x answer, read as it arrives.
#include "KyHttpExchange.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace KyHttp {

namespace {

// Opening of the reasons given with Fault::Malformed; the caller of fail() appends what exactly
// was wrong.
const std::u16string Malformed = u"The server's answer is malformed: ";

// Changes ASCII letters only and does not ask the locale, so bytes above 0x7f compare as they are.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    // Equal only when both texts end together: a name that merely starts with b is no match.
    return i == a.size() && !b[i];
}

std::string trimmed(const std::string& text)
{
    // Only blanks and tabs at the two ends go; a text made of nothing else leaves from == to and
    // gives the empty text.
    size_t from = 0, to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
    return text.substr(from, to - from);
}

// Bytes of the answer shown in a reason: printable ASCII, the rest as \xNN, at most 40 of them.
std::u16string shown(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::u16string out;
    for (size_t i = 0; i < bytes.size() && i < 40; ++i) {
        // Without the cast a byte above 0x7f could be negative where char is signed, and c >> 4
        // would index before digits.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The quote is escaped as well, because callers put the result between quotes. Byte 0xE9
        // comes out as \xE9: 14 picks 'E', 9 picks '9'.
        if (c >= 0x20 && c < 0x7f && c != '"') {
            out += static_cast<char16_t>(c);
        } else {
            out += u"\\x";
            out += static_cast<char16_t>(digits[c >> 4]);
            out += static_cast<char16_t>(digits[c & 15]);
        }
    }
    if (bytes.size() > 40) out += u"...";
    return out;
}

std::u16string number(uint64_t n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Puts the reader back to the start of an answer; the sink stays as set. headRequest must be given
// here because the answer to a HEAD may carry a Content-Length although no body follows, which the
// answer itself does not tell.
void AnswerReader::reset(bool headRequest)
{
    state = State::StatusLine;
    head = headRequest;
    interim = false;
    code = 0;
    pending.clear();
    heldName.clear();
    heldValue.clear();
    holding = false;
    headBytes = headLines = 0;
    transferEncoding.clear();
    contentLength.clear();
    lengthConflict = false;
    // -1 stands for no length known; 0 would be an announced empty body.
    announced = -1;
    remaining = taken = 0;
    chunkEndSeen = 0;
    anything = false;
    why = Fault::None;
    faultMessage.clear();
}

// True from the end of the head until the answer is whole, so also between chunks and in the
// trailer, where no body byte may be on its way.
bool AnswerReader::inBody() const
{
    switch (state) {
        case State::LengthBody:
        case State::ChunkSize:
        case State::ChunkData:
        case State::ChunkEnd:
        case State::Trailer:
        case State::CloseBody:
            return true;
        default:
            return false;
    }
}

// Ends the reading for good: feed() and closed() answer false from here until reset(). It returns
// false so that a caller can fail and return in one statement.
bool AnswerReader::fail(Fault kind, std::u16string text)
{
    state = State::Failed;
    why = kind;
    faultMessage = std::move(text);
    return false;
}

// Gathers one line across as many calls as it takes. After "HTTP/1.1 2" it returns false with ten
// bytes in pending; "00 OK\r\n" then completes "HTTP/1.1 200 OK". False also means a line that is
// too long, so callers must look at state to tell the two apart.
bool AnswerReader::nextLine(const char* data, size_t size, size_t& at, std::string& line)
{
    const char* from = data + at;
    const char* end = static_cast<const char*>(std::memchr(from, '\n', size - at));
    const size_t piece = end ? static_cast<size_t>(end - from) : size - at;
    // Tested before appending, so pending stays within LineLimit even when a line end never comes.
    if (pending.size() + piece > LineLimit) {
        fail(Fault::Malformed, Malformed + u"a line of its header is longer than " + number(LineLimit / 1024) + u" kB");
        return false;
    }
    pending.append(from, piece);
    if (!end) {
        at = size;
        return false;
    }
    // The line feed is consumed but is not part of piece, hence the extra one.
    at += piece + 1;
    // The CR is taken off the joined line, since CR and LF can arrive in different calls. A line
    // ended by LF alone is accepted too.
    if (!pending.empty() && pending.back() == '\r') pending.pop_back();
    line.swap(pending);
    // After the swap pending holds the caller's previous line, which must not run into the next
    // one.
    pending.clear();
    return true;
}

// Drives the state machine over one piece of input, cut at any byte. For "5\r\nhello\r\n0\r\n\r\n"
// the states run ChunkSize, ChunkData, ChunkEnd, ChunkSize, Trailer, Done. False means failed; a
// halted or finished reader answers true and ignores what is left.
bool AnswerReader::feed(const char* data, size_t size)
{
    // Lets closed() tell a server that sent nothing from one that stopped midway.
    if (size > 0) anything = true;
    size_t at = 0;
    std::string line;
    while (at < size) {
        switch (state) {
            case State::Done:
            case State::Halted:
                return true;
            case State::Failed:
                return false;
            case State::StatusLine:
            case State::Head:
            case State::Trailer: {
                const size_t start = at;
                const bool whole = nextLine(data, size, at, line);
                if (state == State::Failed) return false;
                // Counts raw bytes, line ends included, over blank lines, interim answers, the
                // head and the trailer together. Only reset() clears the sum, so an endless run of
                // interim answers meets the limit as well.
                headBytes += at - start;
                if (headBytes > HeadLimit)
                    return fail(Fault::Malformed, Malformed + u"its header is larger than " + number(HeadLimit >> 20) + u" MB");
                if (!whole) break;
                if (++headLines > HeadLines)
                    return fail(Fault::Malformed, Malformed + u"its header has more than " + number(HeadLines) + u" lines");
                if (state == State::StatusLine) {
                    if (!statusLine(line)) return false;
                } else if (state == State::Head) {
                    // False only on a failure. When the sink halts, headLine() returns true and
                    // the next pass of the loop stops at Halted.
                    if (!headLine(line)) return false;
                } else if (line.empty()) {
                    // Trailer lines before the blank one are read and dropped; they do not reach
                    // sink.header.
                    state = State::Done;  // the trailer's end: the whole answer is in
                }
                break;
            }
            case State::ChunkSize: {
                // Size lines are left out of headBytes and headLines: a long body has one for each
                // chunk and would use up the limits of the head.
                const bool whole = nextLine(data, size, at, line);
                if (state == State::Failed) return false;
                if (!whole) {
                    // A size line never needs more than a few dozen bytes (extensions aside).
                    if (pending.size() > 4096)
                        return fail(Fault::Malformed, Malformed + u"a broken chunk size \"" + shown(pending) + u"\"");
                    break;
                }
                if (!chunkSizeLine(line)) return false;
                break;
            }
            case State::LengthBody:
            case State::ChunkData:
            case State::CloseBody: {
                size_t piece = size - at;
                // Never takes bytes past the body or chunk: with 5 remaining and 12 at hand, 5 are
                // taken and 7 stay for the next state.
                if (state != State::CloseBody) piece = static_cast<size_t>(std::min<uint64_t>(piece, remaining));
                taken += piece;
                const char* bytes = data + at;
                at += piece;
                if (state != State::CloseBody) remaining -= piece;
                if (state == State::LengthBody && remaining == 0) state = State::Done;
                if (state == State::ChunkData && remaining == 0) {
                    state = State::ChunkEnd;
                    chunkEndSeen = 0;
                }
                // Called last, when state and counters are already up to date, so that a halt from
                // inside the sink is not overwritten.
                if (piece > 0 && sink.body) sink.body(bytes, piece);
                break;
            }
            case State::ChunkEnd: {
                // CR and LF are checked one byte at a time, with chunkEndSeen keeping the place
                // when they arrive in separate calls. Unlike in header lines, a lone LF is
                // refused.
                const char expected = chunkEndSeen == 0 ? '\r' : '\n';
                if (data[at] != expected)
                    return fail(Fault::Malformed, Malformed + u"a chunk's data is not followed by a line end");
                ++at;
                if (++chunkEndSeen == 2) state = State::ChunkSize;
                break;
            }
        }
    }
    return state != State::Failed;
}

bool AnswerReader::statusLine(const std::string& line)
{
    // Blank lines before the status line are tolerated (a server's stray CR LF after a body).
    if (line.empty() && !interim) return true;
    // The size test stands before line[7] and line[8] are read, so a short line fails without
    // reading past its end.
    if (line.compare(0, 7, "HTTP/1.") != 0 || line.size() < 9 || line[7] < '0' || line[7] > '9' || line[8] != ' ')
        return fail(Fault::Malformed, Malformed + u"it does not begin with an HTTP/1.x status line: \"" + shown(line) + u"\"");
    size_t at = 9;
    int status = 0, digits = 0;
    // Stops after three digits; in "2000" the fourth is then found where a blank must be, and the
    // line is refused. "HTTP/1.1 200" without a reason passes.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 3) {
        status = status * 10 + (line[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0 || (at < line.size() && line[at] != ' '))
        return fail(Fault::Malformed, Malformed + u"its status line has no status: \"" + shown(line) + u"\"");
    const std::string reason = at < line.size() ? trimmed(line.substr(at + 1)) : std::string();
    code = status;
    // Stays set until this head ends, so that flushHeader() keeps its framing headers away from
    // the real answer's.
    interim = status >= 100 && status <= 199;
    state = State::Head;
    if (sink.status) sink.status(line.substr(5, 3), status, reason);
    return true;
}

// A header is reported one line late, because a folded line may still add to its value; the next
// header or the blank line releases it. False means that the sink halted, which is no failure.
bool AnswerReader::flushHeader()
{
    if (!holding) return true;
    holding = false;
    const std::string value = trimmed(heldValue);
    if (!interim) {
        if (sameNoCase(heldName, "Transfer-Encoding")) {
            // Repeated headers become one list, which endOfHead() reads as if it had come in one
            // line.
            transferEncoding += transferEncoding.empty() ? value : ", " + value;
        } else if (sameNoCase(heldName, "Content-Length")) {
            // Repeated (in one line or several) it must say the same each time.
            size_t from = 0;
            // "5, 5" gives 5 twice and passes; "5, 6" sets the conflict, which endOfHead()
            // reports. The items are compared as text, so "05" and "5" differ.
            while (from <= value.size()) {
                const size_t comma = std::min(value.find(',', from), value.size());
                const std::string one = trimmed(value.substr(from, comma - from));
                if (contentLength.empty())
                    contentLength = one;
                else if (one != contentLength)
                    lengthConflict = true;
                from = comma + 1;
            }
        }
    }
    if (sink.header) sink.header(heldName, value);
    return state != State::Halted;
}

bool AnswerReader::headLine(const std::string& line)
{
    if (line.empty()) {
        if (!flushHeader()) return true;
        if (interim) {
            // An interim answer (100 Continue and the like): the real one follows.
            state = State::StatusLine;
            interim = false;
            transferEncoding.clear();
            contentLength.clear();
            lengthConflict = false;
            return true;
        }
        return endOfHead();
    }
    if ((line[0] == ' ' || line[0] == '\t') && holding) {
        heldValue += ' ' + trimmed(line);  // a folded line continues the one before
        return true;
    }
    if (!flushHeader()) return true;
    // Only the first colon divides, so "X: a:b" keeps "a:b" as its value.
    const size_t colon = line.find(':');
    // A line that is no header (no name before a colon) is left out, as browsers do.
    if (colon == std::string::npos || colon == 0) return true;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name.empty()) return true;
    heldName = std::move(name);
    heldValue = line.substr(colon + 1);
    holding = true;
    return true;
}

// Chooses how the body ends: a transfer coding outranks Content-Length, and with neither the body
// runs until the connection closes.
bool AnswerReader::endOfHead()
{
    // The framing first, so that the sink may ask for length().
    bool chunked = false, untilClose = false;
    if (!transferEncoding.empty()) {
        // Only chunked is asked for (no TE header goes out); a server that frames the body
        // otherwise sends something the client cannot read whole.
        int chunks = 0;
        size_t from = 0;
        while (from <= transferEncoding.size()) {
            const size_t comma = std::min(transferEncoding.find(',', from), transferEncoding.size());
            std::string one = trimmed(transferEncoding.substr(from, comma - from));
            std::transform(one.begin(), one.end(), one.begin(), lower);
            from = comma + 1;
            if (one.empty() || one == "identity") continue;
            // "gzip, chunked" and a second "chunked" are refused; "identity" alone leaves chunks
            // at 0, and the body then runs until the close.
            if (one != "chunked" || ++chunks > 1)
                return fail(Fault::Malformed, Malformed + u"it uses a transfer coding the client does not read: \""
                                                  + shown(transferEncoding) + u"\"");
        }
        chunked = chunks == 1;
        untilClose = !chunked;
    } else if (!contentLength.empty() || lengthConflict) {
        if (lengthConflict) return fail(Fault::Malformed, Malformed + u"it gives different Content-Length values");
        uint64_t value = 0;
        for (char c : contentLength) {
            // Checked before multiplying: the largest value let through is 922337203685477579, and
            // ten times that plus 9 still fits int64_t.
            if (c < '0' || c > '9' || value > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - 9) / 10)
                return fail(Fault::Malformed, Malformed + u"its Content-Length \"" + shown(contentLength) + u"\" is no length");
            value = value * 10 + static_cast<uint64_t>(c - '0');
        }
        announced = static_cast<int64_t>(value);
    } else {
        untilClose = true;
    }
    // These answers have no body whatever their headers say. The framing above is still checked,
    // so a bad Content-Length fails here too.
    const bool noBody = head || code == 204 || code == 304;
    if (noBody) {
        announced = -1;
        state = State::Done;
    } else if (chunked) {
        announced = -1;
        state = State::ChunkSize;
    } else if (untilClose) {
        state = State::CloseBody;
    } else {
        remaining = static_cast<uint64_t>(announced);
        // An empty body is done at once; waiting in LengthBody for bytes that never come would
        // make closed() call it cut short.
        state = remaining == 0 ? State::Done : State::LengthBody;
    }
    const State framed = state;
    if (sink.headEnd) sink.headEnd();
    // The sink may have halted; otherwise the framing stands.
    if (state == State::Halted || state == State::Failed) return state != State::Failed;
    state = framed;
    return true;
}

// Reads the hexadecimal size and ignores an extension after ';': "1A;x=1" gives 1 * 16 + 10 = 26.
bool AnswerReader::chunkSizeLine(const std::string& line)
{
    size_t at = 0;
    uint64_t size = 0;
    constexpr uint64_t Largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    while (at < line.size()) {
        const char c = lower(line[at]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        // Tested before the shift, so that adding one more digit cannot exceed the int64_t
        // maximum.
        if (size > (Largest >> 4))
            return fail(Fault::Malformed, Malformed + u"a chunk size too large to be one: \"" + shown(line) + u"\"");
        size = (size << 4) | static_cast<uint64_t>(digit);
        ++at;
    }
    size_t rest = at;
    while (rest < line.size() && (line[rest] == ' ' || line[rest] == '\t')) ++rest;
    if (at == 0 || (rest < line.size() && line[rest] != ';'))
        return fail(Fault::Malformed, Malformed + u"a broken chunk size \"" + shown(line) + u"\"");
    // The last chunk has neither data nor a line end of its own, so the trailer follows directly.
    if (size == 0) {
        state = State::Trailer;
        return true;
    }
    remaining = size;
    state = State::ChunkData;
    return true;
}

// To be called when the connection has ended; decides whether what arrived is a whole answer.
bool AnswerReader::closed()
{
    switch (state) {
        case State::Done:
        case State::Halted:
            return true;
        case State::Failed:
            return false;
        // The one framing in which the close itself marks the end of the body.
        case State::CloseBody:
            state = State::Done;
            return true;
        // Also reached after an interim answer with nothing behind it; anything is then true and
        // the answer counts as cut short.
        case State::StatusLine:
            if (!anything)
                return fail(Fault::NoAnswer, u"The server closed the connection without answering");
            return fail(Fault::CutShort, u"The answer was cut short: the connection closed in its status line");
        case State::Head:
            return fail(Fault::CutShort, u"The answer was cut short: the connection closed in its header");
        case State::LengthBody:
            return fail(Fault::CutShort, u"The answer was cut short: the connection closed after " + number(taken) + u" of "
                                             + number(static_cast<uint64_t>(announced)) + u" bytes");
        // The chunked states: until the blank line after the trailer has come, the answer is not
        // whole.
        default:
            return fail(Fault::CutShort, u"The answer was cut short: the connection closed before the last chunk of its body");
    }
}

}  // namespace KyHttp

// The FastCGI record layer: cutting records out of a buffer that fills in pieces, name-value pairs,
// and the bytes written for data and end-request records.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FastCGITestSupport.h"
#include "KyFastCGI.h"
#include "KySocket.h"

using namespace KyFastCGI;

namespace {

// Builds the eight header bytes by hand, so the parser is tested against bytes it did not write
// itself. Id and length go high byte first: id 258 becomes 01 02. The length must fit 16 bits, as
// higher bits are cut off; the eighth byte stays zero.
std::string header(int type, int id, size_t length, int padding = 0, int version = 1)
{
    std::string h(8, '\0');
    h[0] = static_cast<char>(version);
    h[1] = static_cast<char>(type);
    h[2] = static_cast<char>((id >> 8) & 0xFF);
    h[3] = static_cast<char>(id & 0xFF);
    h[4] = static_cast<char>((length >> 8) & 0xFF);
    h[5] = static_cast<char>(length & 0xFF);
    h[6] = static_cast<char>(padding);
    return h;
}

// The length in the header counts the content without the padding. Padding is filled with 0x55
// instead of zero, so that padding taken for content shows up in a comparison.
std::string record(int type, int id, const std::string& content, int padding = 0)
{
    return header(type, id, content.size(), padding) + content + std::string(padding, '\x55');
}

void append(KyMemoryStream& buffer, const std::string& bytes)
{
    // New bytes have to follow those still waiting, wherever the last call left the stream
    // position.
    buffer.Seek(buffer.Size());
    buffer.Write(bytes.data(), bytes.size());
}

std::string contents(const KyMemoryStream& buffer)
{
    return std::string(buffer.Memory(), buffer.Size());
}

// An empty record has a null content pointer, so the string is built from the pointer only when
// there is a length.
std::string contentOf(const Record* r)
{
    return r->contentLength ? std::string(reinterpret_cast<const char*>(r->content), r->contentLength) : std::string();
}

// A connected pair: the test writes on `ours` and reads everything the peer end received.
class Pair {
public:
    // A failed EXPECT does not stop the constructor, and the descriptors then keep their initial
    // -1.
    Pair() { EXPECT_TRUE(KySocket::makePair(fds)); }
    ~Pair()
    {
        KySocket::closeSocket(fds[0]);
        KySocket::closeSocket(fds[1]);
    }
    int ours() const { return fds[0]; }
    int theirs() const { return fds[1]; }
    // Ends our side and reads all that arrived at theirs (read on a thread, so large writes don't block).
    template <typename Writer>
    std::string capture(Writer write)
    {
        std::string got;
        // The reader takes bytes while the writer is still running. A record of 65535 bytes may
        // not fit the socket's buffer, and a blocking write on the same thread could then wait
        // forever.
        std::thread reader([&] {
            char piece[65536];
            for (;;) {
                const long long n = KySocket::readSome(fds[1], piece, sizeof piece);
                // Zero is the end of the stream and a negative result an error; both end the
                // reading.
                if (n <= 0)
                    break;
                got.append(piece, static_cast<size_t>(n));
            }
        });
        write(fds[0]);
        // The reader's loop ends when it sees the end of the stream, so without this the join
        // below would not return. It also means that a pair serves for one capture.
        KySocket::shutdownWrite(fds[0]);
        // The reader thread fills the string, so it may be returned only after the join.
        reader.join();
        return got;
    }

private:
    int fds[2] = {-1, -1};
};

// A value without a string gives empty text, so undefined and empty look the same here. Tests that
// care about the difference check getDataType as well.
std::u16string textOf(const VarStore& v)
{
    const StrStore* s = v.getValueString2_Ptr();
    return s ? std::u16string(s->c_str(), s->length) : std::u16string();
}

}  // namespace

TEST(FastCGIRecords, EmptyRecordOfEightBytesLeavesAnEmptyBuffer)
{
    KyMemoryStream buffer;
    append(buffer, header(FCGI_STDIN, 1, 0));
    PointerArrayManagerT<Record> records(true);
    // Starting from 99 shows that the call sets the status to 0 and doesn't just leave it alone.
    unsigned int status = 99;
    EXPECT_TRUE(getRecordsFromStream(records, buffer, &status));
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.at(0)->type, FCGI_STDIN);
    EXPECT_EQ(records.at(0)->requestId, 1u);
    EXPECT_EQ(records.at(0)->contentLength, 0u);
    EXPECT_EQ(records.at(0)->content, nullptr);
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST(FastCGIRecords, ShortBufferWaitsUnchanged)
{
    // Zero to seven bytes are all short of the eight-byte header. An empty buffer counts too: it
    // is reported as incomplete, whereas a buffer emptied by taking out whole records gives status
    // 0.
    for (size_t n = 0; n <= 7; ++n) {
        KyMemoryStream buffer;
        append(buffer, header(FCGI_PARAMS, 1, 0).substr(0, n));
        PointerArrayManagerT<Record> records(true);
        unsigned int status = 0;
        EXPECT_TRUE(getRecordsFromStream(records, buffer, &status));
        EXPECT_EQ(status, StatusIncomplete) << n;
        EXPECT_EQ(records.size(), 0u);
        EXPECT_EQ(buffer.Size(), n);
    }
}

TEST(FastCGIRecords, RecordSplitOverTwoReadsComesOutWhole)
{
    // The first record is 8 + 3 + 5 = 16 bytes and the second 8 + 300 = 308. Id 258 needs both id
    // bytes, so a swapped byte order would give 513.
    const std::string first = record(FCGI_PARAMS, 258, "abc", 5);
    const std::string second = record(FCGI_STDIN, 258, std::string(300, 'x'));
    const std::string stream = first + second;
    // Every place the stream can be cut: the first call takes what is whole, the second the rest.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        KyMemoryStream buffer;
        PointerArrayManagerT<Record> records(true);
        append(buffer, stream.substr(0, cut));
        unsigned int status = 0;
        ASSERT_TRUE(getRecordsFromStream(records, buffer, &status));
        // A record is whole only with its padding: a cut at 11 to 15 has all of "abc" but gives no
        // record yet.
        const size_t whole = cut >= first.size() ? 1 : 0;
        EXPECT_EQ(records.size(), whole) << cut;
        // Only the cut at 16 falls between the records and leaves nothing waiting. At 17, one
        // record comes out and one byte of the second header stays.
        EXPECT_EQ(status, cut == first.size() ? 0u : StatusIncomplete) << cut;
        EXPECT_EQ(contents(buffer), stream.substr(whole ? first.size() : 0, cut - (whole ? first.size() : 0)));
        append(buffer, stream.substr(cut));
        // The second call adds to the same list, so the count below covers both calls.
        ASSERT_TRUE(getRecordsFromStream(records, buffer, &status));
        EXPECT_EQ(status, 0u);
        ASSERT_EQ(records.size(), 2u) << cut;
        EXPECT_EQ(contentOf(records.at(0)), "abc");   // padding dropped
        EXPECT_EQ(records.at(0)->requestId, 258u);
        EXPECT_EQ(contentOf(records.at(1)), std::string(300, 'x'));
        EXPECT_EQ(buffer.Size(), 0u);
    }
}

TEST(FastCGIRecords, RandomPiecesGiveTheSameRecords)
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string stream;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        std::string content(random() % 2000, static_cast<char>('a' + i % 26));
        // Every seventh record, starting with the first, gets the largest content a 16-bit length
        // can state.
        if (i % 7 == 0)
            content.assign(65535, 'M');
        expected.push_back(content);
        stream += record(FCGI_STDIN, i + 1, content, static_cast<int>(random() % 256));
    }
    KyMemoryStream buffer;
    PointerArrayManagerT<Record> records(true);
    size_t at = 0;
    while (at < stream.size()) {
        // Pieces are 1 to 70000 bytes. The largest record is 8 + 65535 + 255 = 65798 bytes, so a
        // piece can end inside a record or hold several.
        const size_t n = std::min<size_t>(stream.size() - at, 1 + random() % 70000);
        append(buffer, stream.substr(at, n));
        at += n;
        unsigned int status = 0;
        ASSERT_TRUE(getRecordsFromStream(records, buffer, &status));
        // What stays is never more than one record with its padding.
        EXPECT_LE(buffer.Size(), 8u + 65535u + 255u);
    }
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Ids were given out as i + 1, so this also checks that the order of the stream is kept.
        EXPECT_EQ(records.at(i)->requestId, i + 1);
        EXPECT_EQ(contentOf(records.at(i)), expected[i]) << i;
    }
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST(FastCGIRecords, OtherVersionStopsAndKeepsTheRecordsBefore)
{
    const std::string good = record(FCGI_PARAMS, 1, "ab");
    // The first bad input is a valid record with its version byte changed to 2; in the second, the
    // letter G stands where the version is expected.
    for (const std::string& bad : {record(FCGI_PARAMS, 1, "cd").replace(0, 1, "\x02"), std::string("GET / HTTP/1.1\r\n")}) {
        KyMemoryStream buffer;
        append(buffer, good + bad);
        PointerArrayManagerT<Record> records(true);
        unsigned int status = 0;
        EXPECT_FALSE(getRecordsFromStream(records, buffer, &status));
        EXPECT_TRUE(status & StatusBadVersion);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(contentOf(records.at(0)), "ab");
        // On a refusal the buffer keeps its bytes, including those of the good record that is
        // already in the list.
        EXPECT_EQ(buffer.Size(), good.size() + bad.size());
    }
}

TEST(FastCGIRecords, NameValueLengthForms)
{
    // One encoded pair and the outcome wanted for it; the texts are compared only when ok is true.
    struct Case {
        std::string bytes;
        bool ok;
        std::u16string name, value;
    };
    const std::string name200(200, 'N');
    // A length below 128 takes one byte. A longer one takes four, high byte first, with the top
    // bit of the first set: 80 00 00 C8 is 200. Where bytes contain zeros, the string gets an
    // explicit size, since it would otherwise end at the first zero.
    const std::vector<Case> cases = {
        {fcgitest::pair("QXEJOBTYPE", "9"), true, u"QXEJOBTYPE", u"9"},
        // A name length of 200 in four bytes.
        {std::string("\x80\x00\x00\xC8\x01", 5) + name200 + "v", true, std::u16string(200, u'N'), u"v"},
        // Four-byte form for a short length is still read.
        {std::string("\x80\x00\x00\x03\x00", 5) + "abc", true, u"abc", u""},
        {fcgitest::pair("", "x"), true, u"", u"x"},
        {fcgitest::pair("HTTP_X", "\xC3\xA9t\xC3\xA9"), true, u"HTTP_X", u"\u00E9t\u00E9"},
        // Value length runs past the end.
        {std::string("\x04\x05", 2) + "NAMEabcd", false, u"", u""},
        // Name length runs past the end.
        {std::string("\x09\x00", 2) + "NAME", false, u"", u""},
        // Lengths cut off.
        {std::string("\x80\x00", 2), false, u"", u""},
        {std::string("\x04", 1), false, u"", u""},
        // Largest lengths: refused before anything is allocated.
        {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) + "abc", false, u"", u""},
    };
    for (const Case& c : cases) {
        const char* cursor = c.bytes.data();
        const char* end = cursor + c.bytes.size();
        VarStore name, value;
        const bool ok = getNameValue(cursor, end, name, value);
        EXPECT_EQ(ok, c.ok) << c.bytes;
        if (ok) {
            EXPECT_EQ(textOf(name), c.name);
            EXPECT_EQ(textOf(value), c.value);
            // An empty name or value must come back as undefined, not as an empty string; textOf
            // can't tell these apart.
            EXPECT_EQ(name.getDataType() == VarStore::DATATYPE_UNDEFINED, c.name.empty());
            EXPECT_EQ(value.getDataType() == VarStore::DATATYPE_UNDEFINED, c.value.empty());
            // Each good case holds exactly one pair, so the cursor must stop at its end, ready for
            // a next pair.
            EXPECT_EQ(cursor, end);
        }
    }
    // At the end: false.
    const char* cursor = nullptr;
    // Two null pointers are an empty range, which is what an empty record's content gives.
    const char* end = nullptr;
    VarStore name, value;
    EXPECT_FALSE(getNameValue(cursor, end, name, value));
}

TEST(FastCGIRecords, SaveParamsCollectsUntilTheEmptyRecord)
{
    RequestBase request(3, true);
    Record part;
    part.type = FCGI_PARAMS;
    part.content = new unsigned char[2]{'a', 'b'};
    part.contentLength = 2;
    // A default record has no content and so serves as the empty one that ends the parameters.
    Record empty;
    // The empty record completes the request even when nothing was collected before it.
    request.saveParams(empty);
    EXPECT_EQ(request.paramsComplete, 1);
    // Content arriving after completion reopens the collection: the flag goes back to 0 until the
    // next empty record.
    request.saveParams(part);
    EXPECT_EQ(request.paramsComplete, 0);
    request.saveParams(part);
    ASSERT_NE(request.params, nullptr);
    // The same record was saved twice, so "abab" shows that content is appended and that saving
    // leaves the record usable.
    EXPECT_EQ(std::string(request.params->Memory(), request.params->Size()), "abab");
    request.saveParams(empty);
    EXPECT_EQ(request.paramsComplete, 1);
}

TEST(FastCGIRecords, SendDataSplitsAt65535)
{
    struct Case {
        size_t length;
        std::vector<size_t> records;
    };
    // Zero bytes still give one record, an empty one. 65536 is one byte too many for a single
    // record and splits into 65535 and 1; 2 * 65535 + 7 gives two full records and one of 7.
    for (const Case& c : {Case{0, {0}}, Case{1, {1}}, Case{65535, {65535}}, Case{65536, {65535, 1}},
                          Case{2 * 65535 + 7, {65535, 65535, 7}}}) {
        std::string data(c.length, '\0');
        // Neighbouring bytes differ by 31 and the pattern repeats after 256 bytes, so a chunk that
        // starts one byte off is noticed, which equal bytes would not show.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 31);
        Pair pair;
        const std::string got = pair.capture(
            [&](int fd) { EXPECT_TRUE(sendData(fd, 258, FCGI_STDOUT, c.length ? data.data() : nullptr, c.length)); });
        std::string expected;
        size_t at = 0;
        for (size_t n : c.records) {
            expected += header(FCGI_STDOUT, 258, n) + data.substr(at, n);
            at += n;
        }
        EXPECT_EQ(got.size(), expected.size()) << c.length;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, which can
        // exceed 131000 bytes.
        EXPECT_TRUE(got == expected) << c.length;
    }
}

TEST(FastCGIRecords, AppendedRecordsAreTheBytesSendDataWrites)
{
    for (size_t length : {size_t(0), size_t(5), size_t(65535), size_t(2 * 65535 + 7)}) {
        const std::string data(length, 'd');
        Pair pair;
        const std::string sent = pair.capture(
            [&](int fd) { EXPECT_TRUE(sendData(fd, 300, FCGI_STDIN, length ? data.data() : nullptr, length)); });
        // Text already in the string shows that the records are added behind it and don't replace
        // it.
        std::string appended = "before";
        appendRecords(appended, 300, FCGI_STDIN, length ? data.data() : nullptr, length);
        EXPECT_TRUE(appended == "before" + sent) << length;
    }
}

TEST(FastCGIRecords, WalkingRecordsLeavesTheBufferAndStopsAtAnIncompleteOne)
{
    KyMemoryStream buffer;
    const std::string first = record(FCGI_STDOUT, 1, "abc", 3), second = record(FCGI_ABORT_REQUEST, 2, "");
    // The last record is cut to 12 bytes: a full header, but only four of its nine content bytes.
    append(buffer, first + second + record(FCGI_STDERR, 3, "cut short").substr(0, 12));
    std::vector<std::string> seen;
    const uint64_t walked = walkRecords(buffer, [&](int type, uint32_t id, uint64_t length) {
        seen.push_back(std::to_string(type) + "/" + std::to_string(id) + "/" + std::to_string(length));
        return true;
    });
    // The result counts the bytes of the whole records visited, padding included: 14 + 8 = 22. The
    // visitor itself is given the content length, so the first record is seen as 3, not 6.
    EXPECT_EQ(walked, first.size() + second.size());
    EXPECT_EQ(seen, (std::vector<std::string>{"6/1/3", "2/2/0"}));
    // All 22 + 12 = 34 bytes are still there, as walking takes nothing out.
    EXPECT_EQ(buffer.Size(), first.size() + second.size() + 12);
    // A visitor that stops: the records before it count.
    EXPECT_EQ(walkRecords(buffer, [](int type, uint32_t, uint64_t) { return type != FCGI_ABORT_REQUEST; }), first.size());
    EXPECT_TRUE(containsRecord(buffer, FCGI_ABORT_REQUEST, 2));
    // Type and id must both match: id 1 is in the buffer, but with another type.
    EXPECT_FALSE(containsRecord(buffer, FCGI_ABORT_REQUEST, 1));
    // The header of this record is complete, yet it doesn't count while its content is cut off.
    EXPECT_FALSE(containsRecord(buffer, FCGI_STDERR, 3));
    // Another version ends the walk.
    KyMemoryStream other;
    // The second record gets version 2 in place of its first byte, so the walk ends after the
    // first 14 bytes.
    append(other, first + std::string("\x02") + second.substr(1));
    EXPECT_EQ(walkRecords(other, [](int, uint32_t, uint64_t) { return true; }), first.size());
    EXPECT_FALSE(containsRecord(other, FCGI_ABORT_REQUEST, 2));
}

TEST(FastCGIRecords, ManagementAnswers)
{
    EXPECT_EQ(encodeNameValue("FCGI_MAX_CONNS", "8"), fcgitest::pair("FCGI_MAX_CONNS", "8"));
    // 130 is above 127, so this name needs the four-byte length, while the pair before it uses one
    // byte for each length.
    EXPECT_EQ(encodeNameValue(std::string(130, 'n'), ""), fcgitest::pair(std::string(130, 'n'), ""));
    Pair pair;
    const std::string got = pair.capture([](int fd) { EXPECT_TRUE(sendUnknownType(fd, 200)); });
    // The type that was not known, 200 or C8, is the first of eight content bytes, and the record
    // goes out under request id 0.
    EXPECT_EQ(got, record(FCGI_UNKNOWN_TYPE, 0, std::string("\xC8\0\0\0\0\0\0\0", 8)));
}

TEST(FastCGIRecords, EndRequestBytesForId258)
{
    for (int status : {FCGI_REQUEST_COMPLETE, FCGI_UNKNOWN_ROLE}) {
        Pair pair;
        const std::string got = pair.capture([&](int fd) { EXPECT_TRUE(sendEndRequest(fd, 258, status)); });
        // The header is version 1, type 3, id 01 02, content length 8 and no padding. The content
        // is a four-byte application status of 0, the protocol status under test and three zero
        // bytes.
        const std::string expected = std::string("\x01\x03\x01\x02\x00\x08\x00\x00", 8) +
                                     std::string("\x00\x00\x00\x00", 4) + static_cast<char>(status) +
                                     std::string("\x00\x00\x00", 3);
        EXPECT_EQ(got, expected);
    }
}

TEST(FastCGIRecords, Utf8TextsAndNullEndTheStream)
{
    Pair pair;
    const std::string got = pair.capture([](int fd) {
        // The length counts UTF-8 bytes, not characters: these five characters become six bytes.
        EXPECT_TRUE(sendData_UTF8(fd, 1, FCGI_STDERR, u"caf\u00E9\n"));
        // A null text writes a bare header of length 0, which marks the end of the stream. The
        // cast chooses the char16_t overload, as a plain nullptr fits both.
        EXPECT_TRUE(sendData_UTF8(fd, 1, FCGI_STDERR, static_cast<const char16_t*>(nullptr)));
        EXPECT_TRUE(sendData_UTF8(fd, 1, FCGI_STDERR, "ok"));
    });
    EXPECT_EQ(got, record(FCGI_STDERR, 1, "caf\xC3\xA9\n") + header(FCGI_STDERR, 1, 0) + record(FCGI_STDERR, 1, "ok"));
}

TEST(FastCGIRecords, NameValueSentReadsBack)
{
    const StrStore longName(std::u16string(200, u'L'));
    Pair pair;
    const std::string got = pair.capture([&](int fd) {
        // The result is the size of the encoded pair without the record header: two length bytes,
        // ten for the name and two for the value.
        EXPECT_EQ(sendNameValue(fd, 5, StrStore(u"QXEJOBTYPE"), StrStore(u"14")), 2 + 10 + 2);
        // A name of 200 needs the four-byte length, and the single character of the value takes
        // two bytes in UTF-8.
        EXPECT_EQ(sendNameValue(fd, 5, longName, StrStore(u"\u00E9")), 4 + 1 + 200 + 2);
        // A pair with an empty name is not sent at all, which is why two records are expected
        // below and not three.
        EXPECT_EQ(sendNameValue(fd, 5, StrStore(u""), StrStore(u"x")), 0);
    });
    KyMemoryStream buffer;
    append(buffer, got);
    PointerArrayManagerT<Record> records(true);
    // The status pointer may be null when the caller doesn't need the details.
    ASSERT_TRUE(getRecordsFromStream(records, buffer, nullptr));
    ASSERT_EQ(records.size(), 2u);
    RequestBase request(5, false);
    // Each pair came in a record of its own. Saving both joins their contents, so a single cursor
    // can read one pair after the other.
    request.saveParams(*records.at(0));
    request.saveParams(*records.at(1));
    const char* cursor = request.params->Memory();
    const char* end = cursor + request.params->Size();
    VarStore name, value;
    ASSERT_TRUE(getNameValue(cursor, end, name, value));
    EXPECT_EQ(textOf(name), u"QXEJOBTYPE");
    EXPECT_EQ(textOf(value), u"14");
    ASSERT_TRUE(getNameValue(cursor, end, name, value));
    EXPECT_EQ(textOf(name), std::u16string(200, u'L'));
    EXPECT_EQ(textOf(value), u"\u00E9");
    EXPECT_FALSE(getNameValue(cursor, end, name, value));
}

TEST(FastCGIRecords, NullDataWithLengthThrows)
{
    Pair pair;
    try {
        // Nothing reads the other end here, because the exception is expected instead of any
        // output.
        sendData(pair.ours(), 1, FCGI_STDOUT, nullptr, 3);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ToString(), u"KyFastCGI::sendData(): data is NULL");
    }
}

TEST(FastCGIRecords, WritingToAGonePeerFailsQuietly)
{
    // Plain descriptors are used because the test closes one end itself; Pair would close that
    // number a second time in its destructor.
    int fds[2];
    ASSERT_TRUE(KySocket::makePair(fds));
    KySocket::closeSocket(fds[1]);
    // Without SIGPIPE: the process would end here otherwise.
    EXPECT_FALSE(sendData(fds[0], 1, FCGI_STDOUT, "abc", 3));
    EXPECT_FALSE(sendEndRequest(fds[0], 1, 0));
    // Starting from true shows that the call below is what clears the flag.
    bool alive = true;
    EXPECT_FALSE(hasBytesAvailable(fds[0], alive));
    EXPECT_FALSE(alive);
    KySocket::closeSocket(fds[0]);
}

TEST(FastCGIRecords, BytesAvailableAndTheEndOfTheStream)
{
    int fds[2];
    ASSERT_TRUE(KySocket::makePair(fds));
    bool alive = false;
    // False alone doesn't mean that the peer is gone: with nothing waiting and the peer open, the
    // flag is set to true. A caller has to look at both results.
    EXPECT_FALSE(hasBytesAvailable(fds[0], alive));
    EXPECT_TRUE(alive);
    ASSERT_EQ(KySocket::writeAll(fds[1], "xy", 2), 2u);
    // This ends the stream behind the two bytes, so both the data and the end are waiting at the
    // other side.
    KySocket::shutdownWrite(fds[1]);
    // Bytes still waiting count before the end.
    EXPECT_TRUE(hasBytesAvailable(fds[0], alive));
    EXPECT_TRUE(alive);
    char got[4];
    EXPECT_EQ(KySocket::readSome(fds[0], got, sizeof got), 2);
    // With the two bytes read, only the end of the stream is left, and the flag turns false.
    EXPECT_FALSE(hasBytesAvailable(fds[0], alive));
    EXPECT_FALSE(alive);
    KySocket::closeSocket(fds[0]);
    KySocket::closeSocket(fds[1]);
}

TEST(FastCGIRecords, DescriptorKinds)
{
    uint16_t port = 0;
    const int listening = KySocket::listenLoopback(port);
    ASSERT_GE(listening, 0);
    EXPECT_EQ(KySocket::kindOf(listening), KySocket::Kind::Listening);
    // The system completes a connection to a listening socket before it is accepted, so connecting
    // and accepting can follow each other on one thread. The port is the one listenLoopback put
    // into the variable.
    const int client = KySocket::connectLoopback(port);
    ASSERT_GE(client, 0);
    const int server = KySocket::acceptConnection(listening);
    ASSERT_GE(server, 0);
    EXPECT_EQ(KySocket::kindOf(server), KySocket::Kind::Connected);
    EXPECT_EQ(KySocket::kindOf(-1), KySocket::Kind::Closed);
    int fds[2];
    ASSERT_TRUE(KySocket::makePair(fds));
    // A socket pair has no listening side or port, but counts as connected just like an accepted
    // connection.
    EXPECT_EQ(KySocket::kindOf(fds[0]), KySocket::Kind::Connected);
    KySocket::closeSocket(fds[0]);
    KySocket::closeSocket(fds[1]);
    KySocket::closeSocket(server);
    KySocket::closeSocket(client);
    KySocket::closeSocket(listening);
}

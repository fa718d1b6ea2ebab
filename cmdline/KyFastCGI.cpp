// The FastCGI 1.0 record layer.
#include "KyFastCGI.h"

#include <cstring>
#include <memory>
#include <string>

#include "KyCodePage.h"
#include "KyException.h"
#include "KySocket.h"
#include "KyWide.h"

namespace KyFastCGI {

// Resets pointer and length together: the destructor deletes content again, which is harmless only
// because it is null by then.
void Record::clearContent()
{
    delete[] content;
    content = nullptr;
    contentLength = 0;
}

void RequestBase::saveParams(const Record& record)
{
    if (record.contentLength == 0) {
        paramsComplete = 1;
        return;
    }
    paramsComplete = 0;
    if (!params)
        params = new KyMemoryStream();
    // Appending needs the position at the end, wherever an earlier read or write left it. The
    // pieces must join without a gap, because a name-value pair may begin in one PARAMS record and
    // end in the next.
    params->Seek(params->Size());
    params->Write(record.content, static_cast<size_t>(record.contentLength));
}

bool getRecordsFromStream(PointerArrayManagerT<Record>& records, KyMemoryStream& buffer, unsigned int* status)
{
    unsigned int bits = 0;
    const uint64_t size = buffer.Size();
    // Below 8 bytes nothing is examined, not even the version byte. An empty buffer therefore also
    // reports StatusIncomplete.
    if (size < HeaderLength) {
        if (status)
            *status = StatusIncomplete;
        return true;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.Memory());
    uint64_t at = 0;
    while (at < size) {
        const unsigned char* p = bytes + at;
        const uint64_t rest = size - at;
        if (p[0] != Version) {
            // The connection does not speak this protocol: stop, leaving the buffer as it was.
            if (status)
                *status = bits | StatusBadVersion;
            return false;
        }
        if (rest < HeaderLength) {
            bits |= StatusIncomplete;
            break;
        }
        // Lengths are big-endian, and p[6] counts the padding behind the content. Bytes 01 02 with
        // padding 6 give a content of 258 and a total of 8 + 258 + 6 = 272, which is how far the
        // next record lies.
        const uint64_t contentLength = (uint64_t(p[4]) << 8) | p[5];
        const uint64_t total = HeaderLength + contentLength + p[6];
        if (rest < total) {
            bits |= StatusIncomplete;
            break;
        }
        auto record = std::make_unique<Record>();
        record->type = p[1];
        record->requestId = (uint32_t(p[2]) << 8) | p[3];
        record->contentLength = contentLength;
        if (contentLength) {
            record->content = new unsigned char[contentLength];
            std::memcpy(record->content, p + HeaderLength, contentLength);
        }
        // The unique_ptr lets go only after the list has taken the pointer, so a record is still
        // freed if add throws.
        records.add(record.get());
        record.release();
        at += total;
    }
    // With a whole record of 16 bytes and 4 bytes of the next, at is 16 and size 20: the 4 bytes
    // move to the front and the size becomes 4. If not even the first record was complete, at is 0
    // and nothing needs moving.
    if (at == size) {
        buffer.Clear();
    } else if (at > 0) {
        // The incomplete record moves to the start, where the next read appends its rest.
        std::memmove(buffer.Memory(), buffer.Memory() + at, size - at);
        // Shrinking comes after the move, since the bytes to keep lie at the end that is cut off.
        buffer.SetSize(size - at);
    }
    buffer.Seek(buffer.Size());
    if (status)
        *status = bits;
    return true;
}

uint64_t walkRecords(const KyMemoryStream& buffer,
                     const std::function<bool(int type, uint32_t requestId, uint64_t contentLength)>& visit)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.Memory());
    const uint64_t size = buffer.Size();
    uint64_t at = 0;
    // The loop adds only totals that fit, so at never passes size and the unsigned subtraction
    // cannot wrap.
    while (size - at >= HeaderLength) {
        const unsigned char* p = bytes + at;
        if (p[0] != Version)
            break;
        const uint64_t contentLength = (uint64_t(p[4]) << 8) | p[5];
        const uint64_t total = HeaderLength + contentLength + p[6];
        // Completeness is tested before visit is called, so visit never sees a record whose
        // content is still arriving. A record that visit declines is not counted in the result.
        if (size - at < total || !visit(p[1], (uint32_t(p[2]) << 8) | p[3], contentLength))
            break;
        at += total;
    }
    return at;
}

bool containsRecord(const KyMemoryStream& buffer, int type, uint32_t requestId)
{
    bool found = false;
    walkRecords(buffer, [&](int t, uint32_t id, uint64_t) {
        // Each record overwrites found, so the walk has to stop at the first match; going on would
        // let the next record reset it to false.
        found = t == type && id == requestId;
        return !found;
    });
    return found;
}

namespace {

// One length of a name-value pair: one byte below 128, else four with the high bit of the first set.
bool readLength(const unsigned char*& p, const unsigned char* end, uint64_t& length)
{
    if (p >= end)
        return false;
    if (*p < 0x80) {
        length = *p++;
        return true;
    }
    // The four-byte form is read whole or not at all: p stays on the first length byte when fewer
    // than four remain.
    if (end - p < 4)
        return false;
    // The mask removes the flag bit, leaving 31 bits. Bytes 80 00 01 2C give 300.
    length = (uint64_t(p[0] & 0x7F) << 24) | (uint64_t(p[1]) << 16) | (uint64_t(p[2]) << 8) | p[3];
    p += 4;
    return true;
}

void setText(VarStore& target, const unsigned char* bytes, uint64_t length)
{
    // The reset matters when the caller reuses one VarStore for many pairs: an empty text must not
    // leave the previous pair's text behind.
    if (length == 0) {
        target.reset();
        return;
    }
    target.makeAndGetString2()->setStringFromCodePage(reinterpret_cast<const char*>(bytes),
                                                      static_cast<long long>(length), KyCodePage::CP_UTF8,
                                                      StrStore::CodePageBomHandled);
}

void appendLength(std::string& out, size_t length)
{
    // The reverse of readLength: 127 becomes the single byte 7F, 128 becomes 80 00 00 80. Bits
    // above the 31st are lost, so sendNameValue checks the sizes before it encodes.
    if (length < 0x80) {
        out.push_back(static_cast<char>(length));
        return;
    }
    out.push_back(static_cast<char>(0x80 | ((length >> 24) & 0x7F)));
    out.push_back(static_cast<char>((length >> 16) & 0xFF));
    out.push_back(static_cast<char>((length >> 8) & 0xFF));
    out.push_back(static_cast<char>(length & 0xFF));
}

}  // namespace

bool getNameValue(const char*& cursor, const char*& end, VarStore& name, VarStore& value)
{
    if (!cursor || !end || cursor >= end)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(cursor);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    uint64_t nameLength = 0, valueLength = 0;
    // Both lengths stand before both texts, so they are read first, in this order.
    const bool lengths = readLength(p, stop, nameLength) && readLength(p, stop, valueLength);
    cursor = reinterpret_cast<const char*>(p);
    if (!lengths)
        return false;
    const auto rest = static_cast<uint64_t>(stop - p);
    // Testing nameLength first keeps rest - nameLength from wrapping. With 10 bytes left, a name
    // of 4 and a value of 7 fail because 7 > 6.
    if (nameLength > rest || valueLength > rest - nameLength)
        return false;
    // Name and value are touched only from here on, so a false result leaves both as the caller
    // had them.
    setText(name, p, nameLength);
    setText(value, p + nameLength, valueLength);
    cursor = reinterpret_cast<const char*>(p + nameLength + valueLength);
    return true;
}

bool hasBytesAvailable(int fd, bool& alive)
{
    return KySocket::hasBytesAvailable(fd, alive);
}

void makeHeader(unsigned char out[HeaderLength], int type, int requestId, uint16_t contentLength)
{
    // Only the low 16 bits of the id fit the header, high byte first: id 258 is written as 01 02.
    const auto id = static_cast<uint16_t>(requestId);
    out[0] = Version;
    out[1] = static_cast<unsigned char>(type);
    out[2] = static_cast<unsigned char>(id >> 8);
    out[3] = static_cast<unsigned char>(id & 0xFF);
    out[4] = static_cast<unsigned char>(contentLength >> 8);
    out[5] = static_cast<unsigned char>(contentLength & 0xFF);
    out[6] = 0;
    out[7] = 0;
}

bool sendData(int fd, int requestId, int type, const void* data, uint64_t length)
{
    if (length > 0 && !data)
        throw Exception(u"KyFastCGI::sendData(): data is NULL");
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t sent = 0;
    // The body runs once even for length 0, which produces the empty record that ends a stream.
    // 70000 bytes go out as records of 65535 and 4465; an exact multiple of 65535 gets no empty
    // record after it.
    do {
        const uint64_t piece = length - sent < MaxContentLength ? length - sent : MaxContentLength;
        unsigned char header[HeaderLength];
        makeHeader(header, type, requestId, static_cast<uint16_t>(piece));
        int error = 0;
        const size_t written = KySocket::writeAll(fd, header, HeaderLength, piece ? bytes + sent : nullptr,
                                                  static_cast<size_t>(piece), &error);
        // A short write with an error code is reported as false; one without a code throws, and
        // the message tells whether the header or the data was cut.
        if (written < HeaderLength + piece) {
            if (error != 0)
                return false;
            if (written < HeaderLength)
                throw Exception(u"KyFastCGI::sendData(): didn't write all header bytes");
            throw Exception(u"KyFastCGI::sendData(): didn't write all data bytes");
        }
        sent += piece;
    } while (sent < length);
    return true;
}

void appendRecords(std::string& out, int requestId, int type, const void* data, uint64_t length)
{
    // Data may be null only when length is 0, as the pointer is then never used.
    const auto* bytes = static_cast<const char*>(data);
    uint64_t sent = 0;
    do {
        const uint64_t piece = length - sent < MaxContentLength ? length - sent : MaxContentLength;
        unsigned char header[HeaderLength];
        makeHeader(header, type, requestId, static_cast<uint16_t>(piece));
        out.append(reinterpret_cast<const char*>(header), HeaderLength);
        if (piece)
            out.append(bytes + sent, static_cast<size_t>(piece));
        sent += piece;
    } while (sent < length);
}

bool sendData_UTF8(int fd, int requestId, int type, const char16_t* text)
{
    // An empty text has the same effect as null: one empty record, which the peer takes as the end
    // of that stream. Callers with nothing to say yet must not call this.
    if (!text)
        return sendData(fd, requestId, type, nullptr, 0);
    const std::string utf8 = KyWide::toUtf8(text);
    return sendData(fd, requestId, type, utf8.data(), utf8.size());
}

bool sendData_UTF8(int fd, int requestId, int type, const char* utf8)
{
    if (!utf8)
        return sendData(fd, requestId, type, nullptr, 0);
    return sendData(fd, requestId, type, utf8, std::strlen(utf8));
}

bool sendEndRequest(int fd, int requestId, int protocolStatus)
{
    unsigned char header[HeaderLength];
    makeHeader(header, FCGI_END_REQUEST, requestId, 8);
    // The first four bytes are the application status, the fifth is the protocol status and the
    // last three are reserved.
    const unsigned char body[8] = {0, 0, 0, 0, static_cast<unsigned char>(protocolStatus), 0, 0, 0};
    int error = 0;
    const size_t written = KySocket::writeAll(fd, header, HeaderLength, body, sizeof body, &error);
    if (written < HeaderLength + sizeof body) {
        if (error != 0)
            return false;
        if (written < HeaderLength)
            throw Exception(u"KyFastCGI::sendEndRequest(): didn't write all header bytes");
        throw Exception(u"KyFastCGI::sendEndRequest(): didn't write all body bytes");
    }
    return true;
}

std::string encodeNameValue(std::string_view name, std::string_view value)
{
    // Name "A" with value "bc" becomes the bytes 01 02 41 62 63, the layout getNameValue reads
    // back.
    std::string pair;
    appendLength(pair, name.size());
    appendLength(pair, value.size());
    pair += name;
    pair += value;
    return pair;
}

bool sendUnknownType(int fd, int type)
{
    const unsigned char body[8] = {static_cast<unsigned char>(type), 0, 0, 0, 0, 0, 0, 0};
    // Request id 0 marks a management record, one that belongs to the connection and not to a
    // request.
    return sendData(fd, 0, FCGI_UNKNOWN_TYPE, body, sizeof body);
}

int32_t sendNameValue(int fd, int requestId, const StrStore& name, const StrStore& value)
{
    if (name.length == 0)
        return 0;
    const std::string n = KyWide::toUtf8(std::u16string_view(name.c_str(), name.length));
    const std::string v = KyWide::toUtf8(std::u16string_view(value.length ? value.c_str() : u"", value.length));
    // Four-byte lengths carry 31 bits.
    if (n.size() > 0x7FFFFFFF || v.size() > 0x7FFFFFFF)
        return -1;
    const std::string pair = encodeNameValue(n, v);
    if (!sendData(fd, requestId, FCGI_PARAMS, pair.data(), pair.size()))
        return -1;
    // Each text may have up to 31 bits of length, so the pair can be longer than the result type
    // holds; the count is then capped while all the bytes have been sent.
    return pair.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(pair.size());
}

}  // namespace KyFastCGI

/*
 * Reading and writing share one position, and a call advances it by the bytes it moved. The
 * methods keep it at or below the block's size, because Read subtracts it from the size without a
 * check. Loading a file clears the block first and installs the new bytes after the whole read
 * succeeded.
 */
#include "KyMemoryStream.h"

#include <cstring>
#include <cerrno>
#include <new>
#include <string>

#include "KyException.h"
#include "KyFile.h"
#include "KyPath.h"

void KyMemoryStream::SetSize(uint64_t size)
{
    bytes.resize(size);
    if (position > size) position = size;
}

void KyMemoryStream::Clear()
{
    bytes.clear();
    bytes.shrink_to_fit();
    position = 0;
}

size_t KyMemoryStream::Write(const void* data, size_t count)
{
    if (count == 0) return 0;
    // Inside the block a write replaces bytes and grows only what is lacking: 4 bytes at position
    // 2 of a 5-byte block make it 6.
    if (position + count > bytes.size()) bytes.resize(position + count);
    std::memcpy(bytes.data() + position, data, count);
    position += count;
    return count;
}

size_t KyMemoryStream::Read(void* data, size_t count)
{
    size_t left = bytes.size() - position;
    if (count > left) count = left;
    if (count) std::memcpy(data, bytes.data() + position, count);
    position += count;
    return count;
}

void KyMemoryStream::LoadFromFile(const char16_t* fileName, uint64_t limit)
{
    Clear();
    const std::u16string name = fileName ? fileName : u"";
    std::vector<unsigned char> data;
    KyFileTarget::Kind kind = KyFileTarget::Kind::Missing;
    if (!KyFile::readRegularFile(name.c_str(), limit, data, kind)) {
        // Taken before any other call, since building the message strings could change errno.
        const int error = errno;
        if (error == ENOMEM) throw EOutOfMemoryError(u"KyMemoryStream::LoadFromFile()");
        const std::u16string reason = KyFile::refusalReason(kind, error, limit);
        if (!reason.empty()) throw Exception(u"Cannot open file \"" + name + u"\": " + reason + u".");
        if (kind == KyFileTarget::Kind::Regular) throw Exception(u"Cannot read file \"" + name + u"\".");
        throw Exception(u"Cannot open file \"" + name + u"\".");
    }
    bytes = std::move(data);
}

// A growable block of bytes with a read/write position: the memory stream that documents,
// downloads and encoding checks pass around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KyMemoryStream {
public:
    KyMemoryStream() = default;

    const char* Memory() const { return reinterpret_cast<const char*>(bytes.data()); }
    char* Memory() { return reinterpret_cast<char*>(bytes.data()); }
    uint64_t Size() const { return bytes.size(); }
    uint64_t Position() const { return position; }

    // Resizes the block (new bytes are 0); the position stays within it.
    void SetSize(uint64_t size);
    void Seek(uint64_t newPosition) { position = newPosition < bytes.size() ? newPosition : bytes.size(); }
    void Clear();
    // Writes at the position, growing the block; returns count.
    size_t Write(const void* data, size_t count);
    // Reads up to count bytes from the position; returns the bytes read.
    size_t Read(void* data, size_t count);
    // The most a file may hold to be loaded: past it a document could not be edited anyway.
    static constexpr uint64_t MaxFileBytes = uint64_t{1} << 30;
    // Replaces the contents with the bytes of the regular file, position 0. A file that cannot be
    // opened or read, is not a regular file (a pipe is never waited on, a device never read) or
    // holds more than limit bytes throws Exception naming the file and the reason; the stream is
    // then empty.
    void LoadFromFile(const char16_t* fileName, uint64_t limit = MaxFileBytes);

private:
    std::vector<unsigned char> bytes;
    uint64_t position = 0;
};

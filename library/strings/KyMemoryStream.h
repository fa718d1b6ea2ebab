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
    // Replaces the contents with the file's bytes, position 0. A file that cannot be opened or
    // read throws Exception naming the file; the stream is then empty.
    void LoadFromFile(const char16_t* fileName);

private:
    std::vector<unsigned char> bytes;
    uint64_t position = 0;
};

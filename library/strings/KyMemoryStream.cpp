#include "KyMemoryStream.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "KyException.h"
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

void KyMemoryStream::LoadFromFile(const char16_t* fileName)
{
    Clear();
    std::u16string name = fileName ? fileName : u"";
    std::string path = KyPath::toBytes(name);
    std::error_code ec;
    // A directory opens as a stream that reads as empty: refuse it.
    std::ifstream file;
    if (!std::filesystem::is_directory(path, ec)) file.open(path, std::ios::binary);
    if (!file.is_open()) throw Exception(u"Cannot open file \"" + name + u"\".");
    std::vector<unsigned char> data;
    char chunk[65536];
    try {
        // Read to the end instead of trusting a size: special files report none.
        while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
            data.insert(data.end(), chunk, chunk + file.gcount());
    } catch (const std::bad_alloc&) {
        throw EOutOfMemoryError(u"KyMemoryStream::LoadFromFile()");
    }
    if (file.bad() || !file.eof()) throw Exception(u"Cannot read file \"" + name + u"\".");
    bytes = std::move(data);
}

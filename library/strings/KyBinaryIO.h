// Little-endian 32-bit fields and UTF-16LE text of the system's binary files (string and
// integer-list records).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace KyStuff {

inline bool readUInt32LE(FILE* file, uint32_t& value)
{
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4)
        return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

inline bool writeUInt32LE(FILE* file, uint32_t value)
{
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return std::fwrite(b, 1, 4, file) == 4;
}

// Reads count UTF-16LE units into text; false when the file ends first.
inline bool readUtf16LE(FILE* file, char16_t* text, size_t count)
{
    if (std::fread(text, sizeof(char16_t), count, file) != count)
        return false;
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < count; ++i)
            text[i] = static_cast<char16_t>((text[i] >> 8) | (text[i] << 8));
    }
    return true;
}

}  // namespace KyStuff

// Little-endian 32-bit fields of the system's binary files (string and integer-list records).
#pragma once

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

}  // namespace KyStuff

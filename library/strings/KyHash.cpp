/*
 * Computes a 32-bit hash of a key, and MD5 digests as four words or as hex text. The hash runs
 * 12-byte blocks through mix and the remainder through finalMix, while the MD5 functions leave the
 * digest to KyMd5::digest and only shape its result. Bytes are joined in little-endian order by
 * shifts, so the values do not depend on the machine's byte order.
 */
#include "KyHash.h"

#include <cstdint>

#include "KyMd5.h"
#include "KyWide.h"

namespace KyStuff {

namespace {

// k must stay within 1 to 31, since a shift by 32 is undefined.
inline uint32_t rot(uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

// Little-endian word from bytes at any alignment; compilers turn this into one load on x86.
inline uint32_t word(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
           | static_cast<uint32_t>(p[3]) << 24;
}

inline void mix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    a -= c; a ^= rot(c, 4);  c += b;
    b -= a; b ^= rot(a, 6);  a += c;
    c -= b; c ^= rot(b, 8);  b += a;
    a -= c; a ^= rot(c, 16); c += b;
    b -= a; b ^= rot(a, 19); a += c;
    c -= b; c ^= rot(b, 4);  b += a;
}

inline void finalMix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    c ^= b; c -= rot(b, 14);
    a ^= c; a -= rot(c, 11);
    b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16);
    a ^= c; a -= rot(c, 4);
    b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
}

}  // namespace

unsigned int Kyhashlittle(const void* key, unsigned long long length, unsigned int initval)
{
    uint32_t a, b, c;
    // The length is part of the start value because the tail is padded with zeros, which alone
    // would not tell a key from the same key with a zero byte added.
    a = b = c = 0xdeadbeefU + static_cast<uint32_t>(length) + initval;
    if (length == 0 || !key)
        return c;
    const unsigned char* k = static_cast<const unsigned char*>(key);
    // A full last block is left for the tail: 24 bytes take one round here and leave 12, 25 take
    // two and leave 1.
    while (length > 12) {
        a += word(k);
        b += word(k + 4);
        c += word(k + 8);
        mix(a, b, c);
        length -= 12;
        k += 12;
    }
    // The last 1..12 bytes, missing bytes counting as zero; no byte past the key is read.
    unsigned char tail[12] = {};
    for (unsigned long long i = 0; i < length; ++i)
        tail[i] = k[i];
    a += word(tail);
    b += word(tail + 4);
    c += word(tail + 8);
    finalMix(a, b, c);
    return c;
}

void Kymd5_Work(const unsigned char* data, unsigned long long length, unsigned int& a, unsigned int& b,
                unsigned int& c, unsigned int& d)
{
    unsigned char digest[16];
    KyMd5::digest(data, data ? static_cast<size_t>(length) : 0, digest);
    a = word(digest);
    b = word(digest + 4);
    c = word(digest + 8);
    d = word(digest + 12);
}

void Kymd5(StrStore& out, const unsigned char* data, unsigned long long length, unsigned int flags)
{
    // Without bit 0 the old text goes even when data is null and nothing is appended.
    if (!(flags & 1) && out.length != 0)
        out.reset();
    if (!data)
        return;
    unsigned char digest[16];
    if (!KyMd5::digest(data, static_cast<size_t>(length), digest))
        return;
    static const char16_t hex[] = u"0123456789abcdef";
    char16_t text[33];
    for (int i = 0; i < 16; ++i) {
        // The high half of the byte comes first, so 0x3A becomes "3a".
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 0xF];
    }
    text[32] = 0;
    out.append(text, 32);
}

}  // namespace KyStuff

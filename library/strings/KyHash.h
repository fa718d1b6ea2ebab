// The 32-bit hash of the symbol table and the scrambler, and MD5 digests as hex text.
#pragma once

#include "StrStore.h"

namespace KyStuff {

// lookup3's hashlittle: the hash of length bytes at key, started from initval. The result depends
// only on the bytes, never on their alignment. Wide text is hashed as its UTF-16LE bytes.
unsigned int Kyhashlittle(const void* key, unsigned long long length, unsigned int initval);

// MD5 of the bytes as 32 lower-case hex digits. Flag bit 0 appends to out; otherwise out is
// emptied first. Null data appends nothing.
void Kymd5(StrStore& out, const unsigned char* data, unsigned long long length, unsigned int flags);

// The four MD5 state words after the whole padded message (the digest read as four little-endian
// words).
void Kymd5_Work(const unsigned char* data, unsigned long long length, unsigned int& a, unsigned int& b,
                unsigned int& c, unsigned int& d);

}  // namespace KyStuff

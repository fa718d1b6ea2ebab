// MD5 digests through the system's cryptographic library.
#pragma once

#include <cstddef>

namespace KyMd5 {

// The 16 digest bytes of length bytes at data (null data counts as no bytes). False only when the
// library cannot compute MD5 (out is then zero-filled).
bool digest(const void* data, size_t length, unsigned char out[16]);

}  // namespace KyMd5

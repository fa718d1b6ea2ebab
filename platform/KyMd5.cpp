/*
 * Computes an MD5 digest in a local buffer and copies it out only after success, so a failure
 * leaves zeros.
 */
#include "KyMd5.h"

#include <cstring>

#include "KyCrypto.h"

namespace KyMd5 {

bool digest(const void* data, size_t length, unsigned char out[16])
{
    std::memset(out, 0, 16);
    static const unsigned char none = 0;
    if (!data) {
        // Gives the library a valid address even for no bytes.
        data = &none;
        length = 0;
    }
    const KyCrypto* crypto = kyCrypto();
    if (!crypto)
        return false;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (crypto->digest(data, length, md, &size, crypto->md5(), nullptr) != 1 || size != 16)
        return false;
    std::memcpy(out, md, 16);
    return true;
}

}  // namespace KyMd5

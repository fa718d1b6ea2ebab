/*
 * Fills one process-wide table of libcrypto function pointers on first use. kyCrypto() returns
 * that table or null, and kyCryptoError() reads the failure text kept by the same library object.
 */
#include "KyCrypto.h"

#include <openssl/opensslv.h>

#include "KyDynLib.h"

namespace {

KyLazyTable<KyCrypto>& cryptoLibrary()
{
    // The soname is joined at compile time from the OpenSSL headers' own version macro: a value of
    // 3 gives "libcrypto.so.3". This keeps the library loaded in step with the signatures taken
    // from those headers.
    static KyLazyTable<KyCrypto> library(
        "libcrypto.so." KY_EXPORTED_NAME(OPENSSL_SHLIB_VERSION), [](KyLazyLib& lib, KyCrypto& api) {
            // Binding stops at the first missing function, and the whole table then counts as
            // unavailable.
            return KY_LAZY_BIND(lib, api.digest, EVP_Digest) && KY_LAZY_BIND(lib, api.md5, EVP_md5)
                   && KY_LAZY_BIND(lib, api.aes256Gcm, EVP_aes_256_gcm)
                   && KY_LAZY_BIND(lib, api.cipherNew, EVP_CIPHER_CTX_new)
                   && KY_LAZY_BIND(lib, api.cipherFree, EVP_CIPHER_CTX_free)
                   && KY_LAZY_BIND(lib, api.cipherControl, EVP_CIPHER_CTX_ctrl)
                   && KY_LAZY_BIND(lib, api.encryptInit, EVP_EncryptInit_ex)
                   && KY_LAZY_BIND(lib, api.encryptUpdate, EVP_EncryptUpdate)
                   && KY_LAZY_BIND(lib, api.encryptFinal, EVP_EncryptFinal_ex)
                   && KY_LAZY_BIND(lib, api.decryptInit, EVP_DecryptInit_ex)
                   && KY_LAZY_BIND(lib, api.decryptUpdate, EVP_DecryptUpdate)
                   && KY_LAZY_BIND(lib, api.decryptFinal, EVP_DecryptFinal_ex)
                   && KY_LAZY_BIND(lib, api.randomBytes, RAND_bytes);
        });
    return library;
}

}  // namespace

const KyCrypto* kyCrypto()
{
    return cryptoLibrary().get();
}

std::string kyCryptoError()
{
    return cryptoLibrary().error();
}

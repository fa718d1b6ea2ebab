#include "KyCrypto.h"

#include <openssl/opensslv.h>

#include "KyDynLib.h"

namespace {

KyLazyLib& cryptoLibrary()
{
    static KyLazyLib library("libcrypto.so." KY_EXPORTED_NAME(OPENSSL_SHLIB_VERSION));
    return library;
}

}  // namespace

const KyCrypto* kyCrypto()
{
    static const KyCrypto* const bound = []() -> const KyCrypto* {
        KyLazyLib& library = cryptoLibrary();
        static KyCrypto api;
        const bool ok = KY_LAZY_BIND(library, api.digest, EVP_Digest) && KY_LAZY_BIND(library, api.md5, EVP_md5)
                        && KY_LAZY_BIND(library, api.aes256Gcm, EVP_aes_256_gcm)
                        && KY_LAZY_BIND(library, api.cipherNew, EVP_CIPHER_CTX_new)
                        && KY_LAZY_BIND(library, api.cipherFree, EVP_CIPHER_CTX_free)
                        && KY_LAZY_BIND(library, api.cipherControl, EVP_CIPHER_CTX_ctrl)
                        && KY_LAZY_BIND(library, api.encryptInit, EVP_EncryptInit_ex)
                        && KY_LAZY_BIND(library, api.encryptUpdate, EVP_EncryptUpdate)
                        && KY_LAZY_BIND(library, api.encryptFinal, EVP_EncryptFinal_ex)
                        && KY_LAZY_BIND(library, api.decryptInit, EVP_DecryptInit_ex)
                        && KY_LAZY_BIND(library, api.decryptUpdate, EVP_DecryptUpdate)
                        && KY_LAZY_BIND(library, api.decryptFinal, EVP_DecryptFinal_ex)
                        && KY_LAZY_BIND(library, api.randomBytes, RAND_bytes);
        return ok ? &api : nullptr;
    }();
    return bound;
}

std::string kyCryptoError()
{
    return cryptoLibrary().error();
}

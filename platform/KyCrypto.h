// The functions of the system's cryptographic library (OpenSSL's libcrypto) that the platform
// uses, bound when first needed (see KyLazyLib): a run that protects no secret and computes no
// digest does not load it.
#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <string>

struct KyCrypto {
    decltype(&EVP_Digest) digest;
    decltype(&EVP_md5) md5;
    decltype(&EVP_aes_256_gcm) aes256Gcm;
    decltype(&EVP_CIPHER_CTX_new) cipherNew;
    decltype(&EVP_CIPHER_CTX_free) cipherFree;
    decltype(&EVP_CIPHER_CTX_ctrl) cipherControl;
    decltype(&EVP_EncryptInit_ex) encryptInit;
    decltype(&EVP_EncryptUpdate) encryptUpdate;
    decltype(&EVP_EncryptFinal_ex) encryptFinal;
    decltype(&EVP_DecryptInit_ex) decryptInit;
    decltype(&EVP_DecryptUpdate) decryptUpdate;
    decltype(&EVP_DecryptFinal_ex) decryptFinal;
    decltype(&RAND_bytes) randomBytes;
};

// The bound functions; null when the library cannot be loaded (kyCryptoError() says why).
const KyCrypto* kyCrypto();
std::string kyCryptoError();

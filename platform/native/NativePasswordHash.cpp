#include "platform/native/NativePasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

bool NativeHashPassword(const void* password, int32_t passwordSize, const uint8_t* salt,
    int32_t saltSize, uint32_t iterations, uint8_t* hash, int32_t hashSize)
{
    if (passwordSize < 0 || saltSize < 0 || hashSize <= 0 || hash == nullptr || iterations == 0
        || iterations > 0x7FFFFFFFu || (password == nullptr && passwordSize > 0)
        || (salt == nullptr && saltSize > 0))
        return false;
    static const char kEmpty = 0;
    const char* text = passwordSize > 0 ? static_cast<const char*>(password) : &kEmpty;
    const unsigned char* saltBytes = saltSize > 0 ? salt : reinterpret_cast<const unsigned char*>(&kEmpty);
    return PKCS5_PBKDF2_HMAC(text, passwordSize, saltBytes, saltSize, int(iterations), EVP_sha256(),
               hashSize, hash)
        == 1;
}

bool NativeRandomBytes(void* buffer, int32_t size)
{
    if (size < 0 || (buffer == nullptr && size > 0))
        return false;
    if (size == 0)
        return true;
    return RAND_bytes(static_cast<unsigned char*>(buffer), size) == 1;
}

bool NativeSameSecret(const void* a, const void* b, int32_t size)
{
    if (size <= 0)
        return size == 0;
    return CRYPTO_memcmp(a, b, size_t(size)) == 0;
}

#include "platform/native/NativePasswordHash.h"

// The SHA-256 block functions are deprecated in OpenSSL 3 in favour of the
// EVP interface, whose context copies allocate: PBKDF2 copies two contexts
// per iteration, and the derivation below keeps its states on the stack.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBlockSize = SHA256_CBLOCK;
constexpr size_t kDigestSize = SHA256_DIGEST_LENGTH;

// HMAC-SHA-256 with its key's inner and outer pad states hashed once. The
// working state of each code stays in the object, cleansed once at its end
// rather than after each of the many codes a derivation makes.
class KeyedSha256 {
public:
    KeyedSha256(const uint8_t* key, size_t keySize)
    {
        uint8_t block[kBlockSize] = {};
        if (keySize > kBlockSize)
            SHA256(key, keySize, block);
        else if (keySize > 0)
            std::memcpy(block, key, keySize);
        uint8_t pad[kBlockSize];
        for (size_t i = 0; i < kBlockSize; ++i)
            pad[i] = uint8_t(block[i] ^ 0x36);
        SHA256_Init(&fInner);
        SHA256_Update(&fInner, pad, kBlockSize);
        for (size_t i = 0; i < kBlockSize; ++i)
            pad[i] = uint8_t(block[i] ^ 0x5C);
        SHA256_Init(&fOuter);
        SHA256_Update(&fOuter, pad, kBlockSize);
        OPENSSL_cleanse(block, sizeof block);
        OPENSSL_cleanse(pad, sizeof pad);
    }
    ~KeyedSha256()
    {
        OPENSSL_cleanse(&fInner, sizeof fInner);
        OPENSSL_cleanse(&fOuter, sizeof fOuter);
        OPENSSL_cleanse(&fContext, sizeof fContext);
        OPENSSL_cleanse(fInnerCode, sizeof fInnerCode);
    }
    KeyedSha256(const KeyedSha256&) = delete;
    KeyedSha256& operator=(const KeyedSha256&) = delete;

    // The code of the two parts of a message, one after the other.
    void Sign(const uint8_t* first, size_t firstSize, const uint8_t* second, size_t secondSize, uint8_t* out)
    {
        fContext = fInner;
        SHA256_Update(&fContext, first, firstSize);
        if (secondSize > 0)
            SHA256_Update(&fContext, second, secondSize);
        SHA256_Final(fInnerCode, &fContext);
        fContext = fOuter;
        SHA256_Update(&fContext, fInnerCode, kDigestSize);
        SHA256_Final(out, &fContext);
    }

private:
    SHA256_CTX fInner;
    SHA256_CTX fOuter;
    SHA256_CTX fContext;
    uint8_t fInnerCode[kDigestSize];
};

} // namespace

bool NativeHashPassword(const void* password, int32_t passwordSize, const uint8_t* salt,
    int32_t saltSize, uint32_t iterations, uint8_t* hash, int32_t hashSize)
{
    if (passwordSize < 0 || saltSize < 0 || hashSize <= 0 || hash == nullptr || iterations == 0
        || iterations > 0x7FFFFFFFu || (password == nullptr && passwordSize > 0)
        || (salt == nullptr && saltSize > 0))
        return false;
    static const uint8_t kEmpty = 0;
    KeyedSha256 key(passwordSize > 0 ? static_cast<const uint8_t*>(password) : &kEmpty,
        size_t(passwordSize));
    const uint8_t* saltBytes = saltSize > 0 ? salt : &kEmpty;
    uint8_t block[kDigestSize];
    uint8_t sum[kDigestSize];
    // Each 32 bytes of the hash: the first code signs the salt and the
    // block's number, each later one the code before it; the block is
    // their exclusive or.
    for (uint32_t number = 1, done = 0; done < uint32_t(hashSize); ++number) {
        const uint8_t count[4] = {uint8_t(number >> 24), uint8_t(number >> 16), uint8_t(number >> 8),
            uint8_t(number)};
        key.Sign(saltBytes, size_t(saltSize), count, sizeof count, block);
        std::memcpy(sum, block, kDigestSize);
        for (uint32_t i = 1; i < iterations; ++i) {
            key.Sign(block, kDigestSize, nullptr, 0, block);
            for (size_t b = 0; b < kDigestSize; ++b)
                sum[b] ^= block[b];
        }
        const uint32_t take = std::min<uint32_t>(uint32_t(kDigestSize), uint32_t(hashSize) - done);
        std::memcpy(hash + done, sum, take);
        done += take;
    }
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(sum, sizeof sum);
    return true;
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

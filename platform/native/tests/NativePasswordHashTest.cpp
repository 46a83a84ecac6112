/*
 * Checks the password hash, the secret comparison and the random byte source. Derived bytes are
 * held first against fixed published results, then against OpenSSL's own PBKDF2 for inputs of
 * awkward length; Hex turns both sides into text so that a mismatch prints readably. The later
 * tests compare raw outputs with NativeSameSecret and pass arguments that must be refused. The
 * tests share no state and can run in any order.
 */
#include "platform/native/NativePasswordHash.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the high half of each byte first and in lower case, as the published strings are written:
// 0x1f becomes "1f". A size of 0 gives an empty string.
std::string Hex(const uint8_t* bytes, int32_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int32_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// PBKDF2-HMAC-SHA256 vectors (RFC 7914, section 11, and the widely
// published "password"/"salt" ones).
TEST(NativePasswordHashTest, MatchesPublishedVectors)
{
    struct Case {
        const char* password;
        const char* salt;
        uint32_t iterations;
        const char* hex;
    };
    const Case kCases[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
    };
    for (const Case& c : kCases) {
        uint8_t hash[32];
        ASSERT_TRUE(NativeHashPassword(c.password, int32_t(std::strlen(c.password)),
            reinterpret_cast<const uint8_t*>(c.salt), int32_t(std::strlen(c.salt)), c.iterations, hash, 32));
        EXPECT_EQ(Hex(hash, 32), c.hex) << c.password << " " << c.iterations;
    }
}

// The derivation keeps its own pad states; the library's PBKDF2 is the
// reference: keys longer than a SHA-256 block (hashed first), empty keys
// and salts, hashes of several blocks and of part of one.
TEST(NativePasswordHashTest, AgreesWithTheLibrarysDerivation)
{
    struct Case {
        std::string password;
        std::string salt;
        uint32_t iterations;
        int32_t size;
    };
    // 64 'k's fill one SHA-256 block and 65 pass it; 33 bytes are one 32-byte digest and one byte
    // more, 100 are three digests and four bytes. The explicit lengths 9 and 6 keep the zero bytes
    // inside the literals, and 6 also takes in the salt literal's closing zero.
    const Case kCases[] = {
        {"alice-pw", "0123456789abcdef", 1000, 32},
        {std::string(64, 'k'), "salt", 3, 32},
        {std::string(65, 'k'), "salt", 3, 32},
        {std::string(200, 'p'), std::string(100, 's'), 2, 64},
        {"", "", 5, 32},
        {"x", "", 1, 1},
        {std::string("pass\0word", 9), std::string("sa\0lt", 6), 7, 33},
        {"Password", "NaCl", 20, 100},
    };
    for (const Case& c : kCases) {
        std::vector<uint8_t> ours(size_t(c.size)), theirs(size_t(c.size));
        ASSERT_TRUE(NativeHashPassword(c.password.data(), int32_t(c.password.size()),
            reinterpret_cast<const uint8_t*>(c.salt.data()), int32_t(c.salt.size()), c.iterations, ours.data(),
            c.size));
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.data(), int(c.password.size()),
                      reinterpret_cast<const unsigned char*>(c.salt.data()), int(c.salt.size()),
                      int(c.iterations), EVP_sha256(), c.size, theirs.data()),
            1);
        EXPECT_EQ(Hex(ours.data(), c.size), Hex(theirs.data(), c.size))
            << c.password.size() << "-byte password, " << c.iterations << " iterations, " << c.size << " bytes";
    }
}

TEST(NativePasswordHashTest, SaltChangesTheHashAndBadArgumentsFail)
{
    // The salts differ in their first byte alone; the other fifteen are zero.
    const uint8_t saltA[16] = {1};
    const uint8_t saltB[16] = {2};
    uint8_t a[32], b[32], again[32];
    ASSERT_TRUE(NativeHashPassword("secret", 6, saltA, 16, 10, a, 32));
    ASSERT_TRUE(NativeHashPassword("secret", 6, saltB, 16, 10, b, 32));
    ASSERT_TRUE(NativeHashPassword("secret", 6, saltA, 16, 10, again, 32));
    EXPECT_FALSE(NativeSameSecret(a, b, 32));
    EXPECT_TRUE(NativeSameSecret(a, again, 32));
    // An empty password is valid. This call overwrites a, so it has to follow the comparisons
    // above.
    EXPECT_TRUE(NativeHashPassword("", 0, saltA, 16, 10, a, 32));
    EXPECT_FALSE(NativeHashPassword("x", 1, saltA, 16, 0, a, 32));
    EXPECT_FALSE(NativeHashPassword("x", -1, saltA, 16, 10, a, 32));
    EXPECT_FALSE(NativeHashPassword("x", 1, saltA, 16, 10, nullptr, 32));
}

TEST(NativePasswordHashTest, RandomBytesDiffer)
{
    // Both start as zeros, so a source that reported success without writing would leave them
    // equal and fail the comparison.
    uint8_t a[16] = {}, b[16] = {};
    ASSERT_TRUE(NativeRandomBytes(a, 16));
    ASSERT_TRUE(NativeRandomBytes(b, 16));
    EXPECT_FALSE(NativeSameSecret(a, b, 16));
    EXPECT_TRUE(NativeRandomBytes(nullptr, 0));
    EXPECT_FALSE(NativeRandomBytes(nullptr, 4));
}

} // namespace

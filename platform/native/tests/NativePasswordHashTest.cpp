#include "platform/native/NativePasswordHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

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
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"passwd", "salt", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
    };
    for (const Case& c : kCases) {
        uint8_t hash[32];
        ASSERT_TRUE(NativeHashPassword(c.password, int32_t(std::strlen(c.password)),
            reinterpret_cast<const uint8_t*>(c.salt), int32_t(std::strlen(c.salt)), c.iterations, hash, 32));
        EXPECT_EQ(Hex(hash, 32), c.hex) << c.password << " " << c.iterations;
    }
}

TEST(NativePasswordHashTest, SaltChangesTheHashAndBadArgumentsFail)
{
    const uint8_t saltA[16] = {1};
    const uint8_t saltB[16] = {2};
    uint8_t a[32], b[32], again[32];
    ASSERT_TRUE(NativeHashPassword("secret", 6, saltA, 16, 10, a, 32));
    ASSERT_TRUE(NativeHashPassword("secret", 6, saltB, 16, 10, b, 32));
    ASSERT_TRUE(NativeHashPassword("secret", 6, saltA, 16, 10, again, 32));
    EXPECT_FALSE(NativeSameSecret(a, b, 32));
    EXPECT_TRUE(NativeSameSecret(a, again, 32));
    EXPECT_TRUE(NativeHashPassword("", 0, saltA, 16, 10, a, 32));
    EXPECT_FALSE(NativeHashPassword("x", 1, saltA, 16, 0, a, 32));
    EXPECT_FALSE(NativeHashPassword("x", -1, saltA, 16, 10, a, 32));
    EXPECT_FALSE(NativeHashPassword("x", 1, saltA, 16, 10, nullptr, 32));
}

TEST(NativePasswordHashTest, RandomBytesDiffer)
{
    uint8_t a[16] = {}, b[16] = {};
    ASSERT_TRUE(NativeRandomBytes(a, 16));
    ASSERT_TRUE(NativeRandomBytes(b, 16));
    EXPECT_FALSE(NativeSameSecret(a, b, 16));
    EXPECT_TRUE(NativeRandomBytes(nullptr, 0));
    EXPECT_FALSE(NativeRandomBytes(nullptr, 4));
}

} // namespace

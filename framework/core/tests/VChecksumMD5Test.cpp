/*
 * Checks the MD5 digest object against known digests, both in one call through Digest and in
 * pieces through Update and Final. Digests are turned into lowercase hex so they can be compared
 * with published strings. The cases concentrate on where a block-based digest can go wrong:
 * lengths near the 64-byte block, uneven chunks, empty or invalid input, and reuse of one object
 * after Reset or Final.
 */
#include "framework/core/VChecksumMD5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace VChecksumMD5Test_local {

namespace {

std::string Hex(const uint8_t* digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < kMD5DigestSize; ++i) {
        // The high half of the byte goes first: 0xd4 gives "d4". Sixteen bytes make 32 characters.
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

std::string DigestOf(const void* data, int64_t length)
{
    VChecksumMD5 md5;
    uint8_t out[kMD5DigestSize];
    md5.Digest(data, length, out);
    return Hex(out);
}

// A message of n bytes that is not one repeated byte.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    // Each step adds 7 modulo 256: 3, 10, 17, up to 255 at i = 36 and then 6. As 7 is odd, all 256
    // values occur before the sequence repeats, so misplaced bytes within a block change the
    // digest.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// The test suite of RFC 1321, appendix A.5.
TEST(VChecksumMD5Test, MatchesTheRfc1321TestSuite)
{
    struct Case {
        const char* message;
        const char* digest;
    };
    // Padding adds at least one byte and an 8-byte length. The 62-character message therefore
    // spills into a second block through padding alone, while the 80-character one already fills
    // more than one block with data.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DigestOf(c.message, int64_t(std::strlen(c.message))), c.digest) << "\"" << c.message << "\"";

        // Byte by byte through one object that digested something before.
        VChecksumMD5 md5;
        md5.Update("junk", 4);
        // Reset must drop both the four buffered bytes and their share of the message length,
        // since both go into the digest.
        md5.Reset();
        // For the empty message this loop never runs, so Final has to digest an object that got no
        // data since Reset.
        for (const char* p = c.message; *p != '\0'; ++p)
            md5.Update(p, 1);
        uint8_t out[kMD5DigestSize];
        // Final returns the buffer it was given, which lets a caller use the call inside an
        // expression.
        ASSERT_EQ(md5.Final(out), out);
        EXPECT_EQ(Hex(out), c.digest) << "byte by byte: \"" << c.message << "\"";
    }
}

// Lengths around the padding boundaries and the old 16-bit limit of a
// single update (digests from another MD5 implementation).
TEST(VChecksumMD5Test, DigestsEveryLengthInOneUpdate)
{
    struct Case {
        size_t length;
        const char* digest;
    };
    // With 9 bytes of padding at the least, 55 bytes just fit one block (55 + 9 = 64) and 56 need
    // a second. In the same way 119 fit two blocks (119 + 9 = 128) and 120 need a third.
    const Case cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},    {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {57, "1c805dd236c35cab25fcb1bc73802c51"},    {63, "a62f6d59e837867693f042f5b8f5a236"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead"},    {65, "70bd662e7aefbda85a0f7244167b7897"},
        {119, "e84905d4214f4d1ca56c2cdcc152b143"},   {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
        {65535, "70a2002bd59609d66effc9f59e27e0a7"}, {65536, "55f3da07043d8f6f30808f9309120b1d"},
        {65537, "8bbe2ba9b420c53493027ed87dbc57c8"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> message = Pattern(c.length);
        EXPECT_EQ(DigestOf(message.data(), int64_t(message.size())), c.digest) << c.length << " bytes";
    }
}

TEST(VChecksumMD5Test, ChunksSplitAnywhereGiveTheSameDigest)
{
    const std::string million(1000000, 'a');
    const char* kMillionA = "7707d6ae4e027c70eea2a935c2296f21";
    EXPECT_EQ(DigestOf(million.data(), int64_t(million.size())), kMillionA);

    // Chunks of 64 split the million bytes into exactly 15625 blocks, so nothing stays buffered
    // between calls. Chunks of 55, 63 or 65 leave a partial block that the next Update must
    // complete. With 300000 the last piece is only 100000 bytes, which is why the length is capped
    // by what remains.
    for (size_t chunk : {size_t(1), size_t(55), size_t(63), size_t(64), size_t(65), size_t(65535), size_t(65536),
             size_t(65537), size_t(300000)}) {
        VChecksumMD5 md5;
        for (size_t at = 0; at < million.size(); at += chunk)
            md5.Update(million.data() + at, int64_t(std::min(chunk, million.size() - at)));
        uint8_t out[kMD5DigestSize];
        md5.Final(out);
        EXPECT_EQ(Hex(out), kMillionA) << "chunks of " << chunk;
    }
}

TEST(VChecksumMD5Test, NothingIsAddedWithoutData)
{
    const std::string expected = DigestOf("abc", 3);
    VChecksumMD5 md5;
    // A null pointer, a zero length and a negative length must leave the length count alone too.
    // Counting the 5 here would change the digest even if no byte were copied.
    md5.Update(nullptr, 5);
    md5.Update("xyz", 0);
    md5.Update("xyz", -1);
    md5.Update("abc", 3);
    uint8_t out[kMD5DigestSize];
    md5.Final(out);
    EXPECT_EQ(Hex(out), expected);
}

TEST(VChecksumMD5Test, FinalWithoutOutputDoesNothing)
{
    VChecksumMD5 md5;
    md5.Update("ab", 2);
    // A null output must not finish the message: the "ab" already added stays pending, and the "c"
    // below completes "abc".
    EXPECT_EQ(md5.Final(nullptr), nullptr);
    md5.Update("c", 1);
    uint8_t out[kMD5DigestSize];
    md5.Final(out);
    EXPECT_EQ(Hex(out), "900150983cd24fb0d6963f7d28e17f72");

    // After Final the object digests a new message.
    md5.Update("a", 1);
    md5.Final(out);
    EXPECT_EQ(Hex(out), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(VChecksumMD5Test, SameDigestComparesSixteenBytes)
{
    uint8_t a[kMD5DigestSize];
    uint8_t b[kMD5DigestSize];
    VChecksumMD5 md5;
    md5.Digest("abc", 3, a);
    md5.Digest("abc", 3, b);
    EXPECT_TRUE(VChecksumMD5::SameDigest(a, b));
    // Flips one bit in the last byte, which a comparison that stopped early would miss.
    b[15] ^= 1;
    EXPECT_FALSE(VChecksumMD5::SameDigest(a, b));
    EXPECT_FALSE(VChecksumMD5::SameDigest(a, nullptr));
    // Two null pointers do not count as the same digest, although they are equal as pointers.
    EXPECT_FALSE(VChecksumMD5::SameDigest(nullptr, nullptr));
}

} // namespace

} // namespace VChecksumMD5Test_local

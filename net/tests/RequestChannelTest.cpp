// The request channel's own rules that need no server: masking, version
// comparison and request names.
#include "net/RequestChannel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(RequestChannelTest, MaskingXorsWholeWordsOnly)
{
    const uint32_t mask = 0xA5A55A5Au;
    uint8_t bytes[7] = { 1, 2, 3, 4, 5, 6, 7 };
    XorMaskBuffer(bytes, 7, mask);
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    uint32_t original;
    const uint8_t first[4] = { 1, 2, 3, 4 };
    std::memcpy(&original, first, 4);
    EXPECT_EQ(word, original ^ mask);
    EXPECT_EQ(bytes[4], 5);
    EXPECT_EQ(bytes[5], 6);
    EXPECT_EQ(bytes[6], 7);
    XorMaskBuffer(bytes, 7, mask);
    const uint8_t back[7] = { 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_EQ(std::memcmp(bytes, back, 7), 0) << "masking twice restores the bytes";

    uint8_t small[3] = { 9, 9, 9 };
    XorMaskBuffer(small, 3, mask);
    EXPECT_EQ(small[0], 9) << "a block under 4 bytes is not changed";
}

TEST(RequestChannelTest, VersionsCompareLowHalfFirst)
{
    struct Row {
        uint32_t a;
        uint32_t b;
        int32_t sign;
    };
    const Row rows[] = {
        { 0xF0010808u, 0xF0010808u, 0 },
        { 0xF0010808u, 0xF1010808u, -1 },   // same low half, higher high half
        { 0xF0010808u, 0x00000809u, -1 },   // higher low half wins whatever the high half
        { 0xF0010808u, 0xFFFF0807u, 1 },
    };
    for (const Row& row : rows) {
        int32_t c = CompareVersions(row.a, row.b);
        EXPECT_EQ((c > 0) - (c < 0), row.sign) << std::hex << row.a << " " << row.b;
    }
}

TEST(RequestChannelTest, RequestNamesByCode)
{
    EXPECT_STREQ(RequestName(0), "pasreq");
    EXPECT_STREQ(RequestName(41), "req_hello");
    EXPECT_STREQ(RequestName(196), "req_sendid2");
    EXPECT_STREQ(RequestName(202), "req_FinDeListeDesRequetes");
    EXPECT_STREQ(RequestName(60), "");
    EXPECT_STREQ(RequestName(203), "");
    EXPECT_STREQ(RequestName(-1), "");
}

TEST(RequestChannelTest, WithoutConnectionARequestFails)
{
    ASSERT_FALSE(HasRequestTransport());
    EXPECT_EQ(sendxrequest(req_hello, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetClientError(), kRequestErrNotConnected);
    uint8_t buffer[4];
    EXPECT_EQ(ReceiveFromServer(buffer, 4), kRequestErrNotConnected);
}

} // namespace

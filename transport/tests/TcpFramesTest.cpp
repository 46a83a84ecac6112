// The TCP component's wire: frame headers with their marker rule and the
// greeting block.
#include "transport/TcpComponent.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Exercises the header and greeting functions on byte arrays alone, with no socket or component.
// Each test writes or builds a block, sometimes alters it, and checks what the reader makes of it.
TEST(TcpFramesTest, HeaderRoundTripsInBigEndian)
{
    uint8_t bytes[kTcpFrameHeaderSize];
    WriteTcpFrameHeader(bytes, kTcpFrameData, 0x1234, 10000);
    // The kind takes one byte, the link id three and the length four: 0x1234 becomes 0, 0x12, 0x34
    // and 10000, which is 0x2710, becomes 0, 0, 0x27, 0x10. The markers 1 to 4 close the header.
    const uint8_t expected[kTcpFrameHeaderSize] = { 3, 0, 0x12, 0x34, 0, 0, 0x27, 0x10, 1, 2, 3, 4 };
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    TcpFrameHeader header;
    ASSERT_TRUE(ReadTcpFrameHeader(bytes, &header));
    EXPECT_EQ(header.kind, kTcpFrameData);
    EXPECT_EQ(header.linkId, 0x1234);
    EXPECT_EQ(header.length, 10000);
}

TEST(TcpFramesTest, OneMatchingMarkerKeepsAHeader)
{
    struct Row {
        uint8_t markers[4];
        bool accepted;
    };
    // A marker counts only in its own place: 4, 3, 2, 1 holds the right values in the wrong order
    // and is refused.
    const Row rows[] = {
        { { 1, 2, 3, 4 }, true },
        { { 1, 0, 0, 0 }, true },
        { { 0, 0, 0, 4 }, true },
        { { 0, 0, 0, 0 }, false },
        { { 4, 3, 2, 1 }, false },
    };
    for (const Row& row : rows) {
        // A data header for link 1 with length 0, the same in every row, so only the markers
        // decide the outcome.
        uint8_t bytes[kTcpFrameHeaderSize] = { 3, 0, 0, 1, 0, 0, 0, 0 };
        std::memcpy(bytes + 8, row.markers, 4);
        TcpFrameHeader header;
        EXPECT_EQ(ReadTcpFrameHeader(bytes, &header), row.accepted)
            << int(row.markers[0]) << int(row.markers[1]) << int(row.markers[2])
            << int(row.markers[3]);
    }
}

TEST(TcpFramesTest, KeepAliveSentAs249IsReadAs7)
{
    uint8_t bytes[kTcpFrameHeaderSize];
    // Only the kind is changed on reading; the length, 600 here, comes through as sent.
    WriteTcpFrameHeader(bytes, kTcpFrameKeepAliveSent, 0, 600);
    TcpFrameHeader header;
    ASSERT_TRUE(ReadTcpFrameHeader(bytes, &header));
    EXPECT_EQ(header.kind, kTcpFrameKeepAlive);
    EXPECT_EQ(header.length, 600);
}

TEST(TcpFramesTest, GreetingCarriesTheServerName)
{
    uint8_t bytes[kTcpGreetingSize];
    WriteTcpGreeting(bytes, "KQ Server");
    // Bytes 3 and 7 are the low bytes of the big-endian length and version words.
    EXPECT_EQ(bytes[3], 72);
    EXPECT_EQ(bytes[7], 2);
    unsigned char name[64];
    // The name comes back as a Pascal string: its length in name[0], its text from name + 1.
    ASSERT_TRUE(ReadTcpGreeting(bytes, kTcpGreetingSize, name));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "KQ Server");
}

TEST(TcpFramesTest, GreetingWithAnotherLengthOrVersionIsRefused)
{
    uint8_t bytes[kTcpGreetingSize];
    WriteTcpGreeting(bytes, "KQ Server");
    bytes[3] = 0;   // the refusing server's zero words
    EXPECT_FALSE(ReadTcpGreeting(bytes, kTcpGreetingSize, nullptr));
    // Written anew to restore the length, so that the version alone causes the next refusal.
    WriteTcpGreeting(bytes, "KQ Server");
    bytes[7] = 3;
    EXPECT_FALSE(ReadTcpGreeting(bytes, kTcpGreetingSize, nullptr));
    EXPECT_FALSE(ReadTcpGreeting(bytes, kTcpGreetingSize - 1, nullptr));
}

TEST(TcpFramesTest, AGreetingReadAsHeadersHasNoMarkers)
{
    // After a reconnection the accepting side's greeting arrives where the
    // connecting side reads headers: all six 12-byte pieces are dropped.
    uint8_t bytes[kTcpGreetingSize];
    WriteTcpGreeting(bytes, "KQ Server");
    // 72 bytes in steps of 12 give six pieces, at 0, 12 and so on to 60, with none left over to
    // shift the headers that follow.
    for (int32_t at = 0; at < kTcpGreetingSize; at += kTcpFrameHeaderSize) {
        TcpFrameHeader header;
        EXPECT_FALSE(ReadTcpFrameHeader(bytes + at, &header)) << "piece at " << at;
    }
}

} // namespace

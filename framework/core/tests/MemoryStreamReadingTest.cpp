// The reading rules the memory streams share: short reads at the end, reads
// from past the end or without data, and the guards of the finds.
#include "framework/core/MemoryStreamReading.h"

#include "framework/core/VStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace MemoryStreamReadingTest_local {

namespace {

TEST(MemoryStreamReadingTest, ReadsStopAtTheEndOfTheData)
{
    const char data[] = "0123456789";
    const struct {
        const char* data;
        uint32_t pos;
        uint32_t asked;
        uint32_t copied;
        int16_t err;
    } cases[] = {
        {data, 0, 4, 4, kStreamNoErr},
        {data, 6, 4, 4, kStreamNoErr},     // exactly up to the end
        {data, 8, 4, 2, kStreamErrEnd},    // short read
        {data, 10, 0, 0, kStreamNoErr},    // nothing asked at the end
        {data, 10, 1, 0, kStreamErrEnd},
        {data, 12, 1, 0, kStreamErrEnd},   // position past the end
        {nullptr, 0, 1, 0, kStreamErrEnd}, // no data at all
    };
    for (const auto& c : cases) {
        char buffer[16] = {};
        uint32_t pos = c.pos;
        uint32_t count = c.asked;
        EXPECT_EQ(ReadBytesAt(c.data, 10, &pos, buffer, &count), c.err) << "from " << c.pos;
        EXPECT_EQ(count, c.copied) << "from " << c.pos;
        if (c.data != nullptr && c.pos <= 10) {
            EXPECT_EQ(pos, c.pos + c.copied) << "from " << c.pos;
            EXPECT_EQ(std::memcmp(buffer, data + c.pos, c.copied), 0) << "from " << c.pos;
        }
    }
}

TEST(MemoryStreamReadingTest, PositionsAndFindsFollowTheErrorWord)
{
    EXPECT_EQ(ReportedStreamPos(/*open=*/true, kStreamErrEnd, 7), 7);
    EXPECT_EQ(ReportedStreamPos(/*open=*/true, kStreamErrNotOpen, 7), -1);
    EXPECT_EQ(ReportedStreamPos(/*open=*/false, kStreamNoErr, 7), -1);
    EXPECT_EQ(OffsetStreamPos(3, -5), 0u) << "never below 0";
    EXPECT_EQ(OffsetStreamPos(3, 5), 8u);

    const char data[] = "abcabc";
    EXPECT_EQ(FindInStreamBytes(true, kStreamNoErr, data, 1, 6, "a", 1), 4u);
    EXPECT_EQ(FindInStreamBytes(true, kStreamErrEnd, data, 0, 6, "a", 1), 0u) << "any error stops a find";
    EXPECT_EQ(FindInStreamBytes(false, kStreamNoErr, data, 0, 6, "a", 1), 0u);
    EXPECT_EQ(FindInStreamBytes(true, kStreamNoErr, data, 5, 6, "bc", 2), 0u) << "no match runs past the end";
}

} // namespace

} // namespace MemoryStreamReadingTest_local

// A new table's request: the box the client's encoder writes, the server's
// decoder reads back in either wire order, its words in their places, and a
// box cut short is refused with the request left as it was.
#include "protocol/NewTableRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool NewTableWireIsForeign()
{
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

TEST(NewTableRequestCodecTest, TheBoxRoundTripsAndShortBoxesAreRefused)
{
    for (const bool swap : {false, true}) {
        const std::vector<uint8_t> bytes = EncodeNewTable({70, 80, 0x0102, -140}, swap);
        ASSERT_EQ(bytes.size(), size_t(kNewTablePayloadSize));
        WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
        NewTableRequest read;
        ASSERT_TRUE(DecodeNewTable(reader, int32_t(bytes.size()), &read));
        EXPECT_EQ(read.top, 70);
        EXPECT_EQ(read.left, 80);
        EXPECT_EQ(read.bottom, 0x0102);
        EXPECT_EQ(read.right, -140);
    }
    EXPECT_EQ(EncodeNewTable({1, 2, 3, 4}, NewTableWireIsForeign()), (std::vector<uint8_t>{0, 1, 0, 2, 0, 3, 0, 4}));
    const std::vector<uint8_t> bytes = EncodeNewTable({1, 2, 3, 4}, false);
    for (const int32_t length : {0, 2, kNewTablePayloadSize - 1}) {
        WireReader reader(bytes.data(), length, false);
        NewTableRequest read{9, 9, 9, 9};
        EXPECT_FALSE(DecodeNewTable(reader, length, &read)) << length;
        EXPECT_EQ(read.top, 9) << length << ": the request is left as it was";
    }
}

} // namespace

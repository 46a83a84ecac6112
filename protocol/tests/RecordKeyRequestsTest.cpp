// The record key: what the client's encoder writes, the server's decoder
// reads back in either wire order, big-endian on the wire, and a payload
// too short for it is refused; a longer one (a save) keeps its rest.
#include "protocol/RecordKeyRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool WireOrderIsForeign()
{
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

TEST(RecordKeyCodecTest, TheKeyRoundTripsInEitherOrderAndKeepsWhatFollows)
{
    const RecordKeyRequest keys[] = {{0, 1}, {123456, -3}, {-1, 255}, {INT32_MAX, INT16_MIN}};
    for (const bool swap : {false, true}) {
        for (const RecordKeyRequest& sent : keys) {
            std::vector<uint8_t> bytes = EncodeRecordKey(sent, swap);
            ASSERT_EQ(bytes.size(), size_t(kRecordKeyPayloadSize));
            bytes.push_back(0x7E);   // what a longer request goes on with
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            RecordKeyRequest read;
            ASSERT_TRUE(DecodeRecordKey(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.record, sent.record) << "swap " << swap;
            EXPECT_EQ(read.table, sent.table) << "swap " << swap;
            uint8_t rest = 0;
            EXPECT_TRUE(reader.GetU8(&rest));
            EXPECT_EQ(rest, 0x7E);
        }
    }
    EXPECT_EQ(EncodeRecordKey({0x01020304, 0x0506}, WireOrderIsForeign()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    const std::vector<uint8_t> cut(kRecordKeyPayloadSize - 1, 0);
    WireReader reader(cut.data(), int32_t(cut.size()), false);
    RecordKeyRequest kept{9, 9};
    EXPECT_FALSE(DecodeRecordKey(reader, int32_t(cut.size()), &kept));
    EXPECT_EQ(kept.record, 9);
}

} // namespace

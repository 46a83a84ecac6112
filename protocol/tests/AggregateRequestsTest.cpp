// The field aggregate requests: what the client's encoder writes, the
// server's decoder reads back in either wire order (the extended real the
// same in both), and a payload too short is refused with the request left
// as it was.
#include "protocol/AggregateRequests.h"

#include "protocol/WireBuffer.h"

#include "framework/core/ExtendedReal.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(AggregateRequestCodecTest, TheRequestRoundTripsAndShortOnesAreRefused)
{
    std::vector<uint8_t> byOrder[2];
    for (const bool swap : {false, true}) {
        for (const double current : {0.0, -3.25, 1e300}) {
            const std::vector<uint8_t> bytes = EncodeAggregate({4, -2, current, 70000}, swap);
            ASSERT_EQ(bytes.size(), size_t(kAggregatePayloadSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            AggregateRequest read;
            ASSERT_TRUE(DecodeAggregate(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.field, 4);
            EXPECT_EQ(read.table, -2);
            EXPECT_EQ(read.current, current);
            EXPECT_EQ(read.record, 70000);
            byOrder[swap] = bytes;
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(byOrder[0].begin() + 4, byOrder[0].begin() + 14),
        std::vector<uint8_t>(byOrder[1].begin() + 4, byOrder[1].begin() + 14))
        << "the extended real is not converted";
    const std::vector<uint8_t> bytes = EncodeAggregate({1, 1, 1.0, -1}, false);
    for (const int32_t length : {0, 4, kAggregatePayloadSize - 1}) {
        WireReader reader(bytes.data(), length, false);
        AggregateRequest read{9, 9, 9.0, 9};
        EXPECT_FALSE(DecodeAggregate(reader, length, &read)) << length;
        EXPECT_EQ(read.field, 9) << length << ": the request is left as it was";
    }
}

} // namespace

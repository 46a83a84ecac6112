// The database parameter request: what the client's encoder writes, the
// server's decoder reads back in either wire order, its fields in their
// places, and a payload of another size or a set byte other than 0 or 1 is
// refused with the request left as it was.
#include "protocol/ParameterRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool ParameterWireIsForeign()
{
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

TEST(ParameterRequestCodecTest, GetsAndSetsRoundTripInEitherOrder)
{
    for (const bool swap : {false, true}) {
        for (const bool set : {false, true}) {
            const std::vector<uint8_t> bytes = EncodeParameter({set, -3, 0x01020304, -70000}, swap);
            ASSERT_EQ(bytes.size(), size_t(kParameterPayloadSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            ParameterRequest read;
            ASSERT_TRUE(DecodeParameter(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.set, set);
            EXPECT_EQ(read.table, -3);
            EXPECT_EQ(read.selector, 0x01020304);
            EXPECT_EQ(read.value, -70000);
        }
    }
    EXPECT_EQ(EncodeParameter({true, 2, 3, 4}, ParameterWireIsForeign()),
        (std::vector<uint8_t>{1, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}));
}

TEST(ParameterRequestCodecTest, OtherSizesAndSetBytesAreRefused)
{
    std::vector<uint8_t> badSet = EncodeParameter({true, 1, 1, 1}, false);
    badSet[0] = 2;
    std::vector<uint8_t> longer = EncodeParameter({true, 1, 1, 1}, false);
    longer.push_back(0);
    const std::vector<uint8_t> whole = EncodeParameter({false, 1, 1, 1}, false);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"a whole request", whole, true},
        {"a request cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 1), false},
        {"a byte too many", longer, false},
        {"a set byte of 2", badSet, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes.data(), int32_t(c.bytes.size()), false);
        ParameterRequest read{false, 9, 9, 9};
        EXPECT_EQ(DecodeParameter(reader, int32_t(c.bytes.size()), &read), c.accepted) << c.what;
        if (!c.accepted)
            EXPECT_EQ(read.table, 9) << c.what << ": the request is left as it was";
    }
}

} // namespace

// The plug-in group request: the access id the client's encoder writes,
// the server's decoder reads back in either wire order, and a payload
// shorter than the id is refused with the request left as it was.
#include "protocol/PasswordRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordRequestCodecTest, ThePluginGroupRoundTripsAndAShortOneIsRefused)
{
    for (const bool swap : {false, true}) {
        for (const int16_t id : {int16_t(0), int16_t(15000), int16_t(-2)}) {
            const std::vector<uint8_t> bytes = EncodePluginGroup({id}, swap);
            ASSERT_EQ(bytes.size(), 2u);
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            PluginGroupRequest read;
            ASSERT_TRUE(DecodePluginGroup(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.accessId, id);
        }
    }
    const std::vector<uint8_t> bytes = EncodePluginGroup({0x0102}, false);
    for (const int32_t length : {0, 1}) {
        WireReader reader(bytes.data(), length, false);
        PluginGroupRequest read{9};
        EXPECT_FALSE(DecodePluginGroup(reader, length, &read)) << length;
        EXPECT_EQ(read.accessId, 9) << length << ": the request is left as it was";
    }
}

} // namespace

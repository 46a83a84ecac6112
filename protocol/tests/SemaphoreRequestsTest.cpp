// The semaphore requests: what the client's encoder writes, the server's
// decoder reads back in either wire order, the name keeps its field, and a
// payload too short or a name empty or too long for its field is refused
// with the request left as it was.
#include "protocol/SemaphoreRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SemaphoreRequestCodecTest, EveryModeRoundTripsInEitherOrder)
{
    const std::string longest(kMostSemaphoreNameLength, 's');
    for (const bool swap : {false, true}) {
        for (const std::string& name : {std::string("<>lock"), longest}) {
            for (const int16_t mode : {int16_t(0), int16_t(1), int16_t(2)}) {
                const std::vector<uint8_t> bytes = EncodeSemaphore({name, 600, mode}, swap);
                ASSERT_EQ(bytes.size(), size_t(kSemaphoreNameFieldSize + 6));
                EXPECT_EQ(bytes[0], name.size());
                WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
                SemaphoreRequest read;
                ASSERT_TRUE(DecodeSemaphore(reader, int32_t(bytes.size()), &read));
                EXPECT_EQ(read.name, name);
                EXPECT_EQ(read.ticks, 600);
                EXPECT_EQ(read.mode, mode);
            }
        }
    }
    EXPECT_EQ(EncodeSemaphore({std::string(40, 'x'), 0, 1}, false)[0], kMostSemaphoreNameLength)
        << "a longer name is cut to its field";
}

TEST(SemaphoreRequestCodecTest, ShortPayloadsAndBadNamesAreRefused)
{
    const std::vector<uint8_t> whole = EncodeSemaphore({"n", 1, 1}, false);
    std::vector<uint8_t> tooLong = whole;
    tooLong[0] = kSemaphoreNameFieldSize;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t length;
        bool accepted;
    };
    const Case cases[] = {
        {"a whole request", whole, int32_t(whole.size()), true},
        {"a mode cut short", whole, int32_t(whole.size()) - 1, false},
        {"an empty name", EncodeSemaphore({"", 1, 1}, false), int32_t(whole.size()), false},
        {"a name longer than its field", tooLong, int32_t(whole.size()), false},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes.data(), c.length, false);
        SemaphoreRequest read{"kept", 9, 9};
        EXPECT_EQ(DecodeSemaphore(reader, c.length, &read), c.accepted) << c.what;
        if (!c.accepted)
            EXPECT_EQ(read.name, "kept") << c.what << ": the request is left as it was";
    }
}

} // namespace

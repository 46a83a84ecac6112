// The list prefetcher's request: what the client's encoder writes, the
// server's decoder reads back in either wire order, the fields keep their
// places, and a header cut short or fields other than its count are
// refused with the request left as it was.
#include "protocol/PrefetchCells.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies out the byte at the lowest address of a 16-bit 1. A little-endian machine keeps the 1
// there, which means its words must be swapped to give the big-endian bytes the layout check
// expects.
bool PrefetchWireIsForeign()
{
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// The window is sent with no fields, one and three, since a request without fields is valid and
// consists of the header alone.
TEST(PrefetchRowsCodecTest, TheWindowRoundTripsInEitherOrder)
{
    for (const bool swap : {false, true}) {
        for (const size_t n : {size_t(0), size_t(1), size_t(3)}) {
            // 70000 does not fit in 16 bits, so the first row has to travel as a full 32-bit
            // number; the main table is negative to test its sign.
            PrefetchRowsRequest sent{-4, 70000, 25, {}};
            // The field numbers start at 300, which is 012C, so both bytes matter and a missed
            // swap would show.
            for (size_t i = 0; i < n; ++i)
                sent.fields.push_back({int16_t(i + 1), int16_t(300 + i)});
            const std::vector<uint8_t> bytes = EncodePrefetchRows(sent, swap);
            // Each field adds two 16-bit words, its table and its number, hence 4 bytes.
            ASSERT_EQ(bytes.size(), size_t(kPrefetchRequestHeaderSize) + 4 * n);
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            PrefetchRowsRequest read;
            ASSERT_TRUE(DecodePrefetchRows(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(reader.Remaining(), 0);
            EXPECT_EQ(read.mainTable, -4);
            EXPECT_EQ(read.first, 70000);
            EXPECT_EQ(read.rows, 25);
            ASSERT_EQ(read.fields.size(), n);
            for (size_t i = 0; i < n; ++i) {
                EXPECT_EQ(read.fields[i].table, int16_t(i + 1));
                EXPECT_EQ(read.fields[i].field, int16_t(300 + i));
            }
        }
    }
    // In big-endian order the field count comes first, 0 1, then the main table 0 2, the first row
    // 1 2 3 4, the rows 0 0 0 5, and last the one pair 0 6 0 7: a 12-byte header and 4 bytes of
    // fields.
    EXPECT_EQ(EncodePrefetchRows({2, 0x01020304, 5, {{6, 7}}}, PrefetchWireIsForeign()),
        (std::vector<uint8_t>{0, 1, 0, 2, 1, 2, 3, 4, 0, 0, 0, 5, 0, 6, 0, 7}));
}

TEST(PrefetchRowsCodecTest, CutOrMiscountedRequestsAreRefused)
{
    const std::vector<uint8_t> two = EncodePrefetchRows({1, 0, 10, {{1, 1}, {1, 2}}}, false);
    std::vector<uint8_t> negative = EncodePrefetchRows({1, 0, 10, {}}, false);
    const int16_t minusOne = -1;
    // The count is the first word. It is overwritten in this machine's order, which is how a
    // reader without a swap takes it.
    std::memcpy(negative.data(), &minusOne, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t length;
        bool accepted;
    };
    // Two fields make 12 + 8 = 20 bytes. At 19 the last word is cut, and at 16 the pairs are whole
    // but the count still says two; both are refused, so the size must agree with the count.
    const Case cases[] = {
        {"two fields", two, int32_t(two.size()), true},
        {"a field cut short", two, int32_t(two.size()) - 1, false},
        {"a field fewer than the count", two, int32_t(two.size()) - 4, false},
        {"a header cut short", two, kPrefetchRequestHeaderSize - 1, false},
        {"a negative count", negative, int32_t(negative.size()), false},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes.data(), c.length, false);
        // The 9s differ from the main table 1 that is encoded, so an early write to the request
        // would be seen.
        PrefetchRowsRequest read{9, 9, 9, {}};
        EXPECT_EQ(DecodePrefetchRows(reader, c.length, &read), c.accepted) << c.what;
        if (!c.accepted)
            EXPECT_EQ(read.mainTable, 9) << c.what << ": the request is left as it was";
    }
}

} // namespace

// The array transfers' requests: what the client encodes, the server
// decodes in either wire order; a count that disagrees with the payload is
// refused; the arrays after 92's header are left for the reader.
#include "protocol/ArrayRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

namespace {

TEST(ArrayRequestsTest, BothRequestsRoundTripInEitherOrder)
{
    for (const bool swap : {false, true}) {
        SelectionToArraysRequest request;
        request.first = 3;
        request.last = -1;
        request.defaultTable = 2;
        request.pairs = {{0, 1, 12, 0}, {4, 7, 21, 40}};
        const std::vector<uint8_t> bytes = EncodeSelectionToArrays(request, swap);
        ASSERT_EQ(bytes.size(), size_t(kSelectionToArraysHeaderSize + 2 * kSelectionToArraysPairSize));
        WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
        SelectionToArraysRequest read;
        ASSERT_TRUE(DecodeSelectionToArrays(reader, int32_t(bytes.size()), &read));
        EXPECT_EQ(read.first, 3);
        EXPECT_EQ(read.last, -1);
        EXPECT_EQ(read.defaultTable, 2);
        ASSERT_EQ(read.pairs.size(), 2u);
        EXPECT_EQ(read.pairs[1].table, 4);
        EXPECT_EQ(read.pairs[1].field, 7);
        EXPECT_EQ(read.pairs[1].kind, 21);
        EXPECT_EQ(read.pairs[1].stringLength, 40);

        ArraysToSelectionHeader header;
        header.defaultTable = 1;
        header.mode = 1;
        header.pairs = {{0, 2, 0, 0}, {1, 3, 0, 0}};
        std::vector<uint8_t> head = EncodeArraysToSelectionHeader(header, swap);
        head.push_back(0x5A);   // the first array's first byte
        WireReader headReader(head.data(), int32_t(head.size()), swap);
        ArraysToSelectionHeader readHeader;
        ASSERT_TRUE(DecodeArraysToSelectionHeader(headReader, int32_t(head.size()), &readHeader));
        EXPECT_EQ(readHeader.defaultTable, 1);
        EXPECT_EQ(readHeader.mode, 1);
        ASSERT_EQ(readHeader.pairs.size(), 2u);
        EXPECT_EQ(readHeader.pairs[1].field, 3);
        uint8_t next = 0;
        ASSERT_TRUE(headReader.GetU8(&next));
        EXPECT_EQ(next, 0x5A);
    }
}

TEST(ArrayRequestsTest, CountsThatDisagreeWithThePayloadAreRefused)
{
    SelectionToArraysRequest none;
    const std::vector<uint8_t> empty = EncodeSelectionToArrays(none, false);
    WireReader emptyReader(empty.data(), int32_t(empty.size()), false);
    SelectionToArraysRequest read;
    EXPECT_FALSE(DecodeSelectionToArrays(emptyReader, int32_t(empty.size()), &read)) << "no pair";
    SelectionToArraysRequest one;
    one.pairs = {{1, 1, 12, 0}};
    std::vector<uint8_t> longer = EncodeSelectionToArrays(one, false);
    longer.push_back(0);
    WireReader longReader(longer.data(), int32_t(longer.size()), false);
    EXPECT_FALSE(DecodeSelectionToArrays(longReader, int32_t(longer.size()), &read)) << "a byte past the pairs";
    WireReader shortReader(longer.data(), int32_t(longer.size()) - 2, false);
    EXPECT_FALSE(DecodeSelectionToArrays(shortReader, int32_t(longer.size()) - 2, &read)) << "a pair cut";

    ArraysToSelectionHeader header;
    header.pairs = {{1, 1, 0, 0}, {1, 2, 0, 0}};
    const std::vector<uint8_t> head = EncodeArraysToSelectionHeader(header, false);
    WireReader cut(head.data(), int32_t(head.size()) - 1, false);
    ArraysToSelectionHeader readHeader;
    EXPECT_FALSE(DecodeArraysToSelectionHeader(cut, int32_t(head.size()) - 1, &readHeader));
    const std::vector<uint8_t> zero = EncodeArraysToSelectionHeader({}, false);
    WireReader zeroReader(zero.data(), int32_t(zero.size()), false);
    EXPECT_FALSE(DecodeArraysToSelectionHeader(zeroReader, int32_t(zero.size()), &readHeader));
}

} // namespace

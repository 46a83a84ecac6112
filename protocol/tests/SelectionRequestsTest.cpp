// The selection requests: what the client encodes, the server decodes in
// either wire order, and a payload short of its fields is refused; the
// bits' trailer is found at the payload's end whatever the bits' length.
#include "protocol/SelectionRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

namespace {

// Round-trips the four requests with the same swap value on both sides. The numbers within a
// request differ, so fields read in the wrong order would fail, and the negative tables check that
// the sign survives.
TEST(SelectionRequestsTest, EachRequestRoundTripsInEitherOrder)
{
    for (const bool swap : {false, true}) {
        const std::vector<uint8_t> block = EncodeSelectionBlock({-2, 100, 500}, swap);
        WireReader blockReader(block.data(), int32_t(block.size()), swap);
        SelectionBlockRequest readBlock;
        ASSERT_TRUE(DecodeSelectionBlock(blockReader, int32_t(block.size()), &readBlock));
        EXPECT_EQ(readBlock.table, -2);
        EXPECT_EQ(readBlock.first, 100);
        EXPECT_EQ(readBlock.count, 500);

        // 18000001 does not fit in 16 bits, so a record number narrowed on the way would come back
        // changed.
        const std::vector<uint8_t> place = EncodeSelectionPlace({7, 3, 18000001}, swap);
        WireReader placeReader(place.data(), int32_t(place.size()), swap);
        SelectionPlaceRequest readPlace;
        ASSERT_TRUE(DecodeSelectionPlace(placeReader, int32_t(place.size()), &readPlace));
        EXPECT_EQ(readPlace.position, 7);
        EXPECT_EQ(readPlace.table, 3);
        EXPECT_EQ(readPlace.record, 18000001);

        const std::vector<uint8_t> cut = EncodeTruncateSelection({0, 12}, swap);
        WireReader cutReader(cut.data(), int32_t(cut.size()), swap);
        TruncateSelectionRequest readCut;
        ASSERT_TRUE(DecodeTruncateSelection(cutReader, int32_t(cut.size()), &readCut));
        EXPECT_EQ(readCut.table, 0);
        EXPECT_EQ(readCut.count, 12);

        // With no bits the payload is the trailer alone; with three bytes the trailer starts at an
        // odd offset. Both have to decode alike.
        for (const std::vector<uint8_t>& bits : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x81, 0, 0xFF}}) {
            const std::vector<uint8_t> payload
                = EncodeBitsToSelection(bits.data(), int32_t(bits.size()), -5, 17, swap);
            ASSERT_EQ(payload.size(), bits.size() + kBitsTrailerSize);
            BitsToSelectionRequest read;
            // This decoder takes the payload and its size instead of a reader, since it has to
            // count back from the end: 3 bits bytes are what remains once kBitsTrailerSize is
            // taken off the total.
            ASSERT_TRUE(DecodeBitsToSelection(payload.data(), int32_t(payload.size()), swap, &read));
            // The bits are bytes, not numbers, and come back in the same order whether or not the
            // table and count are swapped.
            EXPECT_EQ(read.bits, bits);
            EXPECT_EQ(read.table, -5);
            EXPECT_EQ(read.count, 17);
        }
    }
}

// Each reader is offered fewer bytes than its request needs, and the last field is checked
// afterwards: its preset value must survive, so a decoder may not store a partly read request.
TEST(SelectionRequestsTest, PayloadsShortOfTheirFieldsAreRefused)
{
    // All zeros, so a field written by mistake would turn its preset value into 0 and be seen.
    const std::vector<uint8_t> ten(10, 0);
    WireReader blockReader(ten.data(), 9, false);
    SelectionBlockRequest block{1, 2, 3};
    EXPECT_FALSE(DecodeSelectionBlock(blockReader, 9, &block));
    EXPECT_EQ(block.count, 3);
    WireReader placeReader(ten.data(), 9, false);
    SelectionPlaceRequest place{1, 2, 3};
    EXPECT_FALSE(DecodeSelectionPlace(placeReader, 9, &place));
    EXPECT_EQ(place.record, 3);
    WireReader cutReader(ten.data(), 5, false);
    TruncateSelectionRequest cut{1, 2};
    EXPECT_FALSE(DecodeTruncateSelection(cutReader, 5, &cut));
    EXPECT_EQ(cut.count, 2);
    BitsToSelectionRequest bits;
    // One byte less than the trailer leaves no room for the table and count, whatever the bits
    // are, so there is nothing to count back from.
    EXPECT_FALSE(DecodeBitsToSelection(ten.data(), kBitsTrailerSize - 1, false, &bits));
}

} // namespace

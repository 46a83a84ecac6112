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
        // A last of -1 shows that negative words keep their sign through the unsigned reads and
        // the swap.
        request.last = -1;
        request.defaultTable = 2;
        // The second pair has a different value in each member, so members exchanged between
        // encoder and decoder would show in the checks below.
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
        // This byte stands in for the arrays that follow the header. Unlike the selection request,
        // which must end with its last pair, this header has to decode with bytes left after it.
        head.push_back(0x5A);   // the first array's first byte
        WireReader headReader(head.data(), int32_t(head.size()), swap);
        ArraysToSelectionHeader readHeader;
        ASSERT_TRUE(DecodeArraysToSelectionHeader(headReader, int32_t(head.size()), &readHeader));
        EXPECT_EQ(readHeader.defaultTable, 1);
        EXPECT_EQ(readHeader.mode, 1);
        ASSERT_EQ(readHeader.pairs.size(), 2u);
        EXPECT_EQ(readHeader.pairs[1].field, 3);
        uint8_t next = 0;
        // Reading the extra byte next proves that the decoder stopped exactly at the end of the
        // last pair. One byte consumed too many would make this read fail.
        ASSERT_TRUE(headReader.GetU8(&next));
        EXPECT_EQ(next, 0x5A);
    }
}

TEST(ArrayRequestsTest, CountsThatDisagreeWithThePayloadAreRefused)
{
    // A request without pairs can be encoded, but the decoder refuses it.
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
    // The buffer already has one byte too many, so taking two off its length leaves the only pair
    // one byte short.
    WireReader shortReader(longer.data(), int32_t(longer.size()) - 2, false);
    EXPECT_FALSE(DecodeSelectionToArrays(shortReader, int32_t(longer.size()) - 2, &read)) << "a pair cut";

    ArraysToSelectionHeader header;
    header.pairs = {{1, 1, 0, 0}, {1, 2, 0, 0}};
    const std::vector<uint8_t> head = EncodeArraysToSelectionHeader(header, false);
    WireReader cut(head.data(), int32_t(head.size()) - 1, false);
    ArraysToSelectionHeader readHeader;
    EXPECT_FALSE(DecodeArraysToSelectionHeader(cut, int32_t(head.size()) - 1, &readHeader));
    // A header with no pairs is refused too, although its length agrees with its count of zero.
    const std::vector<uint8_t> zero = EncodeArraysToSelectionHeader({}, false);
    WireReader zeroReader(zero.data(), int32_t(zero.size()), false);
    EXPECT_FALSE(DecodeArraysToSelectionHeader(zeroReader, int32_t(zero.size()), &readHeader));
}

// Every kind of array the transfers carry, with its elements 0 to n.
std::vector<TransferArray> EveryKindOfArray()
{
    // The order matters to the refusal test below, which damages these arrays by index. In each
    // one highest is the index of the last element, so highest 2 goes with three elements, element
    // 0 included.
    std::vector<TransferArray> arrays(8);
    arrays[0].kind = kTransferRealArray;
    arrays[0].highest = 2;
    // Only this array has a current element other than the default, which is enough to show that
    // the value travels.
    arrays[0].current = 1;
    arrays[0].reals = {0, -1.5, 1e300};
    arrays[1].kind = kTransferIntegerArray;
    arrays[1].highest = 1;
    arrays[1].numbers = {0, -300};
    arrays[2].kind = kTransferLongArray;
    arrays[2].highest = 1;
    // Four different bytes make a missing or partial swap visible, where a value such as 0 would
    // read the same in both orders.
    arrays[2].numbers = {0, 0x01020304};
    arrays[3].kind = kTransferDateArray;
    arrays[3].highest = 1;
    arrays[3].dates = {{{0, 0, 0}}, {{31, 12, 2026}}};
    arrays[4].kind = kTransferTextArray;
    arrays[4].highest = 2;
    // The third text has the greatest length accepted, 32,767 bytes. The refusal test adds one
    // byte to it to pass the limit.
    arrays[4].blocks = {{}, {'a', 'b'}, std::vector<uint8_t>(32767, 'x')};
    // A picture of eleven bytes or more has its header converted; a
    // shorter one goes as it is.
    arrays[5].kind = kTransferPictureArray;
    arrays[5].highest = 2;
    // The blocks cover an empty picture, one too short for a header, and one of twelve bytes: five
    // 16-bit header words, 0 12 to 0 4, and then two bytes of data.
    arrays[5].blocks = {{}, {1, 2, 3}, {0, 12, 0, 1, 0, 2, 0, 3, 0, 4, 'p', 'q'}};
    arrays[6].kind = kTransferStringArray;
    arrays[6].highest = 1;
    arrays[6].elementSize = 3;
    // Two elements of three bytes each make six: a length byte and room for two characters. The
    // first string is empty, the second has length 2 and holds "hi".
    arrays[6].raw = {0, 0, 0, 2, 'h', 'i'};
    arrays[7].kind = kTransferBooleanArray;
    arrays[7].highest = 9;
    // Elements 0 to 9 take one bit each, so ten bits round up to two bytes.
    arrays[7].raw = {0x05, 0x02};
    return arrays;
}

TEST(ArrayRequestsTest, EveryKindOfArrayRoundTripsInEitherOrder)
{
    for (const bool swap : {false, true}) {
        const std::vector<TransferArray> arrays = EveryKindOfArray();
        ArraysToSelectionRequest request;
        request.header.defaultTable = 2;
        // Each array needs its own pair, since the encoder refuses a request whose pairs and
        // arrays differ in number.
        for (size_t i = 0; i < arrays.size(); ++i)
            request.header.pairs.push_back({0, int16_t(i + 1), 0, 0});
        request.arrays = arrays;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodeArraysToSelection(request, swap, &bytes));
        WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
        ArraysToSelectionHeader header;
        ASSERT_TRUE(DecodeArraysToSelectionHeader(reader, int32_t(bytes.size()), &header));
        ASSERT_EQ(header.pairs.size(), arrays.size());
        // All arrays are read in turn from the same reader, so one that consumed a byte too many
        // or too few would spoil those after it. The full comparison also shows that members a
        // kind does not use stay at their defaults.
        for (const TransferArray& sent : arrays) {
            TransferArray read;
            ASSERT_TRUE(DecodeTransferArray(reader, &read)) << int(sent.kind);
            EXPECT_EQ(read.kind, sent.kind);
            EXPECT_EQ(read.highest, sent.highest);
            EXPECT_EQ(read.current, sent.current);
            EXPECT_EQ(read.reals, sent.reals);
            EXPECT_EQ(read.numbers, sent.numbers);
            EXPECT_EQ(read.dates, sent.dates);
            EXPECT_EQ(read.blocks, sent.blocks) << int(sent.kind) << " swap " << swap;
            EXPECT_EQ(read.elementSize, sent.elementSize);
            EXPECT_EQ(read.raw, sent.raw);
        }
        // Nothing may be left over once the last array is read.
        EXPECT_EQ(reader.Remaining(), 0);
    }
    // In the other order a large picture's header words travel swapped.
    const std::vector<uint8_t> picture{0, 12, 0, 1, 0, 2, 0, 3, 0, 4, 'p', 'q'};
    TransferArray one;
    one.kind = kTransferPictureArray;
    one.highest = 0;
    one.blocks = {picture};
    WireWriter same(false);
    WireWriter other(true);
    ASSERT_TRUE(EncodeTransferArray(one, same));
    ASSERT_TRUE(EncodeTransferArray(one, other));
    // The picture's bytes start after the kind (1), the highest element (4), the current element
    // (4) and the block's own length (4), so at offset 13.
    const size_t at = 1 + 4 + 4 + 4;
    EXPECT_EQ(same.Bytes()[at], 0);
    // The first header word is stored as 0 12 and travels as 12 0 when swapped. The data from the
    // eleventh byte on is the same in both orders.
    EXPECT_EQ(other.Bytes()[at], 12);
    EXPECT_EQ(other.Bytes()[at + 10], 'p');
}

TEST(ArrayRequestsTest, ArraysThatDoNotHoldWhatTheySayAreRefused)
{
    std::vector<TransferArray> bad = EveryKindOfArray();
    // Highest 2 now goes with only two reals; the next line does the reverse, three numbers for a
    // highest of 1.
    bad[0].reals.pop_back();
    bad[1].numbers.push_back(1);
    // A negative highest is refused, since even the smallest array has its element 0.
    bad[2].highest = -1;
    bad[3].kind = 20;
    bad[4].blocks[2].push_back('y');   // past 32,767 bytes
    // Five bytes no longer make two strings of three, and the three bytes of the next line are too
    // many for ten booleans.
    bad[6].raw.pop_back();
    bad[7].raw.push_back(0);
    for (size_t i = 0; i < bad.size(); ++i) {
        // The picture array was left undamaged above, so it would encode and has no place in this
        // loop.
        if (i == 5)
            continue;
        WireWriter writer(false);
        EXPECT_FALSE(EncodeTransferArray(bad[i], writer)) << i;
        // The encoder has to check the whole array before its first byte: a kind or a count
        // already in the writer could not be taken back.
        EXPECT_EQ(writer.Size(), 0) << i << ": nothing is written";
    }
    ArraysToSelectionRequest request;
    request.header.pairs = {{0, 1, 0, 0}};
    // The vector starts with a byte in it, so finding it empty afterwards shows that a refused
    // request clears the output.
    std::vector<uint8_t> bytes{9};
    EXPECT_FALSE(EncodeArraysToSelection(request, false, &bytes)) << "no array for the pair";
    EXPECT_TRUE(bytes.empty());

    // Each array cut by a byte, and a highest element larger than the
    // payload could hold, are refused.
    for (const TransferArray& array : EveryKindOfArray()) {
        WireWriter writer(false);
        ASSERT_TRUE(EncodeTransferArray(array, writer));
        WireReader cut(writer.Bytes().data(), writer.Size() - 1, false);
        TransferArray read;
        EXPECT_FALSE(DecodeTransferArray(cut, &read)) << int(array.kind);
        std::vector<uint8_t> huge = writer.Bytes();
        // Bytes 1 to 4 hold the highest element. On a little-endian machine they now read
        // 0x7FFFFFFF, for which even the element count, highest plus one, would overflow 32 bits,
        // so the decoder has to check before it computes sizes or allocates.
        huge[1] = 0xFF;
        huge[2] = 0xFF;
        huge[3] = 0xFF;
        huge[4] = 0x7F;
        WireReader hugeReader(huge.data(), int32_t(huge.size()), false);
        EXPECT_FALSE(DecodeTransferArray(hugeReader, &read)) << int(array.kind);
    }
    // The payload holds a kind, a highest and a current element, the last two both 0, so the kind
    // is what gets it refused.
    const uint8_t unknown[] = {20, 0, 0, 0, 0, 0, 0, 0, 0};
    WireReader unknownReader(unknown, int32_t(sizeof unknown), false);
    TransferArray read;
    EXPECT_FALSE(DecodeTransferArray(unknownReader, &read)) << "an array of pointers";
}

} // namespace

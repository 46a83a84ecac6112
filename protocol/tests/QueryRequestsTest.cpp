// The query family's requests: what the client's encoder writes, the
// server's decoder reads back, in either wire order, and the bytes each
// writes are the layout the requests give.
#include "protocol/QueryRequests.h"
#include "protocol/RequestMessage.h"

#include "protocol/FieldTypes.h"

#include "protocol/WireBuffer.h"

#include "framework/util/ValueCell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Builds a request from plain values, storing the name with its length byte first. The name is
// copied without a check, so callers must keep it within the request's array; the longest used
// here has 80 characters.
SearchDestinationRequest Destination(int16_t kind, const std::string& name, bool withLockNumber, int16_t lockWord,
    int32_t lockNumber)
{
    SearchDestinationRequest request;
    request.kind = kind;
    request.name[0] = uint8_t(name.size());
    std::memcpy(request.name + 1, name.data(), name.size());
    request.withLockNumber = withLockNumber;
    request.lockWord = lockWord;
    request.lockNumber = lockNumber;
    return request;
}

// Whether this machine writes the wire's big-endian order as it is.
bool BigEndianMachine()
{
    // A big-endian machine stores the high byte of 1 first, so the byte copied out is 0 there and
    // 1 on a little-endian machine.
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

// The limit is a bare signed 32-bit number, and the codec passes zero, negative values and the
// lowest one through unchanged, so giving them a meaning is left to whoever uses the request.
TEST(QueryRequestCodecsTest, SearchLimitRoundTripsInEitherOrder)
{
    const int32_t limits[] = {0, 1, -5, 123456789, INT32_MIN};
    for (const bool swap : {false, true}) {
        for (const int32_t limit : limits) {
            const std::vector<uint8_t> bytes = EncodeSearchLimit(SearchLimitRequest{limit}, swap);
            ASSERT_EQ(bytes.size(), size_t(kQueryLimitPayloadSize)) << limit;
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            SearchLimitRequest read;
            ASSERT_TRUE(DecodeSearchLimit(reader, int32_t(bytes.size()), &read)) << limit << " swap " << swap;
            EXPECT_EQ(read.limit, limit) << " swap " << swap;
        }
    }
}

TEST(QueryRequestCodecsTest, SearchDestinationRoundTripsInEitherOrder)
{
    // The cases cover both payload sizes, an empty name and one of the full 80 characters. The
    // last has a lock word of 1 but no lock number, which shows that the word belongs to the
    // shorter form too.
    const SearchDestinationRequest cases[] = {
        Destination(kDestinationSelection, "", true, 0, 0),
        Destination(kDestinationSet, "Found", true, 1, 7),
        Destination(kDestinationNamedSelection, "<>Kept", false, 0, 0),
        Destination(kDestinationVariable, "", true, 1, -2),
        Destination(kDestinationSet, std::string(80, 'x'), false, 1, 0),
    };
    for (const bool swap : {false, true}) {
        for (const SearchDestinationRequest& sent : cases) {
            const std::vector<uint8_t> bytes = EncodeSearchDestination(sent, swap);
            // The payload has two valid sizes. Nothing inside it says whether a lock number
            // follows, so the decoder has to learn that from the length.
            ASSERT_EQ(bytes.size(), size_t(sent.withLockNumber ? kQueryDestinationLockedSize
                                                               : kQueryDestinationBlockSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            SearchDestinationRequest read;
            ASSERT_TRUE(DecodeSearchDestination(reader, int32_t(bytes.size()), &read)) << int(sent.kind);
            EXPECT_EQ(read.kind, sent.kind);
            // Comparing the whole array and not just the counted characters means that the bytes
            // after the name must match as well.
            EXPECT_EQ(std::memcmp(read.name, sent.name, sizeof read.name), 0) << int(sent.kind);
            EXPECT_EQ(read.withLockNumber, sent.withLockNumber);
            EXPECT_EQ(read.lockWord, sent.lockWord);
            // The short form has no room for a lock number, and the decoder then gives 0 whatever
            // the sender held.
            EXPECT_EQ(read.lockNumber, sent.withLockNumber ? sent.lockNumber : 0);
        }
    }
}

// A round trip would still pass if encoder and decoder shared the same wrong layout, so the bytes
// are also checked against fixed places.
TEST(QueryRequestCodecsTest, SearchDestinationBytesFollowTheLayout)
{
    // Big-endian on the wire: swap when this machine is not.
    const bool swap = !BigEndianMachine();
    SearchDestinationRequest request = Destination(kDestinationSet, "Found", true, 1, 0x01020304);
    const std::vector<uint8_t> bytes = EncodeSearchDestination(request, swap);
    ASSERT_EQ(bytes.size(), size_t(kQueryDestinationLockedSize));
    // The kind is a 16-bit word with its high byte first, so the set kind, 1, is written as 0 1.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[kQueryDestinationNameOffset], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[kQueryDestinationNameOffset + 1]), 5), "Found");
    // The name takes its length byte and five characters, six bytes in all. The rest of its field
    // up to the lock word must be zero, so no leftover memory goes out on the wire.
    for (int32_t i = kQueryDestinationNameOffset + 6; i < kQueryDestinationLockWordOffset; ++i)
        EXPECT_EQ(bytes[size_t(i)], 0) << i;
    EXPECT_EQ(bytes[kQueryDestinationLockWordOffset], 0);
    EXPECT_EQ(bytes[kQueryDestinationLockWordOffset + 1], 1);
    const uint8_t number[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(&bytes[kQueryDestinationLockNumberOffset], number, 4), 0);

    // A name longer than the block takes is cut at its 80 characters.
    request.name[0] = 200;
    const std::vector<uint8_t> cut = EncodeSearchDestination(request, swap);
    // The length byte itself has to come down from 200 to 80; left as it was, it would count past
    // the name's field into the lock word.
    EXPECT_EQ(cut[kQueryDestinationNameOffset], kQueryDestinationMaxName);
}

TEST(QueryRequestCodecsTest, PayloadsOfAnotherSizeAreRefused)
{
    // One byte longer than the largest valid payload, so every length tried below stays inside the
    // buffer.
    const std::vector<uint8_t> bytes(kQueryDestinationLockedSize + 1, 0);
    struct Case {
        bool destination;
        int32_t length;
    };
    // The lengths sit just beside the valid ones: 3 and 5 around the limit's four bytes, and for a
    // destination one below and one above the short form and one above the locked form. A longer
    // payload is refused just as a shorter one is.
    const Case cases[] = {{false, 0}, {false, 3}, {false, 5}, {true, 0}, {true, kQueryDestinationBlockSize - 1},
        {true, kQueryDestinationBlockSize + 1}, {true, kQueryDestinationLockedSize + 1}};
    for (const Case& c : cases) {
        WireReader reader(bytes.data(), c.length, false);
        SearchLimitRequest limit{9};
        // The destination starts out complete, with "Kept" giving a length byte of 4, so a decoder
        // that cleared or partly filled it before refusing would be caught.
        SearchDestinationRequest destination = Destination(kDestinationSet, "Kept", true, 1, 3);
        if (c.destination) {
            EXPECT_FALSE(DecodeSearchDestination(reader, c.length, &destination)) << c.length;
            EXPECT_EQ(destination.name[0], 4) << "a refused payload leaves the request as it was";
        } else {
            EXPECT_FALSE(DecodeSearchLimit(reader, c.length, &limit)) << c.length;
            EXPECT_EQ(limit.limit, 9);
        }
    }
}

TEST(QueryRequestCodecsTest, PrepareClientSortRoundTripsInEitherOrder)
{
    // The tables include 255, whose high byte is zero, and a negative number, so a swap that is
    // missed or a sign that is dropped changes the result.
    const int16_t tables[] = {1, 2, 255, -3, INT16_MAX};
    for (const bool swap : {false, true}) {
        for (const int16_t table : tables) {
            const std::vector<uint8_t> bytes = EncodePrepareClientSort(PrepareClientSortRequest{table}, swap);
            ASSERT_EQ(bytes.size(), size_t(kPrepareClientSortPayloadSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            PrepareClientSortRequest read;
            ASSERT_TRUE(DecodePrepareClientSort(reader, int32_t(bytes.size()), &read)) << table;
            EXPECT_EQ(read.table, table) << "swap " << swap;
        }
    }
    // Big-endian on the wire.
    const std::vector<uint8_t> wire = EncodePrepareClientSort(PrepareClientSortRequest{0x0102}, !BigEndianMachine());
    // 0x0102 has two different bytes, so only the high byte first gives 1 2.
    EXPECT_EQ(wire, (std::vector<uint8_t>{1, 2}));
    const uint8_t one = 1;
    // One byte is half of the table's word, and the request must keep its 7.
    WireReader shortReader(&one, 1, false);
    PrepareClientSortRequest untouched{7};
    EXPECT_FALSE(DecodePrepareClientSort(shortReader, 1, &untouched));
    EXPECT_EQ(untouched.table, 7);
}

// The two requests share a test because both are mostly 16-bit numbers, but their payloads differ:
// the relate request has a mode byte and padding, the join request just its two tables.
TEST(QueryRequestCodecsTest, RelateAndJoinRoundTripInEitherOrderAndFollowTheLayout)
{
    // The last relate has mode 7 with zero for field and table. It decodes like the others, so the
    // codec carries the numbers and does not judge them.
    const RelateSelectionRequest relates[] = {{kRelateSelectionMode, 1, 2}, {kRelateSelectionMode, 300, -4}, {7, 0, 0}};
    const JoinSelectionRequest joins[] = {{1, 2}, {255, -1}, {INT16_MAX, INT16_MIN}};
    for (const bool swap : {false, true}) {
        for (const RelateSelectionRequest& sent : relates) {
            const std::vector<uint8_t> bytes = EncodeRelateSelection(sent, swap);
            ASSERT_EQ(bytes.size(), size_t(kRelateSelectionPayloadSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            RelateSelectionRequest read;
            ASSERT_TRUE(DecodeRelateSelection(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.mode, sent.mode);
            EXPECT_EQ(read.field, sent.field) << "swap " << swap;
            EXPECT_EQ(read.table, sent.table) << "swap " << swap;
        }
        for (const JoinSelectionRequest& sent : joins) {
            const std::vector<uint8_t> bytes = EncodeJoinSelection(sent, swap);
            ASSERT_EQ(bytes.size(), size_t(kJoinSelectionPayloadSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            JoinSelectionRequest read;
            ASSERT_TRUE(DecodeJoinSelection(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.sourceTable, sent.sourceTable) << "swap " << swap;
            EXPECT_EQ(read.targetTable, sent.targetTable) << "swap " << swap;
        }
    }
    // Big-endian on the wire: the mode, a zero byte, the field, the table, then zeros.
    const bool swap = !BigEndianMachine();
    const std::vector<uint8_t> relate = EncodeRelateSelection({kRelateSelectionMode, 0x0102, 0x0304}, swap);
    // Starting from zeros makes the comparison cover the byte after the mode and everything past
    // the table as well, so the padding has to be written as zeros.
    std::vector<uint8_t> expected(kRelateSelectionPayloadSize, 0);
    expected[0] = kRelateSelectionMode;
    expected[2] = 1;
    expected[3] = 2;
    expected[4] = 3;
    expected[5] = 4;
    EXPECT_EQ(relate, expected);
    EXPECT_EQ(EncodeJoinSelection({0x0102, 0x0304}, swap), (std::vector<uint8_t>{1, 2, 3, 4}));

    // Too short for what the server reads: refused, the request untouched.
    const std::vector<uint8_t> zeros(kRelateSelectionPayloadSize, 0);
    // The bound is the size the decoder reads, kRelateSelectionReadSize, and not the size the
    // encoder writes.
    for (const int32_t length : {0, 3, kRelateSelectionReadSize - 1}) {
        WireReader reader(zeros.data(), length, false);
        RelateSelectionRequest kept{kRelateSelectionMode, 9, 9};
        EXPECT_FALSE(DecodeRelateSelection(reader, length, &kept)) << length;
        EXPECT_EQ(kept.field, 9);
        // The join request is only four bytes, so a longer length is lowered to three; without
        // that the payload would be whole and would be accepted.
        WireReader joinReader(zeros.data(), std::min(length, kJoinSelectionPayloadSize - 1), false);
        JoinSelectionRequest keptJoin{5, 6};
        EXPECT_FALSE(DecodeJoinSelection(joinReader, std::min(length, kJoinSelectionPayloadSize - 1), &keptJoin));
        EXPECT_EQ(keptJoin.sourceTable, 5);
    }
}

// The reference and the keys follow different rules between byte orders, so the test looks at the
// raw bytes as well as at what is read back.
TEST(QueryRequestCodecsTest, QueryWithArrayRoundTripsInEitherOrder)
{
    QueryWithArrayRequest sent;
    // Every byte gets its own value, which makes a reversed block distinguishable from one sent
    // straight.
    for (int32_t i = 0; i < kQueryArrayReferenceSize; ++i)
        sent.reference[i] = uint8_t(0x40 + i);
    // The field and the table are stored within the reference, so they have to be set after the
    // fill above, which would otherwise overwrite them.
    sent.SetFieldAndTable(0x0203, 0x0405);
    sent.keys.type = kCellLongintArray;
    // The highest element is 1 and numbering starts at 0, so the array holds two elements.
    // 0x01000000 would read as 1 if its bytes were not swapped.
    sent.keys.array = {kCellLongintArray, 1, 0, {}, {0, 0x01000000}, {}, {}, 0, {}};
    // The type byte, s32 highest, s32 current, two s32 elements.
    constexpr size_t kKeysSize = 1 + 4 + 4 + 2 * 4;
    for (const bool swap : {false, true}) {
        std::vector<uint8_t> bytes;
        // Keys of varying type and length can fail to encode, so this goes through the message
        // encoder, which returns 0 on success and fills the vector.
        ASSERT_EQ(EncodeRequestMessage(sent, swap, &bytes), 0);
        ASSERT_EQ(bytes.size(), size_t(kQueryArrayReferenceSize) + kKeysSize);
        // Between byte orders the reference travels reversed as one block;
        // the keys in the wire's order.
        EXPECT_EQ(bytes[0], swap ? sent.reference[kQueryArrayReferenceSize - 1] : sent.reference[0]);
        EXPECT_EQ(bytes[kQueryArrayReferenceSize], kCellLongintArray);
        WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
        QueryWithArrayRequest read;
        ASSERT_TRUE(DecodeQueryWithArray(reader, int32_t(bytes.size()), &read));
        EXPECT_EQ(std::memcmp(read.reference, sent.reference, kQueryArrayReferenceSize), 0) << "swap " << swap;
        EXPECT_EQ(read.Field(), 0x0203);
        EXPECT_EQ(read.Table(), 0x0405);
        EXPECT_EQ(read.keys, sent.keys);
        // The keys have no overall length in front, so the decoder must find their end from the
        // highest element: 1 + 4 + 4 + 8 = 17 bytes here.
        EXPECT_EQ(reader.Remaining(), 0);
        // A byte past the keys is refused.
        bytes.push_back(0);
        WireReader longer(bytes.data(), int32_t(bytes.size()), swap);
        // The decoder is told of one byte more than the keys account for and must refuse, so the
        // payload has to end exactly where the keys do.
        EXPECT_FALSE(DecodeQueryWithArray(longer, int32_t(bytes.size()), &read));
    }
    // One byte less than the reference, so the payload fails before there are any keys to read.
    const std::vector<uint8_t> cut(kQueryArrayReferenceSize - 1, 0);
    WireReader reader(cut.data(), int32_t(cut.size()), false);
    QueryWithArrayRequest untouched;
    untouched.keys.number = 1;
    EXPECT_FALSE(DecodeQueryWithArray(reader, int32_t(cut.size()), &untouched));
    EXPECT_EQ(untouched.keys.number, 1);
}

// Builds one line of a query. The value is given as the bytes a line holds in this machine's order
// and is placed at the start of the value area, so it must not be longer than that area.
QueryBlockLine Criterion(int16_t field, int16_t table, uint8_t op, uint8_t type, uint8_t conjunction,
    const std::vector<uint8_t>& value)
{
    QueryBlockLine line;
    line.field = field;
    line.table = table;
    line.op = op;
    line.valueType = type;
    line.conjunction = conjunction;
    // An empty vector may have a null data pointer, which must not be passed to memcpy even for
    // zero bytes. The line then keeps the value it was created with.
    if (!value.empty())
        std::memcpy(line.value, value.data(), value.size());
    return line;
}

// Gives a number's bytes as this machine stores them. The lines in memory use that order, and any
// swap is left to the encoder, so a test must not swap them beforehand.
template <typename T> std::vector<uint8_t> HostBytes(T value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Every value type a line carries, with and without the extension, in
// either order: what the encoder writes the decoder reads back to the same
// lines in this machine's order.
TEST(QueryRequestCodecsTest, QueryBlockRoundTripsInEitherOrder)
{
    // A date is three 16-bit words, here day, month and year. Each must be swapped on its own;
    // reversing the six bytes as a block would also change their order.
    const int16_t date[3] = {19, 12, 2026};
    std::vector<uint8_t> dateBytes(6);
    std::memcpy(dateBytes.data(), date, 6);
    // The value types differ in how they swap: characters stay in place, while the words, long
    // integers and 64-bit integers are converted by their width. The last line has no value bytes,
    // and the conjunctions run from 0 to 3.
    const std::vector<QueryBlockLine> lines = {
        Criterion(2, 0, 1, kFieldAlpha, 0, {5, 'B', 'a', 'k', 'e', 'r'}),
        Criterion(3, 1, 4, kFieldReal, 1, {0, 0, 0, 0, 0, 0, 0xC8, 0x00, 0x40, 0x02}),
        Criterion(4, 1, 5, kFieldDate, 2, dateBytes),
        Criterion(5, 1, 2, kFieldInteger, 3, HostBytes(int16_t(-300))),
        Criterion(6, 2, 3, kFieldLongInteger, 1, HostBytes(int32_t(123456789))),
        Criterion(7, 2, 6, kFieldInteger64, 1, HostBytes(int64_t(-9000000000LL))),
        Criterion(8, 1, 1, 5, 1, {}),
    };
    for (const bool swap : {false, true}) {
        for (const bool extended : {false, true}) {
            QueryBlockRequest sent;
            sent.table = -2;
            sent.lines = lines;
            sent.extended = extended;
            if (extended) {
                // The extension is one block with a fixed share for each line. Its first byte
                // alone is set, so the check at the end of the loop can tell which way round the
                // block was written.
                sent.extension.assign(size_t(kQueryExtensionSize) * lines.size(), 0);
                sent.extension[0] = 7;
            }
            const std::vector<uint8_t> bytes = EncodeQueryBlock(sent, swap);
            // The size follows from the number of lines and whether each has an extension, which
            // gives the decoder a way to recognise the extended form by length.
            ASSERT_EQ(bytes.size(),
                size_t(kQueryHeaderSize) + lines.size() * size_t(kQueryLineSize + (extended ? kQueryExtensionSize : 0)));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            QueryBlockRequest read;
            ASSERT_TRUE(DecodeQueryBlock(reader, int32_t(bytes.size()), &read)) << "swap " << swap;
            EXPECT_EQ(read.table, -2);
            EXPECT_EQ(read.extended, extended);
            // Without the extension both sides are empty, so this also checks that the decoder
            // does not make one up.
            EXPECT_EQ(read.extension, sent.extension);
            ASSERT_EQ(read.lines.size(), lines.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                const QueryBlockLine& a = read.lines[i];
                const QueryBlockLine& b = lines[i];
                EXPECT_EQ(a.field, b.field) << i;
                EXPECT_EQ(a.table, b.table) << i;
                EXPECT_EQ(a.op, b.op) << i;
                EXPECT_EQ(a.valueType, b.valueType) << i;
                EXPECT_EQ(a.conjunction, b.conjunction) << i;
                // The whole value area is compared, so bytes past a short value must come back
                // unchanged too and not be disturbed by the swap.
                EXPECT_EQ(std::memcmp(a.value, b.value, kQueryValueSize), 0) << "line " << i << " swap " << swap;
            }
            // Sent straight, the 7 stands at the start of the extension, its full size back from
            // the end. With a swap the block is reversed, and the 7 becomes the last byte of the
            // payload.
            if (extended)
                EXPECT_EQ(bytes[bytes.size() - (swap ? 1 : sent.extension.size())], 7)
                    << "the extension reversed as one block between orders";
        }
    }
}

// Every number is made of different bytes that count upward, so a field in the wrong place or
// order shows at once in the expected list.
TEST(QueryRequestCodecsTest, QueryBlockBytesFollowTheLayout)
{
    const bool swap = !BigEndianMachine();
    QueryBlockRequest sent;
    sent.table = 0x0102;
    sent.lines = {Criterion(0x0304, 0x0506, 4, kFieldLongInteger, 2, HostBytes(int32_t(0x0708090A)))};
    const std::vector<uint8_t> bytes = EncodeQueryBlock(sent, swap);
    ASSERT_EQ(bytes.size(), size_t(kQueryHeaderSize + kQueryLineSize));
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 16);
    // The line count 0 1 and the table 1 2 form the header. The line follows with its field 3 4,
    // its table 5 6, the operator 4, a zero, the value type, another zero and the value 7 8 9 10.
    EXPECT_EQ(head, (std::vector<uint8_t>{0, 1, 1, 2, 3, 4, 5, 6, 4, 0, kFieldLongInteger, 0, 7, 8, 9, 10}));
    // The conjunction lies at its own offset within the line, apart from the operator and the type
    // at the start.
    EXPECT_EQ(bytes[kQueryHeaderSize + kQueryLineConjunction], 2);

    // A payload whose size is not its count's is refused, the request kept.
    for (const int32_t cut : {0, 3, kQueryHeaderSize, int32_t(bytes.size()) - 1}) {
        // A cut at kQueryHeaderSize leaves a header that is whole but counts one line with none
        // behind it. That must be refused, so a valid header alone is not enough.
        WireReader reader(bytes.data(), cut, swap);
        QueryBlockRequest kept;
        kept.table = 9;
        EXPECT_FALSE(DecodeQueryBlock(reader, cut, &kept)) << cut;
        EXPECT_EQ(kept.table, 9);
    }
}

} // namespace

// The set family's requests: what the client's encoder writes, the
// server's decoder reads back in either wire order, the bytes follow the
// layouts the requests give, and a payload too short or a name too long
// for its field is refused with the request left as it was.
#include "protocol/SetRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes the set family's requests through encoder, reader and decoder, then compares encoded bytes
// with literal layouts and hands the decoders payloads that are cut or inconsistent. Decoded
// covers the plain case in which a whole payload must be accepted and used up; decoders with an
// extra argument, such as a request code, are called directly or through a lambda that fixes it.
// HostIsBigEndian picks the swap flag for the literal comparisons, so that the expected bytes are
// big-endian on either kind of host. Round trips use both flags, and encoder and reader must get
// the same one.
bool HostIsBigEndian()
{
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

// Request appears only in the return type and the body, so callers name it explicitly. The checks
// are EXPECT because ASSERT returns without a value and cannot be used here; after a refusal the
// request is still returned, and the caller's field checks run on it.
template <typename Request, typename Decode>
Request Decoded(const std::vector<uint8_t>& bytes, bool swap, Decode decode)
{
    WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
    Request read;
    EXPECT_TRUE(decode(reader, int32_t(bytes.size()), &read));
    EXPECT_EQ(reader.Remaining(), 0);
    return read;
}

TEST(SetRequestCodecsTest, EveryRequestRoundTripsInEitherOrder)
{
    const std::string longest(kMostSetNameLength, 'n');
    for (const bool swap : {false, true}) {
        for (const std::string& name : {std::string("<>Kept"), std::string(), longest}) {
            for (const bool part : {false, true}) {
                // DecodeSetName takes one more argument than Decoded passes; the lambda sets it to
                // true so that a negated length is accepted as a transaction part.
                const SetNameRequest read = Decoded<SetNameRequest>(EncodeSetName({name, part}), swap,
                    [](WireReader& r, int32_t n, SetNameRequest* out) { return DecodeSetName(r, n, true, out); });
                EXPECT_EQ(read.name, name);
                // The mark is the sign of the length byte, and 0 negated is still 0, so part is
                // lost for an empty name.
                EXPECT_EQ(read.transactionPart, part && !name.empty()) << "an empty name has no sign";
            }
            const SetMemberRequest member
                = Decoded<SetMemberRequest>(EncodeSetMember({-7, name}, swap), swap, DecodeSetMember);
            EXPECT_EQ(member.record, -7);
            EXPECT_EQ(member.name, name);
            // The same payload is decoded under each code, which decides the fields that are read:
            // 155 leaves the record at 0, and of the three only 156 takes the flag.
            for (const int16_t code : {int16_t(154), int16_t(155), int16_t(156)}) {
                const std::vector<uint8_t> bytes = EncodeSetCommand({name, 300, 0x01020304, 1}, swap);
                ASSERT_EQ(bytes.size(), size_t(kSetCommandPayloadSize));
                WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
                SetCommandRequest read;
                ASSERT_TRUE(DecodeSetCommand(reader, int32_t(bytes.size()), code, &read)) << code;
                EXPECT_EQ(read.name, name);
                EXPECT_EQ(read.table, 300);
                EXPECT_EQ(read.record, code == 155 ? 0 : 0x01020304) << code;
                EXPECT_EQ(read.include, code == 156 ? 1 : 0) << code;
            }
        }
        const CombineSetsRequest combine = Decoded<CombineSetsRequest>(
            EncodeCombineSets({2, "A", std::string(200, 'b'), "<>C"}, swap), swap, DecodeCombineSets);
        EXPECT_EQ(combine.operation, 2);
        EXPECT_EQ(combine.first, "A");
        EXPECT_EQ(combine.second, std::string(200, 'b')) << "these names are Pascal strings of their own length";
        EXPECT_EQ(combine.result, "<>C");
        const CopySetRequest copy = Decoded<CopySetRequest>(EncodeCopySet({"From", "To"}), swap, DecodeCopySet);
        EXPECT_EQ(copy.source, "From");
        EXPECT_EQ(copy.destination, "To");
        EXPECT_EQ(Decoded<SelectionBitsRequest>(EncodeSelectionBits({-4}, swap), swap, DecodeSelectionBits).table, -4);
        const SelectionPositionRequest position = Decoded<SelectionPositionRequest>(
            EncodeSelectionPosition({3, 123456}, swap), swap, DecodeSelectionPosition);
        EXPECT_EQ(position.table, 3);
        EXPECT_EQ(position.record, 123456);
        const HighlightedRowsRequest rows = Decoded<HighlightedRowsRequest>(
            EncodeHighlightedRows({-2, 9, 1}, swap), swap, DecodeHighlightedRows);
        EXPECT_EQ(rows.table, -2);
        EXPECT_EQ(rows.first, 9);
        EXPECT_EQ(rows.second, 1);
        // The payload has the same size either way; the flag tells the decoder whether the
        // position is taken from it or left at 0.
        for (const bool withPosition : {false, true}) {
            const std::vector<uint8_t> bytes = EncodeNamedSelection({5, "<>Kept", -1}, swap);
            ASSERT_EQ(bytes.size(), size_t(kNamedSelectionPayloadSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            NamedSelectionRequest read;
            ASSERT_TRUE(DecodeNamedSelection(reader, int32_t(bytes.size()), withPosition, &read));
            EXPECT_EQ(read.table, 5);
            EXPECT_EQ(read.name, "<>Kept");
            EXPECT_EQ(read.position, withPosition ? -1 : 0);
        }
        const NumbersToSetRequest numbers = Decoded<NumbersToSetRequest>(
            EncodeNumbersToSet({std::string(81, 'm'), 2, 1, {4, 0, 70000}}, swap), swap, DecodeNumbersToSet);
        EXPECT_EQ(numbers.name, std::string(81, 'm')) << "this name's field holds 81 characters";
        EXPECT_EQ(numbers.table, 2);
        EXPECT_EQ(numbers.mode, 1);
        EXPECT_EQ(numbers.numbers, (std::vector<int32_t>{4, 0, 70000}));
        // Twelve bits need two bytes, here 0xFF and 0x0F; the two zero bytes after them are beyond
        // the count and must come back too.
        const SetNodeRequest node = Decoded<SetNodeRequest>(
            EncodeSetNode({7, -2, 12, "<>Node", {0xFF, 0x0F, 0, 0}}, swap), swap, DecodeSetNode);
        EXPECT_EQ(node.current, 7);
        EXPECT_EQ(node.table, -2);
        EXPECT_EQ(node.bitCount, 12);
        EXPECT_EQ(node.name, "<>Node");
        EXPECT_EQ(node.bits, (std::vector<uint8_t>{0xFF, 0x0F, 0, 0})) << "the bits and the spare bytes";
        const std::vector<uint8_t> asked = EncodeRecordNumbers({3, "Set"}, swap);
        ASSERT_EQ(asked.size(), size_t(kNamedSelectionPayloadSize));
        WireReader reader(asked.data(), int32_t(asked.size()), swap);
        RecordNumbersRequest read;
        ASSERT_TRUE(DecodeRecordNumbers(reader, int32_t(asked.size()), &read));
        EXPECT_EQ(read.table, 3);
        EXPECT_EQ(read.name, "Set");
    }
}

TEST(SetRequestCodecsTest, BytesFollowTheLayouts)
{
    const bool swap = !HostIsBigEndian();
    // A name81: the length byte, the characters, zeros; negated for a
    // transaction part; cut at the field's 80 characters.
    std::vector<uint8_t> name = EncodeSetName({"Abc", false});
    ASSERT_EQ(name.size(), size_t(kSetNameFieldSize));
    // The literal is split after \x03 because a hex escape takes every hex digit that follows, and
    // A, b and c are such digits.
    EXPECT_EQ(std::string(name.begin(), name.begin() + 4), std::string("\x03" "Abc"));
    EXPECT_EQ(name[4], 0);
    // The length 3 negated is -3, which as an unsigned byte is 256 - 3 = 253, or 0xFD.
    EXPECT_EQ(EncodeSetName({"Abc", true})[0], 0xFD);
    EXPECT_EQ(EncodeSetName({std::string(100, 'x'), false})[0], kMostSetNameLength);
    // A set command: name81, a zero byte, then the table, record and flag.
    const std::vector<uint8_t> command = EncodeSetCommand({"S", 0x0102, 0x03040506, 1}, swap);
    const std::vector<uint8_t> tail(command.begin() + kSetNameFieldSize, command.end());
    // After the zero byte come three 4-byte numbers: the table 0x0102 widened to 0, 0, 1, 2, then
    // the record, then the flag.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 1}));
    // Two strings, each a length byte and its characters, with no padding between them.
    EXPECT_EQ(EncodeCopySet({"A", "BC"}), (std::vector<uint8_t>{1, 'A', 2, 'B', 'C'}));
    EXPECT_EQ(EncodeCombineSets({3, "", "", ""}, swap), (std::vector<uint8_t>{0, 3, 0, 0, 0}));
    // The table takes 2 bytes and the two numbers after it 4 each, 10 in all.
    EXPECT_EQ(EncodeHighlightedRows({1, 2, 3}, swap), (std::vector<uint8_t>{0, 1, 0, 0, 0, 2, 0, 0, 0, 3}));
}

TEST(SetRequestCodecsTest, ShortPayloadsAndLongNamesAreRefused)
{
    std::vector<uint8_t> tooLong = EncodeSetName({"x", false});
    // One more than the field's maximum is refused by the decoder; the encoder cuts a long name,
    // so the byte has to be set by hand.
    tooLong[0] = kMostSetNameLength + 1;
    std::vector<uint8_t> negated = EncodeSetName({"x", true});
    const std::vector<uint8_t> command = EncodeSetCommand({"S", 1, 2, 3}, false);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t length;
        bool accepted;
        int kind;   // 0 name, 1 name with parts, 2 command 155, 3 command 154, 4 command 156, 5 copy, 6 numbers, 7 node
    };
    // Code 155 needs the name, the zero byte and the 4-byte table, so kSetNameFieldSize + 5 is
    // enough and + 4 is not; 154 needs the position too, and 156 the flag's last byte. The copy
    // encodes to 5 bytes and loses its final character at 4. A count of 17 bits takes 3 bytes
    // where 2 are given, and 4 bytes hold one of the two numbers counted.
    const Case cases[] = {
        {"a name longer than its field", tooLong, kSetNameFieldSize, false, 0},
        {"a negated length where none is taken", negated, kSetNameFieldSize, false, 0},
        {"a negated length where parts are taken", negated, kSetNameFieldSize, true, 1},
        {"a name cut short", tooLong, kSetNameFieldSize - 1, false, 0},
        {"an empty set up to its table", command, kSetNameFieldSize + 5, true, 2},
        {"an empty set without its table", command, kSetNameFieldSize + 4, false, 2},
        {"a set without its position", command, kSetNameFieldSize + 5, false, 3},
        {"an addition without its flag", command, kSetCommandPayloadSize - 1, false, 4},
        {"a copy whose second name is cut", EncodeCopySet({"A", "BC"}), 4, false, 5},
        {"a node with fewer bits than its count", EncodeSetNode({0, 1, 17, "N", {0, 0}}, false),
            kSetNodeHeaderBytes + 2, false, 7},
        {"numbers fewer than their count", EncodeNumbersToSet({"", 1, 0, {1, 2}}, false), kNumbersHeaderSize + 4,
            false, 6},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes.data(), c.length, false);
        bool accepted = false;
        if (c.kind <= 1) {
            SetNameRequest read{"kept", false};
            accepted = DecodeSetName(reader, c.length, c.kind == 1, &read);
            if (!accepted)
                EXPECT_EQ(read.name, "kept") << c.what;
        } else if (c.kind <= 4) {
            SetCommandRequest read{"kept", 9, 9, 9};
            const int16_t code = c.kind == 2 ? 155 : c.kind == 3 ? 154 : 156;
            accepted = DecodeSetCommand(reader, c.length, code, &read);
            if (!accepted)
                EXPECT_EQ(read.table, 9) << c.what;
        } else if (c.kind == 5) {
            CopySetRequest read{"kept", "kept"};
            accepted = DecodeCopySet(reader, c.length, &read);
        } else if (c.kind == 6) {
            NumbersToSetRequest read;
            accepted = DecodeNumbersToSet(reader, c.length, &read);
        } else {
            SetNodeRequest read;
            accepted = DecodeSetNode(reader, c.length, &read);
        }
        EXPECT_EQ(accepted, c.accepted) << c.what;
    }
}

TEST(SetRequestCodecsTest, SetDeletionRoundTripsAndShortTrailersAreRefused)
{
    for (const bool swap : {false, true}) {
        // The payload states no length for the bits, which may be none: the decoder takes what
        // stands before the trailer, so the trailer is found from the payload's end.
        for (const std::vector<uint8_t>& bits : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x05, 0x80, 0xFF}}) {
            const std::vector<uint8_t> bytes = EncodeDeleteSet({bits, 11, -300}, swap);
            ASSERT_EQ(bytes.size(), bits.size() + size_t(kDeleteSetTrailerSize));
            const DeleteSetRequest read = Decoded<DeleteSetRequest>(bytes, swap, DecodeDeleteSet);
            EXPECT_EQ(read.bits, bits);
            EXPECT_EQ(read.members, 11);
            EXPECT_EQ(read.table, -300);
        }
    }
    const bool big = HostIsBigEndian();
    // One byte of bits, then the trailer: 4 bytes of members and 2 of table.
    EXPECT_EQ(EncodeDeleteSet({{0xAA}, 2, 3}, !big), (std::vector<uint8_t>{0xAA, 0, 0, 0, 2, 0, 3}));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // The trailer is 6 bytes, so 5 are refused. The last case has a whole trailer and is refused
    // for its count of -1 alone.
    const Case cases[] = {
        {"bits and a whole trailer", EncodeDeleteSet({{1}, 1, 2}, false), true},
        {"a trailer cut short", {0, 0, 0, 0, 0}, false},
        {"nothing at all", {}, false},
        {"a negative count", EncodeDeleteSet({{1}, -1, 2}, false), false},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes.data(), int32_t(c.bytes.size()), false);
        DeleteSetRequest read{{9}, 9, 9};
        EXPECT_EQ(DecodeDeleteSet(reader, int32_t(c.bytes.size()), &read), c.accepted) << c.what;
        if (!c.accepted)
            EXPECT_EQ(read.table, 9) << c.what << ": the request is left as it was";
    }
}

} // namespace

// The key search's request: every value type a key holds reads back from
// the client's encoding in either wire order, the bytes keep their places
// (a real as the double in the same order, as the stored 10 bytes in the
// other), and a payload too short or a type no key holds is refused with
// the request left as it was.
#include "protocol/FindKeyRequests.h"

#include "protocol/FieldTypes.h"
#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Sets every member of the value whatever the type, so one helper serves all the key types and
// each check reads the member its type uses. The tests rely on these members not sharing storage,
// or the later assignments would overwrite the name and the real.
FindKeyRequest KeyOf(uint8_t type)
{
    FindKeyRequest request;
    request.type = type;
    request.field = 3;
    request.table = 12;
    FieldValue& value = request.value;
    const std::string name = "Korvana";
    // The name is stored with its length first: 7 in alpha[0], then the seven characters of
    // "Korvana" from alpha[1], with no terminator.
    value.alpha[0] = uint8_t(name.size());
    std::memcpy(value.alpha + 1, name.data(), name.size());
    // -3.25 has an exact binary form, so it can pass through the ten-byte real and back and still
    // be compared with plain equality.
    value.real = -3.25;
    value.date[0] = 20;
    value.date[1] = 12;
    value.date[2] = 2026;
    // A negative word shows a missed swap as well as a lost sign: -2 is FFFE, which would read as
    // FEFF, or -257, with its bytes the wrong way round.
    value.word = -2;
    value.longValue = 0x01020304;
    return request;
}

TEST(FindKeyRequestCodecTest, EveryKeyTypeRoundTripsInEitherOrder)
{
    const uint8_t types[] = {kFieldAlpha, kFieldReal, kFieldDate, kFieldBoolean, kFieldInteger,
        kFieldLongInteger, kFieldTime};
    for (const bool swap : {false, true}) {
        for (const uint8_t type : types) {
            const FindKeyRequest sent = KeyOf(type);
            const std::vector<uint8_t> bytes = EncodeFindKey(sent, swap);
            // The size is the same for every type, because the value sits in a cell of fixed size
            // however few bytes it needs.
            ASSERT_EQ(bytes.size(), size_t(kFindKeyPayloadSize));
            EXPECT_EQ(bytes[0], type);
            // The reader takes the same swap flag as the encoder, which stands for a peer whose
            // byte order matches the sender's or differs from it.
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            FindKeyRequest read;
            ASSERT_TRUE(DecodeFindKey(reader, int32_t(bytes.size()), &read)) << int(type);
            // The decoder must consume the whole cell and the two words after it, including cell
            // bytes that the type leaves unused.
            EXPECT_EQ(reader.Remaining(), 0);
            EXPECT_EQ(read.type, type);
            EXPECT_EQ(read.field, 3);
            EXPECT_EQ(read.table, 12) << "the negated table reads back as the table";
            const FieldValue& value = read.value;
            switch (type) {
            case kFieldAlpha:
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.alpha + 1), value.alpha[0]), "Korvana");
                break;
            case kFieldReal:
                EXPECT_EQ(value.real, -3.25) << swap;
                break;
            case kFieldDate:
                EXPECT_EQ(value.date[0], 20);
                EXPECT_EQ(value.date[1], 12);
                EXPECT_EQ(value.date[2], 2026);
                break;
            case kFieldBoolean:
            case kFieldInteger:
                EXPECT_EQ(value.word, -2);
                break;
            // The types left for this case are the long integer and the time, and both travel in
            // longValue.
            default:
                EXPECT_EQ(value.longValue, 0x01020304);
                break;
            }
        }
    }
}

TEST(FindKeyRequestCodecTest, BytesKeepTheirPlaces)
{
    const std::vector<uint8_t> same = EncodeFindKey(KeyOf(kFieldReal), false);
    double real = 0;
    // The double is copied out because the value's offset within the payload need not be aligned
    // for one.
    std::memcpy(&real, same.data() + kFindKeyValueOffset, 8);
    EXPECT_EQ(real, -3.25) << "the same order carries the double";
    EXPECT_EQ(same[kFindKeyValueOffset + 8], 0) << "and nothing after it";
    const std::vector<uint8_t> other = EncodeFindKey(KeyOf(kFieldReal), true);
    // The two bytes past the first eight are joined with OR, so the check passes when either is
    // set. Only the ten-byte form reaches that far into the cell.
    EXPECT_NE(other[kFindKeyValueOffset + 8] | other[kFindKeyValueOffset + 9], 0)
        << "the other order carries the stored ten bytes";
    int16_t tail[2];
    // The field and the table follow the cell as two 16-bit words. Without a swap they are in this
    // machine's order and can be compared directly: field 3 stays 3, table 12 travels as -12.
    std::memcpy(tail, same.data() + kFindKeyCellSize, 4);
    EXPECT_EQ(tail[0], 3);
    EXPECT_EQ(tail[1], -12);
    FindKeyRequest longName = KeyOf(kFieldAlpha);
    // Only the length byte is raised. The encoder has to bring it down to what the cell holds
    // after the value's offset, less one byte for the length itself.
    longName.value.alpha[0] = 200;
    const std::vector<uint8_t> cut = EncodeFindKey(longName, false);
    EXPECT_EQ(cut[kFindKeyValueOffset], kFindKeyCellSize - kFindKeyValueOffset - 1) << "cut to the cell";
}

TEST(FindKeyRequestCodecTest, ShortPayloadsAndUnknownTypesAreRefused)
{
    const std::vector<uint8_t> whole = EncodeFindKey(KeyOf(kFieldInteger), false);
    std::vector<uint8_t> text = EncodeFindKey(KeyOf(kFieldText), false);
    std::vector<uint8_t> unknown = whole;
    // Only the type byte changes, so a refusal of this payload can come from nothing but the type.
    unknown[0] = 0xEE;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // The length is kept apart from the bytes, so one encoded request serves both the whole
        // case and the cut one.
        int32_t length;
        bool accepted;
    };
    const Case cases[] = {
        {"a whole request", whole, kFindKeyPayloadSize, true},
        {"a request cut before its table", whole, kFindKeyPayloadSize - 1, false},
        {"nothing at all", {}, 0, false},
        {"a text value, which no key holds", text, kFindKeyPayloadSize, false},
        {"a type no field has", unknown, kFindKeyPayloadSize, false},
    };
    for (const Case& c : cases) {
        WireReader reader(c.bytes.data(), c.length, false);
        FindKeyRequest read;
        // 99 differs from the 12 that KeyOf encodes, so a decoder that stored the table before
        // refusing the payload would be noticed.
        read.table = 99;
        EXPECT_EQ(DecodeFindKey(reader, c.length, &read), c.accepted) << c.what;
        if (!c.accepted)
            EXPECT_EQ(read.table, 99) << c.what << ": the request is left as it was";
    }
}

} // namespace

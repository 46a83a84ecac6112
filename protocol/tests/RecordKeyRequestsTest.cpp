// The record key: what the client's encoder writes, the server's decoder
// reads back in either wire order, big-endian on the wire, and a payload
// too short for it is refused; a longer one (a save) keeps its rest.
#include "protocol/RecordKeyRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// True on a little-endian machine, where the low byte of 1 is stored first. Passed as the swap
// argument, it selects big-endian output on either kind of machine: a little-endian one has to
// swap, a big-endian one does not.
bool WireOrderIsForeign()
{
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

TEST(RecordKeyCodecTest, TheKeyRoundTripsInEitherOrderAndKeepsWhatFollows)
{
    // Covers negative numbers and the limits INT32_MAX and INT16_MIN, where a lost sign or a
    // narrowed field would show.
    const RecordKeyRequest keys[] = {{0, 1}, {123456, -3}, {-1, 255}, {INT32_MAX, INT16_MIN}};
    for (const bool swap : {false, true}) {
        for (const RecordKeyRequest& sent : keys) {
            std::vector<uint8_t> bytes = EncodeRecordKey(sent, swap);
            ASSERT_EQ(bytes.size(), size_t(kRecordKeyPayloadSize));
            bytes.push_back(0x7E);   // what a longer request goes on with
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            RecordKeyRequest read;
            ASSERT_TRUE(DecodeRecordKey(reader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.record, sent.record) << "swap " << swap;
            EXPECT_EQ(read.table, sent.table) << "swap " << swap;
            uint8_t rest = 0;
            // The key's decoder must stop right after the key, so the next byte read is the 0x7E
            // added above.
            EXPECT_TRUE(reader.GetU8(&rest));
            EXPECT_EQ(rest, 0x7E);
        }
    }
    // Each byte differs, so the expected 1 to 6 fixes both the byte order and the field order:
    // record in 4 bytes, then table in 2.
    EXPECT_EQ(EncodeRecordKey({0x01020304, 0x0506}, WireOrderIsForeign()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    const std::vector<uint8_t> cut(kRecordKeyPayloadSize - 1, 0);
    WireReader reader(cut.data(), int32_t(cut.size()), false);
    // Preset to 9 to show that a refused payload, here one byte short, leaves the caller's request
    // alone.
    RecordKeyRequest kept{9, 9};
    EXPECT_FALSE(DecodeRecordKey(reader, int32_t(cut.size()), &kept));
    EXPECT_EQ(kept.record, 9);
}

TEST(RecordKeyCodecTest, ASaveCarriesItsImageAsItComesInEitherOrder)
{
    // An odd length with unequal bytes: an image reversed as a whole or in pairs would no longer
    // match.
    const std::vector<uint8_t> image = {1, 0, 0xAB, 0xCD, 0xEF};
    for (const bool swap : {false, true}) {
        const std::vector<uint8_t> bytes = EncodeSaveRecord({{-3, 7}, image}, swap);
        ASSERT_EQ(bytes.size(), size_t(kRecordKeyPayloadSize) + image.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + kRecordKeyPayloadSize),
            EncodeRecordKey({-3, 7}, swap))
            << "the key as every record request writes it";
        WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
        SaveRecordRequest read;
        ASSERT_TRUE(DecodeSaveRecord(reader, int32_t(bytes.size()), &read));
        // The image carries no length of its own; it is whatever follows the key, so decoding uses
        // up the payload.
        EXPECT_EQ(reader.Remaining(), 0);
        EXPECT_EQ(read.key.record, -3);
        EXPECT_EQ(read.key.table, 7);
        EXPECT_EQ(read.image, image) << "the image is never converted on the way";
    }
    struct Case {
        const char* what;
        int32_t length;
        bool accepted;
        size_t imageSize;
    };
    // The rows share these bytes and differ in the length offered, which alone decides what is
    // accepted.
    const std::vector<uint8_t> bytes = EncodeSaveRecord({{1, 2}, image}, false);
    const Case cases[] = {
        {"a key and an image", int32_t(bytes.size()), true, image.size()},
        {"a key alone", kRecordKeyPayloadSize, true, 0},
        {"a key cut short", kRecordKeyPayloadSize - 1, false, 0},
        {"nothing", 0, false, 0},
    };
    for (const Case& c : cases) {
        WireReader reader(bytes.data(), c.length, false);
        // The image starts out holding one byte, so the key-alone row also shows that decoding
        // replaces the old image with an empty one instead of keeping or extending it.
        SaveRecordRequest read{{9, 9}, {9}};
        EXPECT_EQ(DecodeSaveRecord(reader, c.length, &read), c.accepted) << c.what;
        if (c.accepted)
            EXPECT_EQ(read.image.size(), c.imageSize) << c.what;
        else
            EXPECT_EQ(read.key.record, 9) << c.what << ": the request is left as it was";
    }
}

} // namespace

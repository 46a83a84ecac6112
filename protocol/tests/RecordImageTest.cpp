/*
 * Exercises record images from raw bytes to field values: images are built by hand, flipped
 * between byte orders in place, and read into a RecordBuffer. An image is an 8-byte header
 * (marker, data size and entry count in 16 bits, then two flag bytes), 4-byte entries (type, a
 * flag byte, 16-bit offset), the fixed data block, and what does not fit there, such as value
 * blocks led by a 32-bit length. An image of the other order must go through SwapByTemplate before
 * ReadRecordImage can parse it. The remaining tests give both functions wrong sizes, counts and
 * offsets.
 */
#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/tests/RecordBufferTestSupport.h"

namespace {

// Writes numbers most significant byte first: an image from a sender of
// the other byte order than this (little-endian) machine's.
struct BigEndianImage {
    std::vector<uint8_t> bytes;
    void I16(int16_t v)
    {
        bytes.push_back(uint8_t(uint16_t(v) >> 8));
        bytes.push_back(uint8_t(v));
    }
    void I32(int32_t v)
    {
        // High half first: 70000 is 0x00011170, so 0x0001 and then 0x1170 go out, as the bytes 00
        // 01 11 70.
        I16(int16_t(uint32_t(v) >> 16));
        I16(int16_t(v));
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void Raw(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
};

TEST(RecordImageTest, FlipTurnsAnImageOfTheOtherOrderIntoThisOne)
{
    // integer 300, long 70000, date 24/12/2025, a picture of 12 bytes.
    BigEndianImage image;
    // Marker 1, then a data size of 12 for the integer at 0 (2 bytes), the long at 2 (4 bytes) and
    // the date at 6 (6 bytes), then 4 entries. The picture's offset 12 is the end of that block,
    // and its bytes come after it as a length and data.
    image.I16(1);
    image.I16(12);
    image.I16(4);
    image.U8(1);
    image.U8(0);
    image.U8(kFieldInteger), image.U8(0), image.I16(0);
    image.U8(kFieldLongInteger), image.U8(0), image.I16(2);
    image.U8(kFieldDate), image.U8(0), image.I16(6);
    image.U8(kFieldPicture), image.U8(1), image.I16(12);
    image.I16(300);
    image.I32(70000);
    // A date flips as one 6-byte unit: the other order holds this order's
    // six bytes (24, 12, 2025 little-endian) reversed.
    const uint8_t otherOrderDate[6] = {0x07, 0xE9, 0, 12, 0, 24};
    for (uint8_t b : otherOrderDate)
        image.U8(b);
    image.I32(12);
    image.Raw("9876543210XY");
    image.U8(0xAB);   // a byte after the image: left alone

    // The flip gets the whole vector, stray byte included, and returns how many bytes it did not
    // use: here 1.
    int32_t left = SwapByTemplate(image.bytes.data(), int32_t(image.bytes.size()), false);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(image.bytes.back(), 0xAB);

    int32_t position = 0;
    RecordBuffer* record = nullptr;
    // The size is one less so that the stray byte stays out of the read. ASSERT is needed here and
    // on the next check, since everything below uses the record.
    ASSERT_EQ(ReadRecordImage(nullptr, image.bytes.data(), int32_t(image.bytes.size()) - 1, &position, false, &record), 0);
    ASSERT_NE(record, nullptr);
    FieldValue v;
    GetRecordFieldValue(nullptr, record, 1, &v);
    EXPECT_EQ(v.word, 300);
    GetRecordFieldValue(nullptr, record, 2, &v);
    EXPECT_EQ(v.longValue, 70000);
    GetRecordFieldValue(nullptr, record, 3, &v);
    EXPECT_EQ(v.date[0], 24);
    EXPECT_EQ(v.date[1], 12);
    EXPECT_EQ(v.date[2], 2025);
    GetRecordFieldValue(nullptr, record, 4, &v);
    // The length must hold before the next line builds a string from 12 bytes of the block.
    ASSERT_EQ(v.blockLength, 12);
    EXPECT_EQ(std::string(*v.block, 12), "0123456789XY");   // the first 10 bytes reversed as one unit
    ReleaseRecordBuffer(nullptr, record);
}

// The flip the other way: this machine's image (the one flipped above)
// goes out as the bytes the other order wrote, whatever it nests.
TEST(RecordImageTest, FlipToTheOtherOrderGivesBackTheSendersBytes)
{
    // Nests all the variable parts: a long in the fixed block, then a subrecord list, then a text
    // block, so both flips have to walk the same structure to reach the end.
    BigEndianImage image;
    image.I16(1);
    image.I16(6);
    image.I16(3);
    image.U8(1);
    image.U8(1);
    image.U8(kFieldLongInteger), image.U8(0), image.I16(0);
    // Offset -1 marks the subtable and the text as having no place in the 6-byte fixed block;
    // their contents follow it in the order of the entries.
    image.U8(kFieldSubtable), image.U8(0), image.I16(-1);
    image.U8(kFieldText), image.U8(1), image.I16(-1);
    image.I32(-123456);
    image.I16(0);   // padding of the fixed block
    // One subrecord {integer 7}, then the list's end.
    image.I16(1), image.I16(2), image.I16(1), image.U8(0), image.U8(0);
    image.U8(kFieldInteger), image.U8(0), image.I16(0);
    image.I16(7);
    // Marker 0 in place of another subrecord's marker 1 closes the list; the text's length and
    // bytes come next.
    image.I16(0);
    image.I32(3);
    image.Raw("abc");
    const std::vector<uint8_t> sent = image.bytes;

    std::vector<uint8_t> local = sent;
    EXPECT_EQ(SwapByTemplate(local.data(), int32_t(local.size()), false), 0);
    // Without this check, two flips that both did nothing would pass the comparison with the sent
    // bytes.
    EXPECT_NE(local, sent);
    std::vector<uint8_t> back = local;
    // This flip starts from an image in local order, so it has to read each size, count and length
    // before reversing it.
    EXPECT_EQ(SwapImageToOtherOrder(back.data(), int32_t(back.size())), 0);
    EXPECT_EQ(back, sent);
}

TEST(RecordImageTest, FlipAlreadyLocalDoesNothing)
{
    // Marker 1 in the other order. With the last argument true the image counts as already local,
    // so the 1 stays in the second byte, where a flip would have moved it to the first.
    uint8_t bytes[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SwapByTemplate(bytes, 8, true), 0);
    EXPECT_EQ(bytes[1], 1);
}

TEST(RecordImageTest, FlipAcceptsAtMost511Entries)
{
    // 511 is the largest entry count accepted, and 512 the first one past it; the bytes for all
    // the entries are present in both runs, so the count alone decides.
    for (int16_t count : {int16_t(511), int16_t(512)}) {
        BigEndianImage image;
        image.I16(1);
        image.I16(0);
        image.I16(count);
        image.U8(0);
        image.U8(0);
        for (int16_t i = 0; i < count; ++i)
            image.U8(kFieldText), image.U8(0), image.I16(0x0102);
        // The result is left aside because the first entry's offset, 8 header bytes plus its type
        // and flag bytes into the image, shows whether the entries were flipped.
        SwapByTemplate(image.bytes.data(), int32_t(image.bytes.size()), false);
        // Flipped entries read 0x0102 in this order; a stopped flip leaves them as 0x0201.
        EXPECT_EQ(LoadI16(image.bytes.data() + 8 + 2), count == 511 ? 0x0102 : 0x0201) << count;
    }
}

TEST(RecordImageTest, FlipNeverTouchesBytesPastTheImage)
{
    // Each row makes one number claim more than the bytes hold: 400 data bytes where 4 follow, a
    // 4-byte long at offset 3 of a 4-byte block (ending at 7), a value block of 1000 bytes with
    // none present, and 300 entries (1200 bytes) where one is written.
    struct Case {
        const char* what;
        int16_t dataSize;
        int16_t count;
        int16_t offset;
        int32_t blockLength;
    } const cases[] = {
        {"data block longer than the bytes", 400, 1, 0, 0},
        {"entry offset past the data block", 4, 1, 3, 0},
        {"value block longer than the bytes", 4, 1, 0, 1000},
        {"entries past the bytes", 0, 300, 0, 0},
    };
    for (const Case& c : cases) {
        BigEndianImage image;
        image.I16(1);
        image.I16(c.dataSize);
        image.I16(c.count);
        image.U8(c.blockLength != 0 ? 1 : 0);
        image.U8(0);
        image.U8(c.blockLength != 0 ? kFieldBlob : kFieldLongInteger), image.U8(1), image.I16(c.offset);
        image.I32(0x01020304);
        if (c.blockLength != 0)
            image.I32(c.blockLength);
        std::vector<uint8_t> padded = image.bytes;
        // 64 known bytes follow the image but are not counted in the length passed on, so a write
        // up to 64 bytes past the end lands inside the vector and shows as a changed 0x5A.
        padded.resize(padded.size() + 64, 0x5A);
        int32_t length = int32_t(image.bytes.size());
        SwapByTemplate(padded.data(), length, false);
        for (size_t i = size_t(length); i < padded.size(); ++i)
            ASSERT_EQ(padded[i], 0x5A) << c.what;
    }
}

// Each row is a damaged image; reading refuses it and keeps nothing.
TEST(RecordImageTest, DamagedImagesAreRefused)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        std::vector<uint8_t> (*build)();
    };
    // Builds a header already in local order, as these images go straight to ReadRecordImage
    // without a flip.
    auto header = [](int16_t marker, int16_t size, int16_t count, uint8_t blocks, uint8_t subrecords) {
        std::vector<uint8_t> b(8);
        StoreI16(b.data(), marker);
        StoreI16(b.data() + 2, size);
        StoreI16(b.data() + 4, count);
        b[6] = blocks;
        b[7] = subrecords;
        return b;
    };
    // A static variable can be used in a lambda without capture; the local header could not, and
    // the rows would no longer convert to function pointers.
    static decltype(header) sHeader = header;
    const Case cases[] = {
        {"no bytes", [] { return std::vector<uint8_t>{}; }},
        {"marker 0 outside a subrecord list", [] { return sHeader(0, 0, 0, 0, 0); }},
        {"header cut short", [] { auto b = sHeader(1, 0, 0, 0, 0); b.resize(6); return b; }},
        {"negative data size", [] { return sHeader(1, -2, 0, 0, 0); }},
        {"512 entries", [] { auto b = sHeader(1, 0, 512, 0, 0); b.resize(8 + 4 * 512); return b; }},
        {"data block past the end", [] { return sHeader(1, 10, 0, 0, 0); }},
        {"long past the data block", [] {
             // The long starts at offset 2 of a 4-byte block and would end at 6, although the
             // bytes up to the block's end are all there.
             auto b = sHeader(1, 4, 1, 0, 0);
             b.insert(b.end(), {kFieldLongInteger, 0, 2, 0, 0, 0, 0, 0});
             return b;
         }},
        {"alpha longer than the data block", [] {
             // The length byte says 9 characters, but only 3 remain in the 4-byte block.
             auto b = sHeader(1, 4, 1, 0, 0);
             b.insert(b.end(), {kFieldAlpha, 0, 0, 0, 9, 'a', 'b', 'c'});
             return b;
         }},
        {"value block past the end", [] {
             // The text claims 50 bytes and 1 follows.
             auto b = sHeader(1, 0, 1, 1, 0);
             b.insert(b.end(), {kFieldText, 1, 0, 0, 50, 0, 0, 0, 'x'});
             return b;
         }},
        {"negative value block length", [] {
             // Four 0xFF bytes read as the length -1, which a check against the upper limit alone
             // would let through.
             auto b = sHeader(1, 0, 1, 1, 0);
             b.insert(b.end(), {kFieldBlob, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
             return b;
         }},
        {"subrecord list without its end", [] {
             // The 8-byte data block is complete, but the bytes stop where the list's first marker
             // should be.
             auto b = sHeader(1, 8, 1, 0, 1);
             b.insert(b.end(), {kFieldSubtable, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
             return b;
         }},
        {"subrecords nested without end", [] {
             // Ten images, each standing as the first subrecord of the one before it, and not one
             // list has its closing marker 0.
             std::vector<uint8_t> b;
             for (int i = 0; i < 10; ++i) {
                 auto h = sHeader(1, 8, 1, 0, 1);
                 b.insert(b.end(), h.begin(), h.end());
                 b.insert(b.end(), {kFieldSubtable, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
             }
             return b;
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.build();
        int32_t position = 0;
        RecordBuffer* record = nullptr;
        EXPECT_NE(ReadRecordImage(nullptr, bytes.data(), int32_t(bytes.size()), &position, false, &record), 0) << c.what;
        // A refused image must hand out no buffer, which is why the loop has nothing to release.
        EXPECT_EQ(record, nullptr) << c.what;
    }
}

// With the fifth argument true, marker 0 is a normal end: the result is 0 and the record stays
// null, so a caller walking a list has to test the record as well as the result. Just the 2 marker
// bytes are consumed, and no full header is needed. With false the same marker is refused, as the
// damaged images show.
TEST(RecordImageTest, MarkerZeroEndsASubrecordList)
{
    uint8_t bytes[2] = {0, 0};
    int32_t position = 0;
    RecordBuffer* record = nullptr;
    EXPECT_EQ(ReadRecordImage(nullptr, bytes, 2, &position, true, &record), 0);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(position, 2);
}

} // namespace

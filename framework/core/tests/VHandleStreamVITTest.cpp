/*
 * Checks a stream that reads and writes numbers, rectangles, strings and whole blocks inside a
 * memory handle. Data starts with a 4-byte header, a flag and a version; reading the header
 * decides the byte order for the values after it, so it comes first. Written streams are
 * little-endian, and a set flag makes the reader take big-endian data. Writers give up their
 * handle through DetachHandle, and AttachHandle passes it to a reader. The remaining tests cover
 * short data, a full heap and objects that stream themselves.
 */
#include "framework/core/VHandleStreamVIT.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace VHandleStreamVITTest_local {

namespace {

// Copies the bytes out, so the result can still be compared after the handle has been disposed of
// or attached to a stream.
std::vector<uint8_t> Bytes(Handle h)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*h);
    return std::vector<uint8_t>(p, p + TbGetHandleSize(h));
}

// A reading stream over the given bytes.
class ReaderFixture : public testing::Test {
protected:
    void Read(const std::vector<uint8_t>& bytes)
    {
        Handle h = TbNewHandle(int32_t(bytes.size()));
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (!bytes.empty())
            std::memcpy(*h, bytes.data(), bytes.size());
        fStream.AttachHandle(h);
    }
    // The heap limit is program-wide, and one test leaves it set, so it is lifted here after each
    // test.
    void TearDown() override { TbSetHeapLimit(0); }

    VHandleStreamVIT fStream;
};

using VHandleStreamVITTest = ReaderFixture;

// A length byte followed by the characters. The literal also has a closing zero, so sizeof gives 1
// + 5 + 1 = 7.
const unsigned char kHello[] = "\x05hello";

TEST_F(VHandleStreamVITTest, TheHeaderIsFlagZeroAndVersionFiveLittleEndian)
{
    VHandleStreamVIT writer;
    ASSERT_EQ(writer.WriteHeader(), 0);
    Handle h = writer.DetachHandle();
    EXPECT_EQ(Bytes(h), (std::vector<uint8_t>{0x00, 0x00, 0x05, 0x00}));
    // A detached handle belongs to the caller, who has to dispose of it.
    TbDisposeHandle(h);
}

TEST_F(VHandleStreamVITTest, ValuesRoundTripInThisProgramsOrder)
{
    VHandleStreamVIT writer;
    EXPECT_EQ(writer.WriteHeader(), 0);
    EXPECT_EQ(writer.PutByte(0xAB), 0);
    EXPECT_EQ(writer.PutWord(-2), 0);
    EXPECT_EQ(writer.PutLong(0x12345678), 0);
    // The fields run top, left, bottom, right. The values all differ and one is negative, so
    // swapped fields or a lost sign would show when reading.
    EXPECT_EQ(writer.PutRect(Rect{1, -2, 300, 4}), 0);
    EXPECT_EQ(writer.PutPString(kHello), 0);
    EXPECT_EQ(writer.PutPString(reinterpret_cast<const unsigned char*>("\x00")), 0);
    Handle block = TbNewHandle(3);
    std::memcpy(*block, "xyz", 3);
    EXPECT_EQ(writer.PutHandle(block), 0);
    EXPECT_EQ(writer.PutHandle(nullptr), 0);
    TbDisposeHandle(block);
    Handle h = writer.DetachHandle();

    std::vector<uint8_t> bytes = Bytes(h);
    // Skips the 4 header bytes and takes the next 7: one byte, then -2 as FE FF, then the long
    // with its lowest byte 78 first.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 11),
        (std::vector<uint8_t>{0xAB, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12}))
        << "numbers little-endian";

    fStream.AttachHandle(h);
    ASSERT_EQ(fStream.ReadHeader(), 0);
    EXPECT_FALSE(fStream.IsSwapped());
    EXPECT_EQ(fStream.Version(), 5);
    uint8_t byte = 0;
    int16_t word = 0;
    int32_t value = 0;
    Rect r{};
    unsigned char s[256];
    EXPECT_EQ(fStream.GetByte(&byte), 0);
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(fStream.GetWord(&word), 0);
    EXPECT_EQ(word, -2);
    EXPECT_EQ(fStream.GetLong(&value), 0);
    EXPECT_EQ(value, 0x12345678);
    EXPECT_EQ(fStream.GetRect(&r), 0);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.left, -2);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(r.right, 4);
    // The limit counts characters only; the buffer needs one more byte for the length, 255 + 1 =
    // 256.
    EXPECT_EQ(fStream.GetPString(s, 255), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "hello");
    EXPECT_EQ(fStream.GetPString(s, 255), 0);
    EXPECT_EQ(s[0], 0);
    Handle got = nullptr;
    EXPECT_EQ(fStream.GetHandle(&got), 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(*got, 3), "xyz");
    TbDisposeHandle(got);
    EXPECT_EQ(fStream.GetHandle(&got), 0);
    ASSERT_NE(got, nullptr) << "a null handle reads back as a new empty one";
    EXPECT_EQ(TbGetHandleSize(got), 0);
    TbDisposeHandle(got);
    // Everything written has been read, so one more byte must fail. An item that had read too
    // little would leave data behind and let this succeed.
    EXPECT_EQ(fStream.GetByte(&byte), kStreamVITEndOfData);
}

TEST_F(VHandleStreamVITTest, AFlaggedStreamIsReadBigEndian)
{
    // After the flag come version 00 05, the word FF FE, the long, a string with a 2-byte length
    // 00 02, and a block with a 4-byte size 00 00 00 01. The lengths are swapped as well: read the
    // other way round, 00 02 would ask for 512 characters.
    Read({0x01, 0x00, 0x00, 0x05, 0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78, 0x00, 0x02, 'h', 'i',
        0x00, 0x00, 0x00, 0x01, 'Z'});
    ASSERT_EQ(fStream.ReadHeader(), 0);
    EXPECT_TRUE(fStream.IsSwapped());
    EXPECT_EQ(fStream.Version(), 5);
    int16_t word = 0;
    int32_t value = 0;
    unsigned char s[256];
    Handle h = nullptr;
    EXPECT_EQ(fStream.GetWord(&word), 0);
    EXPECT_EQ(word, -2);
    EXPECT_EQ(fStream.GetLong(&value), 0);
    EXPECT_EQ(value, 0x12345678);
    EXPECT_EQ(fStream.GetPString(s, 255), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "hi");
    EXPECT_EQ(fStream.GetHandle(&h), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(**h, 'Z');
    TbDisposeHandle(h);
}

TEST_F(VHandleStreamVITTest, AnOverlongStringIsCutAndTheRestSkipped)
{
    VHandleStreamVIT writer;
    EXPECT_EQ(writer.WriteHeader(), 0);
    // 0x0B is 11 characters. Reading with a limit of 5 keeps "hello" and must still step over the
    // other 6, or the word after it would be read from the middle of the text.
    EXPECT_EQ(writer.PutPString(reinterpret_cast<const unsigned char*>("\x0Bhello world")), 0);
    EXPECT_EQ(writer.PutWord(42), 0);
    fStream.AttachHandle(writer.DetachHandle());
    EXPECT_EQ(fStream.ReadHeader(), 0);
    unsigned char s[256];
    ASSERT_EQ(fStream.GetPString(s, 5), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), "hello");
    int16_t next = 0;
    EXPECT_EQ(fStream.GetWord(&next), 0);
    EXPECT_EQ(next, 42) << "the next value is read from its own place";
}

TEST_F(VHandleStreamVITTest, ShortReadsAnswerEndOfDataAndStoreNothing)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        int which; // 0 word, 1 long, 2 string, 3 handle
    };
    // Each body ends before its value is complete. In the last row the size is 0x7FFFFFFF, far
    // more than the data holds, and it has to be turned down as end of data.
    const Case cases[] = {
        {"word", {0x01}, 0},
        {"long", {0x01, 0x02, 0x03}, 1},
        {"string characters", {0x05, 0x00, 'a', 'b'}, 2},
        {"skipped string characters", {0x05, 0x00, 'a', 'b', 'c'}, 2},
        {"handle bytes", {0x04, 0x00, 0x00, 0x00, 'a'}, 3},
        {"handle size past the data", {0xFF, 0xFF, 0xFF, 0x7F}, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes{0x00, 0x00, 0x05, 0x00};
        bytes.insert(bytes.end(), c.body.begin(), c.body.end());
        VHandleStreamVIT stream;
        Handle h = TbNewHandle(int32_t(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        stream.AttachHandle(h);
        ASSERT_EQ(stream.ReadHeader(), 0) << c.what;
        // The starting values 7 and 9 are markers: if a failed read stored anything, even the
        // string's length byte, they would change.
        int16_t word = 7;
        int32_t value = 7;
        unsigned char s[4] = {9, 9, 9, 9};
        // Starts as a non-null address that is never followed, so finding null afterwards proves
        // that GetHandle stored it.
        Handle out = reinterpret_cast<Handle>(&value);
        int16_t err = 0;
        switch (c.which) {
        case 0: err = stream.GetWord(&word); break;
        case 1: err = stream.GetLong(&value); break;
        case 2: err = stream.GetPString(s, 2); break;
        default: err = stream.GetHandle(&out); break;
        }
        EXPECT_EQ(err, kStreamVITEndOfData) << c.what;
        EXPECT_EQ(word, 7) << c.what;
        EXPECT_EQ(value, 7) << c.what;
        EXPECT_EQ(s[0], 9) << c.what;
        // Handles are the exception to storing nothing: on failure the result is set to null, so
        // the caller has no half-filled block to dispose of.
        if (c.which == 3) {
            EXPECT_EQ(out, nullptr) << c.what;
        }
    }
}

TEST_F(VHandleStreamVITTest, ReadsCountWhatTheyMovedAndWritesOnlyAppend)
{
    Read({1, 2, 3});
    uint8_t buffer[8];
    EXPECT_EQ(fStream.ReadBytes(buffer, 2), 0);
    EXPECT_EQ(fStream.LastCount(), 2);
    // The position is 2 of 3, and writing there would overwrite data, so it is refused.
    EXPECT_EQ(fStream.WriteBytes("x", 1), kStreamVITNotAtEnd) << "not at the end";
    // Five bytes are asked for and one is left. A short read reports end of data but still
    // delivers that byte, so the caller must look at LastCount to learn how much of the buffer is
    // valid.
    EXPECT_EQ(fStream.ReadBytes(buffer, 5), kStreamVITEndOfData);
    EXPECT_EQ(fStream.LastCount(), 1);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(fStream.Position(), 3);
    EXPECT_EQ(fStream.WriteBytes("x", 1), 0) << "at the end";
    EXPECT_EQ(fStream.Size(), 4);
}

TEST_F(VHandleStreamVITTest, AWriteThatCannotGrowAnswersMemoryFull)
{
    VHandleStreamVIT writer;
    EXPECT_EQ(writer.WriteHeader(), 0);
    // Sets the limit to exactly what is in use, so the handle cannot grow at all.
    TbSetHeapLimit(TbHeapUsed());
    std::vector<char> big(4096, 'x');
    EXPECT_EQ(writer.WriteBytes(big.data(), int32_t(big.size())), kTbMemFullErr);
    EXPECT_EQ(writer.LastError(), kTbMemFullErr);
    // The failed write adds nothing: the stream still holds just its 4 header bytes, and the error
    // stays readable through LastError.
    EXPECT_EQ(writer.Size(), 4);
}

// An object that writes and reads one long and a string.
class Record : public VStreamableObject {
public:
    int32_t ReadFromToolStream(void* stream, void*) override
    {
        VStreamVIT* s = static_cast<VStreamVIT*>(stream);
        // Fields are read in the order they are written, since the data carries no names or tags.
        // The string is tried only if the number was read, so the first error is the one returned.
        int32_t err = s->GetLong(&fNumber);
        if (err == 0)
            err = s->GetPString(fName, 255);
        return err;
    }
    int32_t WriteToToolStream(void* stream) const override
    {
        VStreamVIT* s = static_cast<VStreamVIT*>(stream);
        int32_t err = s->PutLong(fNumber);
        if (err == 0)
            err = s->PutPString(fName);
        return err;
    }

    int32_t fNumber = 0;
    unsigned char fName[256] = {0};
};

TEST_F(VHandleStreamVITTest, ObjectsGoThroughHandles)
{
    Record out;
    out.fNumber = -77;
    std::memcpy(out.fName, kHello, sizeof(kHello));
    Handle h = nullptr;
    ASSERT_EQ(WriteObjectToHandle(out, &h), 0);
    ASSERT_NE(h, nullptr);
    // 4 bytes of header, 4 for the long, 2 for the string's length and 5 characters make 15.
    EXPECT_EQ(TbGetHandleSize(h), 4 + 4 + 2 + 5) << "trimmed to what was written";

    Record in;
    EXPECT_EQ(ReadObjectFromHandle(in, h), 0);
    EXPECT_EQ(in.fNumber, -77);
    EXPECT_EQ(std::memcmp(in.fName, kHello, sizeof(kHello)), 0);
    ASSERT_TRUE(TbIsHandleValid(h)) << "the caller keeps the handle";
    EXPECT_EQ(TbGetHandleSize(h), 15);

    // Six bytes leave the header whole but only 2 of the long's 4 bytes, so the header is accepted
    // and the first field fails.
    TbSetHandleSize(h, 6);
    EXPECT_EQ(ReadObjectFromHandle(in, h), kStreamVITEndOfData);
    EXPECT_TRUE(TbIsHandleValid(h)) << "even when reading failed";
    TbDisposeHandle(h);
}

} // namespace

} // namespace VHandleStreamVITTest_local

/*
 * Tests byte buffers kept in toolbox handles, from growth, failure, number order and strings to
 * wrapping an existing handle, and then the temporary and reading objects used on such handles.
 * The fixture gives its tests an empty buffer with swap and alert off and disposes it afterwards,
 * while the wrapping tests pass in a handle they dispose themselves. Writing advances the used
 * count and reading a separate position, so a test can write first and then read from the start.
 * Both directions share one error field, and once it is set, later reads and writes answer it and
 * do nothing.
 */
#include "framework/files/ByteBuffer.h"

#include "framework/files/CBufferTemp.h"
#include "framework/files/CReadBufferHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ByteBufferTest_local {

namespace {

// Takes the used count as the length, not the capacity, so the unwritten tail of the handle stays
// out of comparisons.
std::string Bytes(const ByteBuffer& buffer)
{
    return buffer.handle != nullptr ? std::string(*buffer.handle, size_t(buffer.used)) : "";
}

// A buffer made by BufferInit and disposed at the end.
class ByteBufferTest : public testing::Test {
protected:
    void SetUp() override { BufferInit(&fBuffer, /*swap=*/false, /*alert=*/false); }
    void TearDown() override
    {
        // The heap limit is set outside the buffer and would outlast this test, so it is lifted
        // here whatever the test did.
        TbSetHeapLimit(0);
        BufferDispose(&fBuffer);
    }

    ByteBuffer fBuffer;
};

TEST_F(ByteBufferTest, GrowsInUnitsOf4096)
{
    ASSERT_EQ(fBuffer.error, 0);
    EXPECT_EQ(fBuffer.capacity, 4096);
    std::string block(4096, 'x');
    ASSERT_EQ(BufferAppend(&fBuffer, block.data(), 4096), 0);
    EXPECT_EQ(fBuffer.capacity, 4096) << "exactly full";
    // One byte more than fits: 4097 bytes are needed, and adding the old capacity once more gives
    // 8193, which rounds up to 12288, three units of 4096.
    ASSERT_EQ(BufferPutByte(&fBuffer, 'y'), 0);
    EXPECT_EQ(fBuffer.capacity, 12288) << "1 + 2 * 4096, rounded up";
    EXPECT_EQ(TbGetHandleSize(fBuffer.handle), 12288);
    EXPECT_EQ(BufferGetSize(&fBuffer), 4097);

    // 4097 of 12288 bytes are used, so 100 more fit and the capacity stays.
    EXPECT_TRUE(BufferReserve(&fBuffer, 100)) << "room is there";
    EXPECT_EQ(fBuffer.capacity, 12288);
    // Reserving adds the request to the capacity, not to the used count: 12288 + 9000 = 21288
    // rounds up to 24576. Counting from the 4097 used bytes would give 16384.
    EXPECT_TRUE(BufferReserve(&fBuffer, 9000));
    EXPECT_EQ(fBuffer.capacity, 24576) << "12288 + 9000, rounded up";

    // Trimming cuts the handle to the used bytes, so the capacity need not be a multiple of 4096
    // afterwards.
    EXPECT_EQ(BufferTrim(&fBuffer), fBuffer.handle);
    EXPECT_EQ(TbGetHandleSize(fBuffer.handle), 4097);
    EXPECT_EQ(fBuffer.capacity, 4097);
}

// Growth near the 32-bit range: what fits is granted (the doubling is cut,
// then the rounding), only what cannot fit in a 32-bit size is refused.
TEST(ByteBufferGrowthTest, GrowthIsCutToTheRangeAndRefusesOnlyWhatCannotFit)
{
    // At this size doubling would give 2^31 + 1, just past the largest int32_t. The cases below
    // therefore check sums that would overflow if formed in 32 bits.
    constexpr int32_t kGiB = 1 << 30;
    struct Case {
        const char* what;
        int32_t capacity, used, n;
        bool reserving;
        // The capacity to grow to, or -1 where growth is refused.
        int32_t expected;
    } cases[] = {
        {"small append doubles", 4096, 4096, 1, false, 12288},
        {"small reserve adds", 12288, 4097, 9000, true, 24576},
        {"1 GiB full, doubling cut to the range", kGiB, kGiB, 1, false, kBufferMaxCapacity},
        {"1 GiB full, reserve rounds", kGiB, kGiB, 1, true, kGiB + kBufferGrowUnit},
        {"largest rounded capacity exactly", kBufferMaxCapacity - 1, kBufferMaxCapacity - 1, 1, false,
         kBufferMaxCapacity},
        {"past the last unit, exactly what is needed", kBufferMaxCapacity, kBufferMaxCapacity, 4095, false,
         INT32_MAX},
        {"reserve past the last unit", kBufferMaxCapacity, kBufferMaxCapacity, 4095, true, INT32_MAX},
        {"one byte more than the range", kBufferMaxCapacity, kBufferMaxCapacity, 4096, false, -1},
        {"full range plus one", INT32_MAX, INT32_MAX, 1, true, -1},
        {"largest n on an empty buffer", 0, 0, INT32_MAX, false, INT32_MAX},
        {"negative n", 4096, 0, -1, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BufferGrownCapacity(c.capacity, c.used, c.n, c.reserving), c.expected) << c.what;
}

TEST_F(ByteBufferTest, FailedGrowthIsStickyAndKeepsTheBytes)
{
    ASSERT_EQ(BufferPutCString(&fBuffer, "kept"), 0);
    // Leaves 1024 bytes of heap. The 4 bytes held plus 8192 exceed the first capacity of 4096, so
    // the append has to grow and cannot.
    TbSetHeapLimit(TbHeapUsed() + 1024);
    std::string big(8192, 'b');
    int16_t err = BufferAppend(&fBuffer, big.data(), int32_t(big.size()));
    EXPECT_EQ(err, kTbMemFullErr);
    EXPECT_EQ(fBuffer.error, kTbMemFullErr);
    // With memory available again, the failures that follow can come only from the error kept in
    // the buffer.
    TbSetHeapLimit(0);
    EXPECT_EQ(BufferPutByte(&fBuffer, 'z'), kTbMemFullErr) << "nothing more is written";
    EXPECT_FALSE(BufferReserve(&fBuffer, 1));
    EXPECT_EQ(Bytes(fBuffer), "kept");
    char c;
    EXPECT_EQ(BufferRead(&fBuffer, &c, 1), kTbMemFullErr);
}

TEST_F(ByteBufferTest, ReadPastTheEndIsStickyAndCopiesNothing)
{
    EXPECT_EQ(BufferPutCString(&fBuffer, "abc"), 0);
    int16_t err = 0;
    char dest[4] = {'-', '-', '-', '-'};
    // A 32-bit read needs 4 bytes and 3 are there. It answers 0, reports through err and leaves
    // the read position at 0.
    EXPECT_EQ(BufferReadLong(&fBuffer, &err), 0);
    EXPECT_EQ(err, kBufferErrReadPast);
    EXPECT_EQ(BufferRead(&fBuffer, dest, 1), kBufferErrReadPast) << "a following 1-byte read fails too";
    EXPECT_EQ(dest[0], '-');
    EXPECT_EQ(BufferGetReadPos(&fBuffer), 0);
    // The failed read blocks writing as well, since both directions share the error.
    EXPECT_EQ(BufferPutByte(&fBuffer, 'd'), kBufferErrReadPast);
}

TEST_F(ByteBufferTest, SwapFlagReversesNumbers)
{
    // This platform is little-endian: without swap the bytes come low first.
    EXPECT_EQ(BufferPutLong(&fBuffer, 0x01020304), 0);
    EXPECT_EQ(BufferPutWord(&fBuffer, 0x0506), 0);
    BufferSetSwap(&fBuffer, true);
    EXPECT_EQ(BufferPutLong(&fBuffer, 0x01020304), 0);
    EXPECT_EQ(BufferPutWord(&fBuffer, 0x0506), 0);
    EXPECT_EQ(Bytes(fBuffer), std::string("\x04\x03\x02\x01\x06\x05\x01\x02\x03\x04\x05\x06", 12));

    int16_t err = 0;
    // Reading starts at the first byte written, so the flag has to change at the same place as in
    // writing, after the first 6 bytes. Each half then gives back its original numbers.
    BufferSetSwap(&fBuffer, false);
    EXPECT_EQ(BufferReadLong(&fBuffer, &err), 0x01020304);
    EXPECT_EQ(BufferReadWord(&fBuffer, &err), 0x0506);
    BufferSetSwap(&fBuffer, true);
    EXPECT_EQ(BufferReadLong(&fBuffer, &err), 0x01020304);
    EXPECT_EQ(BufferReadWord(&fBuffer, &err), 0x0506);
    EXPECT_EQ(err, 0);
}

TEST_F(ByteBufferTest, PascalStringsAndRecords)
{
    EXPECT_EQ(BufferAppendPString(&fBuffer, reinterpret_cast<const unsigned char*>("\x03" "abc")), 0);
    // An empty or null C string adds nothing, not even a terminator, so the buffer still holds the
    // 4 bytes of the Pascal string.
    EXPECT_EQ(BufferPutCString(&fBuffer, ""), 0);
    EXPECT_EQ(BufferPutCString(&fBuffer, nullptr), 0);
    EXPECT_EQ(Bytes(fBuffer), "\x03" "abc");
    unsigned char text[256];
    ASSERT_EQ(BufferReadPString(&fBuffer, text), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 4), "\x03" "abc");

    EXPECT_EQ(BufferPutByte(&fBuffer, 9), 0);    // a length with nothing behind it
    EXPECT_EQ(BufferReadPString(&fBuffer, text), kBufferErrReadPast);
    EXPECT_EQ(text[0], 9) << "the length byte read stays";

    ByteBuffer records;
    BufferInit(&records, /*swap=*/true, /*alert=*/false);
    uint8_t record[18];
    for (int i = 0; i < 18; ++i)
        record[i] = uint8_t(i);
    // 16 of the 18 bytes go out. Output bytes 0 and 1 are record bytes 3 and 2, and output byte 15
    // is record byte 16: the first two record bytes are left out, and the checked pairs come out
    // reversed.
    EXPECT_EQ(BufferPutReversed16(&records, record), 0);
    ASSERT_EQ(records.used, 16);
    EXPECT_EQ(uint8_t((*records.handle)[0]), 3);
    EXPECT_EQ(uint8_t((*records.handle)[1]), 2);
    EXPECT_EQ(uint8_t((*records.handle)[15]), 16);
    EXPECT_EQ(record[2], 2) << "the record is not changed";
    BufferDispose(&records);
}

TEST_F(ByteBufferTest, AppendingFromItselfSurvivesGrowth)
{
    std::string block(4000, 'q');
    EXPECT_EQ(BufferAppend(&fBuffer, block.data(), int32_t(block.size())), 0);
    // The source lies inside the buffer's own block, and 8000 bytes exceed the capacity of 4096.
    // Growth may move that block, so the append must not copy through the old address.
    ASSERT_EQ(BufferAppend(&fBuffer, *fBuffer.handle, 4000), 0);
    EXPECT_EQ(Bytes(fBuffer), block + block);
}

TEST(ByteBufferWrapTest, WrappedHandlesStayInsideTheirSize)
{
    ByteBuffer buffer;
    BufferInitOnHandle(&buffer, false, nullptr);
    EXPECT_EQ(buffer.capacity, 0);
    EXPECT_EQ(BufferPutCString(&buffer, "lost"), 0) << "no handle: nothing stored";
    EXPECT_EQ(buffer.used, 0);

    Handle h = TbNewHandle(6);
    std::memcpy(*h, "abcdef", 6);
    EXPECT_EQ(BufferInitWithSize(&buffer, false, h, 100), 0);
    EXPECT_EQ(buffer.used, 6) << "never past the handle";
    // A size below the handle's is respected: the read of 4 bytes fails although the handle holds
    // 6.
    EXPECT_EQ(BufferInitWithSize(&buffer, false, h, 3), 0);
    char out[6];
    EXPECT_EQ(BufferRead(&buffer, out, 4), kBufferErrReadPast);
    // Wrapping again also clears the error left by the failed read, otherwise the next read could
    // not succeed.
    BufferInitAtPos(&buffer, false, h, 4);
    EXPECT_EQ(BufferRead(&buffer, out, 2), 0);
    EXPECT_EQ(std::string(out, 2), "ef");
    // A negative position becomes 0, while one past the end is accepted and makes the first read
    // fail.
    BufferInitAtPos(&buffer, false, h, -5);
    EXPECT_EQ(BufferGetReadPos(&buffer), 0);
    BufferInitAtPos(&buffer, false, h, 50);
    EXPECT_EQ(BufferRead(&buffer, out, 1), kBufferErrReadPast);
    TbDisposeHandle(h);
}

TEST(ByteBufferWrapTest, HexadecimalPairs)
{
    struct Case {
        const char* pair;
        uint8_t value;
    };
    const Case cases[] = {{"00", 0x00}, {"4f", 0x4F}, {"4F", 0x4F}, {"A0", 0xA0}, {"ff", 0xFF}, {"19", 0x19}};
    for (const Case& c : cases) {
        EXPECT_EQ(HexPairToByte(c.pair), c.value) << c.pair;
        unsigned char text[3];
        // Converting back from the text closes the circle. Pairs are read in either letter case
        // but written in capitals, so the text itself is not compared with the input here.
        ByteToHexPString(c.value, text);
        ASSERT_EQ(text[0], 2);
        EXPECT_EQ(HexPairToByte(reinterpret_cast<char*>(text + 1)), c.value) << c.pair;
    }
    unsigned char text[3];
    ByteToHexPString(0xAB, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), 2), "AB");
}

TEST(BufferObjectsTest, TempBufferOwnsOrGivesAwayItsHandle)
{
    Handle detached;
    {
        CBufferTemp temp(/*swap=*/false, /*alert=*/false);
        EXPECT_EQ(temp.AppendCString("head"), 0);
        EXPECT_EQ(temp.AppendCString(nullptr), 0);
        EXPECT_EQ(temp.PutWord(1), 0);
        // 4 bytes of text, none for the null string and 2 for the word.
        EXPECT_EQ(temp.GetSize(), 6);
        Handle h = temp.GetHandle();
        EXPECT_EQ(TbGetHandleSize(h), 6);
        // Detaching empties the temporary object, so its destructor at the end of this block
        // leaves the handle alone.
        detached = temp.DetachHandle();
        EXPECT_EQ(detached, h);
        EXPECT_EQ(temp.GetSize(), 0);
    }
    ASSERT_TRUE(TbIsHandleValid(detached)) << "the caller owns it now";
    EXPECT_EQ(std::string(*detached, 4), "head");

    CReadBufferHandle reader(detached, /*swap=*/false);
    char text[4];
    EXPECT_EQ(reader.Read(text, 4), 4);
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadWord(), 1);
    EXPECT_TRUE(reader.AtEnd());
    // At the end this reader answers a count of 0, and a number read there is 0.
    EXPECT_EQ(reader.Read(text, 1), 0);
    EXPECT_EQ(reader.ReadLong(), 0);
    TbDisposeHandle(detached);
}

} // namespace

} // namespace ByteBufferTest_local

/*
 * Tests the conversion of resource data between big-endian and host order, driven by text
 * descriptions or by the framework's own resource types. A typical test loads descriptions, builds
 * big-endian bytes with Put16 and Put32, converts them in place and reads them back with Host16
 * and Host32. Converting out again should restore the original bytes. The loaded descriptions and
 * the overrun flag gSwapOverrun are shared by all tests, so the fixture unloads the former after
 * each test, and the flag is read right after the call it belongs to. Bytes of 0xEE behind the
 * data reveal writes past the bound.
 */
#include "framework/files/ByteOrderConversion.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ByteSwapDescription.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian bytes of a 16-bit and a 32-bit number.
void Put16(Bytes& b, uint16_t v)
{
    // Shifting puts the high byte first whatever the host's order: 0x0102 is stored as 01 02.
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, uint16_t(v >> 16));
    Put16(b, uint16_t(v));
}

int16_t Host16(const uint8_t* p)
{
    // Copied byte by byte, because the tests read at offsets that need not be aligned for the
    // number's type.
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

int32_t Host32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The tests run on a little-endian host: the other order is big-endian.
class ByteOrderConversionTest : public testing::Test {
protected:
    // The expected values hold only where conversion really reverses bytes. On a big-endian host
    // this stops each test before its body runs.
    void SetUp() override { ASSERT_EQ(HostByteOrder(), kByteOrderLittle); }
    // Without this, a test could find descriptions loaded by the one before it, and a number
    // expected to be missing might exist.
    void TearDown() override { UnloadByteSwapDescriptions(); }

    static void Load(const std::string& text)
    {
        // A fatal assertion leaves only this function, so the calling test still runs on after a
        // failed load. The error text in the message tells what was wrong with the description.
        ASSERT_EQ(LoadByteSwapDescriptionsFromText(text.data(), int32_t(text.size())), 0)
            << ByteSwapErrorText();
    }
};

TEST_F(ByteOrderConversionTest, DescribedStructureConvertsBothWays)
{
    // The elements lie at these offsets: count 0, Longs 2, two bytes 6, the 10-byte item 8, the
    // Pascal string 18 to 20, one alignment byte 21, and the last two Longs 22 and 26, 30 bytes in
    // all.
    Load("Rec 5\n"
         "Words count\nLongs\nBytes [2]\nTens\nPascalString\nAlignEven\nLongs [2]\n"
         "EndStructure\n");
    Bytes big;
    Put16(big, 3);
    Put32(big, 0x11223344);
    big.insert(big.end(), {0xAA, 0xBB});
    for (int i = 0; i < 10; ++i)
        big.push_back(uint8_t(0x40 + i));
    big.insert(big.end(), {2, 'h', 'i'});    // Pascal string, ends at an odd offset
    big.push_back(0);                        // alignment byte
    Put32(big, 0xDEADBEEF);
    Put32(big, 0x01020304);
    ASSERT_EQ(big.size(), 30u);

    // AlignEven goes by the address, so the array needs an even start for offset 21 to be odd and
    // take the one alignment byte.
    alignas(8) uint8_t data[32];
    std::memcpy(data, big.data(), big.size());
    // Starts at a value no conversion should answer, so a count left unset shows up.
    int32_t consumed = -1;
    EXPECT_EQ(SwapResourceIn(5, data, 0, &consumed, int32_t(big.size())), 0);
    EXPECT_EQ(consumed, 30);
    EXPECT_EQ(gSwapOverrun, 0);
    EXPECT_EQ(Host16(data), 3);
    EXPECT_EQ(Host32(data + 2), 0x11223344);
    EXPECT_EQ(data[6], 0xAA) << "bytes stay as they are";
    EXPECT_EQ(data[8], 0x40) << "10-byte items stay as they are";
    EXPECT_EQ(data[18], 2);
    EXPECT_EQ(data[21], 0) << "the alignment byte stays";
    EXPECT_EQ(uint32_t(Host32(data + 22)), 0xDEADBEEFu);
    EXPECT_EQ(Host32(data + 26), 0x01020304);

    // The data is in host order by now, so this direction has to take the string length and the
    // layout from converted data and still cover the same 30 bytes.
    EXPECT_EQ(SwapResourceOut(5, data, 0, &consumed, int32_t(big.size())), 0);
    EXPECT_EQ(consumed, 30);
    EXPECT_EQ(std::memcmp(data, big.data(), big.size()), 0) << "out restores the stored bytes";
}

TEST_F(ByteOrderConversionTest, ShippedPseudoTypeBlockConvertsItsCountedEntries)
{
    ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0) << ByteSwapErrorText();
    Bytes big;
    Put16(big, 2);
    Put32(big, FourCC("TEXT"));
    // Each entry has 20 bytes (4 + 4 + 4 + 2 + 2 + 4) behind a 6-byte head, so two entries end at
    // 46. The values differ by entry, so a wrong stride is noticed.
    for (uint32_t entry = 1; entry <= 2; ++entry) {
        Put32(big, 0);
        Put32(big, 0x1000 * entry);
        Put32(big, 0x20 + entry);
        Put16(big, 0x2000);
        Put16(big, uint16_t(128 + entry));
        Put32(big, 0x5F000000 + entry);
    }
    Bytes data = big;
    data.resize(big.size() + 4, 0xEE);
    int32_t consumed = 0;
    ASSERT_EQ(SwapResourceIn(4, data.data(), 0, &consumed, int32_t(big.size())), 0);
    EXPECT_EQ(consumed, 46);
    EXPECT_EQ(Host16(&data[0]), 2);
    EXPECT_EQ(uint32_t(Host32(&data[2])), FourCC("TEXT"));
    for (int entry = 1; entry <= 2; ++entry) {
        const uint8_t* e = &data[6 + 20 * (entry - 1)];
        EXPECT_EQ(Host32(e + 4), 0x1000 * entry) << "entry " << entry;
        EXPECT_EQ(Host32(e + 8), 0x20 + entry) << "entry " << entry;
        EXPECT_EQ(Host16(e + 12), 0x2000) << "entry " << entry;
        EXPECT_EQ(Host16(e + 14), 128 + entry) << "entry " << entry;
        EXPECT_EQ(Host32(e + 16), 0x5F000000 + entry) << "entry " << entry;
    }
    EXPECT_EQ(data[46], 0xEE);

    // Out reads the count before swapping it.
    ASSERT_EQ(SwapResourceOut(4, data.data(), 0, &consumed, int32_t(big.size())), 0);
    EXPECT_EQ(consumed, 46);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), data.begin()));

    Bytes header;
    for (uint32_t i = 0; i < 9; ++i)
        Put32(header, i);
    // Description 1 covers nine 32-bit numbers. The last one, at offset 32, shows that the
    // conversion reaches the end.
    ASSERT_EQ(SwapResourceIn(1, header.data(), 0, &consumed, 36), 0);
    EXPECT_EQ(consumed, 36);
    EXPECT_EQ(Host32(&header[32]), 8);
}

TEST_F(ByteOrderConversionTest, CountFieldOfZeroOrLessRepeatsNothing)
{
    Load("Item 1\nLongs\nEndStructure\nList 2\nWords n\nCountedArray n Item\nLongs tail\nEndStructure\n");
    for (int16_t count : {0, -3}) {
        Bytes data;
        // -3 is stored as FFFD. Taken as unsigned it would mean 65533 repetitions, so the count
        // has to be read as signed.
        Put16(data, uint16_t(count));
        Put32(data, 0x0A0B0C0D);
        int32_t consumed = 0;
        EXPECT_EQ(SwapResourceIn(2, data.data(), 0, &consumed, int32_t(data.size())), 0) << count;
        // The 2-byte count and the 4-byte tail, with no Item between them.
        EXPECT_EQ(consumed, 6) << count;
        EXPECT_EQ(Host32(&data[2]), 0x0A0B0C0D) << "the next element follows at once, count " << count;
    }
}

TEST_F(ByteOrderConversionTest, SwitchConvertsTheMatchingCaseOnly)
{
    Load("S 3\nWords kind\nSwitch kind\n"
         "Case 1\nLongs\nEndCase\n"
         "Case 2\nWords [2]\nEndCase\n"
         "EndSwitch\nWords after\nEndStructure\n");
    struct Case {
        int16_t kind;
        int32_t consumed;
    } cases[] = {{1, 8}, {2, 8}, {7, 4}};
    // Kind 1 takes 2 + 4 + 2 bytes and kind 2 takes 2 + 2 * 2 + 2, both 8. Kind 7 matches no case,
    // so the word "after" follows the kind directly and 4 bytes are used.
    for (const Case& c : cases) {
        Bytes data;
        Put16(data, uint16_t(c.kind));
        Put16(data, 0x0102);
        Put16(data, 0x0304);
        Put16(data, 0x0506);
        int32_t consumed = 0;
        ASSERT_EQ(SwapResourceIn(3, data.data(), 0, &consumed, int32_t(data.size())), 0) << c.kind;
        EXPECT_EQ(consumed, c.consumed) << "kind " << c.kind;
        // The same bytes 01 02 03 04 are one 32-bit number for kind 1 and two 16-bit numbers for
        // kind 2, so the value shows which case ran.
        if (c.kind == 1)
            EXPECT_EQ(Host32(&data[2]), 0x01020304);
        else if (c.kind == 2)
            EXPECT_EQ(Host16(&data[4]), 0x0304);
        else
            EXPECT_EQ(Host16(&data[2]), 0x0102) << "no case: the next element converts";
    }
}

TEST_F(ByteOrderConversionTest, AlignmentFollowsTheDataAddress)
{
    Load("E 1\nBytes\nAlignEven\nWords\nEndStructure\n"
         "F 2\nAlignFour\nWords\nEndStructure\n"
         "G 3\nBytes [2]\nAlignFour\nWords\nEndStructure\n");
    // A start at a multiple of 8 makes offsets and addresses agree modulo 4, which fixes the
    // padding the three descriptions need.
    alignas(8) uint8_t data[16] = {0};
    int32_t consumed = 0;
    EXPECT_EQ(SwapResourceIn(1, data, 0, &consumed, 16), 0);
    // One byte, one byte of padding and a 2-byte word.
    EXPECT_EQ(consumed, 4) << "AlignEven at an odd address advances 1 byte";
    EXPECT_EQ(SwapResourceIn(2, data, 0, &consumed, 16), 0);
    EXPECT_EQ(consumed, 2) << "AlignFour at a multiple of 4 advances nothing";
    EXPECT_EQ(SwapResourceIn(3, data, 0, &consumed, 16), 0);
    EXPECT_EQ(consumed, 6) << "AlignFour at 2 past a multiple of 4 advances 2";
}

TEST_F(ByteOrderConversionTest, SwappingStopsAtTheBoundWithoutError)
{
    Load("L 1\nLongs [4]\nEndStructure\n");
    Bytes data;
    for (uint32_t i = 1; i <= 4; ++i)
        Put32(data, i);
    int32_t consumed = 0;
    // The bound of 12 falls exactly between the third and the fourth number. Ending there is no
    // error, unlike a bound inside an item, which ShortBufferNeverOverruns covers.
    EXPECT_EQ(SwapResourceIn(1, data.data(), 0, &consumed, 12), 0);
    EXPECT_EQ(consumed, 12);
    EXPECT_EQ(gSwapOverrun, 0);
    EXPECT_EQ(Host32(&data[8]), 3);
    EXPECT_EQ(data[15], 4) << "the item at the bound is not touched";
}

TEST_F(ByteOrderConversionTest, SkippingPastTheBoundIsAnOverrun)
{
    Load("K 1\nSkip 16\nEndStructure\n");
    uint8_t data[16] = {};
    // Cleared first, so that the 1 found below must come from this call.
    gSwapOverrun = 0;
    int32_t consumed = 0;
    EXPECT_EQ(SwapResourceIn(1, data, 0, &consumed, 12), kSwapErrOverrun);
    // The count includes the whole skip, so it may exceed the 12 bytes given and shows how far the
    // description reached.
    EXPECT_EQ(consumed, 16);
    EXPECT_EQ(gSwapOverrun, 1);
    EXPECT_EQ(SwapResourceIn(1, data, 0, &consumed, 16), 0);
    EXPECT_EQ(gSwapOverrun, 0) << "each call clears the flag";
}

// In each case the bound cuts through an item or a string, which must be reported without touching
// a byte behind it. In the third case the count asks for 3 records of 6 bytes; the second starts
// at offset 8, and its 32-bit number at 10 would end at 14, past the 12 bytes given.
TEST_F(ByteOrderConversionTest, ShortBufferNeverOverruns)
{
    Load("Item 1\nWords\nLongs\nEndStructure\n"
         "W 2\nWords [3]\nEndStructure\n"
         "L 3\nLongs [4]\nEndStructure\n"
         "A 4\nWords n\nCountedArray n Item\nEndStructure\n"
         "P 5\nPascalString\nLongs\nEndStructure\n");
    struct Case {
        const char* what;
        int32_t number;
        Bytes bytes;
        int32_t length;
    } cases[] = {
        {"a 32-bit item crossing the end", 3, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0}, 10},
        {"a 16-bit item crossing the end", 2, {0, 1, 0, 2, 0}, 5},
        {"a repeated record cut short", 4, {0, 3, 0, 1, 0, 0, 0, 2, 0, 3, 0, 0}, 12},
        {"a Pascal string longer than the data", 5, {200, 'a', 'b', 'c'}, 4},
    };
    for (const Case& c : cases) {
        // Guard bytes after the bound must come out as they went in.
        Bytes data = c.bytes;
        data.resize(size_t(c.length) + 8, 0xEE);
        Bytes before = data;
        int32_t consumed = 0;
        // The bound is the true length, so the 8 guard bytes belong to the vector but not to the
        // data to convert.
        EXPECT_EQ(SwapResourceIn(c.number, data.data(), 0, &consumed, c.length), kSwapErrOverrun) << c.what;
        EXPECT_EQ(gSwapOverrun, 1) << c.what;
        EXPECT_GT(consumed, c.length) << c.what;
        EXPECT_TRUE(std::equal(before.begin() + c.length, before.end(), data.begin() + c.length))
            << c.what << ": a byte past the bound changed";
    }
    // The 32-bit item crossing the end stays unconverted; the ones before it converted.
    Bytes longs = {0, 0, 0, 1, 0, 0, 0, 2, 0xAB, 0xCD};
    // The count of consumed bytes is optional, and null is accepted for it.
    EXPECT_EQ(SwapResourceIn(3, longs.data(), 0, nullptr, 10), kSwapErrOverrun);
    EXPECT_EQ(Host32(&longs[4]), 2);
    EXPECT_EQ(longs[8], 0xAB);
    EXPECT_EQ(longs[9], 0xCD);
}

TEST_F(ByteOrderConversionTest, MissingDescriptionIsReported)
{
    Load("Only 2\nLongs\nEndStructure\n");
    const Bytes original = {1, 2, 3, 4};
    // With just number 2 loaded, these lie directly below it, directly above it, far above it and
    // below zero.
    for (int32_t number : {1, 3, 500, -1}) {
        Bytes data = original;
        // The count has to become 0 on failure too, so it starts at another value.
        int32_t consumed = 99;
        EXPECT_EQ(SwapResourceIn(number, data.data(), 0, &consumed, 4), kSwapErrNoDescription) << number;
        EXPECT_EQ(SwapResourceOut(number, data.data(), 0, &consumed, 4), kSwapErrNoDescription) << number;
        EXPECT_EQ(consumed, 0) << number;
        EXPECT_EQ(data, original) << number;
    }
    const unsigned char unknown[] = "\x07Unknown";
    Bytes data = original;
    EXPECT_EQ(SwapResourceInByName(unknown, data.data(), 0, 4), kSwapErrNoDescription);
    EXPECT_EQ(data, original);

    UnloadByteSwapDescriptions();
    EXPECT_EQ(SwapResourceIn(2, data.data(), 0, nullptr, 4), kSwapErrNoDescription)
        << "nothing loaded: every number is missing";
}

TEST_F(ByteOrderConversionTest, NothingToDoAnswersZero)
{
    Load("Only 2\nLongs\nEndStructure\n");
    const Bytes original = {1, 2, 3, 4};
    Bytes data = original;
    int32_t consumed = 99;
    EXPECT_EQ(SwapResourceIn(0, data.data(), 0, &consumed, 4), 0) << "description 0 means none";
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(SwapResourceIn(2, data.data(), kSwapAlreadyHostOrder, &consumed, 4), 0);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(data, original);
    // Null data is accepted with length 0, but is a bad argument once there are bytes to convert.
    // A length of -2 is refused even with valid data.
    EXPECT_EQ(SwapResourceIn(2, nullptr, 0, &consumed, 0), 0);
    EXPECT_EQ(SwapResourceIn(2, nullptr, 0, &consumed, 4), kSwapErrBadArgument);
    EXPECT_EQ(SwapResourceIn(2, data.data(), 0, &consumed, -2), kSwapErrBadArgument);
    EXPECT_EQ(data, original);
}

TEST_F(ByteOrderConversionTest, ByNameConvertsAndUnboundedLengthWorks)
{
    Load("Pair 8\nWords [3]\nWords one\nEndStructure\n");
    Bytes data;
    // Five words, while the description covers four. The fifth shows whether the description ends
    // the conversion when no length does.
    for (uint16_t v = 1; v <= 5; ++v)
        Put16(data, v);
    const unsigned char name[] = "\x04Pair";
    EXPECT_EQ(SwapResourceInByName(name, data.data(), 0, kSwapUnbounded), 0);
    EXPECT_EQ(Host16(&data[4]), 3) << "[3] swaps three items";
    EXPECT_EQ(Host16(&data[6]), 4) << "a named Words is one item";
    EXPECT_EQ(data[8], 0) << "nothing past the description";
    EXPECT_EQ(data[9], 5);
    // The element keeps the value it converted last, here the word at offset 6. Its index is 1
    // because the three words of the first element form one child.
    EXPECT_EQ(GetSwapDescription(8)->children[1]->lastValue, 4);

    // The bound of 4 falls between the second and the third word, so this is an early stop and not
    // an overrun.
    EXPECT_EQ(SwapResourceOutByName(name, data.data(), 0, 4), 0) << "an overrun by name answers 0";
    EXPECT_EQ(gSwapOverrun, 0) << "two Words items fit in 4 bytes exactly";
}

TEST_F(ByteOrderConversionTest, NestedStructuresAndFixedArrays)
{
    Load("Pt 1\nWords [2]\nEndStructure\n"
         "Shape 2\nLongs id\nFixedArray 3 Pt\nInner 0\nLongs\nEndStructure\nEndStructure\n");
    Bytes data;
    Put32(data, 77);
    for (uint16_t v = 1; v <= 6; ++v)
        Put16(data, v);
    Put32(data, 0x01000002);
    int32_t consumed = 0;
    ASSERT_EQ(SwapResourceIn(2, data.data(), 0, &consumed, int32_t(data.size())), 0);
    // The id takes 4 bytes, three points of two words take 12, and the structure declared inside
    // Shape takes 4.
    EXPECT_EQ(consumed, 20);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Host16(&data[4 + 2 * i]), i + 1) << "point word " << i;
    EXPECT_EQ(Host32(&data[16]), 0x01000002);
}

TEST_F(ByteOrderConversionTest, EmptyRepetitionsEndAtOnce)
{
    // A huge repeat of a description that covers no bytes finishes at once.
    Load("Nothing 1\nWords [0]\nEndStructure\nMany 2\nFixedArray 2147483647 Nothing\nLongs\nEndStructure\n");
    Bytes data;
    Put32(data, 5);
    int32_t consumed = 0;
    // There is no length to stop the repetition and each round consumes nothing, so it must end by
    // noticing the lack of progress. Otherwise it would run 2147483647 rounds before reaching the
    // number behind it.
    EXPECT_EQ(SwapResourceIn(2, data.data(), 0, &consumed, kSwapUnbounded), 0);
    EXPECT_EQ(consumed, 4);
    EXPECT_EQ(Host32(&data[0]), 5);
}

// --- framework resources ---

TEST_F(ByteOrderConversionTest, FrameworkMapConvertsItsCountedRecords)
{
    Bytes big;
    Put16(big, 2);
    for (uint32_t i = 0; i < 2; ++i) {
        Put32(big, FourCC("TEXT") + i);
        Put32(big, FourCC("ttxt"));
        Put32(big, FourCC("TXT\0"));
        // Two single bytes close a record of 14 bytes. The second record therefore starts at
        // offset 16, and the flag bytes of the first lie at 14 and 15.
        big.insert(big.end(), {0x80, 0x01});
    }
    Bytes data = big;
    EXPECT_TRUE(SwapFrameworkResource(kSwapDirectionIn, FourCC("FMAP"), int32_t(data.size()), data.data()));
    EXPECT_EQ(Host16(&data[0]), 2);
    EXPECT_EQ(uint32_t(Host32(&data[16])), FourCC("TEXT") + 1);
    EXPECT_EQ(data[14], 0x80) << "flag bytes stay";
    // The count is in host order now, so this direction has to read it before reversing it in
    // order to reach both records.
    EXPECT_TRUE(SwapFrameworkResource(kSwapDirectionOut, FourCC("FMAP"), int32_t(data.size()), data.data()));
    EXPECT_EQ(data, big);
}

// The overrun flag is expected where the data ends inside a record or an item, as with FMAP and
// KSAM. XDVE data too short to convert and TIPS items beyond the end leave it at 0.
TEST_F(ByteOrderConversionTest, FrameworkTypesTouchNothingPastTheEnd)
{
    struct Case {
        uint32_t type;
        const char* name;
        Bytes bytes;
        bool overrun;
    } cases[] = {
        {FourCC("XDVE"), "XDVE under 4 bytes", {1, 2, 3}, false},
        {FourCC("FMAP"), "FMAP cut inside a record", {0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}, true},
        {FourCC("TIPS"), "TIPS items past the end", {0, 9, 0, 1}, false},
        {FourCC("KSAM"), "KSAM item crossing the end", {0, 1, 0}, true},
    };
    for (const Case& c : cases) {
        Bytes data = c.bytes;
        data.resize(c.bytes.size() + 6, 0xEE);
        EXPECT_TRUE(SwapFrameworkResource(kSwapDirectionIn, c.type, int32_t(c.bytes.size()), data.data()))
            << c.name;
        EXPECT_EQ(gSwapOverrun, c.overrun ? 1 : 0) << c.name;
        // The loop looks only at the bytes behind the data.
        for (size_t i = c.bytes.size(); i < data.size(); ++i)
            EXPECT_EQ(data[i], 0xEE) << c.name << " byte " << i;
    }
    Bytes xdve = {1, 2, 3};
    SwapFrameworkResource(kSwapDirectionIn, FourCC("XDVE"), 3, xdve.data());
    // The loop above did not compare the data itself, so this shows that XDVE data under 4 bytes
    // stays unchanged as a whole.
    EXPECT_EQ(xdve, (Bytes {1, 2, 3}));
}

TEST_F(ByteOrderConversionTest, ConverterTableSizeFollowsItsKind)
{
    // 'MACU' of kind 2 lists 65,535 items; only those before the end convert.
    Bytes big;
    Put32(big, 1);
    Put16(big, 0);
    Put16(big, 0);
    // The kind, at offset 8 of a 12-byte head. Ten items of 2 bytes follow, so the data ends at 32
    // and the last item, 0x109, lies at offset 30.
    Put16(big, 2);
    Put16(big, 0);
    for (uint16_t v = 0; v < 10; ++v)
        Put16(big, uint16_t(0x100 + v));
    Bytes data = big;
    data.resize(big.size() + 4, 0xEE);
    EXPECT_TRUE(SwapFrameworkResource(kSwapDirectionIn, FourCC("MACU"), int32_t(big.size()), data.data()));
    EXPECT_EQ(Host16(&data[8]), 2);
    EXPECT_EQ(Host16(&data[12 + 18]), 0x109);
    EXPECT_EQ(data[32], 0xEE);
    // The data ends between two items, so the much larger item count is no overrun.
    EXPECT_EQ(gSwapOverrun, 0);
    EXPECT_TRUE(SwapFrameworkResource(kSwapDirectionOut, FourCC("MACU"), int32_t(big.size()), data.data()));
    EXPECT_TRUE(std::equal(big.begin(), big.end(), data.begin()));
}

TEST_F(ByteOrderConversionTest, UnknownTypeIsLeftAlone)
{
    Bytes data = {1, 2, 3, 4};
    EXPECT_FALSE(SwapFrameworkResource(kSwapDirectionIn, FourCC("ZZZZ"), 4, data.data()));
    EXPECT_EQ(data, (Bytes {1, 2, 3, 4}));
    // The answer tells whether the type is known, not whether bytes changed: DOCK is known, yet
    // its data stays as it is.
    EXPECT_TRUE(SwapFrameworkResource(kSwapDirectionIn, FourCC("DOCK"), 4, data.data()));
    EXPECT_EQ(data, (Bytes {1, 2, 3, 4}));
}

TEST_F(ByteOrderConversionTest, BackwardRangeEndsAUnicodeTable)
{
    // 'umac': item size 2 (w = 1), two ranges, the first running backwards.
    Bytes big;
    Put16(big, 1);
    Put16(big, 2);
    // The range runs from 10 down to 5. Both limits are still converted, but the table ends there,
    // so the word behind them keeps its high byte 0x12 in front.
    Put16(big, 10);
    Put16(big, 5);
    Put16(big, 0x1234);
    Bytes data = big;
    EXPECT_TRUE(SwapFrameworkResource(kSwapDirectionIn, FourCC("umac"), int32_t(data.size()), data.data()));
    EXPECT_EQ(Host16(&data[4]), 10);
    EXPECT_EQ(Host16(&data[6]), 5);
    EXPECT_EQ(data[8], 0x12) << "nothing after a backward range converts";
}

} // namespace

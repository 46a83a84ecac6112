/*
 * Checks the conversion of structure resources between big-endian and host byte order, in place
 * and in both directions. A test builds its input with Big, runs In, and reads values at
 * worked-out byte offsets with Host16 and Host32; many then run Out and expect the first bytes
 * back. The result of the call tells whether the type is handled, while the global gSwapOverrun
 * tells whether the data ran out or made no sense, so damaged data of a known type still returns
 * true. The fixture must load the swap descriptions before a test and drop them afterwards.
 */
#include "framework/files/StructureResourceConversion.h"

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

// Data in the other byte order (big-endian: the tests run little-endian).
struct Big {
    Bytes b;
    // Appends the high byte first, so W(0x1234) stores 12 34 whatever the host's order. Returning
    // the object lets a layout be written as one chain in the order of its bytes.
    Big& W(uint16_t v)
    {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
        return *this;
    }
    // Two words, upper half first: L(0x01020304) stores 01 02 03 04.
    Big& L(uint32_t v) { return W(uint16_t(v >> 16)).W(uint16_t(v)); }
    Big& Byte(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Big& Fill(size_t n, uint8_t v = 0)
    {
        b.insert(b.end(), n, v);
        return *this;
    }
    Big& Text(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// memcpy is used because a field may lie at any offset, aligned or not. The caller must make sure
// that the two bytes at the offset exist.
int16_t Host16(const Bytes& b, size_t at)
{
    int16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

int32_t Host32(const Bytes& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Packs four characters with the first in the top byte, for type names that come from a table at
// run time. The casts to uint8_t keep a character above 0x7F from spreading its sign into the
// higher bytes.
uint32_t Code(const char* text)
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16)
        | (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// Converts the caller's bytes in place, with the swap switched on. A test that needs the input
// again must keep a copy.
bool In(uint32_t type, Bytes& b)
{
    return SwapStructureResourceIn(true, type, int32_t(b.size()), b.data());
}

bool Out(uint32_t type, Bytes& b)
{
    return SwapStructureResourceOut(true, type, int32_t(b.size()), b.data());
}

class StructureResourceConversionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The expected values assume that big-endian data really needs swapping here, so a
        // big-endian host fails at once instead of giving misleading differences.
        ASSERT_EQ(HostByteOrder(), kByteOrderLittle);
        ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0) << ByteSwapErrorText();
    }
    void TearDown() override
    {
        UnloadByteSwapDescriptions();
        // Removes the conversions that some tests install; those are local objects of the test, so
        // they must not stay in use for the next one.
        ResetStructureConversions();
    }
};

TEST_F(StructureResourceConversionTest, NothingWhenNoSwapIsNeeded)
{
    Bytes data = Big().L(0x01020304).b;
    Bytes before = data;
    // Set to 1 beforehand so that the 0 expected below proves that the flag is cleared even when
    // nothing is swapped. Without a swap even the unknown type "zzzz" reports success.
    gSwapOverrun = 1;
    EXPECT_TRUE(SwapStructureResourceIn(false, FourCC("pver"), 4, data.data()));
    EXPECT_TRUE(SwapStructureResourceOut(false, FourCC("zzzz"), 4, data.data()));
    EXPECT_EQ(data, before);
    EXPECT_EQ(gSwapOverrun, 0);
}

TEST_F(StructureResourceConversionTest, WholeDataTreatments)
{
    struct Row {
        const char* type;
        Bytes big;
        std::vector<std::pair<size_t, int32_t>> shorts;   // offset, host value
        std::vector<std::pair<size_t, int32_t>> longs;
        // The last bytes of the data, which must come through as stored. In the "stru" row two
        // words use four of the five bytes, so the odd 7 remains; in "pver" only the first long is
        // converted and 04 05 stay.
        Bytes untouchedTail;
    };
    const Row rows[] = {
        {"pver", Big().L(0x00010203).W(0x0405).b, {}, {{0, 0x00010203}}, {0x04, 0x05}},
        {"stru", Big().W(1).W(0xFFFE).Byte(7).b, {{0, 1}, {2, -2}}, {}, {7}},
        {"KQKQ", Big().L(5).L(0x80000000u).W(9).b, {}, {{0, 5}, {4, int32_t(0x80000000u)}}, {0, 9}},
        {"offs", Big().L(7).b, {}, {{0, 7}}, {}},
        {"PICT", Big().W(1).W(2).W(3).W(4).W(5).W(6).b, {{0, 1}, {8, 5}}, {}, {0, 6}},
        {"HEKQ", Big().W(1).b, {}, {}, {0, 1}},
        {"LCKM", Big().W(1).b, {}, {}, {0, 1}},
    };
    for (const Row& row : rows) {
        Bytes data = row.big;
        uint32_t type = Code(row.type);
        EXPECT_TRUE(In(type, data)) << row.type;
        for (auto [at, value] : row.shorts)
            EXPECT_EQ(Host16(data, at), value) << row.type << " short at " << at;
        for (auto [at, value] : row.longs)
            EXPECT_EQ(Host32(data, at), value) << row.type << " long at " << at;
        // Taken from the end of the data, so the check needs no offset and an empty tail compares
        // equal to an empty one.
        Bytes tail(data.end() - ptrdiff_t(row.untouchedTail.size()), data.end());
        EXPECT_EQ(tail, row.untouchedTail) << row.type;
        EXPECT_TRUE(Out(type, data)) << row.type;
        EXPECT_EQ(data, row.big) << row.type << " round trip";
    }
}

TEST_F(StructureResourceConversionTest, UnknownTypesAreLeftAlone)
{
    // "lxyz" is refused here with 12 bytes, yet the next test has it accepted with 14: for such
    // types the first character alone does not decide, the size counts too.
    const char* types[] = {"zzzz", "abcd", "QXab", "fxyz", "lxyz", "mabc"};
    for (const char* name : types) {
        Bytes data = Big().L(1).L(2).L(3).b;
        Bytes before = data;
        uint32_t type = Code(name);
        EXPECT_FALSE(In(type, data)) << name;
        EXPECT_FALSE(Out(type, data)) << name;
        EXPECT_EQ(data, before) << name;
    }
}

TEST_F(StructureResourceConversionTest, TypesDecidedByTheirFirstCharacter)
{
    // The length byte 3 plus three characters fills the four bytes exactly, so this passes as a
    // Pascal string. With 9 in front the string would run past the data, and Out refuses it while
    // In still accepts it.
    Bytes pascal = Big().Byte(3).Text("abc").b;
    EXPECT_TRUE(Out(FourCC("Fixx"), pascal));
    Bytes notPascal = Big().Byte(9).Text("abc").b;
    EXPECT_FALSE(Out(FourCC("Fixx"), notPascal));
    EXPECT_TRUE(In(FourCC("Fixx"), notPascal));

    Bytes shorts14 = Big().W(1).W(2).W(3).W(4).W(5).W(6).W(7).b;
    EXPECT_TRUE(In(FourCC("lxyz"), shorts14));
    EXPECT_EQ(Host16(shorts14, 12), 7);
    Bytes shorts8 = Big().W(1).W(2).W(3).W(4).b;
    EXPECT_TRUE(In(FourCC("xabc"), shorts8));
    EXPECT_EQ(Host16(shorts8, 6), 4);

    // Five longs take 20 bytes, the single word lies at 20, and four longs follow from 22, the
    // last at 34.
    Bytes quickTime = Big().L(1).L(2).L(3).L(4).L(5).W(6).L(7).L(8).L(9).L(10).b;
    EXPECT_TRUE(In(FourCC("QTab"), quickTime));
    EXPECT_EQ(Host16(quickTime, 20), 6);
    EXPECT_EQ(Host32(quickTime, 34), 10);
}

TEST_F(StructureResourceConversionTest, SmallStructureHeaderIsKnownAndLeftAlone)
{
    Bytes data = Big().L(1).L(2).b;
    Bytes before = data;
    EXPECT_TRUE(In(FourCC("PRKQ"), data));
    EXPECT_EQ(data, before);
}

TEST_F(StructureResourceConversionTest, FormBeginningWithFormIsUnchangedBothWays)
{
    // "MROF" is the same mark with its bytes reversed. Either one at the start means that the
    // numbers behind it stay as they are, in both directions.
    for (const char* start : {"FORM", "MROF"}) {
        Bytes data = Big().Text(start).L(12).W(3).b;
        Bytes before = data;
        EXPECT_TRUE(In(FourCC("FOKQ"), data)) << start;
        EXPECT_TRUE(Out(FourCC("FOKQ"), data)) << start;
        EXPECT_EQ(data, before) << start;
    }
}

TEST_F(StructureResourceConversionTest, FormObjectListsWithGroups)
{
    // One page: a kind-10 object, a group holding a kind-10 object, the end.
    Big form;
    form.W(0x1111).W(1);
    // Kind and pad take 2 bytes, the four words 8 and the length 4, so the contents begin 14 bytes
    // into the object. Its 12 bytes of contents are five words and two filler bytes, which puts
    // the group at 4 + 14 + 12 = 30.
    form.Byte(10).Byte(0).W(1).W(2).W(3).W(4).L(12).W(5).W(6).W(7).W(8).W(9).Fill(2, 0xAA);
    form.Byte(18).Byte(0).W(10).W(11).W(12).W(13);
    form.Byte(10).Byte(0).W(1).W(2).W(3).W(4).L(10).W(5).W(6).W(7).W(8).W(9);
    // Two end marks are needed: the first closes the group, the second the page.
    form.Byte(0).Byte(0);
    form.Byte(0).Byte(0);
    Bytes data = form.b;
    EXPECT_TRUE(In(FourCC("FOKQ"), data));
    EXPECT_EQ(gSwapOverrun, 0);
    EXPECT_EQ(Host16(data, 2), 1);              // page count
    // The length is itself swapped, yet it also tells where the next object starts. A wrong
    // reading here would shift each offset checked below.
    EXPECT_EQ(Host32(data, 4 + 10), 12);        // first object's length
    EXPECT_EQ(Host16(data, 4 + 22), 9);
    EXPECT_EQ(Host16(data, 30 + 8), 13);        // group's fourth i16
    EXPECT_EQ(Host32(data, 40 + 10), 10);       // nested object's length
    EXPECT_EQ(data[28], 0xAA);                  // bytes inside a length stay
    EXPECT_TRUE(Out(FourCC("FOKQ"), data));
    EXPECT_EQ(data, form.b);
}

TEST_F(StructureResourceConversionTest, FormBlocksConvertByTheirDescriptions)
{
    Big form;
    form.W(13).W(1);
    // A field: bounds, field number, table byte and pad, font, size, five
    // bytes and a pad, colours and a last value; its text; the code id
    // after -2; a display format (68 bytes: its reals stay as stored) with
    // its text.
    form.Byte(1).Byte(0).W(1).W(2).W(3).W(4).W(5).Byte(6).Byte(0).W(7).W(8).Byte(9).Byte(0).Byte(10).Byte(0)
        .Byte(11).Byte(0).W(12).W(13).W(14);
    form.Byte(1).Text("T");
    // The word after 300 says whether a display format follows: 1 here, 0 in the tests without
    // one. The format adds up to 10 + 2 + 10 + 2 + 10 + 34 = 68 bytes, then comes its text with a
    // length byte.
    form.W(0xFFFE).W(300).W(1).Fill(10, 0xC1).Byte(1).Byte(0).Fill(10, 0xC2).Byte(11).Byte(0).Fill(10, 0xC3)
        .Fill(34, 0xC4).Byte(3).Text("###");
    // A picture shorter than its header: only its one word is converted,
    // the next object's kind byte is left where it is.
    form.Byte(10).Byte(0).W(1).W(2).W(3).W(4).L(2).W(0x0102);
    // A static text, then the end of the page.
    form.Byte(5).Byte(0).W(1).W(2).W(3).W(4).W(20).W(12).Byte(1).Fill(11).W(2).W(3).W(2).Text("ab");
    form.Byte(0).Byte(0);
    Bytes data = form.b;
    EXPECT_TRUE(In(FourCC("FOKQ"), data));
    EXPECT_EQ(gSwapOverrun, 0);
    EXPECT_EQ(Host16(data, 0), 13) << "the version word";
    // The form's header is two words, so the first object starts at 4. Offsets within a block add
    // 2 for the kind byte and its pad.
    const size_t field = 4;
    EXPECT_EQ(Host16(data, field + 2 + 8), 5);
    EXPECT_EQ(data[field + 2 + 10], 6);
    EXPECT_EQ(Host16(data, field + 2 + 14), 8);
    EXPECT_EQ(data[field + 2 + 16], 9);
    EXPECT_EQ(Host16(data, field + 2 + 26), 14);
    // 2 bytes of kind and pad, a 28-byte block, and 2 bytes for the length and "T" make 32.
    const size_t tail = field + 32;
    EXPECT_EQ(Host16(data, tail), -2);
    EXPECT_EQ(Host16(data, tail + 2), 300);
    EXPECT_EQ(Host16(data, tail + 4), 1);
    EXPECT_EQ(Bytes(data.begin() + ptrdiff_t(tail + 6), data.begin() + ptrdiff_t(tail + 6 + 68)),
        Bytes(form.b.begin() + ptrdiff_t(tail + 6), form.b.begin() + ptrdiff_t(tail + 6 + 68)))
        << "the display format's bytes are stored as they stand";
    // The tail's three words, the 68-byte format and the four bytes of its text lie before the
    // picture.
    const size_t picture = tail + 6 + 68 + 4;
    EXPECT_EQ(data[picture], 10);
    EXPECT_EQ(Host32(data, picture + 10), 2);
    EXPECT_EQ(Host16(data, picture + 14), 0x0102);
    const size_t text = picture + 16;
    EXPECT_EQ(data[text], 5);
    EXPECT_EQ(Host16(data, text + 2 + 8), 20);
    EXPECT_EQ(data[text + 2 + 12], 1);
    EXPECT_EQ(Host16(data, text + 2 + 24), 2);
    EXPECT_EQ(Host16(data, text + 30), 2);
    EXPECT_TRUE(Out(FourCC("FOKQ"), data));
    EXPECT_EQ(data, form.b);
}

// An active object's block is 42 bytes in a version 13 description and 74
// (the variable name's 32 bytes at its end) from version 14 on: the title
// and the tail after it are found by the version's size, the name's bytes
// pass as stored.
TEST_F(StructureResourceConversionTest, ActiveBlocksFollowTheDescriptionsVersion)
{
    struct Case {
        int16_t version;
        size_t block;
    };
    for (const Case c : {Case{13, 42}, Case{14, 74}}) {
        SCOPED_TRACE(c.version);
        Big form;
        form.W(c.version).W(1);
        // The four bounds words are the first 8 bytes of the block, so the fill makes up the rest
        // of 42 or 74.
        form.Byte(9).Byte(0).W(1).W(2).W(3).W(4).Fill(c.block - 8, 0);
        if (c.block == 74) {
            // Swaps the last 32 zero bytes for the name field: a length byte, 19 characters and 12
            // bytes of fill, again 32, so the block's size stays 74.
            form.b.resize(form.b.size() - 32);
            form.Byte(19).Text("b_BrowseExternalDTD").Fill(12, 0);
        }
        form.Byte(1).Text("T").W(0xFFFE).W(300).W(0);
        form.Byte(0).Byte(0);
        Bytes data = form.b;
        EXPECT_TRUE(In(FourCC("FOKQ"), data));
        EXPECT_EQ(gSwapOverrun, 0);
        EXPECT_EQ(Host16(data, 4 + 2 + 6), 4) << "the bounds";
        // Gives 50 for version 13 and 82 for version 14. Were the later block taken for 42 bytes,
        // the name's length byte 19 would be read as the title's length.
        const size_t tail = 4 + 2 + c.block + 2;
        EXPECT_EQ(data[tail - 2], 1) << "the title's length";
        EXPECT_EQ(Host16(data, tail), -2);
        EXPECT_EQ(Host16(data, tail + 2), 300);
        EXPECT_EQ(data[tail + 6], 0) << "the end of the page after the tail";
        if (c.block == 74)
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()) + 4 + 2 + 43, 19), "b_BrowseExternalDTD");
        EXPECT_TRUE(Out(FourCC("FOKQ"), data));
        EXPECT_EQ(data, form.b);
    }
}

TEST_F(StructureResourceConversionTest, AFieldsEntryControlsConvertWordByWord)
{
    Big form;
    form.W(13).W(1);
    form.Byte(1).Byte(0).W(1).W(2).W(3).W(4).W(5).Byte(6).Byte(0).W(7).W(8).Byte(9).Byte(0).Byte(10).Byte(0)
        .Byte(11).Byte(0).W(12).W(13).W(14);
    form.Byte(1).Text("T");
    // -7: the two lists, then each limit's kind and four words; no format.
    form.W(0xFFF9).W(3).W(0xFFFF).W(1).W(0x4059).W(0x2000).W(0).W(0).W(4).W(31).W(1).W(2020).W(0).W(0);
    form.Byte(0).Byte(0);
    Bytes data = form.b;
    EXPECT_TRUE(In(FourCC("FOKQ"), data));
    EXPECT_EQ(gSwapOverrun, 0);
    const size_t tail = 4 + 32;
    // Each word is swapped by itself and keeps its place: 0x4059 stays at tail + 8 and 0x2000 at
    // tail + 10. Swapping a limit as one 8-byte value would reverse the order of its words.
    const int16_t expected[] = {-7, 3, -1, 1, 0x4059, 0x2000, 0, 0, 4, 31, 1, 2020, 0, 0};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(Host16(data, tail + 2 * i), expected[i]) << "word " << i;
    EXPECT_EQ(data[tail + 2 * std::size(expected)], 0) << "the end of the page after the tail";
    EXPECT_TRUE(Out(FourCC("FOKQ"), data));
    EXPECT_EQ(data, form.b);
}

TEST_F(StructureResourceConversionTest, AFieldsBorderAndBarsConvertWordByWord)
{
    Big form;
    form.W(13).W(1);
    form.Byte(1).Byte(0).W(1).W(2).W(3).W(4).W(5).Byte(6).Byte(0).W(7).W(8).Byte(9).Byte(0).Byte(10).Byte(0)
        .Byte(11).Byte(0).W(12).W(13).W(14);
    form.Byte(1).Text("T");
    // -8: the border style and the bars; no format.
    form.W(0xFFF8).W(4).W(3).W(0);
    form.Byte(0).Byte(0);
    Bytes data = form.b;
    EXPECT_TRUE(In(FourCC("FOKQ"), data));
    EXPECT_EQ(gSwapOverrun, 0);
    const size_t tail = 4 + 32;
    // The code at the front sets the tail's length: these four words take 8 bytes, against 28 for
    // -7. Reading the wrong number would miss the end mark checked below.
    const int16_t expected[] = {-8, 4, 3, 0};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(Host16(data, tail + 2 * i), expected[i]) << "word " << i;
    EXPECT_EQ(data[tail + 2 * std::size(expected)], 0) << "the end of the page after the tail";
    EXPECT_TRUE(Out(FourCC("FOKQ"), data));
    EXPECT_EQ(data, form.b);
}

TEST_F(StructureResourceConversionTest, FormThatEndsEarlySetsOverrun)
{
    // The object breaks off after two of its four bounds words. The type is still known, so the
    // call returns true and only the flag reports the missing data.
    Bytes data = Big().W(0).W(1).Byte(10).Byte(0).W(1).W(2).b;
    EXPECT_TRUE(In(FourCC("FOKQ"), data));
    EXPECT_EQ(gSwapOverrun, 1);
}

TEST_F(StructureResourceConversionTest, PictureListOnlyWhenTheSizeMatches)
{
    Big good;
    // A count and 34 bytes for each entry, 32 bytes of text space and a word: 2 + 2 x 34 = 70
    // bytes, which fits the count of 2.
    good.W(2).Fill(32).W(100).Fill(32).W(-5 & 0xFFFF);
    Bytes data = good.b;
    EXPECT_TRUE(In(FourCC("PIC#"), data));
    EXPECT_EQ(Host16(data, 0), 2);
    EXPECT_EQ(Host16(data, 2 + 32), 100);
    EXPECT_EQ(Host16(data, 2 + 34 + 32), -5);

    // A count of 2 with a single entry makes 36 bytes instead of 70. Nothing is converted then,
    // not even the count, and the type still counts as handled.
    Bytes bad = Big().W(2).Fill(34).b;
    Bytes before = bad;
    EXPECT_TRUE(In(FourCC("PIC#"), bad));
    EXPECT_EQ(bad, before);
}

TEST_F(StructureResourceConversionTest, StyleSheetOfCommonMultipleChoosesByRecords)
{
    constexpr size_t kRecords376 = 238;     // 238 x 376 = 376 x 238 bytes
    // After the 4-byte header lie 89488 bytes, which divide evenly into records of 376 and of 238
    // bytes, so the size cannot settle the layout. The word at offset 34 does: 5 is taken as the
    // longer record, 3 as the shorter.
    for (int16_t partCount : {5, 3}) {
        Big sheet;
        sheet.W(uint16_t(kRecords376)).W(0);
        for (size_t r = 0; r < kRecords376; ++r)
            sheet.Fill(32).W(7).W(uint16_t(partCount)).Fill(376 - 36);
        Bytes data = sheet.b;
        ASSERT_EQ(data.size(), 4 + 238u * 376u);
        EXPECT_TRUE(In(FourCC("Styl"), data));
        if (partCount == 5) {
            // 376-byte records: offsets 32 and 34 of each record.
            EXPECT_EQ(Host16(data, 4 + 32), 7);
            EXPECT_EQ(Host16(data, 4 + 34), 5);
            EXPECT_EQ(Host16(data, 4 + 376 + 32), 7);
        } else {
            // 238-byte records: only offset 32 of each, which here lies in
            // the first record's bytes 32-33 and the second's at 238 + 32.
            EXPECT_EQ(Host16(data, 4 + 32), 7);
            // The word 3 is stored as 00 03, which a little-endian read without conversion gives
            // as 0x0300.
            EXPECT_EQ(Host16(data, 4 + 34), 0x0300);     // not converted
        }
    }
}

TEST_F(StructureResourceConversionTest, TipIndexConvertsWholeElementsOnly)
{
    Big tips;
    // An element is 16 bytes and a word, 18 in all. Two of them fill 36 bytes, and the last four
    // are no whole element, so they must stay as stored.
    tips.Fill(16, 'a').W(3).Fill(16, 'b').W(4).W(0x0102).W(0x0304);
    Bytes data = tips.b;
    ASSERT_EQ(data.size(), 40u);
    EXPECT_TRUE(In(FourCC("LiHe"), data));
    EXPECT_EQ(Host16(data, 16), 3);
    EXPECT_EQ(Host16(data, 34), 4);
    EXPECT_EQ(data[36], 0x01);
    EXPECT_EQ(data[39], 0x04);
    EXPECT_EQ(data[0], 'a');
}

// A method resource: header, count, then line records {length, 16-byte
// header, tokens}.
Big MethodWithTokens(const Bytes& tokens)
{
    Big code;
    code.W(80).W(40).W(400).W(400).W(0xFFFF);     // one line, stored count -1
    // The line's length counts its 16-byte header and the tokens but not the length word itself.
    // The tokens' own size stands again in the header's second word.
    code.W(uint16_t(16 + tokens.size()));
    code.W(0).W(uint16_t(tokens.size())).W(0).Byte(0).Byte(0).L(0).L(0);
    code.b.insert(code.b.end(), tokens.begin(), tokens.end());
    return code;
}

TEST_F(StructureResourceConversionTest, MethodTokensConvertByOpcode)
{
    Big tokens;
    tokens.Byte(1).Byte(0).W(0x1234);                           // i16 at 2
    tokens.Byte(2).Byte(0).Byte(9).Byte(0).L(0x01020304);       // long value
    tokens.Byte(3).Byte(0).W(5).W(6).W(2).W(7).W(8);            // three i16, 2 more
    tokens.Byte(9).Byte(0).Byte(3).Byte(0).Text("ab");          // 4 + 2 bytes
    tokens.Byte(22).Byte(0).Byte(5).Byte(2).W(11).W(12);        // two i16 at 4
    tokens.Byte(5).Byte(0);
    Big code = MethodWithTokens(tokens.b);
    Bytes data = code.b;
    EXPECT_TRUE(In(FourCC("CCKQ"), data));
    EXPECT_EQ(gSwapOverrun, 0);
    // Four header words and the count take 10 bytes, then the line's length word and header 18, so
    // the tokens start at 28.
    size_t t = 10 + 18;
    EXPECT_EQ(Host16(data, 8), -1);
    EXPECT_EQ(Host16(data, t + 2), 0x1234);
    EXPECT_EQ(Host32(data, t + 8), 0x01020304);
    // The third token begins 4 + 8 = 12 bytes in. Its word at 6 is the count of further words, so
    // the last of them lies at 10.
    EXPECT_EQ(Host16(data, t + 12 + 6), 2);
    EXPECT_EQ(Host16(data, t + 12 + 10), 8);
    EXPECT_EQ(Host16(data, t + 24 + 6 + 4), 11);
    // The lower-case type takes the same route. On the way out the counts are already in host
    // order and must be read that way, or the walk would lose its place.
    EXPECT_TRUE(Out(FourCC("cckq"), data));
    EXPECT_EQ(data, code.b);
}

TEST_F(StructureResourceConversionTest, InvalidMethodTokensStopWithOverrun)
{
    for (uint8_t opcode : {uint8_t(40), uint8_t(10), uint8_t(255)}) {
        Big tokens;
        // A valid 4-byte token comes first, to show that what precedes the bad opcode is
        // converted. The bytes 01 00 at 28 + 8 would turn into 00 01 if the walk went on.
        tokens.Byte(1).Byte(0).W(7).Byte(opcode).Byte(0).Byte(1).Byte(0).Byte(1).Byte(0).W(0x0102);
        Bytes data = MethodWithTokens(tokens.b).b;
        EXPECT_TRUE(In(FourCC("CCKQ"), data)) << int(opcode);
        EXPECT_EQ(gSwapOverrun, 1) << int(opcode);
        EXPECT_EQ(Host16(data, 28 + 2), 7) << int(opcode);
        EXPECT_EQ(data[28 + 8], 0x01) << "nothing after the invalid token: " << int(opcode);
    }
}

TEST_F(StructureResourceConversionTest, MethodTokenLongerThanItsLineStops)
{
    Big tokens;
    // 4 + 40 bytes are claimed, but the line has only these four bytes of tokens.
    tokens.Byte(9).Byte(0).Byte(40).Byte(0);       // claims 44 bytes
    Bytes data = MethodWithTokens(tokens.b).b;
    EXPECT_TRUE(In(FourCC("CCKQ"), data));
    EXPECT_EQ(gSwapOverrun, 1);
}

// The users-and-passwords block, scrambled with the structure's key.
TEST_F(StructureResourceConversionTest, UsersAndGroupsUnscrambleConvertAndScrambleAgain)
{
    struct KeyedConversions final : StructureConversions {
        // Announces the password key as the one slot this object fills; requests for others are
        // answered with false.
        bool Fills(Slot slot) const override { return slot == Slot::kGetPasswordKey; }
        void GetPasswordKey(unsigned char* key) override
        {
            // The key is a Pascal string: its length first, then the three characters.
            key[0] = 3;
            key[1] = 'k';
            key[2] = 'e';
            key[3] = 'y';
        }
    } keyed;
    SetStructureConversions(keyed);

    Big block;
    block.W(0xA0A0).W(1).W(1);
    // A user record is 4 + 80 + 24 + 4 = 112 bytes, so after the 6-byte header the group starts at
    // 118.
    block.L(uint32_t(-4444)).Fill(80, 'n').W(1).W(2).W(3).W(4).W(5).W(6).W(7).W(8).W(9).W(10).W(11).W(12).L(99);
    block.W(2).Fill(32, 'g').W(2).W(7).W(1).W(0xFFFF);       // group with two members
    Bytes plain = block.b;
    unsigned char key[] = {3, 'k', 'e', 'y'};
    Bytes data = plain;
    ScrambleWithKeyString(data.data(), int32_t(data.size()), key);

    EXPECT_TRUE(In(FourCC("PAKQ"), data));
    EXPECT_EQ(gSwapOverrun, 0);
    // In takes scrambled data and leaves it scrambled, with the numbers inside converted. The test
    // has to unscramble its copy before it can read a value.
    ScrambleWithKeyString(data.data(), int32_t(data.size()), key);
    EXPECT_EQ(Host16(data, 2), 1);
    EXPECT_EQ(Host32(data, 6), -4444);
    EXPECT_EQ(Host16(data, 6 + 84), 1);
    EXPECT_EQ(Host32(data, 6 + 108), 99);
    size_t group = 6 + 112;
    EXPECT_EQ(Host16(data, group), 2);
    EXPECT_EQ(Host16(data, group + 34), 2);
    EXPECT_EQ(Host16(data, group + 38), 1);
    EXPECT_EQ(Host16(data, group + 40), -1);

    // Out also expects scrambled data, so the key is applied again first, and once more afterwards
    // to compare with the plain block.
    ScrambleWithKeyString(data.data(), int32_t(data.size()), key);
    EXPECT_TRUE(Out(FourCC("PAKQ"), data));
    ScrambleWithKeyString(data.data(), int32_t(data.size()), key);
    EXPECT_EQ(data, plain);
}

TEST_F(StructureResourceConversionTest, UsersAndGroupsWithLeftoverDataSetOverrun)
{
    Big block;
    // Three header words come before the records, so the header takes the first two bytes of the
    // fill. That leaves 28 bytes for the one record counted, where the user above took 112 and the
    // group 42.
    block.W(0).W(1).Fill(30);      // a group record too short for its members
    Bytes data = block.b;
    EXPECT_TRUE(In(FourCC("PAKQ"), data));
    EXPECT_EQ(gSwapOverrun, 1);
}

TEST_F(StructureResourceConversionTest, OtherLayouts)
{
    Bytes fonts = Big().W(2).W(3).Byte(5).Text("Arial").W(4).Byte(2).Text("Hv").b;
    EXPECT_TRUE(In(FourCC("FON#"), fonts));
    EXPECT_EQ(Host16(fonts, 2), 3);
    EXPECT_EQ(Host16(fonts, 2 + 8), 4);
    EXPECT_EQ(gSwapOverrun, 0);

    // The word at 6 holds the number of entries less one: 1 stands for two entries of 8 bytes
    // each, the second starting at 16.
    Bytes colours = Big().L(1).W(2).W(1).W(0).W(1).W(2).W(3).W(1).W(4).W(5).W(6).b;
    EXPECT_TRUE(In(FourCC("clut"), colours));
    EXPECT_EQ(Host16(colours, 6), 1);
    EXPECT_EQ(Host16(colours, 8 + 8 + 6), 6);
    EXPECT_EQ(gSwapOverrun, 0);

    Bytes names = Big().L(1).Text("TEXT").L(2).W(7).Fill(32).W(8).Fill(32).b;
    EXPECT_TRUE(In(FourCC("NAM#"), names));
    EXPECT_EQ(Host32(names, 8), 2);
    EXPECT_EQ(Host16(names, 12 + 34), 8);
    // The type code is swapped as a long, so its characters stand reversed in memory.
    EXPECT_EQ(std::memcmp(names.data() + 4, "TXET", 4), 0);

    Bytes companion = Big().Byte('H').Fill(3).L(1).L(2).W(1).L(3).W(1).W(2).W(3).W(4).W(5).W(6).W(7).W(8).L(9).b;
    EXPECT_TRUE(In(FourCC("CCHE"), companion));
    EXPECT_EQ(Host16(companion, 12), 1);
    EXPECT_EQ(Host16(companion, 14 + 4 + 14), 8);
    EXPECT_EQ(Host32(companion, 34), 9);
    EXPECT_EQ(gSwapOverrun, 0);
}

TEST_F(StructureResourceConversionTest, CountsBeyondTheDataSetOverrun)
{
    struct Row {
        const char* type;
        Bytes data;
    };
    const Row rows[] = {
        {"clut", Big().L(1).W(2).W(5).W(1).W(2).W(3).W(4).b},
        {"FON#", Big().W(3).W(1).Byte(1).Text("a").b},
        {"CCKQ", Big().W(0).W(0).W(0).W(0).W(4).W(16).Fill(10).b},
        {"CCHE", Big().Byte('x').Fill(3).L(1000).b},
    };
    for (const Row& row : rows) {
        Bytes data = row.data;
        EXPECT_TRUE(In(Code(row.type), data)) << row.type;
        EXPECT_EQ(gSwapOverrun, 1) << row.type;
    }
}

TEST_F(StructureResourceConversionTest, SyntaxResourceGoesToTheShell)
{
    struct Seen {
        int16_t direction = -1;
        uint32_t type = 0;
    } seen;
    struct SeeingConversions final : StructureConversions {
        Seen* seen = nullptr;
        bool Fills(Slot slot) const override { return slot == Slot::kSwapShellResource; }
        bool SwapShellResource(int16_t direction, uint32_t type, int32_t, void*) override
        {
            seen->direction = direction;
            seen->type = type;
            // The shell's answer is false, yet Out is expected to return true: the type counts as
            // handled whatever the shell reports.
            return false;
        }
    } seeing;
    seeing.seen = &seen;
    SetStructureConversions(seeing);
    Bytes data = Big().L(1).b;
    EXPECT_TRUE(Out(FourCC("SYNT"), data));
    EXPECT_EQ(seen.direction, kSwapDirectionOut);
    EXPECT_EQ(seen.type, FourCC("SYNT"));
}

TEST(ScrambleWithKeyStringTest, TwiceRestoresAndEmptyKeyDoesNothing)
{
    unsigned char key[] = {2, 'a', 'b'};
    Bytes data = {1, 2, 3, 4, 5};
    ScrambleWithKeyString(data.data(), 5, key);
    // The key repeats over the data: five bytes meet a, b, a, b, a. Each byte is combined by
    // exclusive or, so a second pass with the same key restores it.
    EXPECT_EQ(data, (Bytes{uint8_t(1 ^ 'a'), uint8_t(2 ^ 'b'), uint8_t(3 ^ 'a'), uint8_t(4 ^ 'b'), uint8_t(5 ^ 'a')}));
    ScrambleWithKeyString(data.data(), 5, key);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5}));
    // A length byte of 0 leaves no character to apply, and the data must stay unchanged.
    unsigned char empty[] = {0};
    ScrambleWithKeyString(data.data(), 5, empty);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5}));
}

} // namespace

// The table tool's analysers: which codes map to each value, the pairs the
// developer moves aside (and their text form), and tables too short for
// what they claim.
#include "framework/intl/XU.h"

#include "framework/core/UcvtFormat.h"
#include "framework/core/VText.h"
#include "framework/intl/UX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace XUTest_local {

namespace {

VText Text(const char* ascii)
{
    VText text;
    text.FromAnsiCString(ascii);
    return text;
}

// Characters are counted from 1, and the cast keeps the low byte only, which is enough for the
// digits and semicolons compared here.
std::string Ascii(const VString& text)
{
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        out += char(text.GetUniChar(i));
    return out;
}

// A file-form single-byte to-Unicode table: byte b decodes to units[b].
std::vector<uint8_t> FileToUnicode(const std::vector<std::pair<uint8_t, uint16_t>>& entries)
{
    // Starts out all zero, so a byte that is not listed decodes to 0. The analyser has to tell
    // those bytes from code 0, whose value really is 0.
    std::vector<uint8_t> table(kUcvtToUnicodeSize1, 0);
    UcvtWrite32(table.data(), kUcvtTableMacToUnicode);
    UcvtWrite16(table.data() + kUcvtTableKindOffset, kUcvtKindSingleByte);
    for (const auto& [code, unit] : entries)
        UcvtWrite16(table.data() + kUcvtEntriesOffset + 2 * code, unit);
    return table;
}

// Appends in the machine's own byte order, the form in which these tests hand numbers to the
// resource loaders.
void Put16(std::vector<uint8_t>& bytes, uint16_t value)
{
    uint8_t raw[2];
    std::memcpy(raw, &value, 2);
    bytes.insert(bytes.end(), raw, raw + 2);
}

using Codes = std::vector<uint16_t>;

} // namespace

TEST(XU, SetAsideTextIsReadTwoNumbersAtATime)
{
    struct Case {
        const char* text;
        const char* writtenBack;
    };
    // A pair is a value followed by its code: 196;128 sets aside code 0x80 for U+00C4. A bad part
    // drops its whole pair and reading goes on with the next one, so 70000;1 disappears but 2;3
    // stays.
    const Case cases[] = {
        {"", ""},
        {"196;128;8364;219", "196;128;8364;219"},
        {"8364;219;196;128", "196;128;8364;219"},   // written back in order
        {"196;128;7", "196;128"},                   // a number left over
        {"196;x;8364;219", "8364;219"},             // a pair with a part that is no number
        {"70000;1;2;3", "2;3"},                     // beyond 16 bits
        {" 196 ;128;;", "196;128"},                 // spaces; an empty pair
        {"196;128;196;128", "196;128"},             // a set
    };
    for (const Case& c : cases) {
        XU analyser(Text(c.text));
        VText out;
        analyser.GetSetAsideText(out);
        EXPECT_EQ(Ascii(out), c.writtenBack) << '"' << c.text << '"';
    }
}

TEST(XU, FileTableMapsValuesToTheirCodesWithoutSetAsidePairs)
{
    // 0x80 and 0x81 both decode to U+00C4; 0x41 to 'A'; code 0 to U+0000.
    const std::vector<uint8_t> table = FileToUnicode({{0x41, 'A'}, {0x80, 0xC4}, {0x81, 0xC4}});
    XU plain;
    ASSERT_TRUE(plain.LoadFileTable(table.data(), int32_t(table.size())));
    EXPECT_EQ(plain.Kind(), kUcvtKindSingleByte);
    ASSERT_NE(plain.CodesOf(0xC4), nullptr);
    EXPECT_EQ(*plain.CodesOf(0xC4), (Codes{0x80, 0x81}));
    // The other bytes left at 0 in the table are not listed under value 0.
    EXPECT_EQ(*plain.CodesOf(0), (Codes{0})) << "code 0 counts even though its value is 0";
    EXPECT_EQ(plain.CodesOf(0x42), nullptr);
    // Counts values with more than one code, not the surplus codes: 0x80 and 0x81 together make
    // one duplicate.
    EXPECT_EQ(plain.DuplicateCount(), 1);
    EXPECT_EQ(plain.Duplicates(), (Codes{0xC4}));

    // A set-aside pair is held back while the table loads. U+00C4 keeps 0x81 alone and so is no
    // longer a duplicate.
    XU withAside(Text("196;128"));
    ASSERT_TRUE(withAside.LoadFileTable(table.data(), int32_t(table.size())));
    EXPECT_EQ(*withAside.CodesOf(0xC4), (Codes{0x81}));
    EXPECT_EQ(withAside.DuplicateCount(), 0);
}

TEST(XU, EditsMoveCodesBetweenTheMapAndTheSetAsidePairs)
{
    const std::vector<uint8_t> table = FileToUnicode({{0x80, 0xC4}, {0x81, 0xC4}, {0x82, 0xC4}});
    XU analyser;
    analyser.LoadFileTable(table.data(), int32_t(table.size()));

    // Moving aside takes the code out of the map and remembers the pair. It fails if the map
    // doesn't hold that code under that value, which covers both a repeated move and a wrong
    // value.
    EXPECT_TRUE(analyser.MoveAside(0xC4, 0x81));
    EXPECT_FALSE(analyser.MoveAside(0xC4, 0x81)) << "already aside";
    EXPECT_FALSE(analyser.MoveAside(0xC5, 0x80)) << "not a code of that value";
    EXPECT_EQ(*analyser.CodesOf(0xC4), (Codes{0x80, 0x82}));
    EXPECT_TRUE(analyser.IsSetAside(0xC4, 0x81));

    EXPECT_TRUE(analyser.Restore(0xC4, 0x81));
    EXPECT_FALSE(analyser.Restore(0xC4, 0x81));
    EXPECT_EQ(*analyser.CodesOf(0xC4), (Codes{0x80, 0x82, 0x81})) << "restored codes are appended";

    EXPECT_TRUE(analyser.ReplaceCodes(0xC4, {0x82}));
    EXPECT_FALSE(analyser.ReplaceCodes(0xC4, {0x82})) << "no change";
    EXPECT_EQ(analyser.DuplicateCount(), 0);
    // An empty list removes the value altogether, so the lookup gives null and not an empty list.
    EXPECT_TRUE(analyser.ReplaceCodes(0xC4, {}));
    EXPECT_EQ(analyser.CodesOf(0xC4), nullptr);
}

TEST(XU, ResourceTablesOfBothLayouts)
{
    // n = 1: 256 units, 0xFFFF for bytes no unit produced.
    std::vector<uint8_t> single;
    // The leading number selects the layout; the 256 units follow directly, with the byte as the
    // index.
    Put16(single, 1);
    for (int32_t b = 0; b < 256; ++b)
        Put16(single, b == 0x41 ? 'A' : b == 0x42 ? 'A' : b == 0 ? 0 : 0xFFFF);
    XU one;
    ASSERT_TRUE(one.LoadResourceTable(single.data(), int32_t(single.size())));
    EXPECT_EQ(*one.CodesOf('A'), (Codes{0x41, 0x42}));
    EXPECT_EQ(*one.CodesOf(0), (Codes{0}));
    // The marker for unused bytes must not turn into a value with some 250 codes.
    EXPECT_EQ(one.CodesOf(0xFFFF), nullptr);

    // n = 2: {unit, two bytes} entries.
    std::vector<uint8_t> twoByte;
    Put16(twoByte, 2);
    // The second number is the count of entries, each four bytes long: a unit, then its code.
    Put16(twoByte, 2);
    // The zero pairs are room for the units, copied in below at offsets 4 and 8. Code bytes come
    // lead byte first, so 0x82, 0xA0 is 0x82A0, and a second byte of 0 marks a one-byte code:
    // 0x41, not 0x4100.
    const uint8_t entries[] = {0, 0, 0x41, 0, 0, 0, 0x82, 0xA0};
    twoByte.insert(twoByte.end(), entries, entries + 8);
    const uint16_t units[2] = {'A', 0x3042};
    std::memcpy(twoByte.data() + 4, &units[0], 2);
    std::memcpy(twoByte.data() + 8, &units[1], 2);
    XU two;
    ASSERT_TRUE(two.LoadResourceTable(twoByte.data(), int32_t(twoByte.size())));
    EXPECT_EQ(two.Kind(), kUcvtKindDoubleByte);
    EXPECT_EQ(*two.CodesOf(0x3042), (Codes{0x82A0}));
    EXPECT_EQ(*two.CodesOf('A'), (Codes{0x41}));

    // A count beyond the table is cut at its end.
    twoByte.resize(twoByte.size() - 1);
    // Of 12 bytes 11 remain, so the second entry (bytes 8 to 11) is incomplete and dropped, yet
    // the load succeeds. The same analyser is used again, which also shows that loading clears the
    // earlier map.
    ASSERT_TRUE(two.LoadResourceTable(twoByte.data(), int32_t(twoByte.size())));
    EXPECT_EQ(two.CodesOf(0x3042), nullptr);
}

TEST(XU, DamagedTablesLeaveTheMapEmpty)
{
    std::vector<uint8_t> table = FileToUnicode({{0x41, 'A'}});
    XU analyser;
    struct Case {
        const char* label;
        int32_t size;
        uint16_t kind;
    };
    const Case cases[] = {
        {"shorter than its kind", int32_t(table.size()) - 1, kUcvtKindSingleByte},
        {"kind 2 in a kind-1 size", int32_t(table.size()), kUcvtKindDoubleByte},
        {"unknown kind", int32_t(table.size()), 7},
        {"header only", 11, kUcvtKindSingleByte},
    };
    for (const Case& c : cases) {
        // The kind is rewritten for every row because the rows share one buffer; the size is
        // varied through the argument alone.
        UcvtWrite16(table.data() + kUcvtTableKindOffset, c.kind);
        EXPECT_FALSE(analyser.LoadFileTable(table.data(), c.size)) << c.label;
        EXPECT_TRUE(analyser.Map().empty()) << c.label;
    }
    EXPECT_FALSE(analyser.LoadFileTable(nullptr, 0));
    // One byte can't even hold the leading number.
    EXPECT_FALSE(analyser.LoadResourceTable(table.data(), 1));
}

TEST(UX, FromUnicodeTablesGivePairsInUnitOrder)
{
    std::vector<uint8_t> file(kUcvtFromUnicodeSize2, 0);
    UcvtWrite16(file.data() + kUcvtTableKindOffset, kUcvtKindDoubleByte);
    UcvtWrite16(file.data() + kUcvtEntriesOffset + 2 * 0x3042, 0x82A0);
    UX fromFile;
    ASSERT_TRUE(fromFile.LoadFileTable(file.data(), int32_t(file.size())));
    // A file table gives a pair for every unit, those with code 0 included, so a pair's index is
    // its unit.
    ASSERT_EQ(fromFile.Pairs().size(), 65536u);
    EXPECT_EQ(fromFile.Pairs()[0x3042], (std::pair<uint16_t, uint16_t>(0x3042, 0x82A0)));
    // A file table of the wrong size is refused as a whole, and the pairs of the previous load are
    // dropped.
    EXPECT_FALSE(fromFile.LoadFileTable(file.data(), int32_t(file.size()) - 2));
    EXPECT_TRUE(fromFile.Pairs().empty());

    // n = 1, two ranges: 'A'..'B' and U+00E9.
    std::vector<uint8_t> resource;
    // The layout is the number 1, the range count, then for each range its first unit, its last
    // unit and two code bytes per unit. A second byte of 0 again means a one-byte code.
    Put16(resource, 1);
    Put16(resource, 2);
    Put16(resource, 'A');
    Put16(resource, 'B');
    const uint8_t ab[] = {0x41, 0, 0x42, 0};
    resource.insert(resource.end(), ab, ab + 4);
    Put16(resource, 0xE9);
    Put16(resource, 0xE9);
    const uint8_t e[] = {0x8E, 0};
    resource.insert(resource.end(), e, e + 2);
    UX fromResource;
    ASSERT_TRUE(fromResource.LoadResourceTable(resource.data(), int32_t(resource.size())));
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {{'A', 0x41}, {'B', 0x42}, {0xE9, 0x8E}};
    EXPECT_EQ(fromResource.Pairs(), expected);

    // A range that runs past the table, or backwards, ends the reading.
    EXPECT_FALSE(fromResource.LoadResourceTable(resource.data(), int32_t(resource.size()) - 1));
    EXPECT_EQ(fromResource.Pairs().size(), 2u);
    const uint16_t afterLast = 'C';
    // Offset 4 holds the first range's first unit, so that range now runs from 'C' down to 'B'.
    std::memcpy(resource.data() + 4, &afterLast, 2);
    EXPECT_FALSE(fromResource.LoadResourceTable(resource.data(), int32_t(resource.size())));
}

} // namespace XUTest_local

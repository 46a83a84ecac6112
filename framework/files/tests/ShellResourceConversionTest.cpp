// The program's own resource types between big-endian and host order.
#include "framework/files/StructureResourceConversion.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ByteOrderConversion.h"
#include "framework/files/ByteSwapDescription.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace shell_resource_conversion_test {

using Bytes = std::vector<uint8_t>;

// Spells out test data as it is stored, high byte first. Each method returns the object, so calls
// can be chained, and taking b at the end copies the bytes before the temporary object goes away.
struct BigData {
    Bytes b;
    BigData& W(uint16_t v)
    {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
        return *this;
    }
    // The high word goes first: 0x01020304 becomes 01 02 03 04.
    BigData& L(uint32_t v) { return W(uint16_t(v >> 16)).W(uint16_t(v)); }
    BigData& Raw(std::initializer_list<uint8_t> bytes)
    {
        b.insert(b.end(), bytes);
        return *this;
    }
    // A Pascal string padded to an even total length.
    BigData& EvenPascal(const std::string& s)
    {
        b.push_back(uint8_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        // The length byte counts towards the total: "Open" takes 5 bytes and gets a zero to make
        // 6, while "O" takes 2 and gets none.
        if ((s.size() + 1) % 2 != 0)
            b.push_back(0);
        return *this;
    }
    BigData& Fill(size_t n, uint8_t v = 0)
    {
        b.insert(b.end(), n, v);
        return *this;
    }
};

// Host-order data built the same way.
struct HostData {
    Bytes b;
    // Low byte first, written with shifts and not copied from memory, so the expected bytes don't
    // depend on the code under test or on the host.
    HostData& W(uint16_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    // The low word goes first, so that all four bytes are reversed: 0x01020304 becomes 04 03 02
    // 01.
    HostData& L(uint32_t v) { return W(uint16_t(v)).W(uint16_t(v >> 16)); }
    HostData& Raw(std::initializer_list<uint8_t> bytes)
    {
        b.insert(b.end(), bytes);
        return *this;
    }
    // Gives the same bytes as its counterpart in BigData, since single bytes have no order to
    // change.
    HostData& EvenPascal(const std::string& s)
    {
        b.push_back(uint8_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        if ((s.size() + 1) % 2 != 0)
            b.push_back(0);
        return *this;
    }
    HostData& Fill(size_t n, uint8_t v = 0)
    {
        b.insert(b.end(), n, v);
        return *this;
    }
};

// Takes the data by value and converts the copy, so the caller's original remains for comparison.
// EXPECT is needed here, because ASSERT can't be used in a function that returns a value.
Bytes ShellIn(uint32_t type, Bytes data)
{
    EXPECT_TRUE(SwapShellResource(kSwapDirectionIn, type, int32_t(data.size()), data.data()));
    return data;
}

Bytes ShellOut(uint32_t type, Bytes data)
{
    EXPECT_TRUE(SwapShellResource(kSwapDirectionOut, type, int32_t(data.size()), data.data()));
    return data;
}

class ShellResourceConversionTest : public testing::Test {
protected:
    // HostData writes low byte first, so the expectations hold on a little-endian host alone. The
    // descriptions are loaded for the rules that the framework converts from a description.
    void SetUp() override
    {
        ASSERT_EQ(HostByteOrder(), kByteOrderLittle);
        ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0) << ByteSwapErrorText();
    }
    // The descriptions are global state; unloading them keeps one test's set from reaching the
    // next.
    void TearDown() override { UnloadByteSwapDescriptions(); }
};

// An entry's position in the list is the number that ShellResourceSwapCallback takes in place of
// the type, so moving an entry changes what a number means.
TEST_F(ShellResourceConversionTest, TheListIsInOrderAndEndsWithZero)
{
    const int32_t count = ShellSwappedTypeCount();
    ASSERT_EQ(count, 215);
    EXPECT_EQ(SwappedTypeList[0], FourCC("Micn"));
    EXPECT_EQ(SwappedTypeList[40], 0x8B5896BFu);
    EXPECT_EQ(SwappedTypeList[count - 1], FourCC("ndel"));
    // 'KBNX' stands twice and both entries convert alike.
    int kbnx[2] = {-1, -1};
    // Collects the positions of the first two matches. The second slot stays -1 unless there are
    // two, which the assertion below checks.
    for (int i = 0, n = 0; i < ShellSwappedTypeCount(); ++i)
        if (SwappedTypeList[i] == FourCC("KBNX") && n < 2)
            kbnx[n++] = i;
    ASSERT_GE(kbnx[1], 0);
    for (int index : kbnx) {
        // Ten bytes: a word, a long and two words. Different values in each field make a wrong
        // field width show.
        Bytes data = BigData().W(1).L(7).W(2).W(3).b;
        ASSERT_TRUE(ShellResourceSwapCallback(kSwapDirectionIn, uint16_t(index), int32_t(data.size()), data.data()));
        EXPECT_EQ(data, HostData().W(1).L(7).W(2).W(3).b);
    }
    Bytes data = {1, 2};
    // The count itself is the first number past the list and must be refused.
    EXPECT_FALSE(ShellResourceSwapCallback(kSwapDirectionIn, uint16_t(ShellSwappedTypeCount()), 2, data.data()));
}

// Each rule: big-endian data in, the host-order data it becomes.
struct RuleCase {
    const char* what;
    uint32_t type;
    Bytes big;
    Bytes host;
};

TEST_F(ShellResourceConversionTest, EachRuleConvertsItsItemsAndLeavesTheRest)
{
    // Where a rule leaves bytes alone, the host side spells them with Raw in stored order: the
    // word 5 after the long of 'fnum' stays {0, 5}. Filled stretches consist of equal bytes and
    // look the same swapped or not, so they set positions and prove nothing about their own
    // fields. In 'WKTA', 354 bytes and two words put the count at 358, and an entry's four words
    // follow 32 bytes further on, at 392.
    const std::vector<RuleCase> cases = {
        {"TBar of 12: three longs", FourCC("TBar"), BigData().L(1).L(2).L(3).b, HostData().L(1).L(2).L(3).b},
        {"TBar of 10: two longs, the tail stays", FourCC("TBar"), BigData().L(1).L(2).Raw({0xAB, 0xCD}).b,
            HostData().L(1).L(2).Raw({0xAB, 0xCD}).b},
        {"WNDD: every word", FourCC("WNDD"), BigData().W(1).W(2).W(3).b, HostData().W(1).W(2).W(3).b},
        {"KQK#: its count only", FourCC("KQK#"), BigData().W(23).Raw({3, 'a', ':', '0'}).b,
            HostData().W(23).Raw({3, 'a', ':', '0'}).b},
        {"fnum: the long at 0", FourCC("fnum"), BigData().L(9).W(5).b, HostData().L(9).Raw({0, 5}).b},
        {"VEKQ: two words", FourCC("VEKQ"), BigData().W(1).W(2).W(3).b, HostData().W(1).W(2).Raw({0, 3}).b},
        {"vers: three words", FourCC("vers"), BigData().W(1).W(2).W(3).W(4).b,
            HostData().W(1).W(2).W(3).Raw({0, 4}).b},
        {"TOOL: a word then six longs", FourCC("TOOL"), BigData().W(1).L(2).L(3).L(4).L(5).L(6).L(7).W(8).b,
            HostData().W(1).L(2).L(3).L(4).L(5).L(6).L(7).Raw({0, 8}).b},
        {"Styl: words at 32 and 34", FourCC("Styl"), BigData().Fill(32, 1).W(2).W(3).W(4).b,
            HostData().Fill(32, 1).W(2).W(3).Raw({0, 4}).b},
        {"CUST: 20 words, two longs, words to the end", FourCC("CUST"),
            BigData().W(1).Fill(38).L(2).L(3).W(4).W(5).b, HostData().W(1).Fill(38).L(2).L(3).W(4).W(5).b},
        {"WKTA count 0: the three words at 354 only", FourCC("WKTA"),
            BigData().Fill(354, 7).W(1).W(2).W(0).Fill(40, 9).b,
            HostData().Fill(354, 7).W(1).W(2).W(0).Fill(40, 9).b},
        {"WKTA count 1: four words of the entry", FourCC("WKTA"),
            BigData().Fill(354).W(1).W(2).W(1).Fill(32).W(3).W(4).W(5).W(6).W(7).b,
            HostData().Fill(354).W(1).W(2).W(1).Fill(32).W(3).W(4).W(5).W(6).Raw({0, 7}).b},
        {"snd : its header", FourCC("snd "),
            BigData().W(1).W(2).W(3).L(4).W(5).W(6).W(7).L(8).W(9).Fill(20).Raw({0x80, 0x81}).b,
            HostData().W(1).W(2).W(3).L(4).W(5).W(6).W(7).L(8).W(9).Fill(20).Raw({0x80, 0x81}).b},
        {"ExtW: the first long of each 40-byte entry", FourCC("ExtW"),
            BigData().L(1).W(2).Fill(34).L(3).W(4).Fill(34).b,
            HostData().L(1).Raw({0, 2}).Fill(34).L(3).Raw({0, 4}).Fill(34).b},
        {"euro: 8-byte values", FourCC("euro"), BigData().Raw({1, 2, 3, 4, 5, 6, 7, 8}).b,
            HostData().Raw({8, 7, 6, 5, 4, 3, 2, 1}).b},
        {"RegS: entries stop at the end", FourCC("RegS"),
            BigData().L(1).Fill(36).L(5).L(6).L(7).L(8).L(9).L(10).L(11).W(12).b,
            HostData().L(1).Fill(36).L(5).L(6).L(7).L(8).L(9).Raw({0, 0, 0, 10, 0, 0, 0, 11, 0, 12}).b},
        {"KBND count 0: the count only", FourCC("KBND"), BigData().W(0).L(1).b, HostData().W(0).Raw({0, 0, 0, 1}).b},
        {"KBND two entries", FourCC("KBND"), BigData().W(2).L(1).W(2).W(3).L(4).W(5).W(6).b,
            HostData().W(2).L(1).W(2).W(3).L(4).W(5).W(6).b},
        {"MMBR count 0: two words only", FourCC("MMBR"), BigData().W(1).W(0).W(5).b,
            HostData().W(1).W(0).Raw({0, 5}).b},
        {"MMBR one item", FourCC("MMBR"), BigData().W(1).W(1).W(7).EvenPascal("File").W(2).W(8).W(9).b,
            HostData().W(1).W(1).W(7).EvenPascal("File").W(2).W(8).W(9).b},
        {"cdKQ: as the structure has it", FourCC("cdKQ"), BigData().L(1).L(2).W(3).L(4).b,
            HostData().L(1).L(2).W(3).L(4).b},
        {"a listed type without a rule stays", FourCC("Look"), BigData().L(1).b, BigData().L(1).b},
        {"FMAP: the framework's converter", FourCC("FMAP"), BigData().W(1).L(2).L(3).L(4).W(5).b,
            HostData().W(1).L(2).L(3).L(4).Raw({0, 5}).b},
    };
    for (const RuleCase& c : cases) {
        const Bytes got = ShellIn(c.type, c.big);
        // Names the first differing byte, which is hard to find in a dump of several hundred
        // bytes. The loop stops at the shorter side, and the full comparison below also catches a
        // difference in length.
        for (size_t i = 0; i < got.size() && i < c.host.size(); ++i)
            if (got[i] != c.host[i]) {
                ADD_FAILURE() << c.what << ": first difference at byte " << i;
                break;
            }
        EXPECT_EQ(got, c.host) << c.what;
        // Starts from the expected host data and not from the result above, so a fault going in
        // doesn't hide or cause one going out.
        EXPECT_EQ(ShellOut(c.type, c.host), c.big) << c.what;
    }
}

// The words have no fixed place: both strings must be walked by their lengths to find them. Here 6
// and 2 bytes of strings and 8 untouched bytes put the first word at 16.
TEST_F(ShellResourceConversionTest, AnMitmResourceComesBackWhole)
{
    const Bytes big = BigData().EvenPascal("Open").EvenPascal("O").Raw({1, 2, 3, 4, 5, 6, 7, 8}).W(1).W(2).W(3)
                          .W(10).W(11).W(12).b;
    const Bytes host = ShellIn(FourCC("MITM"), big);
    EXPECT_EQ(host, HostData().EvenPascal("Open").EvenPascal("O").Raw({1, 2, 3, 4, 5, 6, 7, 8}).W(1).W(2).W(3)
                        .W(10).W(11).W(12).b);
    // The way back walks the strings again, which works because their length bytes are the same in
    // both orders.
    EXPECT_EQ(ShellOut(FourCC("MITM"), host), big);
}

// The cases are of two kinds: counts or string lengths that promise more than is there, such as a
// length of 250 with one character behind it, and data that ends inside its fixed fields.
TEST_F(ShellResourceConversionTest, DataShorterThanItsLayoutIsNeverReadPast)
{
    // Counts far past the end: each layout stops at the end of the data.
    const std::vector<std::pair<uint32_t, Bytes>> cases = {
        {FourCC("KBND"), BigData().W(30000).L(1).b},
        {FourCC("MMBR"), BigData().W(1).W(500).W(1).Raw({200}).b},
        {FourCC("MITM"), BigData().Raw({250, 'x'}).b},
        {FourCC("WKTA"), BigData().Fill(354).W(0).W(0).W(32000).Fill(40).b},
        {FourCC("CUST"), BigData().W(1).b},
        {FourCC("snd "), BigData().W(1).W(2).b},
        {FourCC("Styl"), BigData().Fill(33).b},
        {FourCC("TOOL"), BigData().W(1).L(2).b},
    };
    for (const auto& [type, data] : cases) {
        // A copy of the exact size: the sanitizer sees any access past it.
        Bytes copy = data;
        copy.shrink_to_fit();
        // Data cut short still counts as converted; gSwapOverrun, and not the result, tells that
        // the layout ran into the end.
        EXPECT_TRUE(SwapShellResource(kSwapDirectionIn, type, int32_t(copy.size()), copy.data()));
        EXPECT_EQ(gSwapOverrun, 1) << std::string(reinterpret_cast<const char*>(&type), 4);
    }
}

// The result tells whether a converter was found. 'ZRNT' is converted by the shell's own list,
// 'MACU' goes on to the framework, and a type known to neither gives false with its bytes
// unchanged.
TEST_F(ShellResourceConversionTest, TheFileConverterTakesListedTypesHereAndOthersToTheFramework)
{
    Bytes listed = BigData().W(5).W(6).b;
    ASSERT_TRUE(ConvertShellResourceFile(1, FourCC("ZRNT"), uint32_t(listed.size()), listed.data()));
    EXPECT_EQ(listed, HostData().W(5).W(6).b);
    // 'MACU' is the framework's only.
    Bytes table = BigData().L(1).W(0).W(2).W(0).W(0).b;
    // The 12 bytes built above are followed by 131072 zero bytes, 131084 in all.
    table.resize(12 + 2 * 65535 + 2, 0);
    EXPECT_TRUE(ConvertShellResourceFile(1, FourCC("MACU"), uint32_t(table.size()), table.data()));
    int32_t first;
    std::memcpy(&first, table.data(), 4);
    EXPECT_EQ(first, 1);
    Bytes unknown = BigData().L(1).b;
    EXPECT_FALSE(ConvertShellResourceFile(1, FourCC("zzzz"), uint32_t(unknown.size()), unknown.data()));
    EXPECT_EQ(unknown, BigData().L(1).b);
}

// Each record type converts by its own description: description i of the
// table below swaps only the word at byte 2 * i, so a type that took another
// type's description shows it.
TEST_F(ShellResourceConversionTest, EachShellRecordTypeTakesItsOwnDescription)
{
    // The position in this table decides which word a type's description swaps, and the number is
    // the one the converter must look up for it. Adding a row also lengthens the test data, which
    // is sized from the table.
    const std::vector<std::pair<uint32_t, int32_t>> table = {
        {FourCC("KBNX"), 53}, {FourCC("CLAC"), 112}, {FourCC("CUST"), 51}, {FourCC("ENKQ"), 21},
        {FourCC("FGS#"), 125}, {FourCC("FGa#"), 137}, {FourCC("FGb#"), 134}, {FourCC("FGdl"), 129},
        {FourCC("FGlp"), 128}, {FourCC("FGls"), 126}, {FourCC("FGpp"), 127}, {FourCC("FGps"), 123},
        {FourCC("FOCU"), 111}, {FourCC("Item"), 110}, {FourCC("MENK"), 35}, {FourCC("SCD#"), 118},
        {FourCC("StyS"), 116}, {FourCC("TAB#"), 120},
    };
    // Writes one description for each row. Row 1 becomes "Record1 112", "Skip 2", "Words",
    // "EndStructure", while row 0 has no Skip line because its word is at the start.
    std::string text;
    for (size_t i = 0; i < table.size(); ++i) {
        text += "Record" + std::to_string(i) + " " + std::to_string(table[i].second) + "\n";
        if (i > 0)
            text += "Skip " + std::to_string(2 * i) + "\n";
        text += "Words\nEndStructure\n\n";
    }
    // The set loaded by the fixture has to go first, so that the numbers refer to the descriptions
    // written here.
    UnloadByteSwapDescriptions();
    ASSERT_EQ(LoadByteSwapDescriptionsFromText(text.data(), int32_t(text.size())), 0) << ByteSwapErrorText();

    // One word for each of the 18 rows, 36 bytes of the same value. Swapping an unmarked word
    // changes nothing, so the marked one alone shows what happened.
    const Bytes stored(2 * table.size(), 0x12);
    for (size_t i = 0; i < table.size(); ++i) {
        const auto [type, number] = table[i];
        const std::string name(reinterpret_cast<const char*>(&type), 4);
        EXPECT_EQ(ShellResourceDescriptionOf(type), number) << name;
        Bytes original = stored;
        // Marks the high byte of the row's own word. For 'CUST' in row 2, bytes 4 and 5 go from AB
        // 12 to 12 AB; under another row's description the mark would stay at byte 4.
        original[2 * i] = 0xAB;
        Bytes data = original;
        ASSERT_TRUE(ConvertShellResourceByteOrder(true, type, int32_t(data.size()), data.data())) << name;
        Bytes expected = stored;
        expected[2 * i + 1] = 0xAB;
        EXPECT_EQ(data, expected) << name;
        // Converts the result of the first pass, so the mark must return to the byte it came from.
        ASSERT_TRUE(ConvertShellResourceByteOrder(false, type, int32_t(data.size()), data.data())) << name;
        EXPECT_EQ(data, original) << name << " back";
    }
    // The shell's converter hands these types on, in its own direction.
    for (const uint32_t type : {FourCC("TAB#"), FourCC("CLAC"), FourCC("Item")}) {
        // Finds the type's row, 17 for 'TAB#', 1 for 'CLAC' and 13 for 'Item'. A type added to
        // this loop must be in the table, or the index would point past the data.
        const size_t i = size_t(std::find_if(table.begin(), table.end(), [type](const auto& e) {
            return e.first == type;
        }) - table.begin());
        Bytes data = stored;
        data[2 * i] = 0xCD;
        EXPECT_TRUE(SwapShellResource(kSwapDirectionOut, type, int32_t(data.size()), data.data()));
        // The mark has moved to the low byte, so the description was really applied; a result of
        // true alone would not show that.
        EXPECT_EQ(data[2 * i + 1], 0xCD);
    }
    // Types outside the table are left, 'CALC' too (the shell lists it).
    for (const uint32_t type : {FourCC("CALC"), FourCC("TBar"), FourCC("zzzz")}) {
        Bytes data = stored;
        data[0] = 0xAB;
        // False means that no description belongs to the type, which is also what the number 0
        // below stands for.
        EXPECT_FALSE(ConvertShellResourceByteOrder(true, type, int32_t(data.size()), data.data()));
        EXPECT_EQ(data[0], 0xAB);
        EXPECT_EQ(ShellResourceDescriptionOf(type), 0);
    }
    Bytes calc = stored;
    calc[0] = 0xAB;
    // The same bytes stay as they were here too, but the result is true, because being listed is
    // enough for the shell's converter even when it has nothing to swap.
    EXPECT_TRUE(SwapShellResource(kSwapDirectionIn, FourCC("CALC"), int32_t(calc.size()), calc.data()));
    EXPECT_EQ(calc[0], 0xAB);
}

// The customisation record is read with the incoming walk in both
// directions: a count in it is taken after the swap even going out.
TEST_F(ShellResourceConversionTest, TheCustomisationRecordAlwaysTakesTheIncomingWalk)
{
    // Record 51 is a count word followed by that many pairs of two words, so the count decides how
    // far the conversion reaches.
    const std::string text = "Pair 30051\nWords [2]\nEndStructure\n\n"
                             "Custom 51\nWords count\nCountedArray count Pair\nEndStructure\n";
    UnloadByteSwapDescriptions();
    ASSERT_EQ(LoadByteSwapDescriptionsFromText(text.data(), int32_t(text.size())), 0) << ByteSwapErrorText();
    // Stored: one pair. Both directions read the count 1 after swapping it.
    const Bytes big = BigData().W(1).W(2).W(3).W(9).b;
    const Bytes host = HostData().W(1).W(2).W(3).b;
    for (const bool incoming : {true, false}) {
        // Both directions get the stored order on purpose. Read before the swap, the bytes 00 01
        // would count 256 pairs on this host, and the conversion would run on into the last word.
        Bytes data = big;
        ASSERT_TRUE(ConvertShellResourceByteOrder(incoming, FourCC("CUST"), int32_t(data.size()), data.data()));
        // One count word and one pair make 6 bytes; the word after them belongs to no pair and
        // must keep its stored order.
        EXPECT_EQ(Bytes(data.begin(), data.begin() + 6), host) << incoming;
        EXPECT_EQ(Bytes(data.begin() + 6, data.end()), BigData().W(9).b) << "past the record";
    }
    // Another counted type going out reads its count before the swap.
    const std::string menk = "Pair 30035\nWords [2]\nEndStructure\n\n"
                             "Menu 35\nWords count\nCountedArray count Pair\nEndStructure\n";
    UnloadByteSwapDescriptions();
    ASSERT_EQ(LoadByteSwapDescriptionsFromText(menk.data(), int32_t(menk.size())), 0) << ByteSwapErrorText();
    // Host order this time, where the bytes 01 00 read as 1 before the swap. Taken after it, the
    // count would be 256 and the trailing 9 would be swapped as well.
    Bytes data = HostData().W(1).W(2).W(3).W(9).b;
    ASSERT_TRUE(ConvertShellResourceByteOrder(false, FourCC("MENK"), int32_t(data.size()), data.data()));
    Bytes expected = BigData().W(1).W(2).W(3).b;
    expected.push_back(9), expected.push_back(0);   // past the record: as it was
    EXPECT_EQ(data, expected);
}

} // namespace shell_resource_conversion_test

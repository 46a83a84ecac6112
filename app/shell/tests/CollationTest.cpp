// The sort orders of the program's resource files: the records and tables
// read (whole, each character once, each class together), the entry of a
// code found or the first taken, the chosen order made the comparison's and
// given back; the character tables built at start-up.
#include "app/shell/Collation.h"

#include "framework/core/TextCompare.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace CollationTest_local {

namespace {

constexpr uint32_t kTri2 = 0x54524932u;   // 'TRI2'

using Bytes = std::vector<uint8_t>;

Bytes BigEndianWords(std::initializer_list<int16_t> words)
{
    Bytes bytes;
    for (const int16_t word : words) {
        bytes.push_back(uint8_t(uint16_t(word) >> 8));
        bytes.push_back(uint8_t(word & 0xFF));
    }
    return bytes;
}

// The characters from 255 down to 0: every text sorts backwards.
Bytes ReversedOrder()
{
    Bytes order(256);
    for (int32_t i = 0; i < 256; ++i)
        order[size_t(i)] = uint8_t(255 - i);
    return order;
}

Bytes Identity()
{
    Bytes table(256);
    for (int32_t i = 0; i < 256; ++i)
        table[size_t(i)] = uint8_t(i);
    return table;
}

void AddResource(uint32_t type, int16_t id, const Bytes& bytes, const char* name = "")
{
    Handle data = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*data, bytes.data(), bytes.size());
    unsigned char pascal[64] = {uint8_t(std::strlen(name))};
    std::memcpy(pascal + 1, name, std::strlen(name));
    TbAddResource(data, type, id, pascal);
}

int16_t Order(const char* a, const char* b)
{
    return CompareText(a, b, int32_t(std::strlen(a)), int32_t(std::strlen(b)), /*wildcard=*/false);
}

} // namespace

TEST(CollationTest, RecordsAndTablesAreReadWholeAndConsistent)
{
    SortOrderEntryRecord entry;
    const Bytes record = BigEndianWords({0x5252, 200, 201, 202, 300});
    ASSERT_TRUE(DecodeSortOrderEntry(record.data(), record.size(), &entry));
    EXPECT_EQ(entry.code, 0x5252);
    EXPECT_EQ(entry.tableIds[0], 200);
    EXPECT_EQ(entry.tableIds[2], 202);
    EXPECT_EQ(entry.codeResourceId, 300);
    SortOrderEntryRecord untouched;
    EXPECT_FALSE(DecodeSortOrderEntry(record.data(), 9, &untouched)) << "a record shorter than its 10 bytes";
    EXPECT_EQ(untouched.code, 0);

    Bytes twice = ReversedOrder();
    twice[1] = twice[0];   // 255 twice, 254 never
    Bytes split = Identity();
    split['b'] = 'a';      // "a" and "b" one class, "c" ordered between them below
    Bytes between = Identity();
    std::swap(between['b'], between['c']);   // the order lists a, c, b
    const Bytes shortTable(255, 0);
    const struct {
        const char* name;
        Bytes order;
        Bytes equivalence;
        bool built;
    } cases[] = {
        {"reversed, every character its own class", ReversedOrder(), Identity(), true},
        {"a and b one class next to each other", Identity(), split, true},
        {"a character listed twice", twice, Identity(), false},
        {"a class split by another", [] {
             Bytes order = Identity();
             std::swap(order['b'], order['c']);
             return order;
         }(), split, false},
        {"a table short of 256", shortTable, Identity(), false},
        {"an equivalence table short of 256", Identity(), shortTable, false},
    };
    for (const auto& c : cases) {
        SortOrderTables tables;
        tables.order[7] = 99;
        const Bytes third = Identity();
        EXPECT_EQ(BuildSortOrderTables(c.order.data(), c.order.size(), c.equivalence.data(), c.equivalence.size(),
                      third.data(), third.size(), &tables),
            c.built)
            << c.name;
        if (!c.built) {
            EXPECT_EQ(tables.order[7], 99) << c.name << ": the tables stay as they were";
            continue;
        }
        for (int32_t position = 0; position < 256; ++position)
            EXPECT_EQ(tables.order[c.order[size_t(position)]], position) << c.name;
        EXPECT_EQ(std::memcmp(tables.equivalence.data(), c.equivalence.data(), 256), 0) << c.name;
    }
}

// A resource file of the program's with two sort orders: the code asked
// for finds its own, an unknown code the first, and the comparison follows
// the side made current until the collation is reset.
TEST(CollationTest, TheChosenSortOrderIsTheComparisonsUntilReset)
{
    char pattern[] = "/tmp/kq-collation-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/sort.kxr";
    TbCreateResFile(path.c_str());
    const int16_t refNum = TbOpenResFile(path.c_str());
    ASSERT_NE(refNum, -1) << path;
    AddResource(kSortOrderEntryType, 1, BigEndianWords({0x4141, 210, 211, 211, 301}), "Plain");
    AddResource(kSortOrderEntryType, 7, BigEndianWords({0x5252, 200, 201, 201, 300}), "Reversed");
    AddResource(kSortTableType, 200, ReversedOrder());
    AddResource(kSortTableType, 201, Identity());
    // The client's choice ('TRI2' 3, read in this machine's order here: the
    // file has no converter).
    const int16_t chosen = 0x5252;
    AddResource(kTri2, 3, Bytes(reinterpret_cast<const uint8_t*>(&chosen), reinterpret_cast<const uint8_t*>(&chosen) + 2));

    EXPECT_EQ(FindSortOrderEntry(0x5252), 7);
    EXPECT_EQ(FindSortOrderEntry(0x1234), kFallbackSortOrderId);
    EXPECT_TRUE(IsSortOrderSet(/*forBase=*/false));
    ASSERT_EQ(Order("a", "b"), kTextBefore) << "the default comparison";

    SelectCollation(/*forBase=*/false);
    EXPECT_TRUE(SortTablesAreCurrent());
    EXPECT_EQ(CurrentCollationCode(), 0x5252);
    EXPECT_EQ(Order("a", "b"), kTextAfter) << "the reversed order";
    EXPECT_EQ(CompareTextPStr(reinterpret_cast<const unsigned char*>("\x01" "b"),
                  reinterpret_cast<const unsigned char*>("\x01" "a"), /*wildcard=*/true),
        kTextBefore)
        << "the matcher too";
    // The first entry's tables are missing: loading it leaves the side
    // without tables and the default comparison comes back.
    LoadSortOrderTables(0x4141, /*forBase=*/false);
    EXPECT_FALSE(SortTablesAreCurrent());
    EXPECT_EQ(Order("a", "b"), kTextBefore);
    SelectCollation(/*forBase=*/false);
    EXPECT_EQ(Order("a", "b"), kTextAfter);
    ResetCollation();
    EXPECT_EQ(CurrentCollationCode(), 0);
    EXPECT_EQ(Order("a", "b"), kTextBefore);

    TbCloseResFile(refNum);
    ASSERT_EQ(std::system(("rm -rf '" + std::string(pattern) + "'").c_str()), 0);
}

TEST(CollationTest, TheCharacterTablesFollowTheComparison)
{
    ResetCollation();
    BuildCharacterOrderTables();
    const CharacterOrderTables& tables = ProgramCharacterTables();
    EXPECT_EQ(tables.order[0], 0) << "character 0 first";
    std::vector<bool> seen(256, false);
    for (int32_t position = 0; position < 256; ++position) {
        const uint8_t c = tables.order[size_t(position)];
        EXPECT_FALSE(seen[c]) << int(c);
        seen[c] = true;
        EXPECT_EQ(tables.rank[c], position);
        if (position > 1)
            EXPECT_LE(CompareCharacters(tables.order[size_t(position - 1)], c), 0) << position;
    }
    EXPECT_LT(tables.rank['A'], tables.rank['B']);
    EXPECT_LT(tables.rank['@'], tables.rank['A']) << "\"@\" is an ordinary character here";
    const struct {
        uint8_t c, lower, upper;
    } cases[] = {
        {'a', 'a', 'A'}, {'Q', 'q', 'Q'}, {'1', '1', '1'}, {0x8E /* e acute */, 0x8E, 'E'}, {0x83 /* E acute */, 0x8E, 'E'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tables.lower[c.c], c.lower) << int(c.c);
        EXPECT_EQ(tables.upper[c.c], c.upper) << int(c.c);
    }
}

} // namespace CollationTest_local

/*
 * Checks the functions that walk a loaded structure: from a subtable up to its main table, along
 * relations between tables, through form entries, and through table references in a stream. The
 * fixture turns the sample description into resources, loads a structure from them and keeps three
 * nested table definitions at hand, which the tests compare by pointer. The last two tests need no
 * structure and work on handles alone.
 */
#include "structure/StructureWalkers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "StructureTestSupport.h"

#include "protocol/StructureFormat.h"
#include "protocol/VTableDef.h"

#include "framework/core/VHandleStream.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

namespace {

class StructureWalkersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<StructureResource> resources;
        std::string error;
        ASSERT_EQ(BuildStructureResources(SampleStructure(), false, &resources, &error), 0) << error;
        // The source is a local of SetUp, so the loaded structure outlives it and must not go back
        // to it during a test.
        MemoryStructureSource source(resources);
        ASSERT_EQ(VStructure::Load(source, &fStructure), 0);
        fCustomers = fStructure->TableDef(1);
        // A subtable is asked for by the number, counted from 1, of the field that holds it:
        // Orders is field 4 of Customers and Lines is field 2 of Orders.
        fOrders = fCustomers->Subtable(4);
        fLines = fOrders->Subtable(2);
    }

    std::unique_ptr<VStructure> fStructure;
    VTableDef* fCustomers = nullptr;
    VTableDef* fOrders = nullptr;
    VTableDef* fLines = nullptr;
};

TEST_F(StructureWalkersTest, OwnerOfASubtableIsItsMainTable)
{
    // Lines lies two levels down, so its owner is found past Orders. A main table is its own
    // owner, and without a structure the answer is null.
    EXPECT_EQ(FindOwnerTableDef(fStructure.get(), fLines), fCustomers);
    EXPECT_EQ(FindOwnerTableDef(fStructure.get(), fOrders), fCustomers);
    EXPECT_EQ(FindOwnerTableDef(fStructure.get(), fCustomers), fCustomers);
    EXPECT_EQ(FindOwnerTableDef(nullptr, fLines), nullptr);
    EXPECT_TRUE(IsSubtableOf(fCustomers, fLines));
    EXPECT_FALSE(IsSubtableOf(fLines, fCustomers));
    EXPECT_FALSE(IsSubtableOf(fStructure->TableDef(2), fLines));
}

TEST_F(StructureWalkersTest, FieldNamesAreCutAndEmptyOutsideTheFields)
{
    // Customers has four fields, so 0 and 5 lie just outside on either side. int16_t(0x8001) is
    // negative, yet its low bits alone would read as field 1: the number must be taken whole, or
    // the result would be "Name" instead of empty.
    struct Case {
        int16_t field;
        int16_t maxLength;
        const char* expected;
    } const cases[] = {
        {1, 31, "Name"}, {1, 2, "Na"}, {3, 31, "City"}, {0, 31, ""}, {5, 31, ""}, {int16_t(0x8001), 31, ""},
    };
    for (const Case& c : cases) {
        unsigned char name[256];
        GetFieldName(fCustomers, c.field, name, c.maxLength, false);
        // The name comes back with its length in byte 0 and the text from byte 1, so the string is
        // built from that length and not from a terminator.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.expected) << c.field;
    }
}

TEST_F(StructureWalkersTest, RelationsAreCountedAndFollowed)
{
    EXPECT_EQ(CountRelationFields(fCustomers), 1);
    EXPECT_EQ(CountRelationFields(fStructure->TableDef(2)), 1);

    // The list is passed in as it stands and is emptied by hand before the next search. In the
    // first call the 3 passed in is the table Regions; City, the field the path starts with, is
    // number 3 in Customers too.
    std::vector<int16_t> visited;
    // Customers reaches Regions through City (Cities -> Regions).
    EXPECT_EQ(FindRelationToTable(fStructure.get(), fCustomers, 3, false, &visited), 3);
    // City's relation is automatic: skipped when asked.
    visited.clear();
    EXPECT_EQ(FindRelationToTable(fStructure.get(), fCustomers, 3, true, &visited), -1);
    // Cities and Regions relate in a cycle; a table neither reaches ends.
    visited.clear();
    EXPECT_EQ(FindRelationToTable(fStructure.get(), fStructure->TableDef(2), 1, false, &visited), -1);
}

// The tables a starting table reaches through the relation values of
// entries, the entries and their values walked from the last; the starting
// table itself, a field outside its table and a table no chain reaches
// are passed over, and each table is kept once.
TEST_F(StructureWalkersTest, RelatedTablesAreCollectedOnceEachFromTheLastEntry)
{
    // Packs the table into the high half and the field into the low half: value(2, 1) is
    // 0x00020001. The cast to uint16_t keeps a negative field from spreading its sign bits over
    // the table number.
    const auto value = [](int16_t table, int16_t field) { return int32_t(uint32_t(table) << 16 | uint16_t(field)); };
    const std::vector<std::vector<int32_t>> entries = {
        {value(2, 1), value(3, 1), value(2, 99)},
        {value(0, 1), value(3, 1), value(1, 1)},
    };
    // The 7 must be gone afterwards: the call replaces what the list held and does not append to
    // it.
    std::vector<int16_t> out = {7};
    // Traced from the end: (1, 1) is the starting table, (3, 1) is reached through Cities and
    // kept, and (0, 1) names no table. In the first entry (2, 99) has no such field, (3, 1) is
    // already kept and (2, 1) is added, which gives 3, 2.
    CollectRelatedTables(fStructure.get(), entries, 1, &out);
    EXPECT_EQ(out, (std::vector<int16_t>{3, 2}));
    // From Regions only Cities is reached: nothing leads back to Customers.
    CollectRelatedTables(fStructure.get(), entries, 3, &out);
    EXPECT_EQ(out, (std::vector<int16_t>{2}));
    // There is no table 9 to start from, so the result of the call before is cleared and nothing
    // is added.
    CollectRelatedTables(fStructure.get(), entries, 9, &out);
    EXPECT_TRUE(out.empty());
}

TEST_F(StructureWalkersTest, FormEntriesAreFoundById)
{
    const uint8_t* entry = nullptr;
    // "List" is the second form of Customers, so id 102 is found at position 2. The first byte of
    // the entry, 4, equals the length of that name.
    EXPECT_EQ(FindFormEntryById(fCustomers, 102, &entry), 2);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry[0], 4);
    EXPECT_EQ(FindFormEntryById(fCustomers, 7, &entry), -1);
    // The pointer still held the hit from above, so this shows that a failed search resets it to
    // null and leaves no stale entry behind.
    EXPECT_EQ(entry, nullptr);
}

// An entry carries a help context only in the versions that have one.
TEST_F(StructureWalkersTest, AFormEntrysHelpContextFollowsItsVersion)
{
    struct Case {
        int16_t version;
        int32_t stored;
        int32_t expected;
    } const cases[] = {
        {kFormEntryCurrentVersion, 4711, 4711},
        {kFormEntryOlderVersion, 12, 12},
        {0, 4711, 0},
        {2003, 4711, 0},
    };
    for (const Case& c : cases) {
        uint8_t entry[kFormEntrySize] = {};
        // The values are copied in as bytes because a plain byte array promises no alignment for a
        // 16 or 32 bit access.
        std::memcpy(entry + kFormEntryVersion, &c.version, 2);
        std::memcpy(entry + kFormEntryHelpContext, &c.stored, 4);
        EXPECT_EQ(FormEntryHelpContext(entry), c.expected) << c.version;
    }
    EXPECT_EQ(FormEntryHelpContext(nullptr), 0);
    // Written by the structure writer and found through the table's form list.
    StructureDescription description = SampleStructure();
    // Contexts pair with forms by position: 0 goes to "Input", id 101, and 77 to "List", id 102. A
    // context of 0 and an unknown form therefore give the same answer, 0.
    description.tables[0].formHelpContexts = {0, 77};
    std::vector<StructureResource> resources;
    std::string error;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    MemoryStructureSource source(resources);
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    EXPECT_EQ(FindFormHelpContext(structure->TableDef(1), 102), 77);
    EXPECT_EQ(FindFormHelpContext(structure->TableDef(1), 101), 0);
    EXPECT_EQ(FindFormHelpContext(structure->TableDef(1), 7), 0) << "no such form";
    EXPECT_EQ(FindFormHelpContext(nullptr, 102), 0);
}

TEST_F(StructureWalkersTest, TableReferencesStreamAndResolve)
{
    // A reference is written as the main table, the field, the length of the path and then the
    // path itself, one field number per subtable level. For field 1 of Lines that is 1, 1, 2, 4,
    // 2: table 1, field 1, and two steps through fields 4 and 2.
    struct Case {
        VTableDef* definition;
        int16_t field;
        std::vector<int16_t> words;
    };
    const Case cases[] = {
        {fCustomers, 2, {1, 2, 0}},
        {fOrders, 1, {1, 1, 1, 4}},
        {fLines, 1, {1, 1, 2, 4, 2}},
    };
    for (const Case& c : cases) {
        Handle h = nullptr;
        VHandleStream stream(&h);
        // The owner takes h after the stream has been built on its address, since h is null before
        // that.
        OwnedHandle owner(h);
        ASSERT_EQ(stream.OpenWriting(), 0);
        WriteTableRefToStream(stream, fStructure.get(), c.definition, c.field);
        ASSERT_EQ(stream.CloseWriting(true), 0);
        ASSERT_EQ(TbGetHandleSize(stream.GetHandle()), int32_t(2 * c.words.size()));
        ASSERT_EQ(stream.OpenReading(), 0);
        for (int16_t word : c.words)
            EXPECT_EQ(stream.ReadWord(), word);
        // The words were just read one by one, so the stream goes back to the start for the reader
        // under test to see the same bytes.
        ASSERT_EQ(stream.SetPos(0), 0);
        VTableDef* definition = nullptr;
        int16_t table = 0, field = 0;
        EXPECT_EQ(ReadTableRefFromStream(stream, fStructure.get(), &definition, &table, &field), 0);
        EXPECT_EQ(definition, c.definition);
        // The table number is that of the main table, 1 in all three cases; the subtable shows in
        // the definition alone.
        EXPECT_EQ(table, 1);
        EXPECT_EQ(field, c.field);
        (void)stream.CloseReading();   // a memory stream closes without error
    }
}

TEST_F(StructureWalkersTest, BadTableReferencesResolveToNothing)
{
    const std::vector<int16_t> cases[] = {
        {1, 1, 6, 4, 2, 1, 1, 1, 1},  // path longer than 5
        {1, 1, -1},                   // negative path length
        {9, 1, 0},                    // no such table
        {1, 1, 1, 3},                 // field 3 is no subtable field
        {1, 1, 2},                    // path cut short
    };
    for (const auto& words : cases) {
        Handle h = TbNewHandle(int32_t(2 * words.size()));
        OwnedHandle owner(h);
        for (size_t i = 0; i < words.size(); ++i)
            std::memcpy(*h + 2 * i, &words[i], 2);
        VHandleStream stream(&h);
        ASSERT_EQ(stream.OpenReading(), 0);
        // The outputs start with values other than null and 0, so the checks below prove that a
        // refused reference clears them.
        VTableDef* definition = fCustomers;
        int16_t table = 7, field = 7;
        EXPECT_EQ(ReadTableRefFromStream(stream, fStructure.get(), &definition, &table, &field), -1);
        EXPECT_EQ(definition, nullptr);
        EXPECT_EQ(table, 0);
        (void)stream.CloseReading();   // a memory stream closes without error
    }
}

TEST(StructureHandleWalkers, HandlesStreamWithTheirSize)
{
    Handle data = TbNewHandle(3);
    OwnedHandle dataOwner(data);
    std::memcpy(*data, "abc", 3);
    Handle h = nullptr;
    VHandleStream stream(&h);
    OwnedHandle owner(h);
    ASSERT_EQ(stream.OpenWriting(), 0);
    WriteHandleToStream(stream, data);
    // A null handle is written as the length 0 with no data after it, so a reader gets an empty
    // block and stays in step.
    WriteHandleToStream(stream, nullptr);
    ASSERT_EQ(stream.CloseWriting(true), 0);
    // Four bytes of length and three of data for the first handle, then four bytes of length for
    // the null one.
    ASSERT_EQ(TbGetHandleSize(stream.GetHandle()), 4 + 3 + 4);
    ASSERT_EQ(stream.OpenReading(), 0);
    EXPECT_EQ(stream.ReadLong(), 3);
    char bytes[3];
    uint32_t count = 3;
    EXPECT_EQ(stream.GetData(bytes, &count), 0);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    EXPECT_EQ(stream.ReadLong(), 0);
    (void)stream.CloseReading();   // a memory stream closes without error
}

TEST(StructureHandleWalkers, FirstWordOfAnElementIsSetOnlyWithinTheHandle)
{
    Handle element = TbNewHandleClear(4);
    OwnedHandle elementOwner(element);
    Handle handles = TbNewHandle(int32_t(sizeof(Handle)));
    OwnedHandle handlesOwner(handles);
    // The outer handle holds the element's Handle itself, not its data, and has room for exactly
    // one.
    std::memcpy(*handles, &element, sizeof(Handle));
    // Elements count from 1, so 2 lies past the end of a handle with one element. The call must
    // write nothing, and the word keeps the 0 that TbNewHandleClear gave it.
    SetFirstWordOfElement(handles, 0x1234, 2);
    int16_t word = 0;
    std::memcpy(&word, *element, 2);
    EXPECT_EQ(word, 0);
    SetFirstWordOfElement(handles, 0x1234, 1);
    std::memcpy(&word, *element, 2);
    EXPECT_EQ(word, 0x1234);
}

} // namespace

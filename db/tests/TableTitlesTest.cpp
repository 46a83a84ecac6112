/*
 * Checks the titles that can replace a structure's table and field names, the lock around them and
 * a key filter for a field list. The fixture opens a small structure and sets up the title lists,
 * and the tests look names up through them. Where a table has no entry or an empty title, the name
 * comes from the structure. The lock test plays two processes on one thread by changing the
 * current process number inside the scheduler hooks.
 */
#include "db/TableTitles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/SchedulerHooks.h"
#include "structure/StructureWriter.h"
#include "structure/OpenStructure.h"
#include "protocol/tests/RecordBufferTestSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/VTableDef.h"

namespace TableTitlesTest_local {

namespace {

std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Makes a string with a leading length byte from a C string. Four static buffers are used in turn,
// so a result stays valid until the fourth call after it. The text may have at most 255
// characters, as its length has to fit in one byte.
const unsigned char* P(const char* text)
{
    static unsigned char buffer[4][256];
    static int next = 0;
    unsigned char* out = buffer[next++ % 4];
    out[0] = uint8_t(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
    return out;
}

class TableTitlesTest : public testing::Test {
protected:
    // The structure has to be open before the title lists are set up, and TearDown undoes the two
    // in reverse order. The fixture owns the structure, while fCustomers only points into it.
    void SetUp() override
    {
        // Customers (Name, Age, Orders subtable (Item)), Cities (Number).
        StructureDescription d;
        TableDescription customers;
        customers.name = "Customers";
        customers.fields = {MakeField("Name", kFieldAlpha), MakeField("Age", kFieldInteger)};
        FieldDescription orders = MakeField("Orders", kFieldSubtable);
        orders.subtableFields.push_back(MakeField("Item", kFieldAlpha));
        customers.fields.push_back(orders);
        TableDescription cities;
        cities.name = "Cities";
        cities.fields = {MakeField("Number", kFieldLongInteger)};
        d.tables = {customers, cities};
        fStructure = LoadDescription(d);
        ASSERT_NE(fStructure, nullptr);
        SetOpenStructure(fStructure.get());
        InitTitleLists();
        fCustomers = fStructure->TableDef(1);
    }
    void TearDown() override
    {
        DisposeTitleLists();
        SetOpenStructure(nullptr);
    }

    std::unique_ptr<VStructure> fStructure;
    VTableDef* fCustomers = nullptr;
};

TEST_F(TableTitlesTest, TitlesFallBackToStructureNames)
{
    unsigned char name[32];
    GetTableDisplayName(fCustomers, name, 0);
    EXPECT_EQ(Text(name), "Customers");
    // The new entry has no title yet, and an empty title counts as none, so the structure's name
    // still shows.
    TitleEntry* entry = FindOrCreateTableEntry(fCustomers, 0);
    ASSERT_NE(entry, nullptr);
    GetTableDisplayName(fCustomers, name, 0);
    EXPECT_EQ(Text(name), "Customers") << "an empty title";
    GetFieldTitle(fCustomers, 2, name, 0);
    EXPECT_EQ(Text(name), "Age") << "no field titles set";

    SetTableTitle(entry, P("Clients"));
    SetFieldTitle(entry, 1, P("Full name"));
    GetTableDisplayName(fCustomers, name, 0);
    EXPECT_EQ(Text(name), "Clients");
    GetTableDisplayName(fCustomers, name, 1);
    EXPECT_EQ(Text(name), "Customers") << "the other list";
    GetFieldTitle(fCustomers, 1, name, 0);
    EXPECT_EQ(Text(name), "Full name");
    // Once one field of the table has a title, the others no longer fall back to the structure.
    // Field 2 gave "Age" before and gives an empty string now.
    GetFieldTitle(fCustomers, 2, name, 0);
    EXPECT_EQ(Text(name), "") << "field titles set, none for this field";

    GetTableDisplayName(fCustomers->Subtable(3), name, 0);
    EXPECT_EQ(Text(name), "") << "a subtable without an entry";
}

TEST_F(TableTitlesTest, ACommandKeepsOnlyTheTablesItNames)
{
    VTableDef* cities = fStructure->TableDef(2);
    FindOrCreateTableEntry(fCustomers, 0);
    FindOrCreateTableEntry(cities, 0);
    // Only the cities' entry is marked as kept, so the purge removes the customers' entry and
    // leaves the cities' as number 1. Entries count from 1.
    KeepTitleEntry(FindOrCreateTableEntry(cities, 0));
    PurgeUnkeptEntries(0);
    EXPECT_EQ(FindTableEntry(fCustomers, 0), nullptr);
    EXPECT_EQ(IndexOfTableEntry(cities, 0), 1);
}

// Process 2 holds the lock; process 1 asks for it and yields until the
// other releases it.
int16_t sCurrent = 1;
int sYields = 0;

TEST_F(TableTitlesTest, TheLockWaitsByYielding)
{
    // The hooks are global, so the earlier ones are kept and put back at the end.
    SchedulerHooks saved = CurrentSchedulerHooks();
    SchedulerHooks hooks = saved;
    hooks.currentProcess = [](void*) { return sCurrent; };
    hooks.setProcessWaitFlag = [](int16_t* flag, void*) { *flag = 1; };
    hooks.yieldNow = [](void*) {
        // The other process runs, finishes its command and releases.
        if (++sYields == 3) {
            // The release has to come from the process that holds the lock, so the hook acts as
            // process 2 for a moment and then returns to process 1.
            sCurrent = 2;
            ReleaseTitleLock();
            sCurrent = 1;
        }
    };
    SetSchedulerHooks(hooks);
    sCurrent = 2;
    AcquireTitleLock();
    sCurrent = 1;
    sYields = 0;
    AcquireTitleLock();
    // Exactly three yields show that the wait checked the lock again after each one. A lock taken
    // at once would leave 0 here.
    EXPECT_EQ(sYields, 3);
    EXPECT_EQ(TitleLockHolder(), 1);
    ReleaseTitleLock();
    SetSchedulerHooks(saved);
}

TEST(SelectFieldKeyFilter, OnlyReturnOnTheFieldListAccepts)
{
    struct Case {
        const char* object;
        int16_t character;
        bool accepts;
    };
    // The filter accepts only when both the object and the key fit: 13 on another object, or
    // another key on the field list, leaves the answer false. A null object name is allowed.
    for (const Case& c : {Case{"tFields", 13, true}, Case{"tFields", 3, false}, Case{"tFields", 'a', false},
             Case{"tTables", 13, false}, Case{nullptr, 13, false}}) {
        bool accept = false;
        SelectFieldKeyFilter(&accept, c.object, c.character);
        EXPECT_EQ(accept, c.accepts) << (c.object != nullptr ? c.object : "none") << " " << c.character;
    }
    // There is nowhere to store an answer here. The call only has to return without writing
    // through the null pointer.
    SelectFieldKeyFilter(nullptr, "tFields", 13);
}

} // namespace

} // namespace TableTitlesTest_local

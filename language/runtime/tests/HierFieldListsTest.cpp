// Field lists of tables as hierarchical lists: the fields in structure
// order or in a title list's order, subtables (italic) and related tables
// as sub-levels on request, marked fields bold, excluded types and
// invisible fields left out, and relations that loop cut at the repeated
// table.
#include "language/runtime/HierFieldLists.h"

#include "db/TableTitles.h"

#include "structure/OpenStructure.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace HierFieldListsTest_local {

using namespace hier;

namespace hierfieldlists {

// A map-backed resource source lets a described structure be built, loaded and listed without
// touching a file. SetUp turns three related tables into resources, loads them through this source
// and makes the result the open structure. Each check then goes through Build, which refills the
// one shared list and hands its chain to Describe, so expectations are plain strings, and the
// items stay in fList for a closer look. Titles set by a test live outside the fixture, so
// TearDown must dispose of them before the next test.
class MemorySource : public VStructureSource {
public:
    explicit MemorySource(const std::vector<StructureResource>& resources)
    {
        for (const StructureResource& r : resources)
            fResources[{r.type, r.id}] = r.data;
    }
    // Type and id together form the key. A hit copies the bytes into the caller's vector; a miss
    // returns kErrStructureMissing and leaves that vector as it was.
    int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        const auto found = fResources.find({type, id});
        if (found == fResources.end())
            return kErrStructureMissing;
        *data = found->second;
        return 0;
    }

private:
    std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> fResources;
};

// Only name and type are filled in. Relation, mark, visibility and subtable fields keep their
// defaults until the caller sets them on the returned value.
FieldDescription Field(const char* name, uint8_t type)
{
    FieldDescription field;
    field.name = name;
    field.type = type;
    return field;
}

// The items in pre-order: "text{children}" joined by ";", a style
// written after the text as "/style".
std::string Describe(const HListItem* chain)
{
    std::string out;
    for (const HListItem* item = chain; item != nullptr; item = item->next) {
        if (!out.empty())
            out += ";";
        // The text carries its length in byte 0 and its characters from byte 1, so the string is
        // built with an explicit count.
        out += std::string(reinterpret_cast<const char*>(item->text + 1), item->text[0]);
        if (item->style != 0)
            out += "/" + std::to_string(item->style);
        // Recursion handles the sub-level after the style is written: Orders with style 2 over
        // Item gives "Orders/2{Item}". A null chain gives "", which is what an empty list compares
        // equal to.
        if (item->firstChild != nullptr)
            out += "{" + Describe(item->firstChild) + "}";
    }
    return out;
}

// Customers (Name marked, Age, City -> Cities, Orders subtable (Item,
// Lines subtable (Quantity)), Secret invisible), Cities (Number, Name,
// Region -> Regions), Regions (Id, Capital -> Cities): the relations of
// Cities and Regions loop.
class HierFieldListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        StructureDescription d;
        TableDescription customers;
        customers.name = "Customers";
        FieldDescription name = Field("Name", kFieldAlpha);
        // Set before push_back, which stores a copy: a later change to name would not reach the
        // table.
        name.marked = true;
        customers.fields.push_back(name);
        customers.fields.push_back(Field("Age", kFieldInteger));
        FieldDescription city = Field("City", kFieldLongInteger);
        city.relatedTable = "Cities";
        city.relatedField = "Number";
        customers.fields.push_back(city);
        FieldDescription orders = Field("Orders", kFieldSubtable);
        orders.subtableFields.push_back(Field("Item", kFieldAlpha));
        // Built from the inside out for the same reason: Lines gets Quantity before it is copied
        // into Orders, and Orders is complete before it is copied into Customers.
        FieldDescription lines = Field("Lines", kFieldSubtable);
        lines.subtableFields.push_back(Field("Quantity", kFieldInteger));
        orders.subtableFields.push_back(lines);
        customers.fields.push_back(orders);
        FieldDescription secret = Field("Secret", kFieldAlpha);
        secret.invisible = true;
        customers.fields.push_back(secret);
        d.tables.push_back(customers);
        TableDescription cities;
        cities.name = "Cities";
        cities.fields.push_back(Field("Number", kFieldLongInteger));
        cities.fields.push_back(Field("Name", kFieldAlpha));
        FieldDescription region = Field("Region", kFieldLongInteger);
        // The relation holds the table's name, not its number, so Cities can point at Regions
        // before Regions has been described.
        region.relatedTable = "Regions";
        region.relatedField = "Id";
        cities.fields.push_back(region);
        d.tables.push_back(cities);
        TableDescription regions;
        regions.name = "Regions";
        regions.fields.push_back(Field("Id", kFieldLongInteger));
        FieldDescription capital = Field("Capital", kFieldLongInteger);
        capital.relatedTable = "Cities";
        capital.relatedField = "Number";
        regions.fields.push_back(capital);
        d.tables.push_back(regions);

        std::vector<StructureResource> resources;
        std::string error;
        ASSERT_EQ(BuildStructureResources(d, false, &resources, &error), 0) << error;
        fSource = std::make_unique<MemorySource>(resources);
        ASSERT_EQ(VStructure::Load(*fSource, &fStructure), 0);
        SetOpenStructure(fStructure.get());
        HListInit(&fList, 0, 31);
    }
    // The open structure is a plain pointer into fStructure, so it is cleared here, before the
    // fixture's members are destroyed.
    void TearDown() override
    {
        HListDispose(&fList);
        DisposeTitleLists();
        SetOpenStructure(nullptr);
    }
    // Tables count from 1 in the order SetUp pushed them: 1 is Customers, 2 Cities, 3 Regions.
    // Clearing first keeps the rows of an earlier call out of the result.
    std::string Build(int16_t table, const FieldListOptions& options)
    {
        HListClear(&fList);
        BuildFieldList(fStructure->TableDef(table), &fList, options);
        return Describe(fList.firstItem);
    }

    // Declared before fStructure and therefore destroyed after it, so the source outlives the
    // structure loaded from it.
    std::unique_ptr<MemorySource> fSource;
    std::unique_ptr<VStructure> fStructure;
    HListRecord fList;
};

TEST_F(HierFieldListsTest, TheOptionsChooseTheLevelsAndTheFields)
{
    struct Case {
        const char* what;
        int16_t table;
        FieldListOptions options;
        const char* expected;
    };
    FieldListOptions subtables;
    subtables.withSubtables = true;
    FieldListOptions related;
    related.withRelated = true;
    FieldListOptions noAlpha;
    noAlpha.excludedTypes = "\x01";   // type 0 (alpha) + 1
    // Style 1 marks Name of Customers only; Name of Cities is a different field and stays plain.
    // Style 2 appears only where a subtable is opened as a level, so Orders is plain in the other
    // cases. With related tables, City opens Cities and Region opens Regions, but Capital leads
    // back to Cities, already open above it, and stays a leaf. Starting from table 2 gives the
    // same cut, so the starting table counts as open too.
    const Case cases[] = {
        {"the fields alone", 1, {}, "Name/1;Age;City;Orders"},
        {"subtables as levels", 1, subtables, "Name/1;Age;City;Orders/2{Item;Lines/2{Quantity}}"},
        {"related tables as levels, the loop cut", 1, related,
            "Name/1;Age;City{Number;Name;Region{Id;Capital}};Orders"},
        {"a table related to itself through another", 2, related, "Number;Name;Region{Id;Capital}"},
        {"alpha fields left out", 1, noAlpha, "Age;City;Orders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Build(c.table, c.options), c.expected);
    }
    // The list's last item is the chain's last.
    Build(1, {});
    // Fatal on failure, because the next lines read through the pointer.
    ASSERT_NE(fList.lastItem, nullptr);
    EXPECT_EQ(fList.lastItem->next, nullptr);
    // An item's kind holds the field number and its data the table number. Secret is field 5 but
    // invisible, so field 4 ends the chain.
    EXPECT_EQ(fList.lastItem->kind, 4) << "Orders, field 4";
    EXPECT_EQ(fList.firstItem->data, 1) << "the table";
}

TEST_F(HierFieldListsTest, ATitleListGivesTheOrderAndTheNames)
{
    FieldListOptions ordered;
    ordered.customOrder = true;
    EXPECT_EQ(Build(1, ordered), "Name/1;Age;City;Orders") << "no titles: the structure's order";
    TitleEntry* entry = FindOrCreateTableEntry(fStructure->TableDef(1), 0);
    const unsigned char town[] = "\004Town";
    const unsigned char who[] = "\003Who";
    // City is titled before Name, and the list follows that order, not the field numbers. Age and
    // Orders get no title and drop out. The mark belongs to the field, so Who keeps style 1, and
    // kind still gives City's structure number, 3.
    SetFieldTitle(entry, 3, town);
    SetFieldTitle(entry, 1, who);
    EXPECT_EQ(Build(1, ordered), "Town;Who/1");
    EXPECT_EQ(fList.firstItem->kind, 3);
    EXPECT_EQ(Build(2, ordered), "") << "a table the titles leave out lists nothing";
    ordered.whichCache = 1;
    EXPECT_EQ(Build(2, ordered), "Number;Name;Region") << "the other title list is empty";
    // With icons, each item names its type's picture.
    FieldListOptions icons;
    // These options leave customOrder off, so Name comes first again although the titles still
    // exist; in title order the first item would be City, with another type's icon.
    icons.withIcons = true;
    Build(1, icons);
    EXPECT_EQ(fList.firstItem->icon, kFieldTypeIconBase + kFieldAlpha);
}

} // namespace hierfieldlists

} // namespace HierFieldListsTest_local

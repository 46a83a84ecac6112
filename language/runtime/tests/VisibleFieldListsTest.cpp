// The tables and fields a user may see: invisible fields and hidden tables
// left out, a table of subtable fields only is not visible, and the first
// title list's order is the custom one (a count of 0 lists no field).
#include "language/runtime/VisibleFieldLists.h"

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

namespace VisibleFieldListsTest_local {

namespace visiblefieldlists {

class MemorySource : public VStructureSource {
public:
    explicit MemorySource(const std::vector<StructureResource>& resources)
    {
        for (const StructureResource& r : resources)
            fResources[{r.type, r.id}] = r.data;
    }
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

FieldDescription Field(const char* name, uint8_t type, bool invisible = false)
{
    FieldDescription field;
    field.name = name;
    field.type = type;
    field.invisible = invisible;
    return field;
}

// 1 Customers (Name, Secret invisible, Age), 2 Archive (hidden: Id),
// 3 Links (only a subtable field), 4 Cities (Number, Name).
class VisibleFieldListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        StructureDescription d;
        TableDescription customers;
        customers.name = "Customers";
        customers.fields = {Field("Name", kFieldAlpha), Field("Secret", kFieldAlpha, true), Field("Age", kFieldInteger)};
        TableDescription archive;
        archive.name = "Archive";
        archive.invisible = true;
        archive.fields = {Field("Id", kFieldLongInteger)};
        TableDescription links;
        links.name = "Links";
        FieldDescription items = Field("Items", kFieldSubtable);
        items.subtableFields.push_back(Field("Item", kFieldAlpha));
        links.fields = {items};
        TableDescription cities;
        cities.name = "Cities";
        cities.fields = {Field("Number", kFieldLongInteger), Field("Name", kFieldAlpha)};
        d.tables = {customers, archive, links, cities};
        std::vector<StructureResource> resources;
        std::string error;
        ASSERT_EQ(BuildStructureResources(d, false, &resources, &error), 0) << error;
        fSource = std::make_unique<MemorySource>(resources);
        ASSERT_EQ(VStructure::Load(*fSource, &fStructure), 0);
        SetOpenStructure(fStructure.get());
    }
    void TearDown() override
    {
        DisposeTitleLists();
        SetOpenStructure(nullptr);
    }
    // The tables listed as "table:field,field;...".
    static std::string Describe(const std::vector<TableFieldList>& lists)
    {
        std::string out;
        for (const TableFieldList& list : lists) {
            out += std::to_string(list.table) + ":";
            for (size_t i = 0; i < list.fields.size(); ++i)
                out += (i == 0 ? "" : ",") + std::to_string(list.fields[i]);
            out += ";";
        }
        return out;
    }
    // Gives the table a custom order in the first title list.
    void Order(int16_t table, const std::vector<int16_t>& fields)
    {
        TitleEntry* entry = FindOrCreateTableEntry(fStructure->TableDef(table), 0);
        ASSERT_NE(entry, nullptr);
        ClearFieldTitles(entry);
        for (int16_t field : fields)
            SetFieldTitle(entry, field, reinterpret_cast<const unsigned char*>("\x01x"));
        KeepTitleEntry(entry);
    }

    std::unique_ptr<MemorySource> fSource;
    std::unique_ptr<VStructure> fStructure;
};

TEST_F(VisibleFieldListsTest, InvisibleFieldsHiddenTablesAndSubtableOnlyTablesAreLeftOut)
{
    EXPECT_EQ(BuildVisibleFieldList(fStructure->TableDef(1), false), (std::vector<int16_t>{1, 3}));
    const struct {
        int16_t table;
        bool none;
    } cases[] = {{1, false}, {2, false}, {3, true}, {4, false}, {5, true}, {0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(TableHasNoVisibleField(c.table), c.none) << c.table;
    // By number: the hidden table is left out, the subtable-only table
    // lists its visible subtable field.
    EXPECT_EQ(Describe(BuildTableFieldLists(false)), "1:1,3;3:1;4:1,2;");
    // Without a title list the custom order is the number order.
    EXPECT_EQ(Describe(BuildTableFieldLists(true)), "1:1,3;3:1;4:1,2;");
}

TEST_F(VisibleFieldListsTest, TheFirstTitleListGivesTheCustomOrder)
{
    Order(4, {2, 1});
    Order(1, {3, 2});   // the invisible field stays out
    Order(3, {1});      // not a visible table
    EXPECT_EQ(BuildVisibleFieldList(fStructure->TableDef(4), true), (std::vector<int16_t>{2, 1}));
    EXPECT_EQ(BuildVisibleFieldList(fStructure->TableDef(4), false), (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(Describe(BuildTableFieldLists(true)), "4:2,1;1:3;");
    EXPECT_EQ(Describe(BuildTableFieldLists(false)), "1:1,3;3:1;4:1,2;");
    // A count of 0: no field.
    Order(4, {});
    EXPECT_TRUE(BuildVisibleFieldList(fStructure->TableDef(4), true).empty());
}

} // namespace visiblefieldlists

} // namespace VisibleFieldListsTest_local

/*
 * Checks number arrays that sort fields and tables by name, a group of table and field pairs, and
 * a registry that files handles under ids. The structure is built in memory, with names whose
 * alphabetical order differs from their numbers. A result given in numbers therefore shows whether
 * sorting took place.
 */
#include "structure/StructureArrays.h"

#include <gtest/gtest.h>

#include <string>

#include "StructureTestSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// Takes the whole way from description to resources to loaded structure. Tables and fields are
// numbered from 1 in the order given here.
std::unique_ptr<VStructure> Named()
{
    StructureDescription d;
    for (const char* tableName : {"Zebra", "apple", "Mango"}) {
        TableDescription t;
        t.name = tableName;
        t.fields = {Field("b", kFieldAlpha), Field("a", kFieldInteger), Field("c", kFieldText)};
        d.tables.push_back(t);
    }
    std::vector<StructureResource> resources;
    std::string error;
    EXPECT_EQ(BuildStructureResources(d, false, &resources, &error), 0) << error;
    MemoryStructureSource source(resources);
    std::unique_ptr<VStructure> structure;
    EXPECT_EQ(VStructure::Load(source, &structure), 0);
    return structure;
}

TEST(StructureArraysTest, FieldsAndTablesSortByName)
{
    std::unique_ptr<VStructure> structure = Named();
    AFieldNumberArray fields(structure.get());
    // A new array stands on table 1 until a fill names another. Fields b, a, c are 1, 2, 3, so by
    // name they come out as 2, 1, 3.
    EXPECT_EQ(fields.TableNumber(), 1);
    fields.FillWithAllFields(2);
    EXPECT_EQ(fields.TableNumber(), 2);
    ASSERT_EQ(fields.GetCount(), 3);
    EXPECT_EQ(fields.FieldAt(0), 2);
    EXPECT_EQ(fields.FieldAt(1), 1);
    EXPECT_EQ(fields.FieldAt(2), 3);

    // Case is ignored: comparing bytes would put the capitals first and give 3, 1, 2.
    AFileNumberArray tables(structure.get());
    tables.FillWithAllTables();
    ASSERT_EQ(tables.GetCount(), 3);
    EXPECT_EQ(tables.TableAt(0), 2);   // apple
    EXPECT_EQ(tables.TableAt(1), 3);   // Mango
    EXPECT_EQ(tables.TableAt(2), 1);   // Zebra
}

TEST(StructureArraysTest, FieldGroupsHoldTableAndFieldAndFilterTypes)
{
    std::unique_ptr<VStructure> structure = Named();
    AFieldGroup group;
    // 255 ends the list of types to leave out. Field c is a text and drops out, which leaves 2 of
    // 3; a null list keeps all 3.
    const uint8_t noBlocks[] = {kFieldText, kFieldPicture, kFieldBlob, 255};
    EXPECT_EQ(group.AddFieldsOfTable(structure->TableDef(3), noBlocks), 2);
    EXPECT_EQ(group.AddFieldsOfTable(structure->TableDef(1), nullptr), 3);
    // The pair -1, -1 is stored like a real one, making 2 + 3 + 1 = 6 entries.
    EXPECT_GE(group.AddField(-1, -1), 0);
    ASSERT_EQ(group.GetCount(), 6);
    int16_t field = 0;
    // Entries 0 and 1 are from table 3, 2 to 4 from table 1, and 5 is the -1 pair. The table is
    // returned and the field comes through the pointer.
    EXPECT_EQ(group.GetAt(1, &field), 3);
    EXPECT_EQ(field, 2);
    EXPECT_EQ(group.GetAt(4, &field), 1);
    EXPECT_EQ(field, 3);
    EXPECT_EQ(group.GetAt(5, &field), -1);
    EXPECT_EQ(field, -1);
}

TEST(StructureArraysTest, HandlesRegisterOnceUnderTheirFirstId)
{
    OwnedHandle a(TbNewHandle(1)), b(TbNewHandle(1)), c(TbNewHandle(1));
    AHandleRegistrator registry;
    EXPECT_EQ(registry.Register(7, nullptr), 0);
    int32_t first = registry.Register(7, a.Get());
    EXPECT_GE(first, 0);
    // A known handle keeps its entry and its id 7; the 9 is ignored.
    EXPECT_EQ(registry.Register(9, a.Get()), first);
    EXPECT_EQ(registry.GetCount(), 1);
    int16_t id = 0;
    EXPECT_TRUE(registry.FindId(a.Get(), &id));
    EXPECT_EQ(id, 7);
    EXPECT_FALSE(registry.FindId(b.Get(), &id));

    // Files the second handle under the id of the first and returns that id. The answer is 0 if
    // the first is not registered, as with c, or the second is null.
    EXPECT_EQ(registry.RegisterAlias(a.Get(), b.Get()), 7);
    EXPECT_EQ(registry.RegisterAlias(c.Get(), b.Get()), 0);
    EXPECT_EQ(registry.RegisterAlias(a.Get(), nullptr), 0);
    ASSERT_GE(registry.Register(3, c.Get()), 0);

    int32_t start = 0;
    Handle found = nullptr;
    int count = 0;
    // The search leaves start on the entry it found, so the caller must step past it or would find
    // the same one forever.
    while (registry.FindNextHandleById(7, &start, &found)) {
        EXPECT_TRUE(found == a.Get() || found == b.Get());
        ++count;
        ++start;
    }
    EXPECT_EQ(count, 2);

    // Returns the id the handle had, or 0 if it has no entry. The alias b goes alone; a and c
    // remain.
    EXPECT_EQ(registry.Unregister(b.Get()), 7);
    EXPECT_EQ(registry.Unregister(b.Get()), 0);
    EXPECT_EQ(registry.Unregister(nullptr), 0);
    EXPECT_EQ(registry.GetCount(), 2);
}

} // namespace

/*
 * Checks that a database structure survives the trip from description to resources to loaded
 * object, and that damaged input is turned away at either end. Most tests build the sample
 * description into a list of resources, wrap that list in an in-memory source, optionally alter
 * bytes in it, and load a structure from it. The writer is also tested alone, with descriptions it
 * must refuse and with output in the other byte order. The last test needs the byte swap
 * descriptions loaded first and compares both byte orders resource by resource.
 */
#include "protocol/FieldTypes.h"
#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <gtest/gtest.h>

#include <string>

#include "StructureTestSupport.h"
#include "framework/files/ByteOrderConversion.h"
#include "framework/files/ByteSwapDescription.h"
#include "framework/files/StructureResourceConversion.h"

namespace {

// Turns a length-prefixed name into a std::string: the first byte is the character count and the
// text follows it, so no terminating zero is needed.
std::string Name(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Runs the writer over a description, in host byte order unless asked otherwise. A failure is
// recorded with the writer's own message, and the caller still gets whatever list was filled in.
std::vector<StructureResource> Built(const StructureDescription& d, bool otherOrder = false)
{
    std::vector<StructureResource> resources;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one.
    EXPECT_EQ(BuildStructureResources(d, otherOrder, &resources, &error), 0) << error;
    return resources;
}

TEST(VStructureTest, LoadsWhatTheWriterBuilt)
{
    MemoryStructureSource source(Built(SampleStructure()));
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    ASSERT_EQ(structure->CountTables(), 3);
    // Holds the length byte and up to 31 characters, which is why names of 32 characters are
    // refused by both the loader and the writer.
    unsigned char name[32];
    structure->TableName(2, name);
    EXPECT_EQ(Name(name), "Cities");

    VTableDef* customers = structure->TableDef(1);
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->TableNumber(), 1);
    EXPECT_EQ(customers->CountFields(), 4);
    EXPECT_TRUE(customers->HasSubtableFields());
    EXPECT_FALSE(customers->HasValueFields());
    customers->FieldName(3, name);
    EXPECT_EQ(Name(name), "City");
    EXPECT_EQ(customers->FieldType(2), kFieldInteger);
    // Offsets are running sums of the places of the fields before: the first field starts at 0,
    // the second after the alpha place, the third 2 bytes later, behind the integer.
    EXPECT_EQ(customers->FieldOffset(1), 0);
    EXPECT_EQ(customers->FieldOffset(2), kAlphaFieldPlace);
    EXPECT_EQ(customers->FieldOffset(3), kAlphaFieldPlace + 2);
    // The 4 is the place of field 3 and the 8 that of the subtable field 4, so the record ends
    // exactly where its last field does.
    EXPECT_EQ(customers->RecordSize(), kAlphaFieldPlace + 2 + 4 + 8);
    // Descriptions name the related table and field as text; the loaded definition gives their
    // numbers, counted from 1.
    EXPECT_EQ(customers->RelatedTable(3), 2);
    EXPECT_EQ(customers->RelatedField(3), 1);
    // Masked, so that other bits set in the same flags do not disturb the comparison.
    EXPECT_EQ(customers->RelationFlags(3) & kRelationAutoManyToOne, kRelationAutoManyToOne);

    // Fields that other tables relate to carry the relation-target bit.
    EXPECT_NE(structure->TableDef(2)->RelationFlags(1) & kRelationTarget, 0);
    EXPECT_EQ(structure->TableDef(2)->RelationFlags(2) & kRelationTarget, 0);

    // A subtable is reached through the number of the field that holds it. It answers 0 as its
    // table number, and a field of another type, such as field 3 below, has no subtable.
    VTableDef* orders = customers->Subtable(4);
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->TableNumber(), 0);
    ASSERT_NE(orders->Subtable(2), nullptr);
    EXPECT_EQ(orders->Subtable(2)->CountFields(), 1);
    EXPECT_EQ(customers->Subtable(3), nullptr);

    ASSERT_NE(customers->Forms(), nullptr);
    EXPECT_EQ(customers->Forms()->CountForms(), 2);
    customers->Forms()->FormName(2, name);
    EXPECT_EQ(Name(name), "List");
    EXPECT_EQ(customers->Forms()->FormId(2), 102);
}

TEST(VStructureTest, AccessorsAnswerNothingOutsideTheFields)
{
    MemoryStructureSource source(Built(SampleStructure()));
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    VTableDef* cities = structure->TableDef(2);
    unsigned char name[32];
    // Cities has fields 1 to 3, so 0 and 4 lie just outside at each end; 512 is one more than the
    // largest field count a definition may have.
    for (int16_t field : {int16_t(0), int16_t(4), int16_t(-1), int16_t(512)}) {
        cities->FieldName(field, name);
        // The buffer is never cleared here, so FieldName has to write a zero length itself for a
        // field that does not exist.
        EXPECT_EQ(name[0], 0) << field;
        EXPECT_EQ(cities->FieldType(field), 0) << field;
        EXPECT_EQ(cities->RelatedTable(field), 0) << field;
    }
    EXPECT_EQ(structure->TableDef(0), nullptr);
    EXPECT_EQ(structure->TableDef(4), nullptr);
    EXPECT_EQ(structure->DirectoryEntry(4), nullptr);
}

// Each row damages the sample's resources in one way; loading must refuse.
TEST(VStructureTest, RefusesDamagedResources)
{
    struct Case {
        const char* what;
        // The rows' lambdas capture nothing, so they convert to this plain function pointer.
        void (*damage)(MemoryStructureSource&);
    };
    const Case cases[] = {
        {"directory shorter than its count", [](MemoryStructureSource& s) { s.At(kStructureDirectoryType, 0).resize(90); }},
        {"negative table count", [](MemoryStructureSource& s) { StoreI16(s.At(kStructureDirectoryType, 0).data(), -1); }},
        {"table count above 255", [](MemoryStructureSource& s) { StoreI16(s.At(kStructureDirectoryType, 0).data(), 256); }},
        {"name list shorter than the tables", [](MemoryStructureSource& s) { s.At(kTableNameListType, 0).resize(70); }},
        {"table name of 32 characters", [](MemoryStructureSource& s) { s.At(kTableNameListType, 0)[32] = 32; }},
        {"definition shorter than its fields", [](MemoryStructureSource& s) { s.At(kTableDefinitionType, 2).resize(30 + 66 * 2); }},
        {"definition shorter than its header", [](MemoryStructureSource& s) { s.At(kTableDefinitionType, 2).resize(29); }},
        {"field count 512", [](MemoryStructureSource& s) { StoreI16(s.At(kTableDefinitionType, 2).data(), 512); }},
        {"negative field count", [](MemoryStructureSource& s) { StoreI16(s.At(kTableDefinitionType, 2).data(), -3); }},
        {"field beyond the record size", [](MemoryStructureSource& s) { StoreI16(s.At(kTableDefinitionType, 2).data() + 30 + 36, 200); }},
        {"negative field offset", [](MemoryStructureSource& s) { StoreI16(s.At(kTableDefinitionType, 2).data() + 30 + 36, -2); }},
        {"negative record size", [](MemoryStructureSource& s) { StoreI16(s.At(kTableDefinitionType, 2).data() + 22, -1); }},
        {"field name of 32 characters", [](MemoryStructureSource& s) { s.At(kTableDefinitionType, 2)[30] = 32; }},
        {"missing definition", [](MemoryStructureSource& s) { s.fResources.erase({kTableDefinitionType, 3}); }},
        {"missing subtable definition", [](MemoryStructureSource& s) { s.fResources.erase({kTableDefinitionType, 1001}); }},
        {"subtable that contains itself", [](MemoryStructureSource& s) {
             // The Lines subtable's definition (1001) names itself as its
             // first field's subtable.
             auto& lines = s.At(kTableDefinitionType, 1001);
             // Offsets 30, 32 and 48 are the header size, the type and the subtable definition id
             // inside the first field entry.
             lines[30 + 32] = kFieldSubtable;
             StoreI16(lines.data() + 30 + 48, 1001);
             // A subtable field takes 8 bytes. With a record of 8 it fits, so the load is refused
             // for the loop and not for a field beyond the record size.
             StoreI16(lines.data() + 22, 8);
         }},
        {"form list shorter than its count", [](MemoryStructureSource& s) { s.At(kFormListType, 1).resize(6 + 270); }},
        {"negative form count", [](MemoryStructureSource& s) { StoreI16(s.At(kFormListType, 1).data(), -1); }},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so that one damage cannot hide or cause the refusal of the
        // next.
        MemoryStructureSource source(Built(SampleStructure()));
        c.damage(source);
        std::unique_ptr<VStructure> structure;
        // Any error code will do, but the output pointer must stay null: no half-loaded structure
        // is handed out.
        EXPECT_NE(VStructure::Load(source, &structure), 0) << c.what;
        EXPECT_EQ(structure, nullptr) << c.what;
    }
}

// A definition of count subtable fields that all name the definition id.
std::vector<uint8_t> FanOutDefinition(int16_t count, int16_t id)
{
    // Starts all zero, so with a count of 0 only a bare header with no fields and a record size of
    // 0 remains, which serves as the end of a chain.
    std::vector<uint8_t> bytes(size_t(kTableDefHeaderSize + count * kFieldEntrySize), 0);
    StoreI16(bytes.data() + kTableDefFieldCount, count);
    StoreI16(bytes.data() + kTableDefRecordSize, int16_t(8 * count));
    bytes[kTableDefHasSubtables] = count > 0 ? 1 : 0;
    for (int16_t i = 0; i < count; ++i) {
        uint8_t* entry = bytes.data() + kTableDefHeaderSize + i * kFieldEntrySize;
        entry[kFieldName] = 1;
        entry[kFieldName + 1] = 'S';
        entry[kFieldType] = kFieldSubtable;
        // Places the fields back to back: with 4 fields they start at 0, 8, 16 and 24, and the
        // last one ends at the record size of 32.
        StoreI16(entry + kFieldOffset, int16_t(8 * i));
        StoreI16(entry + kFieldSubtableDefId, id);
    }
    return bytes;
}

// Subtable fields may all name one definition: a few kilobytes of
// definitions would otherwise make the loader read 511^5 of them. The load
// stops at its bound with the memory shortage it would cause; a wide but
// bounded structure still loads.
TEST(VStructureTest, RefusesSubtablesThatMultiplyBeyondTheBound)
{
    struct Case {
        const char* what;
        int16_t fanOut;     // subtable fields per level
        int levels;         // levels of fan-out below the first table
        int16_t expected;
    };
    // With 16 fields the count is 1 + 16 + 256 + 4096 + 65536 + 1048576, over a million
    // definitions. The third row is as wide as a table can be but only one level deep, so it reads
    // 512.
    const Case cases[] = {
        {"511 fields over five levels", 511, 4, kErrStructureTooLarge},
        {"16 fields over five levels", 16, 4, kErrStructureTooLarge},
        {"511 fields naming one plain definition", 511, 0, 0},
        {"4 fields over five levels", 4, 4, 0},   // 1365 definitions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStructureSource source(Built(SampleStructure()));
        // The first table fans out to 2001, each level to the next, the
        // last one (at most the fifth level) has no subtables.
        source.At(kTableDefinitionType, 1) = FanOutDefinition(c.fanOut, 2001);
        // With 4 levels, 2001 names 2002 and so on up to 2004, which names 2005, the plain one
        // written below. With 0 levels the loop does not run and 2001 itself is plain.
        for (int level = 1; level <= c.levels; ++level)
            source.At(kTableDefinitionType, int16_t(2000 + level)) = FanOutDefinition(c.fanOut, int16_t(2001 + level));
        source.At(kTableDefinitionType, int16_t(2001 + c.levels)) = FanOutDefinition(0, 0);
        std::unique_ptr<VStructure> structure;
        EXPECT_EQ(VStructure::Load(source, &structure), c.expected);
        EXPECT_EQ(structure == nullptr, c.expected != 0);
    }
}

TEST(VStructureTest, MissingFormListLeavesTheTableWithoutForms)
{
    MemoryStructureSource source(Built(SampleStructure()));
    // An absent form list is accepted, unlike a damaged one, which makes the whole load fail.
    source.fResources.erase({kFormListType, 2});
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    EXPECT_EQ(structure->TableDef(2)->Forms(), nullptr);
}

TEST(VStructureTest, WriterWritesTheOtherOrderOnRequest)
{
    for (bool otherOrder : {false, true}) {
        std::vector<StructureResource> resources = Built(SampleStructure(), otherOrder);
        for (const StructureResource& r : resources) {
            // Only the directory is looked at, since it starts with the table count, known to be
            // 3.
            if (r.type != kStructureDirectoryType)
                continue;
            int16_t count = LoadI16(r.data.data());
            // Read in host order, a count of 3 from the other order appears as 0x0300, or 768, and
            // swapping its bytes gives 3 again. The unsigned casts keep the right shift from
            // dragging in sign bits.
            int16_t swapped = int16_t((uint16_t(count) >> 8) | (uint16_t(count) << 8));
            EXPECT_EQ(otherOrder ? swapped : count, 3);
        }
    }
}

TEST(VStructureTest, WriterRefusesWhatDoesNotFit)
{
    struct Case {
        const char* what;
        void (*change)(StructureDescription&);
    };
    const Case cases[] = {
        {"table name of 32 characters", [](StructureDescription& d) { d.tables[0].name = std::string(32, 'T'); }},
        {"empty field name", [](StructureDescription& d) { d.tables[0].fields[0].name.clear(); }},
        {"field name of 32 characters", [](StructureDescription& d) { d.tables[0].fields[0].name = std::string(32, 'f'); }},
        {"form name of 32 characters", [](StructureDescription& d) { d.tables[0].forms[0] = std::string(32, 'F'); }},
        {"512 fields", [](StructureDescription& d) { d.tables[1].fields.resize(512, Field("X", kFieldInteger)); }},
        {"record over 32767 bytes", [](StructureDescription& d) { d.tables[1].fields.resize(402, Field("A", kFieldAlpha)); }},
        {"256 tables", [](StructureDescription& d) {
             // Added to the sample's 3 tables these make 256, one above the limit of 255. Each
             // gets its own name, so the refusal cannot come from a table described twice.
             for (int i = 0; i < 253; ++i) {
                 TableDescription t;
                 t.name = "T" + std::to_string(i);
                 d.tables.push_back(t);
             }
         }},
        {"relation to an unknown table", [](StructureDescription& d) { d.tables[0].fields[2].relatedTable = "Nowhere"; }},
        {"relation to an unknown field", [](StructureDescription& d) { d.tables[0].fields[2].relatedField = "Nothing"; }},
        {"relation on a text field", [](StructureDescription& d) {
             FieldDescription f = Field("Notes", kFieldText);
             f.relatedTable = "Cities";
             f.relatedField = "Number";
             d.tables[0].fields.push_back(f);
         }},
        {"a table described twice", [](StructureDescription& d) { d.tables[2].name = "Cities"; }},
        {"type code that is no field type", [](StructureDescription& d) { d.tables[0].fields[0].type = 5; }},
        {"subtables nested six deep", [](StructureDescription& d) {
             FieldDescription leaf = Field("Deep", kFieldInteger);
             // Each round wraps the previous field in a new subtable field, so the integer ends up
             // six subtables deep. The deepest chain the loading tests accept has five.
             for (int i = 0; i < 6; ++i) {
                 FieldDescription s = Field("S", kFieldSubtable);
                 s.subtableFields.push_back(leaf);
                 leaf = s;
             }
             d.tables[2].fields.push_back(leaf);
         }},
        {"100 forms", [](StructureDescription& d) { d.tables[1].forms.assign(100, "F"); }},
    };
    for (const Case& c : cases) {
        StructureDescription d = SampleStructure();
        c.change(d);
        std::vector<StructureResource> resources;
        std::string error;
        // Every refusal uses the same error code, so the message text is what tells the reasons
        // apart. The resource list must be left empty, with no partial output.
        EXPECT_EQ(BuildStructureResources(d, false, &resources, &error), kErrStructureDamaged) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(resources.empty()) << c.what;
    }
}

} // namespace

// A structure served in the other byte order converts, resource by resource,
// into exactly what the host-order writer produces, and back.
TEST(VStructureTest, OtherOrderResourcesConvertByTheirDescriptions)
{
    // The descriptions are shared by the conversion calls below, so they are loaded before the
    // first one and unloaded at the end.
    ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0);
    std::vector<StructureResource> host = Built(SampleStructure());
    std::vector<StructureResource> other = Built(SampleStructure(), true);
    ASSERT_EQ(host.size(), other.size());
    // Pairs the two lists by index, relying on the writer to produce the same resources in the
    // same sequence for both byte orders.
    for (size_t i = 0; i < host.size(); ++i) {
        if (host[i].type == kTableNameListType)
            continue;   // names only: nothing to convert
        std::vector<uint8_t> data = other[i].data;
        // Converts the copy in place, so the buffer holds host order afterwards and the outward
        // conversion below starts from that result.
        EXPECT_TRUE(SwapStructureResourceIn(true, other[i].type, int32_t(data.size()), data.data()));
        EXPECT_EQ(gSwapOverrun, 0);
        EXPECT_EQ(data, host[i].data) << "in: resource " << i << " id " << host[i].id;
        EXPECT_TRUE(SwapStructureResourceOut(true, host[i].type, int32_t(data.size()), data.data()));
        EXPECT_EQ(data, other[i].data) << "out: resource " << i << " id " << host[i].id;
    }
    UnloadByteSwapDescriptions();
}

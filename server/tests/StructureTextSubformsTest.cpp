// Subtable forms and subforms in the structure text: a subtable's "form"
// lines give it a form list of its own (form ids from 26001 in the order
// the subtables are met), which the client's structure reader loads with
// the subtable's definition; "form-layout TABLE.SUBTABLE FORM" lays such a
// form out; a subform line stores what it shows and its options in its
// block. Every fault names its line.
#include "tools/kqstructure/StructureText.h"
#include "tools/kqstructure/StructureTextForms.h"

#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace StructureTextSubformsTest_local {

namespace subform_text_test {

// Two tables; the first has a subtable with forms, which has a subtable
// with a form of its own; the second a subtable with a form.
const char* const kTables =
    "table Orders\n"
    " field Total real\n"
    " subtable Lines\n"
    "  field Item alpha\n"
    "  subtable Parts\n"
    "   field Part alpha\n"
    "   form Bits\n"
    "  end\n"
    "  form Entry method 3\n"
    "  form Rows list-lines 16 32\n"
    " end\n"
    " form Input\n"
    "end\n"
    "table Cities\n"
    " field Name alpha\n"
    " subtable Streets\n"
    "  field Street alpha\n"
    "  form Walk\n"
    " end\n"
    "end\n";

// The first byte gives the length, so the text needs no terminating zero; 1 + p[0] bytes must be
// readable.
std::string NameOf(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Reads a 16-bit value in the host's byte order. It copies the bytes because an offset into a
// block may be odd, and it checks no bounds: at + 2 must lie within the vector.
int16_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    int16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

TEST(StructureTextSubforms, SubtableFormsReachTheSubtablesFormListOnTheClient)
{
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText(kTables, &description, &error), 0) << error;
    // The subtables' forms in the order the builder numbers them: Lines's
    // before its own subtable's, then the next table's.
    std::vector<std::string> listed;
    // Each entry is flattened into one line, so that table number, path, form and id are compared
    // together. For Bits the path holds two names and the result is "1.Lines.Parts Bits 26003".
    for (const SubtableFormEntry& e : ListSubtableForms(description)) {
        std::string path;
        for (const std::string& name : e.path)
            path += "." + name;
        listed.push_back(std::to_string(e.table) + path + " " + e.form + " " + std::to_string(e.formId));
    }
    // The numbering does not follow the order of the "form" lines. Bits stands before Entry and
    // Rows in the text, yet gets 26003, because a subtable's own forms are numbered before those
    // of the subtables inside it. The next table's subtables continue the same count.
    EXPECT_EQ(listed, (std::vector<std::string>{"1.Lines Entry 26001", "1.Lines Rows 26002",
                          "1.Lines.Parts Bits 26003", "2.Streets Walk 26004"}));

    std::vector<StructureResource> resources;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    BuiltStructureSource source(resources);
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    const VTableDef* orders = structure->TableDef(1);
    ASSERT_NE(orders->Forms(), nullptr);
    EXPECT_EQ(orders->Forms()->FormId(1), 101) << "a table's forms keep their ids";
    // A subtable is reached by its field number in the parent: Total is field 1 of Orders and
    // Lines is field 2. In the same way Parts is field 2 of Lines, after Item.
    const VTableDef* lines = orders->Subtable(2);
    ASSERT_NE(lines, nullptr);
    const VFormList* forms = lines->Forms();
    ASSERT_NE(forms, nullptr);
    ASSERT_EQ(forms->CountForms(), 2);
    unsigned char name[32] = {};
    forms->FormName(1, name);
    EXPECT_EQ(NameOf(name), "Entry");
    EXPECT_EQ(forms->FormId(1), 26001);
    EXPECT_EQ(forms->FormCodeId(1), 3);
    forms->FormName(2, name);
    EXPECT_EQ(NameOf(name), "Rows");
    EXPECT_EQ(forms->FormId(2), 26002);
    // Footer, header, detail and break of the list form.
    const uint8_t* entry = forms->EntryAt(2);
    ASSERT_NE(entry, nullptr);
    int16_t header = 0;
    int16_t detail = 0;
    std::memcpy(&header, entry + kFormEntryListLines + 2, 2);
    std::memcpy(&detail, entry + kFormEntryListLines + 4, 2);
    EXPECT_EQ(header, 16);
    EXPECT_EQ(detail, 32);
    const VTableDef* parts = lines->Subtable(2);
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(parts->Forms(), nullptr);
    EXPECT_EQ(parts->Forms()->FormId(1), 26003);
    const VTableDef* streets = structure->TableDef(2)->Subtable(2);
    ASSERT_NE(streets, nullptr);
    ASSERT_NE(streets->Forms(), nullptr);
    EXPECT_EQ(streets->Forms()->FormId(1), 26004);
    EXPECT_EQ(structure->TableDef(2)->Forms()->CountForms(), 0) << "a table without forms has none";
}

TEST(StructureTextSubforms, ASubtableLayoutAndASubformsOptionsReachTheirDescriptions)
{
    const std::string text = std::string(kTables)
        + "form-layout Orders Input\n page\n"
          "  subform 10 20 110 220 Rows subtable Lines enterable rows-enterable deletable vertical-bar "
          "horizontal-bar highlight 2 border 3 double-click 12 14\n"
          "  subform 1 2 3 4 - table Cities\n"
          " end\nend\n"
          "form-layout Orders.Lines Rows\n page\n  field 16 0 32 100 Item\n end\nend\n"
          "form-layout Orders.Lines.Parts Bits\n page\n  field 0 0 16 100 Part\n end\nend\n";
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << error;
    std::vector<StructureResource> resources;
    ASSERT_EQ(ParseFormsText(text, description, &resources, &error), 0) << error;
    const StructureResource* input = nullptr;
    const StructureResource* rows = nullptr;
    const StructureResource* bits = nullptr;
    // The layouts are picked out by form id: 101 is the table's form Input, and 26002 and 26003
    // are the ids the numbering gives Rows and Bits. A pointer that stays null means that no
    // layout was written under that id.
    for (const StructureResource& r : resources) {
        if (r.type != kFormDescriptionType)
            continue;
        input = r.id == 101 ? &r : input;
        rows = r.id == 26002 ? &r : rows;
        bits = r.id == 26003 ? &r : bits;
    }
    ASSERT_NE(input, nullptr);
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(bits, nullptr);

    FormObject* form = nullptr;
    ASSERT_EQ(ReadFormDescription(input->data.data(), int32_t(input->data.size()), &form), 0);
    FormObject* first = form->form->pages[1].first;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->kind, FormObjectKind::kSubform);
    const std::vector<uint8_t>& block = first->block;
    ASSERT_EQ(block.size(), size_t(kSubformBlockSize));
    // The sign of the reference tells what the subform shows: a positive number is a subtable
    // field of the form's table, a negative one a related table. Lines is field 2 of Orders and
    // gives 2; Cities is table 2 and gives -2 further down.
    EXPECT_EQ(Word(block, kSubformTableRef), 2) << "the subtable field Lines";
    // Word returns a signed value. The cast keeps a set top bit from turning the flags negative
    // before they are compared.
    EXPECT_EQ(uint16_t(Word(block, kSubformOptions)),
        kSubformEnterable | kSubformRowsEnterable | kSubformRowsDeletable | kSubformVerticalBar | kSubformHorizontalBar);
    EXPECT_EQ(Word(block, kSubformHighlight), 2);
    EXPECT_EQ(Word(block, kSubformBorder), 3);
    EXPECT_EQ(block[kSubformDoubleClick], 12);
    EXPECT_EQ(block[kSubformEmptyDoubleClick], 14);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + kSubformName + 1), block[kSubformName]),
        "Rows");
    EXPECT_EQ(first->bounds.top, 10);
    EXPECT_EQ(first->bounds.right, 220);
    FormObject* second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Word(second->block, kSubformTableRef), -2) << "the related table Cities";
    EXPECT_EQ(second->block[kSubformName], 0) << "\"-\" leaves the form name empty";
    EXPECT_EQ(Word(second->block, kSubformOptions), 0);
    DisposeFormChain(&form);

    // The subtables' layouts name the subtables' own fields.
    for (const StructureResource* r : {rows, bits}) {
        ASSERT_EQ(ReadFormDescription(r->data.data(), int32_t(r->data.size()), &form), 0);
        FormObject* field = form->form->pages[1].first;
        ASSERT_NE(field, nullptr);
        // Item is field 1 of Lines and Part is field 1 of Parts. Looked up in Orders, neither name
        // would be found, so the number shows that the layout's path chose the right field list.
        EXPECT_EQ(Word(field->block, kFieldObjectNumber), 1);
        DisposeFormChain(&form);
    }
}

TEST(StructureTextSubforms, FaultsNameTheirLine)
{
    struct Case {
        const char* text;
        const char* reason;
    } const cases[] = {
        {"form F\n", "line 1: \"form\" belongs in a table or a subtable"},
        {"table T\n subtable S\n  form F method 0\n end\nend\n",
            "line 3: a form method's id is a number from 1 to 32767"},
        {"form-layout Orders.Nope Entry\nend\n", "line 21: no form \"Entry\" in a subtable \"Orders.Nope\""},
        {"form-layout Orders.Lines Walk\nend\n", "line 21: no form \"Walk\" in a subtable \"Orders.Lines\""},
        {"form-layout Orders.Lines Rows\n page\n  field 1 2 3 4 Total\n end\nend\n",
            "line 23: no field \"Total\" in the table"},
        {"form-layout Orders Input\n page\n  subform 1 2 3 4 Rows subtable Item\n end\nend\n",
            "line 23: no subtable field \"Item\" in the table"},
        {"form-layout Orders Input\n page\n  subform 1 2 3 4 Rows subtable Total\n end\nend\n",
            "line 23: no subtable field \"Total\" in the table"},
        {"form-layout Orders Input\n page\n  subform 1 2 3 4 Rows table Nope\n end\nend\n",
            "line 23: no table \"Nope\""},
        {"form-layout Orders Input\n page\n  subform 1 2 3 4 Rows subtable Lines table Cities\n end\nend\n",
            "line 23: a subform shows one \"subtable FIELD\" or one \"table TABLE\""},
        {"form-layout Orders Input\n page\n  subform 1 2 3 4 Rows highlight 3\n end\nend\n",
            "line 23: \"highlight\" needs a mode from 0 to 2"},
        {"form-layout Orders Input\n page\n  subform 1 2 3 4 Rows border -1\n end\nend\n",
            "line 23: \"border\" needs a number from 0 to 32767"},
        {"form-layout Orders Input\n page\n  subform 1 2 3 4 Rows double-click 12\n end\nend\n",
            "line 23: \"double-click\" needs two actions from 0 to 255"},
        {"form-layout Orders Input\n page\n  subform 1 2 3 4 Rows double-click 12 256\n end\nend\n",
            "line 23: \"double-click\" needs two actions from 0 to 255"},
        {"form-layout Orders Input\n page\n  subform 1 2 3 4 Rows scrolling\n end\nend\n",
            "line 23: unknown subform option \"scrolling\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // rfind with position 0 asks whether the text starts with "form-layout". Such cases need
        // the tables in front of them; the others stand alone and count their lines from 1.
        const std::string text = std::string(c.text).rfind("form-layout", 0) == 0 ? kTables + std::string(c.text)
                                                                                   : std::string(c.text);
        StructureDescription description;
        std::string error;
        // A fault may surface in either parser. If the structure parser refuses the text, its
        // message is compared and the case is done; otherwise the forms parser has to fail, and it
        // must leave no resources behind.
        if (ParseStructureText(text, &description, &error) != 0) {
            EXPECT_EQ(error, c.reason);
            continue;
        }
        std::vector<StructureResource> resources;
        EXPECT_EQ(ParseFormsText(text, description, &resources, &error), -1);
        EXPECT_EQ(error, c.reason);
        EXPECT_TRUE(resources.empty());
    }
}

TEST(StructureTextSubforms, TooManySubtableFormsAreRefusedBeforeAnythingIsBuilt)
{
    StructureDescription description;
    TableDescription table;
    table.name = "T";
    // 99 forms in each of 69 subtables: 6831 forms, one more than the ids
    // from 26001 to 32767 hold.
    for (int s = 0; s < 69; ++s) {
        FieldDescription subtable;
        subtable.name = "S" + std::to_string(s);
        subtable.type = kFieldSubtable;
        FieldDescription field;
        field.name = "F";
        field.type = kFieldAlpha;
        subtable.subtableFields.push_back(field);
        for (int f = 0; f < 99; ++f)
            subtable.subtableForms.push_back("F" + std::to_string(f));
        table.fields.push_back(subtable);
    }
    description.tables.push_back(table);
    std::vector<StructureResource> resources;
    std::string error;
    // The ids from 26001 to 32767 are 6767 numbers. With 69 subtables of 99 forms, 6831 are needed
    // and the build fails; with 68 subtables 6732 are needed and the build succeeds.
    EXPECT_NE(BuildStructureResources(description, false, &resources, &error), 0);
    EXPECT_EQ(error, "too many subtable forms");
    EXPECT_TRUE(resources.empty());
    // One subtable fewer fits.
    description.tables[0].fields.pop_back();
    EXPECT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
}

} // namespace subform_text_test

} // namespace StructureTextSubformsTest_local

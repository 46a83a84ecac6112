// A table's form reference: choosing by position (cleared by 0, clamped to
// the last form, nothing but the serial without a table), setting by id,
// the position found back, and copies that carry new serials.
#include "db/FormRef.h"

#include "protocol/tests/RecordBufferTestSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string NameOf(const FormRef& ref)
{
    return std::string(reinterpret_cast<const char*>(ref.Name() + 1), ref.Name()[0]);
}

// Table 1 with three forms, table 2 with none.
std::unique_ptr<VStructure> Tables()
{
    StructureDescription d;
    for (const auto& [name, forms] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"Shelves", {"One", "Two", "Three"}}, {"Bare", {}}}) {
        TableDescription table;
        table.name = name;
        table.fields = {MakeField("Name", kFieldAlpha)};
        table.forms = forms;
        d.tables.push_back(table);
    }
    return LoadDescription(d);
}

TEST(FormRefTest, AFormIsChosenByPositionAndFoundBackInTheList)
{
    const std::unique_ptr<VStructure> structure = Tables();
    ASSERT_NE(structure, nullptr);
    const VTableDef* shelves = structure->TableDef(1);
    ASSERT_NE(shelves, nullptr);
    const VFormList* forms = shelves->Forms();
    ASSERT_NE(forms, nullptr);
    ASSERT_EQ(forms->CountForms(), 3);
    const unsigned char name[] = "\x04Kept";
    const struct {
        int16_t n;
        int16_t position;   // IndexInList afterwards
        const char* name;
    } cases[] = {
        {2, 2, "Kept"},
        {3, 3, "Kept"},
        {99, 3, "Kept"},   // past the count: the last
        {-4, 3, "Kept"},   // below 1: the last
        {1, 1, "Kept"},
        {0, 0, ""},        // cleared
    };
    FormRef ref;
    ref.Init();
    ref.SetTable(shelves);
    for (const auto& c : cases) {
        const int32_t before = ref.GetSerial();
        EXPECT_EQ(ref.SelectByIndex(c.n, name), before + 1) << c.n;
        EXPECT_EQ(ref.IndexInList(), c.position) << c.n;
        EXPECT_EQ(NameOf(ref), c.name) << c.n;
        if (c.position > 0)
            EXPECT_EQ(ref.FormId(), forms->FormId(c.position)) << c.n;
    }
    // An id the list lacks is at no position; Set always changes the serial.
    const int32_t before = ref.GetSerial();
    EXPECT_EQ(ref.Set(int16_t(forms->FormId(3) + 100), name), before + 1);
    EXPECT_EQ(ref.IndexInList(), 0);
    EXPECT_EQ(ref.Set(0, name), before + 2);
    EXPECT_EQ(NameOf(ref), "");
}

TEST(FormRefTest, WithoutATableOrFormsOnlyTheSerialMoves)
{
    const std::unique_ptr<VStructure> structure = Tables();
    ASSERT_NE(structure, nullptr);
    FormRef loose;
    loose.Init();
    (void)loose.Set(5, reinterpret_cast<const unsigned char*>("\x03Old"));   // the serial is counted below
    EXPECT_EQ(loose.SelectByIndex(2, nullptr), 2);
    EXPECT_EQ(loose.FormId(), 5);
    EXPECT_EQ(NameOf(loose), "Old");
    EXPECT_EQ(loose.IndexInList(), 0);
    // A table without forms: the form is cleared.
    FormRef bare;
    bare.Init();
    bare.SetTable(structure->TableDef(2));
    (void)bare.Set(5, nullptr);   // the serial is not looked at
    (void)bare.SelectByIndex(1, nullptr);   // the serial is not looked at
    EXPECT_EQ(bare.FormId(), 0);
    EXPECT_EQ(bare.IndexInList(), 0);
}

TEST(FormRefTest, CopiesReferToTheSameFormUnderNewSerials)
{
    const std::unique_ptr<VStructure> structure = Tables();
    ASSERT_NE(structure, nullptr);
    FormRef source;
    source.Init();
    source.SetTable(structure->TableDef(1));
    (void)source.SelectByIndex(2, reinterpret_cast<const unsigned char*>("\x03Two"));   // the serial is not looked at
    int32_t sameAsSource = 0;
    int32_t lastSerial = -1;
    int32_t repeats = 0;
    for (int i = 0; i < 20; ++i) {
        FormRef copy;
        copy.Init();
        copy.Copy(source);
        EXPECT_EQ(copy.IndexInList(), 2);
        EXPECT_EQ(NameOf(copy), "Two");
        EXPECT_EQ(copy.GetSerial() & ~0x3FFFFFFF, 0);
        sameAsSource += copy.GetSerial() == source.GetSerial() ? 1 : 0;
        repeats += copy.GetSerial() == lastSerial ? 1 : 0;
        lastSerial = copy.GetSerial();
    }
    // Copies normally carry serials of their own.
    EXPECT_LE(sameAsSource, 1);
    EXPECT_LE(repeats, 1);
}

} // namespace

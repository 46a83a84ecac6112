// The forms the subforms of a form name become their related tables'
// current list forms before the form prints: the last form of the name
// stays selected; an empty name, a name no form has and a subtable's
// subform change nothing; subforms on every page count.
#include "language/runtime/SubformForms.h"

#include "db/TableState.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SubformFormsTest_local {

namespace subformforms {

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

// 1 Customers (forms Input, Orders), 2 Orders (forms List, Wide, Tall, wide).
class SubformFormsTest : public testing::Test {
protected:
    void SetUp() override
    {
        StructureDescription d;
        for (const auto& [name, forms] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"Customers", {"Input", "Orders"}}, {"Orders", {"List", "Wide", "Tall", "wide"}}}) {
            TableDescription table;
            table.name = name;
            FieldDescription field;
            field.name = "Name";
            field.type = kFieldAlpha;
            table.fields = {field};
            table.forms = forms;
            d.tables.push_back(table);
        }
        std::vector<StructureResource> resources;
        std::string error;
        ASSERT_EQ(BuildStructureResources(d, false, &resources, &error), 0) << error;
        fSource = std::make_unique<MemorySource>(resources);
        ASSERT_EQ(VStructure::Load(*fSource, &fStructure), 0);
        SetOpenStructure(fStructure.get());
        fSavedTables.swap(CurrentDatabaseProcess().tables);
        for (int i = 0; i < 2; ++i)
            CurrentDatabaseProcess().tables.push_back(std::make_unique<TableState>());
        fForm = NewFormObjectRecord(FormObjectKind::kFormRecord);
        ASSERT_NE(fForm, nullptr);
        fForm->form->pages.resize(3);
    }
    void TearDown() override
    {
        DisposeFormChain(&fForm);
        CurrentDatabaseProcess().tables.swap(fSavedTables);
        SetOpenStructure(nullptr);
    }
    // A subform of the designation naming the form, put on the page.
    void AddSubform(size_t page, int16_t designation, const std::string& name)
    {
        FormObject* object = NewFormObjectRecord(FormObjectKind::kSubform);
        object->block.assign(kSubformBlockSize, 0);
        std::memcpy(object->block.data() + kSubformTableRef, &designation, 2);
        object->block[kSubformName] = uint8_t(name.size());
        std::memcpy(object->block.data() + kSubformName + 1, name.data(), name.size());
        FormPageChain& chain = fForm->form->pages[page];
        if (chain.last != nullptr)
            chain.last->next = object;
        else
            chain.first = object;
        chain.last = object;
    }
    static TableState& Orders() { return *GetTableState(2); }

    std::unique_ptr<MemorySource> fSource;
    std::unique_ptr<VStructure> fStructure;
    std::vector<std::unique_ptr<TableState>> fSavedTables;
    FormObject* fForm = nullptr;
};

TEST_F(SubformFormsTest, ASubformsNamedFormBecomesItsTablesListForm)
{
    const struct {
        size_t page;
        int16_t designation;
        const char* name;
        int16_t selected;   // the Orders table's output form after the call
    } cases[] = {
        {1, -2, "Tall", 3},
        {2, -2, "Tall", 3},    // a subform on another page
        {0, -2, "Wide", 4},    // the last form of the name, whatever its case
        {1, -2, "", 1},        // no name: unchanged
        {1, -2, "Nothing", 1}, // no such form: unchanged
        {1, 1, "Tall", 1},     // a subtable's subform: unchanged
        {1, -9, "Tall", 1},    // no such table
    };
    Orders().outputForm.SetTable(fStructure->TableDef(2));
    Orders().inputForm.SetTable(fStructure->TableDef(2));
    for (const auto& c : cases) {
        DisposeFormChain(&fForm);
        fForm = NewFormObjectRecord(FormObjectKind::kFormRecord);
        fForm->form->pages.resize(3);
        AddSubform(c.page, c.designation, c.name);
        (void)Orders().outputForm.SelectByIndex(1, nullptr);   // the serial is not looked at
        (void)Orders().inputForm.SelectByIndex(2, nullptr);    // the serial is not looked at
        SelectSubformForms(fForm);
        EXPECT_EQ(Orders().outputForm.IndexInList(), c.selected) << c.name << " " << c.designation;
        EXPECT_EQ(Orders().inputForm.IndexInList(), 2) << "the input form is not the subform's";
    }
    // The last subform of the form decides; null and other records change nothing.
    AddSubform(1, -2, "List");
    SelectSubformForms(fForm);
    EXPECT_EQ(Orders().outputForm.IndexInList(), 1);
    (void)Orders().outputForm.SelectByIndex(3, nullptr);   // the serial is not looked at
    SelectSubformForms(nullptr);
    SelectSubformForms(fForm->form->pages[1].first);
    EXPECT_EQ(Orders().outputForm.IndexInList(), 3);
}

} // namespace subformforms

} // namespace SubformFormsTest_local

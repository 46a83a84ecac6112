/*
 * Lets the user pick one of a table's forms from a list and makes it the table's output form. A
 * form is identified throughout by its place in the table's form list, counted from 1:
 * ChooserForms attaches it to the row text, the dialog carries it as the item's kind and hands it
 * back in fChosen, and ChoosePrintForm selects by it. Sorting by name therefore changes the
 * display order but not which form a row stands for. ChooserFirstForm works out the row selected
 * at the start.
 */
#include "user/ChoosePrintForm.h"

#include "user/EditorDialogSupport.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"

#include "forms/runtime/ListFormRunner.h"

#include "language/runtime/HierList.h"
#include "language/runtime/MethodNameTables.h"

#include "structure/CodeDescriptors.h"
#include "structure/Modules.h"
#include "structure/OpenStructure.h"

#include "db/TableState.h"

#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <algorithm>

namespace {

constexpr const char* kChooserForm = "ChooseFormatPrint";
constexpr uint32_t kFormObjectType = 0x464F4B51;   // 'FOKQ'
// The marks' texts (their first character is the mark): the default output
// form, the default input form, both.
constexpr int16_t kMarkList = 19;
constexpr int16_t kOutputMarkItem = 1;
constexpr int16_t kInputMarkItem = 2;
constexpr int16_t kBothMarkItem = 17;

// Null when no structure is open or the table number is not valid; callers must test for it.
const VFormList* FormsOf(int16_t table)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return nullptr;
    return structure->TableDef(table)->Forms();
}

std::string Mark(int16_t item, const char* fallback)
{
    const std::string text = StringListText(kMarkList, item, fallback);
    // An empty text becomes a blank, so a row's name still starts after one mark character and one
    // space.
    return text.empty() ? std::string(" ") : text.substr(0, 1);
}

class AChoosePrintForm final : public ADialKQ {
public:
    explicit AChoosePrintForm(int16_t table) : ADialKQ(kChooserForm), fTable(table) {}
    ~AChoosePrintForm() override { hier::HListDispose(&fForms); }

    // The form chosen (its place in the form list), 0 when none.
    int16_t fChosen = 0;

protected:
    void BeforeOpen() override;
    void AfterOpen() override { FollowSelection(); }
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override;

private:
    int16_t Selected()
    {
        hier::HListUpdateIfDirty(&fForms);
        const hier::HListItem* item = hier::HListGetSelectedItem(&fForms);
        // 0 can mean "nothing selected" because form places start at 1.
        return item != nullptr ? item->kind : int16_t(0);
    }
    // Run after opening and again on item hits, so the button answers just while a row is
    // selected.
    void FollowSelection() { (void)EnableDialogObject(Record(), "bOk", Selected() != 0); }   // an absent button: nothing

    int16_t fTable;
    hier::HListRecord fForms;
};

void AChoosePrintForm::BeforeOpen()
{
    hier::HListInit(&fForms, 0, 63);
    fForms.dialogList = 0;
    const int16_t first = ChooserFirstForm(fTable);
    hier::HListItem* selected = nullptr;
    for (const ChooserForm& form : ChooserForms(fTable)) {
        unsigned char text[64] = {};
        // Byte 0 holds the length, which leaves 63 for the text; longer text is cut in the list,
        // while the form's place stays exact.
        text[0] = uint8_t(std::min<size_t>(form.text.size(), 63));
        std::copy_n(form.text.begin(), text[0], text + 1);
        // A list short of memory offers fewer forms.
        hier::HListItem* item = hier::HListAppendItem(&fForms, text, form.position, 0, 0, 0, 0, 0,
            &fForms.firstItem, &fForms.lastItem);
        // The starting form may have no row, for instance when the module manager hides it. Then
        // selected stays null, no row is selected and "bOk" is disabled.
        if (form.position == first)
            selected = item;
    }
    hier::HListRebuildVisible(&fForms);
    if (selected != nullptr)
        (void)hier::HListSelectItem(&fForms, selected, 0, hier::HListNoScrollAnchor());   // shown selected or not
    SetDialogListVariable(Record(), "lfield", fForms);
}

int32_t AChoosePrintForm::OnItemHit(const unsigned char* name, bool cancelled, bool* finished)
{
    // fChosen keeps its 0 here, which ChoosePrintForm reads as no choice.
    if (cancelled)
        return 0;
    FollowSelection();
    // The dialog can also be finished by something other than "bOk", so both ways pass through the
    // same check. Without a selection *finished is set back to false, so no acceptance goes
    // through with an empty choice.
    if (DialogItemIs(name, "bOk") || *finished) {
        fChosen = Selected();
        *finished = fChosen != 0;
        return fChosen != 0 ? 1 : 0;
    }
    return 1;
}

} // namespace

std::vector<ChooserForm> ChooserForms(int16_t table)
{
    std::vector<ChooserForm> listed;
    const VFormList* forms = FormsOf(table);
    if (forms == nullptr)
        return listed;
    ModuleMgr* modules = CurrentCodeDescDelegate().ModuleManager();
    const int16_t input = forms->DefaultFormNumber(false);
    const int16_t output = forms->DefaultFormNumber(true);
    std::vector<std::pair<std::string, int16_t>> named;
    for (int16_t n = 1; n <= forms->CountForms(); ++n) {
        // Without a module manager no form is filtered out. Skipped forms leave gaps in the places
        // listed, so a place must not be taken for a row number.
        if (modules != nullptr && !modules->IsObjectShown(kFormObjectType, forms->FormId(n)))
            continue;
        unsigned char name[32] = {};
        forms->FormName(n, name);
        named.emplace_back(PascalText(name), n);
    }
    // Equal names keep their form-list order because the sort is stable. The names are turned back
    // into Pascal strings, at most 31 characters each, because CompareMethodTableNames takes that
    // kind.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        unsigned char left[32] = {};
        unsigned char right[32] = {};
        left[0] = uint8_t(std::min<size_t>(a.first.size(), 31));
        right[0] = uint8_t(std::min<size_t>(b.first.size(), 31));
        std::copy_n(a.first.begin(), left[0], left + 1);
        std::copy_n(b.first.begin(), right[0], right + 1);
        return CompareMethodTableNames(left, right) < 0;
    });
    for (const auto& [name, n] : named) {
        // The case of both defaults must come first, or such a form would get the input mark
        // alone. With the fallback marks, a default output form named "List" is shown as "O List".
        const std::string mark = n == input && n == output ? Mark(kBothMarkItem, "*")
            : n == input                                 ? Mark(kInputMarkItem, "I")
            : n == output                                ? Mark(kOutputMarkItem, "O")
                                                         : std::string(" ");
        listed.push_back({n, mark + " " + name});
    }
    return listed;
}

// Tries the table's current output form, then its default output form, then the one FindListForm
// gives; 0 when none of them yields a place.
int16_t ChooserFirstForm(int16_t table)
{
    const VFormList* forms = FormsOf(table);
    if (forms == nullptr)
        return 0;
    int16_t position = 0;
    if (const TableState* state = GetTableState(table); state != nullptr)
        position = state->outputForm.IndexInList();
    // With 5 forms, a place of 0 or 6 is dropped in favour of the default.
    if (position < 1 || position > forms->CountForms())
        position = forms->DefaultFormNumber(true);
    if (position < 1)
        position = FindListForm(table);
    return position >= 1 ? position : int16_t(0);
}

bool ChoosePrintForm(int16_t table)
{
    // Both are needed before the dialog is worth showing: the forms to choose from and the state
    // that takes the choice.
    TableState* state = GetTableState(table);
    const VFormList* forms = FormsOf(table);
    if (state == nullptr || forms == nullptr)
        return false;
    AChoosePrintForm dialog(table);
    // The state is untouched up to this point, so leaving here keeps the former output form.
    if (dialog.Run() == 0 || dialog.fChosen == 0)
        return false;
    unsigned char name[32] = {};
    // SelectByIndex takes the name along with the place, so it is fetched again from the form
    // list; the row's text has a mark in front and may be cut.
    forms->FormName(dialog.fChosen, name);
    (void)state->outputForm.SelectByIndex(dialog.fChosen, name);   // serial not kept
    return true;
}

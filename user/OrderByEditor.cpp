// The Order By editor.
#include "user/OrderByEditor.h"

#include "user/EditorDialogSupport.h"
#include "user/FormPrinting.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogLayer.h"

#include "language/runtime/HierFieldLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/VKQVariables.h"

#include "db/OrderBy.h"
#include "db/TableState.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The texts of the criteria's rows: item 1 a formula's row, items 2 and 3
// the ascending and descending marks.
constexpr int16_t kOrderByTextList = 869;
constexpr int16_t kFormulaRowItem = 1;
constexpr int16_t kAscendingItem = 2;
constexpr int16_t kDescendingItem = 3;

// The zone at the right of a criterion's row whose click turns its
// direction: 16 pixels ending 5 pixels left of the row's right edge.
constexpr int16_t kDirectionZoneWidth = 16;
constexpr int16_t kDirectionZoneInset = 5;

std::string ListItem(int16_t item, const char* fallback)
{
    return StringListText(kOrderByTextList, item, fallback);
}

// Edits a working copy of the criteria and leaves the table's state alone; RunOrderByEditor takes
// Criteria() and Removed() back once the dialog has run. In the list of criteria an item's kind is
// the criterion's 1-based place in fCriteria, in the list of fields it is the field number, and
// the methods below depend on both.
class ADialOrderBy final : public ADialKQ, private DialogEventHandler {
public:
    ADialOrderBy(int16_t table, std::vector<SortCriterion> criteria)
        : ADialKQ(kOrderByFormName), fTable(table), fCriteria(std::move(criteria))
    {
    }
    // Only the two lists are disposed of here. The formula handles in fCriteria and fRemoved are
    // plain values to this class, and RunOrderByEditor passes them on while the dialog object
    // still exists.
    ~ADialOrderBy() override
    {
        hier::HListDispose(&fFields);
        hier::HListDispose(&fSorted);
    }

    std::vector<SortCriterion>& Criteria() { return fCriteria; }
    const std::vector<Handle>& Removed() const { return fRemoved; }

protected:
    void BeforeOpen() override;
    void AfterOpen() override;
    int32_t OnItemHit(const unsigned char* name, bool cancelled, bool* finished) override;

private:
    bool DialogClick(DialogRecord* record, int16_t h, int16_t v, uint16_t modifiers) override;

    // Null when no structure is open or the table number is not valid in it; callers test for that
    // before they use it.
    const VTableDef* Definition() const
    {
        const VStructure* structure = OpenStructure();
        return structure != nullptr && structure->IsValidTable(fTable) ? structure->TableDef(fTable) : nullptr;
    }
    std::string RowText(const SortCriterion& criterion) const;
    void BuildSortedList(int32_t selected);
    int32_t SelectedCriterion();
    void AddSelectedField();
    void RemoveAt(size_t index);
    void UpdateButtons();

    int16_t fTable = 0;
    // The order is the sort priority, the first criterion sorting first.
    std::vector<SortCriterion> fCriteria;
    // Formula handles of the criteria taken out, kept until the caller has them released.
    std::vector<Handle> fRemoved;
    hier::HListRecord fFields;
    hier::HListRecord fSorted;
};

// A field criterion with table 0 belongs to the edited table, so fTable stands in for it. When no
// field text results, for a formula or a reference that comes back empty, the row shows the
// formula label, followed by two spaces and the direction.
std::string ADialOrderBy::RowText(const SortCriterion& criterion) const
{
    const std::string direction =
        criterion.direction == kSortAscending ? ListItem(kAscendingItem, "ascending") : ListItem(kDescendingItem, "descending");
    const std::string field = criterion.kind == kSortKindField
        ? FieldReferenceText(criterion.table != 0 ? criterion.table : fTable, criterion.field)
        : std::string();
    return (field.empty() ? ListItem(kFormulaRowItem, "Formula") : field) + "  " + direction;
}

// Rebuilds all the rows from fCriteria, so each change to the vector needs a call here before the
// rows and their kinds are right again. The parameter is the 1-based criterion to select, 0 for
// none.
void ADialOrderBy::BuildSortedList(int32_t selected)
{
    // A magic of zero means the list was not set up yet: the first call initializes it, later ones
    // only empty it.
    if (fSorted.magic == 0) {
        hier::HListInit(&fSorted, 0, 80);
        fSorted.dialogList = 0;
    } else {
        hier::HListClear(&fSorted);
    }
    for (size_t i = 0; i < fCriteria.size(); ++i) {
        const std::string text = RowText(fCriteria[i]);
        unsigned char pascal[256] = {};
        // The first byte holds the length, the text follows. Longer texts are cut at 80 bytes, the
        // width given to HListInit: one of 95 bytes keeps its first 80.
        pascal[0] = uint8_t(text.size() > 80 ? 80 : text.size());
        std::memcpy(pascal + 1, text.data(), pascal[0]);
        (void)hier::HListAppendItem(&fSorted, pascal, int16_t(i + 1), 0, 0, 0, 0, 0, &fSorted.firstItem,
            &fSorted.lastItem);   // a list short of memory shows fewer rows
    }
    hier::HListRebuildVisible(&fSorted);
    if (selected >= 1)
        (void)hier::HListSelectItem(&fSorted, hier::HListFindItemByKind(&fSorted, int16_t(selected)), 0,
            nullptr);   // a row not there leaves none selected
    SetDialogListVariable(Record(), "tSortedFields", fSorted);
}

// The 1-based number of the selected criterion, 0 when none is selected. The kind is checked
// against the vector's size, so callers may subtract 1 and index with a nonzero result.
int32_t ADialOrderBy::SelectedCriterion()
{
    hier::HListUpdateIfDirty(&fSorted);
    const hier::HListItem* item = hier::HListGetSelectedItem(&fSorted);
    return item != nullptr && item->kind >= 1 && size_t(item->kind) <= fCriteria.size() ? item->kind : 0;
}

// Appends the selected field as the last, ascending criterion. Each test that fails returns before
// anything changes, so the list and its selection stay as they were.
void ADialOrderBy::AddSelectedField()
{
    const VTableDef* definition = Definition();
    hier::HListUpdateIfDirty(&fFields);
    const hier::HListItem* item = hier::HListGetSelectedItem(&fFields);
    if (definition == nullptr || item == nullptr || !definition->IsValidField(item->kind))
        return;
    if (!FieldTypeIsSortable(fTable, item->kind))
        return;   // refused silently: no sort by it
    if (fCriteria.size() >= size_t(kMaxOrderByCriteria))
        return;   // a 31st criterion is refused silently
    // Only criteria held with table 0 are compared: field 3 of another table, held with that
    // table's number, does not keep field 3 of this one out.
    for (const SortCriterion& criterion : fCriteria)
        if (criterion.kind == kSortKindField && criterion.field == item->kind && criterion.table == 0)
            return;   // the field sorts once
    SortCriterion criterion;
    criterion.direction = kSortAscending;
    criterion.kind = kSortKindField;
    criterion.field = item->kind;
    criterion.table = 0;
    fCriteria.push_back(criterion);
    // The new criterion is the last, so the vector's size is also its 1-based row.
    BuildSortedList(int32_t(fCriteria.size()));
}

// Takes a 0-based index, unlike the rows' kinds. A formula's handle goes to fRemoved before the
// erase, which would otherwise drop the last reference to it. The criteria behind it move up one
// place, so the rows must be rebuilt afterwards.
void ADialOrderBy::RemoveAt(size_t index)
{
    if (index >= fCriteria.size())
        return;
    if (fCriteria[index].kind == kSortKindFormula && fCriteria[index].formula != nullptr)
        fRemoved.push_back(fCriteria[index].formula);
    fCriteria.erase(fCriteria.begin() + ptrdiff_t(index));
}

// Run after each change of criteria or selection. With no criteria left "bOK" is disabled too, so
// an empty list is not accepted by that button.
void ADialOrderBy::UpdateButtons()
{
    DialogRecord* record = Record();
    const bool any = !fCriteria.empty();
    (void)EnableDialogObject(record, "bRemoveOne", SelectedCriterion() != 0);   // false only when the state stays
    (void)EnableDialogObject(record, "bRemoveAll", any);
    (void)EnableDialogObject(record, "bOK", any);
}

void ADialOrderBy::BeforeOpen()
{
    hier::HListInit(&fFields, 0, 31);
    fFields.dialogList = 0;
    // Without a definition the list of fields stays empty, but it is still initialized and given
    // to the dialog.
    if (const VTableDef* definition = Definition()) {
        hier::FieldListOptions options;
        options.withIcons = true;
        hier::BuildFieldList(definition, &fFields, options);
    }
    SetDialogListVariable(Record(), "tFields", fFields);
    BuildSortedList(0);
}

void ADialOrderBy::AfterOpen()
{
    Record()->handler = this;
    UpdateButtons();
}

// True when the click turned a direction; in the other cases it returns false with nothing
// changed.
bool ADialOrderBy::DialogClick(DialogRecord* record, int16_t h, int16_t v, uint16_t)
{
    // A click in the direction zone of a criterion's row turns it.
    const Rect& rows = fSorted.contentRect;
    // With the row's right edge at 200 the zone takes h from 179 to 194. The test of rowHeight
    // also guards the division below.
    if (fSorted.rowHeight <= 0 || v < rows.top || v >= rows.bottom || h >= rows.right - kDirectionZoneInset
        || h < rows.right - kDirectionZoneInset - kDirectionZoneWidth)
        return false;
    // The 1-based row, counting the rows scrolled off above. With drawRect.top 100, rowHeight 16
    // and firstRow 2, a click at v 137 gives 37 / 16 = 2, then 2 + 2 + 1 = row 5.
    const int32_t row = (v - fSorted.drawRect.top) / fSorted.rowHeight + fSorted.firstRow + 1;
    hier::HListUpdateIfDirty(&fSorted);
    const hier::HListItem* item = hier::HListGetItemAt(&fSorted, row);
    if (item == nullptr || item->kind < 1 || size_t(item->kind) > fCriteria.size())
        return false;
    SortCriterion& criterion = fCriteria[size_t(item->kind - 1)];
    criterion.direction = criterion.direction == kSortAscending ? kSortDescending : kSortAscending;
    // The row's text contains the direction, so the rows are rebuilt, with the turned one
    // selected.
    BuildSortedList(item->kind);
    UpdateButtons();
    RedrawDialog(record);
    return true;
}

// Acts on the object's name, then refreshes the buttons and redraws whatever was hit, since a mere
// click in a list can change the selection that "bRemoveOne" depends on. A dialog already finished
// is left untouched.
int32_t ADialOrderBy::OnItemHit(const unsigned char* name, bool, bool* finished)
{
    if (*finished)
        return 1;
    const std::string object = PascalText(name);
    if (object == "bOne") {
        AddSelectedField();
    } else if (object == "bRemoveOne") {
        const int32_t selected = SelectedCriterion();
        if (selected != 0) {
            RemoveAt(size_t(selected - 1));
            // The selection stays at the same place, now the criterion that followed. Removing 2
            // of 3 selects 2; removing 3 of 3 gives min(3, 2) = 2; removing the only one gives 0,
            // none.
            BuildSortedList(std::min<int32_t>(selected, int32_t(fCriteria.size())));
        }
    } else if (object == "bRemoveAll") {
        // Goes through RemoveAt, not a plain clear, so that formula handles reach fRemoved. Taking
        // the last one each time moves no other criterion.
        while (!fCriteria.empty())
            RemoveAt(fCriteria.size() - 1);
        BuildSortedList(0);
    } else if (object == "tFields" && Record()->doubleClick) {
        // A double click on a field adds it, as "bOne" does.
        AddSelectedField();
    }
    UpdateButtons();
    RedrawDialog(Record());
    return 1;
}

// The field criteria of each table's last accepted Order By: a sort
// releases the table's own list once it ran, and the editor opens again
// with what was chosen last.
std::map<int16_t, std::vector<SortCriterion>>& LastCriteria()
{
    static std::map<int16_t, std::vector<SortCriterion>> last;
    return last;
}

} // namespace

// Copies the table's packed criteria into a vector, runs the dialog on it and writes the result
// back as a new list. It does not sort: true only tells the caller that the criteria were
// accepted.
bool RunOrderByEditor(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return false;
    std::vector<SortCriterion> criteria;
    if (state->sortCriteria && state->sortCount > 0) {
        const int32_t size = TbGetHandleSize(state->sortCriteria.Get());
        const auto* bytes = reinterpret_cast<const uint8_t*>(*state->sortCriteria.Get());
        // The count alone is not relied on: an entry is read only when it ends within the handle's
        // size.
        for (int32_t i = 0; i < state->sortCount && (i + 1) * kSortCriterionSize <= size; ++i) {
            const uint8_t* entry = bytes + i * kSortCriterionSize;
            SortCriterion criterion;
            // An entry holds the direction in byte 0, the kind in byte 1, the field at 2, the
            // table at 4 and the formula handle at 8. Any direction but ascending reads as
            // descending, any kind but field as formula. The wider values are copied bytewise,
            // which needs no alignment.
            criterion.direction = entry[0] == kSortAscending ? kSortAscending : kSortDescending;
            criterion.kind = entry[1] == kSortKindField ? kSortKindField : kSortKindFormula;
            std::memcpy(&criterion.field, entry + 2, sizeof criterion.field);
            std::memcpy(&criterion.table, entry + 4, sizeof criterion.table);
            std::memcpy(&criterion.formula, entry + 8, sizeof(Handle));
            criteria.push_back(criterion);
        }
    }
    // The remembered criteria serve only when the table has none of its own.
    if (criteria.empty()) {
        if (auto last = LastCriteria().find(table); last != LastCriteria().end())
            criteria = last->second;
    }
    ADialOrderBy dialog(table, std::move(criteria));
    const bool accepted = dialog.Run() != 0;
    if (accepted) {
        std::vector<SortCriterion>& kept = LastCriteria()[table];
        kept.clear();
        // Formulas are not remembered: their handles go back to the table's list and would be
        // stale here once that list is released.
        for (const SortCriterion& criterion : dialog.Criteria())
            if (criterion.kind == kSortKindField)
                kept.push_back(criterion);
    }
    // The criteria go back to the table, accepted or not: the formulas the
    // list keeps move over, the ones removed are released.
    state = GetTableState(table);
    // Other processes run while the dialog is open, so the state is looked up again and the
    // earlier pointer is not used.
    if (state == nullptr)
        return false;
    // The old list goes first, so that AddSortCriterion starts from an empty one and keeps the
    // dialog's order. This also holds after a cancel: the table then has the criteria as they
    // stood in the dialog, remembered ones included.
    state->sortCriteria.Reset();
    state->sortCount = 0;
    state->sortCriteriaUsed = 0;
    for (const SortCriterion& criterion : dialog.Criteria())
        AddSortCriterion(table, criterion.kind == kSortKindField, criterion.direction, criterion.field, criterion.table,
            criterion.kind == kSortKindField ? nullptr : criterion.formula);
    for (Handle formula : dialog.Removed())
        // A criterion given to no table's list is released as the list releases it.
        AddSortCriterion(0, false, kSortAscending, 0, 0, formula);
    return accepted;
}

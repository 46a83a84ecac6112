// Object references and form references.
#include "forms/runtime/VFormObjectRef.h"

#include "forms/runtime/GridVariableBinding.h"
#include "forms/runtime/VFormFrame.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormGrid.h"
#include "forms/runtime/VFormObject.h"

#include "forms/grid/GridColumn.h"
#include "forms/grid/GridData.h"
#include "forms/grid/GridView.h"

#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"

#include "framework/core/PStr.h"
#include "framework/core/TextCompare.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies a Pascal name into a 32-byte buffer: the length byte, then at most 31 characters, with no
// terminating zero. A name of 40 characters keeps its first 31 and gets the length 31. A null name
// gives an empty one, so callers needn't test for it.
void CopyName(unsigned char out[32], const unsigned char* name)
{
    out[0] = 0;
    if (name == nullptr)
        return;
    out[0] = std::min<uint8_t>(name[0], 31);
    std::memcpy(out + 1, name + 1, out[0]);
}

uint8_t BlockByte(const FormObject& o, int32_t offset)
{
    // An offset outside the block reads as 0, so a block too short to hold a name gives the length
    // 0, that is, no name.
    return offset >= 0 && size_t(offset) < o.block.size() ? o.block[size_t(offset)] : 0;
}

// An active object's variable name (Pascal).
void ActiveVariableName(const FormObject& o, unsigned char out[32])
{
    out[0] = 0;
    if (o.kind != FormObjectKind::kActive)
        return;
    // The length byte comes from the stored block, so it is cut to kActiveNameMax before it drives
    // the copy into the caller's 32 bytes.
    const uint8_t length = std::min<uint8_t>(BlockByte(o, kActiveName), uint8_t(kActiveNameMax));
    out[0] = length;
    for (uint8_t i = 0; i < length; ++i)
        out[1 + i] = BlockByte(o, kActiveName + 1 + i);
}

} // namespace

// --- VKQPointer ---

VKQPointer VKQPointer::Field(int16_t table, int16_t field)
{
    VKQPointer p;
    p.fKind = Kind::kField;
    p.fScope = 1;
    p.fTable = table;
    p.fField = field;
    return p;
}

VKQPointer VKQPointer::Variable(const unsigned char* name, uint8_t scope)
{
    VKQPointer p;
    p.fKind = Kind::kVariable;
    // Any scope but 2 is taken as 1, so SameTarget has only two values to tell apart.
    p.fScope = scope == 2 ? 2 : 1;
    CopyName(p.fName, name);
    p.fElement = -1;
    return p;
}

// Answers what a pointer to this object would point at, trying the sources in a fixed order: the
// field it shows, then an active object's variable, then, for a list box, the edited column, the
// column whose method runs and the list box's own name. An object with none of these gives the
// null pointer, which matches nothing in SameTarget. A list box's answer can thus change from one
// moment to the next, so it shouldn't be kept.
VKQPointer VFormObject::GetFieldRef() const
{
    if (Description() == nullptr)
        return {};
    const FormObject& o = *Description();
    int16_t table = 0;
    int16_t field = 0;
    // The field is tried before the object's kind is looked at, so an object with a data source
    // answers a field pointer whatever its kind.
    if (GetDataSource(&table, &field))
        return VKQPointer::Field(table, field);
    if (o.kind == FormObjectKind::kActive) {
        unsigned char name[32];
        const uint8_t scope = ActiveObjectVariable(o, name);
        // Scope 0 means that the object has no variable name; a pointer with an empty name is
        // never made from it.
        return scope != 0 ? VKQPointer::Variable(name, scope) : VKQPointer{};
    }
    if (o.kind == FormObjectKind::kListGrid) {
        // While a cell is edited, the edited column's array is the object.
        if (const VGridView* grid = ReadListBoxGrid(); grid != nullptr && grid->IsEditing()) {
            // Either the column or its data may be null, so each is tested before the next is
            // asked for; the variable is read inside the condition, once data is known to exist.
            // An unbound or local variable isn't answered here, and control goes on to the cases
            // below.
            const VGridColumn* edited = grid->GetColumn(grid->editColumn);
            const VGridVarData* data = edited != nullptr ? edited->VarData() : nullptr;
            if (GridVariableName column; data != nullptr && (column = data->Variable()).IsBound()
                && column.scope != kGridScopeLocal) {
                // The grid's name is written into a full 256-byte Pascal buffer; Variable then
                // keeps at most 31 characters of it.
                unsigned char name[256] = {};
                GridVariablePName(column, name);
                return VKQPointer::Variable(name, column.scope == kGridScopeInterprocess ? 2 : 1);
            }
        }
        // While a column's method runs, the column's array is the object.
        if (GridVariableName column; FormFrameOf(this) != nullptr
            && FormFrameOf(this)->RunningSubObjectVariable(&column) && column.scope != kGridScopeLocal) {
            unsigned char name[256] = {};
            GridVariablePName(column, name);
            // A column that is not bound yet has no scope to go by, so its name decides: a leading
            // "<>" makes it interprocess. The length is tested first because the two characters
            // only count when the name has them.
            const bool interprocess = column.scope == kGridScopeInterprocess
                || (column.scope == kGridScopeUnbound && name[0] >= 2 && name[1] == '<' && name[2] == '>');
            return VKQPointer::Variable(name, interprocess ? 2 : 1);
        }
        // A list box shows the array of its selected rows, the variable
        // its name names.
        if (o.name[0] == 0)
            return {};
        // The same prefix rule for the list box's own name: "<>Rows" has length 6 and starts with
        // "<>", so its scope is 2, while "Rows" gets 1.
        const bool interprocess = o.name[0] >= 2 && o.name[1] == '<' && o.name[2] == '>';
        return VKQPointer::Variable(o.name, interprocess ? 2 : 1);
    }
    return {};
}

// Tells whether two pointers designate the same field or variable. Two null pointers are not the
// same target, so an object without a source never matches a null reference. The element number
// takes no part: pointers to two elements of one array count as the same variable.
bool VKQPointer::SameTarget(const VKQPointer& other) const
{
    if (fKind != other.fKind || fKind == Kind::kNone)
        return false;
    // The level counts are compared before the levels, so std::equal never reads more levels than
    // the other pointer has.
    if (fKind == Kind::kField)
        return fTable == other.fTable && fField == other.fField && fLevelCount == other.fLevelCount
            && std::equal(fLevels, fLevels + fLevelCount, other.fLevels);
    return fScope == other.fScope && CompareVariableNames(fName, other.fName) == 0;
}

namespace {

// The stored form of the pointer (all zero for the null pointer).
void WritePointerRecord(const VKQPointer& pointer, uint8_t record[kFormObjectPointerSize])
{
    // Clearing the whole record first leaves zeros in the bytes that no case writes, such as those
    // after a short name.
    std::memset(record, 0, size_t(kFormObjectPointerSize));
    switch (pointer.GetKind()) {
    case VKQPointer::Kind::kField: {
        // The field number comes first, at byte 2, then the table at byte 4 and a zero at byte 6.
        // Byte 0 stays 0, which tells a field from a variable, whose byte 0 is 1.
        const int16_t numbers[3] = {pointer.FieldNumber(), pointer.Table(), 0};
        std::memcpy(record + 2, numbers, sizeof numbers);
        break;
    }
    case VKQPointer::Kind::kVariable: {
        record[0] = 1;
        record[1] = pointer.Scope();
        const unsigned char* name = pointer.VariableName();
        // Copies the length byte and the characters together: a name of 5 takes 6 bytes from byte
        // 2. At the limit of 31 it takes 32 bytes, 2 to 33, and ends just before the element
        // number at byte 34.
        std::memcpy(record + 2, name, size_t(std::min<uint8_t>(name[0], 31)) + 1);
        // The length byte is written again because the one copied could say more than the 31
        // characters kept.
        record[2] = std::min<uint8_t>(name[0], 31);
        const int32_t element = pointer.Element();
        // Copied byte by byte since offset 34 is not aligned for a 32-bit integer.
        std::memcpy(record + 34, &element, sizeof element);
        break;
    }
    case VKQPointer::Kind::kNone:
        break;
    }
}

} // namespace

void GetFormObjectPointer(const VFormObject* object, uint8_t record[kFormObjectPointerSize])
{
    // A null object gives the null pointer's record, so the caller's buffer is filled in every
    // case.
    WritePointerRecord(object != nullptr ? object->GetFieldRef() : VKQPointer{}, record);
}

// Follows the list from the given description, itself included, to the first one without the
// hidden flag. Null when the list is empty or all the rest is hidden.
const FormObject* FirstShownDescription(const FormObject* description)
{
    while (description != nullptr && (description->flags & kFormObjectHiddenFlag) != 0)
        description = description->next;
    return description;
}

// --- VFormObjectRef ---

VFormObjectRef* VFormObjectRef::ByName(const unsigned char* name)
{
    // The reference is on the heap and counted: whoever receives it gives it up through Release,
    // not with delete. It holds a name and no pointer, so IsField and IsVariable are both false
    // for it.
    auto* ref = new VFormObjectRef;
    CopyName(ref->fName, name);
    return ref;
}

VFormObjectRef* VFormObjectRef::ByPointer(const VKQPointer& pointer)
{
    auto* ref = new VFormObjectRef;
    // The reference keeps its own copy, so the caller's pointer may go out of scope.
    ref->fPointer = std::make_unique<VKQPointer>(pointer);
    return ref;
}

void VFormObjectRef::Release()
{
    // The object may be gone after this line, so nothing here or in the caller may touch it once
    // its share is released.
    if (--fCount <= 0)
        delete this;
}

void VFormObjectRef::GetName(unsigned char out[32]) const
{
    CopyName(out, fName);
}

bool VFormObjectRef::IsVariable() const
{
    return fPointer != nullptr && fPointer->GetKind() == VKQPointer::Kind::kVariable;
}

bool VFormObjectRef::IsField() const
{
    return fPointer != nullptr && fPointer->GetKind() == VKQPointer::Kind::kField;
}

void VFormObjectRef::GetVariableName(unsigned char out[32]) const
{
    // The name is emptied first, so a field's reference or one made by name gives an empty name
    // rather than leftover bytes.
    out[0] = 0;
    if (IsVariable())
        CopyName(out, fPointer->VariableName());
}

std::string VFormObjectRef::GetVariableNameText() const
{
    unsigned char name[32];
    GetVariableName(name);
    // Built from the length byte, since the Pascal name has no terminating zero.
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Works only for a reference made from a pointer. For one made by name it answers false and leaves
// both the record and the value kind untouched, so the caller must test the result before reading
// them.
bool VFormObjectRef::GetPointerDescriptor(uint8_t record[kFormObjectPointerSize], uint8_t* valueKind) const
{
    if (fPointer == nullptr)
        return false;
    WritePointerRecord(*fPointer, record);
    // The language's pointer value kind.
    constexpr uint8_t kPointerValueKind = 13;
    *valueKind = kPointerValueKind;
    return true;
}

uint8_t VFormObjectRef::GetVariableScope() const
{
    // 255 says that the reference is no variable; a variable's scope is 1 or 2.
    return IsVariable() ? fPointer->Scope() : uint8_t(255);
}

void VFormObjectRef::GetFieldNumbers(int16_t* field, int16_t* table) const
{
    *field = IsField() ? fPointer->FieldNumber() : int16_t(0);
    *table = IsField() ? fPointer->Table() : int16_t(0);
}

// A reference with a name is compared by name alone, and its pointer isn't looked at. Otherwise
// the object's present GetFieldRef is compared, so a list box may match an array only while that
// column is edited or its method runs.
bool VFormObjectRef::Matches(const VFormObject& object) const
{
    if (HasName()) {
        unsigned char name[32];
        FormObjectName(object.Description(), name);
        // An object without a name matches no reference by name, whatever the comparison would say
        // of an empty one.
        return name[0] != 0 && CompareNameOrRef(name, fName) == 0;
    }
    if (fPointer == nullptr)
        return false;
    return fPointer->SameTarget(object.GetFieldRef());
}

bool VFormObject::MatchesReference(const VFormObjectRef& reference) const
{
    return reference.Matches(*this);
}

// Splits an active object's variable name into its bare name and its scope. "<>Total" has length
// 7: two characters are skipped, name receives the 5 of "Total" and the answer is 2. "Total" alone
// answers 1. No name, or a bare "<>", leaves length 0 and answers 0.
uint8_t ActiveObjectVariable(const FormObject& o, unsigned char name[32])
{
    unsigned char full[256] = {};
    ActiveVariableName(o, full);
    NormalizeInterprocessPrefix(full);   // the lozenge reads as "<>"
    const bool interprocess = full[0] >= 2 && full[1] == '<' && full[2] == '>';
    const size_t skip = interprocess ? 2 : 0;
    // The inner minimum keeps the unsigned subtraction from going below zero; the cut to 31 comes
    // after the prefix is taken off, so the prefix doesn't use up room in the name.
    const size_t length = std::min<size_t>(full[0] - std::min<size_t>(full[0], skip), 31);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, full + 1 + skip, length);
    if (length == 0)
        return 0;
    return interprocess ? 2 : 1;
}

// The object's own name wins; without one, an active object goes by its variable's name with any
// prefix left as stored. Another kind of object without a name gives an empty one.
void FormObjectName(const FormObject* description, unsigned char out[32])
{
    out[0] = 0;
    if (description == nullptr)
        return;
    if (description->name[0] != 0) {
        CopyName(out, description->name);
        return;
    }
    ActiveVariableName(*description, out);
}

// --- the list box commands by reference ---

namespace {

// The pointer wins when both are given. With neither, the result is a reference with an empty
// name, not null. The caller owns the new reference.
VFormObjectRef* MakeReference(const VKQPointer* pointer, const unsigned char* name)
{
    if (pointer != nullptr)
        return VFormObjectRef::ByPointer(*pointer);
    return VFormObjectRef::ByName(name);
}

VFormContext* FormOf(VFormContext* context)
{
    // A null context means the current input context, so commands run without a form in hand act
    // on the one being shown. A context without a form counts as none.
    if (context == nullptr)
        context = CurrentInputContext();
    return context != nullptr && context->HasForm() ? context : nullptr;
}

bool ListBoxMatches(VFormGrid& grid, const VFormObjectRef& reference)
{
    // A reference may designate the list box itself or something inside it, so naming one column
    // is enough to reach its list box.
    return grid.MatchesReference(reference) || grid.DesignatesAnyItem(reference);
}

// Every list box of every page that matches, in order, until the action
// answers false; stops at a description the context made no object for.
void WalkListBoxes(VFormContext& context, const VFormObjectRef& reference,
    const std::function<bool(VFormGrid&)>& action)
{
    for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next()) {
        VFormObject* object = context.ObjectOf(it.Current());
        if (object == nullptr)
            return;
        // Other objects, list boxes without a view and those that don't match are passed over,
        // whereas a missing object ends the whole walk.
        VFormGrid* grid = FormGridOf(object);
        if (grid == nullptr || grid->View() == nullptr || !ListBoxMatches(*grid, reference))
            continue;
        if (!action(*grid))
            return;
    }
}

} // namespace

// Finds the first matching list box. The reference is answered even when there is no form or no
// match, so the caller must always release it and must test listBox, not the result, to learn
// whether anything was found.
VFormObjectRef* FindListBoxByRef(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    VFormGrid** listBox)
{
    *listBox = nullptr;
    VFormObjectRef* reference = MakeReference(pointer, name);
    if (VFormContext* form = FormOf(context))
        WalkListBoxes(*form, *reference, [&](VFormGrid& grid) {
            *listBox = &grid;
            // Answering false ends the walk at the first match.
            return false;
        });
    return reference;
}

// Runs the action on each matching list box and answers how many there were. The count says
// nothing about whether an action changed anything; the list box commands below rest on this.
int32_t ForEachListBoxByRef(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    const std::function<void(VFormGrid&, const VFormObjectRef&)>& action)
{
    VFormContext* form = FormOf(context);
    if (form == nullptr)
        return 0;
    // Made only once a form is known, so the early return leaves nothing to release; the holder
    // gives the reference up at the end.
    VFormObjectRefHolder reference(MakeReference(pointer, name));
    int32_t count = 0;
    WalkListBoxes(*form, *reference.Get(), [&](VFormGrid& grid) {
        ++count;
        action(grid, *reference.Get());
        return true;
    });
    return count;
}

namespace {

// The first list box's answer (0 when none matches).
int32_t FirstListBox(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    const std::function<int32_t(VFormGrid&, const VFormObjectRef&)>& read)
{
    VFormGrid* grid = nullptr;
    // The holder takes the reference at once, since FindListBoxByRef hands one over even when no
    // list box was found.
    VFormObjectRefHolder reference(FindListBoxByRef(context, pointer, name, &grid));
    return grid != nullptr ? read(*grid, *reference.Get()) : 0;
}

} // namespace

int32_t ListBoxRefSelectRow(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t row, int32_t mode)
{
    return ForEachListBoxByRef(context, pointer, name, [&](VFormGrid& grid, const VFormObjectRef&) {
        // A negative row is not passed to the list box, yet the list box is still counted in the
        // answer.
        if (row >= 0)
            // A row past the last selects nothing.
            (void)grid.SelectRows(row, mode);
    });
}

int32_t ListBoxRefSetFlags(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    bool horizontal, bool vertical)
{
    return ForEachListBoxByRef(context, pointer, name,
        [&](VFormGrid& grid, const VFormObjectRef&) { grid.SetFlags(horizontal, vertical); });
}

int32_t ListBoxRefSetColors(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t color, bool horizontal, bool vertical)
{
    return ForEachListBoxByRef(context, pointer, name,
        [&](VFormGrid& grid, const VFormObjectRef&) { grid.SetColors(color, horizontal, vertical); });
}

// Deletes count columns starting at position in every matching list box; nothing is scrolled. The
// answer is the number of list boxes, not of columns.
int32_t ListBoxRefScroll(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t position, int32_t count)
{
    return ForEachListBoxByRef(context, pointer, name,
        [&](VFormGrid& grid, const VFormObjectRef&) { grid.DeleteColumns(position, count); });
}

int32_t ListBoxRefGetRowCount(VFormContext* context, const VKQPointer* pointer, const unsigned char* name)
{
    // Answers the number of columns of the first list box, in spite of the name;
    // ListBoxRefGetValue is the one that answers the rows.
    return FirstListBox(context, pointer, name,
        [](VFormGrid& grid, const VFormObjectRef&) { return grid.GetColumnCount(); });
}

int32_t ListBoxRefSetArrays(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    std::vector<GridColumnArrays>* columns)
{
    // Emptied before the search, so that no match leaves an empty list along with the answer 0.
    // With a match the list box exchanges its arrays through it and the answer is 1.
    columns->clear();
    return FirstListBox(context, pointer, name, [&](VFormGrid& grid, const VFormObjectRef&) {
        grid.ExchangeArrays(columns);
        return 1;
    });
}

int32_t ListBoxRefSetProperty(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t width)
{
    int32_t changed = 0;
    ForEachListBoxByRef(context, pointer, name,
        [&](VFormGrid& grid, const VFormObjectRef& reference) { changed += grid.SetColumnWidth(reference, width); });
    return changed;
}

int32_t ListBoxRefSetColumnValue(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t row)
{
    // Two list boxes, or two columns, may show one array: it grows once.
    std::vector<GridVariableName> done;
    // The same list goes to every list box of the walk, which is how a later one knows that an
    // array has already grown. It has to live outside the action for that.
    return ForEachListBoxByRef(context, pointer, name,
        [&](VFormGrid& grid, const VFormObjectRef&) { grid.ChangeRows(row, /*insert=*/true, &done); });
}

int32_t ListBoxRefSort(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    const std::vector<int32_t>& columns, const std::vector<int32_t>& directions)
{
    return ForEachListBoxByRef(context, pointer, name,
        [&](VFormGrid& grid, const VFormObjectRef&) { grid.Sort(columns, directions); });
}

int32_t ListBoxRefApplyValue(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t row)
{
    // One list for the whole walk, as for the insertion: with insert false, an array shown twice
    // is changed once.
    std::vector<GridVariableName> done;
    return ForEachListBoxByRef(context, pointer, name,
        [&](VFormGrid& grid, const VFormObjectRef&) { grid.ChangeRows(row, /*insert=*/false, &done); });
}

int32_t ListBoxRefGetValue(VFormContext* context, const VKQPointer* pointer, const unsigned char* name)
{
    return FirstListBox(context, pointer, name,
        [](VFormGrid& grid, const VFormObjectRef&) { return grid.GetRowCount(); });
}

int32_t ListBoxRefGetProperty(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t selector)
{
    // An answer of 0 may be the property's own value or mean that no list box matched; the two
    // can't be told apart here.
    return FirstListBox(context, pointer, name,
        [&](VFormGrid& grid, const VFormObjectRef&) { return grid.GetProperty(selector); });
}

int32_t ListBoxRefGetCellPosition(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t mode, int32_t* column, int32_t* row)
{
    *column = 0;
    *row = 0;
    return FirstListBox(context, pointer, name, [&](VFormGrid& grid, const VFormObjectRef&) {
        // Only mode 2 asks for the last position; any other mode passes false.
        grid.GetCellPosition(/*last=*/mode == 2, column, row);
        // 1 says that a list box was found; the position is in the two outputs, which stay 0 when
        // none matches.
        return 1;
    });
}

bool ListBoxRefGetShort(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int16_t* width)
{
    *width = 0;
    bool found = false;
    ForEachListBoxByRef(context, pointer, name, [&](VFormGrid& grid, const VFormObjectRef& reference) {
        int32_t stored = 0;
        // The walk can't be stopped from this action, so found makes the later list boxes be
        // skipped: the first width read stays, even if another list box also shows the column.
        if (!found && grid.GetColumnWidth(reference, &stored)) {
            found = true;
            *width = int16_t(stored);
        }
    });
    return found;
}

// The answer counts the matching list boxes, including those whose height was left as it was.
int32_t ListBoxRefSetRowHeight(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t height)
{
    return ForEachListBoxByRef(context, pointer, name, [&](VFormGrid& grid, const VFormObjectRef&) {
        // A height below 1 changes nothing.
        (void)grid.SetRowHeight(height);
    });
}

int32_t ListBoxRefGetRowHeight(VFormContext* context, const VKQPointer* pointer, const unsigned char* name)
{
    return FirstListBox(context, pointer, name,
        [](VFormGrid& grid, const VFormObjectRef&) { return grid.GetRowHeight(); });
}

int32_t ListBoxRefGetCellAt(VFormContext* context, const VKQPointer* pointer, const unsigned char* name,
    int32_t* column, int32_t* row, GridVariableName* variable)
{
    *column = 0;
    *row = 0;
    *variable = GridVariableName{};
    return FirstListBox(context, pointer, name, [&](VFormGrid& grid, const VFormObjectRef&) {
        grid.GetCellAt(column, row, variable);
        // Means that a list box was asked, not that a cell was found; the outputs tell the rest.
        // Without a match they keep the zeros and the empty variable set above.
        return 1;
    });
}

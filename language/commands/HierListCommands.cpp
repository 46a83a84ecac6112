// Hierarchical list commands. Each handler first turns its list argument
// into a live list through the registry (RequireList), so no reference a
// method passes is ever followed unless the registry handed it out and the
// list is still alive. Optional arguments are read strictly in order by
// the frame's argument count.
#include "language/commands/HierListCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HierList.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"

#include "framework/util/ValueCell.h"

#include <array>
#include <cstring>
#include <vector>

using namespace hier;

namespace {

// --- arguments ---

HListRecord* ListOfArgument(const CommandFrame* frame, int16_t n)
{
    // Raises no error of its own: a reference that leads to no live list gives null. Handlers that
    // call this directly stay silent, and those that want error 68 go through RequireList.
    return HListFromRef(GetArgLong(frame, n));
}

// The live list of argument n; error 68 and null for anything else.
HListRecord* RequireList(const CommandFrame* frame, int16_t n)
{
    HListRecord* list = ListOfArgument(frame, n);
    // The error does not end the handler. Callers must still test for null and return, and a
    // function-style command also sets its result to 0 first.
    if (list == nullptr)
        RaiseCommandError(kErrNotAList);
    return list;
}

// Whether argument n is *.
bool IsStarArgument(const CommandFrame* frame, int16_t n)
{
    // The frame holds a * as an omitted argument, so this test is meant for places where the
    // syntax allows a *.
    return IsArgOmitted(frame, n);
}

// The item of argument n: the selected one for *, else the one found by
// reference (0: the last item appended at top level).
HListItem* ItemOfArgument(const CommandFrame* frame, HListRecord* list, int16_t n)
{
    // The selected item is looked up by row, so pending changes are worked in first. The search by
    // reference below does not need the rows and skips the refresh.
    if (IsStarArgument(frame, n)) {
        HListUpdateIfDirty(list);
        return HListGetSelectedItem(list);
    }
    return HListFindItem(list, GetArgLong(frame, n), /*searchZero=*/false);
}

// Stores a boolean as the command's result; without a result cell nothing is written. The type is
// set before the value byte.
void SetResultBoolean(CommandFrame* frame, bool value)
{
    if (frame->result == nullptr)
        return;
    SetCellType(frame->result, kCellBoolean);
    frame->result->bytes[kCellValueOffset] = value ? 1 : 0;
}

// The elements of a long integer or integer array argument; false for any
// other value.
bool ArgToLongArray(const CommandFrame* frame, int16_t n, std::vector<int32_t>* numbers)
{
    ValueCell array;
    ResetCell(&array);
    // A negative count means the argument is no usable array. The type test after it also turns
    // away numeric arrays of other kinds, so the caller can trust the numbers to be whole.
    const int32_t last = GetNumericArrayArgCount(frame, n, &array);
    const uint8_t kind = CellType(&array);
    const bool accepted = last >= 0 && (kind == kCellLongintArray || kind == kCellIntegerArray);
    numbers->clear();
    if (accepted)
        for (int32_t i = 1; i <= last; ++i)
            numbers->push_back(GetNumericArrayElement(&array, i));
    // How the cell is let go depends on who holds the elements: when it shares the variable's
    // array it is just reset, since clearing it would release what the variable still uses. The
    // numbers have been copied out by now.
    if (CurrentCommandProcess()->arraySharesVariable == 0)
        ClearValue(&array);
    else
        ResetCell(&array);
    return accepted;
}

// Writes the numbers into the array variable of argument n.
void NumbersToArrayArg(const CommandFrame* frame, int16_t n, const std::vector<int32_t>& numbers)
{
    ValueCell array;
    ResetCell(&array);
    // A true answer means the array could not be prepared, the opposite of what the name suggests;
    // the variable is then not written.
    if (PrepareNumericArrayArg(frame, n, int32_t(numbers.size()), &array)) {
        ClearValue(&array);
        return;
    }
    // Array elements count from 1 and the vector from 0: {7, 9} goes to elements 1 and 2.
    for (size_t i = 0; i < numbers.size(); ++i)
        SetNumericArrayElement(&array, int32_t(i + 1), numbers[i]);
    StoreArrayToVarArg(frame, n, &array);
}

// A sub-list argument given at n, with its expanded flag at n + 1: a live
// list becomes the item's sub-list; anything else is ignored.
void AttachSubListArgument(const CommandFrame* frame, HListRecord* list, HListItem* item, int16_t n)
{
    // The sub-list is optional, so a call that stops before argument n leaves the item as it is.
    if (frame->argumentCount < n)
        return;
    HListRecord* subList = ListOfArgument(frame, n);
    // When the list is not live or cannot be attached, the expanded flag is not read and the
    // item's state stays as it was.
    if (subList == nullptr || !HListAttachSubList(list, item, subList))
        return;
    // A sub-list given without its flag is attached collapsed.
    const bool expanded = frame->argumentCount > n && GetArgBoolean(frame, int16_t(n + 1));
    HListSetExpanded(item, list, expanded ? 1 : 0);
    // The rows below this item may have changed; the mark makes the next HListUpdateIfDirty work
    // them out again.
    list->dirty = 1;
}

// A new item for the text and reference arguments at n and n + 1.
HListItem* NewLanguageItem(const CommandFrame* frame, HListRecord* list, int16_t n, HListItem** firstSlot,
    HListItem** lastSlot)
{
    // Large enough for the longest Pascal string: a length byte and 255 characters.
    unsigned char text[256];
    GetArgPString(frame, n, text);
    const int32_t reference = GetArgLong(frame, int16_t(n + 1));
    // With slots the item is linked at the end of that chain at once. Without them it comes back
    // unlinked, and the caller must put it into the list, as CmdInsertInList does.
    HListItem* item = firstSlot != nullptr
        ? HListAppendItem(list, text, int16_t(reference), 0, 0, 0, 0, 0, firstSlot, lastSlot)
        : HListNewItem(list, text, int16_t(reference), 0, 0, 0, 0, 0);
    if (item == nullptr)
        return nullptr;
    // The creating call took just the low 16 bits, so the full number is stored here. A reference
    // of 70000 was passed as 4464 and is put right by this line.
    item->reference = reference;
    item->enterable = 1;
    return item;
}

// Argument n as a stored list's name, cut to the longest name taken.
void ListNameArgument(const CommandFrame* frame, int16_t n, unsigned char* name)
{
    GetArgPString(frame, n, name);
    // Shortening a Pascal string takes no more than a smaller length byte; the characters behind
    // it are ignored. The buffer must hold 256 bytes, because the cut comes after the read.
    if (name[0] > kMaxListNameArgument)
        name[0] = uint8_t(kMaxListNameArgument);
}

// A number names a hierarchical list; anything else a stored list.
bool IsListReferenceArgument(const CommandFrame* frame, int16_t n)
{
    // An argument without a cell counts as a name, not as a reference.
    const ValueCell* cell = ArgValue(frame, n);
    return cell != nullptr && (CellType(cell) == kCellLongint || CellType(cell) == kCellReal);
}

// A language list that lives for one command.
class TemporaryList {
public:
    // Creation can fail, so users must test Get() for null before they fill the list.
    TemporaryList()
        : fList(HListNewLanguageList(kLanguageListTextLength))
    {
    }
    ~TemporaryList() { HListFreeLanguageList(fList); }
    // Copying is barred because two holders would free the same list twice.
    TemporaryList(const TemporaryList&) = delete;
    TemporaryList& operator=(const TemporaryList&) = delete;
    HListRecord* Get() const { return fList; }

private:
    HListRecord* fList;
};

// Stores the list under the name: replaces the stored list of that name,
// else adds one. 0 or the error.
int16_t StoreNamedList(const unsigned char* name, const HListRecord* list)
{
    const int16_t id = ChoiceListIdByName(name);
    // An id of 0 or below means that no stored list has this name, so a new one is added.
    if (id > 0)
        return SaveHListAsChoiceList(id, list);
    // AddChoiceList hands the new id back through this variable; nothing here needs it.
    int16_t added = 0;
    return AddChoiceList(name, list, &added);
}

} // namespace

// --- building ---

void CmdNewList(CommandFrame* frame)
{
    // The list outlives the command, and the method holds it through the returned reference until
    // CmdClearList frees it. A result of 0 means no list was made.
    HListRecord* list = HListNewLanguageList(kLanguageListTextLength);
    SetResultLong(frame, list != nullptr ? list->reference : 0);
}

// Arguments: list, text, reference, then optionally a sub-list and its expanded flag. The new item
// goes to the end of the top level.
void CmdAppendToList(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    // The append links the item through lastItem, so the tail is worked out afresh first; a stale
    // tail would hang the item in the wrong place.
    list->lastItem = HListLastItem(list);
    HListItem* item = NewLanguageItem(frame, list, 2, &list->firstItem, &list->lastItem);
    if (item != nullptr)
        AttachSubListArgument(frame, list, item, 4);
}

// Arguments: list, the item to insert before (* or a reference), text, reference, then optionally
// a sub-list and its expanded flag.
void CmdInsertInList(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    HListItem* before = ItemOfArgument(frame, list, 2);
    if (before == nullptr)
        return;
    // Made after the target is known, so that an unknown target leaves no unlinked item behind.
    // The null slots keep the item out of any chain until HListInsertBefore places it.
    HListItem* item = NewLanguageItem(frame, list, 3, nullptr, nullptr);
    if (item == nullptr)
        return;
    HListInsertBefore(list, before, item);
    AttachSubListArgument(frame, list, item, 5);
    // Set here as well because AttachSubListArgument marks the list just when it attaches
    // something, while the insertion alone already shifts the rows.
    list->dirty = 1;
}

// The variable that held the reference is not changed; its number simply no longer leads to a live
// list.
void CmdClearList(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    // The presence of a second argument is what counts, not its value. It must be noted before the
    // free, which is what acts on the list.
    if (frame->argumentCount >= 2)
        list->keepSubLists = 0;
    HListFreeLanguageList(list);
}

void CmdCopyList(CommandFrame* frame)
{
    HListRecord* source = RequireList(frame, 1);
    if (source == nullptr) {
        SetResultLong(frame, 0);
        return;
    }
    // The copy takes the source's text limit rather than the default one, so that its texts need
    // no further cutting.
    HListRecord* copy = HListNewLanguageList(source->maxTextLength);
    if (copy != nullptr)
        HListCopy(source, copy);
    SetResultLong(frame, copy != nullptr ? copy->reference : 0);
}

// --- items ---

void CmdGetListItem(CommandFrame* frame)
{
    // Unlike most handlers this one raises no error for a dead list, and the variables passed keep
    // their values.
    HListRecord* list = ListOfArgument(frame, 1);
    if (list == nullptr)
        return;
    HListUpdateIfDirty(list);
    int32_t position = 0;
    if (IsStarArgument(frame, 2))
        // Selecting several, the selected row counts only while some row
        // is marked.
        position = list->multiSelectionAllowed && list->multiSelecting && HListFirstMarkedPosition(list) == 0
            ? 0
            : list->selected;
    else
        position = GetArgLong(frame, 2);
    // A position that leads to no item is not an error: the reference becomes 0 and the text
    // empty.
    HListItem* item = HListGetItemAt(list, position);
    SetVarArgLong(frame, 3, item != nullptr ? item->reference : 0);
    // The outputs after the reference are optional and written in order. The first failed
    // assignment ends the command, so later variables keep what they held.
    if (LastLanguageError != 0 || frame->argumentCount < 4)
        return;
    // A Pascal string of length 0, for the case without an item.
    unsigned char empty[1] = {0};
    SetVarArgString(frame, 4, item != nullptr ? item->text : empty);
    if (LastLanguageError != 0 || frame->argumentCount < 5)
        return;
    HListRef subReference = 0;
    if (item != nullptr) {
        // The item stores its sub-list as a reference, which may have died since; the registry
        // then gives null and the chain of children is tried instead.
        HListRecord* sub = item->subList != 0 ? HListFromRef(item->subList) : nullptr;
        if (sub == nullptr && HListChildren(item) != nullptr) {
            // The chain gets a record of its own, which the language can
            // then address like any list.
            sub = HListNewLanguageList(list->maxTextLength);
            if (sub != nullptr) {
                // No items are copied: the new record points at the item's own children, so
                // changes made through it are changes to this branch.
                sub->firstItem = HListChildren(item);
                sub->lastItem = HListLastItem(sub);
                // Remembered in the item, so that the next call finds this record instead of
                // making a second one for the same chain.
                item->subList = sub->reference;
                list->dirty = 1;
            }
        }
        subReference = sub != nullptr ? sub->reference : 0;
    }
    SetVarArgLong(frame, 5, subReference);
    if (LastLanguageError != 0 || frame->argumentCount < 6)
        return;
    SetVarArgBool(frame, 6, HListIsExpanded(item, list));
}

// Arguments: list, item (* or a reference), new text, new reference, then optionally a sub-list
// and its expanded flag.
void CmdSetListItem(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    HListItem* item = ItemOfArgument(frame, list, 2);
    if (item == nullptr)
        return;
    unsigned char text[256];
    GetArgPString(frame, 3, text);
    HListSetItemText(list, item, text);
    item->reference = GetArgLong(frame, 4);
    if (frame->argumentCount >= 5) {
        list->dirty = 1;
        const int32_t subReference = GetArgLong(frame, 5);
        // 0 takes the sub-list away and collapses the item. -1 leaves the sub-list and its
        // expanded state alone, even when a flag follows. Any other number is tried as a list to
        // attach.
        if (subReference == 0) {
            HListAttachSubList(list, item, nullptr);
            HListSetExpanded(item, list, 0);
        } else if (subReference != -1) {
            AttachSubListArgument(frame, list, item, 5);
        }
    }
    list->dirty = 1;
}

void CmdDeleteFromList(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    // The rows are brought up to date before the removal, while the item is still part of the
    // list.
    HListUpdateIfDirty(list);
    // A third argument of whatever value asks for the sub-lists to be disposed of along with the
    // item. An unknown item removes nothing.
    if (HListItem* item = ItemOfArgument(frame, list, 2))
        HListRemoveItem(list, item, /*disposeSubLists=*/frame->argumentCount >= 3);
    list->dirty = 1;
}

void CmdSetListItemProperties(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    HListItem* item = ItemOfArgument(frame, list, 2);
    if (item == nullptr)
        return;
    item->enterable = GetArgBoolean(frame, 3) ? 1 : 0;
    // Style is one byte, so higher bits are dropped: 257 is stored as 1.
    item->style = uint8_t(GetArgLong(frame, 4) & 0xFF);
    item->icon = GetArgLong(frame, 5);
    int32_t colour = 0;
    // Without a sixth argument the item keeps its colour; a 0 that is given is passed on as a
    // colour.
    if (GetOptionalArgLong(frame, 6, &colour))
        HListSetItemColour(item, list, colour);
}

// Reads back what CmdSetListItemProperties sets, in the same argument order. Each optional
// variable is written if it was passed and no earlier assignment failed.
void CmdGetListItemProperties(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    HListItem* item = ItemOfArgument(frame, list, 2);
    if (item == nullptr)
        return;
    SetVarArgBool(frame, 3, item->enterable);
    if (LastLanguageError == 0 && frame->argumentCount >= 4)
        SetVarArgLong(frame, 4, item->style);
    if (LastLanguageError == 0 && frame->argumentCount >= 5)
        SetVarArgLong(frame, 5, item->icon);
    if (LastLanguageError == 0 && frame->argumentCount >= 6)
        SetVarArgLong(frame, 6, HListGetItemColour(item, list));
}

void CmdListItemParent(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr) {
        SetResultLong(frame, 0);
        return;
    }
    HListUpdateIfDirty(list);
    HListItem* item = ItemOfArgument(frame, list, 2);
    // A result of 0 stands both for an item that was not found and for one without a parent.
    const HListItem* parent = item != nullptr ? HListParentOf(list, item) : nullptr;
    SetResultLong(frame, parent != nullptr ? parent->reference : 0);
}

// --- list properties ---

void CmdSetListProperties(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    // 1 and 2 choose the appearance and 0 keeps it. Any value but 0 also records that the
    // appearance was set explicitly.
    const int32_t appearance = GetArgLong(frame, 2);
    if (appearance == 1)
        list->windowsAppearance = 1;
    else if (appearance == 2)
        list->windowsAppearance = 0;
    if (appearance != 0)
        list->appearanceSet = 1;
    int32_t value = 0;
    // Leaving the argument out resets the glyph to the default of the appearance, which is why the
    // appearance is settled first. A 0 keeps the present glyph.
    if (!GetOptionalArgLong(frame, 3, &value))
        list->nodeGlyph = list->windowsAppearance ? kHListGlyphWindows : kHListGlyphClassic;
    else if (value != 0)
        list->nodeGlyph = value;
    if (GetOptionalArgLong(frame, 4, &value)) {
        // Compared before the store, so that passing the current height again does not count as a
        // change.
        if (value != list->lineHeight)
            list->lineHeightChanged = 1;
        list->lineHeight = int16_t(value);
    }
    // The argument has the opposite sense of the field: true switches expanding by double click
    // off. CmdGetListProperties turns it round again when reading.
    if (frame->argumentCount >= 5)
        list->doubleClickExpands = GetArgBoolean(frame, 5) ? 0 : 1;
    if (frame->argumentCount >= 6)
        list->multiSelectionAllowed = GetArgBoolean(frame, 6) ? 1 : 0;
    if (frame->argumentCount >= 7)
        list->editable = GetArgBoolean(frame, 7) ? 1 : 0;
}

void CmdGetListProperties(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    // Ordered as arguments 2 to 5, so argument n takes values[n - 2]: the line height, argument 4,
    // is values[2]. The appearance is given as the 1 or 2 that CmdSetListProperties takes.
    const int32_t values[] = {list->windowsAppearance ? 1 : 2, list->nodeGlyph, list->lineHeight,
        list->doubleClickExpands ? 0 : 1};
    for (int16_t n = 2; n <= 5 && n <= frame->argumentCount && LastLanguageError == 0; ++n)
        SetVarArgLong(frame, n, values[n - 2]);
    if (LastLanguageError == 0 && frame->argumentCount >= 6)
        SetVarArgBool(frame, 6, list->multiSelectionAllowed);
    if (LastLanguageError == 0 && frame->argumentCount >= 7)
        SetVarArgBool(frame, 7, list->editable);
}

void CmdIsAList(CommandFrame* frame)
{
    // Asks the registry directly instead of using RequireList, since a number that is no list is a
    // valid question here and must not raise error 68.
    SetResultBoolean(frame, IsHListRef(GetArgLong(frame, 1)));
}

void CmdRedrawList(CommandFrame* frame)
{
    // The argument must be a variable, not just a value, because it is written back at the end.
    int32_t reference = 0;
    if (!GetVarArgLong(frame, 1, &reference))
        return;
    HListRecord* list = HListFromRef(reference);
    if (list == nullptr) {
        RaiseCommandError(kErrNotAList);
        return;
    }
    HListUpdateIfDirty(list);
    // Marked after the refresh, so that the list still counts as changed for whoever uses it next.
    list->dirty = 1;
    // Assigning the variable its own value again makes every form object
    // bound to it redraw.
    SetVarArgLong(frame, 1, reference);
}

// --- stored lists ---

void CmdLoadList(CommandFrame* frame)
{
    unsigned char name[256];
    ListNameArgument(frame, 1, name);
    const int16_t id = ChoiceListIdByName(name);
    // No stored list has the name: the result is 0 and no error is raised.
    if (id == -1 || id == 0) {
        SetResultLong(frame, 0);
        return;
    }
    HListRecord* list = HListNewLanguageList(kLanguageListTextLength);
    if (list == nullptr) {
        SetResultLong(frame, 0);
        return;
    }
    // The stored list's editable setting is taken over too, which CmdListToArray does not ask for.
    const int16_t err = LoadChoiceListIntoHList(id, list, /*takeEditable=*/true);
    // A failed load is reported, yet the list is still returned. The method then holds a live
    // reference that it has to clear.
    if (err != 0)
        ReportRuntimeError(kMessageListLoadFailed, err);
    SetResultLong(frame, list->reference);
}

void CmdSaveList(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    unsigned char name[256];
    ListNameArgument(frame, 2, name);
    // The name decides between replacing and adding, so saving twice under one name replaces the
    // first list.
    const int16_t err = StoreNamedList(name, list);
    if (err != 0)
        ReportRuntimeError(kMessageListSaveFailed, err);
}

// Arguments: text array, list reference or choice list name, and optionally an array of
// references. The arrays are copied into vectors before the list is touched, so a bad argument
// leaves the list as it was. OK is 0 until the items are built.
void CmdArrayToList(CommandFrame* frame)
{
    SetOKStatus(0);
    const int32_t count = GetStringArrayArgCount(frame, 1);
    if (LastLanguageError != 0)
        return;
    // The count can be negative, for an argument that is no array, and must not reach the vector's
    // size.
    std::vector<std::array<unsigned char, 256>> texts(size_t(count > 0 ? count : 0));
    for (int32_t i = 1; i <= count; ++i)
        GetScratchArrayString(i, texts[size_t(i - 1)].data());
    // Released before the count is judged, so that the error return below leaves nothing in the
    // scratch cell.
    if (CurrentCommandProcess()->arraySharesVariable == 0)
        ClearValue(ScratchCell());
    else
        ResetCell(ScratchCell());
    if (count < 0) {
        RaiseCommandError(kErrArgNotAnArray);
        return;
    }
    std::vector<int32_t> references;
    const bool numbered = frame->argumentCount >= 3;
    if (numbered) {
        ValueCell numbers;
        ResetCell(&numbers);
        const int32_t last = GetNumericArrayArgCount(frame, 3, &numbers);
        for (int32_t i = 1; i <= last; ++i)
            references.push_back(GetNumericArrayElement(&numbers, i));
        if (CurrentCommandProcess()->arraySharesVariable == 0)
            ClearValue(&numbers);
        else
            ResetCell(&numbers);
        if (LastLanguageError != 0)
            return;
    }
    // A named choice list is built in a new list: what the stored list held
    // would be cleared at once, so it is not loaded first.
    const bool named = !IsListReferenceArgument(frame, 2);
    // Freed by its destructor on every way out of this function, including the early returns.
    TemporaryList temporary;
    HListRecord* list = named ? temporary.Get() : ListOfArgument(frame, 2);
    if (list == nullptr)
        return;
    // The array replaces the items of a given list; it is not added to them.
    HListClear(list);
    for (int32_t i = 1; i <= count; ++i) {
        list->lastItem = HListLastItem(list);
        HListItem* item = HListAppendItem(list, texts[size_t(i - 1)].data(), 0, 0, 0, 0, 0, 0, &list->firstItem,
            &list->lastItem);
        if (item == nullptr)
            break;
        // Without a reference array the items are numbered 1, 2, 3. With one that is shorter than
        // the texts the rest get 0: three texts and {10, 20} give 10, 20 and 0.
        item->reference = numbered ? (size_t(i) <= references.size() ? references[size_t(i - 1)] : 0) : i;
        // This field keeps just 16 bits, so a reference of 70000 reads 4464 here while
        // item->reference has the full number.
        item->kind = int16_t(item->reference);
        item->enterable = 1;
    }
    SetOKStatus(1);
    // A list given by reference was changed in place, so there is nothing to store.
    if (!named)
        return;
    unsigned char name[256];
    ListNameArgument(frame, 2, name);
    // A list that could not be stored did not become the choice list: OK
    // says so as well as the message.
    const int16_t err = StoreNamedList(name, list);
    if (err != 0) {
        ReportRuntimeError(kMessageListSaveFailed, err);
        SetOKStatus(0);
    }
}

// Arguments: list reference or choice list name, text array, and optionally an array for the
// references. The top-level items are added behind what the arrays already hold.
void CmdListToArray(CommandFrame* frame)
{
    TemporaryList temporary;
    HListRecord* list = nullptr;
    int16_t loadError = 0;
    if (IsListReferenceArgument(frame, 1)) {
        list = ListOfArgument(frame, 1);
        if (list == nullptr)
            return;
    } else {
        unsigned char name[256];
        ListNameArgument(frame, 1, name);
        list = temporary.Get();
        if (list == nullptr)
            return;
        const int16_t id = ChoiceListIdByName(name);
        // An unknown name counts as a failed load: the list stays empty, the arrays are written
        // back with what they held, and the error is reported at the end.
        loadError = id > 0 ? LoadChoiceListIntoHList(id, list, /*takeEditable=*/false) : int16_t(-192);
    }
    // The arrays keep what they hold; the items follow.
    const int32_t held = GetStringArrayArgCount(frame, 2);
    if (LastLanguageError != 0)
        return;
    std::vector<std::array<unsigned char, 256>> texts;
    for (int32_t i = 1; i <= held; ++i) {
        texts.emplace_back();
        GetScratchArrayString(i, texts.back().data());
    }
    // The held texts had to be copied out, because the same scratch cell builds the enlarged array
    // further down.
    if (CurrentCommandProcess()->arraySharesVariable == 0)
        ClearValue(ScratchCell());
    else
        ResetCell(ScratchCell());
    std::vector<int32_t> references;
    const bool numbered = frame->argumentCount >= 3;
    if (numbered) {
        ValueCell numbers;
        ResetCell(&numbers);
        const int32_t last = GetNumericArrayArgCount(frame, 3, &numbers);
        for (int32_t i = 1; i <= last; ++i)
            references.push_back(GetNumericArrayElement(&numbers, i));
        if (CurrentCommandProcess()->arraySharesVariable == 0)
            ClearValue(&numbers);
        else
            ResetCell(&numbers);
        if (LastLanguageError != 0)
            return;
    }
    // Follows next alone, so items in sub-lists are left out. With two held elements in each array
    // and three items, the items land in elements 3 to 5.
    for (const HListItem* item = list->firstItem; item != nullptr; item = item->next) {
        texts.emplace_back();
        // Copies the length byte and that many characters, so "abc" takes 4 bytes; 256 bytes hold
        // the longest text.
        std::memcpy(texts.back().data(), item->text, size_t(item->text[0]) + 1);
        references.push_back(item->reference);
    }
    PrepareStringArrayArg(frame, 2, int32_t(texts.size()));
    if (LastLanguageError != 0)
        return;
    for (size_t i = 0; i < texts.size(); ++i)
        SetScratchArrayString(int32_t(i + 1), texts[i].data());
    StoreScratchArrayToVarArg(frame, 2);
    if (LastLanguageError == 0 && numbered)
        NumbersToArrayArg(frame, 3, references);
    // Reported last, and just when nothing else failed, so that the arrays are already written
    // when the message appears.
    if (LastLanguageError == 0 && loadError != 0)
        ReportRuntimeError(kMessageListLoadFailed, loadError);
}

// --- counting, selecting, sorting ---

void CmdCountListItems(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr) {
        SetResultLong(frame, 0);
        return;
    }
    // With * the whole list is counted, which needs no refresh. The plain count is a stored number
    // of visible rows and is right just after the update below.
    if (frame->argumentCount >= 2 && IsStarArgument(frame, 2)) {
        SetResultLong(frame, HListCountAllItems(list));
        return;
    }
    HListUpdateIfDirty(list);
    SetResultLong(frame, list->visibleCount);
}

void CmdSelectListItems(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    HListUpdateIfDirty(list);
    // Kept because the selected flag sits on the item of the old row and has to be moved from
    // there.
    const int32_t old = list->selected;
    const int32_t position = GetArgLong(frame, 2);
    // The field has 16 bits; a plain cast would turn 40000 into -25536, while the clamp gives
    // 32767. A position outside the list is stored too, and CmdHListSelectedItems answers it with
    // 0.
    list->selected = int16_t(position < -32768 ? -32768 : (position > 32767 ? 32767 : position));
    HListMoveSelectedFlag(list, old, list->selected);
    if (frame->argumentCount >= 3 && list->multiSelectionAllowed) {
        std::vector<int32_t> positions;
        // Leaves before the marks are touched: the current row has moved by now, but a wrong kind
        // of array does not disturb the earlier marks.
        if (!ArgToLongArray(frame, 3, &positions))
            return;
        // Switching off and on again starts a new selection, so that old marks do not mix with the
        // positions given. Positions without an item are passed over.
        HListSetMultiSelecting(list, 0);
        HListSetMultiSelecting(list, 1);
        for (int32_t marked : positions)
            if (HListItem* item = HListGetItemAt(list, marked))
                item->marked = 1;
    } else if (list->multiSelectionAllowed) {
        HListSetMultiSelecting(list, 0);
    }
}

void CmdSelectListItemsByReference(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    HListUpdateIfDirty(list);
    HListItem* first = HListFindItem(list, GetArgLong(frame, 2), /*searchZero=*/false);
    // An unknown reference leaves the current item as it is; the array, if given, is still
    // handled.
    if (first != nullptr)
        HListSelectItem(list, first, 1, HListNoScrollAnchor());
    if (frame->argumentCount >= 3 && list->multiSelectionAllowed) {
        std::vector<int32_t> references;
        if (!ArgToLongArray(frame, 3, &references))
            return;
        HListSetMultiSelecting(list, 0);
        HListSetMultiSelecting(list, 1);
        std::vector<HListItem*> found;
        for (int32_t reference : references) {
            HListItem* item = HListFindItem(list, reference, /*searchZero=*/false);
            if (item == nullptr)
                continue;
            HListSelectItem(list, item, 1, HListNoScrollAnchor());
            // Marks are set in a second pass, once every item has been selected, because selecting
            // and switching the mode can disturb marks set earlier.
            found.push_back(item);
        }
        HListSetMultiSelecting(list, 1);
        for (HListItem* item : found)
            item->marked = 1;
    } else if (list->multiSelectionAllowed) {
        HListSetMultiSelecting(list, 0);
    }
}

// (list {; array} {; *}): the current item as the result, and the selected
// items into the array; by position, or by reference number with the
// asterisk (in either place).
void CmdHListSelectedItems(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    HListUpdateIfDirty(list);
    // A * in second place means that no array was passed, and the command just returns the current
    // item.
    const bool arrayGiven = frame->argumentCount >= 2 && !IsStarArgument(frame, 2);
    const bool byReference = (frame->argumentCount >= 2 && IsStarArgument(frame, 2))
        || (frame->argumentCount >= 3 && IsStarArgument(frame, 3));
    // Row 3 holding reference 50 gives 3, or 50 when the asterisk was passed.
    const auto valueAt = [&](int32_t position) {
        const HListItem* item = HListGetItemAt(list, position);
        return byReference && item != nullptr ? item->reference : position;
    };
    // The stored row may lie outside the list, so it is checked before it is used; outside it the
    // result is 0.
    const bool current = list->selected >= 1 && list->selected <= list->visibleCount;
    if (arrayGiven) {
        std::vector<int32_t> items;
        // Several rows can be selected: the marked visible ones are collected from top to bottom.
        // Otherwise the array gets the current row, or becomes empty when there is none.
        if (list->multiSelectionAllowed && list->multiSelecting) {
            for (int32_t i = 1; i <= list->visibleCount; ++i)
                if (HListGetItemAt(list, i)->marked)
                    items.push_back(valueAt(i));
        } else if (current) {
            items.push_back(valueAt(list->selected));
        }
        NumbersToArrayArg(frame, 2, items);
    }
    SetResultLong(frame, current ? valueAt(list->selected) : 0);
}

void CmdListItemPosition(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr) {
        SetResultLong(frame, 0);
        return;
    }
    HListUpdateIfDirty(list);
    // Unlike the other commands, 0 is searched for as a real reference here and does not mean the
    // last item appended.
    HListItem* item = HListFindItem(list, GetArgLong(frame, 2), /*searchZero=*/true);
    if (item == nullptr) {
        SetResultLong(frame, 0);
        return;
    }
    int32_t position = HListPositionOf(list, item);
    // The item exists but has no visible row, as under a collapsed parent. Selecting it brings it
    // into view, which gives it a row; that row is read before the earlier selection is put back.
    if (position == 0) {
        HListItem* previous = HListGetSelectedItem(list);
        HListSelectItem(list, item, 0, HListNoScrollAnchor());
        position = list->selected;
        if (previous != nullptr)
            HListSelectItem(list, previous, 0, HListNoScrollAnchor());
    }
    SetResultLong(frame, position);
}

void CmdSortList(CommandFrame* frame)
{
    HListRecord* list = RequireList(frame, 1);
    if (list == nullptr)
        return;
    int32_t marker = 0;
    // Descending order needs an explicit "less" operator; a missing argument or any other operator
    // sorts ascending.
    const bool ascending = !(OperatorArgument(frame, 2, &marker) && marker == kOpLess);
    HListSort(list, ascending);
}

// Ties each command number to its handler. A new command needs a row in this table as well as its
// function, or calls to its number will not reach it from here.
void RegisterHierListCommands()
{
    struct Entry {
        int16_t command;
        CommandHandler handler;
    };
    static const Entry kEntries[] = {
        {kCommandArrayToList, CmdArrayToList},
        {kCommandListToArray, CmdListToArray},
        {kCommandLoadList, CmdLoadList},
        {kCommandSaveList, CmdSaveList},
        {kCommandNewList, CmdNewList},
        {kCommandAppendToList, CmdAppendToList},
        {kCommandClearList, CmdClearList},
        {kCommandGetListItem, CmdGetListItem},
        {kCommandSelectedListItems, CmdHListSelectedItems},
        {kCommandCountListItems, CmdCountListItems},
        {kCommandSelectListItems, CmdSelectListItems},
        {kCommandRedrawList, CmdRedrawList},
        {kCommandSetListItem, CmdSetListItem},
        {kCommandSetListItemProperties, CmdSetListItemProperties},
        {kCommandSetListProperties, CmdSetListProperties},
        {kCommandSortList, CmdSortList},
        {kCommandIsAList, CmdIsAList},
        {kCommandDeleteFromList, CmdDeleteFromList},
        {kCommandInsertInList, CmdInsertInList},
        {kCommandCopyList, CmdCopyList},
        {kCommandListItemPosition, CmdListItemPosition},
        {kCommandSelectListItemsByReference, CmdSelectListItemsByReference},
        {kCommandGetListItemProperties, CmdGetListItemProperties},
        {kCommandGetListProperties, CmdGetListProperties},
        {kCommandListItemParent, CmdListItemParent},
    };
    for (const Entry& entry : kEntries)
        RegisterCommand(entry.command, entry.handler);
}

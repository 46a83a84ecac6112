// The commands about the running call's form.
#include "language/commands/FormContextCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/FormulaEditCommand.h"
#include "language/commands/PointerCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/VarRef.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs the commands that read or change the form a method works in. Every handler but CmdSelf
// finds the form through CallForm, puts its question to the delegate held in sDelegate and hands
// the answer back through the frame; CmdSelf starts from the process's current object instead.
// Without a form they do nothing or answer empty, zero or nil, except that a rejection raises an
// error. The page commands only leave a request with the delegate, so a later one in the same
// method counts from that request and not from the page on screen.
NullFormContextDelegate sNullDelegate;
// Never null: it starts at the null delegate and the setter takes a reference, so the handlers
// call through it unchecked.
FormContextDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("FormContextDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// The form of the running call, else the entry under way (null: none).
void* CallForm(const CommandFrame* frame)
{
    // The frame's own call comes first, then the process's current method. When both are null,
    // FormOf still gets a null context and may answer the entry under way.
    const MethodFrame* call = frame->callFrame != nullptr ? frame->callFrame : CurrentMethodFrame;
    return sDelegate->FormOf(call != nullptr ? call->formContext : nullptr);
}

// Asks for the page, kept within 1 and the form's count; nothing when it
// is the page shown already and no other page is asked for. With another
// page pending, asking for the page shown is asked too: the later request
// wins, so the form stays where the method last said.
void RequestPageWithin(void* form, int32_t page)
{
    // A count below 1 must leave here, because std::clamp needs its upper bound to be no less than
    // its lower one.
    const int32_t count = sDelegate->PageCount(form);
    if (count < 1)
        return;
    // With 4 pages, a request for 9 becomes 4 and one for -3 becomes 1.
    page = std::clamp(page, int32_t(1), count);
    if (page != sDelegate->CurrentPage(form) || sDelegate->RequestedPage(form) != 0)
        sDelegate->RequestPage(form, page);
}

// The page the next and previous pages count from: the one asked for,
// else the one shown.
int32_t BasePage(void* form)
{
    // Two Next page calls on page 1 of 5 ask for 2, then for 3: the second counts from the pending
    // 2, though page 1 is still shown.
    const int32_t requested = sDelegate->RequestedPage(form);
    return requested != 0 ? requested : sDelegate->CurrentPage(form);
}

} // namespace

// Only the address is kept, and the next command already goes to the new delegate.
void SetFormContextDelegate(FormContextDelegate& delegate)
{
    sDelegate = &delegate;
}

// From here on FormOf answers null, so the handlers take their paths without a form.
void ResetFormContextDelegate()
{
    sDelegate = &sNullDelegate;
}

void CmdRejectForm(CommandFrame* frame)
{
    void* form = CallForm(frame);
    // Table 0 and field 0 mean the whole record; they stay so when no argument is given or it is
    // not a field reference.
    int16_t table = 0;
    int16_t field = 0;
    FieldReference reference;
    if (frame->argumentCount >= 1 && FieldReferenceFromToken(ArgRecord(frame, 1), &reference)) {
        // A reference without a table takes the form's table. The form is tested first because
        // FormTable must not be asked about a null form.
        table = reference.table != 0 ? reference.table : (form != nullptr ? sDelegate->FormTable(form) : 0);
        field = reference.field;
    }
    // No form and a form that is not an entry end in the same error.
    if (form == nullptr || !sDelegate->Reject(form, table, field))
        RaiseCommandError(kErrNoEntryToReject);
}

void CmdGoToFormPage(CommandFrame* frame)
{
    if (void* form = CallForm(frame))
        RequestPageWithin(form, GetArgLong(frame, 1));
}

void CmdNextPage(CommandFrame* frame)
{
    void* form = CallForm(frame);
    // On the last page nothing is asked, and the pending page counts: with page 2 shown, 4
    // requested and 4 in all, the request for 4 stands as it is.
    if (form != nullptr && BasePage(form) < sDelegate->PageCount(form))
        RequestPageWithin(form, BasePage(form) + 1);
}

void CmdPreviousPage(CommandFrame* frame)
{
    void* form = CallForm(frame);
    if (form != nullptr && BasePage(form) > 1)
        RequestPageWithin(form, BasePage(form) - 1);
}

void CmdFirstPage(CommandFrame* frame)
{
    if (void* form = CallForm(frame))
        RequestPageWithin(form, 1);
}

void CmdLastPage(CommandFrame* frame)
{
    // A form that counts no pages passes 0 here, and RequestPageWithin then does nothing.
    if (void* form = CallForm(frame))
        RequestPageWithin(form, sDelegate->PageCount(form));
}

void CmdCurrentPage(CommandFrame* frame)
{
    void* form = CallForm(frame);
    // The page shown, not the one requested, so a page change asked for earlier in the same method
    // does not show in this answer yet.
    SetResultLong(frame, form != nullptr ? sDelegate->CurrentPage(form) : 0);
}

void CmdSetFormTimer(CommandFrame* frame)
{
    if (void* form = CallForm(frame))
        sDelegate->SetTimer(form, GetArgLong(frame, 1));   // -1: at every idle tick
}

void CmdSetFormCharacter(CommandFrame* frame)
{
    void* form = CallForm(frame);
    if (form == nullptr)
        return;
    OwnedHandle text(GetArgTextHandle(frame, 1));
    // The first byte may be read only when the block exists and holds at least one byte; otherwise
    // character 0 clears the setting.
    const bool empty = !text || TbGetHandleSize(text.Get()) == 0;
    sDelegate->SetFormCharacter(form, empty ? uint8_t(0) : uint8_t(**text.Get()));
}

void CmdFormCharacter(CommandFrame* frame)
{
    void* form = CallForm(frame);
    const uint8_t character = form != nullptr ? sDelegate->FormCharacter(form) : uint8_t(0);
    // A Pascal string: the length byte, then the character. Character 0 means no setting and gives
    // length 0, the empty text.
    unsigned char text[2] = {uint8_t(character != 0 ? 1 : 0), character};
    SetResultString(frame, text);
}

void CmdListFormRow(CommandFrame* frame)
{
    void* form = CallForm(frame);
    // The delegate counts rows from 0 and answers -1 for none: row 0 becomes 1, and -1 becomes 0.
    const int32_t row = form != nullptr ? sDelegate->ListFormRow(form) : -1;
    SetResultLong(frame, row >= 0 ? row + 1 : 0);
}

void CmdEditedText(CommandFrame* frame)
{
    void* form = CallForm(frame);
    std::string text;
    // The delegate may have written to the text before answering false, so it is emptied again.
    if (form == nullptr || !sDelegate->EditedText(form, &text))
        text.clear();
    // An empty text still gets a block, of size 0. The null result below is left for a failed
    // allocation.
    OwnedHandle block(TbNewHandle(int32_t(text.size())));
    if (!block) {
        SetResultTextHandle(frame, nullptr);
        return;
    }
    if (!text.empty())
        std::memcpy(*block.Get(), text.data(), text.size());
    SetResultTextHandle(frame, block.Get());
}

void CmdFormTablePointer(CommandFrame* frame)
{
    void* form = CallForm(frame);
    const int16_t table = form != nullptr ? sDelegate->FormTable(form) : int16_t(0);
    // Field 0 makes the pointer stand for the table itself. The nil pointer is a process variable
    // with no name and element -1.
    if (table > 0)
        SetResultFieldPointer(frame, table, 0);
    else
        SetResultVariablePointer(frame, kArgProcessVariable, nullptr, -1);
}

void CmdFocusedObjectPointer(CommandFrame* frame)
{
    void* form = CallForm(frame);
    FocusedSource source;
    // The source may be read only after FocusedObject answered true, so both failures are dealt
    // with first.
    if (form == nullptr || !sDelegate->FocusedObject(form, &source))
        SetResultVariablePointer(frame, kArgProcessVariable, nullptr, -1);
    else if (source.isField)
        SetResultFieldPointer(frame, source.table, source.field);
    else
        SetResultVariablePointer(frame, source.variableKind, source.name, source.element);
}

namespace {

// A pointer cell to what an object shows: a field, a variable, or nil.
void MakeObjectPointer(const FormObjectEntry& object, ValueCell* cell)
{
    // Writes the target's bytes by hand for a variable: its kind, the variable's kind, the name
    // and the element. An object that shows nothing gets the same nil form as
    // CmdFocusedObjectPointer: a process variable with element -1.
    PointerRecord target;
    if (object.hasSource && object.source.isField) {
        target = FieldTarget(object.source.table, object.source.field);
    } else if (object.hasSource) {
        target.bytes[kTargetKindOffset] = 1;
        target.bytes[kTargetVariableKindOffset] = object.source.variableKind;
        // The length byte travels with the characters, so a name of 3 characters copies 4 bytes.
        std::memcpy(target.bytes + kTargetNameOffset, object.source.name, size_t(object.source.name[0]) + 1);
        std::memcpy(target.bytes + kTargetIndexOffset, &object.source.element, sizeof object.source.element);
    } else {
        target.bytes[kTargetKindOffset] = 1;
        target.bytes[kTargetVariableKindOffset] = kArgProcessVariable;
        const int32_t none = -1;
        std::memcpy(target.bytes + kTargetIndexOffset, &none, sizeof none);
    }
    MakePointerCell(target, cell);
}

// Makes an array of the kind with one element per object and stores it in
// variable argument n; false when refused.
template <typename Fill>
bool StoreObjectArray(CommandFrame* frame, int16_t n, uint8_t kind, const std::vector<FormObjectEntry>& objects,
    Fill fill)
{
    // The array is filled in a local cell and written to the variable only when complete, so a
    // failed element leaves the caller's variable as it was.
    ValueCell array;
    ResetCell(&array);
    if (!DeclareArrayVariable(&array, kind, int32_t(objects.size()), /*silent=*/false, 0, /*force=*/true))
        return false;
    for (size_t i = 0; i < objects.size(); ++i) {
        ValueCell value;
        ResetCell(&value);
        fill(objects[i], &value);
        // Elements count from 1 here, objects from 0. The temporary value is cleared whether or
        // not it was stored.
        const bool stored = StoreArrayElement(&array, int32_t(i + 1), &value);
        ClearValue(&value);
        if (!stored) {
            ClearValue(&array);
            return false;
        }
    }
    WriteVarArgCell(frame, n, &array);
    // WriteVarArgCell's answer is not looked at here; a refusal shows through the language error,
    // and so does one already pending.
    return LastLanguageError == 0;
}

} // namespace

void CmdFormObjects(CommandFrame* frame)
{
    void* form = CallForm(frame);
    if (form == nullptr)
        return;
    std::vector<FormObjectEntry> objects;
    sDelegate->FormObjects(form, IsArgOmitted(frame, 4), &objects);
    // Cleared first, so a refusal part way leaves OK at 0. Without a form this line is not reached
    // and OK keeps its value.
    SetOKStatus(0);
    // The arrays are stored in order and the first refusal stops the rest; those already written
    // stay. A form with no objects gives three arrays of size 0 and OK 1.
    const bool stored = StoreObjectArray(frame, 1, kCellTextArray, objects,
                            [](const FormObjectEntry& object, ValueCell* value) {
                                unsigned char name[256];
                                // One length byte holds at most 255, so a longer name is cut.
                                name[0] = uint8_t(std::min<size_t>(object.name.size(), 255));
                                std::memcpy(name + 1, object.name.data(), name[0]);
                                PStringToTextValue(name, value);
                            })
        && StoreObjectArray(frame, 2, kCellPointerArray, objects, MakeObjectPointer)
        && StoreObjectArray(frame, 3, kCellLongintArray, objects, [](const FormObjectEntry& object, ValueCell* value) {
               SetCellType(value, kCellLongint);
               SetCellLong(value, kCellValueOffset, object.page);
           });
    if (stored)
        SetOKStatus(1);
}

void CmdSelf(CommandFrame* frame)
{
    // Goes by the process's current object and not by CallForm, and its nil answer is a field
    // pointer with table and field 0, unlike the variable form used for the focused object.
    const ProcessLanguageState* state = CurrentProcessState();
    FocusedSource source;
    if (state == nullptr || state->currentObject == nullptr || !sDelegate->SelfSource(state->currentObject, &source))
        SetResultFieldPointer(frame, 0, 0);
    else if (source.isField)
        SetResultFieldPointer(frame, source.table, source.field);
    else
        SetResultVariablePointer(frame, source.variableKind, source.name, source.element);
}

// A form that is not a list answers 0 even if it has a table, so callers can take 0 as no list.
int16_t CurrentListFormTable(const CommandFrame* frame)
{
    void* form = CallForm(frame);
    return form != nullptr && sDelegate->IsListForm(form) ? sDelegate->FormTable(form) : int16_t(0);
}

void RegisterFormContextCommands()
{
    struct Entry {
        int16_t command;
        CommandHandler handler;
    };
    static constexpr Entry kEntries[] = {
        {kCommandRejectEntry, CmdRejectForm},
        {kCommandGoToPage, CmdGoToFormPage},
        {kCommandNextPage, CmdNextPage},
        {kCommandPreviousPage, CmdPreviousPage},
        {kCommandFirstPage, CmdFirstPage},
        {kCommandLastPage, CmdLastPage},
        {kCommandCurrentPage, CmdCurrentPage},
        {kCommandFocusedObject, CmdFocusedObjectPointer},
        {kCommandSetFormCharacter, CmdSetFormCharacter},
        {kCommandFormCharacter, CmdFormCharacter},
        {kCommandFormTablePointer, CmdFormTablePointer},
        {kCommandSetFormTimer, CmdSetFormTimer},
        {kCommandEditedText, CmdEditedText},
        {kCommandListFormRow, CmdListFormRow},
        {kCommandFormObjects, CmdFormObjects},
        {kCommandSelf, CmdSelf},
    };
    for (const Entry& entry : kEntries)
        RegisterCommand(entry.command, entry.handler);
    // The formula editing command has its own registration and is added along with this table.
    RegisterFormulaEditCommand();
}

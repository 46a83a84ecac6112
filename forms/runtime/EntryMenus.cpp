// The menus of an input form: the commands chosen while it runs and the
// states of the standard actions it gives the menus.
#include "forms/runtime/EntryMenus.h"

#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/FormDropDownList.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/TextEditKeys.h"
#include "process/ProcessLanguageState.h"
#include "forms/appearance/VIObj.h"
#include "framework/ui/VKeySwitch.h"
#include "language/runtime/MethodExecution.h"
#include "forms/runtime/FormPluginArea.h"

#include "forms/runtime/FormObjectOperations.h"

#include "forms/runtime/InputContext.h"
#include "forms/runtime/Subform.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"

#include "language/runtime/CodeStructureHooks.h"

#include "db/TableState.h"

#include "protocol/FieldTypes.h"

#include "structure/FormObjects.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"
#include "framework/core/VClipScrap.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindows.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindowTracking.h"

#include <cstring>

namespace entry_menus {

NullEntryMenuDelegate sNullMenus;
EntryMenuDelegate* sMenus = &sNullMenus;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kEntryMenusSlotListed = (RegisterDelegateSlot("EntryMenuDelegate",
    [](const void*) { return sMenus != &sNullMenus; }, nullptr), true);

// The items of the User environment's Edit menu and their actions.
struct EditItem {
    int16_t item;
    int16_t action;
};
constexpr EditItem kUserEditItems[] = {
    {1, kActionUndo}, {2, kActionRedo}, {4, kActionCut}, {5, kActionCopy}, {6, kActionPaste},
    {7, kActionClear}, {8, kActionSelectAll}, {10, kActionShowClipboard},
};
// The Design Edit menu's items that stand for the User environment's.
constexpr EditItem kDesignToUser[] = {{1, 1}, {2, 2}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {13, 10}};

int16_t UserEditAction(int16_t item)
{
    for (const EditItem& e : kUserEditItems)
        if (e.item == item)
            return e.action;
    return 0;
}

bool IsEditAction(int16_t action)
{
    return (action >= kActionUndo && action <= kActionSelectAll) || action == kActionRedo;
}

int16_t BlockWord(const FormObject& o, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > o.block.size())
        return 0;
    int16_t v = 0;
    std::memcpy(&v, o.block.data() + offset, 2);
    return v;
}

} // namespace entry_menus

void SetEntryMenuDelegate(EntryMenuDelegate& delegate)
{
    entry_menus::sMenus = &delegate;
}

void ResetEntryMenuDelegate()
{
    entry_menus::sMenus = &entry_menus::sNullMenus;
}

EntryMenuDelegate& CurrentEntryMenuDelegate()
{
    return *entry_menus::sMenus;
}

int16_t EditMenuItemAction(int16_t menu, int16_t item)
{
    switch (menu) {
    case kEntryUserEditMenu:
        return entry_menus::UserEditAction(item);
    case kEntryDesignEditMenu:
        for (const entry_menus::EditItem& e : entry_menus::kDesignToUser)
            if (e.item == item)
                return entry_menus::UserEditAction(e.action);
        return 0;
    case kEntryApplicationEditMenu:
    case kEntryEditorEditMenuOther:
        // The same item numbers as the User environment's menu.
        return entry_menus::UserEditAction(item);
    default:
        return 0;
    }
}

void InstallFormMenuBar(int16_t bar, WindowPtr window, FormMenuBarState* state)
{
    if (bar == 0 || state->bar != 0 || window == nullptr || window != TbFrontWindow())
        return;
    EntryMenuDelegate& menus = CurrentEntryMenuDelegate();
    state->replaced = menus.InstallMenuBar(bar);
    menus.AcquireMenuBar(bar);
    state->bar = bar;
}

void RemoveFormMenuBar(FormMenuBarState* state)
{
    if (state->bar == 0)
        return;
    EntryMenuDelegate& menus = CurrentEntryMenuDelegate();
    menus.ReleaseMenuBar(state->bar);
    menus.RemoveMenuBarMenus(state->bar, state->replaced);
    *state = {};
}

// --- the input context's menus ---

bool saisierec::HandleMenuEvent(const TbEventRecord& event)
{
    // The menus show the states of now when they open.
    uint8_t states[kEntryActionStateCount];
    ComputeActionStates(states);
    EntryMenuDelegate& menus = CurrentEntryMenuDelegate();
    menus.ApplyActionStatesToMenus(states);
    // A plug-in area with the focus enables the edit items itself.
    if (VFormObject_Plugin* area = PluginAreaOf(GetCurrentObject()))
        area->GetEditMenuState(kEntryApplicationEditMenu);
    const int32_t command = menus.MenuCommandForEvent(event);
    if (command == 0)
        return (event.modifiers & kTbCommandKeyModifier) != 0 || event.what == kTbMouseDownEvent;
    (void)HandleMenuCommand(command);   // a command the form does not take does nothing
    return true;
}

bool saisierec::HandleMenuCommand(int32_t command)
{
    const int16_t menu = int16_t(uint32_t(command) >> 16);
    if (menu == 0)
        return false;
    if (menu == kEntryUserEditMenu || menu == kEntryDesignEditMenu || menu == kEntryApplicationEditMenu
        || menu == kEntryEditorEditMenu) {
        (void)HandleEditMenuCommand(command);   // a command the form does not take does nothing
        return true;
    }
    EntryMenuDelegate& menus = CurrentEntryMenuDelegate();
    bool hasMethod = false;
    const int16_t action = menus.ItemAction(command, &hasMethod);
    // The methods the choice runs see only the fields assigned from now on.
    ClearModificationMarks();
    if (action < 0) {
        // The program's own commands (Quit, the Windows menu ...).
        menus.PerformCommand(command);
        return true;
    }
    if (!hasMethod && (entry_menus::IsEditAction(action) || action == kActionShowClipboard)) {
        // An item of the application that carries an edit action does it on
        // the current object, then the form hears of the choice.
        (void)PerformMenuAction(action);
        if (!EndRequested())
            // A notice: the method's answer stops nothing here.
            (void)Executor().ExecuteFormEvent(kFormEventMenuSelected, 0, nullptr, nullptr, true);
        return true;
    }
    if (!hasMethod && action >= kActionCancel && action <= kActionLastPage) {
        // The record's actions (cancel, accept, the record loop, delete)
        // and the page moves: the form does them, then hears of the choice;
        // a refused one (a mandatory value missing, no page to go to)
        // leaves the entry as it was.
        if (PerformStandardAction(action))
            // A notice: the method's answer stops nothing here.
            (void)Executor().ExecuteFormEvent(kFormEventMenuSelected, 0, nullptr, nullptr, true);
        return true;
    }
    if (!hasMethod
        && (action == kActionModifySubrecord || action == kActionDeleteSubrecord || action == kActionAddSubrecord
            || action == kActionAddInOwnForm || action == kActionAddInList)) {
        // The subform actions: the form hears of the choice first, then the
        // current subform acts.
        (void)Executor().ExecuteFormEvent(kFormEventMenuSelected, 0, nullptr, nullptr, true);
        if (!EndRequested())
            (void)PerformStandardAction(action);   // nothing to act on does nothing
        return true;
    }
    // The item's method (or its other action) first, then the form hears.
    menus.PerformCommand(command);
    if (!EndRequested())
        // A notice: the method's answer stops nothing here.
        (void)Executor().ExecuteFormEvent(kFormEventMenuSelected, 0, nullptr, nullptr, true);
    return true;
}

bool saisierec::PerformMenuAction(int16_t action)
{
    if (action == kActionShowClipboard) {
        CurrentEntryMenuDelegate().ShowClipboard();
        return true;
    }
    return PerformStandardAction(action);
}

bool saisierec::HandleEditMenuCommand(int32_t command)
{
    const int16_t action = EditMenuItemAction(int16_t(uint32_t(command) >> 16), int16_t(command & 0xFFFF));
    if (action == 0)
        return false;
    return PerformMenuAction(action);
}

void saisierec::ComputeActionStates(uint8_t* states) const
{
    // Accept and cancel (1, 2) stay as they are while a list's row is typed
    // into: either ends the row's typing first (EndListRowEditing), so both
    // can run. The edit items are computed whether or not the form's window
    // is active: the states are asked by the form's own menu event only,
    // which comes to the form in front.
    std::memset(states, kEntryActionStateLeave, size_t(kEntryActionStateCount));
    for (int16_t action = kActionUndo; action <= kActionSelectAll; ++action)
        states[action] = 0;
    states[kActionRedo] = 0;
    states[kActionShowClipboard] = 1;
    // The page moves: enabled while there is a page to go to.
    for (int16_t action = kActionNextPage; action <= kActionLastPage; ++action)
        states[action] = PageOfAction(action) > 0 ? 1 : 0;
    // The record moves and the deletion: a record of the table's selection
    // (a subrecord's entry and a dialog leave them alone).
    if (!fDialog && SubtableField() == 0) {
        const TableState* state = GetTableState(TableNumber());
        const bool none = fNewRecord || state == nullptr || state->selectionPosition < 0;
        const int32_t at = none ? 0 : state->selectionPosition;
        const uint8_t after = !none && at + 1 < state->selectionSize ? 1 : 0;
        const uint8_t before = !none && at > 0 ? 1 : 0;
        states[kActionAcceptNext] = after;
        states[kActionAcceptLast] = after;
        states[kActionAcceptPrevious] = before;
        states[kActionAcceptFirst] = before;
        states[kActionDeleteRecord] = !fNewRecord && ModificationAllowed() ? 1 : 0;
    }
    // The subform actions act on the current subform's list.
    if (const sousrec* list = const_cast<saisierec*>(this)->GetCurrentSubformContext(); list != nullptr) {
        const bool modifiable = ModificationAllowed();
        const bool highlighted = !list->IsHighlightEmpty();
        states[kActionAddSubrecord] = modifiable ? 1 : 0;
        states[kActionAddInOwnForm] = modifiable ? 1 : 0;
        states[kActionAddInList] = modifiable ? 1 : 0;
        states[kActionModifySubrecord] = modifiable && highlighted ? 1 : 0;
        states[kActionDeleteSubrecord] = modifiable && highlighted ? 1 : 0;
    }
    // A plug-in area with the focus: its plug-in sets the edit items.
    if (PluginAreaOf(GetCurrentObject()) != nullptr) {
        for (int16_t action = kActionUndo; action <= kActionSelectAll; ++action)
            states[action] = kEntryActionStateLeave;
        states[kActionRedo] = kEntryActionStateLeave;
        return;
    }
    VFrameTextEdit* edit = GetCurrentEditFrame();
    // Without a current object, the current subform's cell typed into, or
    // its rows for Clear.
    if (edit == nullptr && fCurrent == nullptr && fCurrentSubform != nullptr) {
        edit = fCurrentSubform->CellEditor();
        if (edit == nullptr)
            states[kActionClear] = ModificationAllowed() && fCurrentSubform->CanClearRows() ? 1 : 0;
    }
    if (edit == nullptr)
        return;   // nothing to edit: the edit items are disabled
    int32_t start = 0, end = 0;
    edit->GetSelection(&start, &end);
    const bool selection = start != end;
    const bool modifiable = ModificationAllowed();
    // A read-only record lets its text be copied and selected, no more.
    states[kActionUndo] = modifiable && edit->CanUndo() ? 1 : 0;
    states[kActionRedo] = modifiable && edit->CanRedo() ? 1 : 0;
    states[kActionCut] = modifiable && selection ? 1 : 0;
    states[kActionCopy] = selection ? 1 : 0;
    states[kActionPaste] = modifiable && gClipScrap != nullptr && gClipScrap->HasFlavor(kClipKindText) ? 1 : 0;
    states[kActionClear] = modifiable ? 1 : 0;
    states[kActionSelectAll] = 1;
}

bool saisierec::ApplyActionStatesToButtons()
{
    uint8_t states[kEntryActionStateCount];
    ComputeActionStates(states);
    bool changed = false;
    for (FormObject* entry = NextObjectEntry(nullptr, false); entry != nullptr; entry = NextObjectEntry(entry, false)) {
        if (!IsButton(entry))
            continue;
        const int16_t action = GetStandardAction(entry);
        if (action <= 0 || action >= kEntryActionStateCount || states[action] == kEntryActionStateLeave)
            continue;
        VFormObject* object = ObjectOf(entry);
        const bool disable = states[action] == 0;
        if (object == nullptr || object->GetBoundValue() == disable)
            continue;
        // A button without a variable to carry the mark stays as it is.
        if (!SetObjectVariableMarker(*object, disable))
            continue;
        object->Invalidate(/*force=*/false);
        changed = true;
    }
    return changed;
}

bool saisierec::CurrentTakesReturn() const
{
    VFormObject* object = GetCurrentObject();
    VFrameTextEdit* edit = GetCurrentEditFrame();
    if (object == nullptr || edit == nullptr)
        return false;
    return ObjectTakesReturn(object, edit->GetLineHeight());
}

bool saisierec::ObjectTakesReturn(const VFormObject* object, int32_t lineHeight) const
{
    const FormObject& o = *object->Description();
    // An edit at least one line and a half high runs over several lines.
    const Rect rect = object->GetRect();
    if (lineHeight <= 0)
        lineHeight = kTextEditLineHeight;
    if (int32_t(rect.bottom - rect.top) * 2 < lineHeight * 3)
        return false;
    if (o.kind == FormObjectKind::kActive)
        return true;
    if (o.kind != FormObjectKind::kField)
        return false;
    // A field only when it is a text field.
    const uint8_t tableIndex = o.block.size() > size_t(kFieldObjectTable) ? o.block[size_t(kFieldObjectTable)] : 0;
    const int16_t table = tableIndex == 0 ? TableNumber() : int16_t(tableIndex);
    const int16_t field = entry_menus::BlockWord(o, kFieldObjectNumber);
    Handle definition = StructureTableDefinition(table);
    return definition != nullptr && field >= 1 && field <= StructureFieldCount(definition)
        && StructureFieldType(definition, field) == kFieldText;
}

int32_t VFormObject::SendEvent(saisierec& entry, uint8_t event)
{
    return entry.Executor().ExecuteFormEvent(event, 0, this, nullptr, /*notify=*/true);
}

int32_t saisierec::ExecuteObjectEvent(VFormObject* object, uint8_t event)
{
    fRejected = false;
    const int32_t answer = object->SendEvent(*this, event);
    if (fEndRequested && !fCancelRequested) {
        if (fRejected) {
            ResumeAfterRejection();
        } else if (CheckMandatoryFields()) {
            fEndRequested = false;
            fPostAction = 0;
            if (fCurrent == nullptr)
                (void)GiveFocus(NextEnterableEntry(nullptr, true));   // a view that refuses the focus leaves it where it is
        }
    }
    return answer;
}

void saisierec::RunClick(VFormObject* object, uint8_t event)
{
    if (object == nullptr || object->Description() == nullptr
        || object->Description()->kind != FormObjectKind::kActive)
        return;
    const int16_t action = IsButton(object->Description()) ? GetStandardAction(object->Description()) : 0;
    // What the click's methods assign is all they see marked.
    if (event == kFormEventClick || event == kFormEventDoubleClick)
        ClearModificationMarks();
    const auto method = [this, object, event] {
        // The answer stops nothing more here.
        (void)ExecuteObjectEvent(object, event);
    };
    if (action == 0) {
        method();
    } else if (MethodRunsBeforeAction(action)) {
        method();
        (void)PerformStandardAction(action);   // taken or not, the method has run
    } else if (PerformStandardAction(action)) {
        method();
    }
}

namespace {

// The keys that only move the caret: Home, End, the page keys and the
// arrows.
bool OnlyMovesCaret(uint8_t character)
{
    return character == 1 || character == 4 || character == 11 || character == 12
        || (character >= 28 && character <= 31);
}

} // namespace

void saisierec::TypeKey(uint8_t character, uint16_t modifiers)
{
    VFormObject* object = GetCurrentObject();
    if (object == nullptr || fEditor == nullptr)
        return;
    // A notice: the method's answer stops nothing here.
    (void)object->SendEvent(*this, kFormEventBeforeKeystroke);
    // The method may have moved the focus or ended the entry meanwhile.
    if (GetCurrentObject() != object || fEditor == nullptr)
        return;
    // The method hears the key but cannot replace it: the language has no
    // command that reads or rewrites the key being typed, so the key goes
    // in as typed. Every key carries its own character here (no key types
    // without one), so there is no character that only marks the text
    // changed.
    const VKeySwitch key = TextEditKeyOfToolboxKey(character, modifiers, /*returnIsKey=*/true);
    // A filter whose last place was just filled (or that has no place to
    // the caret's right) asks for the entry to end there.
    bool complete = false;
    if (const VFormObject_Control* control = EditingControl(); control != nullptr && control->GetRichEditor() == nullptr)
        complete = fEditor->DoKey(key) == kFilterNoPositionRight;
    else
        KeyToEditor(key);   // a refused key changes nothing
    SyncTypedText();
    InvalidateCurrent();
    // A notice: the method's answer stops nothing here.
    (void)object->SendEvent(*this, kFormEventAfterKeystroke);
    if (GetCurrentObject() != object)
        return;
    if (!OnlyMovesCaret(character)) {
        // The process's self object is the edited one meanwhile and comes
        // back after.
        ProcessLanguageState* state = CurrentProcessState();
        void* savedSelf = state != nullptr ? state->currentObject : nullptr;
        // A notice: the method's answer stops nothing here.
        (void)object->SendEvent(*this, kFormEventAfterEdit);
        if ((state = CurrentProcessState()) != nullptr)
            state->currentObject = savedSelf;
    }
    // The entry is complete: it is validated and the focus goes on to the
    // next object, as by Tab.
    if (complete && GetCurrentObject() == object)
        MoveFocusByTab(/*backwards=*/false);
}

bool saisierec::StepComboByKey(uint8_t character)
{
    VFormObject* object = GetCurrentObject();
    if (object == nullptr || !StepByKey(*object, character, kKindComboBox))
        return false;
    // The element chosen (the array holds it already) is the text typed
    // now.
    LoadTypedText(object);
    InvalidateCurrent();
    // Notices: the method's answers stop nothing here.
    (void)object->SendEvent(*this, kFormEventBeforeKeystroke);
    (void)object->SendEvent(*this, kFormEventAfterEdit);
    return true;
}

bool saisierec::PressShortcutObject(const TbEventRecord& event)
{
    VFormObject* object = FindShortcutObject(*this, event, /*defaultButton=*/false);
    if (object == nullptr)
        return false;
    if (object->IsHidden())
        return true;
    const ControlPress press = PressControlByKey(*this, *object);
    if (press.click)
        RunClick(object, kFormEventClick);
    return true;
}

void saisierec::TrackMouseOver()
{
    WindowPtr window = HostWindow();
    if (window == nullptr)
        return;
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowManagerPort());
    Point mouse{};
    TbGetMouse(&mouse);
    WindowPtr under = nullptr;
    const bool over = TbFindWindow(mouse, &under) == kTbInContent && under == window;
    TbSetPort(TbGetWindowPort(window));
    Point local = mouse;
    TbGlobalToLocal(&local);
    TbSetPort(saved);
    const uint16_t modifiers = TbCurrentModifiers();
    VFormObject* hovered = over ? FindObjectAt(local, /*activeOnly=*/false) : nullptr;
    const bool moved = over != fMouseOverWindow || local.h != fHoverMouse.h || local.v != fHoverMouse.v
        || modifiers != fHoverModifiers;
    // The pointer's shape follows what it is over in the form, and is the
    // arrow again as it leaves the form's window.
    if (moved && (over || fMouseOverWindow)) {
        if (const VFormObject_Control* control = ControlOf(static_cast<const VFormObject*>(hovered)))
            control->AdjustCursor(local);
        else
            TbSetArrowCursor();
    }
    fMouseOverWindow = over;
    fHoverMouse = local;
    fHoverModifiers = modifiers;
    if (fHovered != nullptr) {
        // The object hovered last may be gone with its form's objects.
        bool present = false;
        for (VFormObjectIterator it(FormRecord()); it.Current() != nullptr && !present; it.Next())
            present = ObjectOf(it.Current()) == fHovered;
        if (!present)
            fHovered = nullptr;
    }
    if (hovered != fHovered) {
        VFormObject* left = fHovered;
        fHovered = hovered;
        if (left != nullptr)
            left->NotifyMouseLeave(*this);
        if (hovered != nullptr)
            hovered->NotifyMouseEnter(*this);
        return;
    }
    if (!moved)
        return;
    if (hovered != nullptr)
        hovered->NotifyMouseMove(*this);
    else if (over)
        // Over no object the form hears the move; a notice, whose answer
        // stops nothing here.
        (void)fExecutor.ExecuteFormEvent(kFormEventMouseMove, 0, nullptr, nullptr, /*notify=*/true);
}

void VFormObject::NotifyMouseEnter(saisierec& entry)
{
    OnMouseEnter(entry);
}

void VFormObject::OnMouseEnter(saisierec& entry)
{
    // A notice: the method's answer stops nothing here.
    (void)SendEvent(entry, kFormEventMouseEnter);
}

void VFormObject::NotifyMouseLeave(saisierec& entry)
{
    OnMouseLeave(entry);
}

void VFormObject::OnMouseLeave(saisierec& entry)
{
    // A notice: the method's answer stops nothing here.
    (void)SendEvent(entry, kFormEventMouseLeave);
}

void VFormObject::NotifyMouseMove(saisierec& entry)
{
    // A notice: the method's answer stops nothing here.
    (void)SendEvent(entry, kFormEventMouseMove);
}

// The input context: entry focus, keystrokes, clicks, actions and the
// mandatory-field check.
#include "forms/runtime/InputContext.h"

#include <cctype>

#include "forms/runtime/ArrayListObject.h"
#include "forms/runtime/ChoiceListEntry.h"

#include "forms/runtime/EntryMenus.h"
#include "forms/runtime/EntryChecks.h"
#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormDropDownList.h"
#include "forms/runtime/FormHelpTips.h"
#include "forms/runtime/FormPictureControls.h"
#include "forms/runtime/FormPluginArea.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/FormWindowSize.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/Subform.h"

#include "forms/runtime/FormLayout.h"
#include "language/runtime/ProcessWindowStack.h"
#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/VFormObjectRef.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueOperators.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "db/TableState.h"

#include "process/ProcessControl.h"
#include "process/ProcessLanguageState.h"

#include "structure/FormObjects.h"

#include "forms/appearance/VIObj.h"
#include "structure/OpenStructure.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/controls/NativeTextEdit.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VRTFTextEditor.h"
#include "framework/controls/VInputFilter.h"

#include "framework/files/CustomisationBlock.h"
#include "framework/ui/VKeySwitch.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VText.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

NullInputFormDelegate sNullDelegate;
InputFormDelegate* sDelegate = &sNullDelegate;

// The string list of the mandatory-field message, and its items.
constexpr int16_t kMandatoryList = 146;
// Used when the program's resources do not carry the list.
const char* const kMandatoryDefaults[] = {"The field \"", "\" is mandatory", " in the subtable ",
    " in the table ", ": enter a value."};

int16_t Block16(const FormObject& o, int32_t offset)
{
    if (offset < 0 || size_t(offset) + 2 > o.block.size())
        return 0;
    int16_t v = 0;
    std::memcpy(&v, o.block.data() + offset, 2);
    return v;
}

uint8_t Block8(const FormObject& o, int32_t offset)
{
    return offset >= 0 && size_t(offset) < o.block.size() ? o.block[size_t(offset)] : 0;
}

std::string ListText(int16_t item)
{
    unsigned char text[256] = {};
    TbGetIndString(text, kMandatoryList, item);
    if (text[0] == 0)
        return kMandatoryDefaults[item - 1];
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The question asked before a record is deleted.
constexpr int16_t kEntryQuestionsList = 27;
constexpr int16_t kDeletionQuestionItem = 11;
const char* const kDeletionQuestionDefault = "Do you want to delete this record?";

std::string DeletionQuestion()
{
    unsigned char text[256] = {};
    TbGetIndString(text, kEntryQuestionsList, kDeletionQuestionItem);
    if (text[0] == 0)
        return kDeletionQuestionDefault;
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string PascalText(const unsigned char* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// The variable name of an active object (Pascal).
void ActiveVariableName(const FormObject& o, unsigned char name[256])
{
    const uint8_t length = std::min<uint8_t>(Block8(o, kActiveName), uint8_t(kActiveNameMax));
    name[0] = length;
    for (uint8_t i = 0; i < length; ++i)
        name[1 + i] = Block8(o, kActiveName + 1 + i);
}

bool NameIs(const unsigned char* name, const char* wanted)
{
    const size_t length = std::strlen(wanted);
    return name[0] == length && std::memcmp(name + 1, wanted, length) == 0;
}

// Whether a value read from a field is empty for the field's type.
bool IsEmptyValue(const ValueCell& cell)
{
    switch (CellType(&cell)) {
    case kCellString:
        return cell.bytes[kCellPayloadOffset] == 0;
    case kCellFixedString:
        return cell.bytes[kCellFixedStringOffset] == 0;
    case kCellReal:
        return CellReal(&cell, kCellValueOffset) == 0.0;
    case kCellText:
        return CellWord(&cell, kCellTextLengthOffset) == 0;
    case kCellPicture:
    case kCellBlob:
        return CellLong(&cell, kCellDataSizeOffset) == 0;
    case kCellDate:
        return CellWord(&cell, kCellDateOffset) == 0 && CellWord(&cell, kCellDateOffset + 2) == 0
            && CellWord(&cell, kCellDateOffset + 4) == 0;
    case kCellInteger:
        return CellWord(&cell, kCellValueOffset) == 0;
    case kCellLongint:
    case kCellTime:
        return CellLong(&cell, kCellValueOffset) == 0;
    case kCellLong64:
        return CellLong(&cell, kCellValueOffset) == 0 && CellLong(&cell, kCellValueOffset + 4) == 0;
    default:
        return false;
    }
}

// The page keys move the caret by the lines an object shows.
constexpr uint8_t kKeyCharPageUp = 11;
constexpr uint8_t kKeyCharPageDown = 12;

bool IsMoveKey(uint8_t character)
{
    return character == kKeyCharLeft || character == kKeyCharRight || character == kKeyCharUp
        || character == kKeyCharDown || character == kKeyCharHome || character == kKeyCharEnd
        || character == kKeyCharPageUp || character == kKeyCharPageDown;
}

// The edit menu's key equivalents and their actions.
struct EditKey {
    uint8_t character;
    bool shift;
    int16_t action;
};
constexpr EditKey kEditKeys[] = {
    {'z', false, kActionUndo}, {'z', true, kActionRedo}, {'y', false, kActionRedo}, {'x', false, kActionCut},
    {'c', false, kActionCopy}, {'v', false, kActionPaste}, {'a', false, kActionSelectAll},
};

int16_t EditActionOfKey(uint8_t character, uint16_t modifiers)
{
    if (character >= 'A' && character <= 'Z')
        character = uint8_t(character - 'A' + 'a');
    const bool shift = (modifiers & kTbShiftKeyModifier) != 0;
    for (const EditKey& key : kEditKeys)
        if (key.character == character && key.shift == shift)
            return key.action;
    return 0;
}

// Releases a cell read from a field.
void ClearCell(ValueCell* cell)
{
    VFormObject::ReleaseValue(cell, true);
}

} // namespace

void SetInputFormDelegate(InputFormDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetInputFormDelegate()
{
    sDelegate = &sNullDelegate;
}

InputFormDelegate& CurrentInputFormDelegate()
{
    return *sDelegate;
}

saisierec::saisierec(int16_t table, bool newRecord, bool modificationAllowed)
    : VFormContext(table), fExecutor(*this), fNewRecord(newRecord), fModificationAllowed(modificationAllowed)
{
}

saisierec::~saisierec()
{
    ForgetDropReceiver(*this);
    int32_t index = -1;
    bool set = false;
    if (VFormObjectRef* pending = TakePendingFocus(&index, &set))
        pending->Release();
}

int32_t saisierec::Caret() const
{
    return GetCurrentEditFrame() != nullptr ? fEditor->GetSelectionActive() : 0;
}

int32_t saisierec::SelectionAnchor() const
{
    return GetCurrentEditFrame() != nullptr ? fEditor->GetSelectionAnchor() : 0;
}

// --- the life of the entry ---

void saisierec::Start()
{
    if (!HasForm() || fStarted)
        return;
    fStarted = true;
    SetPage(1);
    UpdateContentSize(true);
    // The form's own menu bar shows before its methods hear of the load (a
    // dialog never changes the process's menus).
    InstallFormMenuBar(fDialog ? int16_t(0) : MenuBar(), HostWindow(), &fMenuBar);
    // The bars show where the form is larger than its window: none yet.
    if (fScrollBars && !IsListContext())
        SetScroller(std::make_unique<VFormScroller>(false, false, true));
    // A new record's objects take their default values.
    PrepareObjectsForRecord();
    // The plug-in areas are ready before the methods hear of the load.
    InitPluginAreas(0);
    OpenEditFrames();
    for (VFormObjectIterator it(FormRecord()); it.Current() != nullptr; it.Next())
        if (VFormObject_Array* array = ArrayListOf(ObjectOf(it.Current())))
            array->Open();
    fExecutor.RecordPrintingOwner();
    BroadcastEvent(kFormEventLoad, false);
    fExecutor.CancelPrintingUnlessOwned();
    // The object a method asked for on the load event, else the first.
    FocusPendingOrFirst(nullptr);
    // The buttons show their actions' states from the first drawing on.
    fActionStatesStale = false;
    (void)ApplyActionStatesToButtons();   // nothing is drawn yet
    // A form larger than its window shows the bars it needs from the
    // first drawing on; the form's method hears of no resize.
    if (Scroller() != nullptr)
        (void)AdaptToWindowSize(*this, /*send=*/false, /*force=*/true);   // a form that fits stays as it is
    // The list boxes show the rows their arrays hold after the load from
    // the first drawing on, not from the first idle moment: a key typed
    // ahead of it finds them as they are shown.
    fListBoxes.UpdateShown();
}

void saisierec::Close()
{
    if (!fStarted || fClosed)
        return;
    fClosed = true;
    fCurrent = nullptr;
    fText.clear();
    DiscardValueSnapshot();
    DropEditor();
    // Nothing is edited any more: the menus' edit items go dim.
    uint8_t states[kEntryActionStateCount];
    ComputeActionStates(states);
    CurrentEntryMenuDelegate().ApplyActionStatesToMenus(states);
    // A record already left for one that could not be shown heard its
    // unload then.
    if (!fRecordUnloaded)
        BroadcastEvent(kFormEventUnload, false);
    // The window's position is not stored for the user: the window command
    // opens a form's window where its arguments say, centred for a star,
    // and reads no stored position back.
    RemoveFormMenuBar(&fMenuBar);
    ReleasePluginAreas(0);
}

void saisierec::UnloadRecord()
{
    if (fRecordUnloaded)
        return;
    fRecordUnloaded = true;
    DiscardValueSnapshot();
    fExecutor.RecordPrintingOwner();
    BroadcastEvent(kFormEventUnload, false);
    fExecutor.CancelPrintingUnlessOwned();
}

void saisierec::ContinueWithRecord(bool modificationAllowed)
{
    fRecordUnloaded = false;
    fFocusDepth = 0;
    fCurrent = nullptr;
    fPopupKeys = nullptr;
    fText.clear();
    DiscardValueSnapshot();
    DropEditor();
    fEndRequested = false;
    fCancelRequested = false;
    fPostAction = 0;
    fNewRecord = false;
    fModificationAllowed = modificationAllowed;
    SetActionStatesStale();
    // Another record is shown from the form's top left.
    SetHScroll(0, false);
    SetVScroll(0, false);
    PrepareObjectsForRecord();
    fExecutor.RecordPrintingOwner();
    BroadcastEvent(kFormEventLoad, false);
    fExecutor.CancelPrintingUnlessOwned();
    FocusPendingOrFirst(nullptr);
    InvalRect(GetContentRect(false));
}

namespace {

// F1: the function keys' character (or none) with F1's key code.
bool IsHelpKeyEvent(const TbEventRecord& event)
{
    constexpr uint8_t kFunctionKeyChar = 16;
    constexpr uint8_t kF1KeyCode = 122;
    const uint8_t character = uint8_t(event.message & 0xFF);
    return uint8_t((event.message >> 8) & 0xFF) == kF1KeyCode && (character == kFunctionKeyChar || character == 0);
}

} // namespace

// --- input event dispatch ---

namespace {

enum class EntryKey : uint8_t { kNone, kAccept, kCancel, kAddRow };

constexpr uint16_t kEntryKeyModifierMask = 0x0B00;   // command, shift, option
constexpr uint8_t kFunctionKeyChar = 16;
// The built-in keys when no customisation record is loaded.
constexpr uint16_t kDefaultAcceptKey = 0x4C03;   // Enter
constexpr uint16_t kDefaultCancelKey = 0x351B;   // Escape
constexpr uint16_t kDefaultAddRowKey = 0x2C2F;   // '/' ...
constexpr uint16_t kDefaultAddRowModifiers = 0x0300;   // ... with command and shift

bool SameEntryKey(uint8_t character, uint8_t keyCode, uint16_t modifiers, uint16_t key, uint16_t keyModifiers)
{
    if ((modifiers & kEntryKeyModifierMask) != (keyModifiers & kEntryKeyModifierMask))
        return false;
    // A key is known by the character its press gives (as the key capture
    // stored it); a key without a character (the function keys) by its code.
    const auto wanted = uint8_t(key & 0xFF);
    const auto wantedCode = uint8_t(key >> 8);
    if (wanted == 0 || wanted == kFunctionKeyChar)
        return wantedCode != 0 && keyCode == wantedCode && (wanted == 0 ? character == 0 : character == wanted);
    return std::toupper(character) == std::toupper(wanted);
}

// The entry key a key press is: the cancel key first.
EntryKey EntryKeyOf(uint8_t character, uint8_t keyCode, uint16_t modifiers)
{
    const bool stored = CustomisationBlock() != nullptr;
    const auto word = [stored](int32_t n, uint16_t fallback) {
        return stored ? uint16_t(CustomisationWord(n)) : fallback;
    };
    if (SameEntryKey(character, keyCode, modifiers, word(kCustCancelKeyWord, kDefaultCancelKey),
            word(kCustCancelKeyWord + 1, 0)))
        return EntryKey::kCancel;
    if (SameEntryKey(character, keyCode, modifiers, word(kCustAcceptKeyWord, kDefaultAcceptKey),
            word(kCustAcceptKeyWord + 1, 0)))
        return EntryKey::kAccept;
    if (SameEntryKey(character, keyCode, modifiers, word(kCustAddRowKeyWord, kDefaultAddRowKey),
            word(kCustAddRowKeyWord + 1, kDefaultAddRowModifiers)))
        return EntryKey::kAddRow;
    return EntryKey::kNone;
}

// Return or Enter alone: the default button's keys, which the switch of
// HandleKey gives the accept unless the current object takes them.
bool IsDefaultButtonKey(uint8_t character, uint16_t modifiers)
{
    return (character == kKeyCharReturn || character == kKeyCharEnter)
        && (modifiers & (kTbCommandKeyModifier | kTbOptionKeyModifier | kTbControlKeyModifier)) == 0;
}

} // namespace


bool saisierec::HandleInputFormEvent(const TbEventRecord& event)
{
    if (fEndRequested)
        return false;
    fExecutor.RecordPrintingOwner();
    SetActionStatesStale();
    // A form that takes events may be dropped on; a drop another form's
    // drag left runs before the event.
    RegisterDropReceiver(*this);
    (void)RunPendingDrop(*this); // the event is handled either way
    // A list form's rows and keys are its list part's.
    if ((event.what == kTbKeyDownEvent || event.what == kTbAutoKeyEvent || event.what == kTbMouseDownEvent)
        && HandleListPartEvent(event))
        return true;
    switch (event.what) {
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
        if (IsHelpKeyEvent(event)) {
            // The help key is the menus': it opens the help for the object
            // with the focus.
            if (event.what == kTbKeyDownEvent)
                (void)HandleMenuEvent(event);   // it chooses no command
            return true;
        }
        if (PressShortcutObject(event) || HandleKey(uint8_t(event.message & 0xFF), event.modifiers, uint8_t((event.message >> 8) & 0xFF)))
            return true;
        // A command key the form does not use is the menus'.
        return (event.modifiers & kTbCommandKeyModifier) != 0 && event.what == kTbKeyDownEvent
            && HandleMenuEvent(event);
    case kTbMouseDownEvent: {
        WindowPtr window = nullptr;
        // No one in the client forces a front window (the shell hands every
        // click to such a window's process), so no desk click here cancels
        // the entry for it.
        const int16_t part = TbFindWindow(event.where, &window);
        if (part == kTbInMenuBar)
            return HandleMenuEvent(event);
        if (window == nullptr || window != HostWindow())
            return false;
        if (part == kTbInGoAway) {
            if (TbTrackGoAway(window, event.where))
                CloseBoxClicked();
            return true;
        }
        if (part == kTbInGrow) {
            // An unchanged size needs nothing more.
            (void)GrowWindowWithMouse(*this, window, event.where);
            return true;
        }
        if (part == kTbInZoomIn || part == kTbInZoomOut) {
            // A zoom released outside its box changes nothing.
            (void)ZoomFormWindow(*this, window, event.where, part);
            return true;
        }
        if (part != kTbInContent)
            return false;
        TbSetPort(TbGetWindowPort(window));
        Point local = event.where;
        TbGlobalToLocal(&local);
        // The form's own scroll bars take their presses first.
        if (HandleScrollBarPress(local))
            return true;
        // A click made with the secondary button is contextual while it
        // is handled.
        SetContextualClickFlags(TbIsButtonHeld(kTbRightButton));
        fPopupKeys = nullptr;
        // A list box's row is dragged once the press chose it; another
        // object's value is dragged instead of the click.
        bool handled = fListBoxes.HandleMouseDown(local, event);
        if (handled)
            (void)DragFormObjectAt(*this, local); // the press was the list box's already
        else
            handled = HandleArrayListPress(*this, local, event) || StartTextDrag(*this, local)
                || DragFormObjectAt(*this, local)
                || fHierLists.HandleMouseDown(local, event)
                || HandleClick(local, event.modifiers, event.when);
        SetContextualClickFlags(false);
        return handled;
    }
    case kTbWheelEvent: {
        WindowPtr window = nullptr;
        if (TbFindWindow(event.where, &window) != kTbInContent || window != HostWindow())
            return false;
        TbSetPort(TbGetWindowPort(window));
        Point local = event.where;
        TbGlobalToLocal(&local);
        if (fListBoxes.HandleWheel(local, event) || HandleArrayListWheel(*this, local, int16_t(event.message & 0xFFFF)))
            return true;
        // A plug-in area takes the wheel over it as it comes.
        if (VFormObject_Plugin* area = PluginAreaOf(FindObjectAt(local, /*activeOnly=*/true));
            area != nullptr && area->Initialised()) {
            area->HandleWheel(event.what, int32_t(event.message), local, event.modifiers);
            return true;
        }
        // A pop-up drawn like a combo box steps through its items.
        if (VFormObject* popup = FindObjectAt(local, /*activeOnly=*/true);
            popup != nullptr && TrackedControlKind(*popup) == kKindPopupAsCombo) {
            if (StepByWheel(*popup, int16_t(event.message & 0xFFFF)))
                RunClick(popup, kFormEventClick);
            return true;
        }
        // A subform scrolls its rows, a text object its lines: a notch a
        // row or line, a part of one a row or line.
        VFormObject* object = FindObjectAt(local, /*activeOnly=*/false);
        auto* subform = dynamic_cast<VFormObject_Subform*>(object);
        const int32_t delta = int16_t(event.message & 0xFFFF);
        const int32_t notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
        if (subform == nullptr && object != nullptr && delta != 0)
            return ScrollControlBy(*this, *object, notches);
        // Elsewhere the form itself scrolls, a notch a step (through its
        // bars when it shows them).
        if (object == nullptr && delta != 0) {
            const int32_t before = VScroll();
            if (Scroller() == nullptr || !Scroller()->HandleWheel(*this, notches))
                SetVScroll(before - notches * GetVerticalScrollStep(), /*redrawNow=*/false);
            return VScroll() != before;
        }
        if (subform == nullptr || delta == 0)
            return subform != nullptr;
        return subform->HandleWheel(notches);
    }
    case kTbOSEvent:
    case kTbMouseUpEvent: {
        if (fBarDrag.held && HostWindow() != nullptr
            && (event.what == kTbMouseUpEvent || (event.message & 0xFF000000u) == kTbMouseMovedMessage)) {
            // The thumb held follows the pointer until the release.
            TbSetPort(TbGetWindowPort(HostWindow()));
            Point local = event.where;
            TbGlobalToLocal(&local);
            const bool down = event.what == kTbOSEvent && (event.modifiers & kTbButtonUpModifier) == 0;
            return TrackBarDrag(local, down);
        }
        if (!fDragging) {
            // A move over the window: the list box headers under the mouse
            // show hot. The move is no one's alone.
            if (event.what == kTbOSEvent && (event.message & 0xFF000000u) == kTbMouseMovedMessage
                && HostWindow() != nullptr) {
                TbSetPort(TbGetWindowPort(HostWindow()));
                Point local = event.where;
                TbGlobalToLocal(&local);
                fListBoxes.HandleMouseMoved(local);
                // A plug-in area hears of the mouse over it.
                if (VFormObject_Plugin* area = PluginAreaOf(FindObjectAt(local, /*activeOnly=*/true)))
                    area->OnMouseMove(local);
            }
            return false;
        }
        const bool moved = event.what == kTbOSEvent && (event.message & 0xFF000000u) == kTbMouseMovedMessage;
        if (event.what == kTbOSEvent && !moved)
            return false;
        WindowPtr window = HostWindow();
        if (window == nullptr)
            return false;
        TbSetPort(TbGetWindowPort(window));
        Point local = event.where;
        TbGlobalToLocal(&local);
        const bool down = moved && (event.modifiers & kTbButtonUpModifier) == 0;
        // A drag nobody takes does nothing.
        (void)HandleDrag(local, down);
        // A release belongs to whoever else waits for it too.
        return moved;
    }
    case kTbUpdateEvent: {
        WindowPtr window = HostWindow();
        if (window == nullptr || TbWindowFromNumber(event.message) != window)
            return false;
        // The update is taken out of the window before the form is drawn:
        // a drawing that waits for the server lets other processes run, and
        // a region still there would come back as another update, each
        // drawing the whole form again while the server is slow. The whole
        // form is drawn: texts that show variables follow them this way.
        // An update whose region is empty was drawn already (the form drew
        // itself whole after the window asked for it): drawing it again
        // would run the display events of what is shown a second time.
        GrafPtr saved = TbGetPort();
        TbSetPort(TbGetWindowPort(window));
        bool due = true;
        RgnHandle pending = TbNewRegion();
        if (pending != nullptr) {
            TbGetWindowUpdateRegion(window, pending);
            due = !TbIsEmptyRegion(pending);
            TbValidRegion(pending);
            TbDisposeRegion(pending);
        }
        TbSetPort(saved);
        if (due)
            DrawArea(nullptr);
        return true;
    }
    case kTbActivateEvent:
        // The activation of another form the process shows (a list under
        // the record it opened) is that form's.
        if (TbWindowFromNumber(event.message) != HostWindow()) {
            saisierec* other = InputContextOfWindow(TbWindowFromNumber(event.message));
            return other != nullptr && other != this && other->HandleInputFormEvent(event);
        }
        // A window that goes to the back ends the typing in the current
        // subform's row, validated, unless a method of the form is running.
        if ((event.modifiers & kTbActiveFlag) == 0 && fExecutor.NestingDepth() == 0)
            (void)EndListRowEditing(/*validate=*/true);   // a refused cell keeps its typing
        // The objects are not told one by one: the controls here draw the
        // same in a window in front or behind; what follows the activation
        // is the plug-in area with the focus and the highlight colour.
        // The plug-in area with the focus follows its window's activation.
        // Its focus frame shows only in the window in front.
        if (VFormObject_Plugin* area = PluginAreaOf(GetCurrentObject())) {
            area->SetActive((event.modifiers & kTbActiveFlag) != 0, /*focused=*/true);
            InvalidateFocusFrame(*area);
        }
        RedrawHighlightsThroughObjects();
        // The form hears its window's activation while a database is open
        // (a notice: the method's answer stops nothing).
        if (OpenStructure() != nullptr)
            (void)fExecutor.ExecuteFormEvent(
                (event.modifiers & kTbActiveFlag) != 0 ? kFormEventActivate : kFormEventDeactivate, 0, nullptr,
                nullptr, true);
        return false;
    default:
        // The program posts its own kinds (start, close, reload, refresh)
        // as calls of the entry, not as events; an activation the program
        // posts comes as the window system's and is heard as 11 and 12.
        return false;
    }
}

void saisierec::RedrawHighlightsThroughObjects()
{
    // Their highlight colour follows the window's activation.
    if (VFormListContext* list = AsListContext(this); list != nullptr && list->HighlightStyle() == kFormHighlightObjects)
        list->InvalidateList();
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next)
        if (auto* subform = o->kind == FormObjectKind::kSubform ? dynamic_cast<VFormObject_Subform*>(ObjectOf(o)) : nullptr;
            subform != nullptr && subform->List() != nullptr
            && subform->List()->HighlightStyle() == kFormHighlightObjects)
            subform->Invalidate(false);
}

bool saisierec::IsEditingElsewhere() const
{
    if (VFormContext::IsEditingElsewhere())
        return true;
    if (fDialog)
        return false;
    if (fExecutor.NestingDepth() != 0)
        return true;
    const ProcessWindowStack* stack = CurrentProcessWindowStack();
    return stack != nullptr && stack->count > 0 && HostWindow() != nullptr
        && IndexOfProcessWindow(HostWindow()) != stack->count;
}

void saisierec::Idle()
{
    // The plug-in areas refresh (their watches, the record, their wish to
    // be drawn again; those of other pages hear of the record only), and
    // those shown get their idle time.
    for (VFormObjectIterator it(FormRecord()); it.Current() != nullptr; it.Next())
        if (VFormObject_Plugin* area = PluginAreaOf(ObjectOf(it.Current()))) {
            area->UpdateIfNeeded();
            if (area->IsShown())
                area->Idle();
        }
    // The object typed into shows the value a method gave its field or
    // variable meanwhile (the others draw their values as they are).
    if (!IsEditingElsewhere()) {
        if (VFormObject_Control* control = EditingControl())
            control->UpdateIfNeeded();
        // An array list shows the choice a method made, its chain with it.
        for (VFormObjectIterator it(FormRecord()); it.Current() != nullptr; it.Next())
            if (VFormObject_Array* array = ArrayListOf(ObjectOf(it.Current())); array != nullptr && array->IsShown())
                array->UpdateIfNeeded();
        RefreshSplitters();
    }
    TrackHelpTips(*this);
    TrackMouseOver();
    fListBoxes.Idle();
    fHierLists.Idle(TbTickCount());
    if (fActionStatesStale) {
        fActionStatesStale = false;
        // The buttons that changed are drawn again by themselves.
        (void)ApplyActionStatesToButtons();
    }
    // Picture buttons show their rollover cell and cycle.
    for (FormObject* entry = NextObjectEntry(nullptr, false); entry != nullptr; entry = NextObjectEntry(entry, false))
        if (VFormObject* object = ObjectOf(entry); object != nullptr && StepPictureButton(*this, *object, TbTickCount()))
            object->Invalidate(/*force=*/false);
}

void saisierec::HandleOutsideCall()
{
    // A refused edit keeps its text; the call is heard all the same.
    if (VFormObject* object = GetCurrentObject())
        (void)ValidateCurrentEdit(object);
    (void)fExecutor.ExecuteFormEvent(kFormEventOutsideCall, 0, nullptr, nullptr, true);   // a notice
    SetActionStatesStale();
}

void saisierec::RunTimerEvent()
{
    (void)fExecutor.ExecuteFormEvent(kFormEventTimer, 0, nullptr, nullptr, true);   // a notice
    SetActionStatesStale();
}

bool saisierec::HandleKey(uint8_t character, uint16_t modifiers, uint8_t keyCode)
{
    const bool command = (modifiers & kTbCommandKeyModifier) != 0;
    // A plug-in area with the focus takes the key first; one it leaves
    // (112) goes on as any other.
    if (VFormObject_Plugin* area = PluginAreaOf(GetCurrentObject()))
        if (area->HandleKeyDown(character, modifiers) != kFormAreaDrawAgain)
            return true;
    // A subform's cell being typed into takes the keys, Tab, Return and
    // Escape included. Tab goes on to the next cell, then to the next row's
    // first; past the last row's last cell (the first row's first, with
    // Shift) the focus leaves the subform for the object after (before) it.
    if (!command && fCurrent == nullptr && fCurrentSubform != nullptr && fCurrentSubform->IsEditingCell()
        && GetCurrentSubform() == fCurrentSubform) {
        if (character == kKeyCharTab) {
            const bool backwards = (modifiers & kTbShiftKeyModifier) != 0;
            if (!fCurrentSubform->TabFromCell(backwards))
                MoveFocusByTab(backwards);
            return true;
        }
        if (fCurrentSubform->HandleCellKey(character, modifiers))
            return true;
    }
    // The cancel, accept and add-subrecord keys of the settings come before
    // the menus' keys; Return and Enter go on as the default button below,
    // Escape as the Cancel button.
    switch (EntryKeyOf(character, keyCode, modifiers)) {
    case EntryKey::kCancel:
        RequestEnd(/*accept=*/false);
        SendFormKeyClick();
        return true;
    case EntryKey::kAccept:
        if (!IsDefaultButtonKey(character, modifiers))
            return AcceptByKey();
        break;
    case EntryKey::kAddRow:
        // In a subform, when the record may change: a new subrecord.
        if (fModificationAllowed && GetCurrentSubform() != nullptr) {
            (void)PerformStandardAction(kActionAddSubrecord);   // a refusal is shown by the entry itself
            return true;
        }
        break;
    case EntryKey::kNone:
        break;
    }
    if (command) {
        if (const int16_t action = EditActionOfKey(character, modifiers); action != 0)
            return PerformStandardAction(action) || GetCurrentObject() != nullptr;
        // Bold and italic style the edit box's selection while it is typed
        // in (the styles show until the entry ends; the value is its text).
        const uint8_t lower = uint8_t(character | 0x20);
        if ((lower == 'b' || lower == 'i') && GetCurrentObject() != nullptr && fEditor != nullptr
            && fModificationAllowed) {
            KeyToEditor(TextEditKeyOfToolboxKey(character, modifiers, /*returnIsKey=*/true));
            InvalidateCurrent();
            return true;
        }
        // The command key moves by words; any other is the menus'.
        if (character != kKeyCharLeft && character != kKeyCharRight && character != kKeyCharHome
            && character != kKeyCharEnd)
            return false;
    } else if (fListBoxes.HandleKey(character, modifiers)
        || fHierLists.HandleKey(character, modifiers, TbTickCount())) {
        return true;
    } else if (fPopupKeys != nullptr && fPopupKeys->IsShown() && GetCurrentObject() == nullptr
        && (character >= 0x20 || (character >= kKeyCharLeft && character <= kKeyCharDown)
            || character == kKeyCharBackspace)) {
        // The pop-up that has the keys (no object is typed into): the
        // arrows and typed text choose.
        bool changed = false;
        if (HandlePopupKey(*this, *fPopupKeys, TrackedControlKind(*fPopupKeys), character, TbTickCount(), &changed)) {
            if (changed)
                RunClick(fPopupKeys, kFormEventClick);
            return true;
        }
    }
    // A control with the focus: Space (Return for a button) presses it, the
    // arrows move within a radio group.
    if (!command && fEditor == nullptr && GetCurrentObject() != nullptr && IsKeyControl(*GetCurrentObject())) {
        VFormObject* control = GetCurrentObject();
        if (IsBooleanField(*control)) {
            // Its buttons take Space and the arrows as they take a click:
            // the field is written, the click and the data change heard.
            FormObject* entry = control->Description();
            const BooleanKey key = TrackBooleanField(*control, character,
                [this, entry](bool value) {
                    const bool stored = fModificationAllowed && StoreBooleanInField(*this, *entry, value);
                    if (stored)
                        NoteExampleBoolean(*entry, value);
                    return stored;
                });
            if (key.changed) {
                InvalidateFocusFrame(*control);
                // Notices: the method's answers stop nothing here.
                (void)control->SendEvent(*this, kFormEventClick);
                (void)control->SendEvent(*this, kFormEventDataChange);
                // The field's other objects show the new value too.
                UpdateForm();
            }
            if (key.used)
                return true;
        }
        const ControlKey key = KeyFormControl(*this, *control, character);
        if (key.used) {
            if (key.focus != nullptr)
                (void)GiveFocus(key.focus->Description());   // a view that refuses the focus leaves it where it is
            VFormObject* pressed = key.focus != nullptr ? key.focus : control;
            if (key.press.click)
                RunClick(pressed, kFormEventClick);
            return true;
        }
    }
    // The keys that end the current object's entry move on: Tab to the
    // next object (the one before with Shift), Return and Enter accept.
    // Those the object keeps for itself (Return in a text of several
    // lines) reach it instead.
    const bool exitKey = GetCurrentObject() == nullptr || GetCurrentObject()->IsExitKey(character);
    switch (character) {
    case kKeyCharTab:
        if (!exitKey)
            break;
        MoveFocusByTab((modifiers & kTbShiftKeyModifier) != 0);
        return true;
    case kKeyCharReturn:
    case kKeyCharEnter:
        if (exitKey)
            return AcceptByKey();
        break;
    case kKeyCharEscape:
        // Escape cancels as a Cancel button does, whatever the cancel key;
        // the form hears of it, and may keep the entry.
        RequestEnd(/*accept=*/false);
        SendFormKeyClick();
        return true;
    default:
        break;
    }
    // Without a current object the subform last clicked takes its keys.
    if (GetCurrentObject() == nullptr && fCurrentSubform != nullptr && !command
        && GetCurrentSubform() == fCurrentSubform && fCurrentSubform->HandleKey(character, fModificationAllowed))
        return true;
    if (GetCurrentObject() == nullptr || fEditor == nullptr)
        return false;
    // The object typed into shows, wherever the form was scrolled.
    if (VFormObject_Control* control = EditingControl(); control != nullptr && !command)
        control->RefreshInSubform();
    if (!command && (character == kKeyCharUp || character == kKeyCharDown)
        && TrackedControlKind(*GetCurrentObject()) == kKindComboBox && fModificationAllowed) {
        // A combo box's arrows step through its list.
        (void)StepComboByKey(character);   // at either end the key does nothing
        return true;
    }
    // Control characters other than the editing keys type nothing.
    if (character < 0x20 && character != kKeyCharBackspace && character != kKeyCharReturn && !IsMoveKey(character))
        return false;
    if (!KeyAllowed(character, modifiers))
        return true;
    // The typed text stops at its limit; a key that replaces a selection
    // still goes in.
    int32_t start = 0, end = 0;
    fEditor->GetSelection(&start, &end);
    if ((character >= 0x20 || character == kKeyCharReturn) && character != kKeyCharDelete && start == end
        && fEditor->GetTextLength() >= kMaxTypedText)
        return true;
    TypeKey(character, modifiers);
    return true;
}

bool saisierec::AcceptByKey()
{
    // The form hears of it once the record may end; a missing mandatory
    // value keeps the entry going.
    if (!LeaveCurrentObject())
        return true;
    RequestEnd(/*accept=*/true);
    SendFormKeyClick();
    if (fEndRequested && CheckMandatoryFields()) {
        fEndRequested = false;
        fPostAction = 0;
        if (fCurrent == nullptr)
            (void)GiveFocus(NextEnterableEntry(nullptr, true));   // a view that refuses the focus leaves it where it is
    }
    return true;
}

bool saisierec::KeyAllowed(uint8_t character, uint16_t) const
{
    return fModificationAllowed || IsMoveKey(character);
}

namespace {
// What IsCurrentTextControl answers for a control typed into through its
// edit frame.
constexpr int32_t kTextControlFrame = 2;
} // namespace

int16_t GetDateEditFormat(const VInputFilter* filter, const unsigned char* displayFormat)
{
    constexpr int16_t kDateFormatFilled = 7;
    constexpr int16_t kDateFormatShort = 4;
    constexpr int32_t kFilledDateCharacters = 8;
    const auto* composite = dynamic_cast<const VCompositeInputFilter*>(filter);
    if (composite != nullptr) {
        // A class of characters for the whole text runs to the end of any
        // text: it takes no set number of characters.
        int64_t taken = 0;
        for (int32_t i = 0; i < composite->GetElementCount(); ++i) {
            const auto& element = composite->GetElement(i);
            if (!element.IsStatic() && element.fLast != std::numeric_limits<int32_t>::max())
                taken += int64_t(element.fLast) - element.fFirst + 1;
        }
        if (taken == kFilledDateCharacters)
            return kDateFormatFilled;
    }
    // A filter with places shows the date its own way.
    const bool simple = filter == nullptr || filter->GetMask().empty();
    if (simple && displayFormat != nullptr && displayFormat[0] != 0) {
        const int16_t number = displayFormat[1] < 32 ? displayFormat[1] : displayFormat[0];
        if (number == 7 || number == 15)
            return kDateFormatFilled;
    }
    return kDateFormatShort;
}

bool saisierec::HandleClick(Point point, uint16_t modifiers, uint32_t when)
{
    VFormObject* object = FindObjectAt(point, /*activeOnly=*/true);
    // A click elsewhere comes between two clicks on a subform's row.
    if (VFormObject_Subform* current = GetCurrentSubform(); current != nullptr && current != object)
        current->ForgetClick();
    if (object == nullptr)
        return false;
    if (object->GetBoundValue())
        return true;   // a disabled object takes no press
    FormObject* entry = object->Description();
    if (VFormObject_Plugin* area = PluginAreaOf(object)) {
        // An area that takes the focus gets it first, then the click.
        if (area->CanEnter(1) && entry != fCurrent && (!GiveFocus(entry, kFocusModeClick) || fCurrent != entry))
            return true;
        return area->HandleMouseDown(point, modifiers, when != 0 ? when : TbTickCount());
    }
    // A second press on the same control soon after the first is its
    // double click (13).
    const uint8_t clickCode = ControlClickCode(*object, when != 0 ? when : TbTickCount());
    if (IsSplitterObject(entry, nullptr)) {
        // A double click is the splitter's click event and moves nothing.
        if (clickCode == kFormEventDoubleClick) {
            RunClick(object, kFormEventDoubleClick);
            return true;
        }
        // The splitter follows the mouse until the release; the objects
        // around it move and grow, and its method hears of each move.
        Point start = point;
        TbLocalToGlobal(&start);
        class ClickEachMove final : public SplitterMoveObserver {
        public:
            explicit ClickEachMove(saisierec* context) : fContext(context) {}
            void Moved(VFormObject& splitter, int32_t) override
            {
                // A notice: the method's answer stops nothing here.
                (void)fContext->fExecutor.ExecuteFormEvent(kFormEventClick, 0, &splitter, nullptr, true);
            }

        private:
            saisierec* fContext;
        } observer(this);
        // A splitter that cannot move stays.
        (void)TrackSplitter(*this, *object, /*pusher=*/false, start, observer);
        return true;
    }
    if (auto* subform = dynamic_cast<VFormObject_Subform*>(object)) {
        // Its scroll bars scroll it; elsewhere the subform takes its own
        // clicks (the typed text is stored first).
        if (subform->IsOnScrollBar(point))
            return subform->HandleClick(point, fModificationAllowed);
        if (!FocusSubform(subform))
            return true;
        return subform->HandleClick(point, fModificationAllowed);
    }
    // The standard controls follow the press through the looks' trackers.
    const ControlPress press = PressFormControl(*this, *object, point, [this](VFormObject& changed) {
        // A notice: the method's answer stops nothing here.
        (void)changed.SendEvent(*this, kFormEventDataChange);
        return true;
    }, when);
    if (press.taken) {
        if (IsPopupKind(TrackedControlKind(*object)))
            fPopupKeys = object;
        // A combo box typed into takes the element its list chose as its
        // text: what was typed before is gone.
        if (press.click && object == GetCurrentObject() && TrackedControlKind(*object) == kKindComboBox) {
            LoadTypedText(object);
            InvalidateCurrent();
        }
        if (press.arrowClick)
            RunClick(object, kFormEventArrowClick);
        if (press.longClick)
            RunClick(object, kFormEventLongClick);
        if (press.click) {
            RunClick(object, clickCode);
            // A combo box's element chosen from its list is an edit of its
            // text too.
            if (TrackedControlKind(*object) == kKindComboBox)
                RunClick(object, kFormEventAfterEdit);
        }
        return true;
    }
    if (IsButton(entry)) {
        RunClick(object, clickCode);
        return true;
    }
    if (!IsObjectEnterable(entry, kFocusModeClick))
        return true;
    if (IsBooleanField(*object)) {
        // A boolean field is chosen, not typed into: the text typed
        // elsewhere is stored first, then its buttons follow the press.
        if (!fModificationAllowed || (fCurrent != nullptr && fCurrent != entry && !LeaveCurrentObject()))
            return true;
        const bool changed = ClickBooleanPair(*this, *object, point,
            [this, entry](bool value) {
                const bool stored = StoreBooleanInField(*this, *entry, value);
                if (stored)
                    NoteExampleBoolean(*entry, value);
                return stored;
            });
        if (changed) {
            // Notices: the method's answers stop nothing here.
            (void)object->SendEvent(*this, kFormEventClick);
            (void)object->SendEvent(*this, kFormEventDataChange);
            // The field's other objects show the new value too.
            UpdateForm();
        }
        return true;
    }
    const bool newFocus = entry != fCurrent;
    if (newFocus && (!GiveFocus(entry, kFocusModeClick) || fCurrent != entry))
        return true;
    // The click places the caret in the object's text, whether it gave the
    // focus or the object had it (Shift extends the selection).
    if (fEditor != nullptr) {
        const Rect rect = object->GetLocalRect();
        VClic click(int32_t(point.h) - rect.left, int32_t(point.v) - rect.top, 0, false, false,
            (modifiers & kTbCommandKeyModifier) != 0, (modifiers & kTbOptionKeyModifier) != 0,
            (modifiers & kTbShiftKeyModifier) != 0, 1, 0);
        fEditor->ForwardClick(click);
        SyncTypedText();
        InvalidateCurrent();
        fDragging = true;
    }
    return true;
}

bool saisierec::HandleScrollBarPress(Point point)
{
    VFormScroller* bars = Scroller();
    bool thumb = false;
    bool vertical = false;
    if (bars == nullptr || !bars->TrackClick(*this, point, &thumb, &vertical))
        return false;
    if (thumb)
        fBarDrag = BarDrag{true, vertical, point, vertical ? VScroll() : HScroll()};
    return true;
}

bool saisierec::TrackBarDrag(Point point, bool buttonDown)
{
    if (!fBarDrag.held)
        return false;
    if (VFormScroller* bars = Scroller()) {
        const int32_t pixels = fBarDrag.vertical ? int32_t(point.v) - fBarDrag.from.v : int32_t(point.h) - fBarDrag.from.h;
        const int32_t to = bars->ValueDraggedBy(fBarDrag.value, pixels, fBarDrag.vertical);
        if (fBarDrag.vertical)
            SetVScroll(to, /*redrawNow=*/true);
        else
            SetHScroll(to, /*redrawNow=*/true);
    }
    if (!buttonDown)
        fBarDrag.held = false;
    return true;
}

bool saisierec::HandleDrag(Point point, bool buttonDown)
{
    if (!fDragging)
        return false;
    VFormObject* object = GetCurrentObject();
    if (!buttonDown || object == nullptr || fEditor == nullptr) {
        fDragging = false;
        return object != nullptr;
    }
    // The selection runs from the click to the pointer: a Shift click there.
    const Rect rect = object->GetLocalRect();
    VClic click(int32_t(point.h) - rect.left, int32_t(point.v) - rect.top, 0, false, false, false, false,
        /*shift=*/true, 1, 0);
    fEditor->ForwardClick(click);
    InvalidateCurrent();
    return true;
}

bool saisierec::PerformStandardAction(int16_t action)
{
    if ((action >= kActionUndo && action <= kActionSelectAll) || action == kActionRedo)
        return PerformEditAction(action);
    if (action == kActionCancel) {
        RequestEnd(false);
        return true;
    }
    // The addition (14) opens the subtable's entry form even where the rows
    // are typed into in place: the Add buttons of such subforms (bAddSub)
    // have opened that form from the start, and the in-place addition has
    // its own action (33). The list forms take 28 and 29 themselves
    // (ListFormRunner); in an input form 29 and 30 are not handled yet.
    if (action == kActionModifySubrecord || action == kActionDeleteSubrecord || action == kActionAddSubrecord
        || action == kActionAddInOwnForm) {
        VFormObject_Subform* subform = fModificationAllowed && LeaveCurrentObject() ? GetCurrentSubform() : nullptr;
        if (subform == nullptr)
            return false;
        if (action == kActionAddSubrecord || action == kActionAddInOwnForm)
            return subform->AddSubrecord();
        return action == kActionModifySubrecord ? subform->ModifyHighlighted() : subform->DeleteHighlighted();
    }
    if (action == kActionAddInList) {
        VFormObject_Subform* subform = fModificationAllowed && LeaveCurrentObject() ? GetCurrentSubform() : nullptr;
        // The new row's cell typed into takes the keys from here on.
        if (subform == nullptr || !FocusSubform(subform))
            return false;
        return subform->AddRowInPlace();
    }
    if (action >= kActionNextPage && action <= kActionLastPage) {
        // The page shows once the event is over, the current object having
        // given up the focus (ShowRequestedPage).
        const int32_t page = PageOfAction(action);
        if (page <= 0)
            return false;
        RequestPage(page);
        return true;
    }
    if (action == kActionDeleteRecord) {
        // A record that may not be changed is not deleted: the entry goes on.
        if (!fModificationAllowed || fNewRecord)
            return false;
        // Nothing goes before the user confirmed; a refusal changes nothing.
        if (!sDelegate->ConfirmDeletion(DeletionQuestion()))
            return false;
        RequestEnd(false);
        fPostAction = kPostActionDelete;
        return true;
    }
    if (action < kActionAccept || action > kActionAcceptLast)
        return false;
    if (!LeaveCurrentObject())
        return false;
    if (CheckMandatoryFields()) {
        // The entry goes on where it was.
        if (fCurrent == nullptr)
            (void)GiveFocus(NextEnterableEntry(nullptr, true));   // a view that refuses the focus leaves it where it is
        return false;
    }
    fEndRequested = true;
    fCancelRequested = false;
    fPostAction = uint8_t(action == kActionAccept ? kPostActionContinue : action);
    return true;
}

bool saisierec::PerformEditAction(int16_t action)
{
    static constexpr struct {
        int16_t action;
        int32_t message;
    } kMessages[] = {
        {kActionUndo, kEditMsgUndo}, {kActionRedo, kEditMsgRedo}, {kActionCut, kEditMsgCut},
        {kActionCopy, kEditMsgCopy}, {kActionPaste, kEditMsgPaste}, {kActionClear, kEditMsgClear},
        {kActionSelectAll, kEditMsgSelectAll},
    };
    // A plug-in area with the focus takes the edit commands as its events.
    if (VFormObject_Plugin* area = PluginAreaOf(GetCurrentObject())) {
        static constexpr struct {
            int16_t action;
            int16_t what;
        } kAreaEvents[] = {
            {kActionUndo, 30}, {kActionCut, 31}, {kActionCopy, 32}, {kActionPaste, 33}, {kActionClear, 34},
            {kActionSelectAll, 35}, {kActionRedo, 36},
        };
        for (const auto& entry : kAreaEvents)
            if (entry.action == action) {
                area->SendEditEvent(entry.what);
                return true;
            }
        return false;
    }
    // The list box that has the keys takes the command first (its edited
    // cell, or Select All over its rows).
    for (const auto& entry : kMessages)
        if (entry.action == action && fListBoxes.HandleEditCommand(entry.message))
            return true;
    // So does the hierarchical list that has them (Select All over its items).
    if (action == kActionSelectAll && fHierLists.SelectAll())
        return true;
    // Without a current object the current subform takes the command: the
    // cell typed into, else Clear deletes its highlighted row.
    if (GetCurrentObject() == nullptr && fCurrentSubform != nullptr && GetCurrentSubform() == fCurrentSubform) {
        if (fCurrentSubform->IsEditingCell()) {
            if (!fModificationAllowed && action != kActionCopy && action != kActionSelectAll)
                return false;
            for (const auto& entry : kMessages)
                if (entry.action == action)
                    return fCurrentSubform->CellEditMessage(entry.message);
            return false;
        }
        if (action == kActionClear)
            return fModificationAllowed && fCurrentSubform->ClearRows();
    }
    if (GetCurrentObject() == nullptr || fEditor == nullptr)
        return false;
    // A read-only record lets its text be copied and selected, no more.
    if (!fModificationAllowed && action != kActionCopy && action != kActionSelectAll)
        return false;
    for (const auto& entry : kMessages) {
        if (entry.action != action)
            continue;
        // A message nobody takes changes nothing.
        (void)fEditor->SendMessage(nullptr, entry.message, 0);
        SyncTypedText();
        InvalidateCurrent();
        // Undo, Cut, Paste and Clear change the text as typing does: the
        // object hears the edit, with the process's self object the edited
        // one meanwhile.
        if (action == kActionUndo || action == kActionCut || action == kActionPaste || action == kActionClear) {
            VFormObject* object = GetCurrentObject();
            ProcessLanguageState* state = CurrentProcessState();
            void* savedSelf = state != nullptr ? state->currentObject : nullptr;
            // A notice: the method's answer stops nothing here.
            (void)object->SendEvent(*this, kFormEventAfterEdit);
            if ((state = CurrentProcessState()) != nullptr)
                state->currentObject = savedSelf;
        }
        return true;
    }
    return false;
}

bool saisierec::InsertDroppedText(VFormObject& target, const std::u16string& text, Point point, const uint8_t option[4])
{
    FormObject* entry = target.Description();
    if (!fModificationAllowed || !IsObjectEnterable(entry, kFocusModeClick))
        return false;
    if (entry != fCurrent && (!GiveFocus(entry) || fCurrent != entry))
        return false;
    if (fEditor == nullptr)
        return false;
    const Rect rect = target.GetLocalRect();
    const int32_t offset = fEditor->CharFromPoint(int32_t(point.h) - rect.left + fEditor->GetScrollX(),
        int32_t(point.v) - rect.top);
    VText dropped;
    dropped.FromUniChars(reinterpret_cast<const UniChar*>(text.data()), 0, int32_t(text.size()));
    fEditor->InsertDroppedText(dropped, offset, option);
    SyncTypedText();
    InvalidateCurrent();
    // A control hears that its text was edited, as by typing; the process's
    // self object is its own meanwhile and comes back after.
    if (entry->kind == FormObjectKind::kActive) {
        ProcessLanguageState* state = CurrentProcessState();
        void* savedSelf = state != nullptr ? state->currentObject : nullptr;
        // A notice: the method's answer stops nothing here.
        (void)target.SendEvent(*this, kFormEventAfterEdit);
        if ((state = CurrentProcessState()) != nullptr)
            state->currentObject = savedSelf;
    }
    return true;
}

bool saisierec::CheckSpelling()
{
    if (GetCurrentObject() == nullptr || fEditor == nullptr || !fModificationAllowed)
        return false;
    fEditor->SpellCheck();
    SyncTypedText();
    InvalidateCurrent();
    return true;
}

void saisierec::RequestEnd(bool accept)
{
    fEndRequested = true;
    fCancelRequested = !accept;
    fPostAction = accept ? kPostActionContinue : kPostActionCancelled;
}

void saisierec::SendFormKeyClick()
{
    ClearModificationMarks();
    fRejected = false;
    fRejectedField = 0;
    // The form alone: no object was clicked.
    (void)fExecutor.ExecuteFormEvent(kFormEventClick, 0, nullptr, nullptr, true);
    if (fRejected)
        ResumeAfterRejection();
}

void saisierec::Reject(int16_t table, int16_t field)
{
    fRejected = true;
    fRejectedField = table == TableNumber() ? field : int16_t(0);
}

void saisierec::ResumeAfterRejection()
{
    fRejected = false;
    fEndRequested = false;
    fCancelRequested = false;
    fPostAction = 0;
    FormObject* focus = nullptr;
    // The rejected field takes the focus when it is on the page.
    for (FormObject* entry = NextEnterableEntry(nullptr, false); entry != nullptr && fRejectedField != 0;
         entry = NextEnterableEntry(entry, false)) {
        if (IsRejectedField(*entry)) {
            focus = entry;
            break;
        }
    }
    fRejectedField = 0;
    if (focus == nullptr && fCurrent == nullptr)
        focus = NextEnterableEntry(nullptr, true);
    if (focus != nullptr)
        (void)GiveFocus(focus);   // a view that refuses the focus leaves it where it is
    InvalRect(GetContentRect(false));
}

bool saisierec::IsRejectedField(const FormObject& entry) const
{
    return fRejectedField != 0 && entry.kind == FormObjectKind::kField
        && Block16(entry, kFieldObjectNumber) == fRejectedField && Block8(entry, kFieldObjectTable) == 0;
}

void saisierec::PreparePageObjects()
{
    for (VFormObjectIterator it(FormRecord()); it.Current() != nullptr; it.Next())
        if (VFormObject_Plugin* area = PluginAreaOf(ObjectOf(it.Current())))
            area->CreateNativeParts(CurrentPage());
    OpenEditFrames();
}

void saisierec::OpenEditFrames()
{
    // A combo box types into its frame all its life: the frame is made as
    // the object shows, over the element it shows. The other objects make
    // theirs of the kind their size asks for, showing the value's text.
    for (VFormObjectIterator it(FormRecord()); it.Current() != nullptr; it.Next()) {
        VFormObject_Control* control = ControlOf(ObjectOf(it.Current()));
        if (control == nullptr || !control->IsShown() || control->HasEditFrame())
            continue;
        if (dynamic_cast<VFormObject_ComboBox*>(control) != nullptr)
            control->CreateVariableEditFrame(/*severalLines=*/false);
        else
            control->CreateNativeParts(ObjectTakesReturn(control, kTextEditLineHeight));
    }
}

bool saisierec::ShowRequestedPage()
{
    const int32_t page = RequestedPage();
    if (page <= 0)
        return false;
    RequestPage(0);
    if (page == CurrentPage() || page > PageCount() || !LeaveCurrentObject())
        return false;
    fPopupKeys = nullptr;
    // The plug-in areas hear of the page left, then of the page shown.
    for (VFormObjectIterator it(FormRecord()); it.Current() != nullptr; it.Next())
        if (VFormObject_Plugin* area = PluginAreaOf(ObjectOf(it.Current())))
            area->DisposeNativeParts(page);
    // A page out of range is not shown.
    (void)SetPage(page);
    // The page is shown from its top left.
    SetHScroll(0, false);
    SetVScroll(0, false);
    PreparePageObjects();
    UpdateContentSize(true);
    FocusPendingOrFirst(nullptr);
    InvalRect(GetContentRect(false));
    return true;
}

// --- entry focus ---

VFormObject* saisierec::GetCurrentObject() const
{
    VFormObject* object = fCurrent != nullptr ? ObjectOf(fCurrent) : nullptr;
    return object != nullptr && object->SubformContext() == nullptr ? object : nullptr;
}

bool saisierec::GiveFocus(FormObject* entry, uint8_t mode)
{
    // The focus given to nobody while nobody has it changes nothing (a
    // subform's cell a method started typing into stays so).
    if (entry == fCurrent)
        return true;
    if (!LeaveCurrentObject())
        return false;
    VFormObject* object = entry != nullptr ? ObjectOf(entry) : nullptr;
    if (object == nullptr)
        return true;
    ++fFocusDepth;
    fCurrent = entry;
    fCurrentWasEnterable = IsObjectEnterable(entry, mode);
    LoadTypedText(object, mode);
    // A page rebuilt gives the focus back silently. A notice: the method's
    // answer stops nothing here.
    if (mode != kFocusModeRebuild)
        (void)object->SendEvent(*this, kFormEventGettingFocus);
    if (VFormObject_Plugin* area = PluginAreaOf(object); area != nullptr && fCurrent == entry)
        area->OnGettingFocus();
    --fFocusDepth;
    RevealRect(object->GetRect());
    InvalidateCurrent();
    InvalidateFocusFrame(*object);
    // An object clicked into keeps the caret the click puts there; a page
    // rebuilt opens nothing.
    if (mode != kFocusModeClick && mode != kFocusModeRebuild)
        OpenChoiceList(object);
    return true;
}

void saisierec::InsertListValue(VFormObject* object, int16_t list)
{
    // The form shows the focus moved before the chooser covers it.
    (void)DrawPendingUpdate();   // without a window there is nothing to draw
    std::string chosen;
    if (!CurrentChoiceListChooserDelegate().ChooseFromValueList(list, &chosen))
        return;
    // The chooser's events may have moved the focus meanwhile.
    if (GetCurrentObject() != object || fEditor == nullptr)
        return;
    const std::string text = chosen.substr(0, size_t(kMaxTypedText));
    VFormObject_Control* control = EditingControl();
    if (control == nullptr)
        return;
    control->SetEditText(text);
    control->SetModified(true);
    SyncTypedText();
    // With a simple filter the caret stands after the choice, where the
    // next key goes on typing.
    if (EditFilter() == nullptr || EditFilter()->GetMask().empty()) {
        const int32_t end = int32_t(fEditor->GetCharacters().size());
        fEditor->SetSelection(end, end);
    }
    InvalidateCurrent();
    // The choice is validated at once: kept, it is what leaving compares
    // with; refused, the object stays marked modified and leaving checks
    // again.
    ++fFocusDepth;
    const bool accepted = ValidateCurrentEdit(object);
    --fFocusDepth;
    if (GetCurrentObject() != object)
        return;
    control->SetModified(!accepted);
    if (accepted)
        fTextAtFocus = fText;
}

void saisierec::CloseBoxClicked()
{
    // The text being typed must be one its checks take first.
    if (VFormObject* current = GetCurrentObject(); current != nullptr && !ValidateCurrentEdit(current))
        return;
    // A dialog ends cancelled (no design process here to call with the
    // option key).
    if (IsDialog()) {
        RequestEnd(false);
        return;
    }
    // A form's window here is always one its process opened, so the
    // process's window stack is never empty under it.
    // A form whose events take the close box decides itself: its method
    // runs with the event, and the entry goes on unless it accepts or
    // cancels. The method a window was opened with for its close box is
    // kept by the window commands and not run here; such a window's form
    // is closed as any other.
    if (FormEventEnabled(FormRecord(), this, kFormEventCloseBox, nullptr)) {
        // A notice: what the method does decides the rest.
        (void)fExecutor.ExecuteFormEvent(kFormEventCloseBox, 0, nullptr, nullptr, true);
        return;
    }
    RequestEnd(false);
    (void)LeaveCurrentObject();   // the entry ends cancelled either way
}

bool saisierec::LeaveCurrentObject()
{
    // A subform's cell being typed into keeps its text first; a text its
    // checks refuse keeps the typing there, as a refused field keeps the
    // focus.
    if (!EndListRowEditing(/*validate=*/true))
        return false;
    VFormObject* object = GetCurrentObject();
    if (object == nullptr) {
        fCurrent = nullptr;
        return true;
    }
    // A plug-in area may refuse to let the focus go (answer 103).
    if (VFormObject_Plugin* area = PluginAreaOf(object); area != nullptr && !area->ValidateEdit(/*leaving=*/true))
        return false;
    ++fFocusDepth;
    // The object hears it is losing the focus before its text is checked
    // (its 14 comes before its 20). A notice: the method's answer stops
    // nothing here.
    (void)object->SendEvent(*this, kFormEventLosingFocus);
    // A text the checks refuse keeps the focus where it is.
    if (!ValidateCurrentEdit(object)) {
        --fFocusDepth;
        return false;
    }
    --fFocusDepth;
    object->MarkDirty(false);
    object->Invalidate(false);
    InvalidateFocusFrame(*object);
    fCurrent = nullptr;
    fText.clear();
    DiscardValueSnapshot();
    // The object's frame shows its value as stored now.
    DropEditor();
    return true;
}

bool saisierec::ValidateCurrentEdit(VFormObject* object)
{
    // A character the field's character set cannot hold is never replaced:
    // the entry is refused, naming it.
    if (fText != fTextAtFocus && fModificationAllowed) {
        std::u16string character;
        if (const VFormObject_Control* control = EditingControl();
            control != nullptr && control->FindUnstorableCharacter(&character)) {
            CurrentInputFormDelegate().AttentionAlert(UnstorableCharacterMessage(character));
            return false;
        }
    }
    bool changed = false;
    // An example stays what was typed, whatever the field's kind reads.
    if (const int16_t field = ExampleField(*object->Description()); field != 0) {
        if (fText.empty())
            fExamples.erase(field);
        else
            fExamples[field] = fText;
        return true;
    }
    // What the methods assigned before is not this entry's change: the
    // record's per-event marks are cleared before the text is stored.
    if (fText != fTextAtFocus)
        ClearModificationMarks();
    if (fText != fTextAtFocus && fModificationAllowed && object->Description()->kind == FormObjectKind::kField) {
        const TypedEntryResult result = AcceptTypedFieldText(*this, *object->Description(), fText);
        if (result == TypedEntryResult::kRefused)
            return false;
        changed = result == TypedEntryResult::kStored;
        // A field that starts a relation finds its related record now; a
        // missing one the user did not create is refused.
        if (changed && !CheckRelatedFieldEntry(*this, *object->Description(), fText))
            return false;
    } else {
        changed = fText != fTextAtFocus && StoreEnteredText(object);
    }
    if (!changed)
        return true;
    // The method may refuse the field it was told of (Reject entry): the
    // text stays marked and leaving validates it again.
    fRejectedField = 0;
    (void)object->SendEvent(*this, kFormEventDataChange);   // only a refusal of the field stops the entry
    return !IsRejectedField(*object->Description());
}

bool saisierec::EndListRowEditing(bool validate)
{
    VFormObject_Subform* subform = fCurrentSubform;
    if (subform == nullptr || !subform->IsEditingCell())
        return true;
    // A cell whose value could not be kept (no record) ends all the same;
    // only a refused one keeps the typing.
    (void)subform->EndListRowEditing(validate);
    return !subform->IsEditingCell();
}

void saisierec::TakeValueSnapshot(const VFormObject* object)
{
    DiscardValueSnapshot();
    if (object == nullptr || ObjectOf(fCurrent) != object)
        return;
    fTextAtFocus = fText;
    SetValueSnapshotHeld(true);
}

void saisierec::DiscardValueSnapshot()
{
    fTextAtFocus.clear();
    SetValueSnapshotHeld(false);
}

void saisierec::ClearModificationMarks()
{
    if (fDialog)
        return;
    const TableState* state = GetTableState(TableNumber());
    if (state != nullptr && state->record != nullptr && !state->record->IsPlaceholder())
        ClearAssignedFields(state->definition, state->record);
}

VFormObjectRef* saisierec::TakePendingFocus(int32_t* index, bool* set)
{
    VFormObjectRef* reference = fPendingFocus;
    *index = fPendingFocusIndex;
    *set = fPendingFocusSet;
    fPendingFocus = nullptr;
    fPendingFocusIndex = -1;
    fPendingFocusSet = false;
    return reference;
}

void saisierec::StoreObjectRef(VFormObjectRef* reference)
{
    if (reference != nullptr)
        reference->AddRef();
    if (fPendingFocus != nullptr)
        fPendingFocus->Release();
    fPendingFocus = reference;
    fPendingFocusIndex = -1;
    fPendingFocusSet = false;
}

void saisierec::StoreObjectRefAt(VFormObjectRef* reference, int32_t index)
{
    StoreObjectRef(reference);
    fPendingFocusIndex = index;
    fPendingFocusSet = reference != nullptr;
}

FormObject* saisierec::FindFirstFocusObject() const
{
    return NextEnterableEntry(nullptr, /*wrap=*/false);
}

void saisierec::FocusPendingOrFirst(FormObject* entry)
{
    int32_t index = -1;
    bool set = false;
    VFormObjectRefHolder pending(TakePendingFocus(&index, &set));
    if (pending.Get() != nullptr)
        for (FormObject* o = NextEnterableEntry(nullptr, false); o != nullptr; o = NextEnterableEntry(o, false))
            if (VFormObject* object = ObjectOf(o); object != nullptr && object->MatchesReference(*pending.Get())) {
                entry = o;
                break;
            }
    // Without one, the first enterable object of the page shown: the
    // background page's objects take the focus only when moved to.
    for (FormObject* o = entry == nullptr ? FindFirstFocusObject() : nullptr; o != nullptr;
         o = NextEnterableEntry(o, /*wrap=*/false))
        if (const VFormObject* object = ObjectOf(o); object != nullptr && object->GetPage() != 0) {
            entry = o;
            break;
        }
    if (entry == nullptr)
        return;
    // The object that refuses the focus leaves it where it is.
    if (GiveFocus(entry) && set && fCurrent == entry && ObjectOf(entry)->MatchesReference(*pending.Get()))
        // The element or row goes to the object after the event.
        StoreObjectRefAt(pending.Get(), index);
}

void saisierec::ApplyPendingFocus()
{
    if (fFocusDepth != 0 || fEndRequested)
        return;
    int32_t index = -1;
    bool set = false;
    VFormObjectRefHolder pending(TakePendingFocus(&index, &set));
    // A field the methods refused keeps the focus.
    if (fCurrent != nullptr && IsRejectedField(*fCurrent))
        return;
    if (pending.Get() == nullptr) {
        if (fCurrent == nullptr || !fCurrentWasEnterable || ObjectOf(fCurrent) == nullptr
            || IsObjectEnterable(fCurrent, kFocusModeRequest))
            return;
        // A method made the current object unenterable: the focus goes on.
        if (FormObject* next = NextEnterableEntry(fCurrent, /*wrap=*/true); next != nullptr && next != fCurrent)
            (void)GiveFocus(next);   // a view that refuses the focus leaves it where it is
        else
            (void)LeaveCurrentObject();   // a refused value keeps it all the same
        return;
    }
    for (FormObject* o = NextObjectEntry(nullptr, false); o != nullptr; o = NextObjectEntry(o, false)) {
        VFormObject* object = ObjectOf(o);
        if (object == nullptr || !object->MatchesReference(*pending.Get()) || !IsObjectEnterable(o, kFocusModeStart))
            continue;
        // The object that refuses the focus leaves it where it is.
        (void)GiveFocus(o);
        break;
    }
}

void saisierec::SetPendingSelection(int32_t start, int32_t end)
{
    fPendingSelectionStart = start;
    fPendingSelectionEnd = end;
}

void saisierec::RecordSplitterMove(FormObject* splitter, int32_t distance)
{
    if (splitter != nullptr && distance != 0)
        fPendingSplitterMoves.emplace_back(splitter, distance);
}

void saisierec::ApplySplitterMoves()
{
    std::vector<std::pair<FormObject*, int32_t>> moves;
    moves.swap(fPendingSplitterMoves);
    bool moved = false;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        VFormObject* splitter = ObjectOf(it->first);
        if (splitter == nullptr)
            continue;
        const int32_t distance = SetSplitterOffset(*this, *splitter, /*pusher=*/false, it->second);
        moved = moved || distance != 0;
        // A move stopped by the limits (or refused): the variable tells
        // where the splitter is.
        if (distance != it->second)
            SetSplitterVariable(*splitter, splitter->SplitterOffset());
    }
    if (moved)
        (void)RedrawTopWindow();   // a form without a window has nothing to draw
}

void saisierec::RefreshSplitters()
{
    for (FormObject* entry = NextObjectEntry(nullptr, false); entry != nullptr; entry = NextObjectEntry(entry, false))
        if (IsSplitterObject(entry, nullptr))
            if (VFormObject* splitter = ObjectOf(entry))
                splitter->UpdateIfNeeded();
    ApplySplitterMoves();
}

void saisierec::ApplyPendingSelection()
{
    const int32_t start = fPendingSelectionStart;
    const int32_t end = fPendingSelectionEnd;
    fPendingSelectionStart = -1;
    fPendingSelectionEnd = -1;
    if (start < 0 || end < start || fEndRequested)
        return;
    // The object's own text, else the text typed into (a subform's cell);
    // without either the request goes unanswered.
    VFormObject* current = GetCurrentObject();
    if (current != nullptr && SelectObjectText(*current, start, end))
        return;
    if (IsCurrentTextControl() == kTextControlFrame)
        GetCurrentEditFrame()->SetSelection(start, end);
}

int32_t saisierec::IsCurrentTextControl() const
{
    return ControlOf(GetCurrentObject()) != nullptr && GetCurrentEditFrame() != nullptr ? kTextControlFrame : 0;
}

bool saisierec::FocusSubform(VFormObject_Subform* subform)
{
    // The subform's rows are made on first use (a method may ask before
    // the form is drawn).
    if (subform == nullptr || subform->List() == nullptr || !subform->CanEnter() || !LeaveCurrentObject())
        return false;
    fCurrentSubform = subform;
    return true;
}

sousrec* saisierec::GetCurrentSubformContext()
{
    VFormObject_Subform* subform = GetCurrentSubform();
    return subform != nullptr ? subform->List() : nullptr;
}

VFormObject_Subform* saisierec::GetCurrentSubform()
{
    // The one last clicked only while it is still an object of the page.
    VFormObject_Subform* first = nullptr;
    for (FormObject* o = CurrentChain(); o != nullptr; o = o->next) {
        auto* subform = o->kind == FormObjectKind::kSubform ? dynamic_cast<VFormObject_Subform*>(ObjectOf(o)) : nullptr;
        if (subform == nullptr || !subform->IsShown() || subform->List() == nullptr)
            continue;
        if (subform == fCurrentSubform)
            return subform;
        if (first == nullptr)
            first = subform;
    }
    return first;
}

VFormObject_Subform* saisierec::EnterableSubform(FormObject* entry) const
{
    if (entry == nullptr || entry->kind != FormObjectKind::kSubform)
        return nullptr;
    auto* subform = dynamic_cast<VFormObject_Subform*>(ObjectOf(entry));
    return subform != nullptr && subform->IsShown() && subform->List() != nullptr && subform->CanEnter() ? subform
                                                                                                       : nullptr;
}

bool saisierec::EnterSubformByTab(VFormObject_Subform* subform)
{
    if (!FocusSubform(subform))
        return false;
    // Its keys act on the highlighted row: the first one when none is;
    // rows entered in place are typed into at once.
    const bool highlighted = subform->List()->HighlightedRow() >= 0;
    if (subform->RowsEnterable() && fModificationAllowed)
        (void)subform->EditRowAt(highlighted ? 0 : 1, true);   // a subform without rows shows none
    else if (!highlighted)
        (void)subform->EditRowAt(1, false);   // a subform without rows shows none
    subform->Invalidate(false);
    return true;
}

void saisierec::MoveFocusByTab(bool backwards)
{
    // From the current subform, when no object has the focus, the walk
    // goes on after it.
    FormObject* from = fCurrent;
    if (from == nullptr && fCurrentSubform != nullptr && GetCurrentSubform() == fCurrentSubform)
        from = fCurrentSubform->Description();
    int32_t chain = 0;
    for (FormObject* o = NextObjectEntry(nullptr, false); o != nullptr; o = NextObjectEntry(o, false))
        ++chain;
    FormObject* next = from;
    bool found = false;
    // One pass over the chain at most, from the object after the start.
    for (int32_t step = 0; step < chain && !found; ++step) {
        next = backwards ? PrevObjectEntry(next, true) : NextObjectEntry(next, true);
        if (next == nullptr)
            return;
        if (from != nullptr && next == from) {
            // Back where the walk began: a subform whose rows are typed into,
            // the only object of the page that takes entry, is walked again
            // from its first row (its last, backwards).
            if (VFormObject_Subform* subform = EnterableSubform(from);
                subform != nullptr && subform == fCurrentSubform && subform->RowsEnterable() && fModificationAllowed)
                // A subform without rows shows none.
                (void)subform->EditRowAt(backwards ? subform->List()->RowCount() : 1, true);
            return;
        }
        if (VFormObject_Subform* subform = EnterableSubform(next)) {
            // A subform that refuses (its cell kept its text) leaves the
            // focus where it is.
            (void)EnterSubformByTab(subform);
            return;
        }
        found = IsObjectEnterable(next, kFocusModeTab);
    }
    if (!found)
        return;
    fListBoxes.Release();
    // The object is left first: when a method its leaving ran asked for
    // another object, the tab stops and that one takes the focus after the
    // event.
    if (!LeaveCurrentObject() || HasPendingFocus())
        return;
    (void)GiveFocus(next, kFocusModeTab);   // a view that refuses the focus leaves it where it is
}

void saisierec::LoadTypedText(VFormObject* object, uint8_t mode)
{
    // The frame of the object typed into before (the same object when its
    // text is loaded again) gives it back.
    DropEditor();
    // A control with the focus, or a plug-in area, takes its keys without a
    // text typed into it.
    VFormObject_Control* control = ControlOf(object);
    if (control == nullptr || IsKeyControl(*object) || PluginAreaOf(object) != nullptr) {
        fText.clear();
        DiscardValueSnapshot();
        return;
    }
    // The object's own frame takes the value's text to edit, the whole of
    // it selected (typing replaces it) unless a click places the caret.
    if (!control->OnGettingFocus(ObjectTakesReturn(object, kTextEditLineHeight), mode != kFocusModeClick)) {
        fText.clear();
        DiscardValueSnapshot();
        return;
    }
    fEditor = control->GetEditFrame();
    fEditing = object->Description();
    SyncTypedText();
    TakeValueSnapshot(object);
}

VFormObject_Control* saisierec::EditingControl() const
{
    if (fEditor == nullptr || fEditing == nullptr)
        return nullptr;
    VFormObject_Control* control = ControlOf(ObjectOf(fEditing));
    return control != nullptr && control->GetEditFrame() == fEditor ? control : nullptr;
}

VInputFilter* saisierec::EditFilter() const
{
    const VFormObject_Control* control = EditingControl();
    return control != nullptr ? control->GetEntryFilter() : nullptr;
}

void saisierec::EditFrameReloaded(VFormObject* object)
{
    if (object == nullptr || ObjectOf(fEditing) != object)
        return;
    // The value a method gave the object is what it shows now: leaving it
    // as it is stores nothing.
    SyncTypedText();
    TakeValueSnapshot(object);
    InvalidateCurrent();
}

void saisierec::DropEditor()
{
    if (VFormObject_Control* control = EditingControl())
        (void)control->OnLosingFocus();   // a frame always goes
    fEditor = nullptr;
    fEditing = nullptr;
}

void saisierec::KeyToEditor(const VKeySwitch& key)
{
    const VFormObject_Control* control = EditingControl();
    if (control != nullptr && control->GetRichEditor() != nullptr)
        // A key the box does not take goes nowhere else.
        (void)control->GetRichEditor()->DoKey(key);
    else if (fEditor != nullptr)
        // A key the box does not take goes nowhere else.
        (void)fEditor->DoKey(key);
}

void saisierec::SyncTypedText()
{
    const VFormObject_Control* control = EditingControl();
    if (control == nullptr) {
        fText.clear();
        return;
    }
    (void)control->GetEditText(&fText);   // false only without a frame, which the control has
}

namespace {

// Reads the text as a value of the field's type into the cell (to be
// cleared by the caller); texts become a Text value, which the field store
// takes for alpha and text fields. False when the field takes no typing or
// the text is no value of its type (the cell is then empty).
bool TypedCellOfText(Handle definition, int16_t field, const std::string& text, ValueCell* typedCell)
{
    ResetCell(typedCell);
    uint8_t type = kCellUndefined;
    switch (StructureFieldType(definition, field)) {
    case kFieldAlpha:
    case kFieldText:
        // The whole text: a text field keeps more than a line's 255
        // characters, an alpha field cuts it to its own length.
        return TextCellOfTyped(text, typedCell);
    case kFieldReal:
    case kFieldInteger:
    case kFieldLongint:
        type = kCellReal;
        break;
    case kFieldDate:
        type = kCellDate;
        break;
    case kFieldTime:
        type = kCellTime;
        break;
    case kFieldBoolean:
        type = kCellBoolean;
        break;
    default:
        return false;   // pictures, BLOBs and subtables take no typing
    }
    unsigned char pascal[256];
    const std::string typed = text.substr(0, 255);
    pascal[0] = uint8_t(typed.size());
    std::memcpy(pascal + 1, typed.data(), typed.size());
    SetCellType(typedCell, type);
    if (TextToValue(pascal, typedCell, 0, 0) != 0) {
        ClearCell(typedCell);
        ResetCell(typedCell);
        return false;
    }
    return true;
}

// The field of a field object (0 when it names none) and its definition.
int16_t FieldOfObject(const VFormContext& context, const FormObject& o, Handle* definition)
{
    *definition = nullptr;
    if (o.kind != FormObjectKind::kField)
        return 0;
    const int16_t field = Block16(o, kFieldObjectNumber);
    Handle table = context.FieldDefinition(Block8(o, kFieldObjectTable));
    if (table == nullptr || field < 1 || field > StructureFieldCount(table))
        return 0;
    *definition = table;
    return field;
}

} // namespace

bool MandatoryTextMissing(const VFormContext& context, const FormObject& o, const std::string& text)
{
    Handle definition = nullptr;
    const int16_t field = FieldOfObject(context, o, &definition);
    const uint8_t tableIndex = Block8(o, kFieldObjectTable);
    const int16_t table = tableIndex != 0 ? int16_t(tableIndex) : context.TableNumber();
    TableState* state = field != 0 ? GetTableState(table) : nullptr;
    if (state == nullptr || state->definition == nullptr)
        return false;
    // A field of the subtable the context shows is the subtable's.
    const VTableDef* holder = tableIndex == 0 && context.SubtableField() != 0
        ? state->definition->Subtable(context.SubtableField())
        : state->definition;
    if (holder == nullptr || field > holder->CountFields() || (holder->FieldFlags(field) & kFieldMandatory) == 0)
        return false;
    ValueCell typedCell;
    // A text that is no value of the field's type is the type check's to
    // refuse.
    if (!TypedCellOfText(definition, field, text, &typedCell))
        return false;
    const bool empty = IsEmptyValue(typedCell);
    ClearCell(&typedCell);
    if (!empty)
        return false;
    unsigned char fieldName[32] = {};
    holder->FieldName(field, fieldName);
    unsigned char tableName[32] = {};
    if (VStructure* structure = OpenStructure())
        structure->TableName(table, tableName);
    CurrentInputFormDelegate().AttentionAlert(saisierec::MandatoryMessage(fieldName, tableName));
    return true;
}

namespace {

// Stores the cell (the caller's to clear) into the object's field of its
// table's current record, marked changed.
bool StoreCellOfObject(const VFormContext& context, const FormObject& o,
    const std::function<bool(Handle, int16_t, ValueCell*)>& make)
{
    Handle definition = nullptr;
    const int16_t field = FieldOfObject(context, o, &definition);
    if (field == 0)
        return false;
    const TableRecordContext target = GetTableContext(definition);
    if (target.record == nullptr)
        return false;
    ValueCell typedCell;
    if (!make(definition, field, &typedCell))
        return false;
    const int16_t stored = WriteFieldFromValue(definition, target.record, field, &typedCell);
    ClearCell(&typedCell);
    if (stored != 0)
        return false;
    if (target.table != nullptr)
        target.table->modified = 1;
    if (!target.record->IsPlaceholder()) {
        SetBitInBuffer(target.record->changedFields, field, true);
        SetBitInBuffer(target.record->assignedFields, field, true);
    }
    return true;
}

} // namespace

bool StoreTextInField(const VFormContext& context, const FormObject& o, const std::string& text)
{
    return StoreCellOfObject(context, o, [&text](Handle definition, int16_t field, ValueCell* cell) {
        return TypedCellOfText(definition, field, text, cell);
    });
}

bool StoreBooleanInField(const VFormContext& context, const FormObject& o, bool value)
{
    return StoreCellOfObject(context, o, [value](Handle definition, int16_t field, ValueCell* cell) {
        ResetCell(cell);
        if (StructureFieldType(definition, field) != kFieldBoolean)
            return false;
        SetCellType(cell, kCellBoolean);
        cell->bytes[kCellValueOffset] = value ? 1 : 0;
        return true;
    });
}

bool saisierec::StoreEnteredText(VFormObject* object)
{
    if (!fModificationAllowed)
        return false;
    const FormObject& o = *object->Description();
    if (o.kind == FormObjectKind::kField)
        return StoreTextInField(*this, o, fText);
    if (o.kind == FormObjectKind::kActive && o.objectType == kKindComboBox)
        return ComboAddEnteredText(*object, fText, o.entryFilter);
    unsigned char pascal[256];
    const std::string typed = fText.substr(0, 255);
    pascal[0] = uint8_t(typed.size());
    std::memcpy(pascal + 1, typed.data(), typed.size());
    if (o.kind == FormObjectKind::kActive) {
        unsigned char name[32] = {};
        const uint8_t scope = ActiveObjectVariable(o, name);
        ValueCell current;
        if (scope == 0 || !GetVariableByName(nullptr, scope, name, &current))
            return false;
        // The current value is the variable's own (a shallow copy): it is
        // read for its type only.
        const uint8_t type = CellType(&current);
        if (type == kCellString || type == kCellText || type == kCellFixedString) {
            // The whole typed text goes in as a Text value; the variable
            // converts it to its own kind (a String keeps what fits) and
            // keeps a copy, so ours is released here.
            ValueCell textCell;
            if (!TextCellOfTyped(fText, &textCell))
                return false;
            VarRef reference;
            std::memcpy(reference.name, name, size_t(name[0]) + 1);
            reference.kind = scope;
            const bool stored = AssignVariableByRef(nullptr, scope, reference, &textCell, false, false);
            ClearCell(&textCell);
            return stored;
        }
        if (type != kCellReal && type != kCellLongint && type != kCellInteger && type != kCellDate
            && type != kCellTime && type != kCellBoolean)
            return false;
        ValueCell typedCell;
        ResetCell(&typedCell);
        SetCellType(&typedCell, type);
        if (TextToValue(pascal, &typedCell, 0, 0) != 0)
            return false;
        return SetVariableByName(nullptr, scope, name, &typedCell);
    }
    return false;
}

void saisierec::InvalidateCurrent()
{
    if (VFormObject* object = GetCurrentObject()) {
        object->MarkDirty(false);
        object->Invalidate(false);
    }
}

bool saisierec::IsButton(const FormObject* entry) const
{
    return entry != nullptr && entry->kind == FormObjectKind::kActive
        && (entry->objectType == kDisplayButton || entry->objectType == kDisplayDefaultButton);
}

bool saisierec::HasOwnEntryButtons() const
{
    for (VFormObjectIterator it(FormRecord()); it.Current() != nullptr; it.Next())
        if (IsButton(it.Current())) {
            const int16_t action = GetStandardAction(it.Current());
            if (action == kActionAccept || action == kActionCancel)
                return true;
        }
    return false;
}

int16_t saisierec::GetStandardAction(const FormObject* entry) const
{
    // The buttons of the standard actions are known by their variables.
    unsigned char name[256] = {};
    ActiveVariableName(*entry, name);
    if (NameIs(name, "bOK") || NameIs(name, "bValidate"))
        return kActionAccept;
    if (NameIs(name, "bCancel"))
        return kActionCancel;
    if (NameIs(name, "bNext"))
        return kActionAcceptNext;
    if (NameIs(name, "bPrevious"))
        return kActionAcceptPrevious;
    if (NameIs(name, "bFirst"))
        return kActionAcceptFirst;
    if (NameIs(name, "bLast"))
        return kActionAcceptLast;
    if (NameIs(name, "bDelete"))
        return kActionDeleteRecord;
    if (NameIs(name, "bAddSub"))
        return kActionAddSubrecord;
    if (NameIs(name, "bModifySub"))
        return kActionModifySubrecord;
    if (NameIs(name, "bDeleteSub"))
        return kActionDeleteSubrecord;
    return 0;
}

int32_t saisierec::PageOfAction(int16_t action) const
{
    const int32_t count = PageCount();
    const int32_t page = CurrentPage();
    if (IsListContext() || page < 1)
        return 0;
    switch (action) {
    case kActionNextPage:
        return page < count ? page + 1 : 0;
    case kActionPreviousPage:
        return page > 1 ? page - 1 : 0;
    case kActionFirstPage:
        return page > 1 ? 1 : 0;
    case kActionLastPage:
        return page < count ? count : 0;
    default:
        return 0;
    }
}

void saisierec::InvalidateFocusFrame(const VFormObject& object)
{
    // A control's focus frame may reach a little beyond its rectangle; a
    // plug-in area's lies 2 pixels outside it.
    const bool area = dynamic_cast<const VFormObject_Plugin*>(&object) != nullptr;
    if ((!IsKeyControl(object) && !area) || object.IsHidden())
        return;
    const int16_t kFocusFrameReach = area ? 2 : 4;
    Rect frame = object.GetBounds();
    frame.top = int16_t(frame.top - kFocusFrameReach);
    frame.left = int16_t(frame.left - kFocusFrameReach);
    frame.bottom = int16_t(frame.bottom + kFocusFrameReach);
    frame.right = int16_t(frame.right + kFocusFrameReach);
    InvalRect(frame);
}

bool saisierec::HasControlFocus(const VFormObject* object) const
{
    return fCurrent != nullptr && object != nullptr && object->Description() == fCurrent && fEditor == nullptr
        && !fEndRequested && (IsKeyControl(*object) || dynamic_cast<const VFormObject_Plugin*>(object) != nullptr);
}

VFrameTextEdit* saisierec::EditBoxOf(const VFormObject* object) const
{
    if (fCurrent == nullptr || object == nullptr || object->Description() != fCurrent || fEndRequested)
        return nullptr;
    return fEditor;
}

// The refusal of a character Mac text cannot hold, naming it by its code
// point (the alert draws Mac text, which cannot show it).
std::string saisierec::UnstorableCharacterMessage(const std::u16string& character)
{
    uint32_t code = character.empty() ? 0 : character[0];
    if (character.size() == 2)
        code = 0x10000 + ((uint32_t(character[0]) - 0xD800) << 10) + (uint32_t(character[1]) - 0xDC00);
    char text[160];
    std::snprintf(text, sizeof text,
        "The character U+%04X cannot be stored: this field keeps only the characters of the Mac Roman set.",
        unsigned(code));
    return text;
}

// --- record acceptance ---

std::string saisierec::MandatoryMessage(const unsigned char* fieldName, const unsigned char* tableName)
{
    std::string message = ListText(1) + PascalText(fieldName) + ListText(2) + ListText(4) + "["
        + PascalText(tableName) + "]" + ListText(5);
    if (message.size() > 255)
        message.resize(255);
    return message;
}

std::string saisierec::MandatorySubtableMessage(const unsigned char* fieldName, const unsigned char* subtableName)
{
    std::string message =
        ListText(1) + PascalText(fieldName) + ListText(2) + ListText(3) + PascalText(subtableName) + ListText(5);
    if (message.size() > 255)
        message.resize(255);
    return message;
}

bool saisierec::CheckMandatoryFields()
{
    // A list's accept ends the list: the record its table holds then is
    // none entered there, and nothing of it is checked.
    // Only the table's fields are checked: the stored form format keeps no
    // mandatory mark on a form's field objects (their entry controls hold
    // the choice lists and the limits), so the per-object check has
    // nothing to read; and nothing in the client sets the skip-checks
    // bytes (a served web form would), so there are none to test here.
    // A query's examples are no record.
    if (IsListContext() || fQueryByExample)
        return false;
    return MandatoryFieldMissing(*this);
}

namespace {

// The first subrecord of the record's subtable field (null: none).
RecordBuffer* FirstSubrecord(RecordBuffer* record, int16_t field)
{
    if (record == nullptr || record->IsPlaceholder() || field < 1 || field > record->fieldCount
        || size_t(field) > record->fieldTable.size())
        return nullptr;
    const FieldSlot& slot = record->fieldTable[size_t(field - 1)];
    return slot.type == kFieldSubtable ? slot.subrecords : nullptr;
}

// The first mandatory field left empty in the record of the definition
// (handle and description), a subtable field walked for each of its
// subrecords in turn, the subtable's own fields first: its message, empty
// when none is. table names the record's table for the message.
std::string FirstMissingMandatory(Handle definitionHandle, const VTableDef& definition, RecordBuffer* record,
    int16_t table, const unsigned char* subtableName)
{
    for (int16_t field = 1; field <= definition.CountFields(); ++field) {
        if (definition.FieldType(field) == kFieldSubtable) {
            const VTableDef* subtable = definition.Subtable(field);
            Handle subtableHandle = StructureSubtableDefinition(definitionHandle, field);
            if (subtable == nullptr || subtableHandle == nullptr)
                continue;
            unsigned char name[32] = {};
            definition.FieldName(field, name);
            for (RecordBuffer* sub = FirstSubrecord(record, field); sub != nullptr; sub = sub->nextSubrecord)
                if (std::string message = FirstMissingMandatory(subtableHandle, *subtable, sub, table, name);
                    !message.empty())
                    return message;
            continue;
        }
        if ((definition.FieldFlags(field) & kFieldMandatory) == 0)
            continue;
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, kCellUndefined);
        if (ReadFieldIntoValue(definitionHandle, record, field, &cell, /*keepType=*/true) != 0)
            continue;
        const bool empty = IsEmptyValue(cell);
        ClearCell(&cell);
        if (!empty)
            continue;
        unsigned char fieldName[32] = {};
        definition.FieldName(field, fieldName);
        if (subtableName != nullptr)
            return saisierec::MandatorySubtableMessage(fieldName, subtableName);
        unsigned char tableName[32] = {};
        if (VStructure* structure = OpenStructure())
            structure->TableName(table, tableName);
        return saisierec::MandatoryMessage(fieldName, tableName);
    }
    return std::string();
}

} // namespace

bool MandatoryFieldMissing(const VFormContext& context)
{
    const int16_t table = context.TableNumber();
    TableState* state = GetTableState(table);
    // A subrecord's entry checks the subtable's fields.
    Handle definitionHandle = context.FieldDefinition(0);
    if (state == nullptr || state->definition == nullptr || definitionHandle == nullptr)
        return false;
    const VTableDef* definition =
        context.SubtableField() != 0 ? state->definition->Subtable(context.SubtableField()) : state->definition;
    if (definition == nullptr)
        return false;
    const TableRecordContext target = GetTableContext(definitionHandle);
    unsigned char subtableName[32] = {};
    if (context.SubtableField() != 0)
        state->definition->FieldName(context.SubtableField(), subtableName);
    const std::string message = FirstMissingMandatory(definitionHandle, *definition, target.record, table,
        context.SubtableField() != 0 ? subtableName : nullptr);
    if (message.empty())
        return false;
    CurrentInputFormDelegate().AttentionAlert(message);
    return true;
}


int16_t saisierec::ExampleField(const FormObject& object) const
{
    if (!fQueryByExample || object.kind != FormObjectKind::kField)
        return 0;
    const uint8_t table = Block8(object, kFieldObjectTable);
    if (table != 0 && table != TableNumber())
        return 0;
    const int16_t field = Block16(object, kFieldObjectNumber);
    Handle definition = FieldDefinition(table);
    if (definition == nullptr || field < 1 || field > StructureFieldCount(definition)
        || StructureFieldType(definition, field) == kFieldBoolean)
        return 0;
    return field;
}

bool saisierec::ExampleTextOf(const FormObject& object, std::string* text) const
{
    const int16_t field = ExampleField(object);
    if (field == 0)
        return false;
    const auto found = fExamples.find(field);
    *text = found != fExamples.end() ? found->second : std::string();
    return true;
}

void saisierec::NoteExampleBoolean(const FormObject& object, bool value)
{
    if (!fQueryByExample || object.kind != FormObjectKind::kField)
        return;
    const uint8_t table = Block8(object, kFieldObjectTable);
    if (table == 0 || table == TableNumber())
        fExampleBooleans[Block16(object, kFieldObjectNumber)] = value ? uint8_t(1) : uint8_t(2);
}

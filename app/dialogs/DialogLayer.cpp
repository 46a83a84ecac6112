// The dialog-by-name layer.
#include "app/dialogs/DialogLayer.h"

#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogByName.h"
#include "app/dialogs/DialogObjectSets.h"

#include "app/dialogs/DialogDragDrop.h"
#include "app/dialogs/DialogHostCalls.h"
#include "app/dialogs/DialogPlugInAreas.h"
#include "app/dialogs/DialogVariables.h"

#include "app/dialogs/StyleSheetList.h"
#include "app/dialogs/WindowKinds.h"

#include "forms/appearance/VIObj.h"
#include "forms/runtime/ArrayListObject.h"
#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormLayout.h"
#include "forms/runtime/FormWindowDrawing.h"
#include "forms/runtime/HierListInput.h"
#include "forms/runtime/HierListView.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"

#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableSets.h"

#include "process/PendingUpdates.h"
#include "process/ProcessEvents.h"
#include "process/ProcessLanguageState.h"
#include "process/ProcessScheduler.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"

#include "structure/FormLoader.h"
#include "structure/MethodCode.h"
#include "structure/FormObjects.h"

#include "framework/core/VStr.h"
#include "framework/graphics/FormDataDrawing.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/VPainter.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDC.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/CodeLookupChanges.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTextEdit.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The process's variables, resource file and dialog flags as they were
// before the dialog's context was entered.
void RestoreProcessContext(const DialogContextSave& save)
{
    if (save.switched) {
        if (ProcessVariables* process = CurrentProcessVariables(); process != nullptr)
            process->processSet = save.processSet;
        TbUseResFile(save.resourceFile);
    }
    RestoreProcessDialogFlags(save.flags);
}

// Leaves the dialog's context after a call that may have closed the
// dialog (its record serial before the call): the process gets back what
// it had, and a record that is gone, or another in its place, is not
// touched. False when the dialog closed.
[[nodiscard]] bool LeaveAfterCall(DialogRecord* record, uint32_t serial, DialogContextSave* save)
{
    if (!IsDialogRecordAlive(record) || record->serial != serial) {
        RestoreProcessContext(*save);
        return false;
    }
    LeaveDialogContext(record, save);
    return !record->variablesOnly;
}

NullDialogHostDelegate sNullHost;
DialogHostDelegate* sHost = &sNullHost;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kHostSlotListed = (RegisterDelegateSlot("DialogHostDelegate",
    [](const void*) { return sHost != &sNullHost; }, nullptr), true);
NullDialogMenuDelegate sNullMenus;
DialogMenuDelegate* sMenus = &sNullMenus;
const bool kMenusSlotListed = (RegisterDelegateSlot("DialogMenuDelegate",
    [](const void*) { return sMenus != &sNullMenus; }, nullptr), true);
NullDialogWebDelegate sNullWeb;
DialogWebDelegate* sWeb = &sNullWeb;
const bool kWebSlotListed = (RegisterDelegateSlot("DialogWebDelegate",
    [](const void*) { return sWeb != &sNullWeb; }, nullptr), true);
int16_t sLastError = 0;
// Every record alive, so that a process disposed of while it holds one
// does not leave it behind.
std::vector<DialogRecord*> sRecords;
// Moves each time a record is made or freed: the idle walk ends when a
// dialog's routine opened or closed one.
uint32_t sRecordChanges = 0;
// Each process's dialog-mode flags and the set of its own variables
// parked while a dialog's are the current ones.
struct ProcessDialogState {
    ProcessDialogFlags flags;
    VKQVariables* outerSet = nullptr;
};
std::map<int16_t, ProcessDialogState> sProcessStates;

ProcessDialogState& CurrentProcessDialogState()
{
    return sProcessStates[CurrentProcessNumber()];
}

// The window definition of a dialog window, and the longest wait of one
// event call in ticks (the pass looks at the process's state between).
// The most ticks a dialog's wait for its next event sleeps.
constexpr int32_t kDialogEventSleep = 5;
// A dialog's window is never smaller than this.
constexpr int32_t kMinDialogWidth = 80;
constexpr int32_t kMinDialogHeight = 40;
constexpr int32_t kLargestWindowSide = 32000;

// The characters of the keys the loop reads.
constexpr uint8_t kEnterChar = 3;
constexpr uint8_t kBackspaceChar = 8;
constexpr uint8_t kTabChar = 9;
constexpr uint8_t kReturnChar = 13;
constexpr uint8_t kEscapeChar = 27;
constexpr uint8_t kDeleteChar = 127;
// The keys that move the caret in an entry.
constexpr uint8_t kHomeChar = 1;
constexpr uint8_t kEndChar = 4;
constexpr uint8_t kPageUpChar = 11;
constexpr uint8_t kPageDownChar = 12;
constexpr uint8_t kLeftChar = 28;
constexpr uint8_t kRightChar = 29;
constexpr uint8_t kUpChar = 30;
constexpr uint8_t kDownChar = 31;

// Display kinds of the buttons.
constexpr uint8_t kButtonType = 2;
constexpr uint8_t kDefaultButtonType = 28;
// The variable flag that tells the form a variable's entry changed since
// it last looked.
constexpr uint16_t kVariableChangedFlag = 0x4000;

const unsigned char kOKName[] = "\003bOK";
const unsigned char kCancelName[] = "\007bCancel";
const unsigned char kAcceptedName[] = "\001+";

void ToPascal(const std::string& text, unsigned char* out, size_t limit)
{
    out[0] = uint8_t(std::min(text.size(), limit));
    std::memcpy(out + 1, text.data(), out[0]);
}

bool SameName(const unsigned char* a, const unsigned char* b)
{
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The variable an active object shows (Pascal, 32 bytes); empty for any
// other object.
void VariableOf(const FormObject* object, unsigned char* name)
{
    name[0] = 0;
    if (object == nullptr || object->kind != FormObjectKind::kActive
        || object->block.size() < size_t(kActiveName + 1 + kActiveNameMax))
        return;
    const uint8_t length = std::min<uint8_t>(object->block[kActiveName], uint8_t(kActiveNameMax));
    name[0] = length;
    std::memcpy(name + 1, object->block.data() + kActiveName + 1, length);
}

bool IsButton(const FormObject* object)
{
    return object != nullptr && object->kind == FormObjectKind::kActive
        && (object->objectType == kButtonType || object->objectType == kDefaultButtonType);
}

bool TakesEntry(const FormObject* object)
{
    return object != nullptr && object->kind == FormObjectKind::kActive && object->objectType == 0
        && object->block.size() > size_t(kActiveEntryByte) && object->block[kActiveEntryByte] != 0;
}

// Whether the object is disabled, read in the dialog's own variables.
bool IsDisabledIn(DialogRecord* record, const FormObject* description)
{
    VFormObject* object = description != nullptr && record->context != nullptr
        ? record->context->ObjectOf(description)
        : nullptr;
    if (object == nullptr)
        return false;
    DialogContextSave save;
    EnterDialogContext(record, &save);
    const bool disabled = object->GetBoundValue();
    LeaveDialogContext(record, &save);
    return disabled;
}

// An object that takes the typing now: enterable and not disabled.
bool TakesEntryNow(DialogRecord* record, const FormObject* object)
{
    return TakesEntry(object) && !IsDisabledIn(record, object);
}

// Reads the description and its font list from the resource file that
// holds them. 0, or the loader's error.
int16_t LoadDialogForm(Handle resource, int16_t id, FormObject** form)
{
    *form = nullptr;
    const int32_t size = TbGetHandleSize(resource);
    if (*resource == nullptr || size <= 0)
        return kErrDialogDamaged;
    const std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*resource),
        reinterpret_cast<uint8_t*>(*resource) + size);
    const int16_t err = ReadFormDescription(bytes.data(), size, form);
    if (err != 0 || *form == nullptr)
        return err != 0 ? err : kErrDialogDamaged;
    const int16_t saved = TbCurResFile();
    TbUseResFile(TbHomeResFile(resource));
    Handle fonts = TbGet1Resource(kFormFontListType, id);
    TbUseResFile(saved);
    if (fonts != nullptr && *fonts != nullptr) {
        std::vector<FormFontEntry> entries;
        const int32_t fontSize = TbGetHandleSize(fonts);
        const std::vector<uint8_t> fontBytes(reinterpret_cast<uint8_t*>(*fonts),
            reinterpret_cast<uint8_t*>(*fonts) + fontSize);
        if (ReadFormFontList(fontBytes.data(), fontSize, &entries) == 0)
            RemapFormFonts(*form, entries);
    }
    return 0;
}

// Every object of the form, each page's chain.
template <typename Visit>
void ForEachObject(DialogRecord* record, Visit visit)
{
    if (record->context == nullptr || !record->context->HasForm())
        return;
    for (VFormObjectIterator it(record->context->FormRecord()); it.Current() != nullptr; it.Next())
        visit(it.Current());
}

// The font replacement the program's style sheet 804 asks for: entries of
// 68 bytes from offset 36, each a font name (Pascal, its size byte at
// offset 66 and its style bits at 67); entry 0 names the font and size to
// replace, entry 2 the replacement (entry 4 would be the platform's own
// look's, which the program does not draw). Every static text and
// variable object in the font and size of entry 0 takes entry 2's, its
// style bits added. Without the resource nothing changes.
constexpr uint32_t kStyleSheetType = 0x5374796C;   // 'Styl'
constexpr int16_t kDialogFontStyleSheet = 804;
constexpr int32_t kStyleEntryFirst = 36;
constexpr int32_t kStyleEntrySize = 68;
constexpr int32_t kStyleEntrySizeByte = 66;
constexpr int32_t kStyleEntryStyleByte = 67;

void AdaptDialogFonts(DialogRecord* record)
{
    Handle sheet = TbGetResource(kStyleSheetType, kDialogFontStyleSheet);
    if (sheet == nullptr || *sheet == nullptr)
        return;
    const int32_t size = TbGetHandleSize(sheet);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*sheet);
    struct Entry {
        int16_t font = 0;
        uint8_t size = 0;
        uint8_t style = 0;
    };
    const auto read = [&](int32_t k, Entry* entry) {
        const int32_t at = kStyleEntryFirst + kStyleEntrySize * k;
        if (at + kStyleEntrySize > size)
            return false;
        unsigned char name[256] = {};
        name[0] = std::min<uint8_t>(bytes[at], uint8_t(kStyleEntrySizeByte - 1));
        std::memcpy(name + 1, bytes + at + 1, name[0]);
        TbGetFontNumber(name, &entry->font);
        entry->size = bytes[at + kStyleEntrySizeByte];
        entry->style = bytes[at + kStyleEntryStyleByte];
        return true;
    };
    Entry from;
    Entry to;
    if (!read(0, &from) || !read(2, &to))
        return;
    ForEachObject(record, [&](FormObject* object) {
        if ((object->kind != FormObjectKind::kStaticText && object->kind != FormObjectKind::kActive)
            || object->font != from.font || object->fontSize != from.size)
            return;
        object->font = to.font;
        object->fontSize = to.size;
        object->style = uint8_t(object->style | to.style);
    });
}

// The typed entry's text into its variable, in the variable's own kind
// (the language's conversion of a text into that kind: a text that reads
// as no number gives 0); nothing when no such entry is being typed into.
void CommitTypedEntry(DialogRecord* record)
{
    if (record->typedEntry == nullptr)
        return;
    const std::string name = record->typedVariable;
    const uint8_t kind = record->typedKind;
    record->typedEntry = nullptr;
    record->typedVariable.clear();
    unsigned char text[256];
    ToPascal(GetDialogText(record, name), text, 255);
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kind);
    (void)TextToValue(text, &cell, -1, 0);   // numbers, dates and times make no block: nothing to fail
    SetDialogVariable(record, name, &cell);
}

// Before the entry's variable takes typed text: a number, date or time variable's kind
// is kept for CommitTypedEntry (another entry typed into before is
// committed first).
void NoteTypedEntry(DialogRecord* record, const std::string& name)
{
    if (record->typedEntry == record->entry && record->typedVariable == name)
        return;
    CommitTypedEntry(record);
    ValueCell cell;
    if (record->variables == nullptr)
        return;
    unsigned char variable[32];
    ToPascal(name, variable, 31);
    if (!record->variables->GetValue(variable, &cell))
        return;
    const uint8_t kind = CellType(&cell);
    if (kind != kCellReal && kind != kCellLongint && kind != kCellInteger && kind != kCellDate && kind != kCellTime)
        return;
    record->typedEntry = record->entry;
    record->typedVariable = name;
    record->typedKind = kind;
}

void EndPass(DialogRecord* record, const unsigned char* name, bool finish, bool cancel)
{
    CommitTypedEntry(record);   // the owner reads what was typed
    std::memcpy(record->objectName, name, size_t(name[0]) + 1);
    if (finish) {
        record->finished = true;
        record->cancelled = cancel;
    }
}

// The default button's name, else "+".
const unsigned char* AcceptName(DialogRecord* record, unsigned char* buffer)
{
    const unsigned char* name = kAcceptedName;
    ForEachObject(record, [&](FormObject* object) {
        if (name == kAcceptedName && IsButton(object) && object->objectType == kDefaultButtonType) {
            VariableOf(object, buffer);
            name = buffer;
        }
    });
    return name;
}

// The live list a list object of the dialog shows (its variable is one of
// the dialog's); null for any other object.
hier::HListRecord* ListOf(DialogRecord* record, const VFormObject* object)
{
    if (object == nullptr)
        return nullptr;
    DialogContextSave save;
    EnterDialogContext(record, &save);
    hier::HListRecord* list = FindObjectHList(*object);
    LeaveDialogContext(record, &save);
    return list;
}

// A press in a hierarchical list: the list takes it and the keys after it.
bool ClickInList(DialogRecord* record, VFormObject* object, Point local, const TbEventRecord& event)
{
    hier::HListRecord* list = ListOf(record, object);
    if (list == nullptr || !list->laidOut)
        return false;
    record->list = object->Description();
    const hier::HListItem* before = hier::HListGetSelectedItem(list);
    if (hier::HListClick(list, local, event.modifiers, event.when)) {
        object->Invalidate(/*force=*/false);
        RedrawDialog(record);
        // A press on an item (the list's click, as in a form), a new
        // selection or a double click ends a pass naming the list's
        // variable; the dialog stays open. A press on the row already
        // selected counts too: the dialog may have moved the selection
        // there itself, for the next press to take.
        record->doubleClick = list->doubleClickEvent != 0;
        if (record->doubleClick || list->itemClickedEvent != 0 || hier::HListGetSelectedItem(list) != before) {
            unsigned char name[32];
            VariableOf(record->list, name);
            EndPass(record, name, false, false);
        }
    }
    return true;
}

// A key for the list that has the keys; false when it does not take it.
bool KeyInList(DialogRecord* record, const TbEventRecord& event)
{
    if (record->list == nullptr || (event.modifiers & kTbCommandKeyModifier) != 0)
        return false;
    VFormObject* object = record->context->ObjectOf(record->list);
    hier::HListRecord* list = ListOf(record, object);
    if (list == nullptr || !hier::HListKey(list, uint8_t(event.message & 0xFF), event.modifiers, event.when))
        return false;
    object->Invalidate(/*force=*/false);
    RedrawDialog(record);
    return true;
}

// A press on an array list: on its scroll bar it scrolls (the lists
// linked after it, in its object group, follow); on a row it chooses that
// element (below the last: none) in every list of its group, as forms do,
// and ends a pass naming the list's variable, the dialog staying open. A second press on the same
// element within the double-click time is a double click, which the
// dialog's owner hears of before the pass ends.
bool ClickInArrayList(DialogRecord* record, VFormObject* object, Point local, const TbEventRecord& event)
{
    VFormObject_Array* list = ArrayListOf(object);
    if (list == nullptr)
        return false;
    FormObject* description = object->Description();
    DialogContextSave save;
    EnterDialogContext(record, &save);
    const bool scrolled = list->PressScrollBar(local);
    int32_t element = 0;
    int32_t count = 0;
    int32_t selected = 0;
    if (!scrolled && list->ReadArray(&count, &selected)) {
        Rect row{};
        element = list->ElementAt(local, &row);
        if (element < 1 || element > count)
            element = 0;
        // The same element again changes nothing; the drawing below shows
        // whatever changed.
        (void)ChooseInChain(*list, element);
    }
    LeaveDialogContext(record, &save);
    object->Invalidate(/*force=*/false);
    RedrawDialog(record);
    if (scrolled)
        return true;
    DialogRecord::ListPress& last = record->lastListPress;
    record->doubleClick = element > 0 && last.object == description && last.element == element
        && event.when - last.when < TbGetDoubleClickTime();
    // A double click's second press starts no third.
    last = record->doubleClick ? DialogRecord::ListPress{} : DialogRecord::ListPress{description, element, event.when};
    unsigned char name[32];
    VariableOf(description, name);
    if (record->doubleClick && record->formEventCallback) {
        const uint32_t serial = record->serial;
        record->formEventCallback(record, kDialogFormEventDoubleClick, name, event);
        if (!IsDialogRecordAlive(record) || record->serial != serial || record->variablesOnly)
            return true;   // the owner closed the dialog
    }
    EndPass(record, name, false, false);
    return true;
}

// The pop-ups and tab controls: a choice among an array's elements.
bool IsChoiceControl(const VFormObject& object)
{
    const uint8_t kind = TrackedControlKind(object);
    return kind == kDisplayPopup || kind == kKindDropDownList || kind == kKindComboBox || kind == kKindPopupAsCombo
        || kind == kKindTabControl;
}

// The controls a press turns on or over: check boxes, radio buttons, the
// highlight radio, the toggle and radio bevels and button grids.
bool IsToggledControl(const VFormObject& object)
{
    const uint8_t kind = TrackedControlKind(object);
    return kind == kDisplayCheckBox || kind == kDisplayRadioButton || kind == kDisplayHighlightRadio
        || kind == kKindStickyBevel || kind == kKindStickyBevelOther || kind == kKindButtonGrid;
}

// Whether the object's method or the form method is there to hear a click.
bool HasClickMethods(DialogRecord* record, VFormObject& object)
{
    return GetObjectCodeId(object.Description()) != 0 || record->context->FormMethodId() != 0;
}

// The object's method, then the form method, hear the click inside the
// dialog's variables. False when one of them closed the dialog: the
// record is then not to be touched.
[[nodiscard]] bool MethodsHearClick(DialogRecord* record, VFormObject& object)
{
    const uint32_t serial = record->serial;
    DialogContextSave save;
    EnterDialogContext(record, &save);
    (void)object.RunObjectScript(kFormEventClick);   // a dialog's click is no question to its method
    if (uint8_t effective = kFormEventClick;
        FormEventEnabled(record->context->FormRecord(), record->context.get(), kFormEventClick, &effective))
        record->context->RunFormMethod(effective, -1, 0);
    return LeaveAfterCall(record, serial, &save);
}

// The controls whose value follows the mouse while it is held:
// thermometers, rulers and dials.
bool IsGaugeControl(const VFormObject& object)
{
    const uint8_t kind = TrackedControlKind(object);
    return kind == kKindThermometer || kind == kKindRuler || kind == kKindDial;
}

// A press on an enabled gauge: the gauge follows the mouse until the
// button is released, and only then is its owner told of the click, so
// that what it reads is the value the gauge ended at. False when the
// press is on no enabled gauge (the usual handling follows).
bool ClickGauge(DialogRecord* record, VFormObject* object, Point local, const TbEventRecord& event)
{
    if (object == nullptr || !IsGaugeControl(*object) || IsDisabledIn(record, object->Description()))
        return false;
    FormObject* description = object->Description();
    unsigned char name[32];
    VariableOf(description, name);
    const uint32_t serial = record->serial;
    {
        DialogContextSave save;
        EnterDialogContext(record, &save);
        // A gauge whose format asks for it tells every new value as it is
        // dragged (event 20): its owner hears of it, then its method. Either
        // may close the dialog: the drag ends there, its gauge gone.
        bool open = true;
        const auto stillOpen = [&] {
            return IsDialogRecordAlive(record) && record->serial == serial && !record->variablesOnly;
        };
        const auto changed = [&](VFormObject& gauge) {
            if (record->formEventCallback) {
                LeaveDialogContext(record, &save);
                record->formEventCallback(record, kDialogFormEventEntryChanged, name, event);
                if (!(open = stillOpen()))
                    return false;   // the owner closed the dialog: nothing more is told
                EnterDialogContext(record, &save);
            }
            if (GetObjectCodeId(gauge.Description()) != 0) {
                (void)gauge.RunObjectScript(kFormEventDataChange);   // a dialog's change is no question to its method
                if (!stillOpen()) {
                    open = LeaveAfterCall(record, serial, &save);
                    return false;   // its method closed the dialog
                }
            }
            return true;
        };
        (void)PressFormControl(*record->context, *object, local, changed);   // a gauge that does not move keeps its value
        if (!open)
            return true;
        LeaveDialogContext(record, &save);
    }
    RedrawDialog(record);
    if (record->formEventCallback) {
        record->formEventCallback(record, kDialogFormEventClick, name, event);
        if (!IsDialogRecordAlive(record) || record->serial != serial || record->variablesOnly)
            return true;   // the owner closed the dialog
    }
    if (HasClickMethods(record, *object) && !MethodsHearClick(record, *object))
        return true;   // a method closed the dialog
    RedrawDialog(record);   // what the owner and the methods changed shows
    return true;
}

// A press of the secondary button: the plug-in area under it hears of
// it; the form's objects take none.
void HandleSecondaryClick(DialogRecord* record, const TbEventRecord& event)
{
    WindowPtr hit = nullptr;
    (void)TbFindWindow(event.where, &hit);   // no window there leaves it null
    if (hit != record->window)
        return;
    const Rect content = TbGetWindowContentRect(record->window);
    CommitTypedEntry(record);   // a press leaves the entry typed into
    (void)ClickDialogPlugInArea(record, int16_t(event.where.h - content.left), int16_t(event.where.v - content.top),
        event);   // a press outside the areas does nothing
}

void HandleClick(DialogRecord* record, const TbEventRecord& event)
{
    WindowPtr hit = nullptr;
    (void)TbFindWindow(event.where, &hit);   // no window there leaves it null
    if (hit != record->window)
        return;   // a modal dialog takes no click outside itself
    const Rect content = TbGetWindowContentRect(record->window);
    const Point local = {int16_t(event.where.v - content.top), int16_t(event.where.h - content.left)};
    CommitTypedEntry(record);   // a press leaves the entry typed into
    if (ClickGauge(record, record->context->FindObjectAt(local, /*activeOnly=*/true), local, event))
        return;
    // What a check box showed when pressed: it shows the other value after
    // the press, whatever the owner set while it heard of the press.
    double shownBefore = 0;
    bool boxPressed = false;
    if (VFormObject* pressed = record->context->FindObjectAt(local, /*activeOnly=*/true);
        pressed != nullptr && TrackedControlKind(*pressed) == kDisplayCheckBox) {
        DialogContextSave save;
        EnterDialogContext(record, &save);
        boxPressed = ReadControlValue(*pressed, &shownBefore);
        LeaveDialogContext(record, &save);
    }
    if (record->formEventCallback) {
        // The owner hears of the press on the object under it first.
        VFormObject* pressed = record->context->FindObjectAt(local, /*activeOnly=*/true);
        unsigned char pressedName[32];
        VariableOf(pressed != nullptr ? pressed->Description() : nullptr, pressedName);
        const uint32_t serial = record->serial;
        record->formEventCallback(record, kDialogFormEventClick, pressedName, event);
        if (!IsDialogRecordAlive(record) || record->serial != serial || record->variablesOnly)
            return;   // the owner closed the dialog
    }
    if (record->handler != nullptr && record->handler->DialogClick(record, local.h, local.v, event.modifiers))
        return;
    if (ClickDialogPlugInArea(record, local.h, local.v, event))
        return;
    // An object that offers its value is dragged; a drop ends a pass.
    {
        DialogContextSave save;
        EnterDialogContext(record, &save);
        const bool dragged = DragFormObjectAt(*record->context, local);
        LeaveDialogContext(record, &save);
        if (dragged)
            return;
    }
    VFormObject* object = record->context->FindObjectAt(local, /*activeOnly=*/true);
    FormObject* description = object != nullptr ? object->Description() : nullptr;
    if (IsDisabledIn(record, description))
        return;   // a disabled object takes no press
    // A field's or button's method is its extension value, a list box's
    // its code id: GetObjectCodeId tells which.
    if (object != nullptr && HasClickMethods(record, *object)) {
        // The object's method and the form method hear the click before
        // the layer's own handling.
        if (!MethodsHearClick(record, *object))
            return;   // a method closed the dialog
        RedrawDialog(record);   // what the methods changed shows
    }
    if (ClickInList(record, object, local, event))
        return;
    record->list = nullptr;
    if (ClickInArrayList(record, object, local, event))
        return;
    if (TakesEntry(description)) {
        record->entry = description;
        return;
    }
    if (object != nullptr && (IsChoiceControl(*object) || IsToggledControl(*object))) {
        // A pop-up shows its array in a menu, a tab control its tabs; a
        // check box turns over, a radio button comes on and the others of
        // its group go off. A choice or a click ends a pass that names the
        // variable, the dialog staying open.
        DialogContextSave save;
        EnterDialogContext(record, &save);
        const ControlPress press = PressFormControl(*record->context, *object, local);
        if (press.click && boxPressed && TrackedControlKind(*object) == kDisplayCheckBox)
            (void)StoreControlValue(*object, shownBefore != 0 ? 0 : 1);   // a box without a number variable keeps it
        LeaveDialogContext(record, &save);
        RedrawDialog(record);
        if (press.click) {
            unsigned char name[32];
            VariableOf(description, name);
            EndPass(record, name, false, false);
        }
        return;
    }
    if (!IsButton(description))
        return;
    unsigned char name[32];
    VariableOf(description, name);
    if (SameName(name, kCancelName))
        EndPass(record, name, true, true);
    else if (SameName(name, kOKName) || description->objectType == kDefaultButtonType)
        EndPass(record, name, true, false);
    else
        EndPass(record, name, false, false);
}

// The bullet (Mac Roman) a secret entry shows for each character.
constexpr char kSecretBullet = char(0xA5);

// The next enterable object after the current one, the first after the
// last; the current one when it is the only one.
FormObject* NextEntry(DialogRecord* record)
{
    FormObject* first = nullptr;
    FormObject* next = nullptr;
    bool passed = record->entry == nullptr;
    ForEachObject(record, [&](FormObject* object) {
        if (!TakesEntryNow(record, object))
            return;
        if (first == nullptr)
            first = object;
        if (passed && next == nullptr && object != record->entry)
            next = object;
        if (object == record->entry)
            passed = true;
    });
    return next != nullptr ? next : first;
}

// The entry's selection (from up to to) in the value's text of its
// length: the caret at the end when the selection is another object's.
void EntrySelection(const DialogRecord* record, int32_t length, int32_t* from, int32_t* to)
{
    *from = length;
    *to = length;
    if (record->selectionEntry == record->entry) {
        *from = std::clamp(record->selectionStart, int32_t(0), length);
        *to = std::clamp(record->selectionEnd, *from, length);
    }
}

// The typed character (Backspace, Delete or a printable one) applied to
// the entry's text at its selection, which becomes the caret after it;
// false when the text stays as it was (nothing to remove, a text of 255
// characters full, a control character). The text is changed in place and
// the bytes it leaves are cleared, so a secret text leaves no copy behind.
bool EditEntryText(DialogRecord* record, std::string* text, uint8_t c)
{
    const auto size = int32_t(text->size());
    int32_t from = 0;
    int32_t to = 0;
    EntrySelection(record, size, &from, &to);
    if (c == kBackspaceChar) {
        if (from == to) {
            if (from == 0)
                return false;
            --from;
        }
    } else if (c == kDeleteChar) {
        // Delete takes the character after the caret.
        if (from == to) {
            if (to == size)
                return false;
            ++to;
        }
    } else if (c < 0x20 || size - (to - from) >= 255) {
        return false;
    }
    const bool typed = c != kBackspaceChar && c != kDeleteChar;
    // In place: a secret text is never copied.
    std::string& t = *text;
    if (to > from) {
        std::copy(t.begin() + to, t.end(), t.begin() + from);
        for (int32_t i = size - (to - from); i < size; ++i)
            t[size_t(i)] = 0;
        t.resize(size_t(size - (to - from)));
    }
    if (typed)
        t.insert(t.begin() + from, char(c));
    record->selectionEntry = record->entry;
    record->selectionStart = record->selectionEnd = from + (typed ? 1 : 0);
    record->selectionMovesStart = false;
    return true;
}

bool IsCaretKey(uint8_t c)
{
    return c == kHomeChar || c == kEndChar || c == kPageUpChar || c == kPageDownChar
        || (c >= kLeftChar && c <= kDownChar);
}

// Letters, digits and the characters of the upper half (the accented
// letters of the Mac character set) make words; the rest separates them.
bool IsWordByte(uint8_t c)
{
    return std::isalnum(c) != 0 || c >= 0x80;
}

// Where a word step from the offset stops: forward at the end of the next
// word, backward at the start of the word before.
int32_t WordStop(const std::string& text, int32_t offset, bool forward)
{
    const auto size = int32_t(text.size());
    const auto byteAt = [&text](int32_t i) { return uint8_t(text[size_t(i)]); };
    if (forward) {
        while (offset < size && !IsWordByte(byteAt(offset)))
            ++offset;
        while (offset < size && IsWordByte(byteAt(offset)))
            ++offset;
        return offset;
    }
    while (offset > 0 && !IsWordByte(byteAt(offset - 1)))
        --offset;
    while (offset > 0 && IsWordByte(byteAt(offset - 1)))
        --offset;
    return offset;
}

// A key that moves the caret in the entry's one line of text: Left and
// Right by a character (Ctrl: by a word; a selection collapses to its
// edge first), Home, Up and Page Up to the start, End, Down and Page Down
// to the end; with Shift the selection's moving end goes there instead
// and the other stays. A secret text is one word: its words are not told.
void MoveEntryCaret(DialogRecord* record, const std::string& text, uint8_t c, uint16_t modifiers, bool secret)
{
    const auto size = int32_t(text.size());
    int32_t from = 0;
    int32_t to = 0;
    EntrySelection(record, size, &from, &to);
    const bool shift = (modifiers & kTbShiftKeyModifier) != 0;
    const bool word = (modifiers & kTbCommandKeyModifier) != 0;
    const bool startMoves = from != to && record->selectionMovesStart;
    const int32_t active = startMoves ? from : to;
    const int32_t anchor = startMoves ? to : from;
    int32_t target = active;
    switch (c) {
    case kLeftChar:
        if (word)
            target = secret ? 0 : WordStop(text, active, /*forward=*/false);
        else if (from != to && !shift)
            target = from;
        else
            target = active - 1;
        break;
    case kRightChar:
        if (word)
            target = secret ? size : WordStop(text, active, /*forward=*/true);
        else if (from != to && !shift)
            target = to;
        else
            target = active + 1;
        break;
    case kHomeChar:
    case kUpChar:
    case kPageUpChar:
        target = 0;
        break;
    default:
        target = size;
        break;
    }
    target = std::clamp(target, int32_t(0), size);
    record->selectionEntry = record->entry;
    if (shift) {
        record->selectionStart = std::min(anchor, target);
        record->selectionEnd = std::max(anchor, target);
        record->selectionMovesStart = target < anchor;
    } else {
        record->selectionStart = record->selectionEnd = target;
        record->selectionMovesStart = false;
    }
}

// The caret, or the selection inverted, of the entry typed into, over the
// form's drawing of its value and where that drawing puts the text: in the
// object's font, justified as its value is, on the first line (a caret on
// a later line of a taller object is not shown). Drawn once after each
// whole drawing of the form.
void DrawEntrySelection(DialogRecord* record)
{
    VFormObject* object = record->entry != nullptr ? record->context->ObjectOf(record->entry) : nullptr;
    if (object == nullptr || object->IsHidden() || !object->IsShown())
        return;
    const FormObject& o = *record->entry;
    std::string text;
    int16_t alignment = 0;
    {
        DialogContextSave save;
        EnterDialogContext(record, &save);
        (void)object->GetDisplayString(&text, &alignment);   // an unreadable value shows empty
        LeaveDialogContext(record, &save);
    }
    if (o.font == kTbPasswordFont)
        text.assign(text.size(), char(kSecretBullet));
    int32_t from = 0, to = 0;
    EntrySelection(record, int32_t(text.size()), &from, &to);
    FormWindowDrawing drawing(*record->context);
    VPainter* painter = drawing.Painter();
    if (painter == nullptr)
        return;
    unsigned char font[256] = {};
    TbGetFontName(o.font, font);
    if (font[0] != 0) {
        VStr<255> name;
        name.FromMacPString(font);
        painter->SetFontName(name);
    } else {
        painter->UseStandardFont(0);
    }
    painter->SetFontSize(o.fontSize > 0 ? o.fontSize : 12, false);
    painter->SetFontStyle(o.style);
    const Rect r = object->GetLocalRect();
    const int32_t boxWidth = int32_t(r.right) - r.left;
    const auto width = [&](int32_t count) {
        return count > 0 ? int32_t(painter->MeasureText(text.data(), count, 0, 1.0)) : 0;
    };
    // The first line: up to a line end, cut to what fits the box.
    int32_t line = 0;
    while (line < int32_t(text.size()) && text[size_t(line)] != '\r' && text[size_t(line)] != '\n')
        ++line;
    while (line > 0 && width(line) > boxWidth)
        --line;
    if (from > line)
        return;
    to = std::min(to, line);
    // The value's text is laid out as an edit frame lays out its own: from
    // the left edge, or ending two pixels inside the right one (centred
    // between the two).
    const int16_t justification = ValueJustification(uint8_t(object->GetAlignment()), alignment);
    const int32_t room = std::max(0, boxWidth - 2 - width(line));
    const int32_t left = r.left + (justification == kJustifyRight ? room : justification == kJustifyCentre ? room / 2 : 0);
    const int32_t top = r.top;
    const int32_t height = std::min<int32_t>(painter->GetFontAscent() + painter->GetFontDescent(), int32_t(r.bottom) - r.top);
    const int32_t x = std::min<int32_t>(left + width(from), r.right - 1);
    if (from == to)
        painter->InvertRectXYWH(x, top, 1, height);
    else
        painter->InvertRectXYWH(x, top, std::min<int32_t>(left + width(to), r.right) - x, height);
    painter->SetFontStyle(0);
}

// The wheel over an array list scrolls it, with the lists of its group.
bool WheelOverArrayList(DialogRecord* record, const TbEventRecord& event)
{
    if (record->window == nullptr)
        return false;
    const Rect content = TbGetWindowContentRect(record->window);
    const Point local{int16_t(event.where.v - content.top), int16_t(event.where.h - content.left)};
    VFormObject_Array* list = ArrayListOf(record->context->FindObjectAt(local, /*activeOnly=*/true));
    if (list == nullptr || !list->IsShown())
        return false;
    DialogContextSave save;
    EnterDialogContext(record, &save);
    const bool moved = WheelChain(*list, int16_t(event.message & 0xFFFFu)) != nullptr;
    LeaveDialogContext(record, &save);
    if (moved)
        RedrawDialog(record);
    return true;
}

// The wheel over a plug-in area turns it.
bool WheelOverPlugInArea(DialogRecord* record, const TbEventRecord& event)
{
    if (record->plugInAreas == nullptr || record->window == nullptr)
        return false;
    const Rect content = TbGetWindowContentRect(record->window);
    return WheelDialogPlugInArea(record, int16_t(event.where.h - content.left), int16_t(event.where.v - content.top),
        event);
}

void HandleKey(DialogRecord* record, const TbEventRecord& event)
{
    const auto c = uint8_t(event.message & 0xFF);
    if (record->formEventCallback) {
        unsigned char entryName[32];
        VariableOf(record->entry, entryName);
        const uint32_t serial = record->serial;
        record->formEventCallback(record, kDialogFormEventKey, entryName, event);
        if (!IsDialogRecordAlive(record) || record->serial != serial || record->variablesOnly)
            return;   // the owner closed the dialog
    }
    if (record->handler != nullptr
        && record->handler->DialogKey(record, c, uint8_t((event.message >> 8) & 0xFF), event.modifiers))
        return;
    if (KeyDialogPlugInArea(record, event))
        return;
    unsigned char buffer[32];
    if (c != kTabChar && c != kReturnChar && c != kEnterChar && c != kEscapeChar && KeyInList(record, event))
        return;
    if (c == kTabChar) {
        CommitTypedEntry(record);
        record->entry = NextEntry(record);
        return;
    }
    if (c == kReturnChar || c == kEnterChar) {
        EndPass(record, AcceptName(record, buffer), true, false);
        return;
    }
    if (c == kEscapeChar) {
        EndPass(record, kCancelName, true, true);
        return;
    }
    if (record->entry == nullptr)
        return;
    unsigned char variable[32];
    VariableOf(record->entry, variable);
    const std::string name(reinterpret_cast<const char*>(variable + 1), variable[0]);
    const bool secret = !record->secretVariable.empty() && name == record->secretVariable;
    const bool command = (event.modifiers & kTbCommandKeyModifier) != 0;
    if (command && (c == 'a' || c == 'A')) {
        // Ctrl+A selects the whole entry, as in a form.
        const auto size = int32_t(secret ? record->secretText.size() : GetDialogText(record, name).size());
        record->selectionEntry = record->entry;
        record->selectionStart = 0;
        record->selectionEnd = size;
        record->selectionMovesStart = false;
        RedrawDialog(record);
        return;
    }
    if (IsCaretKey(c)) {
        MoveEntryCaret(record, secret ? record->secretText : GetDialogText(record, name), c, event.modifiers, secret);
        RedrawDialog(record);
        return;
    }
    if (command)
        return;
    if (secret) {
        // The typed text stays in the record; the variable shows bullets.
        std::string& text = record->secretText;
        text.reserve(256);   // never moved: no copy of it is left behind
        if (!EditEntryText(record, &text, c))
            return;
        SetDialogText(record, name, std::string(text.size(), kSecretBullet));
        RedrawDialog(record);
        return;
    }
    std::string text = GetDialogText(record, name);
    if (!EditEntryText(record, &text, c))
        return;
    NoteTypedEntry(record, name);
    SetDialogText(record, name, text);
    if (record->formEventCallback) {
        // The owner is told once the entry holds the new text.
        const uint32_t serial = record->serial;
        record->formEventCallback(record, kDialogFormEventEntryChanged, variable, event);
        if (!IsDialogRecordAlive(record) || record->serial != serial || record->variablesOnly)
            return;   // the owner closed the dialog
    }
    RedrawDialog(record);
}

} // namespace

DialogRecord::DialogRecord()
{
    static uint32_t sSerial = 0;
    serial = ++sSerial;
    sRecords.push_back(this);
    ++sRecordChanges;
}

DialogRecord::~DialogRecord()
{
    sRecords.erase(std::remove(sRecords.begin(), sRecords.end(), this), sRecords.end());
    ++sRecordChanges;
    if (menuBarSaved)
        sMenus->RestoreMenus(savedMenuState);
    WipeDialogSecret(&secretText);
    context.reset();
    if (variables != nullptr)
        (void)variables->Release();   // the last reference deletes the set
}

bool DialogUserCanAnswer()
{
    return sHost->UserCanAnswer();
}

void SetDialogHostDelegate(DialogHostDelegate& delegate)
{
    sHost = &delegate;
}

void ResetDialogHostDelegate()
{
    sHost = &sNullHost;
}

void SetDialogWebDelegate(DialogWebDelegate& delegate)
{
    sWeb = &delegate;
}

void ResetDialogWebDelegate()
{
    sWeb = &sNullWeb;
}

void SetDialogMenuDelegate(DialogMenuDelegate& delegate)
{
    sMenus = &delegate;
}

void ResetDialogMenuDelegate()
{
    sMenus = &sNullMenus;
}

bool DialogProcessStopping()
{
    const ProcessLanguageState* state = CurrentProcessState();
    return state != nullptr && (state->aborted != 0 || state->stopRequested != 0);
}

int16_t LastDialogError()
{
    return sLastError;
}

DialogRecord* NewDialogVariables(bool ownVariables)
{
    auto* record = new (std::nothrow) DialogRecord();
    if (record == nullptr)
        return nullptr;
    if (ownVariables) {
        record->variables = new (std::nothrow) VKQVariables();
    } else if (ProcessVariables* process = CurrentProcessVariables(); process != nullptr) {
        record->variables = process->processSet;
        if (record->variables != nullptr)
            record->variables->Retain();
    }
    if (record->variables == nullptr) {
        delete record;
        return nullptr;
    }
    record->resourceFile = TbCurResFile();
    record->process = CurrentProcessNumber();
    return record;
}

void CreateDialogWindow(DialogRecord* record, const unsigned char* title, const Rect* position, int16_t procId,
    bool closeBox)
{
    record->window = nullptr;
    if (record->context == nullptr)
        return;
    const int16_t mode = record->mode;
    record->context->UpdateContentSize(true);
    const int32_t width = std::max(record->context->ContentWidth(), kMinDialogWidth);
    const int32_t height = std::max(record->context->ContentHeight(), kMinDialogHeight);
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    TbGetScreenSize(&screenWidth, &screenHeight);
    // Where this differs from the window rules of the program's other
    // windows, and why: the window's title is the one given (the loaded
    // form record keeps no window title of its own to prefer); a form that
    // may not be resized keeps its size where it is placed (the record
    // keeps one resize flag, not one for each direction); a kept or centred
    // place is not moved down by a docked toolbar's height (this layer
    // lies under the shell that owns the toolbar, and a dialog's window
    // stands in front of it); and no right edge of -10000 asks the window
    // maker for a place of its own (the frame's windows have none).
    Rect bounds{};
    const FormRecordPart* part = record->context->FormRecord() != nullptr ? record->context->FormRecord()->form.get()
                                                                          : nullptr;
    if (position != nullptr && position->right > position->left && position->bottom > position->top) {
        bounds = *position;
        // A window that may not be resized keeps the form's size where it
        // is placed.
        if (part != nullptr && !part->size.resizable) {
            bounds.right = int16_t(bounds.left + width);
            bounds.bottom = int16_t(bounds.top + height);
        }
    } else if (mode != kDialogModal && ReadDialogPosition(record->formName, &bounds))
        bounds.right = int16_t(bounds.left + width), bounds.bottom = int16_t(bounds.top + height);
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top || bounds.left < 0
        || bounds.top < TbGetMenuBarHeight() || bounds.left + 20 > screenWidth || bounds.top + 20 > screenHeight) {
        // None given or kept, or off the screen: centred.
        const auto left = int16_t(std::max<int32_t>(0, (screenWidth - width) / 2));
        const auto top = int16_t(std::max<int32_t>(TbGetMenuBarHeight(), (screenHeight - height - 20) / 3 + 20));
        bounds = {top, left, int16_t(top + height), int16_t(left + width)};
    }
    if (mode == kDialogModal)
        SetNextWindowKind(kDialogWindowClass);
    record->window = TbNewWindow(nullptr, bounds, title, /*visible=*/false, procId, TbInFront(), closeBox, 0);
    if (record->window == nullptr)
        return;
    TbSetWindowRefCon(record->window, intptr_t(kDialogKindCode));
    RegisterWindow(mode == kDialogModal ? kDialogWindowClass : kWindowClassDocument, record->window,
        record->process, false);
    // A modeless dialog's events come through its window's kind.
    if (mode != kDialogModal)
        (void)SetWindowKindCode(record->window, kDialogKindCode);   // registered just above
    record->context->SetHostWindow(record->window);
    record->context->SetAreaOrigin(0, 0);
    record->context->SetAreaWidth(int16_t(width));
    record->context->SetAreaHeight(int16_t(height));
}

DialogRecord* OpenDialog(const std::string& formName, int16_t mode, DialogRecord* preset)
{
    return OpenTitledDialog(formName, formName, mode, preset);
}

DialogRecord* OpenDialog(const std::string& formName, int16_t mode, DialogRecord* preset,
    const DialogOpening& opening)
{
    return OpenTitledDialog(formName, formName, mode, preset, opening);
}

DialogRecord* OpenTitledDialog(const std::string& formName, const std::string& title, int16_t mode,
    DialogRecord* preset, const DialogOpening& opening)
{
    sLastError = 0;
    unsigned char name[256];
    ToPascal(formName, name, 31);
    Handle resource = name[0] != 0 ? TbGetNamedResource(kFormDescriptionType, name) : nullptr;
    if (resource == nullptr) {
        sLastError = kErrDialogNoForm;
        return nullptr;
    }
    unsigned char pascalTitle[256];
    ToPascal(title, pascalTitle, 255);
    return OpenDialogForm(pascalTitle, name, resource, mode, preset, opening);
}

DialogRecord* OpenDialogForm(const unsigned char* title, const unsigned char* name, Handle resource, int16_t mode,
    DialogRecord* preset, const DialogOpening& opening)
{
    // Its objects may be dropped on.
    InstallDialogDropReceiver();
    sLastError = 0;
    int16_t id = 0;
    uint32_t type = 0;
    unsigned char resourceName[256] = {};
    TbGetResInfo(resource, &id, &type, resourceName);
    // The style sheets forms name, as the open resource chain holds them.
    if (Handle previous = LoadStyleSheetList(kStructureStyleSheetList); previous != nullptr)
        TbDisposeHandle(previous);
    DialogRecord* record = preset != nullptr ? preset : NewDialogVariables(true);
    if (record == nullptr) {
        sLastError = kErrDialogDamaged;
        return nullptr;
    }
    // Nothing else runs while the dialog is built.
    const bool savedNoSwitch = NoSwitchFlag;
    NoSwitchFlag = true;
    record->resourceFile = TbHomeResFile(resource);
    record->context = std::make_unique<VFormContext>(int16_t(0));
    // The dialog's form, read from its resource. A method code resource of
    // the form's id in the form's own file is its form method; its objects'
    // methods are the code resources of their ids there (the method code
    // of a dialog comes from the current resource file).
    int16_t codeId = 0;
    {
        const int16_t current = TbCurResFile();
        TbUseResFile(record->resourceFile);
        if (TbGet1Resource(kMethodCodeType, id) != nullptr)
            codeId = id;
        TbUseResFile(current);
    }
    int16_t loadError = 0;
    const auto read = [resource](int16_t formId, FormObject** form) { return LoadDialogForm(resource, formId, form); };
    if (!record->context->LoadFormById(id, codeId, &loadError, read)) {
        record->context.reset();
        NoSwitchFlag = savedNoSwitch;
        if (preset == nullptr)
            delete record;
        sLastError = kErrDialogDamaged;
        return nullptr;
    }
    record->mode = mode;
    record->formId = id;
    record->variablesOnly = false;
    record->process = CurrentProcessNumber();
    record->formName[0] = std::min<uint8_t>(name[0], uint8_t(sizeof record->formName - 1));
    std::memcpy(record->formName + 1, name + 1, record->formName[0]);
    // Titles given by the caller replace the buttons' own.
    ForEachObject(record, [&](FormObject* object) {
        unsigned char variable[32];
        VariableOf(object, variable);
        if (!IsButton(object))
            return;
        if (SameName(variable, kOKName) && !record->okTitle.empty())
            object->title = record->okTitle;
        else if (SameName(variable, kCancelName) && !record->cancelTitle.empty())
            object->title = record->cancelTitle;
    });
    record->entry = nullptr;
    ForEachObject(record, [&](FormObject* object) {
        if (record->entry == nullptr && TakesEntry(object))
            record->entry = object;
    });
    // The first hierarchical list takes the keys until a press lands
    // elsewhere.
    record->list = nullptr;
    ForEachObject(record, [&](FormObject* object) {
        if (record->list == nullptr && object->kind == FormObjectKind::kActive
            && object->objectType == kActiveTypeHierarchicalList)
            record->list = object;
    });

    AdaptDialogFonts(record);
    CreateDialogWindow(record, title, &opening.position, opening.procId, opening.closeBox);
    if (record->window == nullptr) {
        record->context.reset();
        NoSwitchFlag = savedNoSwitch;
        record->variablesOnly = true;
        if (preset == nullptr)
            delete record;
        sLastError = kErrDialogNoWindow;
        return nullptr;
    }
    DialogContextSave save;
    EnterDialogContext(record, &save);
    record->context->BroadcastEvent(kFormEventLoad, false);
    LeaveDialogContext(record, &save);
    NoSwitchFlag = savedNoSwitch;
    // The areas the dialog bound get their views before the first drawing.
    InitDialogPlugInAreas(record);
    // A browser answers the dialog of a process that serves one.
    if (!opening.keepHidden && !sWeb->ServesWeb()) {
        ShowProcessWindow(record->window);
        SelectProcessWindow(record->window);
    }
    RedrawDialog(record);
    if (!sWeb->ServesWeb())
        sHost->DialogDrawn(*record);
    return record;
}

void SaveProcessDialogFlags(ProcessDialogFlags* save, uint8_t inDialog, uint8_t variablesCurrent, uint8_t suspended)
{
    ProcessDialogFlags& flags = CurrentProcessDialogState().flags;
    if (save != nullptr)
        *save = flags;
    flags = ProcessDialogFlags{inDialog, variablesCurrent, suspended};
    NoteCodeLookupChange();
}

void RestoreProcessDialogFlags(const ProcessDialogFlags& save)
{
    CurrentProcessDialogState().flags = save;
    NoteCodeLookupChange();
}

ProcessDialogFlags CurrentProcessDialogFlags()
{
    const auto it = sProcessStates.find(CurrentProcessNumber());
    return it != sProcessStates.end() ? it->second.flags : ProcessDialogFlags{};
}

void ForgetProcessDialogState(int16_t process)
{
    sProcessStates.erase(process);
    NoteCodeLookupChange();
}

void EnterDialogContext(DialogRecord* record, DialogContextSave* save)
{
    save->previous = record->enteredContexts;
    record->enteredContexts = save;
    ProcessVariables* process = CurrentProcessVariables();
    save->switched = false;
    save->flags = CurrentProcessDialogFlags();
    if (process == nullptr || process->processSet == record->variables)
        return;
    ProcessDialogState& state = CurrentProcessDialogState();
    save->processSet = process->processSet;
    save->resourceFile = TbCurResFile();
    // The process's own variables are parked while a dialog's are current.
    if (state.flags.variablesCurrent == 0 || state.flags.suspended != 0)
        state.outerSet = process->processSet;
    process->processSet = record->variables;
    if (record->resourceFile >= 0)
        TbUseResFile(record->resourceFile);
    SaveProcessDialogFlags(nullptr, 1, 1, 0);
    save->switched = true;
}

void LeaveDialogContext(DialogRecord* record, DialogContextSave* save)
{
    RestoreProcessContext(*save);
    record->enteredContexts = save->previous;
}

void EnterOuterVariables(DialogRecord* record, DialogContextSave* save)
{
    save->previous = record->enteredContexts;
    record->enteredContexts = save;
    save->switched = false;
    save->flags = CurrentProcessDialogFlags();
    ProcessVariables* process = CurrentProcessVariables();
    ProcessDialogState& state = CurrentProcessDialogState();
    if (process == nullptr || state.flags.variablesCurrent == 0 || state.flags.suspended != 0
        || state.outerSet == nullptr)
        return;
    save->processSet = process->processSet;
    save->resourceFile = TbCurResFile();
    process->processSet = state.outerSet;
    SaveProcessDialogFlags(nullptr, 0, 0, 0);
    save->switched = true;
}

void LeaveOuterVariables(DialogRecord* record, DialogContextSave* save)
{
    if (save->switched) {
        if (ProcessVariables* process = CurrentProcessVariables(); process != nullptr) {
            CurrentProcessDialogState().outerSet = process->processSet;
            process->processSet = save->processSet;
        }
        TbUseResFile(save->resourceFile);
    }
    RestoreProcessDialogFlags(save->flags);
    record->enteredContexts = save->previous;
}

namespace {

DialogRecord* DialogOfFormContext(const VFormContext* context)
{
    if (context == nullptr)
        return nullptr;
    for (DialogRecord* record : sRecords)
        if (record->context.get() == context)
            return record;
    return nullptr;
}

} // namespace

void EnterContextForCall(const VFormContext* calling, const VFormContext* called, DialogContextSave* save)
{
    save->forCall = DialogContextSave::ForCall::kNone;
    save->forCallRecord = nullptr;
    if (DialogRecord* dialog = DialogOfFormContext(called)) {
        EnterDialogContext(dialog, save);
        save->forCall = DialogContextSave::ForCall::kDialog;
        save->forCallRecord = dialog;
    } else if (DialogRecord* caller = DialogOfFormContext(calling)) {
        EnterOuterVariables(caller, save);
        save->forCall = DialogContextSave::ForCall::kOuter;
        save->forCallRecord = caller;
    }
    if (save->forCallRecord != nullptr)
        save->forCallSerial = save->forCallRecord->serial;
}

void LeaveContextForCall(DialogContextSave* save)
{
    // The call closed the dialog: its frames went with it, and the set the
    // frame would bring back is gone.
    if (save->forCall != DialogContextSave::ForCall::kNone
        && (!IsDialogRecordAlive(save->forCallRecord) || save->forCallRecord->serial != save->forCallSerial))
        save->forCall = DialogContextSave::ForCall::kNone;
    if (save->forCall == DialogContextSave::ForCall::kDialog)
        LeaveDialogContext(save->forCallRecord, save);
    else if (save->forCall == DialogContextSave::ForCall::kOuter)
        LeaveOuterVariables(save->forCallRecord, save);
    save->forCall = DialogContextSave::ForCall::kNone;
}

DialogRecord* DialogOfCurrentVariables()
{
    const ProcessDialogFlags flags = CurrentProcessDialogFlags();
    ProcessVariables* process = CurrentProcessVariables();
    if (process == nullptr || process->processSet == nullptr || flags.variablesCurrent == 0 || flags.suspended != 0)
        return nullptr;
    const int16_t current = CurrentProcessNumber();
    for (DialogRecord* record : sRecords)
        if (record->variables == process->processSet && record->enteredContexts != nullptr
            && record->process == current)
            return record;
    return nullptr;
}

void EnterCallOutOfCurrentDialog(DialogContextSave* save)
{
    DialogRecord* dialog = DialogOfCurrentVariables();
    if (dialog == nullptr || dialog->context != nullptr) {
        EnterContextForCall(dialog != nullptr ? dialog->context.get() : nullptr, nullptr, save);
        return;
    }
    // Variables without a form: the call still leaves them.
    EnterOuterVariables(dialog, save);
    save->forCall = DialogContextSave::ForCall::kOuter;
    save->forCallRecord = dialog;
    save->forCallSerial = dialog->serial;
}

uint8_t CurrentDialogContextFlags()
{
    const ProcessDialogFlags flags = CurrentProcessDialogFlags();
    return uint8_t((flags.inDialog != 0 ? 0x01 : 0) | (flags.variablesCurrent != 0 ? 0x02 : 0)
        | (flags.suspended != 0 ? 0x04 : 0));
}

namespace {

// The enterable objects that are disabled show dimmed: every other pixel
// of their rectangle (in a checkerboard fixed to the window) turns to the
// background white, so that their text and frame look grey and are still
// read.
void DimDisabledEntries(DialogRecord* record)
{
    std::vector<Rect> dimmed;
    ForEachObject(record, [&](FormObject* description) {
        if (!TakesEntry(description) || !IsDisabledIn(record, description))
            return;
        VFormObject* object = record->context->ObjectOf(description);
        if (object != nullptr && !object->IsHidden() && object->IsShown())
            dimmed.push_back(object->GetLocalRect());
    });
    if (dimmed.empty())
        return;
    FormWindowDrawing drawing(*record->context);
    VPainter* painter = drawing.Painter();
    if (painter == nullptr || painter->GetDC() == nullptr)
        return;
    for (const Rect& r : dimmed) {
        const int32_t width = int32_t(r.right) - r.left;
        const int32_t height = int32_t(r.bottom) - r.top;
        if (width <= 0 || height <= 0)
            continue;
        MemoryBitmapDC image;
        if (!image.Create(width, height, /*white=*/true))
            continue;   // no memory: the entry is not dimmed
        uint32_t* pixels = NativeBitmapPixels(image.Bitmap());
        if (pixels == nullptr)
            continue;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)]
                    = ((r.left + x + r.top + y) & 1) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
        // White over the window stays white; black leaves it as it is.
        (void)NativeDCBitBlt(painter->GetDC(), r.left, r.top, width, height, image.DC(), 0, 0,
            kNativeRopSrcPaint);   // clipped away is no failure
    }
}

} // namespace

void RedrawDialog(DialogRecord* record)
{
    if (record == nullptr || record->window == nullptr || record->context == nullptr)
        return;
    if (record->redrawHolds > 0) {
        record->redrawDue = true;
        return;
    }
    record->redrawDue = false;
    // The whole window is drawn again: the form draws within the update
    // region only, which is empty outside an update.
    const Rect content = TbGetWindowContentRect(record->window);
    const GrafPtr savedPort = TbGetPort();
    TbSetPort(TbGetWindowPort(record->window));
    TbInvalRect(Rect{0, 0, int16_t(content.bottom - content.top), int16_t(content.right - content.left)});
    TbSetPort(savedPort);
    DialogContextSave save;
    EnterDialogContext(record, &save);
    record->context->RedrawTopWindow();
    LeaveDialogContext(record, &save);
    DimDisabledEntries(record);
    DrawEntrySelection(record);
    if (record->handler != nullptr)
        record->handler->DialogDrawn(record);
    DrawDialogPlugInAreas(record);
    TbWindowDrawn(record->window);
}

void EndDialogPass(DialogRecord* record, const std::string& objectName, bool finish, bool cancel)
{
    if (record == nullptr)
        return;
    unsigned char name[32];
    ToPascal(objectName, name, 31);
    EndPass(record, name, finish, cancel);
}

DialogRedrawHold::DialogRedrawHold(DialogRecord* record) : fRecord(record)
{
    if (fRecord != nullptr)
        ++fRecord->redrawHolds;
}

DialogRedrawHold::~DialogRedrawHold()
{
    // The dialog may have closed while held.
    if (fRecord == nullptr || !IsDialogRecordAlive(fRecord) || --fRecord->redrawHolds > 0 || !fRecord->redrawDue)
        return;
    RedrawDialog(fRecord);
}

namespace {

// Every held dialog whose redraw is due is drawn now: a loop is about to
// wait on the user, who sees the dialogs behind it.
void DrawHeldDialogs()
{
    for (DialogRecord* held : sRecords)
        if (held->redrawHolds > 0 && held->redrawDue) {
            const int32_t holds = held->redrawHolds;
            held->redrawHolds = 0;
            RedrawDialog(held);
            held->redrawHolds = holds;
        }
}

} // namespace

bool DispatchDialogEvent(DialogRecord* record, const TbEventRecord& event)
{
    if (record == nullptr || record->variablesOnly || record->context == nullptr)
        return false;
    // The owner or a method may close the dialog while it handles the event.
    const uint32_t serial = record->serial;
    switch (event.what) {
    case kTbUpdateEvent:
    case kTbActivateEvent:
        if (TbGetEventWindow(event) != record->window)
            return false;
        if (event.what == kTbUpdateEvent) {
            BeginWindowUpdate(record->window);
            EndWindowUpdate(record->window);
            RedrawDialog(record);
        }
        return true;
    case kTbMouseDownEvent:
        HandleClick(record, event);
        break;
    case kTbRightMouseDownEvent:
        HandleSecondaryClick(record, event);
        break;
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
        HandleKey(record, event);
        break;
    case kTbWheelEvent:
        if (WheelOverPlugInArea(record, event) || WheelOverArrayList(record, event))
            break;
        if (record->handler != nullptr)
            // A wheel turn with nothing to scroll does nothing.
            (void)record->handler->DialogWheel(record, int16_t(event.message & 0xFFFFu));
        break;
    default:
        break;
    }
    if (IsDialogRecordAlive(record) && record->serial == serial)
        record->lastEventKind = event.what;
    return true;
}

DialogRecord* DialogRecordOfWindow(TbWindowRecord* window)
{
    if (window == nullptr)
        return nullptr;
    for (DialogRecord* record : sRecords)
        if (record->window == window && !record->variablesOnly)
            return record;
    return nullptr;
}

DialogRecord* FindDialogOfWindow(TbWindowRecord* window)
{
    DialogRecord* record = DialogRecordOfWindow(window);
    return record != nullptr && record->mode != kDialogModal ? record : nullptr;
}

bool RouteEventToModelessDialog(const TbEventRecord& event)
{
    WindowPtr window = nullptr;
    switch (event.what) {
    case kTbMouseDownEvent:
    case kTbMouseUpEvent:
    case kTbWheelEvent:
        (void)TbFindWindow(event.where, &window);   // only the window is wanted
        break;
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
        window = TbFrontWindow();
        break;
    case kTbUpdateEvent:
    case kTbActivateEvent:
        window = TbGetEventWindow(event);
        break;
    case kProcessActivationEvent: {
        // The window's activation changed: taken whenever the window is a
        // modeless dialog of the process (its activation draws nothing).
        const DialogRecord* shown = FindDialogOfWindow(TbWindowFromNumber(event.message));
        return shown != nullptr && shown->process == CurrentProcessNumber();
    }
    case kTbNullEvent:
    case kDialogIdleEvent:
        RunModelessDialogIdle();
        return false;
    default:
        return false;
    }
    DialogRecord* record = FindDialogOfWindow(window);
    if (record == nullptr || record->process != CurrentProcessNumber())
        return false;
    if (event.what == kTbMouseUpEvent)
        return true;   // the press took what the click does
    if (record->modelessHandler) {
        // A copy: the routine may close the dialog, and its record with it.
        const auto handler = record->modelessHandler;
        return handler(record, event);
    }
    const bool taken = DispatchDialogEvent(record, event);
    if (taken && record->objectName[0] != 0) {
        record->passTaken = false;
        if (record->modelessOwner != nullptr)
            record->modelessOwner->ModelessPassEnded(record);   // may close the dialog
    }
    return taken;
}

bool TakeModelessPass(DialogRecord* record, unsigned char* objectName, bool* finished, bool* cancelled)
{
    if (record == nullptr || record->objectName[0] == 0 || record->passTaken)
        return false;
    if (objectName != nullptr)
        std::memcpy(objectName, record->objectName, size_t(record->objectName[0]) + 1);
    if (finished != nullptr)
        *finished = record->finished;
    if (cancelled != nullptr)
        *cancelled = record->cancelled;
    record->passTaken = true;
    record->objectName[0] = 0;
    record->finished = false;
    record->cancelled = false;
    return true;
}

namespace {

// The handler of the dialogs' window kind: events (1, and the editors'
// 3 and 6), updates (4) go to the window's modeless dialog; an activation
// without an event (18) is taken by the window's modeless dialog, whose
// activation draws nothing.
int16_t DialogKindHandler(WindowPtr window, intptr_t, int16_t action, void* first, void*)
{
    if (action == kWindowKindActivateNoEvent) {
        return FindDialogOfWindow(window) != nullptr ? 1 : 0;
    }
    if (first == nullptr
        || (action != kWindowKindEvent && action != kWindowKindUpdate && action != kWindowKindActivateEditor
            && action != kWindowKindDeactivateEditor))
        return 0;
    return RouteEventToModelessDialog(*static_cast<const TbEventRecord*>(first)) ? 1 : 0;
}

} // namespace

void RunModelessDialogIdle()
{
    // A routine that routes an event of its own back here waits for the
    // next tick.
    static bool sInIdle = false;
    if (sInIdle)
        return;
    struct IdleGuard {
        IdleGuard() { sInIdle = true; }
        ~IdleGuard() { sInIdle = false; }
        IdleGuard(const IdleGuard&) = delete;
        IdleGuard& operator=(const IdleGuard&) = delete;
    } guard;
    const uint32_t changes = sRecordChanges;
    const std::vector<DialogRecord*> records = sRecords;
    for (DialogRecord* record : records) {
        if (sRecordChanges != changes)
            return;
        if (record->variablesOnly || record->mode == kDialogModal || record->window == nullptr
            || !record->modelessHandler || record->process != CurrentProcessNumber()
            || !TbIsWindowVisible(record->window))
            continue;
        TbEventRecord idle{};
        idle.what = kDialogIdleEvent;
        idle.when = TbTickCount();
        const auto handler = record->modelessHandler;   // the routine may close the dialog
        (void)handler(record, idle); // an idle step has nothing to consume
    }
}

void RegisterDialogKindHandler()
{
    (void)SetWindowKindHandler(kDialogKindCode, &DialogKindHandler, false);   // 'DLKQ' is in the table
}

void UnregisterDialogKindHandler()
{
    (void)SetWindowKindHandler(kDialogKindCode, nullptr, false);   // 'DLKQ' is in the table
}

namespace {

// The modal loop; with a limit (ticks > 0) it also ends, unfinished, when
// that many ticks have passed.
// The form method's timer event, when the dialog's timer interval passed.
void RunDialogTimer(DialogRecord* record)
{
    if (record->finished || record->objectName[0] != 0 || record->variablesOnly || record->context == nullptr
        || !record->context->TakeTimer(TbTickCount()))
        return;
    DialogContextSave save;
    EnterDialogContext(record, &save);
    record->context->RunFormMethod(kFormEventTimer, 0, 0);
    LeaveDialogContext(record, &save);
    if (record->formEventCallback && IsDialogRecordAlive(record) && !record->variablesOnly) {
        const unsigned char none[1] = {0};
        TbEventRecord tick{};
        tick.what = kDialogIdleEvent;
        tick.when = TbTickCount();
        record->formEventCallback(record, kDialogFormEventTimer, none, tick);
    }
}

namespace {

// A modal dialog's loop counts in its process's modal nesting for its
// run: a process asked to abort (the quit's second stage) is answered
// Return there, so that its dialog closes and the process ends by itself.
class ModalNestingScope {
public:
    explicit ModalNestingScope(int16_t process) : fRecord(GetProcessRecord(process))
    {
        if (fRecord != nullptr)
            ++fRecord->modalNesting;
    }
    ~ModalNestingScope()
    {
        if (fRecord != nullptr && fRecord->modalNesting > 0)
            --fRecord->modalNesting;
    }
    ModalNestingScope(const ModalNestingScope&) = delete;
    ModalNestingScope& operator=(const ModalNestingScope&) = delete;

private:
    ProcessRecord* fRecord;
};

} // namespace

} // namespace

int32_t DialogSleepTicks(const DialogRecord* record)
{
    const int32_t period = record->context != nullptr ? record->context->TimerInterval() : 0;
    if (period < 0)
        return 0;
    return period >= 1 && period < kDialogEventSleep ? period : kDialogEventSleep;
}

namespace {

// The dialog's next event: without a timer (the form's, or the pass's own
// time limit) the sleep only paces the idle steps, and an idle dialog's
// process sleeps until something happens.
bool WaitForDialogEvent(const DialogRecord* record, TbEventRecord* event, bool passTimed)
{
    const bool timer = passTimed || (record->context != nullptr && record->context->TimerInterval() != 0);
    if (!timer)
        return ProcessWaitIdleEvent(kEveryProcessEventMask, event, DialogSleepTicks(record));
    return ProcessWaitNextEvent(kEveryProcessEventMask, event, DialogSleepTicks(record));
}

bool RunDialogLoop(DialogRecord* record, int32_t ticks, unsigned char* objectName, bool* cancelled)
{
    if (record == nullptr || record->variablesOnly) {
        if (cancelled != nullptr)
            *cancelled = true;
        return true;
    }
    record->finished = false;
    record->cancelled = false;
    record->objectName[0] = 0;
    if (ticks <= 0 && sWeb->ServesWeb()) {
        // The browser's answer ends the pass; the session's end cancels.
        sWeb->ServeDialogOverWeb(record);
        if (!IsDialogRecordAlive(record)) {
            // Closed while it was served: gone as if cancelled.
            if (objectName != nullptr)
                objectName[0] = 0;
            if (cancelled != nullptr)
                *cancelled = true;
            return true;
        }
        if (record->objectName[0] == 0 && !record->finished)
            EndPass(record, kCancelName, true, true);
        if (objectName != nullptr)
            std::memcpy(objectName, record->objectName, size_t(record->objectName[0]) + 1);
        if (cancelled != nullptr)
            *cancelled = record->cancelled;
        return record->finished;
    }
    if (record->mode == kDialogModal && !record->menuBarSaved) {
        // The menus stay dimmed for the dialog's life, not one pass.
        record->savedMenuState = sMenus->DimMenus(record->process);
        record->menuBarSaved = true;
    }
    if (!sHost->UserCanAnswer()) {
        // Nobody can answer: the dialog ends at once, as if cancelled.
        EndPass(record, kCancelName, true, true);
    }
    const ModalNestingScope nesting(record->mode == kDialogModal ? CurrentProcessNumber() : int16_t(0));
    DrawHeldDialogs();
    const uint32_t start = TbTickCount();
    while (record->objectName[0] == 0 && !record->finished) {
        if (ticks > 0 && TbTickCount() - start >= uint32_t(ticks))
            break;
        if (DialogProcessStopping()) {
            EndPass(record, kCancelName, true, true);
            break;
        }
        // A drop another process's drag left on a dialog of this process.
        (void)RunHandedDrops();   // the dialog's pass ends by its own flags
        if (record->objectName[0] != 0 || record->finished)
            break;
        TbEventRecord event{};
        const Rect size = record->window != nullptr ? TbGetWindowContentRect(record->window) : Rect{};
        if (!WaitForDialogEvent(record, &event, ticks > 0)) {
            RunDialogTimer(record);
            continue;
        }
        if (!DispatchDialogEvent(record, event) && event.what == kTbUpdateEvent) {
            // Another window's update while the dialog waits: the window
            // layer draws it; one without a way to be drawn now has its
            // update area dropped.
            WindowPtr other = TbGetEventWindow(event);
            if (other != nullptr && GetWindowProcess(other) == record->process && !DeliverUpdateCallIn(event)) {
                BeginWindowUpdate(other);
                EndWindowUpdate(other);
            }
        }
        // A resized window ends the pass, no object named: the caller lays
        // its dialog out again.
        if (const Rect now = record->window != nullptr ? TbGetWindowContentRect(record->window) : Rect{};
            record->objectName[0] == 0 && !record->finished
            && (now.right - now.left != size.right - size.left || now.bottom - now.top != size.bottom - size.top))
            break;
        RunDialogTimer(record);
        if (IsDialogRecordAlive(record))
            IdleDialogPlugInAreas(record);
    }
    if (objectName != nullptr)
        std::memcpy(objectName, record->objectName, size_t(record->objectName[0]) + 1);
    if (cancelled != nullptr)
        *cancelled = record->cancelled;
    return record->finished;
}

} // namespace

bool RunDialog(DialogRecord* record, unsigned char* objectName, bool* cancelled)
{
    return RunDialogLoop(record, 0, objectName, cancelled);
}

bool RunDialogFor(DialogRecord* record, int32_t ticks, unsigned char* objectName, bool* cancelled)
{
    return RunDialogLoop(record, ticks > 0 ? ticks : 1, objectName, cancelled);
}

void EndDialog(DialogRecord* record, bool cancel)
{
    if (record != nullptr)
        EndPass(record, cancel ? kCancelName : kAcceptedName, true, cancel);
}

namespace {

// A message to the owner of a dialog with its form open; false when there
// is nobody to tell.
bool TellDialogOwner(DialogRecord* record, int16_t kind, int32_t value, const unsigned char* name)
{
    if (record == nullptr || record->variablesOnly || !record->formEventCallback)
        return false;
    TbEventRecord event{};
    event.message = uint32_t(value);
    event.when = TbTickCount();
    record->formEventCallback(record, kind, name, event);
    return true;
}

} // namespace

void TriggerDialogFormMethod(DialogRecord* record)
{
    const unsigned char none[1] = {0};
    (void)TellDialogOwner(record, kDialogFormMessageRunMethod, 0, none);   // nobody to tell: nothing runs
}

bool SendDialogEvent34(DialogRecord* record, unsigned char name[32])
{
    name[0] = 0;
    if (record == nullptr || record->variablesOnly)
        return true;
    unsigned char entry[32];
    VariableOf(record->entry, entry);
    // The owner may close the dialog while it hears the message: the name
    // is taken first.
    std::memcpy(name, entry, size_t(entry[0]) + 1);
    (void)TellDialogOwner(record, kDialogFormMessageCurrentEdit, 0, entry);   // the name is the answer either way
    return true;
}

void SendDialogEvent35(DialogRecord* record, int32_t value)
{
    if (record == nullptr)
        return;
    if (record->variablesOnly) {
        record->pendingValue = value;
        return;
    }
    const unsigned char none[1] = {0};
    (void)TellDialogOwner(record, kDialogFormMessage35, value, none);   // nobody to tell: nothing to do
}

void SendDialogEvent36(DialogRecord* record, int32_t value)
{
    const unsigned char none[1] = {0};
    (void)TellDialogOwner(record, kDialogFormMessage36, value, none);   // nobody to tell: nothing to do
}

void UnloadDialog(DialogRecord* record)
{
    if (record == nullptr || record->variablesOnly)
        return;
    if (record->context != nullptr && record->context->HasForm()) {
        DialogContextSave save;
        EnterDialogContext(record, &save);
        record->context->BroadcastEvent(kFormEventUnload, false);
        LeaveDialogContext(record, &save);
    }
    CloseDialogPlugInAreas(record);
    record->entry = nullptr;
    record->selectionEntry = nullptr;
    record->lastListPress = {};
    record->list = nullptr;
    record->objectPairs.clear();
    record->objectExtras.clear();
    record->variablesOnly = true;
}

void CloseDialog(DialogRecord* record)
{
    if (record == nullptr)
        return;
    UnloadDialog(record);
    if (record->context != nullptr)
        record->context->SetHostWindow(nullptr);
    record->context.reset();
    if (record->window != nullptr) {
        HideAndCloseWindow(record->window);
        record->window = nullptr;
    }
    delete record;
}

void UnloadDialogWindow(DialogRecord* record)
{
    TbWindowRecord* window = DetachDialogWindow(record);
    if (window != nullptr)
        HideAndCloseWindow(window);
}

TbWindowRecord* DetachDialogWindow(DialogRecord* record)
{
    if (record == nullptr)
        return nullptr;
    UnloadDialog(record);
    if (record->context != nullptr)
        record->context->SetHostWindow(nullptr);
    TbWindowRecord* window = record->window;
    record->window = nullptr;
    return window;
}

void ResizeDialogWindow(DialogRecord* record, int32_t width, int32_t height)
{
    if (record == nullptr || record->variablesOnly || record->window == nullptr || record->context == nullptr)
        return;
    width = std::clamp(width, int32_t(1), kLargestWindowSide);
    height = std::clamp(height, int32_t(1), kLargestWindowSide);
    const Rect content = TbGetWindowContentRect(record->window);
    const int32_t oldWidth = content.right - content.left;
    const int32_t oldHeight = content.bottom - content.top;
    if (width == oldWidth && height == oldHeight)
        return;
    TbSizeWindow(record->window, int16_t(width), int16_t(height), /*update=*/true);
    // The window's right and bottom edges move: the objects of every page,
    // and those shown on all of them, follow as their flags say.
    VFormContext& context = *record->context;
    for (int32_t page = 0; page <= context.PageCount(); ++page) {
        if (record->followsWidth)
            ShiftObjectsAcrossVertical(context, oldWidth, page, width - oldWidth, 0);
        if (record->followsHeight)
            ShiftObjectsAcrossHorizontal(context, oldHeight, page, height - oldHeight);
    }
    record->context->SetAreaWidth(int16_t(width));
    record->context->SetAreaHeight(int16_t(height));
    RedrawDialog(record);
}

void GetDialogSizeLimits(DialogRecord*, int32_t* minWidth, int32_t* maxWidth, int32_t* minHeight,
    int32_t* maxHeight)
{
    *minWidth = 0;
    *maxWidth = kLargestWindowSide;
    *minHeight = 0;
    *maxHeight = kLargestWindowSide;
}

int32_t SetDialogObjectPair(DialogRecord* record, const std::string& objectName, int16_t first, int16_t second)
{
    if (record == nullptr || objectName.empty() || objectName.size() > 31)
        return 0;
    unsigned char name[32];
    ToPascal(objectName, name, 31);
    int32_t count = 0;
    ForEachObject(record, [&](FormObject* object) {
        unsigned char own[32];
        FormObjectName(object, own);
        if (SameName(own, name)) {
            record->objectPairs[object] = {first, second};
            ++count;
        }
    });
    return count;
}

bool GetDialogObjectPair(DialogRecord* record, const std::string& objectName, int16_t* first, int16_t* second)
{
    *first = *second = 0;
    if (record == nullptr || objectName.empty() || objectName.size() > 31)
        return false;
    unsigned char name[32];
    ToPascal(objectName, name, 31);
    bool found = false;
    ForEachObject(record, [&](FormObject* object) {
        unsigned char own[32];
        FormObjectName(object, own);
        if (found || !SameName(own, name))
            return;
        if (const auto pair = record->objectPairs.find(object); pair != record->objectPairs.end()) {
            *first = pair->second.first;
            *second = pair->second.second;
            found = true;
        }
    });
    return found;
}

// --- variables and objects by name ---

void SetDialogText(DialogRecord* record, const std::string& name, const std::string& text)
{
    if (record == nullptr || record->variables == nullptr || name.empty())
        return;
    unsigned char variable[256];
    ToPascal(name, variable, 31);
    unsigned char value[256];
    ToPascal(text, value, 255);
    ValueCell cell;
    ResetCell(&cell);
    PStringToTextValue(value, &cell);
    // The variable's record holds the value's own text block: the old
    // one goes once the new one is stored; a set short of memory keeps the
    // old value and the new text goes.
    ValueCell old;
    ResetCell(&old);
    const bool had = record->variables->GetValue(variable, &old);
    if (record->variables->SetValue(variable, &cell)) {
        if (had)
            ClearValue(&old);
    } else {
        ClearValue(&cell);
    }
}

std::string GetDialogText(DialogRecord* record, const std::string& name)
{
    if (record == nullptr || record->variables == nullptr || name.empty())
        return {};
    unsigned char variable[256];
    ToPascal(name, variable, 31);
    ValueCell cell;
    if (!record->variables->GetValue(variable, &cell))
        return {};
    unsigned char text[256] = {};
    ValueToText(&cell, -1, text, sizeof text, 0);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

FormObject* FindDialogObject(DialogRecord* record, const std::string& name)
{
    unsigned char wanted[256];
    ToPascal(name, wanted, 31);
    FormObject* found = nullptr;
    ForEachObject(record, [&](FormObject* object) {
        unsigned char variable[32];
        VariableOf(object, variable);
        if (found == nullptr && (SameName(variable, wanted) || SameName(object->name, wanted)))
            found = object;
    });
    return found;
}

int32_t ShowDialogObjects(DialogRecord* record, const std::string& name, bool byObjectName, bool visible)
{
    if (record == nullptr || record->variablesOnly || name.empty())
        return 0;
    unsigned char wanted[256];
    ToPascal(name, wanted, 31);
    int32_t changed = 0;
    ForEachObject(record, [&](FormObject* object) {
        // An object's name is its own, else an active object's variable.
        unsigned char variable[32];
        if (byObjectName)
            FormObjectName(object, variable);
        else
            VariableOf(object, variable);
        if (!SameName(variable, wanted))
            return;
        const uint8_t flags = visible ? uint8_t(object->flags & ~kFormObjectHiddenFlag)
                                      : uint8_t(object->flags | kFormObjectHiddenFlag);
        if (flags != object->flags) {
            object->flags = flags;
            ++changed;
        }
    });
    if (changed > 0 && record->window != nullptr)
        RedrawDialog(record);
    return changed;
}

void GotoDialogPage(DialogRecord* record, int32_t page)
{
    if (record == nullptr || record->variablesOnly || record->context == nullptr || !record->context->HasForm()
        || page < 1 || page > record->context->PageCount())
        return;
    (void)record->context->SetPage(page); // the page was checked above
    record->entry = nullptr;
    record->list = nullptr;
    for (const int16_t shown : {int16_t(0), int16_t(page)}) {
        for (FormObject* object = GetFormPageObjects(record->context->FormRecord(), shown);
             object != nullptr && record->entry == nullptr; object = object->next)
            if (TakesEntry(object))
                record->entry = object;
    }
    RedrawDialog(record);
}

int32_t GetDialogPage(DialogRecord* record)
{
    return record != nullptr && !record->variablesOnly && record->context != nullptr && record->context->HasForm()
        ? record->context->CurrentPage()
        : 0;
}

bool FocusDialogObject(DialogRecord* record, const std::string& name)
{
    FormObject* object = record != nullptr ? FindDialogObject(record, name) : nullptr;
    if (!TakesEntryNow(record, object))
        return false;
    record->entry = object;
    // The keys go to the entry, not to a list that had them.
    record->list = nullptr;
    return true;
}

namespace {

// The variable's record in the dialog's set; a variable an object of the
// dialog's form shows is made (undefined) when the set does not hold it
// yet, as the form's variables are its own. Null for a name nothing shows
// and the set does not hold.
VariableRecord ShownVariable(DialogRecord* record, const unsigned char* pascal)
{
    VariableRecord variable = record->variables->FindVariable(pascal);
    if (variable != nullptr || record->variablesOnly)
        return variable;
    bool shown = false;
    ForEachObject(record, [&](FormObject* object) {
        unsigned char name[32];
        VariableOf(object, name);
        shown = shown || SameName(name, pascal);
    });
    if (!shown || !record->variables->SetValue(pascal, nullptr))
        return nullptr;
    return record->variables->FindVariable(pascal);
}

} // namespace

bool EnableDialogObject(DialogRecord* record, const std::string& name, bool enabled)
{
    if (record == nullptr || record->variables == nullptr || name.empty() || name.size() > kMaxVariableName)
        return false;
    unsigned char pascal[32];
    ToPascal(name, pascal, kMaxVariableName);
    VariableRecord variable = ShownVariable(record, pascal);
    if (variable == nullptr)
        return false;
    const bool disabled = (VariableRecordFlags(variable) & kVariableMarkerFlag) != 0;
    if (disabled == !enabled)
        return false;
    // The marker moves the change counter; the objects see the change.
    if (!record->variables->StoreInRecord(variable, nullptr, /*force=*/false, enabled ? 0 : 1))
        return false;
    SetVariableRecordFlags(variable, uint16_t(VariableRecordFlags(variable) | kVariableChangedFlag));
    if (!enabled && record->entry != nullptr) {
        unsigned char shown[32];
        VariableOf(record->entry, shown);
        if (SameName(shown, pascal))
            record->entry = nullptr;   // the typing leaves a disabled object
    }
    if (!record->variablesOnly)
        RedrawDialog(record);
    return true;
}

bool IsDialogObjectEnabled(DialogRecord* record, const std::string& name)
{
    if (record == nullptr || record->variables == nullptr || name.empty() || name.size() > kMaxVariableName)
        return false;
    unsigned char pascal[32];
    ToPascal(name, pascal, kMaxVariableName);
    VariableRecord variable = ShownVariable(record, pascal);
    return variable != nullptr && (VariableRecordFlags(variable) & kVariableMarkerFlag) == 0;
}

std::string DialogEntryVariable(DialogRecord* record)
{
    if (record == nullptr || record->entry == nullptr)
        return {};
    unsigned char variable[32];
    VariableOf(record->entry, variable);
    return std::string(reinterpret_cast<const char*>(variable + 1), variable[0]);
}

void WipeDialogSecret(std::string* text)
{
    // Through a volatile pointer, so that the stores are not left out as
    // dead ones.
    volatile char* bytes = text->data();
    for (size_t i = 0; i < text->size(); ++i)
        bytes[i] = 0;
    text->clear();
}

int32_t CloseDialogsOfProcess(int16_t n)
{
    // The framework's dialogs over them go first, while their numbers
    // still name them.
    ForgetHostDialogsOfProcess(n);
    // Disposed of inside a dialog's context, the process left its flags set.
    ForgetProcessDialogState(n);
    std::vector<DialogRecord*> owned;
    for (DialogRecord* record : sRecords)
        if (record->process == n)
            owned.push_back(record);
    for (DialogRecord* record : owned) {
        ModelessDialogOwner* owner = record->modelessOwner;
        record->modelessOwner = nullptr;
        if (record->context != nullptr)
            record->context->SetHostWindow(nullptr);
        record->context.reset();
        record->entry = nullptr;
        record->list = nullptr;
        record->variablesOnly = true;
        if (record->window != nullptr && TbIsWindow(record->window))
            HideAndCloseWindow(record->window);
        record->window = nullptr;
        delete record;
        // A modeless dialog's owner goes with it.
        if (owner != nullptr)
            owner->ModelessDialogGone();
    }
    return int32_t(owned.size());
}

int32_t CountDialogRecords()
{
    return int32_t(sRecords.size());
}

bool IsDialogRecordAlive(const DialogRecord* record)
{
    return record != nullptr && std::find(sRecords.begin(), sRecords.end(), record) != sRecords.end();
}

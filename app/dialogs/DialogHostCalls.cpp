// The dialog operations of the host entry point.
#include "app/dialogs/DialogHostCalls.h"

#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogByName.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogPlugInAreas.h"
#include "app/dialogs/DialogVariables.h"
#include "app/dialogs/ToolboxDialogs.h"
#include "app/dialogs/WindowKinds.h"

#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"

#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCells.h"

#include "framework/ui/VDialKQ.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Dialog numbers start here, apart from the numbers of the plug-ins' own
// variable contexts (1 to 64).
constexpr int32_t kFirstDialogNumber = 0x10000;
constexpr size_t kDialogsMax = 256;
constexpr int32_t kNameMax = 80;
constexpr int32_t kArrayTextMax = 80;
constexpr int32_t kStringArrayLength = 80;
constexpr int32_t kSplitTextMax = 1 << 20;

struct HostDialog {
    DialogRecord* record = nullptr;
    uint32_t serial = 0;
    int16_t process = 0;
};

bool Alive(const HostDialog& dialog)
{
    return dialog.record != nullptr && IsDialogRecordAlive(dialog.record) && dialog.record->serial == dialog.serial;
}
std::vector<HostDialog> sDialogs;

// The dialog numbered so when it is live and the calling process's.
DialogRecord* DialogOf(int32_t number)
{
    const int64_t slot = int64_t(number) - kFirstDialogNumber;
    if (slot < 0 || slot >= int64_t(sDialogs.size()))
        return nullptr;
    HostDialog& dialog = sDialogs[size_t(slot)];
    if (dialog.record != nullptr && !Alive(dialog))
        dialog = HostDialog{};   // freed with its process
    return dialog.record != nullptr && dialog.process == CurrentProcessNumber() ? dialog.record : nullptr;
}

int32_t Remember(DialogRecord* record)
{
    for (size_t i = 0; i < sDialogs.size(); ++i) {
        if (!Alive(sDialogs[i])) {
            sDialogs[i] = HostDialog{ record, record->serial, CurrentProcessNumber() };
            return kFirstDialogNumber + int32_t(i);
        }
    }
    if (sDialogs.size() >= kDialogsMax)
        return 0;
    sDialogs.push_back(HostDialog{ record, record->serial, CurrentProcessNumber() });
    return kFirstDialogNumber + int32_t(sDialogs.size() - 1);
}

void Forget(int32_t number)
{
    sDialogs[size_t(number - kFirstDialogNumber)] = HostDialog{};
}

// The number the calling process knows the dialog by; 0 when none.
int32_t NumberOf(const DialogRecord* record, uint32_t serial)
{
    for (size_t i = 0; i < sDialogs.size(); ++i)
        if (record != nullptr && sDialogs[i].record == record && sDialogs[i].serial == serial && Alive(sDialogs[i])
            && sDialogs[i].process == CurrentProcessNumber())
            return kFirstDialogNumber + int32_t(i);
    return 0;
}

// The zero-terminated name in shortText, cut at 80 characters or the
// field's end.
std::string NameOf(const HostParamBlock& block)
{
    const auto* text = reinterpret_cast<const char*>(block.shortText);
    const void* end = std::memchr(text, 0, sizeof block.shortText);
    const size_t length = end != nullptr ? size_t(static_cast<const char*>(end) - text) : sizeof block.shortText;
    return std::string(text, std::min<size_t>(length, kNameMax));
}

void PutName(HostParamBlock& block, const unsigned char* pascal)
{
    const size_t n = std::min<size_t>(pascal[0], sizeof block.shortText - 1);
    std::memcpy(block.shortText, pascal + 1, n);
    block.shortText[n] = 0;
}

// 237: the last drop on the dialog: the source's name in name, its dialog
// in param3 (0: not one of the calling process's dialogs), the dragged row
// in longValue and the row dropped on in param4 (-1: the object itself),
// the target's name in shortText. Without a drop: empty names, 0 and -1.
void DropSource(DialogRecord* record, HostParamBlock& block)
{
    const DialogRecord::Drop& drop = record->drop;
    std::memcpy(block.name, drop.sourceName, size_t(drop.sourceName[0]) + 1);
    block.param3 = drop.received ? NumberOf(drop.sourceDialog, drop.sourceSerial) : 0;
    block.longValue = drop.received ? drop.dragPosition : -1;
    block.param4 = drop.received ? drop.dropPosition : -1;
    PutName(block, drop.targetName);
}

std::string TextOf(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

void PutText(unsigned char* pascal, const std::string& text, size_t max)
{
    const size_t n = std::min(text.size(), max);
    pascal[0] = uint8_t(n);
    std::memcpy(pascal + 1, text.data(), n);
}

// A live handle of the host's, or null.
Handle HandleOf(void* address)
{
    return address != nullptr && TbIsLiveHandle(address) ? static_cast<Handle>(address) : nullptr;
}

// --- texts of any length and pictures through handles ---

// The text a text cell holds is at most this long (its length is 16 bits).
constexpr int32_t kLongTextMax = 32767;

// The handle's bytes, at most max of them.
std::string HandleBytes(Handle handle, int32_t max)
{
    if (handle == nullptr || *handle == nullptr)
        return std::string();
    const int32_t size = std::clamp(TbGetHandleSize(handle), int32_t(0), max);
    return std::string(*handle, size_t(size));
}

// The text into the caller's handle at the block's address (resized to
// it), or, with no address, into a new handle left there for the caller.
void PutTextHandle(HostParamBlock& block, const std::string& text)
{
    Handle handle = HandleOf(block.pointer);
    if (block.pointer != nullptr && handle == nullptr)
        return;   // an address that is no handle of ours is left alone
    if (handle == nullptr) {
        handle = TbNewHandle(int32_t(text.size()));
        if (handle == nullptr)
            return;
        block.pointer = handle;
    } else {
        TbSetHandleSize(handle, int32_t(text.size()));
        if (TbGetHandleSize(handle) != int32_t(text.size()))
            return;   // memory short: the handle keeps what it held
    }
    if (!text.empty())
        std::memcpy(*handle, text.data(), text.size());
}

// --- the calling process's saves of dialog variable contexts (215, 216) ---

struct EnteredFrame {
    std::unique_ptr<DialogContextSave> save;
    int32_t dialog = 0;
    int16_t process = 0;
};
std::vector<EnteredFrame> sFrames;   // numbered from 1 by position

int32_t EnterFrame(int32_t number, DialogRecord* record)
{
    size_t slot = 0;
    while (slot < sFrames.size() && sFrames[slot].save != nullptr)
        ++slot;
    if (slot == sFrames.size()) {
        if (sFrames.size() >= kDialogsMax)
            return 0;
        sFrames.emplace_back();
    }
    EnteredFrame& frame = sFrames[slot];
    frame.save = std::make_unique<DialogContextSave>();
    frame.dialog = number;
    frame.process = CurrentProcessNumber();
    EnterDialogContext(record, frame.save.get());
    return int32_t(slot) + 1;
}

void LeaveFrame(int32_t number, DialogRecord* record, int32_t frameNumber)
{
    if (frameNumber < 1 || size_t(frameNumber) > sFrames.size())
        return;
    EnteredFrame& frame = sFrames[size_t(frameNumber) - 1];
    if (frame.save == nullptr || frame.dialog != number || frame.process != CurrentProcessNumber())
        return;
    LeaveDialogContext(record, frame.save.get());
    frame = EnteredFrame{};
}

// A dialog closed while its variables are entered: the frames are left,
// the last entered first, so that the process never keeps the freed set.
void LeaveFramesOf(int32_t number, DialogRecord* record)
{
    for (size_t i = sFrames.size(); i > 0; --i) {
        EnteredFrame& frame = sFrames[i - 1];
        if (frame.save != nullptr && frame.dialog == number && frame.process == CurrentProcessNumber()) {
            LeaveDialogContext(record, frame.save.get());
            frame = EnteredFrame{};
        }
    }
}

// --- the operations ---

void OpenCall(HostParamBlock& block)
{
    DialogRecord* preset = block.param2 != 0 ? DialogOf(block.param2) : nullptr;
    if (block.param2 != 0 && preset == nullptr) {
        block.param1 = 0;
        return;
    }
    const std::string form = TextOf(block.name);
    // The window and placement values and the two options are not read:
    // the window opens where the form's stored position, else the layer's
    // centring, puts it, and the layer gives those values no other use.
    const int16_t mode = block.wordValue == kDialogModal ? kDialogModal : kDialogModeless;
    // The window's title in shortText; none: the form's name.
    const std::string title = NameOf(block);
    DialogRecord* record = form.empty() || form.size() > 31
        ? nullptr
        : OpenTitledDialog(form, title.empty() ? form : title, mode, preset);
    if (record == nullptr) {
        block.param1 = 0;
        return;
    }
    if (preset != nullptr) {
        block.param1 = block.param2;   // the preset dialog is the open one
        return;
    }
    block.param1 = Remember(record);
    if (block.param1 == 0)
        CloseDialog(record);
}

// The owner's routine told of the dialog's form events (null: the one
// given before stays).
void KeepEventRoutine(int32_t number, DialogRecord* record, void* address)
{
    if (address == nullptr)
        return;
    auto routine = reinterpret_cast<HostDialogEventRoutine>(address);
    record->formEventCallback = [number, routine](DialogRecord*, int16_t kind, const unsigned char* name,
                                    const TbEventRecord& event) { routine(number, kind, name, &event); };
}

void PassCall(DialogRecord* record, HostParamBlock& block)
{
    unsigned char hit[32] = {};
    bool cancelled = false;
    const bool finished = RunDialog(record, hit, &cancelled);
    PutName(block, hit);
    block.switch1 = finished && !cancelled ? 1 : 0;
    block.switch2 = finished ? 1 : 0;
}

void RegisterModelessCall(int32_t number, DialogRecord* record, HostParamBlock& block)
{
    if (record->mode == kDialogModal || record->variablesOnly)
        return;
    KeepEventRoutine(number, record, reinterpret_cast<void*>(block.dataHandle));
    auto routine = reinterpret_cast<HostModelessRoutine>(block.pointer);
    if (routine == nullptr) {
        UnregisterModelessDialog(record);
        return;
    }
    const auto handler = [number, routine](DialogRecord*, const TbEventRecord& event) {
        return (routine(number, &event) & 0xFF) != 0;
    };
    (void)RegisterModelessDialog(record, handler); // answers the record given
}

void DispatchEventCall(DialogRecord* record, HostParamBlock& block)
{
    block.longValue = 0;
    block.wordValue = 0;
    block.switch1 = 0;
    block.switch2 = 0;
    const auto* event = static_cast<const TbEventRecord*>(block.pointer);
    if (event == nullptr)
        return;
    unsigned char hit[32] = {};
    bool finished = false;
    bool cancelled = false;
    bool passEnded = false;
    const bool handled = DispatchDialogEventNoCallback(record, *event, hit, &finished, &cancelled, &passEnded);
    block.longValue = handled ? 1 : 0;
    if (passEnded) {
        block.wordValue = 1;
        block.switch1 = finished ? 1 : 0;
        block.switch2 = finished && !cancelled ? 1 : 0;
        PutName(block, hit);
    }
}

// One round of the dialog with the event at the block's address: switch2
// tells whether the dialog finished.
void EventPassCall(DialogRecord* record, HostParamBlock& block)
{
    const auto* event = static_cast<const TbEventRecord*>(block.pointer);
    bool finished = record->finished;
    if (event != nullptr)
        (void)DispatchDialogEventOnce(record, *event, &finished);   // another window's event changes nothing
    block.switch2 = finished ? 1 : 0;
}

// 407: the question with a one-line answer, its four texts through the
// table at the block's address; the answer is written back only when the
// user accepted.
void AskTwoTextsCall(HostParamBlock& block)
{
    block.switch1 = 0;
    const auto* texts = static_cast<const HostAskTexts*>(block.pointer);
    if (texts == nullptr || texts->prompt == nullptr)
        return;
    const auto text = [](const unsigned char* pascal) { return pascal != nullptr ? TextOf(pascal) : std::string(); };
    std::string answer = text(texts->answer);
    if (!RunRequestDialog(TextOf(texts->prompt), &answer, text(texts->okTitle), text(texts->cancelTitle)))
        return;
    if (texts->answer != nullptr)
        PutText(texts->answer, answer, 255);
    block.switch1 = 1;
}

// The number of the calling process's dialog shown in the window; 0 when
// none of its numbered dialogs is.
int32_t NumberOfWindow(TbWindowRecord* window)
{
    if (window == nullptr)
        return 0;
    for (size_t i = 0; i < sDialogs.size(); ++i) {
        const int32_t number = kFirstDialogNumber + int32_t(i);
        DialogRecord* record = DialogOf(number);
        if (record != nullptr && record->window == window && !record->variablesOnly)
            return number;
    }
    return 0;
}

// 405's second answer: the name of the variable whose object takes the
// typing, zero-terminated in shortText (empty: none).
void PutFocusedName(DialogRecord* record, HostParamBlock& block)
{
    const std::string focused = DialogEntryVariable(record).substr(0, 31);
    std::memset(block.shortText, 0, sizeof block.shortText);
    std::memcpy(block.shortText, focused.data(), focused.size());
}

// The operations on a dialog's variables and arrays; false for a selector
// that is none of them.
bool VariableCall(int16_t selector, DialogRecord* record, HostParamBlock& block)
{
    const std::string name = NameOf(block);
    switch (selector) {
    case 207: block.longValue = GetDialogNumber(record, name); return true;
    case 208: SetDialogNumber(record, name, block.longValue); return true;
    case 209: block.realValue = GetDialogReal(record, name); return true;
    case 210: SetDialogReal(record, name, block.realValue); return true;
    case 211:
        PutText(block.name, GetDialogText(record, name), 255);
        return true;
    case 212:
        SetDialogText(record, name, TextOf(block.name));
        return true;
    case 230: SetDialogDate(record, name, block.dateValue); return true;
    case 231: GetDialogDate(record, name, block.dateValue); return true;
    case 338: SetDialogLong11(record, name, block.longValue); return true;
    case 339: block.longValue = GetDialogLong11(record, name); return true;
    case 213: {
        // The variable takes a copy of the picture in the handle; no
        // handle empties it.
        Handle picture = HandleOf(block.pointer);
        if (picture == nullptr && block.pointer != nullptr)
            return true;
        Handle copy = picture;
        if (copy != nullptr && TbHandToHand(&copy) != 0)
            return true;   // memory short: the variable keeps its value
        SetDialogHandleValue(record, name, copy);
        return true;
    }
    case 308: {
        // A text of any length (cut to a text's longest) from the bytes of
        // the handle; the caller keeps its handle.
        Handle text = HandleOf(block.pointer);
        if ((text == nullptr && block.pointer != nullptr) || name.empty())
            return true;
        Handle copy = text;
        if (copy != nullptr && TbHandToHand(&copy) != 0)
            return true;   // memory short: the variable keeps its value
        SetDialogTextHandle(record, name, copy);
        return true;
    }
    case 309: {
        Handle text = GetDialogTextHandle(record, name);
        PutTextHandle(block, HandleBytes(text, kLongTextMax));
        if (text != nullptr)
            TbDisposeHandle(text);
        return true;
    }
    case 332: {
        Handle text = HandleOf(block.pointer);
        if (text != nullptr)
            SetDialogArrayElementTextHandle(record, name, block.param2, text);
        return true;
    }
    case 244: {
        // The objects of that name drawn again; their bounds at the
        // block's address when one is given.
        const Rect bounds = GetDialogObjectRectByName(record, name);
        if (auto* rect = static_cast<Rect*>(block.pointer))
            *rect = bounds;
        RedrawDialog(record);
        return true;
    }
    case 330: SetDialogObjectFormat(record, name, TextOf(block.name)); return true;
    case 515: {
        // The text of the object that takes the typing, in a new handle at
        // pointer (the caller's to free); switch1 whether one is being
        // edited.
        Handle text = GetFocusedText(record);
        block.switch1 = text != nullptr ? 1 : 0;
        block.pointer = text;
        return true;
    }
    case 333: PutTextHandle(block, GetDialogArrayElementText(record, name, block.param2)); return true;
    // Arrays.
    case 228: InitDialogStringArray(record, name, kStringArrayLength); return true;
    case 331: ClearDialogTextArray(record, name); return true;
    case 239: ClearDialogLongintArray(record, name); return true;
    case 327: ClearDialogRealArray(record, name); return true;
    case 245: ClearDialogPictureArray(record, name); return true;
    case 587: ClearDialogDateArray(record, name); return true;
    case 589: ClearDialogBooleanArray(record, name); return true;
    case 229: SetDialogArrayElementText(record, name, block.param2, TextOf(block.name)); return true;
    case 240: SetDialogArrayElementNumber(record, name, block.param2, block.param3); return true;
    case 328: SetDialogArrayElementReal(record, name, block.param2, block.realValue); return true;
    case 246: {
        Handle picture = HandleOf(block.pointer);
        if (picture != nullptr || block.pointer == nullptr)
            SetDialogArrayElementPicture(record, name, block.param2, picture);
        return true;
    }
    case 247: {
        // param2 ids of 16 bits in the handle, held to what it holds.
        Handle list = HandleOf(block.pointer);
        if (list == nullptr || *list == nullptr || block.param2 <= 0)
            return true;
        const int32_t count = std::min(block.param2, TbGetHandleSize(list) / int32_t(sizeof(int16_t)));
        std::vector<int16_t> ids(size_t(std::max(count, int32_t(0))));
        if (!ids.empty())
            std::memcpy(ids.data(), *list, ids.size() * sizeof(int16_t));
        FillDialogPictureArray(record, name, ids);
        return true;
    }
    case 588: {
        uint8_t date[6];
        std::memcpy(date, block.dateValue, sizeof date);
        SetDialogArrayElementDate(record, name, block.param2, date);
        return true;
    }
    case 590: SetDialogArrayElementBoolean(record, name, block.param2, block.replaceFlag != 0); return true;
    case 217: block.realValue = GetDialogArrayElementReal(record, name, block.param2); return true;
    case 218: PutText(block.name, GetDialogArrayElementText(record, name, block.param2), kArrayTextMax); return true;
    case 219: block.param3 = GetDialogArrayElementNumber(record, name, block.param2); return true;
    case 594: block.param3 = GetDialogArrayElementBoolean(record, name, block.param2) ? 1 : 0; return true;
    case 242: block.param2 = DialogArraySize(record, name); return true;
    case 243: DeleteDialogArrayElements(record, name, block.param2, block.param3); return true;
    case 398: block.param2 = FindDialogArrayNumber(record, name, block.longValue, block.param2); return true;
    case 399: block.param2 = FindDialogArrayReal(record, name, block.realValue, block.param2); return true;
    case 516: block.param2 = FindDialogArrayText(record, name, TextOf(block.name), block.param2); return true;
    case 223:
        if (int16_t(block.param3) == block.param3)
            FillDialogArrayFromResource(record, name, uint32_t(block.param2), int16_t(block.param3));
        return true;
    case 224: FillDialogArrayWithTableNames(record, name, block.param4 == kHostVirtualNumbering); return true;
    case 225: {
        // Up to four excluded type characters, the first in the high byte.
        std::string excluded;
        for (int shift = 24; shift >= 0; shift -= 8)
            if (const char c = char((uint32_t(block.param2) >> shift) & 0xFF); c != 0)
                excluded += c;
        FillDialogArrayWithFieldNames(record, name, block.table, excluded, block.param4 == kHostVirtualNumbering);
        return true;
    }
    case 235:
        FillDialogVariableWithTableList(record, name, block.table, block.param4 == kHostVirtualNumbering);
        return true;
    case 236: DisposeDialogVariableList(record, name); return true;
    case 237: DropSource(record, block); return true;
    case 263: block.switch1 = SetDialogListSelection(record, name, block.param2) ? 1 : 0; return true;
    // The hierarchical list the variable holds: its visible rows, the row
    // selected, and a row to select.
    case 517: block.param2 = DialogListVisibleCount(record, name); return true;
    case 528: block.param2 = DialogListSelectedPosition(record, name); return true;
    case 529: (void)SetDialogListSelection(record, name, block.param2); return true; // nothing selected: no answer asked for
    case 238: {
        // The selection's table and field (0, 0: nothing selected); a
        // subtable field's list in the pointer, else null.
        const VTableDef* fieldList = nullptr;
        (void)DialogListSelection(record, name, &block.table, &block.field, &fieldList); // nothing selected: the zeros it left
        block.pointer = const_cast<VTableDef*>(fieldList);
        return true;
    }
    case 241: {
        Handle text = HandleOf(block.pointer);
        if (text != nullptr && *text != nullptr) {
            const int32_t size = std::min(TbGetHandleSize(text), kSplitTextMax);
            FillDialogArrayFromText(record, name, std::string(*text, size_t(std::max(size, int32_t(0)))),
                int16_t(std::clamp(block.param2, int32_t(-1), int32_t(4))));
        }
        return true;
    }
    // Objects.
    case 232: (void)SetDialogObjectVisible(record, name, block.param2 != 0); return true; // the count is not asked for
    case 337: (void)SetDialogObjectVisibleByName(record, name, block.param2 != 0); return true; // the count is not asked for
    case 416: (void)FocusDialogObject(record, name); return true;
    case 428:
        // The named object (none: the one that takes the typing) takes
        // the typing with those characters selected.
        if (!name.empty() && !FocusDialogObject(record, name))
            return true;
        SetFocusedTextSelection(record, block.param2, block.param3);
        return true;
    case 406: (void)SetDialogObjectPair(record, name, int16_t(block.param2), int16_t(block.param3)); return true;
    case 260: (void)SetDialogObjectByteProperty(record, name, uint8_t(block.param2)); return true; // the count is not asked for
    case 329: (void)SetDialogObjectAttrText(record, name, TextOf(block.name)); return true; // the count is not asked for
    case 252:
    case 253: {
        // A setting of the kind param2: 1 and 11 carry the real (as its
        // two 32-bit halves), 4 the date (its 32-bit part and its 16-bit
        // part), 5 nothing; other kinds change nothing.
        int32_t values[3] = {block.param2, 0, 0};
        if (block.param2 == 1 || block.param2 == 11) {
            static_assert(sizeof block.realValue == 2 * sizeof(int32_t));
            std::memcpy(values + 1, &block.realValue, sizeof block.realValue);
        } else if (block.param2 == 4) {
            std::memcpy(values + 1, block.dateValue, sizeof(int32_t));
            values[2] = block.dateValue[2];
        } else if (block.param2 != 5) {
            return true;
        }
        (void)SetDialogObjectSetting(record, name, values, selector == 252); // the count is not asked for
        return true;
    }
    case 204: (void)EnableDialogObject(record, name, block.param2 != 0); return true;
    case 447: block.switch1 = IsDialogObjectEnabled(record, name) ? 1 : 0; return true;
    case 233: GotoDialogPage(record, block.param2); return true;
    case 234: block.param2 = GetDialogPage(record); return true;
    case 251: SetDialogObjectEnterable(record, name, block.switch1 != 0); return true;
    case 340: SetDialogObjectTitle(record, name, block.switch1 == 0, TextOf(block.name)); return true;
    case 221:
        // The area's routine at the block's address (a dialog's code, as the
        // routines of 203 and 358), its area data in param2; answers whether
        // the area kept the data.
        block.switch1 = BindDialogPlugInArea(record, name, reinterpret_cast<DialogAreaRoutine>(block.pointer),
                            block.param2)
            ? 1
            : 0;
        return true;
    case 222:
    case 393: {
        // The rectangle at the block's address: the objects of that name
        // placed on it (393), or their bounds written there (222: the
        // objects that show the variable, else those of that object name).
        // 393 moves objects because the framework's dialog class, its one
        // caller, sends it for that (VDialKQ's set-object-rectangle); the
        // form context has no object action to run in its place.
        auto* rect = static_cast<Rect*>(block.pointer);
        if (rect == nullptr)
            return true;
        if (selector == 393) {
            SetDialogObjectRect(record, name, *rect);
        } else {
            *rect = GetDialogObjectRect(record, name);
            if (TbEmptyRect(*rect))
                *rect = GetDialogObjectRectByName(record, name);
        }
        return true;
    }
    default: return false;
    }
}

} // namespace

bool ServeDialogHostCall(int16_t selector, HostParamBlock& block)
{
    switch (selector) {
    case 200: {
        DialogRecord* record = NewDialogVariables(true);
        block.param1 = record != nullptr ? Remember(record) : 0;
        if (record != nullptr && block.param1 == 0)
            CloseDialog(record);
        return true;
    }
    case 201:
        OpenCall(block);
        return true;
    case 360: {
        const auto* event = static_cast<const TbEventRecord*>(block.pointer);
        block.param2 = event != nullptr && RouteEventToModelessDialog(*event) ? 1 : 0;
        return true;
    }
    case 407:
        AskTwoTextsCall(block);
        return true;
    case 249:
    case 250: {
        // The engine's message alert (249) and its question (250, accepted
        // answers 1 in param2): the text in name.
        const std::string message(reinterpret_cast<const char*>(block.name + 1), block.name[0]);
        if (selector == 249)
            ShowMessageAlert(message);
        else
            block.param2 = AskOkCancel(message) ? 1 : 0;
        return true;
    }
    case 261:
        block.param1 = NumberOfWindow(static_cast<TbWindowRecord*>(block.pointer));
        return true;
    case 214: {
        // Whether the name a pass ended with (name, Pascal) is the one in
        // shortText, as object names compare (ASCII case aside).
        const std::string ended(reinterpret_cast<const char*>(block.name + 1), block.name[0]);
        const std::string asked = NameOf(block);
        block.switch1 = ended.size() == asked.size()
                && std::equal(ended.begin(), ended.end(), asked.begin(),
                    [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); })
            ? 1
            : 0;
        return true;
    }
    case 341:
        return true;   // taken, and nothing to do: the program keeps no such setting
    case 408:
        // The windows of a group take another group code while a dialog
        // runs (switch1 0), and get their own back afterwards (switch1 1).
        RetagWindowGroup(uint32_t(block.param1), uint32_t(block.param2), block.switch1 != 0);
        return true;
    case 90: {
        // The window given, else the front visible window that is not of
        // the never-active class (param2 0) or the front document window
        // (param2 1); with the process that owns it.
        auto* window = static_cast<TbWindowRecord*>(block.pointer);
        if (window != nullptr && !TbIsWindow(window))
            window = nullptr;
        else if (window == nullptr)
            window = block.param2 == 0 ? FrontVisibleWindowNotKind3() : FrontDocumentWindow();
        block.pointer = window;
        block.param1 = window != nullptr ? GetWindowProcess(window) : 0;
        return true;
    }
    default: break;
    }
    const int32_t number = block.param1;
    DialogRecord* record = DialogOf(number);
    if (record == nullptr)
        return false;
    switch (selector) {
    case 202:
    case 336:
    case 359:
        // A modeless dialog's window keeps its place for the next opening.
        if (selector == 359)
            SaveDialogWindowPosition(record, nullptr);
        LeaveFramesOf(number, record);
        Forget(number);
        CloseDialog(record);
        return true;
    case 448:
        // Closed, its window left to the caller.
        SaveDialogWindowPosition(record, nullptr);
        LeaveFramesOf(number, record);
        Forget(number);
        (void)DetachDialogWindow(record); // the caller holds its window already
        CloseDialog(record);
        return true;
    case 363: UnloadDialogWindow(record); return true;
    case 203:
        KeepEventRoutine(number, record, block.pointer);
        PassCall(record, block);
        return true;
    case 381: EventPassCall(record, block); return true;
    case 358: RegisterModelessCall(number, record, block); return true;
    case 385: DispatchEventCall(record, block); return true;
    // param1 names the dialog, so the flag is param2: 1 cancels, 0 accepts,
    // as the dialog layer ends a dialog.
    case 425: EndDialog(record, block.param2 != 0); return true;
    case 215: block.param2 = EnterFrame(number, record); return true;
    case 216: LeaveFrame(number, record, block.param2); return true;
    // Variable setters do not draw: the form shows its variables when the
    // update ends.
    case 226: (void)BeginDialogUpdate(record); return true; // answers the record given
    case 227: EndDialogUpdate(record); return true;
    case 258: record->backPointer = block.param2; return true;
    case 259: block.param2 = record->backPointer; return true;
    case 262: block.pointer = record->window; return true;
    // 397, 405 and 237 answer what the framework's dialog class asks of
    // them (a resize, the focused object's name, the drop's source): it is
    // the one caller of these selectors through the host entry point. The
    // program's own dialogs send message 35 directly (SendDialogEvent35);
    // the object descriptions and linked names that the layer's own table
    // also gives these numbers belong to the form editor's dialogs, which
    // this program does not have.
    case 397: ResizeDialogWindow(record, block.param2, block.param3); return true;
    case 405:
        // The form's name, and the variable of the object that takes the
        // typing (empty: none).
        PutText(block.name, TextOf(record->formName), 31);
        PutFocusedName(record, block);
        return true;
    case 394: record->followsWidth = block.param2 != 0; return true;
    case 395: record->followsHeight = block.param2 != 0; return true;
    case 396:
        GetDialogSizeLimits(record, &block.param1, &block.param2, &block.param3, &block.param4);
        return true;
    case 409: SetDialogTimer(record, block.param2, uint32_t(block.param3)); return true;
    default: return VariableCall(selector, record, block);
    }
}

void ForgetHostDialogsOfProcess(int16_t n)
{
    std::vector<int32_t> numbers;
    for (size_t i = 0; i < sDialogs.size(); ++i)
        if (Alive(sDialogs[i]) && sDialogs[i].process == n)
            numbers.push_back(kFirstDialogNumber + int32_t(i));
    if (!numbers.empty())
        VDialKQ::ForgetDialogsOfContexts(numbers);
}

int32_t CountHostDialogs()
{
    return int32_t(std::count_if(sDialogs.begin(), sDialogs.end(),
        [](const HostDialog& d) { return Alive(d); }));
}

DialogRecord* HostDialogRecord(int32_t dialog)
{
    return DialogOf(dialog);
}

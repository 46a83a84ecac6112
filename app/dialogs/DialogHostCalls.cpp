// The dialog operations of the host entry point.
#include "app/dialogs/DialogHostCalls.h"

#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"

#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"

#include "app/process/ProcessScheduler.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCells.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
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

// --- numbers of variables: an array's number is its selected element ---

bool ReadCell(DialogRecord* record, const std::string& name, ValueCell* cell)
{
    if (record->variables == nullptr || name.empty())
        return false;
    unsigned char variable[32];
    PutText(variable, name, 31);
    return record->variables->GetValue(variable, cell);
}

double VariableNumber(DialogRecord* record, const std::string& name)
{
    ValueCell cell;
    if (!ReadCell(record, name, &cell))
        return 0;
    return IsArrayCellType(CellType(&cell)) ? CellWord(&cell, kCellArrayCurrentOffset) : CellNumberValue(&cell);
}

int32_t Truncated(double value)
{
    return std::isfinite(value) ? int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))) : 0;
}

// The variable takes the cell (and owns it), its old value released; on
// an array the number moves the selection instead.
void SetVariableNumber(DialogRecord* record, const std::string& name, ValueCell* cell, double number)
{
    ValueCell old;
    if (ReadCell(record, name, &old) && IsArrayCellType(CellType(&old))) {
        SetDialogArraySelection(record, name, int16_t(std::clamp(Truncated(number), int32_t(0), int32_t(INT16_MAX))));
        return;
    }
    if (record->variables == nullptr || name.empty())
        return;
    unsigned char variable[32];
    PutText(variable, name, 31);
    const bool had = record->variables->GetValue(variable, &old);
    if (!record->variables->SetValue(variable, cell))
        return;
    if (had)
        ClearValue(&old);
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
    const int16_t mode = block.wordValue == kDialogModal ? kDialogModal : kDialogModeless;
    DialogRecord* record = form.empty() || form.size() > 31 ? nullptr : OpenDialog(form, mode, preset);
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
    auto routine = reinterpret_cast<HostModelessRoutine>(block.pointer);
    if (routine == nullptr) {
        record->modelessHandler = nullptr;
        return;
    }
    record->modelessHandler = [number, routine](DialogRecord*, const TbEventRecord& event) {
        return (routine(number, &event) & 0xFF) != 0;
    };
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
    const bool handled = DispatchDialogEvent(record, *event);
    block.longValue = handled ? 1 : 0;
    unsigned char hit[32] = {};
    bool finished = false;
    bool cancelled = false;
    record->passTaken = false;
    if (handled && TakeModelessPass(record, hit, &finished, &cancelled)) {
        block.wordValue = 1;
        block.switch1 = finished ? 1 : 0;
        block.switch2 = finished && !cancelled ? 1 : 0;
        PutName(block, hit);
    }
}

// The operations on a dialog's variables and arrays; false for a selector
// that is none of them.
bool VariableCall(int16_t selector, DialogRecord* record, HostParamBlock& block)
{
    const std::string name = NameOf(block);
    switch (selector) {
    case 207:
        block.longValue = Truncated(VariableNumber(record, name));
        return true;
    case 208: {
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, kCellLongint);
        SetCellLong(&cell, kCellValueOffset, block.longValue);
        SetVariableNumber(record, name, &cell, block.longValue);
        return true;
    }
    case 209:
        block.realValue = VariableNumber(record, name);
        return true;
    case 210: {
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, kCellReal);
        SetCellReal(&cell, kCellValueOffset, block.realValue);
        SetVariableNumber(record, name, &cell, block.realValue);
        return true;
    }
    case 211:
        PutText(block.name, GetDialogText(record, name), 255);
        return true;
    case 212:
        SetDialogText(record, name, TextOf(block.name));
        return true;
    case 230: {
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, kCellDate);
        std::memcpy(cell.bytes + kCellDateOffset, block.dateValue, sizeof block.dateValue);
        SetVariableNumber(record, name, &cell, 0);
        return true;
    }
    case 231: {
        ValueCell cell;
        std::memset(block.dateValue, 0, sizeof block.dateValue);
        if (ReadCell(record, name, &cell) && CellType(&cell) == kCellDate)
            std::memcpy(block.dateValue, cell.bytes + kCellDateOffset, sizeof block.dateValue);
        return true;
    }
    // Arrays.
    case 228: InitDialogStringArray(record, name, kStringArrayLength); return true;
    case 331: ClearDialogArray(record, name, kCellTextArray); return true;
    case 239: ClearDialogArray(record, name, kCellLongintArray); return true;
    case 327: ClearDialogArray(record, name, kCellRealArray); return true;
    case 245: ClearDialogArray(record, name, kCellPictureArray); return true;
    case 587: ClearDialogArray(record, name, kCellDateArray); return true;
    case 589: ClearDialogArray(record, name, kCellBooleanArray); return true;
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
    case 224: FillDialogArrayWithTableNames(record, name); return true;
    case 225: {
        // Up to four excluded type characters, the first in the high byte.
        std::string excluded;
        for (int shift = 24; shift >= 0; shift -= 8)
            if (const char c = char((uint32_t(block.param2) >> shift) & 0xFF); c != 0)
                excluded += c;
        FillDialogArrayWithFieldNames(record, name, block.table, excluded);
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
    case 232:
    case 337:
        (void)ShowDialogObjects(record, name, selector == 337, block.param2 != 0);
        return true;
    case 416: (void)SetDialogEntry(record, name); return true;
    case 233: GotoDialogPage(record, block.param2); return true;
    case 234: block.param2 = GetDialogPage(record); return true;
    case 251:
    case 340: {
        // 251: the objects showing the variable take entry or not (the
        // typing leaves one that no longer does); 340: the objects named
        // so (switch1 set) or showing the variable take the title.
        if (record->variablesOnly || record->context == nullptr || name.empty())
            return true;
        unsigned char pattern[32];
        PutText(pattern, name, 31);
        VFormObjectRefHolder reference(selector == 340 && block.switch1 != 0
                ? VFormObjectRef::ByName(pattern)
                : VFormObjectRef::ByPointer(VKQPointer::Variable(pattern, 1)));
        (void)ForEachMatchingFormObject(*record->context, *reference.Get(), [&](VFormObject& object) {
            if (selector == 340) {
                SetObjectTitle(object, TextOf(block.name).substr(0, kNameMax));
                return;
            }
            SetObjectEnterable(object, block.switch1 != 0);
            if (block.switch1 == 0 && record->entry == object.Description())
                record->entry = nullptr;
        });
        RedrawDialog(record);
        return true;
    }
    case 222:
    case 393: {
        // The rectangle at the block's address: the objects of that name
        // placed on it (393), or their bounds written there (222).
        auto* rect = static_cast<Rect*>(block.pointer);
        if (rect == nullptr || record->variablesOnly || record->context == nullptr || name.empty())
            return true;
        unsigned char pattern[32];
        PutText(pattern, name, 31);
        VFormObjectRefHolder reference(VFormObjectRef::ByName(pattern));
        if (selector == 393) {
            if (MoveMatchingObjects(*record->context, *reference.Get(), *rect, /*absolute=*/true))
                RedrawDialog(record);
        } else {
            *rect = GetMatchingObjectsBounds(*record->context, *reference.Get());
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
        Forget(number);
        CloseDialog(record);
        return true;
    case 203: PassCall(record, block); return true;
    case 358: RegisterModelessCall(number, record, block); return true;
    case 385: DispatchEventCall(record, block); return true;
    case 425: EndDialog(record, block.param2 != 0); return true;
    default: return VariableCall(selector, record, block);
    }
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

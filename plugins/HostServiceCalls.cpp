#include "plugins/HostServiceCalls.h"

#include "plugins/Plugins.h"
#include "plugins/PointerRecords.h"
#include "plugins/VariableBridge.h"

#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "app/shell/MainToolbar.h"

#include "process/LanguageProcess.h"
#include "process/LocalSemaphores.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"

#include "platform/toolbox/TbWindows.h"
#include "language/commands/DataSessionCommands.h"
#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"
#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"

#include "net/ClientFolders.h"
#include "net/ConnectionSequence.h"
#include "net/NetComponents.h"
#include "db/session/DatabaseOpening.h"

#include "framework/core/Dates.h"
#include "framework/core/IntlTables.h"
#include "framework/core/ExtendedReal.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/StringLists.h"
#include "framework/core/VValue.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VChecksumMD5.h"
#include "framework/core/VText.h"
#include "framework/core/VString.h"
#include "language/commands/WebUrlCommands.h"
#include "platform/native/NativeSpawn.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/intl/KeyboardMapping.h"
#include "framework/intl/KeyboardMappingHandle.h"
#include "framework/intl/KeyboardMappingHooks.h"
#include "framework/util/BlobCodecs.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbNativeText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kHostErrNoList = -1;
constexpr int16_t kHostErrBadProcess = -2;
constexpr int16_t kHostErrNullHandle = -109;
constexpr int16_t kHostErrMemory = -108;
constexpr int16_t kHostErrUnknownKind = -9941;
constexpr int16_t kHostErrFileNotFound = -43;
constexpr int16_t kHostErrReadFailed = -38;
constexpr int32_t kShortTextMax = 80;
constexpr uint8_t kMaxVariableNameLength = 31;
constexpr int32_t kShortTextField = 82;
constexpr int32_t kNameMax = 255;
constexpr int32_t kPathMax = 4096;
constexpr int32_t kDigestBlock = 32768;
// A Pascal or zero-terminated string a plug-in hands over is read up to
// this many bytes, never further.
constexpr int32_t kStringScanMax = 255;

void PutPascal(unsigned char* out, const void* text, int32_t length, int32_t max)
{
    const int32_t n = std::clamp(length, 0, max);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text, size_t(n));
}

// The zero-terminated name the dialog selectors read in textValue, as a
// Pascal string: at most 80 characters, cut at the field's end.
void DialogName(const HostParamBlock& block, unsigned char* out)
{
    const auto* text = block.shortText;
    const void* end = std::memchr(text, 0, kShortTextField);
    const int32_t length = end != nullptr ? int32_t(static_cast<const unsigned char*>(end) - text) : kShortTextMax;
    PutPascal(out, text, std::min(length, kShortTextMax), kShortTextMax);
}

// The Pascal string in the block's short text, its length byte held to the field.
int32_t ShortTextLength(const HostParamBlock& block)
{
    return std::min<int32_t>(block.shortText[0], kShortTextMax);
}

} // namespace

// --- semaphores ---

void HostSemaphoreCall(int16_t selector, HostParamBlock& block)
{
    ASemaList* list = LocalSemaphoreList();
    const bool takes = selector == 602;
    if (list == nullptr) {
        block.error = kHostErrNoList;
        if (takes)
            block.param1 = 1;
        return;
    }
    unsigned char name[kSemaphoreNameLimit + 1];
    PutPascal(name, block.name + 1, block.name[0], kSemaphoreNameLimit);
    if (selector == 604) {
        block.param2 = list->OwnerOf(name);
        block.error = 0;
        return;
    }
    const int32_t wanted = block.param2 == 0 ? CurrentProcessNumber() : block.param2;
    if (wanted <= 0 || wanted > INT16_MAX || !IsValidProcess(int16_t(wanted)) || !IsProcessInUse(int16_t(wanted))) {
        block.error = kHostErrBadProcess;
        if (takes)
            block.param1 = 1;
        return;
    }
    block.error = 0;
    if (takes)
        block.param1 = list->TryLock(name, int16_t(wanted)) ? 1 : 0;
    else
        list->Unlock(name, int16_t(wanted));
}

// Without a current process there is nobody to hold the semaphore: that
// answers as a missing list does (-1, held).
void HostSemaphoreValueCall(HostParamBlock& block)
{
    ASemaList* list = LocalSemaphoreList();
    const int16_t process = CurrentProcessNumber();
    if (list == nullptr || process <= 0) {
        block.error = kHostErrNoList;
        block.param1 = 1;
        return;
    }
    unsigned char name[kSemaphoreNameLimit + 1];
    PutPascal(name, block.name + 1, block.name[0], kSemaphoreNameLimit);
    block.param1 = list->TryLock(name, process) ? 1 : 0;
}

// --- the plug-in table ---

void HostCurrentPluginCall(HostParamBlock& block)
{
    const PluginRecord* record = PluginAt(CurrentPluginCall());
    block.param1 = record != nullptr ? record->id : 0;
}

void HostFindPluginCall(HostParamBlock& block)
{
    block.param2 = 0;
    block.pointer = nullptr;
    for (int16_t i = Plugins().count; i >= 1; --i) {
        const PluginRecord* record = PluginAt(i);
        if (record != nullptr && record->id == block.param1) {
            block.param2 = i;
            block.pointer = record->dataWord;
            return;
        }
    }
}

void HostPluginInfoCall(HostParamBlock& block)
{
    const int32_t index = block.param1;
    const PluginRecord* record = index >= 1 && index <= Plugins().count ? PluginAt(int16_t(index)) : nullptr;
    block.param2 = 0;
    block.param3 = 0;
    block.param4 = 0;
    block.pointer = nullptr;
    block.name[0] = 0;
    if (record == nullptr)
        return;
    block.param1 = record->id;
    // The entry itself does not fit a 32-bit word: whether there is one.
    block.param2 = record->entry != nullptr ? 1 : 0;
    block.param3 = record->callKind;
    block.param4 = record->resourceFile;
    block.pointer = record->dataWord;
    PutPascal(block.name, record->name + 1, record->name[0], kPluginNameMax);
}

void HostValueKindCall(HostParamBlock& block)
{
    const uint32_t kind = uint32_t(block.longValue);
    if (kind == FourCC("real") || kind == FourCC("reel")) {
        block.wordValue = 8;
        return;
    }
    if (kind == FourCC("pass"))
        block.wordValue = 0;
    block.error = kHostErrUnknownKind;
}

// --- processes ---

void HostProcessInfoCall(HostParamBlock& block)
{
    const int32_t process = block.param1;
    if (process < 1 || process > CountProcesses() || !IsValidProcess(int16_t(process)))
        return;
    block.param2 = GetProcessState(int16_t(process));
    block.shortText[0] = 0;
    if (const taskuser* context = FindContextOfProcess(int16_t(process)); context != nullptr)
        PutPascal(block.shortText, context->name + 1, context->name[0], kShortTextMax);
    // Its two times: the whole time it ran and the recent time (kept).
    int32_t recent = kProcessTimeKeepRecent;
    block.param3 = int32_t(GetProcessTime(int16_t(process), &recent));
    block.param4 = recent;
}

void HostCountProcessesCall(HostParamBlock& block)
{
    const int16_t count = CountProcesses();
    int32_t live = 0;
    for (int16_t n = 1; n <= count; ++n)
        live += IsProcessInUse(n) ? 1 : 0;
    block.param1 = count;
    block.param2 = live;
}

void HostToolbarStateCall(HostParamBlock& block)
{
    // The program's own toolbar: the main toolbar under the menu bar, of
    // the kind whose strip is 55 pixels high.
    const bool shown = IsMainToolbarShown();
    block.param1 = shown ? 1 : 0;
    block.param2 = shown ? kAppToolbarHeight : 0;
}

void HostShowToolbarCall(HostParamBlock& block)
{
    switch (block.param1) {
    case 0: (void)ShowMainToolbar(false); break;
    case 1: (void)ShowMainToolbar(true); break;
    case 2: (void)ShowMainToolbar(!IsMainToolbarShown()); break;
    default: break;
    }
    block.error = 0;
}

// --- windows ---

void HostFrontWindowCall(HostParamBlock& block)
{
    block.pointer = FindFrontVisibleWindow();
}

void HostActivateProcessWindowsCall(HostParamBlock& block)
{
    const int32_t process = block.param1;
    if (process < 1 || process > INT16_MAX || !IsValidProcess(int16_t(process)) || !IsProcessInUse(int16_t(process)))
        return;
    ActivateProcessWindows(int16_t(process));
}

void HostActivateWindowCall(HostParamBlock& block)
{
    // Only a window the table knows is touched: the pointer comes from
    // outside.
    if (FindWindowIndex(block.pointer) == 0) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    SelectProcessWindow(block.pointer);
}

// --- host values ---

namespace {

void* sSharedValue = nullptr;

} // namespace

void HostSetSharedValueCall(HostParamBlock& block)
{
    sSharedValue = block.pointer;
}

void HostGetSharedValueCall(HostParamBlock& block)
{
    block.pointer = sSharedValue;
}

void HostSettingWordCall(HostParamBlock& block)
{
    block.param4 = 0;
}

// The program runs without a native instance handle on this platform: a
// plug-in that asks gets 0, which no native call takes for a handle.
void HostInstanceHandleCall(HostParamBlock& block)
{
    block.param1 = 0;
}

// --- the user and the process ---

namespace {

int16_t CurrentUser()
{
    return gSecurityManager != nullptr ? gSecurityManager->CurrentUserNumber() : int16_t(0);
}

} // namespace

void HostCurrentUserNumberCall(HostParamBlock& block)
{
    block.param1 = CurrentUser();
}

void HostCurrentUserNameCall(HostParamBlock& block)
{
    block.name[0] = 0;
    RefreshUserTables(false);
    if (const UserRecord* record = GetUserOrGroupRecord(CurrentUser()); record != nullptr)
        PutPascal(block.name, record->Name() + 1, record->Name()[0], kUserNameMax);
}

void HostDefaultTableCall(HostParamBlock& block)
{
    block.table = ProcessDefaultTable();
}

void HostNoHandleCall(HostParamBlock& block)
{
    block.pointer = nullptr;
}

void HostCommandNameCall(HostParamBlock& block)
{
    block.shortText[0] = 0;
    if (block.wordValue <= 0)
        return;
    unsigned char name[256] = {};
    GetListString(name, LanguageNamesListID, block.wordValue);
    PutPascal(block.shortText, name + 1, name[0], kShortTextMax);
}

void HostCommandNumberCall(HostParamBlock& block)
{
    block.param1 = FindCommandByName(block.name);
}

void HostSymbolStringCall(HostParamBlock& block)
{
    constexpr int32_t kLastSymbol = 46;
    constexpr int32_t kFormatCharSymbol = 47;
    if (block.param1 == kFormatCharSymbol) {
        block.name[0] = 1;
        block.name[1] = NumberFormatChars()[0];
        return;
    }
    if (block.param1 < 1 || block.param1 > kLastSymbol) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    GetListString(block.name, kSymbolList, int16_t(block.param1));
}

// --- dialog contexts ---

namespace {

// A dialog context made for a plug-in: it reads and writes the variables
// of the process that made it. Plug-ins name it by its 1-based slot.
struct DialogContext {
    int16_t process = 0;
    bool live = false;
};
std::vector<DialogContext> sDialogs;
constexpr size_t kDialogContextMax = 64;
uint8_t sDialogSwitch = 0;

// The context named by param1 when it is live and belongs to the calling
// process; null otherwise (the operation then does nothing).
const DialogContext* DialogOf(const HostParamBlock& block)
{
    const int32_t slot = block.param1;
    if (slot < 1 || size_t(slot) > sDialogs.size())
        return nullptr;
    const DialogContext& context = sDialogs[size_t(slot) - 1];
    return context.live && context.process == CurrentProcessNumber() ? &context : nullptr;
}

uint8_t VariableKindOf(const unsigned char* name)
{
    return name[0] >= 2 && name[1] == '<' && name[2] == '>' ? kInterprocessVariableKind : kProcessVariableKind;
}

// The name as a variable's: one longer than a variable's names none (it
// is not cut to a shorter name that could exist).
const unsigned char* VariableName(const unsigned char* name)
{
    static const unsigned char kNone[1] = {0};
    return name[0] <= kMaxVariableNameLength ? name : kNone;
}

// The variable's value (undefined when there is none): a shallow copy,
// whose handles stay the variable's, never released here.
void ReadVariable(const HostParamBlock& block, ValueCell* cell)
{
    unsigned char name[kShortTextMax + 1];
    DialogName(block, name);
    VarRef reference;
    MakeVarRef(VariableName(name), VariableKindOf(name), kNoIndex, 0, &reference);
    (void)GetVarRefValueDirect(reference, cell);   // a missing variable reads as undefined
}

// The variable takes the cell (which it then owns); the cell is cleared
// when the variable does not take it.
void WriteVariable(const HostParamBlock& block, ValueCell* cell)
{
    unsigned char name[kShortTextMax + 1];
    DialogName(block, name);
    VarRef reference;
    MakeVarRef(VariableName(name), VariableKindOf(name), kNoIndex, 0, &reference);
    (void)SetVarRefValueDirect(reference, cell);   // a refused cell is released there
}

} // namespace

bool HostCallerIsDesignProcess()
{
    return false;
}

uint8_t HostDialogSwitch()
{
    return sDialogSwitch;
}

void HostNewDialogContextCall(HostParamBlock& block)
{
    block.param1 = 0;
    const int16_t process = CurrentProcessNumber();
    if (process <= 0)
        return;
    for (size_t i = 0; i < sDialogs.size(); ++i) {
        if (!sDialogs[i].live) {
            sDialogs[i] = DialogContext{ process, true };
            block.param1 = int32_t(i + 1);
            return;
        }
    }
    if (sDialogs.size() >= kDialogContextMax)
        return;
    sDialogs.push_back(DialogContext{ process, true });
    block.param1 = int32_t(sDialogs.size());
}

void HostCloseDialogCall(HostParamBlock& block)
{
    if (DialogOf(block) != nullptr)
        sDialogs[size_t(block.param1) - 1].live = false;
}

void HostDialogGetLongCall(HostParamBlock& block)
{
    block.longValue = 0;
    if (DialogOf(block) == nullptr)
        return;
    ValueCell cell;
    ReadVariable(block, &cell);
    const double value = CellNumberValue(&cell);
    block.longValue = std::isfinite(value) ? int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))) : 0;
}

void HostDialogSetLongCall(HostParamBlock& block)
{
    if (DialogOf(block) == nullptr)
        return;
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, block.longValue);
    WriteVariable(block, &cell);
}

void HostDialogGetRealCall(HostParamBlock& block)
{
    block.realValue = 0;
    if (DialogOf(block) == nullptr)
        return;
    ValueCell cell;
    ReadVariable(block, &cell);
    block.realValue = CellNumberValue(&cell);
}

void HostDialogSetRealCall(HostParamBlock& block)
{
    if (DialogOf(block) == nullptr)
        return;
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, block.realValue);
    WriteVariable(block, &cell);
}

void HostDialogGetTextCall(HostParamBlock& block)
{
    if (DialogOf(block) == nullptr)
        return;
    block.name[0] = 0;
    ValueCell cell;
    ReadVariable(block, &cell);
    if (CellType(&cell) == kCellText) {
        const Handle text = CellHandle(&cell, kCellTextHandleOffset);
        const int32_t length = std::min<int32_t>(CellWord(&cell, kCellTextLengthOffset),
            text != nullptr ? TbGetHandleSize(text) : 0);
        if (text != nullptr && length > 0)
            PutPascal(block.name, *text, length, kNameMax);
    } else if (CellType(&cell) == kCellString) {
        const unsigned char* text = cell.bytes + kCellValueOffset;
        PutPascal(block.name, text + 1, text[0], kNameMax);
    }
}

void HostDialogSetTextCall(HostParamBlock& block)
{
    if (DialogOf(block) == nullptr)
        return;
    const int32_t length = block.name[0];
    Handle text = TbNewHandle(length);
    if (text == nullptr)
        return;
    std::memcpy(*text, block.name + 1, size_t(length));
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellText);
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(length));
    SetCellHandle(&cell, kCellTextHandleOffset, text);
    WriteVariable(block, &cell);
}

void HostDialogArraySizeCall(HostParamBlock& block)
{
    block.param2 = -1;
    if (DialogOf(block) == nullptr)
        return;
    ValueCell cell;
    ReadVariable(block, &cell);
    if (IsArrayCellType(CellType(&cell)))
        block.param2 = CellLong(&cell, kCellArrayLastOffset);
}

void HostDialogSwitchGetCall(HostParamBlock& block)
{
    block.param1 = sDialogSwitch;
}

void HostDialogSwitchSetCall(HostParamBlock& block)
{
    sDialogSwitch = uint8_t(block.param1);
}

// --- pseudo resource files ---

namespace {

// Runs the operation with file `table` current, the layer's error into
// the block, and the file that was current made current again.
template <typename Operation>
void InResourceFile(HostParamBlock& block, Operation operation)
{
    if (PseudoFindResFile(block.table) == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    const int16_t saved = PseudoCurResFile();
    PseudoUseResFile(block.table);
    operation();
    block.error = PseudoResError;
    PseudoUseResFile(saved);
}

} // namespace

void HostCountResourcesCall(HostParamBlock& block)
{
    InResourceFile(block, [&] { block.param3 = PseudoCountResources(uint32_t(block.param1), false); });
}

void HostCountResourceTypesCall(HostParamBlock& block)
{
    InResourceFile(block, [&] {
        OwnedHandle types = PseudoGetResourceTypeList();
        block.param3 = types.Get() != nullptr ? TbGetHandleSize(types.Get()) / int32_t(sizeof(uint32_t)) : 0;
    });
}

void HostStructureResourceFileCall(HostParamBlock& block)
{
    const CPseudoResFile* file = PseudoStructureFile();
    block.table = file != nullptr ? file->RefNum() : int16_t(-1);
    block.field = 0;
}

void HostUseResourceFileCall(HostParamBlock& block)
{
    if (PseudoFindResFile(block.table) == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    const int16_t previous = PseudoCurResFile();
    PseudoUseResFile(block.table);
    block.table = previous;
}

// --- structure, methods and variables ---

void HostConstantOneCall(HostParamBlock& block)
{
    block.param1 = 1;
}

void HostMethodNameCall(HostParamBlock& block)
{
    block.shortText[0] = 0;
    if (MethodTable == nullptr || *MethodTable == nullptr || MethodTableCount <= 0
        || TbGetHandleSize(MethodTable) < int32_t(MethodTableCount) * kMethodEntrySize)
        return;
    for (int16_t i = 0; i < MethodTableCount; ++i) {
        const auto* entry = reinterpret_cast<const unsigned char*>(*MethodTable) + i * kMethodEntrySize;
        int16_t id = 0;
        std::memcpy(&id, entry + kMethodEntryIdOffset, sizeof id);
        if (id == block.wordValue) {
            PutPascal(block.shortText, entry + 1, std::min<int32_t>(entry[0], kMethodEntryIdOffset - 1), kShortTextMax);
            return;
        }
    }
}

void HostSameVariableCall(HostParamBlock& block)
{
    // Two reference records given by address: compared as records.
    if (block.pointer != nullptr && block.dataHandle != nullptr) {
        block.param1 = ComparePointerRecords(static_cast<const uint8_t*>(block.pointer),
                           reinterpret_cast<const uint8_t*>(block.dataHandle))
            ? 1
            : 0;
        return;
    }
    unsigned char second[kShortTextMax + 1];
    PutPascal(second, block.shortText + 1, ShortTextLength(block), kShortTextMax);
    block.param1 = block.switch1 == block.switch2 && CompareNameOrRef(block.name, second) == kTextEqual ? 1 : 0;
}

// --- values and text ---

namespace {

void TimeText(int32_t seconds, unsigned char* out)
{
    const bool negative = seconds < 0;
    const int64_t total = negative ? -int64_t(seconds) : seconds;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", negative ? "-" : "",
        static_cast<long long>(total / 3600), static_cast<long long>(total / 60 % 60),
        static_cast<long long>(total % 60));
    PutPascal(out, text, n, kShortTextMax);
}

int32_t TextTime(const unsigned char* text)
{
    int64_t parts[3] = { 0, 0, 0 };
    int32_t part = 0;
    bool negative = false;
    for (int32_t i = 1; i <= text[0]; ++i) {
        const unsigned char c = text[i];
        if (c == '-' && i == 1)
            negative = true;
        else if (c >= '0' && c <= '9')
            parts[part] = std::min<int64_t>(parts[part] * 10 + (c - '0'), INT32_MAX);
        else if (c == ':' && part < 2)
            ++part;
    }
    const int64_t seconds = std::min<int64_t>(parts[0] * 3600 + parts[1] * 60 + parts[2], INT32_MAX);
    return int32_t(negative ? -seconds : seconds);
}

void NumberText(double value, const unsigned char* format, unsigned char* out)
{
    unsigned char text[kNameMax + 1] = {};
    RealToText(value, text, /*mode=*/1);
    if (format[0] != 0)
        ApplyNumberFormat(text, format);
    PutPascal(out, text + 1, text[0], kShortTextMax);
}

} // namespace

void HostValueToTextCall(HostParamBlock& block)
{
    unsigned char format[kShortTextMax + 1];
    PutPascal(format, block.shortText + 1, ShortTextLength(block), kShortTextMax);
    switch (block.param1) {
    case 0: {
        unsigned char text[kNameMax + 1];
        PutPascal(text, block.name + 1, block.name[0], kNameMax);
        if (format[0] != 0)
            (void)ApplyTextFormat(text, format);   // 1 only says placeholders were dropped
        PutPascal(block.shortText, text + 1, text[0], kShortTextMax);
        break;
    }
    case 1: NumberText(block.realValue, format, block.shortText); break;
    case 8: NumberText(block.wordValue, format, block.shortText); break;
    case 9: NumberText(block.longValue, format, block.shortText); break;
    case 4: {
        // The date format of param2; 4 is read as 7, the short form with
        // the full year.
        constexpr int32_t kDateFormatTakenAsShort = 4;
        const VDateRecord date{ block.dateValue[0], block.dateValue[1], block.dateValue[2] };
        unsigned char text[kNameMax + 1] = {};
        FormatDate(date, text,
            block.param2 == kDateFormatTakenAsShort ? kDateShortFullYear : int16_t(std::clamp(block.param2, 0, 255)));
        PutPascal(block.shortText, text + 1, text[0], kShortTextMax);
        break;
    }
    case 11: TimeText(block.longValue, block.shortText); break;
    default: break;   // type 25 and the others: nothing is converted
    }
}

void HostTextToValueCall(HostParamBlock& block)
{
    unsigned char text[kShortTextMax + 1];
    PutPascal(text, block.shortText + 1, ShortTextLength(block), kShortTextMax);
    double value = 0;
    if (block.param1 == 1 || block.param1 == 8 || block.param1 == 9)
        (void)TextToReal(text, &value, /*dot=*/true);   // unreadable text reads as 0
    const double whole = std::isfinite(value) ? std::trunc(value) : 0;
    switch (block.param1) {
    case 1: block.realValue = value; break;
    case 8: block.wordValue = int16_t(std::clamp(whole, double(INT16_MIN), double(INT16_MAX))); break;
    case 9: block.longValue = int32_t(std::clamp(whole, double(INT32_MIN), double(INT32_MAX))); break;
    case 4: {
        VDateRecord date{};
        TextToDate(text, &date);
        block.dateValue[0] = date.day;
        block.dateValue[1] = date.month;
        block.dateValue[2] = date.year;
        break;
    }
    case 11: block.longValue = TextTime(text); break;
    default: break;
    }
}

namespace {

// Buffer forms of text conversions 2 to 4: in and out length-prefixed (1),
// length-prefixed in and zero-terminated out (2), zero-terminated in and
// length-prefixed out (3), both zero-terminated (4).
bool ZeroTerminatedIn(int32_t form)
{
    return form == 3 || form == 4;
}
bool ZeroTerminatedOut(int32_t form)
{
    return form == 2 || form == 4;
}

// The bytes of a source string, never more than kStringScanMax.
int32_t SourceLength(const unsigned char* source, bool zeroTerminated, const unsigned char** start)
{
    if (!zeroTerminated) {
        *start = source + 1;
        return source[0];
    }
    *start = source;
    const void* end = std::memchr(source, 0, kStringScanMax);
    return end != nullptr ? int32_t(static_cast<const unsigned char*>(end) - source) : kStringScanMax;
}

void WriteOut(unsigned char* destination, const uint8_t* bytes, int32_t length, bool zeroTerminated)
{
    length = std::clamp(length, 0, kStringScanMax);
    if (zeroTerminated) {
        std::memmove(destination, bytes, size_t(length));
        destination[length] = 0;
    } else {
        std::memmove(destination + 1, bytes, size_t(length));
        destination[0] = uint8_t(length);
    }
}

void ConvertBuffers(HostParamBlock& block)
{
    const auto* source = static_cast<const unsigned char*>(block.pointer);
    auto* destination = reinterpret_cast<unsigned char*>(block.dataHandle);
    if (source == nullptr || destination == nullptr)
        return;
    switch (block.param1) {
    case 0: {   // UTF-16 units, the length byte counting bytes, to Mac
        std::vector<UniChar> units(size_t(source[0] / 2));
        if (!units.empty())
            std::memcpy(units.data(), source + 1, units.size() * sizeof(UniChar));
        VText text;
        text.FromUniChars(units.data(), 0, int32_t(units.size()));
        unsigned char out[kNameMax + 1];
        text.ToPString(out, kNameMax + 1, kCharSetMacRoman);
        std::memcpy(destination, out, size_t(out[0]) + 1);
        break;
    }
    case 1: {   // Mac to UTF-16 units, at most 127
        VText text;
        text.FromChars(source + 1, 0, source[0], kCharSetMacRoman);
        UniChar units[128] = {};
        const int32_t count = std::min<int32_t>(text.ToUniChars(units, 0, 128), 127);
        destination[0] = uint8_t(count * 2);
        std::memcpy(destination + 1, units, size_t(count) * sizeof(UniChar));
        break;
    }
    case 2:
    case 3:
    case 4: {
        const int32_t form = std::clamp(block.param2, 1, 4);
        const unsigned char* start = nullptr;
        const int32_t length = SourceLength(source, ZeroTerminatedIn(form), &start);
        uint8_t converted[kStringScanMax * 3 + 1];
        int32_t size = length;
        if (block.param1 == 2)
            size = TbTextMacToNative(start, length, converted, int32_t(sizeof converted));
        else if (block.param1 == 3)
            size = TbTextNativeToMac(start, length, converted, int32_t(sizeof converted));
        else
            std::memcpy(converted, start, size_t(length));
        WriteOut(destination, converted, size, ZeroTerminatedOut(form));
        break;
    }
    default:
        return;
    }
    block.error = 0;
}

void ConvertHandle(HostParamBlock& block)
{
    auto handle = static_cast<Handle>(block.pointer);
    const bool valid = handle != nullptr && TbIsLiveHandle(handle);
    switch (block.param1) {
    case 0:
    case 1: {
        if (!valid)
            return;
        const int32_t size = TbGetHandleSize(handle);
        if (size > kHostConvertMax * 2)
            return;
        VText text;
        {
            HandleLockGuard lock(handle);
            if (block.param1 == 0)
                text.FromUniChars(reinterpret_cast<const UniChar*>(*handle), 0, size / 2);
            else
                text.FromChars(*handle, 0, size, kCharSetMacRoman);
        }
        text.ToHandle(handle, block.param1 == 0 ? kCharSetMacRoman : kCharSetUnicode, /*terminator=*/false);
        if (TbMemError() == 0)
            block.error = 0;
        return;
    }
    case 2: {   // Mac in the handle to native bytes at the destination
        auto* destination = reinterpret_cast<uint8_t*>(block.dataHandle);
        if (!valid || destination == nullptr)
            return;
        const int32_t size = std::min(TbGetHandleSize(handle), kHostConvertMax);
        HandleLockGuard lock(handle);
        block.param4 = TbTextMacToNative(reinterpret_cast<const uint8_t*>(*handle), size, destination, size * 3);
        return;
    }
    case 3: {   // native bytes at the source to Mac in a new handle
        const auto* source = reinterpret_cast<const uint8_t*>(block.dataHandle);
        const int32_t length = std::clamp(block.param4, 0, kHostConvertMax);
        block.pointer = nullptr;
        if (source == nullptr)
            return;
        std::vector<uint8_t> out(size_t(length) + 1);
        const int32_t size = TbTextNativeToMac(source, length, out.data(), int32_t(out.size()));
        Handle made = TbNewHandle(std::max(size, 0));
        if (made == nullptr)
            return;
        std::memcpy(*made, out.data(), size_t(std::max(size, 0)));
        block.pointer = made;
        block.param4 = size;
        return;
    }
    case 4: {
        if (!valid)
            return;
        block.param4 = TbGetHandleSize(handle);
        if (block.dataHandle != nullptr) {
            HandleLockGuard lock(handle);
            std::memcpy(block.dataHandle, *handle, size_t(block.param4));
        }
        return;
    }
    case 5: {
        const int32_t size = block.param4;
        block.pointer = nullptr;
        if (size < 0 || size > kHostHandleMax)
            return;
        Handle made = TbNewHandle(size);
        if (made != nullptr && block.dataHandle != nullptr)
            std::memcpy(*made, block.dataHandle, size_t(size));
        block.pointer = made;
        return;
    }
    default:
        return;
    }
}

} // namespace

void HostConvertTextCall(HostParamBlock& block)
{
    block.error = kHostErrUnknownSelector;
    if (block.param2 != 0)
        ConvertBuffers(block);
    else
        ConvertHandle(block);
}

// --- memory, files and folders ---

void HostHandleServiceCall(HostParamBlock& block)
{
    auto handle = static_cast<Handle>(block.pointer);
    if (block.param1 == 1) {
        block.pointer = nullptr;
        if (block.param2 < 0 || block.param2 > kHostHandleMax) {
            block.error = kHostErrMemory;
            return;
        }
        block.pointer = TbNewHandleClear(block.param2);
        if (block.pointer == nullptr)
            block.error = kHostErrMemory;
        return;
    }
    if (block.param1 == 5 && handle == nullptr) {
        block.param3 = 0;
        block.dataHandle = nullptr;
        return;
    }
    if (handle == nullptr || !TbIsLiveHandle(handle)) {
        block.error = handle == nullptr ? kHostErrNullHandle : kHostErrUnknownSelector;
        return;
    }
    switch (block.param1) {
    case 2:
        TbDisposeHandle(handle);
        block.pointer = nullptr;
        break;
    case 3:
        if (block.param2 < 0 || block.param2 > kHostHandleMax) {
            block.error = kHostErrMemory;
            break;
        }
        TbSetHandleSize(handle, block.param2);
        block.error = TbMemError();
        break;
    case 4: block.param2 = TbGetHandleSize(handle); break;
    case 5:
        TbLockHandle(handle);
        // The address does not fit param3: it travels in dataHandle.
        block.dataHandle = reinterpret_cast<Handle>(*handle);
        block.param3 = *handle != nullptr ? 1 : 0;
        break;
    case 6: TbUnlockHandle(handle); break;
    case 7: block.param2 = TbGetHandleState(handle); break;
    case 8: TbSetHandleState(handle, int8_t(block.param2)); break;
    default: block.error = kHostErrUnknownSelector; break;
    }
}

void HostProgramFolderCall(HostParamBlock& block)
{
    char path[kPathMax] = {};
    GetClientFolderPath(kClientFolderProgram, path, sizeof path, /*create=*/false);
    PutPascal(block.name, path, int32_t(std::strlen(path)), kNameMax);
}

// The structure's folder inside the preferences folder: the folder's path
// (ending in its separator), the structure's name and a separator, so that
// a plug-in puts a file name right after it.
void HostStructurePreferencesPathCall(HostParamBlock& block)
{
    char path[kPathMax] = {};
    GetClientFolderPath(kClientFolderPreferences, path, sizeof path, /*create=*/false);
    std::string whole;
    if (path[0] != 0) {
        whole = path;
        if (whole.back() != '/')
            whole += '/';
        if (!OpenDatabaseName().empty())
            whole += OpenDatabaseName() + "/";
    }
    PutPascal(block.name, whole.data(), int32_t(whole.size()), kNameMax);
}

void HostClientFolderPathCall(HostParamBlock& block)
{
    constexpr int32_t kGenericFolders = 0x474B5146;   // 'GKQF'
    constexpr int32_t kHighestGenericFolder = 5;
    char path[kPathMax] = {};
    if (block.param3 != kGenericFolders)
        GetClientFolderPath(kClientFolderPreferences, path, sizeof path, /*create=*/false);
    else if (block.param1 >= 0 && block.param1 <= kHighestGenericFolder)
        GetClientFolderPath(int16_t(block.param1), path, sizeof path, /*create=*/block.param2 == 1);
    PutPascal(block.name, path, int32_t(std::strlen(path)), kNameMax);
}

namespace {

// Each real of the handle at `pointer` (in steps of from bytes) written as
// a real of to bytes into a new handle that replaces it there.
void ConvertRealsHandle(HostParamBlock& block, int32_t from, int32_t to, void (*convert)(const void*, void*))
{
    const auto source = static_cast<Handle>(block.pointer);
    if (source == nullptr || !TbIsLiveHandle(source)) {
        block.error = kHostErrNullHandle;
        return;
    }
    const int32_t count = TbGetHandleSize(source) / from;
    if (int64_t(count) * to > kHostHandleMax) {
        block.error = kHostErrMemory;
        return;
    }
    OwnedHandle converted(TbNewHandleClear(count * to));
    if (!converted) {
        block.error = kHostErrMemory;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        convert(reinterpret_cast<const uint8_t*>(*source) + int64_t(i) * from,
            reinterpret_cast<uint8_t*>(*converted.Get()) + int64_t(i) * to);
    block.pointer = converted.Release();
}

} // namespace

void HostRealsToExtendedCall(HostParamBlock& block)
{
    ConvertRealsHandle(block, int32_t(sizeof(double)), kExtended80Size, [](const void* in, void* out) {
        double value = 0;
        std::memcpy(&value, in, sizeof value);
        DoubleToExtended80(value, out);
    });
}

void HostExtendedToRealsCall(HostParamBlock& block)
{
    ConvertRealsHandle(block, kExtended80Size, int32_t(sizeof(double)), [](const void* in, void* out) {
        double value = 0;
        Extended80ToDouble(in, &value);
        std::memcpy(out, &value, sizeof value);
    });
}

void HostNoGlobalCall(HostParamBlock& block)
{
    block.pointer = nullptr;
    block.param1 = 0;
    block.param2 = 0;
}

void HostFileDigestCall(HostParamBlock& block)
{
    // The path: a zero-terminated native path at `pointer`, read up to its
    // first zero within kPathMax bytes.
    const auto* path = static_cast<const char*>(block.pointer);
    if (path == nullptr) {
        block.error = kHostErrFileNotFound;
        return;
    }
    const void* end = std::memchr(path, 0, kPathMax);
    if (end == nullptr) {
        block.error = kHostErrFileNotFound;
        return;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        block.error = errno == ENOENT ? kHostErrFileNotFound : kHostErrReadFailed;
        return;
    }
    VChecksumMD5 digest;
    std::vector<unsigned char> buffer(kDigestBlock);
    bool failed = false;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        digest.Update(buffer.data(), int64_t(n));
        if (n < buffer.size()) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    if (std::fclose(file) != 0)
        failed = true;
    if (failed) {
        block.error = kHostErrReadFailed;
        return;
    }
    uint8_t bytes[16];
    digest.Final(bytes);
    static const char kDigits[] = "0123456789abcdef";
    for (int32_t i = 0; i < 16; ++i) {
        block.name[2 * i] = uint8_t(kDigits[bytes[i] >> 4]);
        block.name[2 * i + 1] = uint8_t(kDigits[bytes[i] & 15]);
    }
    block.name[32] = 0;
}

void HostKeyboardMappingRecordCall(HostParamBlock& block)
{
    Handle mapping = nullptr;
    if (HostReadKeyboardMappingHandle(&mapping) != 0 || mapping == nullptr) {
        // No host file layer: the defaults, with no entries.
        mapping = NewKeyboardMappingHandle();
    }
    block.pointer = mapping;
    block.error = mapping != nullptr ? 0 : kHostErrMemory;
}

void HostKeyboardSettingsCall(HostParamBlock& block)
{
    block.pointer = nullptr;
    Handle mapping = nullptr;
    if (HostReadKeyboardMappingHandle(&mapping) != 0 || mapping == nullptr)
        mapping = NewKeyboardMappingHandle();
    VKeyboardMappingHeader header{};
    if (mapping == nullptr || !ReadKeyboardMappingHeader(mapping, &header)) {
        HostDisposeKeyboardMappingHandle(mapping);
        block.error = kHostErrMemory;
        return;
    }
    auto settings = std::make_unique<VKeyboardSettings>();
    settings->SetVersion(header.version);
    settings->SetSwitchingEnabled(header.switchingEnabled);
    for (int32_t i = 0; i < header.entryCount; ++i) {
        VKeyboardInfo entry;
        if (!ReadKeyboardMappingEntry(mapping, i, entry))
            break;
        settings->Entries().AddTail(new VKeyboardInfo_old(entry));
    }
    HostDisposeKeyboardMappingHandle(mapping);
    block.pointer = settings.release();
}

void HostDialectEntryCall(HostParamBlock& block)
{
    const VDialectEntry* table = nullptr;
    const int32_t count = GetDialectTable(&table);
    if (block.param1 < 0 || block.param1 >= count || table == nullptr) {
        block.error = 1;
        return;
    }
    auto record = static_cast<Handle>(block.pointer);
    if (record == nullptr || !TbIsLiveHandle(record) || *record == nullptr
        || TbGetHandleSize(record) < int32_t(sizeof(VDialectEntry))) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    std::memcpy(*record, &table[block.param1], sizeof(VDialectEntry));
    block.error = 0;
}

void HostReleaseIntlObjectCall(HostParamBlock&)
{
    // The international manager hands plug-ins no cached object of its own
    // here (its managers and converters are reached only through the
    // program's conversions), so there is no reference a plug-in could
    // release; releasing one it never took would free the program's.
}

// --- windows a plug-in names ---
// A window a plug-in hands in is used only when the window table knows it:
// this program makes every window itself and has no native windows, so an
// unknown pointer is refused (-1) instead of being registered as a window.

void HostSetWindowProcessCall(HostParamBlock& block)
{
    const int32_t process = block.param1;
    // A window the plug-in made itself joins the table with its process.
    const bool known = FindWindowIndex(block.pointer) != 0
        || (block.pointer != nullptr && TbIsWindow(static_cast<WindowPtr>(block.pointer)));
    if (!known || process < 1 || process > INT16_MAX
        || !IsValidProcess(int16_t(process)) || !IsProcessInUse(int16_t(process))) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    SetWindowProcess(block.pointer, int16_t(process));
}

void HostActivateWindowWithFlagCall(HostParamBlock& block)
{
    if (FindWindowIndex(block.pointer) == 0) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    (void)ActivateProcessWindow(block.pointer, /*direct=*/block.switch1 != 0, /*skipCheck=*/false);   // the outcome is the window's state
}

namespace {

void WindowStateByte(HostParamBlock& block, int index)
{
    WindowTableEntry entry;
    if (FindWindowIndex(block.pointer) == 0 || !CopyWindowEntry(block.pointer, &entry)) {
        block.switch1 = uint8_t(-1);
        block.error = kHostErrUnknownSelector;
        return;
    }
    block.switch1 = entry.layerFlags[index];
}

} // namespace

void HostWindowSecondStateCall(HostParamBlock& block)
{
    WindowStateByte(block, 1);
}

void HostWindowFirstStateCall(HostParamBlock& block)
{
    WindowStateByte(block, 0);
}

void HostNativeWindowCall(HostParamBlock& block)
{
    // Ports here are drawn by the program itself: there is no native window
    // or device context behind them, so both answer none.
    block.pointer = nullptr;
    block.param1 = 0;
}

void HostCompressMemoryCall(HostParamBlock& block)
{
    // The bytes travel in the handle `dataHandle` (addresses do not fit the
    // block's 32-bit words): its first `param1` bytes are the source, and
    // the result replaces the handle's contents. Expanding needs the
    // expanded size, given in `param4`.
    block.longValue = 0;
    Handle data = block.dataHandle;
    if (data == nullptr || !TbIsLiveHandle(data) || *data == nullptr || block.param1 <= 0
        || block.param1 > TbGetHandleSize(data)) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    const bool expand = block.switch1 != 0;
    if (expand && (block.param4 < 0 || block.param4 > kHostHandleMax)) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    const bool lz3a = block.pointer == reinterpret_cast<void*>(intptr_t(1));
    BlobBytes result;
    int32_t size = 0;
    {
        HandleLockGuard lock(data);
        const auto* source = reinterpret_cast<const uint8_t*>(*data);
        if (expand)
            size = lz3a ? Lz3aExpandMemory(source, block.param1, block.param4, result)
                        : LhExpandMemory(source, block.param1, block.param4, result);
        else
            size = lz3a ? Lz3aCompressMemory(source, block.param1, result) : LhCompressMemory(source, block.param1, result);
    }
    if (size == kBlobMemoryFull)
        return;   // longValue 0: the memory ran out
    if (size < 0) {
        block.error = int16_t(size);
        return;
    }
    TbSetHandleSize(data, size);
    if (TbMemError() != 0 || TbGetHandleSize(data) != size)
        return;
    if (size > 0)
        std::memcpy(*data, result.data(), size_t(size));
    block.longValue = size;
}

// --- services that hand out none of the program's internals ---

void HostNoRoutineAddressesCall(HostParamBlock& block)
{
    // The conversions are the program's own functions, reached through the
    // conversion selectors; a 32-bit word cannot name where their addresses
    // would go, so none are stored.
    block.error = kHostErrUnknownSelector;
}

void HostNoSharedMemoryCall(HostParamBlock& block)
{
    // No shared memory block or memory manager object is handed out: the
    // program's memory is reached through the handle services only.
    block.pointer = nullptr;
    block.param1 = 0;
    block.param2 = 0;
    block.param3 = 0;
    block.param4 = 0;
}

void HostNoSpellLibraryCall(HostParamBlock& block)
{
    // The spelling engine is used through the program's spelling commands;
    // its library object is never handed to outside code.
    block.pointer = nullptr;
    block.param1 = 0;
    block.param2 = 0;
    block.param3 = 0;
}

void HostNoFormWizardSamplesCall(HostParamBlock& block)
{
    // There is no form wizard, so no sample manager either.
    block.pointer = nullptr;
    block.param1 = 0;
    block.error = kHostErrMemory;
}

namespace {

void* sCallbackSlot = nullptr;

} // namespace

void HostExchangeCallbackSlotCall(HostParamBlock& block)
{
    // Kept for the plug-in and handed back; the program itself never calls it.
    std::swap(sCallbackSlot, block.pointer);
}

void HostNoEventTrapsCall(HostParamBlock&)
{
    // There are no toolbox traps to patch here: the event calls always go
    // through the scheduler, which is what the installed state would give.
}

void HostStackLeftCall(HostParamBlock& block)
{
    block.param2 = CheckProcessStackDepth();
    if (block.param2 < block.param1)
        block.error = ShowAbortAlert();
}

void HostShowableMethodsCall(HostParamBlock& block)
{
    constexpr int32_t kListHeader = 34;
    constexpr int32_t kListEntry = 32;
    block.pointer = nullptr;
    block.dataHandle = nullptr;
    block.param2 = 0;
    std::vector<int16_t> shown;
    if (MethodTable != nullptr && *MethodTable != nullptr && MethodTableCount > 0
        && TbGetHandleSize(MethodTable) >= int32_t(MethodTableCount) * kMethodEntrySize)
        for (int16_t i = 0; i < MethodTableCount; ++i) {
            const auto* entry = reinterpret_cast<const unsigned char*>(*MethodTable) + i * kMethodEntrySize;
            int16_t group = 0;
            std::memcpy(&group, entry + kMethodEntryGroupOffset, sizeof group);
            if (entry[0] > 0 && (group == 0 || UserInGroup(group)))
                shown.push_back(i);
        }
    const auto count = int32_t(shown.size());
    OwnedHandle names(TbNewHandleClear(kListHeader + count * kListEntry));
    OwnedHandle ids(TbNewHandleClear((count + 1) * int32_t(sizeof(int16_t))));
    if (names.Get() == nullptr || ids.Get() == nullptr) {
        block.error = kHostErrMemory;
        return;
    }
    const int16_t entrySize = kListEntry;
    std::memcpy(*names.Get(), &entrySize, sizeof entrySize);
    for (int32_t n = 0; n < count; ++n) {
        const auto* entry = reinterpret_cast<const unsigned char*>(*MethodTable) + shown[size_t(n)] * kMethodEntrySize;
        PutPascal(reinterpret_cast<unsigned char*>(*names.Get()) + kListHeader + n * kListEntry, entry + 1,
            std::min<int32_t>(entry[0], kListEntry - 1), kListEntry - 1);
        std::memcpy(*ids.Get() + (n + 1) * int32_t(sizeof(int16_t)), entry + kMethodEntryIdOffset, sizeof(int16_t));
    }
    // The identifiers' handle travels in `dataHandle`: a handle is wider
    // than `param1`.
    block.pointer = names.Release();
    block.dataHandle = ids.Release();
    block.param2 = count;
}

void HostNextWindowKindCall(HostParamBlock& block)
{
    // The kinds of the next window by the caller's number; the two flags
    // that go with some of them have no reader in this window layer, so
    // only the kind is kept. Numbers outside the list change nothing.
    constexpr int32_t kKinds[] = { 0, 1, 2, 4, 4, 4, 5, 3, 7, 8, 6, 9 };
    if (block.param1 < 0 || block.param1 >= int32_t(std::size(kKinds)))
        return;
    SetNextWindowKind(kKinds[block.param1]);
}

// --- calls between processes ---

void HostCallProcessCall(HostParamBlock& block)
{
    // -1 asks every process: each live one's forms take the outside-call
    // event, as the language's own call of every process does (there is no
    // separate global word that the forms would read).
    constexpr int32_t kEveryProcess = -1;
    if (block.param1 == kEveryProcess) {
        for (int16_t i = 1; i <= CountLanguageContexts(); ++i)
            if (taskuser* context = GetLanguageContext(i); context != nullptr && !context->ended)
                context->outsideCallPending = true;
        return;
    }
    if (block.param1 < 1 || block.param1 > CountProcesses()) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    taskuser* context = FindContextOfProcess(int16_t(block.param1));
    if (context == nullptr || context->ended) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    context->outsideCallPending = true;
}

void HostProcessFlagCall(HostParamBlock& block)
{
    block.switch1 = 0;
    taskuser* context = nullptr;
    if (block.param1 == 0)
        context = CurrentLanguageContext();
    else if (block.param1 >= 1 && block.param1 <= CountProcesses())
        context = FindContextOfProcess(int16_t(block.param1));
    if (context != nullptr && !context->ended)
        block.switch1 = context->methodFlag ? 1 : 0;
}

void HostPostEventCall(HostParamBlock& block)
{
    // The record must be a live handle of this program that holds a whole
    // event record: an address from outside is never read blindly. There
    // is no design process (-2) here.
    auto record = static_cast<Handle>(block.pointer);
    if (record == nullptr || !TbIsLiveHandle(record) || *record == nullptr
        || TbGetHandleSize(record) < int32_t(sizeof(TbEventRecord)) || block.param1 < 1 || block.param1 > INT16_MAX) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    TbEventRecord event{};
    std::memcpy(&event, *record, sizeof event);
    if (!QueueProcessEvent(event, int16_t(block.param1)))
        block.error = kHostErrUnknownSelector;
}

void HostNoTextEditRecordCall(HostParamBlock& block)
{
    // Enterable objects are edited by the program's own editor, which has
    // no text-edit record to hand out.
    block.pointer = nullptr;
}

void HostComputerAddressesCall(HostParamBlock& block)
{
    // The TCP component's address question: the array it fills is the
    // handle `pointer` (an address does not fit `param1`), holding at most
    // `param2` addresses and never more than the handle's size; `param3` =
    // the component's result, `param4` = the addresses written.
    constexpr int32_t kInterfaceInfoSelector = 25;
    const int16_t component = NetFindComponent(kNetKindTcp);
    auto array = static_cast<Handle>(block.pointer);
    if (component == 0 || array == nullptr || !TbIsLiveHandle(array) || *array == nullptr || block.param2 < 0) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    HandleLockGuard lock(array);
    NetParamBlock net{};
    net.selector = kInterfaceInfoSelector;
    net.data = *array;
    net.length = std::min<int32_t>(block.param2, TbGetHandleSize(array) / int32_t(sizeof(uint32_t)));
    CallNetworkComponent(&net, component);
    block.param3 = net.result;
    block.param4 = net.result == 0 ? net.extra : 0;
}

namespace {

// The two hook routines a plug-in may install (168), and the modal owner
// slot of 440: kept and handed back, never called by the program.
void* sHostHooks[2] = {};
void* sModalOwner = nullptr;

} // namespace

void HostInstallHookCall(HostParamBlock& block)
{
    if (block.param1 != 1 && block.param1 != 2) {
        block.error = -2;
        return;
    }
    void*& hook = sHostHooks[block.param1 - 1];
    if (hook != nullptr) {
        block.error = -3;
        return;
    }
    hook = block.pointer;
}

void HostEditorStateCall(HostParamBlock& block)
{
    constexpr uint32_t kModified = FourCC("dirt");
    constexpr uint32_t kModalOwner = FourCC("smec");
    constexpr int16_t kNotTheDesignProcess = -50;
    constexpr int32_t kReleaseBit = 1 << 15;
    const auto code = uint32_t(block.param1);
    if (code == kModified) {
        // No design editor runs in this client: no window is the design
        // process's.
        block.error = kNotTheDesignProcess;
    } else if (code == kModalOwner) {
        if (sModalOwner != nullptr || block.pointer == nullptr || (block.param2 & kReleaseBit) != 0)
            block.error = kHostErrUnknownSelector;
        else
            sModalOwner = block.pointer;
    }
}

void HostNoCompiledNamesCall(HostParamBlock& block)
{
    // This client runs no compiled code, so there is no compiled name table
    // a name could resolve through: every name answers unresolved.
    block.error = kHostErrUnknownSelector;
}

void HostSaveKeyboardSettingsCall(HostParamBlock& block)
{
    // The settings would arrive as an object made by the plug-in's own code:
    // nothing here can tell such an object from any other address, so it is
    // never read and the file is written only by the program's keyboard
    // preferences. A null one is nothing to write.
    if (block.pointer != nullptr)
        block.error = kHostErrUnknownSelector;
}

void HostClientFolderCall(HostParamBlock& block)
{
    // The path text only: a path object of the program's cannot be handed to
    // outside code, which could not release it, so `pointer` stays null.
    constexpr int32_t kFolderPathMax = 247;
    block.pointer = nullptr;
    char path[kPathMax] = {};
    if (block.param1 >= 0 && block.param1 <= INT16_MAX)
        GetClientFolderPath(int16_t(block.param1), path, sizeof path, /*create=*/block.param2 != 0);
    PutPascal(block.name, path, int32_t(std::strlen(path)), kFolderPathMax);
}

void HostShellOpenCall(HostParamBlock& block)
{
    constexpr int32_t kUrlKind = 0x55524C20;   // 'URL '
    auto* handle = static_cast<Handle>(block.pointer);
    if (handle == nullptr || !TbIsLiveHandle(handle) || *handle == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    std::string mac(*handle, size_t(TbGetHandleSize(handle)));
    if (const size_t zero = mac.find('\0'); zero != std::string::npos)
        mac.resize(zero);
    // Each character converts alone, so the text converts in pieces.
    std::string text;
    constexpr size_t kPiece = 255;
    for (size_t at = 0; at < mac.size(); at += kPiece)
        text += MacTextToUtf8(mac.substr(at, kPiece));
    const bool url = block.param1 == kUrlKind;
    if (url)
        text = PrepareUrl(text, /*asIs=*/block.param2 != 0);
    if (text.empty() || text[0] == '-' || !NativeOpenWithDesktop(text, url ? "KQ_WEB_BROWSER" : "KQ_FILE_BROWSER"))
        block.error = kHostErrUnknownSelector;
}

void HostStoredDocumentCall(HostParamBlock& block)
{
    constexpr int32_t kPathKind = 0x50415448;   // 'PATH'
    const std::string& name = OpenDatabaseName();
    PutPascal(block.name, name.data(), int32_t(name.size()), kNameMax);
    block.param1 = 0;
    block.table = 0;
    block.position = 0;
    if (block.param2 == kPathKind)
        block.error = kHostErrUnknownSelector;
}

void HostServerConnectionCall(HostParamBlock& block)
{
    constexpr int32_t kAddressCopySize = 256;
    block.pointer = nullptr;
    ServerRecord record;
    bool cancelled = false;
    if (!RunConnectionDialog(&record, &cancelled, /*showTcpFirst=*/true)) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    if (record.addressRecord != nullptr)
        NetFreeAddress(record.addressRecord, NetFindComponent(record.kind));
    const size_t length = std::min<size_t>(record.name[0], sizeof block.name - 1);
    std::memcpy(block.name, record.name + 1, length);
    block.name[length] = 0;
    Handle copy = TbNewHandleClear(kAddressCopySize);
    if (copy == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    std::memcpy(*copy, record.address, sizeof record.address);
    block.pointer = copy;
}

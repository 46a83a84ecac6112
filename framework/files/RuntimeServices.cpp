// The runtime services: each reads what it needs of the subsystems above
// through the hooks and keeps only the small process-wide values it owns
// (the modal-section count, the method count, the toolkit values).
#include "framework/files/RuntimeServices.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/ResourceHelperHooks.h"
#include "framework/util/RuntimeServiceHooks.h"
#include "framework/util/ValueCell.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstdlib>
#include <cstring>

// Answers small runtime questions and runs shutdown by calling optional function pointers from the
// current hook table, testing a pointer before use and falling back to a fixed result or to
// nothing when it is null. State kept between calls is small: the open modal-section count, the
// last counted method list, the shutdown handler and two toolkit integers. The method list is
// fetched anew on a refresh and compared with the remembered handle, count and stamp, so the name
// index is rebuilt only after a difference or a stale mark. Name and record copies cut lengths and
// counts to fit their buffers.
int16_t gModalSectionCount = 0;
int16_t gProjectMethodCount = 0;

namespace {

// What the method list was when last counted, to tell whether it changed.
Handle sCountedMethodList = nullptr;
// Compared along with the handle and the count, so a list with the same handle and the same number
// of entries still counts as changed when its stamp differs.
int32_t sCountedMethodStamp = 0;

NullFrameworkShutdownHandler sNullShutdown;
// Points at the null handler from the start and is only ever set from a reference or back to that
// handler, so ShutdownFrameworkAndQuit can call through it without a null test.
FrameworkShutdownHandler* sShutdown = &sNullShutdown;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kShutdownSlotListed = (RegisterDelegateSlot("FrameworkShutdownHandler",
    [](const void*) { return sShutdown != &sNullShutdown; }, nullptr), true);

int32_t sToolkitValueA = 0;
int32_t sToolkitValueB = 0;

const RuntimeServiceHooks& Hooks()
{
    return CurrentRuntimeServiceHooks();
}

// Whether the first entry of (type, id) in the chain, searched from the
// current file, is a server-backed entry marked stale.
bool IsStaleOnServer(uint32_t type, int16_t id)
{
    if (gPseudoResManager == nullptr)
        return false;
    // The walk begins at the current file, not at the head of the chain, so files ahead of the
    // current one have no say.
    for (CPseudoResFile* file = gPseudoResManager->CurrentFile(); file != nullptr;
         file = file->Next()) {
        int16_t typeIndex = 0;
        int16_t entryIndex = 0;
        if (!file->FindEntry(type, id, &typeIndex, &entryIndex, false))
            continue;
        const PseudoResEntry* entry = file->EntryAt(typeIndex, entryIndex);
        // The first file holding the entry decides. A local match answers false even if a server
        // file further on has a marked entry of the same type and id. On server entries the
        // changed attribute serves as the stale mark.
        return !file->IsLocal() && entry != nullptr
            && (entry->attributes & kPseudoAttrChanged) != 0;
    }
    return false;
}

// The Pascal string at offset of a block, cut to maxLength; empty when the
// block is missing or too short for it.
void CopyNameFromBlock(Handle block, int32_t offset, int32_t maxLength,
    unsigned char* destination)
{
    destination[0] = 0;
    if (block == nullptr || *block == nullptr)
        return;
    int32_t size = TbGetHandleSize(block);
    // At least one byte must lie at the offset, since the length byte is read from there.
    if (size <= offset)
        return;
    const unsigned char* name = reinterpret_cast<const unsigned char*>(*block) + offset;
    int32_t length = name[0];
    // The stored length is not relied on: the characters must also lie inside the block. With a
    // 10-byte block, offset 4 and a length byte of 20, only 10 - 4 - 1 = 5 characters are copied.
    if (length > size - offset - 1)
        length = size - offset - 1;
    if (length > maxLength)
        length = maxLength;
    // Writes up to maxLength characters after the length byte, so the destination needs room for
    // maxLength + 1 bytes.
    std::memcpy(destination + 1, name + 1, size_t(length));
    destination[0] = uint8_t(length);
}

// Lowers only the length byte. Characters past the cut stay in the buffer but no longer belong to
// the string.
void CutName(unsigned char* name, int32_t maxLength)
{
    if (name[0] > maxLength)
        name[0] = uint8_t(maxLength);
}

// The user list entry of a user number, 0 when none.
int16_t ListIndexOfUser(int16_t user)
{
    const RuntimeServiceHooks& hooks = Hooks();
    if (hooks.userNumberOfListIndex == nullptr)
        return 0;
    // List indexes start at 1, and a user number of 0 marks the end of the list. The counter is 32
    // bits wide because a 16-bit one could not pass INT16_MAX to end the loop.
    for (int32_t index = 1; index <= INT16_MAX; ++index) {
        int16_t number = hooks.userNumberOfListIndex(int16_t(index), hooks.context);
        if (number == 0)
            return 0;
        if (number == user)
            return int16_t(index);
    }
    return 0;
}

} // namespace

// --- processes and shutdown ---

void DisposeAllProcesses()
{
    const RuntimeServiceHooks& hooks = Hooks();
    void* context = hooks.context;
    if (hooks.restorePatchedTrap != nullptr)
        hooks.restorePatchedTrap(context);
    if (hooks.shutdownSchedulerEvents != nullptr)
        hooks.shutdownSchedulerEvents(context);
    if (hooks.processTableCount != nullptr && hooks.processRecordAt != nullptr
        && hooks.disposeProcessRecord != nullptr) {
        // The count is read once, before any record is disposed, and null records are skipped. The
        // table itself goes after the loop, which still looks records up by index.
        int16_t count = hooks.processTableCount(context);
        for (int32_t index = 0; index < count; ++index) {
            void* record = hooks.processRecordAt(index, context);
            if (record != nullptr)
                hooks.disposeProcessRecord(record, context);
        }
    }
    if (hooks.disposeProcessTable != nullptr)
        hooks.disposeProcessTable(context);
    if (hooks.schedulerFinalCleanup != nullptr)
        hooks.schedulerFinalCleanup(context);
}

void SetFrameworkShutdownHandler(FrameworkShutdownHandler& handler)
{
    sShutdown = &handler;
}

void ResetFrameworkShutdownHandler()
{
    sShutdown = &sNullShutdown;
}

void ShutdownFrameworkAndQuit()
{
    // The handler has to run first, because control does not come back here from the steps that
    // end the program.
    sShutdown->ShutDown();
    const RuntimeServiceHooks& hooks = Hooks();
    if (hooks.terminateApplication != nullptr)
        hooks.terminateApplication(hooks.context);
    // The shell's termination does not return; without one the program ends
    // here all the same.
    std::exit(0);
}

void EndProcessModalSection()
{
    const RuntimeServiceHooks& hooks = Hooks();
    // A missing hook gives -1, the same as no modal section, so the count is then left alone.
    int16_t marker = hooks.modalSectionMarker != nullptr ? hooks.modalSectionMarker(hooks.context) : -1;
    if (marker != -1 && gModalSectionCount > 0) {
        --gModalSectionCount;
        // Going from 2 to 1 leaves another section open, so the flag stays; only the step from 1
        // to 0 clears it.
        if (gModalSectionCount == 0 && hooks.clearShellModalFlag != nullptr)
            hooks.clearShellModalFlag(hooks.context);
    }
    // Runs on every call, also when no section was marked and nothing was lowered.
    SchedulerCheckTimeSlice();
}

bool IsOtherLiveProcess(int16_t process)
{
    const RuntimeServiceHooks& hooks = Hooks();
    // The starting values describe a process that is not live, so values left untouched cannot
    // pass the test below.
    bool ended = true;
    bool active = false;
    if (!SchedulerProcessState(process, &ended, &active) || ended || !active)
        return false;
    int16_t special = hooks.specialProcess != nullptr ? hooks.specialProcess(hooks.context) : 0;
    return process != SchedulerCurrentProcess() && process != SchedulerFrontProcess()
        && (special == 0 || process != special);
}

// --- the project-method list ---

void RefreshMethodListCount()
{
    if (CompiledCodeActive())
        return;
    // Taken before the list is fetched and refreshed, so it tells how the entry stood beforehand.
    // A stale entry counts as changed even when handle, count and stamp all match afterwards.
    bool wasStale = IsStaleOnServer(kMethodListType, kMethodListID);
    Handle list = PseudoGetResource(kMethodListType, kMethodListID, false);
    int16_t count = 0;
    int32_t stamp = 0;
    if (list != nullptr) {
        PseudoRefreshResource(list);
        // Whole entries only: 100 bytes give 100 / 44 = 2, and the remaining 12 bytes are ignored.
        // The count is then capped at INT16_MAX to fit its 16-bit global.
        int32_t entries = *list != nullptr ? TbGetHandleSize(list) / kMethodListEntrySize : 0;
        count = int16_t(entries > INT16_MAX ? INT16_MAX : entries);
        stamp = PseudoGetStampOfHandle(list);
    }
    bool changed = wasStale || list != sCountedMethodList || count != gProjectMethodCount
        || stamp != sCountedMethodStamp;
    // The new values are stored before the rebuild hook runs, so code called from it sees the
    // current gProjectMethodCount.
    sCountedMethodList = list;
    sCountedMethodStamp = stamp;
    gProjectMethodCount = count;
    const RuntimeServiceHooks& hooks = Hooks();
    if (changed && hooks.rebuildMethodNameIndex != nullptr)
        hooks.rebuildMethodNameIndex(true, hooks.context);
}

// A list found later has a non-null handle and so differs from the null stored here, which forces
// a rebuild even for the same list. If no list is found and none was marked stale, nothing differs
// and no rebuild follows.
void ResetMethodListCount()
{
    sCountedMethodList = nullptr;
    sCountedMethodStamp = 0;
    gProjectMethodCount = 0;
}

// --- typed value records ---

void CopyTypedValue(const TypedValueRecord* source, TypedValueRecord* destination)
{
    // Copying a record onto itself must stop here: for type 2 the duplicate would overwrite the
    // only reference to the original text handle.
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    const uint8_t* from = source->bytes;
    uint8_t* to = destination->bytes;
    uint8_t type = from[kTypedValueTypeOffset];
    to[kTypedValueTypeOffset] = type;
    to[kTypedValueFlagsOffset] = from[kTypedValueFlagsOffset];
    const int32_t payload = kTypedValuePayloadOffset;
    auto copy = [&](int32_t offset, int32_t count) {
        std::memcpy(to + offset, from + offset, size_t(count));
    };

    constexpr int32_t kNameSize = 32;
    switch (type) {
    case 0:
        copy(payload, 1);
        break;
    case 1:
    case 13:
        copy(payload, 8);
        break;
    case 2: {
        copy(kTypedValueTextLengthOffset, 2);
        Handle text;
        // The handle is moved with memcpy because the record is a plain byte array, which does not
        // guarantee pointer alignment at this offset.
        std::memcpy(&text, from + kTypedValueTextHandleOffset, sizeof text);
        // Stays null when the source has no text or the clone fails, so the destination never ends
        // up sharing the source's block.
        Handle duplicate = nullptr;
        if (text != nullptr)
            CloneHandle(text, &duplicate);
        std::memcpy(to + kTypedValueTextHandleOffset, &duplicate, sizeof duplicate);
        break;
    }
    case 3: {
        int16_t count;
        std::memcpy(&count, from + kTypedValueCountOffset, sizeof count);
        // The limit is (260 - 4) / 2 = 128 elements, which fill bytes 4 to 259 exactly; one more
        // would run past the record.
        if (count < 0 || count > kTypedValueMaxElements)
            count = 0;
        std::memcpy(to + kTypedValueCountOffset, &count, sizeof count);
        copy(kTypedValueElementsOffset, 2 * count);
        break;
    }
    case 9:
    case 26:
    case 35: {
        // Name, 32-bit value, flag byte, and with flag 0 a 16-bit value.
        constexpr int32_t kFlagOffset = payload + kNameSize + 4;
        // Copies 37 bytes, offsets 2 to 38, the last being the flag at 2 + 32 + 4 = 38. The
        // optional 16-bit value sits at 39 and 40 and keeps the destination's old bytes when the
        // flag is not 0.
        copy(payload, kNameSize + 4 + 1);
        if (from[kFlagOffset] == 0)
            copy(kFlagOffset + 1, 2);
        break;
    }
    case 11:
    case 22:
    case 36:
        copy(payload, kNameSize);
        break;
    case 23:
    case 27:
        copy(payload, 2 + 82);
        break;
    case 8:
    case 10:
        copy(payload, kTypedValueRecordSize - payload);
        break;
    default:
        // Unlisted types below 37 get only the type and flag bytes already copied above.
        if (type >= 37)
            copy(payload, kTypedValueRecordSize - payload);
        break;
    }
}

// --- users ---

void GetCurrentUserName(unsigned char* destination)
{
    if (destination == nullptr)
        return;
    // Emptied first, so every early return below leaves a valid empty string.
    destination[0] = 0;
    const RuntimeServiceHooks& hooks = Hooks();
    int16_t user = HookCurrentUserNumber();
    bool passwords = hooks.passwordSystemOn != nullptr && hooks.passwordSystemOn(hooks.context);
    if (passwords) {
        // With passwords on, a missing record hook gives an empty name; the user list is not tried
        // instead.
        if (hooks.userOrGroupRecord == nullptr)
            return;
        // The record's name follows its first 4 bytes.
        CopyNameFromBlock(hooks.userOrGroupRecord(user, hooks.context), 4, kUserNameMaxLength,
            destination);
        return;
    }
    int16_t index = ListIndexOfUser(user);
    if (index == 0 || hooks.userListEntryName == nullptr)
        return;
    // Holds the longest Pascal string, 255 characters and the length byte. The name is cut to 80
    // before it reaches the caller, whose buffer therefore needs only 81 bytes.
    unsigned char name[256] = { 0 };
    if (!hooks.userListEntryName(index, name, hooks.context))
        return;
    CutName(name, kUserNameMaxLength);
    std::memcpy(destination, name, size_t(name[0]) + 1);
}

// --- routines ---

void EmptyCallback()
{
}

void EmptyArgumentCallback(void*)
{
}

void CallWithResFile(void* argument, RuntimeRoutine routine)
{
    if (routine == nullptr)
        return;
    const RuntimeServiceHooks& hooks = Hooks();
    int16_t program = hooks.programResFile != nullptr ? hooks.programResFile(hooks.context) : -1;
    int16_t previous = TbCurResFile();
    if (program != -1)
        TbUseResFile(program);
    routine(argument);
    // Restores only when the program's file was made current above. Otherwise a change of current
    // file made by the routine itself stays in force.
    if (program != -1)
        TbUseResFile(previous);
}

void CallRoutine(void* argument, RuntimeRoutine routine)
{
    if (routine != nullptr)
        routine(argument);
}

void ToolboxInitFourSlots(int32_t value)
{
    const RuntimeServiceHooks& hooks = Hooks();
    if (hooks.toolboxSlotInit == nullptr)
        return;
    for (int16_t slot = 0; slot < 4; ++slot)
        hooks.toolboxSlotInit(value, slot, hooks.context);
}

// --- the shell's mode ---

bool ProcessHasContextFlags()
{
    int16_t current = SchedulerCurrentProcess();
    const RuntimeServiceHooks& hooks = Hooks();
    if (current == 0 || hooks.languageContextFlags == nullptr)
        return false;
    uint8_t flags[2] = { 0, 0 };
    if (!hooks.languageContextFlags(current, flags, hooks.context))
        return false;
    return flags[0] != 0 || flags[1] != 0;
}

bool ShellModeAllows()
{
    const RuntimeServiceHooks& hooks = Hooks();
    bool modeSwitch = hooks.shellModeSwitch != nullptr && hooks.shellModeSwitch(hooks.context);
    int8_t mode = 0;
    // A null hook and a hook answering false both count as having no mode byte. The switch alone
    // then decides, and the context flags are not consulted.
    if (hooks.shellModeByte == nullptr || !hooks.shellModeByte(&mode, hooks.context))
        return modeSwitch;
    switch (mode) {
    case -1:
        return modeSwitch && !ProcessHasContextFlags();
    case 2:
    case 3:
        return !ProcessHasContextFlags();
    default:
        return false;
    }
}

bool ShellModeByteSet()
{
    const RuntimeServiceHooks& hooks = Hooks();
    int8_t mode = 0;
    // The fallback here is true whatever the switch says, unlike in ShellModeAllows. The two also
    // differ with a byte: mode 1 answers true here and false there.
    if (hooks.shellModeByte == nullptr || !hooks.shellModeByte(&mode, hooks.context))
        return true;
    return mode != 0;
}

// --- the design toolbox windows' process-wide values ---

int32_t GetToolkitValue()
{
    // Returns what SetToolkitValueA stored, 0 until then; the B value has its own getter.
    return sToolkitValueA;
}

void SetToolkitValueA(int32_t value)
{
    sToolkitValueA = value;
}

void SetToolkitValueB(int32_t value)
{
    sToolkitValueB = value;
}

int32_t GetToolkitValueB()
{
    return sToolkitValueB;
}

/*
 * Keeps an owner's commands in one growable array and fills it from resource tables.
 * LoadFromResource empties the array, lets LoadEntries build the commands entry by entry (calling
 * itself for the members of a group), then has Shrink cut off the slack. Array pointer, handle and
 * count belong together: the block stays locked between calls, so fCommands is taken again after
 * each resize. The manager owns what SetCommand stores and deletes it on replacement, shrinking or
 * DeleteAll. The edit command methods go through GetCommand, so an absent command counts as
 * disabled.
 */
#include "framework/ui/VCommandMgr.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/files/VResourceFile.h"
#include "framework/ui/VCommand.h"

#include <cstdlib>
#include <cstring>

namespace {

// A resource handed out by a file, locked for reading and given back when
// the guard goes.
class ResourceLock {
public:
    ResourceLock(VResourceFile& file, Handle resource)
        : fFile(file)
        , fResource(resource)
    {
        if (fResource != nullptr) {
            fData = static_cast<const uint8_t*>(fFile.LockResource(fResource));
            fSize = fData != nullptr ? fFile.GetResourceSize(fResource) : 0;
        }
    }
    ~ResourceLock()
    {
        if (fResource == nullptr)
            return;
        fFile.UnlockResource(fResource);
        fFile.ReleaseResource(fResource);
    }
    ResourceLock(const ResourceLock&) = delete;
    ResourceLock& operator=(const ResourceLock&) = delete;

    const uint8_t* Data() const { return fData; }
    uint32_t Size() const { return fSize; }

private:
    VResourceFile& fFile;
    Handle fResource;
    const uint8_t* fData = nullptr;
    uint32_t fSize = 0;
};

// Copies the bytes instead of casting the pointer, because entries begin at offset 2 + 36 * i and
// need not be aligned for a 32-bit read. The bytes are taken in the host's order.
int32_t ReadHost32(const uint8_t* p)
{
    int32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

int16_t ReadHost16(const uint8_t* p)
{
    int16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

VCommandMgr::VCommandMgr(VResourceFile* file, int16_t id)
{
    if (file != nullptr)
        LoadFromResource(file, id);
}

VCommandMgr::~VCommandMgr()
{
    DeleteAll();
}

VCommand* VCommandMgr::GetCommand(int32_t number) const
{
    if (number < 1 || number > fCount || fCommands == nullptr)
        return nullptr;
    return fCommands[number - 1];
}

bool VCommandMgr::SetCommand(int32_t number, VCommand* command)
{
    if (number < 1 || !Reserve(number))
        return false;
    VCommand* previous = fCommands[number - 1];
    // Without this comparison, storing a command over itself would delete it and leave a dangling
    // entry.
    if (previous != command)
        delete previous;
    fCommands[number - 1] = command;
    return true;
}

bool VCommandMgr::Reserve(int32_t n)
{
    if (fCount >= n)
        return true;
    // The product is formed in 64 bits because block sizes are 32-bit; with 8-byte pointers the
    // largest n accepted is 536870911.
    if (n <= 0 || uint64_t(n) * sizeof(VCommand*) > UINT32_MAX)
        return false;
    uint32_t bytes = uint32_t(n) * uint32_t(sizeof(VCommand*));
    if (fHandle != nullptr) {
        // Resizing can move the block, so it is unlocked first and fCommands is read from the new
        // lock, even after a refusal. Added positions are cleared, which is what marks them as
        // empty.
        gMemoryMgr->UnlockHandle(fHandle);
        bool resized = gMemoryMgr->SetHandleSizeClear(fHandle, bytes);
        fCommands = reinterpret_cast<VCommand**>(gMemoryMgr->LockHandle(fHandle));
        // The count grows only with the array: a refused resize keeps both.
        if (resized)
            fCount = n;
        return resized;
    }
    fHandle = gMemoryMgr->NewHandleClear(bytes, 0);
    if (fHandle == nullptr)
        return false;
    fCommands = reinterpret_cast<VCommand**>(gMemoryMgr->LockHandle(fHandle));
    fCount = n;
    return true;
}

void VCommandMgr::DeleteAll()
{
    for (int32_t i = 0; i < fCount && fCommands != nullptr; ++i) {
        delete fCommands[i];
        fCommands[i] = nullptr;
    }
    if (fHandle != nullptr) {
        gMemoryMgr->UnlockHandle(fHandle);
        gMemoryMgr->DisposeHandle(fHandle);
    }
    fHandle = nullptr;
    fCommands = nullptr;
    fCount = 0;
}

bool VCommandMgr::IsCommandEnabled(int32_t number) const
{
    VCommand* command = GetCommand(number);
    return command != nullptr && command->IsEnabled();
}

// --- loading ---

bool VCommandMgr::LoadEntries(VResourceFile& file, Handle resource, VCommand* group, int32_t& largest)
{
    ResourceLock lock(file, resource);
    const uint8_t* data = lock.Data();
    if (data == nullptr || lock.Size() < 2)
        return true;
    int32_t count = ReadHost16(data);
    // Entries past the end of the data are not there.
    int32_t available = int32_t((lock.Size() - 2) / kCommandEntrySize);
    // A table of 80 bytes holds (80 - 2) / 36 = 2 entries, so a stored count of 5 becomes 2. A
    // negative count skips the loop.
    if (count > available)
        count = available;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + 2 + i * kCommandEntrySize;
        int32_t number = ReadHost32(entry);
        if (number == 0)
            continue;
        // INT32_MIN has no positive counterpart for std::abs; it becomes INT32_MAX, which the
        // slack test below rejects.
        int32_t n = number == INT32_MIN ? INT32_MAX : std::abs(number);
        // A member may not take the place of the group that is loading it.
        if (group != nullptr && n == group->GetNumber())
            continue;
        if (n > INT32_MAX - kCommandReserveSlack)
            return false;
        if (n > largest)
            largest = n;
        if (!Reserve(n + kCommandReserveSlack))
            return false;
        unsigned char name[kCommandNameSize + 1] = {};
        std::memcpy(name, entry + 4, kCommandNameSize);
        // The 32 bytes include the length byte, so at most 31 characters can follow it.
        if (name[0] > kCommandNameSize - 1)
            name[0] = kCommandNameSize - 1;
        VStr<255> resolved;
        file.ResolveStringRef(&resolved, name);
        // Only a negative entry of the outer table opens a group. In a members table it loads as a
        // plain command under its absolute number, which keeps the recursion to one level.
        bool isGroup = group == nullptr && number < 0;
        auto* command = new VCommand(n, resolved, isGroup);
        // The last entry with a given number wins, since SetCommand deletes the earlier one.
        // Reserve has already made the room.
        SetCommand(n, command);
        if (group != nullptr) {
            command->SetGroup(group);
            group->AddLinkedCommand(command);
        } else if (isGroup) {
            unsigned char membersName[256] = {};
            resolved.ToPString(membersName, 255, kCharSetMacRoman);
            Handle members = file.GetResourceByPName(kCommandResourceType, membersName, nullptr);
            if (members != nullptr && !LoadEntries(file, members, command, largest))
                return false;
        }
    }
    return true;
}

void VCommandMgr::Shrink(int32_t count)
{
    if (fHandle == nullptr)
        return;
    for (int32_t i = count; i < fCount; ++i) {
        delete fCommands[i];
        fCommands[i] = nullptr;
    }
    gMemoryMgr->UnlockHandle(fHandle);
    gMemoryMgr->SetHandleSize(fHandle, uint32_t(count) * uint32_t(sizeof(VCommand*)));
    fCommands = reinterpret_cast<VCommand**>(gMemoryMgr->LockHandle(fHandle));
    fCount = count;
}

void VCommandMgr::LoadFromResource(VResourceFile* file, int16_t id)
{
    DeleteAll();
    if (file == nullptr)
        return;
    Handle resource = file->GetResource(kCommandResourceType, id, nullptr);
    if (resource == nullptr)
        return;
    int32_t largest = 0;
    LoadEntries(*file, resource, nullptr, largest);
    // After a failed reservation the commands loaded so far stay. largest is raised before Reserve
    // is tried and may then exceed fCount, so the smaller of the two is kept.
    Shrink(largest < fCount ? largest : fCount);
}

// --- edit commands ---

int32_t VCommandMgr::GetEditMask() const
{
    // With only undo (1) and copy (4) enabled the mask is 1 + 8 = 9.
    int32_t mask = 0;
    for (int32_t n = 1; n <= kEditCommandCount; ++n) {
        if (IsCommandEnabled(n))
            mask |= 1 << (n - 1);
    }
    return mask;
}

bool VCommandMgr::SetEditCommands(int32_t mask, const VString* undoTitle, const VString* redoTitle, int16_t force)
{
    int32_t current = GetEditMask();
    if (VCommand* undo = GetUndoCommand(); undo != nullptr && undoTitle != nullptr)
        undo->SetName(*undoTitle, 0);
    if (VCommand* redo = GetRedoCommand(); redo != nullptr && redoTitle != nullptr)
        redo->SetName(*redoTitle, 0);
    // Bits above the seventh are ignored. The titles have been set by now, so a false answer means
    // only that no enabled flag was touched.
    if (force == 0 && (mask & ((1 << kEditCommandCount) - 1)) == current)
        return false;
    for (int32_t n = 1; n <= kEditCommandCount; ++n) {
        if (VCommand* command = GetCommand(n))
            command->SetEnabled((mask & (1 << (n - 1))) != 0, force);
    }
    return true;
}

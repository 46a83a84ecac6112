/*
 * Wraps the toolbox's handle calls with a validity test and a locking rule, and builds lists of
 * handles and small records on them. A list's entries start at offset 2, so they are unaligned and
 * travel through memcpy. The list accessors check an index against both the count and the block's
 * size. A list owns its entries once it is disposed through DisposeHandleList, which is why
 * CopyHandleListRange duplicates them instead of sharing.
 */
#include "chart/module/ChartMemory.h"

#include "platform/toolbox/TbHandleState.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cmath>
#include <cstring>

namespace plotwell {

namespace {

constexpr int32_t kListHeader = 2;
constexpr int32_t kListEntry = int32_t(sizeof(Handle));

int32_t ListBytes(int32_t count)
{
    // With 8-byte handles a list of three takes 2 + 24 = 26 bytes.
    return kListHeader + kListEntry * count;
}

void SetCount(Handle list, int16_t count)
{
    std::memcpy(*list, &count, sizeof count);
}

// The module's zero-filling resize.
OSErr ResizeZeroed(Handle h, int32_t size)
{
    // The old size has to be read before the resize, since it marks where clearing starts: growing
    // from 10 to 26 bytes clears the 16 from offset 10.
    const int32_t old = TbGetHandleSize(h);
    ChartSetHandleSize(h, size);
    const OSErr err = TbMemError();
    if (err == 0 && size > old)
        std::memset(*h + old, 0, size_t(size - old));
    return err;
}

} // namespace

bool ChartIsValidHandle(Handle h)
{
    if (h == nullptr || (reinterpret_cast<uintptr_t>(h) & 1) != 0)
        return false;
    // This reads through h, so h must point to a readable master pointer.
    return (reinterpret_cast<uintptr_t>(*h) & 1) == 0;
}

bool ChartIsHandleLocked(Handle h)
{
    const int8_t state = TbGetHandleState(h);
    // A state that cannot be read counts as unlocked.
    if (TbMemError() != 0)
        return false;
    return (uint8_t(state) & 0x80) != 0;
}

bool ChartIsResourceHandle(Handle h)
{
    return TbHomeResFile(h) != -1;
}

Handle ChartNewHandle(int32_t size)
{
    Handle h = TbNewHandleClear(size);
    if (ChartIsValidHandle(h))
        TbLockHandle(h);
    return h;
}

void ChartDisposeHandle(Handle h)
{
    if (!ChartIsValidHandle(h))
        return;
    if (ChartIsHandleLocked(h))
        TbUnlockHandle(h);
    // Resources are given back through the resource calls; disposing them as plain blocks would
    // bypass the resource file that lists them.
    if (ChartIsResourceHandle(h))
        TbReleaseResource(h);
    else if (ChartIsValidHandle(h))
        TbDisposeHandle(h);
}

void ChartSetHandleSize(Handle h, int32_t size)
{
    if (!ChartIsValidHandle(h))
        return;
    // A locked block cannot move, and growing may need to move it.
    if (ChartIsHandleLocked(h))
        TbUnlockHandle(h);
    TbSetHandleSize(h, size);
    const OSErr err = TbMemError();
    if (ChartIsValidHandle(h))
        ChartLockHandle(h);
    gTbMemError = err;   // the resize's answer, not the lock's
}

void ChartLockHandle(Handle h)
{
    if (ChartIsValidHandle(h))
        TbLockHandle(h);
}

void ChartUnlockHandle(Handle h)
{
    if (ChartIsValidHandle(h))
        TbUnlockHandle(h);
}

OSErr ChartDuplicateHandle(Handle* variable)
{
    if (variable == nullptr || !ChartIsValidHandle(*variable))
        return kTbNilHandleErr;
    return TbHandToHand(variable);
}

void ChartMoveBytes(const void* source, void* destination, int32_t count)
{
    if (source != nullptr && destination != nullptr && count > 0)
        TbMoveBytes(source, destination, count);
}

// --- handle lists ---

int16_t HandleListCount(Handle list)
{
    if (list == nullptr || *list == nullptr || TbGetHandleSize(list) < kListHeader)
        return 0;
    int16_t count = 0;
    std::memcpy(&count, *list, sizeof count);
    return count;
}

Handle HandleListAt(Handle list, int16_t index)
{
    if (index < 1 || index > HandleListCount(list) || TbGetHandleSize(list) < ListBytes(index))
        return nullptr;
    Handle entry = nullptr;
    std::memcpy(&entry, *list + kListHeader + kListEntry * (index - 1), sizeof entry);
    return entry;
}

void SetHandleListAt(Handle list, int16_t index, Handle entry)
{
    if (index < 1 || index > HandleListCount(list) || TbGetHandleSize(list) < ListBytes(index))
        return;
    // The entry that stood here is overwritten, not disposed.
    std::memcpy(*list + kListHeader + kListEntry * (index - 1), &entry, sizeof entry);
}

OSErr NewHandleList(int16_t count, Handle* out)
{
    *out = nullptr;
    if (count < 0)
        return kTbMemFullErr;
    Handle list = ChartNewHandle(ListBytes(count));
    const OSErr err = TbMemError();
    if (list != nullptr && err == 0) {
        SetCount(list, count);
        *out = list;
    }
    return list == nullptr && err == 0 ? kTbMemFullErr : err;
}

OSErr ResizeHandleList(int16_t count, Handle list)
{
    if (list == nullptr)
        return 0;
    if (count < 0)
        return kTbMemFullErr;
    // Shrinking cuts off the last handles without disposing them, so the caller deals with those
    // first. The count follows only a successful resize.
    const OSErr err = ResizeZeroed(list, ListBytes(count));
    if (err == 0)
        SetCount(list, count);
    return err;
}

void DisposeHandleList(Handle* variable)
{
    if (variable == nullptr || *variable == nullptr)
        return;
    Handle list = *variable;
    ChartLockHandle(list);
    const int16_t count = HandleListCount(list);
    for (int16_t i = 1; i <= count; ++i) {
        Handle entry = HandleListAt(list, i);
        if (entry != nullptr)
            ChartDisposeHandle(entry);
    }
    ChartUnlockHandle(list);
    ChartDisposeHandle(list);
    *variable = nullptr;
}

OSErr CopyHandleListRange(int16_t first, int16_t last, int16_t base, Handle source, Handle* out)
{
    *out = nullptr;
    if (first < 1)
        return 0;
    Handle copy = nullptr;
    // A last of first - 1 makes an empty list; anything smaller gives a negative count, which
    // NewHandleList refuses.
    const OSErr err = NewHandleList(int16_t(last - first + 1), &copy);
    if (err != 0 || copy == nullptr)
        return err != 0 ? err : kTbMemFullErr;
    for (int16_t i = last; i >= first; --i) {
        Handle entry = HandleListAt(source, i);
        // Duplication replaces the local variable, so the source list keeps its own handle.
        const OSErr dup = ChartDuplicateHandle(&entry);
        if (dup != 0) {
            // Slots not filled yet are null and skipped by the disposal, so a half-made copy can
            // be dropped whole.
            DisposeHandleList(&copy);
            return dup;
        }
        if (TbGetHandleSize(entry) >= 2) {
            int16_t word = 0;
            std::memcpy(&word, *entry, sizeof word);
            // With a base of 4, a first word of 6 becomes 2.
            word = int16_t(word - base);
            std::memcpy(*entry, &word, sizeof word);
        }
        // The duplicate did not come from ChartNewHandle, so it is locked here.
        ChartLockHandle(entry);
        SetHandleListAt(copy, int16_t(i - first + 1), entry);
    }
    *out = copy;
    return 0;
}

OSErr NewReferenceRecord(int16_t value1, int16_t value2, int16_t a, int16_t b, Handle* out)
{
    *out = nullptr;
    if (a < 0 || b < 0)
        return kTbMemFullErr;
    Handle block = ChartNewHandle(14 + int32_t(a) + b);
    const OSErr err = TbMemError();
    if (block == nullptr)
        return err != 0 ? err : kTbMemFullErr;
    const int16_t words[4] = { value1, value2, a, b };
    // Bytes 0 to 3 and those from 12 on keep the zeros of the allocation.
    std::memcpy(*block + 4, words, sizeof words);
    *out = block;
    return err;
}

void ChartAppendPString(const unsigned char* source, unsigned char* destination)
{
    // The characters go in before the length changes, because the old length says where they
    // start.
    std::memmove(destination + 1 + destination[0], source + 1, source[0]);
    destination[0] = uint8_t(destination[0] + source[0]);
}

int32_t ChartAbs(int32_t value)
{
    // INT32_MIN has no positive counterpart and comes back unchanged.
    return value < 0 && value != INT32_MIN ? -value : value;
}

double ChartFabs(double value)
{
    return std::fabs(value);
}

} // namespace plotwell

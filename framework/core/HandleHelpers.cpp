// Handle helpers and the memory-shortage handler.
//
// The handler frees memory in a fixed order (cheapest caches first, the
// emergency reserve last) and stops as soon as enough was freed; each step
// is asked only for what is still missing. Releasing caches may allocate, so
// the handler guards itself against re-entry.
#include "framework/core/HandleHelpers.h"

#include "framework/core/MemoryShortageHooks.h"

#include "framework/core/SchedulerHooks.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTime.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// The shortage handler gives up the reserve and shows its alert only when this is exactly 1;
// QuietMemoryScope sets it to 0 for the length of a call.
uint8_t MemAlertEnabled = 1;

namespace {

NullHandleArrayWatch sNullHandleArrayWatch;
// Points at the null watch or a registered one, so DisposeHandleArray calls through it without a
// null check.
HandleArrayWatch* sHandleArrayWatch = &sNullHandleArrayWatch;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kHandleArrayWatchSlotListed = (RegisterDelegateSlot("HandleArrayWatch",
    [](const void*) { return sHandleArrayWatch != &sNullHandleArrayWatch; }, nullptr), true);
// Stays true for a whole run of MemoryShortageHandler, the alert included; a call that arrives
// meanwhile gets 0 back.
bool sShortageHandlerRunning = false;

// Turns the out-of-memory alert off for a scope. The previous value returns
// at the end (not simply 1), so a quiet call inside a longer quiet stretch,
// such as drawing a picture, does not switch the alert back on for the rest.
class QuietMemoryScope {
public:
    QuietMemoryScope()
        : fSaved(MemAlertEnabled)
    {
        MemAlertEnabled = 0;
    }
    ~QuietMemoryScope() { MemAlertEnabled = fSaved; }

    // A copy would restore the saved value a second time, possibly in the middle of another quiet
    // scope.
    QuietMemoryScope(const QuietMemoryScope&) = delete;
    QuietMemoryScope& operator=(const QuietMemoryScope&) = delete;

private:
    uint8_t fSaved;
};

// Unlocks a block for a resize and puts its saved state back at the end.
class UnlockForResize {
public:
    explicit UnlockForResize(Handle h)
        : fHandle(h)
        , fSavedState(TbGetHandleState(h))
    {
        // The state must be read before this call, as the initialiser above does; read afterwards,
        // it would record the block as unlocked and the destructor could not restore the lock.
        TbUnlockHandle(h);
    }
    ~UnlockForResize() { TbSetHandleState(fHandle, fSavedState); }

    UnlockForResize(const UnlockForResize&) = delete;
    UnlockForResize& operator=(const UnlockForResize&) = delete;

private:
    Handle fHandle;
    int8_t fSavedState;
};

// A copy of source's bytes in a new block; *error receives the result.
Handle CopyBlock(Handle source, OSErr* error)
{
    if (source == nullptr) {
        *error = kTbNilHandleErr;
        return nullptr;
    }
    // A handle whose master pointer is null has lost its block to a purge, which is reported
    // differently from a null handle. In both cases nothing is allocated.
    if (*source == nullptr) {
        *error = kTbMemPurgedErr;
        return nullptr;
    }
    // Locked, a purgeable source cannot be purged to make room for its copy.
    HandleLockGuard lock(source);
    int32_t size = TbGetHandleSize(source);
    Handle copy = TbNewHandle(size);
    *error = TbMemError();
    // An empty source gives an empty block rather than null, so null always means failure, with
    // the reason in *error.
    if (copy != nullptr && size > 0)
        std::memcpy(*copy, *source, size_t(size));
    return copy;
}

// --- counted arrays ---

constexpr int32_t kCountedArrayHeaderSize = 4;

// The first four bytes of a counted array; the elements follow directly. It is copied in and out
// with memcpy, so a CountedHeader is a snapshot that does not follow later changes to the block.
struct CountedHeader {
    int16_t count;
    int16_t elementSize;
};

// Reads and checks the header; answers 0 or the reason the block is unusable.
OSErr ReadHeader(Handle array, CountedHeader* header)
{
    if (array == nullptr)
        return kTbNilHandleErr;
    if (*array == nullptr)
        return kTbMemPurgedErr;
    int32_t size = TbGetHandleSize(array);
    if (size < kCountedArrayHeaderSize)
        return kCountedArrayParamErr;
    std::memcpy(&header->count, *array, sizeof(int16_t));
    std::memcpy(&header->elementSize, *array + sizeof(int16_t), sizeof(int16_t));
    // The block may be larger than its elements need but not smaller: 3 elements of 10 bytes need
    // at least 34. Two 16-bit factors give at most 32767 x 32767, so the product fits 32 bits.
    if (header->count < 0 || header->elementSize < 0
        || size < kCountedArrayHeaderSize + int32_t(header->count) * header->elementSize)
        return kCountedArrayParamErr;
    return kTbNoErr;
}

// The value is cut to 16 bits, so callers must have kept it from 0 to INT16_MAX, and the block
// must be present.
void WriteCount(Handle array, int32_t count)
{
    int16_t value = int16_t(count);
    std::memcpy(*array, &value, sizeof(value));
}

// With 6-byte elements, index 2 lies at offset 4 + 12 = 16. The address is good only until the
// block moves, so it has to be worked out again after a resize.
char* Element(Handle array, const CountedHeader& header, int32_t index)
{
    return *array + kCountedArrayHeaderSize + index * header.elementSize;
}

OSErr ResizeCountedArray(Handle array, int32_t size)
{
    UnlockForResize unlocked(array);
    TbSetHandleSize(array, size);
    // The result is fetched before the destructor of unlocked runs, so restoring the handle state
    // cannot replace the error of the resize.
    return TbMemError();
}

// --- memory shortage ---

constexpr int32_t kPseudoPurgeMargin = 2500;
constexpr int32_t kDrawingCacheMode = -10;
constexpr int32_t kDrawingCacheMargin = 10;

// What one run of the handler has freed against the amount it wants.
class ShortageTally {
public:
    explicit ShortageTally(int32_t amount)
        : fAmount(amount)
    {
    }

    bool IsMet() const { return fFreed >= fAmount; }
    int32_t Amount() const { return fAmount; }
    // Positive whenever a step starts, because the handler's loop ends once the tally is met.
    int32_t Missing() const { return int32_t(fAmount - fFreed); }
    // Computed in 64 bits and capped, since a large amount plus the margin could exceed 32 bits.
    int32_t MissingPlus(int32_t margin) const
    {
        int64_t wanted = fAmount - fFreed + margin;
        return wanted > INT32_MAX ? INT32_MAX : int32_t(wanted);
    }
    int32_t Freed() const { return fFreed > INT32_MAX ? INT32_MAX : int32_t(fFreed); }
    // A negative answer of a release routine frees nothing.
    void Add(int32_t bytes)
    {
        if (bytes > 0)
            fFreed += bytes;
    }
    // Replaces the total instead of adding to it: for an amount of 1000 it becomes 1010, whatever
    // was counted before. The remaining steps are then skipped, the reserve is kept, and the
    // handler's answer is this nominal figure, not a measured one.
    void CountAsMet() { fFreed = int64_t(fAmount) + kDrawingCacheMargin; }

private:
    int32_t fAmount;
    int64_t fFreed = 0;
};

using ShortageStep = void (*)(const MemoryShortageHooks& hooks, ShortageTally& tally);

// Like the other steps, this does nothing when its hook is not installed, and the handler moves on
// to the next one.
void ReleasePictureCache(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    if (hooks.releasePictureCache != nullptr)
        tally.Add(hooks.releasePictureCache(tally.Missing(), hooks.context));
}

void ReleaseIconCache(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    if (hooks.releaseIconCache != nullptr)
        tally.Add(hooks.releaseIconCache(tally.Missing(), hooks.context));
}

// Asks for more than is missing: with 10000 wanted and 4000 already freed, the request is 6000 +
// 2500 = 8500 bytes.
void PurgePseudoResources(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    if (hooks.purgePseudoResources != nullptr)
        tally.Add(hooks.purgePseudoResources(tally.MissingPlus(kPseudoPurgeMargin), hooks.context));
}

void ReleaseProgramResources(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    if (hooks.releaseProgramResources != nullptr)
        tally.Add(hooks.releaseProgramResources(tally.Missing(), hooks.context));
}

// Plug-ins may give back memory that the pseudo resource manager can then
// release, so it is asked once more afterwards.
void ReleasePluginMemory(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    // The second purge is worth asking for only if the callback reports true; what the plug-ins
    // release is not itself added to the tally.
    if (hooks.callPluginMemoryCallback == nullptr
        || !hooks.callPluginMemoryCallback(kPluginMessageMemoryShort, hooks.context))
        return;
    if (hooks.purgePseudoResources != nullptr)
        tally.Add(hooks.purgePseudoResources(tally.Missing(), hooks.context));
}

// These hooks take no amount, so the tally is checked between them to spare the second cache when
// the first gave enough.
void ReleaseWebCaches(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    if (hooks.releaseWebCacheA != nullptr)
        tally.Add(hooks.releaseWebCacheA(hooks.context));
    if (!tally.IsMet() && hooks.releaseWebCacheB != nullptr)
        tally.Add(hooks.releaseWebCacheB(hooks.context));
}

// The drawing layer does not say how much it released; anything at all is
// taken as enough.
void ReleaseDrawingCaches(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    if (hooks.releaseFormDrawingCaches != nullptr
        && hooks.releaseFormDrawingCaches(kDrawingCacheMode, 0, hooks.context) > 0)
        tally.CountAsMet();
}

void FlushSelectionCaches(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    if (hooks.flushSelectionCaches != nullptr)
        tally.Add(hooks.flushSelectionCaches(tally.Missing(), hooks.context));
}

// Unlike the other hooks, this one receives the total freed so far and the full amount, not the
// difference.
void ReleaseDebuggerMemory(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    if (hooks.debuggerReleaseMemory != nullptr)
        tally.Add(hooks.debuggerReleaseMemory(tally.Freed(), tally.Amount(), hooks.context));
}

// The order here is the order of release. The handler checks the tally before each entry, so
// moving an entry changes which caches survive a small shortage.
constexpr ShortageStep kShortageSteps[] = {
    ReleasePictureCache,
    ReleaseIconCache,
    PurgePseudoResources,
    ReleaseProgramResources,
    ReleasePluginMemory,
    ReleaseWebCaches,
    ReleaseDrawingCaches,
    FlushSelectionCaches,
    ReleaseDebuggerMemory,
};

// The last resort: give up the emergency reserve and tell the user.
void GiveUpEmergencyReserve(const MemoryShortageHooks& hooks, ShortageTally& tally)
{
    // The global is cleared before the block goes, so nothing can reach the disposed handle
    // through it, and later runs skip this step while it stays null. The size has to be read
    // before disposal, and the alert comes last, when the reserve's memory is already free.
    Handle reserve = gEmergencyReserve;
    gEmergencyReserve = nullptr;
    int32_t size = TbGetHandleSize(reserve);
    TbDisposeHandle(reserve);
    tally.Add(size);
    if (hooks.showOutOfMemoryAlert != nullptr)
        hooks.showOutOfMemoryAlert(hooks.context);
    gMemoryWasShort = true;
}

} // namespace

// --- allocation and size ---

Handle NewHandleKeepErr(int32_t n)
{
    if (n < 0) {
        LastToolboxError = TbMemError();
        return nullptr;
    }
    Handle h = TbNewHandle(n);
    LastToolboxError = TbMemError();
    return h;
}

Handle NewHandleQuiet(int32_t n)
{
    // If the shortage handler runs during this call it finds the alert off, so it also leaves the
    // emergency reserve alone; the allocation may then fail where the plain version would have
    // drawn on the reserve.
    QuietMemoryScope quiet;
    return NewHandleKeepErr(n);
}

OSErr SetHandleSizeKeepErr(Handle h, int32_t n)
{
    TbSetHandleSize(h, n);
    LastToolboxError = TbMemError();
    return LastToolboxError;
}

OSErr SetHandleSizeQuiet(Handle h, int32_t n)
{
    QuietMemoryScope quiet;
    return SetHandleSizeKeepErr(h, n);
}

// Growing from 10 to 16 bytes fills offsets 10 to 15; shrinking fills nothing. The block is
// addressed through *h after the resize because growing may have moved it. On failure the old
// contents stay and no byte is written.
OSErr SetHandleSizeFill(Handle h, int32_t n, uint8_t fill)
{
    if (h == nullptr) {
        LastToolboxError = kTbNilHandleErr;
        return LastToolboxError;
    }
    int32_t oldSize = TbGetHandleSize(h);
    if (n == oldSize) {
        LastToolboxError = kTbNoErr;
        return LastToolboxError;
    }
    if (SetHandleSizeKeepErr(h, n) == kTbNoErr && n > oldSize)
        std::memset(*h + oldSize, fill, size_t(n - oldSize));
    return LastToolboxError;
}

void DisposeHandleKeepErr(Handle h)
{
    TbDisposeHandle(h);
    LastToolboxError = TbMemError();
}

// The variable is emptied before the block is disposed, so it never holds a handle that is already
// gone.
void DisposeHandleAndClear(Handle* handleVariable)
{
    if (handleVariable == nullptr)
        return;
    Handle h = *handleVariable;
    *handleVariable = nullptr;
    DisposeHandleKeepErr(h);
}

// The handle must be the first field of the record, since the record's address is used as the
// address of the handle.
void DisposeFieldHandleAndClear(void* record)
{
    DisposeHandleAndClear(static_cast<Handle*>(record));
}

// Leaves LastToolboxError as it was, unlike DisposeHandleAndClear, and does not call the toolbox
// for a null handle.
void UnlockDisposeAndClear(Handle* handleVariable)
{
    if (handleVariable == nullptr)
        return;
    Handle h = *handleVariable;
    *handleVariable = nullptr;
    if (h == nullptr)
        return;
    TbUnlockHandle(h);
    TbDisposeHandle(h);
}

void LockHandle(Handle h)
{
    TbLockHandle(h);
}

void UnlockHandle(Handle h)
{
    TbUnlockHandle(h);
}

void MakeHandlePurgeable(Handle h)
{
    TbHandlePurgeable(h);
}

void MakeHandleNotPurgeable(Handle h)
{
    TbHandleNotPurgeable(h);
}

// --- copies ---

void CloneHandle(Handle source, Handle* out)
{
    if (out == nullptr)
        return;
    OSErr error = kTbNoErr;
    *out = CopyBlock(source, &error);
    LastToolboxError = error;
}

void CloneHandleQuiet(Handle source, Handle* out)
{
    QuietMemoryScope quiet;
    CloneHandle(source, out);
}

void CloneHandleQuietB(Handle source, Handle* out)
{
    CloneHandleQuiet(source, out);
}

// False covers a null or purged source, a failed allocation and a null out; LastToolboxError tells
// the first three apart.
bool CloneHandleQuietC(Handle source, Handle* out)
{
    CloneHandleQuiet(source, out);
    return out != nullptr && *out != nullptr;
}

// For callers that must keep the current LastToolboxError: a failure shows only as a null *out.
void CloneHandlePlain(Handle source, Handle* out)
{
    if (out == nullptr)
        return;
    OSErr ignored = kTbNoErr;
    *out = CopyBlock(source, &ignored);
}

void CloneHandleTo(Handle source, Handle* out)
{
    CloneHandlePlain(source, out);
}

// The length is the smallest of n, the block size and 255: n = 300 on a 280-byte block gives 255
// characters. The destination needs room for that many bytes plus the length byte. A missing block
// or an n of 0 or less leaves an empty string.
void HandleToPStr(Handle* handleVariable, int32_t n, unsigned char* destination)
{
    if (destination == nullptr)
        return;
    destination[0] = 0;
    if (handleVariable == nullptr || *handleVariable == nullptr || **handleVariable == nullptr)
        return;
    int32_t size = TbGetHandleSize(*handleVariable);
    if (n > size)
        n = size;
    if (n > 255)
        n = 255;
    if (n <= 0)
        return;
    std::memcpy(destination + 1, **handleVariable, size_t(n));
    destination[0] = static_cast<unsigned char>(n);
}

// A null string is treated as an empty one and still yields a block, of size 0. With out null the
// new block is disposed again, though *length still reports the string's length. After a failed
// allocation *length is 0 and LastToolboxError holds the reason.
void PStrToNewHandle(const unsigned char* string, Handle* out, int16_t* length)
{
    int16_t n = string != nullptr ? string[0] : 0;
    Handle h = NewHandleKeepErr(n);
    if (h != nullptr && n > 0)
        std::memcpy(*h, string + 1, size_t(n));
    if (out != nullptr)
        *out = h;
    else if (h != nullptr)
        TbDisposeHandle(h);
    if (length != nullptr)
        *length = h != nullptr ? n : 0;
}

// --- arrays ---

void SetHandleArrayWatch(HandleArrayWatch& watch)
{
    // The address is kept, not a copy, so the watch must stay alive until it is reset or replaced.
    sHandleArrayWatch = &watch;
}

void ResetHandleArrayWatch()
{
    sHandleArrayWatch = &sNullHandleArrayWatch;
}

void DisposeHandleArray(Handle* arrayVariable, int16_t* countVariable)
{
    Handle array = arrayVariable != nullptr ? *arrayVariable : nullptr;
    // The watch is told while the array and its elements still exist, and also when the array is
    // null.
    sHandleArrayWatch->ForgetHandleArray(array);
    if (array != nullptr) {
        // The count is taken by magnitude, so -3 means three elements; it is widened first so that
        // -32768 has a positive counterpart.
        int32_t count = countVariable != nullptr ? std::abs(int32_t(*countVariable)) : 0;
        // The count is limited to what the block holds: with 8-byte handles a 40-byte block has 5
        // slots, and a count of 7 becomes 5. A purged array has none, so only its own handle is
        // disposed.
        int32_t slots = *array != nullptr ? TbGetHandleSize(array) / int32_t(sizeof(Handle)) : 0;
        if (count > slots)
            count = slots;
        for (int32_t i = 0; i < count; ++i) {
            // Worked out anew on each pass, since disposing an element may let the array's block
            // move.
            char* slot = *array + i * int32_t(sizeof(Handle));
            Handle element;
            std::memcpy(&element, slot, sizeof(Handle));
            if (element == nullptr)
                continue;
            // The slot is emptied before its element is disposed, so the array holds no stale
            // handle during the disposal.
            Handle cleared = nullptr;
            std::memcpy(slot, &cleared, sizeof(Handle));
            DisposeHandleKeepErr(element);
        }
        DisposeHandleKeepErr(array);
    }
    if (arrayVariable != nullptr)
        *arrayVariable = nullptr;
    if (countVariable != nullptr)
        *countVariable = 0;
}

// Starts with a count of 0 and no elements. The element size is fixed here; the other
// counted-array routines read it back from the header.
Handle NewCountedArray(int16_t elementSize)
{
    if (elementSize < 0)
        return nullptr;
    Handle array = TbNewHandle(kCountedArrayHeaderSize);
    if (array == nullptr)
        return nullptr;
    WriteCount(array, 0);
    std::memcpy(*array + sizeof(int16_t), &elementSize, sizeof(elementSize));
    return array;
}

// Adds n elements whose bytes are left unset. With 3 elements of 8 bytes and n = 2 the block
// becomes 4 + 5 x 8 = 44 bytes. The count is written only after the resize succeeds, so a failure
// leaves the array as it was.
OSErr CountedArrayGrow(Handle array, int32_t n)
{
    CountedHeader header;
    OSErr error = ReadHeader(array, &header);
    if (error != kTbNoErr || n <= 0)
        return error;
    int64_t count = int64_t(header.count) + n;
    if (count > INT16_MAX)
        return kTbMemFullErr;           // the count would not fit its 16 bits
    error = ResizeCountedArray(array, kCountedArrayHeaderSize + int32_t(count) * header.elementSize);
    if (error == kTbNoErr)
        WriteCount(array, int32_t(count));
    return error;
}

OSErr CountedArrayAppend(Handle array)
{
    return CountedArrayGrow(array, 1);
}

// An index below 0 inserts at the front and one past the end appends. With data null the gap is
// opened but not filled, so the caller must write it.
OSErr CountedArrayInsert(Handle array, int32_t index, const void* data, int32_t n)
{
    CountedHeader header;
    OSErr error = ReadHeader(array, &header);
    if (error != kTbNoErr || n <= 0)
        return error;
    int32_t oldCount = header.count;
    int32_t elementSize = header.elementSize;
    if (int64_t(oldCount) + n > INT16_MAX)
        return kTbMemFullErr;           // the count would not fit its 16 bits

    // The growth may move the block, so elements of the array itself are
    // copied out first.
    std::vector<char> ownElements;
    const char* bytes = static_cast<const char*>(data);
    // Cannot overflow: the check above has already limited n to INT16_MAX, and the element size
    // has 16 bits.
    int32_t byteCount = n * elementSize;
    const char* blockStart = *array;
    const char* blockEnd = *array + TbGetHandleSize(array);
    if (bytes != nullptr && bytes < blockEnd && bytes + byteCount > blockStart) {
        ownElements.assign(bytes, bytes + byteCount);
        bytes = ownElements.data();
    }

    error = CountedArrayGrow(array, n);
    if (error != kTbNoErr)
        return error;
    if (index < 0)
        index = 0;
    if (index > oldCount)
        index = oldCount;
    // header still holds the old count, but just its element size is used here. With 5 elements,
    // index 2 and n = 3, elements 2 to 4 move to 5 to 7. The ranges may overlap, hence memmove,
    // and the addresses are taken after the growth.
    std::memmove(Element(array, header, index + n), Element(array, header, index),
        size_t((oldCount - index) * elementSize));
    if (bytes != nullptr)
        std::memcpy(Element(array, header, index), bytes, size_t(byteCount));
    return kTbNoErr;
}

OSErr CountedArrayInsertOne(Handle array, const void* data, int32_t index)
{
    return CountedArrayInsert(array, index, data, 1);
}

OSErr CountedArrayDelete(Handle array, int32_t index, int32_t n)
{
    CountedHeader header;
    OSErr error = ReadHeader(array, &header);
    if (error != kTbNoErr)
        return error;
    // Only the index is moved, n is not shortened: index -2 with n = 3 deletes elements 0 to 2.
    if (index < 0)
        index = 0;
    if (index >= header.count || n <= 0)
        return kTbNoErr;
    // With 10 elements, index 7 and n = 5, n becomes 3 and nothing needs to move. Comparing with
    // the difference avoids computing index + n, which could overflow.
    if (n > header.count - index)
        n = header.count - index;
    int32_t newCount = header.count - n;
    std::memmove(Element(array, header, index), Element(array, header, index + n),
        size_t((newCount - index) * header.elementSize));
    // Written before the block shrinks, so the count never exceeds what the block holds; if the
    // resize fails, the array is still valid with spare room at the end.
    WriteCount(array, newCount);
    return ResizeCountedArray(array, kCountedArrayHeaderSize + newCount * header.elementSize);
}

OSErr CountedArrayDeleteOne(Handle array, int32_t index)
{
    return CountedArrayDelete(array, index, 1);
}

// The element size stays in the header, so the emptied array can be filled again.
OSErr CountedArrayReset(Handle array)
{
    CountedHeader header;
    OSErr error = ReadHeader(array, &header);
    if (error != kTbNoErr)
        return error;
    WriteCount(array, 0);
    return ResizeCountedArray(array, kCountedArrayHeaderSize);
}

// --- memory shortage ---

bool MemoryShortageHandlerIsRunning()
{
    return sShortageHandlerRunning;
}

int32_t MemoryShortageHandler(int32_t bytesNeeded)
{
    if (gFrameworkStartedMarker != kFrameworkStartedMarker)
        return 0;
    // Recorded even when the call is then turned away as a re-entry.
    gLastMemoryShortageTicks = TbTickCount();
    // Small requests are raised to the minimum, so one run frees enough for several of them. A
    // request of 0 or less still runs the steps if the minimum is positive.
    int32_t amount = bytesNeeded > gMemoryShortageMinimum ? bytesNeeded : gMemoryShortageMinimum;
    if (sShortageHandlerRunning || amount <= 0)
        return 0;
    sShortageHandlerRunning = true;
    // Taken before the steps run, so a hook that changes the flag does not affect the decision
    // about the reserve.
    uint8_t alertOnEntry = MemAlertEnabled;
    // A copy, so that a routine that changes the table does not change this run.
    const MemoryShortageHooks hooks = CurrentMemoryShortageHooks();

    ShortageTally tally(amount);
    for (ShortageStep step : kShortageSteps) {
        if (tally.IsMet())
            break;
        step(hooks, tally);
    }

    bool schedulerBusy = SchedulerIsBusy();
    // Compares with bytesNeeded, not the raised amount: for a request of 1000 and a minimum of
    // 5000, having freed 2000 keeps the reserve even though the tally is not met.
    if (alertOnEntry == 1 && !schedulerBusy && tally.Freed() < bytesNeeded
        && gEmergencyReserve != nullptr)
        GiveUpEmergencyReserve(hooks, tally);

    // Every path past the point where the flag is set must reach this line; a return added in
    // between would disable the handler for good.
    sShortageHandlerRunning = false;
    return tally.Freed();
}

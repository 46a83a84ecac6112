/*
 * Keeps fixed-size elements packed in one relocatable block and works on them as raw bytes.
 * Positions passed in and out count from 1, and 0 means absent or failed. Insertion first secures
 * room through Reserve, and only then locks the block and takes its address, because growing may
 * move it. Removal normally copies the doomed elements aside, closes the gap, lowers the count and
 * calls HookDispose last. fCount is the number of elements held and fAllocated the number the
 * block has room for, so a change of block size must update them too.
 */
#include "framework/core/VArrayListCore.h"

#include "framework/core/VMemoryMgr.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Spare elements added whenever an insertion must grow the block.
constexpr int32_t kGrowthSpare = 10;

// Locks a block for one access and leaves it as it was found, so that a
// caller who locked the list with Lock keeps the lock.
class BlockAccess {
public:
    // Without a block or a memory manager fData stays null, so users test Data() before touching
    // the bytes. The lock state has to be read before LockHandle changes it.
    explicit BlockAccess(Handle block)
        : fBlock(block)
    {
        if (fBlock == nullptr || gMemoryMgr == nullptr)
            return;
        fWasLocked = gMemoryMgr->IsHandleLocked(fBlock);
        fData = reinterpret_cast<unsigned char*>(gMemoryMgr->LockHandle(fBlock));
    }
    ~BlockAccess()
    {
        if (fBlock != nullptr && gMemoryMgr != nullptr && !fWasLocked)
            gMemoryMgr->UnlockHandle(fBlock);
    }
    // A copy would unlock the same block a second time.
    BlockAccess(const BlockAccess&) = delete;
    BlockAccess& operator=(const BlockAccess&) = delete;

    unsigned char* Data() const { return fData; }

private:
    Handle fBlock;
    bool fWasLocked = false;
    unsigned char* fData = nullptr;
};

} // namespace

// --- hooks defaults ---

int32_t VListElementHooks::HookCompare(const void*, const void*) const
{
    // Neither 0 nor -1, so the binary searches take it as "stored element comes after" and keep
    // going left. With this default, InsertSorted puts each element at the front and IndexOfSorted
    // finds nothing.
    return -1000;
}

int32_t VListElementHooks::HookCompareKey(const void*, const void*) const
{
    return -1000;
}

// Compares the whole representation, padding included, so two structures with equal fields may
// still differ here.
bool ListBytesEqual(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

// --- construction ---

VArrayListCore::VArrayListCore(uint32_t elementSize, VListElementHooks& hooks)
    : fHooks(hooks)
    , fElementSize(elementSize == 0 ? 1 : elementSize)
{
    if (gMemoryMgr != nullptr)
        fBlock = gMemoryMgr->NewHandleClear(0, 0);
}

VArrayListCore::VArrayListCore(const VArrayListCore& other, VListElementHooks& hooks)
    : fHooks(hooks)
    , fElementSize(other.fElementSize)
{
    if (gMemoryMgr != nullptr && other.fBlock != nullptr)
        fBlock = gMemoryMgr->CloneHandle(other.fBlock);
    // The counts are taken over only with a cloned block. If cloning failed they stay 0 and the
    // copy starts as an empty list on a fresh block.
    if (fBlock != nullptr) {
        fCount = other.fCount;
        fAllocated = other.fAllocated;
    } else if (gMemoryMgr != nullptr) {
        fBlock = gMemoryMgr->NewHandleClear(0, 0);
    }
    fUnique = other.fUnique;
}

VArrayListCore::~VArrayListCore()
{
    if (fBlock != nullptr && gMemoryMgr != nullptr)
        gMemoryMgr->DisposeHandle(fBlock);
}

bool VArrayListCore::AssignFrom(const VArrayListCore& other)
{
    if (&other == this)
        return true;
    if (gMemoryMgr == nullptr || other.fBlock == nullptr)
        return false;
    // Cloned before the old block is given up, so a failure leaves this list intact. The old
    // elements go without HookDispose, and the hooks remain those of this list.
    Handle copy = gMemoryMgr->CloneHandle(other.fBlock);
    if (copy == nullptr)
        return false;
    if (fBlock != nullptr)
        gMemoryMgr->DisposeHandle(fBlock);
    fBlock = copy;
    fElementSize = other.fElementSize;
    fCount = other.fCount;
    fAllocated = other.fAllocated;
    fUnique = other.fUnique;
    return true;
}

// --- storage ---

bool VArrayListCore::ResizeBlock(int32_t elements, bool clearNew)
{
    if (gMemoryMgr == nullptr || elements < 0)
        return false;
    // The product is formed in 64 bits, so it cannot wrap. With 4-byte elements 536870911 pass
    // (2147483644 bytes), while one more is refused.
    if (uint64_t(elements) * fElementSize > uint64_t(INT32_MAX))
        return false;
    uint32_t bytes = uint32_t(elements) * fElementSize;
    if (fBlock == nullptr) {
        fBlock = gMemoryMgr->NewHandleClear(bytes, 0);
        return fBlock != nullptr;
    }
    return clearNew ? gMemoryMgr->SetHandleSizeClear(fBlock, bytes)
                    : gMemoryMgr->SetHandleSize(fBlock, bytes);
}

bool VArrayListCore::Reserve(int32_t n)
{
    if (fAllocated >= n)
        return true;
    if (n > INT32_MAX - kGrowthSpare)
        return false;
    // The spare room saves a resize on each insertion: the first element of an empty list
    // allocates 11, and the next growth, at the twelfth, allocates 22. fAllocated changes only
    // once the block has really grown.
    if (!ResizeBlock(n + kGrowthSpare, /*clearNew=*/true))
        return false;
    fAllocated = n + kGrowthSpare;
    return true;
}

void* VArrayListCore::Lock()
{
    if (fBlock == nullptr || gMemoryMgr == nullptr)
        return nullptr;
    return gMemoryMgr->LockHandle(fBlock);
}

void* VArrayListCore::LockAt(int32_t index)
{
    // Checked before locking, so a null answer for a bad index leaves no lock behind to undo.
    if (index < 1 || index > fCount)
        return nullptr;
    char* data = static_cast<char*>(Lock());
    return data != nullptr ? data + size_t(index - 1) * fElementSize : nullptr;
}

void VArrayListCore::Unlock()
{
    if (fBlock != nullptr && gMemoryMgr != nullptr)
        gMemoryMgr->UnlockHandle(fBlock);
}

// --- insertion ---

int32_t VArrayListCore::InsertAt(const void* element, int32_t index)
{
    if (index <= 0)
        index = 1;
    if (index > fCount + 1)
        index = fCount + 1;
    // Has to come before the block is locked and its address taken. As growth may move the block
    // and the shift below moves its contents, element must not point into this list.
    if (fCount == INT32_MAX || !Reserve(fCount + 1))
        return 0;
    BlockAccess access(fBlock);
    unsigned char* data = access.Data();
    if (data == nullptr)
        return 0;
    size_t at = size_t(index - 1) * fElementSize;
    // The ranges overlap, hence memmove. With 3 elements of 4 bytes and index 2, the last two (8
    // bytes) move from offset 4 to 8, which frees the slot at 4.
    std::memmove(data + at + fElementSize, data + at, size_t(fCount - index + 1) * fElementSize);
    std::memcpy(data + at, element, fElementSize);
    return ++fCount;
}

// Works only on a list already in HookCompare order. The unique flag is not consulted here, so an
// equal element is added a second time.
int32_t VArrayListCore::InsertSorted(const void* element)
{
    if (fCount == INT32_MAX || !Reserve(fCount + 1))
        return 0;
    BlockAccess access(fBlock);
    unsigned char* data = access.Data();
    if (data == nullptr)
        return 0;
    // Binary search over [0, count - 1]; an equal element stops the search
    // and the new one goes before it.
    int32_t low = 0;
    int32_t high = fCount - 1;
    // Tracks the slot, counted from 0, where the element belongs if no equal one turns up.
    // Inserting 25 into 10, 20, 30: 20 is smaller, so low and end become 2; 30 is larger and end
    // stays 2; 25 goes before 30.
    int32_t end = fCount;
    int32_t point = -1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        int32_t c = fHooks.HookCompare(data + size_t(mid) * fElementSize, element);
        if (c == 0) {
            point = mid;
            break;
        }
        // Only exactly -1 means that the stored element comes first; other negative values fall
        // into the branch for "after", so a hook must not return an arbitrary negative number.
        if (c == -1) {
            low = mid + 1;
            end = mid + 1;
        } else {
            high = mid - 1;
            end = mid < end ? mid : end;
        }
    }
    if (point < 0)
        point = end;
    size_t at = size_t(point) * fElementSize;
    std::memmove(data + at + fElementSize, data + at, size_t(fCount - point) * fElementSize);
    std::memcpy(data + at, element, fElementSize);
    return ++fCount;
}

// --- access ---

bool VArrayListCore::GetAt(int32_t index, void* out) const
{
    if (index < 1 || index > fCount)
        return false;
    BlockAccess access(fBlock);
    if (access.Data() == nullptr)
        return false;
    std::memcpy(out, access.Data() + size_t(index - 1) * fElementSize, fElementSize);
    return true;
}

void VArrayListCore::SetAt(const void* element, int32_t index)
{
    if (index < 1 || index > fCount)
        return;
    BlockAccess access(fBlock);
    if (access.Data() != nullptr)
        std::memcpy(access.Data() + size_t(index - 1) * fElementSize, element, fElementSize);
}

int32_t VArrayListCore::IndexOf(const void* element) const
{
    BlockAccess access(fBlock);
    const unsigned char* data = access.Data();
    if (data == nullptr)
        return 0;
    // Tests every element through the hook, so it needs no sorted list and returns the first
    // match.
    for (int32_t i = 0; i < fCount; ++i) {
        if (fHooks.HookEquals(data + size_t(i) * fElementSize, element))
            return i + 1;
    }
    return 0;
}

// Needs the list sorted by the order the chosen hook applies, with the stored element as the
// hook's first argument. Among several equal elements it returns whichever the halving meets
// first, not necessarily the lowest index.
int32_t VArrayListCore::BinarySearch(const void* probe, bool byKey) const
{
    BlockAccess access(fBlock);
    const unsigned char* data = access.Data();
    if (data == nullptr)
        return 0;
    int32_t low = 1;
    int32_t high = fCount;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        const unsigned char* stored = data + size_t(mid - 1) * fElementSize;
        int32_t c = byKey ? fHooks.HookCompareKey(stored, probe) : fHooks.HookCompare(stored, probe);
        if (c == 0)
            return mid;
        if (c == -1)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return 0;
}

int32_t VArrayListCore::IndexOfSorted(const void* element) const
{
    return BinarySearch(element, /*byKey=*/false);
}

// The key order must agree with the order the elements were sorted in, or the halving turns the
// wrong way and misses elements that are present.
int32_t VArrayListCore::FindKey(const void* key) const
{
    return BinarySearch(key, /*byKey=*/true);
}

// --- removal ---

// Disposal runs on copies of the removed elements after they have left the
// block, so that an element whose disposal removes itself from this list
// (a common pattern of registries) finds the list already consistent.

void VArrayListCore::DisposeRun(int32_t first, int32_t last)
{
    // Elements first..last (1-based) have been copied out by the caller
    // when it could; this is the fallback that disposes them in place.
    BlockAccess access(fBlock);
    if (access.Data() == nullptr)
        return;
    for (int32_t i = last; i >= first; --i)
        fHooks.HookDispose(access.Data() + size_t(i - 1) * fElementSize);
}

void VArrayListCore::RemoveRange(int32_t first, int32_t count, bool keep)
{
    // Testing count against fCount first keeps the subtraction from going negative. With 5
    // elements and count 2, first may be at most 4.
    if (first < 1 || count < 1 || count > fCount || first > fCount - count + 1)
        return;
    int32_t last = first + count - 1;
    std::unique_ptr<unsigned char[]> removed;
    if (!keep) {
        // The nothrow form yields null instead of an exception, which selects the disposal in
        // place.
        removed.reset(new (std::nothrow) unsigned char[size_t(count) * fElementSize]);
        if (removed == nullptr)
            DisposeRun(first, last);
    }
    {
        // The inner scope releases the lock before HookDispose runs below.
        BlockAccess access(fBlock);
        unsigned char* data = access.Data();
        if (data == nullptr)
            return;
        unsigned char* at = data + size_t(first - 1) * fElementSize;
        if (removed != nullptr)
            std::memcpy(removed.get(), at, size_t(count) * fElementSize);
        // Closes the gap: removing 2 elements from position 2 of 5 moves elements 4 and 5 to
        // positions 2 and 3. The block keeps its size, so the freed slots become spare room that
        // still holds old bytes.
        std::memmove(at, at + size_t(count) * fElementSize, size_t(fCount - last) * fElementSize);
        fCount -= count;
    }
    if (removed != nullptr) {
        for (int32_t i = count - 1; i >= 0; --i)
            fHooks.HookDispose(removed.get() + size_t(i) * fElementSize);
    }
}

// Index 0, the answer of a failed search, is out of range and removes nothing, so a search result
// can be passed on directly.
void VArrayListCore::RemoveAt(int32_t index, bool keep)
{
    RemoveRange(index, 1, keep);
}

void VArrayListCore::RemoveAll(bool keep)
{
    // Saved because fCount is already 0 when the copies are disposed.
    int32_t count = fCount;
    std::unique_ptr<unsigned char[]> removed;
    if (!keep && count > 0) {
        removed.reset(new (std::nothrow) unsigned char[size_t(count) * fElementSize]);
        if (removed == nullptr) {
            DisposeRun(1, count);
        } else {
            BlockAccess access(fBlock);
            if (access.Data() != nullptr)
                std::memcpy(removed.get(), access.Data(), size_t(count) * fElementSize);
        }
    }
    // The result may be ignored: with fAllocated at 0 the next insertion sizes the block again in
    // any case.
    ResizeBlock(0, /*clearNew=*/false);
    fCount = 0;
    fAllocated = 0;
    if (removed != nullptr) {
        for (int32_t i = count - 1; i >= 0; --i)
            fHooks.HookDispose(removed.get() + size_t(i) * fElementSize);
    }
}

bool VArrayListCore::SetCount(int32_t n, bool keep)
{
    if (n < 0)
        n = 0;
    // Asking for the present count gives back the spare room. If that shrink fails, the old
    // allocation remains on record and the answer is still true.
    if (n == fCount) {
        if (fAllocated > fCount && ResizeBlock(fCount, /*clearNew=*/false))
            fAllocated = fCount;
        return true;
    }
    if (n > fCount) {
        // The block becomes exactly n elements, which can also make it smaller: with 3 held and 13
        // allocated, n = 5 cuts it to 5. On failure the list is unchanged.
        if (!ResizeBlock(n, /*clearNew=*/true))
            return false;
        // The spare elements between the count and the old allocation may
        // hold earlier bytes: every new element starts as zero.
        BlockAccess access(fBlock);
        if (access.Data() != nullptr)
            std::memset(access.Data() + size_t(fCount) * fElementSize, 0, size_t(n - fCount) * fElementSize);
        fCount = n;
        fAllocated = n;
        return true;
    }
    int32_t oldCount = fCount;
    std::unique_ptr<unsigned char[]> removed;
    if (!keep) {
        // Covers the elements above n: going from 5 to 2 copies elements 3 to 5, starting at byte
        // offset 2 times the element size.
        size_t bytes = size_t(oldCount - n) * fElementSize;
        removed.reset(new (std::nothrow) unsigned char[bytes]);
        if (removed == nullptr) {
            DisposeRun(n + 1, oldCount);
        } else {
            BlockAccess access(fBlock);
            if (access.Data() != nullptr)
                std::memcpy(removed.get(), access.Data() + size_t(n) * fElementSize, bytes);
        }
    }
    // Both counts drop before the hooks run, so a disposal that looks at the list finds only the
    // remaining elements. Should the shrink fail, the block is merely larger than recorded.
    fCount = n;
    fAllocated = n;
    ResizeBlock(n, /*clearNew=*/false);
    if (removed != nullptr) {
        for (int32_t i = oldCount - n - 1; i >= 0; --i)
            fHooks.HookDispose(removed.get() + size_t(i) * fElementSize);
    }
    return true;
}

// --- sorting ---

void VArrayListCore::Sort(int (*compare)(const void*, const void*))
{
    // The order comes from the caller's function, not from the hooks; for IndexOfSorted or
    // InsertSorted to work afterwards it must agree with HookCompare. The block stays locked
    // during the sort so that the element addresses hold.
    if (fCount < 2 || compare == nullptr)
        return;
    BlockAccess access(fBlock);
    if (access.Data() != nullptr)
        std::qsort(access.Data(), size_t(fCount), fElementSize, compare);
}

// Relocatable and fixed blocks over the C library's heap.
//
// Every handle points at the first field of a block record, which holds the
// address of the bytes (the master pointer). Records of live handles are
// chained so that purgeable blocks can be found when memory is short. The
// bytes of an empty block are a one-byte allocation, so that an empty block
// (non-null master pointer) stays distinct from a purged one (null).
#include "platform/toolbox/TbMemory.h"

#include "platform/toolbox/TbHandleState.h"

#include "platform/toolbox/HookRegistry.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

OSErr gTbMemError = kTbNoErr;

namespace {

constexpr uint32_t kBlockMagic = kTbBlockMagic;
constexpr uint32_t kPtrMagic = 0x4B515042;     // "KQPB"
constexpr int kMaxShortageRounds = 16;

// Its head (data, size, capacity, state, magic) is the header's: data must
// stay first, a Handle is &record->data.
struct BlockRecord : TbBlockHead {
    BlockRecord* prev;
    BlockRecord* next;
};

struct PtrHeader {
    uint32_t magic;
    uint32_t size;
    uint64_t pad;               // keeps the bytes 16-byte aligned
};

// The C heap's policy for the program's pattern of blocks. Arrays grow by
// realloc and texts come and go by the thousand: with the library's default
// policy, a freed block of 64 KiB or more hands the heap's top back to the
// system, and blocks past the adaptive mmap threshold are mapped and unmapped
// on every resize, so that the next round of allocations faults every page
// in again. Blocks up to 32 MiB stay in the heap, and the heap keeps up to
// 64 MiB of free room at its top. Set once, when the layer is loaded.
constexpr int kHeapMmapThreshold = 32 * 1024 * 1024;
constexpr int kHeapTrimThreshold = 64 * 1024 * 1024;

struct HeapPolicy {
    HeapPolicy()
    {
        mallopt(M_MMAP_THRESHOLD, kHeapMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
    }
};
const HeapPolicy sHeapPolicy;

TbShortageHooks sShortageHooks;
bool sInShortageHandler = false;
size_t sHeapLimit = 0;
size_t sHeapUsed = 0;
BlockRecord* sFirstBlock = nullptr;
// The block being resized: a shortage during its own resize must not purge it.
BlockRecord* sResizing = nullptr;
void (*sResourceDisposeHook)(Handle) = nullptr;

BlockRecord* RecordOf(Handle h)
{
    return reinterpret_cast<BlockRecord*>(h);
}

// The record of a live handle made here; for any other, null and the
// nil-handle error.
BlockRecord* ValidRecord(Handle h)
{
    if (!TbIsHandleValid(h)) {
        gTbMemError = kTbNilHandleErr;
        return nullptr;
    }
    return RecordOf(h);
}

// The record of a live handle whose bytes may be replaced: for a locked
// block, null and the locked error.
BlockRecord* UnlockedRecord(Handle h)
{
    BlockRecord* r = ValidRecord(h);
    if (r != nullptr && (r->state & kTbHandleLocked)) {
        gTbMemError = kTbMemLockedErr;
        return nullptr;
    }
    return r;
}

// Sets and clears state bits of a live handle.
void ChangeState(Handle h, uint8_t set, uint8_t clear)
{
    BlockRecord* r = ValidRecord(h);
    if (r == nullptr)
        return;
    r->state = uint8_t((r->state & ~clear) | set);
    gTbMemError = kTbNoErr;
}

bool FitsLimit(size_t size)
{
    return sHeapLimit == 0 || (sHeapUsed + size <= sHeapLimit && sHeapUsed + size >= sHeapUsed);
}

void* RawAllocate(size_t size)
{
    if (!FitsLimit(size))
        return nullptr;
    void* p = std::malloc(size);
    if (p != nullptr)
        sHeapUsed += size;
    return p;
}

// Resizes an allocation, keeping its bytes (null and the old one kept when
// it cannot). Not subject to shortage handling: callers fall back to an
// allocation that is.
void* RawReallocate(void* p, size_t oldSize, size_t size)
{
    if (size > oldSize && !FitsLimit(size - oldSize))
        return nullptr;
    void* q = std::realloc(p, size);
    if (q != nullptr)
        sHeapUsed = sHeapUsed - oldSize + size;
    return q;
}

void RawFree(void* p, size_t size)
{
    if (p == nullptr)
        return;
    std::free(p);
    sHeapUsed -= size;
}

// Gives the block new bytes (null: purged), freeing the old ones.
void ReplaceBytes(BlockRecord* r, char* data, uint32_t size, uint32_t capacity)
{
    RawFree(r->data, r->capacity);
    r->data = data;
    r->size = size;
    r->capacity = capacity;
}

// Frees the bytes of unlocked purgeable blocks; answers the bytes freed.
size_t PurgeBlocks(size_t wanted)
{
    size_t freed = 0;
    for (BlockRecord* r = sFirstBlock; r != nullptr && freed < wanted; r = r->next) {
        if (r != sResizing && (r->state & kTbHandlePurgeable) && !(r->state & kTbHandleLocked) && r->data != nullptr) {
            freed += r->capacity;
            ReplaceBytes(r, nullptr, 0, 0);
        }
    }
    return freed;
}

// Allocates size bytes, purging and asking the shortage handler as needed.
void* AllocateWithRetry(size_t size)
{
    void* p = RawAllocate(size);
    for (int round = 0; p == nullptr && round < kMaxShortageRounds; ++round) {
        size_t freed = PurgeBlocks(size);
        if (freed == 0) {
            if (sShortageHooks.freeMemory == nullptr || sInShortageHandler)
                break;
            sInShortageHandler = true;
            int32_t needed = size > INT32_MAX ? INT32_MAX : int32_t(size);
            int32_t handled = sShortageHooks.freeMemory(needed);
            sInShortageHandler = false;
            if (handled <= 0) {
                p = RawAllocate(size);
                break;
            }
        }
        p = RawAllocate(size);
    }
    return p;
}

void Link(BlockRecord* r)
{
    r->prev = nullptr;
    r->next = sFirstBlock;
    if (sFirstBlock != nullptr)
        sFirstBlock->prev = r;
    sFirstBlock = r;
}

void Unlink(BlockRecord* r)
{
    if (r->prev != nullptr)
        r->prev->next = r->next;
    else
        sFirstBlock = r->next;
    if (r->next != nullptr)
        r->next->prev = r->prev;
}

Handle NewHandleOfSize(int32_t size, bool clear)
{
    if (size < 0) {
        gTbMemError = kTbMemFullErr;
        return nullptr;
    }
    auto* record = static_cast<BlockRecord*>(AllocateWithRetry(sizeof(BlockRecord)));
    if (record == nullptr) {
        gTbMemError = kTbMemFullErr;
        return nullptr;
    }
    size_t capacity = size == 0 ? 1 : size_t(size);
    char* data = static_cast<char*>(AllocateWithRetry(capacity));
    if (data == nullptr) {
        RawFree(record, sizeof(BlockRecord));
        gTbMemError = kTbMemFullErr;
        return nullptr;
    }
    if (clear)
        std::memset(data, 0, capacity);
    *record = BlockRecord{{data, uint32_t(size), uint32_t(capacity), 0, kBlockMagic}, nullptr, nullptr};
    Link(record);
    gTbMemError = kTbNoErr;
    return &record->data;
}

PtrHeader* HeaderOf(Ptr p)
{
    return reinterpret_cast<PtrHeader*>(p) - 1;
}

// The header of a live pointer made here; for any other, null and the
// nil-handle error.
PtrHeader* ValidHeader(Ptr p)
{
    if (p == nullptr || HeaderOf(p)->magic != kPtrMagic) {
        gTbMemError = kTbNilHandleErr;
        return nullptr;
    }
    return HeaderOf(p);
}

Ptr NewPtrOfSize(int32_t size, bool clear)
{
    if (size < 0) {
        gTbMemError = kTbMemFullErr;
        return nullptr;
    }
    size_t total = sizeof(PtrHeader) + size_t(size);
    auto* header = static_cast<PtrHeader*>(AllocateWithRetry(total));
    if (header == nullptr) {
        gTbMemError = kTbMemFullErr;
        return nullptr;
    }
    header->magic = kPtrMagic;
    header->size = uint32_t(size);
    Ptr p = reinterpret_cast<Ptr>(header + 1);
    if (clear)
        std::memset(p, 0, size_t(size));
    gTbMemError = kTbNoErr;
    return p;
}

} // namespace

// --- relocatable blocks ---

Handle TbNewHandle(int32_t size)
{
    return NewHandleOfSize(size, /*clear=*/false);
}

Handle TbNewHandleClear(int32_t size)
{
    return NewHandleOfSize(size, /*clear=*/true);
}

bool TbIsHandleValid(Handle h)
{
    return h != nullptr && RecordOf(h)->magic == kBlockMagic;
}

bool TbIsLiveHandle(const void* h)
{
    if (h == nullptr)
        return false;
    for (const BlockRecord* r = sFirstBlock; r != nullptr; r = r->next)
        if (static_cast<const void*>(&r->data) == h)
            return r->magic == kBlockMagic;
    return false;
}

void TbDisposeHandle(Handle h)
{
    BlockRecord* r = ValidRecord(h);
    if (r == nullptr)
        return;
    if ((r->state & kTbHandleResource) && sResourceDisposeHook != nullptr)
        sResourceDisposeHook(h);
    Unlink(r);
    RawFree(r->data, r->capacity);
    r->magic = 0;
    RawFree(r, sizeof(BlockRecord));
    gTbMemError = kTbNoErr;
}

int32_t TbGetHandleSize(Handle h)
{
    BlockRecord* r = ValidRecord(h);
    if (r == nullptr)
        return 0;
    gTbMemError = kTbNoErr;
    return int32_t(r->size);
}

void TbSetHandleSize(Handle h, int32_t size)
{
    BlockRecord* r = ValidRecord(h);
    if (r == nullptr)
        return;
    if (size < 0) {
        gTbMemError = kTbMemFullErr;
        return;
    }
    if (r->data == nullptr) {
        gTbMemError = kTbMemPurgedErr;
        return;
    }
    bool locked = (r->state & kTbHandleLocked) != 0;
    size_t wanted = size == 0 ? 1 : size_t(size);
    if (wanted <= r->capacity && (locked || wanted * 2 >= r->capacity)) {
        // Fits where it is; a locked block shrinks in place.
        r->size = uint32_t(size);
        gTbMemError = kTbNoErr;
        return;
    }
    if (locked) {
        // Growing would move the bytes, which a lock forbids.
        gTbMemError = kTbMemFullErr;
        return;
    }
    bool shrinking = wanted <= r->capacity;
    if (!shrinking) {
        // Growth reserves half as much again, so that a block grown step by
        // step (an array appended to) is copied a logarithmic number of
        // times. The size callers see stays exactly what they asked for; when
        // the spare room does not fit, the exact size is tried below with
        // the usual shortage handling.
        size_t roomy = size_t(r->capacity) + r->capacity / 2;
        if (roomy > wanted && roomy <= size_t(INT32_MAX)) {
            if (char* data = static_cast<char*>(RawReallocate(r->data, r->capacity, roomy))) {
                r->data = data;
                r->size = uint32_t(size);
                r->capacity = uint32_t(roomy);
                gTbMemError = kTbNoErr;
                return;
            }
        }
    }
    sResizing = r;
    char* data = static_cast<char*>(shrinking ? RawAllocate(wanted) : AllocateWithRetry(wanted));
    sResizing = nullptr;
    if (data == nullptr) {
        if (shrinking) {
            // Giving back the spare room failed; shrink where it is.
            r->size = uint32_t(size);
            gTbMemError = kTbNoErr;
        } else {
            gTbMemError = kTbMemFullErr;
        }
        return;
    }
    std::memcpy(data, r->data, r->size < wanted ? r->size : wanted);
    ReplaceBytes(r, data, uint32_t(size), uint32_t(wanted));
    gTbMemError = kTbNoErr;
}

void TbLockHandle(Handle h)
{
    ChangeState(h, kTbHandleLocked, 0);
}

void TbUnlockHandle(Handle h)
{
    ChangeState(h, 0, kTbHandleLocked);
}

int8_t TbGetHandleState(Handle h)
{
    BlockRecord* r = ValidRecord(h);
    if (r == nullptr)
        return 0;
    gTbMemError = kTbNoErr;
    return int8_t(r->state);
}

void TbSetHandleState(Handle h, int8_t state)
{
    ChangeState(h, uint8_t(state) & kTbHandleStateBits, /*clear=*/0xFF);
}

void TbHandlePurgeable(Handle h)
{
    ChangeState(h, kTbHandlePurgeable, 0);
}

void TbHandleNotPurgeable(Handle h)
{
    ChangeState(h, 0, kTbHandlePurgeable);
}

void TbEmptyHandle(Handle h)
{
    BlockRecord* r = UnlockedRecord(h);
    if (r == nullptr)
        return;
    ReplaceBytes(r, nullptr, 0, 0);
    gTbMemError = kTbNoErr;
}

void TbReallocateHandle(Handle h, int32_t size)
{
    BlockRecord* r = UnlockedRecord(h);
    if (r == nullptr)
        return;
    if (size < 0) {
        gTbMemError = kTbMemFullErr;
        return;
    }
    size_t capacity = size == 0 ? 1 : size_t(size);
    char* data = static_cast<char*>(AllocateWithRetry(capacity));
    if (data == nullptr) {
        gTbMemError = kTbMemFullErr;
        return;
    }
    ReplaceBytes(r, data, uint32_t(size), uint32_t(capacity));
    gTbMemError = kTbNoErr;
}

OSErr TbHandToHand(Handle* h)
{
    if (h == nullptr || !TbIsHandleValid(*h)) {
        gTbMemError = kTbNilHandleErr;
        return gTbMemError;
    }
    BlockRecord* source = RecordOf(*h);
    if (source->data == nullptr) {
        gTbMemError = kTbMemPurgedErr;
        return gTbMemError;
    }
    Handle copy = TbNewHandle(int32_t(source->size));
    if (copy == nullptr)
        return gTbMemError;
    std::memcpy(*copy, source->data, source->size);
    *h = copy;
    gTbMemError = kTbNoErr;
    return gTbMemError;
}

OSErr TbPtrToHand(const void* source, Handle* out, int32_t size)
{
    if (out == nullptr) {
        gTbMemError = kTbNilHandleErr;
        return gTbMemError;
    }
    Handle h = TbNewHandle(size);
    *out = h;
    if (h == nullptr)
        return gTbMemError;
    if (size > 0)
        std::memcpy(*h, source, size_t(size));
    return kTbNoErr;
}

// --- fixed blocks ---

Ptr TbNewPtr(int32_t size)
{
    return NewPtrOfSize(size, /*clear=*/false);
}

Ptr TbNewPtrClear(int32_t size)
{
    return NewPtrOfSize(size, /*clear=*/true);
}

void TbDisposePtr(Ptr p)
{
    PtrHeader* header = ValidHeader(p);
    if (header == nullptr)
        return;
    header->magic = 0;
    RawFree(header, sizeof(PtrHeader) + header->size);
    gTbMemError = kTbNoErr;
}

int32_t TbGetPtrSize(Ptr p)
{
    PtrHeader* header = ValidHeader(p);
    if (header == nullptr)
        return 0;
    gTbMemError = kTbNoErr;
    return int32_t(header->size);
}

void TbMoveBytes(const void* source, void* destination, int32_t count)
{
    if (count > 0)
        std::memmove(destination, source, size_t(count));
}

// --- state ---

OSErr TbMemError()
{
    return gTbMemError;
}

int32_t TbFreeMem()
{
    if (sHeapLimit == 0)
        return INT32_MAX;
    size_t room = sHeapLimit > sHeapUsed ? sHeapLimit - sHeapUsed : 0;
    return room > INT32_MAX ? INT32_MAX : int32_t(room);
}

void TbSetShortageHooks(const TbShortageHooks& hooks)
{
    sShortageHooks = hooks;
}

namespace {
const HookTableRegistration kTbShortageHooksRegistration("TbShortageHooks",
    [] { return AnyHookSet(sShortageHooks.freeMemory); });
} // namespace

void TbSetHeapLimit(size_t bytes)
{
    sHeapLimit = bytes;
}

size_t TbHeapUsed()
{
    return sHeapUsed;
}

void TbSetResourceDisposeHook(void (*hook)(Handle h))
{
    sResourceDisposeHook = hook;
}

Handle TbHandleBeingResized()
{
    return sResizing != nullptr ? &sResizing->data : nullptr;
}

// The toolbox layer's memory: relocatable blocks (handles) with lock and
// purge state, fixed blocks (pointers), and the last memory error.
// Guarantees: a resize that fails leaves the block exactly as it was; a locked
// block never moves; locks do not nest (one unlock undoes any number of
// locks). A block that grows keeps spare room after its bytes (its size stays
// exactly what was asked for), so that growing it step by step costs
// amortised constant time; a locked block may grow into that room. Before an
// allocation fails, unlocked purgeable blocks are purged and
// the registered memory-shortage handler is asked to free memory, and the
// allocation is retried while the handler reports progress.
#pragma once

#include "platform/toolbox/TbTypes.h"

// Called when an allocation cannot be met; answers the number of bytes it
// freed (0 when it could free nothing).
using TbShortageHandler = int32_t (*)(int32_t bytesNeeded);

// --- relocatable blocks ---
Handle TbNewHandle(int32_t size);
Handle TbNewHandleClear(int32_t size);
void TbDisposeHandle(Handle h);
int32_t TbGetHandleSize(Handle h);
void TbSetHandleSize(Handle h, int32_t size);
void TbLockHandle(Handle h);
void TbUnlockHandle(Handle h);
int8_t TbGetHandleState(Handle h);
void TbSetHandleState(Handle h, int8_t state);
void TbHandlePurgeable(Handle h);
void TbHandleNotPurgeable(Handle h);
void TbEmptyHandle(Handle h);          // purges the block's bytes now
// Gives a purged (or any unlocked) block fresh bytes of the size; the old
// contents are gone.
void TbReallocateHandle(Handle h, int32_t size);
[[nodiscard]] OSErr TbHandToHand(Handle* h);         // replaces *h by a new copy of its bytes
[[nodiscard]] OSErr TbPtrToHand(const void* source, Handle* out, int32_t size);
bool TbIsHandleValid(Handle h);        // a live handle made by this layer
// The same for an address from outside code, which may be anything: looked
// up among the live handles without reading through it (a walk of them all).
bool TbIsLiveHandle(const void* h);

// --- fixed blocks ---
Ptr TbNewPtr(int32_t size);
Ptr TbNewPtrClear(int32_t size);
void TbDisposePtr(Ptr p);
int32_t TbGetPtrSize(Ptr p);
void TbMoveBytes(const void* source, void* destination, int32_t count);

// --- state of the memory manager ---
OSErr TbMemError();                    // result of the last memory call
int32_t TbFreeMem();                   // bytes that can still be allocated
// The handler the shortage calls; the empty table removes it.
struct TbShortageHooks {
    TbShortageHandler freeMemory = nullptr;
};
void TbSetShortageHooks(const TbShortageHooks& hooks);
// Caps the bytes held by all blocks (0: no cap). The program runs without a
// cap; tests use one to exercise shortage handling.
void TbSetHeapLimit(size_t bytes);
// The block whose resize is asking for memory right now (null when none):
// a shortage handler must not free it.
Handle TbHandleBeingResized();
size_t TbHeapUsed();

// Within the layer: the resource files learn that a resource's handle was
// disposed directly, so that they never keep a dangling handle.
void TbSetResourceDisposeHook(void (*hook)(Handle h));

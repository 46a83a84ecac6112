// Helpers over the toolbox layer's relocatable blocks (handles) that keep the
// result of their toolbox calls in LastToolboxError, copies of blocks, arrays
// of blocks, counted arrays inside one block, and the memory-shortage handler
// that the toolbox layer calls before an allocation fails. The helpers named
// ...KeepErr (and the clones and disposals that say so) overwrite
// LastToolboxError after each toolbox call; the Quiet ones allocate with the
// out-of-memory alert off. No helper shows anything itself.
#pragma once

#include "platform/toolbox/TbProcessWords.h"
#include "platform/toolbox/TbTypes.h"

// Result of the last toolbox call made through a KeepErr helper: 0 or the
// layer's negative code. Overwritten by each such call, never accumulated.
// One of the running process's words (TbProcessWords.h): each process has
// its own.
#define LastToolboxError (gTbProcessWords->toolboxError)
// 1 normally; 0 keeps the memory-shortage handler from showing its alert.
extern uint8_t MemAlertEnabled;

// The toolbox's parameter error: a counted array whose header is damaged.
constexpr OSErr kCountedArrayParamErr = -50;

// --- allocation and size ---

// n below 0 allocates nothing and answers null; the layer's current memory
// error is stored in every case.
Handle NewHandleKeepErr(int32_t n);
Handle NewHandleQuiet(int32_t n);
// Resize and store the error; answer the stored error too.
[[nodiscard]] OSErr SetHandleSizeKeepErr(Handle h, int32_t n);
[[nodiscard]] OSErr SetHandleSizeQuiet(Handle h, int32_t n);
// Resize; bytes added by a growth are set to fill. At the current size only
// LastToolboxError is cleared.
[[nodiscard]] OSErr SetHandleSizeFill(Handle h, int32_t n, uint8_t fill);
void DisposeHandleKeepErr(Handle h);
// Takes the handle out of the variable (which becomes null), disposes it and
// stores the error.
void DisposeHandleAndClear(Handle* handleVariable);
// The same for the handle held in the first field of a record.
void DisposeFieldHandleAndClear(void* record);
// Unlocks, disposes and clears; stores nothing.
void UnlockDisposeAndClear(Handle* handleVariable);
void LockHandle(Handle h);
void UnlockHandle(Handle h);
void MakeHandlePurgeable(Handle h);
void MakeHandleNotPurgeable(Handle h);

// --- copies ---
// Each puts a new copy of source's bytes, or null when the copy could not be
// made, into *out. A null source gives null with kTbNilHandleErr, a purged
// one null with kTbMemPurgedErr.

// Stores the error.
void CloneHandle(Handle source, Handle* out);
// The alert off; store the error.
void CloneHandleQuiet(Handle source, Handle* out);
void CloneHandleQuietB(Handle source, Handle* out);
// As CloneHandleQuiet; answers whether a copy exists.
bool CloneHandleQuietC(Handle source, Handle* out);
// Store nothing; the caller tests *out.
void CloneHandlePlain(Handle source, Handle* out);
void CloneHandleTo(Handle source, Handle* out);
// The first n bytes of the block (at most its size and 255) as a Pascal
// string; empty for a null or purged block.
void HandleToPStr(Handle* handleVariable, int32_t n, unsigned char* destination);
// A new block of the string's characters without the length byte; on failure
// *out is null and *length 0. Stores the error.
void PStrToNewHandle(const unsigned char* string, Handle* out, int16_t* length);

// --- arrays ---

// A handle array holds Handle slots; its count lives in a separate variable
// whose absolute value counts. Tells the handle-array watch, disposes every
// non-null slot (clearing it first) and the array, storing the error after
// each disposal, and sets both variables to null and 0. Never reads past the
// block, whatever the count says.
void DisposeHandleArray(Handle* arrayVariable, int16_t* countVariable);

// The debugger's watch of handle arrays, told before an array goes away.
// The null watch, a program without the debugger, forgets nothing.
class HandleArrayWatch {
public:
    virtual ~HandleArrayWatch() = default;
    virtual void ForgetHandleArray(Handle array) = 0;
};
class NullHandleArrayWatch final : public HandleArrayWatch {
public:
    void ForgetHandleArray(Handle) override {}
};
// The watch must outlive its use; Reset returns to the null one.
void SetHandleArrayWatch(HandleArrayWatch& watch);
void ResetHandleArrayWatch();

// A counted array is one block: { int16 count, int16 element size } followed
// by count packed elements; after each successful change its size is
// 4 + count * size. Every change unlocks the block for the resize and puts
// its lock state back afterwards. The operations answer the toolbox's code.

// A header-only block with count 0; null when memory is short.
Handle NewCountedArray(int16_t elementSize);
// Room for n more elements; the count grows only when the resize succeeded.
[[nodiscard]] OSErr CountedArrayGrow(Handle array, int32_t n);
[[nodiscard]] OSErr CountedArrayAppend(Handle array);
// Opens a gap of n elements at index (clamped to 0 .. count) and, when data
// is not null, copies n elements from data into it. data may point into the
// array itself.
[[nodiscard]] OSErr CountedArrayInsert(Handle array, int32_t index, const void* data, int32_t n);
[[nodiscard]] OSErr CountedArrayInsertOne(Handle array, const void* data, int32_t index);
// Removes up to n elements from index (negative counts as 0); nothing when
// index is past the last element.
[[nodiscard]] OSErr CountedArrayDelete(Handle array, int32_t index, int32_t n);
[[nodiscard]] OSErr CountedArrayDeleteOne(Handle array, int32_t index);
[[nodiscard]] OSErr CountedArrayReset(Handle array);

// --- memory shortage ---

// Frees memory for an allocation of bytesNeeded that the toolbox layer could
// not meet; answers the bytes freed. Registered with TbSetShortageHooks by
// the application shell; what it calls is set up through
// "framework/core/MemoryShortageHooks.h".
int32_t MemoryShortageHandler(int32_t bytesNeeded);
// Whether MemoryShortageHandler is running (its alert may poll for events).
bool MemoryShortageHandlerIsRunning();

// The chart module's checked wrappers over the toolbox layer's memory: every
// block the module makes is created locked and stays locked for its life
// (unlocked only for a resize and for disposal), so pointers taken from it
// stay valid; a handle that fails the validity test is ignored quietly. Also
// the module's list of handles (a 16-bit count, then that many handles) and
// a few small helpers every routine of the module calls. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

// The most entries an object list may hold (the callers refuse more).
constexpr int16_t kHandleListMax = 32700;

// Not null, even, and its master pointer even (a null master pointer
// passes). Asks nothing of the toolbox layer.
bool ChartIsValidHandle(Handle h);
bool ChartIsHandleLocked(Handle h);
bool ChartIsResourceHandle(Handle h);

// A zero-filled block, locked; null when the allocation failed (the caller
// reads TbMemError).
Handle ChartNewHandle(int32_t size);
// Unlocks, then releases a resource or disposes a block; invalid: ignored.
void ChartDisposeHandle(Handle h);
// Resizes and locks the block again, whatever its lock state was before.
void ChartSetHandleSize(Handle h, int32_t size);
void ChartLockHandle(Handle h);
void ChartUnlockHandle(Handle h);
// Replaces *variable by a new copy; -109 for an invalid handle (the
// variable is left as it was), else the toolbox's error.
[[nodiscard]] OSErr ChartDuplicateHandle(Handle* variable);
// Moves count bytes (overlap allowed) only when both are non-null and
// count is above 0.
void ChartMoveBytes(const void* source, void* destination, int32_t count);

// --- handle lists: a signed 16-bit count, then count handles ---
int16_t HandleListCount(Handle list);
Handle HandleListAt(Handle list, int16_t index);   // 1-based; null when out of range
void SetHandleListAt(Handle list, int16_t index, Handle entry);
// A list of n null entries in *out (null on failure); answers the memory error.
[[nodiscard]] OSErr NewHandleList(int16_t count, Handle* out);
// Resizes to n entries (new ones null); a null list is left alone.
[[nodiscard]] OSErr ResizeHandleList(int16_t count, Handle list);
// Disposes every entry and the list, and clears the variable.
void DisposeHandleList(Handle* variable);
// A new list of copies of entries first..last whose first 16-bit word is
// lowered by base; null list and 0 when first < 1.
[[nodiscard]] OSErr CopyHandleListRange(int16_t first, int16_t last, int16_t base, Handle source, Handle* out);

// A zero-filled, locked block of 14 + a + b bytes with the words at 4, 6,
// 8 and 10 set to value1, value2, a and b.
[[nodiscard]] OSErr NewReferenceRecord(int16_t value1, int16_t value2, int16_t a, int16_t b, Handle* out);

// Appends source's characters to destination; the caller guarantees that
// the lengths add up to at most 255.
void ChartAppendPString(const unsigned char* source, unsigned char* destination);
int32_t ChartAbs(int32_t value);
double ChartFabs(double value);

} // namespace plotwell

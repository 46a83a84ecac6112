// Debugging aids of the C library's heap, switched by the program's debug
// settings: filling blocks with a pattern when they are handed out and
// again when freed (so that use of uninitialised or freed memory shows as
// the pattern instead of passing unnoticed), and the bytes the heap has
// handed out. Under a sanitizer, which replaces the heap, both are inert.
#pragma once

#include <cstdint>

// The fill byte of the pattern (freed blocks get its complement).
constexpr int32_t kNativeHeapPattern = 0xA5;
void NativeSetHeapPatternFill(bool on);
// Bytes in use in blocks the heap handed out (0 where it cannot tell).
uint64_t NativeHeapBytesInUse();

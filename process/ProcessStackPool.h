// The pool of process stack blocks: a language process's stack check takes
// its block here and gives it back, so that blocks are reused rather than
// freed. The pool owns every block until DisposeProcessStackPool at the
// program's end. One thread. The process layer, below the language.
#pragma once

#include <cstdint>

// A block of at least byteCount + 32000 bytes from the pool: the smallest
// free block that fits (of equal ones the last), else a new zero-filled
// one. Null when byteCount is negative or no memory is left.
void* AllocProcessStack(int32_t byteCount);
// Gives the block back; its size, or 0 (with a debug message) for a block
// the pool does not hold or that is not in use.
int32_t ReleaseProcessStack(void* block);
// Frees the pool's blocks that are not in use (at the program's end).
void DisposeProcessStackPool();
constexpr int32_t kProcessStackMargin = 32000;

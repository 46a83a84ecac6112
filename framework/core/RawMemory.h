// The raw-memory copy and fill used by the whole program; usable before the
// memory manager exists. Source comes first.
#pragma once

#include <cstdint>

// Copies length bytes; overlapping ranges are copied as through a temporary.
void MoveBlock(const void* source, void* destination, int32_t length);
// Sets length bytes to the low 8 bits of value.
void FillBlock(void* destination, int32_t length, int32_t value);

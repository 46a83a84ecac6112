// The toolbox layer's byte reversal of 16- and 32-bit items in place, singly
// and over a range of bytes. Items need not be aligned.
#pragma once

#include <cstdint>

void TbSwapShortInPlace(void* p);
void TbSwapLongInPlace(void* p);
// Every whole 32-bit item of the byteCount bytes at p; a trailing partial
// item stays as it is.
void TbSwapLongArray(void* p, int32_t byteCount);
// Every whole 16-bit item of the byteCount bytes at p; a trailing odd byte
// stays as it is.
void TbSwapShortsInRange(void* p, int32_t byteCount);

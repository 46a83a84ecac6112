// Bit strings counted from the first byte (bit n is bit n mod 8 of byte
// n / 8, least significant first) as record sets and the pseudo resource
// files' 4,096-bit allocation maps use them; word-by-word set operations;
// byte search; the two-characters-per-byte text form; a forward 16-bit copy.
// Byte equality is BytesEqual of "framework/util/BitFields.h".
#pragma once

#include <cstdint>

// An allocation map: 512 bytes, one bit per block, a set bit a used block.
constexpr int32_t kAllocationMapBytes = 512;
constexpr int32_t kAllocationMapBits = kAllocationMapBytes * 8;

// --- word sets (n 16-bit words; n of 0 or less does nothing) ---
void AndWords(uint16_t* destination, const uint16_t* source, int32_t n);
void OrWords(uint16_t* destination, const uint16_t* source, int32_t n);
void AndNotWords(uint16_t* destination, const uint16_t* source, int32_t n);

// Writes the index of every set bit among the first bitCount bits, in
// increasing order, and answers how many it wrote; indices must have room
// for that many (bitCount entries always suffice).
int32_t ListSetBits(const void* bits, int32_t* indices, int32_t bitCount);

// Searches an allocation map for a run of at least needed clear bits. *run
// carries in the length of a clear run that ended the previous map and
// continues at bit 0; it is given back as the length of the current run. The
// answer is the index of the current run's first bit, -1 when that run began
// in an earlier map. The search stops at a set bit or at a 32-bit word
// boundary once the run reaches needed, or at the end of the map, where the
// answer is the start of the last run (kAllocationMapBits with *run 0 when
// the map ends with a set bit). A run may grow past needed within its word.
int32_t FindClearRun(const void* map, int32_t* run, int32_t needed);
// The name the pseudo resource files use for the same search.
inline int32_t FindFreeBitRun(const void* map, int32_t* run, int32_t needed)
{
    return FindClearRun(map, run, needed);
}

// The first index from start to end - 1 whose byte is value; -1 when none.
int32_t FindByteFrom(uint8_t value, const void* bytes, int32_t start, int32_t end);

// Each of n bytes becomes two characters 0x40 + high 4 bits, 0x40 + low 4
// bits (2n characters, no terminator).
void EncodeNibbles(const void* bytes, int32_t n, char* characters);
// The reverse for n bytes read from 2n characters: byte i = (character 2i
// shifted left by 4, cut to 8 bits) or (character 2i + 1 - 0x40, cut to 8 bits).
void DecodeNibbles(const char* characters, int32_t n, void* bytes);

// Copies byteCount / 2 16-bit units from source to destination, first unit
// first (so an overlapping destination above source repeats the leading
// units); an odd last byte is not copied. Answers the end of what was
// written, or null, copying nothing, when byteCount is below 2.
void* CopyShortsForward(void* destination, const void* source, int32_t byteCount);

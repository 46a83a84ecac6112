// The scrambling of resources stored with the scrambled attribute in a
// pseudo resource file: every whole 32-bit word i of the data is XORed with
// (table word i mod 16) XOR key; a trailing partial word stays as it is.
// Scrambling and unscrambling are the same operation. The table and the
// factor of the multiplied key are fixed: files written with other values
// cannot be read.
#pragma once

#include <cstdint>

constexpr int32_t kPseudoScrambleTableSize = 16;
extern const uint32_t kPseudoScrambleTable[kPseudoScrambleTableSize];
// The factor of the multiplied key (stamp times factor, modulo 2^32).
constexpr uint32_t kPseudoScrambleFactor = 0x2F6B4E1Du;

void PseudoScramble(void* data, int32_t size, uint32_t key);
// The key of an entry without a module key: its stamp, multiplied by the
// factor when asked, byte-reversed.
uint32_t PseudoStampKey(int32_t stamp, bool multiplied);

// The toolbox layer's script services: the byte classification of text in a
// double-byte script. Our system script is single-byte, so every byte is a
// character of its own; a hook lets tests (and a future double-byte script
// engine) answer for a double-byte script instead.
#pragma once

#include <cstdint>

// Answers of TbCharByteType.
constexpr int16_t kTbSingleByte = 0;    // a character of one byte
constexpr int16_t kTbFirstByte = -1;    // the first byte of a double-byte character
constexpr int16_t kTbSecondByte = 1;    // a following byte of a double-byte character

// Script code that means the script of the current font.
constexpr int16_t kTbCurrentScript = -2;

// Classifies text[offset], judging from the start of text: a byte that follows
// a first byte is a following byte even when its own value could start a
// character.
int16_t TbCharByteType(const unsigned char* text, int16_t offset, int16_t script);

// Replaces the classification (the empty table restores the single-byte
// answer).
using TbCharByteTypeHook = int16_t (*)(const unsigned char* text, int16_t offset, int16_t script,
    void* context);
struct TbCharByteTypeHooks {
    TbCharByteTypeHook charByteType = nullptr;
    void* context = nullptr;
};
void TbSetCharByteTypeHooks(const TbCharByteTypeHooks& hooks);

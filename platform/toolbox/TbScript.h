// The toolbox layer's script services: the byte classification of text in a
// script. The Roman script and every other single-byte script give each
// byte a character of its own; the double-byte scripts (Japanese, the two
// Chinese and Korean) start a two-byte character at each of their lead
// bytes, as their code pages define them on this system (932, 950, 936,
// 949). The system script is the script variable kTbScriptSysScript.
#pragma once

#include <cstdint>

// Answers of TbCharByteType.
constexpr int16_t kTbSingleByte = 0;    // a character of one byte
constexpr int16_t kTbFirstByte = -1;    // the first byte of a double-byte character
constexpr int16_t kTbSecondByte = 1;    // a following byte of a double-byte character

// Script codes: the script of the current font (which is the system
// script's: the toolbox draws every font in it), the system script, and
// the scripts with two-byte characters.
constexpr int16_t kTbCurrentScript = -2;
constexpr int16_t kTbSystemScript = -1;
constexpr int16_t kTbScriptRoman = 0;
constexpr int16_t kTbScriptJapanese = 1;
constexpr int16_t kTbScriptTradChinese = 2;
constexpr int16_t kTbScriptKorean = 3;
constexpr int16_t kTbScriptSimpChinese = 25;

// Whether the script's characters may take two bytes, and whether byte
// starts one of them in it.
bool TbIsDoubleByteScript(int16_t script);
bool TbIsLeadByte(unsigned char byte, int16_t script);

// Classifies text[offset], judging from the start of text: a byte that follows
// a first byte is a following byte even when its own value could start a
// character. A null text or a negative offset is a single byte.
int16_t TbCharByteType(const unsigned char* text, int16_t offset, int16_t script);

// The toolbox layer's transliteration of text in the system script: case
// conversion and, for the double-byte scripts, the one-byte and two-byte
// forms of the Roman letters, digits, punctuation and space. A target is a
// form in its low byte with the case modifiers above it; a source mask
// names the classes of characters to convert, the others pass unchanged.
// Double-byte characters are always kept whole.
#pragma once

#include <cstdint>
#include <string>

// Target forms.
constexpr int32_t kTbTransAscii = 0;     // one-byte Roman characters
constexpr int32_t kTbTransNative = 1;    // the script's own form (two-byte in a double-byte script)
constexpr int32_t kTbTransAscii1 = 2;    // one-byte Roman characters
constexpr int32_t kTbTransAscii2 = 3;    // two-byte Roman characters
constexpr int32_t kTbTransCase = 0xFE;   // case only
constexpr int32_t kTbTransSystem = 0xFF; // the system script's form
constexpr int32_t kTbTransFormMask = 0xFF;
// Case modifiers.
constexpr int32_t kTbTransLower = 0x4000;
constexpr int32_t kTbTransUpper = 0x8000;

// Source masks.
constexpr int32_t kTbMaskAll = -1;
constexpr int32_t kTbMaskAscii = 1;
constexpr int32_t kTbMaskNative = 2;
constexpr int32_t kTbMaskAscii1 = 4;
constexpr int32_t kTbMaskAscii2 = 8;

// Answer for a target or script the layer cannot convert to.
constexpr int16_t kTbTransUnsupported = -2500;

// Transliterates length bytes of text in script (kTbSystemScript or
// kTbCurrentScript; any other script answers kTbTransUnsupported) into
// *out. Answers 0 or kTbTransUnsupported, in which case *out is empty.
int16_t TbTransliterateText(const unsigned char* text, int32_t length, int32_t target, int32_t sourceMask,
    int16_t script, std::string* out);

// The code of the character at text[0] in the system script: a lead byte
// and its follower as one 16-bit code, else the byte. 0 for an empty text.
int32_t TbFirstCharacterCode(const unsigned char* text, int32_t length);

// What the text layout needs of a font beyond the public font calls: glyph
// indexes, the fallback fonts for characters the font lacks, and the
// font's HarfBuzz font for shaping. For the platform/native units only.
#pragma once

#include "platform/native/NativeFont.h"

#include <cstdint>

struct hb_font_t;

// The font's glyph for the character; 0 (the missing glyph) when it lacks it.
uint32_t NativeFontGlyphIndex(NativeFontRef font, uint32_t codePoint);
// The whole-pixel advance of a character, as the font measures it.
int32_t NativeFontCodePointAdvance(NativeFontRef font, uint32_t codePoint);
// The pixels simulated bold widens every glyph by (0 for none).
int32_t NativeFontEmboldenPixels(NativeFontRef font);
// Whether the font draws through a symbol character map.
bool NativeFontIsSymbol(NativeFontRef font);
// An installed font, at this font's em size and in its style, that has the
// character the font lacks; owned by the font (freed with it). Null when no
// installed font has the character.
NativeFontRef NativeFontFallback(NativeFontRef font, uint32_t codePoint);
// The font's face for HarfBuzz, scaled to 1/64 pixel at the font's em
// size; owned by the font. Null when the file cannot be read.
hb_font_t* NativeFontShaper(NativeFontRef font);
// As NativeFontRenderGlyph, for a glyph by its index in the font.
bool NativeFontRenderGlyphIndex(NativeFontRef font, uint32_t glyph, int64_t penX64, int64_t penY64,
    NativeGlyphCoverage* out);

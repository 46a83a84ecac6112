// Fonts of the native drawing layer: a font object made from a logical font
// description (face name, height in pixels, weight, italic, underline,
// strike-out, escapement in tenths of a degree, character set), resolved
// through fontconfig to an installed scalable font file and measured and
// rendered with FreeType. Windows and Mac face names are mapped to the
// installed families first (NativeFontMapFaceName); any other name goes to
// fontconfig as it stands, with a sans-serif family behind it, so that every
// description gives a font while a scalable font is installed.
//
// Metrics follow the Windows rules for TrueType fonts: a negative height is
// the character (em) height, a positive one the cell height (ascent +
// descent); the ascent and descent come from the font's OS/2 Windows
// metrics (else its horizontal header), the internal leading is the cell
// height less the em height and the external leading is the line gap the
// cell does not already hold. Advance widths are whole pixels: each
// character's unhinted advance rounded to the nearest pixel (plus the
// widening of simulated bold); text is measured without kerning, so the
// extent of a text is the sum of its characters' widths. A UTF-16 surrogate
// pair is one character: its width goes to the first unit, the second unit
// measures 0. Measured through the font alone, characters the font lacks
// measure as its missing-glyph box; the text layout (NativeTextLayout.h)
// draws them in a fallback font that has them.
//
// Fonts are reference counted: the creator holds one reference (released by
// NativeFontDelete), every device context that selects the font another.
// Stock fonts are never freed. Single-threaded use only.
#pragma once

#include <cstdint>

struct NativeFont;
using NativeFontRef = NativeFont*;

constexpr int32_t kNativeFontFaceNameMax = 31;

// Weights (LOGFONT lfWeight); 0 stands for normal.
constexpr int32_t kNativeFontWeightNormal = 400;
constexpr int32_t kNativeFontWeightBold = 700;

// Character sets (lfCharSet) the layer tells apart.
constexpr uint8_t kNativeCharSetAnsi = 0;
constexpr uint8_t kNativeCharSetDefault = 1;
constexpr uint8_t kNativeCharSetSymbol = 2;

// The logical font: the fields of a Windows LOGFONT the layer uses.
struct NativeFontDescription {
    int32_t height = 0;        // < 0 em height, > 0 cell height, 0 the default (16-pixel cell)
    int32_t width = 0;         // kept; glyphs keep the font's own proportions
    int32_t escapement = 0;    // tenths of a degree, counter-clockwise
    int32_t orientation = 0;   // kept; glyphs turn with the escapement (compatible mode)
    int32_t weight = 0;        // 0 normal, 1 to 1000
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = kNativeCharSetAnsi;
    uint8_t pitchAndFamily = 0;
    char faceName[kNativeFontFaceNameMax + 1] = {};
};

// Text metrics (TEXTMETRIC), in pixels.
constexpr uint8_t kNativeTmpfFixedPitch = 0x01;   // set when the font is NOT fixed pitch
constexpr uint8_t kNativeTmpfVector = 0x02;
constexpr uint8_t kNativeTmpfTrueType = 0x04;
constexpr uint8_t kNativeFamilyRoman = 0x10;
constexpr uint8_t kNativeFamilySwiss = 0x20;
constexpr uint8_t kNativeFamilyModern = 0x30;

struct NativeTextMetrics {
    int32_t height;            // ascent + descent
    int32_t ascent;
    int32_t descent;
    int32_t internalLeading;
    int32_t externalLeading;
    int32_t aveCharWidth;
    int32_t maxCharWidth;
    int32_t weight;
    int32_t overhang;
    uint8_t italic;
    uint8_t underlined;
    uint8_t struckOut;
    uint8_t pitchAndFamily;
    uint8_t charSet;
    uint16_t defaultChar;
    uint16_t breakChar;
};

// A new font for the description; null when no scalable font is installed
// or memory is short.
NativeFontRef NativeFontCreate(const NativeFontDescription& description);
// Releases the creator's reference; null and stock fonts are ignored.
void NativeFontDelete(NativeFontRef font);
void NativeFontRetain(NativeFontRef font);
void NativeFontRelease(NativeFontRef font);

enum class NativeStockFontKind : int32_t {
    kSystem,       // SYSTEM_FONT: a bold sans-serif font of a 16-pixel cell
    kDefaultGui,   // DEFAULT_GUI_FONT: "MS Shell Dlg", 8 points at 96 dpi
    kAnsiFixed,    // ANSI_FIXED_FONT: a monospaced font of a 16-pixel cell
};
// Made on first use; null only when no scalable font is installed.
NativeFontRef NativeStockFont(NativeStockFontKind kind);
bool NativeFontIsStock(NativeFontRef font);

// The description the font was made from.
bool NativeFontGetDescription(NativeFontRef font, NativeFontDescription* out);
bool NativeFontGetMetrics(NativeFontRef font, NativeTextMetrics* out);
// The family and file fontconfig resolved; "" for a null font.
const char* NativeFontFamilyName(NativeFontRef font);
const char* NativeFontFilePath(NativeFontRef font);
// The em height in pixels the font renders at.
int32_t NativeFontPixelSize(NativeFontRef font);
// Whether the font has a glyph of its own for the character.
bool NativeFontHasGlyph(NativeFontRef font, uint32_t codePoint);

// Advance widths of count UTF-16 units (see the surrogate rule above) into
// widths; false for a null font or arguments.
bool NativeFontUnitWidths(NativeFontRef font, const uint16_t* text, int32_t count, int32_t* widths);
// The text's width as the text layout gives it (shaped, with fallback
// fonts); for text that needs no shaping, the sum of the units' widths.
// 0 for nothing to measure.
int64_t NativeFontTextWidth(NativeFontRef font, const uint16_t* text, int32_t count);

// The glyph of a character as 8-bit coverage (0 none, 255 full), its rows
// top down. The pen stands at (penX, penY) on the baseline in 1/64 pixel;
// the glyph is turned by the font's escapement about the pen. left and top
// give the device pixel of coverage[0]. The coverage stays valid until the
// next rendering call on any font.
struct NativeGlyphCoverage {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t pitch;
    const uint8_t* coverage;
};
bool NativeFontRenderGlyph(NativeFontRef font, uint32_t codePoint, int64_t penX64, int64_t penY64,
    NativeGlyphCoverage* out);
// The underline and strike-out bars: offset of the bar's top below the
// baseline (negative above it) and thickness, in pixels.
void NativeFontDecorations(NativeFontRef font, int32_t* underlineOffset, int32_t* underlineThickness,
    int32_t* strikeOffset, int32_t* strikeThickness);

// --- face names and families ---
// The installed families to ask fontconfig for, best first, for a Windows
// or Mac face name the program knows (see NativeFontNames.cpp); null for
// any other name, which goes to fontconfig unchanged.
const char* const* NativeFontMapFaceName(const char* faceName);

struct NativeFontFamilyInfo {
    char faceName[kNativeFontFaceNameMax + 1];
    uint8_t scalable;
    uint8_t fixedPitch;
    uint8_t symbol;
};
using NativeFontFamilyVisitor = void (*)(const NativeFontFamilyInfo& family, void* context);
// Visits each installed family once, sorted by name; answers the count.
int32_t NativeFontEnumerateFamilies(NativeFontFamilyVisitor visit, void* context);

// Text layout under the device context's text calls and the edit frame:
// one line of UTF-16 text put in visual order and measured.
//
// - Bidirectional order: ICU's BiDi algorithm over the line, with a
//   left-to-right paragraph unless kNativeLayoutRtl asks for right to left.
// - Shaping: each run of one direction, script and font is shaped with
//   HarfBuzz (joining, ligatures, marks, mirroring). Runs that need none of
//   it (left to right, characters below the Hebrew block other than the
//   combining diacritics, all in the font) measure as the font's whole-pixel
//   advances, one cluster per character, exactly as the font measures them
//   (NativeFont.h), so Latin text keeps its widths in any company.
// - Font fallback: a character the font lacks is drawn in the installed
//   font fontconfig gives for it (NativeFontFallback); marks and joiners
//   stay in the font of their base. A character no font has draws as the
//   font's missing-glyph box.
// - Clusters: the shaped glyphs are grouped in clusters, the smallest units
//   the caret steps over (a character with its marks, a ligature, a
//   surrogate pair). Each cluster has a whole-pixel left edge and width;
//   its width is counted to its first unit in logical order, the other
//   units count 0, so per-unit advances always sum to the line's width.
//   With advances given (the dx of ExtTextOut), a cluster is as wide as
//   the sum of its units' advances and the glyphs keep their place within.
//
// Carets. A caret stands at a logical index (0 to the length) and at an x;
// at a direction boundary one index may show at two places, so the x is
// kept with it (NativeLayoutCaret). Left and Right step through the
// cluster edges in visual order to the next edge that is another index.
//
// A layout without a font (BuildFixed) orders and clusters the text the
// same way with every cluster a fixed width: the edit frame's model.
#pragma once

#include "platform/native/NativeFont.h"

#include <cstdint>
#include <vector>

constexpr uint32_t kNativeLayoutRtl = 0x0001;   // the paragraph reads right to left

struct NativeLayoutGlyph {
    NativeFontRef font;   // the layout's font or one of its fallbacks
    uint32_t glyph;       // the glyph's index in that font
    int32_t x64;          // pen from the cluster's left edge, 1/64 pixel
    int32_t y64;          // pen above the baseline, 1/64 pixel
};

struct NativeLayoutCluster {
    int32_t start;        // first logical unit
    int32_t count;        // units covered
    int32_t left;         // left edge in pixels from the line's start
    int32_t width;        // whole pixels
    uint8_t level;        // the BiDi embedding level (odd: right to left)
    int32_t firstGlyph;   // glyphs [firstGlyph, firstGlyph + glyphCount)
    int32_t glyphCount;
};

struct NativeLayoutCaret {
    int32_t index;
    int32_t x;
};

struct NativeLayoutSpan {
    int32_t left;
    int32_t right;
};

class NativeTextLayout {
public:
    // Lays out count units; dx (when not null) holds one advance per unit.
    // False for a null font or bad arguments (the layout is then empty).
    bool Build(NativeFontRef font, const uint16_t* text, int32_t count, uint32_t flags = 0,
        const int32_t* dx = nullptr);
    // Orders and clusters without a font: every cluster advance wide.
    bool BuildFixed(const uint16_t* text, int32_t count, int32_t advance, uint32_t flags = 0);

    int32_t Length() const { return fLength; }
    int64_t Width() const { return fWidth; }
    bool RightToLeft() const { return fRtl; }
    // Per-unit advances in logical order (see the cluster rule above).
    const std::vector<int32_t>& UnitAdvances() const { return fAdvances; }
    // Clusters in visual order, left to right.
    const std::vector<NativeLayoutCluster>& Clusters() const { return fClusters; }
    const std::vector<NativeLayoutGlyph>& Glyphs() const { return fGlyphs; }
    // Whether any glyph comes from a fallback font.
    bool UsesFallback() const { return fUsesFallback; }

    // Whether the caret may stand at the index (a cluster edge).
    bool IsCaretStop(int32_t index) const;
    // The caret's place for an index: the leading edge of the cluster that
    // starts there, the end of the last cluster for the length; an index
    // inside a cluster goes to the cluster's start.
    NativeLayoutCaret CaretAt(int32_t index) const;
    // One step left (direction < 0) or right in visual order; the caret
    // stays where it is at the line's edge.
    NativeLayoutCaret MoveVisually(NativeLayoutCaret from, int32_t direction) const;
    // The caret for a point at x: the nearer edge of the cluster under it;
    // before the line its left edge, after it its right edge.
    NativeLayoutCaret HitTest(int32_t x) const;
    // The x ranges [left, right) that show the logical units [start, end),
    // left to right, touching ranges joined.
    std::vector<NativeLayoutSpan> SelectionSpans(int32_t start, int32_t end) const;

private:
    struct Stop {
        int32_t index;
        int32_t x;
    };
    void Reset();
    void Finish(const int32_t* dx);
    // The stops, made on the first caret step.
    const std::vector<Stop>& Stops() const;

    int32_t fLength = 0;
    int64_t fWidth = 0;
    bool fRtl = false;
    bool fUsesFallback = false;
    std::vector<int32_t> fAdvances;
    std::vector<NativeLayoutCluster> fClusters;
    std::vector<NativeLayoutGlyph> fGlyphs;
    std::vector<int32_t> fClusterOf;   // per unit: its cluster's position in fClusters
    mutable std::vector<Stop> fStops;  // cluster edges left to right
    mutable bool fStopsMade = false;
};

// Where a line may end: the positions p (0 < p <= count) after which a
// line may break, by ICU's line-break rules, kept to what the DrawText
// wrapping expects: after a run of spaces, and within words only where a
// script that writes without spaces (Thai, Lao, Khmer, Myanmar, the CJK
// ideographs, kana and hangul) allows it. count itself is always one.
std::vector<int32_t> NativeTextLineBreaks(const uint16_t* text, int32_t count);

// Whether the text needs no layout beyond the font's own advances (see
// the rule for simple runs above).
bool NativeTextIsSimple(NativeFontRef font, const uint16_t* text, int32_t count);

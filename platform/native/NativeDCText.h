// Text on the native device contexts: the font selected into a DC, the DC's
// logical resolution (LOGPIXELSX, LOGPIXELSY), text metrics and extents,
// text output at a point with the DC's text alignment, background mode and
// colours, output with explicit advances, and DrawText-style layout of
// text in a rectangle. Text is UTF-16; callers convert other sets first.
//
// Pixel rules. Glyphs are 8-bit anti-aliased coverage (FreeType) blended
// into the bitmap over what is there: each colour channel becomes
// (text x a + pixel x (255 - a) + 127) / 255 for coverage a, and the pixel
// stays opaque; the DC's mix mode does not apply to text (as on Windows).
// With the opaque background mode the text's cell (the advance of each
// character times ascent + descent) is first filled with the background
// colour. Underline and strike-out are solid bars of the text colour.
// Nothing is drawn outside the bitmap, the clip region, or the rectangle
// of a clipped output. With a font of non-zero escapement the text turns
// counter-clockwise about its reference point: the baseline runs along
// (cos a, -sin a) in device pixels and each glyph is rendered turned.
//
// Alignment (the DC's text alignment, Windows flags): the reference point
// is the given point, or the current position with kNativeTextAlignUpdateCP;
// horizontally it is the text's start (left), end (right) or middle
// (centre); vertically the cell's top, the baseline or the cell's bottom.
// With kNativeTextAlignUpdateCP the current position then moves along the
// baseline by the extent (left), back by it (right) or stays (centre).
// Text is laid out by NativeTextLayout: put in visual order by the BiDi
// algorithm (a right-to-left paragraph with kNativeTextAlignRtlReading,
// else left to right), shaped, and drawn with fallback fonts for the
// characters the selected font lacks; per-unit widths and the extent are
// the layout's (a cluster's width counts to its first unit). Text that needs
// no shaping measures as the font's whole-pixel advances (NativeFont.h).
// With advances given (ExtTextOut's dx) each cluster is as wide as its
// units' advances, in visual order.
//
// A DC keeps its font (released with the DC) and its resolution; a DC
// without a selected font uses the stock system font.
#pragma once

#include "platform/native/NativeDC.h"
#include "platform/native/NativeFont.h"

#include <cstdint>

class NativeTextLayout;

constexpr uint32_t kNativeTextAlignLeft = 0;
constexpr uint32_t kNativeTextAlignRight = 2;
constexpr uint32_t kNativeTextAlignCenter = 6;
constexpr uint32_t kNativeTextAlignTop = 0;
constexpr uint32_t kNativeTextAlignBottom = 8;
constexpr uint32_t kNativeTextAlignRtlReading = 256;
constexpr uint32_t kNativeTextAlignHorizontalMask = 6;
constexpr uint32_t kNativeTextAlignVerticalMask = 24;

// --- the DC's font and resolution ---
// Selects the font (the DC keeps it alive until it is replaced) and answers
// the previous one (the stock system font when none was selected); null
// changes nothing and answers null.
NativeFontRef NativeDCSelectFont(NativeDCRef dc, NativeFontRef font);
// The selected font, or the stock system font; null for a null DC.
NativeFontRef NativeDCGetFont(NativeDCRef dc);
// Pixels per logical inch; a new DC has the screen's (NativeGetDisplayMetrics).
// Values below 1 are refused.
bool NativeDCSetResolution(NativeDCRef dc, int32_t logPixelsX, int32_t logPixelsY);
void NativeDCGetResolution(NativeDCRef dc, int32_t* logPixelsX, int32_t* logPixelsY);
// Releases the DC's font and goes back to the screen's resolution.
void NativeDCTextForget(NativeDCRef dc);

// --- measuring (the selected font, unturned) ---
bool NativeDCGetTextMetrics(NativeDCRef dc, NativeTextMetrics* out);
// Width of the text and the font's cell height (ascent + descent).
bool NativeDCGetTextExtent(NativeDCRef dc, const uint16_t* text, int32_t count, int32_t* width, int32_t* height);
// As above; with fit not null, *fit receives how many units fit within
// maxExtent; extents (when not null) receives the cumulative width after
// each unit, for all count units.
bool NativeDCGetTextExtentEx(NativeDCRef dc, const uint16_t* text, int32_t count, int32_t maxExtent,
    int32_t* fit, int32_t* extents, int32_t* width, int32_t* height);
// The advance of one UTF-16 unit.
int32_t NativeDCGetUnitWidth(NativeDCRef dc, uint16_t unit);

// --- output (logical coordinates) ---
bool NativeDCTextOut(NativeDCRef dc, int32_t x, int32_t y, const uint16_t* text, int32_t count);

constexpr uint32_t kNativeEtoOpaque = 0x0002;    // fill the rectangle with the background colour
constexpr uint32_t kNativeEtoClipped = 0x0004;   // draw only within the rectangle
// With advances (one per unit, logical pixels) in place of the font's
// widths when dx is not null; the rectangle is used by the options.
bool NativeDCExtTextOut(NativeDCRef dc, int32_t x, int32_t y, uint32_t options, const NativeRegionRect* rect,
    const uint16_t* text, int32_t count, const int32_t* dx);
// The outline face: the text (its left edge at x, its baseline at baseline,
// with advances as NativeDCExtTextOut takes them) drawn as the one-pixel
// ring around its glyphs in the text colour, the glyphs' own pixels left as
// they were (hollow). With shadow the ring is also drawn again one pixel
// right and down. A pixel belongs to a glyph when the glyph covers at least
// half of it. The DC's alignment and background mode do not apply.
bool NativeDCHollowTextOut(NativeDCRef dc, int32_t x, int32_t baseline, const uint16_t* text, int32_t count,
    const int32_t* dx, bool shadow);
// A line laid out already (NativeTextLayout::Build in the DC's selected
// font, in the paragraph direction the alignment names), drawn as
// NativeDCTextOut draws its text: an editor that laid the line out for its
// caret and selection draws it without laying it out again. The layout
// must come from the font selected now.
bool NativeDCDrawLayout(NativeDCRef dc, int32_t x, int32_t y, const NativeTextLayout& layout);

// --- text in a rectangle (DrawTextEx) ---
constexpr uint32_t kNativeDtLeft = 0x0000;
constexpr uint32_t kNativeDtCenter = 0x0001;
constexpr uint32_t kNativeDtRight = 0x0002;
constexpr uint32_t kNativeDtVCenter = 0x0004;
constexpr uint32_t kNativeDtBottom = 0x0008;
constexpr uint32_t kNativeDtWordBreak = 0x0010;
constexpr uint32_t kNativeDtSingleLine = 0x0020;
constexpr uint32_t kNativeDtNoClip = 0x0100;
constexpr uint32_t kNativeDtExternalLeading = 0x0200;
constexpr uint32_t kNativeDtCalcRect = 0x0400;
constexpr uint32_t kNativeDtNoPrefix = 0x0800;
constexpr uint32_t kNativeDtEditControl = 0x2000;

// One laid-out line: the units [start, start + count) of the text after
// prefix processing, and its width.
struct NativeTextLine {
    int32_t start;
    int32_t count;
    int32_t width;
};

// Lays out and draws (or with kNativeDtCalcRect only measures) the text in
// the rectangle (logical coordinates); count -1 takes a zero-terminated
// text. Lines end at CR, LF and CR LF (not with kNativeDtSingleLine); with
// kNativeDtWordBreak a line also ends at the last space after which the
// next word no longer fits the rectangle's width (the spaces at the break
// are dropped), and within words where a script written without spaces
// (Thai, the CJK scripts) lets a line break (NativeTextLineBreaks); a word wider than the rectangle is broken between
// characters with kNativeDtEditControl and left whole otherwise. Without
// kNativeDtNoPrefix an ampersand is removed and "&&" gives one ampersand
// (the mnemonic is not underlined). Each line is drawn from its top left
// (the DC's text alignment is not used), clipped to the rectangle unless
// kNativeDtNoClip; kNativeDtEditControl leaves out a last line that would
// show only in part. kNativeDtCalcRect sets the rectangle's right to left
// + the widest line and its bottom to top + the text's height, and draws
// nothing. Answers the text's height (lines x line height; the line height
// is the cell height, plus the external leading with
// kNativeDtExternalLeading); 0 on bad arguments.
int32_t NativeDCDrawText(NativeDCRef dc, const uint16_t* text, int32_t count, NativeRegionRect* rect,
    uint32_t format);

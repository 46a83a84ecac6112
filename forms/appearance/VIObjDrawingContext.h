// The drawing context of a control description: between Begin and End it
// holds the painter drawn into and stands for the port of the looks'
// QuickDraw terms, with a foreground and a background colour (48-bit),
// a pen size and pattern and a text mode. End puts the painter's colours,
// pen, text mode and font back as Begin found them. Rectangles are
// QuickDraw rectangles (a pixel is inside when top <= v < bottom and
// left <= h < right); a line from A to B sets the pen's pixels below and
// to the right of every point from A to B, both ends included.
#pragma once

#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <vector>

class VPainter;

class VIObj_DrawingContext {
public:
    VIObj_DrawingContext() = default;
    VIObj_DrawingContext(const VIObj_DrawingContext&) = delete;
    VIObj_DrawingContext& operator=(const VIObj_DrawingContext&) = delete;
    virtual ~VIObj_DrawingContext();

    // Nested Begins count; only the outermost saves and restores.
    void Begin(VPainter& painter);
    void End(bool restoreColors);
    bool IsActive() const { return active != 0; }
    VPainter* Painter() const { return fPainter; }

    // --- port state ---
    void SetFore(const RGBColor& colour) { fore = colour; }
    void SetBack(const RGBColor& colour) { back = colour; }
    void SetForeRGB(uint32_t rgb);   // 0x00RRGGBB
    void SetBackRGB(uint32_t rgb);
    void BlackOnWhite();
    // Pen 1 x 1, solid pattern, copy mode.
    void PenNormal();
    void SetPenSize(int16_t h, int16_t v);
    // 8 rows of 8 bits, bit 7 the leftmost pixel; set bits in the
    // foreground, clear bits in the background.
    void SetPattern(const uint8_t rows[8]);
    void SetSolidPattern();
    void SetGrayPattern();        // the 50 % grey
    void SetLightGrayPattern();
    void SetTextTransparent(bool on) { fTextTransparent = on; }

    // --- drawing in the port's colours ---
    void PaintRect(const Rect& r);    // foreground with the pattern
    void EraseRect(const Rect& r);    // background
    void FrameRect(const Rect& r);    // pen-sized outline in the foreground
    void InvertRect(const Rect& r);
    // The foreground where the pattern's bits are set; the other pixels
    // keep what they show (the pattern-over pen modes).
    void PaintPatternOver(const Rect& r);
    void Line(int32_t h1, int32_t v1, int32_t h2, int32_t v2);
    void Pixel(int32_t h, int32_t v);
    void FrameOval(const Rect& r);
    void PaintOval(const Rect& r);
    void FrameRoundRect(const Rect& r, int16_t cornerWidth, int16_t cornerHeight);
    // QuickDraw angles: 0 at twelve o'clock, growing clockwise, in degrees.
    void FrameArc(const Rect& r, int32_t startAngle, int32_t arcAngle);
    void PaintArc(const Rect& r, int32_t startAngle, int32_t arcAngle);
    // Moves the pixels inside r by (dh, dv); the uncovered strip keeps its
    // pixels.
    void ShiftPixels(const Rect& r, int32_t dh, int32_t dv);
    // Greys out what the rectangle shows, as a disabled control shows: its
    // pixels as one bit (dark or light by luminance), redrawn in the two
    // colours (the look's dark and its background: the form's background
    // for the look in use). Nothing while printing.
    void EraseRectToFormBackground(const Rect& r, const RGBColor& dark, const RGBColor& light);

    // --- text (the painter's font) ---
    int32_t TextWidth(const unsigned char* text, int32_t length);
    int16_t LineHeight();      // ascent + descent + leading
    int16_t Ascent();
    // One line of text in the foreground, its baseline at v.
    void DrawString(const unsigned char* text, int32_t length, int32_t h, int32_t v);
    // The text wrapped into the rectangle at word breaks, left-aligned and
    // centred vertically, clipped to the rectangle.
    void DrawWrapped(const unsigned char* text, int32_t length, const Rect& r);

    // --- clip ---
    void PushClip(const Rect& r);     // intersected with the current clip
    void PopClip();

    static uint32_t ToColorRef(const RGBColor& colour);
    static RGBColor FromColorRef(uint32_t colorRef);
    static RGBColor FromRGB(uint32_t rgb);

    int32_t active = 0;
    uint8_t printing = 0;
    RGBColor fore = {0, 0, 0};
    RGBColor back = {0xFFFF, 0xFFFF, 0xFFFF};

private:
    void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, bool patterned);

    VPainter* fPainter = nullptr;
    int16_t fPenH = 1;
    int16_t fPenV = 1;
    uint8_t fPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bool fSolid = true;
    bool fTextTransparent = true;
    int32_t fClipDepth = 0;
    // What Begin found.
    uint32_t fSavedLine = 0;
    uint32_t fSavedFill = 0;
    uint32_t fSavedBack = 0;
    uint32_t fSavedText = 0;
    int16_t fSavedTextMode = 0;
    double fSavedFontSize = 0;
    uint8_t fSavedStyle = 0;
};

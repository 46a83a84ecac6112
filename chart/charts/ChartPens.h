// The drawing services of the charts: the current pen and fill set from the
// module's pen and fill specifications, lines centred on their coordinates
// whatever the pen's width, framed and filled rectangles and polygons, the
// text of a text style (measured and drawn on its baseline, or turned by 90
// or 270 degrees) and the round legend marker. Everything draws on the
// surface of the current port through one canvas that a drawing opens and
// closes (clipped to the rectangle given); with no surface, measuring still
// works and drawing does nothing. A shade is drawn as its colour over
// white in the shade's proportion. Layer: chart.
#pragma once

#include "chart/charts/ChartAttributes.h"

#include "platform/toolbox/TbPort.h"

#include <cstdint>

struct NativeDeviceContext;

namespace plotwell {

struct ChartArea;

// Opens the canvas of the current port (or the surface given) for a
// drawing, clipped to the rectangle; nested openings share the outer one.
class ChartCanvas {
public:
    ChartCanvas(ChartArea* area, const Rect& clip, NativeDeviceContext* surface = nullptr);
    ~ChartCanvas();
    ChartCanvas(const ChartCanvas&) = delete;
    ChartCanvas& operator=(const ChartCanvas&) = delete;
    bool Drawing() const;

private:
    bool fOuter;
    void* fSavedClip;
};

// Draws into another surface for a scope, whether a canvas is open or not
// (the drawing under way resumes on its own surface after), clipped to the
// rectangle.
class ChartSurfaceScope {
public:
    ChartSurfaceScope(ChartArea* area, const Rect& clip, NativeDeviceContext* surface);
    ~ChartSurfaceScope();
    ChartSurfaceScope(const ChartSurfaceScope&) = delete;
    ChartSurfaceScope& operator=(const ChartSurfaceScope&) = delete;

private:
    NativeDeviceContext* fDC;
    ChartArea* fArea;
    int fDepth;
    uint32_t fPen[3];
    void* fSavedClip;
};

// The clip within the canvas's clip (the rectangle's intersection);
// RestoreChartClip puts the previous one back.
void* SaveChartClip();
void ClipChartTo(const Rect& rect);
void RestoreChartClip(void* saved);

// Pens (widths in 1/1024 point; below one pixel a pixel).
struct ChartPenState {
    uint32_t color;
    int16_t width;
    uint8_t on;
};
ChartPenState SavePenState();
void RestorePenState(const ChartPenState& state);
void PenNormal();
int16_t SetPenFromSpec(const ChartPen& pen);
void SetPenSize(int16_t pixels);
// (1 - width) div 2: the offset that centres a line on its coordinates.
int16_t PenOffset();
void MoveToCentred(int16_t h, int16_t v);
void LineToCentred(int16_t h, int16_t v);
void FrameRectCentred(const Rect& rect);
void FrameRectWithSpec(const Rect& rect, const ChartPen& pen);

// Fills: false for kind 0 (no fill).
bool SetFillFromSpec(const ChartFill& fill);
void FillCurrentRect(const Rect& rect);
void FillRectWithSpec(const Rect& rect, const ChartFill& fill);
// A closed polygon of count points (h, v pairs) filled with the current fill.
void FillCurrentPolygon(const Point* points, int32_t count);
// A closed polygon of any number of points filled with the current fill.
void FillPolygonPoints(const Point* points, int32_t count);
// The open line through the points with the current pen (centred on them
// as the lines are); closed joins the last point to the first.
void FramePolygonPoints(const Point* points, int32_t count, bool closed);
// The oval inside the rectangle filled with the current fill, or framed
// with the current pen.
void FillCurrentOval(const Rect& rect);
void FrameCurrentOval(const Rect& rect);
// A picture (a toolbox picture handle) played into the rectangle, within
// the current clip.
void DrawPictureInRect(Handle picture, const Rect& rect);
// A 32-bit image (rows of width pixels, 0xAARRGGBB) placed with its
// top-left at (left, top), within the current clip: its pixels darken the
// port (white leaves it as it is), or, with exclusiveOr, invert it where
// they are not white.
void DrawPixelImage(const uint32_t* pixels, int32_t width, int32_t height, int16_t left, int16_t top,
    bool exclusiveOr);
// Every other pixel of the rectangle (within the current clip) made white,
// in a checkerboard anchored at the port's origin (the pixels whose h + v
// is even): what a button that cannot be chosen looks like.
void WhitenHalfOfRect(const Rect& rect);
// A 7 by 7 handle at (h - 3, v - 3, h + 4, v + 4) in the pen's colour.
void PaintHandle(int16_t h, int16_t v);
// The pixels of the rectangle (left and top included, right and bottom
// not) inverted, within the current clip: inverting them again puts them
// back, as the marks and outlines of the selection are taken away.
void InvertChartRect(const Rect& rect);

// Text.
void ApplyTextStyle(const ChartTextStyle& style);
struct ChartFontMetrics {
    int16_t ascent;
    int16_t descent;
};
ChartFontMetrics CurrentFontMetrics();
int16_t ChartTextWidth(const unsigned char* text, int32_t length);
// The characters from h on the baseline v.
void DrawChartText(int16_t h, int16_t v, const unsigned char* text, int32_t length);
// Direction 0 turns the text by 90 degrees, 1 by 270, centred on (h, v).
void DrawRotatedText(int16_t direction, int16_t h, int16_t v, const unsigned char* text, int32_t length);

// The round marker of a legend entry at the centre of the rectangle.
void DrawLegendSwatch(const Rect& rect, const ChartFill& fill, const ChartPen& pen);

// The colour a fill or pen record draws with (0x00RRGGBB).
uint32_t SpecColor(const ChartFill& fill);

} // namespace plotwell

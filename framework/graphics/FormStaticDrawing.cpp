// The static objects of a form drawn through the painter. The pen is the
// QuickDraw pen: a line covers the pen's rectangle swept from one end to the
// other, both ends included, and a frame lies inside its rectangle; both
// are painted as fills of the frame pattern (set bits in the foreground
// colour, clear bits in the background colour), so a pattern reads as it
// does on the toolbox.
#include "framework/graphics/FormStaticDrawing.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/PictPlayer.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRoundRect.h"
#include "framework/graphics/VShape.h"

#include "framework/core/VStr.h"
#include "platform/toolbox/TbNativeText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Every bit is set, so a fill with these rows shows only the foreground colour; the background
// colour passed along with them never reaches a pixel.
constexpr uint8_t kSolidRows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Alternate bits, moved by one from row to row, so foreground and background pixels form a
// checkerboard.
constexpr uint8_t kGrayRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
// Takes the place of white in the bevelled rectangles when the caller does not ask for the
// three-dimensional look.
constexpr int32_t kThreeDGrey = 0xAAAAAA;
// The sunken field's shadow: the palette's dark grey.
constexpr int32_t kSunkenShadow = 0x808080;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kBlack = 0x000000;
// The empty picture placeholder's cross.
constexpr int32_t kPlaceholderCross = 9;
// A single line's text is measured on at most this many bytes.
constexpr int32_t kSingleLineLimit = 1000;

// Turns a stored colour into 0x00RRGGBB. The two look codes are tested first and mean black and
// white whichever role the colour plays. Any other negative value falls back by role: white for a
// background, black otherwise. The mask drops the top byte, so 0x12FF8040 gives 0xFF8040.
uint32_t Resolve(int32_t color, bool back)
{
    if (color == kFormColorLookFore)
        return 0x000000;
    if (color == kFormColorLookBack)
        return 0xFFFFFF;
    if (color < 0)
        return back ? 0xFFFFFF : 0x000000;
    return uint32_t(color) & 0xFFFFFF;
}

uint8_t Red(uint32_t rgb) { return uint8_t(rgb >> 16); }
uint8_t Green(uint32_t rgb) { return uint8_t(rgb >> 8); }
uint8_t Blue(uint32_t rgb) { return uint8_t(rgb); }

// The subtraction is done in 32 bits, so the extreme 16-bit edges do not overflow. A reversed
// rectangle gives a negative size, which callers test for.
int32_t Width(const Rect& r) { return int32_t(r.right) - r.left; }
int32_t Height(const Rect& r) { return int32_t(r.bottom) - r.top; }
// Paints the rectangle (left, top, right, bottom exclusive) with the pattern
// in fore on back.
void PaintBox(VPainter& painter, int32_t left, int32_t top, int32_t right, int32_t bottom, const uint8_t rows[8],
    uint32_t fore, uint32_t back)
{
    // An empty or reversed box paints nothing and leaves the painter's colours and pattern as they
    // were. Otherwise the fill state set below stays in the painter, and the object routines clear
    // it with ResetFormPen.
    if (right <= left || bottom <= top)
        return;
    painter.SetFillRGB(Red(fore), Green(fore), Blue(fore));
    painter.SetBackRGB(Red(back), Green(back), Blue(back));
    painter.SetFillPatternBits(rows);
    painter.FillRectXYWH(left, top, right - left, bottom - top);
}

// The QuickDraw line from (x1, y1) to (x2, y2) with a pen of w by h.
void PenLine(VPainter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w, int32_t h,
    const uint8_t rows[8], uint32_t fore, uint32_t back)
{
    if (w < 1 || h < 1)
        return;
    // A horizontal or vertical line is one box: the ends are sorted and the pen's size is added to
    // the far one. From (10, 5) to (20, 5) with a pen of 2 by 3, the box runs from 10 to 22 across
    // and from 5 to 8 down, right and bottom exclusive.
    if (x1 == x2 || y1 == y2) {
        PaintBox(painter, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + w, std::max(y1, y2) + h, rows,
            fore, back);
        return;
    }
    // A slanted line: the pen's rectangle stamped along the line. Each step
    // moves the stamp by at most one pixel each way, so only the column and
    // the row it newly covers are painted: the union is the same, and a wide
    // pen costs its perimeter per step instead of its area.
    const int32_t dx = x2 - x1;
    const int32_t dy = y2 - y1;
    // One step per pixel of the longer direction. Both distances are non-zero here, since straight
    // lines have returned above, so the divisions by steps are defined.
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    int32_t lastX = 0;
    int32_t lastY = 0;
    for (int32_t i = 0; i <= steps; ++i) {
        // Interpolates with rounding to the nearest pixel: half a step is added away from zero
        // before the truncating division, so lines to the left or upwards round as their mirror
        // images do. With dy = 2 and 5 steps the offsets are 0, 0, 1, 1, 2, 2. The products are
        // taken in 64 bits.
        const int32_t x = x1 + int32_t((int64_t(dx) * i * 2 + (dx >= 0 ? steps : -steps)) / (2 * int64_t(steps)));
        const int32_t y = y1 + int32_t((int64_t(dy) * i * 2 + (dy >= 0 ? steps : -steps)) / (2 * int64_t(steps)));
        if (i == 0) {
            PaintBox(painter, x, y, x + w, y + h, rows, fore, back);
        } else {
            if (x != lastX) {
                // The newly covered column is on the leading side: the stamp's last column when
                // moving right, its first when moving left. A 3-wide pen going from x = 10 to 11
                // newly covers column 13, which is 11 + 3 - 1.
                const int32_t column = x > lastX ? x + w - 1 : x;
                PaintBox(painter, column, y, column + 1, y + h, rows, fore, back);
            }
            if (y != lastY) {
                const int32_t row = y > lastY ? y + h - 1 : y;
                PaintBox(painter, x, row, x + w, row + 1, rows, fore, back);
            }
        }
        lastX = x;
        lastY = y;
    }
}

// A one-pixel line with both ends included, so callers pass right - 1 and bottom - 1 to stay
// inside a rectangle. The colour is taken as plain RGB and does not go through Resolve.
void SolidLine(VPainter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color)
{
    PenLine(painter, x1, y1, x2, y2, 1, 1, kSolidRows, uint32_t(color), kWhite);
}

// The outline inside the rectangle: strips w wide at the sides, h high at
// top and bottom.
void FrameBox(VPainter& painter, const Rect& r, int32_t w, int32_t h, const uint8_t rows[8], uint32_t fore,
    uint32_t back)
{
    if (w < 1 || h < 1 || Width(r) <= 0 || Height(r) <= 0)
        return;
    // When opposite strips would meet or overlap, the whole rectangle is painted instead: a width
    // of 10 with strips of 5 leaves no inside. Past this test the inside is at least one pixel
    // each way.
    if (2 * w >= Width(r) || 2 * h >= Height(r)) {
        PaintBox(painter, r.left, r.top, r.right, r.bottom, rows, fore, back);
        return;
    }
    // The top and bottom strips take the full width and the sides only the height between them, so
    // each corner is painted once.
    PaintBox(painter, r.left, r.top, r.right, r.top + h, rows, fore, back);
    PaintBox(painter, r.left, r.bottom - h, r.right, r.bottom, rows, fore, back);
    PaintBox(painter, r.left, r.top + h, r.left + w, r.bottom - h, rows, fore, back);
    PaintBox(painter, r.right - w, r.top + h, r.right, r.bottom - h, rows, fore, back);
}

// Curved outlines go through the painter's pen in the foreground colour.
void PrepareCurvedPen(VPainter& painter, const VFormShapeRecord& shape)
{
    // Neither the frame pattern nor the background colour takes part in a curved outline, unlike
    // the straight frames that FrameBox paints.
    const uint32_t fore = Resolve(shape.foreColor, false);
    painter.SetLineRGB(Red(fore), Green(fore), Blue(fore));
    painter.SetLinePattern(kPatternSolid);
    // The painter's pen has one size, so the larger of the two dimensions is used: a pen of 1 by 3
    // draws 3 wide. The floor of 1 means that callers must rule out a zero or negative pen
    // themselves.
    painter.SetLineSize(std::max<int16_t>(1, std::max(shape.penWidth, shape.penHeight)));
}

// A shape without an outline is marked by a special frame pattern, not by a flag of its own.
bool Frames(const VFormShapeRecord& shape) { return !IsNoFramePattern(shape.framePattern); }

// Fills the inside in the shape's own pattern; a fill of 0 leaves whatever lies beneath. The
// foreground colour serves both the pattern's set bits and the outline. The outline must be drawn
// after this, because the fill covers the whole rectangle up to its edges.
void FillShapeArea(VPainter& painter, const VFormShapeRecord& shape, int32_t figure)
{
    if (shape.fill == 0)
        return;
    const uint32_t fore = Resolve(shape.foreColor, false);
    const uint32_t back = Resolve(shape.backColor, true);
    painter.SetFillRGB(Red(fore), Green(fore), Blue(fore));
    painter.SetBackRGB(Red(back), Green(back), Blue(back));
    painter.SetFillPatternBits(shape.fillPattern);
    const Rect& r = shape.rect;
    // Any figure other than the oval and the round rectangle is filled as a plain rectangle, which
    // the line grid relies on too.
    if (figure == kFormShapeOval)
        painter.FillOvalXYWH(r.left, r.top, Width(r), Height(r));
    else if (figure == kFormShapeRoundRect)
        painter.FillRoundRect(
            VRoundRect(r.left, r.top, Width(r), Height(r), kRoundRectFillCorner, kRoundRectFillCorner));
    else
        painter.FillRectXYWH(r.left, r.top, Width(r), Height(r));
}

} // namespace

// Only the first four bytes decide; the last four may hold anything. A pattern that really starts
// with 1, 2, 3, 4 therefore cannot be used for a frame.
bool IsNoFramePattern(const uint8_t pattern[8])
{
    return pattern[0] == 1 && pattern[1] == 2 && pattern[2] == 3 && pattern[3] == 4;
}

void SetFormLineColor(VPainter& painter, int32_t color)
{
    const uint32_t rgb = Resolve(color, false);
    painter.SetLineRGB(Red(rgb), Green(rgb), Blue(rgb));
}

void SetFormFillColor(VPainter& painter, int32_t color)
{
    const uint32_t rgb = Resolve(color, false);
    painter.SetFillRGB(Red(rgb), Green(rgb), Blue(rgb));
}

// The one setter of the four that resolves as a background: a negative colour outside the look
// codes becomes white here and black in the line, fill and text setters.
void SetFormBackColor(VPainter& painter, int32_t color)
{
    const uint32_t rgb = Resolve(color, true);
    painter.SetBackRGB(Red(rgb), Green(rgb), Blue(rgb));
}

void SetFormTextColor(VPainter& painter, int32_t color)
{
    const uint32_t rgb = Resolve(color, false);
    painter.SetTextRGB(Red(rgb), Green(rgb), Blue(rgb));
}

// Puts the painter back to a one-pixel solid pen, black on white, in copy mode. Each object
// routine ends with it, so the next one does not inherit a pattern or colour. Font, text colour
// and text mode are not touched; routines that change the text mode set it back themselves.
void ResetFormPen(VPainter& painter)
{
    painter.SetLineSize(1);
    painter.SetLinePattern(kPatternSolid);
    painter.SetFillPattern(kPatternSolid);
    painter.SetLineRGB(0, 0, 0);
    painter.SetFillRGB(0, 0, 0);
    painter.SetBackRGB(0xFF, 0xFF, 0xFF);
    painter.SetTransferMode(kTransferCopy);
}

// --- shapes ---

void DrawRectObject(VPainter& painter, const VFormShapeRecord& shape, bool threeD)
{
    const Rect& r = shape.rect;
    const int32_t left = r.left;
    const int32_t top = r.top;
    const int32_t right = r.right;
    const int32_t bottom = r.bottom;
    // A negative pen width is not a size but the code of a bevel style. These styles use fixed
    // colours and ignore the record's fill, frame pattern and colours.
    if (shape.penWidth < 0) {
        switch (shape.penWidth) {
        case -1:   // engraved
            if (threeD) {
                // A black frame one pixel short at the right and bottom, with a white one moved by
                // (1, 1). In a 10 by 10 rectangle at the origin, black runs from 0 to 8 and white
                // from 1 to 9. The inner white lines stop at right - 3 and bottom - 3 so that they
                // do not cut into the black right and bottom edges.
                SolidLine(painter, left, top, right - 2, top, kBlack);
                SolidLine(painter, right - 2, top, right - 2, bottom - 2, kBlack);
                SolidLine(painter, left, bottom - 2, right - 2, bottom - 2, kBlack);
                SolidLine(painter, left, top, left, bottom - 3, kBlack);
                SolidLine(painter, left + 1, top + 1, right - 3, top + 1, kWhite);
                SolidLine(painter, right - 1, top + 1, right - 1, bottom - 1, kWhite);
                SolidLine(painter, left + 1, bottom - 1, right - 1, bottom - 1, kWhite);
                SolidLine(painter, left + 1, top + 1, left + 1, bottom - 3, kWhite);
            } else {
                // The fields of a Rect go top, left, bottom, right. This is the rectangle inset by
                // one pixel, so the grey frame lies directly inside the black one.
                const Rect inner = {int16_t(top + 1), int16_t(left + 1), int16_t(bottom - 1), int16_t(right - 1)};
                FrameBox(painter, inner, 1, 1, kSolidRows, kThreeDGrey, kWhite);
                FrameBox(painter, r, 1, 1, kSolidRows, kBlack, kWhite);
            }
            break;
        case -2:   // sunken field
            // The order of the steps settles the corners: the white bottom and right lines come
            // after the black ones and take the bottom left and top right pixels from them. The
            // dark grey then goes one pixel inside those white edges. The threeD flag has no
            // effect on this style.
            PaintBox(painter, left, top, right, bottom, kSolidRows, kWhite, kWhite);
            SolidLine(painter, left, top, right - 1, top, kBlack);
            SolidLine(painter, left, top, left, bottom - 1, kBlack);
            SolidLine(painter, left, bottom - 1, right - 1, bottom - 1, kWhite);
            SolidLine(painter, right - 1, top, right - 1, bottom - 1, kWhite);
            SolidLine(painter, left + 1, bottom - 2, right - 2, bottom - 2, kSunkenShadow);
            SolidLine(painter, right - 2, top + 1, right - 2, bottom - 2, kSunkenShadow);
            break;
        case -3:   // sunken
            // The light bottom and right edges are drawn last, so they own the two corners they
            // share with the black edges.
            SolidLine(painter, left, top, right - 1, top, kBlack);
            SolidLine(painter, left, top, left, bottom - 1, kBlack);
            SolidLine(painter, left, bottom - 1, right - 1, bottom - 1, threeD ? kWhite : kThreeDGrey);
            SolidLine(painter, right - 1, top, right - 1, bottom - 1, threeD ? kWhite : kThreeDGrey);
            break;
        // Every negative width below -3 ends up here as well. Black is drawn last and takes the
        // shared corners, the reverse of the sunken case.
        default:   // raised
            SolidLine(painter, left, top, right - 1, top, threeD ? kWhite : kThreeDGrey);
            SolidLine(painter, left, top, left, bottom - 1, threeD ? kWhite : kThreeDGrey);
            SolidLine(painter, left, bottom - 1, right - 1, bottom - 1, kBlack);
            SolidLine(painter, right - 1, top, right - 1, bottom - 1, kBlack);
            break;
        }
        ResetFormPen(painter);
        return;
    }
    // The outline goes over the edge of the fill. A pen with zero width or height draws no
    // outline, because FrameBox returns at once for it.
    FillShapeArea(painter, shape, kFormShapeRect);
    if (Frames(shape))
        FrameBox(painter, r, shape.penWidth, shape.penHeight, shape.framePattern, Resolve(shape.foreColor, false),
            Resolve(shape.backColor, true));
    ResetFormPen(painter);
}

void DrawRoundRectObject(VPainter& painter, const VFormShapeRecord& shape)
{
    FillShapeArea(painter, shape, kFormShapeRoundRect);
    // The pen test is needed because PrepareCurvedPen raises any size to at least 1; without it a
    // pen of 0 would still draw a one-pixel outline.
    if (Frames(shape) && shape.penWidth > 0 && shape.penHeight > 0) {
        const Rect& r = shape.rect;
        PrepareCurvedPen(painter, shape);
        painter.FrameRoundRect(
            VRoundRect(r.left, r.top, Width(r), Height(r), kRoundRectFrameCorner, kRoundRectFrameCorner));
    }
    ResetFormPen(painter);
}

void DrawOvalObject(VPainter& painter, const VFormShapeRecord& shape)
{
    FillShapeArea(painter, shape, kFormShapeOval);
    if (Frames(shape) && shape.penWidth > 0 && shape.penHeight > 0) {
        const Rect& r = shape.rect;
        PrepareCurvedPen(painter, shape);
        painter.FrameOvalXYWH(r.left, r.top, Width(r), Height(r));
    }
    ResetFormPen(painter);
}

// The plain form of DrawObjectLineWith, solid black on white. Neither resets the painter
// afterwards, so the fill colours and pattern they set remain for the caller to clear.
void DrawObjectLine(VPainter& painter, const Rect& rect, int16_t penWidth, int16_t penHeight, uint8_t direction)
{
    DrawObjectLineWith(painter, rect, penWidth, penHeight, direction, kSolidRows, 0x000000, 0xFFFFFF);
}

void DrawObjectLineWith(VPainter& painter, const Rect& rect, int16_t w, int16_t h, uint8_t direction,
    const uint8_t rows[8], uint32_t fore, uint32_t back)
{
    // The pen stays inside the rectangle: its far corner is one pen short
    // of the rectangle's right and bottom edges, whichever way the line runs.
    int32_t x0 = rect.left;
    int32_t x1 = int32_t(rect.right) - w;
    int32_t y0 = rect.top;
    int32_t y1 = int32_t(rect.bottom) - h;
    // Bits 2 and 4 swap the horizontal and the vertical ends, and bit 1 joins the opposite
    // corners. An even number of set bits gives the line from top left to bottom right, an odd
    // number the one from bottom left to top right. In a 10 by 10 rectangle at the origin with a
    // pen of 1, code 0 runs (0, 0) to (9, 9) and code 1 runs (0, 9) to (9, 0).
    if ((direction & 0x02) != 0)
        std::swap(x0, x1);
    if ((direction & 0x04) != 0)
        std::swap(y0, y1);
    if ((direction & 0x01) != 0)
        PenLine(painter, x0, y1, x1, y0, w, h, rows, fore, back);
    else
        PenLine(painter, x0, y0, x1, y1, w, h, rows, fore, back);
}

void DrawLineObject(VPainter& painter, const VFormShapeRecord& shape)
{
    const Rect& r = shape.rect;
    if (shape.penWidth < 0) {
        // A line's rectangle may be stored with its ends in either order, so they are sorted
        // before the groove is drawn.
        const int32_t left = std::min(r.left, r.right);
        const int32_t right = std::max(r.left, r.right);
        const int32_t top = std::min(r.top, r.bottom);
        const int32_t bottom = std::max(r.top, r.bottom);
        // The groove is a black line with a white one beside it, below when horizontal and to the
        // right when vertical. Only equal top and bottom count as horizontal; any other rectangle
        // gives a vertical groove at its left edge.
        if (r.top == r.bottom) {
            SolidLine(painter, left, top, right - 1, top, kBlack);
            SolidLine(painter, left, top + 1, right - 1, top + 1, kWhite);
        } else {
            SolidLine(painter, left, top, left, bottom - 1, kBlack);
            SolidLine(painter, left + 1, top, left + 1, bottom - 1, kWhite);
        }
        ResetFormPen(painter);
        return;
    }
    // For a line, the record's fill field carries the direction bits that DrawObjectLineWith
    // reads, not a fill choice.
    if (Frames(shape))
        DrawObjectLineWith(painter, r, shape.penWidth, shape.penHeight, shape.fill, shape.framePattern,
            Resolve(shape.foreColor, false), Resolve(shape.backColor, true));
    ResetFormPen(painter);
}

void DrawLineGridObject(VPainter& painter, const VFormShapeRecord& shape)
{
    const Rect& r = shape.rect;
    FillShapeArea(painter, shape, kFormShapeRect);
    const uint32_t fore = Resolve(shape.foreColor, false);
    const uint32_t back = Resolve(shape.backColor, true);
    // Unlike the other shapes, a grid raises its pen to at least one pixel, so its lines appear
    // even for a stored width of 0 or less.
    const int32_t w = std::max<int16_t>(1, shape.penWidth);
    const int32_t h = std::max<int16_t>(1, shape.penHeight);
    FrameBox(painter, r, w, h, shape.framePattern, fore, back);
    int32_t x = r.left;
    for (int32_t i = 1; i < shape.columns; ++i) {
        // Each column takes an equal share of what is still left, which spreads the rounding
        // remainder instead of leaving it all to the last column. For a width of 101 and 3 columns
        // the steps are 101 / 3 = 33 and 68 / 2 = 34, leaving 34. A count of 0 or 1 draws no inner
        // line.
        x += (r.right - x) / (shape.columns - i + 1);
        // PenLine adds the pen's height to the far end, so stopping at bottom - h makes the line
        // finish exactly at the rectangle's bottom.
        PenLine(painter, x, r.top, x, r.bottom - h, w, h, shape.framePattern, fore, back);
    }
    // Rows are drawn for every grid, wherever it stands (the origin's
    // column of a form gets them too).
    int32_t y = r.top;
    for (int32_t i = 1; i < shape.rows; ++i) {
        y += (r.bottom - y) / (shape.rows - i + 1);
        PenLine(painter, r.left, y, r.right - w, y, w, h, shape.framePattern, fore, back);
    }
    ResetFormPen(painter);
}

// --- text ---

int16_t MapStoredJustification(uint8_t stored)
{
    if (stored == 0 || stored == 10)
        return kJustifyLeft;
    return int16_t(int16_t(stored) - 10);
}

// The offset of a line from the left of its box. Left text starts one pixel in. In a box of 100 a
// line of 31 starts at 69 when right-aligned and at 34 when centred; a line wider than the box
// gives a negative offset in both cases. An unknown code keeps the previous line's offset, so
// callers feed the last result back in.
int32_t JustifiedLineOffset(int16_t justification, int32_t lineWidth, int32_t boxWidth, int32_t previous)
{
    switch (justification) {
    case kJustifyLeft:
    case kJustifyDefault:
        return 1;
    case kJustifyRight:
        return boxWidth - lineWidth;
    case kJustifyCentre:
        return (boxWidth - lineWidth) >> 1;
    default:
        return previous;
    }
}

namespace {

// Widths are cut down to whole pixels, and a count of 0 or less measures as 0 without asking the
// painter. The result depends on the font, size and style now set, so these must be chosen before
// measuring.
int32_t MeasureBytes(VPainter& painter, const char* text, int32_t count)
{
    return count > 0 ? int32_t(painter.MeasureText(text, count, 0, 1.0)) : 0;
}

// The bytes of text[0 .. length) that fit the width, cut at a word end
// when one fits (else at least one byte).
int32_t CountBytesFittingWidth(VPainter& painter, const char* text, int32_t length, int32_t width)
{
    int32_t fit = 0;
    int32_t lastWordEnd = 0;
    // Measures ever longer prefixes from the start and stops at the first that is too wide. A word
    // end is a byte followed by a space, or the end of the text, so the space itself stays out of
    // the count. If "ab c" is the most of "ab cd" that fits, the result is 2.
    for (int32_t i = 1; i <= length; ++i) {
        if (MeasureBytes(painter, text, i) > width)
            break;
        fit = i;
        if (i == length || text[i] == ' ')
            lastWordEnd = i;
    }
    // Also covers a length of 0, which gives 0: an empty paragraph takes no bytes, and callers
    // step over its line end themselves.
    if (fit == length)
        return fit;
    if (lastWordEnd > 0)
        return lastWordEnd;
    // At least one byte is taken even when none fits. The wrapping loops advance by this count and
    // would otherwise never end in a very narrow box.
    return std::max<int32_t>(fit, 1);
}

// The vertical position is the baseline, not the top of the text, so callers add the font's ascent
// first.
void DrawTextAt(VPainter& painter, const char* text, int32_t count, int32_t x, int32_t baseline)
{
    if (count <= 0)
        return;
    painter.MovePenTo(x, baseline, true);
    painter.DrawChars(text, count, 0, 1.0);
}

} // namespace

// Lays the text out as lines without drawing it. The line height is the result, and the widest
// line and total height go through the two pointers, which must not be null. With no text or no
// positive width limit both are 0, yet the line height is still given.
int16_t MeasureWrappedText(VPainter& painter, const char* text, int16_t length, int16_t* widest,
    int16_t* totalHeight, int16_t widthLimit)
{
    const int32_t leading = std::max<int32_t>(0, painter.GetFontLeading());
    // The extra pixel and the leading held at 0 or above match DrawWrappedText; a change to the
    // formula in only one place would make measured heights disagree with drawn text.
    const int32_t lineHeight = painter.GetFontAscent() + painter.GetFontDescent() + leading + 1;
    int32_t wide = 0;
    int32_t total = 0;
    if (widthLimit > 0 && text != nullptr && length > 0) {
        int32_t position = 0;
        while (position < length) {
            total += lineHeight;
            int32_t end = position;
            while (end < length && text[end] != '\r')
                ++end;
            const int32_t fit =
                end > position ? CountBytesFittingWidth(painter, text + position, end - position, widthLimit) : 0;
            // One pixel is added to the text's width, as much as JustifiedLineOffset indents
            // left-aligned text.
            wide = std::max(wide, MeasureBytes(painter, text + position, fit) + 1);
            position += fit;
            // A carriage return ends a line, and one at the very end adds no further line: "a\rb"
            // counts two lines and "a\r" one. An empty line between two returns counts in full.
            if (position < length && text[position] == '\r') {
                ++position;
                if (position >= length)
                    break;
            } else {
                // A line cut at a word end: the next starts after the
                // blanks, as the drawing has it.
                while (position < length && text[position] == ' ')
                    ++position;
            }
        }
    }
    *widest = int16_t(std::min<int32_t>(wide, 32767));
    *totalHeight = int16_t(std::min<int32_t>(total, 32767));
    return int16_t(lineHeight);
}

// Gives the text back with a carriage return at each place where a line ends. Line feeds and pairs
// of carriage return and line feed also become one carriage return, and blanks after a cut are
// dropped. If "ab" fits and "ab c" does not, "ab cd" becomes "ab\rcd". Without a positive width
// limit the text comes back unchanged, its line feeds included.
std::string BreakTextAtWidth(VPainter& painter, const char* text, int32_t length, int32_t widthLimit)
{
    std::string lines;
    if (text == nullptr || length <= 0)
        return lines;
    if (widthLimit <= 0)
        return std::string(text, size_t(length));
    int32_t position = 0;
    while (position < length) {
        int32_t end = position;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            ++end;
        const int32_t fit =
            end > position ? CountBytesFittingWidth(painter, text + position, end - position, widthLimit) : 0;
        lines.append(text + position, size_t(fit));
        position += fit;
        if (position < length && (text[position] == '\r' || text[position] == '\n')) {
            ++position;
            if (position < length && text[position - 1] == '\r' && text[position] == '\n')
                ++position;
        } else {
            // A line cut at a word end: the next starts after the blanks.
            while (position < length && text[position] == ' ')
                ++position;
        }
        // A return is added when more text follows, or when the text itself ended in a line break,
        // which is thereby kept: "ab\r\n" gives "ab\r". Text that ends in an ordinary character
        // gets none.
        if (position < length || (position == length && (text[length - 1] == '\r' || text[length - 1] == '\n')))
            lines.push_back('\r');
    }
    return lines;
}

int16_t MeasureWrappedPString(VPainter& painter, const unsigned char* text, int16_t* widest, int16_t* totalHeight,
    int16_t widthLimit)
{
    // The first byte of a Pascal string is its length, so the text starts one byte later. A null
    // string is measured as empty.
    return MeasureWrappedText(painter, text != nullptr ? reinterpret_cast<const char*>(text + 1) : nullptr,
        text != nullptr ? int16_t(text[0]) : int16_t(0), widest, totalHeight, widthLimit);
}

void DrawWrappedText(VPainter& painter, const char* text, int32_t length, const Rect& rect, int16_t justification)
{
    if (text == nullptr || length <= 0)
        return;
    const int32_t ascent = painter.GetFontAscent();
    const int32_t descent = painter.GetFontDescent();
    const int32_t leading = std::max<int32_t>(0, painter.GetFontLeading());
    const int32_t lineHeight = ascent + descent + leading + 1;
    const int32_t boxWidth = Width(rect);
    int32_t x = 0;
    // Text wraps only in a box taller than one and a half lines; a lower box gets a single line.
    // With a line height of 15 the bound is 22, so a height of 23 wraps and 22 does not.
    if (lineHeight * 3 / 2 < Height(rect)) {
        // Paragraphs end at carriage returns; each is cut into runs that
        // fit at word ends; trailing spaces of a run count only when the
        // text is left-aligned.
        int32_t position = 0;
        int32_t line = 0;
        while (position < length) {
            // A line is still drawn when it starts above the bottom edge, so the last one may
            // reach below the rectangle. Nothing here clips it.
            if (int32_t(rect.top) - leading + line * lineHeight >= rect.bottom)
                break;
            int32_t paragraphEnd = position;
            while (paragraphEnd < length && text[paragraphEnd] != '\r' && text[paragraphEnd] != '\n')
                ++paragraphEnd;
            // One pixel is kept back because left-aligned text starts at offset 1; a full line
            // then ends at the box's right edge.
            int32_t run = CountBytesFittingWidth(painter, text + position, paragraphEnd - position, boxWidth - 1);
            int32_t shown = run;
            // When several blanks stand at a cut, the run may end in some of them, and they would
            // push right-aligned or centred text to the left. Only the count to show shrinks. The
            // last run of the text keeps its blanks.
            if (justification != kJustifyLeft && justification != kJustifyDefault && position + run < length)
                while (shown > 0 && text[position + shown - 1] == ' ')
                    --shown;
            x = JustifiedLineOffset(justification, MeasureBytes(painter, text + position, shown), boxWidth, x);
            DrawTextAt(painter, text + position, shown, rect.left + x, rect.top + ascent + line * lineHeight);
            ++line;
            // Advances by the whole run and not by what was shown, so trimmed blanks are used up
            // and do not return on the next line.
            position += run;
            if (position < length && (text[position] == '\r' || text[position] == '\n')) {
                ++position;
                if (position < length && text[position - 1] == '\r' && text[position] == '\n')
                    ++position;
            } else {
                // After a cut in mid-paragraph, blanks and control bytes are skipped so that the
                // next line starts with a word, but a carriage return stops the skip. The cast
                // matters: accented Mac Roman bytes lie above 127 and, as signed characters, would
                // compare below '!' and be lost.
                while (position < length && uint8_t(text[position]) < '!' && text[position] != '\r')
                    ++position;
            }
        }
        return;
    }
    int32_t count = 0;
    while (count < length && count < kSingleLineLimit && text[count] != '\r')
        ++count;
    int32_t width = MeasureBytes(painter, text, count);
    // A single line that is too wide is cut at the last byte that fits, even inside a word, and
    // keeps at least one byte. Measuring again gives the justification the width of what is really
    // drawn.
    if (width > boxWidth) {
        int32_t fit = 1;
        for (int32_t i = 1; i <= count; ++i) {
            if (MeasureBytes(painter, text, i) > boxWidth)
                break;
            fit = i;
        }
        count = fit;
        width = MeasureBytes(painter, text, count);
    }
    x = JustifiedLineOffset(justification, width, boxWidth, x);
    DrawTextAt(painter, text, count, rect.left + x, rect.top + ascent);
}

// Sets the font before anything else, because DrawWrappedText measures with whatever font the
// painter holds. The background is painted before the text and the text drawn in transparent mode,
// so the fill shows between the letters.
void DrawStaticTextObject(VPainter& painter, const VFormTextRecord& text)
{
    const Rect& r = text.rect;
    if (text.fontName != nullptr && text.fontName[0] != 0) {
        VStr<255> name;
        name.FromMacPString(text.fontName);
        painter.SetFontName(name);
    } else {
        painter.UseStandardFont(0);
    }
    // A stored size of 0 or less means 12.
    painter.SetFontSize(text.fontSize > 0 ? text.fontSize : 12, false);
    painter.SetFontStyle(text.face);
    SetFormTextColor(painter, text.foreColor);
    painter.SetTextMode(kTextTransparent);
    if (text.fill != 0) {
        const uint32_t fore = Resolve(text.foreColor, false);
        const uint32_t back = Resolve(text.backColor, true);
        const bool allOnes = text.fillPattern[0] == 0xFF && text.fillPattern[1] == 0xFF && text.fillPattern[2] == 0xFF
            && text.fillPattern[3] == 0xFF;
        // A solid pattern is painted in the background colour. Set bits normally take the
        // foreground colour, which is also the text's, so the letters would vanish in it. Only the
        // first four pattern bytes are looked at.
        if (allOnes)
            PaintBox(painter, r.left, r.top, r.right, r.bottom, kSolidRows, back, back);
        else
            PaintBox(painter, r.left, r.top, r.right, r.bottom, text.fillPattern, fore, back);
    }
    DrawWrappedText(painter, text.text, text.length, r, MapStoredJustification(text.storedJustification));
    // Text mode and style are put back by hand because ResetFormPen leaves them alone. The font,
    // its size and the text colour stay as set here.
    painter.SetTextMode(kTextOpaque);
    painter.SetFontStyle(0);
    ResetFormPen(painter);
}

// --- pictures ---

void DrawPictureTiled(VPainter& painter, const uint8_t* picture, int32_t length, const Rect& rect)
{
    int32_t pw = 0;
    int32_t ph = 0;
    // The size test also guards the loops below, which step by the picture's width and height and
    // would not advance with 0.
    if (!QuickDrawPictureSize(picture, length, &pw, &ph) || pw <= 0 || ph <= 0)
        return;
    // Tiles start at the top left and keep their full size, so the last ones can pass the right
    // and bottom edges: a 40-wide picture in a width of 100 starts at 0, 40 and 80 and reaches
    // 120. The caller has to set a clip if that must not show.
    for (int32_t y = rect.top; y < rect.bottom; y += ph)
        for (int32_t x = rect.left; x < rect.right; x += pw)
            PlayQuickDrawPicture(painter, picture, length,
                Rect{int16_t(y), int16_t(x), int16_t(y + ph), int16_t(x + pw)});
}

void DrawStaticPictureObject(VPainter& painter, const VFormPictureRecord& picture)
{
    const Rect& r = picture.rect;
    if (Width(r) <= 0 || Height(r) <= 0)
        return;
    VShape clip(r.left, r.top, Width(r), Height(r));
    VPainterClipSaver saver(painter);
    // Centred and tiled pictures can reach outside the rectangle and count on this clip. It is
    // intersected with the clip already in force, so drawing does not spread beyond that either.
    painter.ClipToRect(clip, /*intersect=*/true);
    if (!picture.transparent)
        PaintBox(painter, r.left, r.top, r.right, r.bottom, kSolidRows, kWhite, kWhite);
    int32_t pw = 0;
    int32_t ph = 0;
    if (QuickDrawPictureSize(picture.picture, picture.length, &pw, &ph) && pw > 0 && ph > 0) {
        // Mode 1 centres the picture at its own size, mode 2 tiles it, and every other mode
        // stretches it to the rectangle. A picture larger than the rectangle overhangs evenly when
        // centred: 140 in a width of 100 starts 20 pixels left of the edge, and the clip cuts it.
        if (picture.displayMode == 1) {
            const int32_t left = r.left + (Width(r) - pw) / 2;
            const int32_t top = r.top + (Height(r) - ph) / 2;
            PlayQuickDrawPicture(painter, picture.picture, picture.length,
                Rect{int16_t(top), int16_t(left), int16_t(top + ph), int16_t(left + pw)});
        } else if (picture.displayMode == 2) {
            DrawPictureTiled(painter, picture.picture, picture.length, r);
        } else {
            PlayQuickDrawPicture(painter, picture.picture, picture.length, r);
        }
    } else {
        // With no usable picture, a dotted frame and a cross stand in for it. Half of 9 is 4, so
        // each arm runs from 4 pixels before the corner to 4 after it, 9 in all, and the clip
        // removes the part outside.
        const int32_t half = kPlaceholderCross / 2;
        PaintBox(painter, r.left - half, r.top, r.left + half + 1, r.top + 1, kGrayRows, kBlack, kWhite);
        PaintBox(painter, r.left, r.top - half, r.left + 1, r.top + half + 1, kGrayRows, kBlack, kWhite);
        FrameBox(painter, r, 1, 1, kGrayRows, kBlack, kWhite);
    }
    ResetFormPen(painter);
}

// True means only that there were enough bytes to read a frame. The width and height may still be
// zero or negative, so callers test them as well. Both results are set to 0 before anything can
// fail.
bool QuickDrawPictureSize(const uint8_t* picture, int32_t length, int32_t* width, int32_t* height)
{
    *width = 0;
    *height = 0;
    if (picture == nullptr || length < kMinQuickDrawPicture)
        return false;
    // The frame follows the first two bytes as top, left, bottom, right, in machine byte order. It
    // is copied out because the picture bytes need not be aligned for 16-bit reads. A frame of 0,
    // 0, 48, 64 is 64 wide and 48 high.
    int16_t frame[4] = {};
    std::memcpy(frame, picture + 2, sizeof frame);
    *width = int32_t(frame[3]) - frame[1];
    *height = int32_t(frame[2]) - frame[0];
    return true;
}

void PlayQuickDrawPicture(VPainter& painter, const uint8_t* picture, int32_t length, const Rect& place)
{
    NativeDCRef dc = painter.GetDC();
    if (dc == nullptr || picture == nullptr || length < kMinQuickDrawPicture || TbEmptyRect(place))
        return;
    // The picture is played straight into the device context, past the painter's own drawing
    // calls, so the corners have to be mapped to device coordinates here.
    const NativeRegionRect destination = {painter.MapX(place.left), painter.MapY(place.top), painter.MapX(place.right),
        painter.MapY(place.bottom)};
    // A picture that does not play whole shows what played.
    (void)PlayPicture(picture, uint32_t(length), /*machineOrderHeader=*/true, dc, destination);
}

// --- tests on stored rectangles ---

bool ObjectIntersectsRect(const Rect& rect, const Rect& object, uint8_t type)
{
    Rect o = object;
    // A line may be perfectly flat or stored with its ends reversed. A flat side is widened to one
    // pixel and reversed ends are swapped on a copy, since the emptiness test below would
    // otherwise reject such lines. Other types are taken as stored and, when empty or reversed,
    // meet nothing.
    if (type == kFormShapeLine) {
        if (o.left == o.right)
            o.right = int16_t(o.right + 1);
        if (o.top == o.bottom)
            o.bottom = int16_t(o.bottom + 1);
        if (o.left > o.right)
            std::swap(o.left, o.right);
        if (o.top > o.bottom)
            std::swap(o.top, o.bottom);
    }
    if (o.right <= o.left || o.bottom <= o.top)
        return false;
    // Right and bottom edges are exclusive, so touching does not count: an object whose right is
    // 10 does not meet a rectangle whose left is 10.
    return o.left < rect.right && rect.left < o.right && o.top < rect.bottom && rect.top < o.bottom;
}

// --- the on/off pair ---

namespace {

constexpr int32_t kToggleSide = 12;
constexpr int32_t kToggleInset = 4;
constexpr int32_t kToggleText = 20;
// This offset and the next are counted from the rectangle's left with the first label's width
// added, so the second half moves right as that label grows.
constexpr int32_t kSecondCircle = 49;
constexpr int32_t kSecondText = 65;
// Two bits in eight are set in each row, so a quarter of the pixels are dark; this marks the mixed
// state.
constexpr uint8_t kLightGrayRows[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};

void ToggleText(VPainter& painter, const char* text, int32_t count, int32_t x, int32_t middle)
{
    const int32_t ascent = painter.GetFontAscent();
    const int32_t descent = painter.GetFontDescent();
    painter.SetTextRGB(0, 0, 0);
    painter.SetTextMode(kTextTransparent);
    // Centres the text's height on the middle line and then goes down to the baseline. With ascent
    // 10, descent 4 and middle 50, the baseline is 50 - 7 + 10 = 53.
    DrawTextAt(painter, text, count, x, middle - (ascent + descent) / 2 + ascent);
    painter.SetTextMode(kTextOpaque);
}

void Circle(VPainter& painter, int32_t left, int32_t top, bool chosen, bool mixed)
{
    // The solid pattern must be set again each time, because a mixed circle drawn just before
    // leaves the light grey rows in the fill.
    painter.SetFillPattern(kPatternSolid);
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.FillOvalXYWH(left, top, kToggleSide, kToggleSide);
    painter.SetLineRGB(0, 0, 0);
    painter.SetLinePattern(kPatternSolid);
    painter.SetLineSize(1);
    painter.FrameOvalXYWH(left, top, kToggleSide, kToggleSide);
    // Chosen takes precedence over mixed. The dot is inset by 3 and so 6 across, while the grey of
    // the mixed state fills 10 across, just inside the outline.
    if (chosen) {
        painter.SetFillRGB(0, 0, 0);
        painter.FillOvalXYWH(left + 3, top + 3, kToggleSide - 6, kToggleSide - 6);
    } else if (mixed) {
        painter.SetFillRGB(0, 0, 0);
        painter.SetBackRGB(0xFF, 0xFF, 0xFF);
        painter.SetFillPatternBits(kLightGrayRows);
        painter.FillOvalXYWH(left + 1, top + 1, kToggleSide - 2, kToggleSide - 2);
    }
}

} // namespace

// State 1 is on, 0 is off and -1 is mixed. A label without a semicolon gives one control, a circle
// or a box as round says. A label with one gives two circles, each with its own text, and round is
// not consulted.
void DrawOnOffPair(VPainter& painter, const Rect& rect, int32_t state, const char* label, int32_t length, bool round)
{
    const int32_t middle = rect.top + (int32_t(rect.bottom) - rect.top) / 2;
    int32_t semicolon = -1;
    for (int32_t i = 0; label != nullptr && i < length; ++i)
        if (label[i] == ';') {
            semicolon = i;
            break;
        }
    if (semicolon < 0) {
        const int32_t left = rect.left + kToggleInset;
        const int32_t top = middle - kToggleSide / 2;
        if (round) {
            Circle(painter, left, top, state == 1, state == -1);
        } else {
            if (state == -1)
                PaintBox(painter, left, top, left + kToggleSide, top + kToggleSide, kLightGrayRows, kBlack, kWhite);
            else
                PaintBox(painter, left, top, left + kToggleSide, top + kToggleSide, kSolidRows, kWhite, kWhite);
            // Two diagonals from corner to corner make the cross. The box's frame is drawn after
            // them, so it covers their ends.
            if (state == 1) {
                PenLine(painter, left, top, left + kToggleSide - 1, top + kToggleSide - 1, 1, 1, kSolidRows, kBlack,
                    kWhite);
                PenLine(painter, left, top + kToggleSide - 1, left + kToggleSide - 1, top, 1, 1, kSolidRows, kBlack,
                    kWhite);
            }
            FrameBox(painter, Rect{int16_t(top), int16_t(left), int16_t(top + kToggleSide), int16_t(left + kToggleSide)},
                1, 1, kSolidRows, kBlack, kWhite);
        }
        ToggleText(painter, label, length, rect.left + kToggleText, middle);
    } else {
        // The first label's width moves the second circle and its text: at 30 pixels they start 79
        // and 95 from the rectangle's left.
        const int32_t firstWidth = MeasureBytes(painter, label, semicolon);
        const int32_t top = middle - kToggleSide / 2;
        Circle(painter, rect.left + kToggleInset, top, state == 1, state == -1);
        ToggleText(painter, label, semicolon, rect.left + kToggleText, middle);
        // The second circle stands for off, so it is filled at state 0. In the mixed state both
        // circles are grey.
        Circle(painter, rect.left + kSecondCircle + firstWidth, top, state == 0, state == -1);
        // The semicolon itself is not drawn: in "Yes;No" it is at index 3, and 6 - 3 - 1 = 2 bytes
        // follow it.
        ToggleText(painter, label + semicolon + 1, length - semicolon - 1, rect.left + kSecondText + firstWidth,
            middle);
    }
    ResetFormPen(painter);
}

namespace {

// A piece of a format text read as a real: sign, digits, one decimal point
// (a comma counts as one); anything else ends it; empty is 0.
double GraphPieceToReal(const unsigned char* s, int32_t from, int32_t to)
{
    char buffer[64];
    int32_t n = 0;
    // At most 63 characters are kept, leaving room for the closing zero. Blanks are skipped even
    // between digits, so "1 2" reads as 12.
    for (int32_t i = from; i < to && n < 63; ++i) {
        const unsigned char c = s[i];
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == ',')
            buffer[n++] = c == ',' ? '.' : char(c);
        else if (c != ' ')
            break;
    }
    buffer[n] = 0;
    double value = 0;
    // The scan takes the longest number at the start: "1.2.3" gives 1.2 and "5-3" gives 5. A lone
    // sign does not convert and counts as 0.
    if (n > 0 && std::sscanf(buffer, "%lf", &value) != 1)
        value = 0;
    if (!std::isfinite(value))
        value = 0;
    return value;
}

} // namespace

// Splits a Pascal string at the separator: four reals, one integer, then the remaining text. With
// ';' as separator, "0;100;5;;3;abc" gives 0, 100, 5, 0, 3 and the rest "abc". Any output pointer
// may be null, and its piece is then skipped over without moving the others.
void ParseGraphFormat(const unsigned char* format, unsigned char separator, const VGraphFormat& out)
{
    double* const reals[4] = {out.minimum, out.maximum, out.third, out.fourth};
    // All outputs are cleared first, so pieces that the format lacks, or an empty format, read as
    // 0 and an empty rest.
    for (double* place : reals)
        if (place != nullptr)
            *place = 0;
    if (out.integer != nullptr)
        *out.integer = 0;
    if (out.rest != nullptr)
        out.rest[0] = 0;
    if (format == nullptr || format[0] == 0)
        return;
    // One past the last text byte, since the text starts at index 1 after the length byte.
    const int32_t end = format[0] + 1;
    int32_t position = 1;
    for (int32_t piece = 0; piece < 5 && position < end; ++piece) {
        int32_t stop = position;
        while (stop < end && format[stop] != separator)
            ++stop;
        const double v = GraphPieceToReal(format, position, stop);
        if (piece < 4) {
            if (reals[piece] != nullptr)
                *reals[piece] = v;
        } else if (out.integer != nullptr)
            *out.integer = int16_t(std::clamp(v, -32768.0, 32767.0));
        position = stop + 1;
    }
    if (position < end && out.rest != nullptr) {
        // Everything after the fifth separator goes to the rest, further separators included, cut
        // to the limit. The caller's buffer needs the limit plus one byte for the length.
        const int32_t length = std::clamp<int32_t>(end - position, 0, std::clamp<int32_t>(out.restLimit, 0, 255));
        out.rest[0] = uint8_t(length);
        std::memcpy(out.rest + 1, format + position, size_t(length));
    }
}

void ReserveGraphLabelSpace(Rect* rect, int16_t options, int32_t labelWidth, int32_t lineHeight)
{
    if ((options & (kGraphTicks | kGraphLabels)) == 0)
        return;
    const bool otherSide = (options & kGraphLabelsOtherSide) != 0;
    // The longer side carries the scale, and a square counts as horizontal. The labels' side loses
    // a full label plus 5, while the two ends give up room for the half label that sticks out
    // there. A 200 by 40 rectangle with labels 30 wide and 12 high loses 17 at the bottom and 20
    // at both left and right.
    if (Height(*rect) <= Width(*rect)) {
        if (otherSide)
            rect->top = int16_t(rect->top + lineHeight + 5);
        else
            rect->bottom = int16_t(rect->bottom - lineHeight - 5);
        rect->left = int16_t(rect->left + labelWidth / 2 + 5);
        rect->right = int16_t(rect->right - labelWidth / 2 - 5);
    } else {
        if (otherSide)
            rect->left = int16_t(rect->left + labelWidth + 5);
        else
            rect->right = int16_t(rect->right - labelWidth - 5);
        rect->top = int16_t(rect->top + lineHeight / 2);
        rect->bottom = int16_t(rect->bottom - lineHeight / 2);
    }
}

void ReserveGraphLabelSpace(VPainter& painter, Rect* rect, int16_t options, const unsigned char* label)
{
    // The literal is in two parts because a hex escape takes every hex digit that follows it;
    // joined up, the nines would become part of the length byte.
    static const unsigned char kWidest[] = "\x05" "99999";
    // Without a label to measure, five nines stand in as the sample width.
    const unsigned char* sample = label != nullptr && label[0] != 0 ? label : kWidest;
    const int32_t leading = std::max<int32_t>(0, painter.GetFontLeading());
    ReserveGraphLabelSpace(rect, options,
        MeasureBytes(painter, reinterpret_cast<const char*>(sample + 1), sample[0]),
        painter.GetFontAscent() + painter.GetFontDescent() + leading);
}

// Converts a Pascal string in place, to the native character set or back to Mac Roman. The text's
// buffer must hold maximum + 1 bytes, since the result may be longer than the source; the maximum
// itself is held to 255, the most a length byte can express.
void ConvertPStringCharSet(bool toNative, int32_t maximum, unsigned char* text)
{
    if (text == nullptr)
        return;
    const int32_t limit = std::clamp<int32_t>(maximum, 0, 255);
    // The result is built apart from the source, so writing it cannot overwrite bytes that are
    // still to be read.
    uint8_t converted[255];
    const int32_t length = toNative ? TbTextMacToNative(text + 1, text[0], converted, limit)
                                    : TbTextNativeToMac(text + 1, text[0], converted, limit);
    // The reported length is held between 0 and the limit before it is stored, so the copy below
    // stays within both the local buffer and the caller's maximum.
    text[0] = uint8_t(std::clamp<int32_t>(length, 0, limit));
    std::memcpy(text + 1, converted, text[0]);
}

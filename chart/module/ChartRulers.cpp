/*
 * Draws the rulers along an area's page from its zoom and ruler zero, and keeps a dotted mark of
 * the mouse on them. The document length of an inch becomes a pixel step, the step a list of
 * ticks, and DrawRuler paints these inside the ruler's rectangle. The mark's place is one shared
 * record, so a single area at a time has marks: UpdateRulerMarks and ClearRulerMarks change the
 * record first and repaint after, because DrawRuler reads it while painting. A hidden ruler has an
 * empty rectangle, which the drawing skips.
 */
#include "chart/module/ChartRulers.h"

#include "chart/objects/ChartCreation.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartGrid.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/objects/ChartGeometry.h"

#include <cstdio>

namespace plotwell {

namespace {

// One inch, in eighths.
constexpr int32_t kUnitPoints = 72;
constexpr int32_t kUnitParts = 8;
constexpr int32_t kUncrowdedPoints = 24;
constexpr int16_t kLabelDrop = 8;
constexpr int16_t kLabelSize = 9;
constexpr int16_t kFirstTick = 8;
constexpr int16_t kSecondTick = 5;
constexpr int16_t kDeepTick = 2;
constexpr int32_t kSmallestSpacing = 3;
constexpr uint32_t kRulerColor = 0xFFFFFFu;

int16_t TickLength(int level)
{
    return level == 0 ? kFirstTick : level == 1 ? kSecondTick : kDeepTick;
}

// Halves the step, then each half, while parts stays even, one level deeper each time. A step of
// 72 pixels in 8 parts gets a tick of 8 at 36, ticks of 5 at 18 and 54, and ticks of 2 at 9, 27,
// 45 and 63. A step of 20 stops after 10, 5 and 15, as half of 5 is under 3 pixels. The ticks are
// not added in order of position.
void Subdivide(int32_t from, int32_t to, int32_t parts, int level, std::vector<RulerTick>* ticks)
{
    if (parts < 2)
        return;
    if (parts % 2 == 0) {
        if ((to - from) / 2 < kSmallestSpacing)
            return;
        const int32_t middle = from + (to - from) / 2;
        ticks->push_back({ middle, TickLength(level), 0 });
        Subdivide(from, middle, parts / 2, level + 1, ticks);
        Subdivide(middle, to, parts / 2, level + 1, ticks);
        return;
    }
    if ((to - from) / parts < kSmallestSpacing)
        return;
    // Multiplying before dividing keeps the rounding from adding up: 11 pixels in 3 parts give
    // ticks at 3 and 7, not 3 and 6.
    for (int32_t i = 1; i < parts; ++i)
        ticks->push_back({ from + (to - from) * i / parts, kDeepTick, 0 });
}

Rect BaseOf(const ChartArea& area)
{
    return AreaRulersBase(area);
}

bool RulersShown(const ChartArea& area)
{
    return AreaShownPart(area, kShownHorizontalRuler) || AreaShownPart(area, kShownVerticalRuler);
}

struct RulerScale {
    int32_t pixelStep;
    int32_t unitsPerStep;
    Point zero;   // where the rulers count 0, in the port
};

RulerScale ScaleOf(const ChartArea& area)
{
    int32_t docStep = kUnitPoints * kDocUnitsPerPoint;
    int32_t pixelStep = DocLengthToPixels(area, docStep);
    RulerStep(&docStep, &pixelStep, DocLengthToPixels(area, kUncrowdedPoints * kDocUnitsPerPoint));
    // Doubling leaves the step a whole number of inches, so this division is exact and gives the
    // units between two labels: 1, 2, 4 and so on.
    return { pixelStep, docStep / (kUnitPoints * kDocUnitsPerPoint), DocPointToPort(area, AreaRulerZero(area)) };
}

unsigned char LabelText(int32_t value, unsigned char* text)
{
    char digits[16];
    // The longest 32-bit number has 11 characters with its sign, so it fits the 16 bytes here and
    // in DrawRuler. The text gets no ending zero; the returned count is its length.
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    for (int i = 0; i < n; ++i)
        text[i] = static_cast<unsigned char>(digits[i]);
    return static_cast<unsigned char>(n);
}

// Prepares the ruler: black one-pixel pen, the labels' text, the ruler
// erased to white.
void BeginRuler(const Rect& ruler)
{
    ChartFill paper = FullShadeFill();
    paper.color = kRulerColor << 8;
    FillRectWithSpec(ruler, paper);
    ChartPen pen;
    pen.fill = FullShadeFill();
    pen.width = 0;
    (void)SetPenFromSpec(pen);   // a one-pixel black pen
    SetPenSize(1);
    ChartTextStyle style;
    style.size = kLabelSize;
    ApplyTextStyle(style);
}

void Line(int16_t h1, int16_t v1, int16_t h2, int16_t v2)
{
    MoveToCentred(h1, v1);
    LineToCentred(h2, v2);
}

// The mouse's marks of the area that tracks it (one drag at a time).
struct RulerMarks {
    const ChartArea* area = nullptr;
    int32_t h = -1;
    int32_t v = -1;
};
// The area is compared by address and never read through; null means that no area has marks.
RulerMarks sMarks;

// A dotted line across the ruler: every other pixel.
void DrawHorizontalMark(const Rect& ruler, int32_t h)
{
    if (h <= ruler.left || h >= ruler.right - 1)
        return;
    for (int16_t y = ruler.top; y < ruler.bottom - 1; y = int16_t(y + 2))
        Line(int16_t(h), y, int16_t(h), y);
}

void DrawVerticalMark(const Rect& ruler, int32_t v)
{
    if (v <= ruler.top || v >= ruler.bottom - 1)
        return;
    for (int16_t x = ruler.left; x < ruler.right - 1; x = int16_t(x + 2))
        Line(x, int16_t(v), x, int16_t(v));
}

} // namespace

void RulerStep(int32_t* docStep, int32_t* pixelStep, int32_t minimum)
{
    // Zero doubled is still zero, so the loop below would not end for a step of no pixels.
    if (*pixelStep <= 0)
        return;
    // A step of 10 pixels against a minimum of 24 becomes 20 and then 40, and the document step
    // grows four times with it. The upper limit keeps the doubled pixels within 32 bits.
    while (*pixelStep < minimum && *pixelStep < (1 << 29)) {
        *pixelStep *= 2;
        *docStep *= 2;
    }
}

std::vector<RulerTick> RulerTicks(int32_t origin, int32_t pixelStep, int32_t unitsPerStep, int32_t parts,
    int32_t start, int32_t end)
{
    std::vector<RulerTick> ticks;
    if (pixelStep <= 0 || end <= start)
        return ticks;
    // The labelled position at or before start.
    int32_t k = (start - origin) / pixelStep;
    // Division rounds towards zero, which is one step late when start lies before the origin. With
    // origin 100, a step of 72 and start 0, k is first -1, whose line at 28 is past the start; k
    // becomes -2 and the first line lies at -44.
    if (origin + k * pixelStep > start)
        --k;
    for (int32_t at = origin + k * pixelStep; at <= end; at += pixelStep, ++k) {
        ticks.push_back({ at, 0, k * unitsPerStep });
        Subdivide(at, at + pixelStep, parts, 0, &ticks);
    }
    return ticks;
}

Rect HorizontalRulerRect(const ChartArea& area)
{
    if (!AreaShownPart(area, kShownHorizontalRuler))
        return {};
    const Rect b = BaseOf(area);
    return { b.top, int16_t(b.left + kVerticalRulerWidth - 1), int16_t(b.top + kHorizontalRulerHeight), b.right };
}

Rect VerticalRulerRect(const ChartArea& area)
{
    if (!AreaShownPart(area, kShownVerticalRuler))
        return {};
    const Rect b = BaseOf(area);
    return { int16_t(b.top + kHorizontalRulerHeight - 1), b.left, b.bottom, int16_t(b.left + kVerticalRulerWidth) };
}

namespace {

// One ruler: its lines and ticks along it (across the horizontal ruler,
// down the vertical one), its labels, its two edges and the mouse's mark.
void DrawRuler(ChartArea& area, const Rect& ruler, bool horizontal)
{
    // DrawAreaRulers and UpdateRulerMarks pass the empty rectangle of a hidden ruler without
    // testing it, and count on this return.
    if (ruler.right <= ruler.left || ruler.bottom <= ruler.top)
        return;
    const ChartPenState pen = SavePenState();
    BeginRuler(ruler);
    const RulerScale scale = ScaleOf(area);
    void* clip = SaveChartClip();
    // The first step can begin before the ruler and the last one's ticks can run past its end, so
    // the clip has to cut them off.
    ClipChartTo(ruler);
    unsigned char text[16];
    const auto far = int16_t((horizontal ? ruler.bottom : ruler.right) - 1);
    for (const RulerTick& tick : RulerTicks(horizontal ? scale.zero.h : scale.zero.v, scale.pixelStep,
             scale.unitsPerStep, kUnitParts, horizontal ? ruler.left : ruler.top,
             horizontal ? ruler.right : ruler.bottom)) {
        const auto at = int16_t(tick.position);
        // A labelled line crosses the ruler, while a tick reaches back from the inner edge. With
        // the horizontal ruler's top at 0, far is 15 and a tick of 8 runs from 7 to 15.
        const auto near = tick.length == 0 ? (horizontal ? ruler.top : ruler.left) : int16_t(far - tick.length);
        if (horizontal)
            Line(at, near, at, far);
        else
            Line(near, at, far, at);
        if (tick.length == 0) {
            const unsigned char n = LabelText(tick.label, text);
            if (horizontal)
                DrawChartText(int16_t(at + 2), int16_t(ruler.top + kLabelDrop), text, n);
            else
                DrawChartText(int16_t(ruler.left + 1), int16_t(at - 1), text, n);
        }
    }
    RestoreChartClip(clip);
    // The horizontal ruler gets its bottom and left edges, the vertical one its top and right
    // edges: the sides towards the page and the corner.
    if (horizontal) {
        Line(ruler.left, far, int16_t(ruler.right - 1), far);
        Line(ruler.left, ruler.top, ruler.left, far);
    } else {
        Line(ruler.left, ruler.top, far, ruler.top);
        Line(far, ruler.top, far, int16_t(ruler.bottom - 1));
    }
    if (sMarks.area == &area) {
        if (horizontal)
            DrawHorizontalMark(ruler, sMarks.h);
        else
            DrawVerticalMark(ruler, sMarks.v);
    }
    RestorePenState(pen);
}

} // namespace

void DrawHorizontalRuler(ChartArea& area, const Rect& ruler)
{
    DrawRuler(area, ruler, true);
}

void DrawVerticalRuler(ChartArea& area, const Rect& ruler)
{
    DrawRuler(area, ruler, false);
}

// Given while either ruler shows, whereas DrawAreaRulers paints the corner only when both do.
Rect RulerCornerRect(const ChartArea& area)
{
    if (!RulersShown(area))
        return {};
    const Rect b = BaseOf(area);
    return { b.top, b.left, int16_t(b.top + kHorizontalRulerHeight), int16_t(b.left + kVerticalRulerWidth) };
}

void DrawAreaRulers(ChartArea& area)
{
    if (!RulersShown(area))
        return;
    DrawHorizontalRuler(area, HorizontalRulerRect(area));
    DrawVerticalRuler(area, VerticalRulerRect(area));
    if (AreaShownPart(area, kShownHorizontalRuler) && AreaShownPart(area, kShownVerticalRuler)) {
        // The corner where the rulers meet, inside the rulers' edges.
        const Rect c = RulerCornerRect(area);
        ChartFill paper = FullShadeFill();
        paper.color = kRulerColor << 8;
        FillRectWithSpec({ c.top, c.left, int16_t(c.bottom - 1), int16_t(c.right - 1) }, paper);
    }
}

void UpdateRulerMarks(ChartArea& area, Point where)
{
    if (!RulersShown(area))
        return;
    const bool moved = sMarks.area != &area || sMarks.h != where.h || sMarks.v != where.v;
    const bool horizontalMoved = sMarks.area != &area || sMarks.h != where.h;
    const bool verticalMoved = sMarks.area != &area || sMarks.v != where.v;
    // Stored before any painting, since DrawRuler takes the mark from here. An offscreen area, or
    // a canvas that is not drawing, keeps the new place without showing it.
    sMarks = { &area, where.h, where.v };
    if (!moved || area.kind == kAreaOffscreen)
        return;
    // Each ruler is drawn again with its mark only when its position moved.
    ChartCanvas canvas(&area, area.formRect);
    if (!canvas.Drawing())
        return;
    if (horizontalMoved)
        DrawHorizontalRuler(area, HorizontalRulerRect(area));
    if (verticalMoved)
        DrawVerticalRuler(area, VerticalRulerRect(area));
}

void ClearRulerMarks(ChartArea& area)
{
    if (sMarks.area != &area)
        return;
    // Emptied first, so that the repaint below erases the rulers and finds no mark to draw. A call
    // for an area that does not hold the marks leaves them alone.
    sMarks = {};
    if (RulersShown(area) && area.kind != kAreaOffscreen) {
        ChartCanvas canvas(&area, area.formRect);
        if (canvas.Drawing())
            DrawAreaRulers(area);
    }
}

} // namespace plotwell

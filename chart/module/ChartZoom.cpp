/*
 * Sets an area's zoom and moves its view, and draws the percentage box that shows the result. A
 * change through SetAreaZoom first stores the current origin under the old zoom, then goes to the
 * place stored for the new zoom or, lacking one, centres on a point; ScrollToPosition holds the
 * result inside the document bounds. Both zoom and origin live in area.viewport, so each step that
 * reads the old view has to run before the zoom is set. Places are kept in a resizable block, and
 * lookups compare zooms exactly, which is why the exact zoom is stored last.
 */
#include "chart/module/ChartZoom.h"

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartFixed.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartScrolling.h"
#include "chart/module/ChartToolBar.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plotwell {

namespace {

// Places in the area's document settings.
constexpr int32_t kZoomBoxShownAt = 101;
// Read as a flag: zero is off, anything else is on, and the setters write 1 or 0.
constexpr int32_t kZoomFitsAt = 103;

constexpr int16_t kZoomBoxWidth = 32;
constexpr int16_t kZoomTextSize = 9;
// The rim the fitted page keeps: 72 points.
constexpr int32_t kFitRim = 72 * kDocUnitsPerPoint;
constexpr uint32_t kBoxPaper = 0xFFFFFFu;

// Without a print record: the paper at -18, -18 to 774, 594 and the page at
// 0, 0 to 756, 576 (points; top, left, bottom, right).
constexpr int16_t kDefaultPaper[4] = { -18, -18, 774, 594 };
constexpr int16_t kDefaultPage[4] = { 0, 0, 756, 576 };
constexpr int32_t kPrintPageRectAt = 8;
// Each rectangle is four 16-bit numbers, 8 bytes, so the paper rectangle follows directly on the
// page rectangle at 8.
constexpr int32_t kPrintPaperRectAt = 16;
// A print record block smaller than this is ignored and the default rectangles are used.
constexpr int32_t kPrintRecordBytes = 120;

constexpr int32_t kCountBytes = 2;
constexpr int32_t kEntryBytes = 12;

// The entries start 2 bytes into the block, so they need not be aligned for 32-bit access; callers
// copy them with memcpy. The pointer holds only until the block is resized or moved, so take it
// again after any call that may allocate.
ViewPosition* Entries(Handle list)
{
    return reinterpret_cast<ViewPosition*>(*list + kCountBytes);
}

// The block must at least hold its count before the count may be read.
bool Usable(Handle list)
{
    return list != nullptr && *list != nullptr && TbGetHandleSize(list) >= kCountBytes;
}

// The port of the area current while its box or page is drawn.
class AreaPort {
public:
    // An own window comes before a host port. With neither, the current port stays, and the
    // destructor sets the same one again. Copying is forbidden because a second destructor would
    // restore the port twice.
    explicit AreaPort(const ChartArea& area)
        : fSaved(TbGetPort())
    {
        if (area.ownWindow != nullptr)
            TbSetPort(TbGetWindowPort(area.ownWindow));
        else if (area.hostWindowPort != nullptr)
            TbSetPort(area.hostWindowPort);
    }
    ~AreaPort() { TbSetPort(fSaved); }
    AreaPort(const AreaPort&) = delete;
    AreaPort& operator=(const AreaPort&) = delete;

private:
    GrafPtr fSaved;
};

void RedrawArea(ChartArea& area)
{
    const AreaPort port(area);
    DrawAreaPage(area);
}

// The box drawn again at once (it shows the exact zoom set last).
void DrawZoomBoxNow(ChartArea& area)
{
    if (!ZoomBoxShown(area) || (area.kind != kAreaEditable && area.kind != kAreaOwnWindow))
        return;
    // The port is declared before the canvas, so the canvas is torn down first, while the area's
    // port is still current.
    const AreaPort port(area);
    ChartCanvas canvas(&area, ZoomBoxRect(area));
    if (canvas.Drawing())
        DrawZoomBox(area);
}

// The view's width and height in document units at the current zoom.
void ViewSize(const ChartArea& area, int32_t* width, int32_t* height)
{
    const Rect content = ComputeContentRect(area);
    *width = std::abs(PixelLengthToDocLarge(area, content.right - content.left));
    *height = std::abs(PixelLengthToDocLarge(area, content.bottom - content.top));
}

// Sums of document coordinates are made in 64 bits and limited here, so that an extreme position
// stops at the end of the range rather than wrapping to the other side.
int32_t ClampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

bool ZoomBoxFlag(const ChartArea& area)
{
    return area.documentSettings[kZoomBoxShownAt] != 0;
}

void SetZoomBoxFlag(ChartArea& area, bool on)
{
    area.documentSettings[kZoomBoxShownAt] = on ? 1 : 0;
}

bool AreaZoomFits(const ChartArea& area)
{
    return area.documentSettings[kZoomFitsAt] != 0;
}

void SetAreaZoomFits(ChartArea& area, bool on)
{
    area.documentSettings[kZoomFitsAt] = on ? 1 : 0;
}

bool ZoomBoxShown(const ChartArea& area)
{
    return ZoomBoxFlag(area) && HorizontalBarShown(area);
}

Rect ZoomBoxRect(const ChartArea& area)
{
    // With a frame left of 10, a bottom of 200 and bars 16 wide, the box is top 185, left 9,
    // bottom 201, right 41.
    const Rect& f = area.frameRect;
    return { int16_t(f.bottom + 1 - area.scrollBarWidth), int16_t(f.left - 1), int16_t(f.bottom + 1),
        int16_t(f.left + kZoomBoxWidth - 1) };
}

void ZoomBoxText(int32_t zoom, unsigned char text[16])
{
    // Tenths of a percent, rounded.
    const int64_t tenths = (int64_t(zoom) * 1000 + (zoom >= 0 ? 0x8000 : -0x8000)) / 0x10000;
    // Zoom 0x2000 gives 8192 * 1000 / 65536 = 125 tenths, so whole is 12 and tenth is 5: "12.5".
    // The tenth is made positive because the sign belongs to the whole part; when that is 0 the
    // sign would be lost, so the format adds "-" itself.
    const int64_t whole = tenths / 10;
    const int64_t tenth = std::llabs(tenths % 10);
    char digits[24];
    int n = tenth != 0 ? std::snprintf(digits, sizeof digits, "%s%lld.%lld", tenths < 0 && whole == 0 ? "-" : "",
                             static_cast<long long>(whole), static_cast<long long>(tenth))
                       : std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(whole));
    // The buffer has 16 bytes and the first is the length, leaving 15 for characters.
    n = std::clamp(n, 0, 15);
    text[0] = static_cast<unsigned char>(n);
    std::memcpy(text + 1, digits, size_t(n));
}

void DrawZoomBox(ChartArea& area)
{
    if (!ZoomBoxShown(area))
        return;
    // Clip and pen are saved before anything is changed and restored at the end in reverse order;
    // a return added in between would leave the caller's drawing clipped to the box.
    void* clip = SaveChartClip();
    const ChartPenState pen = SavePenState();
    Rect z = ZoomBoxRect(area);
    ClipChartTo(z);
    ChartPen line;
    line.fill = FullShadeFill();
    line.width = 0;
    (void)SetPenFromSpec(line);   // a one-pixel black pen
    SetPenSize(1);
    MoveToCentred(z.left, z.top);
    LineToCentred(int16_t(z.right - 1), z.top);
    // One pixel is taken off each side before the erase, so the line just drawn along the top
    // survives. The 32-pixel box leaves 30 pixels for text.
    z = { int16_t(z.top + 1), int16_t(z.left + 1), int16_t(z.bottom - 1), int16_t(z.right - 1) };
    ClipChartTo(z);
    ChartFill paper = FullShadeFill();
    // Packed colours are 0xRRGGBB00, hence the shift by 8.
    paper.color = kBoxPaper << 8;
    FillRectWithSpec(z, paper);
    unsigned char text[16];
    ZoomBoxText(area.viewport.zoom, text);
    ChartTextStyle style;
    style.size = kZoomTextSize;
    ApplyTextStyle(style);
    const int16_t w = ChartTextWidth(text + 1, text[0]);
    const int16_t width = int16_t(z.right - z.left);
    // A text 20 pixels wide in the 30-pixel inside starts 5 pixels in. A wider one starts 1 pixel
    // in and the clip cuts its right end.
    const int16_t h = w > width ? int16_t(z.left + 1) : int16_t(z.left + ((width - w) >> 1));
    // With bars 16 wide the baseline lies (16 - 9) >> 1 = 3 pixels above the inner bottom edge.
    const int16_t baseline = int16_t(z.bottom - ((area.scrollBarWidth - kZoomTextSize) >> 1));
    DrawChartText(h, baseline, text + 1, text[0]);
    RestorePenState(pen);
    RestoreChartClip(clip);
}

ChartPageMargins AreaPrintMargins(const ChartArea& area)
{
    int16_t paper[4];
    int16_t page[4];
    std::memcpy(paper, kDefaultPaper, sizeof paper);
    std::memcpy(page, kDefaultPage, sizeof page);
    Handle record = area.printRecord;
    // The defaults are already in place, so an absent, emptied or short record simply leaves them.
    // With them the left margin is 0 - (-18) = 18 points.
    if (record != nullptr && *record != nullptr && TbGetHandleSize(record) >= kPrintRecordBytes) {
        std::memcpy(page, *record + kPrintPageRectAt, sizeof page);
        std::memcpy(paper, *record + kPrintPaperRectAt, sizeof paper);
    }
    // top, left, bottom, right
    return { int16_t(page[1] - paper[1]), int16_t(paper[3] - page[3] + paper[1]), int16_t(page[0] - paper[0]),
        int16_t(paper[2] - page[2] + paper[0]) };
}

void GetPageRect(const ChartArea& area, int32_t* top, int32_t* left, int32_t* bottom, int32_t* right)
{
    const DocRect bounds = GetDocumentBounds(area);
    int64_t t = bounds.top;
    int64_t l = bounds.left;
    int64_t b = bounds.bottom;
    int64_t r = bounds.right;
    const int64_t w = AreaPageWidth(area);
    const int64_t h = AreaPageHeight(area);
    // Width and height are tested separately, so a document may be centred one way and keep its
    // bounds the other. Subtracting the half from the whole keeps an odd size exact: a width of 5
    // gives -2 to 3.
    if (r - l < w) {
        l = -(w / 2);
        r = w - w / 2;
    }
    if (t - b < h) {
        t = h / 2;
        b = h / 2 - h;
    }
    const ChartPageMargins m = AreaPrintMargins(area);
    l -= int64_t(m.left) * kDocUnitsPerPoint;
    r += int64_t(m.right) * kDocUnitsPerPoint;
    // The y axis points up, so the top margin is added and the bottom one subtracted.
    t += int64_t(m.top) * kDocUnitsPerPoint;
    b -= int64_t(m.bottom) * kDocUnitsPerPoint;
    *top = ClampToInt32(t);
    *left = ClampToInt32(l);
    *bottom = ClampToInt32(b);
    *right = ClampToInt32(r);
}

void ScrollToPosition(ChartArea& area, bool redraw, bool centre, int32_t x, int32_t y)
{
    const DocRect d = GetDocumentBounds(area);
    int32_t vw = 0;
    int32_t vh = 0;
    ViewSize(area, &vw, &vh);
    int64_t h = d.left;
    // A document narrower than the view is set at its left edge whatever x says. Otherwise the
    // origin may go no further than right - vw: for bounds 0 to 1000, a view of 400 and x = 900
    // centred, 900 - 200 = 700 is held to 600.
    if (int64_t(d.right) - d.left >= vw) {
        h = centre ? int64_t(x) - vw / 2 : x;
        h = std::clamp<int64_t>(h, d.left, int64_t(d.right) - vw);
    }
    int64_t v = d.top;
    if (int64_t(d.top) - d.bottom >= vh) {
        // The origin is the view's top edge and y grows upwards, so centring adds half the height
        // and the lowest origin allowed is bottom + vh.
        v = centre ? int64_t(y) + vh / 2 : y;
        v = std::clamp<int64_t>(v, int64_t(d.bottom) + vh, d.top);
    }
    const ChartViewport& view = area.viewport;
    if (redraw) {
        ScrollAreaBy(area, ClampToInt32(h - view.docOriginX), ClampToInt32(v - view.docOriginY));
        RedrawArea(area);   // the rulers, bars and zoom box with the page
    } else {
        const int32_t dh = DocLengthToPixelsLarge(area, ClampToInt32(h - view.docOriginX));
        // The difference is reversed compared with dh because the port's v axis points down.
        const int32_t dv = DocLengthToPixelsLarge(area, ClampToInt32(int64_t(view.docOriginY) - v));
        ScrollByPixels(area, dh, dv);
    }
    UpdateScrollBars(area);
}

int32_t FitZoom(const ChartArea& area)
{
    const Rect content = ComputeContentRect(area);
    // Pixels times 1024 are the document units the content shows at 100 %, comparable with the
    // page's size.
    const int64_t cw = int64_t(std::max(0, content.right - content.left)) * kDocUnitsPerPoint;
    const int64_t ch = int64_t(std::max(0, content.bottom - content.top)) * kDocUnitsPerPoint;
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    GetPageRect(area, &top, &left, &bottom, &right);
    const int64_t pw = int64_t(right) - left + kFitRim;
    const int64_t ph = int64_t(top) - bottom + kFitRim;
    if (pw <= cw && ph <= ch)
        return kFullZoom;
    // A page of 628 points with the rim is 700; a content 350 pixels wide then gives 0x8000, 50 %.
    // The smaller of the two zooms is taken so that both directions fit.
    const int64_t byWidth = pw > 0 ? cw * 0x10000 / pw : kFullZoom;
    const int64_t byHeight = ph > 0 ? ch * 0x10000 / ph : kFullZoom;
    // A content of no pixels still has a zoom: the smallest there is.
    return int32_t(std::clamp<int64_t>(std::min(byWidth, byHeight), 1, kFullZoom));
}

void ZoomAt(ChartArea& area, bool centre, int32_t x, int32_t y, int32_t ratio, int32_t zoom)
{
    // Kept at 1 or more because it is the divisor below.
    const int32_t current = std::max(1, area.viewport.zoom);
    if (ratio == 0)
        ratio = FixDiv(zoom, current);
    else
        zoom = FixMul(ratio, current);
    if (zoom <= 0)
        return;   // no zoom to set
    // Full zoom is set directly, since other code tests for exactly kFullZoom and a multiplied
    // ratio may miss it.
    if (zoom == kFullZoom)
        SetZoom(area, zoom);
    else
        MultiplyZoom(area, ratio);
    ScrollToPosition(area, true, centre, x, y);
    // The ratio is rounded to 16 fraction bits: from 300 % to 50 % it is about 10923, and 10923 *
    // 3 = 32769 instead of 32768. Setting the zoom again stores the exact value that the place
    // lookup and the text tool's test compare with.
    SetZoom(area, zoom);
}

void ZoomToWithSaved(ChartArea& area, int32_t x, int32_t y, int32_t zoom)
{
    const int16_t saved = FindViewPosition(area.viewPositions, zoom);
    if (saved != 0) {
        const ViewPosition at = ViewPositionAt(area.viewPositions, saved);
        // The zoom goes first because ScrollToPosition measures the view at the current zoom. The
        // stored place is an origin, so it is not centred, and the point passed in is not used.
        SetZoom(area, zoom);
        ScrollToPosition(area, true, false, at.h, at.v);
        return;
    }
    ZoomAt(area, true, x, y, 0, zoom);
}

void SetAreaZoom(ChartArea& area, bool centre, int32_t x, int32_t y, int32_t zoom)
{
    if (zoom <= 0)
        return;
    if (zoom != kFullZoom && (area.objectInEdit != nullptr || area.currentTool == kTextTool)) {
        // Text is edited at 100 % only: the arrow is chosen.
        area.objectInEdit = nullptr;
        SetCurrentTool(area, kArrowTool);
    }
    // Must come before the zoom changes, as the place is filed under the zoom still in the
    // viewport. Asking for the current zoom therefore finds this very entry and keeps the view
    // where it is.
    RememberViewPosition(area);
    if (centre) {
        const Rect frame = ScrollFrameRect(area);
        const Point middle = { int16_t((frame.top + frame.bottom) >> 1), int16_t((frame.left + frame.right) >> 1) };
        // Converted while the old zoom still holds, so that the point now in the middle is the one
        // centred on afterwards.
        const DocPoint at = PortPointToDoc(area, middle);
        x = at.x;
        y = at.y;
    }
    // FitZoom answers 100 % for a page that already fits, so choosing 100 % there counts as
    // fitting too.
    const bool fits = zoom == FitZoom(area);
    // The document keeps whether the zoom fits; a fit done again keeps the
    // byte as it was stored.
    if (fits != AreaZoomFits(area)) {
        area.documentDirty = 1;
        area.saveToFieldPending = 1;
        SetAreaZoomFits(area, fits);
    }
    ZoomToWithSaved(area, x, y, zoom);
    FollowZoomWithTextTool(area);
    DrawZoomBoxNow(area);
}

void FollowZoomWithTextTool(ChartArea& area)
{
    // A restriction of the language keeps the tool out of use at any zoom.
    const bool restricted = area.menuMaskActive != 0 && (area.menuStates[0].allowed & (1u << kTextTool)) == 0;
    const bool enabled = area.viewport.zoom == kFullZoom && !restricted;
    // The tool is touched only when its state really changes.
    if ((area.toolEnabled[kTextTool] != 0) != enabled)
        SetToolDisabled(area, kTextTool, !enabled);
}

void ZoomToFit(ChartArea& area)
{
    SetAreaZoom(area, true, 0, 0, FitZoom(area));
}

void RestoreAreaView(ChartArea& area)
{
    // Cleared before the fit, or ZoomToFit could return to a place stored before the layout.
    ClearViewPositions(area);
    if (AreaZoomFits(area)) {
        ZoomToFit(area);
        return;
    }
    ScrollToPosition(area, true, false, area.viewport.docOriginX, area.viewport.docOriginY);
}

Handle NewViewPositionList(int16_t count)
{
    // A full list takes 2 + 2730 * 12 = 32762 bytes.
    if (count < 0 || count > kMostViewPositions)
        return nullptr;
    Handle list = ChartNewHandle(kCountBytes + int32_t(count) * kEntryBytes);
    if (list != nullptr)
        std::memcpy(*list, &count, sizeof count);
    return list;
}

OSErr SetViewPositionCount(Handle list, int16_t count)
{
    if (!Usable(list))
        return 0;
    if (count < 0 || count > kMostViewPositions)
        return kTbMemFullErr;
    ChartSetHandleSize(list, kCountBytes + int32_t(count) * kEntryBytes);
    const OSErr err = TbMemError();
    if (err != 0 || TbGetHandleSize(list) < kCountBytes + int32_t(count) * kEntryBytes)
        return err != 0 ? err : kTbMemFullErr;
    // The count is written only after the block has its new size, so a failed growth leaves the
    // old count and entries valid.
    std::memcpy(*list, &count, sizeof count);
    return 0;
}

int16_t ViewPositionCount(Handle list)
{
    if (!Usable(list))
        return 0;
    int16_t count = 0;
    std::memcpy(&count, *list, sizeof count);
    // A count the block cannot hold is none.
    if (count < 0 || kCountBytes + int32_t(count) * kEntryBytes > TbGetHandleSize(list))
        return 0;
    return count;
}

int16_t AppendViewPosition(Handle list, const ViewPosition& entry)
{
    if (!Usable(list))
        return 0;
    const int16_t count = ViewPositionCount(list);
    if (count + 1 > kMostViewPositions || SetViewPositionCount(list, int16_t(count + 1)) != 0)
        return 0;
    // Entries is called after the resize because growing may move the block. The old count is the
    // new entry's index from 0, and count + 1 its number from 1.
    std::memcpy(Entries(list) + count, &entry, sizeof entry);
    return int16_t(count + 1);
}

int16_t FindViewPosition(Handle list, int32_t zoom)
{
    const int16_t count = ViewPositionCount(list);
    for (int16_t i = 0; i < count; ++i) {
        ViewPosition entry;
        std::memcpy(&entry, Entries(list) + i, sizeof entry);
        if (entry.zoom == zoom)
            return int16_t(i + 1);
    }
    return 0;
}

ViewPosition ViewPositionAt(Handle list, int16_t number)
{
    // A number outside the list yields an entry of zeros.
    ViewPosition entry{};
    if (number >= 1 && number <= ViewPositionCount(list))
        std::memcpy(&entry, Entries(list) + (number - 1), sizeof entry);
    return entry;
}

void RememberViewPosition(ChartArea& area)
{
    // The list is made at first use. If that fails it stays null, the search finds nothing, the
    // append does nothing, and zooming goes on without remembered places.
    if (area.viewPositions == nullptr)
        area.viewPositions = NewViewPositionList(0);
    const ViewPosition here = { area.viewport.zoom, area.viewport.docOriginX, area.viewport.docOriginY };
    const int16_t found = FindViewPosition(area.viewPositions, here.zoom);
    if (found != 0) {
        std::memcpy(Entries(area.viewPositions) + (found - 1), &here, sizeof here);
        return;
    }
    (void)AppendViewPosition(area.viewPositions, here);   // a full list keeps no place
}

// The block itself is kept at its 2 count bytes for the next places.
void ClearViewPositions(ChartArea& area)
{
    (void)SetViewPositionCount(area.viewPositions, 0);   // shrinking a block does not fail
}

} // namespace plotwell

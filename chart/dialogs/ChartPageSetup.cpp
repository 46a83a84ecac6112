/*
 * Keeps an area's document size, page size and preferences, from dialogs and from commands. The
 * dialogs and the size command work in points and convert to document units before
 * SetDocumentSize, which recentres the bounds and moves the objects and the view along.
 * MaxDocumentSize sets the upper limit, which shrinks as the zoom grows, so callers ask for it
 * first. The page grid picture is the live preview of the preferences dialog. Changes mark the
 * document dirty and its saving to the field pending.
 */
#include "chart/dialogs/ChartPageSetup.h"

#include "chart/commands/ChartCommandSupport.h"
#include "chart/dialogs/ChartDialogCalls.h"
#include "chart/dialogs/ChartPrinting.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartZoom.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "framework/graphics/PictWriter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace plotwell {

namespace {

// The value 1 in 16.16 fixed point.
constexpr int64_t kFixedOne = 0x10000;

} // namespace

// Both sides get the same limit. It keeps a document scaled by the zoom, with 4.5 units to spare,
// within a signed 32-bit number.
void MaxDocumentSize(const ChartArea& area, int32_t* width, int32_t* height)
{
    // A zoom below 1 counts as 1, so zooming out does not raise the limit.
    const int64_t z = std::max<int64_t>(area.viewport.zoom, kFixedOne);
    // (2^31 - 1 - 4.5 z) / z, in 16.16.
    const int64_t room = int64_t(0x7FFFFFFF) - z * 9 / 2;
    // At zoom 2, z is 131072 and room 2146893823, which gives 1073446911 before the cap. The
    // product needs 64 bits. A zoom so large that no room is left gives 0.
    const int64_t largest = room > 0 ? room * kFixedOne / z : 0;
    *width = *height = int32_t(std::min<int64_t>(largest, kMostDocumentSide));
}

// Sizes are in document units, and callers hold them to the limit beforehand, as nothing is
// checked here. The vertical axis points up, so top is greater than bottom.
void SetDocumentSize(ChartArea& area, int32_t width, int32_t height)
{
    DocRect old = GetDocumentBounds(area);
    if (!HasDocumentBounds(area)) {
        // A document stored without bounds starts where the view does.
        old = { area.viewport.docOriginY, area.viewport.docOriginX, area.viewport.docOriginY,
            area.viewport.docOriginX };
    } else if (old.right - old.left == width && old.top - old.bottom == height) {
        // The same size leaves everything alone, the dirty flags included; callers that changed
        // something else must set those themselves.
        return;
    }
    DocRect bounds;
    // The new bounds are centred on 0. An odd side puts the extra unit on the right or at the
    // bottom: width 7 runs from -3 to 4.
    bounds.left = -(width / 2);
    bounds.right = bounds.left + width;
    bounds.top = height / 2;
    bounds.bottom = bounds.top - height;
    SetDocumentBounds(area, bounds);
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    // The difference is taken in 64 bits and then held to 32, so distant old bounds cannot
    // overflow.
    const auto change = [](int64_t to, int64_t from) {
        return int32_t(std::clamp<int64_t>(to - from, INT32_MIN, INT32_MAX));
    };
    // Objects keep their distance from the top left corner. Growing from 1000 to 1400 wide moves
    // left from -500 to -700, so they shift by -200; the same growth in height shifts them up by
    // 200.
    const int32_t dx = change(bounds.left, old.left);
    const int32_t dy = change(bounds.top, old.top);
    if (area.objects != nullptr)
        OffsetObjectList(area, dx, dy, area.objects);
    // The view follows the objects, held inside the new bounds.
    const int32_t x = std::clamp<int64_t>(int64_t(area.viewport.docOriginX) + dx, bounds.left, bounds.right);
    const int32_t y = std::clamp<int64_t>(int64_t(area.viewport.docOriginY) + dy, bounds.bottom, bounds.top);
    SetDocOrigin(area, x, y);
    ClearViewPositions(area);
    if (AreaZoomFits(area))
        ZoomToFit(area);   // the new page fitted to the content
}

// True means that the printer's dialog was confirmed, not that anything changed.
bool RunPageSetup(ChartArea& area)
{
    ChartPrinter& printer = CurrentChartPrinter();
    if (!printer.PageSetup())
        return false;
    const ChartPrintPage page = printer.Page();
    if (page.width <= 0 || page.height <= 0)
        return true;
    const int32_t width = page.width * kDocUnitsPerPoint;
    const int32_t height = page.height * kDocUnitsPerPoint;
    // An unchanged page ends here, which keeps a document size set by hand. A new page size makes
    // the document one page large.
    if (width == AreaPageWidth(area) && height == AreaPageHeight(area))
        return true;
    SetAreaPageSize(area, width, height);
    int32_t most = 0;
    int32_t mostHeight = 0;
    MaxDocumentSize(area, &most, &mostHeight);
    SetDocumentSize(area, std::min(width, most), std::min(height, mostHeight));
    // Set again because SetDocumentSize returns early when the document already has this size,
    // although the page has changed.
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    DrawAreaPage(area);
    return true;
}

int16_t CmdGetDocumentSize(ChartArea* area, int32_t*, void** args)
{
    // Answers width and height in points, as reals; the subtraction is done in 64 bits.
    const DocRect bounds = GetDocumentBounds(*area);
    PutReal(args, 1, double(int64_t(bounds.right) - bounds.left) / kDocUnitsPerPoint);
    PutReal(args, 2, double(int64_t(bounds.top) - bounds.bottom) / kDocUnitsPerPoint);
    return 0;
}

int16_t CmdSetDocumentSize(ChartArea* area, int32_t*, void** args)
{
    const double w = std::trunc(ArgReal(args, 1) * kDocUnitsPerPoint);
    const double h = std::trunc(ArgReal(args, 2) * kDocUnitsPerPoint);
    int32_t most = 0;
    int32_t mostHeight = 0;
    MaxDocumentSize(*area, &most, &mostHeight);
    // The sides are compared as reals before any cast, and this form of the test also turns away a
    // value that is not a number. A side out of range changes nothing and still answers 0, so a
    // caller learns of it only by reading the size back.
    if (!(w >= kLeastDocumentSide && w <= most && h >= kLeastDocumentSide && h <= mostHeight))
        return 0;
    SetDocumentSize(*area, int32_t(w), int32_t(h));
    return 0;
}

} // namespace plotwell

namespace plotwell {

namespace {

constexpr int16_t kTitlePreferences = 33;
constexpr int32_t kLeastSidePoints = 72;

// The chart types the preferences offer, in their pop-up's order.
constexpr int16_t kPreferenceTypes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 100, 101, 102, 103, 104, 105 };
// Paired by position with kPreferenceTypes, so an entry added or moved in one must be in the other
// too. Row 9, "3D column", is type 100.
const std::vector<std::string> kPreferenceTypeNames = { "Area", "Column", "Picture", "Line", "Markers", "Pie",
    "Polar", "XY", "3D column", "3D line", "3D area", "3D surface", "3D triangle", "3D spike" };

// Accepts the same codes as kPreferenceTypes holds; the two must change together.
bool IsChartTypeCode(int32_t type)
{
    return (type >= 1 && type <= 8) || (type >= 100 && type <= 105);
}

// A side typed in points, held to 72 points and the largest.
int32_t CorrectedSide(double points, int32_t mostPoints)
{
    // 72.8 gives 72, and 71.9 is cut to 71 and raised to 72. The negated test also sends a value
    // that is not a number to 72.
    const double whole = std::trunc(points);
    if (!(whole > kLeastSidePoints - 1))
        return kLeastSidePoints;
    return int32_t(std::min<double>(whole, mostPoints));
}

} // namespace

namespace {

// The preview us1 of ct_Preferences: its place in the dialog's window and
// size, and the page grid's inset in it.
constexpr int32_t kPagePreviewLeft = 372;
// The place must match the dialog's layout, because pageAt subtracts it from the mouse position to
// find the page pressed.
constexpr int32_t kPagePreviewTop = 36;
constexpr int32_t kPagePreviewWidth = 154;
constexpr int32_t kPagePreviewHeight = 164;
constexpr int32_t kPageGridInset = 4;

} // namespace

// The longer side of a page gets 9 pixels and the shorter 7; a square page gets 9 by 9. Drawing
// and mouse handling share this, so a press lands on the page that is drawn there.
void PageGridCellSize(int32_t pageWidth, int32_t pageHeight, int32_t* cellWidth, int32_t* cellHeight)
{
    *cellWidth = pageWidth > pageHeight ? 9 : pageWidth < pageHeight ? 7 : 9;
    *cellHeight = pageWidth > pageHeight ? 7 : pageWidth < pageHeight ? 9 : 9;
}

// Page and document sizes must be in the same unit, since just their ratio counts. Bad sizes or a
// drawing error give empty bytes.
std::vector<uint8_t> PageGridPicture(int32_t width, int32_t height, int32_t pageWidth, int32_t pageHeight,
    int32_t documentWidth, int32_t documentHeight)
{
    if (width <= 0 || height <= 0 || pageWidth <= 0 || pageHeight <= 0 || documentWidth < 0 || documentHeight < 0)
        return {};
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    PageGridCellSize(pageWidth, pageHeight, &cellWidth, &cellHeight);
    // Whole pages and a part of one for the rest (2 pixels at least).
    const auto side = [](int32_t document, int32_t page, int32_t cell, int32_t* whole) {
        *whole = document / page;
        const int32_t rest = document % page;
        // A document 1500 wide on pages of 600 with cells of 7 has 2 whole pages and a rest of
        // 300, which adds 300 * 7 / 600 = 3 pixels, 17 in all. A rest of 10 would come to 0 and is
        // drawn as 2.
        return *whole * cell + (rest > 0 ? std::max<int32_t>(2, int32_t(int64_t(rest) * cell / page)) : 0);
    };
    int32_t across = 0;
    int32_t down = 0;
    const int32_t right = kPageGridInset + side(documentWidth, pageWidth, cellWidth, &across);
    const int32_t bottom = kPageGridInset + side(documentHeight, pageHeight, cellHeight, &down);
    PictWriter writer(0, 0, width, height);
    // Cuts off a grid larger than the preview. From here each step runs only if no error came
    // before it.
    OSErr error = writer.ClipRect(0, 0, width, height);
    if (error == kTbNoErr)
        error = writer.ForeColour(32768, 32768, 32768);
    if (error == kTbNoErr)
        error = writer.Shape(kPictShapeRect, kPictVerbPaint, 0, 0, width, height);
    if (error == kTbNoErr)
        error = writer.ForeColour(65535, 65535, 65535);
    // A rectangle's right and bottom edges lie outside what is painted, so the added 1 makes the
    // frame's last pixels fall on right and bottom.
    if (error == kTbNoErr)
        error = writer.Shape(kPictShapeRect, kPictVerbPaint, kPageGridInset, kPageGridInset, right + 1, bottom + 1);
    if (error == kTbNoErr)
        error = writer.ForeColour(0, 0, 0);
    if (error == kTbNoErr)
        error = writer.Shape(kPictShapeRect, kPictVerbFrame, kPageGridInset, kPageGridInset, right + 1, bottom + 1);
    // Draws the borders between pages but not the outer edge, which the frame has drawn. Two whole
    // pages of 7 end at 18, so there is a line at 11 alone; with a part page up to 21, one at 18
    // follows.
    for (int32_t i = 1; error == kTbNoErr && i <= across && kPageGridInset + i * cellWidth < right; ++i)
        error = writer.Line(kPageGridInset + i * cellWidth, kPageGridInset, kPageGridInset + i * cellWidth, bottom);
    for (int32_t i = 1; error == kTbNoErr && i <= down && kPageGridInset + i * cellHeight < bottom; ++i)
        error = writer.Line(kPageGridInset, kPageGridInset + i * cellHeight, right, kPageGridInset + i * cellHeight);
    if (error != kTbNoErr || writer.FirstError() != kTbNoErr)
        return {};
    return writer.Finish();
}

// The area is written only after the confirm; until then the choices live in the dialog and in
// locals.
void RunPreferencesDialog(ChartArea& area)
{
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_Preferences", ModuleText(kDialogTitles, kTitlePreferences)))
        return;
    int32_t most = 0;
    int32_t mostHeight = 0;
    MaxDocumentSize(area, &most, &mostHeight);
    // Rounded down, so a side converted back to units stays within the limit.
    const int32_t mostPoints = most / kDocUnitsPerPoint;
    const DocRect bounds = GetDocumentBounds(area);
    // Parts of a point are dropped here, so a confirm sets whole points even if the sides were not
    // touched.
    const int32_t width = (bounds.right - bounds.left) / kDocUnitsPerPoint;
    const int32_t height = (bounds.top - bounds.bottom) / kDocUnitsPerPoint;
    dialog.DlgSetNumber("vAlert", area.changeAlert != 0 ? 1 : 0);
    dialog.DlgSetNumber("vWidth", width);
    dialog.DlgSetNumber("vHeight", height);
    dialog.SetLines("vList", kPreferenceTypeNames);
    // Stays 0 when the area's default type is not offered; the pop-up then has no choice, and a
    // confirm keeps that type.
    int32_t item = 0;
    for (size_t i = 0; i < std::size(kPreferenceTypes); ++i)
        if (kPreferenceTypes[i] == area.defaultChartType)
            item = int32_t(i) + 1;
    dialog.DlgSetNumber("vList", item);
    SetRadios(dialog, "vPrint", "VH", area.printDirection != 0 ? 'H' : 'V');
    char direction = area.printDirection != 0 ? 'H' : 'V';
    // Each side shows its corrected value once a pass ends.
    const auto correct = [&](const char* name, int32_t shown) {
        const int32_t side = CorrectedSide(dialog.EntryReal(name, shown), mostPoints);
        dialog.DlgSetNumber(name, side);
        return side;
    };
    // The preview: the document's pages as typed; a press on it makes the
    // document as many whole pages across and down as the page pressed.
    const int32_t pageWidth = std::max<int32_t>(1, AreaPageWidth(area) / kDocUnitsPerPoint);
    const int32_t pageHeight = std::max<int32_t>(1, AreaPageHeight(area) / kDocUnitsPerPoint);
    // Corrects the sides for the drawing without writing them into the entries, which would
    // disturb the user's typing.
    const auto preview = [&]() {
        const int32_t w = CorrectedSide(dialog.EntryReal("vWidth", width), mostPoints);
        const int32_t h = CorrectedSide(dialog.EntryReal("vHeight", height), mostPoints);
        dialog.SetPictureBytes("us1",
            PageGridPicture(kPagePreviewWidth, kPagePreviewHeight, pageWidth, pageHeight, w, h));
    };
    preview();
    dialog.SetEntryReaction([&](const std::string&) { preview(); });
    // The page under the mouse (h, v in the dialog's window) as pages
    // across and down; the grid shows them while the button is held, and
    // the sides take them.
    int32_t across = 0;
    int32_t down = 0;
    // Answers false when the mouse is left of or above the grid, or still on the same page, so the
    // picture is rebuilt only when the page changes.
    const auto pageAt = [&](int32_t h, int32_t v) {
        int32_t cellWidth = 0;
        int32_t cellHeight = 0;
        PageGridCellSize(pageWidth, pageHeight, &cellWidth, &cellHeight);
        h -= kPagePreviewLeft + kPageGridInset;
        v -= kPagePreviewTop + kPageGridInset;
        if (h < 0 || v < 0)
            return false;
        // With pages of 600 by 800 the cells are 7 by 9. A point 15 right and 10 down in the grid
        // is on the third page across and the second down, giving 1800 by 1600, each held to the
        // largest side.
        const int32_t a = std::min<int32_t>((h / cellWidth + 1) * pageWidth, mostPoints);
        const int32_t d = std::min<int32_t>((v / cellHeight + 1) * pageHeight, mostPoints);
        if (a == across && d == down)
            return false;
        across = a;
        down = d;
        dialog.SetPictureBytes("us1",
            PageGridPicture(kPagePreviewWidth, kPagePreviewHeight, pageWidth, pageHeight, across, down));
        dialog.DlgRedrawObject("us1");
        return true;
    };
    const auto pressPreview = [&]() {
        // Zero matches no page, so the first one pressed counts as a change. Zeros left after the
        // drag mean the mouse never touched the grid, and the sides stay as they are.
        across = 0;
        down = 0;
        (void)pageAt(dialog.PressH(), dialog.PressV());   // a press off the pages: the grid as it is
        dialog.FollowPress([&](int32_t h, int32_t v) { (void)pageAt(h, v); });   // likewise
        if (across == 0 || down == 0)
            return;
        dialog.DlgSetNumber("vWidth", across);
        dialog.DlgSetNumber("vHeight", down);
        dialog.DlgRedrawObject("vWidth");
        dialog.DlgRedrawObject("vHeight");
        // Drawn from the entries again, since these hold the sides to 72 points at least.
        preview();
        dialog.DlgRedrawObject("us1");
    };
    if (!RunUntilDone(dialog, { "vAlert" }, { "vPrint" }, [&](const std::string& hit) {
            if (hit == "us1") {
                pressPreview();
                return;
            }
            if (const char d = RadioHit(hit, "vPrint", "VH"); d != 0)
                SetRadios(dialog, "vPrint", "VH", direction = d);
            (void)correct("vWidth", width);   // shown now, taken on OK
            (void)correct("vHeight", height);   // as above
        }, { "us1" }))
        return;
    // Corrected once more, as an entry may have changed since the last pass.
    const int32_t newWidth = correct("vWidth", width);
    const int32_t newHeight = correct("vHeight", height);
    area.printDirection = direction == 'H' ? 1 : 0;
    area.changeAlert = dialog.DlgGetNumber("vAlert") != 0 ? 1 : 0;
    SetDocumentSize(area, newWidth * kDocUnitsPerPoint, newHeight * kDocUnitsPerPoint);
    const int32_t chosen = dialog.DlgGetNumber("vList");
    if (chosen >= 1 && chosen <= int32_t(std::size(kPreferenceTypes)))
        area.defaultChartType = kPreferenceTypes[chosen - 1];
    // Needed here because SetDocumentSize sets nothing when the size is the same, while the other
    // preferences may have changed.
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
}

// Uses the same argument positions as CmdSetPreferences, so values read here can be handed back
// there.
int16_t CmdGetPreferences(ChartArea* area, int32_t*, void** args)
{
    PutShort(args, 1, area->printDirection);
    PutShort(args, 2, area->changeAlert);
    PutShort(args, 3, area->defaultChartType);
    PutShort(args, 4, area->askToSave);
    return 0;
}

int16_t CmdSetPreferences(ChartArea* area, int32_t*, void** args)
{
    // Marked before the arguments are looked at, so a call that changes nothing still counts as a
    // change.
    area->documentDirty = 1;
    area->saveToFieldPending = 1;
    // A negative argument keeps the setting, 0 clears it and a positive one stores 1.
    const auto flag = [&](int index, uint8_t* field) {
        const int16_t value = ArgShort(args, index);
        if (value >= 0)
            *field = value > 0 ? 1 : 0;
    };
    flag(1, &area->printDirection);
    flag(2, &area->changeAlert);
    // A code that is no chart type, -1 among them, keeps the default type without an error.
    if (const int16_t type = ArgShort(args, 3); IsChartTypeCode(type))
        area->defaultChartType = type;
    flag(4, &area->askToSave);
    return 0;
}

} // namespace plotwell

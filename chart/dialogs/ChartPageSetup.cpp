#include "chart/dialogs/ChartPageSetup.h"

#include "chart/commands/ChartCommandSupport.h"
#include "chart/dialogs/ChartPrinting.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include <algorithm>
#include <cmath>

namespace plotwell {

namespace {

constexpr int64_t kFixedOne = 0x10000;

} // namespace

void MaxDocumentSize(const ChartArea& area, int32_t* width, int32_t* height)
{
    const int64_t z = std::max<int64_t>(area.viewport.zoom, kFixedOne);
    // (2^31 - 1 - 4.5 z) / z, in 16.16.
    const int64_t room = int64_t(0x7FFFFFFF) - z * 9 / 2;
    const int64_t largest = room > 0 ? room * kFixedOne / z : 0;
    *width = *height = int32_t(std::min<int64_t>(largest, kMostDocumentSide));
}

void SetDocumentSize(ChartArea& area, int32_t width, int32_t height)
{
    DocRect old = GetDocumentBounds(area);
    if (!HasDocumentBounds(area)) {
        // A document stored without bounds starts where the view does.
        old = { area.viewport.docOriginY, area.viewport.docOriginX, area.viewport.docOriginY,
            area.viewport.docOriginX };
    } else if (old.right - old.left == width && old.top - old.bottom == height) {
        return;
    }
    DocRect bounds;
    bounds.left = -(width / 2);
    bounds.right = bounds.left + width;
    bounds.top = height / 2;
    bounds.bottom = bounds.top - height;
    SetDocumentBounds(area, bounds);
    area.documentDirty = 1;
    area.saveToFieldPending = 1;
    const int32_t dx = bounds.left - old.left;
    const int32_t dy = bounds.top - old.top;
    if (area.objects != nullptr)
        OffsetObjectList(area, dx, dy, area.objects);
    // The view follows the objects, held inside the new bounds.
    const int32_t x = std::clamp<int64_t>(int64_t(area.viewport.docOriginX) + dx, bounds.left, bounds.right);
    const int32_t y = std::clamp<int64_t>(int64_t(area.viewport.docOriginY) + dy, bounds.bottom, bounds.top);
    SetDocOrigin(area, x, y);
}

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
    if (width == AreaPageWidth(area) && height == AreaPageHeight(area))
        return true;
    SetAreaPageSize(area, width, height);
    int32_t most = 0;
    int32_t mostHeight = 0;
    MaxDocumentSize(area, &most, &mostHeight);
    SetDocumentSize(area, std::min(width, most), std::min(height, mostHeight));
    area.documentDirty = 1;
    return true;
}

int16_t CmdGetDocumentSize(ChartArea* area, int32_t*, void** args)
{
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
    if (!(w >= kLeastDocumentSide && w <= most && h >= kLeastDocumentSide && h <= mostHeight))
        return 0;
    SetDocumentSize(*area, int32_t(w), int32_t(h));
    return 0;
}

} // namespace plotwell

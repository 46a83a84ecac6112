#include "chart/dialogs/ChartPrinting.h"

#include <algorithm>

namespace plotwell {

namespace {

constexpr int32_t kUnitsPerPoint = 1024;

// A quotient in 16.16, its fraction rounded up; at least one page.
int32_t PagesFor(int32_t page, int32_t document)
{
    if (page <= 0 || document <= 0)
        return 1;
    const int64_t quotient = (int64_t(document) << 16) / page;
    return int32_t(std::max<int64_t>(1, (quotient + 0xFFFF) >> 16));
}

} // namespace

void CountPages(int32_t pageWidth, int32_t documentWidth, int32_t pageHeight, int32_t documentHeight,
    int32_t* across, int32_t* down)
{
    *across = PagesFor(pageWidth, documentWidth);
    *down = PagesFor(pageHeight, documentHeight);
}

PageGrid MakePageGrid(uint8_t direction, int32_t pageWidth, int32_t pageHeight, const DocumentRect& document)
{
    PageGrid grid;
    grid.direction = direction;
    grid.pageWidth = pageWidth;
    grid.pageHeight = pageHeight;
    grid.document = document;
    CountPages(pageWidth, document.right - document.left, pageHeight, document.top - document.bottom, &grid.across,
        &grid.down);
    return grid;
}

void PrintPageRect(int32_t page, const PageGrid& grid, DocumentRect* rect, int32_t* marginLeft, int32_t* marginTop)
{
    const int32_t k = std::max(0, page - 1);
    int32_t row = 0;
    int32_t column = 0;
    if (grid.direction == kPrintPagesAcross) {
        row = k / std::max(1, grid.across);
        column = k % std::max(1, grid.across);
    } else {
        row = k % std::max(1, grid.down);
        column = k / std::max(1, grid.down);
    }
    const DocumentRect& document = grid.document;
    const int32_t width = document.right - document.left;
    const int32_t height = document.top - document.bottom;
    *marginLeft = 0;
    *marginTop = 0;
    // Neighbouring pages overlap by a point.
    if (grid.pageWidth < width) {
        rect->left = int32_t(int64_t(document.left) + int64_t(grid.pageWidth) * column - kUnitsPerPoint);
        rect->right = rect->left + grid.pageWidth;
    } else {
        rect->left = document.left;
        rect->right = document.right;
        *marginLeft = (grid.pageWidth - width) / 2 / kUnitsPerPoint;
    }
    if (grid.pageHeight < height) {
        rect->top = int32_t(int64_t(document.top) - int64_t(grid.pageHeight) * row + kUnitsPerPoint);
        rect->bottom = rect->top - grid.pageHeight;
    } else {
        rect->top = document.top;
        rect->bottom = document.bottom;
        *marginTop = (grid.pageHeight - height) / 2 / kUnitsPerPoint;
    }
}

void PrintPageRange(int32_t first, int32_t last, int32_t total, int32_t* from, int32_t* to)
{
    total = std::max(1, total);
    if (first == 0 && last == 0) {
        *from = 1;
        *to = total;
        return;
    }
    if (first == 0)
        first = 1;
    *from = std::clamp(first, 1, total);
    *to = std::clamp(last, 1, total);
}

int16_t RunPrintJob(const PrintJobPlan& plan, ChartPrintDevice& device, ChartPrintSource& source,
    PrintJobCount* count)
{
    PrintJobCount done;
    int32_t from = 1;
    int32_t to = 1;
    PrintPageRange(plan.firstPage, plan.lastPage, plan.grid.across * plan.grid.down, &from, &to);
    const int32_t step = from <= to ? 1 : -1;
    const int32_t copies = plan.spooled ? 1 : std::max(1, plan.copies);

    device.OpenDocument();
    ++done.documents;
    int16_t error = device.Error();
    int32_t inDocument = 0;

    int32_t passes = 1;
    if (plan.merge) {
        passes = std::max(0, source.MergeRecordCount());
        if (passes > 0)
            source.LoadFirstRecord();
    }
    for (int32_t pass = 1; pass <= passes && error == 0; ++pass) {
        source.BeginPass(pass, passes);
        for (int32_t copy = 0; copy < copies && error == 0; ++copy) {
            for (int32_t page = from; error == 0; page += step) {
                DocumentRect rect;
                int32_t marginLeft = 0;
                int32_t marginTop = 0;
                PrintPageRect(page, plan.grid, &rect, &marginLeft, &marginTop);
                if (source.PageHasObjects(rect)) {
                    if (inDocument == kPagesPerPrintDocument) {
                        device.CloseDocument(plan.spooled);
                        error = device.Error();
                        if (error != 0)
                            break;
                        device.OpenDocument();
                        ++done.documents;
                        inDocument = 0;
                        error = device.Error();
                        if (error != 0)
                            break;
                    }
                    device.OpenPage();
                    ++inDocument;
                    error = device.Error();
                    if (error == 0) {
                        source.DrawPage(rect, marginLeft, marginTop);
                        device.ClosePage();
                        ++done.pages;
                        error = device.Error();
                    }
                }
                if (page == to)
                    break;
            }
        }
        if (plan.merge && error == 0 && pass < passes)
            source.LoadNextRecord();
    }
    if (plan.merge)
        source.RestoreRecord();
    device.CloseDocument(plan.spooled && error == 0);
    if (error == 0)
        error = device.Error();
    if (count != nullptr)
        *count = done;
    if (error == kPrintCancelledByUser || error == -kPrintCancelledByUser)
        return kPrintCancelledError;
    return error;
}

} // namespace plotwell

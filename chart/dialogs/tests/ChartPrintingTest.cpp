// The page grid of an area's document and its print loop: pages counted
// rounded up, each page's rectangle in either direction with a point of
// overlap or centred, the page range of the print record, empty pages
// skipped, print documents of at most 128 pages, copies and merge passes,
// and the first error ending the job.
#include "chart/dialogs/ChartPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plotwell;

namespace {

constexpr int32_t kPoint = 1024;

// The steps the loop took, as letters: D a document opened, C closed (S
// with its spool printed), P a page, and the rectangles drawn.
class RecordingDevice : public ChartPrintDevice {
public:
    void OpenDocument() override { fSteps += 'D'; }
    void CloseDocument(bool printSpool) override { fSteps += printSpool ? 'S' : 'C'; }
    void OpenPage() override
    {
        fSteps += 'P';
        ++fPages;
    }
    // Reports the error from the page numbered fFailAt onward and keeps reporting it; a fFailAt of
    // 0 means no failure.
    int16_t Error() override { return fPages >= fFailAt && fFailAt > 0 ? fError : 0; }

    std::string fSteps;
    int32_t fPages = 0;
    int32_t fFailAt = 0;
    int16_t fError = 0;
};

// A document whose objects lie where the test says; records of a merge.
class Source : public ChartPrintSource {
public:
    // Strict comparisons, so an object that only meets the page's edge does not count as being on
    // it. Upward coordinates put the bottom below the top in value, hence the reversed vertical
    // test.
    bool PageHasObjects(const DocumentRect& rect) override
    {
        for (const DocumentRect& object : fObjects)
            if (object.left < rect.right && rect.left < object.right && object.bottom < rect.top
                && rect.bottom < object.top)
                return true;
        return false;
    }
    // Notes the record loaded at the time of drawing, which lets a test see the order of records
    // and copies; outside a merge it stays 0.
    void DrawPage(const DocumentRect& rect, int32_t marginLeft, int32_t marginTop) override
    {
        fDrawn.push_back(rect);
        fMargins.push_back({ marginLeft, marginTop });
        fRecords.push_back(fRecord);
    }
    void BeginPass(int32_t record, int32_t records) override { fPasses.push_back({ record, records }); }
    int32_t MergeRecordCount() override { return fCount; }
    void LoadFirstRecord() override { fRecord = 1; }
    void LoadNextRecord() override { ++fRecord; }
    void RestoreRecord() override { fRestored = true; }

    std::vector<DocumentRect> fObjects;
    std::vector<DocumentRect> fDrawn;
    std::vector<std::pair<int32_t, int32_t>> fMargins;
    std::vector<int32_t> fRecords;
    std::vector<std::pair<int32_t, int32_t>> fPasses;
    int32_t fCount = 0;
    int32_t fRecord = 0;
    bool fRestored = false;
};

// The right and bottom are derived from the left and top, so the rectangle keeps its exact size
// even when halving drops a unit.
DocumentRect Centred(int32_t width, int32_t height)
{
    DocumentRect rect;
    rect.left = -width / 2;
    rect.right = rect.left + width;
    rect.top = height / 2;
    rect.bottom = rect.top - height;
    return rect;
}

TEST(ChartPrintingTest, PagesAreCountedRoundedUp)
{
    // An exact fit needs no extra page, while one point over does: 501 on 500 gives 2, and 1000 on
    // 400, two and a half pages, gives 3.
    const struct {
        int32_t page, document, pages;
    } cases[] = { { 500 * kPoint, 400 * kPoint, 1 }, { 500 * kPoint, 500 * kPoint, 1 },
        { 500 * kPoint, 501 * kPoint, 2 }, { 400 * kPoint, 1000 * kPoint, 3 }, { 100 * kPoint, 3500 * kPoint, 35 } };
    for (const auto& c : cases) {
        int32_t across = 0;
        int32_t down = 0;
        CountPages(c.page, c.document, c.page, c.document, &across, &down);
        EXPECT_EQ(across, c.pages) << c.document;
        EXPECT_EQ(down, c.pages) << c.document;
    }
}

TEST(ChartPrintingTest, ADocumentSmallerThanThePageIsCentredOnOnePage)
{
    const PageGrid grid = MakePageGrid(kPrintPagesDown, 500 * kPoint, 700 * kPoint, Centred(300 * kPoint, 200 * kPoint));
    EXPECT_EQ(grid.across, 1);
    EXPECT_EQ(grid.down, 1);
    DocumentRect rect;
    int32_t left = -1;
    int32_t top = -1;
    // The rectangle is the document itself, without the one-point shift used on larger grids. The
    // margins share out the rest of the page: (500 - 300) / 2 = 100 and (700 - 200) / 2 = 250
    // points.
    PrintPageRect(1, grid, &rect, &left, &top);
    EXPECT_EQ(rect.left, -150 * kPoint);
    EXPECT_EQ(rect.right, 150 * kPoint);
    EXPECT_EQ(rect.top, 100 * kPoint);
    EXPECT_EQ(rect.bottom, -100 * kPoint);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(top, 250);
}

TEST(ChartPrintingTest, PagesOverlapByAPointInEitherDirection)
{
    // Two and a half pages across, two down.
    const DocumentRect document = Centred(1000 * kPoint, 800 * kPoint);
    for (const uint8_t direction : { kPrintPagesDown, kPrintPagesAcross }) {
        const PageGrid grid = MakePageGrid(direction, 400 * kPoint, 400 * kPoint, document);
        ASSERT_EQ(grid.across, 3);
        ASSERT_EQ(grid.down, 2);
        for (int32_t page = 1; page <= 6; ++page) {
            const int32_t k = page - 1;
            // Going across, the column changes fastest; going down, the row does. Page 2 is
            // therefore row 0, column 1 across, but row 1, column 0 down.
            const int32_t row = direction == kPrintPagesAcross ? k / 3 : k % 2;
            const int32_t column = direction == kPrintPagesAcross ? k % 3 : k / 2;
            DocumentRect rect;
            // Starts at -1 so that the 0 expected below must have been written by the call.
            int32_t left = -1;
            int32_t top = -1;
            PrintPageRect(page, grid, &rect, &left, &top);
            // Each rectangle is moved one point left and up but keeps the full page size. Measured
            // from the document's left edge, page 1 covers -1 to 399 points and the next column
            // begins at 399.
            EXPECT_EQ(rect.left, document.left + 400 * kPoint * column - kPoint) << page;
            EXPECT_EQ(rect.right - rect.left, 400 * kPoint);
            EXPECT_EQ(rect.top, document.top - 400 * kPoint * row + kPoint) << page;
            EXPECT_EQ(rect.top - rect.bottom, 400 * kPoint);
            EXPECT_EQ(left, 0);
            EXPECT_EQ(top, 0);
        }
    }
    // The third page across holds the remaining half page of the document.
    const PageGrid grid = MakePageGrid(kPrintPagesAcross, 400 * kPoint, 800 * kPoint, document);
    DocumentRect rect;
    int32_t left = 0;
    int32_t top = 0;
    PrintPageRect(3, grid, &rect, &left, &top);
    EXPECT_LT(rect.left, document.right);
    EXPECT_GE(rect.right, document.right);
    // The third column begins at 2 * 400 - 1 = 799 points, which leaves 201 of the document's
    // 1000.
    EXPECT_EQ(document.right - rect.left, 200 * kPoint + kPoint);
}

TEST(ChartPrintingTest, ThePrintRecordsRangeIsLimitedToThePages)
{
    // Only 0 for both ends means all pages; with a first page given, a last of 0 becomes 1. Each
    // end is limited to 1 to 6 by itself and the two are not swapped, so 5 to 2 stays reversed.
    const struct {
        int32_t first, last, total, from, to;
    } cases[] = { { 0, 0, 6, 1, 6 }, { 0, 4, 6, 1, 4 }, { 2, 3, 6, 2, 3 }, { 9, 12, 6, 6, 6 }, { 3, 0, 6, 3, 1 },
        { 5, 2, 6, 5, 2 }, { 1, 9999, 6, 1, 6 } };
    for (const auto& c : cases) {
        int32_t from = 0;
        int32_t to = 0;
        PrintPageRange(c.first, c.last, c.total, &from, &to);
        EXPECT_EQ(from, c.from) << c.first << " " << c.last;
        EXPECT_EQ(to, c.to) << c.first << " " << c.last;
    }
}

TEST(ChartPrintingTest, PagesNoObjectTouchesAreSkippedAndDoNotCount)
{
    // 14 pages across and 10 down, printed across first.
    const int32_t page = 100 * kPoint;
    const DocumentRect document = Centred(14 * page, 10 * page);
    PrintJobPlan plan;
    plan.grid = MakePageGrid(kPrintPagesAcross, page, page, document);
    ASSERT_EQ(plan.grid.across, 14);
    ASSERT_EQ(plan.grid.down, 10);
    Source source;
    // A small object in the middle of every page but those of the last
    // column: 10 empty pages, 130 printed.
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t column = 0; column < 13; ++column) {
            DocumentRect object;
            // Two points wide around the page's middle, well away from the edges, so the one-point
            // shift of the page rectangles cannot bring it onto a neighbouring page.
            object.left = document.left + column * page + page / 2 - kPoint;
            object.right = object.left + 2 * kPoint;
            object.top = document.top - row * page - page / 2 + kPoint;
            object.bottom = object.top - 2 * kPoint;
            source.fObjects.push_back(object);
        }
    RecordingDevice device;
    PrintJobCount count;
    EXPECT_EQ(RunPrintJob(plan, device, source, &count), 0);
    EXPECT_EQ(count.pages, 130);
    EXPECT_EQ(count.documents, 2);
    // The limit of 128 counts printed pages. If skipped ones counted, the first document would end
    // at grid page 128, nine full rows and two more, with only 9 * 13 + 2 = 119 pages.
    EXPECT_EQ(device.fSteps, "D" + std::string(128, 'P') + "CD" + std::string(2, 'P') + "C");
    plan.spooled = true;
    RecordingDevice spooler;
    EXPECT_EQ(RunPrintJob(plan, spooler, source, &count), 0);
    EXPECT_EQ(spooler.fSteps, "D" + std::string(128, 'P') + "SD" + std::string(2, 'P') + "S");
}

TEST(ChartPrintingTest, AMergePrintsTheRangeForEachRecordAndEachCopy)
{
    const int32_t page = 100 * kPoint;
    PrintJobPlan plan;
    plan.grid = MakePageGrid(kPrintPagesDown, page, page, Centred(2 * page, page));
    plan.copies = 2;
    plan.merge = true;
    Source source;
    source.fObjects.push_back(Centred(2 * page, page));
    source.fCount = 3;
    RecordingDevice device;
    PrintJobCount count;
    EXPECT_EQ(RunPrintJob(plan, device, source, &count), 0);
    // Three records, two copies and two pages. The copies are made inside each record's pass, so a
    // record's four pages come together and BeginPass is called three times, not six.
    EXPECT_EQ(count.pages, 3 * 2 * 2);
    EXPECT_EQ(source.fRecords, (std::vector<int32_t>{ 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3 }));
    EXPECT_EQ(source.fPasses, (std::vector<std::pair<int32_t, int32_t>>{ { 1, 3 }, { 2, 3 }, { 3, 3 } }));
    EXPECT_TRUE(source.fRestored);
    // Spooled, the copies are the spooler's; without records nothing prints.
    plan.spooled = true;
    Source spooledSource = source;
    spooledSource.fDrawn.clear();
    RecordingDevice spooler;
    EXPECT_EQ(RunPrintJob(plan, spooler, spooledSource, &count), 0);
    EXPECT_EQ(count.pages, 3 * 2);
    Source none;
    // Has objects on its pages, so it is the record count of 0 that keeps them from printing. The
    // document is still opened and closed, and closes with its spool because the plan is still
    // spooled.
    none.fObjects = source.fObjects;
    RecordingDevice idle;
    EXPECT_EQ(RunPrintJob(plan, idle, none, &count), 0);
    EXPECT_EQ(count.pages, 0);
    EXPECT_EQ(idle.fSteps, "DS");
}

TEST(ChartPrintingTest, TheFirstErrorEndsTheJobAndACancelIsTwenty)
{
    const int32_t page = 100 * kPoint;
    PrintJobPlan plan;
    plan.grid = MakePageGrid(kPrintPagesDown, page, page, Centred(3 * page, page));
    // Three pages in three copies would make nine; the expected steps stop at the second, so the
    // error ends the remaining copies as well as the pages.
    plan.copies = 3;
    Source source;
    source.fObjects.push_back(Centred(3 * page, page));
    const struct {
        // An ordinary error comes back unchanged, while 128 with either sign is answered as 20.
        int16_t error, answer;
    } cases[] = { { -36, -36 }, { 128, 20 }, { -128, 20 } };
    for (const auto& c : cases) {
        // A new device for each case, since its steps and page count accumulate.
        RecordingDevice device;
        device.fFailAt = 2;
        device.fError = c.error;
        EXPECT_EQ(RunPrintJob(plan, device, source), c.answer) << c.error;
        // The document is closed after the error too, exactly once, and no third page is opened.
        EXPECT_EQ(device.fSteps, "DPPC") << c.error;
    }
}

} // namespace

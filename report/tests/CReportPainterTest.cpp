// The report painter on a bitmap of one pixel a point: borders with their
// widths, colours and the two-point adjustment, the entries that draw
// nothing, backgrounds, and the column justification's alignments.
#include "report/CReportPainter.h"

#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Page {
    Page() : bitmap(NativeBitmapCreate(200, 100)), dc(NativeDCCreateForBitmap(bitmap))
    {
        NativeBitmapFill(bitmap, 0xFFFFFF);
    }
    ~Page()
    {
        NativeDCDelete(dc);
        NativeBitmapDelete(bitmap);
    }
    uint32_t At(int32_t x, int32_t y) const { return NativeDCGetPixel(dc, x, y) & 0xFFFFFF; }
    NativeBitmapRef bitmap;
    NativeDCRef dc;
};

CQR_BorderSet Only(int position, CQR_BorderEntry entry)
{
    CQR_BorderSet set;
    for (CQR_BorderEntry& e : set.entries)
        e = CQR_BorderEntry{kBorderStyleNone, 0};
    set.entries[position] = entry;
    return set;
}

} // namespace

TEST(CReportPainterTest, BordersDrawTheirEntriesWithTheirPens)
{
    struct Case {
        int position;           // left, top, inner horizontal, inner vertical, right, bottom
        uint8_t flags;
        CQR_BorderEntry entry;
        int32_t x, y;           // a pixel drawn
        int32_t offX, offY;     // a pixel left white
    };
    const Case cases[] = {
        {1, kBorderTop, {1, 0x0000FF}, 50, 10, 50, 11},
        {5, kBorderBottom, {3, 0x00FF00}, 50, 30, 50, 29},
        {0, kBorderLeft, {2, 0}, 10, 20, 11, 20},
        {4, kBorderRight, {1, 0}, 110, 20, 109, 20},
        // Two points: one point further in and two wide.
        {4, kBorderRight, {4, 0}, 109, 20, 111, 20},
        {5, kBorderBottom, {4, 0}, 50, 30, 50, 31},
        // Not selected by the flags, or a style that draws nothing.
        {1, kBorderBottom, {1, 0}, -1, -1, 50, 10},
        {1, kBorderTop, {255, 0}, -1, -1, 50, 10},
        {1, kBorderTop, {0, 0}, -1, -1, 50, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << int(c.flags) << " " << int(c.entry.line));
        Page page;
        CReportPainter painter(page.dc);
        painter.DrawBorders(10, 10, 100, 20, Only(c.position, c.entry), c.flags);
        if (c.x >= 0)
            EXPECT_EQ(page.At(c.x, c.y), uint32_t(c.entry.colour));
        EXPECT_EQ(page.At(c.offX, c.offY), 0xFFFFFFu);
    }
}

TEST(CReportPainterTest, AnEntryWithoutItsOwnColourDrawsWhite)
{
    Page page;
    NativeBitmapFill(page.bitmap, 0x000000);
    CReportPainter painter(page.dc);
    painter.DrawBorders(10, 10, 100, 20, Only(1, {1, -1}), kBorderTop);
    EXPECT_EQ(page.At(50, 10), 0xFFFFFFu);
    EXPECT_EQ(page.At(50, 12), 0x000000u);
}

TEST(CReportPainterTest, FillsAndTexts)
{
    Page page;
    CReportPainter painter(page.dc);
    painter.SetFillColour(0x00FFFF);
    painter.FillRect(ReportRect{5, 5, 10, 10});
    EXPECT_EQ(page.At(5, 5), 0x00FFFFu);
    EXPECT_EQ(page.At(14, 14), 0x00FFFFu);
    EXPECT_EQ(page.At(15, 15), 0xFFFFFFu);
    CQR_FontInfo font;
    font.size = 12;
    painter.ApplyFont(font);
    int32_t width = 0;
    int32_t height = 0;
    painter.MeasureText("", &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    painter.MeasureText("Total", &width, &height);
    EXPECT_GT(width, 10);
    EXPECT_GT(height, 10);
    int32_t wrapped = 40;
    int32_t tall = 0;
    painter.MeasureText("Total Baker and Sons", &wrapped, &tall);
    EXPECT_GT(tall, height);   // wrapped onto more lines
    EXPECT_LE(wrapped, 41);
}

// A text measured again, after other fonts and widths, has the size a
// painter that never measured it gives: sizes kept from before belong to
// their own font and wrapping width.
TEST(CReportPainterTest, TextsMeasuredAgainKeepTheirFontsAndWidths)
{
    struct Case {
        int16_t size;
        int16_t style;
        int32_t wrap;
    };
    const Case cases[] = {{9, 0, 0}, {18, 0, 0}, {9, 1, 0}, {9, 0, 40}, {18, 1, 40}, {9, 0, 0}};
    const std::string text = "Total Baker and Sons";
    Page page;
    CReportPainter kept(page.dc);
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            CQR_FontInfo font;
            font.size = c.size;
            font.style = c.style;
            kept.ApplyFont(font);
            int32_t width = c.wrap;
            int32_t height = 0;
            kept.MeasureText(text, &width, &height);
            CReportPainter fresh(page.dc);
            fresh.ApplyFont(font);
            int32_t freshWidth = c.wrap;
            int32_t freshHeight = 0;
            fresh.MeasureText(text, &freshWidth, &freshHeight);
            EXPECT_EQ(width, freshWidth) << c.size << " " << c.style << " " << c.wrap;
            EXPECT_EQ(height, freshHeight) << c.size << " " << c.style << " " << c.wrap;
            sizes.emplace_back(width, height);
        }
    EXPECT_NE(sizes[0], sizes[1]);   // the larger font is wider
    EXPECT_NE(sizes[0], sizes[3]);   // wrapped onto more lines
}

TEST(CReportPainterTest, JustificationsToAlignments)
{
    const std::pair<int16_t, int16_t> cases[] = {
        {0, 0}, {-2, 0}, {-1, 2}, {1, 1}, {2, 0}, {8, 0}, {9, 2}, {10, 0}, {11, 1}, {12, 0}, {13, 0}};
    for (const auto& [justification, alignment] : cases)
        EXPECT_EQ(ColumnJustificationToAlignment(justification, nullptr), alignment) << justification;
}

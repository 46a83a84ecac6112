// The measuring painter: it has a device context of its own on a 1 x 1
// bitmap, measures text like any painter, and frees what it made.
#include "framework/graphics/VComputingPainter.h"

#include <gtest/gtest.h>

TEST(VComputingPainterTest, AttachesAOnePixelMemoryDC)
{
    VComputingPainter painter;
    NativeDCRef dc = painter.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(painter.GetBaseDC(), dc);
    EXPECT_FALSE(painter.IsBuffering());
    NativeBitmapRef bitmap = NativeDCGetBitmap(dc);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(NativeBitmapWidth(bitmap), 1);
    EXPECT_EQ(NativeBitmapHeight(bitmap), 1);
    EXPECT_EQ(painter.IsPrinter(), 0);
    EXPECT_FALSE(painter.IsRecordingPicture());
}

TEST(VComputingPainterTest, DrawingOffTheBitmapIsHarmless)
{
    VComputingPainter painter;
    painter.FillRectXYWH(-10, -10, 500, 500);
    painter.DrawLine(0, 0, 300, 200);
    EXPECT_NE(painter.GetDC(), nullptr);
}

TEST(VComputingPainterTest, ManyPaintersComeAndGo)
{
    for (int i = 0; i < 50; ++i) {
        VComputingPainter painter;
        ASSERT_NE(painter.GetDC(), nullptr) << "painter " << i;
    }
}

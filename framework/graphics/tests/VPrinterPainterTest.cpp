// The printer painter: it says it prints and scales by the device factors.
#include "framework/graphics/VPrinterPainter.h"

#include "platform/native/tests/NativeDCTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds printer painters on the fixture's fDC, with and without scale factors, and checks what
// each reports about itself and where it maps an x coordinate.
class VPrinterPainterTest : public nativedctest::BitmapDCTest {};

} // namespace

TEST_F(VPrinterPainterTest, FactorsTurnDeviceScalingOn)
{
    const struct {
        double x, y;
        bool scaling;
        // Only the horizontal factor counts here: 5 stays 5 under 1.0 x 3.0, and 5 times 0.5 is
        // 2.5, expected as 2.
        int32_t mappedX;
    } cases[] = {{1.0, 1.0, false, 5}, {2.0, 1.0, true, 10}, {1.0, 3.0, true, 5}, {0.5, 0.5, true, 2}};
    for (const auto& c : cases) {
        VPrinterPainter painter(fDC, c.x, c.y);
        EXPECT_EQ(painter.IsPrinter(), 1);
        EXPECT_EQ(painter.IsScaling(), c.scaling) << c.x << " x " << c.y;
        EXPECT_EQ(painter.MapX(5), c.mappedX) << c.x << " x " << c.y;
        EXPECT_EQ(painter.GetDC(), fDC);
    }
}

TEST_F(VPrinterPainterTest, PlainConstructorDoesNotScale)
{
    VPrinterPainter painter(fDC);
    EXPECT_EQ(painter.IsPrinter(), 1);
    EXPECT_FALSE(painter.IsScaling());
    EXPECT_FALSE(painter.IsRecordingPicture());
}

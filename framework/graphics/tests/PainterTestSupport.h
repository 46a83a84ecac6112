// A small white bitmap with a device context and a painter prepared on it,
// and text pictures of pixels and regions, for the painter's tests.
#pragma once

#include "framework/core/VSystem.h"
#include "framework/graphics/VPainter.h"
#include "platform/native/tests/NativeDCTestSupport.h"

#include <memory>
#include <string>

namespace paintertest {

using namespace nativedctest;

class PainterTest : public BitmapDCTest {
protected:
    void SetUp() override
    {
        fSavedOSCode = gOSVersionCode;
        gOSVersionCode = kOSVersionVistaOrLater;
        BitmapDCTest::SetUp();
        if (HasFatalFailure())
            return;
        fPainter = std::make_unique<VPainter>(fDC, true);
    }

    void TearDown() override
    {
        fPainter.reset();
        BitmapDCTest::TearDown();
        gOSVersionCode = fSavedOSCode;
    }

    // The picture with every non-white pixel as '#'.
    std::string Coverage(int32_t width = 16, int32_t height = 12) const
    {
        std::string out = Picture(width, height);
        for (char& c : out) {
            if (c != '.' && c != '\n')
                c = '#';
        }
        return out;
    }

    // What the device context has selected is what the painter prepared.
    void ExpectPreparedSelections() const
    {
        EXPECT_EQ(NativeDCGetPen(fDC), NativeStockPen(NativeStockPenKind::kBlack));
        EXPECT_EQ(NativeDCGetBrush(fDC), NativeStockBrush(NativeStockBrushKind::kBlack));
    }

    int32_t fSavedOSCode = 0;
    std::unique_ptr<VPainter> fPainter;
};

} // namespace paintertest

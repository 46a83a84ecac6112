// The program's own look pictures, read from the program's resource file
// (compiled from resources/*.r): every check-box, radio-button and arrow
// picture that the Windows, Platinum and Mac looks name is there and reads
// as a colour icon of its size, and the Windows look draws the check boxes
// and radio buttons in their nine states and the four arrow buttons as the
// golden image look-pictures.png shows.
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VCopLookHandler.h"
#include "framework/ui/VMacLookHandler.h"
#include "framework/ui/VWinLookHandler.h"

#include "framework/graphics/AppResourceFile.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"

#include "framework/core/VSystem.h"
#include "framework/files/VMacResFile.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lookpicturestest {

// Pictures drawn without text: exact but for rounding.
constexpr ImageTolerance kPictureTolerance = {8, 0.0};

class LookPicturesTest : public testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which therefore has to cope
    // with a fixture that is only half set up.
    void SetUp() override
    {
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        // The current resource file is noted before the program's file is opened, so that TearDown
        // can make it current again.
        fSaved = TbCurResFile();
        fProgram = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fProgram, -1) << KQ_PROGRAM_RESOURCE_FILE;
        fFile = std::make_unique<VMacResFile>(fProgram);
        SetAppResourceFile(fFile.get());
    }
    void TearDown() override
    {
        // The registered pointer is cleared before the wrapper it points to is destroyed, and the
        // wrapper goes before the file under it is closed.
        SetAppResourceFile(nullptr);
        fFile.reset();
        if (fProgram != -1)
            TbCloseResFile(fProgram);
        TbUseResFile(fSaved);
        if (fSystem != nullptr)
            gSystem = nullptr;
    }

    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<VMacResFile> fFile;
    int16_t fSaved = 0;
    // -1 means that no file is open; it is also what a failed open returns, so TearDown closes
    // only a real file.
    int16_t fProgram = -1;
};

} // namespace lookpicturestest

using lookpicturestest::kPictureTolerance;
using lookpicturestest::LookPicturesTest;

TEST_F(LookPicturesTest, EveryNamedPictureIsThereAtItsSize)
{
    struct Family {
        const char* const* names;
        int32_t count;
        int32_t width;
        int32_t height;
    };
    // Both looks must use the same sizes, 13 by 13 for check boxes and 12 by 12 for radio buttons,
    // in every state.
    const Family families[] = {
        {VWinLookHandler::kCheckPictureNames, kLookStatePictureCount, 13, 13},
        {VWinLookHandler::kRadioPictureNames, kLookStatePictureCount, 12, 12},
        {VCopLookHandler::kCheckPictureNames, kLookStatePictureCount, 13, 13},
        {VCopLookHandler::kRadioPictureNames, kLookStatePictureCount, 12, 12},
    };
    // Nothing is drawn in this test; the small bitmap is there only because the icons need a
    // painter.
    NativeBitmapRef bitmap = NativeBitmapCreate(8, 8);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        // The inner block ends the painter before its device context is deleted.
        VPainter painter(dc, true);
        auto expect = [&painter](const char* name, int32_t width, int32_t height) {
            VIcon icon(&painter, nullptr, name);
            // Inside the lambda a failed assertion returns from the lambda alone: the size checks
            // are skipped for a missing picture, and the loops go on to report the other names.
            ASSERT_NE(icon.Data(), nullptr) << name;
            EXPECT_EQ(icon.Width(), width) << name;
            EXPECT_EQ(icon.Height(), height) << name;
        };
        for (const Family& family : families) {
            for (int32_t i = 0; i < family.count; ++i)
                expect(family.names[i], family.width, family.height);
        }
        for (int32_t i = 0; i < 4; ++i) {
            // Indexes 0 and 1 expect pictures 4 wide and 7 high, 2 and 3 expect 7 by 4, so the
            // name tables of both looks have to keep the side arrows first.
            const bool across = i >= 2;   // top and bottom arrows lie across
            expect(VWinLookHandler::kArrowPictureNames[i], across ? 7 : 4, across ? 4 : 7);
            expect(VMacLookHandler::kArrowPictureNames[i], across ? 7 : 4, across ? 4 : 7);
        }
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}

TEST_F(LookPicturesTest, TheWindowsLookDrawsTogglesAndArrowsWithThem)
{
    // The position in this array is the column in the image, so a new order would no longer match
    // the golden picture.
    const int32_t states[kLookStatePictureCount] = {kLookStateNormal, kLookStateOn, kLookStateMixed,
        kLookStatePressed, kLookStatePressedOn, kLookStatePressedMixed, kLookStateDisabled, kLookStateDisabledOn,
        kLookStateDisabledMixed};
    NativeBitmapRef bitmap = NativeBitmapCreate(200, 80);
    ASSERT_NE(bitmap, nullptr);
    // The bitmap is filled first because the comparison covers all of it, including the gaps
    // between the elements.
    NativeBitmapFill(bitmap, NativeColorToPixel(0xFFFFFF));
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        VPainter painter(dc, true);
        VWinLookHandler look;
        for (int32_t i = 0; i < kLookStatePictureCount; ++i) {
            // Columns are 20 apart and cells 18 wide, so the ninth starts at x = 164 and ends at
            // 182, inside the 200-pixel bitmap. The rows at y = 4, 28 and 54 don't overlap either.
            EXPECT_TRUE(look.DrawElement(painter, kLookElementCheckBox, states[i], 4 + i * 20, 4, 18, 18, nullptr,
                nullptr));
            EXPECT_TRUE(look.DrawElement(painter, kLookElementRadioButton, states[i], 4 + i * 20, 28, 18, 18,
                nullptr, nullptr));
        }
        for (int32_t i = 0; i < 4; ++i) {
            // Adding i to the left arrow relies on the four arrow elements having consecutive
            // values.
            EXPECT_TRUE(look.DrawElement(painter, kLookElementArrowLeft + i, kLookStateNormal, 4 + i * 20, 54, 16, 16,
                nullptr, nullptr));
        }
    }
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/look-pictures.png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(bitmap, expected, kPictureTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "look-pictures");
        // The failure is only recorded, without leaving the test, so the device context and bitmap
        // are still deleted at the end.
        ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in " << written;
    } else {
        // The tolerance forgives small channel differences but no pixel beyond them: a single one
        // that is 20 off in one channel fails the test.
        const ImageComparison comparison = CompareWithImage(bitmap, expected, kPictureTolerance.channelDelta);
        if (!comparison.Within(kPictureTolerance)) {
            const std::string written =
                WriteMismatch(bitmap, expected, kPictureTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "look-pictures");
            ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see " << written;
        }
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}

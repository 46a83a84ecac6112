#include "app/shell/ShellSplash.h"

#include "app/shell/tests/ShellWindowTestSupport.h"
#include "framework/graphics/PictWriter.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace ShellSplashTest_local {

namespace {

class ShellSplashTest : public ShellWindowTest {
protected:
    void TearDown() override
    {
        // Clean-up: a splash already gone is fine.
        (void)DestroySplashWindow();
        if (fRefNum >= 0)
            TbCloseResFile(fRefNum);
        std::error_code ignored;
        std::filesystem::remove(fPath, ignored);
        ShellWindowTest::TearDown();
    }

    // A resource file in the chain with the splash picture: 40 x 20 red pixels.
    void AddSplashPicture()
    {
        PictWriter writer(0, 0, 40, 20);
        const std::vector<uint32_t> red(40 * 20, 0xFFFF0000u);
        ASSERT_EQ(writer.DirectPixMap(red.data(), 40, 20, 32, 0, 0, 40, 20, 0), 0);
        const std::vector<uint8_t> bytes = writer.Finish();
        fPath = (std::filesystem::temp_directory_path() / ("kqsplash-" + std::to_string(getpid()) + ".rsr")).string();
        std::filesystem::remove(fPath);
        TbCreateResFile(fPath.c_str());
        fRefNum = TbOpenResFile(fPath.c_str());
        ASSERT_GE(fRefNum, 0);
        TbUseResFile(fRefNum);
        Handle data = TbNewHandle(int32_t(bytes.size()));
        std::memcpy(*data, bytes.data(), bytes.size());
        TbAddResource(data, FourCC("PICT"), kSplashPictureId, reinterpret_cast<const unsigned char*>(""));
        ASSERT_EQ(TbResError(), 0);
    }

    std::string fPath;
    int16_t fRefNum = -1;
};

} // namespace

TEST_F(ShellSplashTest, WithoutItsPictureNoSplashIsShown)
{
    EXPECT_FALSE(ShowSplashWindow());
    EXPECT_FALSE(IsSplashWindowShown());
    EXPECT_FALSE(DestroySplashWindow());
}

TEST_F(ShellSplashTest, ThePictureIsShownCentredUntilDestroyed)
{
    AddSplashPicture();
    ASSERT_TRUE(ShowSplashWindow());
    EXPECT_TRUE(IsSplashWindowShown());
    WindowPtr front = TbFrontWindow();
    ASSERT_NE(front, nullptr);
    const Rect content = TbGetWindowContentRect(front);
    EXPECT_EQ(content.right - content.left, 40);
    EXPECT_EQ(content.bottom - content.top, 20);
    EXPECT_EQ((content.left + content.right) / 2, 400) << "centred on the 800-pixel screen";
    NativeDeviceContext* surface = TbGetWindowSurface(front);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(NativeDCGetPixel(surface, 20, 10), 0x000000FFu) << "red, as 0x00BBGGRR";
    EXPECT_TRUE(DestroySplashWindow());
    EXPECT_FALSE(IsSplashWindowShown());
    EXPECT_FALSE(DestroySplashWindow());
}

} // namespace ShellSplashTest_local

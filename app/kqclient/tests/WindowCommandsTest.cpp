// The window and screen commands run by the sample's start-up in the built
// kqclient, headless against the built kqserver: windows opened with bounds
// and from a form, titled, moved, listed, hidden, found and closed, their
// kinds and the screen's size read back; and Bob's window of messages (text,
// a line begun at a column and a line too wide that wraps) compared with
// the golden image tests/data/kqclient-message-window.png.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeImageCodec.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

class WindowCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    WindowCommandsTest() { RunOnlyChecks({"WindowsCheck"}); }
};

TEST_F(WindowCommandsTest, MethodsOpenMoveListAndCloseWindows)
{
    ExpectOutputOnEveryRun({
        "variable vWinScreens = 1",
        "variable vWinScreenWidth = True",
        "variable vWinDepth = 32/1",
        "variable vWinOpened = True",
        "variable vWinTitle = Window one",
        "variable vWinRenamed = Window renamed",
        "variable vWinRect = 100,120,400,300",
        "variable vWinMoved = 150,160,350,260",
        "variable vWinKind = 8",
        "variable vWinOwnProcess = True",
        "variable vWinPaletteKind = 14",
        "variable vWinFront = True",
        "variable vWinNext = True",
        "variable vWinListed = True",
        "variable vWinHidden = -1",
        "variable vWinFound = True",
        "variable vWinPart = 3",
        "variable vWinPaletteGone = 0",
        "variable vWinCurrent = True",
        "variable vWinDocGone = ",
        "variable vWinCloseError = 69",
        "variable vWinFormWindow = 0",
        "variable vWinFormSize = True",
        "variable vWinFormTitle = Input",
        "variable vWinFormFits = True",
    });
}

// The message window's frame and content on the screen: the window opens
// with its content at (40, 80) to (360, 200); the frame adds its title bar
// above and a border around.
constexpr int32_t kMessageShotLeft = 30;
constexpr int32_t kMessageShotTop = 55;
constexpr int32_t kMessageShotRight = 370;
constexpr int32_t kMessageShotBottom = 210;

PngImage CropMessageShot(const PngImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    PngImage part;
    if (right > image.width || bottom > image.height)
        return part;
    part.width = right - left;
    part.height = bottom - top;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            part.pixels.push_back(image.pixels[size_t(y) * size_t(image.width) + size_t(x)]);
    return part;
}

bool WriteMessageShot(const PngImage& image, const std::string& path)
{
    NativeImage native;
    native.width = image.width;
    native.height = image.height;
    native.pixels = image.pixels;
    std::vector<uint8_t> bytes;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (NativeImageEncode(NativeImageFormat::kPng, native, 0, &bytes) != kNativeImageNoErr)
        return false;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
        std::streamsize(bytes.size()));
    return true;
}

// Native virtual keys: 17 Ctrl, 81 Q.
TEST_F(WindowCommandsTest, TheMessageWindowShowsTheMethodsText)
{
    // Drawn the same on every run: no pixel may move a channel by more than 48.
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string script = fFolder + "/input";
    const std::string shot = fFolder + "/shot.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Bob", "bob-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + script}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: ready\n", &output)) << output;
    SendInput("screenshot " + shot + "\nkeydown 17\nkey 81 113\nkeyup 17\n");
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    PngImage screen;
    ASSERT_TRUE(LoadPng(shot, &screen)) << output;
    const PngImage actual = CropMessageShot(screen, kMessageShotLeft, kMessageShotTop, kMessageShotRight, kMessageShotBottom);
    ASSERT_EQ(actual.width, kMessageShotRight - kMessageShotLeft) << "the screen is " << screen.width << " x " << screen.height;
    const std::string kept = std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-message-window-actual.png";
    PngImage golden;
    const bool haveGolden = LoadPng(std::string(KQ_TEST_DATA_DIR) + "/kqclient-message-window.png", &golden);
    const ImageComparison comparison = CompareImages(actual, golden, kTolerance.channelDelta);
    if (!haveGolden || !comparison.Within(kTolerance))
        // Only a kept shot is looked at.
        (void)WriteMessageShot(actual, kept);
    ASSERT_TRUE(haveGolden) << "no golden image; the actual one is at " << kept;
    EXPECT_TRUE(comparison.Within(kTolerance))
        << comparison.differing << " of " << comparison.total << " pixels differ; the actual image is at " << kept;
}

} // namespace

// The right-to-left layout in the real program: with the structure's
// right-to-left setting on ('RTOL' -1 is 2, written into the served
// structure before the server starts, as the Database Properties would
// store it), the frame takes the layout when the database opens, and a
// form's drop-down list opens mirrored: from one pixel left of the object's
// right edge, widened towards the left. The sample's "Choices" form (shown
// when "kq-choices-check" lies in the client's temporary folder): the
// fruits' list opened by a click matches
// tests/data/kqclient-form-choices-open-rtl.png, and against the same list
// opened without the setting (from one pixel right of the object's left
// edge), its frame lies one pixel further right on both sides. The setting
// made by a method (database parameter 37) lays the list out the same.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "framework/files/CPseudoResFile.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace righttoleft {

std::string Line(const char* verb, int h, int v)
{
    return std::string(verb) + " " + std::to_string(h) + " " + std::to_string(v) + "\n";
}

class RightToLeftTest : public ServedSampleTest {
protected:
    // Stops the server, stores the right-to-left setting in the served
    // structure, and serves it again.
    void ServeRightToLeft()
    {
        ASSERT_EQ(fServer->Stop(), 0);
        fServer.reset();
        const std::string path = fFolder + "/served/Structure";
        TbFSSpec spec{};
        ASSERT_EQ(TbNativePathToFSSpec(path.c_str(), &spec), 0);
        {
            CPseudoResFile file(spec, /*readOnly=*/false);
            ASSERT_TRUE(file.Open(true));
            const int32_t rightToLeft = 2;   // host order, as the settings are kept
            ASSERT_TRUE(file.WriteResourceData(&rightToLeft, sizeof rightToLeft, FourCC("RTOL"), -1, 0));
            file.Close(/*update=*/true);
        }
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample"});
        ASSERT_NE(fServer->Port(), 0);
    }

    // Opens the fruits' list of the "Choices" form and takes a screenshot of
    // it; the program's output.
    std::string OpenFruitsList(const std::string& shot)
    {
        std::ofstream(fFolder + "/kq-choices-check") << "check\n";
        NativeChildProcess client;
        std::string output;
        if (!StartScripted(&client, &output, {"TMPDIR=" + fFolder}))
            return "<not started>";
        if (!ReadUntil(&client, "kqclient: form ready: Salaries\n", &output))
            return output;
        // The fruits' pop-up at (80, 60); Escape closes its list, then ends the
        // entry; Ctrl+Q ends the program.
        SendInput(Line("click", 80, 60) + Line("move", 600, 500) + "screenshot " + shot + "\n" + "key 27 27\n"
            + "key 27 27\n" + "keydown 17\nkey 81 113\nkeyup 17\n");
        FinishScripted(&client, &output);
        return output;
    }
};

// The columns of the list's frame (the first and the last black pixel) on
// a row through its items; -1 when there is none.
struct FrameColumns {
    int32_t left = -1;
    int32_t right = -1;
};
FrameColumns ListFrame(const std::string& shot)
{
    PngImage image;
    FrameColumns frame;
    if (!LoadPng(shot, &image) || image.height <= 100 || image.width <= 200)
        return frame;
    constexpr int32_t kRow = 100;   // the "Apricot" row
    for (int32_t x = 25; x < 200; ++x) {
        if ((image.pixels[size_t(kRow) * size_t(image.width) + size_t(x)] & 0xFFFFFFu) != 0)
            continue;
        if (frame.left < 0)
            frame.left = x;
        frame.right = x;
    }
    return frame;
}

// Compares the screenshot with the golden image below the frame's menu
// bar: an empty answer when no pixel there moves a channel by more than 48,
// else how many differ (the screenshot kept at keptPath). The menu bar is
// left out: the checking process that shows the list has no bar of its own,
// and the frame shows either the application's bar or the User
// environment's at the moment of the screenshot, whichever process came to
// the front last. Which one it is, is not settled when the list opens
// (two processes come to the front at start-up), and the program reports
// nothing a test could wait on for it.
std::string CompareBelowMenuBar(const std::string& shot, const std::string& golden, const std::string& keptPath)
{
    constexpr int32_t kMenuBarHeight = 19;
    PngImage actual;
    PngImage expected;
    if (!LoadPng(shot, &actual))
        return "no screenshot at " + shot;
    if (!LoadPng(golden, &expected))
        return "no golden image at " + golden;
    for (PngImage* image : {&actual, &expected})
        for (int32_t y = 0; y < std::min(kMenuBarHeight, image->height); ++y)
            for (int32_t x = 0; x < image->width; ++x)
                image->pixels[size_t(y) * size_t(image->width) + size_t(x)] = 0xFFFFFFFFu;
    const ImageComparison comparison = CompareImages(actual, expected, kDrawingTolerance.channelDelta);
    if (comparison.Within(kDrawingTolerance))
        return {};
    std::filesystem::create_directories(std::filesystem::path(keptPath).parent_path());
    std::filesystem::copy_file(shot, keptPath, std::filesystem::copy_options::overwrite_existing);
    return std::to_string(comparison.differing) + " of " + std::to_string(comparison.total)
        + " pixels differ below the menu bar; the rendering is " + keptPath;
}

TEST_F(RightToLeftTest, ADropDownListOpensMirroredInTheRightToLeftLayout)
{
    const std::string plain = fFolder + "/plain.png";
    std::string output = OpenFruitsList(plain);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ServeRightToLeft();
    const std::string open = fFolder + "/open.png";
    output = OpenFruitsList(open);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    const FrameColumns before = ListFrame(plain);
    const FrameColumns mirrored = ListFrame(open);
    ASSERT_GE(before.left, 0);
    EXPECT_EQ(mirrored.left, before.left + 1);
    EXPECT_EQ(mirrored.right, before.right + 1);
    const std::string name = "kqclient-form-choices-open-rtl";
    const std::string mismatch = CompareBelowMenuBar(open, std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/" + name + "-actual.png");
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// The start-up method sets the right-to-left setting itself (database
// parameter 37, with "kq-choices-rtl" in the temporary folder): the layout
// follows at once, and the list opens as with the setting stored before.
TEST_F(RightToLeftTest, TheSettingSetByAMethodLaysTheListOutRightToLeft)
{
    std::ofstream(fFolder + "/kq-choices-rtl") << "on\n";
    const std::string open = fFolder + "/open.png";
    const std::string output = OpenFruitsList(open);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    const std::string name = "kqclient-form-choices-open-rtl";
    const std::string mismatch = CompareBelowMenuBar(open, std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/" + name + "-by-parameter-actual.png");
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

} // namespace righttoleft

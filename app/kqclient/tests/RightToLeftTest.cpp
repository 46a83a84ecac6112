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

// The choices check is one of the context check's.
class RightToLeftTest : public ServedSampleTest {
protected:
    RightToLeftTest() { RunOnlyChecks({"ContextCheck"}); }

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
    // it; the program's output, and where the form's window was.
    std::string OpenFruitsList(const std::string& shot, FormPlace* place)
    {
        std::ofstream(fFolder + "/kq-choices-check") << "check\n";
        NativeChildProcess client;
        std::string output;
        if (!StartScripted(&client, &output, {"TMPDIR=" + fFolder}))
            return "<not started>";
        if (!ReadUntilFormReady(&client, "Salaries", &output, place))
            return output;
        // The fruits' pop-up at (80, 60); Escape closes its list, then ends the
        // entry; Ctrl+Q ends the program.
        SendInput(place->Pointer("click", 80, 60) + place->Pointer("move", 600, 500) + "screenshot " + shot + "\n"
            + "key 27 27\n" + "key 27 27\n" + "keydown 17\nkey 81 113\nkeyup 17\n");
        FinishScripted(&client, &output);
        return output;
    }
};

// The columns of the list's frame (the first and the last black pixel) on
// a row through its items, as on the golden screen; -1 when there is none.
struct FrameColumns {
    int32_t left = -1;
    int32_t right = -1;
};
FrameColumns ListFrame(const std::string& shot, int32_t dv)
{
    PngImage image;
    FrameColumns frame;
    const int32_t kRow = 100 + dv;   // the "Apricot" row
    if (!LoadPng(shot, &image) || image.height <= kRow || image.width <= 200)
        return frame;
    for (int32_t x = 25; x < 200; ++x) {
        if ((image.pixels[size_t(kRow) * size_t(image.width) + size_t(x)] & 0xFFFFFFu) != 0)
            continue;
        if (frame.left < 0)
            frame.left = x;
        frame.right = x;
    }
    return frame;
}

TEST_F(RightToLeftTest, ADropDownListOpensMirroredInTheRightToLeftLayout)
{
    const std::string plain = fFolder + "/plain.png";
    FormPlace plainPlace;
    std::string output = OpenFruitsList(plain, &plainPlace);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ServeRightToLeft();
    const std::string open = fFolder + "/open.png";
    FormPlace place;
    output = OpenFruitsList(open, &place);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    const FrameColumns before = ListFrame(plain, plainPlace.dv);
    const FrameColumns mirrored = ListFrame(open, place.dv);
    ASSERT_GE(before.left, 0);
    EXPECT_EQ(mirrored.left, before.left + 1);
    EXPECT_EQ(mirrored.right, before.right + 1);
    // The menu bar is left out: the checking process that shows the list has
    // no bar of its own.
    ExpectFormGolden(open, "kqclient-form-choices-open-rtl", place, kDrawingTolerance);
}

// The start-up method sets the right-to-left setting itself (database
// parameter 37, with "kq-choices-rtl" in the temporary folder): the layout
// follows at once, and the list opens as with the setting stored before.
TEST_F(RightToLeftTest, TheSettingSetByAMethodLaysTheListOutRightToLeft)
{
    std::ofstream(fFolder + "/kq-choices-rtl") << "on\n";
    const std::string open = fFolder + "/open.png";
    FormPlace place;
    const std::string output = OpenFruitsList(open, &place);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectFormGolden(open, "kqclient-form-choices-open-rtl", place, kDrawingTolerance, {},
        "kqclient-form-choices-open-rtl-by-parameter");
}

} // namespace righttoleft

// The real kqclient, headless against the served sample, draws the borders
// of variables through the looks and scrolls a text through its scroll
// bar. With a file "kq-borders-check" in its temporary folder the start-up
// shows the Salaries "Borders" form over a new salary: four variables in a
// plain border (the first, typed into), a raised, a three-dimensional and
// a second plain border, and a text of many lines in a sunken border with
// its vertical scroll bar. Two
// clicks on the bar's lower arrow move the text two lines up; the frame
// then matches tests/data/kqclient-form-borders.png. Escape ends the entry
// and the method shows the text's length: the clicks on the bar typed
// nothing into it. The tab control below them shows its tip on its tab
// row.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>

namespace formborders {

// The borders check is one of the context check's.
class FormBordersTest : public ServedSampleTest {
protected:
    FormBordersTest() { RunOnlyChecks({"ContextCheck"}); }
};

TEST_F(FormBordersTest, BordersShowAndTheScrollBarMovesTheText)
{
    std::ofstream(fFolder + "/kq-borders-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    FormPlace place;
    ASSERT_TRUE(ReadUntilFormReady(&client, "Salaries", &output, &place));
    const std::string shot = fFolder + "/borders.png";
    // The bar runs from (290, 50) to (306, 130), its lower arrow at its
    // bottom.
    SendInput(place.Pointer("click", 298, 124) + place.Pointer("click", 298, 124) + place.Pointer("move", 600, 500)
        + "screenshot " + shot + "\nkey 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n");
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Borders: notes 71\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    ExpectFormGolden(shot, "kqclient-form-borders", place, kTolerance);
}

// The tab control below the borders names a help tip: while the mouse
// rests on its tab row the tab under it shows the tip beside it.
TEST_F(FormBordersTest, ATabShowsTheTabControlsTipOnItsRow)
{
    const std::string tip = "kqclient: tip shown: Each tab names a side of the building\n";
    std::ofstream(fFolder + "/kq-borders-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    FormPlace place;
    ASSERT_TRUE(ReadUntilFormReady(&client, "Salaries", &output, &place));
    // The tab control lies from (30, 170) to (290, 210): over its panel,
    // then over its first tab.
    SendInput(place.Pointer("move", 60, 204) + place.Pointer("move", 40, 180));
    ASSERT_TRUE(ReadUntil(&client, tip, &output)) << output;
    SendInput("key 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n");
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("kqclient: tip shown: "), output.find(tip)) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace formborders

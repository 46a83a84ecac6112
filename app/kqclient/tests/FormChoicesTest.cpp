// The real kqclient, headless against the served sample, opens the drop-down
// lists of a form's pop-ups and presses its picture controls. With a file
// "kq-choices-check" in its temporary folder the start-up shows the Salaries
// "Choices" form over a new salary: a drop-down list of twelve fruits (a
// separator among them, seven rows shown with a scroll bar), a combo box, a
// pop-up drawn like a combo box, a picture button and a picture menu (both
// cut from the sample's picture of four coloured cells). The button loops
// through its four cells, each drawn over the form behind it: a Shift click
// goes back from the first to the last, two clicks on to the second. A click
// on the menu opens its picture, the cell of its value framed; a click on
// the fourth cell chooses it, and once more changes nothing (no click). A
// picture variable shown on its background: a double click opens the window
// of its eight drawing modes, where a click on the sixth chooses mode 5; a
// press moved 10 pixels right and 4 down drags the picture as far in its
// frame. A click opens the fruits' list with Apple highlighted; Down and a
// typed "c" move to Apricot and to Cherry (the separator skipped), and
// Return chooses it. Opened again, Cherry is its first row; a click on the
// scroll bar's up arrow brings the separator in, and a click on the third
// row chooses Date. The combo box's list highlights nothing; a click on its
// second row copies South into its element 0. The wheel over the sizes'
// pop-up steps from Medium to Large. Escape closes the fruits' list opened
// again without a change, and with the list closed the right arrow chooses
// the next fruit, Fig; the down arrow opens the list, where Down and Return
// choose Grape. Each choice in a list a click opened, in the picture
// controls, by the wheel or by an arrow with the list closed is a click
// (4) for the objects' method. Escape
// ends the entry and the method shows the values. The frames with the menu,
// the drawing modes and the list open and the form after the choices match
// tests/data/kqclient-form-choices-menu.png, -modes.png, -open.png and
// kqclient-form-choices.png.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace formchoices {

// The choices check is one of the context check's.
class FormChoicesTest : public ServedSampleTest {
protected:
    FormChoicesTest() { RunOnlyChecks({"ContextCheck"}); }
};

std::string Key(int key, int character)
{
    return "key " + std::to_string(key) + " " + std::to_string(character) + "\n";
}

TEST_F(FormChoicesTest, ListsAndPicturesChooseWithTheMouseTheKeysAndTheWheel)
{
    std::ofstream(fFolder + "/kq-choices-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    FormPlace place;
    ASSERT_TRUE(ReadUntilFormReady(&client, "Salaries", &output, &place));
    const auto Line = [&place](const char* verb, int h, int v) { return place.Pointer(verb, h, v); };
    const std::string menu = fFolder + "/menu.png";
    const std::string modes = fFolder + "/modes.png";
    const std::string open = fFolder + "/open.png";
    const std::string after = fFolder + "/after.png";
    // The picture button at (30, 140), the picture menu at (90, 140), both
    // 40 pixels square; the menu's cells open 20 pixels square from (118,
    // 168), right of and below the click. The picture variable at (170,
    // 140); the drawing modes' cells of 75 x 60 pixels from (100, 79) on the
    // screen, wherever the form is.
    const std::string pictures = "keydown 16\n" + Line("click", 50, 160) + "keyup 16\n" + Line("click", 50, 160)
        + Line("click", 50, 160) + Line("click", 110, 160) + Line("move", 148, 198) + "screenshot " + menu + "\n"
        + Line("click", 148, 198) + Line("click", 110, 160) + Line("click", 148, 198) + Line("click", 200, 160) + Line("click", 200, 160) + Line("move", 600, 500)
        + "screenshot " + modes + "\n" + "click 212 169\n" + Line("press", 200, 160) + Line("move", 202, 161)
        + Line("move", 206, 162) + Line("move", 210, 164) + Line("release", 210, 164);
    // The fruits' list: its rows from the object's bottom (71), 17 pixels
    // each; its scroll bar's up arrow at its top right.
    const std::string lists = Line("click", 80, 60) + Key(40, 31) + Key(67, 'c') + Line("move", 600, 500)
        + "screenshot " + open + "\n" + Key(13, 13) + Line("click", 80, 60) + Line("click", 170, 78)
        + Line("click", 80, 113) + Line("click", 300, 60) + Line("click", 300, 96) + "wheel " + std::to_string(place.H(100)) + " " + std::to_string(place.V(90)) + " -120\n"
        + Line("click", 80, 60) + Key(27, 27) + Key(39, 29) + Key(40, 31) + Key(40, 31) + Key(13, 13);
    SendInput(pictures + lists + Line("move", 600, 500) + "screenshot " + after + "\n" + Key(27, 27) + "keydown 17\n"
        + Key(81, 113) + "keyup 17\n");
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Choices: fruit 8, combo South, size Large, button 1, menu 4, photo 10,4 mode 5, events 4 4 4 "
                          "4 4 4 4 4 4\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    // The frame's menu bar, which shows either the application's bar or the
    // User environment's, is left out of the comparison. The drawing modes'
    // window opens at its own place below the menu bar, not the form's.
    const ScreenArea modesWindow = {97, 59, 403, 203};
    const std::tuple<std::string, const char*, std::vector<ScreenArea>> shots[] = {
        {menu, "kqclient-form-choices-menu", {}}, {modes, "kqclient-form-choices-modes", {modesWindow}},
        {open, "kqclient-form-choices-open", {}}, {after, "kqclient-form-choices", {}}};
    for (const auto& [shot, name, fixedAreas] : shots)
        ExpectFormGolden(shot, name, place, kDrawingTolerance, fixedAreas);
}

} // namespace formchoices

// The real kqclient, headless against the served sample, gives the keyboard
// focus to a form's push buttons, check boxes and radio buttons and moves it
// with their keys. With a file "kq-keys-check" in its temporary folder the
// start-up shows the Salaries "Keys" form over a new salary: three radio
// buttons of one group (the first on and focused, drawn with its focus
// frame), a check box, a push button and an enterable combo box. The down
// arrow moves the focus to the next radio button, which is chosen (the
// others go off), twice, and once more around to the first; the up arrow
// goes back around to the third. Tab moves the focus on to the check box,
// which Space checks; Tab again to the push button, which Return and Space
// press (its method hears two clicks). A click on the combo box's text, left
// of its arrow, gives it the focus with the caret there; Select all (Ctrl+A)
// takes the whole text, which the typed "west" replaces, and
// Tab stores it into its array's element 0 as it moves the focus on to the
// picture button, which switches back when released: Space steps it to
// its next cell and back, a click for its method that leaves its value 0.
// Escape ends the entry and the method shows the values. The frames with the check box focused and with
// the combo box being typed into match tests/data/kqclient-form-keys.png and
// kqclient-form-keys-combo.png.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>

namespace formcontrolkeys {

class FormControlKeysTest : public ServedSampleTest {};

std::string Key(int key, int character)
{
    return "key " + std::to_string(key) + " " + std::to_string(character) + "\n";
}
// Ctrl+A, the edit menu's Select all.
const std::string kSelectAll = "keydown 17\n" + Key(65, 'a') + "keyup 17\n";

TEST_F(FormControlKeysTest, ControlsTakeTheFocusAndTheirKeys)
{
    std::ofstream(fFolder + "/kq-keys-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Salaries\n", &output)) << output;
    const std::string focused = fFolder + "/keys.png";
    const std::string combo = fFolder + "/combo.png";
    // The form's objects lie 20 pixels right of and 40 below their places
    // in the window; the combo box's text at (70, 190), its arrow from 214.
    const std::string down = Key(40, 31);
    const std::string radios = down + down + down + Key(38, 30);
    const std::string others = Key(9, 9) + Key(32, 32) + "move 600 500\nscreenshot " + focused + "\n" + Key(9, 9)
        + Key(13, 13) + Key(32, 32) + "click 70 190\n" + kSelectAll + Key(87, 'w') + Key(69, 'e') + Key(83, 's')
        + Key(84, 't') + "move 600 500\nscreenshot " + combo + "\n" + Key(9, 9) + Key(32, 32);
    SendInput(radios + others + Key(27, 27) + "keydown 17\n" + Key(81, 113) + "keyup 17\n");
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Keys: radios 001, check 1, clicks 4 4 4, combo west over North South, picture 0\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::pair<std::string, const char*> shots[] = {
        {focused, "kqclient-form-keys"}, {combo, "kqclient-form-keys-combo"}};
    for (const auto& [shot, name] : shots) {
        const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png",
            std::string(KQ_TEST_OUTPUT_DIR) + "/" + name + "-actual.png", kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}

// Typed into, the combo box's arrow still opens its list: the row chosen
// there (South) becomes its text, and what was typed before it is gone
// when Tab leaves the combo box.
TEST_F(FormControlKeysTest, AComboBoxsListChoiceReplacesWhatWasTyped)
{
    std::ofstream(fFolder + "/kq-keys-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Salaries\n", &output)) << output;
    // The list's rows from the object's bottom (201), 17 pixels each.
    SendInput("click 70 190\n" + Key(88, 'x') + "click 212 190\nclick 80 226\n" + Key(9, 9) + Key(27, 27)
        + "keydown 17\n" + Key(81, 113) + "keyup 17\n");
    FinishScripted(&client, &output);
    EXPECT_NE(output.find(", combo South over North South, picture 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace formcontrolkeys

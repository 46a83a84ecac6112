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

// The keys check is one of the context check's.
class FormControlKeysTest : public ServedSampleTest {
protected:
    FormControlKeysTest() { RunOnlyChecks({"ContextCheck"}); }
};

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
    FormPlace place;
    ASSERT_TRUE(ReadUntilFormReady(&client, "Salaries", &output, &place));
    const std::string focused = fFolder + "/keys.png";
    const std::string combo = fFolder + "/combo.png";
    // The combo box's text at (70, 190), its arrow from 214.
    const std::string down = Key(40, 31);
    const std::string radios = down + down + down + Key(38, 30);
    const std::string others = Key(9, 9) + Key(32, 32) + place.Pointer("move", 600, 500) + "screenshot " + focused
        + "\n" + Key(9, 9) + Key(13, 13) + Key(32, 32) + place.Pointer("click", 70, 190) + kSelectAll + Key(87, 'w')
        + Key(69, 'e') + Key(83, 's') + Key(84, 't') + place.Pointer("move", 600, 500) + "screenshot " + combo + "\n"
        + Key(9, 9) + Key(32, 32);
    SendInput(radios + others + Key(27, 27) + "keydown 17\n" + Key(81, 113) + "keyup 17\n");
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Keys: radios 001, check 1, clicks 4 4 4, combo west over North South, picture 0\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::pair<std::string, const char*> shots[] = {
        {focused, "kqclient-form-keys"}, {combo, "kqclient-form-keys-combo"}};
    for (const auto& [shot, name] : shots)
        ExpectFormGolden(shot, name, place, kTolerance);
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
    FormPlace place;
    ASSERT_TRUE(ReadUntilFormReady(&client, "Salaries", &output, &place));
    // The list's rows from the object's bottom (201), 17 pixels each.
    SendInput(place.Pointer("click", 70, 190) + Key(88, 'x') + place.Pointer("click", 212, 190)
        + place.Pointer("click", 80, 226) + Key(9, 9) + Key(27, 27)
        + "keydown 17\n" + Key(81, 113) + "keyup 17\n");
    FinishScripted(&client, &output);
    EXPECT_NE(output.find(", combo South over North South, picture 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace formcontrolkeys

// The real kqclient, headless against the served sample, takes a boolean
// field's value from clicks on the buttons it is drawn as. With a file
// "kq-paid-check" in its temporary folder the start-up saves a new order
// (total -7, not paid) and shows it in the Orders "Paid" form: the paid
// flag as two radio buttons named "Yes" and "No" by its format, and again
// as a check box. A click on "Yes" sets it (the field's method hears the
// click, 4, and the data change, 20); a second click on "Yes" changes
// nothing and is not heard; a click on the check box clears it (the radio
// buttons follow: the frame then matches tests/data/kqclient-paid.png),
// another sets it again. OK saves the order, and the method reads it back
// from the server: paid, with the three changes heard. The same flag is
// chosen with the keys: the radio buttons have the focus first (no text
// box: the chosen button shows the focus frame; Space on it changes
// nothing), an arrow moves the choice to the other button (the check box
// follows: the frame then matches tests/data/kqclient-paid-focused.png),
// Tab goes on to the check box, which takes no arrow and which Space
// clears and checks again.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>

namespace booleanfields {

// The paid check is one of the context check's.
class BooleanFieldsTest : public ServedSampleTest {
protected:
    BooleanFieldsTest() { RunOnlyChecks({"ContextCheck"}); }
};

TEST_F(BooleanFieldsTest, ClicksOnItsButtonsChooseTheFieldsValue)
{
    std::ofstream(fFolder + "/kq-paid-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    FormPlace place;
    ASSERT_TRUE(ReadUntilFormReady(&client, "Orders", &output, &place));
    const std::string shot = fFolder + "/paid.png";
    // The "Yes" button at (40, 91), the check box at (40, 121), OK at
    // (210, 152).
    SendInput(place.Pointer("click", 40, 91) + place.Pointer("click", 40, 91) + place.Pointer("click", 40, 121)
        + place.Pointer("move", 600, 500) + "screenshot " + shot + "\n" + place.Pointer("click", 40, 121)
        + place.Pointer("click", 210, 152) + "keydown 17\nkey 81 113\nkeyup 17\n");
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Paid: total -7, paid yes (in the form yes), accepted 1, events 4 20 4 20 4 20\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    ExpectFormGolden(shot, "kqclient-paid", place, kTolerance);
}

TEST_F(BooleanFieldsTest, KeysOnItsButtonsChooseTheFieldsValue)
{
    using namespace kqtest;
    std::ofstream(fFolder + "/kq-paid-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    FormPlace place;
    ASSERT_TRUE(ReadUntilFormReady(&client, "Orders", &output, &place));
    const std::string shot = fFolder + "/paid-focused.png";
    SendInput(TypedKeys(" ") + kRightKey + kIdle + "screenshot " + shot + "\n" + kTabKey + kDownKey + TypedKeys(" ")
        + TypedKeys(" ") + kReturnKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Paid: total -7, paid yes (in the form yes), accepted 1, events 4 20 4 20 4 20\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    ExpectFormGolden(shot, "kqclient-paid-focused", place, kTolerance);
}

} // namespace booleanfields

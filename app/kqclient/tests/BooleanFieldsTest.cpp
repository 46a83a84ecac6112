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

class BooleanFieldsTest : public ServedSampleTest {};

TEST_F(BooleanFieldsTest, ClicksOnItsButtonsChooseTheFieldsValue)
{
    std::ofstream(fFolder + "/kq-paid-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Orders\n", &output)) << output;
    const std::string shot = fFolder + "/paid.png";
    // The form's objects lie 20 pixels right of and 40 below their places
    // in the window: the "Yes" button at (40, 91), the check box at
    // (40, 121), OK at (210, 152).
    SendInput("click 40 91\nclick 40 91\nclick 40 121\nmove 600 500\nscreenshot " + shot
        + "\nclick 40 121\nclick 210 152\nkeydown 17\nkey 81 113\nkeyup 17\n");
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Paid: total -7, paid yes (in the form yes), accepted 1, events 4 20 4 20 4 20\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-paid.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-paid-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

TEST_F(BooleanFieldsTest, KeysOnItsButtonsChooseTheFieldsValue)
{
    using namespace kqtest;
    std::ofstream(fFolder + "/kq-paid-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Orders\n", &output)) << output;
    const std::string shot = fFolder + "/paid-focused.png";
    SendInput(TypedKeys(" ") + kRightKey + kIdle + "screenshot " + shot + "\n" + kTabKey + kDownKey + TypedKeys(" ")
        + TypedKeys(" ") + kReturnKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Paid: total -7, paid yes (in the form yes), accepted 1, events 4 20 4 20 4 20\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-paid-focused.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-paid-focused-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

} // namespace booleanfields

// A plug-in area on a form, in the built kqclient against the built
// kqserver serving the sample, with the test plug-in installed: with a file
// "kq-form-area" in its temporary folder the start-up shows the Salaries
// "Area" form over a new salary. Its area is the test plug-in's area
// routine, which declares the extended initialisation (602, answered 2304,
// then 607), is initialised for a record that may be modified (16 with 1
// and its page), takes the focus (101 to event 20) and draws its text
// through the host. A click gives it the focus (21, 40) and the click
// itself (1), at which the plug-in sets the area's own focus (597), sets
// and reads back its drag-and-drop properties (524, 525), asks for an area
// that is not there (525: -1) and watches the form's number (500); the
// mouse moved over it is event 18, the wheel over it 39; a key reaches it
// with the character's top bit set, and B, answered 301, runs the object
// method for form event 19 (the click did not: an area that takes the
// focus gets no event 4); Ctrl+C, which it leaves to the menus (112), comes
// back as the edit command Copy (32).
// Tab, which it leaves to the form (112), moves the focus on (22, 41); a
// number typed there and Tab bring the focus back by the keyboard (the
// own-focus byte: 21, 40), and the area's refresh tells it that the number
// changed (n:5); Escape, left to the form too, ends the entry, the areas
// hear how the record ends (70) and are released (17 with 130). The alert
// shows the cancelled entry, the private data the area's variable holds,
// the number and the events the object method ran for. The form is then
// printed into a file: the area is initialised for printing (16 with -1),
// answers 104 to 27 and prints by 28 and 29. The frame, taken before the
// click, matches tests/data/kqclient-form-area.png.
#include "app/kqclient/tests/TestPluginSample.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class FormAreaTest : public kqtest::TestPluginSampleTest {};

// Native virtual keys: 65 A, 9 Tab, 27 Escape, 17 Ctrl, 81 Q.
TEST_F(FormAreaTest, AFormsPluginAreaIsInitialisedDrawnClickedTypedIntoLeftAndReleased)
{
    OfferPluginArchives();
    int32_t status = -1;
    std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    InstallTestPlugin();
    std::ofstream(fFolder + "/tmp/kq-form-area") << "area\n";

    const std::string script = fFolder + "/input";
    const std::string shot = fFolder + "/form-area.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + script}), 0);
    output.clear();
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Salaries\n", &output)) << output;
    // The form lies 20 pixels right of and 40 below its place in the
    // window: the area from (30, 50) to (270, 150).
    SendInput("screenshot " + shot
        + "\nclick 150 100\nmove 160 110\nwheel 150 100 -120\nkey 65 65\n"
          "key 66 66\nkeydown 17\nkey 67 99\nkeyup 17\nkey 9 9\nkey 55 55\n"
          "key 9 9\nkey 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n");
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    // Cancelled (OK 0); the area's private data 0x4B70 in its variable.
    EXPECT_NE(output.find("kqclient: alert: Form area: 0 19312 7 19;\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Form area printed: 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    std::ifstream in(fFolder + "/tmp/kq-form-area-events");
    std::string log;
    std::getline(in, log);
    std::vector<std::string> items;
    std::stringstream list(log);
    for (std::string item; std::getline(list, item, ',');)
        if (item != "0" && item != "6")
            items.push_back(item);
    // Idle time and drawing come in between, in either order.
    const std::vector<std::string> expected = {"602", "607", "16/1/1", "20", "21", "40", "1", "597:0", "524:0",
        "525:0/copy", "525?:-1", "500:0", "18", "39", "3/65+", "3/66+", "3/99+", "32", "3/9+", "22", "41", "21",
        "40", "n:5", "3/27+", "70", "17/130",
        // The form printed: initialised for printing, told so (104: no
        // draws), the height asked and the area printed into 40 pixels.
        "602", "607", "16/0/1", "27", "28", "29/40", "17/130"};
    EXPECT_EQ(items, expected) << log;
    EXPECT_NE(log.find(",6"), std::string::npos) << log;
    EXPECT_NE(log.find(",0"), std::string::npos) << log;

    // Text is drawn with the installed fonts' anti-aliasing: a pixel differs
    // when a channel moves by more than 48, and 1 % of the pixels may differ.
    ExpectGolden(shot, "kqclient-form-area");
}

} // namespace

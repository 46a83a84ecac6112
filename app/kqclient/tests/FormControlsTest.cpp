// The real kqclient, headless against the served sample, follows presses on
// a form's standard controls through the looks' trackers. With a file
// "kq-controls-check" in its temporary folder the start-up shows the
// Salaries "Controls" form over a new salary: a click on the check box
// checks it (its method hears the click), a click on the second radio
// button switches the first off, a press on the toggle bevel dragged out
// and back in and released toggles it, a press on the check box released
// outside changes nothing, a drag along the ruler gives the value under
// the mouse rounded to its label step (10), a press on the dial's right
// gives its maximum, a click on the button grid's last cell chooses it,
// a click on the tab control's second tab, disabled by its state array,
// does nothing, and one on the third (the tabs are the elements of its
// array) makes it the array's current element. The Hold button
// held still gives its method the long click (39) before the release, and
// a press on the arrow part of the Menu bevel button the arrow click (38);
// the colours' pop-up shows its array in a menu, where the keys choose;
// a click on the Right highlight radio button turns it on (drawn in the
// highlight colour, over the form's white) and the Left one, of its group,
// off. The tabs of the last tab
// control are the items of a hierarchical list, more than its row holds:
// drawn first, the row moves on until the selected item (Echo) is clear of
// the scroll arrows; a click on the right arrow moves it one tab further,
// and a click on the first tab then shown (Delta) selects that item. The
// North and South radio buttons are read in one group of the form: a click
// on North turns South off, though their names begin with other letters,
// and leaves Second, whose name begins as North's, on. The notes, three
// lines of which two show, move a line for each notch of the wheel over
// them: up at the first line nothing, down once, and down again nothing
// (the last page shows): the second and third lines show. The static text
// below them names the check box's and the dial's variables between angle
// brackets: it shows their values as the presses left them (1 and 100).
// The pop-up below, whose variable holds the number 2, shows the value of
// the variable named as its own with a 2 after it (Summer).
// Escape ends the entry and the method shows the values. The frame after the presses
// matches tests/data/kqclient-form-controls.png; the colours' menu, open in
// the pop-up's own font, kqclient-form-popup-menu.png.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>

namespace formcontrols {

// The controls check is one of the context check's.
class FormControlsTest : public ServedSampleTest {
protected:
    FormControlsTest() { RunOnlyChecks({"ContextCheck"}); }
};

// The part of the image inside the rectangle (left, top, right, bottom).
PngImage Crop(const PngImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    PngImage part;
    part.width = right - left;
    part.height = bottom - top;
    for (int32_t v = top; v < bottom; ++v)
        for (int32_t h = left; h < right; ++h)
            part.pixels.push_back(v < image.height && h < image.width ? image.pixels[size_t(v * image.width + h)] : 0);
    return part;
}

TEST_F(FormControlsTest, PressesOnTheControlsChangeTheirValues)
{
    std::ofstream(fFolder + "/kq-controls-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    FormPlace place;
    ASSERT_TRUE(ReadUntilFormReady(&client, "Salaries", &output, &place));
    const auto Line = [&place](const char* verb, int h, int v) { return place.Pointer(verb, h, v); };
    const auto Wheel = [&place](int h, int v, int delta) {
        return "wheel " + std::to_string(place.H(h)) + " " + std::to_string(place.V(v)) + " " + std::to_string(delta)
            + "\n";
    };
    const std::string shot = fFolder + "/controls.png";
    const std::string menuShot = fFolder + "/colours-menu.png";
    const std::string script = Line("click", 40, 58) + Line("press", 40, 58) + Line("move", 600, 500)
        + Line("release", 600, 500) + Line("click", 40, 106) + Line("press", 100, 137) + Line("move", 600, 500)
        + Line("move", 110, 140) + Line("release", 110, 140) + Line("press", 215, 60) + Line("move", 250, 60)
        + Line("move", 290, 60) + Line("release", 290, 60) + Line("click", 265, 150) + Line("click", 375, 150)
        + Line("click", 89, 188) + Line("click", 133, 188) + Line("press", 100, 253);
    SendInput(script);
    // The Hold button held still ends its press by itself: its method
    // hears the long click (39) while the button is still down.
    EXPECT_TRUE(ReadUntil(&client, "kqclient: alert: Control pressed: 39\n", &output)) << output;
    // The pop-up's menu opens over it once the click's button is up, Red
    // under the mouse and nothing highlighted: Down three times and Return
    // choose Blue.
    SendInput(Line("release", 100, 253) + Line("click", 314, 253) + Line("click", 80, 285) + "key 40 31\nscreenshot "
        + menuShot + "\nkey 40 31\nkey 40 31\nkey 13 13\n" + Line("click", 290, 285) + Line("click", 212, 312) + Line("click", 50, 318) + Line("click", 260, 315) + Wheel(100, 380, 120) + Wheel(100, 380, -120) + Wheel(100, 380, -120)
        + Line("move", 600, 500) + "screenshot " + shot
        + "\nkey 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n");
    FinishScripted(&client, &output);
    // The press on the Menu bevel's arrow gives the arrow click (38).
    EXPECT_NE(output.find("kqclient: alert: Control pressed: 38\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Controls: check 1, radios 01, bevel 1, ruler 50, dial 100, grid 6, tab "
                          "Three, colour Blue, highlights 01, list Delta, group 10, clicks click\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    // The whole frames, then the small controls area by area below.
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    ExpectFormGolden(shot, "kqclient-form-controls", place, kTolerance);
    // The colours' pop-up menu open, its items in the pop-up's own font.
    ExpectFormGolden(menuShot, "kqclient-form-popup-menu", place, kTolerance);
    // The list's tab row, the grouped radio buttons, the notes, the static
    // text and the numbered pop-up are small against the frame: each is held
    // to the golden image on its own, drawn the same on every run.
    PngImage actual;
    PngImage golden;
    ASSERT_TRUE(LoadPng(shot, &actual));
    ASSERT_TRUE(LoadPng(std::string(KQ_TEST_DATA_DIR) + "/kqclient-form-controls.png", &golden));
    struct Area {
        const char* name;
        int32_t left, top, right, bottom;
    };
    for (const Area& area : {Area{"tab row", 30, 304, 220, 330}, Area{"group", 240, 306, 320, 350},
             Area{"notes", 30, 362, 220, 402},
             Area{"references", 30, 408, 380, 428}, Area{"numbered pop-up", 30, 434, 170, 454}}) {
        const ImageComparison part = CompareImages(
            Crop(actual, place.H(area.left), place.V(area.top), place.H(area.right), place.V(area.bottom)),
            Crop(golden, area.left, area.top, area.right, area.bottom), 48);
        EXPECT_TRUE(part.Within(kDrawingTolerance)) << area.name << ": " << part.differing << " of " << part.total;
    }
}

} // namespace formcontrols

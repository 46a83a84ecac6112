// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: two processes each open a window with a
// title bar and a grow box ("One" first, then "Two", started as One's form
// loads) and show a form in it over a new record. The window opened last is the front one; its title
// bar drags it, a click on the title of the one behind brings that one
// forward (Return then accepts its record, not the other's), and its grow
// box resizes it. Each process reports where its window ended.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace window_tracking_test {

using namespace kqtest;

// Wes (Alice's password) starts the two processes; Wex starts one that
// shows the form with the menu bar whose Ctrl+L shows the clipboard.
std::string WindowsStructure()
{
    return R"(
table Win
    field Word alpha length 40
    form Win method )" + std::to_string(ServedSampleTest::FirstAddedMethod()) + R"(
end

form-layout Win Win
    font 3 "Liberation Sans"
    page
        field 10 10 30 200 Word font 3 size 12 entry
    end
end

method "Win form"
    $event:=Call frame flag
    If($event=1)
        If(Process number("Win one")>0)
            If(Process number("Win two")=0)
                $two:=New process("Win two";32000;"Win two")
            End if
        End if
    End if
    If($event=3)
        Get window rectangle(vWinL;vWinT;vWinR;vWinB;Current form window)
    End if
end method

method "Win start"
    $one:=New process("Win one";32000;"Win one")
end method

method "Win one"
    Win entry("One")
end method

method "Win two"
    Win entry("Two")
end method

method "Clip start"
    $clip:=New process("Win clip";32000;"Win clip")
end method

method "Win clip"
    Set menu bar(3)
    Win entry("Clip")
end method

method "Win entry"
    Set input form([Win];"Win")
    Add record([Win])
    Show alert("Win "+$1+": "+Value to text(vWinL)+","+Value to text(vWinT)+","+Value to text(vWinR)+","+Value to text(vWinB)+", OK "+Value to text(OK))
end method

user Wes password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Win start"
user Wex password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Clip start"
)";
}

struct Content {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The front window's content as the output said it last, when a form
// became ready in it.
Content LastFormWindow(const std::string& output)
{
    const std::string line = "kqclient: form window: ";
    Content c;
    const size_t at = output.rfind(line);
    if (at != std::string::npos)
        (void)std::sscanf(output.c_str() + at + line.size(), "%d %d %d %d", &c.left, &c.top, &c.right, &c.bottom);
    return c;
}

class WindowTrackingTest : public ServedSampleTest {
protected:
    WindowTrackingTest() { fStructureOptions = WindowsStructure(); }
};

TEST_F(WindowTrackingTest, TheNewWindowIsInFrontTitlesDragAndRaiseAndGrowBoxesResize)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Wes", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Win\n", &output)) << output;
    const size_t first = output.find("kqclient: form ready: Win\n");
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Win\n", &output, first + 1)) << output;
    // Both forms' windows open at the same place.
    const Content at = LastFormWindow(output);
    ASSERT_GT(at.right, at.left + 120) << output;
    // The front window (Two, the one opened last) dragged by its title 100
    // pixels right and 20 down uncovers One's title: a click there brings
    // One forward; One's grow box dragged 40 right and 30 down; Return
    // accepts One's record (the front one), then Two's.
    const int32_t titleV = at.top - 8;
    SendInput(kIdle + PointerLine("press", at.left + 100, titleV) + PointerLine("move", at.left + 150, titleV + 10)
        + PointerLine("move", at.left + 200, titleV + 20) + PointerLine("release", at.left + 200, titleV + 20) + kIdle
        + PointerLine("click", at.left + 30, titleV) + kIdle + PointerLine("press", at.right - 6, at.bottom - 6)
        + PointerLine("move", at.right + 14, at.bottom + 9) + PointerLine("move", at.right + 34, at.bottom + 24)
        + PointerLine("release", at.right + 34, at.bottom + 24) + kIdle + kReturnKey + kIdle + kReturnKey + kIdle
        + kReturnKey + kIdle + kReturnKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    const auto rect = [](int l, int t, int r, int b) {
        return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
    };
    const std::string one = "kqclient: alert: Win One: " + rect(at.left, at.top, at.right + 40, at.bottom + 30);
    const std::string two = "kqclient: alert: Win Two: " + rect(at.left + 100, at.top + 20, at.right + 100, at.bottom + 20);
    EXPECT_NE(output.find(one + ", OK 1\n"), std::string::npos) << one << "\n" << output;
    EXPECT_NE(output.find(two + ", OK 1\n"), std::string::npos) << two << "\n" << output;
    EXPECT_LT(output.find("kqclient: alert: Win One: "), output.find("kqclient: alert: Win Two: "))
        << "the click brought One forward: Return accepted its record first\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// The clipboard's window shown from a form's process (its menu bar's
// item, Ctrl+L) opens in front of the form and shows the text copied from
// the form's field.
TEST_F(WindowTrackingTest, TheClipboardsWindowOpensInFrontOfAFormAndShowsTheCopiedText)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Wex", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Win\n", &output)) << output;
    const std::string shot = fFolder + "/clipboard.png";
    SendInput(kIdle + TypedKeys("Clip me") + WithControl(TypedKeys("a") + TypedKeys("c")) + ControlLetter('l')
        + kIdle + "screenshot " + shot + "\n" + kEscapeKey + kIdle + kReturnKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    // In front: its title bar (the window's content is 50, 50 to 400, 250
    // on the screen) in the active caption's blue, over the form's window.
    PngImage image;
    ASSERT_TRUE(LoadPng(shot, &image)) << output;
    ASSERT_GT(image.width, 400);
    const uint32_t caption = image.pixels[size_t(40) * size_t(image.width) + 200];
    EXPECT_GT(int32_t(caption & 0xFF), int32_t((caption >> 16) & 0xFF) + 40) << std::hex << caption;
    // The text's first line, in black at the content's top left.
    int32_t dark = 0;
    for (int32_t y = 52; y < 70 && y < image.height; ++y)
        for (int32_t x = 52; x < 120 && x < image.width; ++x) {
            const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            if (((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96)
                ++dark;
        }
    EXPECT_GT(dark, 20) << "the copied text shows in the clipboard's window";
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace window_tracking_test

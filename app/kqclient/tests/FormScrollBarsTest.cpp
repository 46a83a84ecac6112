// The real kqclient, headless against the served sample with a test-only
// table, scrolls an input form whose window is smaller than the form. The
// Scrolls form reaches 380 by 330 (its Far button at the bottom right);
// its method makes the window's content 260 by 160 at the load event (Set
// window rectangle), so the window shows both scroll bars: the form's area
// is 244 by 144, and the form scrolls 136 pixels across and 186 down. Each
// entry is scrolled to the bottom right a different way (presses in the
// bars' tracks, the thumbs dragged, the wheel and the arrow), after which
// the Far button shows in the area's bottom right corner, where a press
// reaches it: its method notes "far" and accepts the entry. The same form
// entered with "*" shows no bars: the same presses reach nothing, and
// Escape cancels it. The frames before and after the scroll match golden
// images tests/data/kqclient-form-scroll-bars.png and
// kqclient-form-scrolled.png.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace formscrollbars {

// The window's content on the screen.
constexpr int kLeft = 20;
constexpr int kTop = 80;

std::string ScrollsStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Scrolls
    field Word alpha length 40
    form Entry method )" + code(0) + R"(
end

form-layout Scrolls Entry
    font 3 "Liberation Sans"
    page
        active 10 10 30 150 vScrollNote 1 font 3 size 12
        active 120 40 150 200 vScrollMid 1 font 3 size 12
        active 300 300 330 380 bScrollFar 2 title Far font 3 size 12 code )" + code(1) + R"(
    end
end

method "Scrolls form"
    If(Call frame flag=1)
        Set window rectangle()" + std::to_string(kLeft) + ";" + std::to_string(kTop) + ";"
        + std::to_string(kLeft + 260) + ";" + std::to_string(kTop + 160) + R"(;Current form window)
    End if
end method

method "Scrolls far"
    If(Call frame flag=4)
        vScrollLog:=vScrollLog+" far"
        Accept entry
    End if
end method

method "Scrolls start"
    $scrolls:=New process("Scrolls check";32000;"Scrolls check")
end method

method "Scrolls check"
    vScrollLog:=""
    vScrollNote:="Top left"
    vScrollMid:="Middle"
    Add record([Scrolls])
    vScrollLog:=vScrollLog+" "+Value to text(OK)
    Add record([Scrolls])
    vScrollLog:=vScrollLog+" "+Value to text(OK)
    Add record([Scrolls])
    vScrollLog:=vScrollLog+" "+Value to text(OK)
    Add record([Scrolls];*)
    vScrollLog:=vScrollLog+" "+Value to text(OK)
    Show alert("Scrolls"+vScrollLog)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Scrolls start"
)";
}

// A verb at a place of the window's content.
std::string At(const char* verb, int h, int v)
{
    return std::string(verb) + " " + std::to_string(kLeft + h) + " " + std::to_string(kTop + v) + "\n";
}

// Presses in the tracks: below the vertical thumb twice (a page of 144,
// then the rest), right of the horizontal one once (a page of 244 is more
// than the 136 there is).
std::string TrackPresses()
{
    return At("click", 252, 120) + At("click", 252, 120) + At("click", 200, 152);
}

// The thumbs dragged 100 pixels, further than they travel (64 down, 76
// across).
std::string ThumbDrags()
{
    return At("press", 252, 40) + At("move", 252, 90) + At("move", 252, 140) + At("release", 252, 140)
        + At("press", 80, 152) + At("move", 130, 152) + At("move", 180, 152) + At("release", 180, 152);
}

// Two notches of the wheel down over the form, 10 notches a step of 10
// pixels; 14 presses of the horizontal bar's right arrow.
std::string WheelAndArrow()
{
    const std::string notches = "wheel " + std::to_string(kLeft + 200) + " " + std::to_string(kTop + 60) + " -1200\n";
    std::string script = notches + notches;
    for (int i = 0; i < 14; ++i)
        script += At("click", 236, 152);
    return script;
}

// The Far button in the area's bottom right corner once scrolled.
std::string PressFar()
{
    return At("click", 204, 129);
}

class FormScrollBarsTest : public ServedSampleTest {
protected:
    FormScrollBarsTest() { fStructureOptions = ScrollsStructure(); }
};

} // namespace formscrollbars

using formscrollbars::FormScrollBarsTest;

TEST_F(FormScrollBarsTest, TheBarsClicksDragsAndTheWheelBringTheCutOffPartIntoView)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    const std::string before = fFolder + "/bars.png";
    const std::string after = fFolder + "/scrolled.png";
    const std::string scripts[] = {
        "screenshot " + before + "\n" + formscrollbars::TrackPresses() + "screenshot " + after + "\n"
            + formscrollbars::PressFar(),
        formscrollbars::ThumbDrags() + formscrollbars::PressFar(),
        formscrollbars::WheelAndArrow() + formscrollbars::PressFar(),
        // No bars: the presses reach nothing, the button stays out of view.
        formscrollbars::TrackPresses() + formscrollbars::PressFar() + kqtest::kEscapeKey,
    };
    const std::string ready = "kqclient: form ready: Scrolls\n";
    size_t from = 0;
    for (const std::string& script : scripts) {
        ASSERT_TRUE(ReadUntil(&client, ready, &output, from)) << script << "\n" << output;
        from = output.find(ready, from) + ready.size();
        SendInput(script);
    }
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Scrolls", &output)) << output;
    SendInput(kqtest::kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Scrolls far 1 far 1 far 1 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    ExpectGolden(before, "kqclient-form-scroll-bars");
    ExpectGolden(after, "kqclient-form-scrolled");
}

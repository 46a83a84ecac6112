// The real kqclient, headless against kqserver serving the sample with a
// table of the test's own: its "Bevels" form shows two bevel buttons side
// by side, the first titled "Newt", the second "Old", their other parameters
// alike (the title shown). A button's method sets the second's display
// format to "Newt": its parameter string takes the new title and keeps the
// others, so that a screenshot shows both buttons alike.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace bevel_title_test {

using kqtest::kIdle;
using kqtest::kQuitWhenIdle;
using kqtest::PointerLine;

std::string BevelsStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Beveling
    field Word alpha length 20
    form Bevels
end

form-layout Beveling Bevels
    font 3 "Liberation Sans"
    page
        active 10 10 40 100 bBevA 18 title "Newt;;;0;1;0;1;0;0;0;0" font 3 size 12
        active 10 115 40 205 bBevB 18 title "Old;;;0;1;0;1;0;0;0;0" font 3 size 12
        active 100 10 124 100 bSetB 2 title Set code )"
        + std::to_string(first) + R"(
        active 130 120 154 260 bOK 2 title OK
    end
end

method "Bevels set"
    Set display format(bBevB;"Newt")
end method

method "Bevels start"
    $beveling:=New process("Bevels check";32000;"Bevels check")
end method

method "Bevels check"
    Set input form([Beveling];"Bevels")
    Add record([Beveling])
    Show alert("Bevels: OK "+Value to text(OK))
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Bevels start"
)";
}

class BevelTitleTest : public ServedSampleTest {
protected:
    BevelTitleTest() { fStructureOptions = BevelsStructure(); }
};

TEST_F(BevelTitleTest, ADisplayFormatSetsTheBevelsTitle)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Lena", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Beveling\n", &output)) << output;
    const std::string line = "kqclient: form window: ";
    int left = 0;
    int top = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + output.rfind(line) + line.size(), "%d %d", &left, &top), 2) << output;
    const std::string shot = fFolder + "/bevels.png";
    // The screenshot once the button's method has set the title, the quit
    // once the form has been accepted.
    SendInput(PointerLine("click", left + 50, top + 110) + kIdle + "move 600 500\nscreenshot " + shot + "\n"
        + PointerLine("click", left + 190, top + 140) + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Bevels: OK 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    PngImage image;
    ASSERT_TRUE(LoadPng(shot, &image)) << output;
    // The two buttons, 90 by 30 pixels, 105 pixels apart: the same pixels.
    int differing = 0;
    for (int v = top + 10; v < top + 40; ++v)
        for (int h = left + 10; h < left + 100; ++h) {
            const size_t at = size_t(v) * size_t(image.width) + size_t(h);
            if (image.pixels[at] != image.pixels[at + 105])
                ++differing;
        }
    EXPECT_EQ(differing, 0) << output;
}

} // namespace bevel_title_test

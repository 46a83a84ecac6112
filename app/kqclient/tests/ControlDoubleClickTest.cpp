// The real kqclient, headless against kqserver serving the sample with a
// table of the test's own: its "Twice" form shows a push button, a check
// box and a splitter whose methods take the click (4) and the double click
// (13) and note which they heard. Two quick clicks on each: the second is
// its double click; on the splitter it is the only event (the double click
// tracks no split). The method that opened the form reports what was heard.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace control_double_click_test {

using kqtest::kQuitKeys;
using kqtest::PointerLine;

std::string TwiceStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto method = [first](int n) { return std::to_string(first + n); };
    return R"(
table Twicing
    field Word alpha length 20
    form Twice
end

form-layout Twicing Twice
    font 3 "Liberation Sans"
    page
        active 10 10 34 100 bTwice 2 title Twice code )" + method(0) + R"( events 4,13
        active 40 10 60 100 cTwice 4 title Box code )" + method(1) + R"( events 4,13
        active 70 10 130 100 vTwiceLeft 1 font 3 size 12
        active 70 100 130 106 vTwiceSplit 29 code )" + method(2) + R"( events 4,13
        active 70 106 130 200 vTwiceRight 1 font 3 size 12
        active 140 10 164 100 bOK 2 title OK
    end
end

method "Twice button"
    vTwiceLog:=vTwiceLog+" b"+Value to text(Call frame flag)
end method

method "Twice box"
    vTwiceLog:=vTwiceLog+" c"+Value to text(Call frame flag)
end method

method "Twice splitter"
    vTwiceLog:=vTwiceLog+" s"+Value to text(Call frame flag)
end method

method "Twice start"
    $twicing:=New process("Twice check";32000;"Twice check")
end method

method "Twice check"
    vTwiceLog:=""
    Set input form([Twicing];"Twice")
    Add record([Twicing])
    Show alert("Twice:"+vTwiceLog+", OK "+Value to text(OK))
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Twice start"
)";
}

class ControlDoubleClickTest : public ServedSampleTest {
protected:
    ControlDoubleClickTest() { fStructureOptions = TwiceStructure(); }
};

TEST_F(ControlDoubleClickTest, ASecondQuickClickIsTheDoubleClick)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Lena", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Twicing\n", &output)) << output;
    const std::string line = "kqclient: form window: ";
    int left = 0;
    int top = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + output.rfind(line) + line.size(), "%d %d", &left, &top), 2) << output;
    const auto click = [left, top](int h, int v) { return PointerLine("click", left + h, top + v); };
    // Both clicks in one take (taken apart, they could be further apart in
    // time than a double click on a loaded machine).
    const auto dclick = [left, top](int h, int v) { return PointerLine("dclick", left + h, top + v); };
    SendInput(dclick(50, 20) + dclick(20, 50) + dclick(103, 100)
        + click(50, 150) + kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Twice: b4 b13 c4 c13 s13, OK 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace control_double_click_test

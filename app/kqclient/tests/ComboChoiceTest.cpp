// The real kqclient, headless against kqserver serving the sample with a
// table of the test's own: its "Pick" form shows a combo box over a text
// array, whose method notes the events it hears, and a pop-up that names
// the stored choice list "Cities". A click on the combo box's arrow opens
// its list; a click on the second row chooses South (the combo box's text,
// its element 0): the method hears the click (4), then the edit (45),
// between the load (1) and the validation (3) it always hears. The pop-up's
// array takes the list's items as the record is shown. The method that
// opened the form reports both.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace combo_choice_test {

using kqtest::kIdle;
using kqtest::kQuitWhenIdle;
using kqtest::PointerLine;

std::string PickStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Picking
    field Word alpha length 20
    form Pick
end

form-layout Picking Pick
    font 3 "Liberation Sans"
    page
        active 10 10 30 160 aPickCombo 25 font 3 size 12 entry code )" + std::to_string(first) + R"( events 4,45
        active 10 200 30 350 aPickCity 5 font 3 size 12 choices Cities
        active 140 10 164 100 bOK 2 title OK
    end
end

method "Pick combo"
    vPickLog:=vPickLog+" "+Value to text(Call frame flag)
end method

method "Pick start"
    $picking:=New process("Pick check";32000;"Pick check")
end method

method "Pick check"
    vPickLog:=""
    Text array(aPickCombo;3)
    aPickCombo{1}:="North"
    aPickCombo{2}:="South"
    aPickCombo{3}:="West"
    aPickCombo:=1
    Set input form([Picking];"Pick")
    Add record([Picking])
    Show alert("Pick:"+vPickLog+", combo "+aPickCombo{0}+", cities "+Value to text(Array size(aPickCity))+", OK "+Value to text(OK))
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Pick start"
)";
}

class ComboChoiceTest : public ServedSampleTest {
protected:
    ComboChoiceTest() { fStructureOptions = PickStructure(); }
};

TEST_F(ComboChoiceTest, AChoiceIsAClickThenAnEditAndAListFillsThePopup)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Lena", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Picking\n", &output)) << output;
    const std::string line = "kqclient: form window: ";
    int left = 0;
    int top = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + output.rfind(line) + line.size(), "%d %d", &left, &top), 2) << output;
    const auto click = [left, top](int h, int v) { return PointerLine("click", left + h, top + v); };
    // The arrow is the combo box's rightmost 16 pixels; its list's rows
    // start below the object, 17 pixels each. Each click waits until the
    // one before it is done: the list open, then the choice taken.
    SendInput(click(152, 20) + kIdle + click(80, 56) + kIdle + click(50, 150) + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Pick: 1 4 45 3, combo South, cities 5, OK 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace combo_choice_test

// The real kqclient, headless against the served sample with a test-only
// table, opens form windows at their forms' sizes and shrinks them as far as
// they go: three forms of the same objects (a fixed variable from x 10 to
// 150, an End button from x 200 to 270 and a small variable from 290 to
// 300, both moving with the right edge) differ only in their stored size
// settings. The form with End as its size-giving object and a margin of 20
// opens 290 x 100 (End's right edge and the margin, End's bottom edge), the
// form with only the margin 320 x 110 (the objects' edges and the margin),
// the form without settings 300 x 110. The grow box dragged far up and left stops at each form's
// minimum width, and the End button, carried along, shows where. With End
// naming the size: the right edge may come in to the fixed variable (150),
// which carries End 120 pixels left, to end at 150; the window is that
// plus the margin, 170 wide (End at 80 to 150 once the window shrank by
// 120). The form with only the margin stops at the fixed variable plus the
// margin (170: End at 50 to 120 once it shrank by 150), the form without
// settings at the fixed variable (150: End at 50 to 120). The form method
// notes End's place at the first timer tick after the shrink and accepts
// the entry.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <string>

namespace formminimumwidth {

const char* const kQuit = "keydown 17\nkey 81 113\nkeyup 17\n";
// The grow box (the bottom right corner of the window's content, the
// window's left edge at 20) of each form's window dragged far up and left.
const char* const kShrink[] = {
    "press 306 156\nmove 150 120\nrelease 150 120\n",
    "press 336 166\nmove 150 120\nrelease 150 120\n",
    "press 316 166\nmove 150 120\nrelease 150 120\n",
};

std::string SizesStructure()
{
    const std::string form = std::to_string(ServedSampleTest::FirstAddedMethod());
    const std::string objects = R"(
    page
        active 10 10 110 150 vSizeFixed 1 font 3 size 12
        active 70 200 100 270 bSizeEnd 2 title End resize 1
        active 10 290 30 300 vSizeTail 1 font 3 size 12 resize 1
    end
end
)";
    return R"(
table Sizes
    field Word alpha length 40
    form Entry method )" + form + R"(
    form Margin method )" + form + R"(
    form Plain method )" + form + R"(
end

form-layout Sizes Entry
    font 3 "Liberation Sans"
    form-size -20 0 object=bSizeEnd)" + objects + R"(
form-layout Sizes Margin
    font 3 "Liberation Sans"
    form-size -20 0)" + objects + R"(
form-layout Sizes Plain
    font 3 "Liberation Sans")" + objects + R"(
method "Sizes form"
    Case of
        When(Call frame flag=1)
            Set form timer(2)
        When(Call frame flag=27)
            Get object rectangle(*;"bSizeEnd";$left;$top;$right;$bottom)
            If($right#270)
                vSizeLog:=vSizeLog+"; "+Value to text($left)+" "+Value to text($right)
                Accept entry
            End if
    End case
end method

method "Sizes start"
    $sizing:=New process("Sizes check";32000;"Sizes check")
end method

method "Sizes check"
    vSizeLog:=""
    vSizeFixed:="Fixed"
    Set input form([Sizes];"Entry")
    Add record([Sizes])
    Set input form([Sizes];"Margin")
    Add record([Sizes])
    Set input form([Sizes];"Plain")
    Add record([Sizes])
    Show alert("Sizes"+vSizeLog)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Sizes start"
)";
}

class FormMinimumWidthTest : public ServedSampleTest {
protected:
    FormMinimumWidthTest() { fStructureOptions = SizesStructure(); }
};

} // namespace formminimumwidth

using formminimumwidth::FormMinimumWidthTest;

TEST_F(FormMinimumWidthTest, TheSizeGivingObjectDecidesHowFarTheWindowShrinks)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    const std::string ready = "kqclient: form ready: Sizes\n";
    size_t from = 0;
    for (int form = 0; form < 3; ++form) {
        // Each form's own line: after the one before.
        ASSERT_TRUE(ReadUntil(&client, ready, &output, from)) << form << "\n" << output;
        from = output.find(ready, from) + ready.size();
        SendInput(formminimumwidth::kShrink[form]);
    }
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Sizes", &output)) << output;
    SendInput(formminimumwidth::kQuit);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Sizes; 80 150; 50 120; 50 120\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

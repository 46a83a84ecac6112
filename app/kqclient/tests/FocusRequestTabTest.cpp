// Tab and a focus request, as the built kqclient runs it, headless against
// kqserver serving the sample with a table of the test's own: the first
// field's method asks for the third field as the first field loses the
// focus. Tab then stops there: the second field never hears it got the
// focus, and what is typed next goes into the third field.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace focus_request_tab_test {

using namespace kqtest;

std::string TabStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Tbr
    field A alpha length 40
    field B alpha length 40
    field C alpha length 40
    form Entry
end

form-layout Tbr Entry
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 A font 3 size 12 entry code )" + std::to_string(first) + R"( events 14
        field 40 10 60 300 B font 3 size 12 entry code )" + std::to_string(first + 1) + R"( events 14,15
        field 70 10 90 300 C font 3 size 12 entry
    end
end

method "Tbr A"
    If(Call frame flag=14)
        Focus object([Tbr]C)
    End if
end method

method "Tbr B"
    If(Call frame flag=15)
        vTbrHeard:=vTbrHeard+" 15"
    End if
    If(Call frame flag=14)
        vTbrHeard:=vTbrHeard+" 14"
    End if
end method

method "Tbr start"
    $run:=New process("Tbr run";32000;"Tbr run")
end method

method "Tbr run"
    vTbrHeard:=""
    Set input form([Tbr];"Entry")
    Add record([Tbr])
    Show alert("A: "+[Tbr]A+"; B: "+[Tbr]B+"; C: "+[Tbr]C+"; B heard: ["+vTbrHeard+"]")
end method

user Tbu password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Tbr start"
)";
}

class FocusRequestTabTest : public ServedSampleTest {
protected:
    FocusRequestTabTest() { fStructureOptions = TabStructure(); }
};

TEST_F(FocusRequestTabTest, AFocusAskedForAsTheObjectIsLeftStopsTheTab)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Tbu", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Tbr\n", &output)) << output;
    SendInput(TypedKeys("x") + kTabKey + kIdle + TypedKeys("Y") + kReturnKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: A: x; B: ; C: Y; B heard: []\n", &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: runAlert", &output)) << output;
    SendInput(kReturnKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace focus_request_tab_test

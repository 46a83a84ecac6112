// The close box of a form's window, as the built kqclient runs it,
// headless against kqserver serving the sample with a table of the test's
// own: a process opens a window with a close box and shows two forms in it
// one after the other. The first form's events take the close box: its
// method hears event 22 and the entry goes on (Return then accepts it).
// The second form's events do not: its method is not run, and the entry
// ends cancelled.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace form_close_box_test {

using namespace kqtest;

std::string CloseBoxStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Cbx
    field Word alpha length 20
    form Heard method )" + std::to_string(first) + R"(
    form Plain method )" + std::to_string(first + 1) + R"(
end

form-layout Cbx Heard
    form-events 1,22
    page
        field 10 10 30 200 Word entry
    end
end

form-layout Cbx Plain
    form-events 1
    page
        field 10 10 30 200 Word entry
    end
end

method "Cbx heard"
    If(Call frame flag=22)
        vCbxHeard:=vCbxHeard+1
    End if
end method

method "Cbx plain"
    If(Call frame flag=22)
        vCbxHeard:=vCbxHeard+100
    End if
end method

method "Cbx start"
    $run:=New process("Cbx run";32000;"Cbx run")
end method

method "Cbx run"
    vCbxHeard:=0
    $window:=Open window(100;100;420;260;-8;"Box")
    Set input form([Cbx];"Heard")
    Add record([Cbx])
    $seen:="Heard: OK "+Value to text(OK)+", heard "+Value to text(vCbxHeard)
    Set input form([Cbx];"Plain")
    Add record([Cbx])
    Show alert($seen+"; Plain: OK "+Value to text(OK)+", heard "+Value to text(vCbxHeard))
end method

user Cbu password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Cbx start"
)";
}

// Where the last form window's content lies on the screen, as the program
// reports it before the form waits for input.
bool FormWindow(const std::string& output, size_t before, int* right, int* top)
{
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line, before);
    int left = 0;
    return at != std::string::npos
        && std::sscanf(output.c_str() + at + line.size(), "%d %d %d", &left, top, right) == 3;
}

class FormCloseBoxTest : public ServedSampleTest {
protected:
    FormCloseBoxTest() { fStructureOptions = CloseBoxStructure(); }
};

TEST_F(FormCloseBoxTest, AFormWhoseEventsTakeTheCloseBoxGoesOnAndAnyOtherIsCancelled)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Cbu", "alice-pw"));
    // The close box sits at the right end of the title bar above the
    // content; Return afterwards accepts an entry still going on.
    const std::string ready = "kqclient: form ready: Cbx\n";
    size_t seen = 0;
    for (const std::string& after : {kIdle + kReturnKey, std::string()}) {
        ASSERT_TRUE(ReadUntil(&client, ready, &output, seen)) << output;
        const size_t at = output.find(ready, seen);
        seen = at + ready.size();
        int right = 0;
        int top = 0;
        ASSERT_TRUE(FormWindow(output, at, &right, &top)) << output;
        SendInput(kIdle + PointerLine("click", right - 9, top - 9) + after);
    }
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Heard: OK 1, heard 1; Plain: OK 0, heard 1\n", &output, seen))
        << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: runAlert", &output, seen)) << output;
    SendInput(kReturnKey);
    SendInput(kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace form_close_box_test

// The resize event of a form, as the built kqclient runs it, headless
// against kqserver serving the sample with a table of the test's own: a
// button's method sets its form window's rectangle twice; the form's
// method hears one resize (event 29), after the button's method is over,
// not inside it. Return then accepts the entry, and the process shows what
// the methods noted.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace form_resize_event_test {

using namespace kqtest;

std::string ResizeStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Rsz
    field Word alpha length 20
    form Entry method )" + std::to_string(first) + R"(
end

form-layout Rsz Entry
    form-events 1,29
    page
        field 10 10 30 200 Word entry
        active 40 10 64 90 bRszGo 2 title Go code )" + std::to_string(first + 1) + R"(
    end
end

method "Rsz form"
    If(Call frame flag=29)
        vRszLog:=vRszLog+" resize"
    End if
end method

method "Rsz go"
    If(Call frame flag=4)
        vRszLog:=vRszLog+" go"
        Set window rectangle(20;80;300;240;Current form window)
        Set window rectangle(20;80;320;260;Current form window)
        vRszLog:=vRszLog+" gone"
    End if
end method

method "Rsz start"
    $run:=New process("Rsz run";32000;"Rsz run")
end method

method "Rsz run"
    vRszLog:=""
    Add record([Rsz])
    Show alert("Rsz:"+vRszLog+", OK "+Value to text(OK))
end method

user Rsu password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Rsz start"
)";
}

class FormResizeEventTest : public ServedSampleTest {
protected:
    FormResizeEventTest() { fStructureOptions = ResizeStructure(); }
};

TEST_F(FormResizeEventTest, ResizesAMethodMakesAreToldOnceAfterItsEvent)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Rsu", "alice-pw"));
    const std::string ready = "kqclient: form ready: Rsz\n";
    ASSERT_TRUE(ReadUntil(&client, ready, &output)) << output;
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line, output.find(ready));
    int left = 0;
    int top = 0;
    ASSERT_TRUE(at != std::string::npos && std::sscanf(output.c_str() + at + line.size(), "%d %d", &left, &top) == 2)
        << output;
    SendInput(kIdle + PointerLine("click", left + 50, top + 52) + kIdle + kReturnKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Rsz: go gone resize, OK 1\n", &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: runAlert", &output)) << output;
    SendInput(kReturnKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace form_resize_event_test

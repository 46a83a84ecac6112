// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Plain" form shows one enterable
// text and no button, its "Filled" form the same with a form method that
// fills the text as the form loads. Return there accepts the entry,
// whether the form runs in the process that started the session or in a
// new process, typed into or not.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace return_accepts_test {

using namespace kqtest;

// Rae (Alice's password) shows a form over a new record, in a new process
// unless the file "kq-plain-here" in the temporary folder asks for the
// starting one, the "Filled" form when "kq-plain-filled" is there, and
// reports the entry's outcome.
std::string PlainStructure()
{
    return R"(
table Plain
    field Word alpha length 40
    form Plain
    form Filled method )" + std::to_string(ServedSampleTest::FirstAddedMethod()) + R"(
end

form-layout Plain Plain
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Word font 3 size 12 entry
    end
end

form-layout Plain Filled
    page
        field 10 10 28 200 Word entry
    end
end

method "Filled form"
    If(Call frame flag=1)
        [Plain]Word:="Ann"
    End if
end method

method "Plain start"
    If(Test path name(Temporary folder+"kq-plain-here")=1)
        Plain check
    Else
        $plain:=New process("Plain check";32000;"Plain check")
    End if
end method

method "Plain check"
    If(Test path name(Temporary folder+"kq-plain-filled")=1)
        Set input form([Plain];"Filled")
    Else
        Set input form([Plain];"Plain")
    End if
    Add record([Plain])
    Show alert("Plain: OK "+Value to text(OK)+", records "+Value to text(Records in table([Plain])))
end method

user Rae password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Plain start"
)";
}

class ReturnAcceptsTest : public ServedSampleTest {
protected:
    ReturnAcceptsTest() { fStructureOptions = PlainStructure(); }
};

TEST_F(ReturnAcceptsTest, ReturnAcceptsAFormWithoutButtonsInAnyProcess)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        bool here;     // in the process that started the session
        bool filled;   // the form method fills the text; nothing typed
    };
    const Case cases[] = {
        {"typed into, in the starting process", true, false},
        {"typed into, in a new process", false, false},
        {"filled by its method, in the starting process", true, true},
        {"filled by its method, in a new process", false, true},
    };
    int records = 0;
    std::filesystem::create_directories(fFolder + "/tmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [flag, on] : {std::pair<std::string, bool>{"kq-plain-here", c.here}, {"kq-plain-filled", c.filled}}) {
            if (on)
                std::ofstream(fFolder + "/tmp/" + flag) << "on";
            else
                std::filesystem::remove(fFolder + "/tmp/" + flag);
        }
        NativeChildProcess client;
        std::string output;
        // In the starting process the form opens before the application
        // environment runs.
        ASSERT_EQ(StartClient("Rae", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}), 0);
        ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Plain\n", &output)) << output;
        SendInput(kIdle + (c.filled ? std::string() : TypedKeys("Ada")) + kReturnKey + kQuitWhenIdle);
        FinishScripted(&client, &output);
        ExpectLinesAndNoError(output, {"alert: Plain: OK 1, records " + std::to_string(++records)});
    }
}

} // namespace return_accepts_test

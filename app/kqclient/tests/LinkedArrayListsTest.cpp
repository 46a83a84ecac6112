// The real kqclient, headless against kqserver serving the sample with a
// table of the test's own: its "Linked" form shows two array lists of ten
// texts read in one object group (the first with the vertical bar), so that
// they read as two columns of one list, and a third list outside the group
// that takes its elements from the stored choice list "Cities". Rows are 20
// pixels high, four show. The wheel over the second list scrolls both; a
// click on a row of either chooses that element in both; a button whose
// method sets the second list's variable makes the first follow. The
// method that opened the form reports what each array holds and chooses.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace linked_array_lists_test {

using kqtest::kQuitKeys;
using kqtest::PointerLine;

std::string LinkedStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Linking
    field Word alpha length 20
    form Linked
end

form-layout Linking Linked
    font 3 "Liberation Sans"
    page
        object-group
            active 10 10 90 110 aLinkA 30 font 3 size 12 line 0 20 vertical-bar
            active 10 120 90 220 aLinkB 30 font 3 size 12 line 0 20
        end
        active 10 240 90 340 aLinkC 30 font 3 size 12 line 0 20 choices Cities
        active 100 10 124 100 bSeven 2 title Seven code )"
        + std::to_string(first) + R"(
        active 100 110 124 200 bOK 2 title OK
    end
end

method "Link seven"
    aLinkB:=7
end method

method "Link start"
    $linking:=New process("Link check";32000;"Link check")
end method

method "Link check"
    Text array(aLinkA;10)
    Text array(aLinkB;10)
    For($i;1;10)
        aLinkA{$i}:="a"+Value to text($i)
        aLinkB{$i}:="b"+Value to text($i)
    End for
    Set input form([Linking];"Linked")
    Add record([Linking])
    Show alert("Linked: A "+Value to text(aLinkA)+", B "+Value to text(aLinkB)+", C "+Value to text(Array size(aLinkC))+" "+aLinkC{1}+" chosen "+Value to text(aLinkC)+", OK "+Value to text(OK))
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Link start"
)";
}

class LinkedArrayListsTest : public ServedSampleTest {
protected:
    LinkedArrayListsTest() { fStructureOptions = LinkedStructure(); }
};

TEST_F(LinkedArrayListsTest, ListsOfOneGroupScrollAndChooseTogether)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        // Points in the form (h, v), turned into the screen's once the
        // window is known: "click H V" or "wheel H V DELTA".
        std::string script;
        const char* alert;
    };
    // Row n (from 0) of the lists lies at v = 10 + 20 n; A at h 10 (its
    // bar's down arrow at 105, 85), B at 120. Seven is at 30, 110 and OK at
    // 130, 110.
    const Case cases[] = {
        {"a click on the first list chooses in both", "click 30 18\nclick 130 110\n",
            "Linked: A 1, B 1, C 5 Kyiv chosen 0, OK 1"},
        {"a click on the second list chooses in both", "click 150 38\nclick 130 110\n",
            "Linked: A 2, B 2, C 5 Kyiv chosen 0, OK 1"},
        {"the wheel over the second list scrolls both",
            "wheel 150 38 -120\nwheel 150 38 -120\nwheel 150 38 -120\nclick 30 38\nclick 130 110\n",
            "Linked: A 5, B 5, C 5 Kyiv chosen 0, OK 1"},
        {"the first list's bar scrolls both", "click 105 85\nclick 150 58\nclick 130 110\n",
            "Linked: A 4, B 4, C 5 Kyiv chosen 0, OK 1"},
        {"a method sets the second, the first follows", "click 30 18\nclick 30 110\nclick 130 110\n",
            "Linked: A 7, B 7, C 5 Kyiv chosen 0, OK 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {}, "Lena", "alice-pw"));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Linking\n", &output)) << output;
        const std::string line = "kqclient: form window: ";
        int left = 0;
        int top = 0;
        ASSERT_EQ(std::sscanf(output.c_str() + output.rfind(line) + line.size(), "%d %d", &left, &top), 2) << output;
        std::string placed;
        char verb[16] = {};
        int h = 0;
        int v = 0;
        int delta = 0;
        for (size_t at = 0; at < c.script.size();) {
            const size_t end = c.script.find('\n', at);
            const std::string step = c.script.substr(at, end - at);
            at = end + 1;
            const int read = std::sscanf(step.c_str(), "%15s %d %d %d", verb, &h, &v, &delta);
            if (std::string(verb) == "wheel" && read == 4)
                placed += "wheel " + std::to_string(left + h) + " " + std::to_string(top + v) + " "
                    + std::to_string(delta) + "\n";
            else
                placed += PointerLine("click", left + h, top + v);
        }
        SendInput(placed + kQuitKeys);
        FinishScripted(&client, &output);
        EXPECT_NE(output.find(std::string("kqclient: alert: ") + c.alert + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    }
}

} // namespace linked_array_lists_test

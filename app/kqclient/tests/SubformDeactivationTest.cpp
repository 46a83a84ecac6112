// A subform's row typed into when its window goes to the back, in the
// built kqclient against the built kqserver serving the sample with a
// table of the test's own. Another process shows a window of its own; a
// press on that window's title bar brings it forward, which ends the
// typing in the row, validated: the form hears its window deactivated with
// the row's subrecord holding what was typed.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace subform_deactivation_test {

using kqtest::kEscapeKey;
using kqtest::kIdle;
using kqtest::PointerLine;
using kqtest::TypedKeys;

std::string DeactivationStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Dfs
    field Name alpha length 20
    subtable Items
        field Item alpha length 20
        form Rows list-lines 18 36
    end
    form In method )" + std::to_string(first) + R"(
end

form-layout Dfs In
    form-events 1,12
    font 3 "Liberation Sans"
    page
        subform 40 10 140 260 Rows subtable Items enterable rows-enterable border 1
    end
end

form-layout Dfs.Items Rows
    font 3 "Liberation Sans"
    page
        text 2 4 16 150 "Item" font 3 size 12 style 1
        field 19 4 35 150 Item font 3 size 12 entry
    end
end

method "Dfs input"
    If(Call frame flag=1)
        Add subrecord([Dfs]Items)
        [Dfs]Items'Item:="a"
        Add subrecord([Dfs]Items)
        [Dfs]Items'Item:="b"
    End if
    If((Call frame flag=12) & (vDfsItems=""))
        vDfsItems:="|"
        First subrecord([Dfs]Items)
        For($i;1;Count subrecords([Dfs]Items))
            vDfsItems:=vDfsItems+[Dfs]Items'Item+" "
            Next subrecord([Dfs]Items)
        End for
    End if
end method

method "Dfs start"
    $dfs:=New process("Dfs check";32000;"Dfs check")
end method

method "Dfs other"
    vDfsDone:=0
    $window:=Open window(400;300;560;360;8;"Other")
    Send process variables($1;vDfsOther;1)
    While(vDfsDone=0)
        Delay process(Current process;2)
    End while
    Close window($window)
end method

method "Dfs check"
    vDfsOther:=0
    $other:=New process("Dfs other";32000;"Dfs other";Current process)
    While(vDfsOther=0)
        Delay process(Current process;2)
    End while
    vDfsItems:=""
    Add record([Dfs])
    Send process variables($other;vDfsDone;1)
    Show alert("Items: "+vDfsItems)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Dfs start"
)";
}

class SubformDeactivationTest : public ServedSampleTest {
protected:
    SubformDeactivationTest() { fStructureOptions = DeactivationStructure(); }
};

TEST_F(SubformDeactivationTest, AWindowSentToTheBackKeepsTheRowTypedInto)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    const std::string ready = "kqclient: form ready: Dfs\n";
    ASSERT_TRUE(ReadUntil(&client, ready, &output)) << output;
    const size_t window = output.rfind("kqclient: form window: ");
    ASSERT_NE(window, std::string::npos) << output;
    int32_t left = 0;
    int32_t top = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + window + 23, "%d %d", &left, &top), 2) << output;
    // The first row's item is typed into; the other window's title bar
    // brings it forward, the form's brings the form back; Escape ends the
    // record (a second one, for a row still typed into, does the same).
    SendInput(PointerLine("click", left + 60, top + 40 + 18 + 9) + kIdle + TypedKeys("z") + kIdle
        + PointerLine("click", 450, 300 - 9) + kIdle + PointerLine("click", left + 60, top - 9) + kIdle + kEscapeKey
        + kIdle + kEscapeKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Items: ", &output)) << output;
    SendInput(kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    const size_t items = output.find("kqclient: alert: Items: ");
    ASSERT_NE(items, std::string::npos) << output;
    const std::string line = output.substr(items, output.find('\n', items) - items);
    // The first row holds the typing; the second is as it was.
    EXPECT_NE(line.find("z "), std::string::npos) << line;
    EXPECT_NE(line.find(" b "), std::string::npos) << line;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace subform_deactivation_test

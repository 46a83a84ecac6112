// The record-save event of an input form reaches every subrecord, in the
// built kqclient against the built kqserver serving the sample with a
// table of the test's own: the form's load adds three subrecords, its
// first timer tick accepts the record, and the save tells every object of
// the form. The subform's field object hears the save once for each
// subrecord, that subrecord current meanwhile, in their order; the record
// is saved with the three.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace form_broadcast_test {

std::string BroadcastStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Fbc
    field Name alpha length 20
    subtable Items
        field Item alpha length 20
        form Rows list-lines 18 36
    end
    form In method )" + std::to_string(first) + R"(
end

form-layout Fbc In
    form-events 1,3,27
    font 3 "Liberation Sans"
    page
        subform 40 10 140 260 Rows subtable Items border 1
    end
end

form-layout Fbc.Items Rows
    form-events 3
    font 3 "Liberation Sans"
    page
        text 2 4 16 150 "Item" font 3 size 12 style 1
        field 19 4 35 150 Item font 3 size 12 code )" + std::to_string(first + 1) + R"( events 3
    end
end

method "Fbc input"
    Case of
        When(Call frame flag=1)
            Add subrecord([Fbc]Items)
            [Fbc]Items'Item:="a"
            Add subrecord([Fbc]Items)
            [Fbc]Items'Item:="b"
            Add subrecord([Fbc]Items)
            [Fbc]Items'Item:="c"
            Set form timer(2)
        When(Call frame flag=27)
            Set form timer(0)
            Accept entry
    End case
end method

method "Fbc item"
    If(Call frame flag=3)
        vFbcSeen:=vFbcSeen+[Fbc]Items'Item+" "
    End if
end method

method "Fbc start"
    $fbc:=New process("Fbc check";32000;"Fbc check")
end method

method "Fbc check"
    vFbcSeen:=""
    Add record([Fbc])
    Select all records([Fbc])
    First record([Fbc])
    Show alert("Seen: "+vFbcSeen+"| saved "+Value to text(Records in selection([Fbc]))+" with "+Value to text(Count subrecords([Fbc]Items)))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Fbc start"
)";
}

class FormBroadcastTest : public ServedSampleTest {
protected:
    FormBroadcastTest() { fStructureOptions = BroadcastStructure(); }
};

TEST_F(FormBroadcastTest, TheSaveEventReachesTheSubformOnceForEachSubrecord)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Seen: ", &output)) << output;
    SendInput(kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Seen: a b c | saved 1 with 3\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace form_broadcast_test

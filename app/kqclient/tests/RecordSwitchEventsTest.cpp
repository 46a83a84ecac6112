// The events an input form hears as it goes from record to record, in the
// built kqclient against the built kqserver serving the sample with a
// table of the test's own: the form's menu accepts the record and shows
// the next of the selection, and the record left hears its unload before
// the next one hears its load.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace record_switch_events_test {

std::string RecordSwitchStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Rsx
    field Word alpha length 20
    form In method )" + std::to_string(first) + R"( menu-bar 6
end

form-layout Rsx In
    form-events 1,24
    page
        field 10 10 28 200 Word entry
    end
end

menu-bar 6 "Records"
menu-item "Next record" action 3 key 1

method "Rsx input"
    vRsxHeard:=vRsxHeard+Value to text(Call frame flag)+[Rsx]Word+" "
end method

method "Rsx start"
    $rsx:=New process("Rsx check";32000;"Rsx check")
end method

method "Rsx check"
    Prepare new record([Rsx])
    [Rsx]Word:="p"
    Save record([Rsx])
    Prepare new record([Rsx])
    [Rsx]Word:="q"
    Save record([Rsx])
    Set menu bar(1)
    Set input form([Rsx];"In")
    vRsxHeard:=""
    Select all records([Rsx])
    Modify record([Rsx])
    Show alert("Heard: "+vRsxHeard)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Rsx start"
)";
}

class RecordSwitchEventsTest : public ServedSampleTest {
protected:
    RecordSwitchEventsTest() { fStructureOptions = RecordSwitchStructure(); }
};

TEST_F(RecordSwitchEventsTest, TheRecordLeftHearsItsUnloadBeforeTheNextHearsItsLoad)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Rsx\n", &output)) << output;
    // The menu's Next record, then the cancel key on the second record.
    SendInput(kqtest::kIdle + kqtest::ControlLetter('1') + kqtest::kIdle + kqtest::kEscapeKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Heard: ", &output)) << output;
    SendInput(kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Heard: 1p 24p 1q 24q \n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace record_switch_events_test

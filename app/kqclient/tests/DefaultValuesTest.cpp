// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Fresh" form gives a new record's
// fields and its variables the default values stored with their objects
// ("#D" today, "#N" the table's next number, "#x" with another letter
// dropped). The object method of one of them notes at the load event what
// the objects hold; OK saves the record, and the method that opened the
// form reports what the server kept.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace default_values_test {

using kqtest::kQuitKeys;
using kqtest::WithControl;
using kqtest::TypedKeys;

// Kip (Alice's password) starts a process that shows the form over a new
// record and reports after it.
std::string FreshStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Fresh
    field Label alpha length 40
    field Made date
    field Amount real
    field Serial longint
    form Fresh
end

form-layout Fresh Fresh
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Label font 3 size 12 default Fre#xsh
        field 40 10 60 300 Made font 3 size 12 default "#D"
        field 70 10 90 300 Amount font 3 size 12 default 12.5
        field 100 10 120 300 Serial font 3 size 12 default "#N"
        active 130 10 150 300 vFreshDate 0 font 3 size 12 entry default "#d"
        active 160 10 180 300 vFreshNum 0 font 3 size 12 entry default 12.5 code )" + code(0) + R"( events 1
        active 190 10 210 300 vFreshText 0 font 3 size 12 entry default 12a
        active 220 10 240 300 vFreshKept 0 font 3 size 12 entry default new
        active 250 10 274 100 bOK 2 title OK font 3 size 12 code )" + code(1) + R"( shortcut s command
    end
end

method "Fresh load"
    If(Call frame flag=1)
        vFreshSeen:=[Fresh]Label+" "+Value to text([Fresh]Amount+1)+" "+vFreshText+" "+Value to text(vFreshNum+1)+" "+vFreshKept
        If([Fresh]Made=Current date)
            vFreshSeen:=vFreshSeen+" made-today"
        End if
        If(vFreshDate=Current date)
            vFreshSeen:=vFreshSeen+" var-today"
        End if
        If([Fresh]Serial>0)
            vFreshSeen:=vFreshSeen+" numbered"
        End if
    End if
end method

method "Fresh OK"
    If(Call frame flag=4)
        Accept entry
    End if
end method

method "Fresh start"
    $fresh:=New process("Fresh check";32000;"Fresh check")
end method

method "Fresh check"
    vFreshSeen:=""
    vFreshKept:="kept"
    Set input form([Fresh];"Fresh")
    Add record([Fresh])
    Show alert("Fresh: "+vFreshSeen+"; saved "+Value to text(Records in table([Fresh]))+" "+[Fresh]Label+" "+Value to text([Fresh]Amount))
end method

user Kip password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Fresh start"
)";
}

class DefaultValuesTest : public ServedSampleTest {
protected:
    DefaultValuesTest() { fStructureOptions = FreshStructure(); }
};

TEST_F(DefaultValuesTest, ANewRecordTakesItsObjectsDefaultValues)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kip", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Fresh\n", &output)) << output;
    SendInput(WithControl(TypedKeys("s")) + kQuitKeys);
    FinishScripted(&client, &output);
    // The undefined variables took a number (12.5 + 1), a text ("12a") and
    // a date; the defined one its default as text. The fields took theirs
    // before the load event, and the record kept them.
    EXPECT_NE(output.find("kqclient: alert: Fresh: Fresh 13.5 12a 13.5 new made-today var-today numbered; saved 1 "
                          "Fresh 12.5\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace default_values_test

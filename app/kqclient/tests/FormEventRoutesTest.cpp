// Who hears a form's events, in the built kqclient against the built
// kqserver serving the sample with a table of the test's own.
//
// The table's definition names a method of its own. It and the input
// form's method each write down the events they hear: the table's method
// hears each event of the input form just before the form method does (the
// load, the click of the cancel key), while the list of the table's records
// runs no table method for its events (its load and its display).
//
// A band of a form printed by the print-form command: the objects that lie
// in the band hear the print event before the form method, the others not.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace form_event_routes_test {

using kqtest::kEscapeKey;
using kqtest::kQuitKeys;

std::string TableMethodStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Tmx method )" + std::to_string(first) + R"(
    field Word alpha length 20
    form In method )" + std::to_string(first + 1) + R"(
    form Rows method )" + std::to_string(first + 2) + R"( list-lines 24 44
end

form-layout Tmx In
    page
        field 10 10 28 200 Word entry
    end
end

form-layout Tmx Rows
    page
        text 2 4 20 200 "Words"
        field 26 10 42 200 Word
    end
end

method "Tmx table"
    If(Call frame flag<11)
        vTmxHeard:=vTmxHeard+"T"+Value to text(Call frame flag)+" "
    End if
end method

method "Tmx input"
    If(Call frame flag<11)
        vTmxHeard:=vTmxHeard+"F"+Value to text(Call frame flag)+" "
    End if
    If(Call frame flag=1)
        [Tmx]Word:="Ann"
    End if
end method

method "Tmx rows"
    If(Call frame flag#8)
        If(Call frame flag<11)
            vTmxHeard:=vTmxHeard+"L"+Value to text(Call frame flag)+" "
        End if
    Else
        vTmxRows:=vTmxRows+1
    End if
end method

method "Tmx start"
    $tmx:=New process("Tmx check";32000;"Tmx check")
end method

method "Tmx check"
    vTmxHeard:=""
    vTmxRows:=0
    Set input form([Tmx];"In")
    Add record([Tmx])
    vTmxHeard:=vTmxHeard+"| "+Value to text(OK)+" "
    Select all records([Tmx])
    Set output form([Tmx];"Rows")
    Display selection([Tmx])
    Show alert("Heard: "+vTmxHeard+"rows "+Value to text(vTmxRows)+" of "+Value to text(Records in table([Tmx]))+" OK "+Value to text(OK))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Tmx start"
)";
}

class TableMethodsTest : public ServedSampleTest {
protected:
    TableMethodsTest() { fStructureOptions = TableMethodStructure(); }
};

TEST_F(TableMethodsTest, TheTablesMethodHearsItsInputFormsEventsBeforeTheFormMethod)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Tmx\n", &output)) << output;
    // Escape cancels the new record (the form hears the cancel key as a
    // click first); then the list of the table's records ends.
    SendInput(kqtest::kIdle + kEscapeKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Tmx\n", &output)) << output;
    SendInput(kqtest::kIdle + kEscapeKey + kQuitKeys);
    FinishScripted(&client, &output);
    // The windows' activation (11, 12) is left out of the notes: when it
    // reaches a form depends on when the other processes take their turns.
    EXPECT_NE(output.find("kqclient: alert: Heard: T1 F1 T4 F4 | 0 L1 L5 rows 0 of 0 OK 0\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// The "Bands" form: A (top 2) and C (top 25) meet the band 0 to 30 that
// the method prints, B (top 40) does not.
std::string PrintBandStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [&](int n) { return std::to_string(first + n); };
    return R"(
table Pbx
    field Word alpha length 20
    form Bands method )" + code(0) + R"(
end

form-layout Pbx Bands
    page
        active 2 10 20 100 vBandA 1 code )" + code(1) + R"(
        active 40 10 58 100 vBandB 1 code )" + code(2) + R"(
        active 25 110 45 200 vBandC 1 code )" + code(3) + R"(
    end
end

method "Pbx form"
    vPbxHeard:=vPbxHeard+"F"+Value to text(Call frame flag)+" "
end method

method "Pbx A"
    vPbxHeard:=vPbxHeard+"A"+Value to text(Call frame flag)+" "
end method

method "Pbx B"
    vPbxHeard:=vPbxHeard+"B"+Value to text(Call frame flag)+" "
end method

method "Pbx C"
    vPbxHeard:=vPbxHeard+"C"+Value to text(Call frame flag)+" "
end method

method "Pbx start"
    $pbx:=New process("Pbx check";32000;"Pbx check")
end method

method "Pbx check"
    vPbxHeard:=""
    $band:=Print form area([Pbx];"Bands";0;30)
    Page break()
    Show alert("Band "+Value to text($band)+": "+vPbxHeard)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Pbx start"
)";
}

class PrintBandEventsTest : public ServedSampleTest {
protected:
    PrintBandEventsTest() { fStructureOptions = PrintBandStructure(); }
};

TEST_F(PrintBandEventsTest, TheObjectsInAPrintedBandHearItsEventBeforeTheFormMethod)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    SendInput(kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Band 30: A23 C23 F23 \n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace form_event_routes_test

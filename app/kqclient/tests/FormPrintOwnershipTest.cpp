// Who keeps a print job across a form's events, in the built kqclient
// against the built kqserver serving the sample with a table of the test's
// own, headless.
//
// The input form's method prints a band of another form of the table
// (opening the process's print job when none is open) at the event the
// case names: the load, or the click the cancel key is heard as. A job the
// event opened and left open ends cancelled with the event: nothing of it
// is spooled and the process prints no page afterwards. A job the event
// closed itself is spooled. A job the process opened before the form goes
// on through the form's events (their bands land on its page) and is
// spooled when the process closes it.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace form_print_ownership_test {

using kqtest::kEscapeKey;

std::string PrintOwnershipStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Ppx
    field Word alpha length 20
    form In method )" + std::to_string(first) + R"(
    form Band
end

form-layout Ppx In
    page
        field 10 10 28 200 Word entry
    end
end

form-layout Ppx Band
    page
        text 2 4 18 200 "Printed band"
    end
end

method "Ppx input"
    If(Call frame flag=vPpxEvent)
        $band:=Print form area([Ppx];"Band";0;20)
        If(vPpxClose=1)
            Page break()
        End if
    End if
end method

method "Ppx start"
    $ppx:=New process("Ppx check";32000;"Ppx check")
end method

method "Ppx check"
    vPpxHeard:=""
    Set input form([Ppx];"In")
    Set print option(9;2;Temporary folder+"ppx-click-open.pdf")
    vPpxEvent:=4
    vPpxClose:=0
    Add record([Ppx])
    vPpxHeard:=vPpxHeard+"click open page "+Value to text(Printing page)+" at "+Value to text(Print position)+"; "
    Page break()
    Set print option(9;2;Temporary folder+"ppx-click-closed.pdf")
    vPpxEvent:=4
    vPpxClose:=1
    Add record([Ppx])
    vPpxHeard:=vPpxHeard+"click closed page "+Value to text(Printing page)+" at "+Value to text(Print position)+"; "
    Page break()
    Set print option(9;2;Temporary folder+"ppx-before.pdf")
    vPpxEvent:=4
    vPpxClose:=0
    $band:=Print form area([Ppx];"Band";0;20)
    Add record([Ppx])
    vPpxHeard:=vPpxHeard+"before page "+Value to text(Printing page)+" at "+Value to text(Print position)+"; "
    Page break()
    Set print option(9;2;Temporary folder+"ppx-load-open.pdf")
    vPpxEvent:=1
    vPpxClose:=0
    Add record([Ppx])
    vPpxHeard:=vPpxHeard+"load open page "+Value to text(Printing page)+" at "+Value to text(Print position)+"; "
    Page break()
    Show alert("Heard: "+vPpxHeard)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Ppx start"
)";
}

class FormPrintOwnershipTest : public ServedSampleTest {
protected:
    FormPrintOwnershipTest() { fStructureOptions = PrintOwnershipStructure(); }
};

TEST_F(FormPrintOwnershipTest, AJobAnEventLeavesOpenEndsWithItAndAJobOpenedBeforeTheFormGoesOn)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    // Each case's form: the cancel key ends it (heard as a click first).
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE("form " + std::to_string(n + 1));
        const size_t from = output.size();
        ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Ppx\n", &output, from)) << output;
        SendInput(kqtest::kIdle + kEscapeKey);
    }
    SendInput(kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);

    // After each form: the page the process prints on (0: no job) and the
    // print position on it (in points).
    struct Case {
        const char* name;
        const char* heard;
    };
    const Case cases[] = {
        // The click opened the job and left it open: cancelled with the click.
        {"click open", "click open page 0 at 0; "},
        // The click printed its band and closed the job: spooled.
        {"click closed", "click closed page 0 at 0; "},
        // Opened before the form: the click's band follows the first one.
        {"before", "before page 1 at 40; "},
        // The load opened the job and left it open: cancelled with the load.
        {"load open", "load open page 0 at 0; "},
    };
    const size_t at = output.find("kqclient: alert: Heard: ");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string heard = output.substr(at, output.find('\n', at) - at);
    for (const Case& c : cases)
        EXPECT_NE(heard.find(c.heard), std::string::npos) << c.name << "\n" << heard;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    // Each case's job went to a file of its own: the cancelled ones left
    // none.
    for (const auto& [file, spooled] : {std::pair{"ppx-click-open", false}, std::pair{"ppx-click-closed", true},
             std::pair{"ppx-before", true}, std::pair{"ppx-load-open", false}}) {
        const std::string path = fFolder + "/tmp/" + file + ".pdf";
        EXPECT_EQ(std::filesystem::exists(path), spooled) << path;
        if (spooled)
            EXPECT_GT(std::filesystem::file_size(path), 0u) << path;
    }
}

} // namespace form_print_ownership_test

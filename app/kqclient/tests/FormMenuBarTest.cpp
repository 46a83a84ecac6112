// The menu bar a process shows is the same after a record's input form or
// a selection's list form as before it, whatever bar the form's method
// installed while the form showed. The real kqclient, headless against
// kqserver serving the sample with a small table of the test's own: its
// forms install the sample's bar 2 as they load and end at once; the
// process that opened them, on bar 1, notes the first menu's title before,
// during and after each form: an entry of a new record, of the current
// record, the selection's list, and the selection printed with a form
// whose method installs bar 2 as it prints.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "app/kqclient/tests/MenuBarStrip.h"
#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace form_menu_bar_test {

using kqtest::kEscapeKey;
using kqtest::kQuitKeys;

// Mel (Alice's password) starts a process that opens the forms and reports.
std::string BarredStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Barred
    field Word alpha length 20
    form Entry method )" + code(0) + R"(
    form Rows method )" + code(0) + R"( list-lines 18 36
    form Printed method )" + code(1) + R"(
end

form-layout Barred Entry
    font 3 "Liberation Sans"
    page
        field 10 10 30 200 Word font 3 size 12 entry
    end
end

form-layout Barred Printed
    font 3 "Liberation Sans"
    page
        field 10 10 30 200 Word font 3 size 12
    end
end

form-layout Barred Rows
    font 3 "Liberation Sans"
    page
        field 20 10 36 200 Word font 3 size 12
    end
end

method "Barred form"
    If(Call frame flag=1)
        Set menu bar(2)
        vBarredSeen:=vBarredSeen+" in "+Menu title(1)
        Set entry state
    End if
end method

method "Barred printed"
    Set menu bar(2)
    vBarredPrinted:=Menu title(1)
end method

method "Barred start"
    $barred:=New process("Barred check";32000;"Barred check")
end method

method "Barred check"
    vBarredSeen:=""
    Set menu bar(1)
    Set input form([Barred];"Entry")
    Set output form([Barred];"Rows")
    vBarredSeen:="before "+Menu title(1)
    Add record([Barred])
    vBarredSeen:=vBarredSeen+" add "+Menu title(1)
    Prepare new record([Barred])
    [Barred]Word:="one"
    Save record([Barred])
    Modify record([Barred])
    vBarredSeen:=vBarredSeen+" modify "+Menu title(1)
    Prepare new record([Barred])
    [Barred]Word:="two"
    Save record([Barred])
    Select all records([Barred])
    Display selection([Barred];*)
    vBarredSeen:=vBarredSeen+" list "+Menu title(1)
    vBarredPrinted:=""
    Print selection([Barred];"Printed";*)
    vBarredSeen:=vBarredSeen+" print "+vBarredPrinted+" "+Menu title(1)
    Show alert("Barred: "+vBarredSeen)
end method

user Mel password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Barred start"
)";
}

class FormMenuBarTest : public ServedSampleTest {
protected:
    FormMenuBarTest() { fStructureOptions = BarredStructure(); }
};

TEST_F(FormMenuBarTest, TheProcessShowsItsOwnBarAgainAfterEachFormItOpened)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}, "Mel", "alice-pw"));
    // The entries end themselves as they load; the list, the third form,
    // is closed by its cancel key.
    const std::string ready = "kqclient: form ready: Barred\n";
    size_t from = 0;
    for (int form = 1; form <= 3; ++form) {
        ASSERT_TRUE(ReadUntil(&client, ready, &output, from)) << form << "\n" << output;
        from = output.find(ready, from) + ready.size();
    }
    SendInput(kEscapeKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Barred:", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Barred: before Cities in Checks add Cities in Checks modify Cities in "
                          "Checks list Cities print Checks Cities\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// A form's own menu bar. The test's table has three input forms: Replacing
// shows the test's bar 5 in place of the process's bar 1, Adding puts bar
// 5's menu after bar 1's, Plain has none; and a list form, Listed, on bar
// -5 too. Bar 5's "Note" (Ctrl+S) runs a
// method, its "Drop" (Ctrl+9) carries the cancel action. The form method
// notes the first menu's title and the menu count as the form loads, and
// the menu-selected event; the process notes them again after each form.
std::string OwnBarStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    std::string layouts;
    for (const char* form : {"Replacing", "Adding", "Plain"})
        layouts += std::string("form-layout Owned ") + form + R"(
    font 3 "Liberation Sans"
    page
        field 10 10 30 200 Word font 3 size 12 entry
    end
end
)";
    return R"(
table Owned
    field Word alpha length 20
    form Replacing method )" + code(0) + R"( menu-bar -5
    form Adding method )" + code(0) + R"( menu-bar 5
    form Plain method )" + code(0) + R"(
    form Listed method )" + code(0) + R"( list-lines 18 36 menu-bar -5
end
)" + layouts + R"(
form-layout Owned Listed
    font 3 "Liberation Sans"
    page
        field 20 10 36 200 Word font 3 size 12
    end
end

menu-bar 5 "Formbar"
menu-item "Note" method "Owned note" key S
menu-item "Drop" action 1 key 9

method "Owned form"
    Case of
        When(Call frame flag=1)
            vOwnedSeen:=vOwnedSeen+" load "+Menu title(1)+" "+Value to text(Count menus(Current process))
        When(Call frame flag=18)
            vOwnedSeen:=vOwnedSeen+" chosen"
    End case
end method

method "Owned note"
    vOwnedSeen:=vOwnedSeen+" note"
end method

method "Owned start"
    $owned:=New process("Owned check";32000;"Owned check")
end method

method "Owned check"
    Set menu bar(1)
    vOwnedSeen:="before "+Menu title(1)+" "+Value to text(Count menus(Current process))
    Set input form([Owned];"Replacing")
    Add record([Owned])
    vOwnedSeen:=vOwnedSeen+" | after "+Menu title(1)+" "+Value to text(Count menus(Current process))+" OK "+Value to text(OK)
    Set input form([Owned];"Adding")
    Add record([Owned])
    vOwnedSeen:=vOwnedSeen+" | after "+Menu title(1)+" "+Value to text(Count menus(Current process))
    Set input form([Owned];"Plain")
    Add record([Owned])
    vOwnedSeen:=vOwnedSeen+" | after "+Menu title(1)+" "+Value to text(Count menus(Current process))
    Prepare new record([Owned])
    [Owned]Word:="one"
    Save record([Owned])
    Set output form([Owned];"Listed")
    Select all records([Owned])
    Display selection([Owned];*)
    vOwnedSeen:=vOwnedSeen+" | after "+Menu title(1)+" "+Value to text(Count menus(Current process))
    Show alert("Owned: "+vOwnedSeen)
end method

user Mel password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Owned start"
)";
}

class FormOwnMenuBarTest : public ServedSampleTest {
protected:
    FormOwnMenuBarTest() { fStructureOptions = OwnBarStructure(); }
};

TEST_F(FormOwnMenuBarTest, TheFormsBarShowsWhileItIsOpenAndItsItemsReachTheForm)
{
    fQuickStart = true;
    using kqtest::ControlLetter;
    using kqtest::kIdle;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}, "Mel", "alice-pw"));
    const std::string ready = "kqclient: form ready: Owned\n";
    const std::string shot = fFolder + "/own-bar.png";
    // Replacing: the bar is shot, Note runs its method, Drop cancels.
    // Adding: the same keys reach the added menu. Plain: they reach
    // nothing, and Escape cancels.
    const std::string inputs[] = {
        kIdle + "screenshot " + shot + "\n" + ControlLetter('s') + kIdle + ControlLetter('9'),
        ControlLetter('s') + kIdle + ControlLetter('9'),
        ControlLetter('s') + ControlLetter('9') + kIdle + kEscapeKey,
        // The list of the one record saved, on bar 5 too: Escape ends it.
        kEscapeKey,
    };
    size_t from = 0;
    for (const std::string& input : inputs) {
        ASSERT_TRUE(ReadUntil(&client, ready, &output, from)) << output;
        from = output.find(ready, from) + ready.size();
        SendInput(input);
    }
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Owned:", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Owned: before Cities 1"
                          " load Formbar 1 note chosen chosen | after Cities 1 OK 0"
                          " load Cities 2 note chosen chosen | after Cities 1"
                          " load Cities 1 | after Cities 1 load Formbar 1 | after Cities 1\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    // The frame's bar while Replacing shows: bar 5's Formbar after the
    // application, File and Edit menus (tests/data/kqclient-form-own-bar.png;
    // the strip alone is compared, and drawn the same on every run: no pixel
    // may move a channel by more than 48).
    constexpr ImageTolerance kStripTolerance = kDrawingTolerance;
    PngImage taken;
    PngImage golden;
    ASSERT_TRUE(LoadPng(shot, &taken)) << output;
    const std::string goldenPath = std::string(KQ_TEST_DATA_DIR) + "/kqclient-form-own-bar.png";
    const bool haveGolden = LoadPng(goldenPath, &golden);
    const ImageComparison strip =
        haveGolden ? CompareImages(MenuBarStrip(taken), MenuBarStrip(golden), kStripTolerance.channelDelta)
                   : ImageComparison{};
    if (!haveGolden || !strip.Within(kStripTolerance)) {
        std::filesystem::create_directories(KQ_TEST_OUTPUT_DIR);
        std::ifstream in(shot, std::ios::binary);
        std::ofstream(std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-form-own-bar-actual.png", std::ios::binary)
            << in.rdbuf();
    }
    ASSERT_TRUE(haveGolden) << goldenPath;
    EXPECT_TRUE(strip.Within(kStripTolerance)) << strip.differing << " of " << strip.total << " pixels differ";
}

// An item of the application's bar marked to run its method in a process
// of its own starts one (the method finds itself in another process than
// the main one); an item of a group the user is not in runs nothing and
// says why.
class ApplicationMenuProcessTest : public ServedSampleTest {
protected:
    ApplicationMenuProcessTest()
    {
        fQuickStart = true;
        fStructureOptions = R"(
menu-bar 1 "Apart"
menu-item "Count apart" method "Counted apart" key 7 process
menu-item "Guarded" method "Counted apart" key 8 group 7

method "Counted apart"
    Show alert("Counted apart in process "+Value to text(Current process))
end method

method "Apart start"
    vApart:=1
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Apart start"
)";
    }
};

TEST_F(ApplicationMenuProcessTest, AnItemMarkedForANewProcessRunsItsMethodInOne)
{
    using kqtest::ControlLetter;
    using kqtest::kIdle;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Lena", "alice-pw"));
    SendInput(kIdle + ControlLetter('8'));
    const std::string refused = "kqclient: dialog message: Access denied. You are not allowed to use this menu item.\n";
    ASSERT_TRUE(ReadUntil(&client, refused, &output)) << output;
    SendInput(kqtest::kReturnKey + kIdle + ControlLetter('7'));
    const std::string alert = "kqclient: alert: Counted apart in process ";
    ASSERT_TRUE(ReadUntil(&client, alert, &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find(alert))) << output;
    const size_t at = output.find(alert) + alert.size();
    const std::string process = output.substr(at, output.find('\n', at) - at);
    SendInput(kqtest::kReturnKey + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(process, "1") << output;
    EXPECT_EQ(output.find(alert, at), std::string::npos) << "the guarded item ran\n" << output;
}

} // namespace form_menu_bar_test

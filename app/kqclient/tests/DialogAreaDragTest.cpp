// A drag onto a plug-in area of a dialog, in the built kqclient against the
// built kqserver serving the sample with the test plug-in installed. The
// plug-in opens its own dialog form (in its resource file) modal: a word
// that drags and an area whose routine the plug-in bound by the area's
// name before the form opened. The word pressed, moved and released over
// the area: the dialog layer asks the area first (84, left to the
// program), then whether it takes the drag (80, "OK"); the area draws its
// own feedback (83, "OK", so no 81); at the drop it hears 82, the dialog's
// owner hears of the drop (16) and asks the dialog for its source, and the
// drop ends the dialog's pass with the area's name. The same from a list of
// another process: the owner hears of the drop in the dialog's process.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/TestPluginSample.h"

#include "tools/kqstructure/StructureTextForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace dialog_area_drag_test {

using kqtest::PointerLine;

// Kim (Alice's password) runs the plug-in's dialog at start-up. The
// plug-in's command list, with its 25th command, names the call.
const char* const kDialogDragsStructure = R"(
plugin 13000 KqtReport KqtRecords KqtStructure KqtLanguage KqtProcesses KqtDialogs KqtResources KqtTable KqtText KqtUtilities KqtEntry KqtAdd KqtSets KqtCode KqtModelessOpen KqtModelessPoll KqtDialogArrays KqtModalAsk KqtArea KqtAreaLog KqtAreaClose KqtAreaWatch KqtAreaBroadcast KqtAreaUnwatch KqtDialogDrag

method "Dialog drags start"
    Show alert("Dialog drags: "+KqtDialogDrag)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Dialog drags start"
)";

// The plug-in's form: the word at (20, 10), the area below it.
const char* const kDialogDragsForm = R"(
dialog-layout KqtDialogDrags
    font 3 "Liberation Sans"
    page
        rectangle 0 0 200 300 line 1 1 pattern 0000000000000000 ffffffffffffffff
        active 10 20 30 150 vDragWord 1 font 3 size 12 drag
        active 60 20 150 280 vDropArea 10 font 3 size 12 drop
        active 165 200 189 280 bOK 28 title OK font 3 size 12
    end
end
)";

// Kim's start-up starts a process that shows a list whose rows drag, then
// runs the plug-in's dialog once that process says it is about to show it
// (it sets the starter's variable).
const char* const kOtherProcessStructure = R"(
plugin 13000 KqtReport KqtRecords KqtStructure KqtLanguage KqtProcesses KqtDialogs KqtResources KqtTable KqtText KqtUtilities KqtEntry KqtAdd KqtSets KqtCode KqtModelessOpen KqtModelessPoll KqtDialogArrays KqtModalAsk KqtArea KqtAreaLog KqtAreaClose KqtAreaWatch KqtAreaBroadcast KqtAreaUnwatch KqtDialogDrag

table DialogDrops
    field Word alpha length 20
    form Drops
end

form-layout DialogDrops Drops
    font 3 "Liberation Sans"
    page
        list-box 10 10 110 200 aDlgDropSel drag aDlgDropNames 170 Name -
    end
end

method "Dialog drags start"
    vDlgListShown:=0
    $list:=New process("Dialog drags list";32000;"Dialog drags list";Current process)
    $guard:=0
    While((vDlgListShown=0) & ($guard<2000))
        Delay process(Current process;2)
        $guard:=$guard+1
    End while
    Show alert("Dialog drags: "+KqtDialogDrag)
end method

method "Dialog drags list"
    Boolean array(aDlgDropSel;3)
    Text array(aDlgDropNames;3)
    aDlgDropNames{1}:="Ann"
    aDlgDropNames{2}:="Ben"
    aDlgDropNames{3}:="Cy"
    Send process variables($1;vDlgListShown;1)
    Set input form([DialogDrops];"Drops")
    Add record([DialogDrops])
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Dialog drags start"
)";

class DialogAreaDragTest : public kqtest::TestPluginSampleTest {
protected:
    explicit DialogAreaDragTest(const char* structure = kDialogDragsStructure) { fStructureOptions = structure; }

    // Adds the form to the installed plug-in's resource file, at ids past
    // the program's own forms.
    void AddPluginForm(const char* text = kDialogDragsForm, int16_t formId = 26001)
    {
        std::vector<DialogFormResource> forms;
        std::string error;
        ASSERT_EQ(ParseDialogFormsText(text, &forms, &error), 0) << error;
        ASSERT_EQ(forms.size(), 1U);
        const std::string path = PluginFolder() + "/KqTestPlugin.RSR";
        const int16_t saved = TbCurResFile();
        const int16_t ref = TbOpenResFile(path.c_str());
        ASSERT_GE(ref, 0) << path;
        TbUseResFile(ref);
        const auto add = [](const std::vector<uint8_t>& bytes, uint32_t type, int16_t id, const std::string& name) {
            Handle h = TbNewHandle(int32_t(bytes.size()));
            std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(*h));
            const std::string pascal = kqtest::PluginPascal(name);
            TbAddResource(h, type, id, reinterpret_cast<const unsigned char*>(pascal.c_str()));
        };
        add(forms[0].description, FourCC("FOKQ"), formId, forms[0].name);
        if (!forms[0].fonts.empty())
            add(forms[0].fonts, FourCC("FON#"), formId, "");
        TbUpdateResFile(ref);
        TbCloseResFile(ref);
        TbUseResFile(saved);
    }

    // A first run brings the plug-in's archive down; the plug-in is then
    // installed with the form in its resource file, and Kim's client
    // started with scripted input for the dialogs it shows.
    void StartWithPluginForm(const char* form, int16_t formId, NativeChildProcess* client)
    {
        fQuickStart = true;
        OfferPluginArchives();
        int32_t status = -1;
        const std::string output = RunClient("Alice", "alice-pw", &status);
        ASSERT_EQ(status, 0) << output;
        InstallTestPlugin();
        AddPluginForm(form, formId);
        ASSERT_EQ(StartClient("Kim", "alice-pw", client, {},
                      {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1"}),
            0);
    }
};

// What the drag test's alert told ("Dialog drags: EVENTS;hit=NAME"): the
// whole answer, and the events before ";hit=" one by one; false when the
// output has no such alert or its answer no ";hit=".
bool DragAnswer(const std::string& output, std::string* answer, std::vector<std::string>* events)
{
    const std::string alert = "kqclient: alert: Dialog drags: ";
    const size_t at = output.find(alert);
    if (at == std::string::npos)
        return false;
    *answer = output.substr(at + alert.size(), output.find('\n', at) - at - alert.size());
    const size_t semicolon = answer->find(";hit=");
    if (semicolon == std::string::npos)
        return false;
    std::stringstream list(answer->substr(0, semicolon));
    for (std::string item; std::getline(list, item, ',');)
        events->push_back(item);
    return true;
}

TEST_F(DialogAreaDragTest, ADialogsPlugInAreaIsAskedAboutADragAndHearsItsDrop)
{
    // Dialogs wait for the scripted input: the start-up's alerts get
    // Return, the plug-in's dialog the drag, and the alert that tells what
    // the area heard Return, then the program quits.
    NativeChildProcess client;
    StartWithPluginForm(kDialogDragsForm, 26001, &client);
    ASSERT_FALSE(HasFatalFailure());
    std::string output;
    AnswerShownDialogs(
        &client,
        [&](const std::string& name, int32_t left, int32_t top) {
            if (name == "KqtDialogDrags") {
                // The word (its object at 20, 10) onto the area (at 20, 60).
                const int32_t wordH = left + 40;
                const int32_t wordV = top + 20;
                const int32_t areaH = left + 120;
                const int32_t areaV = top + 100;
                return PointerLine("press", wordH, wordV) + PointerLine("move", wordH, wordV + 10)
                    + PointerLine("move", areaH, areaV) + PointerLine("move", areaH + 2, areaV)
                    + PointerLine("release", areaH + 2, areaV);
            }
            if (output.find("kqclient: alert: Dialog drags: ") != std::string::npos)
                return std::string(kqtest::kReturnKey) + kqtest::kIdle + kqtest::kQuitKeys;
            return std::string(kqtest::kReturnKey);
        },
        &output);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    std::string answer;
    std::vector<std::string> events;
    ASSERT_TRUE(DragAnswer(output, &answer, &events)) << output;
    EXPECT_EQ(answer.substr(answer.find(";hit=")), ";hit=vDropArea") << output;
    // Asked as the drag came over it, tracked with its own feedback, the
    // drop once; then the dialog's owner heard of the drop, and the dialog
    // named its source.
    ASSERT_GE(events.size(), 5U) << answer;
    EXPECT_EQ(events[0], "84") << answer;
    EXPECT_EQ(events[1], "80") << answer;
    EXPECT_EQ(events[2], "83") << answer;
    EXPECT_EQ(events[events.size() - 2], "82") << answer;
    EXPECT_EQ(events.back(), "drop:vDragWord") << answer;
    EXPECT_EQ(std::count(events.begin(), events.end(), "82"), 1) << answer;
    EXPECT_EQ(std::count(events.begin(), events.end(), "81"), 0) << answer;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// The drag comes from another process's form: the dialog's area is asked
// and hears the drop as before, and the dialog's owner hears the drop (its
// event routine asks the dialog for the drop's source) in the dialog's own
// process, where the dialog answers it.
class DialogAreaOtherProcessTest : public DialogAreaDragTest {
protected:
    DialogAreaOtherProcessTest() : DialogAreaDragTest(kOtherProcessStructure) {}
};

TEST_F(DialogAreaOtherProcessTest, ADropFromAnotherProcessReachesTheDialogsOwnerInItsProcess)
{
    NativeChildProcess client;
    StartWithPluginForm(kDialogDragsForm, 26001, &client);
    ASSERT_FALSE(HasFatalFailure());
    std::string output;
    bool dragged = false;
    AnswerShownDialogs(
        &client,
        [&](const std::string& name, int32_t left, int32_t top) {
            if (name == "KqtDialogDrags" && !dragged) {
                dragged = true;
                // The list's form, shown before the dialog.
                const std::string ready = "kqclient: form ready: DialogDrops\n";
                if (!ReadUntil(&client, ready, &output))
                    return std::string(kqtest::kEscapeKey);
                const std::string line = "kqclient: form window: ";
                const size_t at = output.rfind(line, output.find(ready));
                int32_t formLeft = 0, formTop = 0;
                if (at == std::string::npos
                    || std::sscanf(output.c_str() + at + line.size(), "%d %d", &formLeft, &formTop) != 2)
                    return std::string(kqtest::kEscapeKey);
                std::printf("the list's form at %d %d, the dialog at %d %d\n", formLeft, formTop, left, top);
                // The list's first row (below its 17-pixel header) onto the
                // dialog's area (at 20, 60).
                const int32_t rowH = formLeft + 60;
                const int32_t rowV = formTop + 10 + 17 + 8;
                const int32_t areaH = left + 120;
                const int32_t areaV = top + 100;
                return PointerLine("press", rowH, rowV) + PointerLine("move", rowH, rowV + 10)
                    + PointerLine("move", areaH, areaV) + PointerLine("move", areaH + 2, areaV)
                    + PointerLine("release", areaH + 2, areaV);
            }
            if (output.find("kqclient: alert: Dialog drags: ") != std::string::npos)
                return std::string(kqtest::kReturnKey) + kqtest::kIdle + kqtest::kEscapeKey + kqtest::kIdle
                    + kqtest::kQuitKeys;
            return std::string(kqtest::kReturnKey);
        },
        &output);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    std::string answer;
    std::vector<std::string> events;
    ASSERT_TRUE(DragAnswer(output, &answer, &events)) << output;
    EXPECT_NE(answer.find(";hit=vDropArea"), std::string::npos) << output;
    // The area asked and told of the drop; then the owner, whose question
    // about the drop the dialog answers with the list's name.
    ASSERT_GE(events.size(), 3U) << answer;
    EXPECT_EQ(events[0], "84") << answer;
    EXPECT_EQ(std::count(events.begin(), events.end(), "82"), 1) << answer;
    EXPECT_EQ(events.back(), "drop:aDlgDropSel") << answer;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// The plug-in's dialog of two array lists in one object group, as forms
// link them: the wheel over the second scrolls both (the first carries the
// bar), and a click on a row of the first chooses that element in both.
const char* const kDialogLinkedStructure = R"(
plugin 13000 KqtReport KqtRecords KqtStructure KqtLanguage KqtProcesses KqtDialogs KqtResources KqtTable KqtText KqtUtilities KqtEntry KqtAdd KqtSets KqtCode KqtModelessOpen KqtModelessPoll KqtDialogArrays KqtModalAsk KqtArea KqtAreaLog KqtAreaClose KqtAreaWatch KqtAreaBroadcast KqtAreaUnwatch KqtDialogDrag KqtAreaTakeDrops KqtDialogLinked

method "Dialog linked start"
    Show alert("Dialog linked: "+KqtDialogLinked)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Dialog linked start"
)";

// Rows 20 pixels high, four show; the second list at h 120.
const char* const kDialogLinkedForm = R"(
dialog-layout KqtDialogLinked
    font 3 "Liberation Sans"
    page
        rectangle 0 0 160 260 line 1 1 pattern 0000000000000000 ffffffffffffffff
        object-group
            active 10 10 90 110 aLinkA 30 font 3 size 12 line 0 20 vertical-bar
            active 10 120 90 220 aLinkB 30 font 3 size 12 line 0 20
        end
        active 120 160 144 250 bOK 28 title OK font 3 size 12
    end
end
)";

class DialogLinkedListsTest : public DialogAreaDragTest {
protected:
    DialogLinkedListsTest() : DialogAreaDragTest(kDialogLinkedStructure) {}
};

TEST_F(DialogLinkedListsTest, ArrayListsOfOneGroupScrollAndChooseTogether)
{
    const std::string shot = fFolder + "/linked.png";
    NativeChildProcess client;
    StartWithPluginForm(kDialogLinkedForm, 26002, &client);
    if (HasFatalFailure())
        return;
    int32_t status = -1;
    std::string output;
    bool answered = false;
    AnswerShownDialogs(
        &client,
        [&](const std::string& name, int32_t left, int32_t top) {
            if (name == "KqtDialogLinked" && !answered) {
                answered = true;
                // Three notches over the second list: both show a4 to a7
                // (b4 to b7); the second row of the first is a5.
                const std::string wheel =
                    "wheel " + std::to_string(left + 150) + " " + std::to_string(top + 38) + " -120\n";
                return wheel + wheel + wheel + PointerLine("click", left + 30, top + 38) + kqtest::kIdle
                    + "screenshot " + shot + "\n" + PointerLine("click", left + 200, top + 130);
            }
            if (output.find("kqclient: alert: Dialog linked: ") != std::string::npos)
                return std::string(kqtest::kReturnKey) + kqtest::kIdle + kqtest::kQuitKeys;
            return std::string(kqtest::kReturnKey);
        },
        &output);
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    // The click on the list ended a pass with its name, OK the last.
    EXPECT_NE(output.find("kqclient: alert: Dialog linked: aLinkA,bOK\n"), std::string::npos) << output;
    // Both lists show the same rows with the same element chosen.
    ExpectGolden(shot, "kqclient-dialog-linked-lists");
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// The plug-in's dialog of choices and entries: a click on the check box
// turns it on, a click on the second radio button turns it on and the
// first off, each ending a pass that names it; the numbers, the date and
// the text typed into the entries reach their variables, in the variables' own
// kinds, when a button ends a pass and when OK ends the dialog. Before it
// opens, a hierarchical list in one of its variables is counted, chosen
// in and read. The rounds run without an event routine, so the dialog's
// plug-in area finds no plug-in being called while it hears its events.
const char* const kDialogChoicesStructure = R"(
plugin 13000 KqtReport KqtRecords KqtStructure KqtLanguage KqtProcesses KqtDialogs KqtResources KqtTable KqtText KqtUtilities KqtEntry KqtAdd KqtSets KqtCode KqtModelessOpen KqtModelessPoll KqtDialogArrays KqtModalAsk KqtArea KqtAreaLog KqtAreaClose KqtAreaWatch KqtAreaBroadcast KqtAreaUnwatch KqtDialogDrag KqtAreaTakeDrops KqtDialogLinked KqtDialogChoices

table WinForms
    field Word alpha length 20
    form Sized
end

form-layout WinForms Sized
    form-size 300 200 fixed
    page
        field 10 10 30 200 Word entry
    end
end

method "Dialog choices start"
    Set input form([WinForms];"Sized";*)
    $w:=Open window(50;60;50;60;1)
    Get window rectangle($l;$t;$r;$b;$w)
    $first:=Value to text($r-$l)+"x"+Value to text($b-$t)
    $w:=Open window(70;80;70;80;1)
    Get window rectangle($l;$t;$r;$b;$w)
    Show alert("Windows: "+$first+", then "+Value to text($r-$l)+"x"+Value to text($b-$t))
    Show alert("Dialog choices: "+KqtDialogChoices)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Dialog choices start"
)";

const char* const kDialogChoicesForm = R"(
dialog-layout KqtDialogChoices
    font 3 "Liberation Sans"
    page
        rectangle 0 0 220 300 line 1 1 pattern 0000000000000000 ffffffffffffffff
        active 10 10 28 150 vCheck 3 title "Check" font 3 size 12
        active 34 10 52 150 rA1 radio title "One" font 3 size 12
        active 54 10 72 150 rA2 radio title "Two" font 3 size 12
        active 80 10 98 150 vNum 0 font 3 size 12 entry
        active 104 10 122 150 vReal 0 font 3 size 12 entry
        active 128 10 146 150 vText 0 font 3 size 12 entry
        active 152 10 170 150 vDate 0 font 3 size 12 entry
        active 180 20 204 110 bApply 2 title Apply font 3 size 12
        active 180 200 204 280 bOK 28 title OK font 3 size 12
        active 10 170 60 280 vArea 10 font 3 size 12
    end
end
)";

class DialogChoicesTest : public DialogAreaDragTest {
protected:
    DialogChoicesTest() : DialogAreaDragTest(kDialogChoicesStructure) {}
};

TEST_F(DialogChoicesTest, ClicksChangeBoxesAndRadiosAndTypedEntriesReachTheirVariables)
{
    NativeChildProcess client;
    StartWithPluginForm(kDialogChoicesForm, 26003, &client);
    if (HasFatalFailure())
        return;
    int32_t status = -1;
    std::string output;
    bool answered = false;
    AnswerShownDialogs(
        &client,
        [&](const std::string& name, int32_t left, int32_t top) {
            if (name == "KqtDialogChoices" && !answered) {
                answered = true;
                const auto at = [&](int32_t h, int32_t v) { return PointerLine("click", left + h, top + v); };
                const std::string clear = kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 6);
                // The box, the second radio, 42 over the 5, a word; Apply;
                // then 2.5 over the real, a date over the date, and Return.
                return at(20, 19) + kqtest::kIdle + at(20, 63) + kqtest::kIdle + at(60, 89) + clear
                    + kqtest::TypedKeys("42") + at(60, 137) + kqtest::TypedKeys("hi") + kqtest::kIdle + at(60, 192)
                    + kqtest::kIdle + at(60, 113) + clear + kqtest::TypedKeys("2.5") + at(60, 161)
                    + kqtest::kEndKey + kqtest::Repeated(kqtest::kBackspaceKey, 12) + kqtest::TypedKeys("05/05/2005")
                    + kqtest::kIdle + kqtest::kReturnKey;
            }
            if (output.find("kqclient: alert: Dialog choices: ") != std::string::npos)
                return std::string(kqtest::kReturnKey) + kqtest::kIdle + kqtest::kQuitKeys;
            return std::string(kqtest::kReturnKey);
        },
        &output);
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Dialog choices: vCheck,rA2,bApply,bOK;apply=1 0 1 42 15 1/1/2000 hi;"
                          "end=1 0 1 42 25 5/5/2005 hi;accepted;list=rows,2;gone=0,0;rect=80 10 98 150;area saw 0\n"),
        std::string::npos)
        << output;
    // A form chosen with the asterisk gives its size to the next window
    // opened with an empty rectangle, and to that one only.
    EXPECT_NE(output.find("kqclient: alert: Windows: 300x200, then 0x0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace dialog_area_drag_test

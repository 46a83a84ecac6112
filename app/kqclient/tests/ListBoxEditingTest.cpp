// The real kqclient, headless against the served sample, edits the list
// box of the Cities table's input form ("People list" in the Cities menu,
// Ctrl+U): the rows are sorted by name (Alice, Bob, Carol, Dave, Eve), Bob
// and Carol are members, Eve has paid.
//
// Editing: a click on Bob's name selects his row; a second click on it,
// slower than a double click, opens the name's editor once the double-click
// interval has passed (the cell is entered). Typing replaces the selected
// name; Tab commits it (the value changed, the cell is left) and enters
// the age, where the typed age waits in the open editor (with the mouse
// over the City header, which shows hot, the frame then matches
// tests/data/kqclient-listbox-editing.png); Tab commits the age and
// enters the city, where Escape leaves the cell without the typing.
//
// Controls and moves: a click on Alice's Member box checks it; a click on
// Dave's Paid arrow opens the list of Yes and No (the frame then matches
// tests/data/kqclient-listbox-dropdown.png), Up and Return choose Yes; the
// Age header dragged to the right of the City header moves the column;
// Eve's row dragged to the top moves it there, the only selected row (the
// frame then matches tests/data/kqclient-listbox-moved.png).
//
// Column methods: in a list box of a structure of the test's own, the Age
// column has a method of its own that takes clicks.
//
// Drags show where they land: while the Age header is dragged to the right
// of the City header it follows the mouse half through, with a mark at the
// City header's right edge (tests/data/kqclient-listbox-header-drag.png);
// while Eve's row is dragged to the top a bar lies above Alice's row
// (tests/data/kqclient-listbox-row-drag.png). Neither mark stays after the
// drop (tests/data/kqclient-listbox-dropped.png).
//
// Choices: the City column offers the structure's choice list "Cities"
// (Kyiv, Lima, Oslo, Paris, Rome) in a drop-down in each cell; Dave's
// arrow opens it on his Kyiv, Down twice highlights Oslo (the frame then
// matches tests/data/kqclient-listbox-choices.png) and Return writes it.
//
// The city's editor offers the same list: Bob's city cell, entered by Tab
// from his name and age, edits Oslo in a box with the list's arrow; Down
// shows Paris (the frame then matches
// tests/data/kqclient-listbox-choice-editor.png), a press on the arrow
// opens the list on Paris, Down and Return take Rome into the box, Down
// stays on the last choice, and Return writes Rome.
//
// Escape ends the entry; the sample's method then shows the names in their
// order, the selected names, the count of the events of the during phase
// the form's method heard (the sample form takes clicks and changed
// values), and every row's cells as the arrays hold them.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace listboxediting {

using namespace kqtest;

class ListBoxEditingTest : public ServedSampleTest {
protected:
    // Hands the running program a script and waits until the program took
    // it, then lets the given time pass (the double-click interval is half
    // a second: the pauses only need to be longer).
    void Send(const std::string& script, int pauseMs)
    {
        const std::string path = fFolder + "/input";
        SendInput(script);
        EXPECT_TRUE(WaitUntilTaken(path)) << "the client did not take its input script in a minute";
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }

    // Alice's client: the People list opened, then each script in turn
    // with its pause after it; the output to the end.
    std::string RunScripted(const std::vector<std::pair<std::string, int>>& scripts)
    {
        NativeChildProcess client;
        std::string output;
        if (!StartScripted(&client, &output))
            return output;
        Send("keydown 17\nkey 85 117\nkeyup 17\n", 0);
        // The form waits for input once it says so; input sent before would
        // go to the program.
        EXPECT_TRUE(ReadUntil(&client, "kqclient: form ready: Cities\n", &output)) << output;
        for (const auto& [script, pause] : scripts)
            Send(script, pause);
        Send("key 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n", 0);
        FinishScripted(&client, &output);
        return output;
    }
};

// The list box on the screen: the header's middle line, each row's middle
// line, and the middles of the columns (Name 28-138, Age 138-198, City
// 198-298, Member 298-348, Paid 348-412); the Member box and the Paid arrow.
constexpr int kHeaderV = 76;
constexpr int kRowV[] = {0, 93, 110, 127, 144, 161};
constexpr int kNameH = 60;
constexpr int kAgeH = 168;
constexpr int kCityH = 250;
constexpr int kMemberBoxH = 306;
constexpr int kPaidArrowH = 406;
constexpr int kCityArrowH = 292;
constexpr int kPaidArrowDown = 3;   // the arrow lies in the lower part of its row
constexpr ImageTolerance kTolerance = kDrawingTolerance;

std::string Drag(int fromH, int fromV, int toH, int toV)
{
    return PointerLine("press", fromH, fromV) + PointerLine("move", (fromH + toH) / 2, (fromV + toV) / 2) + PointerLine("move", toH, toV)
        + PointerLine("release", toH, toV);
}

// How many times the text is in the output.
size_t CountOf(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++count;
    return count;
}

void ExpectScreenshot(const std::string& shot, const std::string& golden, const std::string& output)
{
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + golden,
        std::string(KQ_TEST_OUTPUT_DIR) + "/" + golden.substr(0, golden.size() - 4) + "-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

TEST_F(ListBoxEditingTest, ASlowSecondClickEditsAndTabMovesToTheNextCell)
{
    const std::string shot = fFolder + "/editing.png";
    const std::string output = RunScripted({
        {PointerLine("click", kNameH, kRowV[2]), 900},        // Bob alone (a click)
        {PointerLine("click", kNameH, kRowV[2]), 1200},       // a slow second click: the name's editor opens
        {TypedKeys("Robert") + "key 9 9\n" + TypedKeys("36"), 300},   // the name, Tab, the age typed
        {PointerLine("move", kCityH, kHeaderV) + "screenshot " + shot + "\n", 300},   // the City header hot
        {"key 9 9\n" + TypedKeys("Paris") + "key 27 27\n", 300},   // Tab to the city, typed, cancelled
    });
    // The form takes clicks and changed values (not the entering and the
    // leaving of cells): 2 clicks, the name and the age changed; the
    // cancelled city is no change; the entry's Escape clicks the form.
    EXPECT_NE(output.find("kqclient: alert: List box: Alice,Robert,Carol,Dave,Eve; Robert; clicks 5\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: alert: List box rows: Alice/29/Rome Robert/36/Oslo/member "
                          "Carol/41/Oslo/member Dave/29/Kyiv Eve/52/Lima/paid\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectScreenshot(shot, "kqclient-listbox-editing.png", output);
}

// A name cell takes no reserved name (the column's excluded list, as a
// field's entry controls): Bob's name typed as Anonymous is refused with
// the field's alert when Tab would leave it, and the typing goes on in the
// cell: Bobby added and Return keep AnonymousBobby.
TEST_F(ListBoxEditingTest, AReservedNameIsRefusedAndTheCellKeepsItsTyping)
{
    const std::string output = RunScripted({
        {PointerLine("click", kNameH, kRowV[2]), 900},    // Bob alone (a click)
        {PointerLine("click", kNameH, kRowV[2]), 1200},   // a slow second click: the name's editor opens
        {TypedKeys("Anonymous") + "key 9 9\n", 300},      // refused: the cell stays entered
        {TypedKeys("Bobby") + "key 13 13\n", 300},
    });
    EXPECT_EQ(CountOf(output, "kqclient: alert: The value is not one of the values allowed here.\n"), 1U) << output;
    EXPECT_NE(output.find("kqclient: alert: List box rows: Alice/29/Rome AnonymousBobby/"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

TEST_F(ListBoxEditingTest, CheckBoxesDropDownsAndDragsChangeTheArrays)
{
    const std::string shot = fFolder + "/dropdown.png";
    const std::string moved = fFolder + "/moved.png";
    const std::string output = RunScripted({
        {PointerLine("click", kMemberBoxH, kRowV[1]), 200},                            // Alice becomes a member
        {PointerLine("click", kPaidArrowH, kRowV[4] + kPaidArrowDown) + "key 38 30\n", 200},   // Dave's list, Up to Yes
        {"screenshot " + shot + "\n", 200},
        {"key 13 13\n", 200},                                                   // Yes is chosen
        {Drag(kAgeH, kHeaderV, kCityH + 30, kHeaderV), 200},                    // Age after City
        {Drag(kNameH, kRowV[5], kNameH, kRowV[1] - 5), 200},                    // Eve to the top
        {"screenshot " + moved + "\n", 200},
    });
    // Two values changed (the box, the choice); the header drag and the row
    // drag are no events of the during phase; the entry's Escape clicks
    // the form.
    EXPECT_NE(output.find("kqclient: alert: List box: Eve,Alice,Bob,Carol,Dave; Eve; clicks 3\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: alert: List box rows: Eve/52/Lima/paid Alice/29/Rome/member "
                          "Bob/35/Oslo/member Carol/41/Oslo/member Dave/29/Kyiv/paid\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectScreenshot(shot, "kqclient-listbox-dropdown.png", output);
    ExpectScreenshot(moved, "kqclient-listbox-moved.png", output);
}

TEST_F(ListBoxEditingTest, DraggedHeadersAndRowsShowWhereTheyLand)
{
    const std::string header = fFolder + "/header-drag.png";
    const std::string row = fFolder + "/row-drag.png";
    const std::string dropped = fFolder + "/dropped.png";
    auto dragWithShot = [](int fromH, int fromV, int toH, int toV, const std::string& shot) {
        return PointerLine("press", fromH, fromV) + PointerLine("move", (fromH + toH) / 2, (fromV + toV) / 2)
            + PointerLine("move", toH, toV) + "screenshot " + shot + "\n" + PointerLine("release", toH, toV);
    };
    const std::string output = RunScripted({
        {dragWithShot(kAgeH, kHeaderV, kCityH + 30, kHeaderV, header), 200},   // Age after City
        {dragWithShot(kNameH, kRowV[5], kNameH, kRowV[1] - 5, row), 200},       // Eve to the top
        {"screenshot " + dropped + "\n", 200},
    });
    EXPECT_NE(output.find("kqclient: alert: List box rows: Eve/52/Lima/paid Alice/29/Rome Bob/35/Oslo/member "
                          "Carol/41/Oslo/member Dave/29/Kyiv\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectScreenshot(header, "kqclient-listbox-header-drag.png", output);
    ExpectScreenshot(row, "kqclient-listbox-row-drag.png", output);
    // After the drops the list box shows the moves and no mark.
    ExpectScreenshot(dropped, "kqclient-listbox-dropped.png", output);
}

TEST_F(ListBoxEditingTest, ACityIsChosenFromTheStoredChoiceList)
{
    const std::string shot = fFolder + "/choices.png";
    const std::string output = RunScripted({
        {PointerLine("click", kCityArrowH, kRowV[4] + kPaidArrowDown) + "key 40 31\nkey 40 31\n", 200},   // Kyiv, Down to Oslo
        {"screenshot " + shot + "\n", 200},
        {"key 13 13\n", 200},                                                              // Oslo is chosen
    });
    EXPECT_NE(output.find("kqclient: alert: List box rows: Alice/29/Rome Bob/35/Oslo/member "
                          "Carol/41/Oslo/member Dave/29/Oslo Eve/52/Lima/paid\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectScreenshot(shot, "kqclient-listbox-choices.png", output);
}

TEST_F(ListBoxEditingTest, TheCityEditorStepsThroughTheChoicesAndOpensTheirList)
{
    const std::string shot = fFolder + "/choice-editor.png";
    const std::string down = "key 40 31\n";
    const std::string output = RunScripted({
        {PointerLine("click", kNameH, kRowV[2]), 900},                    // Bob alone (a click)
        {PointerLine("click", kNameH, kRowV[2]), 1200},                   // the name's editor opens
        {"key 9 9\nkey 9 9\n" + down, 300},                        // Tab, Tab to Oslo; Down: Paris
        {"screenshot " + shot + "\n", 300},
        {PointerLine("click", kCityArrowH, kRowV[2] + kPaidArrowDown) + down + "key 13 13\n", 300},   // the list: Rome
        {down + "key 13 13\n", 300},                                // stays Rome; written
    });
    EXPECT_NE(output.find("kqclient: alert: List box rows: Alice/29/Rome Bob/35/Rome/member "
                          "Carol/41/Oslo/member Dave/29/Kyiv Eve/52/Lima/paid\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectScreenshot(shot, "kqclient-listbox-choice-editor.png", output);
}

// A list box whose Age column has a method of its own for clicks: a click
// on an age runs it, with the column's array as its object (Self), a click
// on a name does not. The list box's form is the input form of a table of
// the test's own.
std::string ColumnMethodStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Lbx
    field Word alpha length 20
    form Lb method )" + std::to_string(first) + R"(
end

form-layout Lbx Lb
    page
        list-box 8 8 128 408 aLbxSel aLbxNames 110 Name - aLbxAges 60 Age - code=)" + std::to_string(first + 1) + R"( events=4
    end
end

method "Lbx form"
    If(Call frame flag=1)
        Text array(aLbxNames;2)
        Longint array(aLbxAges;2)
        Boolean array(aLbxSel;2)
        aLbxNames{1}:="Ann"
        aLbxNames{2}:="Ben"
        aLbxAges{1}:=30
        aLbxAges{2}:=40
        vColumnHeard:=""
    End if
end method

method "Lbx age"
    Resolve pointer(Self;$name;$table;$field)
    vColumnHeard:=vColumnHeard+"age "+Value to text(Call frame flag)+" "+$name+" "
end method

method "Lbx start"
    $lbx:=New process("Lbx check";32000;"Lbx check")
end method

method "Lbx check"
    Set input form([Lbx];"Lb")
    Add record([Lbx])
    Show alert("Column heard: "+vColumnHeard)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Lbx start"
)";
}

class ColumnMethodTest : public ListBoxEditingTest {
protected:
    ColumnMethodTest() { fStructureOptions = ColumnMethodStructure(); }
};

TEST_F(ColumnMethodTest, AColumnsOwnMethodHearsTheClicksOnItsCells)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Lbx\n", &output)) << output;
    // The list box lies 8 pixels into the form's content: a 16-pixel header,
    // then rows of 17; Name is 110 pixels wide, Age 60.
    const std::string line = "kqclient: form window: ";
    int left = 0;
    int top = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + output.rfind(line) + line.size(), "%d %d", &left, &top), 2) << output;
    const int row1 = top + 8 + 16 + 8;
    const int row2 = row1 + 17;
    Send(PointerLine("click", left + 8 + 110 + 30, row1), 700);
    Send(PointerLine("click", left + 8 + 50, row2), 700);
    Send(kEscapeKey + kQuitKeys, 0);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Column heard: age 4 aLbxAges \n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace listboxediting

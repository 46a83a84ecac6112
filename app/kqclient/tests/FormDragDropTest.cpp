// The real kqclient, headless against the served sample, drags between a
// form's objects with the headless frame's mouse. With a file
// "kq-drag-check" in its temporary folder the start-up shows the
// Customers "Drag" form over a new customer: a press on the list box's
// third row (Cy Dropp) moved exactly 4 pixels starts a drag, and released
// on the customer's name drops it: the name's method hears the drop and
// takes the row the press chose. The second row (Bo Dragan) dragged there
// after it replaces it; while that drag is over the name, the name is
// outlined (the frame matches tests/data/kqclient-form-drag.png). A drag of the third row onto
// the locked box, whose method refuses every drag over it, drops nothing:
// its text stays and its method never hears a drop. A press released
// before the mouse moved 4 pixels is a click and drags nothing. A row
// dragged over the cities' hierarchical list outlines the list and the
// row under the mouse (tests/data/kqclient-form-drag-row.png), and its
// drop reaches the list's method. Escape ends
// the entry and the method shows what arrived.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <sstream>
#include <string>

namespace formdragdrop {

using kqtest::PointerLine;

// The drag checks are two of the context check's; the cities the list
// shows are the data commands check's.
class FormDragDropTest : public ServedSampleTest {
protected:
    FormDragDropTest() { RunOnlyChecks({"DataCommandsCheck", "ContextCheck"}); }
};

TEST_F(FormDragDropTest, RowsDropOnTheFieldThatAcceptsThem)
{
    std::ofstream(fFolder + "/kq-drag-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    FormPlace place;
    ASSERT_TRUE(ReadUntilFormReady(&client, "Customers", &output, &place));
    // Where the form's objects are on the screen: from the window's content.
    const auto H = [&place](int32_t h) { return place.H(FormPlace::kGoldenLeft + h); };
    const auto V = [&place](int32_t v) { return place.V(FormPlace::kGoldenTop + v); };
    const std::string shot = fFolder + "/drag.png";
    const std::string ready = fFolder + "/ready.png";
    // The list box's rows lie below its header (17 pixels), 17 pixels each.
    const int32_t rowTwo = V(30 + 17 + 17 + 8);
    const int32_t rowThree = V(30 + 17 + 34 + 8);
    const int32_t name = V(170);
    const int32_t locked = V(200);
    std::string script = "screenshot " + ready + "\n";
    // A click on the first row that does not move: no drag.
    script += PointerLine("press", H(60), V(30 + 17 + 8)) + PointerLine("move", H(62), V(30 + 17 + 9))
        + PointerLine("release", H(62), V(30 + 17 + 9));
    // The third row onto the name: a move of exactly 4 pixels starts the
    // drag.
    script += PointerLine("press", H(60), rowThree) + PointerLine("move", H(60), rowThree + 4)
        + PointerLine("move", H(80), name) + PointerLine("release", H(80), name);
    // The second row onto the name, over the locked box on the way.
    script += PointerLine("press", H(60), rowTwo) + PointerLine("move", H(60), rowTwo + 10)
        + PointerLine("move", H(80), locked) + PointerLine("move", H(80), name) + PointerLine("move", H(82), name)
        + "screenshot " + shot + "\n" + PointerLine("release", H(82), name);
    // The first row onto the cities' second row: the row is outlined.
    const std::string rowShot = fFolder + "/drag-row.png";
    script += PointerLine("press", H(60), V(30 + 17 + 8)) + PointerLine("move", H(60), V(30 + 17 + 20))
        + PointerLine("move", H(80), V(222 + 24)) + PointerLine("move", H(82), V(222 + 24))
        + "screenshot " + rowShot + "\n" + PointerLine("release", H(82), V(222 + 24));
    // The third row onto the locked box: refused.
    script += PointerLine("press", H(60), rowThree) + PointerLine("move", H(60), rowThree + 10)
        + PointerLine("move", H(80), locked) + PointerLine("release", H(80), locked);
    script += kqtest::kEscapeKey + kqtest::kQuitKeys;
    SendInput(script);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Drag: name Bo Dragan, locked locked, events drop drop city\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    ExpectFormGolden(shot, "kqclient-form-drag", place, kTolerance);
    ExpectFormGolden(rowShot, "kqclient-form-drag-row", place, kTolerance);
}

// With a file "kq-drag-rows" the start-up shows the Customers "DragRows"
// form: the word of the first box, selected as the box takes the focus, is
// pressed, moved 4 pixels and released over the customer's name, where it
// goes in (the name hears its change when Tab leaves it); chosen again by a
// click and Select all, the word is dragged into the last box, whose method hears the
// after-edit event. Then two rows of the first array list are dragged onto
// the second, whose method hears each drop, adds the row chosen and
// scrolls it to the top as far as the list scrolls: with its two rows in a
// list three rows high the first stays at the top, as the list's bar and
// the wheel would leave it; while the second drag is over it the list and
// the row under the mouse are outlined
// (tests/data/kqclient-form-drag-array.png).
// The first row is then dragged onto the second city of a list form shown
// by another process, whose row is outlined
// (tests/data/kqclient-form-drag-list.png) and whose name's method hears
// the drop with that city's record loaded.
TEST_F(FormDragDropTest, TextAndArrayRowsDropWhereTheyAreTaken)
{
    std::ofstream(fFolder + "/kq-drag-rows") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Customers\n", &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Cities\n", &output)) << output;
    // The list's content, where its window opened: below the menu bar once
    // the application's bar shows (the list's process starts after the
    // start-up method has gone on).
    const std::string listWindow = "kqclient: form window: ";
    const size_t listAt = output.rfind(listWindow, output.find("kqclient: form ready: Cities\n"));
    ASSERT_NE(listAt, std::string::npos) << output;
    int32_t listLeft = 0;
    int32_t listTop = 0;
    std::istringstream(output.substr(listAt + listWindow.size())) >> listLeft >> listTop;
    const auto ListH = [&](int32_t h) { return listLeft + h; };
    const auto ListV = [&](int32_t v) { return listTop + v; };
    // The entry opens beside the list.
    const auto X = [](int32_t h) { return 400 + h; };
    const auto Y = [](int32_t v) { return 300 + v; };
    std::string script;
    // The selected word onto the customer's name; Tab leaves the name.
    script += PointerLine("press", X(16), Y(19)) + PointerLine("move", X(16), Y(23))
        + PointerLine("move", X(150), Y(49)) + PointerLine("release", X(150), Y(49)) + kqtest::kTabKey;
    // A click and Select all (Ctrl+A) choose the word again; it goes into
    // the last box.
    script += PointerLine("press", X(100), Y(19)) + PointerLine("release", X(100), Y(19))
        + kqtest::ControlLetter('a');
    script += PointerLine("press", X(16), Y(19)) + PointerLine("move", X(16), Y(23))
        + PointerLine("move", X(150), Y(79)) + PointerLine("release", X(150), Y(79));
    // The second and third elements onto the second list; the rows are
    // about 15 pixels high.
    script += PointerLine("press", X(40), Y(122)) + PointerLine("move", X(40), Y(126))
        + PointerLine("move", X(200), Y(108)) + PointerLine("release", X(200), Y(108));
    const std::string shot = fFolder + "/drag-array.png";
    script += PointerLine("press", X(40), Y(137)) + PointerLine("move", X(40), Y(141))
        + PointerLine("move", X(200), Y(110)) + PointerLine("move", X(202), Y(110)) + "screenshot " + shot + "\n"
        + PointerLine("release", X(202), Y(110));
    // The first element onto the second city of the list (where the
    // forms open; a header of 20 pixels, rows of 18).
    const std::string listShot = fFolder + "/drag-list.png";
    script += PointerLine("press", X(40), Y(108)) + PointerLine("move", X(40), Y(112))
        + PointerLine("move", ListH(50), ListV(20 + 18 + 9)) + PointerLine("move", ListH(52), ListV(20 + 18 + 9))
        + "screenshot " + listShot + "\n" + PointerLine("release", ListH(52), ListV(20 + 18 + 9));
    script += kqtest::kEscapeKey + kqtest::kQuitKeys;
    SendInput(script);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Drag rows: into Kyiv, rows Zed Bo Dragan Cy Dropp, events change edit drop drop, list Oslo\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    // The golden images show the list's content at (20, 60); the entry's
    // window is where it opens, whatever the list's place.
    FormPlace listPlace;
    listPlace.dh = listLeft - 20;
    listPlace.dv = listTop - 60;
    const ScreenArea entryWindow = {397, 279, 743, 483};
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    ExpectFormGolden(shot, "kqclient-form-drag-array", listPlace, kTolerance, {entryWindow});
    ExpectFormGolden(listShot, "kqclient-form-drag-list", listPlace, kTolerance, {entryWindow});
}

} // namespace formdragdrop

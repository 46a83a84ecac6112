// The real kqclient, headless against kqserver serving the sample with
// tables of the test's own: their "Rows" form shows an array list of three
// short texts, 200 pixels wide, rows of its font's height. A button's method
// aligns the list (Set object alignment); a screenshot then shows where
// each row's text stands: at the left by default, in the middle when
// centred, at the right when aligned right. Another button's method empties
// an element, whose row then shows nothing.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace array_list_rows_test {

using kqtest::kQuitKeys;
using kqtest::PointerLine;

std::string RowsStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Rowing
    field Word alpha length 20
    form Rows
end

form-layout Rowing Rows
    font 3 "Liberation Sans"
    page
        active 10 10 90 210 aRowsA 30 font 3 size 12 line 0 20
        active 100 10 124 100 bAlignC 2 title Centre code )"
        + std::to_string(first) + R"(
        active 100 110 124 200 bAlignR 2 title Right code )"
        + std::to_string(first + 1) + R"(
        active 130 10 154 100 bOK 2 title OK
        active 130 110 154 200 bRowsEmpty 2 title Empty code )"
        + std::to_string(first + 4) + R"(
    end
end

method "Rows centre"
    Set object alignment(aRowsA;3)
end method

method "Rows right"
    Set object alignment(aRowsA;4)
end method

method "Rows start"
    $rowing:=New process("Rows check";32000;"Rows check")
end method

method "Rows check"
    Text array(aRowsA;3)
    aRowsA{1}:="ww"
    aRowsA{2}:="ww"
    aRowsA{3}:="ww"
    Set input form([Rowing];"Rows")
    Add record([Rowing])
    Show alert("Rows: OK "+Value to text(OK))
end method

method "Rows empty"
    aRowsA{2}:=""
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Rows start"
)";
}

class ArrayListRowsTest : public ServedSampleTest {
protected:
    ArrayListRowsTest() { fStructureOptions = RowsStructure(); }
};

// Where the form's window shows its content on the screen, as the program
// last reported it.
bool FormOrigin(const std::string& output, int* left, int* top)
{
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line);
    return at != std::string::npos && std::sscanf(output.c_str() + at + line.size(), "%d %d", left, top) == 2;
}

// The leftmost and rightmost dark pixel (text) in the screen's rectangle;
// false when none is dark.
bool DarkExtent(const PngImage& image, int left, int top, int right, int bottom, int* first, int* last)
{
    *first = right;
    *last = left - 1;
    for (int v = top; v < bottom && v < image.height; ++v)
        for (int h = left; h < right && h < image.width; ++h) {
            const uint32_t pixel = image.pixels[size_t(v) * size_t(image.width) + size_t(h)];
            const int red = int((pixel >> 16) & 0xFF), green = int((pixel >> 8) & 0xFF), blue = int(pixel & 0xFF);
            if (red + green + blue < 3 * 96) {
                *first = std::min(*first, h);
                *last = std::max(*last, h);
            }
        }
    return *last >= *first;
}

TEST_F(ArrayListRowsTest, RowsFollowTheListsAlignment)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        // A click on a button (form coordinates), or none.
        int buttonH;
        int buttonV;
        // Where the text of each row must lie, in form coordinates.
        int fromH;
        int toH;
    };
    // The list runs from h 10 to 210; its frame's line at each edge is left
    // out. The text "ww" is about 20 pixels wide.
    const Case cases[] = {
        {"by default at the left", 0, 0, 11, 60},
        {"centred in the middle", 50, 110, 80, 140},
        {"aligned right at the right", 150, 110, 160, 209},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {}, "Lena", "alice-pw"));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Rowing\n", &output)) << output;
        int left = 0;
        int top = 0;
        ASSERT_TRUE(FormOrigin(output, &left, &top)) << output;
        const std::string shot = fFolder + "/rows.png";
        std::string input;
        if (c.buttonH != 0)
            input += PointerLine("click", left + c.buttonH, top + c.buttonV);
        input += "move 600 500\nscreenshot " + shot + "\n" + PointerLine("click", left + 50, top + 140);
        SendInput(input + kQuitKeys);
        FinishScripted(&client, &output);
        EXPECT_NE(output.find("kqclient: alert: Rows: OK 1\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        PngImage image;
        ASSERT_TRUE(LoadPng(shot, &image)) << output;
        // Every row's text, inside the list's frame.
        int first = 0;
        int last = 0;
        ASSERT_TRUE(DarkExtent(image, left + 12, top + 11, left + 208, top + 89, &first, &last));
        EXPECT_GE(first - left, c.fromH);
        EXPECT_LE(last - left, c.toH);
    }
}

// A method empties the second element: two rows show their texts, the
// second nothing, though the array's size and choice stay.
TEST_F(ArrayListRowsTest, AnElementAMethodChangesShows)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Lena", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Rowing\n", &output)) << output;
    int left = 0;
    int top = 0;
    ASSERT_TRUE(FormOrigin(output, &left, &top)) << output;
    const std::string shot = fFolder + "/rows.png";
    SendInput(PointerLine("click", left + 150, top + 140) + "move 600 500\nscreenshot " + shot + "\n"
        + PointerLine("click", left + 50, top + 140) + kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Rows: OK 1\n"), std::string::npos) << output;
    PngImage image;
    ASSERT_TRUE(LoadPng(shot, &image)) << output;
    // The lines of text in the list: runs of pixel rows with dark pixels.
    int lines = 0;
    bool inLine = false;
    for (int v = top + 11; v < top + 89; ++v) {
        int first = 0;
        int last = 0;
        const bool dark = DarkExtent(image, left + 12, v, left + 208, v + 1, &first, &last);
        lines += dark && !inLine ? 1 : 0;
        inLine = dark;
    }
    EXPECT_EQ(lines, 2) << output;
}

// Its "Bars" form shows an array list of ten texts, four rows of 20 pixels,
// without a scroll bar; a button's method gives it one (Set object scroll
// bars), another takes it away. A click on the bar's lower arrow then
// scrolls the rows a line, so that a click on the first row chooses the
// second element; a click on its upper arrow chooses nothing, and without
// the bar the same click chooses the first row.
std::string BarsStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Barring
    field Word alpha length 20
    form Bars
end

form-layout Barring Bars
    font 3 "Liberation Sans"
    page
        active 10 10 90 110 aBarsA 30 font 3 size 12 line 0 20
        active 100 10 124 100 bBarsOn 2 title On code )"
        + std::to_string(first) + R"(
        active 100 110 124 200 bBarsOff 2 title Off code )"
        + std::to_string(first + 1) + R"(
        active 130 10 154 100 bOK 2 title OK
    end
end

method "Bars on"
    Set object scroll bars(aBarsA;False;True)
end method

method "Bars off"
    Set object scroll bars(aBarsA;False;False)
end method

method "Bars start"
    $barring:=New process("Bars check";32000;"Bars check")
end method

method "Bars check"
    Text array(aBarsA;10)
    For($i;1;10)
        aBarsA{$i}:="e"+Value to text($i)
    End for
    Set input form([Barring];"Bars")
    Add record([Barring])
    Show alert("Bars: chosen "+Value to text(aBarsA)+", OK "+Value to text(OK))
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Bars start"
)";
}

class ArrayListBarsTest : public ServedSampleTest {
protected:
    ArrayListBarsTest() { fStructureOptions = BarsStructure(); }
};

TEST_F(ArrayListBarsTest, AMethodGivesTheListAScrollBarAndTakesItAway)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        // The clicks (form coordinates), each followed by a move away, so
        // that no two make a double click.
        std::string clicks;
        const char* alert;
    };
    // The bar's upper arrow at (105, 14), its lower arrow at (105, 85); the
    // first row at v 18. On at (50, 110), Off at (150, 110).
    const Case cases[] = {
        {"without a bar the click is on the first row", "105 14\n", "Bars: chosen 1, OK 1"},
        {"with a bar the click is on its upper arrow", "50 110\n105 14\n", "Bars: chosen 0, OK 1"},
        {"with a bar the lower arrow scrolls a line", "50 110\n105 85\n30 18\n", "Bars: chosen 2, OK 1"},
        {"a bar taken away leaves the row to the click", "50 110\n150 110\n105 14\n", "Bars: chosen 1, OK 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {}, "Lena", "alice-pw"));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Barring\n", &output)) << output;
        int left = 0;
        int top = 0;
        ASSERT_TRUE(FormOrigin(output, &left, &top)) << output;
        std::string input;
        int h = 0;
        int v = 0;
        for (size_t at = 0; at < c.clicks.size();) {
            const size_t end = c.clicks.find('\n', at);
            ASSERT_EQ(std::sscanf(c.clicks.c_str() + at, "%d %d", &h, &v), 2);
            input += PointerLine("click", left + h, top + v) + "move 600 500\n";
            at = end + 1;
        }
        SendInput(input + PointerLine("click", left + 50, top + 140) + kQuitKeys);
        FinishScripted(&client, &output);
        EXPECT_NE(output.find(std::string("kqclient: alert: ") + c.alert + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

} // namespace array_list_rows_test

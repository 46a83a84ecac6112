// Text objects' reference runs kept in step with edits: selections snap to
// whole runs, a replaced range takes its runs with it and moves the later
// ones, a new run covers the characters it brings, the 32760-character
// limit refuses an edit whole, and a copy owns its text and runs.
#include "chart/objects/ChartTextObjects.h"

#include "chart/module/ChartArea.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/tests/SampleChartPage.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace plotwell;

namespace {

// Edits one text object through ReplaceTextRange and checks that its text and its reference runs
// still agree, then copies it and sends it through a written document. SetUp leaves the text
// "Total: ", seven characters, so the tests insert at 7. Run makes a record to hand to an edit,
// and the edit gives it its start and length; Runs reads these back for comparison. Positions
// passed to edits count from 0, while the records store their start from 1.
class ChartTextObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fArea = ChartArea{};
        ResetViewport(fArea);
        ASSERT_EQ(NewObject(fArea, kObjectText, &fText), 0);
        Text().fixedHeight = 1;   // no layout: these tests draw nothing
        Text().text = ChartNewHandle(0);
        ASSERT_TRUE(ReplaceTextRange(fArea, fText, 0, 0, "Total: ", nullptr));
    }
    // The text object is in no list of the area, so it is disposed directly.
    void TearDown() override { DisposeObject(fArea, &fText); }
    // Looks through the handle anew at each call, so no test keeps a pointer into the object
    // across an edit.
    ChartTextObject& Text() { return *reinterpret_cast<ChartTextObject*>(*fText); }
    // An expression reference record.
    static Handle Run(const char* expression)
    {
        Handle run = nullptr;
        EXPECT_EQ(NewReferenceRecord(kTableExpression, 0, int16_t(std::strlen(expression)), 0, &run), 0);
        // Copies the characters without a closing zero; the record was made for exactly that
        // length.
        std::memcpy(*run + kRunDataAt, expression, std::strlen(expression));
        return run;
    }
    // The runs as (start from 0, length).
    std::vector<std::pair<int, int>> Runs()
    {
        std::vector<std::pair<int, int>> runs;
        for (int16_t i = 1; i <= HandleListCount(Text().references); ++i) {
            Handle run = HandleListAt(Text().references, i);
            int16_t start = 0;
            int16_t length = 0;
            // Copied out byte by byte because start and length are fields at fixed offsets in a
            // raw record.
            std::memcpy(&start, *run + kRunStartAt, 2);
            std::memcpy(&length, *run + kRunLengthAt, 2);
            // A stored start of 8 is position 7.
            runs.emplace_back(start - 1, length);
        }
        return runs;
    }
    ChartArea fArea;
    Handle fText = nullptr;
};

TEST_F(ChartTextObjectsTest, ASelectionNeverCutsARun)
{
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 7, 7, "<a>", Run("a")));
    // Plain text first: it fills 10 to 19, with "<bb>" at 15 to 19. The next edit replaces those
    // four characters by the same four, only to lay a run over them.
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 10, 10, " and <bb>", nullptr));
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 15, 19, "<bb>", Run("bb")));
    ASSERT_EQ(TextObjectText(fText), "Total: <a> and <bb>");
    ASSERT_EQ(Runs(), (std::vector<std::pair<int, int>>{ { 7, 3 }, { 15, 4 } }));
    struct Case {
        int32_t start, end, snappedStart, snappedEnd;
    };
    // Inside one run; from inside one to inside the other; past the end;
    // touching a run's edges only.
    for (const Case& c : { Case{ 8, 8, 7, 10 }, Case{ 9, 17, 7, 19 }, Case{ 3, 99, 3, 19 }, Case{ 10, 15, 10, 15 } }) {
        SetTextObjectSelection(fText, c.start, c.end);
        EXPECT_EQ(Text().selectionStart, c.snappedStart) << c.start << "-" << c.end;
        EXPECT_EQ(Text().selectionEnd, c.snappedEnd) << c.start << "-" << c.end;
    }
}

TEST_F(ChartTextObjectsTest, AReplacedRangeTakesItsRunsAndMovesTheLaterOnes)
{
    // Puts "<a>" at 7, "<b>" at 10 and "<c>" at 19; the three edits after it give each one its run
    // without changing the text.
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 7, 7, "<a><b> then <c>", nullptr));
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 7, 10, "<a>", Run("a")));
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 10, 13, "<b>", Run("b")));
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 19, 22, "<c>", Run("c")));
    ASSERT_EQ(Runs(), (std::vector<std::pair<int, int>>{ { 7, 3 }, { 10, 3 }, { 19, 3 } }));
    // A range from inside the first run to inside the second: both go, the
    // third moves forward by the six characters deleted.
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 8, 11, "", nullptr));
    EXPECT_EQ(TextObjectText(fText), "Total:  then <c>");
    // Asked for 8 to 11, the edit grows to the whole runs, 7 to 13, so "<c>" moves from 19 to 13.
    EXPECT_EQ(Runs(), (std::vector<std::pair<int, int>>{ { 13, 3 } }));
    // The last run replaced by a longer text of its own.
    Handle copy = HandleListAt(Text().references, 1);
    // The list's own record goes away with the range it covers, so the edit is given a duplicate.
    ASSERT_EQ(ChartDuplicateHandle(&copy), 0);
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 13, 16, "Ada Lovelace", copy));
    EXPECT_EQ(TextObjectText(fText), "Total:  then Ada Lovelace");
    // The length comes from the text put in, 12 characters, not from the 3 in the duplicated
    // record.
    EXPECT_EQ(Runs(), (std::vector<std::pair<int, int>>{ { 13, 12 } }));
    // Its text gone, the list goes with its last run.
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 0, 25, "plain", nullptr));
    // No empty list is left behind; null means that there are no runs.
    EXPECT_EQ(Text().references, nullptr);
}

TEST_F(ChartTextObjectsTest, TheCharacterLimitRefusesAnEditWhole)
{
    // "Total: " already takes seven characters, so this fills the text exactly to the limit, which
    // is still allowed.
    const std::string full(size_t(kMostTextCharacters - 7), 'x');
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 7, 7, full, nullptr));
    ASSERT_EQ(TextObjectLength(fText), kMostTextCharacters);
    // One character too many. The length and the missing list below show that neither the text nor
    // the run went in.
    EXPECT_FALSE(ReplaceTextRange(fArea, fText, 3, 3, "y", Run("y")));
    EXPECT_EQ(TextObjectLength(fText), kMostTextCharacters);
    EXPECT_EQ(Text().references, nullptr);
    // Five characters for five others fit.
    EXPECT_TRUE(ReplaceTextRange(fArea, fText, 0, 5, "TOTAL", nullptr));
    EXPECT_EQ(TextObjectText(fText).substr(0, 7), "TOTAL: ");
}

TEST_F(ChartTextObjectsTest, ACopyOwnsItsTextAndRuns)
{
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 7, 7, "<a>", Run("a")));
    Handle copy = nullptr;
    ASSERT_EQ(DuplicateObject(fArea, fText, &copy), 0);
    auto& copied = *reinterpret_cast<ChartTextObject*>(*copy);
    EXPECT_NE(copied.text, Text().text);
    ASSERT_EQ(HandleListCount(copied.references), 1);
    // Different handles for the record as well as for the text: copying the list's entries alone
    // would leave both objects with the same record.
    EXPECT_NE(HandleListAt(copied.references, 1), HandleListAt(Text().references, 1));
    // Deletes the text and run of the original; the copy must still read as before.
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 0, 10, "", nullptr));
    EXPECT_EQ(TextObjectText(copy), "Total: <a>");
    DisposeObject(fArea, &copy);
}

TEST_F(ChartTextObjectsTest, ADocumentKeepsTheTextItsStyleAndRunsInEitherByteOrder)
{
    ASSERT_TRUE(ReplaceTextRange(fArea, fText, 7, 7, "<a>", Run("a")));
    // Font, size, face, justification and colour, as read back below. With its two bytes swapped
    // the size 18 would read as 4608, so a missed swap shows.
    SetTextObjectAttributes(fText, { 1024, 18, 1, -1, 0x00FF0000u });
    ObjectOf(fText)->bounds = { 0, 0, -20480, 300 * 1024 };
    ChartArea area{};
    PrepareSampleArea(area);
    ASSERT_EQ(NewObjectList(0, &area.objects), 0);
    Handle copy = nullptr;
    // The fixture keeps disposing fText; the copy goes into the area's list and is disposed with
    // it.
    ASSERT_EQ(DuplicateObject(fArea, fText, &copy), 0);
    ASSERT_EQ(AppendObject(area, copy, area.objects), 0);
    for (const bool otherOrder : { false, true }) {
        Handle block = ChartNewHandle(0);
        ASSERT_EQ(WriteChartDocument(area, block, 0, otherOrder), 0);
        ChartArea read{};
        PrepareSampleArea(read);
        // The reader is not told the byte order and has to find it from the block itself.
        ASSERT_EQ(ReadChartDocument(read, block, 0), 0) << otherOrder;
        // Disposed before the checks, so what was read cannot depend on the block.
        ChartDisposeHandle(block);
        ASSERT_EQ(HandleListCount(read.objects), 1);
        Handle text = HandleListAt(read.objects, 1);
        ASSERT_EQ(ObjectOf(text)->kind, kObjectText);
        EXPECT_EQ(TextObjectText(text), "Total: <a>");
        const ChartTextAttributes a = TextObjectAttributes(text);
        EXPECT_EQ(a.font, 1024) << otherOrder;
        EXPECT_EQ(a.size, 18) << otherOrder;
        EXPECT_EQ(a.face, 1) << otherOrder;
        EXPECT_EQ(a.justification, -1) << otherOrder;
        EXPECT_EQ(a.color, 0x00FF0000u) << otherOrder;
        Handle run = HandleListAt(reinterpret_cast<ChartTextObject*>(*text)->references, 1);
        ASSERT_NE(run, nullptr);
        int16_t start = 0;
        std::memcpy(&start, *run + kRunStartAt, 2);
        // Counted from 1 in the record: the run at position 7 is stored as 8, in both byte orders.
        EXPECT_EQ(start, 8) << otherOrder;
        DisposeObjectList(read, &read.objects);
        // Disposing the object list does not cover the print record, so it is released on its own.
        ChartDisposeHandle(read.printRecord);
    }
    DisposeObjectList(area, &area.objects);
    ChartDisposeHandle(area.printRecord);
}

} // namespace

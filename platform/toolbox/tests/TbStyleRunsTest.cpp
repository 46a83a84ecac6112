// The run and style tables of styled records: splitting, merging, shared
// and counted styles, removal, the derived style of a change, measuring in
// a style's font, and a styled record's style change made through them.
#include "platform/toolbox/TbStyleRuns.h"
#include "platform/toolbox/TbStyledTextEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace tb_style_runs_test {

// A record of one style over length characters.
TbStyleRecord OneStyle(int32_t length, uint8_t face = 0, int16_t size = 12)
{
    // The run table ends with an extra entry at the text's length that marks where the last run
    // stops. It names style 0 as well but is not a use of it, so the count is 1 and not 2.
    TbStyleRecord record;
    TbStyleElement element;
    element.useCount = 1;
    element.face = face;
    element.size = size;
    record.styles.push_back(element);
    record.runs = {TbStyleRunEntry{0, 0}, TbStyleRunEntry{length, 0}};
    return record;
}

// Each run as "start:face/size", and the styles' counts.
std::string Shape(const TbStyleRecord& record)
{
    // Walks RunCount entries, which leaves out the closing one, so the end of the text does not
    // show. "0:0/12 | 1" is one plain run of size 12 whose style is used once.
    std::string out;
    for (int32_t i = 0; i < record.RunCount(); ++i) {
        const TbStyleElement& s = record.styles[size_t(record.runs[size_t(i)].style)];
        out += std::to_string(record.runs[size_t(i)].start) + ":" + std::to_string(s.face) + "/"
            + std::to_string(s.size) + " ";
    }
    out += "|";
    for (const TbStyleElement& s : record.styles)
        out += " " + std::to_string(s.useCount);
    return out;
}

TbStyleElement Face(uint8_t face)
{
    // Meant for changes whose mode names the face; the other fields keep their defaults.
    TbStyleElement element;
    element.face = face;
    return element;
}

class TbStyleRunsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Styles are measured through the current port, so one has to be open and set before a
        // test touches a style.
        TbOpenPort(&fPort);
        fPort.txSize = 12;
        TbSetPort(&fPort);
    }
    void TearDown() override
    {
        // The port stops being the current one before it is closed, so that no closed port stays
        // current.
        TbSetPort(nullptr);
        TbClosePort(&fPort);
    }
    TbPortRecord fPort{};
};

TEST_F(TbStyleRunsTest, StyleChangesSplitShareCountAndMergeTheRuns)
{
    // One call of SetSelectionStyle and the shape expected after it. Steps of a case work on the
    // same record, so a later shape builds on the earlier ones.
    struct Step {
        int16_t mode;
        TbStyleElement style;
        int32_t from, to;
        const char* shape;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A change of size by addition takes its amount from the size field: 12 - 20 would be -8, and
    // the result is held at 1.
    TbStyleElement minus20;
    minus20.size = -20;
    TbStyleElement size9;
    size9.size = 9;
    // In the shapes "| 2 1" means that two runs share the first style and one uses the second. In
    // the partly bold case the selection 2-6 holds plain text at 2-4, so bold is added; the new
    // run then joins the old one at 4-8 and a single run 2-8 is left. In the last case the end 99
    // stops at the text's end, and once no run uses size 12 its style leaves the table.
    const Case cases[] = {
        {"a middle word made bold, then plain again",
            {{kStyleChangeFace, Face(1), 4, 8, "0:0/12 4:1/12 8:0/12 | 2 1"},
                {kStyleChangeFace, Face(0), 4, 8, "0:0/12 | 1"}}},
        {"bold toggled over runs all bold is taken off",
            {{kStyleChangeFace, Face(1), 0, 10, "0:1/12 | 1"},
                {kStyleChangeFace | kStyleChangeToggleFace, Face(1), 2, 6, "0:1/12 2:0/12 6:1/12 | 2 1"}}},
        {"bold toggled over runs partly bold is added to all",
            {{kStyleChangeFace, Face(1), 4, 8, "0:0/12 4:1/12 8:0/12 | 2 1"},
                {kStyleChangeFace | kStyleChangeToggleFace, Face(1), 2, 6, "0:0/12 2:1/12 8:0/12 | 2 1"}}},
        {"an empty toggled face clears every bit",
            {{kStyleChangeFace, Face(5), 0, 10, "0:5/12 | 1"},
                {kStyleChangeFace | kStyleChangeToggleFace, Face(0), 0, 10, "0:0/12 | 1"}}},
        {"-20 added to size 12 gives 1", {{kStyleChangeAddSize, minus20, 0, 3, "0:0/1 3:0/12 | 1 1"}}},
        {"a size set over the end of the text",
            {{kStyleChangeSize, size9, 6, 99, "0:0/12 6:0/9 | 1 1"},
                {kStyleChangeSize, size9, 0, 6, "0:0/9 | 1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record of ten plain characters for each case, so cases do not depend on their
        // order.
        TbStyleRecord record = OneStyle(10);
        for (const Step& step : c.steps) {
            ASSERT_TRUE(SetSelectionStyle(step.mode, step.style, &record, step.from, step.to));
            EXPECT_EQ(Shape(record), step.shape);
        }
    }
}

TEST_F(TbStyleRunsTest, RunsAreFoundSplitRemovedAndMergedByTheirRules)
{
    TbStyleRecord record = OneStyle(10);
    EXPECT_EQ(RunIndexOfOffset(record, 0), 0);
    // An offset past the end belongs to the last run instead of failing.
    EXPECT_EQ(RunIndexOfOffset(record, 50), 0);
    int32_t first = -1;
    int32_t last = -1;
    // Cutting at 3 and 7 gives runs 0-3, 3-7 and 7-10. The first index names the run that starts
    // at 3, the last one the run that starts at 7, so it is one past the run that covers the
    // range.
    ASSERT_TRUE(SplitStyleRuns(&record, 3, 7, &first, &last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(Shape(record), "0:0/12 3:0/12 7:0/12 | 3") << "both halves keep the style, counted";
    // An offset on a boundary belongs to the run that starts there: 2 is in run 0, 3 already in
    // run 1.
    for (const auto& [offset, run] : {std::pair{0, 0}, {2, 0}, {3, 1}, {6, 1}, {7, 2}, {9, 2}, {12, 2}})
        EXPECT_EQ(RunIndexOfOffset(record, offset), run) << offset;
    // The three neighbours name the same style, so they fold into one run and the count falls from
    // 3 back to 1. Splitting without this step would leave needless runs behind.
    MergeStyleRuns(&record, 0, record.RunCount() - 1);
    EXPECT_EQ(Shape(record), "0:0/12 | 1");

    // Fewer than three entries: nothing to split or merge.
    TbStyleRecord empty;
    empty.runs = {TbStyleRunEntry{0, 0}};
    ASSERT_TRUE(SplitStyleRuns(&empty, 0, 0, &first, &last));
    EXPECT_EQ(empty.runs.size(), 1u);

    // The last style moves into the slot of the one removed.
    TbStyleRecord three = OneStyle(9);
    ASSERT_TRUE(SetSelectionStyle(kStyleChangeFace, Face(1), &three, 3, 6));
    ASSERT_TRUE(SetSelectionStyle(kStyleChangeFace, Face(2), &three, 6, 9));
    ASSERT_EQ(Shape(three), "0:0/12 3:1/12 6:2/12 | 1 1 1");
    // Styles are named by index, so a removal must also correct the runs. Run 2 named style 2, the
    // last, which now sits in slot 0.
    RemoveStyleEntry(0, &three);
    EXPECT_EQ(three.styles.size(), 2u);
    EXPECT_EQ(three.runs[2].style, 0) << "the run of the moved style follows it";
}

TEST_F(TbStyleRunsTest, StylesAreSharedAndMeasuredInTheirFont)
{
    TbStyleRecord record = OneStyle(4);
    const int16_t again = FindOrAddStyle(&record, 0, 0, 12, RGBColor{0, 0, 0}, 16, 12);
    EXPECT_EQ(again, 0) << "an equal style is shared";
    // With -1 for the last two arguments the new style gets its ascent and line height by
    // measuring its font, which the checks below compare with the port's own figures at size 24.
    const int16_t added = FindOrAddStyle(&record, 1, 0, 24, RGBColor{0, 0, 0}, -1, -1);
    EXPECT_EQ(added, 1);
    TbFontInfo info{};
    fPort.txSize = 24;
    TbGetFontInfo(&info);
    fPort.txSize = 12;
    EXPECT_EQ(record.styles[1].ascent, info.ascent + info.leading);
    // The leading goes in twice, with one more pixel on top: an ascent of 18, descent of 5 and
    // leading of 1 would give 18 + 1 + 5 + 1 + 1 = 26.
    EXPECT_EQ(record.styles[1].lineHeight, info.ascent + info.leading + info.descent + info.leading + 1);
    // Adding a style to the table is not a use; no run names it yet.
    EXPECT_EQ(record.styles[1].useCount, 0);
    EXPECT_EQ(fPort.txSize, 12) << "the port's font comes back after measuring";

    // Nested pushes switch once and the last pop restores.
    TbStyleElement big = Face(1);
    big.size = 30;
    PushPopPortFont(true, nullptr, &big);
    PushPopPortFont(true, nullptr, &big);
    EXPECT_EQ(fPort.txSize, 30);
    // Pushes and pops must balance. After the first pop one push is still open, so the port keeps
    // size 30.
    PushPopPortFont(false, nullptr, nullptr);
    EXPECT_EQ(fPort.txSize, 30);
    PushPopPortFont(false, nullptr, nullptr);
    EXPECT_EQ(fPort.txSize, 12);
    EXPECT_EQ(fPort.txFace, 0);
}

TEST_F(TbStyleRunsTest, AStyledRecordsStyleChangeGoesThroughTheRuns)
{
    TbTextEditHandle te = TbTextEditStyleNew(Rect{0, 0, 0x7FFF, 200}, Rect{0, 0, 40, 200});
    ASSERT_TRUE(te);
    ASSERT_EQ(TbTextEditSetText("one two three", 13, te.get()), kTbNoErr);
    // Selects "two", bytes 4 to 7, which is where the run boundaries are expected.
    TbTextEditSetSelect(4, 7, te.get());
    TbTextStyle bold;
    bold.face = 1;
    ASSERT_TRUE(TbTextEditSetStyle(kTbStyleFace, bold, te.get()));
    TbStyleRecord record;
    ASSERT_TRUE(StyleRecordOfTextEdit(*te, &record));
    EXPECT_EQ(Shape(record), "0:0/12 4:1/12 7:0/12 | 2 1");
    // The default style has no face bits, so applying its face makes the word plain again, and the
    // three runs become one.
    ASSERT_TRUE(TbTextEditSetStyle(kTbStyleFace, TbTextStyle{}, te.get()));
    // The record filled before is used again; the new runs replace the old ones instead of being
    // added to them.
    ASSERT_TRUE(StyleRecordOfTextEdit(*te, &record));
    EXPECT_EQ(Shape(record), "0:0/12 | 1");
    // The public run call must agree with the table behind it: one run over the whole text.
    EXPECT_EQ(TbTextEditGetStyleRuns(0, 13, te.get()).size(), 1u);
}

} // namespace tb_style_runs_test

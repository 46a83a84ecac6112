// The array view and the check list over a boolean and a string array in a
// scroller without a horizontal bar: the label column takes the view's
// width and every change of it, the content is as high as the rows; clicks
// and keys (tables) select rows, switch boxes and send the view's two
// messages to the parent, or leave everything as it was at the ends;
// nested updates lay out once; an empty list takes nothing.
#include "framework/controls/VArrayView.h"
#include "framework/controls/VViewScroller.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace arrayviewtest {

using frametest::Bounds;
using frametest::TestRoot;

// SentCodes keeps just these two codes, so whatever else reaches the root's code list does not
// disturb the comparisons.
constexpr int32_t kSelect = 7001;
constexpr int32_t kActivate = 7002;

class VArrayViewTest : public testing::Test {
protected:
    // Makes a VSystem only when none stands yet; a filled fSystem then tells TearDown that this
    // fixture owns it. The boxes start as x-x, since only i = 1, the second entry, is false.
    void SetUp() override
    {
        RegisterFrameLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        const char* const names[] = {"Main", "Tools", "Format"};
        for (int32_t i = 0; i < 3; ++i) {
            fChecks.AppendBoolean(i != 1, false);
            VStr<63> text;
            text.FromCString(names[i], kSourceAnsi);
            fNames.AppendString(text, false);
        }
    }
    void TearDown() override
    {
        // The pointer must go before fSystem is destroyed with the fixture, or gSystem would
        // dangle. A system found at SetUp is left in place.
        if (fSystem != nullptr)
            gSystem = nullptr;
    }

    // A check list of 200 x 100 (a vertical bar of 16 beside it).
    VCheckList* NewList(TestRoot& root, int32_t activation = kActivate)
    {
        // The 216 less the bar's 16 leave the list its 200. The scroller is the list's parent, so
        // a test widens the list by resizing GetParent().
        auto* scroller = new VViewScroller(&root, Bounds(VRect(0, 0, 216, 100)), true, false, false);
        auto* list = new VCheckList(scroller, kSelect, activation);
        // The list works on the fixture's arrays themselves: tests change fChecks directly and
        // compare column pointers with its address.
        list->SetArrays(&fChecks, &fNames);
        return list;
    }
    std::string Boxes() const
    {
        std::string out;
        for (int32_t i = 1; i <= fChecks.GetCount(); ++i)
            out += fChecks.GetBoolean(i) ? 'x' : '-';
        return out;
    }
    static std::vector<int32_t> SentCodes(const TestRoot& root)
    {
        std::vector<int32_t> codes;
        for (int32_t code : root.Codes()) {
            if (code == kSelect || code == kActivate)
                codes.push_back(code);
        }
        return codes;
    }

    std::unique_ptr<VSystem> fSystem;
    VArrayBoolean fChecks;
    VArrayString fNames;
};

TEST_F(VArrayViewTest, TheLabelColumnTakesTheWidthAndTheRowsTheHeight)
{
    TestRoot root(400, 300, nullptr);
    VCheckList* list = NewList(root);
    EXPECT_EQ(list->GetWidth(), 200);
    EXPECT_EQ(list->GetColumnWidth(1), 20);
    EXPECT_EQ(list->GetColumnWidth(2), 180);
    EXPECT_EQ(list->GetContentHeight(), 3 * 14);
    EXPECT_EQ(list->GetClickedColumn(), &fChecks);
    // 276 less the bar's 16 leaves 260; the box column keeps its 20, so the labels get 240.
    list->GetParent()->Resize(276, 100, kInvalidateNone);
    EXPECT_EQ(list->GetWidth(), 260);
    EXPECT_EQ(list->GetColumnWidth(1), 20);
    EXPECT_EQ(list->GetColumnWidth(2), 240) << "the whole change goes to the label column";
    list->SetRowHeight(20);
    EXPECT_EQ(list->GetContentHeight(), 3 * 20);
    list->RemoveColumn(&fChecks);
    // With the boxes gone the names move up to column 1 and become the clicked column; a column
    // past the last answers null.
    EXPECT_EQ(list->GetClickedColumn(), &fNames);
    EXPECT_EQ(list->GetColumnArray(1), &fNames);
    EXPECT_EQ(list->GetColumnArray(2), nullptr);
}

TEST_F(VArrayViewTest, ClicksSelectRowsAndSwitchBoxes)
{
    struct Case {
        const char* name;
        int32_t x, y;
        int16_t count;
        const char* boxes;
        int32_t row;
        std::vector<int32_t> sent;
    };
    // Rows are 14 high; the box column runs from 0 to 20.
    const Case cases[] = {
        {"a label selects its row only", 60, 16, 1, "x-x", 2, {kSelect}},
        {"a box switches", 8, 16, 1, "xxx", 2, {kSelect}},
        {"a box of the first row", 8, 3, 1, "--x", 1, {kSelect}},
        {"below the rows: the last row, no box switched", 8, 80, 1, "x-x", 3, {kSelect}},
        {"a double click activates", 60, 16, 2, "x-x", 0, {kActivate}},
    };
    for (const Case& c : cases) {
        // A click changes the fixture's arrays, so every case starts again from x-x.
        fChecks.SetBoolean(true, 1);
        fChecks.SetBoolean(false, 2);
        fChecks.SetBoolean(true, 3);
        TestRoot root(400, 300, nullptr);
        VCheckList* list = NewList(root);
        // Cleared so that the row found afterwards comes from this click and not from the case
        // before.
        for (int32_t i = 1; i <= 2; ++i)
            list->GetColumnArray(i)->SetCurrentIndex(0);
        VClic click(c.x, c.y, 0, false, false, false, false, false, c.count, 0);
        EXPECT_TRUE(list->OnMouseDown(click)) << c.name;
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
        EXPECT_EQ(list->GetSelectedRow(), c.row) << c.name;
        EXPECT_EQ(fNames.GetCurrentIndex(), c.row) << c.name << ": the columns share the row";
        EXPECT_EQ(SentCodes(root), c.sent) << c.name;
    }
}

TEST_F(VArrayViewTest, KeysMoveTheSelectionAndSpaceSwitchesTheBox)
{
    struct Case {
        const char* name;
        int32_t start;
        int16_t key;
        uint16_t character;
        int16_t answer;
        int32_t row;
        const char* boxes;
        std::vector<int32_t> sent;
    };
    // Answer 0 means the key was taken. Down on row 3 and Up on row 1 are taken too, though they
    // move nothing and send nothing.
    const Case cases[] = {
        {"Down", 1, 145, 0, 0, 2, "x-x", {kSelect}},
        {"Down on the last row", 3, 145, 0, 0, 3, "x-x", {}},
        {"Up", 3, 144, 0, 0, 2, "x-x", {kSelect}},
        {"Up on the first row", 1, 144, 0, 0, 1, "x-x", {}},
        {"Space", 2, 49, ' ', 0, 2, "xxx", {kSelect}},
        {"Return", 2, 13, 13, 0, 2, "x-x", {kActivate}},
        {"Enter", 2, 152, 3, 0, 2, "x-x", {kActivate}},
        {"a letter goes on", 2, 65, 'a', kKeyNotHandled, 2, "x-x", {}},
    };
    for (const Case& c : cases) {
        fChecks.SetBoolean(true, 1);
        fChecks.SetBoolean(false, 2);
        fChecks.SetBoolean(true, 3);
        TestRoot root(400, 300, nullptr);
        VCheckList* list = NewList(root);
        // Selecting from code sends no message: the cases at the ends expect no codes at all after
        // this call.
        list->SelectRow(c.start);
        const VKeySwitch key(c.character, c.key, false, false, false);
        EXPECT_EQ(list->DoKey(key), c.answer) << c.name;
        EXPECT_EQ(list->GetSelectedRow(), c.row) << c.name;
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
        EXPECT_EQ(SentCodes(root), c.sent) << c.name;
    }
    // Without an activation message, Return goes on.
    TestRoot root(400, 300, nullptr);
    VCheckList* list = NewList(root, 0);
    EXPECT_EQ(list->DoKey(VKeySwitch(13, 13, false, false, false)), kKeyNotHandled);
}

TEST_F(VArrayViewTest, NestedUpdatesLayOutOnceAndAnEmptyListTakesNothing)
{
    TestRoot root(400, 300, nullptr);
    VCheckList* list = NewList(root);
    list->BeginUpdate();
    list->BeginUpdate();
    // Four boxes now stand beside three names, and the height expected at the end counts four
    // rows, 4 * 10.
    fChecks.AppendBoolean(true, false);
    list->SetRowHeight(10);
    // This closes one of two levels, so the old 3 * 14 still stands; the outer EndUpdate lets both
    // changes through together.
    list->EndUpdate();
    EXPECT_EQ(list->GetContentHeight(), 3 * 14) << "an update is still open";
    list->EndUpdate();
    EXPECT_EQ(list->GetContentHeight(), 4 * 10);

    list->ClearColumns();
    VClic click(8, 3, 0);
    EXPECT_FALSE(list->OnMouseDown(click));
    EXPECT_EQ(list->DoKey(VKeySwitch(' ', 49, false, false, false)), kKeyNotHandled);
    EXPECT_EQ(list->GetContentHeight(), 0);
    EXPECT_TRUE(SentCodes(root).empty());
}

} // namespace arrayviewtest

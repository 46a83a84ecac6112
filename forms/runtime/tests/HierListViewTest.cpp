// A hierarchical list in a rectangle, driven as the user drives it: the
// rows' geometry, clicks (below the rows, on a glyph, twice on a row),
// the keys (Home, End, arrows, pages) and type-ahead, collapsing and
// expanding, the scroll bar, and the event flags each leaves for the host.
#include "forms/runtime/HierListView.h"

#include "framework/graphics/VComputingPainter.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hier;

namespace hierlistview {

// Font metrics of the tests: rows of 12 + 3 + 1 = 16 pixels.
constexpr int16_t kAscent = 12;
constexpr int16_t kDescent = 3;
constexpr int16_t kLeading = 1;
constexpr int16_t kRow = kAscent + kDescent + kLeading;

std::vector<unsigned char> Pascal(const std::string& text)
{
    std::vector<unsigned char> p(text.size() + 1);
    p[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), p.begin() + 1);
    return p;
}

HListItem* Append(HListRecord* list, const std::string& text)
{
    list->lastItem = HListLastItem(list);
    return HListAppendItem(list, Pascal(text).data(), 0, 0, 0, 0, 0, 0, &list->firstItem, &list->lastItem);
}

// A list: Lyon {Croix-Rousse, Confluence}, Paris {Marais, Bastille,
// Auteuil}, Brest, Nantes, Nice, Arles; every city closed, nothing selected,
// laid out in a rectangle of the given height at (10, 10), 200 wide.
class HierListViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        fList = HListNewLanguageList(255);
        ASSERT_NE(fList, nullptr);
        fList->dialogList = 0;
        for (const auto& [city, districts] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"Lyon", {"Croix-Rousse", "Confluence"}}, {"Paris", {"Marais", "Bastille", "Auteuil"}},
                 {"Brest", {}}, {"Nantes", {}}, {"Nice", {}}, {"Arles", {}}}) {
            HListItem* item = Append(fList, city);
            if (districts.empty())
                continue;
            HListRecord* sub = HListNewLanguageList(255);
            for (const std::string& district : districts)
                Append(sub, district);
            ASSERT_TRUE(HListAttachSubList(fList, item, sub));
            fSubs.push_back(sub);
        }
        LayOut(10 + 2 + 5 * kRow);
    }
    void TearDown() override
    {
        HListFreeLanguageList(fList);
        for (HListRecord* sub : fSubs)
            HListFreeLanguageList(sub);
    }
    void LayOut(int16_t bottom)
    {
        fList->boundsRect = Rect{10, 10, bottom, 210};
        fList->laidOut = 0;
        HListLayoutWithMetrics(fList, kAscent, kDescent, kLeading, false);
    }
    // The middle of a row (1-based, of the whole list; the page shown
    // decides where it lies).
    Point Row(int32_t position, int16_t h = 120) const
    {
        return Point{int16_t(HListRowTop(fList, position) + kRow / 2), h};
    }
    std::string Selected() const
    {
        HListItem* item = HListGetSelectedItem(fList);
        return item == nullptr ? "-" : std::string(reinterpret_cast<const char*>(item->text + 1), item->text[0]);
    }
    void ClearFlags()
    {
        fList->collapsedEvent = fList->expandedEvent = fList->selectionChangedEvent = fList->doubleClickEvent = 0;
        fList->itemClickedEvent = 0;
    }
    std::string Flags() const
    {
        std::string flags;
        flags += fList->collapsedEvent ? "C" : "";
        flags += fList->expandedEvent ? "E" : "";
        flags += fList->selectionChangedEvent ? "S" : "";
        flags += fList->doubleClickEvent ? "D" : "";
        flags += fList->itemClickedEvent ? "I" : "";
        return flags;
    }

    HListRecord* fList = nullptr;
    std::vector<HListRecord*> fSubs;
};

TEST_F(HierListViewTest, TheLayoutPlacesRowsGlyphsAndTheScrollBar)
{
    EXPECT_EQ(fList->rowHeight, kRow);
    EXPECT_EQ(fList->drawRect.top, 11);
    EXPECT_EQ(fList->pageRows, 5);
    EXPECT_EQ(fList->visibleCount, 6);
    EXPECT_TRUE(fList->scrollBarShown) << "six rows in a page of five";
    EXPECT_EQ(fList->drawRect.right, 210 - 1 - (kHListScrollBarWidth - 1));
    EXPECT_EQ(fList->scrollMax, 1);
    EXPECT_EQ(HListRowTop(fList, 2), 11 + kRow);
    EXPECT_EQ(HListRowAt(fList, Row(3)), 3);

    // A line height above the font's: the extra is split between the
    // descent and the leading.
    fList->lineHeight = kRow + 5;
    LayOut(200);
    EXPECT_EQ(fList->rowHeight, kRow + 5);
    EXPECT_EQ(fList->descent, kDescent + 2);
    EXPECT_EQ(fList->leading, kLeading + 3);
    EXPECT_FALSE(fList->scrollBarShown);
}

TEST_F(HierListViewTest, ClicksSelectOpenCloseAndDeselect)
{
    const uint32_t slow = TbGetDoubleClickTime() + 1;
    // The glyph column of the top level: the item is selected and opens.
    EXPECT_TRUE(HListClick(fList, Row(2, int16_t(fList->drawRect.left + 6)), 0, 100));
    EXPECT_EQ(Flags(), "ESI");
    EXPECT_EQ(Selected(), "Paris");
    EXPECT_EQ(fList->visibleCount, 9);
    // A click on a text selects; a second one soon after on the same row
    // is a double click, which closes an open item.
    EXPECT_TRUE(HListClick(fList, Row(3), 0, 200));
    EXPECT_EQ(Selected(), "Marais");
    EXPECT_TRUE(HListClick(fList, Row(2), 0, 300));
    EXPECT_EQ(Flags(), "SI");
    EXPECT_TRUE(HListClick(fList, Row(2), 0, 301));
    EXPECT_EQ(Flags(), "CDI");
    EXPECT_EQ(fList->visibleCount, 6);
    // A double click on an item without children changes nothing more.
    EXPECT_TRUE(HListClick(fList, Row(3), 0, 300 + slow));
    EXPECT_TRUE(HListClick(fList, Row(3), 0, 301 + slow));
    EXPECT_EQ(Flags(), "DI");
    EXPECT_EQ(Selected(), "Brest");
    // A press on the selected row long after the last is no double click,
    // and changes no selection: still a click on its item.
    EXPECT_TRUE(HListClick(fList, Row(3), 0, 301 + 3 * slow));
    EXPECT_EQ(Flags(), "I");
    EXPECT_TRUE(HListClick(fList, Row(3), 0, 301 + 5 * slow));
    EXPECT_EQ(Flags(), "I");
    EXPECT_EQ(Selected(), "Brest");
    // Below the last row: nothing selected, and a selection change.
    fList->boundsRect.bottom = 400;
    LayOut(400);
    EXPECT_TRUE(HListClick(fList, Row(8), 0, 1000 + 2 * slow));
    EXPECT_EQ(Flags(), "S");
    EXPECT_EQ(Selected(), "-");
    // Outside the list: not taken.
    EXPECT_FALSE(HListClick(fList, Point{5, 5}, 0, 2000 + 3 * slow));
    fList->enabled = 0;
    EXPECT_FALSE(HListClick(fList, Row(1), 0, 3000 + 4 * slow));
}

// With the Windows look the glyph is pressed first: released outside it,
// nothing happens; inside, the item is selected and opens.
bool ReleasedInside(const Rect&, void* inside)
{
    return *static_cast<bool*>(inside);
}

TEST_F(HierListViewTest, TheWindowsGlyphOpensOnlyWhenReleasedOnIt)
{
    fList->windowsAppearance = 1;
    LayOut(10 + 2 + 5 * kRow);
    const Point glyph = Row(2, int16_t(fList->drawRect.left + 2 + kHListGlyphSize / 2));
    bool inside = false;
    EXPECT_TRUE(HListClick(fList, glyph, 0, 10, &ReleasedInside, &inside));
    EXPECT_EQ(Flags(), "");
    EXPECT_EQ(Selected(), "-");
    EXPECT_EQ(fList->visibleCount, 6);
    inside = true;
    EXPECT_TRUE(HListClick(fList, glyph, 0, 20, &ReleasedInside, &inside));
    EXPECT_EQ(Flags(), "ESI");
    EXPECT_EQ(Selected(), "Paris");
    EXPECT_EQ(fList->visibleCount, 9);
    // The text of the row beside it only selects.
    EXPECT_TRUE(HListClick(fList, Row(1), 0, 1000, &ReleasedInside, &inside));
    EXPECT_EQ(Flags(), "SI");
    EXPECT_EQ(fList->visibleCount, 9);
}

TEST_F(HierListViewTest, CollapsingClosesTheDescendantsAndMovesTheSelectionUp)
{
    HListItem* lyon = HListGetItemAt(fList, 1);
    ASSERT_TRUE(HListToggleItem(fList, 1));
    HListSetExpanded(HListGetItemAt(fList, 2), fList, 1);   // a child without children: no change
    ASSERT_TRUE(HListClick(fList, Row(3), 0, 10));
    EXPECT_EQ(Selected(), "Confluence");
    ClearFlags();
    ASSERT_TRUE(HListToggleItem(fList, 1));
    EXPECT_EQ(Flags(), "CS");
    EXPECT_EQ(Selected(), "Lyon") << "the selection went under the closed item";
    ClearFlags();
    ASSERT_TRUE(HListToggleItem(fList, 1));
    EXPECT_EQ(Flags(), "E");
    EXPECT_EQ(HListGetItemAt(fList, 2)->text[1], 'C');
    EXPECT_EQ(HListIsExpanded(lyon, fList), 1);
    EXPECT_FALSE(HListToggleItem(fList, 3)) << "an item without children";
}

TEST_F(HierListViewTest, KeysMoveTheSelectionAndTypeAheadFindsAnItemOfItsLevel)
{
    struct Step {
        uint8_t key;
        uint32_t when;
        bool consumed;
        const char* selected;
        const char* flags;
    };
    const Step steps[] = {
        {kHListKeyUp, 10, true, "Arles", "S"},         // from no selection: the last row
        {kHListKeyDown, 11, false, "Arles", ""},       // the last row: not handled
        {kHListKeyHome, 12, true, "Lyon", "S"},
        {kHListKeyUp, 13, false, "Lyon", ""},          // row 1: not handled
        {kHListKeyRight, 14, true, "Lyon", "E"},       // opens Lyon
        {kHListKeyDown, 15, true, "Croix-Rousse", "S"},
        {kHListKeyPageDown, 16, true, "Nantes", "S"},  // four rows on
        {kHListKeyEnd, 17, true, "Arles", "S"},
        {kHListKeyPageUp, 18, true, "Paris", "S"},
        {'n', 100, true, "Nantes", "S"},               // the smallest not below "n"
        {'i', 101, true, "Nice", "S"},                 // "ni" within the pause
        {'b', 200, true, "Brest", "S"},                // after a pause: "b" alone
        {kHListKeyLeft, 201, false, "Brest", ""},      // no children
        {'\r', 202, false, "Brest", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.key));
        EXPECT_EQ(HListKey(fList, step.key, 0, step.when), step.consumed);
        EXPECT_EQ(Selected(), step.selected);
        EXPECT_EQ(Flags(), step.flags);
    }
    // End shows the last row at the bottom of the page.
    EXPECT_TRUE(HListKey(fList, kHListKeyEnd, 0, 300));
    EXPECT_EQ(fList->firstRow, fList->visibleCount - 5);
    // Home on an empty list leaves the selection as it was.
    HListClear(fList);
    fList->selected = 0;
    EXPECT_TRUE(HListKey(fList, kHListKeyHome, 0, 400));
    EXPECT_EQ(fList->selected, 0);
}

TEST_F(HierListViewTest, TheScrollBarMovesByRowsAndPagesWithinItsRange)
{
    ASSERT_TRUE(HListToggleItem(fList, 2));   // Paris open: nine rows
    HListUpdateScrollBar(fList);
    EXPECT_EQ(fList->scrollMax, 4);
    const int16_t h = int16_t(fList->boundsRect.right - kHListScrollBarWidth / 2);
    const Point down = {int16_t(fList->boundsRect.bottom - 3), h};
    const Point up = {int16_t(fList->boundsRect.top + 3), h};
    EXPECT_TRUE(HListClick(fList, down, 0, 10));
    EXPECT_EQ(fList->firstRow, 1);
    EXPECT_TRUE(HListClick(fList, up, 0, 20));
    EXPECT_TRUE(HListClick(fList, up, 0, 30));
    EXPECT_EQ(fList->firstRow, 0);
    HListScrollBy(fList, -100);
    EXPECT_EQ(fList->firstRow, 4);
    // The selection scrolled into view from below the page.
    ASSERT_TRUE(HListClick(fList, Row(9), 0, 40));
    HListScrollBy(fList, 100);
    EXPECT_FALSE(HListScrollToSelection(fList));
    EXPECT_EQ(fList->firstRow, fList->selected - fList->pageRows) << "the selection on the last whole row";
    // Selecting by text reveals the item.
    ASSERT_TRUE(HListToggleItem(fList, HListPositionOf(fList, HListGetItemAt(fList, 1))));
    EXPECT_TRUE(HListSelectByText(fList, Pascal("Auteuil").data(), false));
    EXPECT_EQ(Selected(), "Auteuil");
    EXPECT_FALSE(HListSelectByText(fList, Pascal("Rome").data(), false));
}

TEST_F(HierListViewTest, AnEditableListEditsAnItemInPlace)
{
    const uint32_t later = TbGetDoubleClickTime() + 1;
    for (int32_t row = 1; row <= fList->visibleCount; ++row)
        HListGetItemAt(fList, row)->enterable = 1;
    // Not editable: Alt and a click only select.
    EXPECT_TRUE(HListClick(fList, Row(3), kTbOptionKeyModifier, 10));
    EXPECT_FALSE(fList->editorOpen);
    fList->editable = 1;
    // Alt and a click: the editor opens with the text all selected; typing
    // replaces it, Return commits.
    EXPECT_TRUE(HListClick(fList, Row(4), kTbOptionKeyModifier, 10 + later));
    ASSERT_TRUE(fList->editorOpen);
    EXPECT_EQ(HListEditedText(fList), "Nantes");
    for (const char c : std::string("Rennes"))
        EXPECT_TRUE(HListKey(fList, uint8_t(c), 0, 20 + later));
    EXPECT_TRUE(HListKey(fList, 13, 0, 30 + later));
    EXPECT_FALSE(fList->editorOpen);
    EXPECT_EQ(fList->editedPosition, 4);
    EXPECT_EQ(Selected(), "Rennes");
    // Ctrl+Return opens it too; Escape cancels.
    EXPECT_TRUE(HListKey(fList, 13, kTbCommandKeyModifier, 40 + later));
    EXPECT_TRUE(HListKey(fList, 'X', 0, 50 + later));
    EXPECT_TRUE(HListKey(fList, 27, 0, 60 + later));
    EXPECT_EQ(fList->editedPosition, 0);
    EXPECT_EQ(Selected(), "Rennes");
    // A click on the selected row's text: the editor opens once the
    // double-click time is over; a click elsewhere ends the edit, kept.
    const uint32_t start = 1000 + 2 * later;
    EXPECT_TRUE(HListClick(fList, Row(4, 60), 0, start));
    EXPECT_TRUE(fList->pendingEdit);
    EXPECT_FALSE(HListIdle(fList, start + 1));
    EXPECT_TRUE(HListIdle(fList, start + later));
    ASSERT_TRUE(fList->editorOpen);
    EXPECT_TRUE(HListKey(fList, 8, 0, start + later));   // Backspace: the selected text goes
    EXPECT_TRUE(HListKey(fList, 'Z', 0, start + later));
    EXPECT_TRUE(HListClick(fList, Row(1), 0, start + 2 * later));
    EXPECT_FALSE(fList->editorOpen);
    EXPECT_EQ(fList->editedPosition, 4) << "the click committed the edit";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(HListGetItemAt(fList, 4)->text + 1),
                  HListGetItemAt(fList, 4)->text[0]),
        "Z");
    EXPECT_EQ(Selected(), "Lyon");
}

TEST_F(HierListViewTest, AFormObjectHoldsTheListUntilItLetsGo)
{
    int first = 0;
    int second = 0;
    EXPECT_TRUE(HListSetFormObject(fList, &first));
    EXPECT_FALSE(HListSetFormObject(fList, &second));
    EXPECT_EQ(HListDetachFormObject(fList, &second), &first) << "another owner only reads it";
    EXPECT_EQ(HListDetachFormObject(fList, &first), &first);
    EXPECT_TRUE(HListSetFormObject(fList, &second));
    EXPECT_EQ(HListDetachFormObject(fList, kHListAnyOwner), &second);
    EXPECT_EQ(HListDetachFormObject(fList, kHListAnyOwner), nullptr);
}

// What a row drawer was asked to draw.
struct DrawnRow {
    std::string text;
    int32_t left = 0;
    int32_t baseline = 0;
    bool highlighted = false;
};

void RecordRow(HListRecord*, HListItem* item, VPainter&, const HListRowFrame& frame, void* context)
{
    static_cast<std::vector<DrawnRow>*>(context)->push_back(
        {std::string(reinterpret_cast<const char*>(item->text + 1), item->text[0]), frame.left, frame.baseline,
            frame.highlighted});
}

TEST_F(HierListViewTest, ARowDrawerDrawsEachShownRowInPlaceOfItsText)
{
    // The page's five rows go to the drawer, each at its text's place,
    // the selected one highlighted; without the drawer none does.
    ASSERT_TRUE(HListClick(fList, Row(2, 150), 0, 100));
    std::vector<DrawnRow> rows;
    HListSetRowDrawer(fList, RecordRow, &rows);
    VComputingPainter painter;
    HListDraw(fList, painter);
    ASSERT_EQ(rows.size(), 5u);
    const char* const texts[] = {"Lyon", "Paris", "Brest", "Nantes", "Nice"};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(rows[i].text, texts[i]);
        EXPECT_EQ(rows[i].baseline, HListRowTop(fList, int32_t(i) + 1) + kLeading + kAscent);
        EXPECT_EQ(rows[i].left, rows[0].left);
        EXPECT_EQ(rows[i].highlighted, i == 1);
    }
    rows.clear();
    HListSetRowDrawer(fList, nullptr, nullptr);
    HListDraw(fList, painter);
    EXPECT_TRUE(rows.empty());
}

} // namespace hierlistview

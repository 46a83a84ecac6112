// The hierarchical list model: the registry of live lists, the visible
// table (transparent items, collapsed children, sub-lists), searches,
// sorting and removal.
#include "language/runtime/HierList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace HierListTest_local {

namespace {

using hier::HListItem;
using hier::HListRecord;

// Small trees are built by hand with Add, changed through the list functions or by direct writes
// to the items, and compared as the text Rows makes of the visible table. The visible table is a
// cache: tests that write expanded or transparent after rows have been built also set dirty, or
// Rows would show the old state. Rows count from 1, and the selection is such a row number, not an
// item. Each test gets a fresh list from SetUp; further lists are freed by the test that made
// them.
class HierListTest : public ::testing::Test {
protected:
    void SetUp() override { fList = hier::HListNewLanguageList(255); }
    void TearDown() override { hier::HListFreeLanguageList(fList); }

    // Appends to the chain that starts at *first.
    HListItem* Add(HListItem** first, const std::string& text, int32_t reference)
    {
        // One length byte and up to 255 characters, so text must not be longer than 255 bytes.
        unsigned char pascal[256];
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal + 1, text.data(), text.size());
        // Walks to the end of the chain so that the new item follows it; an empty chain leaves
        // last null. The variable is local, so fList->lastItem is not passed to the append.
        HListItem* last = *first;
        while (last != nullptr && last->next != nullptr)
            last = last->next;
        HListItem* item = hier::HListAppendItem(fList, pascal, 0, 0, 0, 0, 0, 0, first, &last);
        item->reference = reference;
        return item;
    }

    // The visible rows as "text@depth" joined by spaces.
    std::string Rows()
    {
        // Has to come before visibleCount is read, since the update rebuilds the table being
        // counted. Every row ends in a space, the last included, and an empty list gives "".
        hier::HListUpdateIfDirty(fList);
        std::string rows;
        for (int32_t i = 1; i <= fList->visibleCount; ++i) {
            const HListItem* item = hier::HListGetItemAt(fList, i);
            rows += std::string(reinterpret_cast<const char*>(item->text + 1), item->text[0]) + "@"
                + std::to_string(hier::HListItemDepth(item, fList)) + " ";
        }
        return rows;
    }

    HListRecord* fList = nullptr;
};

TEST_F(HierListTest, AnEmptyListHasNoRowsNoSelectionAndNoLastItem)
{
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(hier::HListGetSelectedItem(fList), nullptr);
    EXPECT_EQ(hier::HListLastItem(fList), nullptr);
    EXPECT_TRUE(hier::IsHListRef(fList->reference));
}

TEST_F(HierListTest, RowsFollowExpansionAndTransparentItems)
{
    HListItem* a = Add(&fList->firstItem, "a", 1);
    Add(&a->firstChild, "a1", 11);
    HListItem* a2 = Add(&a->firstChild, "a2", 12);
    Add(&a2->firstChild, "a21", 121);
    Add(&fList->firstItem, "b", 2);
    // New items start collapsed, so two rows show while the count below covers all five items.
    EXPECT_EQ(Rows(), "a@0 b@0 ");
    EXPECT_EQ(hier::HListCountAllItems(fList), 5);
    a->expanded = 1;
    // a21 needs both ancestors open: with only a expanded, a2 would show but a21 would not.
    a2->expanded = 1;
    fList->dirty = 1;
    EXPECT_EQ(Rows(), "a@0 a1@1 a2@1 a21@2 b@0 ");
    // Collapsing the parent closes every descendant: re-expanded, its
    // children show collapsed.
    hier::HListCollapseSubtree(a, fList);
    a->expanded = 1;
    fList->dirty = 1;
    EXPECT_EQ(Rows(), "a@0 a1@1 a2@1 b@0 ");
    // A transparent item adds no row; its sub-list's items take its place.
    HListRecord* sub = hier::HListNewLanguageList(255);
    unsigned char text[] = "\x01x";
    HListItem* last = nullptr;
    hier::HListAppendItem(sub, text, 0, 0, 0, 0, 0, 0, &sub->firstItem, &last);
    HListItem* carrier = Add(&fList->firstItem, "carrier", 3);
    ASSERT_TRUE(hier::HListAttachSubList(fList, carrier, sub));
    carrier->transparent = 1;
    fList->dirty = 1;
    // x stands at depth 0, the carrier's own level, not one below it.
    EXPECT_EQ(Rows(), "a@0 a1@1 a2@1 b@0 x@0 ");
    // A disposed sub-list is no child chain any more.
    hier::HListFreeLanguageList(sub);
    // Made visible again so that the carrier has a row of its own; its subList reads 0 because
    // freeing the sub-list also detached it from the carrier.
    carrier->transparent = 0;
    fList->dirty = 1;
    EXPECT_EQ(Rows(), "a@0 a1@1 a2@1 b@0 carrier@0 ");
    EXPECT_EQ(carrier->subList, 0);
}

TEST_F(HierListTest, SearchesGoInPreOrderAndZeroMeansTheLastAppended)
{
    // The parent and its child share reference 7 on purpose: the search must answer the parent,
    // which comes first in pre-order.
    HListItem* a = Add(&fList->firstItem, "a", 7);
    HListItem* child = Add(&a->firstChild, "a1", 7);
    HListItem* zero = Add(&fList->firstItem, "z", 0);
    HListItem* last = Add(&fList->firstItem, "last", 9);
    // Set by hand because Add does not maintain it, and the search for 0 below answers this item.
    // With true as the last argument, 0 is looked up as an ordinary reference and finds z instead.
    fList->lastItem = last;
    child->data = 5;
    child->kind = 3;
    EXPECT_EQ(hier::HListFindItem(fList, 7, false), a);
    EXPECT_EQ(hier::HListFindItem(fList, 0, false), last);
    EXPECT_EQ(hier::HListFindItem(fList, 0, true), zero);
    // Data and kind must both match: 5 with kind 4 finds nothing although the data fits, while
    // kHListAnyKind compares the data alone.
    EXPECT_EQ(hier::HListFindItemByRef(fList, 5, 3), child);
    EXPECT_EQ(hier::HListFindItemByRef(fList, 5, hier::kHListAnyKind), child);
    EXPECT_EQ(hier::HListFindItemByRef(fList, 5, 4), nullptr);
    EXPECT_EQ(hier::HListFindItemByKind(fList, 3), child);
}

TEST_F(HierListTest, StableSortKeepsEqualTextsInOrderAndSortsEveryLevel)
{
    HListItem* b = Add(&fList->firstItem, "b", 1);
    Add(&fList->firstItem, "a", 2);
    Add(&fList->firstItem, "b", 3);
    Add(&b->firstChild, "y", 11);
    Add(&b->firstChild, "x", 12);
    b->expanded = 1;
    hier::HListSortStable(fList, /*ascending=*/true);
    // Only the b with reference 1 has children, so the equal texts can be told apart: it takes row
    // 2, its sorted children rows 3 and 4, and the b with reference 3 row 5.
    EXPECT_EQ(Rows(), "a@0 b@0 x@1 y@1 b@0 ");
    EXPECT_EQ(hier::HListGetItemAt(fList, 2)->reference, 1);
    EXPECT_EQ(hier::HListGetItemAt(fList, 5)->reference, 3);
    hier::HListSortStable(fList, /*ascending=*/false);
    // Descending order is not the ascending result reversed: the b with children still precedes
    // its equal. The sort also moves lastItem to the new end, a.
    EXPECT_EQ(Rows(), "b@0 y@1 x@1 b@0 a@0 ");
    EXPECT_EQ(fList->lastItem->reference, 2);
}

TEST_F(HierListTest, DeletingTheSelectedRowKeepsTheSelectionInsideTheRows)
{
    Add(&fList->firstItem, "a", 1);
    HListItem* b = Add(&fList->firstItem, "b", 2);
    Add(&b->firstChild, "b1", 21);
    // Called for its update alone, so that b has a row number when it is selected.
    Rows();
    ASSERT_TRUE(hier::HListSelectItem(fList, b, 1, hier::HListNoScrollAnchor()));
    EXPECT_EQ(fList->selected, 2);
    // b1 has a row although the test never wrote expanded: the select call opened b.
    EXPECT_EQ(Rows(), "a@0 b@0 b1@1 ");
    // Row 3 is b1, the last row. Deleting it leaves two rows, so the selection drops to 2, which
    // is b; deleting b then leaves row 1.
    fList->selected = 3;
    hier::HListDeleteSelected(fList);
    EXPECT_EQ(Rows(), "a@0 b@0 ");
    EXPECT_EQ(fList->selected, 2);
    hier::HListDeleteSelected(fList);
    EXPECT_EQ(Rows(), "a@0 ");
    EXPECT_EQ(fList->selected, 1);
    EXPECT_EQ(fList->lastItem->reference, 1);
}

TEST_F(HierListTest, AViewKeepsItsOwnExpandedStateAndColour)
{
    HListItem* a = Add(&fList->firstItem, "a", 1);
    HListRecord* view = hier::HListNewLanguageList(255);
    // The view holds no items itself. It is passed along with an item of fList, and with this flag
    // set it keeps a separate state for that item.
    view->keepsItemStates = true;
    // The first write goes to the item and gives the view its entry; later
    // ones change the view's entry alone.
    hier::HListSetExpanded(a, view, 1);
    hier::HListSetExpanded(a, view, 0);
    // The view already has its entry, so the colour stays there and a, read through fList, still
    // answers -1, as a null item does.
    hier::HListSetItemColour(a, view, 0xFF0000);
    EXPECT_EQ(hier::HListIsExpanded(a, view), 0);
    EXPECT_EQ(hier::HListIsExpanded(a, fList), 1);
    EXPECT_EQ(hier::HListGetItemColour(a, view), 0xFF0000);
    EXPECT_EQ(hier::HListGetItemColour(a, fList), -1);
    EXPECT_EQ(hier::HListGetItemColour(nullptr, fList), -1);
    hier::HListFreeLanguageList(view);
}

} // namespace

} // namespace HierListTest_local

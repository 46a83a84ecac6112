// Structure lists: field and table lists built from the structure with the
// builders' flags, and the item operations (ranks, moves, deletions,
// neighbours, rows) on hierarchical lists.
#include "structure/StructureLists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "StructureTestSupport.h"
#include "structure/OpenStructure.h"
#include "platform/toolbox/TbResources.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VTableDef.h"

namespace {

// Follows only the next links, so sub-lists are left out.
std::vector<std::string> Texts(const HListItem* chain)
{
    std::vector<std::string> out;
    for (; chain != nullptr; chain = chain->next)
        out.push_back(chain->text);
    return out;
}

// Null entries are rows whose item was deleted without a rebuild.
std::vector<std::string> VisibleTexts(const HListRecord& list)
{
    std::vector<std::string> out;
    for (const HListItem* item : list.visible)
        out.push_back(item != nullptr ? item->text : "<deleted>");
    return out;
}

// A flat list of the given items, all visible.
void Fill(HListRecord* list, const std::vector<std::string>& texts)
{
    // Without a parent the item goes to the top level. It gets a row only when the visible array
    // is built afterwards.
    for (const std::string& text : texts)
        ASSERT_NE(HListAppendItem(list, nullptr, text, 0, nullptr, 0), nullptr);
    HListBuildVisible(list);
}

// The lists' brackets come from the program's strings.
class StructureListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the program's file is opened, because opening a resource file makes it the
        // current one.
        fSavedResFile = TbCurResFile();
        fProgram = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fProgram, -1);
    }
    // The structure; patch may change the resources before they are read.
    void Load(const StructureDescription& description, void (*patch)(MemoryStructureSource&) = nullptr)
    {
        std::vector<StructureResource> resources;
        std::string error;
        ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
        fSource = std::make_unique<MemoryStructureSource>(resources);
        // The patch has to come before the load, which reads the resources.
        if (patch != nullptr)
            patch(*fSource);
        ASSERT_EQ(VStructure::Load(*fSource, &fStructure), 0);
        SetOpenStructure(fStructure.get());
    }
    void TearDown() override
    {
        // The open structure is a bare pointer to what the fixture owns, so it is withdrawn before
        // fStructure is destroyed.
        SetOpenStructure(nullptr);
        // Tests install delegates and leave them in place; without this the next test would still
        // get their answers.
        ResetStructureListDelegate();
        TbCloseResFile(fProgram);
        if (fSavedResFile != -1)
            TbUseResFile(fSavedResFile);
    }

    int16_t fSavedResFile = -1;
    int16_t fProgram = -1;
    std::unique_ptr<MemoryStructureSource> fSource;
    std::unique_ptr<VStructure> fStructure;
};

} // namespace

TEST_F(StructureListsTest, FieldListsFollowTheFlags)
{
    StructureDescription description;
    TableDescription media;
    media.name = "Media";
    media.fields = {Field("Title", kFieldAlpha), Field("Cover", kFieldPicture), Field("Data", kFieldBlob),
        Field("Notes", kFieldText), Field("Hidden", kFieldInteger)};
    media.fields[4].invisible = true;
    FieldDescription parts = Field("Parts", kFieldSubtable);
    parts.subtableFields = {Field("Part", kFieldAlpha)};
    media.fields.push_back(parts);
    TableDescription images;
    images.name = "Images";
    images.fields = {Field("Picture", kFieldPicture), Field("Raw", kFieldBlob)};
    description.tables = {media, images};
    // The subtable field (the sixth) is marked invisible by its own byte.
    Load(description, [](MemoryStructureSource& source) {
        // Entries count from 0, so the sixth field starts five entries after the header.
        source.At(kTableDefinitionType, 1)[size_t(kTableDefHeaderSize + 5 * kFieldEntrySize + kFieldRelationDepth)] = 1;
    });

    struct Case {
        const char* what;
        int16_t table;
        int32_t flags;
        std::vector<std::string> expected;
    };
    // Sorting compares the text with its bracket, which puts [Parts] last; as plain Parts it would
    // stand between Notes and Title. Invisible fields are listed unless kListShowTitles is set,
    // which drops both Hidden and [Parts]. No delegate supplies titles here, so that case still
    // shows the names.
    const Case cases[] = {
        {"every field", 1, 0, {"Title", "Cover", "Data", "Notes", "Hidden", "[Parts]"}},
        {"sorted", 1, kListSortByText, {"Cover", "Data", "Hidden", "Notes", "Title", "[Parts]"}},
        {"no pictures or BLOBs", 1, kListNoPictures | kListNoBlobs, {"Title", "Notes", "Hidden", "[Parts]"}},
        {"no texts or subtables", 1, kListNoTexts | kListNoSubtables, {"Title", "Cover", "Data", "Hidden"}},
        {"invisible fields hidden", 1, kListShowTitles, {"Title", "Cover", "Data", "Notes"}},
        {"only a picture and a BLOB", 2, kListNoPictures | kListNoBlobs, {}},
    };
    for (const Case& c : cases) {
        // With no list passed, the chain belongs to the caller, who must dispose of it.
        HListItem* chain = BuildFieldList(fStructure->TableDef(c.table), c.flags, nullptr);
        EXPECT_EQ(Texts(chain), c.expected) << c.what;
        HListDisposeItems(&chain);
    }

    // The subtable's own fields are its item's sub-list; kinds and styles.
    HListRecord list;
    // With a list passed, the items become its top level and its rows are built too. Part has a
    // place in the sub-list but no row, since its parent is not expanded: six rows for six fields.
    HListItem* first = BuildFieldList(fStructure->TableDef(1), 0, &list);
    ASSERT_EQ(first, list.first);
    const HListItem* parts_item = list.last;
    EXPECT_EQ(Texts(parts_item->subList), std::vector<std::string>{"Part"});
    EXPECT_EQ(parts_item->style, kItemStyleSubtable);
    EXPECT_EQ(parts_item->kind, kFieldItemKindBase + kFieldSubtable);
    EXPECT_EQ(first->kind, kFieldItemKindBase + kFieldAlpha);
    // The reference of a field item is its field number, counted from 1.
    EXPECT_EQ(first->reference, 1);
    EXPECT_EQ(list.visible.size(), 6u);
}

TEST_F(StructureListsTest, TitlesReplaceNamesUnderTheTitleFlag)
{
    Load(SampleStructure());
    class FieldTitles final : public NullStructureListDelegate {
    public:
        // Only table 1 has titles; -1 tells the builder that there are none for the table.
        int16_t FieldTitleCount(int16_t table) override { return table == 1 ? 2 : -1; }
        bool FieldTitleAt(int16_t, int16_t index, unsigned char* title, int16_t* field) override
        {
            // Title indexes start at 1. Years belongs to field 2 and Full name to field 1, so the
            // delegate's order differs from both the field order and the sorted one.
            const char* texts[] = {"Years", "Full name"};
            title[0] = uint8_t(std::strlen(texts[index - 1]));
            std::memcpy(title + 1, texts[index - 1], title[0]);
            *field = index == 1 ? 2 : 1;
            return true;
        }
    };
    // Static, because the delegate stays installed until TearDown, after the locals of the test
    // are gone.
    static FieldTitles titles;
    SetStructureListDelegate(titles);
    HListItem* chain = BuildFieldList(fStructure->TableDef(1), kListShowTitles | kListSortByText, nullptr);
    EXPECT_EQ(Texts(chain), (std::vector<std::string>{"Full name", "Years"}))
        << "sorted while the first title list holds no table entries";
    HListDisposeItems(&chain);
}

TEST_F(StructureListsTest, TableListsHoldEachTableWithItsFields)
{
    Load(SampleStructure());
    HListRecord list;
    // A null table asks for the tables of the whole structure, and the answer is how many were
    // listed. Each one carries its fields as a sub-list.
    EXPECT_EQ(BuildStructureList(nullptr, kListOfTables, 0, &list), 3);
    EXPECT_EQ(Texts(list.first), (std::vector<std::string>{"[Regions]", "[Cities]", "[Customers]"}));
    EXPECT_EQ(list.first->kind, kTableItemKind);
    EXPECT_EQ(Texts(list.first->subList), (std::vector<std::string>{"Id", "Capital"}));

    HListRecord sorted;
    class HidesTableTwo final : public NullStructureListDelegate {
    public:
        // Table 2 is Cities. A hidden table is missing from the list and from the count, which
        // drops from 3 to 2.
        bool IsDesignObjectShown(uint32_t, int16_t table) override { return table != 2; }
    };
    static HidesTableTwo hides;
    SetStructureListDelegate(hides);
    EXPECT_EQ(BuildStructureList(nullptr, kListOfTables, kListSortByText, &sorted), 2);
    EXPECT_EQ(Texts(sorted.first), (std::vector<std::string>{"[Customers]", "[Regions]"}));
    // Sorted fields would read Capital, Id.
    EXPECT_EQ(Texts(sorted.last->subList), (std::vector<std::string>{"Id", "Capital"}))
        << "fields keep their order: the sort flag is not passed on";

    HListRecord fields;
    EXPECT_EQ(BuildStructureList(fStructure->TableDef(2), kListOfFields, 0, &fields), 3);
    HListRecord nothing;
    // Kind 7 builds nothing, yet the answer is 4 and not 0, so only the list itself shows that it
    // stayed empty.
    EXPECT_EQ(BuildStructureList(fStructure->TableDef(2), 7, 0, &nothing), 4);
    EXPECT_EQ(nothing.first, nullptr);
}

TEST(StructureListItemsTest, RanksFollowTheOrderOfToggling)
{
    HListRecord list;
    Fill(&list, {"a", "b", "c"});
    for (int16_t i = 1; i <= 3; ++i) {
        // current counts rows from 1, while the visible array is indexed from 0.
        list.current = i;
        EXPECT_EQ(ToggleCurrentRank(&list), i);
    }
    list.current = 1;
    // Switching a off returns the number still selected and closes the gap it leaves: b goes from
    // rank 2 to 1 and c from 3 to 2.
    EXPECT_EQ(ToggleCurrentRank(&list), 2);
    EXPECT_EQ(list.visible[0]->rank, 0);
    EXPECT_EQ(list.visible[1]->rank, 1);
    EXPECT_EQ(list.visible[2]->rank, 2);
    EXPECT_EQ(CountSelectedItems(&list), 2);
    // While orderChanged is set, the ranks stay stored but count as no selection, and clearing
    // leaves them alone. They count again once the flag is off.
    list.orderChanged = true;
    EXPECT_EQ(CountSelectedItems(&list), 0);
    ClearSelectionRanks(&list);
    EXPECT_EQ(list.visible[1]->rank, 1) << "nothing changes while the order changed";
    list.orderChanged = false;
    ClearSelectionRanks(&list);
    EXPECT_EQ(CountSelectedItems(&list), 0);
}

TEST(StructureListItemsTest, MovesKeepTheListWhole)
{
    struct Case {
        const char* what;
        int16_t from;
        int16_t to;
        std::vector<std::string> expected;
        int16_t current;
    };
    // The target is a row number from before the move, and the item lands in front of that row.
    // Moving 4 to 3 puts d before c and gives a, b, d, c. A target past the count means the end.
    // Moving 2 to 3 leaves b where it was, but still counts as a move and sets orderChanged. The
    // current row follows the moved item.
    const Case cases[] = {
        {"last item to the end", 4, kMoveToEnd, {"a", "b", "c", "d"}, 4},
        {"first item to the end", 1, kMoveToEnd, {"b", "c", "d", "a"}, 4},
        {"beyond the count", 2, 9, {"a", "c", "d", "b"}, 4},
        {"in front of the third", 4, 3, {"a", "b", "d", "c"}, 3},
        {"in front of the first", 3, 1, {"c", "a", "b", "d"}, 1},
        {"already just before its target", 2, 3, {"a", "b", "c", "d"}, 2},
    };
    for (const Case& c : cases) {
        HListRecord list;
        Fill(&list, {"a", "b", "c", "d"});
        // Starts as true so that the check below proves MoveItem wrote false.
        bool removed = true;
        HListItem* moved = MoveItem(&list, c.from, c.to, &removed);
        ASSERT_NE(moved, nullptr) << c.what;
        EXPECT_FALSE(removed) << c.what;
        EXPECT_TRUE(list.orderChanged) << c.what;
        EXPECT_EQ(Texts(list.first), c.expected) << c.what;
        EXPECT_EQ(list.last->text, c.expected.back()) << c.what;
        EXPECT_EQ(list.current, c.current) << c.what;
    }

    HListRecord list;
    Fill(&list, {"a", "b"});
    // A refused move returns null and leaves orderChanged alone. The last argument may be null
    // when the caller does not need it.
    EXPECT_EQ(MoveItem(&list, 1, 1, nullptr), nullptr) << "onto itself";
    EXPECT_EQ(MoveItem(&list, 5, 1, nullptr), nullptr) << "from outside";
    EXPECT_FALSE(list.orderChanged);
    bool removed = false;
    // Detaching unlinks the item without freeing it, so the caller owns it from here on. The list
    // closes up, and its last item is a again.
    HListItem* detached = MoveItem(&list, 2, kMoveDetachOnly, &removed);
    ASSERT_NE(detached, nullptr);
    EXPECT_TRUE(removed);
    EXPECT_EQ(VisibleTexts(list), std::vector<std::string>{"a"});
    EXPECT_EQ(list.last, list.first);
    HListDisposeItems(&detached);
}

TEST(StructureListItemsTest, ItemsMoveAndDeleteInsideSubLists)
{
    HListRecord list;
    Fill(&list, {"t1", "t2"});
    HListItem* t1 = list.first;
    HListAppendItem(&list, t1, "f1", 1, nullptr, 0);
    HListAppendItem(&list, t1, "f2", 2, nullptr, 0);
    // Children have rows only under an expanded parent, so this must be set before the rows are
    // built.
    t1->expanded = true;
    HListBuildVisible(&list);
    EXPECT_EQ(VisibleTexts(list), (std::vector<std::string>{"t1", "f1", "f2", "t2"}));

    HListItem* parent = nullptr;
    HListItem* f2 = list.visible[2];
    // The result is the sibling before the item, f1 for f2, and the parent comes through the
    // pointer.
    EXPECT_EQ(FindItemAndParent(&list, f2, &parent), list.visible[1]);
    EXPECT_EQ(parent, t1);
    // A dummy value that is never followed. f1 is the first of its chain, so previous must be set
    // to null, and only the true result tells this apart from an item that was not found.
    HListItem* previous = reinterpret_cast<HListItem*>(1);
    EXPECT_TRUE(FindPreviousItem(list.first, list.visible[1], &previous));
    EXPECT_EQ(previous, nullptr);
    // The top level is 0.
    EXPECT_EQ(HListItemLevel(&list, f2), 1);

    // t2 in front of f1: the first child of t1.
    ASSERT_NE(MoveItem(&list, 4, 2, nullptr), nullptr);
    EXPECT_EQ(VisibleTexts(list), (std::vector<std::string>{"t1", "t2", "f1", "f2"}));
    // t2 left the top level for the sub-list, so t1 is now both first and last.
    EXPECT_EQ(list.last, t1);
    // A parent cannot go in front of its own child.
    EXPECT_EQ(MoveItem(&list, 1, 3, nullptr), nullptr);

    // Deleting without a rebuild keeps the indexes, the entries null.
    DeleteItem(&list, 2, /*rebuild=*/false);
    EXPECT_EQ(VisibleTexts(list), (std::vector<std::string>{"t1", "<deleted>", "f1", "f2"}));
    list.current = 4;
    // Deleting t1 takes its sub-list along, which empties the list and sets the current row back
    // to 0.
    DeleteItem(&list, 1, /*rebuild=*/true);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_TRUE(list.visible.empty());
    EXPECT_EQ(list.current, 0);
    // On an empty list the row does not exist, and the call does nothing.
    DeleteItem(&list, 1, true);
}

TEST(StructureListItemsTest, RowsUnderAPosition)
{
    HListRecord list;
    Fill(&list, {"a", "b", "c"});
    list.first->expanded = true;
    HListAppendItem(&list, list.first, "a1", 0, nullptr, 0);
    HListBuildVisible(&list);
    // The order is top, left, bottom, right. One row is scrolled off, so row 2, a1, starts at the
    // top edge, 100.
    list.bounds = {100, 10, 300, 200};
    list.rowHeight = 20;
    list.firstVisibleRow = 1;
    list.indentByLevel = true;
    list.baseIndent = 4;
    struct Case {
        int16_t position;
        int16_t row;
        Rect rect;
    };
    // Position 139 is 39 below the top; 39 / 20 = 1 full row, so it falls in the second shown row,
    // row 3, from 120 to 140. The left edge is 10 + 4 for the base indent, plus 10 for a1, one
    // level down. Below the last row the answer is -1, and the rectangle is the rest of the list,
    // from 160 to 300, without an indent.
    const Case cases[] = {
        {100, 2, {100, 24, 120, 200}},
        {139, 3, {120, 14, 140, 200}},
        {150, 4, {140, 14, 160, 200}},
        {170, -1, {160, 10, 300, 200}},
    };
    for (const Case& c : cases) {
        Rect rect = {};
        EXPECT_EQ(RowAtPosition(&list, c.position, &rect), c.row) << c.position;
        EXPECT_EQ(rect.top, c.rect.top) << c.position;
        EXPECT_EQ(rect.left, c.rect.left) << c.position;
        EXPECT_EQ(rect.bottom, c.rect.bottom) << c.position;
        EXPECT_EQ(rect.right, c.rect.right) << c.position;
    }

    list.selectionFlags = 3;
    list.styleBytes[1] = 9;
    list.current = 2;
    // Items, their expansion, the row height, the flags and the style bytes survive; the current
    // row and the scroll position go back to 0.
    ReinitListKeepingItems(&list);
    EXPECT_EQ(VisibleTexts(list), (std::vector<std::string>{"a", "a1", "b", "c"}));
    EXPECT_EQ(list.rowHeight, 20);
    EXPECT_EQ(list.selectionFlags, 3);
    EXPECT_EQ(list.styleBytes[1], 9);
    EXPECT_EQ(list.current, 0);
    EXPECT_EQ(list.firstVisibleRow, 0);
}

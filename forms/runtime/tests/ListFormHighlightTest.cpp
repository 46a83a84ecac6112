// A list form over the customers a real kqserver serves: which rows it
// shows highlighted in each of its three modes, that a drawing pass asks
// the table's highlight set once for each row in view however many of the
// row's objects show only on highlighted rows, that the row typed into is
// not drawn inverted, and that a row whose record cannot be read leaves no
// record current while a row read shows its record with no field marked
// changed.
#include "forms/runtime/ListFormContext.h"

#include "forms/runtime/VFormObject.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "db/tests/DbServerTestSupport.h"

#include "protocol/RecordBuffer.h"

#include "framework/graphics/VOffscreenPainter.h"

#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace formtest;

namespace {


// Rows of 20 pixels under a header of 20, in an area of 400 x 110: the
// rows area shows 4 rows whole and a fifth cut by its bottom. Three fields
// of the row template show only on highlighted rows, one on the others.
std::unique_ptr<VFormListContext> MakeCustomerList()
{
    FormBuilder form(1);
    form.Add(1, FormObjectKind::kStaticText, Rect{2, 10, 18, 90}, "Title");
    for (int16_t i = 0; i < 3; ++i)
        form.Add(1, FormObjectKind::kField, Rect{22, int16_t(10 + 60 * i), 38, int16_t(60 + 60 * i)}, "Marked")
            ->rowVisibility = kRowVisibilityMarked;
    form.Add(1, FormObjectKind::kField, Rect{22, 200, 38, 260}, "Plain")->rowVisibility = kRowVisibilityUnmarked;
    auto list = std::make_unique<VFormListContext>(kCustomers);
    if (!list->TakeFormRecord(form.Release(), 101))
        return nullptr;
    list->SetListLines(20, 40);
    list->SetAreaOrigin(0, 0);
    list->SetAreaWidth(400);
    list->SetAreaHeight(110);
    return list;
}

std::vector<int32_t> MarkedRows(const VFormListContext& list, int32_t rows)
{
    std::vector<int32_t> marked;
    for (int32_t row = 0; row < rows; ++row)
        if (list.IsRowMarked(row))
            marked.push_back(row);
    return marked;
}

class ListFormHighlightTest : public DbServerTest {
protected:
    // The list over every customer, the row current (its record alone
    // highlighted), then the records of the other rows added to the
    // highlight set; null when any step failed.
    static std::unique_ptr<VFormListContext> HighlightedList(int32_t current, const std::vector<int32_t>& others)
    {
        (void)SelectAllRecords(kCustomers);   // the size below tells
        std::unique_ptr<VFormListContext> list = MakeCustomerList();
        if (GetTableState(kCustomers)->selectionSize != kCustomerCount || list == nullptr) {
            ADD_FAILURE() << "no list of every customer";
            return nullptr;
        }
        list->SelectRow(current);
        for (int32_t row : others)
            if (GetTableState(kCustomers)->userSet->Add(GetSelectedRecordNumber(row, kCustomers)) != 0) {
                ADD_FAILURE() << "row " << row << " not highlighted";
                return nullptr;
            }
        return list;
    }
};

TEST_P(ListFormHighlightTest, EachModeHighlightsItsOwnRows)
{
    const std::unique_ptr<VFormListContext> list = HighlightedList(5, {2, 4});
    ASSERT_NE(list, nullptr);
    struct Case {
        int32_t mode;
        std::vector<int32_t> marked;
    } const cases[] = {
        {VFormListContext::kHighlightEditedRow, {}},   // no row is typed into
        {VFormListContext::kHighlightCurrentRow, {5}},
        {VFormListContext::kHighlightSet, {2, 4, 5}},
        {7, {}},   // a mode the list does not know highlights nothing
    };
    for (const Case& c : cases) {
        list->SetHighlightMode(c.mode);
        EXPECT_EQ(MarkedRows(*list, 10), c.marked) << "mode " << c.mode;
    }
}

TEST_P(ListFormHighlightTest, ADrawingPassAsksTheHighlightSetOnceForEachRowInView)
{
    const std::unique_ptr<VFormListContext> list = HighlightedList(1, {3});
    ASSERT_NE(list, nullptr);
    const int32_t inView = list->PageRows() + 1;
    ASSERT_EQ(inView, 5);
    VOffscreenPainter painter(400, 110, 32);
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const int32_t before = list->HighlightQueries();
        list->DrawAreaContent(painter, Rect{0, 0, 110, 400});
        EXPECT_EQ(list->HighlightQueries() - before, inView);
    }
    // Outside a pass the set answers for itself.
    const int32_t before = list->HighlightQueries();
    EXPECT_TRUE(list->IsRowMarked(3));
    EXPECT_FALSE(list->IsRowMarked(2));
    EXPECT_EQ(list->HighlightQueries() - before, 2);
}

// Rows drawn inverted for their highlight (the list's first highlight
// style): the row typed into is not, its cell showing the text as typed.
TEST_P(ListFormHighlightTest, TheRowTypedIntoIsNotInverted)
{
    const std::unique_ptr<VFormListContext> list = HighlightedList(1, {3});
    ASSERT_NE(list, nullptr);
    list->SetEnterableInList(true);
    FormObject* cell = nullptr;
    for (FormObject* o = list->CurrentChain(); o != nullptr && cell == nullptr; o = o->next)
        if (NameOf(o) == "Plain")
            cell = o;
    ASSERT_NE(cell, nullptr);
    // Row 1 typed into (which makes it the highlighted row alone), then
    // row 3 highlighted with it; rows 0 and 2 are not.
    ASSERT_TRUE(list->EditCell(1, cell));
    ASSERT_EQ(GetTableState(kCustomers)->userSet->Add(GetSelectedRecordNumber(3, kCustomers)), 0);
    ASSERT_TRUE(list->IsRowMarked(1));
    ASSERT_TRUE(list->IsRowMarked(3));
    VOffscreenPainter painter(400, 110, 32);
    ASSERT_TRUE(painter.HasBitmap());
    list->DrawAreaContent(painter, Rect{0, 0, 110, 400});
    const uint32_t* pixels = NativeBitmapPixels(painter.GetBitmap());
    const int32_t width = NativeBitmapWidth(painter.GetBitmap());
    // A point of each row where no object lies: the rows start at 20 and
    // are 20 high.
    const auto at = [&](int32_t row) { return pixels[size_t((20 + row * 20 + 10) * width + 350)]; };
    EXPECT_NE(at(3), at(2)) << "a highlighted row shows inverted";
    EXPECT_EQ(at(1), at(0)) << "the row typed into does not";
    (void)list->EndListRowEditing(/*validate=*/false);   // nothing was typed
}

TEST_P(ListFormHighlightTest, ARowShowsItsRecordAsReadOrNoneWhenItCannotBeRead)
{
    (void)SelectAllRecords(kCustomers);   // the size below tells
    ASSERT_EQ(GetTableState(kCustomers)->selectionSize, kCustomerCount);
    TableState* state = GetTableState(kCustomers);
    // A record changed in memory, then shown in a row: read anew, no field
    // counts as changed.
    ASSERT_TRUE(MakeRecordCurrent(GetSelectedRecordNumber(3, kCustomers), kCustomers, false));
    state->record->changedFields[0] |= uint8_t(1u << kCustomerAge);
    UnloadCurrentRecord(kCustomers);
    ASSERT_TRUE(LoadRowRecord(kCustomers, 3));
    state = GetTableState(kCustomers);
    ASSERT_NE(state->record, nullptr);
    EXPECT_EQ(state->recordNumber, GetSelectedRecordNumber(3, kCustomers));
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C03");
    for (size_t i = 1; i < sizeof state->record->changedFields; ++i)
        EXPECT_EQ(state->record->changedFields[i], 0) << "byte " << i;
    EXPECT_EQ(state->record->changedFields[0] & 0xFE, 0);
    // The server refuses the next row's record: the row shows none, not
    // the record read before it.
    Script(kReqLoadRecord, ScriptedReply{-1, false, {}});
    EXPECT_FALSE(LoadRowRecord(kCustomers, 4));
    state = GetTableState(kCustomers);
    EXPECT_EQ(state->loaded, 0);
    EXPECT_NE(state->recordNumber, GetSelectedRecordNumber(3, kCustomers));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ListFormHighlightTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace

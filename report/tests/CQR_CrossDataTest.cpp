// The cross table's data: rows and cross columns in the order their values
// first appear, every cell and column total, a record without data still
// making its row and column, cells out of range as reset totals, and the
// cross columns sorted either way.
#include "report/CQR_CrossData.h"

#include "report/ReportText.h"

#include "framework/core/VReal.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<VValueSingle> Text(const char* text)
{
    return std::unique_ptr<VValueSingle>(NewTextValue(text));
}

std::string TextOf(const VValueSingle& value)
{
    return ValueMacText(value, std::string());
}

} // namespace

TEST(CQR_CrossDataTest, CellsAndTotals)
{
    CQR_CrossData cross;
    struct Record {
        const char* city;
        const char* customer;
        double total;
    };
    const Record records[] = {{"Oslo", "Baker", 10}, {"Bergen", "Acme", 5}, {"Oslo", "Acme", 7}, {"Oslo", "Baker", 1}};
    for (const Record& r : records) {
        const VReal total(r.total);
        cross.AddValues(Text(r.city).get(), Text(r.customer).get(), &total);
    }
    // A record without data makes its row and column; one without a top
    // or left value nothing.
    cross.AddValues(Text("Molde").get(), Text("Cedar").get(), nullptr);
    cross.AddValues(nullptr, Text("Dune").get(), nullptr);
    ASSERT_EQ(cross.ColumnCount(), 3);
    ASSERT_EQ(cross.RowCount(), 3);
    EXPECT_EQ(TextOf(*cross.Column(0).key), "Oslo");
    EXPECT_EQ(TextOf(*cross.Column(1).key), "Bergen");
    EXPECT_EQ(TextOf(cross.RowValue(0)), "Baker");
    EXPECT_EQ(TextOf(cross.RowValue(2)), "Cedar");
    EXPECT_EQ(cross.GetCell(0, 0).sum, 11);
    EXPECT_EQ(cross.GetCell(0, 0).count, 2);
    EXPECT_EQ(cross.GetCell(1, 0).sum, 7);
    EXPECT_EQ(cross.GetCell(1, 1).sum, 5);
    EXPECT_EQ(cross.GetCell(0, 1).count, 0);
    EXPECT_EQ(cross.GetCell(2, 2).count, 0);
    EXPECT_EQ(cross.GetColumnTotal(0).sum, 18);
    EXPECT_EQ(cross.GetColumnTotal(0).count, 3);
    EXPECT_EQ(cross.GetCell(5, 0).count, 0);
    EXPECT_EQ(cross.GetCell(0, -1).count, 0);
    EXPECT_EQ(cross.GetColumnTotal(3).count, 0);
    // A text that is no number is counted, not summed.
    cross.AddValues(Text("Oslo").get(), Text("Baker").get(), Text("n/a").get());
    EXPECT_EQ(cross.GetCell(0, 0).count, 3);
    EXPECT_EQ(cross.GetCell(0, 0).sum, 11);
}

TEST(CQR_CrossDataTest, ColumnsSortedByKey)
{
    for (int16_t order : {1, -1, 0}) {
        CQR_CrossData cross;
        cross.columnSortOrder = order;
        for (const char* city : {"Oslo", "Bergen", "Molde"})
            cross.AddValues(Text(city).get(), Text("Acme").get(), nullptr);
        cross.SortColumns();
        std::string keys;
        for (int32_t k = 0; k < cross.ColumnCount(); ++k)
            keys += TextOf(*cross.Column(k).key) + " ";
        EXPECT_EQ(keys, order > 0 ? "Bergen Molde Oslo " : order < 0 ? "Oslo Molde Bergen " : "Oslo Bergen Molde ")
            << order;
        EXPECT_EQ(cross.Column(0).cells.size(), 1u);
    }
}

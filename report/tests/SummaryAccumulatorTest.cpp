// The summary values: the accumulator's rules, the operator values, and
// every group's totals against SQLite's GROUP BY over the same rows.
#include "report/SummaryAccumulator.h"

#include "report/CGenValueArray.h"
#include "report/ReportText.h"

#include "framework/core/VReal.h"
#include "framework/core/VValue.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string TextOf(const CGenValueArray& values, int32_t i)
{
    const VValueSingle* value = values.ValueAt(i);
    return value != nullptr ? ValueMacText(*value, std::string()) : std::string("<none>");
}

TEST(SummaryAccumulatorTest, ResetHoldsTheMarkers)
{
    SummaryAccumulator a;
    // Without a value added first, the checks below could pass on the constructor's state alone,
    // even if Reset did nothing.
    a.Add(3);
    a.Reset();
    uint64_t bits;
    std::memcpy(&bits, &a.minimum, 8);
    EXPECT_EQ(bits, 0x7FEC7B1F3CAC7433u);
    // This marker is a NaN (exponent bits all set, mantissa not zero), which compares unequal even
    // to itself. Only its bits can be checked.
    std::memcpy(&bits, &a.maximum, 8);
    EXPECT_EQ(bits, (uint64_t(0x7FF8FFFFu) << 32) | 20u);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.sum, 0);
}

TEST(SummaryAccumulatorTest, ANonNumberIsCountedButNotSummed)
{
    SummaryAccumulator a;
    a.Add(2);
    // The non-number still weighs on the average: the sum 2 + 4 = 6 is divided by the count 3,
    // giving 2 and not 3. The bounds and the squares (4 + 16 = 20) pass over it.
    a.Add(UndefinedReal());
    a.Add(4);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.sum, 6);
    EXPECT_EQ(a.Average(), 2);
    EXPECT_EQ(a.minimum, 2);
    EXPECT_EQ(a.maximum, 4);
    EXPECT_EQ(a.sumOfSquares, 20);
}

// The bounds of values added one by one: a non-number first leaves the
// first number both bounds; of two equal numbers (0 and -0) the later one
// is the bound.
TEST(SummaryAccumulatorTest, TheBoundsComeFromTheNumbersInTheirOrder)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        double minimum;
        double maximum;
    };
    const Case cases[] = {
        {"a non-number first", {UndefinedReal(), 4, -1}, -1, 4},
        {"zero, then minus zero", {0.0, -0.0}, -0.0, -0.0},
        {"minus zero, then zero", {-0.0, 0.0}, 0.0, 0.0},
        {"falling", {3, 2, 1}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryAccumulator a;
        for (double v : c.values)
            a.Add(v);
        EXPECT_EQ(a.count, int32_t(c.values.size()));
        // The bytes are compared because 0.0 == -0.0 is true: EXPECT_EQ would accept either zero
        // and miss which one became the bound.
        EXPECT_EQ(std::memcmp(&a.minimum, &c.minimum, 8), 0) << a.minimum;
        EXPECT_EQ(std::memcmp(&a.maximum, &c.maximum, 8), 0) << a.maximum;
    }
}

TEST(SummaryAccumulatorTest, OperatorValuesFollowTheirRules)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        uint8_t bits;
        int16_t type;
        std::vector<std::string> expected;
    };
    // For 1, 2, 3 the sum is 6, the average 2 and the deviation sqrt((14 - 3 * 4) / 2) = 1. A
    // single value leaves no n - 1 to divide by, so the deviation is left out although its bit is
    // set. The times 1 and 2 average 1.5, cut to one second.
    const Case cases[] = {
        {"no values: only the count", {}, 63, 1, {"0"}},
        {"one value: no deviation", {5}, kSummaryDeviation | kSummarySum, 1, {"5"}},
        {"every operator in order", {1, 2, 3}, 63, 1, {"6", "2", "1", "3", "3", "1"}},
        {"times truncate", {1, 2}, kSummaryAverage, kSummaryTimeType, {"00:00:01"}},
        {"nothing asked", {1}, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryAccumulator a;
        for (double v : c.values)
            a.Add(v);
        // The array belongs to the caller, who deletes it at the end of the pass.
        CGenValueArray* values = MakeOperatorValues(a, c.bits, c.type);
        ASSERT_EQ(values->CountValues(), int32_t(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(TextOf(*values, int32_t(i)), c.expected[i]) << i;
        delete values;
    }
}

TEST(SummaryAccumulatorTest, MergeIntoAnEmptyOneCopiesItWhole)
{
    SummaryAccumulator other;
    other.Add(-7);
    other.Add(9);
    SummaryAccumulator empty;
    // The empty side's bounds are still markers, not numbers, so the other's bounds have to
    // replace them.
    empty.Merge(other);
    EXPECT_EQ(empty.count, 2);
    EXPECT_EQ(empty.minimum, -7);
    EXPECT_EQ(empty.maximum, 9);
    SummaryAccumulator more;
    more.Add(20);
    // Both sides hold numbers here: the sum is 20 - 7 + 9 = 22, the minimum falls to -7 and the
    // maximum stays 20.
    more.Merge(other);
    EXPECT_EQ(more.count, 3);
    EXPECT_EQ(more.sum, 22);
    EXPECT_EQ(more.minimum, -7);
    EXPECT_EQ(more.maximum, 20);
}

// Rows of (group, amount) with a fixed seed; each group's accumulator
// against SQLite computing the same totals.
TEST(SummaryAccumulatorTest, GroupsAgreeWithSQLite)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (g TEXT, x REAL)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr), SQLITE_OK);
    // The generator's sequence is fixed by the standard, but the distribution's mapping is left to
    // the library. Amounts may differ between libraries, yet both sides get the same ones.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> amount(-500, 5000);
    std::map<std::string, SummaryAccumulator> groups;
    for (int i = 0; i < 2000; ++i) {
        const std::string g = "g" + std::to_string(random() % 37);
        const double x = std::round(amount(random) * 100) / 100;
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, as g is gone after this
        // pass.
        sqlite3_bind_text(insert, 1, g.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, x);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // A statement that has been stepped must be reset before values can be bound to it again.
        sqlite3_reset(insert);
        groups[g].Add(x);
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                  "SELECT g, count(*), sum(x), avg(x), min(x), max(x), sum(x*x) FROM t GROUP BY g ORDER BY g", -1,
                  &query, nullptr),
        SQLITE_OK);
    size_t seen = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        const std::string g = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        SCOPED_TRACE(g);
        // A group known only to SQLite would be created empty here and fail the count check below.
        const SummaryAccumulator& a = groups[g];
        const int n = sqlite3_column_int(query, 1);
        EXPECT_EQ(a.count, n);
        // Sums and averages may round differently on the two sides, so they get a tolerance. The
        // minimum and maximum are values that were stored, so they must match exactly.
        EXPECT_NEAR(a.sum, sqlite3_column_double(query, 2), 1e-6);
        EXPECT_NEAR(a.Average(), sqlite3_column_double(query, 3), 1e-6);
        EXPECT_EQ(a.minimum, sqlite3_column_double(query, 4));
        EXPECT_EQ(a.maximum, sqlite3_column_double(query, 5));
        const double mean = sqlite3_column_double(query, 3);
        const double squares = sqlite3_column_double(query, 6);
        // The sample deviation, worked out from the sum of squares; a group of one row has 0. The
        // tolerance below grows with it: at a deviation of 1500 it is about 0.0015.
        const double deviation = n > 1 ? std::sqrt((squares - n * mean * mean) / (n - 1)) : 0;
        EXPECT_NEAR(a.StandardDeviation(), deviation, 1e-6 * (1 + deviation));
        ++seen;
    }
    // sqlite3_close refuses a connection that still has unfinalized statements.
    sqlite3_finalize(query);
    sqlite3_close(db);
    // Catches a group that the accumulators have and the query did not return.
    EXPECT_EQ(seen, groups.size());
}

} // namespace

namespace {

// Counts its live instances, to see which the arrays delete.
class CountedValue : public VReal {
public:
    explicit CountedValue(double v) : VReal(v) { ++sLive; }
    // The destructor is virtual, so the count also falls when an array deletes the value through a
    // base pointer.
    ~CountedValue() override { --sLive; }
    static int sLive;
};
int CountedValue::sLive = 0;

} // namespace

// Cell arrays made and deleted by the hundred, as a run makes them, some
// growing past their first storage, some kept alive beside the new ones:
// each holds its own values in order, deletes them with itself, refuses
// Add, and answers null outside itself.
TEST(CGenValueArrayTest, ArraysMadeOneAfterTheOtherKeepTheirOwnValues)
{
    std::vector<std::unique_ptr<CGenValueArray>> kept;
    for (int round = 0; round < 300; ++round) {
        const int n = round % 7;   // 0 to 6 values: beyond the first growth too
        auto array = std::make_unique<CGenValueArray>();
        EXPECT_EQ(array->CountValues(), 0);
        EXPECT_EQ(array->ValueAt(0), nullptr);
        // With at most 6 values a round, round * 10 + i never repeats between rounds, so a value
        // that strayed into another array would be noticed.
        for (int i = 0; i < n; ++i)
            array->AppendValue(new CountedValue(round * 10 + i));
        const VObject* none = nullptr;
        // The count checked next also shows that the refused Add left nothing behind.
        EXPECT_EQ(array->Add(&none), -1);
        ASSERT_EQ(array->CountValues(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(array->ValueAt(i)->GetReal(), round * 10 + i) << round << " " << i;
        EXPECT_EQ(array->ValueAt(n), nullptr);
        EXPECT_EQ(array->ValueAt(-1), nullptr);
        if (round % 5 == 0)
            kept.push_back(std::move(array));   // alive while later arrays come and go
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        // Every fifth round was kept, so place k holds round 5k: k = 3 is round 15, with 15 % 7 =
        // 1 value, 150.
        const int round = int(k) * 5;
        ASSERT_EQ(kept[k]->CountValues(), round % 7);
        for (int i = 0; i < round % 7; ++i)
            EXPECT_EQ(kept[k]->ValueAt(i)->GetReal(), round * 10 + i);
    }
    kept.clear();
    // Arrays not kept died with their round and the kept ones were just cleared, so any value
    // still alive was leaked. The check has to come before the next CountedValue is made.
    EXPECT_EQ(CountedValue::sLive, 0);
    // A null value keeps its place.
    CGenValueArray holes;
    // ValueAt answers null both for a held null and for a place outside the array; only
    // CountValues tells them apart.
    holes.AppendValue(nullptr);
    holes.AppendValue(new CountedValue(2));
    ASSERT_EQ(holes.CountValues(), 2);
    EXPECT_EQ(holes.ValueAt(0), nullptr);
    EXPECT_EQ(holes.ValueAt(1)->GetReal(), 2);
}

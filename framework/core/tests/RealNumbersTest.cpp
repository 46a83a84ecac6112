// Reals of the runtime: rounding to integers under the numeric environment,
// comparisons with the tolerance, NaN-ignoring extremes, wide integers, real
// arrays (one- and two-dimensional, with memory shortage), and query lines
// (which lines convert, and the byte reversal of the swapping variant).
#include "framework/core/RealNumbers.h"

#include "framework/core/HandleHelpers.h"

#include "platform/toolbox/TbMath.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace RealNumbersTest_local {

namespace {

// Exercises the real-number helpers on inputs built by hand and compares the results as values or
// as raw bytes. Handle builders lay out packed 80-bit reals, plain doubles or row entries, and
// matching readers decode what the conversions leave behind. The helpers depend on shared settings
// (tolerance, rounding mode, query structure, heap limit), so a fixture puts these back around
// each test. Tests own the handles they build unless a conversion disposes them, and several
// compare heap use with an earlier level to prove who disposed what.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class RealNumbersTest : public testing::Test {
protected:
    // Resetting on both sides keeps tests independent of their order: a test that stops early at a
    // failed ASSERT would otherwise leave its heap limit or rounding mode to the next one.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        ComparisonTolerance = kDefaultComparisonTolerance;
        SetNumericEnv(kTbRoundToNearest);
        ResetQueryLineStructure();
        // A limit of 0 lifts the restriction, so blocks can be allocated freely again.
        TbSetHeapLimit(0);
    }
};

// --- blocks of reals ---

Handle NewBlock(int32_t size)
{
    // The block comes zeroed, so bytes that a builder doesn't write are the same in each run.
    Handle h = TbNewHandleClear(size);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function that
    // returns a value.
    EXPECT_NE(h, nullptr);
    return h;
}

// Packs the values end to end, ten bytes apiece, with no padding. extraBytes adds a zeroed tail
// that is too short to be a value when below ten: three values and 5 extra bytes make 35.
Handle StoredArray(const std::vector<double>& values, int32_t extraBytes = 0)
{
    Handle h = NewBlock(int32_t(values.size()) * kExtended80Size + extraBytes);
    for (size_t i = 0; i < values.size(); ++i)
        DoubleToExtended80(values[i], *h + i * kExtended80Size);
    return h;
}

Handle DoubleArray(const std::vector<double>& values)
{
    Handle h = NewBlock(int32_t(values.size() * sizeof(double)));
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (!values.empty())
        std::memcpy(*h, values.data(), values.size() * sizeof(double));
    return h;
}

// The division drops a partial value at the end, so a block of 28 bytes would also read as three
// doubles. Tests that care about the exact length check the handle size as well.
std::vector<double> DoublesIn(Handle h)
{
    std::vector<double> values(size_t(TbGetHandleSize(h)) / sizeof(double));
    if (!values.empty())
        std::memcpy(values.data(), *h, values.size() * sizeof(double));
    return values;
}

// Decodes from ten-byte steps back to doubles for comparison; as in DoublesIn, leftover bytes are
// ignored.
std::vector<double> StoredIn(Handle h)
{
    std::vector<double> values(size_t(TbGetHandleSize(h) / kExtended80Size));
    for (size_t i = 0; i < values.size(); ++i)
        Extended80ToDouble(*h + i * kExtended80Size, &values[i]);
    return values;
}

// --- rounding and comparisons ---

TEST_F(RealNumbersTest, RealToLongRoundsWithTheToolbox)
{
    struct Case {
        double value;
        int32_t expected;
    };
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The range check applies to the
    // rounded value, so 2147483647.4 still fits while 2147483647.6 becomes 2147483648 and doesn't.
    // Out-of-range values of either sign and NaN give INT32_MIN, which is also the proper result
    // for -2147483648.0, so a caller can't tell these apart by the result.
    const Case cases[] = {
        {2.5, 2}, {3.5, 4}, {-0.4, 0}, {-2.5, -2}, {2.6, 3}, {-2.6, -3},
        {2147483647.4, 2147483647}, {-2147483648.0, INT32_MIN},
        {2147483647.6, INT32_MIN}, {1e10, INT32_MIN}, {-1e10, INT32_MIN}, {kNaN, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RealToLong(c.value), c.expected) << c.value;
        EXPECT_EQ(RealToLongB(c.value), c.expected) << c.value;
    }
    SetNumericEnv(kTbRoundDownward);
    EXPECT_EQ(RealToLong(2.9), 2);
    // Tells rounding down from truncation: cutting off the fraction would give 0 here.
    EXPECT_EQ(RealToLong(-0.1), -1);
    SetNumericEnv(kTbRoundToNearest);
    EXPECT_EQ(RealToLong(2.9), 3);
    // All 32 bits set must stay a large positive number; read as signed, it would become -1.
    EXPECT_EQ(UnsignedToReal(0xFFFFFFFFu), 4294967295.0);
}

TEST_F(RealNumbersTest, ComparisonsUseTheTolerance)
{
    struct Case {
        double a;
        double b;
        bool equal;
        bool lessTolerant;
        bool greaterTolerant;
        bool lessOrEqual;
    };
    // Under the default tolerance 1.0 equals 1.000001 but not 1.000002. The ordering with "or
    // equal" is exact: 0.1 + 0.2 is slightly above 0.3 as a double, so the first pair counts as
    // equal and yet not as less or equal. NaN makes all of the comparisons false, equality
    // included.
    const Case cases[] = {
        {0.1 + 0.2, 0.3, true, false, false, false},
        {1.0, 1.0000005, true, false, false, true},
        {1.0, 1.000001, true, false, false, true},
        {1.0, 1.000002, false, true, false, true},
        {1.000002, 1.0, false, false, true, false},
        {kNaN, 1.0, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RealsEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(RealLessTolerant(c.a, c.b), c.lessTolerant) << c.a << " vs " << c.b;
        EXPECT_EQ(RealGreaterTolerant(c.a, c.b), c.greaterTolerant) << c.a << " vs " << c.b;
        EXPECT_EQ(RealLessOrEqual(c.a, c.b), c.lessOrEqual) << c.a << " vs " << c.b;
        // The arguments are swapped on purpose: b >= a must agree with a <= b, also for the NaN
        // pair, where both are false.
        EXPECT_EQ(RealGreaterOrEqual(c.b, c.a), c.lessOrEqual) << c.a << " vs " << c.b;
    }
    // With no tolerance the tiny excess of 0.1 + 0.2 over 0.3 counts: the pair is no longer equal
    // and the strict ordering sees it.
    ComparisonTolerance = 0.0;
    EXPECT_FALSE(RealsEqual(0.1 + 0.2, 0.3));
    EXPECT_TRUE(RealsEqual(0.3, 0.3));
    EXPECT_TRUE(RealLessTolerant(0.3, 0.1 + 0.2));
}

TEST_F(RealNumbersTest, ExtremesIgnoreNaN)
{
    // NaN is tried in both positions, since a plain comparison-based maximum would give a result
    // that depends on the argument order.
    EXPECT_EQ(RealMaxIgnoringNaN(kNaN, 3.0), 3.0);
    EXPECT_EQ(RealMaxIgnoringNaN(3.0, kNaN), 3.0);
    EXPECT_EQ(RealMaxIgnoringNaN(-1.0, 2.0), 2.0);
    EXPECT_EQ(RealMinIgnoringNaN(kNaN, 3.0), 3.0);
    EXPECT_EQ(RealMinIgnoringNaN(-1.0, 2.0), -1.0);
    // With no number to prefer, the result stays NaN. It needs isnan, because NaN never compares
    // equal to itself.
    EXPECT_TRUE(std::isnan(RealMaxIgnoringNaN(kNaN, kNaN)));
    EXPECT_TRUE(RealIsNaN(kNaN));
    EXPECT_FALSE(RealIsFinite(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(RealIsFinite(-1e308));
}

TEST_F(RealNumbersTest, MathInExtendedPrecision)
{
    // Most of these functions take the address of their argument, so the inputs must be variables;
    // RealPower takes plain values.
    const double one = 1.0;
    const double zero = 0.0;
    EXPECT_EQ(RealExp(&zero), 1.0);
    EXPECT_EQ(RealLn(&one), 0.0);
    // Inexact results are compared with EXPECT_DOUBLE_EQ, which allows a few units in the last
    // place; the exact ones, such as exp(0) = 1, must match fully.
    EXPECT_DOUBLE_EQ(RealExp(&one), 2.718281828459045);
    EXPECT_DOUBLE_EQ(RealArcTan(&one) * 4.0, 3.141592653589793);
    EXPECT_EQ(RealSin(&zero), 0.0);
    EXPECT_EQ(RealCos(&zero), 1.0);
    EXPECT_DOUBLE_EQ(RealTan(&one), 1.5574077246549023);
    EXPECT_EQ(RealPower(2.0, -2.0), 0.25);
}

TEST_F(RealNumbersTest, WideIntegersAndMarkers)
{
    struct Case {
        Wide a;
        Wide b;
        bool greater;
    };
    const Case cases[] = {
        {{0, 0x80000000u}, {0, 0x7FFFFFFFu}, true},   // low words unsigned
        {{-1, 0xFFFFFFFFu}, {0, 0}, false},           // high words signed
        {{1, 0}, {0, 0xFFFFFFFFu}, true},
        {{5, 7}, {5, 7}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideGreater(c.a, c.b), c.greater) << c.a.high << ":" << c.a.low;
        // Equality requires both halves to match; the expected answer is worked out from the
        // halves, so the table needs no extra column.
        EXPECT_EQ(WideEqual(c.a, c.b), c.a.high == c.b.high && c.a.low == c.b.low);
    }
    // The low word wraps to 0 and carries into the high word: 4294967295 becomes 4294967296,
    // stored as {1, 0}. In the second case -1 becomes 0, with the carry lifting the high word from
    // -1.
    Wide value = {0, 0xFFFFFFFFu};
    WideIncrement(&value);
    EXPECT_TRUE(WideEqual(value, Wide{1, 0}));
    value = {-1, 0xFFFFFFFFu};
    WideIncrement(&value);
    EXPECT_TRUE(WideEqual(value, Wide{0, 0}));

    const int32_t negative = -3;
    // Despite the variable's name this is zero, the boundary case: zero is not negative.
    const int32_t positive = 0;
    EXPECT_TRUE(IsNegativeLong(&negative));
    EXPECT_FALSE(IsNegativeLong(&positive));
    EXPECT_TRUE(IsShortMax(32767));
    EXPECT_FALSE(IsShortMax(-32768));
    EXPECT_TRUE(IsLongMax(2147483647));
    EXPECT_FALSE(IsLongMax(2147483646));
}

// --- real arrays ---

TEST_F(RealNumbersTest, ExtendedArrayConvertsWholeValuesOnly)
{
    // Three ten-byte values and a tail of 5 bytes that can't form a fourth. The tail must neither
    // fail the conversion nor produce a value.
    Handle stored = StoredArray({1.5, -2.25, 1e300}, 5);
    ASSERT_EQ(TbGetHandleSize(stored), 35);
    // The conversion replaces the handle held in the variable with a new block, so a second copy
    // is needed to reach and dispose the old one.
    Handle variable = stored;
    EXPECT_EQ(ConvertExtendedArrayToDoubles(&variable), kTbNoErr);
    ASSERT_NE(variable, stored);
    EXPECT_TRUE(TbIsHandleValid(stored));   // the old block stays with the caller
    EXPECT_EQ(DoublesIn(variable), (std::vector<double>{1.5, -2.25, 1e300}));

    // Keeps hold of the block of doubles before the next call overwrites the variable; otherwise
    // it would leak.
    Handle doubles = variable;
    EXPECT_EQ(DoublesToExtendedArray(&variable), kTbNoErr);
    EXPECT_EQ(TbGetHandleSize(variable), 30);
    // The bytes match exactly, not just nearly, because the 80-bit format holds any finite double
    // without loss. Only the 30 bytes of whole values are compared; the odd tail is gone.
    EXPECT_EQ(std::memcmp(*variable, *stored, 30), 0);

    // A variable without an array is not an error in either direction, and no block is made for
    // it.
    Handle none = nullptr;
    EXPECT_EQ(ConvertExtendedArrayToDoubles(&none), kTbNoErr);
    EXPECT_EQ(DoublesToExtendedArray(&none), kTbNoErr);
    EXPECT_EQ(none, nullptr);

    // The destination starts at a useless size, so the conversion has to resize it: three values
    // of 8 bytes make 24. The handle is passed by value and stays the same.
    Handle into = NewBlock(3);
    EXPECT_EQ(ConvertExtendedArrayInto(stored, into), kTbNoErr);
    EXPECT_EQ(DoublesIn(into), (std::vector<double>{1.5, -2.25, 1e300}));
    EXPECT_EQ(TbGetHandleSize(into), 24);

    for (Handle h : {stored, doubles, variable, into})
        TbDisposeHandle(h);
}

TEST_F(RealNumbersTest, ArrayConversionReportsMemoryShortage)
{
    Handle stored = StoredArray(std::vector<double>(2000, 4.0));
    Handle variable = stored;
    // The limit is on total heap use, so it is set relative to the current level. The doubles need
    // 2000 * 8 = 16000 bytes and only 1000 more are allowed.
    TbSetHeapLimit(TbHeapUsed() + 1000);
    EXPECT_EQ(ConvertExtendedArrayToDoubles(&variable), kTbMemFullErr);
    // On failure the variable still names the intact old array, and the error is both returned and
    // left in LastToolboxError.
    EXPECT_EQ(variable, stored);
    EXPECT_EQ(LastToolboxError, kTbMemFullErr);
    TbSetHeapLimit(0);
    TbDisposeHandle(stored);
}

// A two-dimensional array block: entries for the rows, each with kind,
// last index, row and the 16-bit value.
Handle TwoDimensional(const std::vector<Handle>& rows, uint8_t kind, int16_t valueBase)
{
    Handle block = NewBlock(int32_t(rows.size()) * kRowEntrySize);
    for (size_t i = 0; i < rows.size(); ++i) {
        char* entry = *block + i * kRowEntrySize;
        entry[kRowEntryKindOffset] = char(kind);
        // The last index starts at -1 whatever the row's length, so a correct index in a result
        // must have been worked out by the conversion, not copied from this entry.
        int32_t last = -1;
        std::memcpy(entry + kRowEntryLastIndexOffset, &last, 4);
        // Only the handle goes into the entry, not the row's data, so disposing the block alone
        // leaves its rows allocated.
        std::memcpy(entry + kRowEntryRowOffset, &rows[i], sizeof(Handle));
        // Numbering the values upward from the base shows which entry a result came from: base 100
        // gives 100, 101, 102.
        int16_t value = int16_t(valueBase + i);
        std::memcpy(entry + kRowEntryValueOffset, &value, 2);
    }
    return block;
}

// A decoded copy of one entry. Changing it doesn't change the block, but its row handle is the one
// the block refers to.
struct RowEntry {
    uint8_t kind;
    int32_t lastIndex;
    Handle row;
    int16_t value;
};

RowEntry EntryOf(Handle block, int row)
{
    // Row numbers count from 0 and aren't checked here, so tests assert the block's size before
    // reading entries.
    const char* entry = *block + row * kRowEntrySize;
    RowEntry result;
    result.kind = uint8_t(entry[kRowEntryKindOffset]);
    std::memcpy(&result.lastIndex, entry + kRowEntryLastIndexOffset, 4);
    std::memcpy(&result.row, entry + kRowEntryRowOffset, sizeof(Handle));
    std::memcpy(&result.value, entry + kRowEntryValueOffset, 2);
    return result;
}

// The heap returns to its level before a test once the test disposes what it
// still owns: whatever the conversion was to dispose is gone, nothing leaked.
TEST_F(RealNumbersTest, TwoDimensionalArrayGrowsDestinationRows)
{
    const size_t baseline = TbHeapUsed();
    Handle source = TwoDimensional(
        {StoredArray({}), StoredArray({1.0, 2.0}), StoredArray({3.0, 4.0, 5.0})}, kRealArrayKind, 100);
    // The destination has one row against the source's three, so one row is reused and two must be
    // made. The first source row is empty, which means the reused row has to shrink from one
    // double to none.
    Handle keptRow = DoubleArray({9.0});
    Handle destination = TwoDimensional({keptRow}, kRealArrayKind, 7);

    ASSERT_EQ(Convert2DRealArrayToDoubles(source, destination), kTbNoErr);
    ASSERT_EQ(TbGetHandleSize(destination), 3 * kRowEntrySize);
    const std::vector<std::vector<double>> expected = {{}, {1.0, 2.0}, {3.0, 4.0, 5.0}};
    const int16_t expectedValues[] = {7, 101, 102};   // an existing row keeps its value
    for (int row = 0; row < 3; ++row) {
        RowEntry entry = EntryOf(destination, row);
        EXPECT_EQ(entry.kind, kRealArrayKind) << "row " << row;
        EXPECT_EQ(entry.value, expectedValues[row]) << "row " << row;
        // The last index is the count less one: -1 for the empty row, then 1 and 2.
        EXPECT_EQ(entry.lastIndex, int32_t(expected[size_t(row)].size()) - 1) << "row " << row;
        ASSERT_TRUE(TbIsHandleValid(entry.row)) << "row " << row;
        EXPECT_EQ(DoublesIn(entry.row), expected[size_t(row)]) << "row " << row;
    }
    // The reused row is resized under its own handle, so others who hold keptRow still reach the
    // row.
    EXPECT_EQ(EntryOf(destination, 0).row, keptRow);
    for (int row = 0; row < 3; ++row)
        TbDisposeHandle(EntryOf(destination, row).row);
    TbDisposeHandle(destination);
    EXPECT_EQ(TbHeapUsed(), baseline);   // source and its rows were disposed
}

TEST_F(RealNumbersTest, TwoDimensionalArrayDisposesSurplusRows)
{
    const size_t baseline = TbHeapUsed();
    // The reverse imbalance: one source row against three in the destination, so the entries for
    // rows 1 and 2 have to go along with their blocks.
    Handle source = TwoDimensional({StoredArray({6.5})}, kRealArrayKind, 0);
    std::vector<Handle> rows = {DoubleArray({1.0}), DoubleArray({2.0}), DoubleArray({3.0})};
    Handle destination = TwoDimensional(rows, kRealArrayKind, 0);

    ASSERT_EQ(Convert2DRealArrayToDoubles(source, destination), kTbNoErr);
    ASSERT_EQ(TbGetHandleSize(destination), kRowEntrySize);
    EXPECT_EQ(EntryOf(destination, 0).row, rows[0]);
    // The first row keeps its handle while its content changes from 1.0 to 6.5.
    EXPECT_EQ(DoublesIn(rows[0]), (std::vector<double>{6.5}));
    TbDisposeHandle(rows[0]);
    TbDisposeHandle(destination);
    EXPECT_EQ(TbHeapUsed(), baseline);   // rows 1 and 2 went with the source
}

TEST_F(RealNumbersTest, TwoDimensionalArrayKeepsSourceOnShortage)
{
    const size_t baseline = TbHeapUsed();
    // 400 values take 4000 bytes in stored form and need 3200 as doubles, well over the 1000 bytes
    // allowed below.
    Handle sourceRow = StoredArray(std::vector<double>(400, 1.25));
    Handle source = TwoDimensional({sourceRow}, kRealArrayKind, 0);
    Handle destination = NewBlock(0);
    TbSetHeapLimit(TbHeapUsed() + 1000);   // room for the entry, not the doubles
    EXPECT_EQ(Convert2DRealArrayToDoubles(source, destination), kTbMemFullErr);
    TbSetHeapLimit(0);
    // The destination is not rolled back: the entry added before the shortage remains.
    ASSERT_EQ(TbGetHandleSize(destination), kRowEntrySize);
    // After a failure the source is still whole and still belongs to the caller, unlike after a
    // success, when it has been disposed.
    EXPECT_EQ(EntryOf(source, 0).row, sourceRow);
    EXPECT_EQ(StoredIn(sourceRow), std::vector<double>(400, 1.25));

    // The new entry may or may not have a row block at this point; the test accepts either and
    // disposes it if there is one.
    Handle madeRow = EntryOf(destination, 0).row;
    if (madeRow != nullptr)
        TbDisposeHandle(madeRow);
    for (Handle h : {destination, sourceRow, source})
        TbDisposeHandle(h);
    EXPECT_EQ(TbHeapUsed(), baseline);
}

TEST_F(RealNumbersTest, TwoDimensionalArrayToStoredForm)
{
    // Covers three kinds of row: empty, filled and without a block.
    std::vector<Handle> rows = {DoubleArray({}), DoubleArray({0.5, -8.0}), nullptr};
    Handle original = TwoDimensional(rows, kRealArrayKind, 40);
    Handle variable = original;
    ASSERT_EQ(Convert2DRealArrayToExtended(&variable), kTbNoErr);
    ASSERT_NE(variable, original);
    ASSERT_EQ(TbGetHandleSize(variable), TbGetHandleSize(original));
    EXPECT_EQ(StoredIn(EntryOf(variable, 1).row), (std::vector<double>{0.5, -8.0}));
    // A missing row stays missing instead of turning into an empty block.
    EXPECT_EQ(EntryOf(variable, 2).row, nullptr);
    EXPECT_EQ(EntryOf(variable, 1).value, 41);
    // Stops before the third row, which is null and has nothing to dispose. Converted rows must be
    // new blocks, with the old ones still alive for the caller.
    for (int row = 0; row < 2; ++row) {
        EXPECT_NE(EntryOf(variable, row).row, rows[size_t(row)]) << "row " << row;
        EXPECT_TRUE(TbIsHandleValid(rows[size_t(row)])) << "row " << row;
        TbDisposeHandle(EntryOf(variable, row).row);
    }
    TbDisposeHandle(variable);

    // Another kind of array is left alone.
    Handle integers = TwoDimensional({DoubleArray({1.0})}, 15, 0);
    // An array whose kind is not the real one comes back under the same handle with no error, so
    // the caller can't take success as a sign that a new block was made.
    variable = integers;
    EXPECT_EQ(Convert2DRealArrayToExtended(&variable), kTbNoErr);
    EXPECT_EQ(variable, integers);
    TbDisposeHandle(EntryOf(integers, 0).row);
    TbDisposeHandle(integers);

    for (int row = 0; row < 2; ++row)
        TbDisposeHandle(rows[size_t(row)]);
    TbDisposeHandle(original);
}

TEST_F(RealNumbersTest, TwoDimensionalToStoredCleansUpOnShortage)
{
    // The first row needs 10 bytes in stored form, the second 4000. The shortage therefore strikes
    // when part of the result already exists.
    std::vector<Handle> rows = {DoubleArray({1.0}), DoubleArray(std::vector<double>(400, 2.0))};
    Handle original = TwoDimensional(rows, kRealArrayKind, 0);
    Handle variable = original;
    size_t before = TbHeapUsed();
    // Room for the new block and the first row, not for the second.
    TbSetHeapLimit(before + 2 * kRowEntrySize + 1000);
    EXPECT_EQ(Convert2DRealArrayToExtended(&variable), kTbMemFullErr);
    TbSetHeapLimit(0);
    EXPECT_EQ(variable, original);
    // Proves the cleanup: the new block and its finished first row have been given back, and the
    // variable still names the original.
    EXPECT_EQ(TbHeapUsed(), before);
    EXPECT_EQ(EntryOf(original, 1).row, rows[1]);
    for (Handle row : rows)
        TbDisposeHandle(row);
    TbDisposeHandle(original);
}

// --- query lines ---

struct FakeStructure final : QueryLineStructure {
    // Counts the calls, so a test can tell one synchronisation per conversion from one per line.
    int syncCalls = 0;
    std::vector<int16_t> fieldCounts;   // per table from 1
    void SyncStructure() override { ++syncCalls; }
    int16_t TableCount() override { return int16_t(fieldCounts.size()); }
    // Tables count from 1, the vector from 0. Using at() makes a query for table 0 or one past the
    // end throw, so a conversion that skips its range check fails the test instead of reading
    // stray memory.
    int16_t FieldCount(int16_t table) override { return fieldCounts.at(size_t(table - 1)); }
};

// Holds nothing but the raw bytes, so a vector of these is the unbroken run of lines that the
// conversions expect.
struct QueryLine {
    uint8_t bytes[kQueryLineSize] = {};
};

// Fields are copied in bytewise because their offsets need not suit the alignment of their types.
// The value goes in as a plain 8-byte double, the form before conversion to stored.
QueryLine RealLine(int16_t field, int16_t table, double value)
{
    QueryLine line;
    std::memcpy(line.bytes + kQueryLineFieldOffset, &field, 2);
    std::memcpy(line.bytes + kQueryLineTableOffset, &table, 2);
    line.bytes[kQueryLineTypeOffset] = kQueryValueReal;
    std::memcpy(line.bytes + kQueryLineValueOffset, &value, 8);
    return line;
}

double DoubleOf(const QueryLine& line)
{
    double value;
    std::memcpy(&value, line.bytes + kQueryLineValueOffset, 8);
    return value;
}

TEST_F(RealNumbersTest, QueryLinesConvertOnlyKnownFields)
{
    FakeStructure structure;
    // Table 1 has 5 fields and table 2 has 3.
    structure.fieldCounts = {5, 3};
    SetQueryLineStructure(structure);
    struct Case {
        const char* what;
        int16_t field;
        int16_t table;
        bool converted;
    };
    // The calls below name table 2 as the default, so for table 0 field 3 is the last that
    // converts and field 4 is too high. A negative field converts without a look at its table,
    // even 9, which doesn't exist.
    const Case cases[] = {
        {"a negative field always converts", -4, 9, true},
        {"a field of an existing table", 5, 1, true},
        {"table 0 is the default table", 3, 0, true},
        {"beyond the default table's fields", 4, 0, false},
        {"beyond the table's fields", 6, 1, false},
        {"a table past the last one", 1, 3, false},
        {"a negative table", 1, -1, false},
    };
    std::vector<QueryLine> lines;
    for (const Case& c : cases)
        lines.push_back(RealLine(c.field, c.table, 2.75));

    ConvertQueryLinesToStored(lines.data(), int32_t(lines.size()), 2);
    // One synchronisation serves the whole batch of seven lines.
    EXPECT_EQ(structure.syncCalls, 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        double value = 0;
        if (cases[i].converted) {
            Extended80ToDouble(lines[i].bytes + kQueryLineValueOffset, &value);
        } else {
            // A skipped line must still hold its plain double, so it is read without decoding.
            value = DoubleOf(lines[i]);
        }
        EXPECT_EQ(value, 2.75) << cases[i].what;
    }
    // The way back must skip the same lines as the way out; a line converted in one direction only
    // would no longer read as 2.75.
    ConvertQueryLinesToDoubles(lines.data(), int32_t(lines.size()), 2);
    EXPECT_EQ(structure.syncCalls, 2);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(DoubleOf(lines[i]), 2.75) << cases[i].what;
}

TEST_F(RealNumbersTest, QueryLinesWithoutStructureConvertOnlyNegativeFields)
{
    // No structure is set here, as the fixture has removed it. The line with field 1 can't be
    // looked up and stays a double, while field -1 needs no lookup.
    std::vector<QueryLine> lines = {RealLine(-1, 1, 1.5), RealLine(1, 1, 1.5)};
    ConvertQueryLineReals(lines.data(), 2, 1, true);
    double value = 0;
    Extended80ToDouble(lines[0].bytes + kQueryLineValueOffset, &value);
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(DoubleOf(lines[1]), 1.5);
}

TEST_F(RealNumbersTest, SwappedQueryLinesReverseNumbersAndValues)
{
    FakeStructure structure;
    // One table with two fields: fields 1 and 2 are known, 9 is not.
    structure.fieldCounts = {2};
    SetQueryLineStructure(structure);

    // Lines as the other byte order sends them: field 1 (or 9, unknown) of
    // table 1, with a 16-bit, a 32-bit, a date and a real value.
    auto incoming = [](uint8_t field, uint8_t type, std::initializer_list<uint8_t> value) {
        QueryLine line;
        // Field and table are 16-bit numbers with the high byte first, so a small number goes into
        // the second byte and the first stays 0.
        line.bytes[1] = field;
        line.bytes[3] = 1;
        line.bytes[kQueryLineTypeOffset] = type;
        std::copy(value.begin(), value.end(), line.bytes + kQueryLineValueOffset);
        return line;
    };
    std::vector<QueryLine> lines = {
        incoming(1, kQueryValueShort, {0x12, 0x34}),
        incoming(1, kQueryValueLongB, {0x01, 0x02, 0x03, 0x04}),
        incoming(2, kQueryValueDate, {1, 2, 3, 4, 5, 6}),
        incoming(9, kQueryValueShortB, {0x12, 0x34}),
        incoming(2, kQueryValueReal, {}),
    };
    // The real arrives in the ten-byte stored form, so it is written after the lines are built.
    DoubleToExtended80(-0.125, lines[4].bytes + kQueryLineValueOffset);
    const std::vector<QueryLine> original = lines;

    SwapQueryLines(lines.data(), int32_t(lines.size()), 0, false);
    // The table number is turned round in all the lines, even the one with the unknown field; only
    // the value depends on the lookup.
    for (size_t i = 0; i < lines.size(); ++i) {
        int16_t table;
        std::memcpy(&table, lines[i].bytes + kQueryLineTableOffset, 2);
        EXPECT_EQ(table, 1) << "line " << i;
    }
    int16_t shortValue;
    std::memcpy(&shortValue, lines[0].bytes + kQueryLineValueOffset, 2);
    EXPECT_EQ(shortValue, 0x1234);
    int32_t longValue;
    std::memcpy(&longValue, lines[1].bytes + kQueryLineValueOffset, 4);
    EXPECT_EQ(longValue, 0x01020304);
    // The date's six bytes are reversed as one unit, not in pairs.
    const uint8_t reversedDate[6] = {6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(lines[2].bytes + kQueryLineValueOffset, reversedDate, 6), 0);
    // Field 9 does not exist: its value is left as it came.
    EXPECT_EQ(std::memcmp(lines[3].bytes + kQueryLineValueOffset, "\x12\x34", 2), 0);
    // For a real, the swap also changes the format, from the ten-byte form to a plain double.
    EXPECT_EQ(DoubleOf(lines[4]), -0.125);

    // Writing them back gives the bytes that came in.
    SwapQueryLines(lines.data(), int32_t(lines.size()), 0, true);
    // Both directions must pick the same lines, or the value of field 9 would come back reversed.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(std::memcmp(lines[i].bytes, original[i].bytes, 18), 0) << "line " << i;
}

} // namespace

} // namespace RealNumbersTest_local

// The dispatcher's internal operations as compiled code calls them: pointers
// to operand cells (or a plain value) in the slots, the result written
// where the dispatcher's result points. Comparisons of texts, strings and
// dates, string repetition into texts and fixed strings, date arithmetic,
// an operator, an error raised by code that leaves the error word as it
// was; numbers past the operations do nothing.
#include "language/commands/InternalOperations.h"

#include "language/commands/CommandHandlers.h"
#include "language/commands/tests/CommandTestSupport.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace internal_operations_test {

// Runs the dispatcher's internal operations by number on operand cells built by hand and checks
// the raw bytes they leave behind. The builders fill a cell's type and payload, Run passes the
// cells' addresses as slots to RunCommandHandler, and the results are read back through TextOf,
// DateOf or the cell accessors. The handler table and LastLanguageError are shared by the tests,
// so the fixture sets both up before a test and puts them back after it.
ValueCell Text(const std::string& text, bool nullHandle = false)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellText);
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(text.size()));
    // An empty text can have no handle at all or a handle of size zero. The comparison cases
    // expect both to count as equal.
    Handle handle = nullHandle ? nullptr : TbNewHandle(int32_t(text.size()));
    if (handle != nullptr)
        std::memcpy(*handle, text.data(), text.size());
    SetCellHandle(&cell, kCellTextHandleOffset, handle);
    return cell;
}

// The characters follow a length byte, so the text must fit in 255 bytes and in the cell. The
// capacity is a separate word and is not checked against the text here.
ValueCell Fixed(const std::string& text, int16_t capacity = 80)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellFixedString);
    SetCellWord(&cell, kCellFixedCapacityOffset, capacity);
    cell.bytes[kCellFixedStringOffset] = uint8_t(text.size());
    std::memcpy(cell.bytes + kCellFixedStringOffset + 1, text.data(), text.size());
    return cell;
}

// Day, month and year are three consecutive 16-bit words, in that order; DateOf reads them back
// year first and without padding.
ValueCell Date(int16_t day, int16_t month, int16_t year)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellDate);
    SetCellWord(&cell, kCellDateOffset, day);
    SetCellWord(&cell, kCellDateOffset + 2, month);
    SetCellWord(&cell, kCellDateOffset + 4, year);
    return cell;
}

ValueCell Number(double value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, value);
    return cell;
}

// Makes a result cell with a type but no value. The type tells an operation which form to write,
// while kCellUndefined leaves the choice to the operation.
ValueCell Typed(uint8_t type)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    return cell;
}

std::string TextOf(const ValueCell& cell)
{
    if (CellType(&cell) == kCellFixedString)
        return std::string(reinterpret_cast<const char*>(cell.bytes + kCellFixedStringOffset + 1),
            cell.bytes[kCellFixedStringOffset]);
    Handle handle = CellHandle(&cell, kCellTextHandleOffset);
    // A missing handle reads as "<null>", so a case expecting "" also demands that the operation
    // allocated a handle.
    return handle == nullptr ? std::string("<null>")
                             : std::string(*handle, size_t(CellWord(&cell, kCellTextLengthOffset)));
}

std::string DateOf(const ValueCell& cell)
{
    return std::to_string(CellWord(&cell, kCellDateOffset + 4)) + "-" + std::to_string(CellWord(&cell, kCellDateOffset + 2))
        + "-" + std::to_string(CellWord(&cell, kCellDateOffset));
}

class InternalOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterValueCellServices();
        RegisterInternalOperations();
        LastLanguageError = 0;
    }
    void TearDown() override
    {
        // Both ends of the range are registered, hence the inclusive bound.
        for (int16_t n = kInternalOperationFirst; n <= kInternalOperationLast; ++n)
            (void)RegisterCommandHandler(n, nullptr);   // the table as it was
        LastLanguageError = 0;
    }
    // Runs the operation with the cells' addresses in its slots.
    static void Run(int16_t operation, ValueCell* result, std::vector<void*> slots)
    {
        // The vector is a by-value parameter, so the slot array stays alive until the handler
        // returns.
        RunCommandHandler(operation, result, nullptr, slots.data(), int16_t(slots.size()));
    }
    // A comparison writes a bare 16-bit word over the cell's first bytes, not a typed value, so
    // the result is copied out as bytes and not passed to ClearValue. The preset 99 is no possible
    // order, so an operation that writes nothing fails its case.
    static int16_t Compare(int16_t operation, ValueCell a, ValueCell b)
    {
        ValueCell result;
        ResetCell(&result);
        int16_t word = 99;
        std::memcpy(result.bytes, &word, 2);
        Run(operation, &result, {&a, &b});
        std::memcpy(&word, result.bytes, 2);
        ClearValue(&a);
        ClearValue(&b);
        return word;
    }
};

TEST_F(InternalOperationsTest, ComparisonsWriteABareOrderWord)
{
    // The words must be exactly -1, 0 or 1. In the first date case the years match and month 3
    // beats month 2, although day 1 is below day 29; with 2003 the year decides first and gives
    // -1.
    const struct {
        int16_t operation;
        ValueCell a;
        ValueCell b;
        int16_t word;
    } cases[] = {
        {kOperationCompareStrings, Fixed("abc"), Fixed("abd"), -1},
        {kOperationCompareStrings, Fixed("abc"), Fixed("abc"), 0},
        {kOperationCompareStrings, Fixed("b"), Fixed("abc"), 1},
        {kOperationCompareDates, Date(1, 3, 2004), Date(29, 2, 2004), 1},   // the month decides
        {kOperationCompareDates, Date(1, 3, 2003), Date(29, 2, 2004), -1},
        {kOperationCompareDates, Date(5, 5, 2005), Date(5, 5, 2005), 0},
        {kOperationCompareTexts, Text("apple"), Text("banana"), -1},
        {kOperationCompareTexts, Text("", true), Text(""), 0},
        {kOperationCompareStringText, Fixed(""), Text("", true), 0},
        {kOperationCompareStringText, Fixed("a"), Text("", true), 1},
        {kOperationCompareStringText, Fixed("a"), Text("b"), -1},
        {kOperationCompareTextString, Text("", true), Fixed(""), 0},
        {kOperationCompareTextString, Text("", true), Fixed("a"), -1},
        {kOperationCompareTextString, Text("b"), Fixed("a"), 1},
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(Compare(c.operation, c.a, c.b), c.word) << "case " << i++;
}

TEST_F(InternalOperationsTest, RepetitionKeepsWholeCopiesOnly)
{
    const std::string longText(10000, 'x');
    // The count may be either operand. Three copies of "ab" need 6 bytes, so a capacity of 5 keeps
    // two copies, "abab", and not "ababa". Four copies of the long text would need 40000 bytes,
    // more than the signed 16-bit length word can hold, so three copies remain.
    const struct {
        ValueCell first;
        ValueCell second;
        ValueCell result;
        std::string expected;
    } cases[] = {
        {Number(3), Fixed("ab"), Typed(kCellUndefined), "ababab"},
        {Fixed("ab"), Number(3), Typed(kCellUndefined), "ababab"},
        {Text("ab"), Number(3), Fixed("", 5), "abab"},
        {Text(longText), Number(4), Typed(kCellUndefined), std::string(30000, 'x')},
        {Text(longText), Number(0), Typed(kCellUndefined), ""},
        {Fixed(""), Number(5), Typed(kCellUndefined), ""},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The table is const while the slots take plain pointers, so each case works on local
        // cells.
        ValueCell first = c.first;
        ValueCell second = c.second;
        ValueCell result = c.result;
        Run(kOperationRepeatString, &result, {&first, &second});
        EXPECT_EQ(TextOf(result), c.expected) << "case " << i++;
        ClearValue(&first);
        ClearValue(&second);
        ClearValue(&result);
    }
}

TEST_F(InternalOperationsTest, DateArithmeticWritesThePayloadOnly)
{
    // 2004 is a leap year: from 28 February to 1 March is 2 days, by way of the 29th. The
    // difference is first minus second.
    ValueCell first = Date(1, 3, 2004);
    ValueCell second = Date(28, 2, 2004);
    ValueCell days = Typed(kCellLongint);
    Run(kOperationDateDifference, &days, {&first, &second});
    EXPECT_EQ(CellType(&days), kCellLongint);
    EXPECT_EQ(CellLong(&days, kCellValueOffset), 2);
    ValueCell real = Typed(kCellReal);
    Run(kOperationDateDifference, &real, {&first, &second});
    EXPECT_DOUBLE_EQ(CellReal(&real, kCellValueOffset), 2.0);
    // Swapping the operands makes the answer negative, which shows that the sign fills all 64
    // bits; a zero-extended 32-bit -2 would read as 4294967294.
    ValueCell wide = Typed(kCellLong64);
    Run(kOperationDateDifference, &wide, {&second, &first});
    int64_t whole = 0;
    std::memcpy(&whole, wide.bytes + kCellValueOffset, sizeof whole);
    EXPECT_EQ(whole, -2);

    ValueCell one = Number(1);
    // One day after 31 December must carry through day, month and year together.
    ValueCell lastDay = Date(31, 12, 2003);
    ValueCell moved = Typed(kCellDate);
    Run(kOperationDatePlusDays, &moved, {&lastDay, &one});
    EXPECT_EQ(DateOf(moved), "2004-1-1");
    Run(kOperationDateMinusDays, &moved, {&first, &one});
    EXPECT_EQ(DateOf(moved), "2004-2-29");
}

TEST_F(InternalOperationsTest, AnOperatorAnErrorRaisedByCodeAndNumbersWithoutOperation)
{
    ValueCell left = Number(6);
    ValueCell right = Number(7);
    ValueCell result = Typed(kCellUndefined);
    // The third slot holds the operator's code itself, cast to a pointer, not the address of a
    // cell. The undefined result must come back typed as a real.
    Run(kOperationOperator, &result, {&left, &right, reinterpret_cast<void*>(intptr_t(kOpMultiply))});
    EXPECT_EQ(CellType(&result), kCellReal);
    EXPECT_DOUBLE_EQ(CellReal(&result, kCellValueOffset), 42.0);

    // The error word is left as the operation found it.
    LastLanguageError = 7;
    // The slot is the error number itself, and no result cell is needed. The preset 7 differs from
    // 0, 30 and -5, so either clearing or overwriting the error word would show.
    Run(kOperationRaiseError, nullptr, {reinterpret_cast<void*>(intptr_t(30))});
    EXPECT_EQ(LastLanguageError, 7);
    Run(kOperationRaiseError, nullptr, {reinterpret_cast<void*>(intptr_t(-5))});
    EXPECT_EQ(LastLanguageError, 7);

    // 2048, 2063 and 2066 on run nothing and raise nothing, nor do the
    // numbers between the table and the operations; a command of the table
    // without a handler (175 has none) is error 60.
    LastLanguageError = 0;
    for (int16_t n : {int16_t(2048), kOperationNothing, int16_t(2066), int16_t(4000), int16_t(1500)}) {
        Run(n, &result, {});
        EXPECT_EQ(LastLanguageError, 0) << n;
    }
    // The error word is still 0 after the loop, so the 60 can only come from this call.
    Run(175, &result, {});
    EXPECT_EQ(LastLanguageError, 60);
}

} // namespace internal_operations_test

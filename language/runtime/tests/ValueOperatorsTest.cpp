/*
 * Runs the runtime's binary operators on hand-built cells and checks the error code, the result
 * and the memory left behind. Small builders fill a ValueCell for an operand type, OperateValues
 * combines two of them, and Describe turns the result into a short string, so many tests are just
 * tables of rows handed to RunCases. Long texts and pictures need a closer look, so their tests
 * call OperateValues themselves, inspect the result cell and clear the cells by hand. The fixture
 * sets the shared comparison tolerance and compares heap use before and after a test, so a handle
 * left in an operand or a result fails it.
 */
#include "language/runtime/ValueOperators.h"

#include "language/runtime/PictureValues.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/RealNumbers.h"
#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/PictPlayer.h"
#include "framework/graphics/PictWriter.h"
#include "framework/graphics/PictureHeader.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ValueOperatorsTest_local {

namespace {

// --- cells ---

ValueCell Undefined()
{
    // The builders below start from this reset cell and then set only the type and the value
    // fields of their own type.
    ValueCell cell;
    ResetCell(&cell);
    return cell;
}

ValueCell Real(double value)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, value);
    return cell;
}

// The type parameter lets other types that keep one 32-bit value at kCellValueOffset share this
// code, as Time does with its count of seconds.
ValueCell Long(int32_t value, uint8_t type = kCellLongint)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, type);
    SetCellLong(&cell, kCellValueOffset, value);
    return cell;
}

ValueCell Time(int32_t seconds)
{
    return Long(seconds, kCellTime);
}

ValueCell Boolean(bool value)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellBoolean);
    cell.bytes[kCellValueOffset] = value ? 1 : 0;
    return cell;
}

// The low half sits at kCellValueOffset and the high half four bytes after it; Describe prints
// them in the same order, so Long64(7, 1) would read "64-bit 7:1".
ValueCell Long64(int32_t low, int32_t high)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellLong64);
    SetCellLong(&cell, kCellValueOffset, low);
    SetCellLong(&cell, kCellValueOffset + 4, high);
    return cell;
}

// Day, month and year are three consecutive 16-bit words. Date(0, 0, 0) serves as the null date in
// the tests.
ValueCell Date(int16_t day, int16_t month, int16_t year)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellDate);
    SetCellWord(&cell, kCellDateOffset, day);
    SetCellWord(&cell, kCellDateOffset + 2, month);
    SetCellWord(&cell, kCellDateOffset + 4, year);
    return cell;
}

// The characters live inside the cell, after a length byte, so there is no handle to release. The
// length byte limits the text to 255 characters. The capacity word is set apart from the length:
// "ab" has length 2 and capacity 255.
ValueCell Fixed(const std::string& text)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellFixedString);
    SetCellWord(&cell, kCellFixedCapacityOffset, 255);
    cell.bytes[kCellFixedStringOffset] = uint8_t(text.size());
    std::memcpy(cell.bytes + kCellFixedStringOffset + 1, text.data(), text.size());
    return cell;
}

Handle HandleOf(const std::string& bytes)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    // An empty string still gets a handle, of size zero; only the copy is skipped.
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Returns the whole block, whatever length the cell records. A null handle, or one whose block is
// null, reads as an empty string, so cells without data can be described like others.
std::string BytesOf(Handle h)
{
    return h != nullptr && *h != nullptr ? std::string(*h, size_t(TbGetHandleSize(h))) : "";
}

// An empty text is stored as length 0 with a null handle, not as an empty block. The length is a
// signed 16-bit word, so the longest text that fits is 32767 characters.
ValueCell Text(const std::string& text)
{
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellText);
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(text.size()));
    SetCellHandle(&cell, kCellTextHandleOffset, text.empty() ? nullptr : HandleOf(text));
    return cell;
}

std::string TextOf(const ValueCell& cell)
{
    std::string bytes = BytesOf(CellHandle(&cell, kCellTextHandleOffset));
    // The length word, not the size of the block, decides where the text ends; anything beyond it
    // in the block is left out.
    return bytes.substr(0, size_t(CellWord(&cell, kCellTextLengthOffset)));
}

// A picture of the drawing bytes followed by a trailer.
ValueCell Picture(const std::string& drawing, int16_t first, int16_t second, int16_t mode)
{
    std::string data = drawing;
    // The trailer is three 16-bit words, high byte first on any machine: 10 becomes 00 0A and -10
    // becomes FF F6. Going through uint16_t keeps the shift of a negative word well defined.
    for (int16_t word : {first, second, mode}) {
        data.push_back(char(uint16_t(word) >> 8));
        data.push_back(char(uint16_t(word) & 0xFF));
    }
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellPicture);
    // The recorded size includes the six trailer bytes, so Picture("DRAW", ...) has a size of 10.
    SetCellLong(&cell, kCellDataSizeOffset, int32_t(data.size()));
    SetCellHandle(&cell, kCellDataHandleOffset, HandleOf(data));
    return cell;
}

// Builds the record of a pointer to a variable: a name with a length byte in front at byte 2, and
// the index at byte 34 in machine byte order. The name may have at most 31 characters, or the
// index would overwrite its end. Each call makes a new handle, so two equal pointers are equal by
// content and not by address.
ValueCell Pointer(const std::string& name, int32_t index)
{
    Handle target = TbNewHandleClear(kPointerTargetSize);
    (*target)[0] = 1;
    (*target)[1] = 1;
    (*target)[2] = char(name.size());
    std::memcpy(*target + 3, name.data(), name.size());
    std::memcpy(*target + 34, &index, sizeof index);
    ValueCell cell = Undefined();
    SetCellType(&cell, kCellPointer);
    SetCellHandle(&cell, kCellPointerHandleOffset, target);
    return cell;
}

// What a result holds, written so that a failing row shows it.
std::string Describe(const ValueCell& cell)
{
    std::ostringstream out;
    // Fifteen digits hide the last rounding error of a double: 0.1 + 0.2 is 0.30000000000000004
    // but prints as 0.3. A row can thus state the expected real in its short form, though it
    // cannot tell apart values that differ only beyond the fifteenth digit.
    out << std::setprecision(15);
    switch (CellType(&cell)) {
    case kCellReal:
        out << "real " << CellReal(&cell, kCellValueOffset);
        break;
    case kCellLongint:
        out << "longint " << CellLong(&cell, kCellValueOffset);
        break;
    case kCellTime:
        out << "time " << CellLong(&cell, kCellValueOffset);
        break;
    case kCellBoolean:
        out << "boolean " << int(cell.bytes[kCellValueOffset]);
        break;
    case kCellDate:
        out << "date " << CellWord(&cell, kCellDateOffset) << "/" << CellWord(&cell, kCellDateOffset + 2) << "/"
            << CellWord(&cell, kCellDateOffset + 4);
        break;
    case kCellText:
        out << "text \"" << TextOf(cell) << "\"";
        break;
    case kCellFixedString:
        out << "fixed \""
            << std::string(reinterpret_cast<const char*>(cell.bytes) + kCellFixedStringOffset + 1,
                   cell.bytes[kCellFixedStringOffset])
            << "\" of " << CellWord(&cell, kCellFixedCapacityOffset);
        break;
    case kCellLong64:
        out << "64-bit " << CellLong(&cell, kCellValueOffset) << ":" << CellLong(&cell, kCellValueOffset + 4);
        break;
    case kCellPicture:
        out << "picture of " << CellLong(&cell, kCellDataSizeOffset);
        break;
    case kCellUndefined:
        out << "undefined";
        break;
    default:
        // A type without a case still gives a readable string, so a row that yields an unexpected
        // type fails with the type's number in the message.
        out << "type " << int(CellType(&cell));
        break;
    }
    return out.str();
}

// The fixture shared by the tests. It puts the global settings in a known state, and it turns a
// leaked or doubly counted handle into a failure of the test that caused it.
class ValueOperatorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterValueCellServices();
        SetNumericEnv(0);
        ComparisonTolerance = kDefaultComparisonTolerance;
        // Taken last, so that whatever the registration above allocates is part of the baseline
        // and is not reported as a leak.
        fHeapAtStart = TbHeapUsed();
    }
    void TearDown() override
    {
        // The tolerance is a global that tests may change; restoring it here also covers a test
        // that stops early on a failed assertion.
        ComparisonTolerance = kDefaultComparisonTolerance;
        SetValueCellHooks({});
        // A test that leaves through a failed ASSERT skips its ClearValue calls, so this check may
        // then fail as well; the first failure is the one to look at.
        EXPECT_EQ(TbHeapUsed(), fHeapAtStart);
    }

    // Runs left op right; the operands and the result are released.
    std::string Run(ValueCell left, ValueCell right, uint8_t op, int16_t* error, bool negate = false)
    {
        ValueCell result;
        *error = OperateValues(&left, &right, op, &result, negate);
        // The description must be made before the cells are cleared, since a text is read through
        // the result's handle. The operands are cleared apart from the result, so a result must
        // not share a handle with either of them.
        std::string described = Describe(result);
        ClearValue(&left);
        ClearValue(&right);
        ClearValue(&result);
        return described;
    }

    // One row of a table: the operation as written in the language, its operands, and the expected
    // error and description. A row that expects an error leaves the result empty, because RunCases
    // does not look at it then.
    struct Case {
        const char* what;
        ValueCell left;
        uint8_t op;
        ValueCell right;
        int16_t error;
        std::string result;
    };
    void RunCases(const std::vector<Case>& cases)
    {
        // The rows themselves are not cleared here. Run takes the cells by value and clears its
        // copies, which is what releases the handles the builders made, so each row is run just
        // once.
        for (const Case& c : cases) {
            int16_t error = -1;
            std::string result = Run(c.left, c.right, c.op, &error);
            EXPECT_EQ(error, c.error) << c.what;
            // When an error is expected, only its code is compared; what the result cell then
            // holds is not part of the row.
            if (c.error == 0) {
                EXPECT_EQ(result, c.result) << c.what;
            }
        }
    }
    size_t fHeapAtStart = 0;
};

// --- numbers ---

TEST_F(ValueOperatorsTest, RealsFollowTheNumberTable)
{
    RunCases({
        {"0.1 + 0.2", Real(0.1), kOpAdd, Real(0.2), 0, "real 0.3"},
        {"7 - 9", Real(7), kOpSubtract, Real(9), 0, "real -2"},
        {"1 / 0", Real(1), kOpDivide, Real(0), 0, "real inf"},
        {"2.5 * 4", Real(2.5), kOpMultiply, Real(4), 0, "real 10"},
        {"2 ^ 10", Real(2), kOpPower, Real(10), 0, "real 1024"},
        {"7 \\ 2", Real(7), kOpIntegerDivide, Real(2), 0, "real 3"},
        {"-7 \\ 2", Real(-7), kOpIntegerDivide, Real(2), 0, "real -4"},
        {"7 % 0", Real(7), kOpModulo, Real(0), 0, "real 0"},
        {"-7 % 2", Real(-7), kOpModulo, Real(2), 0, "real -1"},
        {"7.6 % 3", Real(7.6), kOpModulo, Real(3), 0, "real 2"},
        {"0.1 + 0.2 = 0.3", Real(0.1 + 0.2), kOpEqual, Real(0.3), 0, "boolean 1"},
        {"1 < 1.0000005", Real(1), kOpLess, Real(1.0000005), 0, "boolean 0"},
        {"1 < 1.00001", Real(1), kOpLess, Real(1.00001), 0, "boolean 1"},
        {"1.0000005 > 1", Real(1.0000005), kOpGreater, Real(1), 0, "boolean 0"},
        {"1 <= 1.0000005", Real(1), kOpLessOrEqual, Real(1.0000005), 0, "boolean 1"},
        {"2 >= 3", Real(2), kOpGreaterOrEqual, Real(3), 0, "boolean 0"},
        {"1 # 1.0000005", Real(1), kOpNotEqual, Real(1.0000005), 0, "boolean 0"},
        {"real ^| real", Real(1), kOpTilde, Real(1), kErrNumberOperator, ""},
        {"real + longint", Real(1.5), kOpAdd, Long(2), 0, "real 3.5"},
        {"longint + real", Long(2), kOpAdd, Real(1.5), 0, "real 3.5"},
        {"real + 64-bit", Real(1.5), kOpAdd, Long64(7, 7), 0, "real 1.5"},
        {"3.7 & 1", Real(3.7), kOpAnd, Long(1), 0, "longint 0"},
        {"2.5 | 1 rounds to even first", Real(2.5), kOpOr, Real(1), 0, "longint 3"},
    });
}

// Shows that the comparisons read the global tolerance at the time of the call. With 0, the tiny
// error in 0.1 + 0.2 makes it unequal to 0.3; with 0.001, a difference of 0.0005 vanishes, so 1 is
// equal to 1.0005 and no longer less than it.
TEST_F(ValueOperatorsTest, ToleranceZeroComparesExactly)
{
    ComparisonTolerance = 0;
    int16_t error = 0;
    EXPECT_EQ(Run(Real(0.1 + 0.2), Real(0.3), kOpEqual, &error), "boolean 0");
    ComparisonTolerance = 0.001;
    EXPECT_EQ(Run(Real(1), Real(1.0005), kOpEqual, &error), "boolean 1");
    EXPECT_EQ(Run(Real(1), Real(1.0005), kOpLess, &error), "boolean 0");
}

TEST_F(ValueOperatorsTest, LongintsFollowTheIntegerTable)
{
    RunCases({
        {"2147483647 + 1", Long(2147483647), kOpAdd, Long(1), 0, "longint -2147483648"},
        {"7 \\ 2", Long(7), kOpIntegerDivide, Long(2), 0, "longint 3"},
        {"-7 \\ 2", Long(-7), kOpIntegerDivide, Long(2), 0, "longint -3"},
        {"7 \\ 0", Long(7), kOpIntegerDivide, Long(0), 0, "longint 0"},
        {"7 % 0", Long(7), kOpModulo, Long(0), 0, "longint 0"},
        {"-7 % 2", Long(-7), kOpModulo, Long(2), 0, "longint -1"},
        {"most negative \\ -1 wraps", Long(INT32_MIN), kOpIntegerDivide, Long(-1), 0, "longint -2147483648"},
        {"most negative % -1", Long(INT32_MIN), kOpModulo, Long(-1), 0, "longint 0"},
        {"7 / 2", Long(7), kOpDivide, Long(2), 0, "real 3.5"},
        {"2 ^ 3", Long(2), kOpPower, Long(3), 0, "real 8"},
        {"1 << 32", Long(1), kOpShiftLeft, Long(32), 0, "longint 0"},
        {"1 << 31", Long(1), kOpShiftLeft, Long(31), 0, "longint -2147483648"},
        {"-1 >> 28 is logical", Long(-1), kOpShiftRight, Long(28), 0, "longint 15"},
        {"1 << -1", Long(1), kOpShiftLeft, Long(-1), 0, "longint 0"},
        {"5 ?? 0", Long(5), kOpTestBit, Long(0), 0, "boolean 1"},
        {"5 ?? 1", Long(5), kOpTestBit, Long(1), 0, "boolean 0"},
        {"5 ?- 0", Long(5), kOpClearBit, Long(0), 0, "longint 4"},
        {"0 ?+ 33 takes the bit modulo 32", Long(0), kOpSetBit, Long(33), 0, "longint 2"},
        {"12 ^| 10", Long(12), kOpExclusiveOr, Long(10), 0, "longint 6"},
        {"-1 < 0", Long(-1), kOpLess, Long(0), 0, "boolean 1"},
        {"3 >= 3", Long(3), kOpGreaterOrEqual, Long(3), 0, "boolean 1"},
        {"longint ~ longint", Long(3), kOpTilde, Long(3), kErrNumberOperator, ""},
    });
}

TEST_F(ValueOperatorsTest, LongintArithmeticWrapsAsThirtyTwoBitIntegersDo)
{
    std::mt19937 random(20261214);   // fixed seed: a failure replays
    std::uniform_int_distribution<int64_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 2000; ++i) {
        int32_t l = int32_t(any(random));
        // Two random 32-bit numbers would rarely give a shift count below 32 or a small divisor.
        // Every seventh round therefore draws the right operand from -39 to 39, which also makes 0
        // and -1 likely to turn up.
        int32_t r = int32_t(i % 7 == 0 ? int32_t(any(random) % 40) : any(random));
        // The expected values are worked out on unsigned copies, because signed overflow is
        // undefined in C++ while unsigned arithmetic wraps modulo 2 to the 32nd.
        uint32_t ul = uint32_t(l);
        uint32_t ur = uint32_t(r);
        struct Expect {
            uint8_t op;
            int32_t value;
        };
        // The special cases avoid operations that C++ leaves undefined: a shift by 32 or more,
        // division by zero, and the lowest longint divided by -1. For that last one 0u - ul wraps
        // back to the same number, and the remainder is 0. A negative shift count is a huge
        // unsigned number and so gives 0 as well.
        const Expect expected[] = {
            {kOpAdd, int32_t(ul + ur)},
            {kOpSubtract, int32_t(ul - ur)},
            {kOpMultiply, int32_t(ul * ur)},
            {kOpAnd, int32_t(ul & ur)},
            {kOpOr, int32_t(ul | ur)},
            {kOpExclusiveOr, int32_t(ul ^ ur)},
            {kOpShiftRight, ur >= 32 ? 0 : int32_t(ul >> ur)},
            {kOpShiftLeft, ur >= 32 ? 0 : int32_t(ul << ur)},
            {kOpIntegerDivide, r == 0 ? 0 : (r == -1 ? int32_t(0u - ul) : l / r)},
            {kOpModulo, r == 0 || r == -1 ? 0 : l % r},
            {kOpSetBit, int32_t(ul | (1u << (ur & 31)))},
            {kOpClearBit, int32_t(ul & ~(1u << (ur & 31)))},
        };
        for (const Expect& e : expected) {
            int16_t error = -1;
            // The operands go into the message because a mismatch in a random round could not be
            // understood from the result alone.
            EXPECT_EQ(Run(Long(l), Long(r), e.op, &error), "longint " + std::to_string(e.value))
                << l << " op " << int(e.op) << " " << r;
            EXPECT_EQ(error, 0);
        }
    }
}

// With negate set, OperateValues changes the sign of the right operand's own cell before it
// applies the operator: 10 + 4 becomes 10 + -4, which is 6, and the right cell holds -4
// afterwards. A caller that needs the old value must keep a copy. The left cell stays as it was.
TEST_F(ValueOperatorsTest, NegationAppliesToTheRightOperandInPlace)
{
    ValueCell left = Real(10);
    ValueCell right = Real(4);
    ValueCell result;
    EXPECT_EQ(OperateValues(&left, &right, kOpAdd, &result, /*negate=*/true), 0);
    EXPECT_EQ(Describe(result), "real 6");
    EXPECT_EQ(CellReal(&right, kCellValueOffset), -4);
    EXPECT_EQ(CellReal(&left, kCellValueOffset), 10);

    int16_t error = 0;
    // The lowest longint has no positive counterpart, so negating it wraps back to itself and the
    // sum with 0 is the same number.
    EXPECT_EQ(Run(Long(0), Long(INT32_MIN), kOpAdd, &error, /*negate=*/true), "longint -2147483648");
    EXPECT_EQ(Run(Long64(1, 2), Long64(3, 4), kOpEqual, &error, /*negate=*/true), "boolean 1");
}

// Multiplying an undefined left operand by a value gives that value, whatever its type. The text
// row also shows that the result owns its own characters, since Run clears the right operand and
// the result separately. Other operators get no such treatment: with + the error is
// kErrIncompatibleOperands and the result stays undefined.
TEST_F(ValueOperatorsTest, TheFirstOperandIsACopyOfTheRight)
{
    int16_t error = -1;
    EXPECT_EQ(Run(Undefined(), Text("first"), kOpMultiply, &error), "text \"first\"");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Run(Undefined(), Real(2), kOpAdd, &error), "undefined");
    EXPECT_EQ(error, kErrIncompatibleOperands);
}

// --- 64-bit integers ---

TEST_F(ValueOperatorsTest, SixtyFourBitIntegersHaveNoArithmetic)
{
    // Two 64-bit cells compare as equal whatever they hold, so 1 = 2 and 1 >= 2 are true while 1 <
    // 2 and 1 # 2 are false. Arithmetic between them, or with a longint, gives a 64-bit zero
    // without an error. Next to a real the 64-bit operand counts as 0 and the result is a real: 0
    // + 2 is 2. Bit operators are refused.
    RunCases({
        {"equal", Long64(1, 0), kOpEqual, Long64(2, 0), 0, "boolean 1"},
        {"less", Long64(1, 0), kOpLess, Long64(2, 0), 0, "boolean 0"},
        {"not equal", Long64(1, 0), kOpNotEqual, Long64(2, 0), 0, "boolean 0"},
        {"at least", Long64(1, 0), kOpGreaterOrEqual, Long64(2, 0), 0, "boolean 1"},
        {"sum", Long64(1, 0), kOpAdd, Long64(2, 0), 0, "64-bit 0:0"},
        {"with a longint", Long64(1, 0), kOpAdd, Long(5), 0, "64-bit 0:0"},
        {"longint with it", Long(5), kOpMultiply, Long64(3, 0), 0, "64-bit 0:0"},
        {"with a real", Long64(9, 9), kOpAdd, Real(2), 0, "real 2"},
        {"bits", Long64(1, 0), kOpAnd, Long64(1, 0), kErrNumberOperator, ""},
    });
}

// --- texts ---

TEST_F(ValueOperatorsTest, TextsConcatenateCompareAndRepeat)
{
    // A text times a number repeats the text, with the operands in either order; a count of zero
    // or less, or a 64-bit count, gives an empty text. Two fixed strings add up to a fixed string
    // whose capacity is the joined length, 2 + 3 = 5. Mixing a fixed string with a text, or
    // repeating one, gives a text. An operator that texts lack is kErrTextOperator, but a text
    // with an unsuitable type is kErrIncompatibleOperands.
    RunCases({
        {"concatenation", Text("ab"), kOpAdd, Text("cd"), 0, "text \"abcd\""},
        {"empty + text", Text(""), kOpAdd, Text("cd"), 0, "text \"cd\""},
        {"before", Text("apple"), kOpLess, Text("banana"), 0, "boolean 1"},
        {"after", Text("pear"), kOpGreater, Text("apple"), 0, "boolean 1"},
        {"equal", Text("same"), kOpEqual, Text("same"), 0, "boolean 1"},
        {"not equal", Text("same"), kOpNotEqual, Text("other"), 0, "boolean 1"},
        {"before or equal", Text("b"), kOpLessOrEqual, Text("a"), 0, "boolean 0"},
        {"text - text", Text("a"), kOpSubtract, Text("b"), kErrTextOperator, ""},
        {"text * 2", Text("abc"), kOpMultiply, Real(2), 0, "text \"abcabc\""},
        {"2 * text", Long(2), kOpMultiply, Text("abc"), 0, "text \"abcabc\""},
        {"text * 0", Text("abc"), kOpMultiply, Real(0), 0, "text \"\""},
        {"text * -1", Text("abc"), kOpMultiply, Long(-1), 0, "text \"\""},
        {"text * 64-bit", Text("abc"), kOpMultiply, Long64(3, 0), 0, "text \"\""},
        {"text + 2", Text("abc"), kOpAdd, Real(2), kErrIncompatibleOperands, ""},
        {"text + date", Text("abc"), kOpAdd, Date(1, 1, 2000), kErrIncompatibleOperands, ""},
        {"fixed + fixed", Fixed("ab"), kOpAdd, Fixed("cde"), 0, "fixed \"abcde\" of 5"},
        {"fixed < fixed", Fixed("ab"), kOpLess, Fixed("b"), 0, "boolean 1"},
        {"fixed + text", Fixed("ab"), kOpAdd, Text("cd"), 0, "text \"abcd\""},
        {"fixed * 3", Fixed("xy"), kOpMultiply, Long(3), 0, "text \"xyxyxy\""},
        {"fixed ^ fixed", Fixed("a"), kOpPower, Fixed("b"), kErrTextOperator, ""},
    });
}

TEST_F(ValueOperatorsTest, TextsAreKeptWithinThirtyTwoThousandCharacters)
{
    ValueCell left = Text(std::string(20000, 'l'));
    ValueCell right = Text(std::string(20000, 'r'));
    ValueCell result;
    ASSERT_EQ(OperateValues(&left, &right, kOpAdd, &result, false), 0);
    std::string text = TextOf(result);
    EXPECT_EQ(text.size(), 32000u);
    // The left text is kept whole and the right one is cut to the 12000 characters that remain, so
    // the seam lies at 20000 and these four characters straddle it.
    EXPECT_EQ(text.substr(19998, 4), "llrr");
    // The same cell takes the next result, so the handle it holds has to be released first.
    ClearValue(&result);

    ValueCell count = Real(100000);
    ASSERT_EQ(OperateValues(&left, &count, kOpMultiply, &result, false), 0);
    EXPECT_EQ(TextOf(result).size(), 20000u);   // one copy fits, two do not
    ClearValue(&result);

    ValueCell fixed = Fixed(std::string(200, 'f'));
    ValueCell fixed2 = Fixed(std::string(100, 'g'));
    ASSERT_EQ(OperateValues(&fixed, &fixed2, kOpAdd, &result, false), 0);
    // 200 + 100 characters exceed the 255 that a length byte can count, so the result of two fixed
    // strings becomes a text here.
    EXPECT_EQ(TextOf(result).size(), 300u);   // longer than a fixed string holds
    // The two fixed strings are missing from this list because they keep their characters in the
    // cell and own no handle.
    for (ValueCell* cell : {&left, &right, &result})
        ClearValue(cell);
}

// Texts up to the cell's 32767 characters, past the operators' 32000: each
// result stays within its total and copies only what its block holds (the
// sanitizers see a copy past the block).
TEST_F(ValueOperatorsTest, LongTextsAreCutToTheTotalBeforeTheyAreCopied)
{
    struct Case {
        const char* name;
        int32_t leftLength;   // 0: the count or the fixed string is on the left
        uint8_t op;
        int32_t rightLength;
        double count;
        size_t expected;
    };
    // Repetition keeps only whole copies: 16001 * 2 would need 32002, so one copy stays, and 10667
    // * 5 stops at two copies, 21334, since a third would make 32001. Only a single copy that is
    // itself too long is cut, as with 32001 * 1. Addition fills the total exactly, cutting
    // whichever text crosses 32000.
    const Case cases[] = {
        {"32001 * 1", 32001, kOpMultiply, 0, 1, 32000},
        {"32767 * 1", 32767, kOpMultiply, 0, 1, 32000},
        {"1 * 32767", 0, kOpMultiply, 32767, 1, 32000},
        {"32767 * 2", 32767, kOpMultiply, 0, 2, 32000},
        {"32000 * 3", 32000, kOpMultiply, 0, 3, 32000},
        {"16001 * 2", 16001, kOpMultiply, 0, 2, 16001},
        {"10667 * 5", 10667, kOpMultiply, 0, 5, 21334},
        {"32767 + 32767", 32767, kOpAdd, 32767, 0, 32000},
        {"32767 + 1", 32767, kOpAdd, 1, 0, 32000},
        {"1 + 32767", 1, kOpAdd, 32767, 0, 32000},
        {"fixed + 32767", -1, kOpAdd, 32767, 0, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A positive length makes a text, a negative one a fixed string of 200 characters, and
        // zero puts the count on this side.
        ValueCell left = c.leftLength > 0 ? Text(std::string(size_t(c.leftLength), 'l'))
            : (c.leftLength < 0 ? Fixed(std::string(200, 'f')) : Real(c.count));
        ValueCell right = c.rightLength > 0 ? Text(std::string(size_t(c.rightLength), 'r')) : Real(c.count);
        ValueCell result;
        ResetCell(&result);
        ASSERT_EQ(OperateValues(&left, &right, c.op, &result, false), 0);
        ASSERT_EQ(CellType(&result), kCellText);
        EXPECT_EQ(size_t(CellWord(&result, kCellTextLengthOffset)), c.expected);
        // The block must be exactly as long as the length word says, so a result that was cut may
        // not keep spare room in its handle.
        EXPECT_EQ(BytesOf(CellHandle(&result, kCellTextHandleOffset)).size(), c.expected);
        for (ValueCell* cell : {&left, &right, &result})
            ClearValue(cell);
    }
}

// --- dates and times ---

TEST_F(ValueOperatorsTest, DateArithmeticAgreesWithPythonsCalendar)
{
    std::ifstream table(std::string(KQ_TEST_DATA_DIR) + "/date_cases.txt");
    ASSERT_TRUE(table.good()) << "tests/make_date_cases.py writes the table";
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        std::istringstream in(line);
        std::string kind;
        int d = 0, m = 0, y = 0, n = 0, d2 = 0, m2 = 0, y2 = 0;
        in >> kind;
        int16_t error = -1;
        // An "add" row holds a date, a number of days and the date reached. It is checked three
        // ways: date + days, the way back with the days as a real, and days + date. The other rows
        // hold two dates and then the days between them, which the subtraction returns as a real.
        if (kind == "add") {
            in >> d >> m >> y >> n >> d2 >> m2 >> y2;
            std::string expected = "date " + std::to_string(d2) + "/" + std::to_string(m2) + "/" + std::to_string(y2);
            EXPECT_EQ(Run(Date(d, m, y), Long(n), kOpAdd, &error), expected) << line;
            EXPECT_EQ(Run(Date(d2, m2, y2), Real(n), kOpSubtract, &error), "date " + std::to_string(d) + "/"
                    + std::to_string(m) + "/" + std::to_string(y))
                << line;
            EXPECT_EQ(Run(Long(n), Date(d, m, y), kOpAdd, &error), expected) << line;
        } else {
            in >> d >> m >> y >> d2 >> m2 >> y2 >> n;
            EXPECT_EQ(Run(Date(d, m, y), Date(d2, m2, y2), kOpSubtract, &error), "real " + std::to_string(n))
                << line;
        }
        EXPECT_EQ(error, 0) << line;
        ++rows;
    }
    // Guards against a table that opens but is empty or cut short, which would otherwise pass
    // without checking much.
    EXPECT_GT(rows, 400);
}

TEST_F(ValueOperatorsTest, DatesFollowTheDateTable)
{
    // The difference of two dates is a real, and 1 March 2000 minus 29 February 2000 is 1 because
    // 2000 is a leap year. The null date stays null when days are added. A number on the left of a
    // minus is still taken from the date, so 1 - 2/1/2000 is 1/1/2000. A 64-bit number counts as
    // no days. Date + date is kErrDateOperator, while an unsuitable partner type is
    // kErrIncompatibleOperands.
    RunCases({
        {"one day apart", Date(1, 3, 2000), kOpSubtract, Date(29, 2, 2000), 0, "real 1"},
        {"null date + 5", Date(0, 0, 0), kOpAdd, Long(5), 0, "date 0/0/0"},
        {"number - date subtracts", Long(1), kOpSubtract, Date(2, 1, 2000), 0, "date 1/1/2000"},
        {"before", Date(31, 12, 1999), kOpLess, Date(1, 1, 2000), 0, "boolean 1"},
        {"after", Date(31, 12, 1999), kOpGreater, Date(1, 1, 2000), 0, "boolean 0"},
        {"equal", Date(5, 6, 2007), kOpEqual, Date(5, 6, 2007), 0, "boolean 1"},
        {"on or before", Date(5, 6, 2007), kOpLessOrEqual, Date(5, 6, 2007), 0, "boolean 1"},
        {"date + date", Date(1, 1, 2000), kOpAdd, Date(1, 1, 2000), kErrDateOperator, ""},
        {"date * 2", Date(1, 1, 2000), kOpMultiply, Long(2), kErrIncompatibleOperands, ""},
        {"date + 64-bit", Date(1, 1, 2000), kOpAdd, Long64(5, 0), 0, "date 1/1/2000"},
        {"date + text", Date(1, 1, 2000), kOpAdd, Text("x"), kErrIncompatibleOperands, ""},
    });
}

TEST_F(ValueOperatorsTest, TimesFollowTheTimeTable)
{
    RunCases({
        {"time + time", Time(10), kOpAdd, Time(5), 0, "time 15"},
        {"time - time past midnight", Time(10), kOpSubtract, Time(86400), 0, "time -86390"},
        {"time + number", Time(10), kOpAdd, Long(5), 0, "real 15"},
        {"number + time", Real(5), kOpAdd, Time(10), 0, "real 15"},
        {"time * time", Time(3), kOpMultiply, Time(4), 0, "real 12"},
        {"time / time", Time(3), kOpDivide, Time(4), 0, "real 0.75"},
        {"time \\ time", Time(7), kOpIntegerDivide, Time(2), 0, "time 3"},
        {"time % 0 time", Time(7), kOpModulo, Time(0), 0, "time 0"},
        {"time < time", Time(7), kOpLess, Time(8), 0, "boolean 1"},
        {"time = number within tolerance", Time(7), kOpEqual, Real(7.0000001), 0, "boolean 1"},
        {"time < number compares exactly", Time(7), kOpLess, Real(7.0000001), 0, "boolean 1"},
        {"time & time", Time(7), kOpAnd, Time(1), kErrNumberOperator, ""},
        {"time + 64-bit", Time(7), kOpAdd, Long64(1, 0), 0, "real 7"},
    });
}

// --- Booleans and pointers ---

TEST_F(ValueOperatorsTest, BooleansAndPointersCompare)
{
    // Booleans know only the logical operators and equality in these rows; ordering them is
    // kErrBooleanOperator. Pointers are equal when both the name and the index match, even though
    // each Pointer call made its own handle. Adding two pointers is reported as incompatible
    // operands, not as an operator error of their own.
    RunCases({
        {"true & false", Boolean(true), kOpAnd, Boolean(false), 0, "boolean 0"},
        {"true | false", Boolean(true), kOpOr, Boolean(false), 0, "boolean 1"},
        {"true = true", Boolean(true), kOpEqual, Boolean(true), 0, "boolean 1"},
        {"true # false", Boolean(true), kOpNotEqual, Boolean(false), 0, "boolean 1"},
        {"true < false", Boolean(true), kOpLess, Boolean(false), kErrBooleanOperator, ""},
        {"true + 1", Boolean(true), kOpAdd, Long(1), kErrIncompatibleOperands, ""},
        {"same variable", Pointer("vName", 3), kOpEqual, Pointer("vName", 3), 0, "boolean 1"},
        {"other element", Pointer("vName", 3), kOpEqual, Pointer("vName", 4), 0, "boolean 0"},
        {"other name", Pointer("vName", 3), kOpNotEqual, Pointer("vOther", 3), 0, "boolean 1"},
        {"pointer + pointer", Pointer("a", 0), kOpAdd, Pointer("a", 0), kErrIncompatibleOperands, ""},
    });
    // A nil pointer is a cell of pointer type without a target handle. Two of them are equal, and
    // one is never equal to a pointer that has a target. The same cell can go into several runs
    // because it owns nothing that Run could release.
    ValueCell nil = Undefined();
    SetCellType(&nil, kCellPointer);
    ValueCell nil2 = nil;
    int16_t error = -1;
    EXPECT_EQ(Run(nil, nil2, kOpEqual, &error), "boolean 1");
    EXPECT_EQ(Run(nil, Pointer("a", 0), kOpEqual, &error), "boolean 0");
    EXPECT_EQ(Run(Pointer("a", 0), nil, kOpNotEqual, &error), "boolean 1");
}

// Calls the record comparison directly, since Pointer builds only variable targets. Byte 0 tells
// the two kinds apart: it is 0 for the field records here and 1 for variables.
TEST_F(ValueOperatorsTest, FieldTargetsCompareByTableFieldAndPath)
{
    uint8_t a[kPointerTargetSize] = {};
    uint8_t b[kPointerTargetSize] = {};
    // The five words start at byte 2, so the field is at 2, the table at 4, the depth at 6 and the
    // path at 8. A depth of 2 means that both path entries, 5 and 1, take part.
    const int16_t fields[] = {3, 2, 2, 5, 1};   // field, table, depth, path
    std::memcpy(a + 2, fields, sizeof fields);
    std::memcpy(b + 2, fields, sizeof fields);
    b[40] = 9;   // bytes 40 and 41 take no part
    EXPECT_TRUE(PointerTargetsEqual(a, b));
    // Byte 10 belongs to the second path entry, which the depth of 2 still includes.
    b[2 + 8] = 6;   // another path entry
    EXPECT_FALSE(PointerTargetsEqual(a, b));
    b[0] = 1;   // a variable against a field
    EXPECT_FALSE(PointerTargetsEqual(a, b));
    // A damaged name length is read within the record.
    uint8_t v[kPointerTargetSize] = {1, 0, 200};
    uint8_t w[kPointerTargetSize] = {1, 0, 200};
    EXPECT_TRUE(PointerTargetsEqual(v, w));
}

// --- pictures ---

std::string DataOf(const ValueCell& cell)
{
    return BytesOf(CellHandle(&cell, kCellDataHandleOffset)).substr(0, size_t(CellLong(&cell, kCellDataSizeOffset)));
}

// Reads the trailer back through ReadPictureTrailer, so the tests see the offsets and the mode as
// numbers rather than as bytes. A trailer that cannot be read is reported here, and the caller
// still gets an object to compare.
PictureTrailer TrailerOf(const ValueCell& cell)
{
    PictureTrailer trailer;
    EXPECT_TRUE(ReadPictureTrailer(CellHandle(&cell, kCellDataHandleOffset), CellLong(&cell, kCellDataSizeOffset),
        &trailer));
    return trailer;
}

TEST_F(ValueOperatorsTest, PicturesMoveByTheirTrailer)
{
    struct Case {
        const char* what;
        ValueCell left;
        uint8_t op;
        ValueCell right;
        int16_t first, second;
    };
    // A number changes only the trailer: + and - act on the first offset, 10 + 5 = 15, and / adds
    // to the second, 20 + -30 = -10. A real is accepted too, and 10 - 2.4 ends up as 8. The
    // drawing bytes must come through unchanged.
    const Case cases[] = {
        {"+ moves the first offset", Picture("DRAW", 10, 20, 0), kOpAdd, Long(5), 15, 20},
        {"- moves it back", Picture("DRAW", 10, 20, 0), kOpSubtract, Real(2.4), 8, 20},
        {"/ moves the second offset", Picture("DRAW", 10, 20, 0), kOpDivide, Long(-30), 10, -10},
        {"a number on the left", Long(5), kOpAdd, Picture("DRAW", 1, 1, 0), 6, 1},
    };
    for (const Case& c : cases) {
        ValueCell left = c.left;
        ValueCell right = c.right;
        ValueCell result;
        ASSERT_EQ(OperateValues(&left, &right, c.op, &result, false), 0) << c.what;
        EXPECT_EQ(DataOf(result).substr(0, 4), "DRAW") << c.what;
        EXPECT_EQ(TrailerOf(result).firstOffset, c.first) << c.what;
        EXPECT_EQ(TrailerOf(result).secondOffset, c.second) << c.what;
        for (ValueCell* cell : {&left, &right, &result})
            ClearValue(cell);
    }
    int16_t error = 0;
    // 32000 + 1000 is 33000, which does not fit the signed 16-bit offset. This is an error that
    // leaves the result undefined, not a wrapped or clamped offset.
    EXPECT_EQ(Run(Picture("DRAW", 32000, 0, 0), Long(1000), kOpAdd, &error), "undefined");
    EXPECT_EQ(error, kErrPictureOffsetRange);
    // A number operator that has no meaning for a picture is not an error here: it gives an empty
    // picture. Moving an empty picture also gives an empty one.
    EXPECT_EQ(Run(Picture("DRAW", 0, 0, 0), Long(2), kOpPower, &error), "picture of 0");
    EXPECT_EQ(error, 0);
    ValueCell empty = Undefined();
    SetCellType(&empty, kCellPicture);
    EXPECT_EQ(Run(empty, Long(2), kOpAdd, &error), "picture of 0");
}

// A picture of width x height pixels painted in one colour (0xRRGGBB), as
// a picture value holds it: toolbox picture data, then the trailer.
ValueCell Painted(int32_t width, int32_t height, uint32_t rgb, int16_t first = 0, int16_t second = 0)
{
    PictWriter writer(0, 0, width, height);
    // Widens an 8-bit channel to 16 bits by repeating the byte: 0xFF * 0x101 is 0xFFFF and 0x80 *
    // 0x101 is 0x8080, so full intensity stays full and zero stays zero.
    auto channel = [rgb](int shift) { return uint16_t(((rgb >> shift) & 0xFF) * 0x101); };
    EXPECT_EQ(writer.ForeColour(channel(16), channel(8), channel(0)), 0);
    EXPECT_EQ(writer.Shape(kPictShapeRect, kPictVerbPaint, 0, 0, width, height), 0);
    std::vector<uint8_t> bytes = writer.Finish();
    // Picture values keep the header in machine byte order, so it is swapped after writing. Show
    // relies on this when it asks for a header that is not big-endian; without the swap the frame
    // size would be read wrongly.
    SwapPictHeader(bytes.data(), uint32_t(bytes.size()));
    return Picture(std::string(bytes.begin(), bytes.end()), first, second, 0);
}

// What a result shows: its frame's size and the colours (0xRRGGBB) of the
// pixels asked for, played back; "picture of 0" for an empty one.
struct Shown {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> colours;
};
Shown Show(const ValueCell& cell, const std::vector<std::pair<int32_t, int32_t>>& points)
{
    Shown shown;
    Handle data = CellHandle(&cell, kCellDataHandleOffset);
    // The trailer is not part of the drawing and must not be handed to the player.
    const int32_t length = CellLong(&cell, kCellDataSizeOffset) - kPictureTrailerSize;
    if (data == nullptr || length <= 0)
        return shown;
    GetPictFrameSize(*data, uint32_t(length), /*bigEndian=*/false, &shown.width, &shown.height);
    // The bitmap is not started as white, so a white pixel in the expected colours has to come
    // from the picture itself and not from the background.
    MemoryBitmapDC bitmap;
    if (shown.width <= 0 || shown.height <= 0 || !bitmap.Create(shown.width, shown.height, /*white=*/false))
        return shown;
    EXPECT_EQ(PlayPicture(reinterpret_cast<const uint8_t*>(*data), uint32_t(length), /*machineOrderHeader=*/true,
                  bitmap.DC(), {0, 0, shown.width, shown.height}),
        0);
    for (const auto& [x, y] : points)
        shown.colours.push_back(NativeBitmapGetPixel(bitmap.Bitmap(), x, y) & 0xFFFFFF);
    return shown;
}

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;

TEST_F(ValueOperatorsTest, PicturesScaleAndCombineThroughThePictureLayer)
{
    struct Case {
        const char* what;
        ValueCell left;
        uint8_t op;
        ValueCell right;
        int16_t error;
        int32_t width, height;
        std::vector<std::pair<int32_t, int32_t>> points;
        std::vector<uint32_t> colours;
        int16_t mode;
    };
    // Owns no handle, so it can stand in several rows, and on both sides of one, without being
    // released twice.
    ValueCell empty = Undefined();
    SetCellType(&empty, kCellPicture);
    // A is 4 x 3 red, B 2 x 5 blue.
    const Case cases[] = {
        {"scale both", Painted(4, 3, kRed, 4, 5), kOpMultiply, Long(2), 0, 8, 6, {{0, 0}, {7, 5}}, {kRed, kRed}, 0},
        {"scale the width", Painted(4, 3, kRed), kOpScaleWidth, Long(3), 0, 12, 3, {{11, 2}}, {kRed}, 0},
        {"scale the height", Long(3), kOpScaleHeight, Painted(4, 3, kRed), 0, 4, 9, {{3, 8}}, {kRed}, 0},
        {"scale by a half", Painted(4, 3, kRed), kOpMultiply, Real(0.5), 0, 2, 2, {{1, 1}}, {kRed}, 0},
        {"scaled to nothing", Painted(4, 3, kRed), kOpMultiply, Long(0), 0, 0, 0, {}, {}, 0},
        // Refused before anything is drawn (and reported): an empty picture.
        {"scaled past the largest frame", Painted(4, 3, kRed), kOpMultiply, Long(100000), 0, 0, 0, {}, {}, 0},
        {"beside", Painted(4, 3, kRed, 1, 2), kOpAdd, Painted(2, 5, kBlue), 0, 6, 5,
            {{0, 0}, {5, 4}, {0, 4}}, {kRed, kBlue, kWhite}, 0},
        {"below", Painted(4, 3, kRed, 1, 2), kOpDivide, Painted(2, 5, kBlue), 0, 4, 8,
            {{0, 0}, {0, 7}, {3, 7}}, {kRed, kBlue, kWhite}, 0},
        {"and", Painted(4, 3, kRed), kOpAnd, Painted(2, 5, kBlue), 0, 4, 5,
            {{0, 0}, {3, 0}, {3, 4}}, {kBlue, kRed, kWhite}, kPictureModeAnd},
        {"or", Painted(4, 3, kRed), kOpOr, Painted(2, 5, kBlue), 0, 4, 5, {{1, 4}}, {kBlue}, kPictureModeOr},
        {"empty left", empty, kOpAdd, Painted(2, 5, kBlue, 7), 0, 2, 5, {{1, 4}}, {kBlue}, 0},
        {"two empty", empty, kOpAnd, empty, 0, 0, 0, {}, {}, 0},
        {"no picture in the data", Picture("not a picture", 0, 0, 0), kOpMultiply, Long(2), 0, 0, 0, {}, {}, 0},
        {"picture * picture", Painted(4, 3, kRed), kOpMultiply, Painted(2, 5, kBlue), kErrPictureOperator, 0, 0,
            {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueCell left = c.left;
        ValueCell right = c.right;
        ValueCell result;
        EXPECT_EQ(OperateValues(&left, &right, c.op, &result, false), c.error);
        // A width of 0 in a row means that an empty picture is expected, so there is nothing to
        // play back. For a row with an error only the code is checked.
        if (c.error == 0 && c.width > 0) {
            const Shown shown = Show(result, c.points);
            EXPECT_EQ(shown.width, c.width);
            EXPECT_EQ(shown.height, c.height);
            EXPECT_EQ(shown.colours, c.colours);
            EXPECT_EQ(TrailerOf(result).mode, c.mode);
        } else if (c.error == 0) {
            EXPECT_EQ(Describe(result), "picture of 0");
        }
        for (ValueCell* cell : {&left, &right, &result})
            ClearValue(cell);
    }
}

// Pairs of types that no operator table covers give the same error whatever the operator,
// including equality: Boolean = longint is refused, not false. An undefined left operand is
// refused here because the operator is + and not *.
TEST_F(ValueOperatorsTest, OperandsOfOtherTypesDoNotCombine)
{
    RunCases({
        {"undefined + text", Undefined(), kOpAdd, Text("x"), kErrIncompatibleOperands, ""},
        {"real - text", Real(1), kOpSubtract, Text("x"), kErrIncompatibleOperands, ""},
        {"longint + Boolean", Long(1), kOpAdd, Boolean(true), kErrIncompatibleOperands, ""},
        {"Boolean + longint", Boolean(true), kOpEqual, Long(1), kErrIncompatibleOperands, ""},
        {"date + time", Date(1, 1, 2000), kOpAdd, Time(1), kErrIncompatibleOperands, ""},
    });
}

} // namespace

} // namespace ValueOperatorsTest_local

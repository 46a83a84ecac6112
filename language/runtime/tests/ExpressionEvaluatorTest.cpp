/*
 * Builds expressions by hand as runs of token bytes, puts them into code blocks and evaluates
 * them, then compares the result cell and the error word with expected values. The builders make
 * one token apiece, BlockOf appends them to a block, and the fixture's Evaluate hands that block
 * to EvaluateFormula with an optional handle of parameter cells. The language state is global: the
 * error word, the process state, the delegates and the current frame. So the fixture sets a known
 * state before a test, restores it afterwards and compares the heap in use. An error left pending
 * stops the next evaluation, which is why several tests zero it between two calls.
 */
#include "language/runtime/ExpressionEvaluator.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeCalls.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace ExpressionEvaluatorTest_local {

namespace {

using Bytes = std::vector<uint8_t>;

// --- token builders ---

Bytes Simple(uint8_t kind)
{
    // The shortest token is two bytes, the kind and a zero flag byte, so a parenthesis or a
    // semicolon advances the position by 2.
    return {kind, 0};
}

Bytes Op(uint8_t code)
{
    // The operator code sits at offset 2 and a zero byte fills the token to four bytes.
    return {TokOperator, 0, code, 0};
}

// The same eight-byte layout serves other 32-bit constants through the subtype: a time is built as
// Long(3600, kConstantTime), with its value at offset 4.
Bytes Long(int32_t value, uint8_t subtype = kConstantLongint)
{
    Bytes token(8, 0);
    token[0] = TokConstant;
    token[2] = subtype;
    std::memcpy(token.data() + 4, &value, sizeof value);
    return token;
}

Bytes Real(double value)
{
    // Zero-filled to the full token buffer size, so the bytes after the eight of the value are
    // defined whatever length the block takes for the token.
    Bytes token(kTokenBufferSize, 0);
    token[0] = TokConstant;
    token[2] = kConstantReal;
    std::memcpy(token.data() + 4, &value, sizeof value);
    return token;
}

Bytes String(const std::string& text)
{
    // Four header bytes, a length byte, the characters and one zero byte after them. The length is
    // a single byte, so a text must stay within 255 characters; "abc" gives a token of 9 bytes.
    Bytes token(4 + 1 + text.size() + 1, 0);
    token[0] = TokConstant;
    token[2] = kConstantString;
    token[4] = uint8_t(text.size());
    std::memcpy(token.data() + 5, text.data(), text.size());
    return token;
}

Bytes DateConstant(int16_t day, int16_t month, int16_t year)
{
    Bytes token(10, 0);
    token[0] = TokConstant;
    token[2] = kConstantDate;
    // Day, month and year are three 16-bit words from offset 4, in the machine's own byte order,
    // which makes the token 10 bytes long.
    const int16_t parts[3] = {day, month, year};
    std::memcpy(token.data() + 4, parts, sizeof parts);
    return token;
}

Bytes Parameter(int16_t n)
{
    Bytes token(4, 0);
    token[0] = TokParameter;
    // The number is a signed word at offset 2. A value of -1 means that the number comes from a
    // braced expression following the token.
    std::memcpy(token.data() + 2, &n, sizeof n);
    return token;
}

Bytes Name(uint8_t kind, const std::string& name)
{
    Bytes token(2 + 1 + name.size() + 1, 0);
    token[0] = kind;
    token[2] = uint8_t(name.size());
    std::memcpy(token.data() + 3, name.data(), name.size());
    // A name token can have a fixed size larger than its characters need. TokenSize tells the
    // length from the bytes already filled in, and the vector grows to it, so that a reader
    // copying a whole token stays inside the vector.
    token.resize(std::max(token.size(), size_t(TokenSize(token.data()))));
    return token;
}

Bytes Unknown(const std::string& word)
{
    // Unlike the tokens built by Name, this one carries its length byte at offset 4, with the
    // characters from offset 5.
    Bytes token(4 + 1 + word.size() + 1, 0);
    token[0] = TokUnknownName;
    token[4] = uint8_t(word.size());
    std::memcpy(token.data() + 5, word.data(), word.size());
    return token;
}

OwnedHandle BlockOf(const std::vector<Bytes>& tokens)
{
    // The toolbox error is looked at after each append, so a token that did not fit shows up here
    // and not later as an odd evaluation result. The caller owns the block that is returned.
    OwnedHandle code(NewCodeBlock());
    for (const Bytes& token : tokens) {
        AppendToken(code.Get(), token.data());
        EXPECT_EQ(LastToolboxError, 0);
    }
    return code;
}

// --- cells ---

std::string TextOf(const ValueCell* cell)
{
    // A length byte and at most 255 characters fill the 256 bytes exactly. The string is built
    // from the length, not up to a zero byte, so embedded zeros survive.
    unsigned char string[256];
    ValueToPString(cell, string);
    return std::string(reinterpret_cast<const char*>(string + 1), string[0]);
}

// A handle of parameter cells: cell 0 the result, then the parameters.
class Parameters {
public:
    // One cell more than the count is allocated, for the result in cell 0; the loop therefore runs
    // to count inclusive. Two parameters give three cells.
    explicit Parameters(size_t count) : fCells(TbNewHandleClear(int32_t((count + 1) * sizeof(ValueCell))))
    {
        for (size_t i = 0; i <= count; ++i)
            ResetCell(At(i));
    }
    ~Parameters()
    {
        // The number of cells is taken back from the handle's size. The values are released here,
        // in the body, because the member handle that holds the cells is disposed of after it.
        for (size_t i = 0; i * sizeof(ValueCell) < size_t(TbGetHandleSize(fCells.Get())); ++i)
            ClearValue(At(i));
    }
    // The handle is dereferenced anew at each call. The pointer is good only while the block stays
    // where it is, so it should not be kept across something that may move memory.
    ValueCell* At(size_t n) { return reinterpret_cast<ValueCell*>(*fCells.Get()) + n; }
    void SetLong(size_t n, int32_t value)
    {
        SetCellType(At(n), kCellLongint);
        SetCellLong(At(n), kCellValueOffset, value);
    }
    void SetText(size_t n, const std::string& text)
    {
        unsigned char string[256];
        // The text is turned into a length-prefixed string first, so it must not exceed 255
        // characters, or the length byte would wrap and the copy would run past the buffer.
        string[0] = uint8_t(text.size());
        std::memcpy(string + 1, text.data(), text.size());
        PStringToTextValue(string, At(n));
    }
    void SetBlob(size_t n, const Bytes& bytes)
    {
        // The data block is allocated before a cell pointer is taken. It then belongs to the cell,
        // and the destructor releases it through ClearValue.
        Handle data = TbNewHandle(int32_t(bytes.size()));
        std::memcpy(*data, bytes.data(), bytes.size());
        SetCellType(At(n), kCellBlob);
        SetCellLong(At(n), kCellDataSizeOffset, int32_t(bytes.size()));
        SetCellHandle(At(n), kCellDataHandleOffset, data);
    }
    Handle Get() const { return fCells.Get(); }

private:
    OwnedHandle fCells;
};

class ExpressionEvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The services, the numeric environment and the global state are set before the heap is
        // measured, so that what they allocate is not counted against the test.
        RegisterValueCellServices();
        SetNumericEnv(0);
        LastLanguageError = 0;
        ResetMethodExecutionDelegate();
        *CurrentProcessState() = ProcessLanguageState{};
        ResetCell(&fResult);
        // Taken last: TearDown expects exactly this amount in use again, so a test has to release
        // whatever it allocates beyond the result cell.
        fHeapAtStart = TbHeapUsed();
    }
    void TearDown() override
    {
        // The result may own a text or BLOB block, so it has to be released before the heap is
        // compared.
        ClearValue(&fResult);
        ResetMethodExecutionDelegate();
        // A test that aborted the process leaves it aborted otherwise, and
        // the tests of other fixtures after it would run nothing.
        *CurrentProcessState() = ProcessLanguageState{};
        LastLanguageError = 0;
        // An evaluation pushes a frame of its own; a null pointer here shows that the frames were
        // taken off again, on the error paths as well.
        EXPECT_EQ(CurrentMethodFrame, nullptr);
        EXPECT_EQ(TbHeapUsed(), fHeapAtStart);
    }

    // Evaluates the tokens as a formula; answers the error word left.
    int16_t Evaluate(const std::vector<Bytes>& tokens, int16_t parameterCount = -1, Handle cells = nullptr)
    {
        // The pending error is deliberately not reset here, so a caller that expects an error must
        // zero LastLanguageError before evaluating again. A parameter count of -1 stands for no
        // parameter list. The block is released on return, so the result cell must not depend on
        // it.
        OwnedHandle code = BlockOf(tokens);
        ClearValue(&fResult);
        EvaluateFormula(nullptr, nullptr, code.Get(), /*statement=*/0, &fResult, 0, 0, nullptr, parameterCount, cells,
            nullptr);
        return LastLanguageError;
    }

    ValueCell fResult;
    size_t fHeapAtStart = 0;
};

// The expected value is held as a double whatever the type. It is cast to the type named in the
// case when it is compared, so true is written as 1.
struct NumberCase {
    const char* name;
    std::vector<Bytes> tokens;
    uint8_t type;
    double value;
};

TEST_F(ExpressionEvaluatorTest, OperatorsApplyStrictlyFromLeftToRight)
{
    // The operators have no precedence: 2+3*4 is (2+3)*4 = 20, and parentheses are needed to get
    // 14. A sign in front of an operand belongs to that operand, so 10 - -3 gives 13. In the
    // nested case 7-2 is 5, and 5*3 is 15.
    const std::vector<NumberCase> cases = {
        {"2+3*4 has no precedence", {Long(2), Op(kOpAdd), Long(3), Op(kOpMultiply), Long(4)}, kCellLongint, 20},
        {"2+(3*4) groups the product",
            {Long(2), Op(kOpAdd), Simple(TokOpenParen), Long(3), Op(kOpMultiply), Long(4), Simple(TokCloseParen)},
            kCellLongint, 14},
        {"two minus signs cancel", {Op(kOpSubtract), Op(kOpSubtract), Long(5)}, kCellLongint, 5},
        {"one minus sign negates", {Op(kOpSubtract), Long(5), Op(kOpAdd), Long(1)}, kCellLongint, -4},
        {"a leading code 3 is ignored", {Op(kOpMultiply), Long(5)}, kCellLongint, 5},
        {"a leading assignment is skipped", {Simple(TokAssign), Long(5)}, kCellLongint, 5},
        {"a negated operand after an operator", {Long(10), Op(kOpSubtract), Op(kOpSubtract), Long(3)}, kCellLongint, 13},
        {"reals", {Real(2.5), Op(kOpMultiply), Long(2)}, kCellReal, 5},
        {"a keyword before a condition is skipped", {Simple(TokIf), Long(4), Op(kOpGreater), Long(3)}, kCellBoolean, 1},
        {"nested parentheses",
            {Simple(TokOpenParen), Simple(TokOpenParen), Long(7), Simple(TokCloseParen), Op(kOpSubtract), Long(2),
                Simple(TokCloseParen), Op(kOpMultiply), Long(3)},
            kCellLongint, 15},
        {"a semicolon ends the expression", {Long(1), Simple(TokSemicolon), Long(2)}, kCellLongint, 1},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Evaluate(c.tokens), 0);
        ASSERT_EQ(CellType(&fResult), c.type);
        // Longints and Reals are compared as numbers at the value offset. The remaining type in
        // the table is the Boolean, whose value is a single byte.
        if (c.type == kCellLongint)
            EXPECT_EQ(CellLong(&fResult, kCellValueOffset), int32_t(c.value));
        else if (c.type == kCellReal)
            EXPECT_DOUBLE_EQ(CellReal(&fResult, kCellValueOffset), c.value);
        else
            EXPECT_EQ(fResult.bytes[kCellValueOffset], uint8_t(c.value));
    }
}

TEST_F(ExpressionEvaluatorTest, ConstantsKeepTheirTypes)
{
    ASSERT_EQ(Evaluate({DateConstant(14, 12, 2026)}), 0);
    EXPECT_EQ(CellType(&fResult), kCellDate);
    EXPECT_EQ(CellWord(&fResult, kCellDateOffset), 14);
    // The date's parts are consecutive 16-bit words: the day at the offset, the month 2 bytes
    // further and the year 4 bytes further.
    EXPECT_EQ(CellWord(&fResult, kCellDateOffset + 4), 2026);

    ASSERT_EQ(Evaluate({Long(3600, kConstantTime)}), 0);
    EXPECT_EQ(CellType(&fResult), kCellTime);
    EXPECT_EQ(CellLong(&fResult, kCellValueOffset), 3600);

    // A 64-bit constant with its low half first: 7 in the low half and 1 in the high half, that is
    // 4294967296 + 7 = 4294967303. Reading the halves separately shows that neither is lost or
    // swapped.
    Bytes wide(12, 0);
    wide[0] = TokConstant;
    wide[2] = kConstantLong64;
    wide[4] = 7;
    wide[8] = 1;
    ASSERT_EQ(Evaluate({wide}), 0);
    EXPECT_EQ(CellType(&fResult), kCellLong64);
    EXPECT_EQ(CellLong(&fResult, kCellValueOffset), 7);
    EXPECT_EQ(CellLong(&fResult, kCellValueOffset + 4), 1);

    ASSERT_EQ(Evaluate({String("ab"), Op(kOpAdd), String("cd")}), 0);
    EXPECT_EQ(CellType(&fResult), kCellText);
    EXPECT_EQ(TextOf(&fResult), "abcd");
}

struct ErrorCase {
    const char* name;
    std::vector<Bytes> tokens;
    int16_t error;
};

TEST_F(ExpressionEvaluatorTest, MalformedExpressionsRaiseTheirErrors)
{
    const std::vector<ErrorCase> cases = {
        {"an operator other than 1 or 3 where an operand is expected", {Op(kOpAdd), Long(5)}, kErrOperatorWithoutOperand},
        {"an assignment inside", {Long(5), Simple(TokAssign), Long(6)}, kErrAssignInExpression},
        {"an unknown name", {Unknown("nobody"), Long(1)}, kErrUnknownName},
        {"a character index on a number", {Long(5), Simple(TokOpenCharIndex), Long(1), Simple(TokCloseCharIndex)},
            kErrNotAText},
        {"a character index that is not a number",
            {String("abc"), Simple(TokOpenCharIndex), String("x"), Simple(TokCloseCharIndex)}, kErrIndexNotNumeric},
        {"an operand no layer reads (a named constant)", {Name(TokConstantRef, "vCount")}, kErrNotAvailable},
        {"the operator's own error", {String("a"), Op(kOpAdd), Long(1)}, kErrIncompatibleOperands},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case, since the error of the case before would still be pending and the
        // evaluator would return it without looking at the tokens.
        LastLanguageError = 0;
        EXPECT_EQ(Evaluate(c.tokens), c.error);
    }
}

TEST_F(ExpressionEvaluatorTest, TheErrorPositionIsTheOffendingToken)
{
    int16_t position = -1;
    // A local class cannot use the function's automatic variables, so it gets a pointer to the
    // position. Answering that the process is interactive lets the error reach the alert, where
    // the position is recorded.
    struct Alerts final : NullLanguageErrorDelegate {
        int16_t* position = nullptr;
        bool ProcessInteractive() override { return true; }
        int16_t ShowLanguageErrorAlert(const unsigned char*, Handle, int16_t at, int16_t result) override
        {
            *position = at;
            return result;
        }
    } alerts;
    alerts.position = &position;
    SetLanguageErrorDelegate(alerts);
    StartErrorReporting();
    EXPECT_EQ(Evaluate({Long(1), Op(kOpAdd), Simple(TokAssign)}), kErrAssignInExpression);
    StopErrorReporting();
    // The delegate is a local object, so it has to be uninstalled before the function returns.
    ResetLanguageErrorDelegate();
    // The longint token takes 8 bytes and the operator 4, so the assignment that raises the error
    // starts at 12.
    EXPECT_EQ(position, 8 + 4);
}

TEST_F(ExpressionEvaluatorTest, CharacterAndByteIndexesApplyToTheOperand)
{
    ASSERT_EQ(Evaluate({String("abc"), Simple(TokOpenCharIndex), Long(2), Simple(TokCloseCharIndex)}), 0);
    EXPECT_EQ(CellType(&fResult), kCellText);
    EXPECT_EQ(TextOf(&fResult), "b");

    // The index binds to the operand just read, not to the sum so far: "ab" + ("cd" at 1) is
    // "abc". Applied to the whole text "abcd" it would give "a".
    ASSERT_EQ(Evaluate({String("ab"), Op(kOpAdd), String("cd"), Simple(TokOpenCharIndex), Long(1),
                  Simple(TokCloseCharIndex)}),
        0);
    EXPECT_EQ(TextOf(&fResult), "abc");

    // Outside the text: an empty text, never a read past it.
    ASSERT_EQ(Evaluate({String("abc"), Simple(TokOpenCharIndex), Long(9), Simple(TokCloseCharIndex)}), 0);
    EXPECT_EQ(TextOf(&fResult), "");

    Parameters parameters(1);
    // BLOB indexes count from 0, whereas character indexes count from 1. With ten bytes, index 9
    // is the last and gives 250, read as unsigned; 10 and -1 are outside and raise an error,
    // unlike a character index past the end.
    parameters.SetBlob(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 250});
    ASSERT_EQ(Evaluate({Parameter(1), Simple(TokOpenBrace), Long(9), Simple(TokCloseBrace)}, 1, parameters.Get()), 0);
    EXPECT_EQ(CellType(&fResult), kCellLongint);
    EXPECT_EQ(CellLong(&fResult, kCellValueOffset), 250);
    EXPECT_EQ(Evaluate({Parameter(1), Simple(TokOpenBrace), Long(10), Simple(TokCloseBrace)}, 1, parameters.Get()),
        kErrBlobIndexOutside);
    LastLanguageError = 0;
    EXPECT_EQ(Evaluate({Parameter(1), Simple(TokOpenBrace), Long(-1), Simple(TokCloseBrace)}, 1, parameters.Get()),
        kErrBlobIndexOutside);
}

TEST_F(ExpressionEvaluatorTest, AFixedStringIndexKeepsItsType)
{
    Parameters parameters(1);
    SetCellType(parameters.At(1), kCellFixedString);
    SetCellWord(parameters.At(1), kCellFixedCapacityOffset, 10);
    // Four bytes are copied: the length 3 and the characters, without the literal's closing zero.
    // The literal is split because a, b and c are hexadecimal digits and would otherwise be taken
    // into the escape.
    std::memcpy(parameters.At(1)->bytes + kCellFixedStringOffset, "\x03" "abc", 4);
    ASSERT_EQ(Evaluate({Parameter(1), Simple(TokOpenCharIndex), Long(3), Simple(TokCloseCharIndex)}, 1,
                  parameters.Get()),
        0);
    EXPECT_EQ(CellType(&fResult), kCellFixedString);
    EXPECT_EQ(TextOf(&fResult), "c");
}

TEST_F(ExpressionEvaluatorTest, AnAssignmentTargetStopsTheExpressionBeforeIt)
{
    OwnedHandle code = BlockOf({Long(5), Simple(TokAssign), Long(6)});
    EvalContext context;
    context.code = code.Get();
    // The flag works for one evaluation: the evaluator stops in front of the assignment and leaves
    // the flag at 0. The position, 8, is then the start of the assignment token, right after the
    // longint, where a statement can go on reading.
    StopAtTarget = 1;
    EvaluateExpression(&fResult, &context);
    EXPECT_EQ(LastLanguageError, 0);
    EXPECT_EQ(StopAtTarget, 0);
    EXPECT_EQ(CellLong(&fResult, kCellValueOffset), 5);
    EXPECT_EQ(context.position, 8);
    EXPECT_EQ(context.endedBySemicolon, 0);
    EXPECT_EQ(context.endedByCloseParen, 0);

    // The same expression without the flag is an assignment inside it.
    context.position = 0;
    EvaluateExpression(&fResult, &context);
    EXPECT_EQ(LastLanguageError, kErrAssignInExpression);
}

TEST_F(ExpressionEvaluatorTest, ACompiledFormulaRunsThroughItsHook)
{
    // The routine and the argument are folded into one number, so a swap of the two would show: 7
    // * 100 + 3 is 703, the other way round 307.
    struct CompiledFormulas final : NullMethodExecutionDelegate {
        void RunCompiledFormula(int32_t routine, int32_t argument, ValueCell* result) override
        {
            SetCellType(result, kCellLongint);
            SetCellLong(result, kCellValueOffset, routine * 100 + argument);
        }
    };
    // Static because it stays installed until TearDown resets the delegate, which happens after
    // the locals of the test body are gone.
    static CompiledFormulas methods;
    SetMethodExecutionDelegate(methods);
    OwnedHandle code(TbNewHandleClear(kCompiledFormulaArgumentOffset + 4));
    // A special value in the used-length field marks the block as compiled. It then holds a
    // routine and an argument in place of tokens, so the block is sized to end right after the
    // argument.
    const int16_t compiled = kCompiledFormulaLength;
    const int32_t routine = 7;
    const int32_t argument = 3;
    std::memcpy(*code.Get() + kCodeUsedLengthOffset, &compiled, sizeof compiled);
    std::memcpy(*code.Get() + kCompiledFormulaRoutineOffset, &routine, sizeof routine);
    std::memcpy(*code.Get() + kCompiledFormulaArgumentOffset, &argument, sizeof argument);
    EvaluateFormula(nullptr, nullptr, code.Get(), 0, &fResult, 0, 0, nullptr, -1, nullptr, nullptr);
    EXPECT_EQ(CellLong(&fResult, kCellValueOffset), 703);
    // Run as a statement, the same block leaves no value: the 703 from the call before must be
    // gone from the result cell.
    EvaluateFormula(nullptr, nullptr, code.Get(), /*statement=*/1, &fResult, 0, 0, nullptr, -1, nullptr, nullptr);
    EXPECT_EQ(CellType(&fResult), kCellUndefined);
}

TEST_F(ExpressionEvaluatorTest, ParametersAreCopiesOfTheMethodsCells)
{
    Parameters parameters(2);
    parameters.SetLong(1, 40);
    parameters.SetText(2, "xyz");
    Handle cells = parameters.Get();

    ASSERT_EQ(Evaluate({Parameter(1), Op(kOpAdd), Long(2)}, 2, cells), 0);
    EXPECT_EQ(CellLong(&fResult, kCellValueOffset), 42);

    ASSERT_EQ(Evaluate({Parameter(2)}, 2, cells), 0);
    EXPECT_EQ(TextOf(&fResult), "xyz");
    // Different handles mean that the characters were copied. With a shared handle, releasing the
    // result would also destroy the method's own parameter.
    EXPECT_NE(CellHandle(&fResult, kCellTextHandleOffset), CellHandle(parameters.At(2), kCellTextHandleOffset));

    // Parameter -1 takes its number from the braced expression.
    ASSERT_EQ(Evaluate({Parameter(-1), Simple(TokOpenBrace), Long(1), Op(kOpAdd), Long(1), Simple(TokCloseBrace),
                  Simple(TokOpenCharIndex), Long(3), Simple(TokCloseCharIndex)},
                  2, cells),
        0);
    EXPECT_EQ(TextOf(&fResult), "z");

    // Beyond the count, without a parameter list or past the cells' block:
    // undefined.
    for (int16_t count : {int16_t(2), int16_t(-1), int16_t(9)}) {
        // The cells hold only numbers 0 to 2. A count of 9 would allow parameter 4, so there the
        // size of the block is what must stop the read.
        SCOPED_TRACE(count);
        ASSERT_EQ(Evaluate({Parameter(4)}, count, cells), 0);
        EXPECT_EQ(CellType(&fResult), kCellUndefined);
    }

    EXPECT_EQ(Evaluate({Parameter(-1), Simple(TokOpenBrace), String("a"), Simple(TokCloseBrace)}, 2, cells),
        kErrBraceIndexNotNumeric);
}

TEST_F(ExpressionEvaluatorTest, OperandsOfLaterLayersComeThroughTheHook)
{
    // Variables are the variable layer's; an operand no layer reads (a
    // named constant) is not available.
    ValueCell seven;
    ResetCell(&seven);
    SetCellType(&seven, kCellLongint);
    SetCellLong(&seven, kCellValueOffset, 7);
    // The name is a string with its length in front: 6, then the characters of vSeven.
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, reinterpret_cast<const unsigned char*>("\x06vSeven"),
        &seven));
    ASSERT_EQ(Evaluate({Name(TokProcessVar, "vSeven"), Op(kOpMultiply), Long(6)}), 0);
    EXPECT_EQ(CellLong(&fResult, kCellValueOffset), 42);
    EXPECT_EQ(Evaluate({Name(TokConstantRef, "Forty")}), kErrNotAvailable);
    // The variable lives in the process's table, not in the result cell, so it is released here;
    // otherwise the heap comparison in TearDown would fail.
    ReleaseProcessVariables(CurrentProcessVariables());
    *CurrentProcessVariables() = ProcessVariables{};
}

TEST_F(ExpressionEvaluatorTest, NothingIsEvaluatedWhileAnErrorIsPendingOrTheProcessIsAborted)
{
    // An arbitrary nonzero error is enough. It must come back unchanged, and the result stays
    // undefined instead of becoming 5.
    LastLanguageError = 15;
    EXPECT_EQ(Evaluate({Long(5)}), 15);
    EXPECT_EQ(CellType(&fResult), kCellUndefined);

    LastLanguageError = 0;
    CurrentProcessState()->aborted = 1;
    EXPECT_EQ(Evaluate({Long(5)}), kProcessAbortedError);
    EXPECT_EQ(CellType(&fResult), kCellUndefined);
}

TEST_F(ExpressionEvaluatorTest, TheFormulaRunsInItsOwnFrame)
{
    // A plug-in function looked up while the formula runs sees its frame.
    static MethodFrame seen;
    struct Seeing final : NullCodeCallDelegate {
        bool Fills(Slot slot) const override { return slot == Slot::kFindPluginCommand; }
        bool FindPluginCommand(const uint8_t*, PluginCommandEntry* entry) override
        {
            seen = *CurrentMethodFrame;
            entry->resultKind = 2;
            entry->argumentCount = 0;
            return true;
        }
    };
    Seeing plugins;
    SetCodeCallDelegate(plugins);
    OwnedHandle code = BlockOf({Name(TokPluginCommand, "Seen")});
    // The table is passed as -6 and the frame shows 6: the sign is dropped on the way into the
    // frame, while the event code 3 arrives unchanged.
    EvaluateFormula(nullptr, nullptr, code.Get(), 0, &fResult, -6, 3, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(LastLanguageError, 0);
    EXPECT_EQ(seen.tableNumber, 6);
    EXPECT_EQ(seen.eventCode, 3);
    EXPECT_EQ(seen.currentStatement, code.Get());
    ClearValue(&fResult);
    ResetCodeCallDelegate();
}

TEST_F(ExpressionEvaluatorTest, EachLevelChecksTheStack)
{
    static int32_t left = 0;
    struct ShortStack final : NullMethodExecutionDelegate {
        bool MeasuresStack() override { return true; }
        int32_t StackLeft() override { return left; }
    };
    static ShortStack methods;
    SetMethodExecutionDelegate(methods);
    // Both sides of the limit are tried: one byte less than the need is refused, exactly the need
    // is enough.
    left = kEvaluatorStackNeed - 1;
    EXPECT_EQ(Evaluate({Long(5)}), kLanguageStackExhausted);
    EXPECT_EQ(CellType(&fResult), kCellUndefined);
    LastLanguageError = 0;
    left = kEvaluatorStackNeed;
    EXPECT_EQ(Evaluate({Long(5)}), 0);
    EXPECT_EQ(CellLong(&fResult, kCellValueOffset), 5);
}

TEST_F(ExpressionEvaluatorTest, DeepNestingEndsWithStackExhaustedNotAnOverflow)
{
    // The block's largest nesting, measured against the default budget.
    std::vector<Bytes> tokens(size_t(kMaxCodeBytes / 2) - 8, Simple(TokOpenParen));
    // The parentheses take kMaxCodeBytes - 16 bytes at two bytes apiece, which leaves room for
    // this 8-byte constant. None of them is closed; the stack budget is expected to run out long
    // before that matters.
    tokens.push_back(Long(1));
    EXPECT_EQ(Evaluate(tokens), kLanguageStackExhausted);
    EXPECT_EQ(CellType(&fResult), kCellUndefined);
}

TEST_F(ExpressionEvaluatorTest, ArbitraryBytesEvaluateWithoutHarm)
{
    // Blocks of random bytes, biased toward the kinds the evaluator reads
    // itself. Whatever they hold, each evaluation ends, leaves no frame,
    // every block it made is released with the result and the parameters,
    // and the evaluator still computes right afterwards.
    std::mt19937 random(20261214);
    const uint8_t kinds[] = {TokOperator, TokConstant, TokOpenParen, TokCloseParen, TokParameter, TokOpenBrace,
        TokCloseBrace, TokOpenCharIndex, TokCloseCharIndex, TokAssign, TokSemicolon, TokIf};
    int32_t failed = 0;
    for (int round = 0; round < 3000; ++round) {
        const size_t heapBefore = TbHeapUsed();
        {
            Parameters parameters(2);
            parameters.SetText(1, "text");
            parameters.SetBlob(2, {1, 2, 3});
            // Lengths run from 0 to 95, so empty blocks and tokens cut off by the end of the block
            // occur too.
            const int32_t length = int32_t(random() % 96);
            OwnedHandle code(TbNewHandleClear(kCodeHeaderSize + length + kCodeSpareBytes));
            const int16_t used = int16_t(length);
            std::memcpy(*code.Get() + kCodeUsedLengthOffset, &used, sizeof used);
            uint8_t* bytes = reinterpret_cast<uint8_t*>(*code.Get()) + kCodeHeaderSize;
            for (int32_t i = 0; i < length; ++i)
                bytes[i] = uint8_t(random() % 4 == 0 ? kinds[random() % sizeof kinds] : random() % 40);
            LastLanguageError = 0;
            EvaluateFormula(nullptr, nullptr, code.Get(), 0, &fResult, 0, 0, nullptr, 2, parameters.Get(), nullptr);
            failed += LastLanguageError != 0 ? 1 : 0;
            EXPECT_EQ(CurrentMethodFrame, nullptr) << "round " << round;
            ClearValue(&fResult);
        }
        ASSERT_EQ(TbHeapUsed(), heapBefore) << "round " << round << " kept blocks";
        LastLanguageError = 0;
        // A plain 2+3 after each round shows that no global flag was left behind that would change
        // later evaluations.
        ASSERT_EQ(Evaluate({Long(2), Op(kOpAdd), Long(3)}), 0) << "after round " << round;
        ASSERT_EQ(CellLong(&fResult, kCellValueOffset), 5) << "after round " << round;
    }
    // Most random blocks are not formulas: the run reached the error paths.
    EXPECT_GT(failed, 1000);
}

TEST_F(ExpressionEvaluatorTest, NumbersConvertToLongints)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, 2.5);
    EXPECT_EQ(ValueToLong(&cell), 2); // to nearest even
    SetCellReal(&cell, kCellValueOffset, 3.5);
    EXPECT_EQ(ValueToLong(&cell), 4);
    SetCellType(&cell, kCellTime);
    SetCellLong(&cell, kCellValueOffset, 60);
    // A time is not treated as a number here: 60 seconds convert to 0, not to 60.
    EXPECT_EQ(ValueToLong(&cell), 0);

    // The cell still has the time type, and storing a number turns it into a Real. Only a cell
    // that already is a longint, as in the next step, keeps its type.
    SetValueLong(9, &cell);
    EXPECT_EQ(CellType(&cell), kCellReal);
    EXPECT_DOUBLE_EQ(CellReal(&cell, kCellValueOffset), 9.0);
    SetCellType(&cell, kCellLongint);
    SetValueLong(9, &cell);
    EXPECT_EQ(CellLong(&cell, kCellValueOffset), 9);

    // A text becomes a number without keeping its characters' block.
    unsigned char text[] = {2, 'h', 'i'};
    ResetCell(&cell);
    PStringToTextValue(text, &cell);
    SetValueLong(3, &cell);
    // The cell is not cleared afterwards: a Real owns no block, and had the text's block been
    // kept, the heap comparison in TearDown would show it.
    EXPECT_EQ(CellType(&cell), kCellReal);
}

} // namespace

namespace evaluator_reals_test {

// The cell OperateValues leaves for result op operand, as the evaluator
// combined them before Reals were combined in place.
ValueCell Operated(const ValueCell& result, ValueCell operand, uint8_t op, bool negate)
{
    // OperateValues takes its operands through writable pointers, so it works on copies and the
    // caller's cells stay as they were.
    ValueCell left = result;
    ValueCell combined;
    ResetCell(&combined);
    EXPECT_EQ(OperateValues(&left, &operand, op, &combined, negate), 0);
    return combined;
}

ValueCell RealCell(double value, uint8_t argumentKind = 0)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellReal);
    SetCellReal(&cell, kCellValueOffset, value);
    // The argument kind is a byte of the cell beside the value; setting it shows whether it leaks
    // into a result.
    cell.bytes[kCellArgumentKindOffset] = argumentKind;
    return cell;
}

} // namespace evaluator_reals_test

TEST_F(ExpressionEvaluatorTest, RealsCombineToTheCellsTheOperatorsMake)
{
    using evaluator_reals_test::Operated;
    using evaluator_reals_test::RealCell;
    // Values where a shortcut could differ from the operators: both zeros, the smallest subnormal,
    // a fraction without an exact binary form, infinities, NaN, and a number near the top of the
    // range, where 1e308 + 1e308 overflows to infinity.
    const double values[] = {0.0, -0.0, 2.5, -3.75, 1e308, 4.9e-324, 1.0 / 3.0,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()};
    const uint8_t ops[] = {kOpAdd, kOpSubtract, kOpMultiply, kOpDivide};
    // The first operand a parameter whose cell carries an argument kind: the
    // result is a plain Real all the same.
    Parameters cells(1);
    for (double a : values) {
        for (double b : values) {
            for (uint8_t op : ops) {
                for (bool negate : {false, true}) {
                    SCOPED_TRACE(std::to_string(a) + " " + std::to_string(op) + " " + (negate ? "-" : "")
                        + std::to_string(b));
                    *cells.At(1) = RealCell(a, 2);
                    std::vector<Bytes> tokens = {Parameter(1), Op(op)};
                    if (negate)
                        tokens.push_back(Op(kOpSubtract));
                    tokens.push_back(Real(b));
                    ASSERT_EQ(Evaluate(tokens, 1, cells.Get()), 0);
                    ValueCell undefined;
                    ResetCell(&undefined);
                    // The reference value follows the evaluator's own steps: the first operand is
                    // combined with an undefined result using the multiply code, and only then is
                    // the second operand applied with the operator under test.
                    const ValueCell first = Operated(undefined, RealCell(a, 2), kOpMultiply, false);
                    const ValueCell expected = Operated(first, RealCell(b), op, negate);
                    // The bytes are compared, not the numbers: NaN is unequal to itself, and 0.0
                    // equals -0.0, so a numeric comparison would fail in one case and miss a lost
                    // sign in the other.
                    EXPECT_EQ(std::memcmp(fResult.bytes, expected.bytes, 16), 0);
                    ClearValue(&fResult);
                    // A lone Real, negated or not.
                    std::vector<Bytes> lone;
                    if (negate)
                        lone.push_back(Op(kOpSubtract));
                    lone.push_back(Real(b));
                    ASSERT_EQ(Evaluate(lone), 0);
                    const ValueCell alone = Operated(undefined, RealCell(b), kOpMultiply, negate);
                    EXPECT_EQ(std::memcmp(fResult.bytes, alone.bytes, 16), 0);
                }
            }
        }
    }
}

} // namespace ExpressionEvaluatorTest_local

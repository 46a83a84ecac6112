// Methods that assign and read variables, run through RunMethodOrFormula:
// tokenized lines built with the code block's writer, a small statement
// runner for "target := expression" lines, and the evaluator with the
// variable operands installed.
#include "language/runtime/VariableOperands.h"
#include "language/runtime/StatementExecution.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueOperators.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "language/runtime/tests/VariableTestSupport.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/OwnedHandle.h"

#include <algorithm>
#include <vector>

namespace VariableOperandsTest_local {

using namespace vartest;

namespace {

using Bytes = std::vector<uint8_t>;
using Line = std::vector<Bytes>;

// --- token builders ---

Bytes Simple(uint8_t kind)
{
    // A token without a payload is two bytes, the kind and a zero.
    return {kind, 0};
}

// The operator code sits in the third byte, after the kind and a zero, which makes a four-byte
// token.
Bytes Op(uint8_t code)
{
    return {TokOperator, 0, code, 0};
}

Bytes Long(int32_t value)
{
    // A four-byte header holds the kind at 0 and the constant type at 2, and the value's own bytes
    // follow at 4. The copy keeps the machine's byte order.
    Bytes token(8, 0);
    token[0] = TokConstant;
    token[2] = kConstantLongint;
    std::memcpy(token.data() + 4, &value, sizeof value);
    return token;
}

Bytes Real(double value)
{
    // The buffer has the full token size, not just the size of the value, and the unused rest
    // stays zero.
    Bytes token(kTokenBufferSize, 0);
    token[0] = TokConstant;
    token[2] = kConstantReal;
    std::memcpy(token.data() + 4, &value, sizeof value);
    return token;
}

Bytes String(const std::string& text)
{
    // Header, length byte, characters and one closing zero: "ab" takes 4 + 1 + 2 + 1 = 8 bytes,
    // with 2 at offset 4. The length is a single byte, so the text may have at most 255
    // characters.
    Bytes token(4 + 1 + text.size() + 1, 0);
    token[0] = TokConstant;
    token[2] = kConstantString;
    token[4] = uint8_t(text.size());
    std::memcpy(token.data() + 5, text.data(), text.size());
    return token;
}

Bytes DateConstant(int16_t day, int16_t month, int16_t year)
{
    // Day, month and year are 16-bit words at offsets 4, 6 and 8, which gives ten bytes.
    Bytes token(10, 0);
    token[0] = TokConstant;
    token[2] = kConstantDate;
    const int16_t parts[3] = {day, month, year};
    std::memcpy(token.data() + 4, parts, sizeof parts);
    return token;
}

Bytes Name(uint8_t kind, const std::string& name)
{
    Bytes token(2 + 1 + name.size() + 1, 0);
    token[0] = kind;
    token[2] = uint8_t(name.size());
    std::memcpy(token.data() + 3, name.data(), name.size());
    // TokenSize works out the length from the bytes just written and may want more than the name
    // needs. The buffer is then padded with zeros, so a reader that goes by TokenSize stays inside
    // it; the max keeps it from being cut.
    token.resize(std::max(token.size(), size_t(TokenSize(token.data()))));
    return token;
}

Bytes Var(const std::string& name)
{
    return Name(TokProcessVar, name);
}

// The "$" is part of the name in the token; callers pass it along, as they do the "<>" of Shared.
Bytes Local(const std::string& name)
{
    return Name(TokLocalVar, name);
}

Bytes Shared(const std::string& name)
{
    return Name(TokInterprocessVar, name);
}

// name{index}
Line Element(Bytes variable, Line index)
{
    // The index may be any run of tokens, so a{1+1} is the name, an open brace, three index tokens
    // and a close brace. A second dimension is made by appending another brace pair to the result.
    Line tokens{std::move(variable), Simple(TokOpenBrace)};
    tokens.insert(tokens.end(), index.begin(), index.end());
    tokens.push_back(Simple(TokCloseBrace));
    return tokens;
}

Line Concat(std::initializer_list<Line> parts)
{
    Line all;
    for (const Line& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// target := expression
Line Assign(Line target, Line expression)
{
    return Concat({target, {Simple(TokAssign)}, expression});
}

// The caller owns the block. A failed append marks the test as failed but does not stop the build,
// since EXPECT_EQ carries on.
OwnedHandle BlockOf(const Line& tokens)
{
    OwnedHandle code(NewCodeBlock());
    for (const Bytes& token : tokens) {
        AppendToken(code.Get(), token.data());
        EXPECT_EQ(LastToolboxError, 0);
    }
    return code;
}

// --- the statement runner ---

void RunLines(MethodFrame* frame, int16_t, Handle code, int16_t lineCount, void*)
{
    // One scope spans the whole loop, so a local set by the first line can be read by the last and
    // is gone when the method returns.
    LocalVariablesScope locals;
    // The first error ends the method and stays in LastLanguageError, where Run picks it up. An
    // error already set on entry would keep every line from running.
    for (int16_t i = 0; i < lineCount && LastLanguageError == 0; ++i) {
        // The code block is an array of line handles. It is dereferenced again for each line, so
        // no pointer into it is held across an evaluation.
        Handle line = reinterpret_cast<Handle*>(*code)[i];
        ValueCell ignored;
        // The statement's effect is its assignment, so the cell it fills is dropped. The frame
        // supplies the tables, event and parameters, and goes along itself as the last argument.
        EvaluateFormula(frame->tablePath, frame->recordContext, line, /*statement=*/1, &ignored, frame->tableNumber,
            frame->eventCode, frame->entryContext, frame->parameterCount, frame->parameterCells, frame);
    }
}

// Fixture that runs token lines as a method through Run and then looks at the variables by name,
// outside the method, with Read and Number.
class VariableOperandsTest : public RuntimeStateTest {
protected:
    void SetUp() override
    {
        // The base must come first: it resets the method delegate and would undo the one installed
        // below.
        RuntimeStateTest::SetUp();
        struct Lines final : NullMethodExecutionDelegate {
            bool RunsStatements() override { return true; }
            void RunStatements(MethodFrame* frame, int16_t methodId, Handle code, int16_t lineCount) override
            {
                RunLines(frame, methodId, code, lineCount, nullptr);
            }
        };
        // Static, because the delegate is called by runs that start after SetUp has returned.
        static Lines methods;
        SetMethodExecutionDelegate(methods);
    }
    void TearDown() override
    {
        RuntimeStateTest::TearDown();
    }

    // Runs the lines as one method; answers the error word it leaves.
    int16_t Run(const std::vector<Line>& lines)
    {
        // The code block built below holds bare handles only. This vector owns the lines and keeps
        // them alive until the run is over.
        std::vector<OwnedHandle> blocks;
        OwnedHandle code(TbNewHandleClear(int32_t(lines.size() * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            blocks.push_back(BlockOf(lines[i]));
            // BlockOf has allocated before the code block is dereferenced here, so the address
            // written to is current.
            reinterpret_cast<Handle*>(*code.Get())[i] = blocks.back().Get();
        }
        // RunLines executes nothing while an error is set, so the word is cleared before the run.
        // It is cleared again after being saved, so that an expected error does not leak into the
        // next run of the same test.
        LastLanguageError = 0;
        RunMethodOrFormula(code.Get(), int16_t(lines.size()), 0, nullptr, 1);
        const int16_t error = LastLanguageError;
        LastLanguageError = 0;
        return error;
    }

    // A variable that does not exist is no failure here: the cell comes back undefined, and tests
    // compare its type with kCellUndefined.
    ValueCell Read(const std::string& name, uint8_t kind = kProcessVariableKind)
    {
        ValueCell cell;
        // The state it leaves is what the test checks.
        (void)GetVariableByName(nullptr, kind, PName(name), &cell);
        return cell;
    }

    // Takes a real or a longint, so a test can state a number without fixing which of the two the
    // evaluator stored. Any other type, undefined included, fails the test and answers 0.
    double Number(const std::string& name, uint8_t kind = kProcessVariableKind)
    {
        ValueCell cell = Read(name, kind);
        switch (CellType(&cell)) {
        case kCellReal:
            return CellReal(&cell, kCellValueOffset);
        case kCellLongint:
            return CellLong(&cell, kCellValueOffset);
        default:
            ADD_FAILURE() << name << " is of type " << int(CellType(&cell));
            return 0;
        }
    }

    // A process array variable of the given kind and size.
    void MakeArray(const std::string& name, uint8_t type, int32_t last)
    {
        // The number given is that of the last element and element 0 exists as well, so 3 allows
        // the indexes 0 to 3. The cell is not released here after the variable is set. A failed
        // ASSERT leaves only this helper, not the calling test.
        ValueCell cell;
        ResetCell(&cell);
        ASSERT_TRUE(DeclareArrayVariable(&cell, type, last, false, 10, false));
        ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName(name), &cell));
    }
};

TEST_F(VariableOperandsTest, VariablesAreAssignedAndReadBack)
{
    // Later lines read what earlier ones stored: x is 2, so y becomes 2 + 3 = 5.
    ASSERT_EQ(Run({Assign({Var("x")}, {Long(2)}), Assign({Var("y")}, {Var("x"), Op(kOpAdd), Long(3)}),
                  Assign({Var("t")}, {String("ab"), Op(kOpAdd), String("cd")})}),
        0);
    EXPECT_EQ(Number("x"), 2);
    EXPECT_EQ(Number("y"), 5);
    ValueCell t = Read("t");
    EXPECT_EQ(TextOf(&t), "abcd");
    // A variable of another type takes the new type.
    ASSERT_EQ(Run({Assign({Var("x")}, {String("now a text")})}), 0);
    ValueCell x = Read("x");
    EXPECT_EQ(TextOf(&x), "now a text");
}

TEST_F(VariableOperandsTest, LocalsLiveForTheCallAndKindsAreKeptApart)
{
    // The values are chosen so that mixing up two kinds shows in the sum: 5 + 1 + 100 = 106.
    ASSERT_EQ(Run({Assign({Local("$a")}, {Long(5)}), Assign({Var("a")}, {Long(1)}),
                  Assign({Shared("<>a")}, {Long(100)}),
                  Assign({Var("sum")}, {Local("$a"), Op(kOpAdd), Var("a"), Op(kOpAdd), Shared("<>a")})}),
        0);
    EXPECT_EQ(Number("sum"), 106);
    EXPECT_EQ(Number("<>a", kInterprocessVariableKind), 100);
    // No method is running at this point, so there is no set of locals to find the name in.
    ValueCell gone = Read("$a", kLocalVariableKind);
    EXPECT_EQ(CellType(&gone), kCellUndefined);
    // A second call starts with no locals.
    ASSERT_EQ(Run({Assign({Var("again")}, {Local("$a")})}), 0);
    ValueCell again = Read("again");
    EXPECT_EQ(CellType(&again), kCellUndefined);
}

TEST_F(VariableOperandsTest, ArrayElementsAreWrittenAndReadThroughIndexes)
{
    MakeArray("a", kCellLongint, 3);
    // Element 2 gets 7 and is read back through the computed index 1 + 1, so v is 7 + 1 = 8.
    // Element 0 is written and read like the others.
    ASSERT_EQ(Run({Assign(Element(Var("a"), {Long(2)}), {Long(7)}), Assign(Element(Var("a"), {Long(0)}), {Long(-1)}),
                  Assign({Var("v")},
                      Concat({Element(Var("a"), {Long(1), Op(kOpAdd), Long(1)}), {Op(kOpAdd), Long(1)}})),
                  Assign({Var("zero")}, Element(Var("a"), {Long(0)})), Assign({Var("n")}, {Var("a")})}),
        0);
    EXPECT_EQ(Number("v"), 8);
    EXPECT_EQ(Number("zero"), -1);
    // The array without an index is its current element number.
    EXPECT_EQ(Number("n"), 0);
}

// One method and the error word it must leave. The name becomes the test's suffix, so it must be
// unique among the cases and made of letters, digits or underscores.
struct IndexErrorCase {
    const char* name;
    std::vector<Line> lines;
    bool compatibility;
    int16_t error;
};

class VariableIndexErrorTest : public VariableOperandsTest, public ::testing::WithParamInterface<IndexErrorCase> {};

TEST_P(VariableIndexErrorTest, BadIndexesRaiseTheirErrors)
{
    const IndexErrorCase& c = GetParam();
    // Both arrays are made for every case, though a case uses one at most.
    MakeArray("a", kCellLongint, 3);
    MakeArray("i", kCellInteger, 3);
    // Set after SetUp, which turns it on; the teardown turns it on again for later tests.
    ElementNameCompatibility = c.compatibility;
    EXPECT_EQ(Run(c.lines), c.error);
}

// The arrays end at element 3, so 4 and 9 lie past the end, and the negative index is a minus
// operator followed by 1. The scalar case needs compatibility off: with it on, x{3} would name the
// variable x3. Its first line must succeed, because the runner stops at the first error.
INSTANTIATE_TEST_SUITE_P(Cases, VariableIndexErrorTest,
    ::testing::Values(
        IndexErrorCase{"WritePastTheEnd", {Assign(Element(Var("a"), {Long(4)}), {Long(1)})}, true, kErrIndexOutOfRange},
        IndexErrorCase{"ReadPastTheEnd", {Assign({Var("v")}, Element(Var("a"), {Long(9)}))}, true,
            kErrIndexOutOfRange},
        IndexErrorCase{"NegativeIndex", {Assign({Var("v")}, Element(Var("a"), {Op(kOpSubtract), Long(1)}))}, true,
            kErrIndexOutOfRange},
        IndexErrorCase{"IndexOnAScalarWhenStrict", {Assign({Var("x")}, {Long(1)}),
                                                       Assign({Var("v")}, Element(Var("x"), {Long(3)}))},
            false, kErrNotAnArray},
        IndexErrorCase{"IndexThatIsADate", {Assign({Var("v")}, Element(Var("a"), {DateConstant(1, 1, 2000)}))}, true,
            46},
        IndexErrorCase{"DateIntoAnIntegerElement", {Assign(Element(Var("i"), {Long(1)}), {DateConstant(1, 1, 2000)})},
            true, kErrValueNotAccepted}),
    [](const ::testing::TestParamInfo<IndexErrorCase>& info) { return std::string(info.param.name); });

TEST_F(VariableOperandsTest, AnElementConvertsTheValueToTheArraysType)
{
    MakeArray("i", kCellInteger, 3);
    // The value is rounded, not cut: 3.6 is stored as 4 in the integer element.
    ASSERT_EQ(Run({Assign(Element(Var("i"), {Long(1)}), {Real(3.6)}),
                  Assign({Var("v")}, Element(Var("i"), {Long(1)}))}),
        0);
    EXPECT_EQ(Number("v"), 4);
}

TEST_F(VariableOperandsTest, AnIndexOnAScalarNamesAnotherVariableWhenCompatible)
{
    // The index is appended to the name, so x{3} and x{"3"} both read x3, and writing x{4} creates
    // x4. The scalar x itself keeps its 1.
    ASSERT_EQ(Run({Assign({Var("x3")}, {Long(9)}), Assign({Var("x")}, {Long(1)}),
                  Assign({Var("byDigits")}, Element(Var("x"), {Long(3)})),
                  Assign({Var("byText")}, Element(Var("x"), {String("3")})),
                  Assign(Element(Var("x"), {Long(4)}), {Long(44)})}),
        0);
    EXPECT_EQ(Number("byDigits"), 9);
    EXPECT_EQ(Number("byText"), 9);
    EXPECT_EQ(Number("x4"), 44);
    EXPECT_EQ(Number("x"), 1);
}

TEST_F(VariableOperandsTest, TwoDimensionalArraysTakeTwoIndexes)
{
    ValueCell table;
    ResetCell(&table);
    ASSERT_TRUE(DeclareTwoDimensionalArray(&table, kCellReal, 3, 4, false, 0));
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName("t"), &table));
    // The second index is a brace pair after the first, giving t{2}{3} in a table of 3 rows by 4
    // columns. The same tokens serve as a target and inside an expression: 2.5 * 2 = 5.
    const Line cell23 = Concat({Element(Var("t"), {Long(2)}), {Simple(TokOpenBrace), Long(3), Simple(TokCloseBrace)}});
    ASSERT_EQ(Run({Assign(cell23, {Real(2.5)}), Assign({Var("v")}, Concat({cell23, {Op(kOpMultiply), Long(2)}})),
                  Assign({Var("row")}, Element(Var("t"), {Long(2)}))}),
        0);
    EXPECT_EQ(Number("v"), 5);
    EXPECT_EQ(Number("row"), 0);   // a row without a second index: its current element
    // Row 2 exists, so the error comes from the second index alone: 5 is past the 4 columns.
    const Line cell25 = Concat({Element(Var("t"), {Long(2)}), {Simple(TokOpenBrace), Long(5), Simple(TokCloseBrace)}});
    EXPECT_EQ(Run({Assign(cell25, {Long(1)})}), kErrIndexOutOfRange);
}

TEST_F(VariableOperandsTest, TextAndBlobVariablesAreIndexed)
{
    // Characters count from 1: index 2 of "hello" is "e".
    ASSERT_EQ(Run({Assign({Var("s")}, {String("hello")}),
                  Assign({Var("c")}, {Var("s"), Simple(TokOpenCharIndex), Long(2), Simple(TokCloseCharIndex)})}),
        0);
    ValueCell c = Read("c");
    EXPECT_EQ(TextOf(&c), "e");
}

TEST_F(VariableOperandsTest, NameOfReadsAProcessVariableByItsName)
{
    // The argument is a full expression, joined to "target7" before the variable is looked up. A
    // number as argument raises an error instead of being turned into a name.
    ASSERT_EQ(Run({Assign({Var("target7")}, {Long(77)}),
                  Assign({Var("v")}, {Simple(TokNameOf), Simple(TokOpenParen), String("target"), Op(kOpAdd),
                                         String("7"), Simple(TokCloseParen)})}),
        0);
    EXPECT_EQ(Number("v"), 77);
    EXPECT_EQ(Run({Assign({Var("v")}, {Simple(TokNameOf), Simple(TokOpenParen), Long(1), Simple(TokCloseParen)})}),
        kErrNameOfWithoutText);
}

TEST_F(VariableOperandsTest, PointersDesignateVariablesAndElements)
{
    MakeArray("a", kCellLongint, 3);
    // The same token makes a pointer when it stands before a variable and follows one when it
    // stands after. So v is 12 + 33 = 45, through one pointer to a variable and one to an element.
    // The pointer to $l is followed within the same method, while that local still exists.
    ASSERT_EQ(Run({Assign({Var("x")}, {Long(12)}), Assign(Element(Var("a"), {Long(3)}), {Long(33)}),
                  Assign({Var("p")}, {Simple(TokDereference), Var("x")}),
                  Assign({Var("q")}, Concat({{Simple(TokDereference)}, Element(Var("a"), {Long(3)})})),
                  Assign({Var("v")}, {Var("p"), Simple(TokDereference), Op(kOpAdd), Var("q"), Simple(TokDereference)}),
                  Assign({Local("$l")}, {Long(5)}), Assign({Var("r")}, {Simple(TokDereference), Local("$l")}),
                  Assign({Var("w")}, {Var("r"), Simple(TokDereference)})}),
        0);
    EXPECT_EQ(Number("v"), 45);
    EXPECT_EQ(Number("w"), 5);
    // A constant has no place a pointer could designate.
    EXPECT_EQ(Run({Assign({Var("p")}, {Simple(TokDereference), Long(1)})}), kErrPointerWithoutTarget);
}

TEST_F(VariableOperandsTest, AFixedTypeVariableRefusesAnotherType)
{
    ValueCell real = RealCell(1);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName("fixed"), &real));
    Handle record = GetVariableSet(nullptr, kProcessVariableKind)->FindVariable(PName("fixed"));
    // The flag is added to those the record already has. From then on a text is refused, while the
    // longint 3 is still accepted by the real variable.
    SetVariableRecordFlags(record, VariableRecordFlags(record) | kVariableFixedTypeFlag);
    EXPECT_EQ(Run({Assign({Var("fixed")}, {String("text")})}), kErrValueNotAccepted);
    EXPECT_EQ(Run({Assign({Var("fixed")}, {Long(3)})}), 0);
    EXPECT_EQ(Number("fixed"), 3);
}

TEST_F(VariableOperandsTest, EachProcessRunsWithItsOwnVariables)
{
    // Static, since the member functions of a local class cannot use the automatic variables of
    // the function around it.
    static ProcessVariables processes[2];
    static int running = 0;
    struct Running final : NullVariableDelegate {
        ProcessVariables* RunningProcessVariables() override { return &processes[running]; }
    };
    static Running hooks;
    SetVariableDelegate(hooks);
    ValueCell zero = LongCell(0);
    // The counter must hold a number before the first run adds 1 to it.
    ASSERT_TRUE(SetVariableByName(nullptr, kInterprocessVariableKind, PName("<>count"), &zero));
    for (running = 0; running < 2; ++running)
        ASSERT_EQ(Run({Assign({Var("mine")}, {Long(running + 1)}),
                      Assign({Shared("<>count")}, {Shared("<>count"), Op(kOpAdd), Long(1)})}),
            0);
    // Read only after both processes have run: with shared variables, both would answer 2. The
    // interprocess counter is shared and has gone from 0 to 2.
    for (running = 0; running < 2; ++running)
        EXPECT_EQ(Number("mine"), running + 1);
    EXPECT_EQ(Number("<>count", kInterprocessVariableKind), 2);
    running = 0;
    // The teardown releases just the current process's variables, which are no longer these once
    // the delegate is reset. Both sets are therefore freed here, or the heap check would fail, and
    // emptied because the static array outlives the test.
    ResetVariableDelegate();
    for (ProcessVariables& process : processes) {
        ReleaseProcessVariables(&process);
        process = ProcessVariables{};
    }
}

} // namespace

} // namespace VariableOperandsTest_local

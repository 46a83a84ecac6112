#include "language/runtime/StatementInterpreter.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeCalls.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/util/HandleHelpers.h"
#include "framework/util/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Line = std::vector<Bytes>;

// --- token builders ---

Bytes Simple(uint8_t kind)
{
    return {kind, 0};
}

Bytes Op(uint8_t code)
{
    return {TokOperator, 0, code, 0};
}

Bytes Long(int32_t value)
{
    Bytes token(8, 0);
    token[0] = TokConstant;
    token[2] = kConstantLongint;
    std::memcpy(token.data() + 4, &value, sizeof value);
    return token;
}

Bytes Real(double value)
{
    Bytes token(kTokenBufferSize, 0);
    token[0] = TokConstant;
    token[2] = kConstantReal;
    std::memcpy(token.data() + 4, &value, sizeof value);
    return token;
}

Bytes String(const std::string& text)
{
    Bytes token(4 + 1 + text.size() + 1, 0);
    token[0] = TokConstant;
    token[2] = kConstantString;
    token[4] = uint8_t(text.size());
    std::memcpy(token.data() + 5, text.data(), text.size());
    return token;
}

Bytes Name(uint8_t kind, const std::string& name)
{
    Bytes token(2 + 1 + name.size() + 1, 0);
    token[0] = kind;
    token[2] = uint8_t(name.size());
    std::memcpy(token.data() + 3, name.data(), name.size());
    token.resize(std::max(token.size(), size_t(TokenSize(token.data()))));
    return token;
}

Bytes Var(const std::string& name)
{
    return Name(TokProcessVar, name);
}

Bytes Local(const std::string& name)
{
    return Name(TokLocalVar, name);
}

Bytes Call(const std::string& method)
{
    return Name(TokMethodCall, method);
}

Bytes Command(int16_t number)
{
    Bytes token(4, 0);
    token[0] = TokCommand;
    std::memcpy(token.data() + 2, &number, sizeof number);
    return token;
}

Bytes Parameter(int16_t n)
{
    Bytes token(4, 0);
    token[0] = TokParameter;
    std::memcpy(token.data() + 2, &n, sizeof n);
    return token;
}

Bytes Field(int16_t table, int16_t field)
{
    Bytes token(8, 0);
    token[0] = TokField;
    std::memcpy(token.data() + 2, &field, sizeof field);
    std::memcpy(token.data() + 4, &table, sizeof table);
    return token;
}

Bytes Unknown(const std::string& word)
{
    Bytes token(4 + 1 + word.size() + 1, 0);
    token[0] = TokUnknownName;
    token[4] = uint8_t(word.size());
    std::memcpy(token.data() + 5, word.data(), word.size());
    return token;
}

// --- lines ---

Line Assign(const Bytes& target, Line value)
{
    Line line{target, Simple(TokAssign)};
    line.insert(line.end(), value.begin(), value.end());
    return line;
}

// t := t + letter: the trace every case method leaves.
Line Trace(const std::string& letter)
{
    return Assign(Var("t"), {Var("t"), Op(kOpAdd), String(letter)});
}

Line Keyword(uint8_t kind, Line condition = {})
{
    Line line{Simple(kind)};
    line.insert(line.end(), condition.begin(), condition.end());
    return line;
}

Line Less(const std::string& variable, int32_t bound)
{
    return {Var(variable), Op(kOpLess), Long(bound)};
}

Line Equal(const std::string& variable, int32_t value)
{
    return {Var(variable), Op(kOpEqual), Long(value)};
}

Line For(const Bytes& variable, Line start, Line end, Line step = {})
{
    Line line{Simple(TokFor), Simple(TokOpenParen), variable, Simple(TokSemicolon)};
    line.insert(line.end(), start.begin(), start.end());
    line.push_back(Simple(TokSemicolon));
    line.insert(line.end(), end.begin(), end.end());
    if (!step.empty()) {
        line.push_back(Simple(TokSemicolon));
        line.insert(line.end(), step.begin(), step.end());
    }
    line.push_back(Simple(TokCloseParen));
    return line;
}

OwnedHandle BlockOf(const Line& tokens)
{
    OwnedHandle code(NewCodeBlock());
    for (Bytes token : tokens) {
        // The writer looks at up to 8 bytes of a token to learn its size.
        token.resize(std::max<size_t>(token.size(), 8));
        AppendToken(code.Get(), token.data());
        EXPECT_EQ(LastToolboxError, 0);
    }
    return code;
}

// A method's code: one block per line and the array of their handles.
class Method {
public:
    explicit Method(const std::vector<Line>& lines, bool flowchart = false) : fFlowchart(flowchart)
    {
        for (const Line& line : lines)
            fLines.push_back(BlockOf(line));
        fArray.Reset(TbNewHandleClear(int32_t(std::max<size_t>(fLines.size(), 1) * sizeof(Handle))));
        for (size_t i = 0; i < fLines.size(); ++i) {
            Handle line = fLines[i].Get();
            std::memcpy(*fArray.Get() + i * sizeof(Handle), &line, sizeof line);
        }
    }
    Handle Code() const { return fArray.Get(); }
    int16_t Count() const { return int16_t(fFlowchart ? fLines.size() : -int32_t(fLines.size())); }
    Handle LineAt(size_t n) const { return fLines[n - 1].Get(); }
    // Flowchart links: the next line, the line when true, and the test mark.
    void Link(size_t n, int16_t next, int16_t whenTrue = 0, bool test = false) const
    {
        std::memcpy(*LineAt(n) + kCodeLineWordOffset, &next, sizeof next);
        std::memcpy(*LineAt(n) + kCodeTrueLineOffset, &whenTrue, sizeof whenTrue);
        (*LineAt(n))[kCodeIsTestOffset] = test ? 1 : 0;
    }

private:
    bool fFlowchart;
    std::vector<OwnedHandle> fLines;
    OwnedHandle fArray;
};

// --- the world the tests run in: variables, methods, a scheduler ---

struct World {
    std::map<std::pair<int, std::string>, ValueCell> variables;
    std::vector<std::map<std::string, ValueCell>> locals;
    std::set<std::string> fixedTypes;
    std::map<std::string, std::pair<int16_t, const Method*>> methods;
    std::vector<int16_t> errorVariable;
    int slices = 0;
    bool conditionCheck = false;
    bool elementNames = true;
    int calls = 0;
    std::vector<int16_t> stops;
    std::vector<int16_t> dispatched;    // argument counts the dispatcher saw
    std::vector<std::string> dispatchLog;
    int16_t dispatchSetsEdit = 0;
};
World* sWorld = nullptr;

ValueCell* Find(uint8_t kind, const std::string& name)
{
    if (kind == kLocalVariable) {
        if (sWorld->locals.empty())
            return nullptr;
        auto found = sWorld->locals.back().find(name);
        return found == sWorld->locals.back().end() ? nullptr : &found->second;
    }
    auto found = sWorld->variables.find({kind, name});
    return found == sWorld->variables.end() ? nullptr : &found->second;
}

int16_t Word(Handle block)
{
    int16_t value;
    std::memcpy(&value, *block, sizeof value);
    return value;
}

std::string NameOf(const unsigned char* name)
{
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

VariableAccessHooks WorldVariables()
{
    VariableAccessHooks hooks;
    hooks.readVariable = [](uint8_t kind, int32_t, const unsigned char* name, ValueCell* value, bool* fixed, void*) {
        ValueCell* stored = Find(kind, NameOf(name));
        if (stored == nullptr)
            return false;
        std::memcpy(value, stored, sizeof(ValueCell));
        *fixed = sWorld->fixedTypes.count(NameOf(name)) != 0;
        return true;
    };
    hooks.writeVariable = [](uint8_t kind, int32_t, const unsigned char* name, ValueCell* value, void*) {
        if (kind == kLocalVariable) {
            if (sWorld->locals.empty()) {
                ClearValue(value);
                return;
            }
            sWorld->locals.back()[NameOf(name)] = *value;
            return;
        }
        sWorld->variables[{kind, NameOf(name)}] = *value;
    };
    hooks.elementNameCompatibility = [](void*) { return sWorld->elementNames; };
    hooks.openLocalSet = [](void*) -> void* {
        sWorld->locals.emplace_back();
        return nullptr;
    };
    hooks.closeLocalSet = [](void*, void*) {
        for (auto& [name, value] : sWorld->locals.back())
            ClearValue(&value);
        sWorld->locals.pop_back();
    };
    // Elements of longint arrays only: enough to see where a value goes.
    hooks.readElement = [](const ValueCell* array, int32_t index, int32_t, ValueCell* value, void*) {
        Handle block = CellHandle(array, kCellArrayBlockOffset);
        ResetCell(value);
        SetCellType(value, kCellLongint);
        int32_t element = 0;
        std::memcpy(&element, *block + index * 4, 4);
        SetCellLong(value, kCellValueOffset, element);
    };
    hooks.assignElement = [](ValueCell* array, int32_t index, int32_t, const ValueCell* value, void*) {
        const int32_t element = ValueToLong(value);
        if (index < 0 || index > CellLong(array, kCellArrayLastOffset)) {
            LastLanguageError = 53;
            return;
        }
        std::memcpy(*CellHandle(array, kCellArrayBlockOffset) + index * 4, &element, 4);
    };
    return hooks;
}

EvaluatorHooks WorldOperands()
{
    EvaluatorHooks hooks;
    hooks.readOperand = [](EvalContext*, const uint8_t* token, ValueCell* operand, void*) {
        uint8_t kind = 0;
        if (token[0] == TokProcessVar)
            kind = kProcessVariable;
        else if (token[0] == TokInterprocessVar)
            kind = kInterprocessVariable;
        else if (token[0] != TokLocalVar)
            return false;
        unsigned char name[32];
        name[0] = token[2];
        std::memcpy(name + 1, token + 3, name[0]);
        ValueCell* stored = Find(kind, NameOf(name));
        if (stored != nullptr)
            DuplicateValue(stored, operand);
        return true;
    };
    return hooks;
}

MethodExecutionHooks WorldMethods()
{
    MethodExecutionHooks hooks;
    hooks.storeErrorVariable = [](int16_t code, void*) { sWorld->errorVariable.push_back(code); };
    hooks.findMethod = [](const unsigned char* name, int16_t* codeId, int16_t* group, void*) {
        auto found = sWorld->methods.find(NameOf(name));
        if (found == sWorld->methods.end())
            return false;
        *codeId = found->second.first;
        *group = 0;
        return true;
    };
    hooks.pushCall = [](int16_t, void*) { ++sWorld->calls; };
    return hooks;
}

CodeStructureHooks WorldCode()
{
    CodeStructureHooks hooks;
    hooks.loadMethodCode = [](int16_t codeId, int16_t* lineCount, void*) -> Handle {
        for (auto& [name, method] : sWorld->methods) {
            if (method.first == codeId) {
                *lineCount = method.second->Count();
                return method.second->Code();
            }
        }
        return nullptr;
    };
    // The test owns the code.
    hooks.releaseMethodCode = [](int16_t, Handle, int16_t, void*) {};
    return hooks;
}

// The parameter cells of a call with one argument (a text).
class Parameters {
public:
    Parameters() : fCells(TbNewHandleClear(2 * int32_t(sizeof(ValueCell))))
    {
        ResetCell(At(0));
        ResetCell(At(1));
        PStringToTextValue(reinterpret_cast<const unsigned char*>("\x04text"), At(1));
    }
    ~Parameters()
    {
        ClearValue(At(0));
        ClearValue(At(1));
    }
    ValueCell* At(size_t n) { return reinterpret_cast<ValueCell*>(*fCells.Get()) + n; }
    Handle Get() const { return fCells.Get(); }

private:
    OwnedHandle fCells;
};

class StatementInterpreterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterValueCellServices();
        SetNumericEnv(0);
        sWorld = &fWorld;
        LastLanguageError = 0;
        StackReserve = 0;
        EditRequestFlag = 0;
        *CurrentProcessState() = ProcessLanguageState{};
        SetVariableAccessHooks(WorldVariables());
        SetEvaluatorHooks(WorldOperands());
        SetMethodExecutionHooks(WorldMethods());
        SetCodeStructureHooks(WorldCode());
        InterpreterHooks interpreter;
        interpreter.conditionCheck = [](void*) { return sWorld->conditionCheck; };
        SetInterpreterHooks(interpreter);
        SchedulerHooks scheduler;
        scheduler.checkTimeSlice = [](void*) { ++sWorld->slices; };
        SetSchedulerHooks(scheduler);
        fHeapAtStart = TbHeapUsed();
    }
    void TearDown() override
    {
        for (auto& [key, value] : fWorld.variables)
            ClearValue(&value);
        fWorld.variables.clear();
        SetVariableAccessHooks({});
        SetEvaluatorHooks({});
        SetMethodExecutionHooks({});
        SetCodeStructureHooks({});
        SetInterpreterHooks({});
        SetCommandCallHooks({});
        SetSchedulerHooks({});
        LastLanguageError = 0;
        EXPECT_EQ(CurrentMethodFrame, nullptr);
        EXPECT_TRUE(fWorld.locals.empty());
        EXPECT_EQ(TbHeapUsed(), fHeapAtStart);
        sWorld = nullptr;
    }

    // Runs the lines as a structured method; answers the error word left.
    int16_t Run(const std::vector<Line>& lines)
    {
        Method method(lines);
        return Run(method);
    }
    int16_t Run(const Method& method, int16_t parameterCount = 0, Handle cells = nullptr)
    {
        RunMethodOrFormula(method.Code(), method.Count(), parameterCount, cells, 1);
        return LastLanguageError;
    }
    void Define(const std::string& name, const Method& method)
    {
        fWorld.methods[name] = {int16_t(fWorld.methods.size() + 100), &method};
    }

    std::string TextOf(const std::string& name, uint8_t kind = kProcessVariable)
    {
        ValueCell* value = Find(kind, name);
        if (value == nullptr)
            return "<none>";
        unsigned char string[256];
        ValueToPString(value, string);
        return std::string(reinterpret_cast<const char*>(string + 1), string[0]);
    }
    double NumberOf(const std::string& name)
    {
        ValueCell* value = Find(kProcessVariable, name);
        if (value == nullptr)
            return -12345.0;
        if (CellType(value) == kCellReal)
            return CellReal(value, kCellValueOffset);
        return double(CellLong(value, kCellValueOffset));
    }

    World fWorld;
    size_t fHeapAtStart = 0;
};

// --- control statements ---

struct FlowCase {
    const char* name;
    std::vector<Line> lines;
    const char* trace;
};

TEST_F(StatementInterpreterTest, ControlStatementsChooseTheLinesTheyShould)
{
    const Line yes = {Long(1), Op(kOpLess), Long(2)};
    const Line no = {Long(2), Op(kOpLess), Long(1)};
    const std::vector<FlowCase> cases = {
        {"if, true part", {Keyword(TokIf, yes), Trace("a"), Keyword(TokElse), Trace("b"), Keyword(TokEndIf), Trace("c")},
            "ac"},
        {"if, else part", {Keyword(TokIf, no), Trace("a"), Keyword(TokElse), Trace("b"), Keyword(TokEndIf), Trace("c")},
            "bc"},
        {"if without else, false", {Keyword(TokIf, no), Trace("a"), Keyword(TokEndIf), Trace("c")}, "c"},
        {"if nested in the else part",
            {Keyword(TokIf, no), Trace("a"), Keyword(TokElse), Keyword(TokIf, yes), Trace("b"), Keyword(TokElse),
                Trace("x"), Keyword(TokEndIf), Trace("d"), Keyword(TokEndIf), Trace("c")},
            "bdc"},
        {"false if skips a nested if with its own else",
            {Keyword(TokIf, no), Keyword(TokIf, yes), Trace("a"), Keyword(TokElse), Trace("b"), Keyword(TokEndIf),
                Keyword(TokElse), Trace("e"), Keyword(TokEndIf)},
            "e"},
        {"case, first true branch",
            {Keyword(TokCaseOf), Keyword(TokCaseBranch, no), Trace("a"), Keyword(TokCaseBranch, yes), Trace("b"),
                Keyword(TokCaseBranch, yes), Trace("c"), Keyword(TokElse), Trace("e"), Keyword(TokEndCase), Trace("z")},
            "bz"},
        {"case, else when nothing is true",
            {Keyword(TokCaseOf), Keyword(TokCaseBranch, no), Trace("a"), Keyword(TokElse), Trace("e"),
                Keyword(TokEndCase), Trace("z")},
            "ez"},
        {"case, nothing true and no else",
            {Keyword(TokCaseOf), Keyword(TokCaseBranch, no), Trace("a"), Keyword(TokEndCase), Trace("z")}, "z"},
        {"if nested in a case branch does not end the case",
            {Keyword(TokCaseOf), Keyword(TokCaseBranch, yes), Keyword(TokIf, no), Trace("a"), Keyword(TokEndIf),
                Trace("b"), Keyword(TokCaseBranch, yes), Trace("c"), Keyword(TokEndCase), Trace("z")},
            "bz"},
        {"case nested in a case branch",
            {Keyword(TokCaseOf), Keyword(TokCaseBranch, yes), Keyword(TokCaseOf), Keyword(TokCaseBranch, yes),
                Trace("i"), Keyword(TokEndCase), Trace("b"), Keyword(TokCaseBranch, yes), Trace("c"),
                Keyword(TokEndCase), Trace("z")},
            "ibz"},
        {"while",
            {Assign(Var("n"), {Long(0)}), Keyword(TokWhile, Less("n", 3)), Assign(Var("n"), {Var("n"), Op(kOpAdd), Long(1)}),
                Trace("w"), Keyword(TokEndWhile), Trace("z")},
            "wwwz"},
        {"while false from the start",
            {Keyword(TokWhile, no), Trace("w"), Keyword(TokWhile, yes), Keyword(TokEndWhile), Keyword(TokEndWhile),
                Trace("z")},
            "z"},
        {"repeat",
            {Assign(Var("n"), {Long(0)}), Keyword(TokRepeat), Assign(Var("n"), {Var("n"), Op(kOpAdd), Long(1)}),
                Trace("r"), Keyword(TokUntil, Equal("n", 3)), Trace("z")},
            "rrrz"},
        {"repeat runs its body once when the condition holds at once",
            {Keyword(TokRepeat), Trace("r"), Keyword(TokUntil, yes), Trace("z")}, "rz"},
        {"for inside while inside if",
            {Keyword(TokIf, yes), Assign(Var("n"), {Long(0)}), Keyword(TokWhile, Less("n", 2)),
                For(Var("i"), {Long(1)}, {Long(2)}), Trace("f"), Keyword(TokEndFor),
                Assign(Var("n"), {Var("n"), Op(kOpAdd), Long(1)}), Trace("w"), Keyword(TokEndWhile), Keyword(TokEndIf),
                Trace("z")},
            "ffwffwz"},
        {"case inside for",
            {For(Var("i"), {Long(1)}, {Long(3)}), Keyword(TokCaseOf), Keyword(TokCaseBranch, Equal("i", 2)), Trace("b"),
                Keyword(TokElse), Trace("o"), Keyword(TokEndCase), Keyword(TokEndFor)},
            "obo"},
        {"nested for loops", {For(Var("i"), {Long(1)}, {Long(2)}), For(Var("j"), {Long(1)}, {Long(3)}), Trace("x"),
                                 Keyword(TokEndFor), Trace("|"), Keyword(TokEndFor)},
            "xxx|xxx|"},
        {"a comment and an empty line run nothing", {Trace("a"), Keyword(TokComment), Line{}, Trace("b")}, "ab"},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Line> lines = {Assign(Var("t"), {String("")})};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Run(lines), 0);
        EXPECT_EQ(TextOf("t"), c.trace);
        LastLanguageError = 0;
    }
}

struct ForCase {
    const char* name;
    Line start;
    Line end;
    Line step;
    int runs;
    double after;
};

TEST_F(StatementInterpreterTest, ForLoopsCountTheirRunsAndLeaveTheVariable)
{
    const std::vector<ForCase> cases = {
        {"1 to 3", {Long(1)}, {Long(3)}, {}, 3, 4},
        {"1 to 0 never runs", {Long(1)}, {Long(0)}, {}, 0, 1},
        {"reals 0 to 0.3 by 0.1 end within the tolerance", {Real(0)}, {Real(0.3)}, {Real(0.1)}, 4, 0.4},
        {"negative step", {Long(3)}, {Long(1)}, {Op(kOpSubtract), Long(1)}, 3, 0},
        {"step rounded for a longint", {Long(1)}, {Long(10)}, {Real(2.6)}, 4, 13},
    };
    for (const ForCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run({Assign(Var("t"), {String("")}), For(Var("i"), c.start, c.end, c.step), Trace("f"),
                      Keyword(TokEndFor)}),
            0);
        EXPECT_EQ(TextOf("t"), std::string(size_t(c.runs), 'f'));
        EXPECT_NEAR(NumberOf("i"), c.after, 1e-9);
    }
}

TEST_F(StatementInterpreterTest, ALoopVariableThatIsNoNumberEndsTheLoop)
{
    // The body makes the variable a text: the loop cannot step it and ends.
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), For(Var("i"), {Long(1)}, {Long(5)}), Trace("f"),
                  Assign(Var("i"), {String("x")}), Keyword(TokEndFor), Trace("z")}),
        0);
    EXPECT_EQ(TextOf("t"), "fz");
}

TEST_F(StatementInterpreterTest, LoopEndsAndUnclosedStatementsStopTheMethodQuietly)
{
    const std::vector<FlowCase> cases = {
        {"a loop end first", {Keyword(TokEndWhile), Trace("a")}, ""},
        {"a for end without its for", {Trace("a"), Keyword(TokEndFor), Trace("b")}, "a"},
        {"until without repeat", {Keyword(TokUntil, Equal("t", 1)), Trace("a")}, ""},
        {"false if without end", {Keyword(TokIf, {Long(2), Op(kOpLess), Long(1)}), Trace("a")}, ""},
        {"false while without end", {Keyword(TokWhile, {Long(2), Op(kOpLess), Long(1)}), Trace("a")}, ""},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run({Assign(Var("t"), {String("")})}), 0);
        std::vector<Line> lines = {Assign(Var("t"), {String("")})};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Run(lines), 0);
        EXPECT_EQ(TextOf("t"), c.trace);
    }
}

TEST_F(StatementInterpreterTest, AQuitStopsALoopOfLinesThatEvaluateNothing)
{
    // A repeat closed by a while's end loops without evaluating anything;
    // the program's stop request still ends it.
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        if (++sWorld->slices == 50)
            CurrentProcessState()->stopRequested = 1;
    };
    SetSchedulerHooks(scheduler);
    EXPECT_EQ(Run({Keyword(TokRepeat), Keyword(TokEndWhile)}), kLanguageAbort);
    EXPECT_EQ(fWorld.slices, 50);
    CurrentProcessState()->stopRequested = 0;
}

TEST_F(StatementInterpreterTest, ConditionsThatAreNoBooleanCountOnlyWithTheCheckOn)
{
    const std::vector<Line> lines = {Assign(Var("t"), {String("")}), Keyword(TokWhile, {Long(1)}), Trace("w"),
        Keyword(TokEndWhile), Trace("z")};
    // With the check off the loop is skipped silently.
    EXPECT_EQ(Run(lines), 0);
    EXPECT_EQ(TextOf("t"), "z");
    // With it on the same line raises 55 and the method stops there.
    fWorld.conditionCheck = true;
    EXPECT_EQ(Run(lines), kErrConditionNotBoolean);
    EXPECT_EQ(TextOf("t"), "");
}

// --- statements and their errors ---

struct ErrorCase {
    const char* name;
    std::vector<Line> lines;
    int16_t error;
    const char* trace;   // what ran before the error stopped the method
};

TEST_F(StatementInterpreterTest, RuntimeErrorsStopTheMethodWithTheirCodes)
{
    fWorld.elementNames = false;
    const std::vector<ErrorCase> cases = {
        {"a target without an assignment", {Trace("a"), {Var("x")}, Trace("b")}, kErrStatementTarget, "a"},
        {"a call after a target", {{Var("x"), Call("Nothing")}}, kErrStatementTarget, ""},
        {"an unresolved name", {Trace("a"), {Unknown("zork")}, Trace("b")}, kErrUnknownName, "a"},
        {"an unknown method", {{Call("Missing")}}, kErrUnknownMethod, ""},
        {"an unknown plug-in command", {{Name(TokPluginCommand, "Plug")}}, kErrUnknownPluginCommand, ""},
        {"a for loop over a constant",
            {{Simple(TokFor), Simple(TokOpenParen), Long(1), Simple(TokSemicolon), Long(1), Simple(TokSemicolon),
                 Long(2), Simple(TokCloseParen)},
                Trace("f"), Keyword(TokEndFor)},
            kErrForVariable, ""},
        {"a for loop over an element",
            {{Simple(TokFor), Simple(TokOpenParen), Var("i"), Simple(TokOpenBrace), Long(1), Simple(TokCloseBrace),
                 Simple(TokSemicolon), Long(1), Simple(TokSemicolon), Long(2), Simple(TokCloseParen)},
                Trace("f"), Keyword(TokEndFor)},
            kErrForVariable, ""},
        {"an element of a variable that is no array",
            {Assign(Var("x"), {Long(1)}), {Var("x"), Simple(TokOpenBrace), Long(3), Simple(TokCloseBrace),
                                              Simple(TokAssign), Long(9)}},
            kErrElementOfNonArray, ""},
        {"a character index that is no number",
            {Assign(Var("s"), {String("abc")}), {Var("s"), Simple(TokOpenCharIndex), String("x"),
                                                   Simple(TokCloseCharIndex), Simple(TokAssign), String("z")}},
            kErrIndexNotNumeric, ""},
        {"a character of a number",
            {Assign(Var("x"), {Long(1)}), {Var("x"), Simple(TokOpenCharIndex), Long(1), Simple(TokCloseCharIndex),
                                              Simple(TokAssign), String("z")}},
            kErrNotAText, ""},
        {"an assignment inside an expression", {Assign(Var("x"), {Long(1), Simple(TokAssign), Long(2)})},
            kErrAssignInExpression, ""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Line> lines = {Assign(Var("t"), {String("")})};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Run(lines), c.error);
        EXPECT_EQ(TextOf("t"), c.trace);
        LastLanguageError = 0;
    }
}

TEST_F(StatementInterpreterTest, AnElementOfANonArrayNamesAnotherVariableWhenAllowed)
{
    // x{3} := 1 sets x3 (and, with the compatibility off, raises 52 too).
    const std::vector<Line> lines = {Assign(Var("x"), {Long(7)}),
        {Var("x"), Simple(TokOpenBrace), Long(3), Simple(TokCloseBrace), Simple(TokAssign), Long(1)}};
    EXPECT_EQ(Run(lines), 0);
    EXPECT_EQ(NumberOf("x3"), 1);
    EXPECT_EQ(NumberOf("x"), 7);
}

TEST_F(StatementInterpreterTest, AssignmentsReachTheirTargets)
{
    // A longint array of four elements, current element 0.
    ValueCell array;
    ResetCell(&array);
    SetCellType(&array, kCellLongintArray);
    SetCellLong(&array, kCellArrayLastOffset, 3);
    SetCellHandle(&array, kCellArrayBlockOffset, TbNewHandleClear(16));
    fWorld.variables[{kProcessVariable, "a"}] = array;

    EXPECT_EQ(Run({Assign(Var("s"), {String("hello")}),
                  {Var("s"), Simple(TokOpenCharIndex), Long(1), Simple(TokCloseCharIndex), Simple(TokAssign),
                      String("J")},
                  {Var("s"), Simple(TokOpenCharIndex), Long(9), Simple(TokCloseCharIndex), Simple(TokAssign),
                      String("!")},
                  {Var("a"), Simple(TokOpenBrace), Long(2), Simple(TokCloseBrace), Simple(TokAssign), Long(42)},
                  Assign(Var("a"), {Real(2.6)}), Assign(Var("r"), {Real(1.5)}), Assign(Var("r"), {String("now text")}),
                  // A line that is only an expression does nothing.
                  {Long(1), Op(kOpAdd), Long(2)}, {Simple(TokOpenParen), Long(1), Simple(TokCloseParen)}}),
        0);
    EXPECT_EQ(TextOf("s"), "Jello");
    ValueCell* stored = Find(kProcessVariable, "a");
    ASSERT_NE(stored, nullptr);
    int32_t element = 0;
    std::memcpy(&element, *CellHandle(stored, kCellArrayBlockOffset) + 2 * 4, 4);
    EXPECT_EQ(element, 42);
    EXPECT_EQ(CellWord(stored, kCellArrayCurrentOffset), 3);   // 2.6 rounded
    EXPECT_EQ(TextOf("r"), "now text");                          // the type follows the value
}

TEST_F(StatementInterpreterTest, TypedVariablesConvertOrRefuse)
{
    fWorld.fixedTypes = {"n", "s"};
    EXPECT_EQ(Run({Assign(Var("n"), {Long(1)}), Assign(Var("n"), {Real(7.6)}), Assign(Var("s"), {String("x")})}), 0);
    ValueCell* n = Find(kProcessVariable, "n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(CellType(n), kCellLongint);
    EXPECT_EQ(CellLong(n, kCellValueOffset), 8);
    EXPECT_EQ(Run({Assign(Var("n"), {String("text")})}), kErrCannotConvert);
    EXPECT_EQ(CellLong(Find(kProcessVariable, "n"), kCellValueOffset), 8);
}

TEST_F(StatementInterpreterTest, ConvertForAssignmentFollowsTheDestinationsType)
{
    struct ConvertCase {
        const char* name;
        uint8_t destination;
        uint8_t value;
        double number;
        bool converts;
        double expected;
    };
    const std::vector<ConvertCase> cases = {
        {"real from longint", kCellReal, kCellLongint, 5, true, 5},
        {"real from time", kCellReal, kCellTime, 60, true, 60},
        {"longint from real, rounded", kCellLongint, kCellReal, 2.5, true, 2},
        {"time from real", kCellTime, kCellReal, 3.5, true, 4},
        {"long64 from real gives 0", kCellLong64, kCellReal, 3.5, true, 0},
        {"real from boolean refused", kCellReal, kCellBoolean, 1, false, 9},
        {"date from longint refused", kCellDate, kCellLongint, 1, false, 0},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        LastLanguageError = 0;
        ValueCell destination;
        ResetCell(&destination);
        SetCellType(&destination, c.destination);
        if (c.destination == kCellReal)
            SetCellReal(&destination, kCellValueOffset, 9);
        ValueCell value;
        ResetCell(&value);
        SetCellType(&value, c.value);
        if (c.value == kCellReal)
            SetCellReal(&value, kCellValueOffset, c.number);
        else if (c.value == kCellBoolean)
            value.bytes[kCellValueOffset] = 1;
        else
            SetCellLong(&value, kCellValueOffset, int32_t(c.number));
        EXPECT_EQ(ConvertForAssignment(&value, &destination, nullptr), c.converts);
        EXPECT_EQ(LastLanguageError, c.converts ? 0 : kErrCannotConvert);
        EXPECT_EQ(CellType(&destination), c.destination);
        double got = 0;
        if (c.destination == kCellReal)
            got = CellReal(&destination, kCellValueOffset);
        else if (c.destination == kCellLong64)
            got = double(CellLong(&destination, kCellValueOffset) | CellLong(&destination, kCellValueOffset + 4));
        else if (c.destination != kCellDate)
            got = CellLong(&destination, kCellValueOffset);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(CellType(&value), kCellUndefined);
    }
    LastLanguageError = 0;
}

// --- fields ---

ValueCell TextCell(const std::string& text)
{
    ValueCell cell;
    ResetCell(&cell);
    unsigned char string[256];
    string[0] = uint8_t(text.size());
    std::memcpy(string + 1, text.data(), text.size());
    PStringToTextValue(string, &cell);
    return cell;
}

ValueCell NumberCell(uint8_t type, double value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    if (type == kCellReal)
        SetCellReal(&cell, kCellValueOffset, value);
    else if (type == kCellBoolean)
        cell.bytes[kCellValueOffset] = value != 0 ? 1 : 0;
    else
        SetCellLong(&cell, kCellValueOffset, int32_t(value));
    return cell;
}

ValueCell DataCell(uint8_t type, int32_t size)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    SetCellLong(&cell, kCellDataSizeOffset, size);
    SetCellHandle(&cell, kCellDataHandleOffset, TbNewHandleClear(size));
    return cell;
}

std::string Describe(const ValueCell* cell)
{
    switch (CellType(cell)) {
    case kCellText: {
        unsigned char string[256];
        ValueToPString(cell, string);
        return "text " + std::string(reinterpret_cast<const char*>(string + 1), string[0]);
    }
    case kCellReal:
        return "real " + std::to_string(CellReal(cell, kCellValueOffset));
    case kCellInteger:
        return "integer " + std::to_string(CellWord(cell, kCellValueOffset));
    case kCellLongint:
        return "longint " + std::to_string(CellLong(cell, kCellValueOffset));
    case kCellTime:
        return "time " + std::to_string(CellLong(cell, kCellValueOffset));
    case kCellLong64:
        return "long64 " + std::to_string(CellLong(cell, kCellValueOffset));
    case kCellBoolean:
        return "boolean " + std::to_string(cell->bytes[kCellValueOffset]);
    case kCellPicture:
    case kCellBlob:
        return std::string(CellType(cell) == kCellBlob ? "blob " : "picture ")
            + std::to_string(CellLong(cell, kCellDataSizeOffset));
    default:
        return "type " + std::to_string(CellType(cell));
    }
}

TEST_F(StatementInterpreterTest, FieldsTakeWhatTheirTypeStores)
{
    struct FieldCase {
        const char* name;
        ValueCell value;
        int16_t type;
        int16_t length;
        int32_t characterIndex;
        int16_t result;
        std::string stored;
    };
    const ValueCell current = TextCell("abcdef");
    std::vector<FieldCase> cases = {
        {"real into real", NumberCell(kCellReal, 2.5), kFieldReal, 0, -1, 0, "real 2.500000"},
        {"real into integer, rounded to 16 bits", NumberCell(kCellReal, 65537.4), kFieldInteger, 0, -1, 0,
            "integer 1"},
        {"real into time, rounded", NumberCell(kCellReal, 7.5), kFieldTime, 0, -1, 0, "time 8"},
        {"real into 64 bits gives 0", NumberCell(kCellReal, 7.5), kFieldLong64, 0, -1, 0, "long64 0"},
        {"real into alpha refused", NumberCell(kCellReal, 1), kFieldAlpha, 20, -1, kErrFieldValue, "type 5"},
        {"longint into integer keeps 16 bits", NumberCell(kCellLongint, 65539), kFieldInteger, 0, -1, 0,
            "integer 3"},
        {"longint into real", NumberCell(kCellLongint, 4), kFieldReal, 0, -1, 0, "real 4.000000"},
        {"time into integer refused", NumberCell(kCellTime, 60), kFieldInteger, 0, -1, kErrFieldValue, "type 5"},
        {"time into longint", NumberCell(kCellTime, 60), kFieldLongint, 0, -1, 0, "longint 60"},
        {"boolean into integer", NumberCell(kCellBoolean, 1), kFieldInteger, 0, -1, 0, "integer 1"},
        {"boolean into text refused", NumberCell(kCellBoolean, 1), kFieldText, 0, -1, kErrFieldValue, "type 5"},
        {"text cut to the alpha length", TextCell(std::string(100, 'x')), kFieldAlpha, 20, -1, 0,
            "text " + std::string(20, 'x')},
        {"text into a text field", TextCell("long text"), kFieldText, 0, -1, 0, "text long text"},
        {"one character of an alpha field", TextCell("Zed"), kFieldAlpha, 20, 2, 0, "text aZcdef"},
        {"a character beyond the field stores nothing", TextCell("Z"), kFieldText, 0, 9, -1, "type 5"},
        {"text into a date refused", TextCell("x"), kFieldDate, 0, -1, kErrFieldValue, "type 5"},
        {"a large picture counts as -1", DataCell(kCellPicture, 40000), kFieldPicture, 0, -1, 0, "picture -1"},
        {"a small BLOB keeps its size", DataCell(kCellBlob, 10), kFieldBlob, 0, -1, 0, "blob 10"},
        {"a BLOB into a picture refused", DataCell(kCellBlob, 10), kFieldPicture, 0, -1, kErrFieldValue, "type 5"},
        {"a pointer stores nothing", NumberCell(kCellPointer, 0), kFieldLongint, 0, -1, -1, "type 5"},
    };
    for (FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResolvedField field;
        field.field = 1;
        field.type = c.type;
        field.declaredLength = c.length;
        ValueCell out;
        EXPECT_EQ(FieldValueFor(&c.value, field, c.characterIndex, &current, &out), c.result);
        EXPECT_EQ(Describe(&out), c.stored);
        ClearValue(&out);
        ClearValue(&c.value);
    }
    ValueCell owned = current;
    ClearValue(&owned);
}

// A record of three fields: 1 alpha of 5 characters, 2 integer, 3 BLOB.
struct Record {
    ValueCell values[4];
    int16_t types[4] = {0, kFieldAlpha, kFieldInteger, kFieldBlob};
    std::vector<int16_t> modified;
};
Record* sRecord = nullptr;

TEST_F(StatementInterpreterTest, FieldAssignmentsStoreThroughTheRecordLayer)
{
    Record record;
    for (ValueCell& value : record.values)
        ResetCell(&value);
    record.values[3] = DataCell(kCellBlob, 4);
    sRecord = &record;
    VariableAccessHooks hooks = WorldVariables();
    hooks.resolveField = [](EvalContext*, const uint8_t* reference, ResolvedField* field, void*) {
        int16_t number = 0;
        std::memcpy(&number, reference, sizeof number);
        if (number < 0 || number > 3)
            return false;
        field->field = number;
        field->type = sRecord->types[number];
        field->declaredLength = 5;
        return true;
    };
    hooks.readField = [](const ResolvedField* field, ValueCell* value, void*) {
        std::memcpy(value, &sRecord->values[field->field], sizeof(ValueCell));
    };
    hooks.writeField = [](const ResolvedField* field, ValueCell* value, void*) {
        ClearValue(&sRecord->values[field->field]);
        sRecord->values[field->field] = *value;
    };
    hooks.markFieldModified = [](const ResolvedField* field, void*) { sRecord->modified.push_back(field->field); };
    SetVariableAccessHooks(hooks);

    EXPECT_EQ(Run({Assign(Field(1, 1), {String("hello world")}), Assign(Field(1, 2), {Long(65539)}),
                  {Field(1, 3), Simple(TokOpenBrace), Long(2), Simple(TokCloseBrace), Simple(TokAssign), Long(321)},
                  {Field(1, 3), Simple(TokOpenBrace), Long(9), Simple(TokCloseBrace), Simple(TokAssign), Long(1)},
                  // The table itself takes nothing.
                  Assign(Field(1, 0), {Long(1)})}),
        0);
    EXPECT_EQ(Describe(&record.values[1]), "text hello");
    EXPECT_EQ(Describe(&record.values[2]), "integer 3");
    EXPECT_EQ(uint8_t((*CellHandle(&record.values[3], kCellDataHandleOffset))[2]), 321 & 0xFF);
    EXPECT_EQ(record.modified, (std::vector<int16_t>{1, 2, 3, 3}));

    // A time into an integer field is refused.
    EXPECT_EQ(Run({Assign(Field(1, 2), {{TokConstant, 0, kConstantTime, 0, 60, 0, 0, 0}})}), kErrFieldValue);
    EXPECT_EQ(Describe(&record.values[2]), "integer 3");
    for (ValueCell& value : record.values)
        ClearValue(&value);
    sRecord = nullptr;
}

// --- methods, parameters and recursion ---

TEST_F(StatementInterpreterTest, ProjectMethodsTakeParametersByValueAndGiveTheirResult)
{
    // Add: $0 := $1 + $2; $1 := 0 (a copy: the caller does not see it);
    // $3 beyond the count stays undefined.
    const Method add({Assign(Parameter(0), {Parameter(1), Op(kOpAdd), Parameter(2)}), Assign(Parameter(1), {Long(0)}),
        Assign(Parameter(4), {Long(1)})});
    Define("Add", add);
    const Method count({Assign(Var("seen"), {Parameter(3)})});
    Define("Count", count);
    EXPECT_EQ(Run({Assign(Var("a"), {Long(2)}),
                  Assign(Var("x"), {Call("Add"), Simple(TokOpenParen), Var("a"), Simple(TokSemicolon), Long(3),
                                       Simple(TokCloseParen), Op(kOpMultiply), Long(10)}),
                  {Call("Add"), Simple(TokOpenParen), Long(1), Simple(TokSemicolon), Long(1), Simple(TokCloseParen)},
                  {Call("Count"), Simple(TokOpenParen), Long(1), Simple(TokSemicolon), Long(2), Simple(TokCloseParen)}}),
        0);
    EXPECT_EQ(NumberOf("x"), 50);
    EXPECT_EQ(NumberOf("a"), 2);
    EXPECT_EQ(CellType(Find(kProcessVariable, "seen")), kCellUndefined);
    EXPECT_EQ(fWorld.calls, 3);
}

TEST_F(StatementInterpreterTest, LocalVariablesBelongToTheirCall)
{
    // Inner sets its own $v; the caller's $v is untouched.
    const Method inner({Assign(Local("$v"), {Long(2)}), Assign(Var("innerSaw"), {Local("$v")})});
    Define("Inner", inner);
    EXPECT_EQ(Run({Assign(Local("$v"), {Long(1)}), {Call("Inner")}, Assign(Var("outerSaw"), {Local("$v")})}), 0);
    EXPECT_EQ(NumberOf("innerSaw"), 2);
    EXPECT_EQ(NumberOf("outerSaw"), 1);
}

TEST_F(StatementInterpreterTest, EndlessRecursionEndsWithStackExhausted)
{
    const Method recurse({Assign(Var("depth"), {Var("depth"), Op(kOpAdd), Long(1)}), {Call("Recurse")},
        Assign(Var("after"), {Long(1)})});
    Define("Recurse", recurse);
    EXPECT_EQ(Run({Assign(Var("depth"), {Long(0)}), {Call("Recurse")}}), kLanguageStackExhausted);
    EXPECT_GT(NumberOf("depth"), 1);
    // No level went on after the error.
    EXPECT_EQ(Find(kProcessVariable, "after"), nullptr);
}

// --- the error handler ---

TEST_F(StatementInterpreterTest, TheErrorHandlerRunsAndTheMethodGoesOn)
{
    const Method handler({Trace("h")});
    Define("OnError", handler);
    ProcessLanguageState* state = CurrentProcessState();
    state->errorHandlerInstalled = 1;
    std::memcpy(state->errorHandlerName, "\x07OnError", 8);
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), Trace("a"), {Unknown("zork")}, Trace("b")}), 0);
    EXPECT_EQ(TextOf("t"), "ahb");
    EXPECT_EQ(fWorld.errorVariable, std::vector<int16_t>{kErrUnknownName});
    EXPECT_EQ(CurrentProcessState()->errorHandlerInstalled, 1);

    // The handler's own error is not handled again and stops the caller.
    const Method failing({Trace("h"), {Unknown("again")}});
    Define("OnError", failing);
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), {Unknown("zork")}, Trace("b")}), kErrUnknownName);
    EXPECT_EQ(TextOf("t"), "h");
}

TEST_F(StatementInterpreterTest, AStopRequestRunsTheHandlerOnlyInFlowcharts)
{
    const Method handler({Trace("h")});
    Define("OnError", handler);
    ProcessLanguageState* state = CurrentProcessState();
    state->errorHandlerInstalled = 1;
    std::memcpy(state->errorHandlerName, "\x07OnError", 8);
    state->stopRequested = 1;
    fWorld.variables[{kProcessVariable, "t"}] = ValueCell{};
    ResetCell(&fWorld.variables[{kProcessVariable, "t"}]);
    PStringToTextValue(reinterpret_cast<const unsigned char*>("\0"), &fWorld.variables[{kProcessVariable, "t"}]);

    EXPECT_EQ(Run({Trace("a"), Trace("b")}), kLanguageAbort);
    EXPECT_EQ(TextOf("t"), "a");

    // In a flowchart the handler runs for the abort as well; it stops
    // itself at its first statement, since the stop request stays.
    LastLanguageError = 0;
    const Method flow({Trace("c"), Trace("d")}, /*flowchart=*/true);
    flow.Link(1, 2);
    flow.Link(2, 0);
    EXPECT_EQ(Run(flow), kLanguageAbort);
    EXPECT_EQ(TextOf("t"), "ach");
    state->stopRequested = 0;
}

// --- flowcharts ---

TEST_F(StatementInterpreterTest, FlowchartLinesNameTheirSuccessors)
{
    // 1: n := 0 -> 2; 2: n < 3 ? 3 : end; 3: n := n + 1 -> 2.
    const Method flow({Assign(Var("n"), {Long(0)}), Less("n", 3), Assign(Var("n"), {Var("n"), Op(kOpAdd), Long(1)})},
        /*flowchart=*/true);
    flow.Link(1, 2);
    flow.Link(2, 0, /*whenTrue=*/3, /*test=*/true);
    flow.Link(3, 2);
    EXPECT_EQ(Run(flow), 0);
    EXPECT_EQ(NumberOf("n"), 3);
}

// --- yields, edit requests and the debugger ---

TEST_F(StatementInterpreterTest, EveryStatementGivesTheSchedulerItsTurn)
{
    EXPECT_EQ(Run({Assign(Var("n"), {Long(0)}), Keyword(TokWhile, Less("n", 3)),
                  Assign(Var("n"), {Var("n"), Op(kOpAdd), Long(1)}), Keyword(TokEndWhile)}),
        0);
    // 1 + 4 tests of the while + 3 bodies + 3 loop ends.
    EXPECT_EQ(fWorld.slices, 11);
}

TEST_F(StatementInterpreterTest, AYieldCanSwitchToAnotherMethodAndBack)
{
    // The scheduler's turn runs another method in between (as a process
    // switch would); the first method's frame and loop go on unchanged.
    static const Method* other = nullptr;
    const Method second({Assign(Var("other"), {Var("other"), Op(kOpAdd), Long(1)})});
    other = &second;
    fWorld.variables[{kProcessVariable, "other"}] = ValueCell{};
    ResetCell(&fWorld.variables[{kProcessVariable, "other"}]);
    SetCellType(&fWorld.variables[{kProcessVariable, "other"}], kCellLongint);
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        if (++sWorld->slices % 3 != 0)
            return;
        MethodFrame* saved = CurrentMethodFrame;
        RunMethodOrFormula(other->Code(), other->Count(), 0, nullptr, 2);
        EXPECT_EQ(CurrentMethodFrame, saved);
    };
    SetSchedulerHooks(scheduler);
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), For(Var("i"), {Long(1)}, {Long(4)}), Trace("f"),
                  Keyword(TokEndFor)}),
        0);
    EXPECT_EQ(TextOf("t"), "ffff");
    EXPECT_GE(NumberOf("other"), 3);
}

TEST_F(StatementInterpreterTest, AnEditRequestStopsTheMethodAtItsLine)
{
    CommandCallHooks calls;
    static uint8_t table[kSyntaxTableHeader] = {};
    calls.syntaxTable = [](int16_t, int32_t* size, void*) -> uint8_t* {
        *size = sizeof table;
        return table;
    };
    calls.dispatchCommand = [](int16_t, ValueCell*, Handle, int16_t, uint8_t, void*) { EditRequestFlag = 1; };
    SetCommandCallHooks(calls);
    EditRequestPending = 0;
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), Trace("a"), {Command(5)}, Trace("b")}), kLanguageEditRequested);
    EXPECT_EQ(TextOf("t"), "a");
    EXPECT_EQ(EditRequestLine, 3);
    EXPECT_EQ(EditRequestMethod, 1);
    // No design environment can open here: nothing stays pending.
    EXPECT_EQ(EditRequestPending, 0);
    EXPECT_EQ(EditRequestFlag, 0);
}

TEST_F(StatementInterpreterTest, AOneShotBreakPointSwitchesTracingOn)
{
    InterpreterHooks hooks;
    hooks.mayStopInDebugger = [](void*) { return true; };
    hooks.stopInDebugger = [](InterpreterContext* interpreter, bool, void*) {
        sWorld->stops.push_back(interpreter->currentLine);
    };
    SetInterpreterHooks(hooks);
    const Method method({Assign(Var("t"), {String("")}), Trace("a"), Keyword(TokComment), Trace("b")});
    const int16_t oneShot = kOneShotBreakMark;
    std::memcpy(*method.LineAt(2) + kCodeLineWordOffset, &oneShot, sizeof oneShot);
    EXPECT_EQ(Run(method), 0);
    // Stops at the mark, then at every line but the comment, and once at
    // the end of the method.
    EXPECT_EQ(fWorld.stops, (std::vector<int16_t>{2, 4, 5}));
    EXPECT_EQ(Word(method.LineAt(2)), 0);
    CurrentProcessState()->traceMode = 0;
}

// --- commands and plug-ins ---

// A syntax table of elements {type, alternative, apostrophe, link, required,
// next, loop-back}.
struct SyntaxElement {
    uint8_t type;
    int16_t alternative;
    uint8_t apostrophe;
    uint8_t link;
    uint8_t required;
    int16_t next;
    int16_t loopBack;
};

std::vector<uint8_t> SyntaxTable(const std::vector<SyntaxElement>& elements)
{
    std::vector<uint8_t> table(kSyntaxTableHeader + elements.size() * kSyntaxElementSize, 0);
    const int16_t count = int16_t(elements.size());
    std::memcpy(table.data(), &count, 2);
    for (size_t i = 0; i < elements.size(); ++i) {
        uint8_t* at = table.data() + kSyntaxTableHeader + i * kSyntaxElementSize;
        at[kSyntaxTypeOffset] = elements[i].type;
        std::memcpy(at + kSyntaxAlternativeOffset, &elements[i].alternative, 2);
        at[kSyntaxApostropheOffset] = elements[i].apostrophe;
        at[kSyntaxLinkOffset] = elements[i].link;
        at[kSyntaxRequiredOffset] = elements[i].required;
        std::memcpy(at + kSyntaxNextOffset, &elements[i].next, 2);
        std::memcpy(at + kSyntaxLoopBackOffset, &elements[i].loopBack, 2);
    }
    return table;
}

std::map<int16_t, std::vector<uint8_t>>* sTables = nullptr;

TEST_F(StatementInterpreterTest, CommandArgumentsAreWalkedByTheirSyntax)
{
    std::map<int16_t, std::vector<uint8_t>> tables;
    tables[10] = SyntaxTable({{1, -1, 0, 0, 1, 2, -1}, {1, -1, 0, 0, 1, -1, -1}});           // number; number
    tables[11] = SyntaxTable({{1, -1, 1, 0, 1, -1, -1}});                                     // optional number
    tables[12] = SyntaxTable({{4, 2, 0, 0, 1, -1, -1}, {11, -1, 0, 0, 1, -1, -1}});           // text | variable
    tables[13] = SyntaxTable({{1, -1, 0, 3, 1, -1, 1}});                                      // {number}
    sTables = &tables;
    CommandCallHooks calls;
    calls.syntaxTable = [](int16_t command, int32_t* size, void*) -> uint8_t* {
        auto found = sTables->find(command);
        if (found == sTables->end())
            return nullptr;
        *size = int32_t(found->second.size());
        return found->second.data();
    };
    calls.dispatchCommand = [](int16_t command, ValueCell* result, Handle arguments, int16_t count, uint8_t, void*) {
        sWorld->dispatched.push_back(count);
        std::string log = std::to_string(command) + ":";
        double sum = 0;
        for (int16_t i = 0; i < count; ++i) {
            const uint8_t* argument = nullptr;
            std::memcpy(&argument, *arguments + i * sizeof(Handle), sizeof argument);
            if (argument[kCellArgumentKindOffset] == kReferenceArgument) {
                log += "ref" + NameOf(argument + kReferenceNameOffset) + " ";
                continue;
            }
            const ValueCell* cell = reinterpret_cast<const ValueCell*>(argument);
            if (CellType(cell) == kCellText)
                log += "text ";
            else
                sum += CellType(cell) == kCellReal ? CellReal(cell, kCellValueOffset) : CellLong(cell, kCellValueOffset);
        }
        sWorld->dispatchLog.push_back(log);
        SetCellType(result, kCellReal);
        SetCellReal(result, kCellValueOffset, sum);
    };
    SetCommandCallHooks(calls);

    auto arguments = [](int16_t command, const std::vector<Line>& list, bool parentheses = true) {
        Line line{Command(command)};
        if (parentheses)
            line.push_back(Simple(TokOpenParen));
        for (size_t i = 0; i < list.size(); ++i) {
            line.insert(line.end(), list[i].begin(), list[i].end());
            if (i + 1 < list.size())
                line.push_back(Simple(TokSemicolon));
        }
        if (parentheses)
            line.push_back(Simple(TokCloseParen));
        return line;
    };
    struct CommandCase {
        const char* name;
        Line call;
        int16_t error;
        const char* log;
        double result;
    };
    const std::vector<CommandCase> cases = {
        {"two numbers", arguments(10, {{Long(2)}, {Long(3), Op(kOpAdd), Long(4)}}), 0, "10:", 9},
        {"a number missing", arguments(10, {{Long(2)}}), kErrArgumentNotExpected, "", 0},
        {"one number too many", arguments(10, {{Long(2)}, {Long(3)}, {Long(4)}}), kErrLastArgumentNotEnded, "", 0},
        {"a text where a number goes", arguments(10, {{String("a")}, {Long(3)}}), kErrArgumentNotExpected, "", 0},
        {"without parentheses", arguments(10, {}, false), kErrCommandNeedsArguments, "", 0},
        {"an optional number given", arguments(11, {{Long(5)}}), 0, "11:", 5},
        {"an optional number left out", arguments(11, {}), 0, "11:", 0},
        {"the alternative takes the variable", arguments(12, {{Var("v")}}), 0, "12:refv ", 0},
        {"the first alternative takes a text", arguments(12, {{String("s")}}), 0, "12:text ", 0},
        {"a repeated number", arguments(13, {{Long(1)}, {Long(2)}, {Long(3)}}), 0, "13:", 6},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        fWorld.dispatchLog.clear();
        LastLanguageError = 0;
        Line line{Var("x"), Simple(TokAssign)};
        line.insert(line.end(), c.call.begin(), c.call.end());
        EXPECT_EQ(Run({Assign(Var("v"), {Long(0)}), line}), c.error);
        if (c.error == 0) {
            ASSERT_EQ(fWorld.dispatchLog.size(), 1U);
            EXPECT_EQ(fWorld.dispatchLog[0], c.log);
            EXPECT_EQ(NumberOf("x"), c.result);
        } else {
            EXPECT_TRUE(fWorld.dispatchLog.empty());
        }
    }
    LastLanguageError = 0;
    // As a statement the result is dropped.
    EXPECT_EQ(Run({arguments(11, {{Long(5)}})}), 0);
    EXPECT_EQ(fWorld.dispatched.back(), 1);
    sTables = nullptr;
}

TEST_F(StatementInterpreterTest, PluginCommandsPassVariablesByReference)
{
    CommandCallHooks calls;
    calls.findPluginCommand = [](const uint8_t* token, PluginCommandEntry* entry, void*) {
        const std::string name(reinterpret_cast<const char*>(token + 3), token[2]);
        if (name != "Double" && name != "Answer")
            return false;
        entry->resultKind = name == "Answer" ? 2 : 0;
        entry->argumentCount = 1;
        entry->argumentKinds[0] = 2;
        return true;
    };
    calls.invokePluginCommand = [](const PluginCommandEntry* entry, void** buffers, void* result, void*) {
        int32_t value = 0;
        std::memcpy(&value, buffers[0], sizeof value);
        value *= 2;
        if (entry->resultKind == 0)
            std::memcpy(buffers[0], &value, sizeof value);
        else
            std::memcpy(result, &value, sizeof value);
    };
    SetCommandCallHooks(calls);
    const Bytes doubled = Name(TokPluginCommand, "Double");
    const Bytes answer = Name(TokPluginCommand, "Answer");
    EXPECT_EQ(Run({Assign(Var("v"), {Long(21)}), Assign(Var("w"), {Long(5)}),
                  {doubled, Simple(TokOpenParen), Var("v"), Simple(TokCloseParen)},
                  {doubled, Simple(TokOpenParen), Var("w"), Op(kOpAdd), Long(0), Simple(TokCloseParen)},
                  Assign(Var("r"), {answer, Simple(TokOpenParen), Long(4), Simple(TokCloseParen)})}),
        0);
    EXPECT_EQ(NumberOf("v"), 42);
    EXPECT_EQ(NumberOf("w"), 5);
    EXPECT_EQ(NumberOf("r"), 8);
    EXPECT_EQ(Run({Assign(Var("r"), {doubled, Simple(TokOpenParen), Long(4), Simple(TokCloseParen)})}),
        kErrPluginProcedureInExpression);
    LastLanguageError = 0;
    EXPECT_EQ(Run({{answer, Simple(TokOpenParen), Long(4), Simple(TokCloseParen)}}), kErrPluginFunctionAsStatement);
}

// --- robustness ---

TEST_F(StatementInterpreterTest, RandomMethodsEndAndOwnNothing)
{
    // Methods of random lines: well-formed tokens in random order, and some
    // lines of raw random bytes. Whatever they say, a run ends (endless
    // loops are stopped by a stop request after a number of turns) and
    // leaves no storage behind. The seed is fixed so a failure replays.
    std::mt19937 random(20261214);
    const std::vector<Bytes> firsts = {Simple(TokIf), Simple(TokElse), Simple(TokEndIf), Simple(TokCaseOf),
        Simple(TokCaseBranch), Simple(TokEndCase), Simple(TokWhile), Simple(TokEndWhile), Simple(TokRepeat),
        Simple(TokUntil), Simple(TokFor), Simple(TokEndFor), Var("a"), Local("$b"), Parameter(1), Parameter(-1),
        Call("Self"), Simple(TokOpenParen), Name(TokNameOf, "n"), Unknown("u")};
    const std::vector<Bytes> others = {Long(1), Long(0), Real(0.5), String("ab"), Var("a"), Var("b"), Local("$b"),
        Parameter(0), Parameter(1), Op(kOpAdd), Op(kOpSubtract), Op(kOpLess), Op(kOpEqual), Op(kOpAnd),
        Simple(TokAssign), Simple(TokOpenParen), Simple(TokCloseParen), Simple(TokSemicolon), Simple(TokOpenBrace),
        Simple(TokCloseBrace), Simple(TokOpenCharIndex), Simple(TokCloseCharIndex), Simple(TokDereference),
        Call("Self"), Command(3)};
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        if (++sWorld->slices > 400)
            CurrentProcessState()->stopRequested = 1;
    };
    SetSchedulerHooks(scheduler);
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        std::vector<Line> lines;
        const int count = 1 + int(random() % 12);
        for (int i = 0; i < count; ++i) {
            Line line{firsts[random() % firsts.size()]};
            const int length = int(random() % 8);
            for (int j = 0; j < length; ++j)
                line.push_back(others[random() % others.size()]);
            lines.push_back(line);
        }
        Method method(lines, /*flowchart=*/round % 5 == 4);
        if (round % 5 == 4) {
            for (int i = 1; i <= count; ++i)
                method.Link(size_t(i), int16_t(random() % (count + 2)), int16_t(random() % (count + 2)),
                    random() % 2 == 0);
        }
        // Every third method gets a line of raw bytes in its middle.
        if (round % 3 == 0) {
            Handle line = method.LineAt(size_t(1 + count / 2));
            const int16_t used = int16_t(random() % 24);
            (void)SetHandleSizeKeepErr(line, kCodeHeaderSize + used + kCodeSpareBytes);
            std::memcpy(*line + kCodeUsedLengthOffset, &used, sizeof used);
            for (int16_t k = 0; k < used; ++k)
                (*line)[kCodeHeaderSize + k] = char(random() % 40);
        }
        Define("Self", method);
        fWorld.slices = 0;
        CurrentProcessState()->stopRequested = 0;
        Parameters parameters;
        (void)Run(method, 1, parameters.Get());
        LastLanguageError = 0;
        EXPECT_EQ(CurrentMethodFrame, nullptr);
        EXPECT_TRUE(fWorld.locals.empty());
    }
    CurrentProcessState()->stopRequested = 0;
}

} // namespace


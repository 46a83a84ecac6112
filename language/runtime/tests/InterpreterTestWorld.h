// The world the interpreter's tests run in: token and line builders, method
// code, variables in maps, methods by name and a scheduler that counts its
// turns. Each test file includes it once; everything is local to that file.
#pragma once


#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeCalls.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/CommandDispatch.h"
#include "language/runtime/CommandSyntax.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/StatementInterpreter.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueOperators.h"
#include "language/runtime/VariableSets.h"

#include "db/session/StructureChecks.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

inline Bytes Simple(uint8_t kind)
{
    return {kind, 0};
}

inline Bytes Op(uint8_t code)
{
    return {TokOperator, 0, code, 0};
}

inline Bytes Long(int32_t value)
{
    Bytes token(8, 0);
    token[0] = TokConstant;
    token[2] = kConstantLongint;
    std::memcpy(token.data() + 4, &value, sizeof value);
    return token;
}

inline Bytes Real(double value)
{
    Bytes token(kTokenBufferSize, 0);
    token[0] = TokConstant;
    token[2] = kConstantReal;
    std::memcpy(token.data() + 4, &value, sizeof value);
    return token;
}

inline Bytes String(const std::string& text)
{
    Bytes token(4 + 1 + text.size() + 1, 0);
    token[0] = TokConstant;
    token[2] = kConstantString;
    token[4] = uint8_t(text.size());
    std::memcpy(token.data() + 5, text.data(), text.size());
    return token;
}

inline Bytes Name(uint8_t kind, const std::string& name)
{
    Bytes token(2 + 1 + name.size() + 1, 0);
    token[0] = kind;
    token[2] = uint8_t(name.size());
    std::memcpy(token.data() + 3, name.data(), name.size());
    token.resize(std::max(token.size(), size_t(TokenSize(token.data()))));
    return token;
}

inline Bytes Var(const std::string& name)
{
    return Name(TokProcessVar, name);
}

inline Bytes Local(const std::string& name)
{
    return Name(TokLocalVar, name);
}

inline Bytes Call(const std::string& method)
{
    return Name(TokMethodCall, method);
}

inline Bytes Command(int16_t number)
{
    Bytes token(4, 0);
    token[0] = TokCommand;
    std::memcpy(token.data() + 2, &number, sizeof number);
    return token;
}

inline Bytes Parameter(int16_t n)
{
    Bytes token(4, 0);
    token[0] = TokParameter;
    std::memcpy(token.data() + 2, &n, sizeof n);
    return token;
}

inline Bytes Field(int16_t table, int16_t field)
{
    Bytes token(8, 0);
    token[0] = TokField;
    std::memcpy(token.data() + 2, &field, sizeof field);
    std::memcpy(token.data() + 4, &table, sizeof table);
    return token;
}

inline Bytes Unknown(const std::string& word)
{
    Bytes token(4 + 1 + word.size() + 1, 0);
    token[0] = TokUnknownName;
    token[4] = uint8_t(word.size());
    std::memcpy(token.data() + 5, word.data(), word.size());
    return token;
}

// --- lines ---

inline Line Assign(const Bytes& target, Line value)
{
    Line line{target, Simple(TokAssign)};
    line.insert(line.end(), value.begin(), value.end());
    return line;
}

// t := t + letter: the trace every case method leaves.
inline Line Trace(const std::string& letter)
{
    return Assign(Var("t"), {Var("t"), Op(kOpAdd), String(letter)});
}

inline Line Keyword(uint8_t kind, Line condition = {})
{
    Line line{Simple(kind)};
    line.insert(line.end(), condition.begin(), condition.end());
    return line;
}

inline Line Less(const std::string& variable, int32_t bound)
{
    return {Var(variable), Op(kOpLess), Long(bound)};
}

inline Line Equal(const std::string& variable, int32_t value)
{
    return {Var(variable), Op(kOpEqual), Long(value)};
}

inline Line For(const Bytes& variable, Line start, Line end, Line step = {})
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

inline OwnedHandle BlockOf(const Line& tokens)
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

// --- the world the tests run in: methods and a scheduler; the variables
// are the variable layer's own ---

struct World {
    std::map<std::string, std::pair<int16_t, const Method*>> methods;
    std::vector<int16_t> errorVariable;
    int slices = 0;
    bool conditionCheck = false;
    int calls = 0;
    std::vector<int16_t> stops;
    std::vector<int16_t> dispatched;    // argument counts the dispatcher saw
    std::vector<std::string> dispatchLog;
    int16_t dispatchSetsEdit = 0;
};
World* sWorld = nullptr;

inline int16_t Word(Handle block)
{
    int16_t value;
    std::memcpy(&value, *block, sizeof value);
    return value;
}

inline std::string NameOf(const unsigned char* name)
{
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

inline std::vector<unsigned char> PascalName(const std::string& name)
{
    std::vector<unsigned char> pascal(name.size() + 1);
    pascal[0] = uint8_t(name.size());
    std::memcpy(pascal.data() + 1, name.data(), name.size());
    return pascal;
}

// The variable of the kind and name in the running process's current set
// of the kind, as a shallow copy kept here until the next look (valid while
// the variable keeps its value), or null when there is none.
inline ValueCell* Find(uint8_t kind, const std::string& name)
{
    static ValueCell found;
    ResetCell(&found);
    if (kind == kLocalVariable && CurrentLocalVariables() == nullptr)
        return nullptr;
    if (!GetVarRefValue(kind, PascalName(name).data(), &found, 0))
        return nullptr;
    return &found;
}

// Stores the value into the process variable (which takes its storage over).
inline void Store(const std::string& name, ValueCell value)
{
    EXPECT_TRUE(SetVarRefValue(kProcessVariable, PascalName(name).data(), &value, 0));
}

// A process variable of the value's type that refuses values of other types.
inline void StoreFixed(const std::string& name, ValueCell value)
{
    Store(name, value);
    EXPECT_TRUE(GetVariableSet(nullptr, kProcessVariable)->FixType(PascalName(name).data()));
}

// The world's methods, its ERROR and its count of calls.
class WorldMethods : public NullMethodExecutionDelegate {
public:
    void StoreErrorVariable(int16_t code) override { sWorld->errorVariable.push_back(code); }
    bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) override
    {
        auto found = sWorld->methods.find(NameOf(name));
        if (found == sWorld->methods.end())
            return false;
        *codeId = found->second.first;
        *group = 0;
        return true;
    }
    bool PushesCalls() override { return true; }
    void PushCall(int16_t) override { ++sWorld->calls; }
};

// The world's commands and method code.
class WorldCode final : public NullCodeStructureDelegate {
public:
    Handle LoadMethodCode(int16_t codeId, int16_t* lineCount) override
    {
        for (auto& [name, method] : sWorld->methods) {
            if (method.first == codeId) {
                *lineCount = method.second->Count();
                return method.second->Code();
            }
        }
        return nullptr;
    }
    // The test owns the code.
    void ReleaseMethodCode(int16_t, Handle, int16_t) override {}
};

// Command syntax tables as the program finds them: 'SYNT' id 0 in a
// resource file of the test's own, open (and the tables loaded afresh)
// while the object lives. Commands without a table of their own get an
// empty one.
class SyntaxFile {
public:
    explicit SyntaxFile(const std::map<int16_t, Bytes>& tables)
    {
        // Stored big-endian: the table count and offsets, then each table's
        // header words and each element's alternative, next and loop-back.
        const int16_t count = tables.empty() ? int16_t(0) : tables.rbegin()->first;
        Bytes data(4 + 4 * size_t(count), 0);
        PutLong(data.data(), count);
        const Bytes empty(kSyntaxTableHeader, 0);
        for (int16_t command = 1; command <= count; ++command) {
            auto found = tables.find(command);
            Bytes table = found == tables.end() ? empty : found->second;
            int16_t elements = 0;
            std::memcpy(&elements, table.data(), 2);
            for (size_t at : {size_t(0), size_t(2)})
                SwapWord(table.data() + at);
            for (int16_t e = 0; e < elements; ++e) {
                uint8_t* element = table.data() + kSyntaxTableHeader + size_t(e) * kSyntaxElementSize;
                for (size_t at : {kSyntaxAlternativeOffset, kSyntaxNextOffset, kSyntaxLoopBackOffset})
                    SwapWord(element + at);
            }
            PutLong(data.data() + 4 + 4 * (command - 1), int32_t(data.size()));
            data.insert(data.end(), table.begin(), table.end());
        }
        char pattern[] = "/tmp/kq-syntax-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        const std::string path = fFolder + "/SYNT.RSR";
        TbCreateResFile(path.c_str());
        fSaved = TbCurResFile();
        fFile = TbOpenResFile(path.c_str());
        EXPECT_NE(fFile, -1);
        Handle stored = TbNewHandle(int32_t(data.size()));
        std::memcpy(*stored, data.data(), data.size());
        TbAddResource(stored, kSyntaxType, 0, reinterpret_cast<const unsigned char*>("\x04SYNT"));
        EXPECT_EQ(TbResError(), 0);
        ReleaseCommandSyntax();
    }
    ~SyntaxFile()
    {
        ReleaseCommandSyntax();
        if (fFile != -1)
            TbCloseResFile(fFile);
        TbUseResFile(fSaved);
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }
    SyntaxFile(const SyntaxFile&) = delete;
    SyntaxFile& operator=(const SyntaxFile&) = delete;

private:
    static constexpr uint32_t kSyntaxType = 0x53594E54;   // 'SYNT'
    static void PutLong(uint8_t* at, int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            at[i] = uint8_t(uint32_t(value) >> (24 - 8 * i));
    }
    static void SwapWord(uint8_t* at)
    {
        uint16_t value = 0;
        std::memcpy(&value, at, 2);
        at[0] = uint8_t(value >> 8);
        at[1] = uint8_t(value);
    }
    std::string fFolder;
    int16_t fSaved = -1;
    int16_t fFile = -1;
};

// The command library as the calls reach it: each call goes to the run
// routine the test hands in.
class WorldCommands final : public CommandDispatcher {
public:
    using Run = void (*)(int16_t command, ValueCell* result, void* const* arguments, int16_t count);
    explicit WorldCommands(Run run) : fRun(run) { SetCommandDispatcher(*this); }
    ~WorldCommands() override { ResetCommandDispatcher(); }
    void Dispatch(int16_t command, ValueCell* result, MethodFrame*, void* const* arguments, int16_t count) override
    {
        fRun(command, result, arguments, count);
    }

private:
    Run fRun;
};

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

// The world decides whether conditions are checked.
class WorldConditions final : public NullInterpreterDelegate {
public:
    bool ConditionCheck() override { return sWorld->conditionCheck; }
};

class InterpreterTest : public ::testing::Test {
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
        ElementNameCompatibility = true;
        // Variables an earlier test of the program left go now, so that the
        // release at the end frees only this test's.
        ReleaseVariables();
        SetMethodExecutionDelegate(fMethods);
        SetCodeStructureDelegate(fCode);
        SetInterpreterDelegate(fConditions);
        SchedulerHooks scheduler;
        scheduler.checkTimeSlice = [](void*) { ++sWorld->slices; };
        SetSchedulerHooks(scheduler);
        KeepSpareCallBlocks();
        fHeapAtStart = TbHeapUsed();
    }
    void TearDown() override
    {
        EXPECT_EQ(CurrentLocalVariables(), nullptr);
        ReleaseVariables();
        ElementNameCompatibility = true;
        ResetMethodExecutionDelegate();
        ResetCodeStructureDelegate();
        ResetInterpreterDelegate();
        ResetCodeCallDelegate();
        SetSchedulerHooks({});
        LastLanguageError = 0;
        EXPECT_EQ(CurrentMethodFrame, nullptr);
        EXPECT_EQ(TbHeapUsed(), fHeapAtStart);
        sWorld = nullptr;
    }

    // Calls keep a few emptied parameter blocks and local sets for the
    // calls to come: a recursion fills those stores once, before the heap
    // is measured.
    void KeepSpareCallBlocks()
    {
        const Method warm({Assign(Var("warm"), {Var("warm"), Op(kOpAdd), Long(1)}), Keyword(TokIf, Less("warm", 12)),
            {Call("Warm")}, Keyword(TokEndIf)});
        Define("Warm", warm);
        EXPECT_EQ(Run({Assign(Var("warm"), {Long(0)}), {Call("Warm")}}), 0);
        fWorld.methods.clear();
        fWorld.slices = 0;
        fWorld.calls = 0;
        LastLanguageError = 0;
        ReleaseVariables();
    }
    static void ReleaseVariables()
    {
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessVariables() = ProcessVariables{};
        ReleaseInterprocessVariables();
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
    WorldConditions fConditions;
    WorldMethods fMethods;
    WorldCode fCode;
};

} // namespace

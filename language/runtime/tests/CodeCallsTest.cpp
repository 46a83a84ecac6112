/*
 * Runs small programs, built as lines of tokens, through the interpreter and checks how calls are
 * carried out. A test registers project methods with Define, hands the calling lines to Run, which
 * gives back an error code, and then reads the process variables that the program left behind. The
 * command tests also install syntax tables and a handler that records in the test world what
 * reached it, and the plug-in test installs a delegate that finds and runs two commands.
 * LastLanguageError outlasts a run, so a test that goes on after an expected error sets it back to
 * 0 first.
 */
#include "language/runtime/CodeCalls.h"

#include "language/runtime/tests/InterpreterTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace CodeCallsTest_local {

namespace {

class CodeCallsTest : public InterpreterTest {};

// --- methods, parameters and recursion ---

TEST_F(CodeCallsTest, ProjectMethodsTakeParametersByValueAndGiveTheirResult)
{
    // Add: $0 := $1 + $2; $1 := 0 (a copy: the caller does not see it);
    // $3 beyond the count stays undefined.
    const Method add({Assign(Parameter(0), {Parameter(1), Op(kOpAdd), Parameter(2)}), Assign(Parameter(1), {Long(0)}),
        Assign(Parameter(4), {Long(1)})});
    Define("Add", add);
    // Count is called with two arguments, so $3 lies past the count. Reading it is no error: the
    // assignment still creates "seen", with an undefined value.
    const Method count({Assign(Var("seen"), {Parameter(3)})});
    Define("Count", count);
    EXPECT_EQ(Run({Assign(Var("a"), {Long(2)}),
                  Assign(Var("x"), {Call("Add"), Simple(TokOpenParen), Var("a"), Simple(TokSemicolon), Long(3),
                                       Simple(TokCloseParen), Op(kOpMultiply), Long(10)}),
                  {Call("Add"), Simple(TokOpenParen), Long(1), Simple(TokSemicolon), Long(1), Simple(TokCloseParen)},
                  {Call("Count"), Simple(TokOpenParen), Long(1), Simple(TokSemicolon), Long(2),
                      Simple(TokCloseParen)}}),
        0);
    // The result of a call is an operand like any other: (2 + 3) * 10 = 50.
    EXPECT_EQ(NumberOf("x"), 50);
    EXPECT_EQ(NumberOf("a"), 2);
    EXPECT_EQ(CellType(Find(kProcessVariable, "seen")), kCellUndefined);
    // Add runs twice, once inside the expression and once as a statement whose result nobody
    // takes, and Count runs once.
    EXPECT_EQ(fWorld.calls, 3);
}

TEST_F(CodeCallsTest, LocalVariablesBelongToTheirCall)
{
    // Inner sets its own $v; the caller's $v is untouched.
    const Method inner({Assign(Local("$v"), {Long(2)}), Assign(Var("innerSaw"), {Local("$v")})});
    Define("Inner", inner);
    EXPECT_EQ(Run({Assign(Local("$v"), {Long(1)}), {Call("Inner")}, Assign(Var("outerSaw"), {Local("$v")})}), 0);
    EXPECT_EQ(NumberOf("innerSaw"), 2);
    EXPECT_EQ(NumberOf("outerSaw"), 1);
}

TEST_F(CodeCallsTest, EndlessRecursionEndsWithStackExhausted)
{
    // Nothing stops this recursion but the interpreter's own limit. The counter goes up before the
    // nested call, and "after" would be set only by a level that continued once its nested call
    // had come back.
    const Method recurse({Assign(Var("depth"), {Var("depth"), Op(kOpAdd), Long(1)}), {Call("Recurse")},
        Assign(Var("after"), {Long(1)})});
    Define("Recurse", recurse);
    EXPECT_EQ(Run({Assign(Var("depth"), {Long(0)}), {Call("Recurse")}}), kLanguageStackExhausted);
    // How deep the calls get is left open; more than 1 proves that nested levels did run before
    // the error.
    EXPECT_GT(NumberOf("depth"), 1);
    // No level went on after the error.
    EXPECT_EQ(Find(kProcessVariable, "after"), nullptr);
}

// --- commands and plug-ins ---

// A syntax table of elements {type, alternative, apostrophe, link, required,
// next, loop-back}.
struct SyntaxElement {
    // 1 takes a number, 4 a text and 11 a variable; 20, 21 and 22 take the operators *, > and <.
    uint8_t type;
    // Number of the element to try when this one does not fit. Elements are numbered from 1, and
    // -1 means none, here as well as in next and loopBack.
    int16_t alternative;
    // Set to 1 in the tables below for the optional number and for the operator markers.
    uint8_t apostrophe;
    // Marks the bounds of a repeated group: 1 on its first element, 2 on its last, 3 on an element
    // that is a whole group by itself, 0 elsewhere.
    uint8_t link;
    uint8_t required;
    int16_t next;
    // On the last element of a group this leads back to its first. In table 17 the first element
    // carries 4 here, the marker that follows the group.
    int16_t loopBack;
};

// Lays the elements out as the bytes of a syntax table: a header that starts with the 16-bit
// count, then one record of kSyntaxElementSize bytes for each element. The buffer starts out as
// zeros, so bytes that no field covers stay 0. The count must fit into an int16_t.
std::vector<uint8_t> SyntaxTable(const std::vector<SyntaxElement>& elements)
{
    std::vector<uint8_t> table(kSyntaxTableHeader + elements.size() * kSyntaxElementSize, 0);
    const int16_t count = int16_t(elements.size());
    std::memcpy(table.data(), &count, 2);
    for (size_t i = 0; i < elements.size(); ++i) {
        uint8_t* at = table.data() + kSyntaxTableHeader + i * kSyntaxElementSize;
        at[kSyntaxTypeOffset] = elements[i].type;
        // The 16-bit fields are copied bytewise because their offsets need not be aligned for an
        // int16_t.
        std::memcpy(at + kSyntaxAlternativeOffset, &elements[i].alternative, 2);
        at[kSyntaxApostropheOffset] = elements[i].apostrophe;
        at[kSyntaxLinkOffset] = elements[i].link;
        at[kSyntaxRequiredOffset] = elements[i].required;
        std::memcpy(at + kSyntaxNextOffset, &elements[i].next, 2);
        std::memcpy(at + kSyntaxLoopBackOffset, &elements[i].loopBack, 2);
    }
    return table;
}

TEST_F(CodeCallsTest, CommandArgumentsAreWalkedByTheirSyntax)
{
    // The key is the command number, so tables[10] describes the arguments of command 10.
    std::map<int16_t, std::vector<uint8_t>> tables;
    tables[10] = SyntaxTable({{1, -1, 0, 0, 1, 2, -1}, {1, -1, 0, 0, 1, -1, -1}});           // number; number
    tables[11] = SyntaxTable({{1, -1, 1, 0, 1, -1, -1}});                                     // optional number
    tables[12] = SyntaxTable({{4, 2, 0, 0, 1, -1, -1}, {11, -1, 0, 0, 1, -1, -1}});           // text | variable
    tables[13] = SyntaxTable({{1, -1, 0, 3, 1, -1, 1}});                                      // {number}
    // Differs from table 13 only in its link, 1 instead of 3: the group is opened and never
    // closed. The walk has to give up with an error here instead of going round forever.
    tables[14] = SyntaxTable({{1, -1, 0, 1, 1, -1, 1}});   // links that run in a circle
    tables[15] = SyntaxTable({{kSyntaxRestOfLine, -1, 0, 0, 1, -1, -1}});                     // the rest of the line
    // {number; >' | <'}: the group's last element has an alternative.
    tables[16] = SyntaxTable({{1, -1, 0, 1, 1, 2, -1}, {21, 3, 1, 0, 1, -1, -1},
        {22, -1, 1, 2, 1, -1, 1}});
    // {number; >' | <'}; *' as the builder makes it: the alternatives lead
    // on to the marker after the group, only the last loops back.
    tables[17] = SyntaxTable({{1, -1, 0, 1, 1, 2, 4}, {21, 3, 1, 0, 1, 4, -1}, {22, -1, 1, 2, 1, 4, 1},
        {20, -1, 1, 0, 1, -1, -1}});
    const SyntaxFile syntax(tables);
    // Plays every command of this test. Numbers and operator codes are added up into the result,
    // while texts and variables are written to the log, so each case can check both what arrived
    // and in which form. The lambda captures nothing and therefore reaches the test world through
    // sWorld.
    const WorldCommands commands([](int16_t command, ValueCell* result, void* const* arguments, int16_t count) {
        sWorld->dispatched.push_back(count);
        std::string log = std::to_string(command) + ":";
        // This command gets the unparsed rest of the line, so its arguments must not reach the
        // loop below, which would read them as cells.
        if (command == 15) {
            // The code, the position and 0.
            sWorld->dispatchLog.push_back(log + std::to_string(count));
            SetCellType(result, kCellReal);
            return;
        }
        double sum = 0;
        for (int16_t i = 0; i < count; ++i) {
            // An argument is either a reference or a value cell, and the byte at
            // kCellArgumentKindOffset tells which. Operators are marked as references too, so they
            // must be picked out before the general reference case, which would log them as
            // variable names.
            const auto* argument = static_cast<const uint8_t*>(arguments[i]);
            // An operator counts its code (> is 5, < is 4, * is 3).
            if (argument[kCellArgumentKindOffset] == kReferenceArgument && argument[0] == TokOperator) {
                sum += argument[kReferenceNameOffset];
                continue;
            }
            if (argument[kCellArgumentKindOffset] == kReferenceArgument) {
                log += "ref" + NameOf(argument + kReferenceNameOffset) + " ";
                continue;
            }
            // What is left is a value. Any cell that is neither text nor real is read as a
            // Longint.
            const ValueCell* cell = reinterpret_cast<const ValueCell*>(argument);
            if (CellType(cell) == kCellText)
                log += "text ";
            else
                sum += CellType(cell) == kCellReal ? CellReal(cell, kCellValueOffset)
                                                   : CellLong(cell, kCellValueOffset);
        }
        sWorld->dispatchLog.push_back(log);
        SetCellType(result, kCellReal);
        SetCellReal(result, kCellValueOffset, sum);
    });

    // Builds the tokens of one command call, with semicolons only between the arguments. An empty
    // list still gives "()", which is different from the bare command that parentheses = false
    // produces.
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
    // With error 0 the log and the result are compared; with any other error the command must not
    // have been reached, and both stay unused.
    struct CommandCase {
        const char* name;
        Line call;
        int16_t error;
        const char* log;
        double result;
    };
    // Results are sums over all arguments, markers included: 1 > 2 < 3 gives 1 + 5 + 2 + 4 + 3 =
    // 15, 1 > 2 * gives 1 + 5 + 2 + 3 = 11, and the numbers 1 to 17 give 153.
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
        {"more numbers than the walk holds in place",
            arguments(13, {{Long(1)}, {Long(2)}, {Long(3)}, {Long(4)}, {Long(5)}, {Long(6)}, {Long(7)}, {Long(8)},
                              {Long(9)}, {Long(10)}, {Long(11)}, {Long(12)}, {Long(13)}, {Long(14)}, {Long(15)},
                              {Long(16)}, {Long(17)}}),
            0, "13:", 153},
        {"a table that loops without end", arguments(14, {{Long(1)}}), kErrArgumentNotExpected, "", 0},
        {"the rest of the line goes to the command", arguments(15, {{Long(1)}, {Var("nothing")}}), 0, "15:3", 0},
        // A marker arrives as an operator record, never as a number.
        {"the group goes on after its last element's alternative",
            arguments(16, {{Long(1)}, {Op(kOpGreater)}, {Long(2)}, {Op(kOpLess)}, {Long(3)}}), 0, "16:", 15},
        {"a group without markers", arguments(16, {{Long(1)}, {Long(2)}}), 0, "16:", 3},
        {"the group goes on after the first alternative too",
            arguments(17, {{Long(1)}, {Op(kOpGreater)}, {Long(2)}, {Op(kOpLess)}, {Long(3)}}), 0, "17:", 15},
        {"the marker after the group ends it",
            arguments(17, {{Long(1)}, {Op(kOpGreater)}, {Long(2)}, {Op(kOpMultiply)}}), 0, "17:", 11},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the error would otherwise carry over from the case before and spoil both the
        // size check and the run.
        fWorld.dispatchLog.clear();
        LastLanguageError = 0;
        Line line{Var("x"), Simple(TokAssign)};
        line.insert(line.end(), c.call.begin(), c.call.end());
        // v is assigned first so that the cases that pass it name an existing variable.
        EXPECT_EQ(Run({Assign(Var("v"), {Long(0)}), line}), c.error);
        if (c.error == 0) {
            // Fatal on purpose, since the next check reads the first entry.
            ASSERT_EQ(fWorld.dispatchLog.size(), 1U);
            EXPECT_EQ(fWorld.dispatchLog[0], c.log);
            EXPECT_EQ(NumberOf("x"), c.result);
        } else {
            // A wrong argument list is refused before the command is dispatched, not halfway
            // through it.
            EXPECT_TRUE(fWorld.dispatchLog.empty());
        }
    }
    LastLanguageError = 0;
    // As a statement the result is dropped.
    EXPECT_EQ(Run({arguments(11, {{Long(5)}})}), 0);
    // The command ran with its one argument although nothing took the result.
    EXPECT_EQ(fWorld.dispatched.back(), 1);
}

TEST_F(CodeCallsTest, PluginCommandsPassVariablesByReference)
{
    // Offers two commands that double a four-byte integer. Double hands the value back through its
    // argument, Answer through its result, so the test can tell the two ways apart.
    class DoublingCommands final : public NullCodeCallDelegate {
    public:
        bool Fills(Slot slot) const override
        {
            return slot == Slot::kFindPluginCommand || slot == Slot::kInvokePluginCommand;
        }
        bool FindPluginCommand(const uint8_t* token, PluginCommandEntry* entry) override
        {
            // The token holds the name with its length in byte 2 and its characters from byte 3
            // on.
            const std::string name(reinterpret_cast<const char*>(token + 3), token[2]);
            if (name != "Double" && name != "Answer")
                return false;
            // Result kind 0 makes Double a procedure without a result; any use of it inside an
            // expression is an error. Answer has a result and is refused as a statement.
            entry->resultKind = name == "Answer" ? 2 : 0;
            entry->argumentCount = 1;
            entry->argumentKinds[0] = 2;
            return true;
        }
        void InvokePluginCommand(const PluginCommandEntry* entry, void** buffers, void* result) override
        {
            int32_t value = 0;
            std::memcpy(&value, buffers[0], sizeof value);
            value *= 2;
            if (entry->resultKind == 0)
                std::memcpy(buffers[0], &value, sizeof value);
            else
                std::memcpy(result, &value, sizeof value);
        }
    };
    DoublingCommands plugins;
    SetCodeCallDelegate(plugins);
    const Bytes doubled = Name(TokPluginCommand, "Double");
    const Bytes answer = Name(TokPluginCommand, "Answer");
    EXPECT_EQ(Run({Assign(Var("v"), {Long(21)}), Assign(Var("w"), {Long(5)}),
                  {doubled, Simple(TokOpenParen), Var("v"), Simple(TokCloseParen)},
                  {doubled, Simple(TokOpenParen), Var("w"), Op(kOpAdd), Long(0), Simple(TokCloseParen)},
                  Assign(Var("r"), {answer, Simple(TokOpenParen), Long(4), Simple(TokCloseParen)})}),
        0);
    EXPECT_EQ(NumberOf("v"), 42);
    // The argument was the expression w + 0, so the doubled 10 went into a temporary buffer and w
    // keeps its 5. Only a plain variable, like v, gets the new value.
    EXPECT_EQ(NumberOf("w"), 5);
    EXPECT_EQ(NumberOf("r"), 8);
    EXPECT_EQ(Run({Assign(Var("r"), {doubled, Simple(TokOpenParen), Long(4), Simple(TokCloseParen)})}),
        kErrPluginProcedureInExpression);
    // Clears the error just provoked, so that the next run reports its own.
    LastLanguageError = 0;
    EXPECT_EQ(Run({{answer, Simple(TokOpenParen), Long(4), Simple(TokCloseParen)}}), kErrPluginFunctionAsStatement);
}

} // namespace

} // namespace CodeCallsTest_local

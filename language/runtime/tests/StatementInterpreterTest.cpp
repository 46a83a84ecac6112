/*
 * Runs whole methods and checks which lines execute, in which order, and what ends them. In most
 * tests Trace lines append letters to the variable t, so its final text is the path taken through
 * branches and loops. Later tests add what can break into that path: an error handler, a stop
 * request, links between flowchart lines, the scheduler's turn, an edit request and the debugger.
 * Their hooks capture nothing and reach the counters through sWorld, the same world the fixture
 * calls fWorld. Flags in the process state, such as stopRequested, outlive a run, so the tests
 * that set them also clear them. The last test runs random methods and checks that no frame or
 * local variables remain.
 */
#include "language/runtime/StatementInterpreter.h"

#include "language/runtime/tests/InterpreterTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace StatementInterpreterTest_local {

namespace {

class StatementInterpreterTest : public InterpreterTest {};

// --- control statements ---

struct FlowCase {
    const char* name;
    std::vector<Line> lines;
    // The text t must hold at the end, one letter for each Trace line that ran, in order.
    const char* trace;
};

TEST_F(StatementInterpreterTest, ControlStatementsChooseTheLinesTheyShould)
{
    // Real comparisons, because a plain number such as 1 is no Boolean and would not count as a
    // condition.
    const Line yes = {Long(1), Op(kOpLess), Long(2)};
    const Line no = {Long(2), Op(kOpLess), Long(1)};
    // Many cases check that skipping respects nesting. When an outer if is false, the else of an
    // if inside it must be passed over, so the result is "e" and not "be"; a false while must
    // likewise skip the inner while together with its end. In "for inside while inside if" the
    // while runs for n = 0 and n = 1, each time with two runs of the for: "ffw" twice, then "z".
    const std::vector<FlowCase> cases = {
        {"if, true part",
            {Keyword(TokIf, yes), Trace("a"), Keyword(TokElse), Trace("b"), Keyword(TokEndIf), Trace("c")}, "ac"},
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
            {Assign(Var("n"), {Long(0)}), Keyword(TokWhile, Less("n", 3)),
                Assign(Var("n"), {Var("n"), Op(kOpAdd), Long(1)}), Trace("w"), Keyword(TokEndWhile), Trace("z")},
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
        {"repeat inside for, while inside repeat",
            {For(Var("i"), {Long(1)}, {Long(2)}), Assign(Var("n"), {Long(0)}), Keyword(TokRepeat),
                Assign(Var("m"), {Long(0)}), Keyword(TokWhile, Less("m", 2)),
                Assign(Var("m"), {Var("m"), Op(kOpAdd), Long(1)}), Trace("w"), Keyword(TokEndWhile),
                Assign(Var("n"), {Var("n"), Op(kOpAdd), Long(1)}), Trace("r"), Keyword(TokUntil, Equal("n", 2)),
                Trace("|"), Keyword(TokEndFor)},
            "wwrwwr|wwrwwr|"},
        {"else of an if inside a while body",
            {Assign(Var("n"), {Long(0)}), Keyword(TokWhile, Less("n", 3)),
                Assign(Var("n"), {Var("n"), Op(kOpAdd), Long(1)}), Keyword(TokIf, Equal("n", 2)), Trace("y"),
                Keyword(TokElse), Trace("n"), Keyword(TokEndIf), Keyword(TokEndWhile)},
            "nyn"},
        {"a comment and an empty line run nothing", {Trace("a"), Keyword(TokComment), Line{}, Trace("b")}, "ab"},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Process variables keep their values between runs, so each method begins by emptying t.
        std::vector<Line> lines = {Assign(Var("t"), {String("")})};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // The result is checked as well as the trace, since a method stopped by an error in its
        // last line could still show the right letters.
        EXPECT_EQ(Run(lines), 0);
        EXPECT_EQ(TextOf("t"), c.trace);
        LastLanguageError = 0;
    }
}

struct ForCase {
    const char* name;
    Line start;
    Line end;
    // Left empty, the loop counts in steps of 1.
    Line step;
    int runs;
    // The value left in the loop variable once the loop has ended.
    double after;
};

TEST_F(StatementInterpreterTest, ForLoopsCountTheirRunsAndLeaveTheVariable)
{
    // The variable is stepped before the test that ends the loop, so 1 to 3 leaves 4, and 1 to 0
    // leaves the start value 1. Adding 0.1 three times gives slightly more than 0.3 in binary, so
    // an exact comparison would lose the fourth run. For a longint the step 2.6 becomes 3: the
    // runs are at 1, 4, 7 and 10, and 13 remains. With a negative step the loop goes on down to
    // the end value, so 3 to 1 leaves 0.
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
        // Compared with a margin, since sums of 0.1 are not exact in binary.
        EXPECT_NEAR(NumberOf("i"), c.after, 1e-9);
    }
}

TEST_F(StatementInterpreterTest, ALoopVariableThatIsNoNumberEndsTheLoop)
{
    // The body makes the variable a text: the loop cannot step it and ends.
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), For(Var("i"), {Long(1)}, {Long(5)}), Trace("f"),
                  Assign(Var("i"), {String("x")}), Keyword(TokEndFor), Trace("z")}),
        0);
    // One run of the body, then the line after the loop: the text in i ends the loop without an
    // error and without ending the method.
    EXPECT_EQ(TextOf("t"), "fz");
}

// A loop end that has no open loop, or a skip that finds no matching end, finishes the method
// there. Run still returns 0, so the trace is the only sign that lines were left out.
TEST_F(StatementInterpreterTest, LoopEndsAndUnclosedStatementsStopTheMethodQuietly)
{
    // In the last two cases the condition is false and the search for the end runs off the method,
    // so even the Trace line after it does not run.
    const std::vector<FlowCase> cases = {
        {"a loop end first", {Keyword(TokEndWhile), Trace("a")}, ""},
        {"a for end without its for", {Trace("a"), Keyword(TokEndFor), Trace("b")}, "a"},
        {"until without repeat", {Keyword(TokUntil, Equal("t", 1)), Trace("a")}, ""},
        {"false if without end", {Keyword(TokIf, {Long(2), Op(kOpLess), Long(1)}), Trace("a")}, ""},
        {"false while without end", {Keyword(TokWhile, {Long(2), Op(kOpLess), Long(1)}), Trace("a")}, ""},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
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
        // The request is made once, at turn 50, and stays set until the test clears it below.
        if (++sWorld->slices == 50)
            CurrentProcessState()->stopRequested = 1;
    };
    SetSchedulerHooks(scheduler);
    // The while's end jumps back to the repeat, which tests nothing, so the loop has no exit of
    // its own. No expression is evaluated that could notice the request; the stop has to be seen
    // between statements.
    EXPECT_EQ(Run({Keyword(TokRepeat), Keyword(TokEndWhile)}), kLanguageAbort);
    // Exactly 50 shows that the request takes effect in the turn that made it, with no further
    // statement.
    EXPECT_EQ(fWorld.slices, 50);
    // The flag belongs to the process and not to the run, so it would stop later methods too.
    CurrentProcessState()->stopRequested = 0;
}

TEST_F(StatementInterpreterTest, ConditionsThatAreNoBooleanCountOnlyWithTheCheckOn)
{
    // The condition is the number 1, which is not taken as true.
    const std::vector<Line> lines = {Assign(Var("t"), {String("")}), Keyword(TokWhile, {Long(1)}), Trace("w"),
        Keyword(TokEndWhile), Trace("z")};
    // With the check off the loop is skipped silently.
    EXPECT_EQ(Run(lines), 0);
    // Neither an error nor a "w": without the check the condition counts as not fulfilled.
    EXPECT_EQ(TextOf("t"), "z");
    // With it on the same line raises 55 and the method stops there.
    fWorld.conditionCheck = true;
    EXPECT_EQ(Run(lines), kErrConditionNotBoolean);
    // The first line emptied the "z" of the previous run, and nothing after the while was reached.
    EXPECT_EQ(TextOf("t"), "");

    // A case branch that is no Boolean is passed over; an until that is no
    // Boolean ends its loop.
    fWorld.conditionCheck = false;
    // The error raised by the run above is cleared before the next run expects 0.
    LastLanguageError = 0;
    // The branch on 1 is skipped, so the else gives "e". The repeat runs its body once for "r";
    // its until holds 0, which does not mean "go on" but ends the loop as any other non-Boolean
    // does here. "z" follows.
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), Keyword(TokCaseOf), Keyword(TokCaseBranch, {Long(1)}), Trace("a"),
                  Keyword(TokElse), Trace("e"), Keyword(TokEndCase), Keyword(TokRepeat), Trace("r"),
                  Keyword(TokUntil, {Long(0)}), Trace("z")}),
        0);
    EXPECT_EQ(TextOf("t"), "erz");
    fWorld.conditionCheck = true;
    // With the check on, the same kind of branch raises the error instead of being passed over, so
    // the method does not get as far as "z".
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), Keyword(TokCaseOf), Keyword(TokCaseBranch, {Long(1)}), Trace("a"),
                  Keyword(TokEndCase), Trace("z")}),
        kErrConditionNotBoolean);
    EXPECT_EQ(TextOf("t"), "");
}

// --- the error handler ---

TEST_F(StatementInterpreterTest, TheErrorHandlerRunsAndTheMethodGoesOn)
{
    // The handler traces into the same t as the failing method, so the text shows when it ran
    // between the other lines.
    const Method handler({Trace("h")});
    Define("OnError", handler);
    ProcessLanguageState* state = CurrentProcessState();
    state->errorHandlerInstalled = 1;
    // A Pascal string: the length byte 7 and the seven letters of the name, eight bytes in all.
    std::memcpy(state->errorHandlerName, "\x07OnError", 8);
    // A handled error does not reach the caller, so Run returns 0. The failing line is given up
    // and the method goes on with the line after it, which yields "ahb".
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), Trace("a"), {Unknown("zork")}, Trace("b")}), 0);
    EXPECT_EQ(TextOf("t"), "ahb");
    // The code was put into the error variable exactly once.
    EXPECT_EQ(fWorld.errorVariable, std::vector<int16_t>{kErrUnknownName});
    // Handling an error must leave the handler installed, as the second half of the test relies on
    // it.
    EXPECT_EQ(CurrentProcessState()->errorHandlerInstalled, 1);

    // The handler's own error is not handled again and stops the caller.
    const Method failing({Trace("h"), {Unknown("again")}});
    // Replaces the method under the same name; the installed handler is found by name, so the
    // state needs no change.
    Define("OnError", failing);
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), {Unknown("zork")}, Trace("b")}), kErrUnknownName);
    // The "h" shows that the handler did start, and the missing "b" that its failure ended the
    // calling method.
    EXPECT_EQ(TextOf("t"), "h");
}

TEST_F(StatementInterpreterTest, AStopRequestRunsTheHandlerOnlyInFlowcharts)
{
    const Method handler({Trace("h")});
    Define("OnError", handler);
    ProcessLanguageState* state = CurrentProcessState();
    state->errorHandlerInstalled = 1;
    std::memcpy(state->errorHandlerName, "\x07OnError", 8);
    // Set before the run starts, so the stop is already waiting when the first statement executes.
    state->stopRequested = 1;
    ValueCell empty;
    ResetCell(&empty);
    PStringToTextValue(reinterpret_cast<const unsigned char*>("\0"), &empty);
    // t is prepared from outside because the pending stop lets only one statement run; a line that
    // empties t would use it up.
    Store("t", empty);

    EXPECT_EQ(Run({Trace("a"), Trace("b")}), kLanguageAbort);
    // The first statement still completes before the stop is noticed. There is no "h", so outside
    // a flowchart the abort bypasses the handler.
    EXPECT_EQ(TextOf("t"), "a");

    // In a flowchart the handler runs for the abort as well; it stops
    // itself at its first statement, since the stop request stays.
    LastLanguageError = 0;
    const Method flow({Trace("c"), Trace("d")}, /*flowchart=*/true);
    flow.Link(1, 2);
    flow.Link(2, 0);
    EXPECT_EQ(Run(flow), kLanguageAbort);
    // The "a" is left from the run before, as t was not emptied. "c" is the flowchart's first line
    // and "h" the handler's; "d" is not reached.
    EXPECT_EQ(TextOf("t"), "ach");
    // Cleared by hand, because neither run resets it.
    state->stopRequested = 0;
}

// --- flowcharts ---

TEST_F(StatementInterpreterTest, FlowchartLinesNameTheirSuccessors)
{
    // 1: n := 0 -> 2; 2: n < 3 ? 3 : end; 3: n := n + 1 -> 2.
    const Method flow({Assign(Var("n"), {Long(0)}), Less("n", 3), Assign(Var("n"), {Var("n"), Op(kOpAdd), Long(1)})},
        /*flowchart=*/true);
    flow.Link(1, 2);
    // A test line has two successors: 3 when n < 3 is true, and 0, the end, when it is false.
    flow.Link(2, 0, /*whenTrue=*/3, /*test=*/true);
    flow.Link(3, 2);
    EXPECT_EQ(Run(flow), 0);
    // The test succeeds for n = 0, 1 and 2, and fails at 3, which ends the run.
    EXPECT_EQ(NumberOf("n"), 3);
}

// --- yields, edit requests and the debugger ---

TEST_F(StatementInterpreterTest, EveryStatementGivesTheSchedulerItsTurn)
{
    // Each pass of the loop takes three turns: the test, the body and the end line. The last test,
    // which fails, takes one more.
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
    // The hook captures nothing, so it reaches the method through this static pointer, which is
    // valid only as long as second exists.
    other = &second;
    ValueCell zero;
    ResetCell(&zero);
    SetCellType(&zero, kCellLongint);
    // The counter must hold a number before the first nested run adds 1 to it.
    Store("other", zero);
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        // The nested run takes turns of its own and so calls this hook again. Running on every
        // third turn prevents endless nesting: the run started in turn 3 has one statement, which
        // takes turn 4, and that starts nothing.
        if (++sWorld->slices % 3 != 0)
            return;
        MethodFrame* saved = CurrentMethodFrame;
        RunMethodOrFormula(other->Code(), other->Count(), 0, nullptr, 2);
        // The nested run pushes its own frame and must put this one back, or the outer method
        // would go on in the wrong frame.
        EXPECT_EQ(CurrentMethodFrame, saved);
    };
    SetSchedulerHooks(scheduler);
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), For(Var("i"), {Long(1)}, {Long(4)}), Trace("f"),
                  Keyword(TokEndFor)}),
        0);
    EXPECT_EQ(TextOf("t"), "ffff");
    // A lower bound, so that the test does not depend on the exact number of turns the loop takes.
    EXPECT_GE(NumberOf("other"), 3);
}

TEST_F(StatementInterpreterTest, AnEditRequestStopsTheMethodAtItsLine)
{
    // Command 5 takes no arguments and asks for the editor.
    const SyntaxFile syntax({{5, Bytes(kSyntaxTableHeader, 0)}});
    // The command does no more than raise the flag; the interpreter has to notice it after the
    // command returns and stop the method.
    const WorldCommands commands([](int16_t, ValueCell*, void* const*, int16_t) { EditRequestFlag = 1; });
    EditRequestPending = 0;
    EXPECT_EQ(Run({Assign(Var("t"), {String("")}), Trace("a"), {Command(5)}, Trace("b")}), kLanguageEditRequested);
    EXPECT_EQ(TextOf("t"), "a");
    EXPECT_EQ(EditRequestLine, 3);
    EXPECT_EQ(EditRequestMethod, 1);
    // No design environment can open here: nothing stays pending.
    EXPECT_EQ(EditRequestPending, 0);
    // The request is used up by the stop and does not affect the next method.
    EXPECT_EQ(EditRequestFlag, 0);
}

TEST_F(StatementInterpreterTest, AOneShotBreakPointSwitchesTracingOn)
{
    struct Debugger final : NullInterpreterDelegate {
        // Without this permission the delegate would not be asked to stop, so the test grants it
        // every time.
        bool MayStopInDebugger() override { return true; }
        void StopInDebugger(InterpreterContext* interpreter, bool) override
        {
            // Records the line and returns at once, so the method goes on as if the user had
            // stepped.
            sWorld->stops.push_back(interpreter->currentLine);
        }
    };
    // Static because the delegate is passed by reference and has to exist for as long as it stays
    // installed.
    static Debugger debugger;
    SetInterpreterDelegate(debugger);
    const Method method({Assign(Var("t"), {String("")}), Trace("a"), Keyword(TokComment), Trace("b")});
    const int16_t oneShot = kOneShotBreakMark;
    std::memcpy(*method.LineAt(2) + kCodeLineWordOffset, &oneShot, sizeof oneShot);
    EXPECT_EQ(Run(method), 0);
    // Stops at the mark, then at every line but the comment, and once at
    // the end of the method.
    EXPECT_EQ(fWorld.stops, (std::vector<int16_t>{2, 4, 5}));
    // The mark is removed from the code when it fires, so a second run would not stop there.
    EXPECT_EQ(Word(method.LineAt(2)), 0);
    // The mark switched tracing on for the process, and it stays on after the method has ended.
    CurrentProcessState()->traceMode = 0;
}

// --- robustness ---

TEST_F(StatementInterpreterTest, RandomMethodsEndAndOwnNothing)
{
    // Methods of random lines: well-formed tokens in random order, and some
    // lines of raw random bytes. Whatever they say, a run ends (endless
    // loops are stopped by a stop request after a number of turns) and
    // leaves no storage behind. The seed is fixed so a failure replays.
    std::mt19937 random(20261214);
    // Mostly tokens with a role at the start of a line, so that many random lines get as far as a
    // statement. Ends and else parts appear without their openings on purpose, and Parameter(-1)
    // asks for an odd index.
    const std::vector<Bytes> firsts = {Simple(TokIf), Simple(TokElse), Simple(TokEndIf), Simple(TokCaseOf),
        Simple(TokCaseBranch), Simple(TokEndCase), Simple(TokWhile), Simple(TokEndWhile), Simple(TokRepeat),
        Simple(TokUntil), Simple(TokFor), Simple(TokEndFor), Var("a"), Local("$b"), Parameter(1), Parameter(-1),
        Call("Self"), Simple(TokOpenParen), Name(TokNameOf, "n"), Unknown("u")};
    // Operators, brackets and operands mixed freely, so that expressions break off, nest wrongly
    // or use a value as the wrong type.
    const std::vector<Bytes> others = {Long(1), Long(0), Real(0.5), String("ab"), Var("a"), Var("b"), Local("$b"),
        Parameter(0), Parameter(1), Op(kOpAdd), Op(kOpSubtract), Op(kOpLess), Op(kOpEqual), Op(kOpAnd),
        Simple(TokAssign), Simple(TokOpenParen), Simple(TokCloseParen), Simple(TokSemicolon), Simple(TokOpenBrace),
        Simple(TokCloseBrace), Simple(TokOpenCharIndex), Simple(TokCloseCharIndex), Simple(TokDereference),
        Call("Self"), Command(3)};
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        // From turn 401 on every turn asks for a stop, which ends endless loops as well as methods
        // that keep calling themselves.
        if (++sWorld->slices > 400)
            CurrentProcessState()->stopRequested = 1;
    };
    SetSchedulerHooks(scheduler);
    // All rounds draw from one generator, and variables carry over between them, so a failing
    // round has to be reached by running those before it.
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        std::vector<Line> lines;
        const int count = 1 + int(random() % 12);
        for (int i = 0; i < count; ++i) {
            // A line is one starting token followed by none to seven others.
            Line line{firsts[random() % firsts.size()]};
            const int length = int(random() % 8);
            for (int j = 0; j < length; ++j)
                line.push_back(others[random() % others.size()]);
            lines.push_back(line);
        }
        // Rounds 4, 9, 14 and so on run as flowcharts.
        Method method(lines, /*flowchart=*/round % 5 == 4);
        if (round % 5 == 4) {
            // The targets range from 0, the end, to count + 1, one past the last line, so links
            // that lead outside the method are covered too.
            for (int i = 1; i <= count; ++i)
                method.Link(size_t(i), int16_t(random() % (count + 2)), int16_t(random() % (count + 2)),
                    random() % 2 == 0);
        }
        // Every third method gets a line of raw bytes in its middle.
        if (round % 3 == 0) {
            Handle line = method.LineAt(size_t(1 + count / 2));
            const int16_t used = int16_t(random() % 24);
            // The state it leaves is what the test checks.
            (void)SetHandleSizeKeepErr(line, kCodeHeaderSize + used + kCodeSpareBytes);
            // The header has to give the new length, because the handle also holds spare bytes
            // that are not part of the line.
            std::memcpy(*line + kCodeUsedLengthOffset, &used, sizeof used);
            for (int16_t k = 0; k < used; ++k)
                (*line)[kCodeHeaderSize + k] = char(random() % 40);
        }
        // Defined under the name that the Call tokens use, so a method can call itself to any
        // depth until the stop request.
        Define("Self", method);
        // Turns and stop request start afresh, or a round would inherit the stop that ended the
        // one before.
        fWorld.slices = 0;
        CurrentProcessState()->stopRequested = 0;
        Parameters parameters;
        // The state it leaves is what the test checks.
        (void)Run(method, 1, parameters.Get());
        LastLanguageError = 0;
        // However the run ended, by error, abort or normally, each frame it pushed must have been
        // taken off again.
        EXPECT_EQ(CurrentMethodFrame, nullptr);
        // The same holds for the local variables, including those of nested calls to Self.
        EXPECT_EQ(CurrentLocalVariables(), nullptr);
    }
    // The last round may have ended by a stop request, which would otherwise remain set.
    CurrentProcessState()->stopRequested = 0;
}

} // namespace

} // namespace StatementInterpreterTest_local

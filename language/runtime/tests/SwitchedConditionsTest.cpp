// The conditions of While, If, Case of and Repeat lines read an
// interprocess count that another process raises, while the scheduler
// switches between the two processes at every line: each turn must see the
// count as the other process left it, whichever line the switch falls
// between (the writer starts a few lines late, case by case). The reader
// runs the same way with the quick access on (its conditions from their
// decoded forms) and off (every line read by the evaluator); both must see
// the same counts at the same turns.
#include "language/runtime/LanguageProcessGlobals.h"

#include "language/runtime/tests/InterpreterTestWorld.h"

#include "language/runtime/LinePlans.h"
#include "language/runtime/ResolvedVariables.h"
#include "process/LanguageProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SwitchedConditionsTest_local {

namespace {

constexpr int32_t kCount = 40;
constexpr int32_t kMostTurns = 5000;

Bytes Shared(const std::string& name)
{
    return Name(TokInterprocessVar, name);
}

// A condition line: the keyword and the expression in parentheses.
Line Condition(uint8_t kind, Line expression)
{
    Line line{Simple(kind), Simple(TokOpenParen)};
    line.insert(line.end(), expression.begin(), expression.end());
    line.push_back(Simple(TokCloseParen));
    return line;
}

// (left) op (right), each side in parentheses.
Line Both(Line left, uint8_t op, Line right)
{
    Line line{Simple(TokOpenParen)};
    line.insert(line.end(), left.begin(), left.end());
    line.push_back(Simple(TokCloseParen));
    line.push_back(Op(op));
    line.push_back(Simple(TokOpenParen));
    line.insert(line.end(), right.begin(), right.end());
    line.push_back(Simple(TokCloseParen));
    return line;
}

Line AddOne(const Bytes& variable)
{
    return Assign(variable, {variable, Op(kOpAdd), Long(1)});
}

// The number an interprocess variable holds (-1 when there is none).
double SharedNumber(const std::string& name)
{
    ValueCell* value = Find(kInterprocessVariable, name);
    if (value == nullptr)
        return -1;
    if (CellType(value) == kCellReal)
        return CellReal(value, kCellValueOffset);
    return double(CellLong(value, kCellValueOffset));
}

struct Job {
    const Method* method = nullptr;
    bool done = false;
};

void RunJob(void* argument)
{
    auto* job = static_cast<Job*>(argument);
    RunMethodOrFormula(job->method->Code(), job->method->Count(), 0, nullptr, 1);
    job->done = true;
}

class SwitchedConditionsTest : public InterpreterTest {
protected:
    void SetUp() override
    {
        InterpreterTest::SetUp();
        SchedulerSettings settings;
        settings.tickCount = [] { return uint32_t(1000); };
        InitProcessScheduler(settings);
        SetProcessGlobalsDelegate(fGlobals);
        // Every line gives the other process a turn.
        SchedulerHooks scheduler;
        scheduler.checkTimeSlice = [](void*) {
            ++sWorld->slices;
            YieldNow();
        };
        SetSchedulerHooks(scheduler);
    }
    void TearDown() override
    {
        EnableQuickVariableAccess(true);
        DisposeSchedulerTables();
        DisposeLanguageContexts();
        ResetProcessGlobalsDelegate();
        InterpreterTest::TearDown();
    }

    LanguageProcessGlobals fGlobals;
};

TEST_F(SwitchedConditionsTest, EveryTurnSeesTheCountTheOtherProcessLeft)
{
    // The reader: its loop conditions combine the count with a guard on
    // its turns (the evaluator's steps), its If and Case of compare the
    // count alone (compared Reals); seen, turns and the sum of turn times
    // count are its own process variables, $k a local of the method.
    const Method reader({
        Assign(Var("seen"), {Long(0)}),
        Assign(Var("back"), {Long(0)}),
        Assign(Var("turns"), {Long(0)}),
        Assign(Var("sum"), {Long(0)}),
        Assign(Local("k"), {Long(0)}),
        Condition(TokWhile,
            Both({Shared("count"), Op(kOpLess), Long(kCount)}, kOpAnd, {Var("turns"), Op(kOpLess), Long(kMostTurns)})),
        Condition(TokIf, {Shared("count"), Op(kOpNotEqual), Var("seen")}),
        Keyword(TokCaseOf),
        Condition(TokCaseBranch, {Shared("count"), Op(kOpLess), Var("seen")}),
        AddOne(Var("back")),
        Condition(TokCaseBranch, {Shared("count"), Op(kOpGreater), Local("k")}),
        Assign(Local("k"), {Shared("count")}),
        Keyword(TokEndCase),
        Assign(Var("seen"), {Shared("count")}),
        Assign(Var("sum"), {Var("sum"), Op(kOpAdd), Simple(TokOpenParen), Var("seen"), Op(kOpMultiply),
            Var("turns"), Simple(TokCloseParen)}),
        Keyword(TokEndIf),
        AddOne(Var("turns")),
        Keyword(TokEndWhile),
        Keyword(TokRepeat),
        AddOne(Var("turns")),
        Condition(TokUntil,
            Both({Shared("done"), Op(kOpEqual), Long(1)}, kOpOr, {Var("turns"), Op(kOpGreater), Long(2 * kMostTurns)})),
        Assign(Shared("readerSeen"), {Var("seen")}),
        Assign(Shared("readerLocal"), {Local("k")}),
        Assign(Shared("readerBack"), {Var("back")}),
        Assign(Shared("readerTurns"), {Var("turns")}),
        Assign(Shared("readerSum"), {Var("sum")}),
    });
    struct Seen {
        double seen, local, back, turns, sum, done;
        bool operator==(const Seen&) const = default;
    };
    for (int32_t late = 0; late < 4; ++late) {
        // The writer: `late` lines first, so that its writes fall between
        // other lines of the reader's loop.
        std::vector<Line> lines;
        for (int32_t n = 0; n < late; ++n)
            lines.push_back(AddOne(Shared("pad")));
        lines.push_back(For(Local("i"), {Long(1)}, {Long(kCount)}));
        lines.push_back(AddOne(Shared("count")));
        lines.push_back(Keyword(TokEndFor));
        lines.push_back(Assign(Shared("done"), {Long(1)}));
        const Method writer(lines);
        Seen ways[2];
        int64_t checked[2] = {};
        for (const bool quick : {true, false}) {
            SCOPED_TRACE("writer " + std::to_string(late) + " lines late, quick access " + (quick ? "on" : "off"));
            ASSERT_EQ(Run({Assign(Shared("count"), {Long(0)}), Assign(Shared("done"), {Long(0)}),
                          Assign(Shared("pad"), {Long(0)})}),
                0);
            EnableQuickVariableAccess(quick);
            const int64_t before = CheckedConditionRuns();
            Job read{&reader};
            Job write{&writer};
            ASSERT_GT(NewLanguageProcess(&RunJob, -1, 0, reinterpret_cast<const unsigned char*>("\x01" "R"), false, 0,
                          &read),
                0);
            ASSERT_GT(NewLanguageProcess(&RunJob, -1, 0, reinterpret_cast<const unsigned char*>("\x01" "W"), false, 0,
                          &write),
                0);
            for (int32_t step = 0; step < 100000 && !(read.done && write.done); ++step)
                RunSchedulerStep(/*pollEvents=*/false);
            EnableQuickVariableAccess(true);
            ASSERT_TRUE(read.done && write.done);
            EXPECT_EQ(LastLanguageError, 0);
            checked[quick ? 0 : 1] = CheckedConditionRuns() - before;
            ways[quick ? 0 : 1] = {SharedNumber("readerSeen"), SharedNumber("readerLocal"), SharedNumber("readerBack"),
                SharedNumber("readerTurns"), SharedNumber("readerSum"), SharedNumber("done")};
            // The loop ended on the count (its last turns saw all but the
            // last few steps, its local followed), never saw it go back.
            const Seen& way = ways[quick ? 0 : 1];
            EXPECT_GE(way.seen, kCount - 2);
            EXPECT_LE(way.seen, kCount);
            EXPECT_GE(way.local, way.seen - 1);
            EXPECT_EQ(way.back, 0);
            EXPECT_EQ(way.done, 1);
            EXPECT_LT(way.turns, kMostTurns);
        }
        SCOPED_TRACE("writer " + std::to_string(late) + " lines late");
        EXPECT_GT(checked[0], 0) << "no condition ran from its decoded form";
        EXPECT_EQ(checked[1], 0);
        // The same counts at the same turns both ways.
        EXPECT_TRUE(ways[0] == ways[1]) << "turns " << ways[0].turns << " and " << ways[1].turns << ", sums "
                                        << ways[0].sum << " and " << ways[1].sum;
    }
}

// Two processes run one method, so its lines' decoded forms serve both:
// each loop's conditions must read the running process's own counters.
TEST_F(SwitchedConditionsTest, TwoProcessesInOneMethodReadTheirOwnCounters)
{
    const Method counting({
        Assign(Var("n"), {Long(0)}),
        Assign(Var("odd"), {Long(0)}),
        Condition(TokWhile, {Var("n"), Op(kOpLess), Long(kCount)}),
        AddOne(Var("n")),
        Condition(TokIf, {Simple(TokOpenParen), Var("n"), Op(kOpModulo), Long(2), Simple(TokCloseParen), Op(kOpEqual),
                             Long(1)}),
        AddOne(Var("odd")),
        Keyword(TokEndIf),
        Keyword(TokEndWhile),
        Assign(Shared("total"), {Shared("total"), Op(kOpAdd), Var("n"), Op(kOpAdd), Var("odd")}),
    });
    ASSERT_EQ(Run({Assign(Shared("total"), {Long(0)})}), 0);
    const int64_t before = CheckedConditionRuns();
    Job first{&counting};
    Job second{&counting};
    ASSERT_GT(
        NewLanguageProcess(&RunJob, -1, 0, reinterpret_cast<const unsigned char*>("\x01" "A"), false, 0, &first), 0);
    ASSERT_GT(
        NewLanguageProcess(&RunJob, -1, 0, reinterpret_cast<const unsigned char*>("\x01" "B"), false, 0, &second), 0);
    for (int32_t step = 0; step < 100000 && !(first.done && second.done); ++step)
        RunSchedulerStep(/*pollEvents=*/false);
    ASSERT_TRUE(first.done && second.done);
    EXPECT_EQ(LastLanguageError, 0);
    EXPECT_GT(CheckedConditionRuns() - before, 0) << "no condition ran from its decoded form";
    // Each counted to the end with half of its turns odd.
    EXPECT_EQ(SharedNumber("total"), 2 * (kCount + kCount / 2));
}

} // namespace

} // namespace SwitchedConditionsTest_local

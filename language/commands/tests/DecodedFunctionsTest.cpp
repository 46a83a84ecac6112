// The numeric functions in decoded assignment lines: a loop runs the same
// lines with the quick access on (the lines run from their decoded form,
// the functions computed on Reals) and off (every call walks its arguments
// and dispatches to the handler), and the values left must be the same
// bits.
#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/ResolvedVariables.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace decoded_functions_test {

class DecodedFunctionsTest : public MethodTextFixture {
protected:
    // What the array's elements hold: the type and the bits of each.
    static std::vector<std::pair<uint8_t, uint64_t>> Elements(const char* name)
    {
        std::vector<std::pair<uint8_t, uint64_t>> out;
        ValueCell array;
        if (!Value(name, &array) || !IsArrayCellType(CellType(&array)))
            return out;
        for (int32_t element = 1; element <= ArrayLastIndex(&array); ++element) {
            ValueCell value;
            ResetCell(&value);
            GetArrayElementValue(&array, element, -1, /*copy=*/true, &value);
            uint64_t bits = 0;
            std::memcpy(&bits, value.bytes + kCellValueOffset, sizeof bits);
            out.emplace_back(CellType(&value), bits);
            ClearValue(&value);
        }
        return out;
    }

    // Runs the loop over the expression one way: the error, the elements of
    // aOut (stored into elements) and of aVar (through a variable), and
    // how many lines ran decoded.
    struct Way {
        int16_t error = 0;
        std::vector<std::pair<uint8_t, uint64_t>> elements;
        std::vector<std::pair<uint8_t, uint64_t>> throughVariable;
        int64_t decodedRuns = 0;
    };
    Way RunWay(const std::string& expression, bool quick)
    {
        ReleaseProcessVariables(CurrentProcessVariables());
        EnableQuickVariableAccess(quick);
        const int64_t before = PlannedStatementRuns();
        Way way;
        way.error = Run({"Real array(aOut;161)", "Real array(aVar;161)", "$n:=0", "For($k;-80;80)",
            "$x:=$k*0.3721", "$n:=$n+1", "aOut{$n}:=" + expression, "$y:=" + expression, "aVar{$n}:=$y",
            "End for"});
        way.decodedRuns = PlannedStatementRuns() - before;
        EnableQuickVariableAccess(true);
        way.elements = Elements("aOut");
        way.throughVariable = Elements("aVar");
        return way;
    }
};

TEST_F(DecodedFunctionsTest, FunctionsOnRealsLeaveWhatTheirCommandCallsLeave)
{
    const char* const expressions[] = {
        "Modulo($x*7;3)",
        "Modulo($x;0)",
        // Whole numbers of both signs, quotients with fractions on both
        // sides of 0.9, and wholes past 2^53 or quotients past 10^13.
        "Modulo($k;7)+Modulo(-$k;3)+Modulo($k;-11)",
        "Modulo($k*$k*$k*$k*$k*$k*$k*$k*100;13)+Modulo($k*1E+12;7)",
        "Modulo($k;0.5)+Modulo($k+0.5;2)",
        "Absolute value(-$x)+1",
        "Integer part($x/4)",
        "Decimal part($x*3.3)",
        "Truncate($x/8;1)",
        "Truncate($x;-1)",
        "Round($x/3;2)",
        "Round($x*1000000000;-3)",
        // Places of every kind: whole ones kept as powers, a fraction, far
        // ones and NaN places.
        "Round($x;1.5)+Truncate($x;-0.25)",
        "Round($x;40)+Truncate($x*1E+20;-33)+Round($x;-2)",
        "Round($x;$x/0)+Truncate($x;22)+Round($x;-22)",
        "Integer part($x*1E+15)+Decimal part($x*1E+19)+Modulo($x*1E+18;7.5)",
        "-Round(Modulo($x*10;7)+Absolute value($x);(2))",
        "Sine($x)*Cosine($x)+Arc tangent($x)",
        "Exponential($x/10)-Natural log(Absolute value($x)+1)",
        "$x+Modulo($x;7)+Absolute value(-$x)+Integer part($x/4)+Truncate($x/8;1)+Round($x/3;2)+Decimal part($x/4)",
        // NaNs (0/0 where $x is 0) of both signs combined.
        "($x/0)*(-$x/0)+Sine($x/0)-(-Cosine($x/0))",
    };
    for (const char* expression : expressions) {
        const Way quick = RunWay(expression, true);
        const Way plain = RunWay(expression, false);
        EXPECT_EQ(quick.error, 0) << expression;
        EXPECT_EQ(plain.error, 0) << expression;
        ASSERT_EQ(quick.elements.size(), 161u) << expression;
        EXPECT_EQ(quick.elements, plain.elements) << expression;
        EXPECT_EQ(quick.throughVariable, plain.throughVariable) << expression;
        EXPECT_EQ(quick.elements, quick.throughVariable) << expression;
        // Every line of each turn ran decoded, the two with functions too
        // (but the first assignments to $x and $y, which make them).
        EXPECT_EQ(quick.decodedRuns, 5 * 161 - 2) << expression;
    }
}

TEST_F(DecodedFunctionsTest, ElementLinesOfALoopsTurnsLeaveWhatTheOrdinaryWayLeaves)
{
    // Loops whose body is element lines alone, which the turns run from
    // the operands they take from their records once: the same elements
    // (bits), error and variables as every line run the ordinary way, in
    // loops that run to their end and in those where a line gives up (an
    // element outside the array, a NaN operand, a zero divisor).
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool prepared;   // the element lines ran from the operands taken once
    };
    const Case cases[] = {
        {"one call of one-operand arguments",
            {"Real array(aOut;161)", "For($k;1;161)", "aOut{$k}:=Modulo($k;7)", "End for"}, true},
        {"a negated call, a variable divisor, a process variable index",
            {"Real array(aOut;161)", "$m:=-5", "For(k;1;161)", "aOut{k}:=-Modulo(k;$m)", "End for"}, true},
        {"indexes and arguments of several operands, dividends past 2^31, a zero divisor",
            {"Real array(aOut;161)", "For($k;-80;80)", "aOut{$k+81}:=Modulo($k*26843546;$k-3)", "End for"}, true},
        {"two calls and a constant",
            {"Real array(aOut;161)", "For($k;1;161)", "aOut{$k}:=Modulo($k;7)+Absolute value(-$k)*2", "End for"},
            true},
        {"two element lines and a Real line",
            {"Real array(aOut;161)", "Real array(aVar;161)", "For($k;1;161)", "aOut{$k}:=Round($k/7;2)",
                "$y:=$k*3", "aVar{$k}:=Truncate($y/11;1)", "End for"},
            true},
        {"NaN and infinite arguments",
            {"Real array(aOut;161)", "$z:=0", "For($k;1;161)", "aOut{$k}:=Modulo($k/$z;7)+Modulo($z/$z;3)",
                "End for"},
            true},
        {"an element outside the array mid-loop",
            {"Real array(aOut;161)", "For($k;150;170)", "aOut{$k}:=Modulo($k;4)", "End for", "after:=1"}, true},
    };
    for (const Case& c : cases) {
        struct Result {
            int16_t error = 0;
            std::vector<std::pair<uint8_t, uint64_t>> elements;
            std::vector<std::pair<uint8_t, uint64_t>> second;
            int64_t prepared = 0;
        } ways[2];
        for (const bool quick : {true, false}) {
            ReleaseProcessVariables(CurrentProcessVariables());
            EnableQuickVariableAccess(quick);
            const int64_t before = PreparedElementRuns();
            Result& way = ways[quick ? 0 : 1];
            way.error = Run(c.lines);
            way.prepared = PreparedElementRuns() - before;
            EnableQuickVariableAccess(true);
            way.elements = Elements("aOut");
            way.second = Elements("aVar");
        }
        EXPECT_EQ(ways[0].error, ways[1].error) << c.what;
        EXPECT_EQ(ways[0].elements, ways[1].elements) << c.what;
        EXPECT_EQ(ways[0].second, ways[1].second) << c.what;
        EXPECT_EQ(ways[0].prepared > 0, c.prepared) << c.what;
        EXPECT_EQ(ways[1].prepared, 0) << c.what;
    }
}

TEST_F(DecodedFunctionsTest, RemaindersOfWholeNumbersAreExact)
{
    // Whole numbers of both signs up to and past 2^31: the remainder is
    // the exact one with the dividend's sign (a zero remainder unsigned, a
    // zero dividend's sign as 0 - 0 * divisor leaves it), and 0 for a zero
    // divisor, by the decoded form and by the command alike.
    const std::vector<std::string> lines = {"Real array(aOut;2009)", "Real array(aVar;2009)", "$n:=0",
        "For($a;-24;24)", "For($b;-20;20)", "$n:=$n+1", "$x:=$a*-97612893", "$y:=$b*$b*$b*$b*$b+$b",
        "aOut{$n}:=Modulo($x;$y)", "$r:=Modulo($x;$y)", "aVar{$n}:=$r", "End for", "End for"};
    ASSERT_EQ(Run(lines), 0);
    const auto elements = Elements("aOut");
    const auto through = Elements("aVar");
    ASSERT_EQ(elements.size(), 2009u);
    EXPECT_EQ(elements, through);
    size_t n = 0;
    for (int a = -24; a <= 24; ++a) {
        for (int b = -20; b <= 20; ++b) {
            const double x = double(a) * -97612893.0;
            const double y = double(b) * b * b * b * b + b;
            double expected = y == 0 ? 0.0 : std::fmod(x, y);
            if (expected == 0 && y != 0)
                expected = x == 0 ? x - 0.0 * y : 0.0;
            uint64_t bits = 0;
            std::memcpy(&bits, &expected, sizeof bits);
            ASSERT_LT(n, elements.size());
            EXPECT_EQ(elements[n].first, kCellReal) << x << " " << y;
            EXPECT_EQ(elements[n].second, bits) << x << " modulo " << y;
            ++n;
        }
    }
}

TEST_F(DecodedFunctionsTest, CallsTheDecodedFormDoesNotCoverRunTheOrdinaryWay)
{
    // A text argument, a missing or an extra argument, a Longint argument:
    // the same errors and values as the command calls give.
    const char* const expressions[] = {
        "Round(\"a\";1)",
        "Round($x)",
        "Absolute value($x;2)",
        "Modulo(Length(\"abc\");2)",
        "Integer part(?12:00:00?)",
    };
    for (const char* expression : expressions) {
        const Way quick = RunWay(expression, true);
        const Way plain = RunWay(expression, false);
        EXPECT_EQ(quick.error, plain.error) << expression;
        EXPECT_EQ(quick.elements, plain.elements) << expression;
    }
}

TEST_F(DecodedFunctionsTest, RandomNumbersInElementsDrawTheSequenceTheirCommandCallsDraw)
{
    // Each way starts from the same seed; the elements, the error and the
    // seed left (how many numbers were drawn) must be the same, in loops
    // that run to their end and in those the decoded form gives up in
    // (an element outside the array, an array of another type, a target
    // that stops being an array, the command inside an expression).
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool decoded;              // the element lines ran from their decoded form
    };
    const Case cases[] = {
        {"a loop over the array", {"Real array(aOut;161)", "For($k;1;161)", "aOut{$k}:=Random number", "End for"},
            true},
        {"an index of an expression, and a process variable",
            {"Real array(aOut;161)", "For(k;1;80)", "aOut{k*2+1}:=Random number", "End for"}, true},
        {"an element outside the array mid-loop",
            {"Real array(aOut;161)", "For($k;150;170)", "aOut{$k}:=Random number", "End for", "after:=1"}, true},
        {"a Longint array", {"Longint array(aOut;161)", "For($k;1;161)", "aOut{$k}:=Random number", "End for"},
            false},
        {"a target that stops being a Real array",
            {"Real array(aOut;161)", "For($k;1;161)", "aOut{$k}:=Random number", "If($k=40)",
                "Longint array(aOut;161)", "End if", "End for"}, true},
        {"inside an expression", {"Real array(aOut;161)", "For($k;1;161)", "aOut{$k}:=Random number+0.5",
                                    "End for"}, false},
    };
    for (const Case& c : cases) {
        struct Result {
            int16_t error = 0;
            std::vector<std::pair<uint8_t, uint64_t>> elements;
            int32_t seed = 0;
            int64_t decodedRuns = 0;
        } ways[2];
        for (const bool quick : {true, false}) {
            ReleaseProcessVariables(CurrentProcessVariables());
            EnableQuickVariableAccess(quick);
            TbSetRandomSeed(20261219);
            const int64_t before = PlannedStatementRuns();
            Result& way = ways[quick ? 0 : 1];
            way.error = Run(c.lines);
            way.decodedRuns = PlannedStatementRuns() - before;
            way.seed = TbRandomSeed();
            EnableQuickVariableAccess(true);
            way.elements = Elements("aOut");
        }
        EXPECT_EQ(ways[0].error, ways[1].error) << c.what;
        EXPECT_EQ(ways[0].elements, ways[1].elements) << c.what;
        EXPECT_EQ(ways[0].seed, ways[1].seed) << c.what;
        EXPECT_NE(ways[0].seed, 20261219) << c.what;
        EXPECT_EQ(ways[0].decodedRuns > 0, c.decoded) << c.what;
    }
}

} // namespace decoded_functions_test

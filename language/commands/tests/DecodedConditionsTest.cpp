// The conditions of While, Repeat, If and Case of lines computed from their
// decoded form by the statement loop, its checks kept from line to line:
// each loop runs with the quick access on (the conditions and plain lines
// run from their decoded forms) and off (every line read by the
// evaluator), and must leave the same error and the same variables.

#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/LinePlans.h"
#include "language/runtime/ResolvedVariables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace decoded_conditions_test {

class DecodedConditionsTest : public MethodTextFixture {};

// The text the Repeat row must end with: 50 turns adding two characters each, 100 in all.
const std::string kFiftyAb = [] {
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "ab";
    return text;
}();

TEST_F(DecodedConditionsTest, ConditionLinesOfLoopsLeaveWhatTheOrdinaryWayLeaves)
{
    // One loop to run both ways. Where expected is left empty, the two ways are compared just with
    // each other; where it is given, the result is also pinned to a known value.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<const char*> variables;   // process variables compared
        bool checked;   // some conditions ran from the checked form
        std::vector<std::string> expected = {};   // the variables' texts, when given
    };
    // The first sum is that of the multiples of 3 below 1000: 3 * (333 * 334 / 2) = 166833. In the
    // Case of row m takes each value from 0 to 4 forty times, and a round of five adds 1 + 3 + 5 +
    // 7 + 7 = 23, so s ends at 40 * 23 = 920 and m at 200 % 5 = 0. Other rows change a variable's
    // type, divide by zero or read a missing variable mid-loop, where both ways must still agree.
    const Case cases[] = {
        {"a While with an If inside",
            {"n:=0", "s:=0", "While(n<1000)", "n:=n+1", "If((n%3)=0)", "s:=s+n", "End if", "End while"},
            {"n", "s"}, true, {"1000", "166833"}},
        {"local variables, an If with an Else, nested loops",
            {"$n:=0", "$s:=0", "While($n<40)", "$n:=$n+1", "$k:=0", "While($k<$n)", "$k:=$k+1", "End while",
                "If(($n%2)=0)", "$s:=$s+$k", "Else", "$s:=$s-1", "End if", "End while", "n:=$n", "s:=$s"},
            {"n", "s"}, true},
        {"a Repeat adding to a text",
            {"n:=0", "t:=\"\"", "Repeat", "n:=n+1", "t:=t+\"ab\"", "Until(n>=50)"},
            {"n", "t"}, true, {"50", kFiftyAb}},
        {"a Case of in a For loop, a branch of several operands",
            {"s:=0", "For($i;1;200)", "m:=$i%5", "Case of", "When(m=0)", "s:=s+1", "When((m*2)=2)", "s:=s+3",
                "When(m=2)", "s:=s+5", "Else", "s:=s+7", "End case", "End for"},
            {"s", "m"}, true, {"920", "0"}},
        {"a Case of without an Else, none true",
            {"s:=0", "n:=0", "While(n<30)", "n:=n+1", "Case of", "When(n>100)", "s:=s+1", "When(n<0)", "s:=s-1",
                "End case", "End while"},
            {"s", "n"}, true},
        {"text conditions",
            {"t:=\"\"", "n:=0", "While(t#\"aaaaaaaa\")", "t:=t+\"a\"", "If(t=\"aaa\")", "n:=n+10", "End if",
                "n:=n+1", "End while"},
            {"t", "n"}, true},
        {"a condition whose variable turns into a text",
            {"n:=0", "s:=0", "While(n<100)", "n:=n+1", "If(n=20)", "s:=\"x\"", "End if", "If(s<5)", "s:=s-1",
                "End if", "End while"},
            {"n", "s"}, true},
        {"a condition that is no Boolean",
            {"n:=0", "s:=0", "While(n<10)", "n:=n+1", "If(n+1)", "s:=s+1", "End if", "End while"}, {"n", "s"},
            true},
        {"a condition reading a variable that does not exist",
            {"n:=0", "While(n<10)", "n:=n+1", "If(n=5)", "If(missing=1)", "n:=100", "End if", "End if",
                "End while", "after:=1"},
            {"n", "after"}, true},
        {"a Repeat whose condition reads an element (no decoded form)",
            {"Real array(aOut;20)", "n:=0", "Repeat", "n:=n+1", "aOut{n}:=n*n", "Until(aOut{n}>=100)"},
            {"n"}, false},
        {"a negated operand",
            {"n:=0", "s:=0", "While(n<30)", "n:=n+1", "If(-n<-10)", "s:=s+n", "End if", "End while"},
            {"n", "s"}, true},
        {"groups the condition starts with",
            {"n:=0", "s:=0", "While(n<30)", "n:=n+1", "If(((n%4))=1)", "s:=s+n", "End if", "If((n/2)>=(20-n))",
                "s:=s+1", "End if", "End while"},
            {"n", "s"}, true},
        {"a division by zero in a condition",
            {"n:=0", "s:=0", "z:=0", "While(n<10)", "n:=n+1", "If(n=3)", "If(n/z>1)", "s:=1", "End if", "End if",
                "End while"},
            {"n", "s"}, true},
        {"a While on a Longint counter",
            {"Longint variables(c)", "c:=0", "While(c<300)", "c:=c+7", "End while"}, {"c"}, true},
    };
    for (const Case& c : cases) {
        // The slot ways[0] holds the run with quick access on, ways[1] the run with it off.
        struct Result {
            int16_t error = 0;
            std::vector<std::string> values;
            int64_t checked = 0;
        } ways[2];
        for (const bool quick : {true, false}) {
            // Both runs must start without variables; otherwise a value or type left by the run
            // before, such as the s that became a text, would reach this one.
            ReleaseProcessVariables(CurrentProcessVariables());
            EnableQuickVariableAccess(quick);
            // The counter keeps adding up over runs, so the difference across this Run is what
            // counts.
            const int64_t before = CheckedConditionRuns();
            Result& way = ways[quick ? 0 : 1];
            way.error = Run(c.lines);
            way.checked = CheckedConditionRuns() - before;
            // The switch outlasts the run. It goes back on before the variables are read, so both
            // ways are read under the same setting and later tests find it on.
            EnableQuickVariableAccess(true);
            for (const char* name : c.variables)
                way.values.push_back(Text(name));
        }
        // Equal errors matter as much as equal values: a row may stop with an error, and then both
        // ways must stop with the same one after the same changes.
        EXPECT_EQ(ways[0].error, ways[1].error) << c.what;
        EXPECT_EQ(ways[0].values, ways[1].values) << c.what;
        // This checks both directions: a row marked true fails if its conditions quietly fell back
        // to the evaluator, and the array element row fails if one was counted as checked. Without
        // it the comparison could pass with both ways running the same code.
        EXPECT_EQ(ways[0].checked > 0, c.checked) << c.what << " (error " << ways[0].error << ")";
        EXPECT_EQ(ways[1].checked, 0) << c.what;
        // Checking one way is enough, since the two were compared above.
        if (!c.expected.empty())
            EXPECT_EQ(ways[0].values, c.expected) << c.what;
    }
}

} // namespace decoded_conditions_test

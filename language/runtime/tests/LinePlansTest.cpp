// Decoded statement lines against the ordinary way: every program runs
// twice through the program's entry, once with the quick access (decoded
// lines, resolved variables) and once without, and must leave the same
// variables (values, types and change counters) and the same error.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LanguageTestStructure.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/CallFrameEvaluation.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageProcessGlobals.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/LinePlans.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/ResolvedVariables.h"
#include "language/runtime/StatementInterpreter.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"
#include "process/LanguageProcess.h"
#include "process/ProcessScheduler.h"
#include "structure/CallChain.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

namespace LinePlansTest_local {

namespace {

class TextLines;
// The body of the project method "Compute total" while a test runs.
const TextLines* sComputeTotal = nullptr;

// A method's tokenized lines, kept so that a second run finds the same
// blocks (and their decoded forms).
class TextLines {
public:
    explicit TextLines(const std::vector<std::string>& lines)
    {
        fCode.Reset(TbNewHandleClear(int32_t(std::max<size_t>(lines.size(), 1) * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            fBlocks.push_back(TokenizeTextForTable(nullptr, lines[i].data(), int16_t(lines[i].size())));
            Handle line = fBlocks.back().Get();
            std::memcpy(*fCode.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        fCount = int16_t(-int32_t(lines.size()));
    }
    int16_t Run() const
    {
        LastLanguageError = 0;
        RunMethodOrFormula(fCode.Get(), fCount, 0, nullptr, 1);
        return LastLanguageError;
    }
    Handle Code() const { return fCode.Get(); }
    int16_t Count() const { return fCount; }

private:
    std::vector<OwnedHandle> fBlocks;
    OwnedHandle fCode;
    int16_t fCount = 0;
};

// The method list that finds "Compute total" by its name, in the access
// group sComputeTotalGroup (0: none).
int16_t sComputeTotalGroup = 0;
class FindingComputeTotal : public NullMethodExecutionDelegate {
public:
    bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) override
    {
        *group = sComputeTotalGroup;
        *codeId = 1;
        return name[0] == 13 && std::memcmp(name + 1, "Compute total", 13) == 0;
    }
};

// The structure that loads "Compute total" (sComputeTotal), the code
// counted: the method is kept, its call lines keep what they found.
class CountedComputeTotal : public NullCodeStructureDelegate {
public:
    int16_t CommandCount() override { return 971; }
    Handle LoadMethodCode(int16_t, int16_t* lineCount) override
    {
        *lineCount = sComputeTotal->Count();
        return sComputeTotal->Code();
    }
    void ReleaseMethodCode(int16_t, Handle, int16_t) override {}
    uint64_t MethodCodeChangeCount() override { return 1; }
};

class LinePlansTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fStructure.Opened());
        LanguageRuntimeStartup();
    }
    void TearDown() override
    {
        EnableQuickVariableAccess(true);
        ReleaseProcessVariables(CurrentProcessVariables());
        LanguageRuntimeShutdown();
        LastLanguageError = 0;
    }

    // The process variables as "name type counter value" lines.
    static std::string Variables()
    {
        std::string out;
        VKQVariables* set = GetVariableSet(nullptr, kProcessVariableKind);
        for (int32_t i = 1; set != nullptr && i <= set->CountVariables(); ++i) {
            Handle record = set->RecordAt(i);
            unsigned char name[32];
            VariableRecordName(record, name);
            ValueCell cell;
            LoadVariableRecordValue(record, &cell);
            unsigned char text[256];
            ValueToText(&cell, -1, text, sizeof text, 0);
            int32_t length = 0;
            if (CellType(&cell) == kCellText)
                length = CellWord(&cell, kCellTextLengthOffset);
            out += std::string(reinterpret_cast<const char*>(name + 1), name[0]) + " "
                + std::to_string(CellType(&cell)) + " " + std::to_string(VariableRecordCounter(record)) + " "
                + std::to_string(length) + " " + std::string(reinterpret_cast<const char*>(text + 1), text[0]);
            for (int32_t element = 0; IsArrayCellType(CellType(&cell)) && element <= ArrayLastIndex(&cell);
                 ++element) {
                ValueCell value;
                ResetCell(&value);
                GetArrayElementValue(&cell, element, -1, /*copy=*/true, &value);
                ValueToText(&value, -1, text, sizeof text, 0);
                out += " " + std::string(reinterpret_cast<const char*>(text + 1), text[0]);
                ClearValue(&value);
            }
            out += "\n";
        }
        return out;
    }

    // Runs the lines with the quick access on or off; the error and the
    // variables left, and with a call chain, how far its change counter
    // moved and the entries it holds.
    static std::string RunWay(const TextLines& lines, bool quick)
    {
        AStack* const chain = CurrentCallChain();
        const int32_t counter = chain != nullptr ? chain->ChangeCounter() : 0;
        ReleaseProcessVariables(CurrentProcessVariables());
        // A Real array of 10 elements and a Text array of 3 for the lines
        // that store into elements.
        const struct {
            const unsigned char* name;
            uint8_t type;
            int32_t last;
        } arrays[] = {{reinterpret_cast<const unsigned char*>("\x02" "ar"), kCellReal, 10},
            {reinterpret_cast<const unsigned char*>("\x02" "at"), kCellText, 3}};
        for (const auto& array : arrays) {
            ValueCell cell;
            ResetCell(&cell);
            EXPECT_TRUE(DeclareArrayVariable(&cell, array.type, array.last, /*silent=*/false, 0, false));
            EXPECT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, array.name, &cell));
        }
        EnableQuickVariableAccess(quick);
        const int16_t error = lines.Run();
        EnableQuickVariableAccess(true);
        const std::string moved = chain != nullptr ? "chain " + std::to_string(chain->ChangeCounter() - counter)
                + " " + std::to_string(chain->Count()) + "\n" : "";
        return "error " + std::to_string(error) + "\n" + moved + Variables();
    }

    LanguageTestStructure fStructure;
};

TEST_F(LinePlansTest, DecodedLinesLeaveWhatTheOrdinaryWayLeaves)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    };
    const std::string nearlyFull = "t:=\"" + std::string(80, 'y') + "\"";
    const Case cases[] = {
        {"a loop sums", {"s:=0", "For($i;1;100)", "s:=s+$i", "End for", "n:=$i"}},
        {"left to right, no precedence", {"a:=2", "b:=a+3*4-1", "c:=a+(3*4)-1", "d:=((a+1)*(a+2))/3"}},
        {"signs", {"a:=5", "b:=-a", "c:=--a", "d:=a*-2", "e:=-(a+1)*-1", "f:=-a-a"}},
        {"32-bit integers wrap and mix with reals", {"w:=0x7FFFFFFF", "w:=w+0x0001", "r:=w+0.5", "m:=w%7"}},
        {"comparisons and Booleans", {"a:=3", "b:=a>2", "c:=a=3.0000001", "d:=b&(a<1)", "e:=(a#3)|b"}},
        {"texts", {"t:=\"a\"", "t:=t+\"b\"+\"c\"", "u:=t", "u:=u+t", "t:=t+t", "v:=t<u", "t:=t+\"\""}},
        {"texts built in place", {"t:=\"\"", "For($i;1;300)", "t:=t+\"xy\"", "End for"}},
        {"a text grown past the operators' longest", {nearlyFull, "For($i;1;500)", "t:=t+t", "t:=t+\"z\"",
                                                         "End for"}},
        {"a variable takes the type of its value", {"a:=1", "a:=\"one\"", "a:=a+\"!\"", "a:=2.5", "a:=a>1"}},
        {"undefined variables stop the method", {"v:=1", "v:=nosuch+1", "after:=1"}},
        {"operators a type refuses", {"t:=\"a\"", "t:=t-1", "after:=1"}},
        {"division by zero", {"a:=1", "b:=a/0", "c:=a\\0"}},
        {"dates and times", {"d:=!2024-02-28!", "e:=d+2", "f:=e-d", "h:=?10:00:00?", "h:=h+90"}},
        {"local variables", {"$a:=4", "$b:=$a*$a", "g:=$b+$a"}},
        {"elements", {"For($i;1;10)", "ar{$i}:=$i*1.5", "End for", "s:=0", "For($i;0;10)", "s:=s+ar{$i}",
                         "End for", "ar{(2+1)*2}:=-ar{6}", "ar:=4", "c:=ar"}},
        {"an element outside the array", {"ar{11}:=1", "after:=1"}},
        {"a value an element refuses", {"ar{1}:=\"x\"", "after:=1"}},
        {"an index that is no number", {"ar{\"1\"}:=1", "after:=1"}},
        {"text elements", {"at{1}:=\"a\"", "at{2}:=at{1}+\"b\"", "at{3}:=1", "after:=1"}},
        {"an element of a variable that is no array", {"n:=1", "n{2}:=5", "g:=n2"}},
        {"parameters of a formula", {"$0:=1", "$1:=$0+2", "g:=$0+$1"}},
        {"interprocess variables", {"<>p:=3", "<>p:=<>p*<>p", "g:=<>p"}},
        {"while, repeat and nested loops", {"s:=0", "n:=0", "While(n<5)", "n:=n+1", "For($j;n;1;-1)", "s:=s+$j*n",
                                               "End for", "End while", "Repeat", "n:=n-2", "s:=s-n", "Until(n<0)",
                                               "j:=$j"}},
        {"if and case in a loop", {"e:=0", "o:=0", "t:=\"\"", "For($i;1;12)", "If($i%2=0)", "e:=e+$i", "Else",
                                      "o:=o+$i", "End if", "Case of", "When($i%3=0)", "t:=t+\"c\"", "When($i=4)",
                                      "t:=t+\"f\"", "Else", "t:=t+\".\"", "End case", "End for"}},
        {"a step and bounds from variables", {"a:=2.5", "b:=9", "c:=1.5", "s:=0", "For($r;a;b;c)", "s:=s+$r",
                                                 "End for", "r:=$r"}},
        {"an error mid-loop", {"s:=0", "For($i;1;10)", "s:=s+$i", "If($i=4)", "s:=s+nosuch", "End if",
                                  "End for", "after:=1"}},
        {"an operator refused mid-loop", {"t:=\"a\"", "n:=0", "While(n<10)", "n:=n+1", "t:=t+\"b\"",
                                             "If(n=3)", "t:=t*2", "End if", "End while", "after:=1"}},
        {"an element outside the array mid-loop", {"For($i;1;20)", "ar{$i}:=$i", "End for", "after:=1"}},
        {"a loop variable that stops being a number", {"n:=0", "For($i;1;5)", "n:=n+1", "$i:=\"x\"",
                                                          "End for", "g:=$i"}},
        {"the empty loop", {"For($e;1;1000)", "End for", "n:=$e"}},
        {"reals in parentheses with signs", {"a:=1.5", "b:=0", "For($i;1;50)", "b:=(b+a)*-1+(($i/3)-a)",
                                                "a:=a-0.25", "c:=-(a*(b-(a/2)))", "End for"}},
        {"a step down by a fraction", {"s:=0", "For($i;10;1;-0.5)", "s:=s*0.5+$i", "End for", "j:=$i"}},
        {"a loop variable changed in the loop", {"s:=0", "For($i;1;10)", "$i:=$i+1", "s:=s+$i", "End for",
                                                    "j:=$i"}},
        {"an operand that stops being a number mid-loop", {"a:=1", "s:=0", "For($i;1;10)", "s:=s+a", "If($i=5)",
                                                              "a:=\"x\"", "End if", "End for", "after:=1"}},
        {"a target that stops being a number mid-loop", {"s:=0", "For($i;1;6)", "s:=s+$i", "If($i=3)", "s:=\"t\"",
                                                            "End if", "End for", "after:=1"}},
        {"an operand removed mid-loop", {"a:=2", "s:=0", "For($i;1;4)", "s:=s+a*$i", "If($i=2)", "a:=nosuch",
                                            "End if", "End for", "after:=1"}},
        {"a division by zero in a loop", {"a:=0", "For($i;1;3)", "b:=$i/a", "c:=-$i/a", "End for"}},
        {"32-bit integers in a loop", {"w:=0x0001", "For($i;1;40)", "w:=w+w", "End for", "r:=w*1.5"}},
        {"a loop over a process variable", {"For(k;1;20)", "s:=k*k", "End for", "g:=k"}},
        {"Real elements from Reals in loops", {"For($i;1;10)", "ar{$i}:=$i*2.5-1", "End for", "For($i;1;10)",
                                                 "ar{11-$i}:=-$i/4+ar", "End for"}},
        {"a Real element outside the array mid-loop", {"For($i;7;14)", "ar{$i}:=$i", "End for", "after:=1"}},
        {"Real element indexes that round", {"For($i;1;9)", "ar{$i/2}:=$i", "End for", "For($i;1;9)",
                                               "ar{$i*0.7}:=$i+0.25", "End for"}},
        {"a negative element index", {"n:=-1", "For($i;1;2)", "ar{n}:=$i", "End for", "after:=1"}},
        {"an array that stops being one mid-loop", {"For($i;1;6)", "ar{$i}:=$i", "If($i=3)", "ar:=7", "End if",
                                                       "End for", "after:=1"}},
        {"Reals into text elements", {"For($i;1;3)", "at{$i}:=$i*1.5", "End for", "after:=1"}},
        {"an index that stops being a number mid-loop", {"k:=1", "For($i;1;4)", "ar{k}:=$i", "If($i=2)",
                                                            "k:=\"x\"", "End if", "End for", "after:=1"}},
        {"variables made inside the loop", {"For($i;1;5)", "s:=$i*2", "t:=s+$i", "u:=t-s", "End for"}},
        {"nested loops over a local and a process variable", {"s:=0", "For($i;1;4)", "For(k;$i;1;-1)",
                                                                  "s:=s+$i*k", "End for", "s:=s/2", "End for",
                                                                  "g:=k"}},
        {"modulo of Reals in a loop", {"x:=1", "For($i;1;60)", "x:=(x*75+74)%65537", "ar{$i%10}:=x",
                                          "y:=x%0", "z:=-x%-1", "w:=(x/3)%7.6", "v:=x%-$i+y", "End for"}},
        {"a loop stepping an element's index in place", {"For($i;0;10)", "ar{$i}:=$i", "$i:=$i+0.5", "End for",
                                                            "j:=$i"}},
        {"a NaN made in a loop of Real lines", {"x:=1e300", "y:=0", "z:=0", "For($i;1;12)", "x:=x*100",
                                                   "y:=x-x", "z:=y+$i", "End for", "after:=z"}},
        {"a NaN made between element lines in a loop", {"x:=1e300", "y:=0", "For($i;1;12)", "ar{$i%10}:=x*0.5",
                                                           "x:=x*100", "y:=x-x", "ar{($i%9)+1}:=y+$i", "End for",
                                                           "after:=y"}},
        {"a loop body storing into every kind of target", {"g:=0", "<>q:=0", "$l:=0", "For($i;1;30)",
                                                              "$l:=$l+$i", "g:=g+$l", "<>q:=<>q-g", "ar{$i%10}:=$l",
                                                              "$l:=$l*0.5", "g:=g%1000", "End for", "r:=$l+<>q"}},
    };
    for (const Case& c : cases) {
        const TextLines lines(c.lines);
        const std::string ordinary = RunWay(lines, /*quick=*/false);
        const std::string quick = RunWay(lines, /*quick=*/true);
        EXPECT_EQ(quick, ordinary) << c.what;
        // Once more with the forms decoded: the variables are new records.
        EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << c.what;
    }
}

// The conditions of If, While, Until and When run from their decoded
// forms: each line leaves what the evaluator leaves (Booleans, values that
// are none, errors, texts and dates compared), and a loop's conditions are
// read from their forms on every turn.
TEST_F(LinePlansTest, ConditionsRunFromTheirFormsAndLeaveWhatTheOrdinaryWayLeaves)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool fromForms;   // whether the quick way runs a condition from its form
    };
    const Case cases[] = {
        {"if on Reals and Booleans", {"a:=3", "b:=0", "If(a>2)", "b:=1", "End if", "If((a<1)|(b=1))", "b:=b+1",
                                         "Else", "b:=-1", "End if"}, true},
        {"while, repeat and their turns", {"n:=0", "s:=0", "While(n<40)", "n:=n+1", "s:=s+n", "End while",
                                              "Repeat", "n:=n-3", "Until(n<=-0.5)"}, true},
        {"case branches", {"t:=\"\"", "For($i;1;9)", "Case of", "When($i%3=0)", "t:=t+\"a\"", "When(($i+1)=5)",
                              "t:=t+\"b\"", "Else", "t:=t+\".\"", "End case", "End for"}, true},
        {"texts and dates compared", {"t:=\"abc\"", "r:=0", "If(t=\"ABC\")", "r:=1", "End if", "If(t<\"abd\")",
                                         "r:=r+2", "End if", "d:=!2024-02-28!", "If(d+2>!2024-03-01!)",
                                         "r:=r+4", "End if"}, true},
        {"a condition that is no Boolean", {"a:=1", "r:=0", "If(a+1)", "r:=1", "Else", "r:=2", "End if",
                                               "after:=1"}, true},
        {"a condition on an undefined variable", {"r:=0", "If(nosuch>1)", "r:=1", "End if", "after:=1"}, false},
        {"a division by zero in a condition", {"a:=0", "r:=0", "If((1/a)>2)", "r:=1", "End if", "after:=1"}, true},
        {"a condition that calls a method", {"r:=0", "If(Compute total(1)>0)", "r:=1", "End if"}, false},
    };
    for (const Case& c : cases) {
        const TextLines lines(c.lines);
        const int64_t before = PlannedConditionRuns();
        const std::string ordinary = RunWay(lines, /*quick=*/false);
        EXPECT_EQ(PlannedConditionRuns(), before) << c.what << " (the ordinary way)";
        EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << c.what;
        EXPECT_EQ(PlannedConditionRuns() > before, c.fromForms) << c.what;
        EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << c.what << " (again)";
    }
    // Each turn's condition is read from its form.
    const TextLines loop({"n:=0", "While(n<100)", "n:=n+1", "End while"});
    const std::string ordinary = RunWay(loop, /*quick=*/false);
    EXPECT_NE(ordinary.find("error 0"), std::string::npos) << ordinary;
    const int64_t before = PlannedConditionRuns();
    EXPECT_EQ(RunWay(loop, /*quick=*/true), ordinary);
    EXPECT_EQ(PlannedConditionRuns() - before, 101);
}

TEST_F(LinePlansTest, CallsOfProjectMethodsLeaveWhatTheOrdinaryWayLeaves)
{
    struct Case {
        const char* what;
        std::vector<std::string> body;
        std::vector<std::string> lines;
        const char* leaves;   // a line the variables' list holds
        // Whether a call line calls the method (else the calls are inside
        // expressions, which take the ordinary way into the method).
        bool callLine = true;
        // Whether the kept method's call lines give their caller its
        // statement epoch back (what it checked stands across the call).
        bool keepsChecks = false;
        // Whether the kept method's calls ran its one line straight from
        // its form (1), never did (0), or either (-1).
        int oneLineForm = -1;
    };
    // A method of more lines than the table of decoded lines has places:
    // its lines take the call line's place while it runs.
    std::vector<std::string> longBody = {"$0:=$1+1"};
    longBody.insert(longBody.end(), 1500, "h:=h+1");
    const Case cases[] = {
        {"a loop of calls", {"$0:=$1+$2"}, {"s:=0", "For($i;1;20)", "s:=Compute total(s;$i)", "End for"}, "error 0"},
        {"a method whose lines take the call line's place", longBody,
            {"h:=0", "s:=0", "For($i;1;3)", "s:=Compute total(s)", "$t:=Compute total($i)", "End for", "t:=$t"},
            "s 1 4 0 3"},
        // Arguments given up after others were written into the call's
        // cells: the line runs the ordinary way (a variable that does not
        // exist is passed as nothing; in an expression it is an error).
        {"a text argument, then one given up", {"$0:=$1"}, {"t:=\"a\"", "u:=Compute total(t;nosuch)", "after:=1"},
            "u 2 1 1 a", false},
        {"a Real argument, then one given up", {"$0:=$1"},
            {"s:=2", "v:=Compute total(s;1)", "u:=Compute total(s;s+nosuch)", "after:=1"}, "error 15"},
        {"texts in and out", {"$0:=$1+\"!\""}, {"t:=Compute total(\"a\";0)", "t:=Compute total(t+t;1)"}, "a!a!!"},
        {"no arguments", {"$0:=7"}, {"a:=Compute total", "b:=Compute total(1)"}, "b 1 1 0 7"},
        {"the method stops on an error", {"$0:=nosuch+1"}, {"a:=1", "a:=Compute total(a;1)", "after:=1"}, "error 15"},
        {"into an element and a parameter", {"$0:=$1*$2"}, {"ar{2}:=Compute total(3;4)", "$0:=Compute total(2;2)",
                                                           "g:=$0"}, "ar 14"},
        {"the method changes the target", {"g:=\"text\"", "$0:=1"}, {"g:=1", "g:=Compute total(0;0)"}, "g 1"},
        {"recursion", {"If($1>0)", "$0:=Compute total($1-1;$2+1)", "Else", "$0:=$2", "End if"},
            {"r:=Compute total(10;0)"}, "r 1 1 0 10"},
        {"a method with loops of its own", {"$0:=0", "For($k;1;$1)", "While($0<($k*$2))", "$0:=$0+1",
                                               "End while", "End for"},
            {"s:=0", "For($i;1;6)", "s:=s+Compute total($i;2)", "End for"}, "s 1", false},
        {"an error in a called method mid-loop", {"If($1=3)", "$0:=nosuch", "Else", "$0:=$1", "End if"},
            {"s:=0", "For($i;1;5)", "s:=s+Compute total($i;0)", "End for", "after:=1"}, "error 15", false},
        {"Real parameters and constants", {"$0:=$1*2+$2%3-0.5", "$2:=$0/4", "$0:=-$0+$2*$1"},
            {"s:=0", "For($i;1;10)", "s:=s+Compute total($i;$i*1.5)", "End for"}, "error 0", false},
        {"parameters the call lacks", {"$0:=$1+$2", "$3:=1"}, {"a:=Compute total(1)", "b:=Compute total"},
            "error "},
        {"arguments that are no Reals", {"$0:=$1+1"}, {"t:=Compute total(\"a\")", "d:=Compute total(!2024-01-01!)",
                                                          "after:=1"},
            "error "},
        // The same Real lines run in each call of the recursion, each on
        // its own locals, between the calls.
        {"recursion through loops of Real lines", {"$s:=0", "$n:=$1", "For($k;1;3)", "$s:=$s+$k*$n",
                                                      "If($n>0)", "$s:=$s+Compute total($n-1;0)", "End if",
                                                      "$s:=$s*0.5", "End for", "$0:=$s"},
            {"r:=Compute total(3;0)"}, "error 0"},
        // Calls as statements, their results dropped.
        {"calls alone", {"g:=$1+$2", "$0:=g"}, {"$c:=0", "For($i;1;10)", "Compute total($i;$c)", "$c:=$c+1",
                                                 "End for", "Compute total(0;$c)", "s:=$c"},
            "s 1 1 0 10"},
        // The caller's locals stay its own while the called method makes
        // process variables, and each call of a recursion stores into its
        // own locals.
        {"a called method makes variables", {"If($1=3)", "made:=1", "End if", "$0:=$1*2"},
            {"For($i;1;5)", "$s:=Compute total($i;0)", "s:=$s", "End for"}, "made 1 1 0 1"},
        {"recursion through call lines", {"$n:=$1", "If($n>0)", "$n:=Compute total($n-1;0)", "Compute total(0;0)",
                                             "End if", "$0:=$n+1"},
            {"r:=Compute total(5;0)"}, "r 1 1 0 6"},
        // The caller's Real lines around call lines whose method runs only
        // Real lines: the caller keeps what it checked across the calls,
        // and reads what the method wrote.
        {"Real lines around calls", {"g:=g+1", "$0:=$1*2"},
            {"g:=0", "s:=1", "For($i;1;20)", "s:=s+$i", "s:=Compute total(s;0)", "h:=s-g", "End for"}, "error 0",
            true, true},
        {"locals on both sides", {"$l:=$1*2", "$0:=$l+1"},
            {"$s:=0", "For($i;1;10)", "$s:=$s+$i", "$s:=Compute total($s;0)", "$t:=$s*0.5", "End for",
                "s:=$s+$t"}, "error 0"},
        // What a method changes of its caller's variables the ordinary way
        // is seen by the caller's next lines.
        {"a called method turns a variable into a text", {"If($1>5)", "h:=\"x\"", "End if", "$0:=$1"},
            {"h:=0", "s:=0", "For($i;1;8)", "h:=h+$i", "s:=Compute total($i;0)", "End for", "after:=1"}, "error "},
        {"a called method makes a variable mid-loop", {"If($1=4)", "k:=$1", "End if", "$0:=$1"},
            {"s:=0", "For($i;1;6)", "s:=s+$i", "s:=Compute total(s;0)", "k:=k+1", "End for", "g:=k"}, "error "},
        {"a called method calls another in turn", {"If($1>0)", "$0:=Compute total($1-1;$2)", "g:=g+$1", "Else",
                                                      "$0:=$2", "End if"},
            {"g:=0", "For($i;1;4)", "s:=Compute total($i;$i)", "g:=g*2", "End for"}, "error 0"},
        // Methods made only of Real lines: one line, several, and more
        // lines than a short method has; an argument that turns into a text
        // between calls; a line that makes its variable.
        {"a one-line method", {"$0:=$1+1"}, {"$c:=0", "For($i;1;30)", "$c:=Compute total($c)", "End for",
                                              "c:=$c"}, "c 1 1 0 30", true, true, 1},
        {"a method of several Real lines", {"$0:=$1*2", "g:=g+1", "$0:=$1+$2*0.5", "h:=h-2", "$0:=$1-$2",
                                               "g:=g*h+0.5"},
            {"g:=0", "h:=0", "s:=0", "For($i;1;12)", "s:=Compute total($i;s)", "End for"}, "error 0"},
        {"a long method of Real lines", {"$0:=$1", "$0:=$0+1", "$0:=$0+1", "$0:=$0+1", "$0:=$0+1", "$0:=$0+1",
                                            "$0:=$0+1", "$0:=$0+1", "$0:=$0+1"},
            {"s:=0", "For($i;1;5)", "s:=Compute total(s)", "End for"}, "s 1 6 0 40"},
        {"an argument that turns into a text", {"g:=g+1", "$0:=$1+1"},
            {"g:=0", "For($i;1;6)", "If($i=4)", "s:=Compute total(\"x\")", "Else", "s:=Compute total($i)",
                "End if", "End for", "after:=1"}, "error "},
        {"a method that makes a variable", {"$0:=$1*2", "made:=$0"},
            {"For($i;1;5)", "s:=Compute total($i)", "End for", "t:=made"}, "t 1 1 0 10"},
        // Methods of one line that writes a parameter from Reals: called
        // from call lines, alone and in expressions; a line that writes an
        // argument, a line that reads a parameter the call lacks or a text,
        // and a one-line method whose line writes a variable.
        {"a one-line method of two parameters", {"$0:=$1*2-$2"},
            {"s:=0", "For($i;1;10)", "s:=Compute total(s;$i)", "Compute total($i;s)",
                "t:=Compute total($i;1)+Compute total(1;$i)", "End for"}, "error 0", true, false, 1},
        {"a one-line method writes its argument", {"$1:=$1+1"},
            {"s:=5", "For($i;1;3)", "Compute total(s)", "t:=Compute total(s)", "End for", "u:=s"}, "u 1 1 0 5",
            true, false, 1},
        {"a one-line method reads a parameter the call lacks", {"$0:=$2+1"},
            {"a:=Compute total(1)", "after:=1"}, "error ", true, false, 0},
        {"a one-line method given a text", {"$0:=$1+1"}, {"t:=Compute total(\"a\")", "after:=1"}, "error ", true,
            false, 0},
        {"a one-line method writes a variable", {"g:=$1+1"}, {"g:=0", "For($i;1;4)", "Compute total(g)", "End for"},
            "error 0", true, false, 0},
        // Calls of the one method with one argument and with two: the line
        // writes a parameter one call lacks and the other has.
        {"a one-line method writes a parameter some calls lack", {"$2:=$1+1"},
            {"s:=3", "For($i;1;3)", "t:=Compute total(s;$i)", "Compute total(s)", "End for", "after:=1"}, "error ",
            true, false, -1},
        // One parameter and one constant, read at once: each way of
        // combining them, either of them negated, the constant first (the
        // general walk), a parameter the call lacks, and a division by 0.
        {"a parameter less a constant", {"$0:=-$1-2.5"},
            {"s:=0", "For($i;1;6)", "$c:=Compute total($i)", "s:=s+$c", "End for"}, "error 0", true, false, 1},
        {"a parameter times a negated constant", {"$0:=$1*-3"},
            {"s:=0", "For($i;1;6)", "$c:=Compute total($i)", "s:=s+$c", "End for"}, "error 0", true, false, 1},
        {"a parameter over a constant", {"$0:=$1/4"},
            {"s:=0", "For($i;1;6)", "$c:=Compute total($i)", "s:=s+$c", "End for"}, "error 0", true, false, 1},
        {"a parameter modulo a constant", {"$0:=$1%4"},
            {"s:=0", "For($i;1;9)", "$c:=Compute total($i*1.5)", "s:=s+$c", "End for"}, "error 0", true, false,
            1},
        {"a constant less a parameter", {"$0:=10-$1"},
            {"s:=0", "For($i;1;6)", "$c:=Compute total($i)", "s:=s+$c", "End for"}, "error 0", true, false, 1},
        {"a parameter the call lacks and a constant", {"$0:=$3+1"},
            {"a:=Compute total(1)", "after:=1"}, "error ", true, false, 0},
        {"a parameter over zero", {"$0:=$1/0"}, {"a:=Compute total(1)", "after:=1"}, "error ", true, false, -1},
    };
    static FindingComputeTotal methods;
    // Each case without a call chain and on one, with the runtime's chain
    // routines as the program installs them: the chain's counter moves as
    // far whichever way the calls take.
    static AStack* sChain = nullptr;
    AStack processChain(nullptr);
    class ChainOfTheCase final : public NullCallChainDelegate {
    public:
        AStack* CurrentChain() override { return sChain; }
    };
    static ChainOfTheCase processLevel;
    static RuntimeCallChain chainHooks(processLevel);
    SetCallChainDelegate(chainHooks);
    for (AStack* chain : {static_cast<AStack*>(nullptr), &processChain}) {
        for (const Case& c : cases) {
            sChain = chain;
            const TextLines body(c.body);
            const TextLines lines(c.lines);
            sComputeTotal = &body;
            // First with the code not counted: nothing is kept.
            struct Switched final : CountedComputeTotal {
                bool counted = false;
                uint64_t MethodCodeChangeCount() override { return counted ? 1 : 0; }
            };
            static Switched code;
            code.counted = false;
            SetCodeStructureDelegate(code);
            SetMethodExecutionDelegate(methods);
            const std::string ordinary = RunWay(lines, /*quick=*/false);
            EXPECT_NE(ordinary.find(c.leaves), std::string::npos) << c.what << "\n" << ordinary;
            const int64_t runs = PlannedStatementRuns();
            EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << c.what;
            EXPECT_GT(PlannedStatementRuns(), runs) << c.what;
            EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << c.what;
            // With the code counted, the method's code, its lookup and its
            // checked lines are kept from call to call: the same again.
            code.counted = true;
            SetCodeStructureDelegate(code);
            const int64_t inPlace = ProjectMethodsRunInPlace();
            const int64_t epochsKept = CallEpochsKept;
            const int64_t oneLine = ParameterLineMethodsRun();
            EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << c.what << " (kept)";
            EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << c.what << " (kept, again)";
            if (c.oneLineForm >= 0)
                EXPECT_EQ(ParameterLineMethodsRun() > oneLine, c.oneLineForm == 1) << c.what;
            // The kept method's calls from call lines ran in one step.
            EXPECT_EQ(ProjectMethodsRunInPlace() > inPlace, c.callLine) << c.what;
            if (c.keepsChecks)
                EXPECT_GT(CallEpochsKept, epochsKept) << c.what;
            const int64_t inPlaceBefore = ProjectMethodsRunInPlace();
            const int64_t oneLineBefore = ParameterLineMethodsRun();
            EXPECT_EQ(RunWay(lines, /*quick=*/false), ordinary) << c.what << " (kept, ordinary)";
            EXPECT_EQ(ProjectMethodsRunInPlace(), inPlaceBefore) << c.what << " (the ordinary way)";
            EXPECT_EQ(ParameterLineMethodsRun(), oneLineBefore) << c.what << " (the ordinary way)";
            ResetMethodExecutionDelegate();
            ResetCodeStructureDelegate();
            sComputeTotal = nullptr;
            EXPECT_EQ(processChain.Count(), 0) << c.what;
        }
    }
    ResetCallChainDelegate();
    sChain = nullptr;
}

// A method that asks for a group: the user's rights are asked at every
// call, whatever the call line found of the method before, and a refusal
// stops the method at the same call as the ordinary way.
struct RightsSeen {
    int32_t asks = 0;
    int32_t refuseFrom = 0;   // the ask from which the user is refused (0: never)
};
RightsSeen sRights;

TEST_F(LinePlansTest, RightsAreAskedAtEveryCallOfAMethodThatAsksForAGroup)
{
    struct Case {
        const char* what;
        int32_t refuseFrom;
        const char* leaves;   // a line the variables' list holds
    };
    const Case cases[] = {
        {"allowed at every call", 0, "s 1 6 0 5"},
        {"refused from the third call", 3, "error -9991"},
        {"refused at once", 1, "error -9991"},
    };
    const TextLines body({"$0:=$1+1"});
    sComputeTotal = &body;
    const TextLines lines({"s:=0", "For($i;1;5)", "s:=Compute total(s)", "End for"});
    sComputeTotalGroup = 7;
    struct Rights final : FindingComputeTotal {
        bool UserInGroup(int16_t group) override
        {
            ++sRights.asks;
            return group == 7 && (sRights.refuseFrom == 0 || sRights.asks < sRights.refuseFrom);
        }
    };
    static Rights methods;
    static CountedComputeTotal counted;
    SetCodeStructureDelegate(counted);
    SetMethodExecutionDelegate(methods);
    for (const Case& c : cases) {
        auto run = [&](bool quick) {
            sRights = RightsSeen{0, c.refuseFrom};
            const std::string left = RunWay(lines, quick);
            return left + "asks " + std::to_string(sRights.asks) + "\n";
        };
        const std::string ordinary = run(/*quick=*/false);
        EXPECT_NE(ordinary.find(c.leaves), std::string::npos) << c.what << "\n" << ordinary;
        EXPECT_EQ(run(/*quick=*/true), ordinary) << c.what;
        EXPECT_EQ(run(/*quick=*/true), ordinary) << c.what << " (again)";
    }
    sComputeTotalGroup = 0;
    ResetMethodExecutionDelegate();
    ResetCodeStructureDelegate();
    sComputeTotal = nullptr;
}

// A call line hands the method it runs in one step the stack it measured,
// of which the frames between may take kCallLineFramesStack: with about
// as much stack left as a method needs, the calls run, or are refused, as
// the ordinary way runs or refuses them, in one step only where the
// line's measure allows for those frames.
int32_t sStackLeft = 0;

TEST_F(LinePlansTest, CallsNearTheStackLimitLeaveWhatTheOrdinaryWayLeaves)
{
    const TextLines body({"$0:=$1+1"});
    sComputeTotal = &body;
    const TextLines lines({"s:=0", "For($i;1;5)", "s:=Compute total(s)", "End for"});
    struct ShortStack final : FindingComputeTotal {
        bool MeasuresStack() override { return true; }
        int32_t StackLeft() override { return sStackLeft; }
    };
    static ShortStack methods;
    static CountedComputeTotal counted;
    SetCodeStructureDelegate(counted);
    SetMethodExecutionDelegate(methods);
    for (const int32_t left : {12000, 31000, kContextMethodStackNeed, 34000,
             kContextMethodStackNeed + kCallLineFramesStack, 60000}) {
        sStackLeft = left;
        const std::string ordinary = RunWay(lines, /*quick=*/false);
        const int64_t inPlace = ProjectMethodsRunInPlace();
        EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << left;
        EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << left << " (again)";
        EXPECT_EQ(ProjectMethodsRunInPlace() > inPlace, left >= kContextMethodStackNeed + kCallLineFramesStack)
            << left;
    }
    EXPECT_NE(RunWay(lines, /*quick=*/true).find("s 1 6 0 5"), std::string::npos);
    sStackLeft = 12000;
    EXPECT_NE(RunWay(lines, /*quick=*/true).find("error -9996"), std::string::npos);
    ResetMethodExecutionDelegate();
    ResetCodeStructureDelegate();
    sComputeTotal = nullptr;
}

// The kept methods' loader: two bodies of "Compute total", the one
// loaded, the change count, and the loads, releases and lookups seen.
struct KeptLoader {
    const TextLines* bodies[3] = {};
    int32_t current = 0;
    uint64_t changes = 1;
    int32_t loads = 0;
    int32_t releases = 0;
    int32_t lookups = 0;
};
KeptLoader sKept;

// The loader's current body, its loads and releases counted.
class KeptBodies : public NullCodeStructureDelegate {
public:
    int16_t CommandCount() override { return 971; }
    Handle LoadMethodCode(int16_t, int16_t* lineCount) override
    {
        ++sKept.loads;
        *lineCount = sKept.bodies[sKept.current]->Count();
        return sKept.bodies[sKept.current]->Code();
    }
    void ReleaseMethodCode(int16_t, Handle, int16_t) override { ++sKept.releases; }
};

// "Compute total" found by its name, each lookup counted.
class CountedLookups final : public NullMethodExecutionDelegate {
public:
    bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) override
    {
        ++sKept.lookups;
        *group = 0;
        *codeId = 1;
        return name[0] == 13 && std::memcmp(name + 1, "Compute total", 13) == 0;
    }
};

// The value of the process variable s as RunWay lists it.
std::string ValueOfS(const std::string& listed)
{
    const size_t at = listed.find("\ns ");
    if (at == std::string::npos)
        return "";
    const size_t end = listed.find('\n', at + 1);
    const std::string line = listed.substr(at + 1, end - at - 1);
    return line.substr(line.rfind(' ') + 1);
}

TEST_F(LinePlansTest, KeptMethodsAreLoadedOnceAndAgainWhenTheirCodeOrTheListChanges)
{
    const TextLines first({"$0:=$1+1"});
    const TextLines second({"$0:=$1*10"});
    const TextLines lines({"s:=0", "For($i;1;5)", "s:=Compute total(s)", "End for"});
    sKept = KeptLoader{};
    sKept.bodies[0] = &first;
    sKept.bodies[1] = &second;
    const TextLines recursive({"If($1>0)", "$0:=Compute total($1-1)+1", "Else", "$0:=0", "End if"});
    sKept.bodies[2] = &recursive;
    struct KeptCode final : KeptBodies {
        uint64_t MethodCodeChangeCount() override { return counted ? sKept.changes : 0; }
        bool counted = true;
    };
    static KeptCode code;
    code.counted = true;
    SetCodeStructureDelegate(code);
    static CountedLookups methods;
    SetMethodExecutionDelegate(methods);

    // The ordinary way first, then with the decoded lines: the same code.
    EXPECT_EQ(ValueOfS(RunWay(lines, /*quick=*/false)), "5");
    // (What an earlier test kept went back through these hooks.)
    const int32_t released = sKept.releases;
    EXPECT_EQ(ValueOfS(RunWay(lines, /*quick=*/true)), "5");
    EXPECT_EQ(sKept.loads, 1);
    EXPECT_EQ(sKept.lookups, 1);
    EXPECT_EQ(sKept.releases, released) << "the code is kept";

    // The method changed (on the server): its new form runs at the next
    // call, and the old code goes back.
    sKept.current = 1;
    ++sKept.changes;
    EXPECT_EQ(ValueOfS(RunWay(lines, /*quick=*/true)), "0");
    EXPECT_EQ(sKept.loads, 2);
    EXPECT_EQ(sKept.lookups, 2);
    EXPECT_EQ(sKept.releases, released + 1);

    // The method list changed (its index built again): the name is looked
    // up and the code loaded again.
    RebuildMethodNameIndex(true);
    EXPECT_EQ(ValueOfS(RunWay(lines, /*quick=*/true)), "0");
    EXPECT_EQ(sKept.lookups, 3);
    EXPECT_EQ(sKept.loads, 3);

    // A method calling itself: the nested calls run the same kept code
    // with the same checked lines, each on its own parameters.
    sKept.current = 2;
    ++sKept.changes;
    const TextLines deep({"s:=Compute total(10)"});
    const int32_t before = sKept.loads;
    EXPECT_EQ(ValueOfS(RunWay(deep, /*quick=*/true)), "10");
    EXPECT_EQ(ValueOfS(RunWay(deep, /*quick=*/false)), "10");
    EXPECT_EQ(sKept.loads, before + 1);

    // The code changes while calls of it run (saved again by another
    // process at each time-slice check: each nested call finds it changed
    // and drops what was kept): every call finishes on the code it began
    // with, and each load goes back once, the last one when the next change
    // is seen.
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) { ++sKept.changes; };
    SetSchedulerHooks(scheduler);
    const int32_t loadsBefore = sKept.loads;
    const int32_t releasesBefore = sKept.releases;
    EXPECT_EQ(ValueOfS(RunWay(deep, /*quick=*/true)), "10");
    SetSchedulerHooks({});
    EXPECT_EQ(sKept.loads - loadsBefore, 11);
    EXPECT_EQ(sKept.releases - releasesBefore, 11) << "the code kept before, and every load but the last";
    sKept.current = 0;

    // Not counted: every call loads and gives back.
    code.counted = false;
    SetCodeStructureDelegate(code);
    const int32_t loads = sKept.loads;
    EXPECT_EQ(ValueOfS(RunWay(lines, /*quick=*/true)), "5");
    EXPECT_EQ(sKept.loads, loads + 5);
    ResetMethodExecutionDelegate();
    ResetCodeStructureDelegate();
}

// Under a gate (a count that moves whenever the change count may), the
// change count is asked only when the gate moved: a method changed between
// calls with the gate moved runs in its new form, as it does the ordinary
// way and without a gate; an answer the hooks say is not counted is asked
// at every call.
struct GateSeen {
    uint64_t gate = 1;
    int32_t asks = 0;
    bool counted = true;
};
GateSeen sGate;

TEST_F(LinePlansTest, UnderAGateTheChangeCountIsAskedOnlyWhenTheGateMoves)
{
    const TextLines first({"$0:=$1+1"});
    const TextLines second({"$0:=$1*10"});
    const TextLines lines({"s:=0", "For($i;1;5)", "s:=Compute total(s)", "End for"});
    sKept = KeptLoader{};
    sKept.bodies[0] = &first;
    sKept.bodies[1] = &second;
    sGate = GateSeen{};
    struct GatedCode final : KeptBodies {
        uint64_t MethodCodeChangeCount() override
        {
            ++sGate.asks;
            return sKept.changes;
        }
        const uint64_t* MethodCodeChangeGate() override { return gate; }
        bool MethodCodeChangesCounted() override { return sGate.counted; }
        const uint64_t* gate = &sGate.gate;
    };
    static GatedCode code;
    code.gate = &sGate.gate;
    SetCodeStructureDelegate(code);
    static CountedLookups methods;
    SetMethodExecutionDelegate(methods);

    for (const bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "decoded lines" : "the ordinary way");
        // Kept: one load, the count asked once for the five calls.
        sKept.current = 0;
        ++sKept.changes;
        ++sGate.gate;
        sGate.asks = 0;
        const int32_t loads = sKept.loads;
        EXPECT_EQ(ValueOfS(RunWay(lines, quick)), "5");
        EXPECT_EQ(sKept.loads, loads + 1);
        EXPECT_LE(sGate.asks, 1);

        // Changed between calls, the gate moved: the new form runs.
        sKept.current = 1;
        ++sKept.changes;
        ++sGate.gate;
        EXPECT_EQ(ValueOfS(RunWay(lines, quick)), "0");
        EXPECT_EQ(sKept.loads, loads + 2);

        // Not counted: every call asks, and a change is seen without the
        // gate.
        sGate.counted = false;
        ++sGate.gate;
        sGate.asks = 0;
        EXPECT_EQ(ValueOfS(RunWay(lines, quick)), "0");
        EXPECT_GE(sGate.asks, 5);
        sKept.current = 0;
        ++sKept.changes;
        EXPECT_EQ(ValueOfS(RunWay(lines, quick)), "5");
        sGate.counted = true;
    }

    // The hooks set again: the kept answer goes with them.
    const int32_t asks = sGate.asks;
    SetCodeStructureDelegate(code);
    EXPECT_EQ(ValueOfS(RunWay(lines, /*quick=*/true)), "5");
    EXPECT_GT(sGate.asks, asks);

    // The same results without a gate.
    code.gate = nullptr;
    SetCodeStructureDelegate(code);
    sKept.current = 1;
    ++sKept.changes;
    EXPECT_EQ(ValueOfS(RunWay(lines, /*quick=*/true)), "0");
    sKept.current = 0;
    ResetMethodExecutionDelegate();
    ResetCodeStructureDelegate();
}

// The line that another process (the hook, between two lines, as the
// scheduler would switch) rewrites while the loop runs, and the tokens it
// writes.
Handle sRewrittenLine = nullptr;
Handle sNewTokens = nullptr;
int32_t sSlices = 0;

TEST_F(LinePlansTest, ALineChangedByAnotherProcessIsReadAgain)
{
    const TextLines lines({"s:=0", "For($i;1;10)", "s:=s+$i", "ar{$i}:=$i", "End for"});
    OwnedHandle replacement(TokenizeTextForTable(nullptr, "s:=s*2", 6));
    ASSERT_NE(replacement.Get(), nullptr);
    sRewrittenLine = *reinterpret_cast<Handle*>(*lines.Code() + 2 * sizeof(Handle));
    sNewTokens = replacement.Get();
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        if (++sSlices != 14)
            return;
        // The other process edits the line in place; the switch there and
        // back passes the language's words through a context block.
        const int32_t size = TbGetHandleSize(sNewTokens);
        TbSetHandleSize(sRewrittenLine, size);
        std::memcpy(*sRewrittenLine, *sNewTokens, size_t(size));
        LanguageProcessGlobals globals;
        ProcessContextBlock block;
        globals.SaveLanguageGlobals(block);
        globals.RestoreLanguageGlobals(block);
    };
    SetSchedulerHooks(scheduler);
    OwnedHandle original(TbNewHandleClear(TbGetHandleSize(sRewrittenLine)));
    std::memcpy(*original.Get(), *sRewrittenLine, size_t(TbGetHandleSize(sRewrittenLine)));
    std::string ways[2];
    for (const bool quick : {false, true}) {
        sSlices = 0;
        TbSetHandleSize(sRewrittenLine, TbGetHandleSize(original.Get()));
        std::memcpy(*sRewrittenLine, *original.Get(), size_t(TbGetHandleSize(original.Get())));
        ways[quick ? 1 : 0] = RunWay(lines, quick);
    }
    SetSchedulerHooks({});
    EXPECT_EQ(ways[1], ways[0]);
    // The loop ran the new line from the turn the hook rewrote it.
    EXPECT_NE(ways[0].find("s 1 "), std::string::npos);
    EXPECT_EQ(ways[0].find("s 1 55"), std::string::npos);
}

// A stop request arrives between two lines of a loop of Real lines, at
// the time-slice check before each of the lines in turn: the loop stops at
// the same line the ordinary way and the quick way, with the same values.
int32_t sStopAtSlice = 0;

TEST_F(LinePlansTest, AStopRequestInALoopOfRealLinesStopsItWhereTheOrdinaryWayStops)
{
    // Real lines, Real lines and an element line, and an empty body.
    const TextLines bodies[] = {
        TextLines({"s:=0", "t:=0", "For($i;1;100)", "s:=s+$i", "t:=t+s*2", "End for", "after:=1"}),
        TextLines({"s:=0", "For($i;1;100)", "s:=s+$i", "ar{$i%10}:=s/2", "End for", "after:=1"}),
        TextLines({"For(k;1;300)", "End for", "after:=1"}),
    };
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        if (++sSlices == sStopAtSlice)
            CurrentProcessState()->stopRequested = 1;
    };
    SetSchedulerHooks(scheduler);
    for (const TextLines& lines : bodies) {
        for (const int32_t stopAt : {40, 41, 42, 43, 200}) {
            std::string ways[2];
            for (const bool quick : {false, true}) {
                sSlices = 0;
                sStopAtSlice = stopAt;
                ways[quick ? 1 : 0] = RunWay(lines, quick);
                CurrentProcessState()->stopRequested = 0;
            }
            EXPECT_EQ(ways[1], ways[0]) << &lines - bodies << " " << stopAt;
            EXPECT_NE(ways[0].find("error -1000"), std::string::npos) << &lines - bodies << " " << stopAt;
        }
    }
    SetSchedulerHooks({});
}

// The checks answered from the scheduler's count, as the program's
// scheduler leaves it after each check that asks it (every refill-th check
// asks): loops of prepared lines run whole turns between two such checks.
int32_t sRefill = 1;

TEST_F(LinePlansTest, LoopsBetweenCountedChecksLeaveWhatTheOrdinaryWayLeaves)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool numbers = false;   // whether the quick way runs turns on numbers alone
    };
    const Case cases[] = {
        {"two Real lines", {"s:=0", "t:=0", "For($i;1;100)", "s:=s+$i", "t:=t+s*2", "End for", "after:=1"}},
        {"a Real line and an element line", {"s:=0", "For($i;1;100)", "s:=s+$i", "ar{$i%10}:=s/2", "End for",
                                                "after:=1"}},
        {"an element line alone", {"For($i;1;50)", "ar{$i%10}:=$i*1.5", "End for", "after:=1"}},
        {"an element outside the array after many turns", {"For($i;1;60)", "ar{$i/5}:=$i", "End for",
                                                             "after:=1"}},
        {"a NaN after many turns", {"x:=1e-300", "y:=0", "z:=0", "For($i;1;60)", "x:=x*1e+20", "y:=x-x",
                                       "z:=y+$i", "End for", "after:=z"}},
        {"a loop variable that stops being a number", {"n:=0", "For($i;1;50)", "n:=n+1", "End for", "g:=$i"}},
        {"a step down", {"s:=0", "For($i;90;1;-1.5)", "s:=s*0.5+$i", "End for", "j:=$i"}},
        {"the empty loop", {"For($e;1;100)", "End for", "n:=$e"}},
        {"the empty loop over a process variable", {"For(k;1;3;0.25)", "End for", "n:=k"}},
        // One line onto its own target: the loop variable, a constant or
        // another variable as the second operand, each operator.
        {"one line adding the loop variable", {"s:=0", "For($i;1;100)", "s:=s+$i", "End for", "j:=$i"}, true},
        {"one line adding a process loop variable", {"s:=0.5", "For(k;1;70;0.5)", "s:=s+k", "End for", "j:=k"},
            true},
        {"one line subtracting the loop variable, stepping down",
            {"s:=0", "For($i;90;1;-1.5)", "s:=s-$i", "End for", "j:=$i"}, true},
        {"one line multiplying by a constant", {"s:=1", "For($i;1;80)", "s:=s*1.25", "End for", "j:=$i"}, true},
        {"one line subtracting a negated constant", {"s:=3", "For($i;1;80)", "s:=s--2", "End for", "j:=$i"},
            true},
        {"one line adding another variable", {"s:=0", "k:=2.5", "For($i;1;80)", "s:=s+k", "End for", "k:=k+1"},
            true},
        {"one line dividing by a constant", {"s:=1e+200", "For($i;1;80)", "s:=s/3", "End for", "j:=$i"},
            true},
        {"one line with the target second", {"s:=1", "For($i;1;80)", "s:=$i-s", "End for", "j:=$i"}, true},
        {"one line of three operands", {"s:=1", "For($i;1;80)", "s:=s+$i*2", "End for", "j:=$i"}, true},
        {"one line onto the loop variable", {"s:=0", "For($i;1;100)", "$i:=$i+0.5", "End for", "j:=$i"},
            true},
        {"one line meeting a NaN", {"s:=1e+308*10", "k:=-1e+308*10", "For($i;1;60)", "s:=s+k", "End for",
                                       "after:=s"}, true},
        {"one line running into infinity", {"s:=1e+300", "For($i;1;60)", "s:=s*1e+10", "End for", "after:=s"},
            true},
        {"three lines on shared variables", {"a:=0", "b:=1", "c:=0", "For($i;1;80)", "a:=a+$i*2-1",
                                                "b:=b/2+a%7", "c:=-c+a-b", "End for", "after:=c"}, true},
        {"an element line of the loop variable, stepping down", {"For($i;10;1;-1)", "ar{$i}:=$i*2", "End for",
                                                                    "after:=$i"}, true},
        {"an element line of a fixed variable, negated", {"k:=3.5", "For($i;1;40)", "ar{$i%10}:=-k", "End for",
                                                             "after:=$i"}, true},
        {"an element line of the loop variable alone", {"For($i;1;40)", "ar{$i}:=-$i", "End for", "after:=$i"},
            true},
        {"an element line indexed past the array", {"For($i;5;40)", "ar{$i}:=$i", "End for", "after:=$i"}, true},
        {"a line reading the loop variable after another wrote it", {"a:=0", "For($i;1;60)", "$i:=$i+1",
                                                                       "a:=a+$i", "End for", "after:=a"}, true},
    };
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        if (++sSlices == sStopAtSlice)
            CurrentProcessState()->stopRequested = 1;
        gSchedulerChecksBeforeClock = sRefill;
    };
    SetSchedulerHooks(scheduler);
    for (const Case& c : cases) {
        const TextLines lines(c.lines);
        bool numbers = false;
        for (const int32_t refill : {2, 3, 7, 16}) {
            for (const int32_t stopAt : {0, 5, 9, 12}) {
                std::string ways[2];
                for (const bool quick : {false, true}) {
                    sSlices = 0;
                    sStopAtSlice = stopAt;
                    sRefill = refill;
                    gSchedulerChecksBeforeClock = 1;
                    const int64_t before = NumberTurnsRun();
                    ways[quick ? 1 : 0] = RunWay(lines, quick) + "slices " + std::to_string(sSlices) + "\n";
                    if (quick)
                        numbers = numbers || NumberTurnsRun() > before;
                    else
                        EXPECT_EQ(NumberTurnsRun(), before) << c.what << " (the ordinary way)";
                    CurrentProcessState()->stopRequested = 0;
                }
                EXPECT_EQ(ways[1], ways[0]) << c.what << " refill " << refill << " stop " << stopAt;
            }
        }
        if (c.numbers)
            EXPECT_TRUE(numbers) << c.what;
    }
    SetSchedulerHooks({});
    gSchedulerChecksBeforeClock = 1;
    sRefill = 1;
}

// Loops whose bodies hold choices run their turns as a block: each way
// leaves the same variables, the same error and the same number of
// time-slice checks, with stop requests at various checks and the
// scheduler's count refilled at various lengths.
TEST_F(LinePlansTest, LoopsWithChoicesInTheirBodiesLeaveWhatTheOrdinaryWayLeaves)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool block;   // whether the quick way runs lines as a block
    };
    const Case cases[] = {
        {"a While loop counting", {"n:=0", "s:=0", "While(n<40)", "n:=n+1", "s:=s+2", "End while", "after:=s"},
            true},
        {"a While loop with an If", {"n:=0", "s:=0", "While(n<40)", "n:=n+1", "If((n%3)=0)", "s:=s+n", "End if",
                                        "End while", "after:=s"}, true},
        {"If and Else in a While loop", {"n:=0", "e:=0", "o:=0", "While(n<30)", "n:=n+1", "If(n%2=0)", "e:=e+n",
                                            "Else", "o:=o-n", "End if", "End while"}, true},
        {"a Case of in a for loop", {"s:=0", "For($i;1;40)", "$m:=$i%4", "Case of", "When($m=0)", "s:=s+1",
                                        "When($m=1)", "s:=s+3", "When($m=2)", "s:=s+5", "Else", "s:=s+7",
                                        "End case", "End for", "after:=s"}, true},
        {"a Case of without Else, first in the body", {"s:=0", "For($i;1;30)", "Case of", "When($i%5=0)",
                                                          "s:=s+$i", "When($i%7=0)", "s:=s-1", "End case",
                                                          "End for", "after:=s"}, true},
        {"nested choices", {"s:=0", "n:=0", "While(n<50)", "n:=n+1", "If(n>10)", "If(n%2=0)", "s:=s+1", "Else",
                               "Case of", "When(n%3=0)", "s:=s+10", "Else", "s:=s-2", "End case", "End if",
                               "End if", "End while", "after:=s"}, true},
        {"an If in a for loop over a process variable", {"s:=0", "For(k;1;25)", "If(k>12)", "s:=s+k", "End if",
                                                            "End for", "g:=k"}, true},
        {"a condition that is no Boolean", {"n:=0", "r:=0", "While(n<5)", "n:=n+1", "If(n+1)", "r:=r+1",
                                               "End if", "End while", "after:=1"}, true},
        {"an error in the body", {"n:=0", "While(n<20)", "n:=n+1", "If(n=6)", "s:=s+nosuch", "End if",
                                     "End while", "after:=1"}, true},
        {"a division by zero in a condition", {"n:=0", "a:=0", "While(n<20)", "n:=n+1", "If((1/a)>n)", "a:=1",
                                                  "End if", "End while", "after:=1"}, true},
        {"a text line in the body", {"n:=0", "t:=\"\"", "While(n<12)", "n:=n+1", "If(n%2=0)", "t:=t+\"x\"",
                                        "End if", "End while", "after:=t"}, false},
        {"a While loop whose condition combines operands", {"n:=0", "k:=30", "s:=0", "While(n*2+1<k)", "n:=n+1",
                                                               "s:=s-n*0.5", "End while", "after:=s"}, true},
        {"a While loop whose condition meets a NaN", {"x:=1e-300", "z:=0", "n:=0", "While(n+z<60)", "n:=n+1",
                                                         "x:=x*1e+20", "z:=x-x", "End while", "after:=n"}, true},
        {"a While loop stepping down by a fraction", {"k:=10", "While(k>=0.25)", "k:=k-0.25", "End while",
                                                         "after:=k"}, true},
        {"If and Else on compared Reals in a While loop counting down", {"n:=40", "a:=0", "b:=0", "While(n>0)",
                                                                            "n:=n-1", "If(n%3<1)", "a:=a+n",
                                                                            "Else", "b:=b-n*2", "End if",
                                                                            "End while", "after:=a-b"}, true},
        {"an If whose branch first runs late in a While loop", {"n:=0", "s:=0", "While(n<45)", "n:=n+1",
                                                                   "If(n>30)", "s:=s+n", "End if", "End while",
                                                                   "after:=s"}, true},
        {"a NaN in an If's condition in a While loop", {"x:=1e-300", "n:=0", "s:=0", "While(n<50)", "n:=n+1",
                                                           "x:=x*1e+20", "If(x-x<1)", "s:=s+1", "End if",
                                                           "End while", "after:=s"}, true},
        {"a While loop inside a for loop", {"s:=0", "For($i;1;6)", "n:=0", "While(n<$i)", "n:=n+1", "s:=s+n",
                                               "End while", "End for", "after:=s"}, true},
    };
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        if (++sSlices == sStopAtSlice)
            CurrentProcessState()->stopRequested = 1;
        gSchedulerChecksBeforeClock = sRefill;
    };
    SetSchedulerHooks(scheduler);
    for (const Case& c : cases) {
        const TextLines lines(c.lines);
        bool block = false;
        for (const int32_t refill : {1, 3, 16}) {
            for (const int32_t stopAt : {0, 9, 17, 30, 31, 32, 33, 57}) {
                std::string ways[2];
                for (const bool quick : {false, true}) {
                    sSlices = 0;
                    sStopAtSlice = stopAt;
                    sRefill = refill;
                    gSchedulerChecksBeforeClock = 1;
                    const int64_t before = BlockTurnLinesRun();
                    ways[quick ? 1 : 0] = RunWay(lines, quick) + "slices " + std::to_string(sSlices) + "\n";
                    if (quick)
                        block = block || BlockTurnLinesRun() > before;
                    else
                        EXPECT_EQ(BlockTurnLinesRun(), before) << c.what << " (the ordinary way)";
                    CurrentProcessState()->stopRequested = 0;
                }
                EXPECT_EQ(ways[1], ways[0]) << c.what << " refill " << refill << " stop " << stopAt;
            }
        }
        EXPECT_EQ(block, c.block) << c.what;
    }
    SetSchedulerHooks({});
    gSchedulerChecksBeforeClock = 1;
    sRefill = 1;
}

TEST_F(LinePlansTest, AssignmentsRunFromTheirDecodedForm)
{
    const TextLines lines({"s:=0", "For($i;1;1000)", "s:=s+$i", "End for"});
    const int64_t runs = PlannedStatementRuns();
    const int64_t decodes = PlannedStatementDecodes();
    EXPECT_EQ(lines.Run(), 0);
    // s:=0 makes s the ordinary way (the decoded form stores only into a
    // variable that exists); every s:=s+$i runs from the decoded form.
    EXPECT_EQ(PlannedStatementRuns() - runs, 1000);
    // Each line is decoded once, however often it runs.
    EXPECT_LE(PlannedStatementDecodes() - decodes, 4);
}

TEST_F(LinePlansTest, ResolvedVariablesFollowTheSetsChanges)
{
    // The same lines run against sets that were released and made again,
    // and against a variable removed and made again between two runs: the
    // resolved records of the first run must not be used.
    const TextLines lines({"a:=a+1", "b:=a*2"});
    ReleaseProcessVariables(CurrentProcessVariables());
    ValueCell one;
    ResetCell(&one);
    SetCellType(&one, kCellReal);
    SetCellReal(&one, kCellValueOffset, 1.0);
    const unsigned char a[] = "\x01" "a";
    const unsigned char b[] = "\x01" "b";
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, a, &one));
    EXPECT_EQ(lines.Run(), 0);
    VKQVariables* set = GetVariableSet(nullptr, kProcessVariableKind);
    set->RemoveVariable(b);
    set->RemoveVariable(a);
    SetCellReal(&one, kCellValueOffset, 10.0);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, a, &one));
    EXPECT_EQ(lines.Run(), 0);
    ValueCell cell;
    ASSERT_TRUE(GetVarRefValue(kProcessVariableKind, b, &cell, 0));
    EXPECT_EQ(CellReal(&cell, kCellValueOffset), 22.0);
    ReleaseProcessVariables(CurrentProcessVariables());
    SetCellReal(&one, kCellValueOffset, 100.0);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, a, &one));
    EXPECT_EQ(lines.Run(), 0);
    ASSERT_TRUE(GetVarRefValue(kProcessVariableKind, b, &cell, 0));
    EXPECT_EQ(CellReal(&cell, kCellValueOffset), 202.0);
}

// Call lines in the turns of a loop. "Compute total" (code id 2) may change
// its body (on the server) and a stop may be requested at a given
// time-slice check of the caller's lines (the checks made while the method
// runs its own lines are not counted: the ordinary way runs them, the call
// made in one step does not).
struct TurnCalls {
    const TextLines* bodies[2] = {};
    int32_t current = 0;
    uint64_t changes = 1;
    bool counted = true;        // whether the code change count is known
    int32_t callerSlices = 0;
    int32_t changeAt = 0;       // the caller's slice at which the body changes (0: never)
    int32_t stopAt = 0;         // the caller's slice at which a stop is requested (0: never)
    int32_t refill = 0;         // the scheduler's count left after each check that asks it (0: none)
};
TurnCalls sTurns;

TEST_F(LinePlansTest, CallLinesInTheTurnsOfALoopLeaveWhatTheOrdinaryWayLeaves)
{
    struct Case {
        const char* what;
        std::vector<std::string> body;
        std::vector<std::string> changed;   // the body after the change
        int32_t changeAt;
        int32_t stopAt;
        std::vector<std::string> lines;
        const char* leaves;   // a line the variables' list holds
        int turns;            // whether call lines ran in the loop's turns (1), never (0), or either (-1)
        bool again = false;   // whether kept calls ran from what they checked first (KeptCallsRunAgain)
    };
    const Case cases[] = {
        {"a parameter alone", {"$0:=$1+1"}, {}, 0, 0,
            {"$c:=0", "For($i;1;30)", "$c:=Compute total($c)", "End for", "c:=$c"}, "c 1 1 0 30", 1, true},
        {"parameters in expressions", {"$0:=$1*2-$2"}, {}, 0, 0,
            {"s:=1", "For($i;1;12)", "s:=Compute total(s+$i;$i*0.5)", "t:=s/3", "End for"}, "error 0", 1},
        {"Real lines around the call", {"$0:=$1+$2"}, {}, 0, 0,
            {"s:=0", "g:=0", "For($i;1;10)", "g:=g+$i", "s:=Compute total(s;g)", "h:=s-g", "End for"}, "error 0", 1, true},
        {"two calls in a turn", {"$0:=$1*0.5+$2"}, {}, 0, 0,
            {"s:=0", "For($i;1;10)", "s:=Compute total(s;$i)", "t:=Compute total($i;s)", "End for"}, "error 0", 1, true},
        {"a call alone", {"$1:=$1+1"}, {}, 0, 0,
            {"s:=5", "For($i;1;8)", "Compute total(s)", "s:=s+1", "End for"}, "0 13\n", 1, true},
        {"a method of several Real lines", {"g:=g+1", "$0:=$1+g"}, {}, 0, 0,
            {"g:=0", "s:=0", "For($i;1;10)", "s:=Compute total(s)", "End for"}, "0 55\n", -1},
        {"into an element", {"$0:=$1*3"}, {}, 0, 0,
            {"For($i;1;10)", "ar{$i}:=Compute total($i)", "End for"}, "error 0", -1, true},
        // Reals stored in place into a Real array's elements, and what the
        // in-place store leaves to the ordinary way.
        {"into elements past the array's end", {"$0:=$1*3"}, {}, 0, 0,
            {"For($i;1;14)", "ar{$i}:=Compute total($i)", "End for", "after:=1"}, "error ", -1, true},
        {"into elements at indexes that round", {"$0:=$1+0.25"}, {}, 0, 0,
            {"For($i;1;9)", "ar{$i/2}:=Compute total($i)", "End for"}, "error 0", -1},
        {"into a local index's elements beside Real lines", {"$0:=$1*$2"}, {}, 0, 0,
            {"s:=0", "For($i;0;10)", "$k:=10-$i", "ar{$k}:=Compute total($i;0.5)", "s:=s+$k", "End for"},
            "error 0", -1},
        {"into text elements", {"$0:=$1*1.5"}, {}, 0, 0,
            {"For($i;1;3)", "at{$i}:=Compute total($i)", "End for", "after:=1"}, "error ", -1},
        {"a text result into an element", {"$0:=\"x\""}, {}, 0, 0,
            {"For($i;1;3)", "ar{$i}:=Compute total($i)", "End for", "after:=1"}, "error ", -1},
        {"a parameter the call lacks", {"$0:=$2+1"}, {}, 0, 0,
            {"s:=0", "For($i;1;5)", "s:=Compute total(s)", "End for", "after:=1"}, "error ", -1},
        {"text arguments", {"$0:=$1+\"b\""}, {}, 0, 0,
            {"t:=\"a\"", "For($i;1;4)", "t:=Compute total(t)", "End for"}, "abbbb", -1},
        {"an argument that turns into a text", {"If($1=3)", "h:=\"x\"", "End if", "$0:=$1"}, {}, 0, 0,
            {"h:=0", "s:=0", "For($i;1;6)", "s:=Compute total($i)", "h:=h+1", "End for", "after:=1"}, "error ", -1},
        {"an error in the called method mid-loop", {"If($1=4)", "$0:=nosuch+1", "Else", "$0:=$1", "End if"}, {}, 0, 0,
            {"s:=0", "For($i;1;6)", "s:=Compute total($i)", "End for", "after:=1"}, "error 15", -1},
        {"a one-line method that fails mid-loop", {"$0:=$1+$2"}, {"$0:=$1+nosuch"}, 20, 0,
            {"s:=0", "For($i;1;20)", "s:=Compute total(s;$i)", "End for", "after:=1"}, "error 15", 1, true},
        {"the method changes between calls", {"$0:=$1+1"}, {"$0:=$1*2"}, 17, 0,
            {"s:=1", "For($i;1;12)", "s:=Compute total(s)", "End for"}, "0 256\n", 1, true},
        {"a stop requested mid-loop", {"$0:=$1+1"}, {}, 0, 23,
            {"s:=0", "For($i;1;40)", "s:=Compute total(s)", "t:=s", "End for", "after:=1"}, "error -1000", 1, true},
        {"a stop requested before a call", {"$0:=$1+1"}, {}, 0, 24,
            {"s:=0", "For($i;1;40)", "s:=Compute total(s)", "t:=s", "End for", "after:=1"}, "error -1000", 1, true},
        // Calls in loops whose bodies hold choices (their turns run as a
        // block).
        {"a call under an If in a While loop", {"$0:=$1+1"}, {}, 0, 0,
            {"$c:=0", "n:=0", "While(n<20)", "n:=n+1", "If(n%2=0)", "$c:=Compute total($c)", "End if",
                "End while", "c:=$c"}, "c 1 1 0 10", 0},
        {"a stop requested in a While loop with a call", {"$0:=$1+1"}, {}, 0, 23,
            {"s:=0", "n:=0", "While(n<40)", "n:=n+1", "s:=Compute total(s)", "End while", "after:=1"},
            "error -1000", 0},
        {"the method changes between calls in a Case of", {"$0:=$1+1"}, {"$0:=$1*2"}, 17, 0,
            {"s:=1", "For($i;1;12)", "Case of", "When($i>2)", "s:=Compute total(s)", "End case", "End for"},
            "error 0", 0},
    };
    struct Second final : NullMethodExecutionDelegate {
        bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) override
        {
            *group = 0;
            *codeId = 2;
            return name[0] == 13 && std::memcmp(name + 1, "Compute total", 13) == 0;
        }
    };
    static Second methods;
    struct TurnsCode final : NullCodeStructureDelegate {
        int16_t CommandCount() override { return 971; }
        Handle LoadMethodCode(int16_t, int16_t* lineCount) override
        {
            *lineCount = sTurns.bodies[sTurns.current]->Count();
            return sTurns.bodies[sTurns.current]->Code();
        }
        void ReleaseMethodCode(int16_t, Handle, int16_t) override {}
        uint64_t MethodCodeChangeCount() override { return sTurns.counted ? sTurns.changes : 0; }
    };
    static TurnsCode code;
    SchedulerHooks scheduler;
    scheduler.checkTimeSlice = [](void*) {
        if (sTurns.refill > 0)
            gSchedulerChecksBeforeClock = sTurns.refill;
        // The caller's lines only (the entry's method, code id 1).
        if (CurrentMethodFrame == nullptr || CurrentMethodFrame->methodId != 1)
            return;
        ++sTurns.callerSlices;
        if (sTurns.callerSlices == sTurns.changeAt) {
            sTurns.current = 1;
            ++sTurns.changes;
        }
        if (sTurns.callerSlices == sTurns.stopAt)
            CurrentProcessState()->stopRequested = 1;
    };
    for (const Case& c : cases) {
        const TextLines body(c.body);
        const TextLines changed(c.changed.empty() ? c.body : c.changed);
        const TextLines lines(c.lines);
        SetMethodExecutionDelegate(methods);
        SetCodeStructureDelegate(code);
        SetSchedulerHooks(scheduler);
        // Each way from the same start; the caller's time-slice checks
        // follow the variables.
        auto run = [&](bool quick, bool counted, int32_t refill = 0) {
            sTurns = TurnCalls{};
            sTurns.refill = refill;
            gSchedulerChecksBeforeClock = 1;
            sTurns.bodies[0] = &body;
            sTurns.bodies[1] = &changed;
            sTurns.changeAt = c.changeAt;
            sTurns.stopAt = c.stopAt;
            sTurns.counted = counted;
            std::string left = RunWay(lines, quick);
            CurrentProcessState()->stopRequested = 0;
            gSchedulerChecksBeforeClock = 1;
            // The checks between two that ask the scheduler ask no hook.
            return refill > 0 ? left : left + "slices " + std::to_string(sTurns.callerSlices) + "\n";
        };
        const std::string ordinary = run(/*quick=*/false, /*counted=*/true);
        EXPECT_NE(ordinary.find(c.leaves), std::string::npos) << c.what << "\n" << ordinary;
        EXPECT_EQ(run(/*quick=*/true, /*counted=*/false), ordinary) << c.what << " (not kept)";
        const int64_t turnCalls = LoopTurnCallsRun();
        const int64_t keptAgain = KeptCallsRunAgain();
        EXPECT_EQ(run(/*quick=*/true, /*counted=*/true), ordinary) << c.what << " (kept)";
        EXPECT_EQ(run(/*quick=*/true, /*counted=*/true), ordinary) << c.what << " (kept, again)";
        if (c.turns >= 0)
            EXPECT_EQ(LoopTurnCallsRun() > turnCalls, c.turns == 1) << c.what;
        // A kept call of a one-line method in the turns runs from what it
        // checked first.
        EXPECT_EQ(KeptCallsRunAgain() > keptAgain, c.again) << c.what;
        // Most time-slice checks answered from the scheduler's count, as
        // in the program: the calls between two that ask it run from what
        // they found settled (nothing else can run between them).
        if (c.changeAt == 0 && c.stopAt == 0) {
            const std::string left = ordinary.substr(0, ordinary.rfind("slices "));
            const int64_t settled = SettledCallsRun();
            for (const int32_t refill : {2, 5, 64})
                EXPECT_EQ(run(/*quick=*/true, /*counted=*/true, refill), left) << c.what << " refill " << refill;
            // A call with a target stores in place once settled.
            if (c.again && c.lines[2].find(":=Compute") != std::string::npos)
                EXPECT_GT(SettledCallsRun(), settled) << c.what;
        }
        const int64_t turnCallsBefore = LoopTurnCallsRun();
        EXPECT_EQ(run(/*quick=*/false, /*counted=*/true), ordinary) << c.what << " (again, ordinary)";
        EXPECT_EQ(LoopTurnCallsRun(), turnCallsBefore) << c.what << " (the ordinary way)";
        SetSchedulerHooks({});
        ResetMethodExecutionDelegate();
        ResetCodeStructureDelegate();
    }
}

// The number the process variable s holds (-1 when it holds none).
double NumberOfS()
{
    ValueCell cell;
    ResetCell(&cell);
    double number = -1;
    if (GetVariableByName(nullptr, kProcessVariableKind, reinterpret_cast<const unsigned char*>("\x01" "s"), &cell)
        && CellType(&cell) == kCellReal)
        number = CellReal(&cell, kCellValueOffset);
    ClearValue(&cell);
    return number;
}

// "Compute total" as the structure's hooks load it, its code counted.
struct CountedBodies final : KeptBodies {
    uint64_t MethodCodeChangeCount() override { return sKept.changes; }
};

// How the method is replaced between two calls of one call line: its code
// saved again (the change count moves, as a reload of the structure's
// methods moves it), or the method list built again.
enum class Replacement { kCodeSaved, kListRebuilt };
Replacement sReplacement = Replacement::kCodeSaved;
bool sReplaced = false;

void ReplaceComputeTotal()
{
    sKept.current = 1;
    if (sReplacement == Replacement::kCodeSaved)
        ++sKept.changes;
    else
        RebuildMethodNameIndex(true);
    sReplaced = true;
}

// A call line keeps the method it ran and runs it again from what it kept:
// a method replaced between two of its calls runs in its new form from the
// next call, the ordinary way and the quick way alike.
TEST_F(LinePlansTest, AMethodReplacedBetweenTwoCallsOfOneLineRunsItsNewCode)
{
    const TextLines first({"$0:=$1+1"});
    const TextLines second({"$0:=$1*10"});
    const TextLines lines({"s:=0", "For($i;1;6)", "s:=Compute total(s)", "End for"});
    static CountedBodies code;
    static CountedLookups methods;
    const struct {
        const char* what;
        Replacement replacement;
    } cases[] = {{"the code saved again", Replacement::kCodeSaved},
        {"the method list built again", Replacement::kListRebuilt}};
    for (const auto& c : cases) {
        for (const bool quick : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (quick ? ", quick" : ", ordinary"));
            sKept = KeptLoader{};
            sKept.bodies[0] = &first;
            sKept.bodies[1] = &second;
            sReplacement = c.replacement;
            sReplaced = false;
            SetCodeStructureDelegate(code);
            SetMethodExecutionDelegate(methods);
            // Replaced at the first time-slice check after the third call.
            SchedulerHooks scheduler;
            scheduler.checkTimeSlice = [](void*) {
                if (!sReplaced && NumberOfS() == 3)
                    ReplaceComputeTotal();
            };
            SetSchedulerHooks(scheduler);
            const int64_t kept = KeptMethodCallsRun();
            const std::string left = RunWay(lines, quick);
            SetSchedulerHooks({});
            EXPECT_TRUE(sReplaced);
            // Three calls add one, the three after multiply by ten.
            EXPECT_EQ(ValueOfS(left), "3000") << left;
            // Quick: after each load, the first call checks the method's
            // line and the second looks the method up once more; the third
            // runs from what the line kept.
            EXPECT_EQ(KeptMethodCallsRun() - kept, quick ? 2 : 0);
            EXPECT_EQ(sKept.loads, 2);
            ResetMethodExecutionDelegate();
            ResetCodeStructureDelegate();
        }
    }
}

// The tools that see a call, handed in between two calls of one call line
// (at the time-slice check after the third of six): the calls after it are
// seen by them, whatever the line kept of the calls before.
struct SeenCalls {
    int32_t entries = 0;
    int32_t exits = 0;
    int32_t windowServices = 0;
    int32_t entered = 0;
    int32_t left = 0;
    int32_t pushed = 0;
    int32_t popped = 0;
    bool handedIn = false;
};
SeenCalls sSeenCalls;

struct LoggingTools final : NullDeveloperToolsDelegate {
    bool LogsMethods() override { return true; }
    void LogMethodEntry(int16_t) override { ++sSeenCalls.entries; }
    void LogMethodExit(int16_t) override { ++sSeenCalls.exits; }
};
struct DebugWindowTools final : NullDeveloperToolsDelegate {
    bool ServicesDebugWindow() override { return true; }
    void ServiceDebugWindow() override { ++sSeenCalls.windowServices; }
};
struct WatchingDebugger final : NullInterpreterDelegate {
    bool WatchesCalls() override { return true; }
    void EnterCall(InterpreterContext*) override { ++sSeenCalls.entered; }
    void LeaveCall(InterpreterContext*) override { ++sSeenCalls.left; }
};

// The method list of CountedLookups, on a delegate that takes the calls'
// entries on a chain of its own.
struct PushingLookups final : NullMethodExecutionDelegate {
    bool FindMethod(const unsigned char* name, int16_t* codeId, int16_t* group) override
    {
        *group = 0;
        *codeId = 1;
        return name[0] == 13 && std::memcmp(name + 1, "Compute total", 13) == 0;
    }
    bool PushesCalls() override { return true; }
    void PushCall(int16_t) override { ++sSeenCalls.pushed; }
    void PopCall() override { ++sSeenCalls.popped; }
};

enum class HandedIn { kDebugLog, kDebugWindow, kDebugger, kCallPusher };
HandedIn sHandedIn = HandedIn::kDebugLog;

void HandInTheTool()
{
    static LoggingTools logging;
    static DebugWindowTools window;
    static WatchingDebugger debugger;
    switch (sHandedIn) {
    case HandedIn::kDebugLog:
        SetDeveloperToolsDelegate(logging);
        break;
    case HandedIn::kDebugWindow:
        SetDeveloperToolsDelegate(window);
        break;
    case HandedIn::kDebugger:
        SetInterpreterDelegate(debugger);
        break;
    case HandedIn::kCallPusher: {
        static PushingLookups pusher;
        SetMethodExecutionDelegate(pusher);
        break;
    }
    }
    sSeenCalls.handedIn = true;
}

TEST_F(LinePlansTest, AToolHandedInBetweenTwoCallsOfOneLineSeesTheCallsAfter)
{
    const TextLines body({"$0:=$1+1"});
    const TextLines lines({"s:=0", "For($i;1;6)", "s:=Compute total(s)", "End for"});
    static CountedBodies code;
    static CountedLookups methods;
    const struct {
        const char* what;
        HandedIn tool;
    } cases[] = {{"the debug log", HandedIn::kDebugLog}, {"a debug window service", HandedIn::kDebugWindow},
        {"a debugger that watches the calls", HandedIn::kDebugger},
        {"a method delegate that takes the calls' entries", HandedIn::kCallPusher}};
    for (const auto& c : cases) {
        for (const bool quick : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (quick ? ", quick" : ", ordinary"));
            sKept = KeptLoader{};
            sKept.bodies[0] = &body;
            sSeenCalls = SeenCalls{};
            sHandedIn = c.tool;
            SetCodeStructureDelegate(code);
            SetMethodExecutionDelegate(methods);
            SchedulerHooks scheduler;
            scheduler.checkTimeSlice = [](void*) {
                if (!sSeenCalls.handedIn && NumberOfS() == 3)
                    HandInTheTool();
            };
            SetSchedulerHooks(scheduler);
            const int64_t kept = KeptMethodCallsRun();
            const std::string left = RunWay(lines, quick);
            SetSchedulerHooks({});
            ResetDeveloperToolsDelegate();
            ResetInterpreterDelegate();
            EXPECT_TRUE(sSeenCalls.handedIn);
            EXPECT_EQ(ValueOfS(left), "6") << left;
            // Quick: the third call ran from what the line kept, the
            // fourth, with the tool in, did not.
            EXPECT_EQ(KeptMethodCallsRun() - kept, quick ? 1 : 0);
            switch (c.tool) {
            case HandedIn::kDebugLog:
                // The exits of the three calls and of the caller itself.
                EXPECT_EQ(sSeenCalls.entries, 3);
                EXPECT_EQ(sSeenCalls.exits, 4);
                break;
            case HandedIn::kDebugWindow:
                EXPECT_GE(sSeenCalls.windowServices, 3);
                break;
            case HandedIn::kDebugger:
                EXPECT_EQ(sSeenCalls.entered, 3);
                EXPECT_EQ(sSeenCalls.left, 4);
                break;
            case HandedIn::kCallPusher:
                EXPECT_EQ(sSeenCalls.pushed, 3);
                EXPECT_EQ(sSeenCalls.popped, 3);
                break;
            }
            ResetMethodExecutionDelegate();
            ResetCodeStructureDelegate();
        }
    }
}

// The runtime's chain over the processes' own level, as the program hands
// it in, on a language context with a chain of its own: the calls a line
// runs in one step pass their entries on that chain, read straight, and
// the chain moves as far as the ordinary way moves it and is left empty.
TEST_F(LinePlansTest, CallsRunInOneStepMoveTheProcessChainAsTheOrdinaryWay)
{
    const TextLines body({"$0:=$1+1"});
    const TextLines lines({"s:=0", "For($i;1;12)", "s:=Compute total(s)", "End for"});
    static CountedBodies code;
    static CountedLookups methods;
    static RuntimeCallChain hooks(ProcessCallChain());
    sKept = KeptLoader{};
    sKept.bodies[0] = &body;
    SetCallChainDelegate(hooks);
    SetCodeStructureDelegate(code);
    SetMethodExecutionDelegate(methods);
    auto context = std::make_unique<taskuser>();
    context->callChain = new AStack(context.get());
    SetCurrentLanguageContext(context.get());
    const std::string ordinary = RunWay(lines, /*quick=*/false);
    EXPECT_NE(ordinary.find("chain "), std::string::npos) << ordinary;
    EXPECT_EQ(ValueOfS(ordinary), "12") << ordinary;
    const int64_t kept = KeptMethodCallsRun();
    const int64_t inPlace = ProjectMethodsRunInPlace();
    EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary);
    EXPECT_EQ(RunWay(lines, /*quick=*/true), ordinary) << "again";
    EXPECT_GT(KeptMethodCallsRun(), kept);
    EXPECT_GT(ProjectMethodsRunInPlace(), inPlace);
    EXPECT_EQ(context->callChain->Count(), 0);
    ReleaseProcessVariables(CurrentProcessVariables());
    SetCurrentLanguageContext(nullptr);
    context.reset();
    ResetCallChainDelegate();
    ResetMethodExecutionDelegate();
    ResetCodeStructureDelegate();
}

// One call line run by two processes in turn, the scheduler switching
// between them every few lines: what the line kept of the method in one
// process serves the other's calls, each on its own variables.
struct CallJob {
    const TextLines* start = nullptr;
    const TextLines* shared = nullptr;
    double s = -1;
    int16_t error = -1;
    bool done = false;
};
int32_t sCallSlices = 0;

void RunCallJob(void* argument)
{
    auto* job = static_cast<CallJob*>(argument);
    job->error = job->start->Run();
    if (job->error == 0)
        job->error = job->shared->Run();
    job->s = NumberOfS();
    job->done = true;
}

TEST_F(LinePlansTest, ACallLineKeptInOneProcessServesAnother)
{
    const TextLines body({"$0:=$1+1"});
    const TextLines shared({"For($i;1;40)", "s:=Compute total(s)", "End for"});
    const TextLines startAt0({"s:=0"});
    const TextLines startAt1000({"s:=1000"});
    sKept = KeptLoader{};
    sKept.bodies[0] = &body;
    static CountedBodies code;
    static CountedLookups methods;
    SetCodeStructureDelegate(code);
    SetMethodExecutionDelegate(methods);
    SchedulerSettings settings;
    settings.tickCount = [] { return uint32_t(1000); };
    InitProcessScheduler(settings);
    LanguageProcessGlobals globals;
    SetProcessGlobalsDelegate(globals);
    // A switch moves the line-check stamp: the calls after it check the
    // method's line again and look it up once before they run from what
    // the line kept, which only stints of a few turns reach.
    for (const int32_t every : {1, 3, 9}) {
        SCOPED_TRACE("a switch every " + std::to_string(every) + " lines");
        static int32_t sEvery = 0;
        sEvery = every;
        sCallSlices = 0;
        SchedulerHooks scheduler;
        scheduler.checkTimeSlice = [](void*) {
            if (++sCallSlices % sEvery == 0)
                YieldNow();
        };
        SetSchedulerHooks(scheduler);
        const int64_t kept = KeptMethodCallsRun();
        CallJob a{&startAt0, &shared};
        CallJob b{&startAt1000, &shared};
        ASSERT_GT(NewLanguageProcess(&RunCallJob, -1, 0, reinterpret_cast<const unsigned char*>("\x01" "A"), false, 0,
                      &a),
            0);
        ASSERT_GT(NewLanguageProcess(&RunCallJob, -1, 0, reinterpret_cast<const unsigned char*>("\x01" "B"), false, 0,
                      &b),
            0);
        for (int32_t step = 0; step < 100000 && !(a.done && b.done); ++step)
            RunSchedulerStep(/*pollEvents=*/false);
        SetSchedulerHooks({});
        ASSERT_TRUE(a.done && b.done);
        EXPECT_EQ(a.error, 0);
        EXPECT_EQ(b.error, 0);
        EXPECT_EQ(a.s, 40);
        EXPECT_EQ(b.s, 1040);
        // Between the switches the calls run from what the line kept.
        if (every == 9)
            EXPECT_GT(KeptMethodCallsRun() - kept, 0);
    }
    EXPECT_EQ(sKept.loads, 1);
    DisposeSchedulerTables();
    DisposeLanguageContexts();
    ResetProcessGlobalsDelegate();
    ResetMethodExecutionDelegate();
    ResetCodeStructureDelegate();
}

} // namespace

} // namespace LinePlansTest_local

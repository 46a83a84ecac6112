// Methods given as text, tokenized line by line and run through the same
// entry the program uses, with the runtime as the program starts it: the
// variable layer, the statement interpreter and the evaluator together.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LanguageTestStructure.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

namespace MethodTextTest_local {

namespace {

class MethodTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fStructure.Opened());
        LanguageRuntimeStartup();
    }
    void TearDown() override
    {
        ReleaseProcessVariables(CurrentProcessVariables());
        LanguageRuntimeShutdown();
        LastLanguageError = 0;
    }

    // Tokenizes the lines and runs them as one structured method; the
    // language-error word it leaves.
    int16_t Run(const std::vector<std::string>& lines)
    {
        std::vector<OwnedHandle> blocks;
        OwnedHandle code(TbNewHandleClear(int32_t(std::max<size_t>(lines.size(), 1) * sizeof(Handle))));
        for (size_t i = 0; i < lines.size(); ++i) {
            blocks.push_back(TokenizeTextForTable(nullptr, lines[i].data(), int16_t(lines[i].size())));
            Handle line = blocks.back().Get();
            std::memcpy(*code.Get() + i * sizeof(Handle), &line, sizeof line);
        }
        LastLanguageError = 0;
        RunMethodOrFormula(code.Get(), int16_t(-int32_t(lines.size())), 0, nullptr, 1);
        return LastLanguageError;
    }

    // A process variable's value as text.
    std::string Text(const char* name)
    {
        unsigned char pascal[64];
        pascal[0] = uint8_t(std::strlen(name));
        std::memcpy(pascal + 1, name, pascal[0]);
        ValueCell cell;
        ResetCell(&cell);
        if (!GetVarRefValue(kProcessVariableKind, pascal, &cell, 0))
            return "<none>";
        unsigned char text[256];
        ValueToText(&cell, -1, text, sizeof text, 0);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }

    LanguageTestStructure fStructure;
};

TEST_F(MethodTextTest, StatementsRunAsWritten)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        {"a loop adds", {"s:=0", "For(i;1;10)", "s:=s+i", "End for"}, "s", "55"},
        {"a loop counts down", {"s:=0", "For(i;3;1;-1)", "s:=s*10+i", "End for"}, "s", "321"},
        {"nested conditions",
            {"x:=7", "If(x>5)", "If(x>6)", "r:=\"big\"", "Else", "r:=\"middle\"", "End if", "Else", "r:=\"small\"",
                "End if"},
            "r", "big"},
        {"a case takes its first true branch",
            {"x:=2", "Case of", "When(x=1)", "r:=1", "When(x=2)", "r:=2", "When(x>1)", "r:=3", "Else", "r:=4",
                "End case"},
            "r", "2"},
        {"while and repeat", {"n:=0", "While(n<5)", "n:=n+2", "End while", "Repeat", "n:=n-1", "Until(n<3)"}, "n",
            "2"},
        {"locals vanish with the method", {"$l:=4", "g:=$l*$l"}, "g", "16"},
        {"texts are built left to right", {"t:=\"a\"", "t:=t+\"b\"+\"c\""}, "t", "abc"},
        {"32-bit integers wrap", {"w:=0x7FFFFFFF", "w:=w+0x0001"}, "w", "-2147483648"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.lines), 0) << c.what;
        EXPECT_EQ(Text(c.variable), c.value) << c.what;
        ReleaseProcessVariables(CurrentProcessVariables());
    }
}

TEST_F(MethodTextTest, RuntimeErrorsStopTheMethodWithTheirCodes)
{
    // A variable read before it exists is undefined, which no operator
    // combines with a number (error 15); the method stops there and the
    // line after never runs.
    EXPECT_EQ(Run({"v:=nosuch+1", "after:=1"}), 15);
    EXPECT_EQ(Text("after"), "<none>");
}

} // namespace

} // namespace MethodTextTest_local

// The formula editor command run by method text on an editor that answers
// as the user would: the text it is handed, what comes back, and OK.
#include "language/commands/tests/MethodTextFixture.h"

#include "language/commands/FormulaEditCommand.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AnsweringEditor final : public FormulaTextEditor {
public:
    bool EditFormulaText(int16_t table, std::string* text) override
    {
        ++calls;
        shownTable = table;
        shownText = *text;
        if (accept)
            *text = answer;
        else
            *text = "typed then cancelled";
        return accept;
    }
    bool accept = true;
    std::string answer;
    int calls = 0;
    int16_t shownTable = -1;
    std::string shownText;
};

class FormulaEditCommandTest : public MethodTextFixture {
protected:
    void SetUp() override
    {
        MethodTextFixture::SetUp();
        SetFormulaTextEditor(editor);
    }
    void TearDown() override
    {
        ResetFormulaTextEditor();
        MethodTextFixture::TearDown();
    }
    AnsweringEditor editor;
};

TEST_F(FormulaEditCommandTest, TheVariableTakesTheAcceptedFormulaOnly)
{
    struct Case {
        const char* declare;   // the variable's kind and first text
        bool accept;
        const char* answer;
        const char* text;      // the variable afterwards
        const char* ok;
        const char* shown;     // what the editor was handed
    };
    const Case cases[] = {
        {"f:=\"1+2\"", true, "Length(\"abc\")>2", "Length(\"abc\")>2", "1", "1+2"},
        {"f:=\"1+2\"", false, "", "1+2", "0", "1+2"},
        {"f:=\"\"", true, "True", "True", "1", ""},
        // A string variable keeps its capacity: the accepted text is cut to it.
        {"String variables(5;f)\nf:=\"a\"", true, "123456789", "12345", "1", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declare);
        editor.accept = c.accept;
        editor.answer = c.answer;
        editor.calls = 0;
        std::vector<std::string> lines;
        std::string declare = c.declare;
        for (size_t at = 0; at != std::string::npos;) {
            const size_t end = declare.find('\n', at);
            lines.push_back(declare.substr(at, end == std::string::npos ? end : end - at));
            at = end == std::string::npos ? end : end + 1;
        }
        lines.push_back("OK:=7");
        lines.push_back("Edit formula(f)");
        lines.push_back("ok:=Value to text(OK)");
        ASSERT_EQ(Run(lines), 0);
        EXPECT_EQ(editor.calls, 1);
        EXPECT_EQ(editor.shownTable, 0) << "without a table argument the editor takes the default table";
        EXPECT_EQ(editor.shownText, c.shown);
        EXPECT_EQ(Text("f"), c.text);
        EXPECT_EQ(Text("ok"), c.ok);
    }
}

TEST_F(FormulaEditCommandTest, WithoutAnEditorTheEditIsRefused)
{
    ResetFormulaTextEditor();
    ASSERT_EQ(Run({"f:=\"1+2\"", "OK:=1", "Edit formula(f)", "ok:=Value to text(OK)"}), 0);
    EXPECT_EQ(Text("f"), "1+2");
    EXPECT_EQ(Text("ok"), "0");
}

} // namespace

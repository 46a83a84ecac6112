// Completion lists over the test structure and the program's vocabulary:
// the groups in their order with separators between them, tables and the
// fields of a bracketed table, the table definition's fields, commands,
// plug-in commands, keywords, named constants and macros; no list for one
// character or a text that starts with a quote or a grave accent; and the
// inline completion while typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/runtime/CompletionLists.h"
#include "language/runtime/tests/LanguageTestStructure.h"

namespace CompletionListsTest_local {

namespace completion_lists_test {

class CompletionListsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fStructure.Opened()); }
    void TearDown() override { SetMethodEditorMacros(nullptr); }

    // The entries as "class:text", separators as "|".
    static std::string Listing(const CTipInfoArray* tips)
    {
        if (tips == nullptr)
            return "<none>";
        std::string out;
        for (int32_t i = 0; i < tips->Count(); ++i) {
            const CTipInfo& tip = tips->At(i);
            out += i != 0 ? " " : "";
            out += tip.separator != 0 ? std::string("|") : std::to_string(tip.displayClass) + ":" + tip.macText;
        }
        return out;
    }

    LanguageTestStructure fStructure;
};

TEST_F(CompletionListsTest, TheListGroupsTheNamesThatMatchByClass)
{
    const std::vector<MethodEditorMacro> macros = {
        {"Text loop", "For($i;1;10)\rEnd for", false}, {"Texture", "hidden", true}};
    SetMethodEditorMacros(&macros);
    struct Case {
        const char* typed;
        Handle definition;
        const char* listing;
    };
    const Case cases[] = {
        {"T", nullptr, "<none>"},
        {"\"Text", nullptr, "<none>"},
        {"`Text", nullptr, "<none>"},
        {"[Cu", nullptr, "2:[Customers]"},
        {"[In", nullptr, "2:[Invoices]"},
        {"[Customers]N", nullptr, "2:[Customers] | 1:[Customers]Name"},
        {"[Invoices]Is", nullptr, "2:[Invoices] | 1:[Invoices]Issued"},
        {"To", LanguageTestStructure::Invoices(), "1:Total | 5:Toggle buttons"},
        {"Tex", nullptr,
            "6:Text loop | 5:Text array 5:Text from clipboard 5:Text length 5:Text to BLOB 5:Text to date "
            "5:Text to number 5:Text to time 5:Text variables 5:Texts are equal | 13:Text field"},
        {"End w", nullptr, "6:End while"},
        {"Draw", nullptr, "7:Draw chart"},
        {"Plain t", nullptr, "7:Plain tool"},
        {"Zzq", nullptr, ""},
        {"Is rea", nullptr, "13:Is real 13:Is real array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Listing(BuildCompletionList(c.typed, c.definition).get()), c.listing);
    }
}

TEST_F(CompletionListsTest, TypingCompletesOneNameOrAMacro)
{
    const std::vector<MethodEditorMacro> macros = {{"Loop ten", "For($i;1;10)\rEnd for", false},
        {"Lost", "hidden macro", true}};
    SetMethodEditorMacros(&macros);
    struct Case {
        const char* typed;
        const char* completion;
        int32_t macro;
    };
    const Case cases[] = {
        {"L", "", -1},                    // one character
        {"Loop", "For($i;1;10)", 0},      // the macro's first line
        {"Los", "", -1},                  // a hidden macro; no single name
        {"Texts are e", "Texts are equal", -1},
        {"\"Texts", "", -1},
        {"Texts are equal", "", -1},      // nothing longer than typed
        {"Text t", "", -1},               // three names start so
        {"[Invoices]Iss", "[Invoices]Issued", -1},
        {"End wh", "End while", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int32_t macro = 99;
        EXPECT_EQ(CompleteTypedName(c.typed, nullptr, &macro), c.completion);
        EXPECT_EQ(macro, c.macro);
    }
}

} // namespace completion_lists_test

} // namespace CompletionListsTest_local

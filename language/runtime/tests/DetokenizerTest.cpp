/*
 * Builds tokens by hand, or tokenizes a short text, and checks the text that comes back. Small
 * helpers lay out the raw bytes of each token kind, and Block strings such tokens together into a
 * code block. Single tokens are checked with their display class, whole blocks with the style
 * codes the editor uses, and further tests cover indentation and the way from a text offset to its
 * token. The fixture opens the test structure first, and a test does not run if that fails.
 */
#include "language/runtime/Detokenizer.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/tests/LanguageTestStructure.h"

#include "framework/core/DoubleByteScript.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace DetokenizerTest_local {

namespace {

using Bytes = std::vector<uint8_t>;

// Four bytes with a 16-bit number at offset 2, the form used here for commands and parameters.
Bytes WithWord(uint8_t kind, int16_t value)
{
    Bytes t(4, 0);
    t[0] = kind;
    std::memcpy(t.data() + 2, &value, sizeof value);
    return t;
}

// A Longint constant in eight bytes: the constant's type in byte 2, its value from byte 4 on.
Bytes Long(int32_t value)
{
    Bytes t(8, 0);
    t[0] = TokConstant;
    t[2] = kConstantLongint;
    std::memcpy(t.data() + 4, &value, sizeof value);
    return t;
}

Bytes Operator(uint8_t code)
{
    return {TokOperator, 0, code, 0};
}

// Lays out a token that carries text: a length byte at offset "at", then the characters, then one
// zero byte. "note" at offset 4 takes 4 + 2 + 4 = 10 bytes. Names mostly start at 2; string
// constants, unknown names and comments start at 4. The length has a single byte, so the text may
// have at most 255 characters.
Bytes TextToken(uint8_t kind, int32_t at, const std::string& text)
{
    Bytes t(static_cast<size_t>(at) + 2 + text.size(), 0);
    t[0] = kind;
    t[static_cast<size_t>(at)] = static_cast<uint8_t>(text.size());
    std::memcpy(t.data() + at + 1, text.data(), text.size());
    return t;
}

// Field number at offset 2, table number at offset 4. Field 0 stands for the table itself, and
// table 0 makes a bare field that names no table.
Bytes Field(int16_t field, int16_t table)
{
    Bytes t(8, 0);
    t[0] = TokField;
    std::memcpy(t.data() + 2, &field, 2);
    std::memcpy(t.data() + 4, &table, 2);
    return t;
}

// Puts the tokens into a new code block in the order given; the caller owns the block. AppendToken
// gets only a pointer, so each token's bytes must be complete.
OwnedHandle Block(const std::vector<Bytes>& tokens)
{
    OwnedHandle code(NewCodeBlock());
    for (const Bytes& t : tokens)
        AppendToken(code.Get(), t.data());
    return code;
}

std::string TokenText(const Bytes& token, Handle definition = nullptr, int32_t* cls = nullptr)
{
    // Room for a Pascal string of full size: the length byte and 255 characters.
    unsigned char text[256];
    const int32_t c = TokenToText(definition, token.data(), text);
    if (cls != nullptr)
        *cls = c;
    return PascalText(text);
}

// Takes the length from the string, so that control units such as the style codes are compared
// too.
std::u16string Units(const SharedUniString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.Chars()), static_cast<size_t>(s.Length()));
}

class DetokenizerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fStructure.Opened()) << KQ_PROGRAM_RESOURCE_FILE; }

    LanguageTestStructure fStructure;
};

TEST_F(DetokenizerTest, EachTokenPrintsWithItsClass)
{
    struct Case {
        const char* what;
        Bytes token;
        const char* text;
        int32_t cls;
    };
    // Longs print in hexadecimal with four digits when they fit, as 31 does, and with eight
    // otherwise, as 65536 and -1 do. The byte 0xCA is the no-break space in Mac Roman; it pads
    // some operators, such as >> and &, but not +/-. Numbers without a name, such as operator 25
    // or command 0, print as nothing yet keep their class, while a missing field or table gets a
    // class of its own.
    const Case cases[] = {
        {"long 31", Long(31), "0x001F", kClassPunctuation},
        {"long 65536", Long(65536), "0x00010000", kClassPunctuation},
        {"long -1", Long(-1), "0xFFFFFFFF", kClassPunctuation},
        {"string with escapes", TextToken(TokConstant, 4, "a\tb\"c\\d\x01"), "\"a\\tb\\\"c\\\\d\\x01\"",
            kClassPunctuation},
        {"operator 20", Operator(20), "\xCA>>\xCA", kClassPunctuation},
        {"operator 8", Operator(8), "\xCA&\xCA", kClassPunctuation},
        {"operator 13", Operator(13), "+/-", kClassPunctuation},
        {"operator 25", Operator(25), "", kClassPunctuation},
        {"command 16", WithWord(TokCommand, 16), "Text length", kClassCommand},
        {"command 0", WithWord(TokCommand, 0), "", kClassCommand},
        {"parameter 3", WithWord(TokParameter, 3), "$3", kClassParameter},
        {"parameter by index", WithWord(TokParameter, -1), "$", kClassParameter},
        {"local", TextToken(TokLocalVar, 2, "i"), "$i", kClassLocalVariable},
        {"interprocess", TextToken(TokInterprocessVar, 2, "all"), "::all", kClassInterprocessVariable},
        {"unknown", TextToken(TokUnknownName, 4, "[No]thing"), "[No]thing", kClassUnknownName},
        {"method", TextToken(TokMethodCall, 2, "Compute total"), "Compute total", kClassMethod},
        {"field", Field(2, 1), "[Customers]Age", kClassField},
        {"table", Field(0, 2), "[Invoices]", kClassField},
        {"missing field", Field(9, 1), "", kClassMissingField},
        {"missing table", Field(1, 7), "", kClassMissingField},
        {"keyword", Bytes{TokCaseOf, 0}, "Case of", kClassKeyword},
        {"keyword", Bytes{TokCaseBranch, 0}, "When", kClassKeyword},
        {"keyword", Bytes{TokUntil, 0}, "Until", kClassKeyword},
        {"comment", TextToken(TokComment, 4, "note"), "\xCA\xCA`note", kClassComment},
        {"char index", Bytes{TokOpenCharIndex, 0}, "[[", kClassPunctuation},
        {"pointer", Bytes{TokDereference, 0}, "->", kClassPunctuation},
        {"name of", Bytes{TokNameOf, 0}, "&&", kClassPunctuation},
    };
    for (const Case& c : cases) {
        int32_t cls = -1;
        EXPECT_EQ(TokenText(c.token, nullptr, &cls), c.text) << c.what;
        EXPECT_EQ(cls, c.cls) << c.what;
        // The class can also be asked for without printing, and both ways must agree, for missing
        // fields as well.
        EXPECT_EQ(TokenDisplayClass(c.token.data()), c.cls) << c.what;
    }
}

TEST_F(DetokenizerTest, PackedReferencesPrintTheirNamesOrTheirNumbers)
{
    unsigned char name[8];
    MakePackedReference(name, 100, 3);
    // MakePackedReference leaves a Pascal string. Its length byte is dropped here because
    // TextToken writes one itself, and the length is passed on explicitly since the packed bytes
    // may include zeros.
    Bytes constant = TextToken(TokConstantRef, 2, std::string(reinterpret_cast<char*>(name + 1), name[0]));
    EXPECT_EQ(TokenText(constant), "Is text");
    // No constant has these numbers, so the reference prints as the numbers themselves. Constants
    // get a k in front, plug-in commands below do not.
    MakePackedReference(name, 4242, 1);
    constant = TextToken(TokConstantRef, 2, std::string(reinterpret_cast<char*>(name + 1), name[0]));
    EXPECT_EQ(TokenText(constant), "''k4242;1''");
    MakePackedReference(name, 12000, 3);
    Bytes plugin = TextToken(TokPluginCommand, 2, std::string(reinterpret_cast<char*>(name + 1), name[0]));
    EXPECT_EQ(TokenText(plugin), "Draw chart");
    MakePackedReference(name, 7, 2);
    plugin = TextToken(TokPluginCommand, 2, std::string(reinterpret_cast<char*>(name + 1), name[0]));
    EXPECT_EQ(TokenText(plugin), "''7;2''");
}

TEST_F(DetokenizerTest, ADoubleByteScriptPrintsOperatorsWithoutPadding)
{
    DoubleByteScriptFlag = 1;
    ForgetLanguageGlobals();
    EXPECT_EQ(TokenText(Operator(20)), ">>");
    // The flag is global, so it goes back to 0 for the tests that follow. The checks before this
    // are not fatal, so this point is reached even when one fails.
    DoubleByteScriptFlag = 0;
    ForgetLanguageGlobals();
    EXPECT_EQ(TokenText(Operator(20)), "\xCA>>\xCA");
}

TEST_F(DetokenizerTest, TheEditorTextCarriesStyleCodesAndOneCommentLead)
{
    OwnedHandle code = Block({TextToken(TokProcessVar, 2, "a"), Bytes{TokAssign, 0}, WithWord(TokCommand, 214),
        TextToken(TokComment, 4, "x"), TextToken(TokComment, 4, "y")});
    CTokens2Text printer(code.Get(), nullptr);
    SharedUniString text;
    printer.GetText(&text);
    // Each token is led by three units: 1, its class, 1. Here the classes are 4 for the variable,
    // 1 for punctuation, 6 for the command and 10 for comments. Only the first of two adjoining
    // comments gets the two no-break spaces and the grave accent. The literal is split before "a"
    // because a hexadecimal escape would otherwise swallow that letter as a digit.
    const std::u16string expected = std::u16string(u"\x0001\x0004\x0001" u"a") + u"\x0001\x0001\x0001:="
        + u"\x0001\x0006\x0001True" + u"\x0001\x000A\x0001\x00A0\x00A0`x" + u"\x0001\x000A\x0001y";
    EXPECT_EQ(Units(text), expected);
    EXPECT_EQ(Units(text.StripInlineCodes()), u"a:=True\x00A0\x00A0`xy");

    // Printing again gives the same text; a new block starts afresh.
    SharedUniString again;
    printer.GetText(&again);
    EXPECT_EQ(Units(again), expected);
    OwnedHandle other = Block({Bytes{TokIf, 0}});
    printer.SetCode(other.Get());
    printer.GetText(&again);
    EXPECT_EQ(Units(again.StripInlineCodes()), u"If");
    // Block state follows the code printed last: after the lone If, the following lines move in by
    // one.
    EXPECT_TRUE(printer.OpensBlock());
    EXPECT_EQ(printer.IndentDelta(0), 1);

    SharedUniString one;
    const Bytes op = Operator(0);
    // A single token printed on its own carries its style code as well.
    printer.TokenText(&one, op.data());
    EXPECT_EQ(Units(one), u"\x0001\x0001\x0001+");

    OwnedHandle empty(NewCodeBlock());
    CTokens2Text blank(empty.Get(), nullptr);
    // The string still holds the "+" from above, so an empty block has to clear it.
    blank.GetText(&one);
    EXPECT_TRUE(one.IsEmpty());
}

TEST_F(DetokenizerTest, KeywordsSetTheIndentation)
{
    struct Case {
        uint8_t kind;
        int32_t before;
        int32_t after;
        bool opens;
    };
    // "before" moves the keyword's own line, "after" the lines that follow. Starting at level 0,
    // Case of raises the level to 2, a When prints at 1 and puts its body back at 2, and End case
    // takes off 2 and prints at 0 again.
    const Case cases[] = {
        {TokIf, 0, 1, true}, {TokElse, -1, 1, true}, {TokEndIf, -1, 0, false}, {TokWhile, 0, 1, true},
        {TokEndWhile, -1, 0, false}, {TokCaseOf, 0, 2, true}, {TokCaseBranch, -1, 1, true},
        {TokEndCase, -2, 0, false}, {TokFor, 0, 1, true}, {TokEndFor, -1, 0, false}, {TokRepeat, 0, 1, true},
        {TokUntil, -1, 0, false}, {TokProcessVar, 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeywordIndentDelta(1, c.kind), c.before) << int(c.kind);
        EXPECT_EQ(KeywordIndentDelta(0, c.kind), c.after) << int(c.kind);
        EXPECT_EQ(KeywordOpensBlock(c.kind), c.opens) << int(c.kind);
    }
}

TEST_F(DetokenizerTest, TextOffsetsFindTheirTokens)
{
    // "a:=b+1": a (0), := (1-2), b (3), + (4), 1 (5).
    OwnedHandle code(NewCodeBlock());
    OwnedHandle text(TbNewHandle(6));
    std::memcpy(*text.Get(), "a:=b+1", 6);
    TokenizeText(nullptr, code.Get(), text.Get(), 6, 0);
    struct Case {
        int16_t offset;
        int16_t index;
        uint8_t kind;
    };
    // Token numbers start at 1. Offset 2 is the second character of ":=" and still finds token 2;
    // the end of the text and anything beyond it, 6 or 100, give the end token.
    const Case cases[] = {{0, 1, TokProcessVar}, {1, 2, TokAssign}, {2, 2, TokAssign}, {3, 3, TokProcessVar},
        {5, 5, TokConstant}, {6, 6, TokEnd}, {100, 6, TokEnd}};
    for (const Case& c : cases) {
        uint8_t token[kTokenBufferSize];
        EXPECT_EQ(FindTokenAtTextOffset(nullptr, code.Get(), c.offset, token), c.index) << c.offset;
        EXPECT_EQ(token[0], c.kind) << c.offset;
    }

    int16_t start = 0;
    int16_t length = 0;
    // The 6 is neither a text offset nor a token number, as "b" is the third token and starts at
    // offset 3. The span that comes back is counted in characters of the printed text.
    OwnedHandle printed(CodeToTextWithTokenSpan(nullptr, code.Get(), 6, &start, &length));   // the token "b"
    // Fatal, because the next line dereferences the handle.
    ASSERT_TRUE(printed);
    EXPECT_EQ(std::string(*printed.Get(), 6), "a:=b+1");
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 1);
    OwnedHandle none(CodeToTextWithTokenSpan(nullptr, code.Get(), 200, &start, &length));
    // No token is found at 200, so both values are overwritten with -1 and do not keep the 3 and 1
    // from before.
    EXPECT_EQ(start, -1);
    EXPECT_EQ(length, -1);

    // Starts with one byte on purpose: the call has to resize the handle to the six bytes of the
    // text, and the check reads exactly as many bytes as the handle then has.
    OwnedHandle target(TbNewHandle(1));
    ASSERT_TRUE(CodeToTextHandle(target.Get(), nullptr, code.Get()));
    EXPECT_EQ(std::string(*target.Get(), static_cast<size_t>(TbGetHandleSize(target.Get()))), "a:=b+1");
}

TEST_F(DetokenizerTest, BareFieldsPrintTheNameOfTheGivenTable)
{
    // With a table's definition given, a bare field prints just its name, without the bracketed
    // table in front. Without a definition there is nothing to look the number up in, and the text
    // is empty.
    EXPECT_EQ(TokenText(Field(1, 0), LanguageTestStructure::Customers()), "Name");
    EXPECT_EQ(TokenText(Field(1, 0)), "");
    EXPECT_EQ(TokenText(Field(0, 0)), "");
}

} // namespace

} // namespace DetokenizerTest_local

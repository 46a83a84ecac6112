/*
 * Checks how method text becomes tokens and how tokens become text again, both for the tokenizer
 * and for the line parser the editors use. Helpers build a code block from a string, walk it token
 * by token and write each token as a short word, so that a whole line can be compared with one
 * readable string. Other tests print the block and read the result again, fill a block until it
 * overflows, or feed it random bytes. Names of tables, fields, methods and plug-ins come from the
 * structure that the fixture opens, so it must be open before anything is tokenized.
 */
#include "language/runtime/Tokenizer.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/Detokenizer.h"
#include "language/runtime/EditorParser.h"
#include "language/runtime/tests/LanguageTestStructure.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/StringLists.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace TokenizerTest_local {

namespace {

// Copies the two bytes instead of casting the pointer, so the address needs no alignment. The
// bytes are taken in the machine's own order.
int16_t WordAt(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

OwnedHandle TextHandle(const std::string& text)
{
    OwnedHandle h(TbNewHandle(static_cast<int32_t>(text.size())));
    if (!text.empty())
        std::memcpy(*h.Get(), text.data(), text.size());
    return h;
}

// Tokenizes a string into a new block owned by the caller. The length is passed as a 16-bit
// number, so the text may have at most 32,767 bytes. The definition is the table in which bare
// field names are looked up, and null means there is none.
OwnedHandle Tokenize(const std::string& text, Handle definition = nullptr, uint8_t keepTable0 = 0)
{
    OwnedHandle code(NewCodeBlock());
    OwnedHandle source = TextHandle(text);
    TokenizeText(definition, code.Get(), source.Get(), static_cast<int16_t>(text.size()), keepTable0);
    return code;
}

// A name may be a packed pair of numbers instead of letters, so that form is tried first. "Draw
// chart" is stored as such a pair and prints as "#12000.3", while "Plain tool" prints as its
// letters.
std::string Name(const uint8_t* pascal)
{
    int16_t a = 0;
    int16_t b = 0;
    if (ReadPackedReference(pascal, &a, &b))
        return "#" + std::to_string(a) + "." + std::to_string(b);
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// One token as a short readable word.
std::string Describe(const uint8_t* t)
{
    char number[64];
    switch (t[0]) {
    case TokOperator: return "op" + std::to_string(t[2]);
    case TokCommand: return "cmd" + std::to_string(WordAt(t + 2));
    case TokConstant:
        // Byte 2 tells the sort of constant and the value starts at byte 4. A string is written
        // without escapes, so quotes inside it appear as they are.
        switch (t[2]) {
        case kConstantString: return "\"" + Name(t + 4) + "\"";
        case kConstantReal: {
            double v;
            std::memcpy(&v, t + 4, sizeof v);
            std::snprintf(number, sizeof number, "real%g", v);
            return number;
        }
        case kConstantDate:
            // Three words in the order they are stored. For the literal "05/03/2024" this prints
            // "3/5/2024", so the first word is the literal's second number.
            return "date" + std::to_string(WordAt(t + 4)) + "/" + std::to_string(WordAt(t + 6)) + "/"
                + std::to_string(WordAt(t + 8));
        case kConstantLongint: {
            int32_t v;
            std::memcpy(&v, t + 4, sizeof v);
            return "long" + std::to_string(v);
        }
        case kConstantTime: {
            int32_t v;
            std::memcpy(&v, t + 4, sizeof v);
            // Times are counted in seconds: 12:30:15 is 43200 + 1800 + 15 = 45015.
            return "time" + std::to_string(v);
        }
        default: return "constant?";
        }
    case TokField: {
        // The field number comes first and the table number second: "[Customers]Age" is field 2 of
        // table 1 and prints as "field2.1".
        std::string s = "field" + std::to_string(WordAt(t + 2)) + "." + std::to_string(WordAt(t + 4));
        // The number of steps into subtables is at byte 6, and the steps follow from byte 8, two
        // bytes each. "[Customers]Orders'Notes'Line" has the two steps 3 and 1 and prints as
        // "field3.1:3,1".
        const int16_t n = WordAt(t + 6);
        for (int16_t i = 0; i < n; ++i)
            s += (i == 0 ? ":" : ",") + std::to_string(WordAt(t + 8 + 2 * i));
        return s;
    }
    case TokOpenParen: return "(";
    case TokCloseParen: return ")";
    case TokSemicolon: return ";";
    case TokAssign: return ":=";
    case TokProcessVar: return "var:" + Name(t + 2);
    case TokMethodCall: return "method:" + Name(t + 2);
    case TokNameOf: return "nameof";
    case TokParameter: return "param" + std::to_string(WordAt(t + 2));
    case TokPluginCommand: return "plugin:" + Name(t + 2);
    // Comments and unknown names keep their text at byte 4, two bytes later than the other names.
    case TokComment: return "comment:" + Name(t + 4);
    case TokOpenBrace: return "{";
    case TokCloseBrace: return "}";
    case TokLocalVar: return "local:" + Name(t + 2);
    case TokUnknownName: return "unknown:" + Name(t + 4);
    case TokDereference: return "->";
    case TokOpenCharIndex: return "[[";
    case TokCloseCharIndex: return "]]";
    case TokInterprocessVar: return "ipv:" + Name(t + 2);
    case TokConstantRef: return "const:" + Name(t + 2);
    // Kinds without a case of their own, among them the control keywords, show their number, so an
    // unexpected token is still visible in a failed comparison.
    default: return "kw" + std::to_string(t[0]);
    }
}

// CopyNextToken moves the position on by itself, and the walk stops at the end token, which isn't
// printed. An empty block therefore gives an empty string.
std::string DescribeAll(Handle code)
{
    std::string out;
    int16_t position = 0;
    for (;;) {
        TokenBuffer token;
        CopyNextToken(code, &token, &position);
        if (token.bytes[0] == TokEnd)
            break;
        if (!out.empty())
            out += " ";
        out += Describe(token.bytes);
    }
    return out;
}

// Prints the whole block as text. If no handle comes back, a text that matches none of the
// expected ones is returned, so the comparison fails instead of a null handle being read.
std::string Print(Handle code, Handle definition = nullptr)
{
    OwnedHandle text(CodeToTextWithTokenSpan(definition, code, -1, nullptr, nullptr));
    if (!text)
        return "<no memory>";
    return std::string(*text.Get(), static_cast<size_t>(TbGetHandleSize(text.Get())));
}

// Takes the bytes after the header, as many as the used length says. Header fields and spare room
// are left out, so two blocks are equal when their tokens are.
std::vector<uint8_t> TokenBytes(Handle code)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*code);
    return std::vector<uint8_t>(bytes + kCodeHeaderSize, bytes + kCodeHeaderSize + WordAt(bytes + kCodeUsedLengthOffset));
}

class TokenizerTest : public ::testing::Test {
protected:
    // The fatal check stops the test when the structure can't be opened, since names could not be
    // resolved without it.
    void SetUp() override { ASSERT_TRUE(fStructure.Opened()) << KQ_PROGRAM_RESOURCE_FILE; }

    LanguageTestStructure fStructure;
};

// Each text starts from a new block with no table definition, so a bare word that names nothing
// else becomes a process variable.
TEST_F(TokenizerTest, EachKindOfTextGivesItsTokens)
{
    // The cases keep pointers into these two strings, so both must live until the loop is done. A
    // word of 31 characters is still a variable, and one of 40 is an unknown name.
    const std::string word40(40, 'w');
    const std::string word31(31, 'v');
    struct Case {
        const char* text;
        std::string tokens;
    };
    // Decimal numbers are reals even without a point, and hexadecimal ones are long integers. A
    // string left open is closed at the end, and backslash sequences are resolved, so "\t" in a
    // path turns into a tab. A comma leaves no token. Methods are found whatever the case and
    // stored in the structure's spelling. The longest operator wins, but "<<>" gives three single
    // ones although "<<" alone is op21.
    const Case cases[] = {
        // names, assignment and literals
        {"a:=b+1", "var:a := var:b op0 real1"},
        {"x:=0x1F", "var:x := long31"},
        {"x:=.5", "var:x := real0.5"},
        {"s:=\"open", "var:s := \"open\""},
        {"s:=\"a\\tb\\\"c\\\\\"", "var:s := \"a\tb\"c\\\""},
        {"s:=\"C:\\temp\\new\"", "var:s := \"C:\temp\new\""},
        {"t:=@12:30:15@", "var:t := time45015"},
        {"d:=!05/03/2024!", "var:d := date3/5/2024"},
        {"d:=!nonsense!", "var:d := date0/0/0"},
        {"a:=1`it's \"quoted\"", "var:a := real1 comment:it's \"quoted\""},
        {"(a),(b)", "( var:a ) ( var:b )"},
        {"Nowhere thing:=1", "var:Nowhere thing := real1"},
        {word31.c_str(), "var:" + word31},
        {word40.c_str(), "unknown:" + word40},
        // parameters and variables
        {"$1", "param1"},
        {"${2}", "param-1 { real2 }"},
        {"$count", "local:count"},
        {"$0", "param0"},
        {"$", "param0"},
        {"$99999", "unknown:$99999"},   // no parameter number that large
        {"$32767", "param32767"},
        {"::shared:=1", "ipv:shared := real1"},
        {"&&(\"v\"+\"1\"):=2", "nameof ( \"v\" op0 \"1\" ) := real2"},
        {"x:=->y", "var:x := -> var:y"},
        {"s[[2]]:=\"z\"", "var:s [[ real2 ]] := \"z\""},
        // fields and tables
        {"[Customers]Age", "field2.1"},
        {"[Customers]", "field0.1"},
        {"[Nowhere]", "unknown:[Nowhere]"},
        {"[Customers]Nothing", "unknown:[Customers]Nothing"},
        {"[Customers]Orders'Item", "field3.1:1"},
        {"[Customers]Orders'Notes'Line", "field3.1:3,1"},
        {"[Customers]Orders'Missing", "unknown:[Customers]Orders'Missing"},
        {"[Customers]Name'Item", "unknown:[Customers]Name'Item"},
        // commands, keywords, methods, plug-ins, constants
        {"Text length(\"abc\")", "cmd16 ( \"abc\" )"},
        {"$0:=Substring($1;2;1)", "param0 := cmd12 ( param1 ; real2 ; real1 )"},
        {"If(a=1)", "kw16 ( var:a op6 real1 )"},
        {"Else", "kw17"},
        {"End if", "kw18"},
        {"While(True)", "kw14 ( cmd214 )"},
        {"End while", "kw15"},
        {"Case of", "kw19"},
        {"When(x=2)", "kw20 ( var:x op6 real2 )"},
        {"End case", "kw21"},
        {"For($i;1;10)", "kw29 ( local:i ; real1 ; real10 )"},
        {"End for", "kw30"},
        {"Repeat", "kw31"},
        {"Until(::done)", "kw32 ( ipv:done )"},
        {"Compute total(1)", "method:Compute total ( real1 )"},
        {"compute total", "method:Compute total"},
        {"Draw chart", "plugin:#12000.3"},
        {"Plain tool", "plugin:Plain tool"},
        {"x:=Is text", "var:x := const:#100.3"},
        {"''k100;3''", "const:#100.3"},
        {"''12000;3''", "plugin:#12000.3"},
        // operators, longest match first
        {"a+b-c/d*e", "var:a op0 var:b op1 var:c op2 var:d op3 var:e"},
        {"a<b>c=d#e", "var:a op4 var:b op5 var:c op6 var:d op7 var:e"},
        {"a&b|c^d", "var:a op8 var:b op9 var:c op10 var:d"},
        {"a<=b>=c", "var:a op11 var:b op12 var:c"},
        {"a+/-b", "var:a op13 var:b"},
        {"a*+b*/c", "var:a op14 var:b op15 var:c"},
        {"a\\b%c", "var:a op16 var:b op17 var:c"},
        {"a^|b~c", "var:a op18 var:b op19 var:c"},
        {"a>>b//c", "var:a op20 var:b op20 var:c"},
        {"a<<b\\\\c", "var:a op21 var:b op21 var:c"},
        {"a?+b?-c??d?e", "var:a op22 var:b op23 var:c op24 var:d op24 var:e"},
        {"a@+b@-c@@d", "var:a op22 var:b op23 var:c op24 var:d"},
        {"<<>", "op4 op4 op5"},
    };
    for (const Case& c : cases) {
        OwnedHandle code = Tokenize(c.text);
        EXPECT_EQ(DescribeAll(code.Get()), c.tokens) << c.text;
    }
}

TEST_F(TokenizerTest, BareFieldsResolveAgainstTheTableDefinition)
{
    struct Case {
        const char* text;
        uint8_t keepTable0;
        const char* tokens;
    };
    // With keepTable0 set, a field found through the definition keeps table number 0. Otherwise
    // the default table's number is filled in. The field number and the subtable step are the same
    // both ways.
    const Case cases[] = {
        {"Name", 1, "field1.0"},
        {"Name", 0, "field1.2"},   // the process's default table
        {"Orders'Qty", 1, "field3.0:2"},
        {"Orders'Qty", 0, "field3.2:2"},
    };
    for (const Case& c : cases) {
        OwnedHandle code = Tokenize(c.text, LanguageTestStructure::Customers(), c.keepTable0);
        EXPECT_EQ(DescribeAll(code.Get()), c.tokens) << c.text << " keep " << int(c.keepTable0);
    }
    // Without a definition the same word has no table to be looked up in and is a variable.
    OwnedHandle without = Tokenize("Name");
    EXPECT_EQ(DescribeAll(without.Get()), "var:Name");

    // The usual entry makes the definition's table the default one.
    OwnedHandle forTable = TokenizeTextForTable(LanguageTestStructure::Customers(), "Name:=Age", 9);
    // Both words are bare field names, and both get table 1 from the definition, not the table 2
    // seen above.
    EXPECT_EQ(DescribeAll(forTable.Get()), "field1.1 := field2.1");
    OwnedHandle noTable = TokenizeTextForTable(nullptr, "a", 1);
    EXPECT_EQ(DescribeAll(noTable.Get()), "var:a");
}

TEST_F(TokenizerTest, AFieldNameGivesItsFieldTokenAndAnythingElseAnEmptyOne)
{
    struct Case {
        const char* name;
        int16_t field;
        int16_t table;
    };
    // Bytes 2 and 4 hold the field and table numbers, and both are 0 when the name isn't a field.
    // "total" is spelled like a field of Invoices, but without its table it doesn't count as one.
    const Case cases[] = {
        {"[Customers]Age", 2, 1},
        {"[Invoices]Total", 1, 2},
        {"total", 0, 0},       // a variable
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        unsigned char name[64];
        name[0] = uint8_t(std::strlen(c.name));
        std::memcpy(name + 1, c.name, name[0]);
        TokenBuffer token;
        TokenizeFieldName(name, &token);
        int16_t field;
        int16_t table;
        std::memcpy(&field, token.bytes + 2, sizeof field);
        std::memcpy(&table, token.bytes + 4, sizeof table);
        EXPECT_EQ(field, c.field) << c.name;
        EXPECT_EQ(table, c.table) << c.name;
    }
}

TEST_F(TokenizerTest, TheBlockKeepsItsHeaderAndIsSizedToItsTokens)
{
    OwnedHandle code(NewCodeBlock());
    // A mark in the first word of the header shows whether tokenizing writes over it. It has to be
    // set before the call and read after it.
    int16_t mark = -3;
    std::memcpy(*code.Get(), &mark, sizeof mark);
    OwnedHandle text = TextHandle("a:=1");
    TokenizeText(nullptr, code.Get(), text.Get(), 4, 0);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*code.Get());
    EXPECT_EQ(WordAt(bytes), -3);
    // The block is cut to its tokens: 20 bytes beyond the used length, which is also the whole
    // size of a block made from an empty text.
    EXPECT_EQ(TbGetHandleSize(code.Get()), WordAt(bytes + kCodeUsedLengthOffset) + 20);
    EXPECT_EQ(LastToolboxError, 0);

    OwnedHandle empty = Tokenize("");
    EXPECT_EQ(DescribeAll(empty.Get()), "");
    EXPECT_EQ(TbGetHandleSize(empty.Get()), 20);
}

// Method text printed from its tokens and read again gives the same tokens
// and the same text: the canonical form.
TEST_F(TokenizerTest, CanonicalTextSurvivesTheRoundTrip)
{
    // These texts are already in the form the printer writes: hexadecimal numbers have four or
    // eight digits, and the word-like operators stand between CA bytes. Some literals are split
    // because b, c, d and e would otherwise be read as hexadecimal digits of the escape before
    // them.
    const char* corpus[] = {
        "a:=b+1",
        "If(a=1)",
        "Else",
        "End if",
        "While(i<10)",
        "End while",
        "Case of",
        "When(x=2)",
        "End case",
        "For($i;1;10)",
        "End for",
        "Repeat",
        "Until(::done)",
        "$0:=Text length($1)+Substring(\"abc\";2;1)",
        "[Customers]Name:=\"Smith\"",
        "[Customers]Orders'Notes'Line:=\"x\"",
        "[Invoices]",
        "Compute total(1.5;-2)",
        "x:=0x001F",
        "y:=0x00010000",
        "x:=a\xCA&\xCA" "b\xCA|\xCA" "c",
        "x:=a\xCA^|\xCA" "b\xCA~\xCA" "c\xCA>>\xCA" "d\xCA<<\xCA" "e",
        "x:=a\xCA?+\xCA" "b\xCA?-\xCA" "c\xCA??\xCA" "d",
        "x:=a+b-c*d/e^f<g>h=i+/-j#k<=l>=m*+n*/o\\p%q",
        "x:=&&(\"v\"+\"1\")",
        "s[[2]]:=\"z\"",
        "x:=a+/-b",
        "p:=->a",
        "x:=p->",
        "a{2}:=$n",
        "${1}:=3",
        "t:=@12:30:15@",
        "d:=!05/03/24!",
        "d:=!05/03/1850!",
        "x:=''k100;99''",
        "''7;2''(1)",
        "Draw chart(1)",
        "x:=Is text",
        "a:=1\xCA\xCA`note",
        "x:=\"tab\\there \\\"quoted\\\" back\\\\slash\\x01\"",
        "Nowhere thing:=True",
        "Show alert(\"Done\";\"OK\")",
    };
    for (const char* text : corpus) {
        OwnedHandle code = Tokenize(text);
        const std::string printed = Print(code.Get());
        // Printing must give back the very text that was read; on failure the tokens are shown
        // beside it.
        EXPECT_EQ(printed, text) << DescribeAll(code.Get());
        OwnedHandle again = Tokenize(printed);
        // The second reading is compared by bytes, which also catches a difference in the tokens
        // that prints the same.
        EXPECT_EQ(TokenBytes(again.Get()), TokenBytes(code.Get())) << text;
    }
}

TEST_F(TokenizerTest, LooseTextComesBackCanonical)
{
    struct Case {
        const char* text;
        const char* canonical;
    };
    // Spaces around operators and at the end are dropped, and hexadecimal digits become capitals
    // filled up to four. The single-byte signs for operators, brackets and the interprocess prefix
    // come back in their spelling with plain characters, so a second reading doesn't depend on
    // them.
    const Case cases[] = {
        {"a := b + 1", "a:=b+1"},
        {"x := 0x1f", "x:=0x001F"},
        {"If (a = 1)   ", "If(a=1)"},
        {"x:=a?+b", "x:=a\xCA?+\xCA" "b"},
        {"x:=a\xA0\xA0" "b", "x:=a\xCA??\xCA" "b"},
        {"x:=\xA4(\"v\")", "x:=&&(\"v\")"},
        {"\xD7shared:=s\xB2" "1\xB3", "::shared:=s[[1]]"},
        {"x:=a\xB1" "b", "x:=a+/-b"},
        {"x:=\xC8" "a", "x:=->a"},
        {"a:=1 `note", "a:=1\xCA\xCA`note"},
    };
    for (const Case& c : cases) {
        OwnedHandle code = Tokenize(c.text);
        EXPECT_EQ(Print(code.Get()), c.canonical) << c.text;
    }
}

TEST_F(TokenizerTest, AFullBlockStopsWithTheOffsetOfTheTokenThatDidNotFit)
{
    // Each piece is an 80-character string (86 token bytes) and a plus
    // (4 bytes) from 83 characters of text.
    const std::string piece = "\"" + std::string(80, 's') + "\"+";
    std::string text;
    // The length is passed in 16 bits, so the text stops below that limit: 394 pieces make 32,702
    // characters, and one more would give 32,785.
    while (text.size() + piece.size() <= 32767)
        text += piece;
    OwnedHandle code(NewCodeBlock());
    OwnedHandle source = TextHandle(text);
    int16_t offset = 0;
    const int16_t err = CheckTokenizedText(nullptr, code.Get(), source.Get(), static_cast<int16_t>(text.size()), 0,
        &offset);
    EXPECT_EQ(err, kTokenizeErrTooLong);
    // The number of whole pieces, at 90 bytes each, that the block can hold. When fewer than 86
    // bytes are left, the next string doesn't fit, and its first character is at 83 times this
    // number.
    const int32_t keptPieces = kMaxCodeBytes / 90;
    EXPECT_EQ(offset, keptPieces * 83 + (kMaxCodeBytes - keptPieces * 90 >= 86 ? 81 : 0));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*code.Get());
    // The token that doesn't fit is left out as a whole, so the block stays within its limit and
    // still passes the checker.
    EXPECT_LE(WordAt(bytes + kCodeUsedLengthOffset), kMaxCodeBytes);
    EXPECT_EQ(CheckCodeBlock(nullptr, code.Get()), 0);

    // TokenizeText leaves the same block and the cause in LastToolboxError.
    OwnedHandle plain(NewCodeBlock());
    TokenizeText(nullptr, plain.Get(), source.Get(), static_cast<int16_t>(text.size()), 0);
    EXPECT_EQ(LastToolboxError, kCodeBlockFullErr);
    // Both entries have to stop at the same token; they differ only in how they report it.
    EXPECT_EQ(TokenBytes(plain.Get()), TokenBytes(code.Get()));
}

TEST_F(TokenizerTest, BadArgumentsAreRefusedWithoutACrash)
{
    OwnedHandle source = TextHandle("a:=1");
    int16_t offset = 0;
    // Without a block there is nowhere to put tokens, so the call is refused before the text
    // matters.
    EXPECT_EQ(CheckTokenizedText(nullptr, nullptr, source.Get(), 4, 0, &offset), kTokenizeErrBadArgument);

    // A length beyond the text's bytes: what is there is read, and the
    // offset names the first missing character.
    OwnedHandle code(NewCodeBlock());
    EXPECT_EQ(CheckTokenizedText(nullptr, code.Get(), source.Get(), 40, 0, &offset), kTokenizeErrBadArgument);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(DescribeAll(code.Get()), "var:a := real1");

    // A missing text with a length of 10 is an error too, and the block must be left without
    // tokens, not half filled.
    OwnedHandle none(NewCodeBlock());
    EXPECT_EQ(CheckTokenizedText(nullptr, none.Get(), nullptr, 10, 0, &offset), kTokenizeErrBadArgument);
    EXPECT_EQ(DescribeAll(none.Get()), "");
}

TEST_F(TokenizerTest, AnyBytesGiveACheckedBlock)
{
    std::mt19937 random(20261214);   // fixed, so that a failure can be replayed
    // The generator's numbers are the same everywhere, but how a distribution maps them is left to
    // the library, so a failing round can be repeated only with the same one.
    std::uniform_int_distribution<int> length(0, 200);
    std::uniform_int_distribution<int> byte(0, 255);
    // The texts have 0 to 200 bytes of any value, zero bytes included. Odd and even rounds switch
    // keepTable0, so both ways of storing the table number are covered.
    for (int round = 0; round < 3000; ++round) {
        std::string text(static_cast<size_t>(length(random)), '\0');
        for (char& c : text)
            c = static_cast<char>(byte(random));
        OwnedHandle code = Tokenize(text, LanguageTestStructure::Customers(), static_cast<uint8_t>(round & 1));
        // Stops at the first bad round and names it, since printing a block that failed the check
        // would tell nothing more.
        ASSERT_EQ(CheckCodeBlock(LanguageTestStructure::Customers(), code.Get()), 0) << "round " << round;
        (void)Print(code.Get(), LanguageTestStructure::Customers());   // must not fail either
    }
}

TEST_F(TokenizerTest, NamesAreFoundByTheirLists)
{
    struct Case {
        const char* name;
        int16_t command;
    };
    // Upper and lower case don't matter, and 0 means that no command has the name, the empty one
    // included.
    const Case cases[] = {
        {"Sum", 1}, {"Text length", 16}, {"True", 214}, {"Get list box current cell", 971}, {"text LENGTH", 16},
        {"No such command", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        unsigned char name[256];
        name[0] = static_cast<unsigned char>(std::strlen(c.name));
        std::memcpy(name + 1, c.name, name[0]);
        EXPECT_EQ(FindCommandByName(name), c.command) << c.name;
    }
    unsigned char keyword[] = "\x07" "End for";
    // The result is the place in the keyword list, not the token's kind. "End for" is number 10
    // there, and KeywordTokenKind turns that into the kind stored in the code.
    EXPECT_EQ(FindKeywordByName(keyword), 10);
    EXPECT_EQ(KeywordTokenKind(10), TokEndFor);
    unsigned char table[] = "\x08" "Invoices";
    EXPECT_EQ(FindTableByName(table), 2);
    unsigned char field[] = "\x03" "Qty";
    // A subfield is looked up in its own subtable's definition: "Qty" is field 2 of Orders, while
    // the search among the direct fields of table 1 below doesn't find it.
    EXPECT_EQ(FindSubfieldByName(field, LanguageTestStructure::Orders()), 2);
    EXPECT_EQ(FindFieldByName(field, 1, nullptr), 0);
}

TEST_F(TokenizerTest, APathGoesDeeperOnlyThroughSubtableFields)
{
    // Line is no subtable field: a step past it names nothing, and the
    // word stays an unknown name the code checker accepts.
    const char* text = "[Customers]Orders'Notes'Line'Line";
    OwnedHandle code = TokenizeTextForTable(nullptr, text, int16_t(std::strlen(text)));
    ASSERT_TRUE(code);
    EXPECT_EQ(CheckCodeBlock(nullptr, code.Get()), 0);
    // The first token starts right after the header, and its first byte is its kind. The whole
    // path is one unknown name, not a field followed by a remainder.
    EXPECT_EQ(uint8_t((*code.Get())[kCodeHeaderSize]), TokUnknownName);
}

TEST_F(TokenizerTest, FieldReferencesAreResolvedAndNamed)
{
    uint8_t token[kTokenBufferSize];
    // Starts from the innermost definition and finds the way up to the table: field 1 of Notes
    // becomes field 3 of table 1 with the steps 3 and 1. A field of a main table, as in the next
    // call, gets no steps.
    ResolveSubtableFieldRef(LanguageTestStructure::Notes(), 1, token);
    EXPECT_EQ(Describe(token), "field3.1:3,1");
    ResolveSubtableFieldRef(LanguageTestStructure::Invoices(), 2, token);
    EXPECT_EQ(Describe(token), "field2.2");

    Handle definition = nullptr;
    int16_t field = 0;
    // The buffer holds the Invoices field by now, so the nested reference is made again before it
    // is followed back to its definition and field number.
    ResolveSubtableFieldRef(LanguageTestStructure::Notes(), 1, token);
    ResolveRelatedFieldPath(token, &definition, &field);
    EXPECT_EQ(definition, LanguageTestStructure::Notes());
    EXPECT_EQ(field, 1);

    unsigned char text[256];
    GetFieldFullName(LanguageTestStructure::Notes(), 1, text);
    EXPECT_EQ(PascalText(text), "[Customers]Orders'Notes'Line");
    // Field number 0 stands for the table itself, so only the table's name in brackets is written.
    GetFieldFullName(LanguageTestStructure::Customers(), 0, text);
    EXPECT_EQ(PascalText(text), "[Customers]");
    // Display names are asked for here, and in this structure only the table's part of the path
    // changes.
    FieldTokenText(token, nullptr, text, /*displayNames=*/true);
    EXPECT_EQ(PascalText(text), "[All customers]Orders'Notes'Line");

    // Each call climbs one level, from Notes to Orders to Customers. A main table has no parent
    // and gives null, which ends a climb.
    EXPECT_EQ(FindParentTableDef(LanguageTestStructure::Notes()), LanguageTestStructure::Orders());
    EXPECT_EQ(FindParentTableDef(LanguageTestStructure::Orders()), LanguageTestStructure::Customers());
    EXPECT_EQ(FindParentTableDef(LanguageTestStructure::Customers()), nullptr);
}

TEST_F(TokenizerTest, PackedReferencesAreReadFromTheirText)
{
    struct Case {
        const char* text;
        bool constant;
        int16_t first;
        int16_t second;
    };
    // The "k" marks a constant only together with a second number: "k100;4" is one, but "k7" is
    // not and is read like "7". A missing second number is 0.
    const Case cases[] = {
        {"12;3", false, 12, 3}, {"k100;4", true, 100, 4}, {"7", false, 7, 0}, {"k7", false, 7, 0},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        text[0] = static_cast<unsigned char>(std::strlen(c.text));
        std::memcpy(text + 1, c.text, text[0]);
        unsigned char name[256];
        // The packed form is written to the first argument, and ReadPackedReference has to
        // recognise it there and give both numbers back.
        EXPECT_EQ(ParsePackedReference(name, text), c.constant) << c.text;
        int16_t a = 0;
        int16_t b = 0;
        ASSERT_TRUE(ReadPackedReference(name, &a, &b)) << c.text;
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
    }
}

// --- the editors' parser ---

SharedUniString Uni(const std::string& mac)
{
    SharedUniString text;
    (void)text.AssignChars(mac.data(), static_cast<int32_t>(mac.size()), 0); // the tests' texts always fit
    return text;
}

// Characters beyond ASCII become "~", so a comparison made through this helper is exact for plain
// text only.
std::string MacOf(const SharedUniString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.Length(); ++i)
        out.push_back(static_cast<char>(text.CharAt(i) < 0x80 ? text.CharAt(i) : '~'));
    return out;
}

// Refuses command 16 and the method "Compute total".
class RefusingEnabler : public ACommandEnabler {
public:
    bool IsCommandAllowed(int16_t command) const override { return command != 16; }
    bool IsMethodAllowed(const unsigned char* name) const override
    {
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]) != "Compute total";
    }
};

TEST_F(TokenizerTest, TheEditorsParserReadsLinesByItsOwnRules)
{
    // The parser puts at most 81 characters in one token. 100 letters therefore split into 81 and
    // 19, joined by a plus so that the value stays the same, and a comment of 90 splits into 81
    // and 9.
    const std::string long100(100, 'q');
    const std::string comment90(90, 'c');
    RefusingEnabler refusing;
    struct Case {
        std::string text;
        std::string tokens;
        int32_t error;
        const ACommandEnabler* enabler;
    };
    // A fault doesn't stop the reading: a character that can't be used is skipped, and a word that
    // can't be resolved is kept as an unknown name. In contrast to the tokenizer, backslash
    // sequences aren't resolved here and a nonsense date isn't turned into a date of zeros.
    // Without an enabler each command and method is accepted.
    const Case cases[] = {
        {"   \t ", "", 0, nullptr},
        {"a:=b+1", "var:a := var:b op0 real1", 0, nullptr},
        // a long literal is a sum of constants, a long comment several comments
        {"s:=\"" + long100 + "\"", "var:s := \"" + long100.substr(0, 81) + "\" op0 \"" + long100.substr(81) + "\"", 0,
            nullptr},
        {"`" + comment90, "comment:" + comment90.substr(0, 81) + " comment:" + comment90.substr(81), 0, nullptr},
        // a backslash and an x stay as written
        {"s:=\"\\x41\"", "var:s := \"\\x41\"", 0, nullptr},
        // faults
        {"?", "", 1, nullptr},
        {"a:=? b", "var:a := var:b", 1, nullptr},
        {"x[1]", "unknown:x[1]", 2, nullptr},
        {std::string(40, 'w'), "unknown:" + std::string(40, 'w'), 3, nullptr},
        // a number is all digits; anything else is a name
        {"x:=12abc", "var:x := var:12abc", 0, nullptr},
        {"x:=0x1F", "var:x := long31", 0, nullptr},
        // a date of other characters stays as written behind its delimiter
        {"d:=!nonsense!", "var:d := unknown:!nonsense", 0, nullptr},
        {"d:=!05/03/2024!", "var:d := date3/5/2024", 0, nullptr},
        // an enabler refuses commands quietly and methods with a fault, and
        // takes no plug-in command at all
        {"Text length(\"abc\")", "unknown:Text length ( \"abc\" )", 0, &refusing},
        {"Compute total(1)", "unknown:Compute total ( real1 )", 3, &refusing},
        {"Draw chart", "unknown:Draw chart", 0, &refusing},
        {"Text length(\"abc\")", "cmd16 ( \"abc\" )", 0, nullptr},
        {"Compute total(1)", "method:Compute total ( real1 )", 0, nullptr},
    };
    for (const Case& c : cases) {
        // A new parser for each case, so neither tokens nor a fault can remain from the line
        // before.
        CParser parser;
        EXPECT_EQ(parser.Parse(nullptr, Uni(c.text), 0, c.enabler), c.error) << c.text;
        EXPECT_EQ(DescribeAll(parser.Code()), c.tokens) << c.text;
    }
}

TEST_F(TokenizerTest, TheEditorsParserKeepsEachTokensPlaceInItsStyledText)
{
    CParser parser;
    // The space and the tab in this line belong to no token, so the six tokens below are all there
    // is.
    ASSERT_EQ(parser.Parse(nullptr, Uni("a :=\tText length(b)")), 0);
    ASSERT_EQ(parser.TokenCount(), 6);
    const char* texts[] = {"a", ":=", "Text length", "(", "b", ")"};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(MacOf(parser.TokenAt(i)->text), texts[i]) << i;
    // The styled text is the line with a style code before each token and
    // the tab as a space; read without its codes it is the line again.
    SharedUniString styled;
    int32_t offset = 5;   // the "T" of the command in the line
    // The offset goes in as a place in the plain line and comes out as the matching place in the
    // styled text, which lies further on because of the style codes put before the tokens.
    parser.GetText(&styled, false, &offset);
    EXPECT_EQ(MacOf(styled.StripInlineCodes()), "a := Text length(b)");
    EXPECT_EQ(offset, parser.TokenAt(2)->start);
    EXPECT_EQ(styled.CharAt(parser.TokenAt(2)->start), u'T');
    // Parsing the styled text again gives the same tokens and text.
    CParser again;
    // The editors can pass a styled line back in, so its codes must not turn into tokens or be
    // doubled when the text is made again.
    ASSERT_EQ(again.Parse(nullptr, styled), 0);
    EXPECT_EQ(DescribeAll(again.Code()), DescribeAll(parser.Code()));
    SharedUniString styledAgain;
    again.GetText(&styledAgain, false, nullptr);
    EXPECT_EQ(CompareUniCStrings(styledAgain.Chars(), styled.Chars()), 0);
    // The flag decides about a token that starts exactly at the offset: without it the token
    // before is returned, with it that token itself.
    EXPECT_EQ(parser.LastTokenBefore(parser.TokenAt(2)->start, false), 1);
    EXPECT_EQ(parser.LastTokenBefore(parser.TokenAt(2)->start, true), 2);
    EXPECT_EQ(parser.FirstTokenKind(), TokProcessVar);
    CParser empty;
    (void)empty.Parse(nullptr, Uni(""));   // an empty line has no fault
    EXPECT_EQ(empty.FirstTokenKind(), TokEnd);
}

TEST_F(TokenizerTest, TheEditorsParserChecksBracketsAndKeywords)
{
    struct Case {
        const char* text;
        int16_t item;   // of the editors' message list, 0 none
    };
    // The order of brackets counts as well as their number: "a)((" has more opening ones, but the
    // early closing one is reported. A semicolon inside a comment isn't counted, and one after
    // Else is accepted, while "End if" with two more parts is refused.
    const Case cases[] = {
        {"a:=(b+1)", 0},
        {"(a", kEditorMessageTooManyParens},
        {"a)", kEditorMessageTooFewParens},
        {"a)((", kEditorMessageTooFewParens},
        {"{a", kEditorMessageTooManyBraces},
        {"a}", kEditorMessageTooFewBraces},
        {"s[[1", kEditorMessageTooManyIndexBrackets},
        // (a word may hold spaces: the keywords stand after a semicolon)
        {"a:=1;If", kEditorMessageKeywordPlace},
        {"End if;x;y", kEditorMessageKeywordAlone},
        {"Else;", 0},
        {"Else`comments are not counted;", 0},
        {"x:=!bad!", kEditorMessageUnknownName},
    };
    for (const Case& c : cases) {
        CParser parser;
        (void)parser.Parse(nullptr, Uni(c.text));   // the check reads the tokens, not the fault
        SharedUniString message;
        // Starts at a value that can't be mistaken for the result, so the check below proves that
        // the call sets it to 0.
        uint8_t shown = 9;
        EXPECT_EQ(parser.CheckLine(&message, -1, &shown, 0), c.item != 0) << c.text;
        EXPECT_EQ(shown, 0) << c.text;
        // Stays an empty string when no message is expected, so the comparison below also demands
        // that the parser left its message empty.
        unsigned char expected[256] = {0};
        if (c.item != 0)
            GetListString(expected, kEditorMessageList, c.item);
        // The wanted text comes from the same message list the parser uses, so a change of wording
        // in the list doesn't break the test.
        EXPECT_EQ(MacOf(message), std::string(reinterpret_cast<const char*>(expected + 1), expected[0])) << c.text;
        if (c.item != 0)
            EXPECT_FALSE(message.IsEmpty()) << c.text << ": the message list lacks item " << c.item;
    }
}

TEST_F(TokenizerTest, TheEditorsParserSwapsTheSidesOfAnAssignment)
{
    CParser parser;
    ASSERT_EQ(parser.Parse(nullptr, Uni("a:=b+1`note")), 0);
    parser.SwapAssignment();
    // The two sides change places around the assignment sign, while the comment isn't part of
    // either side and stays at the end.
    EXPECT_EQ(DescribeAll(parser.Code()), "var:b op0 real1 := var:a comment:note");
    CParser plain;
    ASSERT_EQ(plain.Parse(nullptr, Uni("Text length(b)")), 0);
    plain.SwapAssignment();   // nothing to swap
    EXPECT_EQ(DescribeAll(plain.Code()), "cmd16 ( var:b )");
}

// Needs no fixture, as the check looks at the characters of the name and not at an opened
// structure.
TEST(EditorNames, AValidNameIsOneWordOfAtMost31Characters)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // A space may stand inside a name, but an operator, a bracket or a semicolon would break it
    // into several tokens. The cases with 31 and 32 letters mark the limit from both sides.
    const Case cases[] = {
        {"Name", true}, {"Two words", true}, {"a+b", false}, {"(x", false}, {"", false},
        {std::string(31, 'n'), true}, {std::string(32, 'n'), false}, {"x;y", false},
    };
    for (const Case& c : cases) {
        unsigned char name[256];
        name[0] = static_cast<unsigned char>(c.name.size());
        std::memcpy(name + 1, c.name.data(), c.name.size());
        EXPECT_EQ(IsValidNameText(name), c.valid) << c.name;
    }
}

} // namespace

} // namespace TokenizerTest_local

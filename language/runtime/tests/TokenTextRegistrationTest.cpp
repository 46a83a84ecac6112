// The structure layer's tokens-to-text services over the runtime's
// detokenizer, tokenizer and token reader, as RegisterTokenTextHooks hands
// them down; the names of value types and the form titles that name
// interprocess variables.
#include "language/runtime/TokenTextRegistration.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/Detokenizer.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"
#include "language/runtime/tests/LanguageTestStructure.h"

#include "structure/FormLoader.h"
#include "structure/TokensToText.h"

#include "framework/core/DoubleByteScript.h"
#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace TokenTextRegistrationTest_local {

namespace {

using Bytes = std::vector<uint8_t>;

// A four-byte token with its kind in byte 0 and a 16-bit value in bytes 2 and 3, in the machine's
// own byte order. Byte 1 stays 0.
Bytes WithWord(uint8_t kind, int16_t value)
{
    Bytes t(4, 0);
    t[0] = kind;
    std::memcpy(t.data() + 2, &value, sizeof value);
    return t;
}

// The shortest token, two bytes, for kinds such as brackets and keywords that carry no value.
Bytes Kind(uint8_t kind)
{
    return {kind, 0};
}

// The kind, a zero byte, then the name as a Pascal string from byte 2. One byte is added where
// needed to keep the size even: "v" takes 4 bytes as it is, while a name of two letters takes 5
// and is filled up to 6.
Bytes Name(uint8_t kind, const std::string& name)
{
    Bytes t(2 + 1 + name.size() + ((name.size() + 1) % 2), 0);
    t[0] = kind;
    t[2] = uint8_t(name.size());
    std::memcpy(t.data() + 3, name.data(), name.size());
    return t;
}

// A token whose text starts at byte 4 (comments, unknown names).
Bytes TextAt4(uint8_t kind, const std::string& text)
{
    // Four bytes of head, the count and the characters, rounded up to an even size: "x" needs
    // exactly 6 bytes, and "zz" needs 7 and gets 8.
    Bytes t(6 + (text.size() & ~size_t(1)), 0);
    t[0] = kind;
    t[4] = uint8_t(text.size());
    std::memcpy(t.data() + 5, text.data(), text.size());
    return t;
}

// Builds a code block from hand-made tokens. AppendToken is given no size, so the bytes of a token
// must be laid out the way its kind demands. The returned handle owns the block.
OwnedHandle Block(const std::vector<Bytes>& tokens)
{
    OwnedHandle code(NewCodeBlock());
    for (const Bytes& t : tokens)
        AppendToken(code.Get(), t.data());
    return code;
}

// Uses the length the call reported and not the handle's size, so that a test can compare the two
// separately.
std::string Text(Handle text, int32_t length)
{
    return std::string(*text, size_t(length));
}

// Opens the test structure for each test and hands down the hooks that the structure layer calls.
class TokenTextRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a structure, and the
        // message names the resource file that was wanted.
        ASSERT_TRUE(fStructure.Opened()) << KQ_PROGRAM_RESOURCE_FILE;
        RegisterTokenTextHooks();
    }
    // The delegate, the double-byte flag and the interprocess variables are global, so each is put
    // back here or it would change the result of later tests.
    void TearDown() override
    {
        ResetStructureLanguageDelegate();
        DoubleByteScriptFlag = 0;
        ReleaseInterprocessVariables();
    }

    LanguageTestStructure fStructure;
};

} // namespace

TEST_F(TokenTextRegistrationTest, OneTokenWithItsClassAndSpacing)
{
    struct Case {
        const char* what;
        Bytes token;
        int16_t maxLength;
        const char* text;
        int32_t cls;
        int16_t spacing;
    };
    // A maximum length cuts the text, as "Text" shows, but leaves the class and the spacing as
    // they were. Command 0, field 0 and a kind above 36 give an empty text, and only the field
    // gets a class that marks it as missing. The bytes of the field tokens are written out, low
    // byte first: the field number at 2 and the table number at 4.
    const Case cases[] = {
        {"command 16", WithWord(TokCommand, 16), 255, "Text length", kClassCommand, kSpacingCommand},
        {"command 16 cut", WithWord(TokCommand, 16), 4, "Text", kClassCommand, kSpacingCommand},
        {"command 0", WithWord(TokCommand, 0), 255, "", kClassCommand, kSpacingCommand},
        {"operator 18", {TokOperator, 0, 18, 0}, 255, "\xCA^|\xCA", kClassPunctuation, kSpacingNone},
        {"field 1 of table 2", Bytes{TokField, 0, 1, 0, 2, 0, 0, 0}, 255, "[Invoices]Total", kClassField,
            kSpacingNone},
        {"field 0 of table 2", Bytes{TokField, 0, 0, 0, 2, 0, 0, 0}, 255, "", kClassMissingField, kSpacingNone},
        {"a keyword", Kind(TokIf), 255, "If ", kClassKeyword, kSpacingCommand},
        {"a method", Name(TokMethodCall, "Compute total"), 255, "Compute total ", kClassMethod, kSpacingMethod},
        {"a kind above 36", Kind(40), 255, "", kClassPunctuation, kSpacingNone},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        // Both outputs start at -1 in each round, so a value left over from the previous case
        // can't pass for a new one.
        int16_t spacing = -1;
        int32_t cls = -1;
        TokenToText(nullptr, c.token.data(), text, c.maxLength, &spacing, &cls);
        EXPECT_EQ(PascalText(text), c.text) << c.what;
        EXPECT_EQ(cls, c.cls) << c.what;
        EXPECT_EQ(spacing, c.spacing) << c.what;
    }
    // In a double-byte script the operator margin is a plain space.
    DoubleByteScriptFlag = 1;
    unsigned char text[256];
    const Bytes op = {TokOperator, 0, 18, 0};
    // The spacing and the class may be left out by passing null for them.
    TokenToText(nullptr, op.data(), text, 255, nullptr, nullptr);
    EXPECT_EQ(PascalText(text), " ^| ");
}

TEST_F(TokenTextRegistrationTest, WholeCodeAsText)
{
    // Stands for "Text length(v)", which is 14 characters long.
    OwnedHandle code = Block({WithWord(TokCommand, 16), Kind(TokOpenParen), Name(TokProcessVar, "v"),
        Kind(TokCloseParen)});
    Handle text = nullptr;
    int32_t length = -1;
    ASSERT_TRUE(TokensToTextHandle(code.Get(), nullptr, &text, &length));
    EXPECT_EQ(Text(text, length), "Text length(v)");
    // The handle must be cut to the text, with no spare bytes after it. The caller owns it and
    // disposes of it before the next call stores another one.
    EXPECT_EQ(TbGetHandleSize(text), length);
    TbDisposeHandle(text);
    ASSERT_TRUE(TokensToMacTextHandle(code.Get(), nullptr, &text, &length));
    // This form counts a closing zero byte in its length: 14 characters and the zero at index 14
    // make 15.
    EXPECT_EQ(length, 15);
    EXPECT_EQ((*text)[14], 0);
    TbDisposeHandle(text);
    // Null code is not a failure: the call succeeds and still gives a handle, of length 0, which
    // has to be released like the others.
    ASSERT_TRUE(TokensToTextHandle(nullptr, nullptr, &text, &length));
    EXPECT_EQ(length, 0);
    TbDisposeHandle(text);
}

TEST_F(TokenTextRegistrationTest, LinesAreTokenizedOneByOne)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // The carriage return separates lines and doesn't end them, so "\r" alone gives two empty
    // lines and an empty text gives one.
    const Case cases[] = {
        {"a:=1\rText length(a)", {"a:=1", "Text length(a)"}},
        {"a:=1", {"a:=1"}},
        {"", {""}},
        {"\r", {"", ""}},
    };
    for (const Case& c : cases) {
        Handle lines = TokenizeLines(nullptr, reinterpret_cast<const unsigned char*>(c.text),
            int32_t(std::strlen(c.text)));
        ASSERT_NE(lines, nullptr) << c.text;
        // The result is a handle to an array of handles, one code block for each line, so the
        // number of lines follows from its size.
        int16_t count = int16_t(TbGetHandleSize(lines) / int32_t(sizeof(Handle)));
        ASSERT_EQ(size_t(count), c.lines.size()) << c.text;
        for (int16_t i = 0; i < count; ++i) {
            // The line's handle is fetched through the outer handle in each round, so no pointer
            // into the array is kept across a call that allocates memory.
            Handle line = reinterpret_cast<Handle*>(*lines)[i];
            Handle text = nullptr;
            int32_t length = 0;
            ASSERT_TRUE(TokensToTextHandle(line, nullptr, &text, &length));
            EXPECT_EQ(Text(text, length), c.lines[size_t(i)]) << c.text;
            TbDisposeHandle(text);
        }
        DisposeHandleArray(&lines, &count);
    }
}

TEST_F(TokenTextRegistrationTest, FormulaChecksNameTheFirstRuleBroken)
{
    const Bytes open = Kind(TokOpenParen);
    const Bytes close = Kind(TokCloseParen);
    const Bytes one = WithWord(TokParameter, 1);
    struct Case {
        const char* what;
        std::vector<Bytes> tokens;
        bool assignmentForbidden;
        int16_t item;
    };
    // The number is the item of the first rule broken, 0 for none. Counting brackets isn't enough:
    // ")1(" has one of each and still gives 3, because the closing one comes first. The cases with
    // If show the ranking: an unknown name (8) goes before a control keyword (10), and that goes
    // before an unmatched bracket (3).
    const Case cases[] = {
        {"balanced", {open, one, close}, true, 0},
        {"closing first, counts equal", {close, one, open}, false, 3},
        {"an opening left open", {open, open, one, close}, false, 4},
        {"a brace left open", {Kind(TokOpenBrace), one}, false, 2},
        {"a closing brace alone", {one, Kind(TokCloseBrace)}, false, 1},
        {"a character index left open", {Kind(TokOpenCharIndex)}, false, 6},
        {"an assignment where forbidden", {Name(TokProcessVar, "a"), Kind(TokAssign), one}, true, 9},
        {"an assignment allowed", {Name(TokProcessVar, "a"), Kind(TokAssign), one}, false, 0},
        {"a control keyword before brackets", {Kind(TokIf), close}, false, 10},
        {"an unknown name first of all", {Kind(TokIf), TextAt4(TokUnknownName, "zz")}, false, 8},
        {"a comment", {one, TextAt4(TokComment, "x")}, false, 7},
    };
    for (const Case& c : cases) {
        OwnedHandle code = Block(c.tokens);
        EXPECT_EQ(FormulaMessageItem(code.Get(), c.assignmentForbidden), c.item) << c.what;
    }
    unsigned char message[256];
    OwnedHandle code = Block({close, one, open});
    // Gives the same finding as text. Correct code must set the length byte to 0, which the second
    // call shows, as the buffer still holds the first message.
    CheckFormulaTokens(code.Get(), false, message);
    EXPECT_EQ(PascalText(message), "A closing parenthesis has no opening parenthesis.");
    OwnedHandle fine = Block({open, one, close});
    CheckFormulaTokens(fine.Get(), false, message);
    EXPECT_EQ(message[0], 0);
}

TEST_F(TokenTextRegistrationTest, CommandWalkers)
{
    // Commands 16 and 633 are both on the list, and the parentheses between them don't count
    // against the code.
    OwnedHandle allowed = Block({WithWord(TokCommand, 16), Kind(TokOpenParen), WithWord(TokCommand, 633),
        Kind(TokCloseParen)});
    EXPECT_TRUE(UsesOnlyListedCommands(allowed.Get()));
    // Each block is refused for a reason of its own: a command that isn't listed, a method call,
    // an assignment, and the two loop keywords.
    const std::vector<std::vector<Bytes>> refused = {
        {WithWord(TokCommand, 26)},
        {Name(TokMethodCall, "Compute total")},
        {Name(TokProcessVar, "a"), Kind(TokAssign), WithWord(TokParameter, 1)},
        {Kind(TokWhile)},
        {Kind(TokRepeat)},
    };
    for (const std::vector<Bytes>& tokens : refused) {
        OwnedHandle code = Block(tokens);
        EXPECT_FALSE(UsesOnlyListedCommands(code.Get())) << int(tokens.front()[0]);
    }

    // Tells two kinds of "not found" apart: it becomes true only if the code has no command at
    // all, and stays false if there are commands but not the one wanted.
    bool noCommand = false;
    EXPECT_TRUE(ContainsCommand(allowed.Get(), 633, &noCommand));
    EXPECT_FALSE(noCommand);
    EXPECT_FALSE(ContainsCommand(allowed.Get(), 17, &noCommand));
    EXPECT_FALSE(noCommand);
    OwnedHandle none = Block({Kind(TokOpenParen), Kind(TokCloseParen)});
    EXPECT_FALSE(ContainsCommand(none.Get(), 17, &noCommand));
    EXPECT_TRUE(noCommand);
}

TEST_F(TokenTextRegistrationTest, ValueTypesAndCells)
{
    struct Case {
        int16_t type;
        int32_t length;
        int16_t maxLength;
        const char* name;
    };
    // Types 0 and 24 show the length in brackets, while the others ignore it. A type without a
    // name gives an empty text, and the maximum length cuts the finished name, so "Alpha(20)"
    // becomes "Alp".
    const Case cases[] = {
        {0, 20, 255, "Alpha(20)"}, {24, 5, 255, "Alpha(5)"}, {1, 0, 255, "Real"}, {28, 0, 255, "Real"},
        {9, 0, 255, "Long integer"}, {30, 0, 255, "BLOB"}, {0, 20, 3, "Alp"}, {99, 0, 255, ""},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        GetValueTypeName(c.type, c.length, text, c.maxLength);
        EXPECT_EQ(PascalText(text), c.name) << c.type;
    }

    // The same cell is given one type after another without being cleared. The length must
    // therefore follow from the type: 30 is the declared capacity, a short string reports 255
    // whatever the cell still holds, an array uses its own field, and a real sets the length back
    // to 0.
    ValueCell cell;
    ResetCell(&cell);
    int32_t length = -1;
    SetCellType(&cell, kCellFixedString);
    SetCellWord(&cell, kCellFixedCapacityOffset, 30);
    EXPECT_EQ(GetTypeAndLength(&cell, &length), kCellFixedString);
    EXPECT_EQ(length, 30);
    SetCellType(&cell, kCellString);
    EXPECT_EQ(GetTypeAndLength(&cell, &length), kCellString);
    EXPECT_EQ(length, 255);
    SetCellType(&cell, kCellStringArray);
    SetCellLong(&cell, kCellArrayLastOffset, 7);
    EXPECT_EQ(GetTypeAndLength(&cell, &length), kCellStringArray);
    EXPECT_EQ(length, 7);
    SetCellType(&cell, kCellReal);
    EXPECT_EQ(GetTypeAndLength(&cell, &length), kCellReal);
    EXPECT_EQ(length, 0);
}

TEST_F(TokenTextRegistrationTest, NumbersInTitlesComeFromInterprocessVariables)
{
    struct Case {
        const char* variable;
        uint8_t type;
        double value;
        int16_t number;
    };
    // A real is rounded, 12.6 to 13. A long integer keeps its low 16 bits, so 65548 gives 12. A
    // type that isn't a number gives 0.
    const Case cases[] = {
        {"real", kCellReal, 12.6, 13},
        {"integer", kCellInteger, 7, 7},
        {"longint", kCellLongint, 65536 + 12, 12},
        {"date", kCellDate, 0, 0},
    };
    for (const Case& c : cases) {
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, c.type);
        if (c.type == kCellReal)
            SetCellReal(&cell, kCellValueOffset, c.value);
        else if (c.type == kCellInteger)
            SetCellWord(&cell, kCellValueOffset, int16_t(c.value));
        else if (c.type == kCellLongint)
            SetCellLong(&cell, kCellValueOffset, int32_t(c.value));
        unsigned char name[256];
        name[0] = uint8_t(std::strlen(c.variable));
        std::memcpy(name + 1, c.variable, name[0]);
        // Kind 2 is the interprocess scope. The variable must exist before the title is resolved,
        // and its name is stored without the prefix.
        ASSERT_TRUE(SetVarRefValue(2, name, &cell, 0)) << c.variable;
        unsigned char text[256];
        // The title is the byte D7 followed by the name, so its count is one more than the name's.
        text[0] = uint8_t(1 + name[0]);
        text[1] = 0xD7;
        std::memcpy(text + 2, name + 1, name[0]);
        EXPECT_EQ(ResolveNumberOrVariable(text), c.number) << c.variable;
    }
    // Well formed, but no variable has this name: the answer is 0, the same as for a value that
    // isn't a number.
    const unsigned char missing[] = "\x03\xD7no";
    EXPECT_EQ(ResolveNumberOrVariable(missing), 0);
    // A title without the prefix is read as a number itself. The literal is split so that "4" and
    // "2" aren't taken into the hexadecimal escape.
    const unsigned char plain[] = "\x02" "42";
    EXPECT_EQ(ResolveNumberOrVariable(plain), 42);
}

} // namespace TokenTextRegistrationTest_local

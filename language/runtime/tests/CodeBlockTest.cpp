/*
 * Checks how blocks of code tokens are sized, read, written and validated. Small builders make
 * single tokens as byte vectors; BlockOf stores them through AppendToken, while RawBlock lays
 * bytes down directly for content the writers would refuse or skip. The tests then walk a block by
 * a position that the readers advance, and compare kinds, bytes, positions and handle sizes. The
 * checking tests also install a delegate describing a small table structure, steered by file-level
 * variables that the fixture resets, because commands and fields can be judged only against such a
 * structure.
 */
#include "language/runtime/CodeBlock.h"

#include "language/runtime/CodeStructureHooks.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/ByteOrderConversion.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace CodeBlockTest_local {

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the word in the machine's own byte order and needs no alignment. The caller must have
// sized the vector to at least at + 2 bytes.
void PutWord(Bytes& bytes, size_t at, int16_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

int16_t WordAt(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// --- token builders (the form a writer takes: reals as doubles) ---

Bytes Simple(uint8_t kind)
{
    return {kind, 0};
}

Bytes WithWord(uint8_t kind, int16_t value)
{
    Bytes token(4, 0);
    token[0] = kind;
    PutWord(token, 2, value);
    return token;
}

Bytes Operator(uint8_t code)
{
    return {TokOperator, 0, code, 0};
}

// Layout is kind, a zero byte, the length byte, then the characters. The vector is stretched to
// TokenSize where that is larger, so code that copies the whole token stays inside it.
Bytes Name(uint8_t kind, const std::string& name)
{
    Bytes token(2 + 1 + name.size() + 1, 0);
    token[0] = kind;
    token[2] = uint8_t(name.size());
    std::memcpy(token.data() + 3, name.data(), name.size());
    token.resize(size_t(TokenSize(token.data())) > token.size() ? size_t(TokenSize(token.data())) : token.size());
    return token;
}

// The length byte sits at offset 4, behind the subtype at 2, and the characters start at 5. The
// extra byte at the end covers the padding: "note" takes 9 bytes and is sized as 10.
Bytes Text(uint8_t kind, uint8_t subtype, const std::string& text)
{
    Bytes token(4 + 1 + text.size() + 1, 0);
    token[0] = kind;
    token[2] = subtype;
    token[4] = uint8_t(text.size());
    std::memcpy(token.data() + 5, text.data(), text.size());
    return token;
}

Bytes String(const std::string& text)
{
    return Text(TokConstant, kConstantString, text);
}

// The double fills 8 bytes from offset 4, but the token's size is 14 because the stored form is
// wider. The full buffer size leaves room for code that goes by the larger figure.
Bytes Real(double value)
{
    Bytes token(kTokenBufferSize, 0);
    token[0] = TokConstant;
    token[2] = kConstantReal;
    std::memcpy(token.data() + 4, &value, sizeof value);
    return token;
}

// Four words' worth of fixed part comes first, with field at 2, table at 4 and path count at 6,
// followed by one word for each path entry. A path of two therefore makes 12 bytes.
Bytes Field(int16_t field, int16_t table, const std::vector<int16_t>& path)
{
    Bytes token(8 + 2 * path.size(), 0);
    token[0] = TokField;
    PutWord(token, 2, field);
    PutWord(token, 4, table);
    PutWord(token, 6, int16_t(path.size()));
    for (size_t i = 0; i < path.size(); ++i)
        PutWord(token, 8 + 2 * i, path[i]);
    return token;
}

// Expects each append to succeed, so it suits just those tokens the writer accepts. The returned
// OwnedHandle owns the block, and callers pass Get() without giving up ownership.
OwnedHandle BlockOf(const std::vector<Bytes>& tokens)
{
    OwnedHandle code(NewCodeBlock());
    for (const Bytes& token : tokens) {
        AppendToken(code.Get(), token.data());
        EXPECT_EQ(LastToolboxError, 0);
    }
    return code;
}

// A block holding exactly these bytes after the header, with the used
// length given (and no spare bytes).
OwnedHandle RawBlock(const Bytes& tokens, int16_t used)
{
    // The used length is taken as given and may disagree with the bytes, which lets tests claim
    // too much or store a marker value there.
    OwnedHandle code(TbNewHandleClear(int32_t(kCodeHeaderSize + tokens.size())));
    std::memcpy(*code.Get() + 2, &used, sizeof used);
    if (!tokens.empty())
        std::memcpy(*code.Get() + kCodeHeaderSize, tokens.data(), tokens.size());
    return code;
}

int16_t UsedLength(Handle code)
{
    return WordAt(reinterpret_cast<const uint8_t*>(*code) + kCodeUsedLengthOffset);
}

// The kinds read from start to end with the in-place reader.
std::vector<int> KindsInPlace(Handle code)
{
    // Stops at the first end token, which the in-place reader also returns for an invalid kind, so
    // the list can be shorter than the block. The guard bounds the loop should the reader never
    // report an end.
    std::vector<int> kinds;
    int16_t position = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        const uint8_t* token = nullptr;
        NextTokenInPlace(code, &token, &position);
        if (token[0] == TokEnd)
            break;
        kinds.push_back(token[0]);
    }
    return kinds;
}

// --- size rules ---

TEST(CodeBlockTest, TokensAreSizedByTheirKindAndLengthFields)
{
    struct Case {
        const char* what;
        Bytes token;
        int32_t size;
    };
    // Sizes are rounded up to an even number: a string of 80 needs 4 + 1 + 80 = 85 bytes and gets
    // 86, the same as a string of 81. Size 0 stands for a kind or constant subtype that is not
    // known.
    const Case cases[] = {
        {"operator", Operator(3), 4},
        {"command", WithWord(TokCommand, 12), 4},
        {"parameter", WithWord(TokParameter, -1), 4},
        {"string of 80", String(std::string(80, 'a')), 86},
        {"string of 81", String(std::string(81, 'a')), 86},
        {"empty string", String(""), 6},
        {"real", Real(1.5), 14},
        {"date", Bytes{TokConstant, 0, kConstantDate, 0, 0, 0, 0, 0, 0, 0}, 10},
        {"longint", Bytes{TokConstant, 0, kConstantLongint, 0, 0, 0, 0, 0}, 8},
        {"time", Bytes{TokConstant, 0, kConstantTime, 0, 0, 0, 0, 0}, 8},
        {"64-bit", Bytes{TokConstant, 0, kConstantLong64, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12},
        {"bad subtype", Bytes{TokConstant, 0, 3, 0, 0}, 0},
        {"field, no path", Field(1, 1, {}), 8},
        {"field, path of 2", Field(2, 1, {1, 2}), 12},
        {"field, negative path", Field(2, 1, {}) /* n patched below */, 8},
        {"name of 5", Name(TokProcessVar, "abcde"), 8},
        {"name of 6", Name(TokLocalVar, "abcdef"), 10},
        {"name of 31", Name(TokMethodCall, std::string(31, 'm')), 34},
        {"comment", Text(TokComment, 0, "note"), 10},
        {"unknown word", Text(TokUnknownName, 0, "odd"), 8},
        {"end", Simple(TokEnd), 2},
        {"brace", Simple(TokCloseBrace), 2},
        {"char index", Simple(TokCloseCharIndex), 2},
        {"kind 10", Simple(10), 0},
        {"kind 37", Simple(37), 0},
        {"kind 255", Simple(255), 0},
    };
    for (const Case& c : cases) {
        // The cases are const, so the negative count is patched into a copy. It must count as no
        // path, giving 8, and not shrink the token to 8 - 6 = 2.
        Bytes token = c.token;
        if (std::string(c.what) == "field, negative path")
            PutWord(token, 6, -3);
        EXPECT_EQ(TokenSize(token.data()), c.size) << c.what;
    }
}

// --- reading ---

TEST(CodeBlockTest, ANewBlockReadsAsTheEndToken)
{
    // Reading the end leaves the position at 0, so both readers can share one variable here and a
    // repeated read gives the end again.
    OwnedHandle code(NewCodeBlock());
    ASSERT_TRUE(code);
    EXPECT_EQ(TbGetHandleSize(code.Get()), kEmptyCodeBlockSize);
    const uint8_t* token = nullptr;
    int16_t position = 0;
    NextTokenInPlace(code.Get(), &token, &position);
    EXPECT_EQ(token[0], TokEnd);
    EXPECT_EQ(position, 0);
    TokenBuffer copy;
    CopyNextToken(code.Get(), &copy, &position);
    EXPECT_EQ(copy.bytes[0], TokEnd);
    EXPECT_EQ(position, 0);
}

TEST(CodeBlockTest, AppendedTokensReadBackInOrderWithBothReaders)
{
    std::vector<Bytes> tokens = {Simple(TokIf), Simple(TokOpenParen), Name(TokLocalVar, "count"), Operator(5),
        WithWord(TokCommand, 7), String("hello"), Field(2, 1, {1}), Simple(TokCloseParen), Text(TokComment, 0, "c")};
    OwnedHandle code = BlockOf(tokens);
    int32_t total = 0;
    for (const Bytes& token : tokens)
        total += TokenSize(token.data());
    EXPECT_EQ(UsedLength(code.Get()), total);
    // AppendToken leaves the handle 20 bytes larger than the used length, whatever was appended.
    EXPECT_EQ(TbGetHandleSize(code.Get()), total + 20);

    // Each reader has its own position, so a wrong step in one cannot be hidden by the other. Just
    // TokenSize bytes are compared, because the builders may make vectors longer than the token.
    int16_t inPlace = 0;
    int16_t copied = 0;
    for (const Bytes& token : tokens) {
        int32_t size = TokenSize(token.data());
        const uint8_t* read = nullptr;
        NextTokenInPlace(code.Get(), &read, &inPlace);
        EXPECT_EQ(0, std::memcmp(read, token.data(), size_t(size))) << int(token[0]);
        TokenBuffer copy;
        CopyNextToken(code.Get(), &copy, &copied);
        EXPECT_EQ(0, std::memcmp(copy.bytes, token.data(), size_t(size))) << int(token[0]);
    }
    EXPECT_EQ(inPlace, total);
    EXPECT_EQ(copied, total);
    const uint8_t* end = nullptr;
    NextTokenInPlace(code.Get(), &end, &inPlace);
    EXPECT_EQ(end[0], TokEnd);
}

TEST(CodeBlockTest, RealsAreStoredInWordReversedExtendedFormAndReadAsDoubles)
{
    OwnedHandle code = BlockOf({Real(1.5)});
    // 1.5 in extended form is 3FFF C000 0000 0000 0000; stored from the
    // least significant word up, each word high byte first.
    const uint8_t expected[10] = {0, 0, 0, 0, 0, 0, 0xC0, 0, 0x3F, 0xFF};
    EXPECT_EQ(0, std::memcmp(*code.Get() + kCodeHeaderSize + 4, expected, 10));

    const uint8_t* token = nullptr;
    int16_t position = 0;
    NextTokenInPlace(code.Get(), &token, &position);
    double value = 0;
    std::memcpy(&value, token + 4, sizeof value);
    EXPECT_EQ(value, 1.5);
    // The position moves by the stored size, 4 + 10 bytes, although the caller is handed an 8-byte
    // double.
    EXPECT_EQ(position, 14);
    // A real has to be converted before it can be returned, so even the in-place reader cannot
    // point into the block for this kind.
    EXPECT_NE(reinterpret_cast<const char*>(token), *code.Get() + kCodeHeaderSize);   // a copy

    TokenBuffer copy;
    position = 0;
    CopyNextToken(code.Get(), &copy, &position);
    std::memcpy(&value, copy.bytes + 4, sizeof value);
    EXPECT_EQ(value, 1.5);

    // The extended form has more exponent and significand bits than a double, so these values must
    // come back exactly and EXPECT_EQ needs no tolerance.
    for (double d : {0.0, -2.25, 1e300, 3.141592653589793, -1e-300}) {
        OwnedHandle one = BlockOf({Real(d)});
        position = 0;
        CopyNextToken(one.Get(), &copy, &position);
        std::memcpy(&value, copy.bytes + 4, sizeof value);
        EXPECT_EQ(value, d);
    }
}

// A pointer to a real from the in-place reader lasts for a limited number of reads: the
// seventeenth one reuses the first slot and overwrites what it held. Code that keeps such a token
// longer must copy it.
TEST(CodeBlockTest, RealCopiesComeFromARingOfSixteen)
{
    OwnedHandle code = BlockOf({Real(1.0)});
    std::vector<const uint8_t*> slots;
    for (int i = 0; i < 17; ++i) {
        const uint8_t* token = nullptr;
        int16_t position = 0;
        NextTokenInPlace(code.Get(), &token, &position);
        slots.push_back(token);
    }
    for (int i = 1; i < 16; ++i)
        EXPECT_NE(slots[i], slots[0]);
    EXPECT_EQ(slots[16], slots[0]);
}

// This length value is a marker and not a size. Eight bytes do follow the header, but they are not
// tokens, so the length must read as 0 and no kind may be reported.
TEST(CodeBlockTest, ACompiledFormulaBlockReadsAsEmpty)
{
    Bytes body(8, 0xAB);
    OwnedHandle code = RawBlock(body, kCompiledFormulaLength);
    EXPECT_EQ(CodeBlockLength(code.Get()), 0);
    EXPECT_TRUE(KindsInPlace(code.Get()).empty());
}

TEST(CodeBlockTest, InvalidKindsEndTheInPlaceReaderButReachTheCopy)
{
    // The unknown kind takes 2 bytes and the constant with the bad subtype 4, so the in-place
    // positions run 2, 4, 8. An end token with a moved position is therefore an invalid token and
    // not the end of the block, and reading can go on behind it.
    Bytes body = {10, 0, TokIf, 0, TokConstant, 0, 3, 0, TokElse, 0};
    OwnedHandle code = RawBlock(body, int16_t(body.size()));
    const uint8_t* token = nullptr;
    int16_t position = 0;
    NextTokenInPlace(code.Get(), &token, &position);
    EXPECT_EQ(token[0], TokEnd);
    EXPECT_EQ(position, 2);
    NextTokenInPlace(code.Get(), &token, &position);
    EXPECT_EQ(token[0], TokIf);
    NextTokenInPlace(code.Get(), &token, &position);
    EXPECT_EQ(token[0], TokEnd);   // constant of subtype 3
    EXPECT_EQ(position, 8);

    TokenBuffer copy;
    // The copying reader passes the unknown kind through unchanged, so its callers must be ready
    // for kinds that have no size.
    position = 0;
    CopyNextToken(code.Get(), &copy, &position);
    EXPECT_EQ(copy.bytes[0], 10);
    EXPECT_EQ(position, 2);
}

TEST(CodeBlockTest, ReadersKeepToTheBytesTheBlockHolds)
{
    // The used length claims more than the block holds; the last name
    // claims 40 characters where 3 bytes remain.
    Bytes body = {TokIf, 0, TokProcessVar, 0, 40, 'a', 'b', 'c'};
    OwnedHandle code = RawBlock(body, 2000);
    EXPECT_EQ(CodeBlockLength(code.Get()), int32_t(body.size()));
    EXPECT_EQ(KindsInPlace(code.Get()), std::vector<int>{TokIf});

    TokenBuffer copy;
    int16_t position = 2;
    CopyNextToken(code.Get(), &copy, &position);
    EXPECT_EQ(copy.bytes[0], TokProcessVar);
    EXPECT_EQ(copy.bytes[2], 3);   // cut to the bytes copied
    // The step follows the claimed length, 3 + 40 rounded up to 44, and not the 3 characters
    // copied. The position 46 thus lies beyond the 8 bytes held, so it must not be used as an
    // index without a check.
    EXPECT_EQ(position, 2 + 44);

    // A negative position and a null block read as the end.
    position = -4;
    // Neither call may touch the block, and the negative position comes back unchanged.
    CopyNextToken(code.Get(), &copy, &position);
    EXPECT_EQ(copy.bytes[0], TokEnd);
    EXPECT_EQ(position, -4);
    position = 0;
    CopyNextToken(nullptr, &copy, &position);
    EXPECT_EQ(copy.bytes[0], TokEnd);
}

TEST(CodeBlockTest, ACopyCutsLongNamesAndPathsToItsBuffer)
{
    // A string constant of 255 characters is 260 bytes; its copy holds 88.
    Bytes longString = String(std::string(255, 's'));
    // The builder makes 261 bytes, one more than the token's size. Cutting it to 260 puts the
    // field token exactly where the reader looks next.
    longString.resize(size_t(TokenSize(longString.data())));
    Bytes fieldWithLongPath = Field(1, 1, std::vector<int16_t>(60, 1));
    Bytes body = longString;
    body.insert(body.end(), fieldWithLongPath.begin(), fieldWithLongPath.end());
    // The bytes are laid down directly because the writers refuse a string this long.
    OwnedHandle code = RawBlock(body, int16_t(body.size()));

    TokenBuffer copy;
    int16_t position = 0;
    CopyNextToken(code.Get(), &copy, &position);
    EXPECT_EQ(position, 260);
    // The length byte is lowered to what fits behind the 5 leading bytes, 88 - 5 = 83, so the copy
    // stays consistent in itself while the position still moves by the full 260.
    EXPECT_EQ(copy.bytes[4], kTokenBufferSize - 5);
    CopyNextToken(code.Get(), &copy, &position);
    EXPECT_EQ(WordAt(copy.bytes + 6), kMaxCopiedFieldPath);
    // The 60 path entries make the field token 8 + 2 x 60 = 128 bytes, all of which are skipped
    // although the copied path is shorter.
    EXPECT_EQ(position, 260 + 128);
}

// --- the older layout ---

TEST(CodeBlockTest, TheOlderLayoutIsReadWithItsOwnSizes)
{
    Bytes body;
    // Pads or cuts a token to its size in the older layout. The sizes differ from the current
    // ones: the method name "run" takes 18 bytes here, where TokenSize would give 6.
    auto add = [&](Bytes token, size_t size) {
        token.resize(size, 0);
        body.insert(body.end(), token.begin(), token.end());
    };
    add(Name(TokProcessVar, "ab"), 8);
    add(Name(TokLocalVar, "abcdefgh"), 14);
    add(Name(TokMethodCall, "run"), 18);
    add(Field(3, 1, {1, 2, 3, 4, 5, 6, 7}), 22);
    add(Name(TokConstantRef, "k"), 4);
    OwnedHandle code = RawBlock(body, int16_t(body.size()));

    TokenBuffer copy;
    int16_t position = 0;
    std::vector<std::pair<int, int>> read;
    // Six reads for five tokens: the constant reference at 62 reads as the end without moving the
    // position, so the sixth read gives the same again. The field's seven path entries are passed
    // over in its 22 bytes, but the copy reports five.
    for (int i = 0; i < 6; ++i) {
        CopyNextTokenOldLayout(code.Get(), &copy, &position);
        read.push_back({copy.bytes[0], position});
        if (copy.bytes[0] == TokField) {
            EXPECT_EQ(WordAt(copy.bytes + 6), 5);
        }
    }
    std::vector<std::pair<int, int>> expected = {{TokProcessVar, 8}, {TokLocalVar, 22}, {TokMethodCall, 40},
        {TokField, 62}, {TokEnd, 62}, {TokEnd, 62}};
    EXPECT_EQ(read, expected);

    // The converter: every old token appended to a new block reads back.
    OwnedHandle converted(NewCodeBlock());
    // The old reader delivers tokens in the current form, so its buffer can go straight to
    // AppendToken. The loop ends at the constant reference, which is why four kinds are expected
    // from five tokens.
    position = 0;
    for (;;) {
        CopyNextTokenOldLayout(code.Get(), &copy, &position);
        if (copy.bytes[0] == TokEnd)
            break;
        AppendToken(converted.Get(), copy.bytes);
        ASSERT_EQ(LastToolboxError, 0);
    }
    std::vector<int> kinds = {TokProcessVar, TokLocalVar, TokMethodCall, TokField};
    EXPECT_EQ(KindsInPlace(converted.Get()), kinds);
}

// --- writing ---

TEST(CodeBlockTest, AppendingAnInvalidKindOnlyResizes)
{
    // The append reports no error and stores nothing, so LastToolboxError alone does not tell a
    // caller that the token is in the block. The used length stays 2 and the handle stays at 2 +
    // 20 bytes.
    OwnedHandle code = BlockOf({Simple(TokIf)});
    AppendToken(code.Get(), Simple(10).data());
    EXPECT_EQ(LastToolboxError, 0);
    EXPECT_EQ(UsedLength(code.Get()), 2);
    EXPECT_EQ(TbGetHandleSize(code.Get()), 22);
}

TEST(CodeBlockTest, WritersRefuseWhatDoesNotFitBeforeChangingTheBlock)
{
    struct Case {
        const char* what;
        Bytes token;
        OSErr error;
    };
    Bytes negativePath = Field(1, 1, {});
    PutWord(negativePath, 6, -1);
    const Case cases[] = {
        {"name of 32", Name(TokProcessVar, std::string(32, 'n')), kTokenTooLongErr},
        {"string of 82", String(std::string(82, 's')), kTokenTooLongErr},
        {"comment of 82", Text(TokComment, 0, std::string(82, 'c')), kTokenTooLongErr},
        {"unknown word of 81", Text(TokUnknownName, 0, std::string(81, 'u')), kTokenTooLongErr},
        {"negative path", negativePath, kTokenTooLongErr},
    };
    for (const Case& c : cases) {
        for (bool buffered : {false, true}) {
            OwnedHandle code = BlockOf({Simple(TokIf)});
            // The snapshot covers the whole handle, header and spare bytes included, so a refused
            // token may not even resize the block.
            std::string before(*code.Get(), size_t(TbGetHandleSize(code.Get())));
            if (buffered)
                AppendTokenBuffered(code.Get(), c.token.data());
            else
                AppendToken(code.Get(), c.token.data());
            EXPECT_EQ(LastToolboxError, c.error) << c.what;
            EXPECT_EQ(std::string(*code.Get(), size_t(TbGetHandleSize(code.Get()))), before) << c.what;
        }
    }

    // A block at its 16-bit limit takes nothing more.
    OwnedHandle full(NewCodeBlock());
    Bytes comment = Text(TokComment, 0, std::string(80, 'x'));   // 86 bytes
    int appended = 0;
    // The loop depends on the writer refusing at the limit. Without that refusal the 16-bit used
    // length would overflow, and the loop would have no way out.
    for (;;) {
        AppendToken(full.Get(), comment.data());
        if (LastToolboxError != 0)
            break;
        ++appended;
    }
    EXPECT_EQ(LastToolboxError, kCodeBlockFullErr);
    EXPECT_EQ(appended, kMaxCodeBytes / 86);
    EXPECT_EQ(UsedLength(full.Get()), appended * 86);
    // A refusal leaves the block usable: the space left over is too small for 86 bytes but takes a
    // 2-byte token, and the earlier error is cleared.
    AppendToken(full.Get(), Simple(TokEnd).data());   // 2 more bytes still fit
    EXPECT_EQ(LastToolboxError, 0);
}

TEST(CodeBlockTest, TheBufferedWriterGrowsInSteps)
{
    OwnedHandle code(NewCodeBlock());
    // The block's first word holds the allocated size for the buffered writer. It is set to the
    // real handle size before the first append, and the writer must keep it in step as it grows,
    // here to 2072.
    int16_t allocated = int16_t(TbGetHandleSize(code.Get()));
    std::memcpy(*code.Get(), &allocated, sizeof allocated);
    Bytes comment = Text(TokComment, 0, std::string(40, 'x'));   // 46 bytes
    std::vector<int32_t> sizes;
    for (int i = 0; i < 30; ++i) {
        AppendTokenBuffered(code.Get(), comment.data());
        ASSERT_EQ(LastToolboxError, 0);
        sizes.push_back(TbGetHandleSize(code.Get()));
    }
    // The handle grows by 1024 and not by the token: 1048 bytes serve 22 comments, which need 22 x
    // 46 + 20 = 1032, and the 23rd brings the need to 1058 and forces the second step.
    EXPECT_EQ(sizes.front(), 24 + 1024);
    EXPECT_EQ(sizes.back(), 24 + 2048);   // 30 x 46 + 20 = 1400
    EXPECT_EQ(WordAt(reinterpret_cast<uint8_t*>(*code.Get())), 24 + 2048);
    EXPECT_EQ(UsedLength(code.Get()), 30 * 46);
    EXPECT_EQ(KindsInPlace(code.Get()).size(), 30u);
}

// --- checks ---

// A small structure: 100 commands; table 1 has 3 fields, field 2 a
// subtable of 2 fields whose field 1 is again a subtable of 1 field; table
// 2 has 1 field.
struct SmallStructure {
    char table1 = 1, table2 = 2, sub = 3, subsub = 4;
    // The handle is just the address of a tag character, which the delegate casts back to tell the
    // tables apart. It is no memory block, so it must not be dereferenced as a Handle or disposed
    // of.
    Handle Definition(char& tag) { return reinterpret_cast<Handle>(&tag); }
};
SmallStructure sStructure;
// Borrowed from the running test, which owns the vector and its blocks. Null makes LoadMethodCode
// report that there is no code.
std::vector<OwnedHandle>* sLines = nullptr;
bool sOverrun = false;
int sReleased = 0;

void InstallSmallStructure()
{
    struct TestStructure final : NullCodeStructureDelegate {
        int16_t CommandCount() override { return 100; }
        int16_t TableCount() override { return 2; }
        Handle TableDefinition(int16_t table) override
        {
            return table == 1 ? sStructure.Definition(sStructure.table1) : sStructure.Definition(sStructure.table2);
        }
        // Tag 1 has three fields, tag 3 two, and tags 2 and 4 one each.
        int16_t FieldCount(Handle definition) override
        {
            char tag = *reinterpret_cast<char*>(definition);
            return tag == 1 ? 3 : (tag == 3 ? 2 : 1);
        }
        int16_t FieldType(Handle definition, int16_t field) override
        {
            char tag = *reinterpret_cast<char*>(definition);
            return (tag == 1 && field == 2) || (tag == 3 && field == 1) ? kSubtableFieldType : 0;
        }
        // The field number can be ignored because each table that has a subtable has exactly one.
        Handle SubtableDefinition(Handle definition, int16_t) override
        {
            char tag = *reinterpret_cast<char*>(definition);
            return tag == 1 ? sStructure.Definition(sStructure.sub) : sStructure.Definition(sStructure.subsub);
        }
        // Hands out a new array of line handles with the count negated. The array is the caller's
        // until ReleaseMethodCode, but the blocks in it still belong to sLines. An overrun is
        // signalled through gSwapOverrun while the lines are returned as usual.
        Handle LoadMethodCode(int16_t, int16_t* count) override
        {
            if (sOverrun)
                gSwapOverrun = 1;
            if (sLines == nullptr)
                return nullptr;
            *count = int16_t(-int16_t(sLines->size()));
            Handle lines = TbNewHandleClear(int32_t(sLines->size() * sizeof(Handle)));
            for (size_t i = 0; i < sLines->size(); ++i) {
                Handle line = (*sLines)[i].Get();
                std::memcpy(*lines + i * sizeof(Handle), &line, sizeof line);
            }
            return lines;
        }
        void ReleaseMethodCode(int16_t, Handle lines, int16_t) override
        {
            ++sReleased;
            // Disposes of the array alone; disposing of the lines too would free blocks that their
            // OwnedHandles free again.
            TbDisposeHandle(lines);
        }
    };
    // Static, so that the delegate is still there when the checks call it after this function has
    // returned.
    static TestStructure hooks;
    SetCodeStructureDelegate(hooks);
}

class CodeCheckTest : public ::testing::Test {
protected:
    void SetUp() override { InstallSmallStructure(); }
    void TearDown() override
    {
        // The delegate and the flags are global, so they are put back for the tests that follow,
        // one of which expects no structure at all. sReleased is not reset here; a test that
        // counts releases zeroes it first.
        ResetCodeStructureDelegate();
        sLines = nullptr;
        sOverrun = false;
        gSwapOverrun = 0;
    }
};

TEST_F(CodeCheckTest, EachFaultOfALineHasItsCode)
{
    Bytes hugePath = Field(0, 0, {});
    PutWord(hugePath, 6, 20000);   // 40008 bytes: the position passes 32767
    struct Case {
        const char* what;
        std::vector<Bytes> tokens;
        bool raw;
        Handle defaultTable;
        int16_t result;
    };
    // As the default table, it stands in for table number 0 in a field token. Table 2 has one
    // field, so field 2 is refused with it, whereas with a null default field 9 goes unchecked.
    Handle table2 = sStructure.Definition(sStructure.table2);
    // Paths are followed table by table. Field 2 of table 1 with path 1, 1 leads through both
    // subtables to a plain field and passes; a third entry fails because that field has no
    // subtable, and entry 3 fails because the first subtable has two fields.
    const Case cases[] = {
        {"a well-formed line", {Simple(TokIf), WithWord(TokCommand, 100), Operator(24), Real(2), String("x"),
                                   Field(3, 1, {}), Field(2, 1, {1, 1}), WithWord(TokParameter, -1)},
            false, nullptr, 0},
        {"command above the count", {WithWord(TokCommand, 101)}, false, nullptr, kCodeBadCommand},
        {"command 0", {WithWord(TokCommand, 0)}, false, nullptr, kCodeBadCommand},
        {"kind 37", {Simple(37)}, true, nullptr, kCodeBadKind},
        {"kind 10", {Simple(10)}, true, nullptr, kCodeBadKind},
        {"operator 25", {Operator(25)}, false, nullptr, kCodeBadOperator},
        {"constant subtype 3", {Bytes{TokConstant, 0, 3, 0}}, true, nullptr, kCodeBadConstant},
        {"parameter -2", {WithWord(TokParameter, -2)}, false, nullptr, kCodeBadParameter},
        {"negative table", {Field(1, -1, {})}, false, nullptr, kCodeBadField},
        {"table 3 of 2", {Field(1, 3, {})}, false, nullptr, kCodeBadField},
        {"field 4 of 3", {Field(4, 1, {})}, false, nullptr, kCodeBadField},
        {"negative field", {Field(-1, 1, {})}, false, nullptr, kCodeBadField},
        {"path through a plain field", {Field(1, 1, {1})}, false, nullptr, kCodeBadField},
        {"path entry above its count", {Field(2, 1, {3})}, false, nullptr, kCodeBadField},
        {"path deeper than the subtables", {Field(2, 1, {1, 1, 1})}, false, nullptr, kCodeBadField},
        {"default table unknown", {Field(9, 0, {4})}, false, nullptr, 0},
        {"default table given", {Field(2, 0, {})}, false, table2, kCodeBadField},
        {"table alone", {Field(0, 2, {})}, false, nullptr, 0},
        {"size passing the 16-bit limit", {hugePath}, true, nullptr, kCodeBadPosition},
        {"stops at an end token", {Simple(TokEnd), WithWord(TokCommand, 500)}, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        OwnedHandle code;
        // Raw cases hold tokens that AppendToken would skip, or whose claimed size is larger than
        // the bytes supplied.
        if (c.raw) {
            Bytes body;
            for (const Bytes& token : c.tokens)
                body.insert(body.end(), token.begin(), token.end());
            body.resize(body.size() + 8, 0);
            code = RawBlock(body, int16_t(body.size() > 32767 ? 32767 : body.size()));
        } else {
            code = BlockOf(c.tokens);
        }
        EXPECT_EQ(CheckCodeBlock(c.defaultTable, code.Get()), c.result) << c.what;
    }
}

TEST_F(CodeCheckTest, AFieldPathDeeperThanACopyHoldsIsRefused)
{
    // BlockOf expects no error, so the writer does store a path this long. The refusal has to come
    // from the check, whose copy could not hold every entry.
    OwnedHandle code = BlockOf({Field(2, 1, std::vector<int16_t>(kMaxCopiedFieldPath + 1, 1))});
    EXPECT_EQ(CheckCodeBlock(nullptr, code.Get()), kCodeBadField);
}

TEST_F(CodeCheckTest, MethodCodeIsCheckedLineByLineAndReleased)
{
    std::vector<OwnedHandle> lines;
    lines.push_back(BlockOf({Simple(TokIf)}));
    lines.push_back(BlockOf({WithWord(TokCommand, 3)}));
    // The pointer is to the vector itself, so it stays good while lines are added below, even when
    // the vector moves its elements.
    sLines = &lines;
    sReleased = 0;
    EXPECT_EQ(CheckMethodCode(nullptr, 5), 0);
    EXPECT_EQ(sReleased, 1);

    lines.push_back(BlockOf({WithWord(TokCommand, 300)}));
    EXPECT_EQ(CheckMethodCode(nullptr, 5), kCodeBadCommand);

    // The faulty command is replaced as well, so the empty handle in the last place is the one
    // fault left.
    lines.push_back(OwnedHandle());
    lines[2] = BlockOf({Simple(TokElse)});
    EXPECT_EQ(CheckMethodCode(nullptr, 5), kCodeNotLoaded);   // a missing line

    lines.pop_back();
    // The lines are sound again at this point, so the error can come from the overrun flag alone.
    sOverrun = true;
    EXPECT_EQ(CheckMethodCode(nullptr, 5), kCodeBadPosition);

    sOverrun = false;
    // Two ways of having no code give the same result: first a delegate that returns null, then no
    // installed delegate.
    sLines = nullptr;
    EXPECT_EQ(CheckMethodCode(nullptr, 5), kCodeNotLoaded);
    ResetCodeStructureDelegate();
    EXPECT_EQ(CheckMethodCode(nullptr, 5), kCodeNotLoaded);
}

TEST(CodeCheckWithoutStructureTest, NoStructureMeansNoCommands)
{
    // With no delegate installed even command 1 is above the count, while tokens that refer to no
    // command or field still pass.
    OwnedHandle code = BlockOf({WithWord(TokCommand, 1)});
    EXPECT_EQ(CheckCodeBlock(nullptr, code.Get()), kCodeBadCommand);
    OwnedHandle plain = BlockOf({Simple(TokRepeat), Name(TokInterprocessVar, "shared")});
    EXPECT_EQ(CheckCodeBlock(nullptr, plain.Get()), 0);
}

} // namespace

} // namespace CodeBlockTest_local

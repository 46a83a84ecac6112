/*
 * Compiles small syntax descriptions held in memory and checks the resulting binary tables field
 * by field, then checks the tables shipped in the program's resource file and a build written to a
 * temporary folder. Text goes through a memory stream into one of two builders, and the resulting
 * handle travels with its error code in one small struct. The command form is read back through
 * the runtime's own lookup functions and flattened to a string for comparison, while the grammar
 * form is walked byte by byte. The resource tests share a fixture that opens the program's file
 * and afterwards puts the previous current file back.
 */
#include "language/runtime/SyntaxTables.h"

#include "language/runtime/LanguageVocabulary.h"

#include "framework/core/StringLists.h"
#include "framework/core/VPtrStream.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace SyntaxTablesTest_local {

namespace {

// The compiled tables of a text, as a resource in host order.
struct Compiled {
    // Must be looked at first: the tests read the bytes only after asserting that this is 0.
    int16_t err = 0;
    OwnedHandle data;

    // Points into the block owned by data, so it must not be used after this object is gone.
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(*data.Get()); }
    int32_t Size() const { return TbGetHandleSize(data.Get()); }
};

// The description takes one line per command, and a command's number is its line's position,
// counted from 1.
Compiled CompileSynt(const std::string& text)
{
    Compiled out;
    VPtrStream stream(text.data(), static_cast<uint32_t>(text.size()));
    // Not an ASSERT, because a fatal assertion can only stand in a function that returns void.
    EXPECT_EQ(stream.OpenReading(), 0);
    VMakeSYNT builder(&stream);
    out.err = builder.Compile(&out.data);
    (void)stream.CloseReading();   // a memory stream has nothing to flush
    return out;
}

// Same path as CompileSynt with the grammar builder; its layout differs, so Describe cannot read
// the result.
Compiled CompileGram(const std::string& text)
{
    Compiled out;
    VPtrStream stream(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(stream.OpenReading(), 0);
    VMakeGRAM builder(&stream);
    out.err = builder.Compile(&out.data);
    (void)stream.CloseReading();   // a memory stream has nothing to flush
    return out;
}

// The elements of one table: "type/following/alternative/loop-back/mode/optional/required" each.
std::string Describe(const Compiled& c, int16_t command)
{
    SyntaxTableView view;
    // A marker rather than an empty string, since a command with a table but no elements describes
    // as "".
    if (!FindSyntaxTable(c.Bytes(), c.Size(), command, &view))
        return "<no table>";
    std::string out;
    // Elements are numbered from 1, and the following, alternative and loop-back fields use the
    // same numbers.
    for (int16_t i = 1; i <= view.count; ++i) {
        SyntaxElement e;
        EXPECT_TRUE(ReadSyntaxElement(view, i, &e));
        if (!out.empty())
            out += " ";
        // A missing loop-back prints as "-" to keep it apart from -1, which is a real value: the
        // first element of a repeated group of several elements holds it when nothing comes after
        // the group.
        out += std::to_string(e.type) + "/" + std::to_string(e.following) + "/" + std::to_string(e.alternative) + "/"
            + (e.loopBack == kSyntaxNoLoopBack ? std::string("-") : std::to_string(e.loopBack)) + "/"
            + std::to_string(e.linkMode) + std::string(e.optional ? "o" : "") + std::string(e.required ? "" : "n");
    }
    return out;
}

// Copies the two bytes instead of casting the pointer, so alignment does not matter. The result is
// signed and in host order: bytes FF FF read as -1.
int16_t Word(const uint8_t* at)
{
    int16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

TEST(SyntaxTablesTest, EachDescriptionGivesItsElements)
{
    struct Case {
        const char* line;
        const char* elements;
    };
    // Following is the next element in sequence, alternative the next choice at the same place. In
    // "A | a ; B" element 1 names 2 as its alternative, and both go on to 3. In "{L;R};T" the
    // group's first element has mode 1 and loop-back 3, the element after the group; its last has
    // mode 2 and loop-back 1, the group's start. A group of one element gets both modes, 3, and
    // loops to itself. A quote mark adds "o", the A1 byte adds "n", and parentheses add no
    // element.
    const Case cases[] = {
        {"Cmd: L;R", "1/2/-1/-/0 2/-1/-1/-/0"},
        {"Cmd: L|R", "1/-1/2/-/0 2/-1/-1/-/0"},
        {"Cmd", ""},
        {"Cmd:", ""},
        {"Cmd: {L}", "1/-1/-1/1/3"},
        {"Cmd: {L;R}", "1/2/-1/-1/1 2/-1/-1/1/2"},
        {"Cmd: {L;R};T", "1/2/-1/3/1 2/3/-1/1/2 7/-1/-1/-/0"},
        {"Cmd: L // R;T", "1/-1/-1/-/0"},
        {"Cmd: L;R // a comment: with a colon", "1/2/-1/-/0 2/-1/-1/-/0"},
        {"Cmd: L:ignored by this form", "1/-1/-1/-/0"},
        {"Cmd: q;{q}", "0/2/-1/-/0 1/-1/-1/2/3"},
        {"Cmd: L';T\xA1", "1/2/-1/-/0o 7/-1/-1/-/0n"},
        {"Cmd: A | a ; B", "4/3/2/-/0 3/3/-1/-/0 6/-1/-1/-/0"},
        {"Cmd: f';(L;R)", "15/2/-1/-/0o 1/3/-1/-/0 2/-1/-1/-/0"},
        {"Cmd: L ; R", "1/2/-1/-/0 2/-1/-1/-/0"},
        {"Cmd: LR", "1/2/-1/-/0 2/-1/-1/-/0"},   // letters side by side follow each other
        {"Cmd: X;e;E;V;C;Y;F;f;$;W;y;v", "0/2/-1/-/0 9/3/-1/-/0 10/4/-1/-/0 11/5/-1/-/0 12/6/-1/-/0 13/7/-1/-/0 "
                                          "14/8/-1/-/0 15/9/-1/-/0 16/10/-1/-/0 17/11/-1/-/0 18/12/-1/-/0 19/-1/-1/-/0"},
        {"Cmd: *;>;<;=;#;&;!;Z", "20/2/-1/-/0 21/3/-1/-/0 22/4/-1/-/0 28/5/-1/-/0 25/6/-1/-/0 26/7/-1/-/0 27/8/-1/-/0 31/-1/-1/-/0"},
        {"Cmd: \xB3;\xB2;\xB1;\xC7;U;D", "23/2/-1/-/0 24/3/-1/-/0 29/4/-1/-/0 30/5/-1/-/0 8/6/-1/-/0 5/-1/-1/-/0"},
    };
    for (const Case& c : cases) {
        // Each description is compiled alone, so its table is that of command 1.
        Compiled compiled = CompileSynt(c.line);
        ASSERT_EQ(compiled.err, 0) << c.line;
        EXPECT_EQ(Describe(compiled, 1), c.elements) << c.line;
    }
}

TEST(SyntaxTablesTest, LinesAreCommandsInOrder)
{
    // Mixes the line ends on purpose: a lone CR and a lone LF each end a line, so the empty line
    // takes number 2 and pushes "Second" to 3.
    Compiled c = CompileSynt("First: L\r\nSecond\nThird: a;a\rFourth: {e}");
    ASSERT_EQ(c.err, 0);
    int32_t tables;
    std::memcpy(&tables, c.Bytes(), sizeof tables);
    EXPECT_EQ(tables, 5);   // "\r\n" ends one line and starts an empty one
    EXPECT_EQ(Describe(c, 1), "1/-1/-1/-/0");
    EXPECT_EQ(Describe(c, 2), "");
    EXPECT_EQ(Describe(c, 3), "");
    EXPECT_EQ(Describe(c, 4), "3/2/-1/-/0 3/-1/-1/-/0");
    EXPECT_EQ(Describe(c, 5), "9/-1/-1/1/3");
    EXPECT_EQ(Describe(c, 6), "<no table>");
    EXPECT_EQ(Describe(c, 0), "<no table>");
    // Offsets count from the start of the resource. The first table lies right behind the 4-byte
    // count and five 4-byte offsets, at 24.
    int32_t first;
    std::memcpy(&first, c.Bytes() + 4, sizeof first);
    EXPECT_EQ(first, 4 + 4 * 5);
}

TEST(SyntaxTablesTest, ALineLongerThanAPascalStringIsRefused)
{
    // The limit covers the whole line, name included: 5 + 300 characters are refused, while 5 +
    // 250 make exactly 255 and pass.
    const std::string line = "Cmd: " + std::string(300, 'L');
    EXPECT_EQ(CompileSynt(line).err, kSyntaxErrLineTooLong);
    EXPECT_EQ(CompileSynt("Cmd: " + std::string(250, 'L')).err, 0);
}

TEST(SyntaxTablesTest, TheGrammarFormKeepsResultTypesAndWhatMustFollow)
{
    Compiled c = CompileGram("L<Cmd: L;R\nR<Next: L;R'\na12<Name: {L;R}\nPlain\nx<Other: T:U");
    ASSERT_EQ(c.err, 0);
    // The grammar form has no offset list: two words, the second being the number of tables, then
    // the tables one after another.
    const uint8_t* b = c.Bytes();
    EXPECT_EQ(Word(b), 0);
    EXPECT_EQ(Word(b + 2), 5);
    struct Table {
        int16_t count, type, length;
        // Held as int so that one list can carry both the byte fields, where 255 means none, and
        // the signed loop-back word.
        std::vector<std::vector<int>> elements;   // code, alternative, following, loop-back, flags
    };
    // The part before "<" gives the result type and, in "a12", the length 12. Flag 0x20 marks an
    // element whose successor is required: L has it before R but not before the optional R', which
    // itself carries 0x80. In the braces, bits 1 and 2 mark the group's first and last element. In
    // the last line, the text after the second colon yields no element.
    const Table expected[] = {
        {2, 4, 0, {{6, 255, 2, -21846, 0x40 | 0x20}, {3, 255, 255, -21846, 0x40}}},
        {2, 3, 0, {{6, 255, 2, -21846, 0x40}, {3, 255, 255, -21846, 0x40 | 0x80}}},
        {2, 13, 12, {{6, 255, 2, 255, 0x40 | 0x20 | 0x10 | 1}, {3, 255, 255, 1, 0x40 | 2}}},
        {0, 2, 0, {}},
        {1, 0, 0, {{17, 255, 255, -21846, 0x40}}},
    };
    // Moves over a 6-byte header per table and 8 bytes per element, so one wrong count would shift
    // the comparisons after it.
    const uint8_t* at = b + 4;
    for (const Table& t : expected) {
        EXPECT_EQ(Word(at), t.count);
        EXPECT_EQ(Word(at + 2), t.type);
        EXPECT_EQ(Word(at + 4), t.length);
        at += 6;
        for (const auto& e : t.elements) {
            EXPECT_EQ(Word(at), e[0]);
            EXPECT_EQ(at[2], e[1]);
            EXPECT_EQ(at[3], e[2]);
            // In this column 255 stands for the word -1, here the group's first element with
            // nothing after the group.
            if (e[3] == 255)
                EXPECT_EQ(Word(at + 4), -1);
            else
                EXPECT_EQ(Word(at + 4), e[3]);
            EXPECT_EQ(at[6], e[4]) << "type " << e[0];
            at += 8;
        }
    }
    // Landing exactly on the end shows that the tables are packed and nothing trails them.
    EXPECT_EQ(at, b + c.Size());
}

TEST(SyntaxTablesTest, TheStoredFormRoundTripsAndDamageIsRefused)
{
    Compiled c = CompileSynt("A: L;R\nB: {e}\nC:");
    ASSERT_EQ(c.err, 0);
    std::vector<uint8_t> bytes(c.Bytes(), c.Bytes() + c.Size());
    // Kept as the reference for the round trip, and as the sound copy that each damage case starts
    // from.
    const std::vector<uint8_t> host = bytes;
    ASSERT_EQ(SyntaxResourceToStored(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    EXPECT_EQ(bytes[3], 3);   // the count, big-endian
    ASSERT_EQ(SyntaxResourceFromStored(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    EXPECT_EQ(bytes, host);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        int32_t size;
    };
    // With three tables the count fills bytes 0 to 3, the offsets 4 to 15, and the first element
    // count starts at 16. The values assume a little-endian host: 0x40 at byte 0 makes 64 tables,
    // 0x10 at byte 5 turns offset 16 into 4112, and 0xF0 at byte 17 makes the element count
    // negative. A size of 0 means the full size; the last two cases leave the bytes alone and only
    // shorten the size.
    const Case damage[] = {
        {"a count beyond the offsets", 0, 0x40, 0},
        {"an offset before the tables", 4, 0, 0},
        {"an offset past the end", 5, 0x10, 0},
        {"an element count past the end", 16, 0x30, 0},
        {"a negative element count", 17, 0xF0, 0},
        {"a cut resource", 0, 3, 30},
        {"no room for the count", 0, 3, 3},
    };
    for (const Case& d : damage) {
        std::vector<uint8_t> broken = host;
        broken[d.at] = d.value;
        const int32_t size = d.size != 0 ? d.size : static_cast<int32_t>(broken.size());
        // The conversion works in place, so a refusal must come before the first byte is swapped;
        // the comparison below catches a half-converted resource.
        const std::vector<uint8_t> before = broken;
        EXPECT_EQ(CheckSyntaxResource(broken.data(), size), kSyntaxErrDamaged) << d.what;
        EXPECT_EQ(SyntaxResourceToStored(broken.data(), size), kSyntaxErrDamaged) << d.what;
        EXPECT_EQ(broken, before) << d.what;
        SyntaxTableView view;
        EXPECT_FALSE(FindSyntaxTable(broken.data(), size, 1, &view)) << d.what;
    }
    EXPECT_EQ(CheckSyntaxResource(nullptr, 0), kSyntaxErrDamaged);
}

class ProgramSyntaxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSaved = TbCurResFile();
        fFile = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fFile, -1) << KQ_PROGRAM_RESOURCE_FILE;
        // String lists cached earlier could come from another file and hide the names in this one.
        ForgetStringListCache();
    }
    void TearDown() override
    {
        // Runs even when SetUp failed its assertion, so a file that did not open must be skipped.
        if (fFile != -1)
            TbCloseResFile(fFile);
        if (fSaved != -1)
            TbUseResFile(fSaved);
        ForgetStringListCache();
    }
    int16_t fFile = -1;
    int16_t fSaved = -1;
};

TEST_F(ProgramSyntaxTest, EveryCommandHasItsTableAndItsName)
{
    OwnedHandle synt;
    ASSERT_EQ(LoadSyntaxResource(&synt), 0);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*synt.Get());
    const int32_t size = TbGetHandleSize(synt.Get());
    int32_t tables;
    std::memcpy(&tables, bytes, sizeof tables);
    EXPECT_EQ(tables, 971);
    struct Case {
        int16_t command;
        const char* name;
        int16_t elements;
        uint8_t firstType;
    };
    // Number 69 has neither name nor elements, yet it keeps a table: commands are found by
    // position, and a gap would shift the later ones. "True" has a name but takes no elements.
    const Case cases[] = {
        {1, "Sum", 1, kSyntaxVariableOrField},
        {16, "Text length", 1, kSyntaxTextOrString},
        {69, "", 0, 0},
        {214, "True", 0, 0},
        {317, "New process", 4, kSyntaxTextOrString},
        {971, "Get list box current cell", 4, kSyntaxAnyReference},
    };
    for (const Case& c : cases) {
        SyntaxTableView view;
        ASSERT_TRUE(FindSyntaxTable(bytes, size, c.command, &view)) << c.command;
        EXPECT_EQ(view.count, c.elements) << c.command;
        SyntaxElement e;
        if (c.elements > 0) {
            ASSERT_TRUE(ReadSyntaxElement(view, 1, &e));
            EXPECT_EQ(e.type, c.firstType) << c.command;
        }
        // A Pascal string: the length byte comes first, then up to 255 characters, hence 256
        // bytes.
        unsigned char name[256];
        GetListString(name, kCommandNameList, c.command);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.name) << c.command;
    }
}

TEST_F(ProgramSyntaxTest, TheDeveloperBuildWritesTheSyntaxFile)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kq-syntax-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    // The folder is still empty, so the build must report the missing input.
    EXPECT_EQ(BuildSyntaxResources(folder.c_str()), kSyntaxErrNoInput);

    std::FILE* f = std::fopen((folder + "List syntax").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("Sum: Y\nAverage: Y;L'\n", f);
    // Closed before the build so that the buffered text is on disk when it is read.
    std::fclose(f);
    ASSERT_EQ(BuildSyntaxResources(folder.c_str()), 0);

    // Remembered so that the file current before the test can be selected again once the built one
    // is closed.
    const int16_t saved = TbCurResFile();
    const int16_t built = TbOpenResFile((folder + "SYNT.KXR").c_str());
    ASSERT_NE(built, -1);
    Handle synt = TbGet1Resource(kSyntaxResourceType, kSyntaxResourceID);
    ASSERT_NE(synt, nullptr);
    int32_t tables;
    std::memcpy(&tables, *synt, sizeof tables);
    EXPECT_EQ(tables, 2);
    EXPECT_NE(TbGet1Resource(kGrammarResourceType, kGrammarResourceID), nullptr);
    unsigned char name[256];
    int16_t id = 0;
    uint32_t type = 0;
    Handle names = TbGet1Resource(0x53545223, kCommandNameList);
    ASSERT_NE(names, nullptr);
    TbGetResInfo(names, &id, &type, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Debug Command list");
    TbCloseResFile(built);
    TbUseResFile(saved);
    std::string command = "rm -rf '" + folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

} // namespace

} // namespace SyntaxTablesTest_local

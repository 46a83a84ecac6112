/*
 * Description texts go through the loader, and the resulting node tree is checked through lookups
 * by number and by name, the error text and the bytes in use in the block heap. The first fixture
 * swaps the global heap for a fresh one, so a used count of 0 after unloading means that the
 * loader gave its blocks back. The second fixture points the client's extensions folder at a
 * scratch directory and loads from a file there. The loaded table is global state shared by the
 * tests, so both fixtures unload it in TearDown.
 */
#include "framework/files/ByteSwapDescription.h"

#include "framework/core/BlockHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Descriptions live in a block heap of their own for each test.
class ByteSwapDescriptionTest : public testing::Test {
protected:
    // The current heap is put aside, not disposed of, so that TearDown can put it back for
    // whatever runs next.
    void SetUp() override
    {
        fSavedHeap = gBlockHeap;
        gBlockHeap = new VBlockHeap();
        gBlockHeap->Init();
    }

    void TearDown() override
    {
        // The nodes were allocated from this test's heap, so they must be given back before that
        // heap is deleted.
        UnloadByteSwapDescriptions();
        delete gBlockHeap;
        gBlockHeap = fSavedHeap;
    }

    static int16_t Load(const std::string& text)
    {
        // The length is passed on its own, so an empty string arrives as a text of length 0.
        return LoadByteSwapDescriptionsFromText(text.data(), int32_t(text.size()));
    }

    static std::string PName(const ByteSwapDescription* node)
    {
        return node->name == nullptr ? "<none>" : std::string(reinterpret_cast<char*>(node->name + 1), node->name[0]);
    }

    VBlockHeap* fSavedHeap = nullptr;
};

TEST_F(ByteSwapDescriptionTest, ParsesStructuresIntoNumberedNodes)
{
    // Each description opens with a name and a number and closes with EndStructure. Tabs,
    // indentation and a bracket with or without a blank before it are mixed on purpose, and Inner
    // comes first because Outer refers to it.
    ASSERT_EQ(Load("Inner 3\nWords [2]\nEndStructure\n"
                   "Outer 7\n"
                   "  Words\tcount\n"
                   "  Longs[4]\n"
                   "  CountedArray count Inner\n"
                   "  FixedArray 2 Inner\n"
                   "  Switch count\n"
                   "    Case -1\n      Bytes\n    EndCase\n"
                   "  EndSwitch\n"
                   "  Nested 0\n    Tens [3]\n  EndStructure\n"
                   "  Skip 6\n  PascalString\n  AlignEven\n  AlignFour\n"
                   "EndStructure\n"),
        0)
        << ByteSwapErrorText();
    // The count is the highest number in use, not how many descriptions were loaded: 3 and 7 give
    // 7. Number 1 is therefore in range but null, while 0 and 8 lie outside the range.
    EXPECT_EQ(CountSwapDescriptions(), 7);
    EXPECT_EQ(GetSwapDescription(1), nullptr);
    EXPECT_EQ(GetSwapDescription(0), nullptr);
    EXPECT_EQ(GetSwapDescription(8), nullptr);
    ByteSwapDescription* inner = GetSwapDescription(3);
    ByteSwapDescription* outer = GetSwapDescription(7);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->code, kSwapStructure);
    EXPECT_EQ(PName(outer), "Outer");
    // This must stop the test on a mismatch, because childCount bounds the index into the ten
    // expected rows below.
    ASSERT_EQ(outer->childCount, 10);

    // What value means depends on the code: a repeat count for Words and Longs (1 when no bracket
    // is given), the array length for FixedArray, the byte count for Skip. For Switch, as for
    // CountedArray, it is the position of the named field, here 0 because "count" is the first
    // element of Outer.
    struct Expected {
        int32_t code;
        int32_t value;
        const char* name;
    } expected[] = {
        {kSwapWords, 1, "count"},
        {kSwapLongs, 4, "<none>"},
        {kSwapCountedArray, 0, "<none>"},    // value: index of the count field
        {kSwapFixedArray, 2, "<none>"},
        {kSwapSwitch, 0, "<none>"},
        {kSwapStructure, 0, "Nested"},
        {kSwapSkip, 6, "<none>"},
        {kSwapPascalString, 0, "<none>"},
        {kSwapAlignEven, 0, "<none>"},
        {kSwapAlignFour, 0, "<none>"},
    };
    for (int32_t i = 0; i < outer->childCount; ++i) {
        const ByteSwapDescription* child = outer->children[i];
        EXPECT_EQ(child->code, expected[i].code) << "element " << i;
        EXPECT_EQ(child->value, expected[i].value) << "element " << i;
        EXPECT_EQ(PName(child), expected[i].name) << "element " << i;
    }
    // Both arrays point at the one Inner node; a reference shares the description and does not
    // copy it.
    EXPECT_EQ(outer->children[2]->sub, inner);
    EXPECT_EQ(outer->children[3]->sub, inner);
    // A case is a child node of its switch, and its value is the label, which may be negative.
    ASSERT_EQ(outer->children[4]->childCount, 1);
    EXPECT_EQ(outer->children[4]->children[0]->code, kSwapCase);
    EXPECT_EQ(outer->children[4]->children[0]->value, -1);
    ASSERT_EQ(outer->children[5]->childCount, 1);
    EXPECT_EQ(outer->children[5]->children[0]->value, 3);

    const unsigned char name[] = "\x05Inner";
    EXPECT_EQ(FindSwapDescription(name), inner);
    const unsigned char lower[] = "\x05inner";
    EXPECT_EQ(FindSwapDescription(lower), nullptr) << "names compare exactly";
}

TEST_F(ByteSwapDescriptionTest, LineEndsAndBlankLinesInAnyForm)
{
    for (const char* end : {"\n", "\r", "\r\n", "\n\r"}) {
        // The text has an empty line, a line of blanks and a tab, and no line end after the last
        // EndStructure, so a final line cut off by the end of the text counts too.
        std::string text = std::string("A 1") + end + end + "  \t " + end + "Longs" + end + "EndStructure" + end
            + "B 2" + end + "Words" + end + "EndStructure";
        ASSERT_EQ(Load(text), 0) << ByteSwapErrorText();
        ASSERT_NE(GetSwapDescription(1), nullptr);
        ASSERT_NE(GetSwapDescription(2), nullptr);
        EXPECT_EQ(GetSwapDescription(1)->childCount, 1);
        EXPECT_EQ(GetSwapDescription(2)->childCount, 1);
    }
}

// No descriptions is a valid table: the result is 0, not a syntax error, for an empty text as well
// as for one of blank lines.
TEST_F(ByteSwapDescriptionTest, EmptyTextLoadsNothing)
{
    EXPECT_EQ(Load(""), 0);
    EXPECT_EQ(CountSwapDescriptions(), 0);
    EXPECT_EQ(Load("\n\n  \n"), 0);
    EXPECT_EQ(CountSwapDescriptions(), 0);
}

TEST_F(ByteSwapDescriptionTest, LaterNumberReplacesEarlierAndNamesResolveInNumberOrder)
{
    // When User is read, both 9 and 4 are called Same. The lookup goes up through the numbers and
    // takes 4, although 9 comes first in the text. "Other" then takes over number 9, which leaves
    // the reference in User untouched.
    ASSERT_EQ(Load("Same 9\nLongs\nEndStructure\n"
                   "Same 4\nWords\nEndStructure\n"
                   "User 5\nFixedArray 1 Same\nEndStructure\n"
                   "Other 9\nBytes\nEndStructure\n"),
        0)
        << ByteSwapErrorText();
    EXPECT_EQ(GetSwapDescription(9)->children[0]->code, kSwapBytes);
    EXPECT_EQ(GetSwapDescription(5)->children[0]->sub, GetSwapDescription(4))
        << "the lower number wins a name lookup";
}

TEST_F(ByteSwapDescriptionTest, MalformedTextsAreRejectedWhole)
{
    // The second line is 6 + 260 = 266 characters long, above the limit of 255.
    const std::string longLine = "A 1\nBytes " + std::string(260, 'x') + "\nEndStructure\n";
    std::string wide = "A 1\n";
    for (int i = 0; i < 61; ++i)
        wide += "Bytes\n";
    wide += "EndStructure\n";
    std::string deep = "A 1\n";
    for (int i = 0; i < 40; ++i)
        deep += "N 0\n";
    for (int i = 0; i < 40; ++i)
        deep += "EndStructure\n";
    deep += "EndStructure\n";
    std::string chain = "D1 1\nBytes\nEndStructure\n";
    for (int i = 2; i <= 40; ++i)
        chain += "D" + std::to_string(i) + " " + std::to_string(i) + "\nFixedArray 1 D" + std::to_string(i - 1)
            + "\nEndStructure\n";

    struct Case {
        const char* fault;
        std::string text;
        int line;
    } cases[] = {
        {"line over 255 characters", longLine, 2},
        {"description number 0", "A 0\nBytes\nEndStructure\n", 1},
        {"negative description number", "A -4\nBytes\nEndStructure\n", 1},
        {"description number over 16 bits", "A 40000\nBytes\nEndStructure\n", 1},
        {"description number missing", "A\nBytes\nEndStructure\n", 1},
        {"description number not a number", "A 1x\nBytes\nEndStructure\n", 1},
        {"count overflows", "A 1\nWords [99999999999]\nEndStructure\n", 2},
        {"negative count", "A 1\nWords [-1]\nEndStructure\n", 2},
        {"count not a number", "A 1\nLongs [12x]\nEndStructure\n", 2},
        {"skip without count", "A 1\nSkip\nEndStructure\n", 2},
        {"negative skip", "A 1\nSkip -8\nEndStructure\n", 2},
        {"structure never ended", "A 1\nWords\n", 2},
        {"case never ended", "A 1\nWords n\nSwitch n\nCase 1\nWords\n", 5},
        {"keyword outside a structure", "Words\n", 1},
        {"end outside a structure", "EndStructure\n", 1},
        {"wrong end", "A 1\nWords\nEndCase\n", 3},
        {"case outside a switch", "A 1\nCase 1\nEndCase\nEndStructure\n", 2},
        {"element in a switch", "A 1\nWords n\nSwitch n\nWords\nEndSwitch\nEndStructure\n", 4},
        {"unknown field", "A 1\nWords n\nCountedArray m A\nEndStructure\n", 3},
        {"field after its use", "B 2\nBytes\nEndStructure\nA 1\nCountedArray n B\nWords n\nEndStructure\n", 5},
        {"unknown description", "A 1\nWords n\nCountedArray n Missing\nEndStructure\n", 3},
        {"description defined later", "A 1\nFixedArray 2 B\nEndStructure\nB 2\nBytes\nEndStructure\n", 2},
        {"array without description", "A 1\nFixedArray 2\nEndStructure\n", 2},
        {"field reference in a nested structure",
            "B 2\nBytes\nEndStructure\nA 1\nWords n\nN 0\nCountedArray n B\nEndStructure\nEndStructure\n", 7},
        {"field reference in a case", "A 1\nWords n\nSwitch n\nCase 1\nSwitch n\n", 5},
        {"more than 60 elements", wide, 62},
        {"nested too deep", deep, 33},
        {"arrays nested too deep", chain, 50},
    };
    for (const Case& c : cases) {
        // A good table first: a rejected text must not leave it behind.
        ASSERT_EQ(Load("Good 1\nLongs\nEndStructure\n"), 0);
        EXPECT_EQ(Load(c.text), kByteSwapErrSyntax) << c.fault;
        EXPECT_EQ(CountSwapDescriptions(), 0) << c.fault;
        EXPECT_EQ(GetSwapDescription(1), nullptr) << c.fault;
        std::string expectedLine = "line " + std::to_string(c.line) + ":";
        EXPECT_NE(std::string(ByteSwapErrorText()).find(expectedLine), std::string::npos)
            << c.fault << ": " << ByteSwapErrorText();
    }
    ASSERT_EQ(Load("Good 1\nLongs\nEndStructure\n"), 0);
    EXPECT_STREQ(ByteSwapErrorText(), "") << "a good load clears the message";
}

TEST_F(ByteSwapDescriptionTest, WorksWithoutABlockHeap)
{
    // With no heap set, the nodes must come from elsewhere. Unloading happens before the heap is
    // put back, so they are freed under the same condition as they were made, and the heap must
    // still show nothing in use.
    VBlockHeap* heap = gBlockHeap;
    gBlockHeap = nullptr;
    EXPECT_EQ(Load("A 1\nWords [2]\nN 0\nLongs\nEndStructure\nEndStructure\n"), 0);
    ASSERT_NE(GetSwapDescription(1), nullptr);
    EXPECT_EQ(GetSwapDescription(1)->childCount, 2);
    UnloadByteSwapDescriptions();
    gBlockHeap = heap;
    EXPECT_EQ(gBlockHeap->GetUsedBytes(), 0);
}

TEST_F(ByteSwapDescriptionTest, UnloadGivesEveryBlockBack)
{
    // The second description also has number 1 and replaces the first, which owns a switch, a case
    // and a named field.
    ASSERT_EQ(Load("A 1\nWords n\nSwitch n\nCase 1\nLongs x\nEndCase\nEndSwitch\nEndStructure\n"
                   "A 1\nBytes\nEndStructure\n"),
        0);
    // This shows that the nodes do live in the block heap; otherwise the zero after unloading
    // would prove nothing.
    EXPECT_GT(gBlockHeap->GetUsedBytes(), 0);
    UnloadByteSwapDescriptions();
    EXPECT_EQ(gBlockHeap->GetUsedBytes(), 0) << "replaced descriptions are freed too";
    EXPECT_EQ(Load("A 1\nWords n\nCountedArray n Missing\nEndStructure\n"), kByteSwapErrSyntax);
    EXPECT_EQ(gBlockHeap->GetUsedBytes(), 0) << "a rejected text leaves nothing behind";
}

} // namespace

// --- the file in the extensions folder ---

#include "FileTestSupport.h"
#include "framework/files/ClientFolder.h"
#include "framework/files/VFolder.h"

namespace {

// ScratchFolders reads this path on each call, so it must be set before a lookup is made.
std::string sExtensions;

struct ScratchFolders final : ClientFolders {
    // Each call for the extensions folder makes a new VFolder; other folder numbers answer null.
    VFolder* ClientFolder(int32_t number, bool) override
    {
        return number == kClientFolderExtensions ? new VFolder(Text(sExtensions)) : nullptr;
    }
};

class ByteSwapFileTest : public ScratchFolderTest {
protected:
    ScratchFolders fScratchFolders;
    void SetUp() override
    {
        // The base SetUp goes first, because the folder path is copied from it afterwards.
        ScratchFolderTest::SetUp();
        sExtensions = fFolder;
        SetClientFolders(fScratchFolders);
    }

    void TearDown() override
    {
        // The folder lookup is reset while fScratchFolders still exists, so that no later call can
        // reach a destroyed member.
        ResetClientFolders();
        UnloadByteSwapDescriptions();
        ScratchFolderTest::TearDown();
    }
};

TEST_F(ByteSwapFileTest, LoadsFromTheExtensionsFolder)
{
    char path[4096];
    ASSERT_TRUE(GetByteSwapFilePath(path, sizeof path));
    EXPECT_EQ(std::string(path), PathOf("ByteSwap.txt"));
    EXPECT_EQ(LoadByteSwapDescriptions(), kFileErrNotFound) << "no file yet";

    WriteFile("ByteSwap.txt", "A 3\r\nLongs\r\nEndStructure\r\n");
    EXPECT_EQ(LoadByteSwapDescriptions(), 0) << ByteSwapErrorText();
    EXPECT_NE(GetSwapDescription(3), nullptr);

    // The faulty file replaces a good one that is already loaded. Description 3 must be gone
    // afterwards, so a failed load clears the table and does not keep the old one.
    WriteFile("ByteSwap.txt", "A 3\nLongs\nCountedArray n B\nEndStructure\n");
    EXPECT_EQ(LoadByteSwapDescriptions(), kByteSwapErrSyntax);
    EXPECT_EQ(GetSwapDescription(3), nullptr);
    EXPECT_NE(std::string(ByteSwapErrorText()).find("line 3"), std::string::npos) << ByteSwapErrorText();
}

TEST_F(ByteSwapFileTest, NoExtensionsFolderIsAnError)
{
    struct NoFolders final : ClientFolders {
        VFolder* ClientFolder(int32_t, bool) override { return nullptr; }
    } none;
    SetClientFolders(none);
    // Sixteen bytes are enough, since without a folder no path is built.
    char path[16];
    EXPECT_FALSE(GetByteSwapFilePath(path, sizeof path));
    EXPECT_EQ(LoadByteSwapDescriptions(), kByteSwapErrNoFolder);
}

TEST_F(ByteSwapFileTest, ShippedFileParses)
{
    // The directory is a string literal set by the build, joined to the file name at compile time.
    EXPECT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0) << ByteSwapErrorText();
    for (int32_t number : {1, 2, 4})
        EXPECT_NE(GetSwapDescription(number), nullptr) << number;
}

// No fixture is used here, because the test needs the default folder lookup and not the scratch
// one.
TEST(ByteSwapDefaultFolderTest, ExtensionsFolderIsBesideTheProgram)
{
    ResetClientFolders();
    char path[4096];
    ASSERT_TRUE(GetByteSwapFilePath(path, sizeof path));
    std::string text(path);
    EXPECT_NE(text.find("/KQ Extensions/ByteSwap.txt"), std::string::npos) << text;
}

} // namespace

/*
 * Checks resource files on disk through VMacResFile, and the rule that turns a file name into its
 * .RSR path. The fixture keeps an outer resource file current around each test, because the
 * current file is state shared by the open files and the object's calls must leave it as they
 * found it. Tests write a file with WriteTestResourceFile or through the object, open it by name,
 * and read the data back, often after closing and opening again. Others wrap a reference number
 * opened elsewhere, which the object uses without owning.
 */
#include "framework/files/VMacResFile.h"

#include "FileTestSupport.h"
#include "ResourceFileTestSupport.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VStr.h"
#include "framework/files/VFile.h"

#include <memory>

namespace {

constexpr uint32_t kData = FourCC("DATA");
constexpr uint32_t kText = FourCC("TEXT");

TEST(ResourceFilePathTest, ExtensionIsReplacedByRSR)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // An extension is looked for just in the last four characters, going backwards. "/dir.x/f"
    // ends in ".x/f", so the '/' is met before the '.' and the folder's dot is left alone;
    // "/a/b.c" ends in "/b.c", where the '.' comes first and ".c" is replaced.
    const Case cases[] = {
        {"Texts.txt", "Texts.RSR"},
        {"Report.html", "Report.html.RSR"},    // "html" holds no '.'
        {"/dir.x/file", "/dir.x/file.RSR"},
        {"/dir.x/f", "/dir.x/f.RSR"},          // the search stops at '/'
        {"/a/b.c", "/a/b.RSR"},
        {"plain", "plain.RSR"},
        {"Texts.RSR", "Texts.RSR"},
    };
    for (const Case& c : cases) {
        VText out;
        ResourceFilePathOf(Text(c.name), out);
        EXPECT_EQ(Utf8(out), c.expected) << c.name;
    }
}

TEST(ResourceFilePathTest, OnlyNamesOfAtMost251CharactersGetRSR)
{
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::string folder = "/" + std::string(198, 'd') + "/";   // 200 characters
    // The limit applies to the name once its extension is off. 200 + 51 = 251 characters plus
    // ".RSR" make 255. With 52 the result would be 256, so the name comes back whole, its ".txt"
    // included.
    const Case cases[] = {
        {folder + std::string(51, 'n'), folder + std::string(51, 'n') + ".RSR"},   // 251
        {folder + std::string(52, 'n'), folder + std::string(52, 'n')},            // 252
        {folder + std::string(51, 'n') + ".txt", folder + std::string(51, 'n') + ".RSR"},
        {folder + std::string(52, 'n') + ".txt", folder + std::string(52, 'n')},
        {folder + std::string(100, 'n'), folder + std::string(100, 'n')},
    };
    for (const Case& c : cases) {
        VText out;
        ResourceFilePathOf(Text(c.name.c_str()), out);
        EXPECT_EQ(Utf8(out), c.expected) << c.name.size() << " characters";
    }
}

// An outer resource file is current around each test, as the program's is.
class VMacResFileTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since PathOf needs the scratch folder that the outer file is
        // written into.
        ScratchFolderTest::SetUp();
        WriteTestResourceFile(PathOf("Outer.RSR"), {});
        fOuterCurrent = TbOpenResFile(PathOf("Outer.RSR").c_str());
        ASSERT_NE(fOuterCurrent, -1);
    }
    void TearDown() override
    {
        // The outer file is closed before the base class takes the scratch folder down. Objects
        // local to a test are already destroyed by then.
        TbCloseResFile(fOuterCurrent);
        ScratchFolderTest::TearDown();
    }

    // The name goes through the .RSR rule, so Open("Texts.txt") works on Texts.RSR. The caller
    // owns the object, and letting it go closes the file.
    std::unique_ptr<VMacResFile> Open(const std::string& name, bool create)
    {
        VText path = Text(PathOf(name));
        return std::make_unique<VMacResFile>(&path, create);
    }

    int16_t fOuterCurrent = -1;
};

TEST_F(VMacResFileTest, OpenByNameCreatesTheRSRFileWhenAsked)
{
    // The temporary object is gone at the end of this statement, so the next line sees what a
    // refused open left on disk: no file at all.
    EXPECT_FALSE(Open("Texts.txt", /*create=*/false)->IsOpen());
    EXPECT_EQ(ReadFile("Texts.RSR"), "<missing>");
    {
        auto file = Open("Texts.txt", /*create=*/true);
        ASSERT_TRUE(file->IsOpen());
        EXPECT_TRUE(file->IsOwned());
        EXPECT_EQ(TbCurResFile(), fOuterCurrent) << "the open restores the current file";
    }
    EXPECT_NE(ReadFile("Texts.RSR"), "<missing>");
    // "Texts" and "Texts.txt" both lead to Texts.RSR, so the file made above is found again
    // without create.
    EXPECT_TRUE(Open("Texts", /*create=*/false)->IsOpen());
}

TEST_F(VMacResFileTest, ClosedFileAnswersNeutralResults)
{
    // The cast selects the constructor that takes a reference number; -1 stands for no open file.
    VMacResFile file(int16_t(-1));
    ASSERT_FALSE(file.IsOpen());
    // Starts as true so that the check below proves GetResource writes false, rather than leaving
    // the flag untouched.
    bool loaded = true;
    EXPECT_EQ(file.GetResource(kData, 1, &loaded), nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(file.AddResource(kData, 1, nullptr, "x", 1), -1);
    EXPECT_EQ(file.CountResources(kData), 0);
    EXPECT_EQ(file.Update(), kResFileErrNotOpen);
    EXPECT_FALSE(file.ResourceExists(kData, 1));
    EXPECT_EQ(file.GetTypes(), nullptr);
    EXPECT_EQ(file.GetIndResourceID(kData, 1), -1);
    EXPECT_EQ(file.GetResourceSizeByID(kData, 1), 0u);
    EXPECT_FALSE(file.RemoveAllOfType(kData));
}

TEST_F(VMacResFileTest, AddedResourcesPersistAndReplaceByID)
{
    {
        auto file = Open("Data.RSR", /*create=*/true);
        // An ID of -1 asks the file to choose a free one; the answer is the ID used, or -1 on
        // failure.
        int16_t fresh = file->AddResource(kData, -1, nullptr, "abc", 3);
        ASSERT_NE(fresh, -1);
        EXPECT_TRUE(file->ResourceExists(kData, fresh));
        VText name = Text("Named");
        EXPECT_EQ(file->AddResource(kData, 5, &name, "first", 5), 5);
        // Adding under a used ID replaces the data here, so the count stays at two: the chosen ID
        // and 5. VMemResFile instead gives the new resource another ID.
        EXPECT_EQ(file->AddResource(kData, 5, &name, "second", 6), 5) << "replaces";
        EXPECT_EQ(file->CountResources(kData), 2);
        EXPECT_EQ(TbCurResFile(), fOuterCurrent);
    }
    // The first object was destroyed at the end of the block, so everything read from here on
    // comes from the file on disk.
    auto file = Open("Data.RSR", /*create=*/false);
    ASSERT_TRUE(file->IsOpen());
    EXPECT_EQ(TestBytesOf(file->GetResource(kData, 5, nullptr)), "second");
    EXPECT_EQ(file->GetResourceSizeByID(kData, 5), 6u);
    VStr<255> name;
    file->GetResourceNameByID(&name, kData, 5);
    EXPECT_EQ(Utf8(name), "Named");
    VText newName = Text("Renamed");
    file->SetResourceName(kData, 5, &newName);
    file->GetResourceNameOfHandle(&name, file->GetResource(kData, 5, nullptr));
    EXPECT_EQ(Utf8(name), "Renamed");
}

TEST_F(VMacResFileTest, NameOrIDTakesOnlyExactDecimalTextAsID)
{
    WriteTestResourceFile(PathOf("Names.RSR"), {
        {kText, 128, "", "by id"},
        {kText, 300, "0128", "by name"},
        {kText, -7, "", "negative"},
    });
    auto file = Open("Names.RSR", false);
    struct Case {
        const char* name;
        const char* expected;
    };
    // Text counts as an ID just when it is written exactly as the number would be. "0128" has a
    // leading zero and is looked up as a name, which finds ID 300 and not 128. "+128" and 70000,
    // which does not fit 16 bits, are names too, and no resource bears them.
    const Case cases[] = {
        {"128", "by id"},
        {"0128", "by name"},
        {"-7", "negative"},
        {"+128", "<none>"},
        {"70000", "<none>"},
    };
    for (const Case& c : cases) {
        VText name = Text(c.name);
        EXPECT_EQ(TestBytesOf(file->GetResourceByNameOrID(kText, &name, nullptr)), c.expected) << c.name;
    }
}

TEST_F(VMacResFileTest, EnumeratesTypesIDsAndNames)
{
    WriteTestResourceFile(PathOf("Many.RSR"), {
        {kText, 1, "one", "a"},
        {kText, 2, "", "b"},
        {kData, 9, "nine", "c"},
    });
    auto file = Open("Many.RSR", false);
    // The caller owns the arrays that GetTypes, GetResourceIDs and GetResourceNames return, hence
    // the unique_ptr. Their elements count from 1.
    std::unique_ptr<VArrayLong> types(file->GetTypes());
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->GetCount(), 2);
    // Types come in the order of the file, TEXT before DATA, not sorted by code.
    EXPECT_EQ(uint32_t(types->GetLong(1)), kText);
    EXPECT_EQ(uint32_t(types->GetLong(2)), kData);
    std::unique_ptr<VArrayWord> ids(file->GetResourceIDs(kText));
    ASSERT_EQ(ids->GetCount(), 2);
    EXPECT_EQ(ids->GetWord(1), 1);
    EXPECT_EQ(ids->GetWord(2), 2);
    std::unique_ptr<VArrayString> names(file->GetResourceNames(kText));
    // The unnamed resource 2 still has an element, so names and IDs stay in step by index.
    ASSERT_EQ(names->GetCount(), 2);
    VStr<255> text;
    names->GetText(text, nullptr, 1);
    EXPECT_EQ(Utf8(text), "one");
    EXPECT_EQ(file->GetIndResourceID(kData, 1), 9);
    EXPECT_EQ(file->GetIndResourceID(kData, 2), -1);
    // A Pascal string: the length byte 4, then the characters. The hex escape ends at 'n', which
    // is no hex digit.
    unsigned char nine[] = "\x04nine";
    EXPECT_EQ(file->GetIDByPName(kData, nine), 9);
    EXPECT_EQ(file->GetIDByCName(kText, "one"), 1);

    EXPECT_TRUE(file->RemoveAllOfType(kText));
    EXPECT_EQ(file->CountResources(kText), 0);
    EXPECT_EQ(file->CountResources(kData), 1);
}

TEST_F(VMacResFileTest, WholeChainFlagWidensLookups)
{
    WriteTestResourceFile(PathOf("Older.RSR"), {{kData, 1, "", "older"}});
    WriteTestResourceFile(PathOf("Newer.RSR"), {{kData, 2, "", "newer"}});
    auto older = Open("Older.RSR", false);
    // Opened after Older.RSR, so this file stands before it in the chain and a search that starts
    // here can go on to the older one.
    auto newer = Open("Newer.RSR", false);
    EXPECT_EQ(newer->GetResource(kData, 1, nullptr), nullptr) << "this file only";
    EXPECT_EQ(newer->CountResources(kData), 1);
    newer->SetWholeChain(true);
    EXPECT_EQ(TestBytesOf(newer->GetResource(kData, 1, nullptr)), "older");
    // One resource of its own and one from Older.RSR; the outer file below them has none.
    EXPECT_EQ(newer->CountResources(kData), 2);
}

TEST_F(VMacResFileTest, BeginUseAndEndUseNest)
{
    WriteTestResourceFile(PathOf("A.RSR"), {});
    WriteTestResourceFile(PathOf("B.RSR"), {});
    auto a = Open("A.RSR", false);
    auto b = Open("B.RSR", false);
    int16_t before = TbCurResFile();
    // Each BeginUse remembers the file that was current and EndUse puts it back, so pairs on
    // different objects must close in the reverse order: b, then a.
    a->BeginUse();
    EXPECT_EQ(TbCurResFile(), a->RefNum());
    b->BeginUse();
    EXPECT_EQ(TbCurResFile(), b->RefNum());
    b->EndUse();
    EXPECT_EQ(TbCurResFile(), a->RefNum());
    a->EndUse();
    EXPECT_EQ(TbCurResFile(), before);
    a->EndUse();
    EXPECT_EQ(TbCurResFile(), before) << "an unmatched EndUse does nothing";
}

TEST_F(VMacResFileTest, DetachedResourceStaysInTheFile)
{
    WriteTestResourceFile(PathOf("Keep.RSR"), {{kData, 3, "", "kept data"}});
    {
        auto file = Open("Keep.RSR", false);
        Handle h = file->GetResource(kData, 3, nullptr);
        // Detaching hands the same handle to the caller, who must dispose of it. The resource
        // stays in the file, so neither the disposal nor the Update that follows removes it.
        Handle mine = file->DetachResource(h);
        ASSERT_EQ(mine, h);
        EXPECT_EQ(TestBytesOf(mine), "kept data");
        TbDisposeHandle(mine);
        EXPECT_EQ(file->Update(), kTbNoErr);
    }
    auto file = Open("Keep.RSR", false);
    EXPECT_EQ(TestBytesOf(file->GetResource(kData, 3, nullptr)), "kept data");
}

TEST_F(VMacResFileTest, ChangedResourceIsNotReleased)
{
    WriteTestResourceFile(PathOf("Change.RSR"), {{kData, 4, "", "old"}});
    auto file = Open("Change.RSR", false);
    Handle h = file->GetResource(kData, 4, nullptr);
    ASSERT_TRUE(file->SetResourceSize(h, 3));
    std::memcpy(file->LockResource(h), "new", 3);
    file->UnlockResource(h);
    // The new bytes are not written yet, so this release must keep the handle loaded; freeing it
    // would lose them. After WriteResource the same call may let it go, and the next get still
    // answers "new".
    file->ReleaseResource(h);
    EXPECT_EQ(TestBytesOf(h), "new") << "still loaded";
    file->WriteResource(h);
    file->ReleaseResource(h);
    EXPECT_EQ(TestBytesOf(file->GetResource(kData, 4, nullptr)), "new");
}

TEST_F(VMacResFileTest, FileClosedBehindTheObjectIsLeftAlone)
{
    WriteTestResourceFile(PathOf("Gone.RSR"), {{kData, 1, "", "x"}});
    WriteTestResourceFile(PathOf("Other.RSR"), {});
    auto other = Open("Other.RSR", false);
    int16_t saved = TbCurResFile();
    int16_t ref = TbOpenResFile(PathOf("Gone.RSR").c_str());
    TbUseResFile(saved);
    VMacResFile wrapper(ref);
    // The wrapper still holds the number of a file that is now closed. It must notice this before
    // each call.
    TbCloseResFile(ref);
    // With another file current, a call that ignored the closed file would land in this one. The
    // count of 0 below shows that the add did not.
    TbUseResFile(other->RefNum());
    EXPECT_EQ(wrapper.AddResource(kData, 7, nullptr, "y", 1), -1);
    EXPECT_EQ(wrapper.GetResource(kData, 1, nullptr), nullptr);
    other->SetWholeChain(false);
    EXPECT_EQ(other->CountResources(kData), 0) << "nothing reached the current file";
    TbUseResFile(saved);
}

TEST_F(VMacResFileTest, FrameworkTypesAreConvertedAsTheyPass)
{
    // 'lowr' is a run of 16-bit items: stored big-endian, held in host order.
    WriteTestResourceFile(PathOf("Tables.RSR"), {{FourCC("lowr"), 0, "", std::string("\x01\x02", 2)}});
    auto file = Open("Tables.RSR", false);
    Handle h = file->GetResource(FourCC("lowr"), 0, nullptr);
    ASSERT_NE(h, nullptr);
    int16_t value;
    std::memcpy(&value, *h, 2);
    // The stored bytes 01 02 mean 258. Read without conversion on a little-endian host they would
    // give 0x0201, or 513.
    EXPECT_EQ(value, 0x0102);
}

TEST_F(VMacResFileTest, AttachRefNumSwitchesFiles)
{
    WriteTestResourceFile(PathOf("First.RSR"), {{kData, 1, "", "first"}});
    WriteTestResourceFile(PathOf("Second.RSR"), {{kData, 1, "", "second"}});
    auto first = Open("First.RSR", false);
    int16_t saved = TbCurResFile();
    int16_t second = TbOpenResFile(PathOf("Second.RSR").c_str());
    TbUseResFile(saved);
    {
        VMacResFile file(first->RefNum());
        EXPECT_FALSE(file.IsOwned());
        // The object moves to the second file without closing the first, which it did not own. The
        // test opened the second one itself and closes it after the block.
        file.AttachRefNum(second);
        EXPECT_EQ(TestBytesOf(file.GetResource(kData, 1, nullptr)), "second");
    }
    EXPECT_EQ(TestBytesOf(first->GetResource(kData, 1, nullptr)), "first") << "not owned, not closed";
    TbCloseResFile(second);
}

} // namespace

/*
 * Writes a small resource file for each test and reads its strings back through VMacResFile, by
 * number, by name, by reference text and as whole arrays. The fixture writes the resources, opens
 * the file and closes it again before the folder is cleaned up. The tests share the damaged lists
 * it contains, which show that reading is bounded by the data as well as by the stored count.
 * Others check that a remembered list stays usable after its handle is released.
 */
#include "framework/files/VResourceFile.h"

#include "FileTestSupport.h"
#include "ResourceFileTestSupport.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VStr.h"
#include "framework/files/VMacResFile.h"

#include <memory>

namespace {

constexpr uint32_t kStr = FourCC("STR ");
constexpr uint32_t kStrList = FourCC("STR#");

// A file with 'STR ' 200, 'STR#' 200 (two items, named "Pair"), 'STR#' 300
// (named "Trio") and damaged lists: 400 claims five items but holds two,
// 401's second item runs past the end, 402 is one byte long.
class VResourceFileTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because PathOf needs the scratch folder.
        ScratchFolderTest::SetUp();
        // The list claims two items and holds one; the bytes added here pose as the second, with
        // length C8, or 200, and only 3 characters. The literal is in two parts because "abc" are
        // hex digits and would otherwise join the escape.
        std::string badItem = TestStringList(2, {"Fine"}) + std::string("\xC8" "abc", 4);
        WriteTestResourceFile(PathOf("Texts.RSR"), {
            {kStr, 200, "Single", TestPString("Single")},
            {kStrList, 200, "Pair", TestStringList(2, {"One", "Two"})},
            {kStrList, 300, "Trio", TestStringList(3, {"Red", "Green", "Blue"})},
            {kStrList, 400, "", TestStringList(5, {"First", "Second"})},
            {kStrList, 401, "", badItem},
            {kStrList, 402, "", std::string("\x01", 1)},
        });
        // The path names "Texts.txt" while the resources were written to "Texts.RSR". With create
        // off, the file opens only if the .RSR name is derived from the given one.
        VText path = Text(PathOf("Texts.txt"));
        fFile = std::make_unique<VMacResFile>(&path, /*create=*/false);
        ASSERT_TRUE(fFile->IsOpen());
    }
    void TearDown() override
    {
        // The file is closed before the base class clears the folder it lies in.
        fFile.reset();
        ScratchFolderTest::TearDown();
    }

    std::string String(int16_t id, int16_t index)
    {
        VStr<255> out;
        // The old text makes sure that a failed lookup empties the result and does not just leave
        // it alone.
        out.FromCString("stale", kSourceMacRoman);
        fFile->GetString(&out, id, index);
        return Utf8(out);
    }

    std::unique_ptr<VMacResFile> fFile;
};

TEST_F(VResourceFileTest, GetStringReadsStringResourcesAndListItems)
{
    struct Case {
        int16_t id;
        int16_t index;
        const char* expected;
    };
    // An index of 0 or less reads the 'STR ' resource, and list items count from 1. The second
    // {200, 1} comes after list 300 was read, so a remembered list must be matched by its number.
    const Case cases[] = {
        {200, 0, "Single"},      // index 0: the 'STR ' resource, not the list
        {200, -3, "Single"},
        {200, 1, "One"},
        {200, 2, "Two"},
        {200, 3, ""},            // past the count
        {300, 3, "Blue"},
        {200, 1, "One"},         // back to the first list after another
        {201, 1, ""},            // no such list
        {201, 0, ""},            // no such string
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.id, c.index), c.expected) << c.id << "/" << c.index;
}

TEST_F(VResourceFileTest, DamagedListsNeverReadPastTheData)
{
    struct Case {
        int16_t id;
        int16_t index;
        const char* expected;
    };
    const Case cases[] = {
        {400, 2, "Second"},
        {400, 3, ""},            // the count says 5, the data hold 2
        {400, 5, ""},
        {401, 1, "Fine"},
        {401, 2, ""},            // length byte 200 with 3 bytes left
        {402, 1, ""},            // not even a whole count
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.id, c.index), c.expected) << c.id << "/" << c.index;

    VArrayString list;
    // List 400 gives "First" and "Second" and list 401 gives "Fine", so the third element is the
    // one item taken from the second list.
    fFile->AppendStringList(400, &list);
    fFile->AppendStringList(401, &list);
    ASSERT_EQ(list.GetCount(), 3) << "only the whole items are taken";
    VStr<255> text;
    list.GetText(text, nullptr, 3);
    EXPECT_EQ(Utf8(text), "Fine");
}

TEST_F(VResourceFileTest, ResolveStringRefFollowsReferences)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The leading colon makes a text a reference; "200,2" without it is returned as it is. Without
    // an index the 'STR ' resource is read, and a reference that finds nothing gives an empty
    // text, not its own.
    const Case cases[] = {
        {":200,2", "Two"},
        {":200", "Single"},
        {":300,1", "Red"},
        {":200,9", ""},
        {":999", ""},
        {"Plain text", "Plain text"},
        {"200,2", "200,2"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The Pascal string has to stay alive for the call, since only a pointer into it is
        // passed.
        std::string pascal = TestPString(c.text);
        VStr<255> out;
        fFile->ResolveStringRef(&out, reinterpret_cast<const unsigned char*>(pascal.data()));
        EXPECT_EQ(Utf8(out), c.expected) << c.text;
    }
}

TEST_F(VResourceFileTest, CachedListSurvivesItsRelease)
{
    // This first read fills the cache that the two releases below go round.
    EXPECT_EQ(String(200, 1), "One");
    // The list's handle is disposed behind the cache's back.
    fFile->ReleaseResourceByID(kStrList, 200);
    EXPECT_EQ(String(200, 2), "Two");
    Handle list = fFile->GetResource(kStrList, 200, nullptr);
    ASSERT_NE(list, nullptr);
    // Here the release does not go through the file object at all, so the cache cannot count on
    // being told and must notice a dead handle itself.
    TbReleaseResource(list);
    EXPECT_EQ(String(200, 1), "One");
}

TEST_F(VResourceFileTest, StringListsBecomeArrays)
{
    VArrayString list;
    list.AppendString(Text("kept"), /*synchronized=*/false);
    fFile->AppendStringList(300, &list);
    // One element was there and three are added. Positions count from 1, so the old text stays
    // first and "Blue" is fourth.
    ASSERT_EQ(list.GetCount(), 4);
    VStr<255> text;
    list.GetText(text, nullptr, 1);
    EXPECT_EQ(Utf8(text), "kept");
    list.GetText(text, nullptr, 4);
    EXPECT_EQ(Utf8(text), "Blue");

    fFile->GetStringList(200, &list);
    EXPECT_EQ(list.GetCount(), 2) << "emptied first";
    fFile->AppendStringList(999, &list);
    EXPECT_EQ(list.GetCount(), 2) << "a missing list appends nothing";

    // The New functions hand over an array that the caller must delete, or null when there is no
    // such list, so the result needs a check before use.
    std::unique_ptr<VArrayString> fresh(fFile->NewStringList(300));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetCount(), 3);
    EXPECT_EQ(fFile->NewStringList(999), nullptr);

    VText trio = Text("Trio");
    std::unique_ptr<VArrayString> named(fFile->NewStringListByName(&trio));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetCount(), 3);
    VText missing = Text("Nothing");
    EXPECT_EQ(fFile->NewStringListByName(&missing), nullptr);
}

TEST_F(VResourceFileTest, GetStringByNameChoosesTheTypeByIndex)
{
    VText pair = Text("Pair");
    VText single = Text("Single");
    VStr<255> out;
    fFile->GetStringByName(&out, &pair, 2);
    EXPECT_EQ(Utf8(out), "Two");
    fFile->GetStringByName(&out, &single, 0);
    EXPECT_EQ(Utf8(out), "Single");
    // A resource named "Single" exists, but index 1 asks for a list, and there is no fallback to
    // the other type. The text from the call before must be emptied.
    fFile->GetStringByName(&out, &single, 1);
    EXPECT_EQ(Utf8(out), "") << "no list of that name";
}

} // namespace

/*
 * Lists a small scratch folder through VFileIterator and compares the results as sets, since no
 * order of entries is relied on. The fixture makes two plain files, a hidden one and a subfolder;
 * the link test adds symbolic links. First starts a listing, Next continues it until null, and
 * each item returned belongs to the caller. The tests cover the options, type filters, counters
 * and the handling of links.
 */
#include "framework/files/VFileIterator.h"

#include "FileTestSupport.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"

#include <unistd.h>

#include <memory>
#include <set>
#include <string>

namespace {

class VFileIteratorTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        WriteFile("a.txt", "a");
        WriteFile("b.doc", "b");
        WriteFile(".profile", "p");
        MakeFolder("sub");
    }

    // Every item of a listing as its name, folders with a trailing "/".
    std::set<std::string> ListOf(VFileIterator& iterator)
    {
        std::set<std::string> names;
        for (VPath* item = iterator.First(); item != nullptr; item = iterator.Next()) {
            // The full path less the folder's (GetName would take a file
            // named ".profile" for an extension alone).
            VText full;
            item->GetFullPath(full);
            std::string path = Utf8(full);
            EXPECT_EQ(path.compare(0, fFolder.size(), fFolder), 0) << path;
            // Cutting off the prefix leaves bare names such as "a.txt" because fFolder ends with a
            // slash.
            names.insert(path.substr(fFolder.size()));
            EXPECT_EQ(iterator.LastWasFolder(), item->IsFolderPath());
            // The iterator hands each item over, so it is freed here, after the comparison with
            // LastWasFolder.
            delete item;
        }
        return names;
    }

    // symlink stores the target text without looking at it, so links to missing files and cycles
    // can be made too.
    void Link(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(symlink(target.c_str(), PathOf(name).c_str()), 0) << name;
    }
};

using Names = std::set<std::string>;

TEST_F(VFileIteratorTest, OptionsChooseFilesFoldersAndHiddenEntries)
{
    struct Case {
        int32_t options;
        Names expected;
    };
    // kIterHidden only widens what the other two options let through: with both it adds
    // ".profile", alone it lists nothing.
    const Case cases[] = {
        {kIterFiles | kIterFolders, {"a.txt", "b.doc", "sub/"}},
        {kIterFiles, {"a.txt", "b.doc"}},
        {kIterFolders, {"sub/"}},
        {kIterFiles | kIterFolders | kIterHidden, {"a.txt", "b.doc", ".profile", "sub/"}},
        {kIterHidden, {}},
    };
    for (const Case& c : cases) {
        VFileIterator iterator(Text(fFolder), c.options);
        EXPECT_EQ(ListOf(iterator), c.expected) << "options " << c.options;
    }
}

TEST_F(VFileIteratorTest, TypeFilterLetsFoldersAndMatchingFilesThrough)
{
    TestFileTypes types;
    VFileIterator text(Text(fFolder), kIterFiles | kIterFolders, FourCC("TEXT"));
    EXPECT_EQ(ListOf(text), (Names {"a.txt", "sub/"}));
    // No file type is known for this code, so the filter stays empty and also lets "b.doc"
    // through.
    VFileIterator unknown(Text(fFolder), kIterFiles | kIterFolders, FourCC("ZZZZ"));
    EXPECT_EQ(ListOf(unknown), (Names {"a.txt", "b.doc", "sub/"})) << "a filter of no types lets every file through";
    VFileIterator any(Text(fFolder), kIterFiles, 0);
    auto* filter = new VFileTypeFilter();
    filter->AddType(FourCC("WDBN"));
    filter->AddType(FourCC("ZZZZ"));
    EXPECT_EQ(filter->GetTypeCount(), 1) << "an unknown type is not kept";
    // The iterator takes the new filter; the test does not delete it. Setting null below removes
    // filtering altogether.
    any.SetFilter(filter);
    EXPECT_EQ(ListOf(any), (Names {"b.doc"}));
    any.SetFilter(nullptr);
    EXPECT_EQ(ListOf(any), (Names {"a.txt", "b.doc"}));
}

TEST_F(VFileIteratorTest, CountersFollowTheListing)
{
    VFileIterator iterator(Text(fFolder), kIterFiles);
    EXPECT_TRUE(iterator.IsDone());
    EXPECT_EQ(iterator.Next(), nullptr) << "nothing before First";
    std::unique_ptr<VPath> first(iterator.First());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(iterator.IsDone());
    EXPECT_EQ(iterator.GetIndex(), 1);
    std::unique_ptr<VPath> second(iterator.Next());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(iterator.Next(), nullptr);
    EXPECT_TRUE(iterator.IsDone());
    // The call that found the end did not advance the index, which stays at the last item
    // returned.
    EXPECT_EQ(iterator.GetIndex(), 2);
    EXPECT_EQ(iterator.Next(), nullptr);
    std::unique_ptr<VPath> again(iterator.First());
    EXPECT_NE(again, nullptr) << "First starts a new listing";
    EXPECT_EQ(iterator.GetIndex(), 1);
    EXPECT_EQ(iterator.Current(), nullptr);

    // A folder that does not exist lists like an empty one.
    VFileIterator missing(Text(PathOf("missing")), kIterFiles | kIterFolders);
    EXPECT_EQ(missing.First(), nullptr);
    EXPECT_TRUE(missing.IsDone());
}

TEST_F(VFileIteratorTest, LinksAreFilesOrStandForTheirTargets)
{
    // Five links: one to a folder, one to a file, one to nothing, and two that point at each
    // other.
    Link(PathOf("sub"), "to-sub");
    Link(PathOf("a.txt"), "to-a");
    Link(PathOf("gone"), "to-gone");
    Link(PathOf("loop2"), "loop1");
    Link(PathOf("loop1"), "loop2");
    VFileIterator plain(Text(fFolder), kIterFiles);
    EXPECT_EQ(ListOf(plain), (Names {"a.txt", "b.doc", "to-sub", "to-a", "to-gone", "loop1", "loop2"}))
        << "a link is a file entry, whatever it leads to";

    // Only files are asked for, yet the target folder "sub/" is expected, because its link counts
    // as a file entry before it is resolved.
    VFileIterator resolved(Text(fFolder), kIterFiles | kIterResolveLinks);
    Names items;
    std::string real = Utf8(Text(fFolder));
    for (VPath* item = resolved.First(); item != nullptr; item = resolved.Next()) {
        VText full;
        item->GetFullPathText(full);
        items.insert(Utf8(full));
        delete item;
    }
    char resolvedFolder[4096];
    // Resolved targets come back with their real path, which differs from fFolder if the scratch
    // folder is itself reached through a link. "a.txt" may thus appear under two spellings; where
    // both are the same, the set merges them. realpath drops the trailing slash, so it is added
    // again.
    ASSERT_NE(realpath(fFolder.c_str(), resolvedFolder), nullptr);
    std::string base = std::string(resolvedFolder) + "/";
    EXPECT_EQ(items, (Names {PathOf("a.txt"), PathOf("b.doc"), base + "sub/", base + "a.txt"}))
        << "targets in place of links; a missing target and a cycle give nothing";
}

} // namespace

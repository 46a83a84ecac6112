// The file a folder stands for, on folders made here: a table of folders,
// each with the entry expected (or none), links standing in for aliases
// and names starting with "." for invisible entries.
#include "framework/files/FileInFolder.h"

#include "FileTestSupport.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using FileInFolderTest = ScratchFolderTest;

// Each row gets its own folder, named "c" plus the row's index, and expected paths such as
// "c1/z.txt" rely on that. A row inserted in the middle shifts the folder names of the rows after
// it, so their paths must change too.
TEST_F(FileInFolderTest, TheFolderStandsForItsFirstVisibleEntryOrItsFirstLink)
{
    struct Entry {
        const char* name;
        const char* kind;     // "file", "folder", or "link" to the target named
        const char* target;   // for a link, relative to the scratch folder
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        const char* expected;   // the scratch path found, or null for none
    };
    const Case cases[] = {
        {"the first visible file in name order", {{"b.txt", "file", ""}, {"a.txt", "file", ""}}, "c0/a.txt"},
        {"invisible plain files are passed over", {{".hidden", "file", ""}, {"z.txt", "file", ""}}, "c1/z.txt"},
        {"only invisible plain files: none", {{".one", "file", ""}, {".two", "file", ""}}, nullptr},
        {"an invisible link comes before later visible entries",
            {{".link", "link", "target.txt"}, {"a.txt", "file", ""}}, "target.txt"},
        {"a link is followed to its end", {{"a", "link", "chain"}}, "target.txt"},
        {"a first visible entry that is a folder: none", {{"a", "folder", ""}, {"b.txt", "file", ""}}, nullptr},
        {"a link to a folder: none", {{"a", "link", "c6/a"}}, nullptr},
        {"a link that leads nowhere: none", {{"a", "link", "missing"}, {"b.txt", "file", ""}}, nullptr},
        {"an empty folder: none", {}, nullptr},
    };
    // Both targets lie beside the case folders, not inside them, so no lookup can find them except
    // through a link. The link "chain" leads to "target.txt", so the entry "a" of one row needs
    // two steps to reach a file.
    WriteFile("target.txt", "t");
    ASSERT_EQ(symlink(PathOf("target.txt").c_str(), PathOf("chain").c_str()), 0);
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].name);
        const std::string folder = "c" + std::to_string(c);
        MakeFolder(folder);
        // Entries are created in the order of the row. The first row makes "b.txt" before "a.txt",
        // so an answer by creation order would differ from the answer by name.
        for (const Entry& e : cases[c].entries) {
            const std::string path = folder + "/" + e.name;
            if (std::string(e.kind) == "file")
                WriteFile(path, "x");
            else if (std::string(e.kind) == "folder")
                MakeFolder(path);
            else
                ASSERT_EQ(symlink(PathOf(e.target).c_str(), PathOf(path).c_str()), 0);
        }
        // The starting value shows whether a failed lookup leaves the caller's string alone, which
        // an empty string could not tell from a cleared one.
        std::string found = "untouched";
        const bool answered = FindFileInFolder(PathOf(folder), &found);
        if (cases[c].expected == nullptr) {
            EXPECT_FALSE(answered);
            EXPECT_EQ(found, "untouched");
        } else {
            // The answer is a path with its links resolved, so the expected path goes through
            // realpath as well. Otherwise a temporary folder that is itself reached through a link
            // would make equal files look different.
            char real[4096];
            ASSERT_NE(realpath(PathOf(cases[c].expected).c_str(), real), nullptr);
            EXPECT_TRUE(answered);
            EXPECT_EQ(found, real);
        }
    }
}

TEST_F(FileInFolderTest, AFileOrALinkToAFolderIsTakenAsItLeads)
{
    WriteFile("plain.txt", "x");
    MakeFolder("folder");
    WriteFile("folder/inside.txt", "x");
    // Here the link is the folder argument itself, not an entry in it. It is followed, and the
    // answer names "folder/inside.txt" rather than a path through "to-folder".
    ASSERT_EQ(symlink(PathOf("folder").c_str(), PathOf("to-folder").c_str()), 0);
    std::string found = "untouched";
    EXPECT_FALSE(FindFileInFolder(PathOf("plain.txt"), &found)) << "a file is no folder";
    EXPECT_FALSE(FindFileInFolder(PathOf("missing"), &found));
    EXPECT_EQ(found, "untouched");
    ASSERT_TRUE(FindFileInFolder(PathOf("to-folder"), &found));
    char real[4096];
    ASSERT_NE(realpath(PathOf("folder/inside.txt").c_str(), real), nullptr);
    EXPECT_EQ(found, real);
}

} // namespace

/*
 * Scans a folder and checks how its entries are classified, then checks failed opens and the
 * current folder calls. A scan is opened, stepped until no entry is found, and closed; the entry
 * structure is reused for each step.
 */
#include "platform/toolbox/TbFolderScan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

namespace {

class TbFolderScanTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-scan-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + fFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string PathOf(const std::string& name) const { return fFolder + "/" + name; }

    std::string fFolder;
};

TEST_F(TbFolderScanTest, EntriesSayFolderOrLinkWithoutFollowingLinks)
{
    ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0755), 0);
    int fd = open(PathOf("file").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(symlink(PathOf("sub").c_str(), PathOf("to-sub").c_str()), 0);
    // The target does not exist, so following this link would fail; the entry must still be listed
    // as a link.
    ASSERT_EQ(symlink(PathOf("gone").c_str(), PathOf("to-gone").c_str()), 0);

    TbFolderScan* scan = nullptr;
    ASSERT_EQ(TbNativeOpenFolderScan(fFolder.c_str(), &scan), 0);
    std::map<std::string, std::string> kinds;
    TbFolderEntry entry {};
    bool found = false;
    // The end of the folder is a result of 0 with found false; an error also ends the loop.
    while (TbNativeNextFolderEntry(scan, &entry, &found) == 0 && found)
        kinds[entry.name] = entry.isLink ? "link" : (entry.isFolder ? "folder" : "file");
    TbNativeCloseFolderScan(scan);
    // The map makes the comparison independent of scan order, and exact equality also rules out
    // "." and "..".
    EXPECT_EQ(kinds, (std::map<std::string, std::string> {
                         {"sub", "folder"}, {"file", "file"}, {"to-sub", "link"}, {"to-gone", "link"}}));
}

TEST_F(TbFolderScanTest, MissingFoldersAndTheCurrentFolder)
{
    // A non-null dummy, not meant to be dereferenced, shows that a failed open clears the pointer.
    TbFolderScan* scan = reinterpret_cast<TbFolderScan*>(1);
    EXPECT_EQ(TbNativeOpenFolderScan(PathOf("missing").c_str(), &scan), ENOENT);
    EXPECT_EQ(scan, nullptr);
    TbNativeCloseFolderScan(nullptr);

    // The current folder belongs to the whole process, so it is saved here and restored at the end
    // for later tests.
    char before[4096];
    ASSERT_EQ(TbNativeGetCurrentFolder(before, sizeof before), 0);
    ASSERT_EQ(TbNativeSetCurrentFolder(fFolder.c_str()), 0);
    char now[4096];
    ASSERT_EQ(TbNativeGetCurrentFolder(now, sizeof now), 0);
    char real[4096];
    ASSERT_NE(realpath(fFolder.c_str(), real), nullptr);
    EXPECT_STREQ(now, real);
    EXPECT_NE(TbNativeGetCurrentFolder(now, 2), 0) << "a buffer too small";
    EXPECT_NE(TbNativeSetCurrentFolder(PathOf("missing").c_str()), 0);
    ASSERT_EQ(TbNativeSetCurrentFolder(before), 0);
}

} // namespace

// Granting access and asking for write access through paths: the owner gets
// full use and nobody else gains anything; the write-access answer is the
// running user's own, also for a user other than root.
#include "framework/files/FileSecurity.h"

#include "FileTestSupport.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"

#include <sys/stat.h>

namespace {

// Adds a look at the permission bits to the scratch folder, so that a test can compare what a
// grant left on disk.
class FileSecurityTest : public ScratchFolderTest {
protected:
    uint32_t ModeOf(const std::string& name) const
    {
        struct stat info {};
        // The failure value cannot be mistaken for a mode, because real answers are masked to
        // 07777. The mask drops the file type bits, so files and folders compare alike.
        if (stat(PathOf(name).c_str(), &info) != 0)
            return 0xFFFFFFFF;
        return info.st_mode & 07777;
    }
};

TEST_F(FileSecurityTest, GrantAccessGivesTheOwnerFullUseOnly)
{
    struct Case {
        bool folder;
        uint32_t before;
        uint32_t after;
    };
    // A grant only adds owner bits: 0600 for a file, 0700 for a folder. So 0070 becomes 0670 with
    // the group bits kept, 0500 on a folder becomes 0700, and 0755 on a file stays as it is.
    const Case cases[] = {
        {false, 0000, 0600}, {false, 0400, 0600}, {false, 0644, 0644}, {false, 0070, 0670},
        {false, 0755, 0755}, {true, 0000, 0700}, {true, 0500, 0700}, {true, 0750, 0750},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "item" + std::to_string(index++);
        if (c.folder)
            MakeFolder(name);
        else
            WriteFile(name, "x");
        // The mode is set after the item exists, because chmod sets exactly the given bits, while
        // a mode given at creation is cut by the process's umask.
        ASSERT_EQ(chmod(PathOf(name).c_str(), c.before), 0);
        // The value -2 is neither success (0) nor the failure answer (-1), so a result that was
        // not set would show.
        int16_t result = -2;
        if (c.folder) {
            VFolder folder(Text(PathOf(name)));
            result = folder.GrantAccess();
        } else {
            VFile file(Text(PathOf(name)));
            result = file.GrantAccess();
        }
        EXPECT_EQ(result, 0) << name << " from " << std::oct << c.before;
        EXPECT_EQ(ModeOf(name), c.after) << name << " from " << std::oct << c.before;
    }
}

TEST_F(FileSecurityTest, GrantAccessFailsForMissingAndForeignFiles)
{
    VFile missing(Text(PathOf("missing")));
    EXPECT_EQ(missing.GrantAccess(), -1);

    WriteFile("theirs", "x");
    // With 0666 everyone may write the file, yet the grant must still fail, since changing
    // permissions depends on ownership and not on write access.
    ASSERT_EQ(chmod(PathOf("theirs").c_str(), 0666), 0);
    const std::string path = PathOf("theirs");
    // A failed expectation inside the child would not reach this process, so the lambda turns its
    // finding into an exit code: 0 when the grant was refused, 1 when it went through.
    EXPECT_EQ(RunUnprivileged([&] {
        VFile file(Text(path));
        return file.GrantAccess() == -1 ? 0 : 1;
    }),
        0) << "only the owner may change the permissions";
}

TEST_F(FileSecurityTest, CanWriteTellsTheRunningUsersTruth)
{
    WriteFile("file", "x");
    MakeFolder("folder");
    VFile file(Text(PathOf("file")));
    VFolder folder(Text(PathOf("folder")));
    EXPECT_TRUE(file.CanWrite());
    EXPECT_TRUE(folder.CanWrite());
    VFile missing(Text(PathOf("missing")));
    EXPECT_FALSE(missing.CanWrite());

    struct Case {
        const char* name;
        uint32_t mode;
        bool writable;
    };
    // For a user who does not own the item, 0644 leaves only reading, while 0666 and 0622 add the
    // write bit for others. The 0622 row shows that writing does not depend on being able to read.
    const Case cases[] = {
        {"file", 0644, false}, {"file", 0666, true}, {"file", 0622, true},
        {"folder", 0755, false}, {"folder", 0777, true}, {"folder", 0775, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chmod(PathOf(c.name).c_str(), c.mode), 0);
        const std::string path = PathOf(c.name);
        const bool isFolder = std::string(c.name) == "folder";
        // The answers 1 and 0 stand for yes and no. A child that could not run gives -1 and one
        // that could not drop its privileges gives 120, so neither passes for a "not writable".
        const int answer = RunUnprivileged([&] {
            if (isFolder) {
                VFolder target(Text(path));
                return target.CanWrite() ? 1 : 0;
            }
            VFile target(Text(path));
            return target.CanWrite() ? 1 : 0;
        });
        EXPECT_EQ(answer, c.writable ? 1 : 0) << c.name << " " << std::oct << c.mode;
    }
}

TEST_F(FileSecurityTest, NativePathsCanBeAskedDirectly)
{
    WriteFile("file", "x");
    // Starting from no permissions at all, the grant has to give exactly 0600. The calls below
    // take empty and null paths and must answer with a failure.
    ASSERT_EQ(chmod(PathOf("file").c_str(), 0), 0);
    EXPECT_EQ(GrantOwnerAccess(PathOf("file").c_str()), 0);
    EXPECT_EQ(ModeOf("file"), 0600u);
    EXPECT_TRUE(CanWriteNativePath(PathOf("file").c_str()));
    EXPECT_EQ(GrantOwnerAccess(""), -1);
    EXPECT_EQ(GrantOwnerAccess(nullptr), -1);
    EXPECT_FALSE(CanWriteNativePath(nullptr));
}

} // namespace

// Ownership, permission bits and the write-access question of the running
// user (who may be root: the unprivileged answers are asked in a child that
// gives up root first).
#include "platform/native/NativeFileSecurity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class NativeFileSecurityTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-security-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        ASSERT_EQ(chmod(pattern, 0755), 0);
        fFolder = pattern;
        fFile = fFolder + "/file";
        const int fd = open(fFile.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(chmod(fFile.c_str(), 0640), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }

    // The answer of check in a child running as the user "nobody" when this
    // process is root; -1 when the child failed.
    static int AsNobody(bool (*check)(const char*), const std::string& path)
    {
        const pid_t child = fork();
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            _exit(check(path.c_str()) ? 1 : 0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::string fFolder;
    std::string fFile;
};

TEST_F(NativeFileSecurityTest, ReadsOwnershipAndPermissions)
{
    NativeFileSecurityInfo info {};
    ASSERT_EQ(NativeGetFileSecurity(fFile.c_str(), &info), 0);
    EXPECT_EQ(info.owner, NativeEffectiveUser());
    EXPECT_EQ(info.permissions, 0640u);
    EXPECT_FALSE(info.isFolder);
    ASSERT_EQ(NativeGetFileSecurity(fFolder.c_str(), &info), 0);
    EXPECT_TRUE(info.isFolder);
    EXPECT_EQ(NativeGetFileSecurity((fFolder + "/missing").c_str(), &info), ENOENT);
    EXPECT_EQ(NativeGetFileSecurity("", &info), EINVAL);
}

TEST_F(NativeFileSecurityTest, SetsPermissionBits)
{
    ASSERT_EQ(NativeSetFilePermissions(fFile.c_str(), 0604), 0);
    NativeFileSecurityInfo info {};
    ASSERT_EQ(NativeGetFileSecurity(fFile.c_str(), &info), 0);
    EXPECT_EQ(info.permissions, 0604u);
    EXPECT_EQ(NativeSetFilePermissions((fFolder + "/missing").c_str(), 0600), ENOENT);
}

TEST_F(NativeFileSecurityTest, WriteAccessIsTheRunningUsers)
{
    EXPECT_TRUE(NativeCanWrite(fFile.c_str()));
    EXPECT_FALSE(NativeCanWrite((fFolder + "/missing").c_str()));
    EXPECT_FALSE(NativeCanWrite(""));

    // Another user: group and others may only read.
    EXPECT_EQ(AsNobody(NativeCanWrite, fFile), 0);
    ASSERT_EQ(chmod(fFile.c_str(), 0666), 0);
    EXPECT_EQ(AsNobody(NativeCanWrite, fFile), 1);
    EXPECT_EQ(AsNobody(NativeCanWrite, fFolder), 0) << "a folder of mode 0755 is not theirs to change";
}

} // namespace

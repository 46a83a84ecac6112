// Whole-file replacement: new contents in place, the old file's permissions
// kept, links followed, and on failure the target untouched with no
// temporary file left.
#include "platform/toolbox/TbFileReplace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

namespace {

// Gives each test its own temporary folder, so that counting its entries reveals a leftover
// temporary file.
class ReplaceFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kqreplaceXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override
    {
        // Passing an error code keeps remove_all from throwing out of the teardown on a file
        // system error.
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
    }
    std::string File(const std::string& name) const { return fFolder + "/" + name; }
    std::string Read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& path, const std::string& bytes) const
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Counts directory entries of any kind, without descending into subfolders.
    int Entries() const
    {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fFolder))
            ++count;
        return count;
    }

    std::string fFolder;
};

} // namespace

TEST_F(ReplaceFolder, CreatesAndReplaces)
{
    const std::string path = File("prefs.xml");
    ASSERT_EQ(TbNativeReplaceFile(path.c_str(), "first", 5), 0);
    EXPECT_EQ(Read(path), "first");
    // The old content is longer than the three new bytes, so overwriting without cutting the rest
    // would show in the next comparison.
    Write(path, "a much longer old content");
    // Owner-only access differs from the mode a new file usually gets, so keeping it must be
    // deliberate.
    chmod(path.c_str(), 0600);
    ASSERT_EQ(TbNativeReplaceFile(path.c_str(), "new", 3), 0);
    EXPECT_EQ(Read(path), "new") << "nothing of the longer old content remains";
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A null pointer is valid together with size 0 and empties the file; with size 4 the failure
    // test expects EINVAL.
    ASSERT_EQ(TbNativeReplaceFile(path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(Read(path), "");
    EXPECT_EQ(Entries(), 1) << "no temporary file is left";
}

TEST_F(ReplaceFolder, FollowsALink)
{
    const std::string target = File("real.xml");
    const std::string link = File("link.xml");
    Write(target, "old");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(TbNativeReplaceFile(link.c_str(), "new", 3), 0);
    EXPECT_EQ(Read(target), "new");
    struct stat info {};
    // lstat describes the link itself, where stat would follow it and report the target's type.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
}

TEST_F(ReplaceFolder, FailuresLeaveEverythingAsItWas)
{
    EXPECT_EQ(TbNativeReplaceFile(File("no/such/folder.xml").c_str(), "x", 1), ENOENT);
    EXPECT_EQ(TbNativeReplaceFile(fFolder.c_str(), "x", 1), EISDIR);
    EXPECT_EQ(TbNativeReplaceFile(nullptr, "x", 1), EINVAL);
    EXPECT_EQ(TbNativeReplaceFile(File("a").c_str(), nullptr, 4), EINVAL);
    EXPECT_EQ(TbNativeReplaceFile(File("a").c_str(), "x", -1), EINVAL);
    // None of the refused calls may have created "a" or left a temporary file.
    EXPECT_EQ(Entries(), 0);
}

// A child replaces the file in a loop with two versions of different sizes
// and is killed at seeded random moments: the file is always one version whole.
TEST_F(ReplaceFolder, KilledWriterLeavesOldOrNewContents)
{
    // Both length and letter differ, so a truncated file or a mix of the two versions equals
    // neither string.
    const std::string versions[] = {std::string(300000, 'a'), std::string(500001, 'b')};
    const std::string path = File("prefs.xml");
    ASSERT_EQ(TbNativeReplaceFile(path.c_str(), versions[0].data(), int32_t(versions[0].size())), 0);
    const unsigned seed = std::random_device{}();
    // Printed so that a failing run's sequence of delays can be generated again from the same
    // seed.
    std::printf("crash test seed %u\n", seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 25; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Starting at 1 makes the first write use the 'b' version, since the 'a' version is
            // already in place when the first round begins.
            for (int n = 1;; ++n) {
                const std::string& next = versions[n % 2];
                // _exit ends the child without running the exit handlers inherited from the test
                // program. The normal exit also makes WIFSIGNALED false in the parent, so a failed
                // replacement is not mistaken for a kill.
                if (TbNativeReplaceFile(path.c_str(), next.data(), int32_t(next.size())) != 0)
                    _exit(2);
            }
        }
        // Waits between 0 and 20 milliseconds, so the kill may land before, during or between
        // replacements.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting collects the child and ensures it has stopped writing before the file is read.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ", seed " << seed;
        const std::string now = Read(path);
        EXPECT_TRUE(now == versions[0] || now == versions[1])
            << "round " << round << ", seed " << seed << ": " << now.size() << " bytes";
    }
}

/*
 * Exercises copying, moving, trashing, volume roots, local times and the sorting of volume errors
 * against the real file system. The calls for files and volume roots answer 0 or an errno value,
 * so the tests compare with those codes directly. The tests that write files work in a scratch
 * folder under the current directory, cleared before use and removed at the end. The trash test
 * also points XDG_DATA_HOME into its folder, so the user's own trash is untouched.
 */
#include "platform/native/NativeFileServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(NativeFileServices, CopyKeepsPermissionsAndRefusesFolders)
{
    const fs::path folder = fs::absolute("native-file-services-scratch");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string source = (folder / "script.sh").string();
    std::ofstream(source) << "#!/bin/sh\n";
    fs::permissions(source, fs::perms::owner_all);
    const std::string target = (folder / "copy.sh").string();
    ASSERT_EQ(NativeCopyFile(source.c_str(), target.c_str(), false), 0);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_all);
    // The false argument forbids replacing, and the target exists from the copy above.
    EXPECT_EQ(NativeCopyFile(source.c_str(), target.c_str(), false), EEXIST);
    // Replacing is allowed here, so the refusal comes from the source being a folder.
    EXPECT_EQ(NativeCopyFile(folder.c_str(), (folder / "x").c_str(), true), EISDIR);
    EXPECT_EQ(NativeMoveFile((folder / "missing").c_str(), target.c_str()), ENOENT);
    fs::remove_all(folder);
}

TEST(NativeFileServices, TrashedItemsKeepTheirNamesUntilTaken)
{
    const fs::path folder = fs::absolute("native-trash-scratch");
    fs::remove_all(folder);
    fs::create_directories(folder / "a b");
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because the pointer from getenv may no longer hold the old value once setenv has run.
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    // A folder, then a file of the same name: the second takes ".2".
    std::ofstream(folder / "a b" / "inside") << "kept";
    ASSERT_EQ(NativeMoveToTrash((folder / "a b").c_str()), 0);
    // The name is free again only because the folder was moved away.
    std::ofstream(folder / "a b") << "second";
    ASSERT_EQ(NativeMoveToTrash((folder / "a b").c_str()), 0);
    const fs::path trash = folder / "data" / "Trash";
    EXPECT_TRUE(fs::exists(trash / "files" / "a b" / "inside"));
    EXPECT_TRUE(fs::is_regular_file(trash / "files" / "a b.2"));
    std::ifstream record(trash / "info" / "a b.2.trashinfo");
    std::string line;
    std::getline(record, line);
    EXPECT_EQ(line, "[Trash Info]");
    std::getline(record, line);
    // The record keeps the original absolute path, with the space percent-encoded, and not the
    // \".2\" name given in the trash.
    EXPECT_EQ(line, "Path=" + folder.string() + "/a%20b");
    EXPECT_FALSE(fs::exists(folder / "a b"));
    EXPECT_EQ(NativeMoveToTrash((folder / "missing").c_str()), ENOENT);
    EXPECT_EQ(NativeMoveToTrash("relative"), EINVAL);
    // Two records for the two items trashed; the missing and the relative path added none.
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "info"), fs::directory_iterator()), 2)
        << "a refused move leaves no record";
    if (saved != nullptr)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    fs::remove_all(folder);
}

TEST(NativeFileServices, VolumeRootOfTheRootIsTheRoot)
{
    std::string root;
    ASSERT_EQ(NativeVolumeRoot("/", &root), 0);
    EXPECT_EQ(root, "/");
    EXPECT_EQ(NativeVolumeRoot("relative/path", &root), ENOENT);
    // /proc is a mount of its own, so its root is found above the file and comes back with a
    // closing slash.
    ASSERT_EQ(NativeVolumeRoot("/proc/self/status", &root), 0);
    EXPECT_EQ(root, "/proc/");
}

TEST(NativeFileServices, LocalTimesRefuseWhatTheCalendarCannotHold)
{
    int64_t seconds = 0;
    EXPECT_TRUE(NativeLocalTimeToSeconds(2024, 2, 29, 12, 0, 0, &seconds));
    // 2023 is no leap year: the day is refused and not carried over to 1 March.
    EXPECT_FALSE(NativeLocalTimeToSeconds(2023, 2, 29, 12, 0, 0, &seconds));
    EXPECT_FALSE(NativeLocalTimeToSeconds(2023, 13, 1, 0, 0, 0, &seconds));
    // Hours end at 23; 24 is not taken as the next day's midnight.
    EXPECT_FALSE(NativeLocalTimeToSeconds(2023, 1, 1, 24, 0, 0, &seconds));
    EXPECT_FALSE(NativeLocalTimeToSeconds(2023, 1, 1, 0, 0, 0, nullptr));
}

TEST(NativeFileServices, VolumeErrorsByKind)
{
    EXPECT_EQ(NativeClassifyVolumeError(ENOMEDIUM), NativeVolumeFailure::kNoMedium);
    EXPECT_EQ(NativeClassifyVolumeError(EHOSTUNREACH), NativeVolumeFailure::kUnreachable);
    // A denied access counts as unreachable, not as kOther.
    EXPECT_EQ(NativeClassifyVolumeError(EACCES), NativeVolumeFailure::kUnreachable);
    EXPECT_EQ(NativeClassifyVolumeError(ENOENT), NativeVolumeFailure::kOther);
}

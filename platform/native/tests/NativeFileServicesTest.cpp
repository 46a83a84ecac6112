#include "platform/native/NativeFileServices.h"

#include <gtest/gtest.h>

#include <cerrno>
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
    EXPECT_EQ(NativeCopyFile(source.c_str(), target.c_str(), false), EEXIST);
    EXPECT_EQ(NativeCopyFile(folder.c_str(), (folder / "x").c_str(), true), EISDIR);
    EXPECT_EQ(NativeMoveFile((folder / "missing").c_str(), target.c_str()), ENOENT);
    fs::remove_all(folder);
}

TEST(NativeFileServices, VolumeRootOfTheRootIsTheRoot)
{
    std::string root;
    ASSERT_EQ(NativeVolumeRoot("/", &root), 0);
    EXPECT_EQ(root, "/");
    EXPECT_EQ(NativeVolumeRoot("relative/path", &root), ENOENT);
    ASSERT_EQ(NativeVolumeRoot("/proc/self/status", &root), 0);
    EXPECT_EQ(root, "/proc/");
}

TEST(NativeFileServices, LocalTimesRefuseWhatTheCalendarCannotHold)
{
    int64_t seconds = 0;
    EXPECT_TRUE(NativeLocalTimeToSeconds(2024, 2, 29, 12, 0, 0, &seconds));
    EXPECT_FALSE(NativeLocalTimeToSeconds(2023, 2, 29, 12, 0, 0, &seconds));
    EXPECT_FALSE(NativeLocalTimeToSeconds(2023, 13, 1, 0, 0, 0, &seconds));
    EXPECT_FALSE(NativeLocalTimeToSeconds(2023, 1, 1, 24, 0, 0, &seconds));
    EXPECT_FALSE(NativeLocalTimeToSeconds(2023, 1, 1, 0, 0, 0, nullptr));
}

TEST(NativeFileServices, VolumeErrorsByKind)
{
    EXPECT_EQ(NativeClassifyVolumeError(ENOMEDIUM), NativeVolumeFailure::kNoMedium);
    EXPECT_EQ(NativeClassifyVolumeError(EHOSTUNREACH), NativeVolumeFailure::kUnreachable);
    EXPECT_EQ(NativeClassifyVolumeError(EACCES), NativeVolumeFailure::kUnreachable);
    EXPECT_EQ(NativeClassifyVolumeError(ENOENT), NativeVolumeFailure::kOther);
}

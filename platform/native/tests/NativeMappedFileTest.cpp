// Read-only file mappings.
#include "platform/native/NativeMappedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

TEST(NativeMappedFile, MapsWholeFile)
{
    const std::string path = std::string(testing::TempDir()) + "kq_mapped_test.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // fputs leaves out the terminating zero, so the file is exactly the 9 bytes compared below.
    std::fputs("UCVT-data", file);
    std::fclose(file);

    NativeMappedFile mapped;
    ASSERT_TRUE(mapped.Open(path.c_str()));
    EXPECT_EQ(mapped.Size(), 9u);
    EXPECT_EQ(std::memcmp(mapped.Data(), "UCVT-data", 9), 0);
    // The mapping is closed before the file is emptied underneath it; the same object is then
    // reused for the opens that must fail.
    mapped.Close();
    EXPECT_FALSE(mapped.IsOpen());

    // Opening with "wb" and closing at once cuts the file to length zero.
    file = std::fopen(path.c_str(), "wb");
    std::fclose(file);
    EXPECT_FALSE(mapped.Open(path.c_str())) << "an empty file cannot be mapped";
    EXPECT_FALSE(mapped.Open((path + ".missing").c_str()));
    EXPECT_FALSE(mapped.Open(testing::TempDir().c_str())) << "a folder is no file";
    std::remove(path.c_str());
}

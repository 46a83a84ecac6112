/*
 * Checks the mapping from machine names to processor types, then asks the machine running the
 * tests for its own names and temporary folder, of which only the general shape can be checked.
 */
#include "platform/native/NativeHostInfo.h"

#include <gtest/gtest.h>

TEST(NativeHostInfo, ProcessorTypesByMachineName)
{
    const struct {
        const char* machine;
        int32_t type;
    } cases[] = {
        {"x86_64", kNativeProcessorAmd64},
        {"amd64", kNativeProcessorAmd64},
        {"i386", kNativeProcessorIntel586},
        {"i686", kNativeProcessorIntel586},
        {"i786", kNativeProcessorUnknown},
        {"aarch64", kNativeProcessorArm},
        {"armv7l", kNativeProcessorArm},
        {"riscv64", kNativeProcessorUnknown},
        {"", kNativeProcessorUnknown},
        {nullptr, kNativeProcessorUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeProcessorTypeOf(c.machine), c.type) << (c.machine != nullptr ? c.machine : "null");
    // This asks about the running host, so it fails on a machine whose type maps to unknown, as
    // riscv64 does above.
    EXPECT_NE(NativeProcessorType(), kNativeProcessorUnknown);
}

TEST(NativeHostInfo, NamesAndTheTemporaryFolder)
{
    EXPECT_FALSE(NativeComputerName().empty());
    EXPECT_FALSE(NativeUserName().empty());
    const std::string folder = NativeTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
}

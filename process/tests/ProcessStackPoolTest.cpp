/*
 * Checks how the stack pool sizes, reuses and releases its blocks, and which debug messages a
 * wrong release gives.
 */
#include "process/ProcessStackPool.h"

#include "platform/toolbox/TbDebug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> sDebugMessages;
void CaptureDebug(const unsigned char* message, void*)
{
    // The message is a Pascal string: its first byte holds the length and the text follows without
    // needing a terminator.
    sDebugMessages.push_back(std::string(reinterpret_cast<const char*>(message + 1), message[0]));
}
} // namespace

TEST(ProcessStackPool, StackPoolTakesTheSmallestFreeBlockThatFits)
{
    // Starts from an empty pool, so no block left from earlier can serve the requests below.
    DisposeProcessStackPool();
    void* large = AllocProcessStack(8000);   // a block of 40000 bytes
    void* small = AllocProcessStack(1000);   // 33000 bytes
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(small)[32999], 0) << "new blocks are zero-filled";
    EXPECT_EQ(ReleaseProcessStack(large), 40000);
    EXPECT_EQ(ReleaseProcessStack(small), 33000);
    EXPECT_EQ(AllocProcessStack(1000), small);
    // The 33000-byte block is in use again, so the same request now gets the free 40000-byte one.
    EXPECT_EQ(AllocProcessStack(1000), large);
    EXPECT_EQ(AllocProcessStack(-1), nullptr);

    sDebugMessages.clear();
    TbSetDebugHooks({&CaptureDebug, nullptr});
    EXPECT_EQ(ReleaseProcessStack(small), 33000);
    // A second release returns 0 and reports a message, as does an address the pool never gave
    // out.
    EXPECT_EQ(ReleaseProcessStack(small), 0);
    int unknown = 0;
    EXPECT_EQ(ReleaseProcessStack(&unknown), 0);
    TbSetDebugHooks({});
    EXPECT_EQ(sDebugMessages, (std::vector<std::string>{"The stack was not allocated!", "This stack does not exist!"}));
    EXPECT_EQ(ReleaseProcessStack(large), 40000);
    DisposeProcessStackPool();
}


// Test main: the framework's memory manager exists for the whole run, as it
// does in the program between start-up and shutdown.
#include "framework/core/VMemoryMgr.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    gMemoryMgr = new VMemoryMgr_Mac();
    int result = RUN_ALL_TESTS();
    delete gMemoryMgr;
    gMemoryMgr = nullptr;
    return result;
}

// Port numbers and the device paths they name.
#include "platform/native/NativeSerialPorts.h"

#include <gtest/gtest.h>

namespace {

// Checks how port numbers map to device paths, with the first and last number of each family: 1 to
// 32 ttyS, 33 to 65 ttyUSB, 66 to 99 ttyACM.
TEST(NativeSerialPorts, EachFamilyHasItsStretchOfNumbers)
{
    const struct {
        int32_t number;
        const char* path;
    } cases[] = {
        {0, ""},
        {1, "/dev/ttyS0"},
        {32, "/dev/ttyS31"},
        {33, "/dev/ttyUSB0"},
        {65, "/dev/ttyUSB32"},
        {66, "/dev/ttyACM0"},
        {99, "/dev/ttyACM33"},
        {100, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeSerialPortPath(c.number), c.path) << c.number;
    // Port 34 is the second ttyUSB, index 1. The folder may end in a slash or not.
    EXPECT_EQ(NativeSerialPortPath(34, "/tmp/devices/"), "/tmp/devices/ttyUSB1");
    EXPECT_EQ(NativeSerialPortPath(2, "/tmp/devices"), "/tmp/devices/ttyS1");
}

TEST(NativeSerialPorts, AFolderWithoutDevicesHasNoPorts)
{
    EXPECT_TRUE(NativeListSerialPorts("/nonexistent-device-folder").empty());
}

} // namespace

// The shell's window services: the framework windows' InvalWindowRect adds
// only the part inside the window's port rectangle to its update area, and
// the registration removes itself again.
#include "app/shell/ShellWindowServices.h"

#include "process/PendingUpdates.h"
#include "framework/ui/WindowHostServices.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ShellWindowServicesTest_local {

namespace {

bool DelegateUnset(const char* slot)
{
    const std::vector<std::string> unset = UnsetDelegateSlots();
    return std::find(unset.begin(), unset.end(), slot) != unset.end();
}

TEST(ShellWindowServicesTest, InvalidatingKeepsToThePortRectangle)
{
    RegisterShellWindowServices();
    EXPECT_FALSE(DelegateUnset("ShellWindowHost"));
    EXPECT_FALSE(DelegateUnset("FrameNativeWindow"));
    const Rect bounds{40, 40, 100, 120};
    WindowPtr window = TbNewColorWindow(nullptr, bounds, reinterpret_cast<const unsigned char*>("\x01W"), true,
        kTbPlainBoxProc, TbInFront(), false, 0);
    ASSERT_NE(window, nullptr);
    TbBeginUpdate(window);   // the new window's whole content was waiting
    TbEndUpdate(window);

    InvalWindowRect(window, Rect{-20, -20, 10, 500});
    ApplyPendingUpdate(window);   // what the owning process's next event does
    RgnHandle update = TbNewRegion();
    TbGetWindowUpdateRegion(window, update);
    const Rect got = TbRegionBounds(update);
    EXPECT_EQ(got.left, 0);
    EXPECT_EQ(got.top, 0);
    EXPECT_EQ(got.right, 80) << "cut at the port's right edge";
    EXPECT_EQ(got.bottom, 10);
    TbDisposeRegion(update);
    TbDisposeWindow(window);

    UnregisterShellWindowServices();
    EXPECT_TRUE(DelegateUnset("ShellWindowHost"));
    EXPECT_TRUE(DelegateUnset("FrameNativeWindow"));
}

} // namespace

} // namespace ShellWindowServicesTest_local

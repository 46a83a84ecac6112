#include "app/shell/ShellSplash.h"

#include "app/shell/WindowServices.h"
#include "framework/graphics/PictPlayer.h"
#include "platform/native/NativeRegion.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>

namespace {

constexpr uint32_t kPictureType = FourCC("PICT");

WindowPtr sSplash = nullptr;

} // namespace

bool ShowSplashWindow()
{
    if (sSplash != nullptr)
        return true;
    Handle picture = TbGetResource(kPictureType, kSplashPictureId);
    if (picture == nullptr)
        return false;
    const auto size = uint32_t(TbGetHandleSize(picture));
    bool shown = false;
    {
        HandleLockGuard lock(picture);
        const auto* bytes = reinterpret_cast<const uint8_t*>(*picture);
        // A stored picture keeps its header big-endian; one made in memory
        // keeps it in the machine's order.
        bool machineOrder = false;
        Rect frame{};
        bool framed = ReadPictFrame(bytes, size, machineOrder, &frame) && frame.bottom > frame.top
            && frame.right > frame.left;
        if (!framed) {
            machineOrder = true;
            framed = ReadPictFrame(bytes, size, machineOrder, &frame) && frame.bottom > frame.top
                && frame.right > frame.left;
        }
        if (framed) {
            Rect screen{};
            GetScreenBounds(&screen, /*wholeDesktop=*/true);
            const int32_t width = frame.right - frame.left;
            const int32_t height = frame.bottom - frame.top;
            Rect bounds{};
            bounds.top = int16_t((screen.top + screen.bottom - height) / 2);
            bounds.left = int16_t((screen.left + screen.right - width) / 2);
            bounds.bottom = int16_t(bounds.top + height);
            bounds.right = int16_t(bounds.left + width);
            sSplash = TbNewColorWindow(nullptr, bounds, reinterpret_cast<const unsigned char*>(""), true,
                kTbPlainBoxProc, TbInFront(), false, 0);
            if (sSplash != nullptr) {
                // Drawn as its update, which the update then no longer asks for.
                TbBeginUpdate(sSplash);
                if (NativeDeviceContext* surface = TbGetPortDC(TbGetWindowPort(sSplash)))
                    // a picture that does not play leaves the splash blank
                    (void)PlayPicture(bytes, size, machineOrder, surface, NativeRegionRect{0, 0, width, height});
                TbEndUpdate(sSplash);
                shown = true;   // a picture that does not play leaves the window blank
            }
        }
    }
    TbReleaseResource(picture);
    return shown;
}

bool DestroySplashWindow()
{
    if (sSplash == nullptr)
        return false;
    TbDisposeWindow(sSplash);
    sSplash = nullptr;
    return true;
}

bool IsSplashWindowShown()
{
    return sSplash != nullptr;
}

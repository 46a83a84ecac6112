/*
 * Puts up and takes down a single splash window in the middle of the screen. A picture resource
 * supplies the drawing, and an optional region resource narrows the window to the bounding box of
 * its rectangles. ShowSplashWindow reads the picture's frame, makes a titled window to measure its
 * borders, replaces it with a plain one when a region is found, then draws at once. The window
 * pointer is the only state kept between calls: it guards against a second window, and
 * DestroySplashWindow clears it so that the splash can be shown again.
 */
#include "app/shell/ShellSplash.h"

#include "app/shell/WindowServices.h"
#include "framework/graphics/PictPlayer.h"
#include "platform/native/NativeRegion.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kPictureType = FourCC("PICT");
constexpr uint32_t kRegionType = FourCC("RGN ");
// Region data is a header followed by rectangles of four longs each, so two rectangles take 32 + 2
// * 16 = 64 bytes.
constexpr uint32_t kRegionHeaderSize = 32;
constexpr uint32_t kRegionRectangleSize = 16;
constexpr uint32_t kRegionRectangles = 1;

WindowPtr sSplash = nullptr;

// Put together byte by byte, so neither alignment nor the machine's byte order matters. The caller
// makes sure that four bytes are there.
int32_t LittleLong(const uint8_t* at)
{
    return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

bool Fits16(int32_t v)
{
    return v >= INT16_MIN && v <= INT16_MAX;
}

// The splash's region in client coordinates; false when the resources
// hold none or one that does not read (the whole window shows then).
bool LoadSplashRegion(Rect* bounds)
{
    Handle data = TbGetResource(kRegionType, kSplashRegionId);
    if (data == nullptr)
        return false;
    bool read = false;
    {
        // The inner block ends the lock before the resource is released. The bytes may be read
        // only while it holds.
        HandleLockGuard lock(data);
        // Needed for the call but then dropped: the window takes its shape from the bounds alone.
        std::vector<Rect> rectangles;
        read = ReadSplashRegion(reinterpret_cast<const uint8_t*>(*data), uint32_t(TbGetHandleSize(data)),
            &rectangles, bounds);
    }
    TbReleaseResource(data);
    return read;
}

// The picture's frame and the order of its header's bytes; false when it
// has none that is not empty.
bool SplashPictureFrame(const uint8_t* bytes, uint32_t size, bool* machineOrder, Rect* frame)
{
    // A stored picture keeps its header big-endian; one made in memory
    // keeps it in the machine's order.
    for (const bool order : {false, true}) {
        // An empty frame counts as a wrong guess at the byte order, so the other order gets its
        // turn. The order is reported only together with a usable frame.
        if (ReadPictFrame(bytes, size, order, frame) && frame->bottom > frame->top && frame->right > frame->left) {
            *machineOrder = order;
            return true;
        }
    }
    return false;
}

} // namespace

// Checks everything before it writes to the outputs, so on false they are as the caller left them.
// One bad rectangle rejects the whole region.
bool ReadSplashRegion(const uint8_t* bytes, uint32_t size, std::vector<Rect>* rectangles, Rect* bounds)
{
    if (bytes == nullptr || size < kRegionHeaderSize)
        return false;
    if (uint32_t(LittleLong(bytes)) != kRegionHeaderSize || uint32_t(LittleLong(bytes + 4)) != kRegionRectangles)
        return false;
    const auto count = uint32_t(LittleLong(bytes + 8));
    // Dividing the size avoids the overflow that count * 16 could have in 32 bits. With 64 bytes
    // at most (64 - 32) / 16 = 2 rectangles are accepted; bytes left over are ignored.
    if (count == 0 || count > (size - kRegionHeaderSize) / kRegionRectangleSize)
        return false;
    std::vector<Rect> read;
    read.reserve(count);
    Rect united{0, 0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* at = bytes + kRegionHeaderSize + i * kRegionRectangleSize;
        const int32_t left = LittleLong(at);
        const int32_t top = LittleLong(at + 4);
        const int32_t right = LittleLong(at + 8);
        const int32_t bottom = LittleLong(at + 12);
        if (!Fits16(left) || !Fits16(top) || !Fits16(right) || !Fits16(bottom) || left >= right || top >= bottom)
            return false;
        // The data has left before top, while Rect has top before left.
        const Rect r{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
        // The first rectangle starts the union, because the zero rectangle would draw the origin
        // into it. Left 10, top 10, right 20, bottom 20 joined with 30, 5, 40, 15 gives 10, 5, 40,
        // 20.
        united = i == 0 ? r
                        : Rect{std::min(united.top, r.top), std::min(united.left, r.left),
                              std::max(united.bottom, r.bottom), std::max(united.right, r.right)};
        read.push_back(r);
    }
    *rectangles = std::move(read);
    *bounds = united;
    return true;
}

// True when a splash is up at the end, including one that was there before. False when the picture
// is missing, its frame cannot be read or no window came about.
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
        // Held until the drawing is done, since bytes points into the handle all that time.
        HandleLockGuard lock(picture);
        const auto* bytes = reinterpret_cast<const uint8_t*>(*picture);
        bool machineOrder = false;
        Rect frame{};
        if (SplashPictureFrame(bytes, size, &machineOrder, &frame)) {
            Rect screen{};
            GetScreenBounds(&screen, /*wholeDesktop=*/true);
            // The window's outer rectangle, 400 x 400 round the screen's middle.
            const int32_t outerLeft = screen.left + (screen.right - screen.left) / 2 - kSplashWindowSize / 2;
            const int32_t outerTop = screen.top + (screen.bottom - screen.top) / 2 - kSplashWindowSize / 2;
            // One pixel in size for now: the final size depends on border widths that can be
            // measured only once a window exists.
            const Rect placeholder{int16_t(outerTop), int16_t(outerLeft), int16_t(outerTop + 1),
                int16_t(outerLeft + 1)};
            // A titled window, its frame measured to set its outer size.
            sSplash = TbNewColorWindow(nullptr, placeholder, reinterpret_cast<const unsigned char*>(""),
                /*visible=*/false, kTbNoGrowDocumentProc, TbInFront(), /*goAwayFlag=*/false, 0);
            // The client area's top-left corner, global.
            int32_t clientLeft = outerLeft;
            int32_t clientTop = outerTop;
            if (sSplash != nullptr) {
                // The client corner found here stays the reference point for the region and the
                // picture, even after the titled window is gone.
                const TbWindowFrameWidths widths = TbGetWindowFrameWidths(sSplash);
                clientLeft += widths.left;
                clientTop += widths.top;
                Rect visible{};
                if (LoadSplashRegion(&visible)) {
                    // Only the region shows, within the outer rectangle: a window
                    // of that part alone, without the title bar and borders.
                    const Rect outer{int16_t(outerTop), int16_t(outerLeft), int16_t(outerTop + kSplashWindowSize),
                        int16_t(outerLeft + kSplashWindowSize)};
                    // The region's bounds moved to global coordinates and cut to the outer
                    // rectangle. With the outer rectangle from 760 to 1160 and a left border of 4,
                    // the client area starts at 764, so bounds from 10 to 500 give 774 to 1160.
                    const Rect shape{int16_t(std::max<int32_t>(outer.top, clientTop + visible.top)),
                        int16_t(std::max<int32_t>(outer.left, clientLeft + visible.left)),
                        int16_t(std::min<int32_t>(outer.bottom, clientTop + visible.bottom)),
                        int16_t(std::min<int32_t>(outer.right, clientLeft + visible.right))};
                    // The titled window has served its purpose. The pointer is cleared because an
                    // empty shape makes no new window, and the function then returns false.
                    TbDisposeWindow(sSplash);
                    sSplash = nullptr;
                    if (shape.bottom > shape.top && shape.right > shape.left)
                        sSplash = TbNewColorWindow(nullptr, placeholder, reinterpret_cast<const unsigned char*>(""),
                            /*visible=*/false, kTbPlainBoxProc, TbInFront(), /*goAwayFlag=*/false, 0);
                    if (sSplash != nullptr) {
                        // A plain window may have borders too, so they are taken off to make its
                        // outer edge meet the shape. The limit of 0 keeps a very narrow shape from
                        // giving a negative size.
                        const TbWindowFrameWidths edge = TbGetWindowFrameWidths(sSplash);
                        TbMoveWindow(sSplash, int16_t(shape.left + edge.left), int16_t(shape.top + edge.top),
                            /*front=*/false);
                        TbSizeWindow(sSplash, int16_t(std::max(0, shape.right - shape.left - edge.left - edge.right)),
                            int16_t(std::max(0, shape.bottom - shape.top - edge.top - edge.bottom)),
                            /*update=*/true);
                    }
                } else {
                    TbMoveWindow(sSplash, int16_t(clientLeft), int16_t(clientTop), /*front=*/false);
                    // Takes the borders off, so that the outer size is the wanted one: with 4 on
                    // each side, 400 leaves 392.
                    TbSizeWindow(sSplash, int16_t(kSplashWindowSize - widths.left - widths.right),
                        int16_t(kSplashWindowSize - widths.top - widths.bottom), /*update=*/true);
                }
            }
            if (sSplash != nullptr) {
                TbShowWindow(sSplash);
                // Drawn as its update, which the update then no longer asks
                // for: the picture whole at the client area's origin, cut at
                // the window's edges.
                const Rect content = TbGetWindowContentRect(sSplash);
                // The offset of the titled window's client corner within the present content area.
                // When the region starts 10 to the right, content begins at 774 against 764, so h
                // is -10 and the picture's first 10 columns fall outside the window.
                const int32_t h = clientLeft - content.left;
                const int32_t v = clientTop - content.top;
                TbBeginUpdate(sSplash);
                // Without a surface nothing is drawn, but the window still counts as shown.
                if (NativeDeviceContext* surface = TbGetPortDC(TbGetWindowPort(sSplash)))
                    // a picture that does not play leaves the splash blank
                    (void)PlayPicture(bytes, size, machineOrder, surface,
                        NativeRegionRect{h, v, h + (frame.right - frame.left), v + (frame.bottom - frame.top)});
                TbEndUpdate(sSplash);
                shown = true;
            }
        }
    }
    // Comes after the block, so the lock is gone by now. The window does not need the picture any
    // more.
    TbReleaseResource(picture);
    return shown;
}

// False means there was nothing to take down, so a repeated call does no harm.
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

// Null while no splash is up. Disposal belongs to DestroySplashWindow, because otherwise the kept
// pointer would outlive its window.
WindowPtr SplashWindow()
{
    return sSplash;
}

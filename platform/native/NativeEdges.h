// The native edge and frame-control drawing that the classic Windows look
// of controls calls: 3D edges of one or two pixels on chosen sides, and the
// frame controls of scroll-bar arrows and push buttons, drawn into a
// device context in the system colours (NativeSystemColors.h). Coordinates
// are device pixels; right and bottom are exclusive.
#pragma once

#include "platform/native/NativeDC.h"

#include <cstdint>

// Edge borders: the outer and the inner one-pixel ring, raised or sunken.
constexpr uint32_t kNativeBorderRaisedOuter = 0x0001;
constexpr uint32_t kNativeBorderSunkenOuter = 0x0002;
constexpr uint32_t kNativeBorderRaisedInner = 0x0004;
constexpr uint32_t kNativeBorderSunkenInner = 0x0008;
constexpr uint32_t kNativeEdgeRaised = kNativeBorderRaisedOuter | kNativeBorderRaisedInner;
constexpr uint32_t kNativeEdgeSunken = kNativeBorderSunkenOuter | kNativeBorderSunkenInner;
constexpr uint32_t kNativeEdgeEtched = kNativeBorderSunkenOuter | kNativeBorderRaisedInner;
// Sides.
constexpr uint32_t kNativeSideLeft = 0x0001;
constexpr uint32_t kNativeSideTop = 0x0002;
constexpr uint32_t kNativeSideRight = 0x0004;
constexpr uint32_t kNativeSideBottom = 0x0008;
constexpr uint32_t kNativeSidesAll = 0x000F;
// Fills the inside with the button face too.
constexpr uint32_t kNativeEdgeFillMiddle = 0x0800;

// False for an empty rectangle or a device context without a surface.
bool NativeDrawEdge(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t edge,
    uint32_t sides);

enum class NativeFrameControl : int32_t {
    kPushButton,
    kScrollUp,
    kScrollDown,
    kScrollLeft,
    kScrollRight,
};
// pushed draws the control pressed; inactive greys its arrow.
bool NativeDrawFrameControl(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    NativeFrameControl kind, bool pushed, bool inactive);

// The host's tool tips: the request that asks the host entry point to show
// a text as the tip of a frame (selector -305), placed where the frame lies
// in its window.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

class VFrame;
class VPoint;
class VString;

constexpr int16_t kHostSelectorShowTip = -305;
constexpr uint32_t kHostTipPointMarker = FourCC("WHER");

// The request record the block's pointer carries: the frame's rectangle in
// window coordinates, the text (Mac Roman Pascal string), then 'WHER' and
// the point in window coordinates, or 0 and no point.
struct HostTipRequest {
    Rect frame;                 // top, left, bottom, right
    unsigned char text[256];
    uint32_t marker;
    Point where;                // v, h; zero without a point
};

// Where a frame's tip goes.
struct VTipPlace {
    int32_t x = 0;              // the frame's window origin
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool hasPoint = false;
    int32_t pointX = 0;         // the point moved into window coordinates
    int32_t pointY = 0;
};

// The frame's window origin and size and, with a point (frame coordinates),
// the point in window coordinates.
VTipPlace TipPlaceOfFrame(const VFrame& frame, const VPoint* point);

// Fills the request of a place and text: coordinates beyond 16 bits are held
// at the 16-bit limits, the text is cut to 255 characters.
void MakeHostTipRequest(const VString& text, const VTipPlace& place, HostTipRequest* out);

// Asks the host to show the text as the frame's tip. Answers the host's
// error; kHostErrUnknownSelector when there is no engine bridge or no frame
// (nothing is asked then).
[[nodiscard]] int16_t HostShowTip(const VString& text, const VFrame* frame, const VPoint* point);

// The host's tool tips: places the frame in its window, lays out the
// request record and calls the host entry point.
#include "db/engine/VEngineTips.h"

#include "db/engine/VEngine.h"
#include "framework/ui/VFrame.h"
#include "framework/graphics/VPoint.h"
#include "framework/core/VString.h"

#include <cstring>

namespace {

// Holds the value at the limit where a plain cast would wrap: 33000 becomes 32767 and not -32536.
int16_t Clamp16(int64_t value)
{
    if (value < INT16_MIN)
        return INT16_MIN;
    if (value > INT16_MAX)
        return INT16_MAX;
    return int16_t(value);
}

} // namespace

VTipPlace TipPlaceOfFrame(const VFrame& frame, const VPoint* point)
{
    VTipPlace place;
    frame.GetWindowOrigin(&place.x, &place.y);
    place.width = frame.GetWidth();
    place.height = frame.GetHeight();
    place.hasPoint = point != nullptr;
    if (point != nullptr) {
        // The point comes in relative to the frame, so the frame's window origin is added.
        place.pointX = place.x + point->X();
        place.pointY = place.y + point->Y();
    }
    return place;
}

void MakeHostTipRequest(const VString& text, const VTipPlace& place, HostTipRequest* out)
{
    if (out == nullptr)
        return;
    // Without a point the marker and the position keep these zeros.
    std::memset(out, 0, sizeof *out);
    out->frame.top = Clamp16(place.y);
    out->frame.left = Clamp16(place.x);
    // Added in 64 bits before clamping, so the sum cannot overflow: 32000 + 1000 ends at 32767.
    out->frame.bottom = Clamp16(int64_t(place.y) + place.height);
    out->frame.right = Clamp16(int64_t(place.x) + place.width);
    // Through a C string: a converted Pascal string would hold one less.
    char bytes[256];
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    size_t length = std::strlen(bytes);
    // The buffer keeps one byte for the terminator, so the length is at most 255 and fits the
    // length byte.
    out->text[0] = uint8_t(length);
    std::memcpy(out->text + 1, bytes, length);
    if (place.hasPoint) {
        out->marker = kHostTipPointMarker;
        out->where.v = Clamp16(place.pointY);
        out->where.h = Clamp16(place.pointX);
    }
}

int16_t HostShowTip(const VString& text, const VFrame* frame, const VPoint* point)
{
    if (gEngine == nullptr || frame == nullptr)
        return kHostErrUnknownSelector;
    VTipPlace place = TipPlaceOfFrame(*frame, point);
    // The request lives on the stack and the block carries just its address, so it has to last
    // until CallHost returns.
    HostTipRequest request;
    MakeHostTipRequest(text, place, &request);
    HostParamBlock block;
    std::memset(&block, 0, sizeof block);
    block.pointer = &request;
    gEngine->CallHost(kHostSelectorShowTip, block);
    return block.error;
}

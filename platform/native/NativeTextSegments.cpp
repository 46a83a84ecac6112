// Cut points of long lines for the segmented layout of the edit frame.
#include "platform/native/NativeTextSegments.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace {

bool IsLeftToRightCharacter(uint16_t c)
{
    // Units are judged one at a time, so half of a surrogate pair has no direction of its own and
    // counts as not left to right.
    return !U16_IS_SURROGATE(c) && u_charDirection(c) == U_LEFT_TO_RIGHT;
}

bool IsDirectionControl(uint16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
        || c == 0x061C;
}

} // namespace

bool NativeTextIsSegmentEnd(const uint16_t* units, int32_t count, int32_t space)
{
    if (units == nullptr || space < 2 || space + 2 >= count || units[space] != u' ')
        return false;
    if (!IsLeftToRightCharacter(units[space - 1]) || !IsLeftToRightCharacter(units[space + 1]))
        return false;
    // Two units on each side are hashed, hence the range check above. The top three bits must be
    // 0: "ab cd" gives mix 6060, whose product has 2 there, so that space is no cut.
    const uint32_t mix = uint32_t(units[space - 2]) * 31u + uint32_t(units[space - 1]) * 17u
        + uint32_t(units[space + 1]) * 13u + uint32_t(units[space + 2]);
    return (mix * 2654435761u >> 29) == 0;
}

bool NativeTextHasDirectionControls(const uint16_t* units, int32_t count)
{
    for (int32_t i = 0; units != nullptr && i < count; ++i) {
        if (IsDirectionControl(units[i]))
            return true;
    }
    return false;
}

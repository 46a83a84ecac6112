#include "framework/core/VClic.h"

VClic::VClic(int32_t horizontal, int32_t vertical, uint32_t ticks, bool counted)
    : fHorizontal(horizontal)
    , fVertical(vertical)
    , fTicks(ticks)
    , fCounted(counted)
{
}

void VClic::GetPosition(int32_t* horizontal, int32_t* vertical) const
{
    if (horizontal != nullptr)
        *horizontal = fHorizontal;
    if (vertical != nullptr)
        *vertical = fVertical;
}

#include "framework/core/VClic.h"

VClic::VClic(int32_t horizontal, int32_t vertical, uint32_t ticks, bool released)
    : fHorizontal(horizontal)
    , fVertical(vertical)
    , fTicks(ticks)
    , fStartHorizontal(horizontal)
    , fStartVertical(vertical)
    , fReleased(released)
{
}

void VClic::GetPosition(int32_t* horizontal, int32_t* vertical) const
{
    if (horizontal != nullptr)
        *horizontal = fHorizontal;
    if (vertical != nullptr)
        *vertical = fVertical;
}

void VClic::SetPosition(int32_t horizontal, int32_t vertical)
{
    fHorizontal = horizontal;
    fVertical = vertical;
}

// Wraps on overflow like the geometry values do.
void VClic::Offset(int32_t dh, int32_t dv)
{
    fHorizontal = int32_t(uint32_t(fHorizontal) + uint32_t(dh));
    fVertical = int32_t(uint32_t(fVertical) + uint32_t(dv));
}

void VClic::GetStartPosition(int32_t* horizontal, int32_t* vertical) const
{
    if (horizontal != nullptr)
        *horizontal = fStartHorizontal;
    if (vertical != nullptr)
        *vertical = fStartVertical;
}

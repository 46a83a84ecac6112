/*
 * Holds a coordinate pair: Assign and Offset write the fields directly, while SetX and SetY go
 * through the virtual SetPosition, so an override of it sees those changes.
 */
#include "framework/graphics/VPoint.h"

VPoint::VPoint(int32_t x, int32_t y)
    : fX(x)
    , fY(y)
{
}

VPoint::VPoint(const VPoint& other)
    : VObject()
    , fX(other.fX)
    , fY(other.fY)
{
}

VPoint& VPoint::operator=(const VPoint& other)
{
    Assign(other);
    return *this;
}

void VPoint::GetPosition(int32_t* x, int32_t* y) const
{
    *x = fX;
    *y = fY;
}

void VPoint::SetPosition(int32_t x, int32_t y)
{
    fX = x;
    fY = y;
}

void VPoint::Offset(int32_t dx, int32_t dy)
{
    // Coordinates wrap like the 32-bit integers they are.
    fX = int32_t(uint32_t(fX) + uint32_t(dx));
    // Unsigned sums wrap where signed overflow would be undefined: 2147483647 moved by 1 becomes
    // -2147483648.
    fY = int32_t(uint32_t(fY) + uint32_t(dy));
}

void VPoint::Assign(const VPoint& other)
{
    fX = other.fX;
    fY = other.fY;
}

void VPoint::SetX(int32_t x)
{
    SetPosition(x, fY);
}

void VPoint::SetY(int32_t y)
{
    SetPosition(fX, y);
}

bool VPoint::Equals(const VPoint& other) const
{
    return fX == other.fX && fY == other.fY;
}

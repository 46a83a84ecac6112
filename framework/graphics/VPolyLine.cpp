/*
 * Hands the box to VShape and keeps no points itself.
 */
#include "framework/graphics/VPolyLine.h"

VPolyLine::VPolyLine(int32_t x, int32_t y, int32_t width, int32_t height)
    : VShape(x, y, width, height)
{
}

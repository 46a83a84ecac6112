// An arc of the ellipse inscribed in the bounding box, from a start angle
// over an arc angle; VPie and VChord are its closed forms. The angles are
// kept as 64-bit floats in [0, pi): whole-number angles are taken modulo
// 360 and multiplied by pi / 360, float angles are taken modulo pi, a
// negative remainder being brought into range by adding the modulus.
#pragma once

#include "framework/graphics/VShape.h"

class VArc : public VShape {
public:
    VArc() = default;
    // The sizes' absolute values are stored.
    VArc(int32_t x, int32_t y, int32_t width, int32_t height, int16_t startAngle, int16_t arcAngle);
    VArc(int32_t x, int32_t y, int32_t width, int32_t height, double startAngle, double arcAngle);

    double StartAngle() const { return fStartAngle; }
    double ArcAngle() const { return fArcAngle; }

private:
    double fStartAngle = 0.0;
    double fArcAngle = 0.0;
};

// A pie: the arc of VArc closed by the two radii to the ellipse's centre.
#pragma once

#include "framework/graphics/VArc.h"

class VPie : public VArc {
public:
    using VArc::VArc;
    VPie() = default;
};

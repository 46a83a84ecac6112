// A chord: the arc of VArc closed by the straight line between its ends.
#pragma once

#include "framework/graphics/VArc.h"

class VChord : public VArc {
public:
    using VArc::VArc;
    VChord() = default;
};

// VListControl: the plain base of the list controls; it adds nothing to
// the control base.
#pragma once

#include "framework/controls/VControl.h"

class VListControl : public VControl {
public:
    using VControl::VControl;
};

// VCheckBox: a check box, look element 13; clicking it on turns it off.
#pragma once

#include "framework/controls/VCheckRadioButton.h"

class VCheckBox : public VCheckRadioButton {
public:
    explicit VCheckBox(VView* parent, int32_t commandNumber = 0);
    VCheckBox(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber);

    bool IsRadio() const override { return false; }
    VFrame* Clone(VView* newParent, bool flag) const override;
};

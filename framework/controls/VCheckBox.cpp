/*
 * Supplies the check box element to the shared button code, which does the drawing and tracking.
 */
#include "framework/controls/VCheckBox.h"

#include "framework/ui/VLookHandler.h"

VCheckBox::VCheckBox(VView* parent, int32_t commandNumber)
    : VCheckRadioButton(parent, commandNumber, kLookElementCheckBox)
{
}

VCheckBox::VCheckBox(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VCheckRadioButton(parent, painter, file, id, commandNumber, kLookElementCheckBox)
{
}

VFrame* VCheckBox::Clone(VView* newParent, bool flag) const
{
    // Starts with command number 0 and default settings, and CopyFrom then brings over the element
    // and mixed setting.
    auto* clone = new VCheckBox(newParent);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}

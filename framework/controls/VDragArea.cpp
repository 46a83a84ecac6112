/*
 * Fills its bounds with the look's gripper and passes a press on as a message carrying the click's
 * address, leaving the drag itself to whoever handles that message.
 */
#include "framework/controls/VDragArea.h"

#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"

VDragArea::VDragArea(VView* parent)
    : VControl(parent, 0)
{
}

void VDragArea::DrawContent(VPainter& painter)
{
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementGripper, kLookStateNormal, &whole, nullptr);
}

bool VDragArea::OnMouseDown(VClic& click)
{
    // Any non-zero answer to the message counts as the press being handled.
    return SendMessage(this, kFrameMsgStartBarDrag, reinterpret_cast<intptr_t>(&click)) != 0;
}

int32_t VDragArea::GetCursorId(const VClic&) const
{
    return kCursorBarGrip;
}

VFrame* VDragArea::Clone(VView* newParent, bool flag) const
{
    auto* clone = new VDragArea(newParent);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}

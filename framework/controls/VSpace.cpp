/*
 * Draws the look's separator over the whole frame when the line flag is set, and nothing
 * otherwise. A clone takes the flag through its constructor, since the flag has no setter, and
 * CopyFrom then does the rest.
 */
#include "framework/controls/VSpace.h"

#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VRect.h"

namespace {

constexpr int32_t kSpaceSize = 8;

} // namespace

VSpace::VSpace(VView* parent, bool line)
    : VFrame(parent, nullptr)
    , fLine(line)
{
    Resize(kSpaceSize, kSpaceSize, kInvalidateNone);
}

uint32_t VSpace::GetKindCode() const
{
    return kSpaceKindCode;
}

void VSpace::DrawContent(VPainter& painter)
{
    if (!fLine)
        return;
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementSeparator, kLookStateNormal, &whole, nullptr);
}

VFrame* VSpace::Clone(VView* newParent, bool flag) const
{
    auto* clone = new VSpace(newParent, fLine);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}

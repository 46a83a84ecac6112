/*
 * Draws a lock indicator and keeps it current by polling: drawing stores the state it painted, and
 * the periodic call compares that with the live state to decide whether a repaint is due.
 */
#include "framework/controls/VKeyListener.h"

#include "framework/controls/ControlResources.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VRect.h"

#include "framework/core/VSystem.h"

#include <algorithm>

namespace {

constexpr int16_t kTitleFont = 5;

} // namespace

VKeyListener::VKeyListener(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VControl(parent, commandNumber)
{
    SetTag(id);
    ControlDescription description;
    // A failed read leaves the kind at 0, so nothing is drawn until SetKeyKind gives one of the
    // two lock kinds.
    if (ReadDescription(file, kControlResourceKeyLight, id, commandNumber, &description, 60, 20)
        != ControlDescriptionResult::kRead)
        return;
    fKeyKind = description.place.command;
    // The frame grows to fit its title: a title 75 wide in a place of 60 gives 75.
    const int32_t width = std::max(TitleWidth(painter, kTitleFont), description.place.width);
    const int32_t height = std::max(LineHeight(painter, kTitleFont), description.place.height);
    Resize(width, height, kInvalidateNone);
}

bool VKeyListener::LockState() const
{
    if (fKeyKind == kKeyListenerCapsLock)
        return VSystem::IsCapsLockOn();
    if (fKeyKind == kKeyListenerNumLock)
        return VSystem::IsNumLockOn();
    return false;
}

void VKeyListener::DrawContent(VPainter& painter)
{
    if (fKeyKind != kKeyListenerCapsLock && fKeyKind != kKeyListenerNumLock)
        return;
    // Recorded at paint time, so a lock change after this paint shows up as a difference in
    // SuspendTree.
    fShown = LockState();
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementGroupFrame, fShown ? kLookStateNormal : kLookStateDisabled, GetText(),
        &whole, nullptr);
}

void VKeyListener::SuspendTree(bool suspend)
{
    VControl::SuspendTree(suspend);
    if ((fKeyKind == kKeyListenerCapsLock || fKeyKind == kKeyListenerNumLock) && LockState() != fShown)
        InvalidateAll(kInvalidateLater);
}

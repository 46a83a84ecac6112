/*
 * Draws a check or radio button from its command's long value and changes that value on a click.
 * OnMouseDown normalises the value, asks NextValue for the pressed look and the result, tracks the
 * mouse, and only then writes to the command and sends its number. The control keeps no copy of
 * the value, so DrawState reads the command each time.
 */
#include "framework/controls/VCheckRadioButton.h"

#include "framework/controls/ControlResources.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"
#include "framework/core/VLong.h"
#include "framework/core/VValue.h"

#include <algorithm>

namespace {

constexpr int32_t kDefaultWidth = 120;
constexpr int32_t kDefaultHeight = 20;
constexpr int32_t kTitleMargin = 24;
constexpr int16_t kLabelFont = 2;

} // namespace

VCheckRadioButton::VCheckRadioButton(VView* parent, int32_t commandNumber, int32_t element)
    : VControl(parent, commandNumber)
    , fElement(element)
{
    SetTransparent(true);
}

VCheckRadioButton::VCheckRadioButton(VView* parent, VPainter* painter, VResourceFile* file, int16_t id,
    int32_t commandNumber, int32_t element)
    : VCheckRadioButton(parent, commandNumber, element)
{
    ControlDescription description;
    if (ReadDescription(file, kControlResourceCheck, id, commandNumber, &description, kDefaultWidth, kDefaultHeight)
        != ControlDescriptionResult::kRead)
        return;
    fAllowMixed = (description.flags & kCheckFlagAllowMixed) != 0;
    // The title always gets its room: a title 110 wide needs 134, which overrides a described
    // width of 120.
    int32_t width = std::max(description.place.width, TitleWidth(painter, kLabelFont) + kTitleMargin);
    if (width == 0)
        width = kDefaultWidth;
    const int32_t height = description.place.height != 0 ? description.place.height : kDefaultHeight;
    Resize(width, height, kInvalidateNone);
}

void VCheckRadioButton::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VControl::CopyFrom(newParent, source, flag);
    // A source of another class leaves the mixed setting and element as constructed.
    if (const auto* other = dynamic_cast<const VCheckRadioButton*>(&source)) {
        fAllowMixed = other->fAllowMixed;
        fElement = other->fElement;
    }
}

void VCheckRadioButton::EnsureValue()
{
    VCommand* command = GetCommand();
    if (command == nullptr)
        return;
    const VValueSingle* value = command->GetValue();
    // A missing value becomes 0 and one of another kind is replaced by its long reading. The
    // command adopts the new object, so it is not deleted here.
    if (value == nullptr || value->GetValueKind() != kValueLong) {
        const int32_t asLong = value != nullptr ? value->GetLong() : 0;
        auto* replacement = new VLong(asLong);
        command->SetValue(this, replacement, /*adopt=*/true, /*notify=*/1);
    }
}

// A check box goes 0, 1, 0, or 0, 1, 2, 0 with mixed allowed. The mixed setting is tested before
// IsRadio, so it also takes a radio button from 1 to 2. Values other than 1 and 2 count as off.
void VCheckRadioButton::NextValue(int32_t value, int32_t* pressedState, int32_t* newValue) const
{
    if (value == 1) {
        *pressedState = kLookStatePressedOn;
        *newValue = fAllowMixed ? 2 : IsRadio() ? 1 : 0;
    } else if (value == 2) {
        *pressedState = kLookStatePressedMixed;
        *newValue = 0;
    } else {
        *pressedState = kLookStatePressed;
        *newValue = 1;
    }
}

int32_t VCheckRadioButton::DrawState() const
{
    const int32_t value = CommandLong();
    if (GetCommand() == nullptr || !IsCommandEnabled())
        return value == 1 ? kLookStateDisabledOn : value == 2 ? kLookStateDisabledMixed : kLookStateDisabled;
    // The value itself serves as the look state, so the states for off, on and mixed must stay 0,
    // 1 and 2.
    return value;
}

bool VCheckRadioButton::OnMouseDown(VClic&)
{
    VCommand* command = GetCommand();
    // A disabled button still reports the click as handled.
    if (command == nullptr || !IsCommandEnabled())
        return true;
    EnsureValue();
    int32_t value = CommandLong();
    if (value != 1 && value != 2)
        value = 0;
    int32_t pressed = 0, next = 0;
    NextValue(value, &pressed, &next);

    bool inside = true;
    int16_t lookKind = 0;
    {
        // The block ends the painter's life before the command changes and the message goes out.
        VFramePainterGuard painter(*this);
        if (!painter) {
            SuppressTip();
            return true;
        }
        lookKind = painter->GetLookKind();
        VPainterClipSaver clip(*painter);
        painter->ClipToFrame(*this, nullptr, /*intersect=*/false);
        const VRect whole = Bounds();
        const VString* title = GetText();
        DrawLookElement(*painter, fElement, pressed, title, &whole, nullptr);
        while (MouseStillDown()) {
            // Redraws only when the pointer crosses the edge, not on each pass of the loop.
            const bool now = MouseInside(/*inclusive=*/false);
            if (now != inside) {
                inside = now;
                DrawLookElement(*painter, fElement, inside ? pressed : value, title, &whole, nullptr);
            }
        }
        // Asked again because the pointer may have moved between the last pass and the release.
        inside = MouseInside(/*inclusive=*/false);
        DrawLookElement(*painter, fElement, inside ? next : value, title, &whole, nullptr);
    }
    // A radio button that is already on has next equal to value, so it sends nothing.
    if (inside && next != value) {
        // The value is stored first, so a receiver of the message reads the new one.
        command->SetLongValue(this, next, /*notify=*/1);
        SendMessage(this, command->GetNumber(), 0);
        if ((lookKind == 4 || lookKind == 5) && next == 0)
            InvalidateAll(kInvalidateDrawNow);
    }
    SuppressTip();
    return true;
}

void VCheckRadioButton::DrawContent(VPainter& painter)
{
    const uint8_t mode = GetDrawMode();
    // Modes above neutral draw nothing, and neutral shows the normal state whatever the value is.
    if (mode > kControlDrawNeutral)
        return;
    const VRect whole = Bounds();
    const int32_t state = mode == kControlDrawNeutral ? kLookStateNormal : DrawState();
    DrawLookElement(painter, fElement, state, GetText(), &whole, nullptr);
}

/*
 * Draws a push button holding an optional icon and a swatch, and leaves the swatch's content to
 * DrawSwatch in the derived class. The constructor sizes the button around the icon, and
 * GetSwatchRect divides that space with matching margins, so the two must change together. Opening
 * the menu is not done here; derived classes get the menu id, the file and CanChoose for it.
 */
#include "framework/controls/VMenuChooser.h"

#include "framework/controls/ControlResources.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VValue.h"

namespace {

constexpr int32_t kDefaultSide = 20;
constexpr int16_t kTextFont = 5;

} // namespace

VMenuChooser::VMenuChooser(VView* parent, int32_t commandNumber)
    : VControl(parent, commandNumber)
{
}

VMenuChooser::VMenuChooser(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VControl(parent, commandNumber)
    , fFile(file)
{
    ControlDescription description;
    if (ReadDescription(file, kControlResourceChooser, id, commandNumber, &description, kDefaultSide, kDefaultSide)
        != ControlDescriptionResult::kRead)
        return;
    fMenuId = description.menuId;
    int32_t width = description.place.width;
    int32_t height = description.place.height;
    if (description.iconId != 0) {
        fIcon = std::make_shared<VIcon>(painter, file, description.iconId);
        // The icon's width counts twice, once for the icon and once for the swatch, and applies
        // only when the description gives none. The height follows the icon regardless. A 16 by 16
        // icon gives 38 by 20.
        if (width == 0)
            width = fIcon->Width() * 2 + 6;
        height = fIcon->Height() + 4;
    }
    Resize(width, height, kInvalidateNone);
}

bool VMenuChooser::IsActiveAndShown() const
{
    return false;
}

bool VMenuChooser::HasNoValue() const
{
    VCommand* command = GetCommand();
    return command == nullptr || command->GetValue() == nullptr || command->GetValue()->IsNull();
}

void VMenuChooser::GetSwatchRect(VShape& out) const
{
    // In that 38 by 20 chooser the swatch starts at x 21 and is 14 by 14. Without an icon, a 20 by
    // 20 chooser has a 14 by 14 swatch at (3, 3).
    if (fIcon != nullptr) {
        const int32_t left = fIcon->Width() + 5;
        out.SetPosition(left, 3);
        out.SetSize(GetWidth() - left - 3, GetHeight() - 6);
    } else {
        out.SetPosition(3, 3);
        out.SetSize(GetWidth() - 6, GetHeight() - 6);
    }
}

void VMenuChooser::DrawCentredText(VPainter& painter, const VString& text, const VShape& rect)
{
    painter.SaveTextState();
    painter.UseStandardFont(kTextFont);
    painter.SetTextColorIndex(kLookPaletteBlack);
    painter.DrawTextInRect(text, /*horizontal=*/1, /*vertical=*/1, rect, /*truncate=*/true);
    painter.RestoreTextState();
}

void VMenuChooser::DrawContent(VPainter& painter)
{
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementPushButton, kLookStateNormal, &whole, nullptr);
    // Without a command there is no value to show, so the button stays blank.
    if (GetCommand() == nullptr)
        return;
    VRect swatch;
    GetSwatchRect(swatch);
    if (fIcon != nullptr) {
        // Clones share the icon, so its position is put back after drawing.
        const int32_t oldX = fIcon->X(), oldY = fIcon->Y();
        fIcon->SetPosition(2, 2);
        if (IsCommandEnabled())
            painter.DrawPixelMap(*fIcon, 0);
        else
            painter.DrawIconEngraved(*fIcon);
        fIcon->SetPosition(oldX, oldY);
        DrawSwatch(painter, swatch);
        // The frame goes on after the swatch so that the swatch cannot paint over it.
        DrawLookElement(painter, kLookElementSunkenFrame, kLookStateNormal, &swatch, nullptr);
        return;
    }
    DrawSwatch(painter, swatch);
}

void VMenuChooser::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VControl::CopyFrom(newParent, source, flag);
    if (const auto* other = dynamic_cast<const VMenuChooser*>(&source)) {
        fIcon = other->fIcon;
        fMenuId = other->fMenuId;
        fFile = other->fFile;
    }
}

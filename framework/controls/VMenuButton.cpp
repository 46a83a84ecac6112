/*
 * Shows a title that pops up a menu when pressed, and sizes itself by that title. The description
 * gives a menu kind, id and resource file, from which MakeMenu builds the menu; these are kept so
 * that a clone can build its own. The placement decides both the button's width and the corner
 * where the menu opens. The pressed look travels through the command: OnMouseDown stores a look
 * state as the command's long value, and DrawContent reads it back.
 */
#include "framework/controls/VMenuButton.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/VCustomMenu.h"
#include "framework/controls/VTextMenu.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VStr.h"

#include <algorithm>

namespace {

constexpr uint32_t kMenuFontNames = 0x464E5454;    // 'FNTT'
constexpr uint32_t kMenuFontList = 0x464F4E54;     // 'FONT'
constexpr uint32_t kMenuColours = 0x48434F4C;      // 'HCOL'
constexpr uint32_t kMenuPatterns = 0x48504154;     // 'HPAT'
constexpr uint32_t kMenuText = 0x54455854;         // 'TEXT'
constexpr int16_t kTitleFont = 1;
constexpr int32_t kSideMargin = 8;

} // namespace

VMenuButton::VMenuButton(VView* parent)
    : VControl(parent, 0)
{
}

VMenuButton::VMenuButton(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VControl(parent, commandNumber)
{
    ControlDescription description;
    // Without a readable description the menu stays null and the natural width 0; a press then
    // still shows and clears the pressed look but opens nothing.
    if (ReadDescription(file, kControlResourceMenuButton, id, commandNumber, &description, 60, 20)
        != ControlDescriptionResult::kRead)
        return;
    fMenuKind = description.menuKind;
    fMenuId = description.menuId;
    fFile = file;
    MakeMenu();
    int32_t natural = TitleWidth(painter, kTitleFont);
    if (painter != nullptr) {
        VStr<3> space;
        space.FromCString(" ", kSourceAnsi);
        // Four spaces' width is added as room around the title: a title of 50 with spaces of 4
        // gives 66.
        natural += 4 * int32_t(painter->GetTextWidth(space));
    }
    // The width is kept in 16 bits, so it is clamped before the cast to keep a huge title from
    // wrapping to a negative width.
    fNaturalWidth = int16_t(std::clamp(natural, 0, 32767));
    MoveTo(0, 0, kInvalidateNone);
    Resize(fNaturalWidth, LineHeight(painter, kTitleFont) + 2, kInvalidateNone);
}

// Builds the menu from fMenuKind, fMenuId and fFile, so these must be set before the call. The
// menu is given this button and its command number, which is why a clone makes a new one. An
// unknown kind leaves the button without a menu.
void VMenuButton::MakeMenu()
{
    const int32_t number = GetCommandNumber();
    switch (fMenuKind) {
    case kMenuFontNames:
        fMenu = std::make_shared<VFontMenu>(this, number, /*fontList=*/false);
        break;
    case kMenuFontList:
        fMenu = std::make_shared<VFontMenu>(this, number, /*fontList=*/true);
        break;
    case kMenuColours:
        fMenu = std::make_shared<VColorMenu>(this, number, fFile);
        break;
    case kMenuPatterns:
        fMenu = std::make_shared<VPatternMenu>(this, number, fFile);
        break;
    case kMenuText:
        fMenu = std::make_shared<VTextMenu>(this, number, fFile, fMenuId);
        break;
    default:
        fMenu.reset();
        break;
    }
    // The menu's items draw in the controls' interface font.
    if (fMenu != nullptr)
        fMenu->SetPopUpFont(true);
}

uint32_t VMenuButton::GetKindCode() const
{
    return kControlResourceMenuButton;
}

void VMenuButton::SetLookKind(int16_t kind)
{
    VControl::SetLookKind(kind);
    if (fMenu != nullptr)
        fMenu->SetLook(int8_t(kind));
}

void VMenuButton::SetPlacement(uint8_t placement)
{
    if (placement == fPlacement)
        return;
    fPlacement = placement;
    int32_t width = fNaturalWidth;
    // A sideways button fills its parent less the margin: a parent of 100 gives 92, but a natural
    // width of 110 stays 110. Other placements go back to the natural width.
    if (OpensSideways() && GetParent() != nullptr)
        width = GetParent()->GetWidth() - kSideMargin;
    width = std::max<int32_t>(width, fNaturalWidth);
    if (width != GetWidth())
        Resize(width, GetHeight(), kInvalidateLater);
}

void VMenuButton::GetMenuPoint(int32_t* x, int32_t* y) const
{
    // For a 60 by 20 button at global (100, 50), the menu opens at (160, 50) sideways and at (100,
    // 70) otherwise.
    int32_t gx = 0, gy = 0;
    GetGlobalOrigin(&gx, &gy);
    if (OpensSideways())
        gx += GetWidth();
    else
        gy += GetHeight();
    *x = gx;
    *y = gy;
}

void VMenuButton::DrawContent(VPainter& painter)
{
    const uint8_t mode = GetDrawMode();
    if (mode > kControlDrawNeutral)
        return;
    int32_t state = kLookStateNormal;
    // Only live drawing looks at the command; its long value is used directly as the look state,
    // which is how the pressed state set in OnMouseDown reaches the screen.
    if (mode == kControlDrawLive)
        state = GetCommand() == nullptr || !IsCommandEnabled() ? kLookStateDisabled : CommandLong();
    painter.UseStandardFont(kTitleFont);
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementMenuItemCentred, state, GetText(), &whole, nullptr);
}

bool VMenuButton::OnMouseDown(VClic&)
{
    VCommand* command = GetCommand();
    if (command == nullptr)
        return true;
    command->SetLongValue(nullptr, kLookStatePressed, /*notify=*/1);
    // The pressed title is drawn at once, since the menu is tracked before this method returns.
    InvalidateAll(kInvalidateDrawNow);
    if (fMenu != nullptr) {
        int32_t x = 0, y = 0;
        GetMenuPoint(&x, &y);
        // Keep the menu alive through its own choice, which may reach an
        // owner that replaces this button's menu.
        std::shared_ptr<VMenu> menu = fMenu;
        menu->TrackPopup(x, y, /*align=*/false);
    }
    // The command is fetched again rather than reused, as the choice may have changed which one
    // the button has.
    if (VCommand* after = GetCommand())
        after->SetLongValue(nullptr, 0, /*notify=*/1);
    // The choice may have hidden the button's bar: a button no longer shown
    // draws nothing over what took its place.
    if (IsShown())
        InvalidateAll(kInvalidateDrawNow);
    SuppressTip();
    return true;
}

VFrame* VMenuButton::Clone(VView* newParent, bool flag) const
{
    auto* clone = new VMenuButton(newParent);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}

void VMenuButton::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VControl::CopyFrom(newParent, source, flag);
    // A source of another class passes on only what VControl copies.
    if (const auto* other = dynamic_cast<const VMenuButton*>(&source)) {
        fMenuKind = other->fMenuKind;
        fMenuId = other->fMenuId;
        fFile = other->fFile;
        // The menu is made only after the three fields it is built from have been copied.
        MakeMenu();
        fNaturalWidth = other->fNaturalWidth;
        fPlacement = other->fPlacement;
    }
}

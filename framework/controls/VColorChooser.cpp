/*
 * Shows a command's colour as a swatch and lets the user change it in a popped-up VColorMenu. The
 * chooser keeps no colour: DrawSwatch reads the command's value at each drawing, and the menu,
 * given the same command number, writes the choice into the command.
 */
#include "framework/controls/VColorChooser.h"

#include "framework/controls/VCustomMenu.h"
#include "framework/ui/VCommand.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VShape.h"

#include "framework/core/VArrayValue.h"
#include "framework/core/VClic.h"
#include "framework/core/VStr.h"

namespace {

constexpr uint32_t kColourBits = 0x00FFFFFF;

} // namespace

VColorChooser::VColorChooser(VView* parent, int32_t commandNumber)
    : VMenuChooser(parent, commandNumber)
{
}

VColorChooser::VColorChooser(VView* parent, VPainter* painter, VResourceFile* file, int16_t id,
    int32_t commandNumber)
    : VMenuChooser(parent, painter, file, id, commandNumber)
{
}

void VColorChooser::DrawSwatch(VPainter& painter, const VShape& rect)
{
    if (HasNoValue()) {
        painter.FillRectChecker(rect);
        return;
    }
    const auto value = uint32_t(CommandLong());
    const int32_t element = int32_t(value & kColourBits);
    // 0x01000003, for example, has a bit above the low 24 and so means element 3. An element
    // outside the list falls through and is painted from its low 24 bits.
    if ((value & ~kColourBits) != 0) {
        VArrayValue* choices = GetCommand()->GetChoiceList();
        if (choices != nullptr && element >= 1 && choices->GetCount() >= element) {
            VStr<255> text;
            choices->GetText(text, nullptr, element);
            DrawCentredText(painter, text, rect);
            return;
        }
    }
    painter.SetFillColor(value & kColourBits);
    painter.FillRect(rect);
}

bool VColorChooser::OnMouseDown(VClic&)
{
    // The click is taken even when no choice can be made.
    if (!CanChoose())
        return true;
    VColorMenu menu(this, GetCommandNumber(), GetFile());
    menu.SetPopUpFont(true);
    int32_t x = 0, y = 0;
    GetGlobalOrigin(&x, &y);
    // Opens at the control's lower left corner, in global coordinates.
    menu.TrackPopup(x, y + GetHeight(), /*align=*/false);
    SuppressTip();
    return true;
}

VFrame* VColorChooser::Clone(VView* newParent, bool flag) const
{
    // Starts unbound with number 0; CopyFrom supplies the rest.
    auto* clone = new VColorChooser(newParent, 0);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}

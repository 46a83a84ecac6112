/*
 * Keeps a line width in the chooser's command and lets a pop-up menu of its own change it. A click
 * marks the item matching the current width and tracks the menu; the chosen item's command comes
 * back to SendMessage with the width as data, which stores it, redraws and passes the chooser's
 * own command to the base class. The menu and its label depend on the base class's resource file
 * and menu id, so they are made only after the base part is constructed or copied.
 */
#include "framework/controls/VLineWidthChooser.h"

#include "framework/controls/VMenuItem.h"
#include "framework/controls/VTextMenu.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VShape.h"

#include "framework/core/VClic.h"
#include "framework/core/VValue.h"

#include <algorithm>

VLineWidthChooser::VLineWidthChooser(VView* parent, int32_t commandNumber)
    : VMenuChooser(parent, commandNumber)
{
}

VLineWidthChooser::VLineWidthChooser(VView* parent, VPainter* painter, VResourceFile* file, int16_t id,
    int32_t commandNumber)
    : VMenuChooser(parent, painter, file, id, commandNumber)
{
    MakeWidthMenu();
    // Only a command without a value is given width 1; one that already holds a width keeps it.
    if (VCommand* command = GetCommand(); command != nullptr && (command->GetValue() == nullptr || command->IsValueNull()))
        command->SetLongValue(nullptr, 1, /*notify=*/1);
}

VLineWidthChooser::~VLineWidthChooser() = default;

void VLineWidthChooser::MakeWidthMenu()
{
    fWidthMenu.reset();
    fLabel.Clear();
    if (GetFile() == nullptr || GetMenuId() == 0)
        return;
    fWidthMenu = std::make_unique<VTextMenu>(this, 0, GetFile(), GetMenuId());
    // Items count from 1. The first item of value 0 that is no separator supplies the label;
    // without one the label stays empty.
    for (int16_t i = 1; i <= fWidthMenu->GetItemCount(); ++i) {
        VMenuItem* item = fWidthMenu->GetItem(i);
        if (item != nullptr && !item->IsSeparator() && item->GetValue() == 0) {
            item->GetText(fLabel);
            break;
        }
    }
}

void VLineWidthChooser::DrawSwatch(VPainter& painter, const VShape& rect)
{
    if (HasNoValue()) {
        painter.FillRectChecker(rect);
        return;
    }
    const int32_t width = CommandLong();
    if (width < 1) {
        DrawCentredText(painter, fLabel, rect);
        return;
    }
    // Leaves one unit free above and below but never goes under 1: width 12 in a swatch 10 high
    // draws 8, and a swatch 2 high draws 1.
    const int32_t size = std::max(1, std::min(width, rect.Height() - 2));
    const int32_t middle = rect.Y() + rect.Height() / 2;
    painter.SetLineColorIndex(kLookPaletteBlack);
    painter.SetLineSize(size);
    painter.DrawLine(rect.X(), middle, rect.X() + rect.Width() - 1, middle);
    painter.SetLineSize(1);
}

void VLineWidthChooser::MarkCurrentWidth()
{
    VCommand* menuCommand = fWidthMenu != nullptr ? fWidthMenu->GetCommand() : nullptr;
    if (menuCommand == nullptr)
        return;
    const int32_t width = CommandLong();
    int32_t chosen = 0;
    for (int16_t i = 1; i <= fWidthMenu->GetItemCount(); ++i) {
        VMenuItem* item = fWidthMenu->GetItem(i);
        if (item == nullptr)
            break;
        if (!item->IsSeparator() && item->GetValue() == width) {
            // The menu's command takes the item's command number, not its width or its position; 0
            // is set when no item matches.
            chosen = item->GetCommand() != nullptr ? item->GetCommand()->GetNumber() : 0;
            break;
        }
    }
    menuCommand->SetLongValue(nullptr, chosen, /*notify=*/1);
}

bool VLineWidthChooser::OnMouseDown(VClic&)
{
    if (!CanChoose() || fWidthMenu == nullptr)
        return true;
    MarkCurrentWidth();
    int32_t x = 0, y = 0;
    GetGlobalOrigin(&x, &y);
    fWidthMenu->TrackPopup(x, y + GetHeight(), /*align=*/false);
    SuppressTip();
    return true;
}

bool VLineWidthChooser::IsWidthItemCommand(int32_t code) const
{
    if (fWidthMenu == nullptr || code <= 0)
        return false;
    for (int16_t i = 1; i <= fWidthMenu->GetItemCount(); ++i) {
        VMenuItem* item = fWidthMenu->GetItem(i);
        if (item != nullptr && item->GetCommand() != nullptr && item->GetCommand()->GetNumber() == code)
            return true;
    }
    return false;
}

uint8_t VLineWidthChooser::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    VCommand* command = GetCommand();
    // The chooser's own number is excluded, so its own command is not taken for a width; that and
    // data above the limit go to the base class unchanged.
    if (sender == this && command != nullptr && code != command->GetNumber() && IsWidthItemCommand(code)
        && data <= kLineWidthMax) {
        command->SetLongValue(this, int32_t(data), /*notify=*/1);
        InvalidateAll(kInvalidateDrawNow);
        VMenuChooser::SendMessage(this, command->GetNumber(), 0);
        return 1;
    }
    return VMenuChooser::SendMessage(sender, code, data);
}

VFrame* VLineWidthChooser::Clone(VView* newParent, bool flag) const
{
    // The copy starts without a width menu; CopyFrom builds one owned by the clone, so that its
    // choices go to the clone and not to the source.
    auto* clone = new VLineWidthChooser(newParent, 0);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}

void VLineWidthChooser::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VMenuChooser::CopyFrom(newParent, source, flag);
    MakeWidthMenu();
}

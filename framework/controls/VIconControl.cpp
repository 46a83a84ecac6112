/*
 * Draws an icon picked by its command's value, over a face and beside an optional title.
 * Construction reads a description, fills the value table, loads the first icon and sizes the
 * control to fit. Later changes are picked up while drawing: a live draw that finds the value
 * changed looks it up again and swaps the icon. Clones point to the same icon, so drawing moves it
 * for the moment and then puts it back.
 */
#include "framework/controls/VIconControl.h"

#include "framework/controls/ControlResources.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include <algorithm>

namespace {

constexpr int16_t kLabelFont = 2;
constexpr int32_t kSmallest = 16;

} // namespace

VIconControl::VIconControl(VView* parent)
    : VControl(parent, 0)
    , fTable(std::make_shared<Table>())
{
}

VIconControl::VIconControl(VView* parent, VPainter* painter, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VControl(parent, commandNumber)
    , fTable(std::make_shared<Table>())
{
    ControlDescription description;
    // If no description is read, the table stays empty and there is no icon, so IconIdForValue
    // gives 0.
    if (ReadDescription(file, kControlResourceIcon, id, commandNumber, &description, 60, 20)
        != ControlDescriptionResult::kRead)
        return;
    fTable->values = description.values;
    fTable->iconIds = description.iconIds;
    int32_t width = 0, height = 0;
    if (const int16_t iconId = IconIdForValue(); iconId != 0) {
        fIcon = std::make_shared<VIcon>(painter, file, iconId);
        width = fIcon->Width() + 4;
        height = fIcon->Height() + 4;
    }
    const VString* title = GetText();
    if (title != nullptr && title->GetLength() > 0) {
        width += TitleWidth(painter, kLabelFont) + 16;
        height = std::max(height, LineHeight(painter, kLabelFont) + 4);
    }
    // The described size is a lower bound. An icon 32 wide and a title measuring 50 need 36 + 66 =
    // 102, so a described width of 80 grows to 102.
    width = std::max(width, description.place.width);
    height = std::max(height, description.place.height);
    Resize(width == 0 ? kSmallest : width, height == 0 ? kSmallest : height, kInvalidateNone);
}

int16_t VIconControl::IconIdForValue() const
{
    const auto value = int16_t(CommandLong());
    // The first match wins if a value is listed twice. Its index is then used in iconIds, which
    // must be at least as long as values.
    const auto at = std::find(fTable->values.begin(), fTable->values.end(), value);
    if (at == fTable->values.end())
        return 0;
    return fTable->iconIds[size_t(at - fTable->values.begin())];
}

void VIconControl::DrawContent(VPainter& painter)
{
    const uint8_t mode = GetDrawMode();
    if (mode > kControlDrawNeutral)
        return;
    if (mode == kControlDrawLive && IsValueChanged()) {
        ClearValueChanged();
        // A new icon object replaces this control's pointer, so clones that still hold the old
        // icon keep it.
        if (const int16_t iconId = IconIdForValue(); iconId != 0)
            fIcon = std::make_shared<VIcon>(&painter, nullptr, iconId);
    }
    const VString* title = GetText();
    const bool hasTitle = title != nullptr && title->GetLength() > 0;
    int32_t state = kLookStateNormal;
    // While the command is enabled, its value serves directly as the look state for the face, the
    // label and the way the icon is drawn.
    if (mode == kControlDrawLive)
        state = GetCommand() == nullptr || !IsCommandEnabled() ? kLookStateDisabled : CommandLong();
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementFace, state, &whole, nullptr);
    if (mode == kControlDrawLive)
        DrawLookElement(painter, kLookElementSunkenFrame, kLookStateNormal, &whole, nullptr);
    if (fIcon != nullptr) {
        const int32_t x = mode == kControlDrawNeutral || hasTitle ? 0 : (GetWidth() - fIcon->Width()) / 2;
        const int32_t y = (GetHeight() - fIcon->Height()) / 2;
        const int32_t oldX = fIcon->X(), oldY = fIcon->Y();
        fIcon->SetPosition(x, y);
        if (state == kLookStateDisabled) {
            painter.DrawIconEngraved(*fIcon);
        } else {
            if (state == kLookStateMixed)
                painter.DrawIcon(*fIcon);
            painter.DrawPixelMap(*fIcon, 0);
        }
        fIcon->SetPosition(oldX, oldY);
    }
    if (hasTitle) {
        const int32_t labelX = fIcon != nullptr ? fIcon->Width() + 4 : 0;
        const VRect label(labelX, 0, std::max(0, GetWidth() - labelX), GetHeight());
        DrawLookElement(painter, kLookElementButtonLabel, state, title, &label, nullptr);
    }
}

VFrame* VIconControl::Clone(VView* newParent, bool flag) const
{
    auto* clone = new VIconControl(newParent);
    clone->CopyFrom(newParent, *this, flag);
    return clone;
}

void VIconControl::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VControl::CopyFrom(newParent, source, flag);
    // A source of another type hands over its base part, and this control keeps its own table and
    // icon.
    if (const auto* other = dynamic_cast<const VIconControl*>(&source)) {
        fTable = other->fTable;
        fIcon = other->fIcon;
    }
}

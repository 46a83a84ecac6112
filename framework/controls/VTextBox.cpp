/*
 * Shows the command's text in a sunken box, one tab-separated part per column. The constructor
 * takes size and column width from the resource, and DrawContent fetches the text afresh on every
 * draw, so the box keeps no copy that could go stale.
 */
#include "framework/controls/VTextBox.h"

#include "framework/controls/ControlResources.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VStr.h"

namespace {

constexpr int32_t kColumnInset = 5;
constexpr int32_t kBaselineFromBottom = 3;
constexpr int16_t kTextFont = 1;

} // namespace

VTextBox::VTextBox(VView* parent, VPainter*, VResourceFile* file, int16_t id, int32_t commandNumber)
    : VControl(parent, commandNumber)
{
    SetTag(id);
    ControlDescription description;
    if (ReadDescription(file, kControlResourceTextBox, id, commandNumber, &description, 60, 20)
        != ControlDescriptionResult::kRead)
        return;
    fColumnWidth = description.columnWidth;
    Resize(description.place.width, description.place.height, kInvalidateNone);
}

void VTextBox::DrawContent(VPainter& painter)
{
    const uint8_t mode = GetDrawMode();
    if (mode > kControlDrawNeutral)
        return;
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementFace, kLookStateNormal, &whole, nullptr);
    DrawLookElement(painter, kLookElementSunkenFrame, kLookStateNormal, &whole, nullptr);
    // In the neutral mode, or without a command, the empty box is all that is drawn.
    if (mode == kControlDrawNeutral || GetCommand() == nullptr)
        return;
    VStr<255> text;
    GetCommand()->GetTextValue(text);
    if (text.GetLength() == 0)
        return;
    painter.SetTextColorIndex(IsCommandEnabled() ? kLookColorWindowText : kLookColorGrayText);
    painter.UseStandardFont(kTextFont);
    // Part i (from 0) of the text cut at each tab starts at column i.
    int32_t column = 0;
    int32_t start = 1;
    const int32_t length = text.GetLength();
    // Positions count from 1, and the loop runs one past the end so that the last part is drawn
    // like one ended by a tab. With a column width of 60, "ab", tab, "cd" has length 5: i = 3
    // draws "ab" at x 5, and i = 6 draws "cd" at x 65.
    for (int32_t i = 1; i <= length + 1; ++i) {
        if (i <= length && text.GetUniChar(i) != '\t')
            continue;
        VStr<255> part;
        part.FromVString(text);
        part.KeepRange(start, i - start);
        painter.MovePenTo(column * fColumnWidth + kColumnInset, GetHeight() - kBaselineFromBottom, /*reset=*/true);
        painter.DrawText(part);
        ++column;
        start = i + 1;
    }
}

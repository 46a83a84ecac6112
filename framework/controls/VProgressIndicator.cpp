/*
 * Turns a running total of work into a filled bar with a label beside it. Advance works out the
 * filled pixels together with the value up to which no further pixel would fill, so small steps
 * cost no drawing. DrawContent reads the filled width left there, which is why it is set before
 * RedrawNow.
 */
#include "framework/controls/VProgressIndicator.h"

#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/files/VResourceFile.h"

#include <algorithm>

namespace {

constexpr int32_t kLabelGap = 169;
constexpr int32_t kWellWidth = 160;
constexpr int32_t kLabelX = 164;
constexpr int16_t kLabelFont = 1;

} // namespace

VProgressIndicator::VProgressIndicator(VView* parent, VPainter* painter, VResourceFile* file, int16_t stringListId,
    int16_t item, int32_t maximum)
    : VControl(parent, 0)
    , fMaximum(maximum)
{
    if (file != nullptr)
        file->GetString(&fLabel, stringListId, item);
    int32_t labelWidth = 0;
    if (painter != nullptr && fLabel.GetLength() > 0) {
        painter->SetTextColorIndex(kLookColorWindowText);
        painter->UseStandardFont(kLabelFont);
        labelWidth = int32_t(painter->GetTextWidth(fLabel));
    }
    // The label is drawn from 164, so 5 pixels stay free after it: a label 40 wide gives a control
    // 209 wide. Without a painter the label counts as 0 wide.
    Resize(labelWidth + kLabelGap, GetHeight(), kInvalidateNone);
}

void VProgressIndicator::Advance(int32_t delta)
{
    fValue = int32_t(std::clamp<int64_t>(int64_t(fValue) + delta, INT32_MIN, INT32_MAX));
    if (fValue <= fThreshold)
        return;
    if (fMaximum <= 0) {
        // Nothing to measure against: the task is done as soon as it moves.
        fValue = 0;
        fFilledWidth = kProgressBarPixels;
        // No value can exceed this, so later calls of Advance stop at the test above.
        fThreshold = INT32_MAX;
    } else {
        fValue = std::clamp(fValue, 0, fMaximum);
        fFilledWidth = int32_t(int64_t(fValue) * kProgressBarPixels / fMaximum);
        // With a maximum of 1000, value 10 fills 1 pixel and the threshold becomes 1000 * 2 / 158
        // = 12. Value 12 would still fill 1 pixel, value 13 fills 2.
        fThreshold = int32_t(int64_t(fMaximum) * (fFilledWidth + 1) / kProgressBarPixels);
    }
    RedrawNow();
}

void VProgressIndicator::SetFull()
{
    fFilledWidth = kProgressBarPixels;
    RedrawNow();
}

void VProgressIndicator::RedrawNow()
{
    if (IsVisible() && !IsHidden())
        InvalidateAll(kInvalidateDrawNow);
}

void VProgressIndicator::DrawContent(VPainter& painter)
{
    const uint8_t mode = GetDrawMode();
    if (mode > kControlDrawNeutral)
        return;
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementFace, kLookStateNormal, &whole, nullptr);
    const VRect well(1, 1, kWellWidth, GetHeight() - 4);
    if (mode == kControlDrawNeutral) {
        DrawLookElement(painter, kLookElementSunkenFrame, kLookStateNormal, &whole, nullptr);
        return;
    }
    DrawLookElement(painter, kLookElementSunkenFrame, kLookStateNormal, &well, nullptr);
    if (fFilledWidth > 0) {
        const VRect bar(1, 2, fFilledWidth, GetHeight() - 6);
        DrawLookElement(painter, kLookElementProgressFill, kLookStateNormal, &bar, nullptr);
    }
    painter.SetTextColorIndex(kLookColorWindowText);
    painter.UseStandardFont(kLabelFont);
    painter.MovePenTo(kLabelX, GetHeight() - 6, /*reset=*/true);
    painter.DrawText(fLabel);
}

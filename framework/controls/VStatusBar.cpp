/*
 * Builds a bar's items from a resource into a left and a right group, places them, and swaps a
 * progress indicator in for the left group while an operation runs. Both groups hold plain
 * pointers to child frames, so RemoveChild has to drop a child from them before it goes. Layout
 * reads the bar's current width and the items' current sizes, so it runs again after each resize
 * and at both ends of a progress display.
 */
#include "framework/controls/VStatusBar.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/ToolbarResources.h"
#include "framework/controls/VDockView.h"
#include "framework/controls/VProgressIndicator.h"
#include "framework/controls/VToolBar.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/files/VResourceFile.h"

#include <algorithm>

namespace {

constexpr int32_t kHeightWithoutResource = 26;
constexpr int32_t kItemGap = 4;
constexpr int32_t kGrowBoxReserve = 20;
constexpr int16_t kTopLineColour = 21;

} // namespace

VStatusBar::VStatusBar(VDockView* dock, VPainter* painter, VResourceFile* file, int16_t id)
    : VView(dock)
    , fResourceId(id)
{
    std::vector<uint8_t> bytes;
    BarDescription description;
    int32_t height = kHeightWithoutResource;
    bool visible = true;
    // When the description is missing or unreadable, both groups stay empty and the bar is visible
    // at the default height.
    if (LoadControlResourceBytes(file, kBarResourceToolbar, id, &bytes)
        && ReadBarDescription(kBarResourceToolbar, bytes.data(), int64_t(bytes.size()), &description)) {
        bool right = false;
        int32_t tallest = 0;
        for (const BarItem& item : description.items) {
            // A tab makes no item; it only sends the items after it to the right group. A second
            // tab changes nothing more.
            if (item.kind == kBarItemTab) {
                right = true;
                continue;
            }
            VFrame* made = CreateBarItem(this, painter, file, item.kind, item.id);
            if (made == nullptr)
                continue;
            (right ? fRight : fLeft).push_back(made);
            tallest = std::max(tallest, made->GetHeight());
        }
        height = tallest + 5;
        visible = (description.flags & kBarFlagVisible) != 0;
    }
    // The qualified call passes by this class's Resize, so the items are placed once, by the
    // Layout below.
    VView::Resize(dock != nullptr ? dock->GetWidth() : 0, height, kInvalidateNone);
    SetVisible(visible);
    Layout();
    if (dock != nullptr)
        dock->SetStatusBar(this);
}

VStatusBar::~VStatusBar() = default;

void VStatusBar::SaveState(VResourceFile* file)
{
    // A state that cannot be kept leaves the stored one.
    (void)SaveBarDescriptionState(file, kBarResourceToolbar, fResourceId, IsShown(), true, 0, 0, 0);
}

void VStatusBar::Layout()
{
    int32_t tallest = 0;
    for (const auto* group : {&fLeft, &fRight}) {
        for (const VFrame* item : *group)
            tallest = std::max(tallest, item->GetHeight());
    }
    const int32_t width = GetWidth();
    // The right group is placed from the right edge inwards, its first item outermost. With a
    // width of 200, no grow box and items 50 and 30 wide, they land at x 146 and 112, and a left
    // item must then end at 108 or before.
    int32_t position = width - (TouchesGrowBox() ? kGrowBoxReserve : kItemGap);
    int32_t rightmostLeft = width;
    for (VFrame* item : fRight) {
        const int32_t x = position - item->GetWidth();
        if (x < kItemGap)
            break;
        // Centres the item on the tallest one, 3 pixels down: with a tallest item of 20, one 16
        // high goes to y 5.
        item->MoveTo(x, (tallest - item->GetHeight()) / 2 + 3, kInvalidateNone);
        rightmostLeft = x;
        position = x - kItemGap;
    }
    int32_t x = kItemGap;
    for (VFrame* item : fLeft) {
        // Hidden items take no room, which lets the progress indicator start at the left edge.
        if (!item->IsVisible())
            continue;
        if (x + item->GetWidth() > rightmostLeft - kItemGap)
            break;
        item->MoveTo(x, (tallest - item->GetHeight()) / 2 + 3, kInvalidateNone);
        x += item->GetWidth() + kItemGap;
    }
}

void VStatusBar::Resize(int32_t width, int32_t height, int16_t redraw)
{
    VView::Resize(width, height, redraw);
    Layout();
}

void VStatusBar::DrawContent(VPainter& painter)
{
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementFace, kLookStateNormal, &whole, nullptr);
    painter.SetLineColorIndex(kTopLineColour);
    painter.SetLineSize(1);
    painter.DrawLine(-1, 0, GetWidth(), 0);
}

void VStatusBar::RemoveChild(VFrame* child)
{
    for (auto* group : {&fLeft, &fRight})
        group->erase(std::remove(group->begin(), group->end(), child), group->end());
    if (child == fProgress)
        fProgress = nullptr;
    VView::RemoveChild(child);
}

bool VStatusBar::DispatchClick(VClic&)
{
    return true;
}

void VStatusBar::BeginProgress(VPainter* painter, VResourceFile* file, int16_t stringListId, int16_t item,
    int32_t maximum)
{
    // A display still running is closed first, so that only the bar's own items are hidden below.
    EndProgress();
    for (VFrame* left : fLeft)
        left->SetVisible(false);
    fProgress = new VProgressIndicator(this, painter, file, stringListId, item, maximum);
    fProgress->Resize(fProgress->GetWidth(), std::max(GetHeight() - 5, 12), kInvalidateNone);
    fLeft.insert(fLeft.begin(), fProgress);
    Layout();
    InvalidateAll(kInvalidateLater);
}

void VStatusBar::StepProgress(int32_t delta)
{
    if (fProgress != nullptr)
        fProgress->Advance(delta);
}

void VStatusBar::EndProgress()
{
    if (fProgress == nullptr)
        return;
    // A local copy is needed because RemoveChild clears the member during the delete. The delete
    // comes before the loop, which then meets only the bar's own items.
    VProgressIndicator* progress = fProgress;
    progress->Close();
    delete progress;   // leaves the left list through RemoveChild
    for (VFrame* left : fLeft)
        left->SetVisible(true);
    Layout();
    InvalidateAll(kInvalidateLater);
}

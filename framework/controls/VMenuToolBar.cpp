#include "framework/controls/VMenuToolBar.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/VDockView.h"
#include "framework/controls/VMenu.h"
#include "framework/controls/VMenuBar.h"
#include "framework/controls/VMenuButton.h"
#include "framework/controls/VPushButton.h"

#include "framework/core/VClic.h"
#include "framework/core/VEngineServices.h"
#include "framework/files/VMacResFile.h"
#include "framework/files/VResourceFile.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kCloseInset = 4;
constexpr int32_t kCloseTop = 3;

bool ShowsCloseButton(uint8_t side)
{
    return side == kDockTop || side == kDockBottom;
}

} // namespace

VMenuToolBar::VMenuToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, int16_t id)
    : VToolBar(dock, painter, file, id, kBarResourceMenuToolbar, nullptr, nullptr, /*dockLater=*/true)
{
    BarDescription description;
    std::vector<uint8_t> bytes;
    const bool found = LoadControlResourceBytes(file, kBarResourceMenuToolbar, id, &bytes)
        && ReadBarDescription(kBarResourceMenuToolbar, bytes.data(), int64_t(bytes.size()), &description);
    // The flag that makes a toolbar full width asks a menu toolbar for its
    // close button; a menu toolbar is always full width.
    fCloseFlag = found && (description.flags & kBarFlagFullWidth) != 0;
    fFullWidth = true;
    std::memcpy(fTexts, description.texts, sizeof fTexts);
    if (fCloseFlag)
        AddCloseButton(FrameworkResourceFile());
    SetDockSide(fSide);
    Layout();
    if (dock != nullptr)
        dock->DockBar(this, fSide, found ? description.x : kNoBarPosition, found ? description.y : kNoBarPosition,
            /*layoutNow=*/false);
}

VMenuToolBar::VMenuToolBar(VView* parent, const VMenuToolBar& source, int32_t ownerProcess)
    : VToolBar(parent, source, ownerProcess)
    , fCloseFlag(source.fCloseFlag)
{
    std::memcpy(fTexts, source.fTexts, sizeof fTexts);
    // The copy's items are clones; the close button among them is found
    // again by its place at the end.
    if (source.fCloseButton != nullptr && CountItems() > 0)
        fCloseButton = dynamic_cast<VPushButton*>(ItemAt(CountItems()));
    SetDockSide(kDockFloating);
    Layout();
}

VMenuToolBar::~VMenuToolBar()
{
    fMenuBar.reset();
}

bool VMenuToolBar::IsMenuToolBar() const
{
    return true;
}

void VMenuToolBar::AddCloseButton(VResourceFile* file)
{
    ++fLoading;
    fCloseButton = new VPushButton(this, nullptr, file, kMenuToolBarCloseButton, kBarMsgHide);
    // Its command hides the bar, whatever its description says.
    fCloseButton->SetCommand(kBarMsgHide);
    fCloseButton->Resize(kMenuToolBarCloseSize, kMenuToolBarCloseSize, kInvalidateNone);
    --fLoading;
}

void VMenuToolBar::SetDockSide(uint8_t side)
{
    VToolBar::SetDockSide(side);
    if (fCloseButton != nullptr)
        fCloseButton->SetVisible(ShowsCloseButton(side));
    if (side > kDockBottom)
        return;
    // The titles size themselves against the width the side gives the bar.
    const int32_t ownWidth = GetWidth();
    int32_t width = ownWidth;
    if (ShowsCloseButton(side) && fDock != nullptr)
        width = fDock->GetWidth();
    else if (!ShowsCloseButton(side))
        width = GetColumnWidth();
    VView::Resize(width, GetHeight(), kInvalidateNone);
    for (int32_t i = 1; i <= CountItems(); ++i)
        if (auto* title = dynamic_cast<VMenuButton*>(ItemAt(i)); title != nullptr && title->IsVisible())
            title->SetPlacement(side);
    VView::Resize(ownWidth, GetHeight(), kInvalidateNone);
}

void VMenuToolBar::SaveState(VResourceFile* file)
{
    SaveStateAs(file, kBarResourceMenuToolbar);
}

void VMenuToolBar::Layout()
{
    VToolBar::Layout();
    if (fCloseButton != nullptr && fCloseButton->IsVisible())
        fCloseButton->MoveTo(GetWidth() - fCloseButton->GetWidth() - kCloseInset, kCloseTop, kInvalidateNone);
}

VFrame* VMenuToolBar::ItemAtPoint(int32_t x, int32_t y) const
{
    for (int32_t i = CountItems(); i >= 1; --i) {
        VFrame* item = ItemAt(i);
        if (item == nullptr || !item->IsShown() || !item->IsEnabled())
            continue;
        int32_t ix = 0, iy = 0;
        item->GetPosition(&ix, &iy);
        if (x >= ix && x < ix + item->GetWidth() && y >= iy && y < iy + item->GetHeight())
            return item;
    }
    return nullptr;
}

bool VMenuToolBar::DispatchClick(VClic& click)
{
    if (click.IsRightButton() || click.IsReleased())
        return VToolBar::DispatchClick(click);
    VFrame* item = ItemAtPoint(click.X(), click.Y());
    auto* title = dynamic_cast<VMenuButton*>(item);
    if (title == nullptr) {
        fRemembered = nullptr;
        return VToolBar::DispatchClick(click);
    }
    if (title == fRemembered) {
        // A second press on the title whose menu just closed over it.
        fRemembered = nullptr;
        return true;
    }
    TrackTitle(*title, click);
    return true;
}

void VMenuToolBar::TrackTitle(VMenuButton& title, VClic& click)
{
    fRemembered = nullptr;
    int32_t x = 0, y = 0;
    title.GetPosition(&x, &y);
    click.Offset(-x, -y);
    // The title shows itself pressed, pops its menu up, delivers the
    // choice and shows itself normal again.
    (void)title.OnMouseDown(click);   // the title always takes the press
    click.Offset(x, y);
    // Closed with the mouse over its own title: the title is remembered.
    Point mouse{};
    TbGetMouse(&mouse);
    TbLocalToGlobal(&mouse);
    int32_t gx = 0, gy = 0;
    title.GetGlobalOrigin(&gx, &gy);
    if (mouse.h >= gx && mouse.h < gx + title.GetWidth() && mouse.v >= gy && mouse.v < gy + title.GetHeight())
        fRemembered = &title;
    // The dock view hears that the menu closed; a choice it answers is
    // delivered to its menu.
    if (fDock != nullptr) {
        const int32_t choice = fDock->SendMessage(this, kBarMsgMenuClosed, 0);
        if (choice != 0)
            (void)VMenu::DeliverChoice(choice);   // a choice of no built menu goes nowhere
    }
}

void VMenuToolBar::MakeMenuBar()
{
    if (fMenuBar != nullptr)
        return;
    std::vector<VMenuButton*> titles;
    bool others = false;
    for (int32_t i = 1; i <= CountItems(); ++i) {
        VFrame* item = ItemAt(i);
        if (item == nullptr || !item->IsVisible() || item == fCloseButton)
            continue;
        if (auto* title = dynamic_cast<VMenuButton*>(item))
            titles.push_back(title);
        else
            others = true;
    }
    std::stable_sort(titles.begin(), titles.end(), [](const VMenuButton* a, const VMenuButton* b) {
        int32_t ax = 0, ay = 0, bx = 0, by = 0;
        a->GetPosition(&ax, &ay);
        b->GetPosition(&bx, &by);
        return ay != by ? ay < by : ax < bx;
    });
    fMenuBar = std::make_unique<VMenuBar>(this, nullptr, 0);
    for (VMenuButton* title : titles)
        if (title->GetMenu() != nullptr)
            fMenuBar->AddMenu(title->GetMenu(), /*owned=*/false);
    if (others) {
        for (VMenuButton* title : titles) {
            title->SetVisible(false);
            fHiddenItems.push_back(title);
        }
        if (fCloseButton != nullptr && fCloseButton->IsVisible()) {
            fCloseButton->SetVisible(false);
            fHiddenItems.push_back(fCloseButton);
        }
        Layout();
    } else {
        fBarHidden = IsVisible();
        VView::SetVisible(false);
    }
}

void VMenuToolBar::RemoveMenuBar()
{
    if (fMenuBar == nullptr)
        return;
    fMenuBar.reset();
    for (VFrame* item : fHiddenItems)
        item->SetVisible(true);
    fHiddenItems.clear();
    if (fBarHidden)
        VView::SetVisible(true);
    fBarHidden = false;
    Layout();
    InvalidateAll(kInvalidateLater);
}

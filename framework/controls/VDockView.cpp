#include "framework/controls/VDockView.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/VStatusBar.h"
#include "framework/controls/VToolBar.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VRect.h"

#include "framework/files/VResourceFile.h"

#include <algorithm>

namespace {

constexpr int32_t kCornerReserve = 17;
constexpr int32_t kKeptInside = 30;
constexpr int32_t kShortOverlap = 16;
constexpr int32_t kBarWindowClick = -993;

BarProcessDelegate& NullProcessDelegate()
{
    static BarProcessDelegate delegate;
    return delegate;
}

bool ConcernsBar(int32_t code)
{
    return (code >= 1 && code != 209) || code == -1990 || code == -1989 || code == -1992
        || code == kBarMsgWindowClosed;
}

} // namespace

// --- the null process delegate: one process, always running ---

BarProcessDelegate::~BarProcessDelegate() = default;

int32_t BarProcessDelegate::CurrentProcess()
{
    return 0;
}

bool BarProcessDelegate::IsProcessRunning(int32_t)
{
    return true;
}

void BarProcessDelegate::YieldToOthers()
{
}

// --- the floating window ---

VToolBarWindow::VToolBarWindow(VFrame* ownerFrame, VToolBar* bar)
    : VWindow(ownerFrame, kWindowKindFloating, /*grow=*/false, /*zoom=*/false, /*closeBox=*/true)
    , fBar(bar)
{
}

VToolBar* VToolBarWindow::GetCopy() const
{
    for (int32_t i = 1; i <= CountChildren(); ++i) {
        if (auto* bar = dynamic_cast<VToolBar*>(ChildAt(i)))
            return bar;
    }
    return nullptr;
}

bool VToolBarWindow::DispatchClick(VClic& click)
{
    (void)SendMessage(this, kBarWindowClick, 0);   // a note to the window itself; nothing answers it
    return VWindow::DispatchClick(click);
}

uint8_t VToolBarWindow::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    if (ConcernsBar(code))
        return fBar != nullptr ? fBar->CallFromFloatingWindow(sender, code, data) : 0;
    return VWindow::SendMessage(sender, code, data);
}

// --- the dock view ---

VDockView::VDockView(VView* parent)
    : VView(parent)
    , fDelegate(&NullProcessDelegate())
{
}

VDockView::~VDockView()
{
    // The bars go while the lists they leave are still here.
    for (auto& list : fLists) {
        for (VToolBar* bar : list)
            bar->CloseFloatingWindow();
    }
    while (CountChildren() > 0)
        delete ChildAt(1);
    DeleteRetiredWindows();
}

VFrame* VDockView::CreateCustomItem(VToolBar*, VPainter*, VResourceFile*, uint32_t, int16_t)
{
    return nullptr;
}

void VDockView::SetProcessDelegate(BarProcessDelegate* delegate)
{
    fDelegate = delegate != nullptr ? delegate : &NullProcessDelegate();
}

void VDockView::LoadBars(VPainter* painter, VResourceFile* file, int16_t id)
{
    std::vector<uint8_t> bytes;
    DockDescription dock;
    if (LoadControlResourceBytes(file, kBarResourceDock, id, &bytes)
        && ReadDockDescription(bytes.data(), int64_t(bytes.size()), &dock)) {
        if (dock.statusBar != 0)
            (void)new VStatusBar(this, painter, file, dock.statusBar);   // registers itself
        for (int16_t bar : dock.toolbars)
            (void)new VToolBar(this, painter, file, bar);   // docks itself
    }
    LayoutBars();
}

std::vector<VToolBar*>& VDockView::ListOf(uint8_t side)
{
    return fLists[side <= kDockBottom ? side : kDockFloating];
}

const std::vector<VToolBar*>& VDockView::BarsOnSide(uint8_t side) const
{
    return fLists[side <= kDockBottom ? side : kDockFloating];
}

void VDockView::DockBar(VToolBar* bar, uint8_t side, int32_t x, int32_t y, bool layoutNow)
{
    if (bar == nullptr || side > kDockBottom)
        return;
    if (side != kDockFloating) {
        bar->SetDockSide(side);
        bar->Resize(0, 0, kInvalidateNone);
        bar->Layout();
    }
    std::vector<VToolBar*>& list = ListOf(side);
    if (side == kDockFloating) {
        bar->Float(x == kNoBarPosition ? 100 : x, y == kNoBarPosition ? 100 : y);
        list.push_back(bar);
    } else if (x == kNoBarPosition && y == kNoBarPosition) {
        if (side == kDockLeft)
            bar->MoveTo(0, 0, kInvalidateNone);
        list.push_back(bar);
    } else {
        bar->MoveTo(x, y, kInvalidateNone);
        const VRect place = bar->Frame();
        auto before = [&](const VToolBar* other) {
            const VRect o = other->Frame();
            switch (side) {
            case kDockLeft:
                return o.X() > place.X();
            case kDockTop:
                return o.Y() > place.Y();
            case kDockRight:
                return o.X() + o.Width() < place.X() + place.Width();
            default:
                return o.Y() + o.Height() < place.Y() + place.Height();
            }
        };
        list.insert(std::find_if(list.begin(), list.end(), before), bar);
    }
    if (layoutNow)
        LayoutBars();
    else
        fLayoutPending = true;
}

void VDockView::RemoveBar(VToolBar* bar, bool layoutNow)
{
    if (bar == nullptr)
        return;
    bar->InvalidateAll(kInvalidateLater);
    for (auto& list : fLists) {
        const auto it = std::find(list.begin(), list.end(), bar);
        if (it != list.end()) {
            bar->CloseFloatingWindow();
            list.erase(it);
        }
    }
    if (layoutNow)
        LayoutBars();
    else
        fLayoutPending = true;
}

void VDockView::LayoutBars()
{
    if (!IsShown()) {
        fLayoutPendingHidden = true;
        return;
    }
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    const VWindow* window = GetWindow();
    int32_t corner = window != nullptr && window->IsResizable() ? kCornerReserve : 0;
    fStatusHeight = fTop = fBottom = fLeft = fRight = 0;
    if (fStatusBar != nullptr && fStatusBar->IsShown()) {
        fStatusHeight = fStatusBar->GetHeight();
        fStatusBar->MoveTo(0, height - fStatusHeight, kInvalidateNone);
        fStatusBar->Resize(width, fStatusHeight, kInvalidateNone);
        corner = 0;
    }
    LayoutTop(width);
    LayoutBottom(width, height, corner);
    LayoutLeft(height);
    LayoutRight(width, height, corner);
    // The drawing order: left, right, top, bottom, floating, the status bar.
    for (uint8_t side : {kDockLeft, kDockRight, kDockTop, kDockBottom, kDockFloating}) {
        for (VToolBar* bar : fLists[side]) {
            VView::RemoveChild(bar);
            VView::AddChild(bar);
        }
    }
    if (fStatusBar != nullptr) {
        VView::RemoveChild(fStatusBar);
        VView::AddChild(fStatusBar);
    }
    fLayoutPending = false;
    LayoutContent();
    InvalidateAll(kInvalidateLater);
}

void VDockView::LayoutTop(int32_t width)
{
    int32_t row = 0;
    std::vector<VToolBar*> placed;
    for (VToolBar* bar : fLists[kDockTop]) {
        if (!bar->IsShown())
            continue;
        int32_t x = 0;
        int32_t y = 0;
        bar->GetPosition(&x, &y);
        if (x > width - kKeptInside)
            x = std::max(width - kKeptInside, 0);
        x = std::max(x, 0);
        bar->MoveTo(x, row, kInvalidateNone);
        for (VToolBar* other : placed) {
            if (!bar->Overlaps(*other))
                continue;
            const VRect o = other->Frame();
            bar->GetPosition(&x, &y);
            if (o.X() + o.Width() - x < kShortOverlap)
                bar->MoveTo(o.X() + o.Width() + 1, y, kInvalidateNone);
            else
                bar->MoveTo(x, o.Y() + o.Height(), kInvalidateNone);
        }
        bar->GetPosition(&x, &y);
        fTop = std::max(fTop, y + bar->GetHeight());
        row = std::max(row, y);
        placed.push_back(bar);
    }
}

void VDockView::LayoutBottom(int32_t width, int32_t height, int32_t corner)
{
    int32_t row = fStatusHeight;
    fBottom = fStatusHeight;
    std::vector<VToolBar*> placed;
    for (VToolBar* bar : fLists[kDockBottom]) {
        if (!bar->IsShown())
            continue;
        int32_t x = 0;
        int32_t y = 0;
        bar->GetPosition(&x, &y);
        if (corner != 0) {
            if (x + bar->GetWidth() > width - corner)
                x = width - corner - bar->GetWidth();
        } else if (x > width - kKeptInside) {
            x = std::max(width - kKeptInside, 0);
        }
        x = std::max(x, 0);
        bar->MoveTo(x, height - bar->GetHeight() - row, kInvalidateNone);
        for (VToolBar* other : placed) {
            if (!bar->Overlaps(*other))
                continue;
            const VRect o = other->Frame();
            bar->GetPosition(&x, &y);
            if (o.X() + o.Width() - x < kShortOverlap)
                bar->MoveTo(o.X() + o.Width() + 1, y, kInvalidateNone);
            else
                bar->MoveTo(x, o.Y() - bar->GetHeight(), kInvalidateNone);
        }
        bar->GetPosition(&x, &y);
        fBottom = std::max(fBottom, height - y);
        row = std::max(row, height - (y + bar->GetHeight()));
        placed.push_back(bar);
    }
}

void VDockView::LayoutLeft(int32_t height)
{
    int32_t column = 0;
    std::vector<VToolBar*> placed;
    for (VToolBar* bar : fLists[kDockLeft]) {
        if (!bar->IsShown())
            continue;
        int32_t x = 0;
        int32_t y = 0;
        bar->GetPosition(&x, &y);
        if (y > height - fBottom - kKeptInside)
            y = height - fBottom - kKeptInside;
        y = std::max(y, fTop);
        bar->MoveTo(column, y, kInvalidateNone);
        for (VToolBar* other : placed) {
            if (!bar->Overlaps(*other))
                continue;
            const VRect o = other->Frame();
            bar->GetPosition(&x, &y);
            if (o.Y() + o.Height() - y < kShortOverlap)
                bar->MoveTo(x, o.Y() + o.Height() + 1, kInvalidateNone);
            else
                bar->MoveTo(o.X() + o.Width(), y, kInvalidateNone);
        }
        bar->GetPosition(&x, &y);
        fLeft = std::max(fLeft, x + bar->GetWidth());
        column = std::max(column, x);
        placed.push_back(bar);
    }
}

void VDockView::LayoutRight(int32_t width, int32_t height, int32_t corner)
{
    int32_t column = 0;
    std::vector<VToolBar*> placed;
    for (VToolBar* bar : fLists[kDockRight]) {
        if (!bar->IsShown())
            continue;
        int32_t x = 0;
        int32_t y = 0;
        bar->GetPosition(&x, &y);
        if (corner != 0 && fBottom == 0 && y + bar->GetHeight() > height - corner)
            y = height - corner - bar->GetHeight();
        if (y > height - fBottom - kKeptInside)
            y = height - fBottom - kKeptInside;
        y = std::max(y, fTop);
        bar->MoveTo(width - bar->GetWidth() - column, y, kInvalidateNone);
        for (VToolBar* other : placed) {
            if (!bar->Overlaps(*other))
                continue;
            const VRect o = other->Frame();
            bar->GetPosition(&x, &y);
            if (o.Y() + o.Height() - y < kShortOverlap)
                bar->MoveTo(x, o.Y() + o.Height() + 1, kInvalidateNone);
            else
                bar->MoveTo(o.X() - bar->GetWidth(), y, kInvalidateNone);
        }
        bar->GetPosition(&x, &y);
        fRight = std::max(fRight, width - x);
        column = std::max(column, width - (x + bar->GetWidth()));
        placed.push_back(bar);
    }
}

void VDockView::LayoutContent()
{
    if (fContent == nullptr)
        return;
    if (GetBarCount() == 0) {
        fContent->MoveTo(0, 0, kInvalidateNone);
        fContent->Resize(GetWidth(), GetHeight(), kInvalidateNone);
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    fContent->GetPosition(&x, &y);
    Invalidate(x - 2, y - 2, fContent->GetWidth() + 4, fContent->GetHeight() + 4, kInvalidateLater);
    fContent->MoveTo(fLeft, fTop, kInvalidateNone);
    fContent->Resize(GetWidth() - fLeft - fRight, GetHeight() - fTop - fBottom, kInvalidateNone);
    Invalidate(fLeft - 2, fTop - 2, fContent->GetWidth() + 4, fContent->GetHeight() + 4, kInvalidateLater);
}

void VDockView::SetStatusBar(VStatusBar* bar)
{
    if (fStatusBar != nullptr && fStatusBar != bar) {
        VStatusBar* old = fStatusBar;
        fStatusBar = nullptr;
        old->Close();
        delete old;
    }
    fStatusBar = bar;
    LayoutBars();
}

void VDockView::SetContentFrame(VFrame* frame)
{
    if (fContent != nullptr && fContent != frame) {
        VFrame* old = fContent;
        fContent = nullptr;
        old->Close();
        delete old;
    }
    fContent = frame;
    LayoutContent();
}

VToolBar* VDockView::FindBar(int16_t resourceId) const
{
    for (uint8_t side : {kDockTop, kDockBottom, kDockLeft, kDockRight, kDockFloating}) {
        for (VToolBar* bar : fLists[side]) {
            if (bar->GetResourceId() == resourceId)
                return bar;
        }
    }
    return nullptr;
}

bool VDockView::IsBarVisible(int16_t resourceId) const
{
    const VToolBar* bar = FindBar(resourceId);
    return bar != nullptr && bar->IsShown();
}

int32_t VDockView::GetBarCount() const
{
    size_t count = 0;
    for (const auto& list : fLists)
        count += list.size();
    return int32_t(count) + (fStatusBar != nullptr ? 1 : 0);
}

bool VDockView::ShowBar(int16_t resourceId, bool show)
{
    VToolBar* bar = FindBar(resourceId);
    if (bar == nullptr)
        return false;
    bar->SetVisible(show);
    bar->SetEnabled(show);
    LayoutBars();
    return true;
}

void VDockView::AddFloatingWindow(VToolBarWindow* window)
{
    fFloatingWindows.push_back(window);
}

void VDockView::RetireWindow(VToolBarWindow* window)
{
    fFloatingWindows.erase(std::remove(fFloatingWindows.begin(), fFloatingWindows.end(), window),
        fFloatingWindows.end());
    fRetired.push_back(window);
}

void VDockView::DeleteRetiredWindows()
{
    std::vector<VToolBarWindow*> retired;
    retired.swap(fRetired);
    for (VToolBarWindow* window : retired)
        delete window;
}

// --- frame operations ---

void VDockView::Resize(int32_t width, int32_t height, int16_t redraw)
{
    VView::Resize(width, height, kInvalidateNone);
    LayoutBars();
    InvalidateAll(redraw);
}

void VDockView::SetVisible(bool visible)
{
    if (visible != IsVisible()) {
        for (VToolBarWindow* window : fFloatingWindows)
            window->SetVisible(visible);
    }
    VView::SetVisible(visible);
    if (visible && fLayoutPendingHidden) {
        fLayoutPendingHidden = false;
        LayoutBars();
    }
}

void VDockView::DrawContent(VPainter& painter)
{
    if (fDrawMode != 0)
        return;
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementFace, kLookStateNormal, &whole, nullptr);
    DrawLookElement(painter, kLookElementSunkenFrame, kLookStateNormal, &whole, nullptr);
    if (GetBarCount() != 0 && fContent != nullptr) {
        const VRect content = fContent->Frame();
        DrawLookElement(painter, kLookElementEditFrame, kLookStateNormal, &content, nullptr);
    }
    if (fBottom != fStatusHeight) {
        const VRect line(-2, GetHeight() - fStatusHeight, GetWidth() + 4, 2);
        DrawLookElement(painter, kLookElementTwoToneLine, kLookStateNormal, &line, nullptr);
    }
}

void VDockView::SuspendTree(bool suspend)
{
    VView::SuspendTree(suspend);
    if (fLayoutPending)
        LayoutBars();
}

uint8_t VDockView::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    return VView::SendMessage(sender, code, data);
}

void VDockView::Idle()
{
    DeleteRetiredWindows();
    VView::Idle();
}

void VDockView::Close()
{
    for (auto& list : fLists) {
        for (VToolBar* bar : list)
            bar->CloseFloatingWindow();
    }
    VView::Close();
    DeleteRetiredWindows();
}

void VDockView::RemoveChild(VFrame* child)
{
    for (auto& list : fLists)
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    if (child == fStatusBar)
        fStatusBar = nullptr;
    if (child == fContent)
        fContent = nullptr;
    VView::RemoveChild(child);
}

/*
 * Keeps tool bars in one list for each side of a view, plus one for floating bars, and divides the
 * view between them, a status bar and one content frame. Docking, removing, showing or resizing
 * leads to LayoutBars, which places the edges in a fixed order and gives the content what remains.
 * Dragging runs an outline that picks a zone, then takes the bar out of its list and docks or
 * floats it again. Floating windows pass bar messages back to their bar; a closed window is first
 * retired and deleted later. Process handling and the toolbars dialog go through replaceable
 * delegates that have do-nothing defaults.
 */
#include "framework/controls/VDockView.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/VMenuToolBar.h"
#include "framework/controls/VStatusBar.h"
#include "framework/controls/VToolBar.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VClic.h"
#include "framework/core/VEngineServices.h"
#include "framework/core/VMessage.h"
#include "framework/core/VTask_Root.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"

#include "framework/files/VResourceFile.h"

#include "platform/toolbox/HookRegistry.h"

#include <algorithm>
#include <string>

namespace {

// Kept free at the bottom right of a resizable window, but only while no status bar is shown.
constexpr int32_t kCornerReserve = 17;
// A bar's start is pulled back so that at least this much lies between it and the far edge of the
// view.
constexpr int32_t kKeptInside = 30;
// Decides between sliding and wrapping: a bar that starts less than this before the end of an
// earlier bar moves along past it, otherwise it goes to the next row or column.
constexpr int32_t kShortOverlap = 16;
constexpr int32_t kBarWindowClick = -993;
// The floating window's caption, and where a window dragged above the
// screen goes.
constexpr int32_t kCaptionHeight = 14;
constexpr int32_t kLeftOfScreen = 5;
constexpr int32_t kAboveScreen = 28;
// What a floating bar dropped above the screen keeps clear besides, while
// the application's own toolbar shows.
constexpr int32_t kAppToolbarStrip = 46;
// The outline's pens: over a zone, and floating.
constexpr double kZoneOutline = 1;
// Used as a count of nested rectangles, not as a line width, so it must stay a whole number.
constexpr double kFloatingOutline = 4;
constexpr int16_t kGreyPattern = 3;
constexpr int16_t kSolidPattern = 6;
constexpr int16_t kInvertMode = 2;
constexpr int16_t kBlackIndex = 10;

// Built on first use and shared by the dock views that have no delegate of their own, so fDelegate
// is never null and calls through it need no check.
BarProcessDelegate& NullProcessDelegate()
{
    static BarProcessDelegate delegate;
    return delegate;
}

ToolbarsDialogDelegate sNullToolbarsDialog;
ToolbarsDialogDelegate* sToolbarsDialog = &sNullToolbarsDialog;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kToolbarsDialogSlotListed = (RegisterDelegateSlot("ToolbarsDialogDelegate",
    [](const void*) { return sToolbarsDialog != &sNullToolbarsDialog; }, nullptr), true);

// Decides which messages a floating window hands to its bar instead of handling them as a window:
// the positive codes except 209, and four codes named one by one.
bool ConcernsBar(int32_t code)
{
    return (code >= 1 && code != 209) || code == -1990 || code == -1989 || code == -1992
        || code == kBarMsgWindowClosed;
}

} // namespace

// --- the toolbars dialog ---

ToolbarsDialogDelegate::~ToolbarsDialogDelegate() = default;

// False counts as cancelled, so without a program delegate OpenToolbarsDialog gathers its lists
// and then changes no bar.
bool ToolbarsDialogDelegate::RunToolbarsDialog(VArrayBoolean&, VArrayString&)
{
    return false;
}

// Only the address is kept: the delegate must live until another one is set or
// ResetToolbarsDialogDelegate is called.
void SetToolbarsDialogDelegate(ToolbarsDialogDelegate& delegate)
{
    sToolbarsDialog = &delegate;
}

void ResetToolbarsDialogDelegate()
{
    sToolbarsDialog = &sNullToolbarsDialog;
}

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

void BarProcessDelegate::WakeProcess(int32_t)
{
}

// Null means that there is no separate task; GetFloaterTask passes that on, so its callers must
// expect null.
VTask_Root* BarProcessDelegate::MakeFloaterTask(VDockView&)
{
    return nullptr;
}

// Only asks the task to quit. VDockView::EndFloaterTask still empties its queue and deletes it
// afterwards, so an override must not delete it.
void BarProcessDelegate::EndFloaterTask(VTask_Root& task)
{
    task.Quit();
}

// --- the floating window ---

VToolBarWindow::VToolBarWindow(VFrame* ownerFrame, VToolBar* bar)
    : VWindow(ownerFrame, kWindowKindFloating, /*grow=*/false, /*zoom=*/false, /*closeBox=*/true)
    , fBar(bar)
{
}

// Finds the tool bar that is a child of this window, which is looked up afresh each time and is
// not read from fBar. Children count from 1; null when none of them is a tool bar.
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

// A code that concerns the bar never reaches VWindow, not even when there is no bar; it then
// returns 0.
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
        // This walks the live list, so CloseFloatingWindow must not add or take out bars.
        for (VToolBar* bar : list)
            bar->CloseFloatingWindow();
    }
    // The loop ends only because a deleted child leaves its parent's child list, which makes the
    // next child number 1.
    while (CountChildren() > 0)
        delete ChildAt(1);
    // Closing the bars' windows above may have retired some, and they must be deleted before the
    // task is ended.
    DeleteRetiredWindows();
    EndFloaterTask();
}

VFrame* VDockView::CreateCustomItem(VToolBar*, VPainter*, VResourceFile*, uint32_t, int16_t)
{
    return nullptr;
}

// The delegate is borrowed, and ending the floater task calls it even from the destructor, so it
// must outlive this view or be replaced first. Null puts the default one back.
void VDockView::SetProcessDelegate(BarProcessDelegate* delegate)
{
    fDelegate = delegate != nullptr ? delegate : &NullProcessDelegate();
}

// The bars made here are children of this view and are deleted with it. When the description is
// missing or cannot be read no bar is made, but the layout still runs so that the content gets its
// place.
void VDockView::LoadBars(VPainter* painter, VResourceFile* file, int16_t id)
{
    std::vector<uint8_t> bytes;
    DockDescription dock;
    if (LoadControlResourceBytes(file, kBarResourceDock, id, &bytes)
        && ReadDockDescription(bytes.data(), int64_t(bytes.size()), &dock)) {
        if (dock.menuToolbar != 0)
            fMenuToolBar = new VMenuToolBar(this, painter, file, dock.menuToolbar);   // docks itself
        if (dock.statusBar != 0)
            (void)new VStatusBar(this, painter, file, dock.statusBar);   // registers itself
        for (int16_t bar : dock.toolbars)
            (void)new VToolBar(this, painter, file, bar);   // docks itself
    }
    LayoutBars();
}

// A side above kDockBottom falls back to the floating list, so the index stays inside fLists.
std::vector<VToolBar*>& VDockView::ListOf(uint8_t side)
{
    return fLists[side <= kDockBottom ? side : kDockFloating];
}

const std::vector<VToolBar*>& VDockView::BarsOnSide(uint8_t side) const
{
    return fLists[side <= kDockBottom ? side : kDockFloating];
}

// Puts the bar into the list of one side but does not take it out of another: a bar that is
// already docked must go through RemoveBar first, or it would be laid out twice. A null bar or an
// unknown side is ignored.
void VDockView::DockBar(VToolBar* bar, uint8_t side, int32_t x, int32_t y, bool layoutNow)
{
    if (bar == nullptr || side > kDockBottom)
        return;
    if (side != kDockFloating) {
        bar->SetDockSide(side);
        // The side is set first, then the old size is dropped and the bar laid out, because the
        // comparison below needs the frame the bar has on its new side.
        bar->Resize(0, 0, kInvalidateNone);
        bar->Layout();
    }
    std::vector<VToolBar*>& list = ListOf(side);
    if (side == kDockFloating) {
        // A missing coordinate becomes 100, each one on its own; on the docked sides the bar
        // counts as unplaced only when both are missing.
        bar->Float(x == kNoBarPosition ? 100 : x, y == kNoBarPosition ? 100 : y);
        list.push_back(bar);
    } else if (x == kNoBarPosition && y == kNoBarPosition) {
        if (side == kDockLeft)
            bar->MoveTo(0, 0, kInvalidateNone);
        list.push_back(bar);
    } else {
        bar->MoveTo(x, y, kInvalidateNone);
        const VRect place = bar->Frame();
        // Each list runs from the outer edge of the view inwards, and the new bar goes before the
        // first one that lies further in. With top bars at y 0 and 26, a bar dropped at y 10 lands
        // between them. Equal edges put it after the bars already there, and when no bar lies
        // further in it goes to the end.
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
    // Without a layout now the list is already right but the frames are not, until the next
    // LayoutBars, which SuspendTree runs if nothing else does.
    if (layoutNow)
        LayoutBars();
    else
        fLayoutPending = true;
}

// Takes the bar out of the lists only: it stays a child of this view and is not deleted, so it can
// be docked again. Its area is invalidated first, while its frame still tells where it was.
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

// Works from the outside in, and the order matters: the bottom bars stand on the status bar, and
// the left and right bars need the final fTop and fBottom to know their height. A hidden view only
// notes that a layout is due, and SetVisible runs it later.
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
    // The steps below only ever raise these depths, so they must start from zero or a removed bar
    // would leave its space behind.
    fStatusHeight = fTop = fBottom = fLeft = fRight = 0;
    if (fStatusBar != nullptr && fStatusBar->IsShown()) {
        fStatusHeight = fStatusBar->GetHeight();
        fStatusBar->MoveTo(0, height - fStatusHeight, kInvalidateNone);
        fStatusBar->Resize(width, fStatusHeight, kInvalidateNone);
        // The status bar now fills the bottom right corner, so no other bar has to keep clear of
        // it.
        corner = 0;
    }
    LayoutTop(width);
    LayoutBottom(width, height, corner);
    LayoutLeft(height);
    LayoutRight(width, height, corner);
    // The drawing order: left, right, top, bottom, floating, the status bar.
    for (uint8_t side : {kDockLeft, kDockRight, kDockTop, kDockBottom, kDockFloating}) {
        for (VToolBar* bar : fLists[side]) {
            // The call is qualified on purpose: this class's own RemoveChild would erase the bar
            // from the list being walked. Removing and adding again moves the bar to the end of
            // the children, which gives the drawing order.
            VView::RemoveChild(bar);
            VView::AddChild(bar);
        }
    }
    if (fStatusBar != nullptr) {
        // Qualified for the same reason: the override would set fStatusBar to null before it is
        // added again.
        VView::RemoveChild(fStatusBar);
        VView::AddChild(fStatusBar);
    }
    fLayoutPending = false;
    LayoutContent();
    InvalidateAll(kInvalidateLater);
}

// Keeps each bar's own x as far as it fits and works out y. Behind a first bar at x 0, 100 wide
// and 26 high, a second at x 90 overlaps by 10, less than 16, and slides to x 101 in the same row;
// one at x 60 overlaps by 40 and drops to y 26.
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
        // Each test uses the position left by the one before, so a bar can slide past one
        // neighbour and then drop below the next.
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
        // Later bars start in the lowest row reached so far and never go back up, which keeps the
        // list order visible on screen.
        row = std::max(row, y);
        placed.push_back(bar);
    }
}

// LayoutTop upside down: rows are counted as distances from the bottom edge and grow upwards.
// fBottom starts at the status bar's height and so includes it, even when there is no bar on this
// side.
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
        // With a corner to keep free the whole bar must end before it, not just start inside the
        // view. In a width of 400 a bar 200 wide at x 250 would end at 450, past 383, so it moves
        // to x 183. A bar too wide for that starts at 0.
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

// LayoutTop turned on its side: y is the bar's own wish and x is worked out in columns from the
// left edge. It reads fTop and fBottom, so it must run after both rows are placed.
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
        // Applied last, so in a view too low for both limits the bar starts under the top bars and
        // runs past the bottom.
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

// Columns are counted as distances from the right edge and grow to the left; fRight ends up as the
// greatest distance any bar's left edge has from it.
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
        // The corner matters here only when nothing lies along the bottom; otherwise the bottom
        // bars or the status bar already keep this column above it.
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
    // Hidden and floating bars count too, so this branch is taken only when there is no bar and no
    // status bar at all.
    if (GetBarCount() == 0) {
        fContent->MoveTo(0, 0, kInvalidateNone);
        fContent->Resize(GetWidth(), GetHeight(), kInvalidateNone);
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    fContent->GetPosition(&x, &y);
    // The old and the new place are both invalidated with 2 pixels more on each side, hence the 4
    // added to width and height. This one must come before the move, while the old frame is still
    // known.
    Invalidate(x - 2, y - 2, fContent->GetWidth() + 4, fContent->GetHeight() + 4, kInvalidateLater);
    fContent->MoveTo(fLeft, fTop, kInvalidateNone);
    fContent->Resize(GetWidth() - fLeft - fRight, GetHeight() - fTop - fBottom, kInvalidateNone);
    Invalidate(fLeft - 2, fTop - 2, fContent->GetWidth() + 4, fContent->GetHeight() + 4, kInvalidateLater);
}

// Takes over the bar: the one it replaces is closed and deleted, and setting the same bar again
// just repeats the layout. Null leaves the view without a status bar.
void VDockView::SetStatusBar(VStatusBar* bar)
{
    if (fStatusBar != nullptr && fStatusBar != bar) {
        VStatusBar* old = fStatusBar;
        // Cleared before the old bar closes, so that nothing called meanwhile finds it through
        // this member.
        fStatusBar = nullptr;
        old->Close();
        delete old;
    }
    fStatusBar = bar;
    LayoutBars();
}

// Owns the frame in the same way as the status bar: a different one, or null, closes and deletes
// the old frame.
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

// Floating bars are found as well, but searched last; if two bars share a resource number the
// first one in this order of sides wins.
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

// Makes the task when it is first needed. A task that does not start is deleted and forgotten, so
// the next call tries again; this call then returns null.
VTask_Root* VDockView::GetFloaterTask()
{
    if (fFloaterTask == nullptr) {
        fFloaterTask = fDelegate->MakeFloaterTask(*this);
        if (fFloaterTask != nullptr && !fFloaterTask->Run()) {
            delete fFloaterTask;
            fFloaterTask = nullptr;
        }
    }
    return fFloaterTask;
}

void VDockView::EndFloaterTask()
{
    VTask_Root* task = fFloaterTask;
    if (task == nullptr)
        return;
    // Forgotten first, so that a second call made while the delegate ends the task finds nothing
    // to end.
    fFloaterTask = nullptr;
    fDelegate->EndFloaterTask(*task);
    // What was still queued for the task goes up to the parent, but the
    // closing of a window that is gone with it.
    while (VMessage* message = task->PopMessage()) {
        if (message->GetCode() != kBarMsgWindowClosed && GetParent() != nullptr)
            (void)GetParent()->SendMessage(nullptr, message->GetCode(), message->GetParameter());   // nobody need take it
    }
    delete task;
}

void VDockView::AnswerFloatingCalls()
{
    // Walks a copy, because an answer may dock, float or remove a bar and so change the list
    // itself.
    for (VToolBar* bar : std::vector<VToolBar*>(fLists[kDockFloating]))
        bar->AnswerPendingCall();
}

// The dialog gets two lists in step with bars and edits the first in place. The lists count from
// 1, so bars[0] belongs to element 1. Nothing is applied unless the dialog returns true.
bool VDockView::OpenToolbarsDialog()
{
    std::vector<VToolBar*> bars;
    VArrayBoolean visible;
    VArrayString names;
    for (uint8_t side : {kDockTop, kDockLeft, kDockRight, kDockBottom, kDockFloating}) {
        for (VToolBar* bar : fLists[side]) {
            if (!bar->IsUserConfigurable())
                continue;
            bars.push_back(bar);
            // A floating bar is shown by its window; the docked one stays
            // hidden behind it.
            const VToolBarWindow* window = bar->GetFloatingWindow();
            // The two arrays grow together: an element that cannot be added leaves
            // both short, which the caller reads as fewer bars.
            (void)visible.AppendBoolean(window != nullptr ? window->IsVisible() : bar->IsVisible(), false);
            VStr<255> name;
            if (bar->GetText() != nullptr && bar->GetText()->GetLength() != 0)
                name.FromVString(*bar->GetText());
            else
                name.FromCString(std::to_string(bar->GetResourceId()).c_str(), kSourceAnsi);
            (void)names.AppendString(name, false); // see the visibility above
        }
    }
    if (!sToolbarsDialog->RunToolbarsDialog(visible, names))
        return false;
    for (size_t i = 0; i < bars.size(); ++i) {
        const bool show = visible.GetBoolean(int32_t(i) + 1);
        bars[i]->SetVisible(show);
        bars[i]->SetEnabled(show);
    }
    LayoutBars();
    (void)SendMessage(this, kBarMsgBarsChanged, 0);   // a message nobody takes changes nothing
    return true;
}

void VDockView::AddFloatingWindow(VToolBarWindow* window)
{
    fFloatingWindows.push_back(window);
}

// The window is only set aside, so it can be retired while its own code is still running. Idle,
// Close or the destructor deletes it.
void VDockView::RetireWindow(VToolBarWindow* window)
{
    fFloatingWindows.erase(std::remove(fFloatingWindows.begin(), fFloatingWindows.end(), window),
        fFloatingWindows.end());
    fRetired.push_back(window);
}

void VDockView::DeleteRetiredWindows()
{
    std::vector<VToolBarWindow*> retired;
    // The member is emptied before the first delete, so a window retired by one of these deletes
    // waits for the next call and does not disturb the loop.
    retired.swap(fRetired);
    for (VToolBarWindow* window : retired)
        delete window;
}

// --- frame operations ---

void VDockView::Resize(int32_t width, int32_t height, int16_t redraw)
{
    // The plain resize asks for no redraw, since the bars still stand in their old places; the
    // caller's redraw choice is applied once the layout is done.
    VView::Resize(width, height, kInvalidateNone);
    LayoutBars();
    InvalidateAll(redraw);
}

void VDockView::SetVisible(bool visible)
{
    if (visible != IsVisible()) {
        // The floating windows are not children of this view, so they have to be hidden and shown
        // along with it here, and only when the state really changes.
        for (VToolBarWindow* window : fFloatingWindows)
            window->SetVisible(visible);
    }
    VView::SetVisible(visible);
    if (visible && fLayoutPendingHidden) {
        // Cleared before the layout and not after it: if a parent is still hidden, LayoutBars sets
        // it again and the layout stays due.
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
    // True only when bars stand above the status bar, or without one at the bottom edge. The line
    // between them is 2 high and runs 2 past the view on both sides, from x -2 with a width of 4
    // more.
    if (fBottom != fStatusHeight) {
        const VRect line(-2, GetHeight() - fStatusHeight, GetWidth() + 4, 2);
        DrawLookElement(painter, kLookElementTwoToneLine, kLookStateNormal, &line, nullptr);
    }
}

void VDockView::SuspendTree(bool suspend)
{
    // A task left without windows ends with the suspension.
    if (suspend && fFloaterTask != nullptr && fFloaterTask->CountWindows() == 0)
        EndFloaterTask();
    VView::SuspendTree(suspend);
    // Catches up on bars docked or removed without a layout, both when the tree is suspended and
    // when it resumes.
    if (fLayoutPending)
        LayoutBars();
}

uint8_t VDockView::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    // Answered with 1 even when the user cancels, so the message does not travel on to the parent.
    if (code == kBarMsgToolbarsDialog) {
        (void)OpenToolbarsDialog();   // cancelled changes nothing
        return 1;
    }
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
    EndFloaterTask();
}

// Every pointer to the child kept here is dropped before the base class lets go of it. The child
// is only compared, never called, so this also works for a frame that is being destroyed.
void VDockView::RemoveChild(VFrame* child)
{
    for (auto& list : fLists)
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    if (child == fStatusBar)
        fStatusBar = nullptr;
    if (child == fMenuToolBar)
        fMenuToolBar = nullptr;
    if (child == fContent)
        fContent = nullptr;
    VView::RemoveChild(child);
}

// --- dragging a bar ---

VToolbarDragger::VToolbarDragger(VDockView& dock, VFrame* pressed, int32_t x, int32_t y, int32_t outlineX,
    int32_t outlineY, int32_t outlineWidth, int32_t outlineHeight, uint8_t zone)
    : VDragger(pressed, x, y)
    , fDock(dock)
    , fX(outlineX)
    , fY(outlineY)
    , fWidth(outlineWidth)
    , fHeight(outlineHeight)
    , fZone(zone)
{
    SetData(2);
}

void VToolbarDragger::SetOutlineSizes(int32_t floatingWidth, int32_t floatingHeight, int32_t rowWidth,
    int32_t rowHeight, int32_t columnWidth, int32_t columnHeight)
{
    fFloatingWidth = floatingWidth;
    fFloatingHeight = floatingHeight;
    fRowWidth = rowWidth;
    fRowHeight = rowHeight;
    fColumnWidth = columnWidth;
    fColumnHeight = columnHeight;
}

// The floating state has no zone, so any side outside the four docked ones is ignored, which also
// keeps the index inside fZones.
void VToolbarDragger::SetZone(uint8_t side, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (side < kDockLeft || side > kDockBottom)
        return;
    fZones[side][0] = x;
    fZones[side][1] = y;
    fZones[side][2] = width;
    fZones[side][3] = height;
}

// Adds the distance moved to the start point and takes off the dock view's place on the screen: a
// start at 300, moved by 20, with the view at 100 gives 220.
void VToolbarDragger::MouseInDock(int32_t* x, int32_t* y) const
{
    int32_t sx = 0, sy = 0, dx = 0, dy = 0, ox = 0, oy = 0;
    GetStartPoint(&sx, &sy);
    GetDelta(&dx, &dy);
    fDock.GetGlobalOrigin(&ox, &oy);
    *x = sx + dx - ox;
    *y = sy + dy - oy;
}

// Remembers where inside the outline the mouse took hold, so that the outline follows at the same
// distance: an outline at 50 grabbed at 62 gives 12.
void VToolbarDragger::Begin()
{
    int32_t x = 0, y = 0;
    MouseInDock(&x, &y);
    fGrabX = x - fX;
    fGrabY = y - fY;
}

void VToolbarDragger::Move(VFrame*, VFrame*, int32_t, int32_t)
{
    // The outline is erased while position, size and zone still have the values it was drawn with;
    // after any change the inverted pixels could no longer be undone.
    Outline(false);
    int32_t x = 0, y = 0;
    MouseInDock(&x, &y);
    const uint8_t before = fZone;
    auto contains = [this, x, y](uint8_t zone) {
        const int32_t* r = fZones[zone];
        return x >= r[0] && y >= r[1] && x <= r[0] + r[2] && y <= r[1] + r[3];
    };
    if (x < 0 || y < 0 || x >= fDock.GetWidth() || y >= fDock.GetHeight()) {
        // Outside the dock view a bar always floats, whatever the zones say.
        fZone = kDockFloating;
    } else if (fZone == kDockFloating || !contains(fZone)) {
        // Zones overlap at the corners. The present zone is kept while the mouse stays in it, so
        // the outline does not flicker between two; only after leaving it does the first match, in
        // the order of the side numbers, win.
        fZone = kDockFloating;
        for (uint8_t zone = kDockLeft; zone <= kDockBottom; ++zone) {
            if (contains(zone)) {
                fZone = zone;
                break;
            }
        }
    }
    fX = x - fGrabX;
    fY = y - fGrabY;
    if (fZone != before) {
        if (fZone == kDockFloating) {
            fWidth = fFloatingWidth;
            fHeight = fFloatingHeight;
        } else if (fZone == kDockTop || fZone == kDockBottom) {
            fWidth = fRowWidth;
            fHeight = fRowHeight;
        } else {
            fWidth = fColumnWidth;
            fHeight = fColumnHeight;
        }
        // The grab point stays inside the new shape.
        fGrabX = std::clamp(fGrabX, 0, std::max(0, fWidth - 1));
        // The inner maximum keeps the upper limit from falling below 0, which std::clamp does not
        // allow, when the shape has no size.
        fGrabY = std::clamp(fGrabY, 0, std::max(0, fHeight - 1));
        // The position follows the changed offset: a bar grabbed at 150 that enters a zone where
        // it is 26 wide is now held at 25, so its left edge goes to x - 25 and stays under the
        // mouse.
        fX = x - fGrabX;
        fY = y - fGrabY;
    }
    Outline(true);
}

void VToolbarDragger::End(VFrame*)
{
    Outline(false);
}

void VToolbarDragger::ShowFeedback(bool hide)
{
    Outline(!hide);
}

// Drawing inverts pixels, so the same call made a second time erases the outline. fShown keeps
// draws and erases in pairs: asking for the present state does nothing, since one call too many
// would leave a ghost on the screen.
void VToolbarDragger::Outline(bool draw)
{
    if (draw == fShown)
        return;
    fShown = draw;
    VFramePainterGuard guard(fDock);
    VPainter* painter = guard.Get();
    if (painter == nullptr)
        return;
    const int16_t mode = painter->SetTransferMode(kInvertMode);
    painter->SetLinePattern(kGreyPattern);
    painter->SetLineColorIndex(kBlackIndex);
    const double size = painter->GetLineSize();
    const int32_t pen = fZone == kDockFloating ? int32_t(kFloatingOutline) : int32_t(kZoneOutline);
    // Builds a thick outline from rectangles one inside the other: a floating outline of 100 x 50
    // is drawn as 100 x 50, 98 x 48, 96 x 46 and 94 x 44.
    for (int32_t i = 0; i < pen; ++i)
        painter->XorFrameRectXYWH(fX + i, fY + i, fWidth - 2 * i, fHeight - 2 * i);
    painter->SetTransferMode(mode);
    painter->SetLinePattern(kSolidPattern);
    painter->SetLineSize(size);
}

void VToolbarDragger::GetOutlinePosition(int32_t* x, int32_t* y) const
{
    *x = fX;
    *y = fY;
}

void VToolbarDragger::GetGrabOffset(int32_t* x, int32_t* y) const
{
    *x = fGrabX;
    *y = fGrabY;
}

// Runs the whole drag and then applies its result: a new place for a floating window, a bar turned
// into a floating one, or a bar docked on a side. Coordinates are the dock view's until the
// floating case turns them into screen coordinates.
void VDockView::DragBar(VToolBar* bar, VFrame* pressed, const VClic& click)
{
    if (bar == nullptr || pressed == nullptr)
        return;
    int32_t floatingWidth = 0, floatingHeight = 0;
    bar->GetFloatingSize(&floatingWidth, &floatingHeight);
    // From here on the floating height includes the caption, because the outline stands for the
    // whole window.
    floatingHeight += kCaptionHeight;
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    const int32_t inner = std::max(0, width - fLeft - fRight);
    const int32_t innerHeight = std::max(0, height - fBottom - fTop);
    // The row and column sizes are cut to the room between the bars already docked, so the outline
    // does not promise more than the view has.
    const int32_t rowWidth = std::min(bar->GetRowWidth(), inner);
    const int32_t rowHeight = bar->GetRowHeight();
    const int32_t columnWidth = bar->GetColumnWidth();
    const int32_t columnHeight = std::min(bar->GetColumnHeight(), innerHeight);

    // The outline starts on the bar: its place in the dock view, or, for a
    // floating bar, its window's place.
    int32_t ox = 0, oy = 0, dockX = 0, dockY = 0;
    const uint8_t side = bar->GetDockSide();
    int32_t outlineWidth = bar->GetWidth(), outlineHeight = bar->GetHeight();
    GetGlobalOrigin(&dockX, &dockY);
    if (side == kDockFloating) {
        VFrame* top = pressed;
        // Climbs from the pressed frame to the frame without a parent, which is the floating
        // window, since the bar's own position says nothing about the window's place.
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        top->GetGlobalOrigin(&ox, &oy);
        ox -= dockX;
        // The outline starts at the top of the caption, one caption height above the window's
        // origin.
        oy -= dockY + kCaptionHeight;
        outlineWidth = floatingWidth;
        outlineHeight = floatingHeight;
    } else {
        bar->GetPosition(&ox, &oy);
    }
    VToolbarDragger drag(*this, pressed, click.X(), click.Y(), ox, oy, outlineWidth, outlineHeight, side);
    drag.SetOutlineSizes(floatingWidth, floatingHeight, rowWidth, rowHeight, columnWidth, columnHeight);
    // Each zone covers the bars already on that side plus the room this bar would need there: with
    // fLeft 30 and a column 26 wide the left zone is 56 wide. The left and right zones stop at the
    // top and bottom bars.
    drag.SetZone(kDockLeft, 0, fTop, columnWidth + fLeft, height - fBottom - fTop);
    drag.SetZone(kDockTop, 0, 0, width, fTop + rowHeight);
    drag.SetZone(kDockRight, width - fRight - columnWidth, fTop, columnWidth + fRight, height - fBottom - fTop);
    drag.SetZone(kDockBottom, 0, height - fBottom - rowHeight, width, fBottom + rowHeight);
    SuspendTree(true);
    drag.Run();
    SuspendTree(false);

    const uint8_t zone = drag.GetZone();
    int32_t x = 0, y = 0;
    drag.GetOutlinePosition(&x, &y);
    if (zone != kDockFloating) {
        int32_t bx = 0, by = 0;
        bar->GetPosition(&bx, &by);
        if (zone == side && x - 2 == bx && y - 2 == by)
            return;
    }
    if (zone == kDockFloating) {
        // On the screen, below the window's caption, kept on the screen.
        x += dockX;
        // Reverses the step made for the outline: the window is placed by its origin below the
        // caption, not by the caption's top.
        y += dockY + kCaptionHeight;
        // The application's own toolbar, when the host shows one, takes
        // the strip under the menu bar.
        const int32_t appToolbar = EngineServices().AppToolbarShown() ? kAppToolbarStrip : 0;
        if (x < 0)
            x = kLeftOfScreen;
        // Gives 28, or 74 when the application's own toolbar takes its strip of 46.
        if (y < 0)
            y = kAboveScreen + appToolbar;
        // Without a system object, or with an empty screen size, the position stays as it is.
        if (gSystem != nullptr) {
            VSystemRect screen{};
            gSystem->GetScreenRect(&screen);
            // On a screen 1024 wide a window of 200 dropped at x 900 goes back to 824; one wider
            // than the screen starts at 5, so that its left end can be reached.
            if (screen.width > 0 && x + floatingWidth > screen.left + screen.width)
                x = std::max(kLeftOfScreen, screen.left + screen.width - floatingWidth);
            if (screen.height > 0 && y + floatingHeight > screen.top + screen.height)
                y = std::max(kAboveScreen, screen.top + screen.height - floatingHeight + kCaptionHeight)
                    + (appToolbar != 0 ? kAboveScreen : 0);
        }
        // Only the window moves here: the lists and the layout of the dock view are the same as
        // before, so neither is touched.
        if (side == kDockFloating && bar->GetFloatingWindow() != nullptr) {
            // Already floating: its window moves.
            bar->GetFloatingWindow()->MoveTo(x, y, kInvalidateLater);
            return;
        }
        // The bar has to leave its list before DockBar adds it to the floating one, since DockBar
        // does not look for it elsewhere.
        RemoveBar(bar, /*layoutNow=*/true);
        DockBar(bar, kDockFloating, x, y, /*layoutNow=*/true);
        if (VToolBarWindow* window = bar->GetFloatingWindow())
            window->InvalidateAll(kInvalidateLater);
        (void)SendMessage(bar, kBarMsgBarsChanged, 0);   // a message nobody takes changes nothing
        return;
    }
    // On the same side one layout is enough, and DockBar below runs it; on another side the old
    // one closes up at once. For a floating bar this also closes its window.
    RemoveBar(bar, /*layoutNow=*/zone != side);
    if (side == kDockFloating) {
        // Back from its window: the bar shows in the dock view again.
        bar->SetHidden(false);
        // Has to come before DockBar, because its layout skips bars that are not shown.
        bar->SetVisible(true);
        bar->SetEnabled(true);
    }
    // The coordinate across the side only decides the bar's place in the list; the layout then
    // works out the row or column itself and keeps the coordinate along the side where it fits.
    DockBar(bar, zone, x - 2, y - 2, /*layoutNow=*/true);
    (void)SendMessage(bar, kBarMsgBarsChanged, 0);   // a message nobody takes changes nothing
}

/*
 * Builds a bar of controls from a resource description and arranges it as a row, a column or a
 * block of wrapped rows, depending on fSide. A docked bar works out its own size in Resize, which
 * then runs Layout to place the items. Float puts a clone of the bar in a separate window while
 * the original stays hidden in the dock view, remembering its side and position.
 * CallFromFloatingWindow takes the window's messages; one from another process waits in fPending
 * until the owning process answers it in OnSuspendResume. Hiding, docking or closing the window
 * returns the original to its remembered place.
 */
#include "framework/controls/VToolBar.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/VCheckBox.h"
#include "framework/controls/VColorChooser.h"
#include "framework/controls/VDockView.h"
#include "framework/controls/VDragArea.h"
#include "framework/controls/VEditBox.h"
#include "framework/controls/VIconControl.h"
#include "framework/controls/VKeyListener.h"
#include "framework/controls/VLineWidthChooser.h"
#include "framework/controls/VMenuButton.h"
#include "framework/controls/VMenuToolBar.h"
#include "framework/controls/VPatternChooser.h"
#include "framework/controls/VPushButton.h"
#include "framework/controls/VSpace.h"
#include "framework/controls/VTextBox.h"
#include "framework/controls/VTextDropDown.h"
#include "framework/ui/VFrameIterator.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"
#include "framework/core/VEngineServices.h"
#include "framework/files/VMacResFile.h"
#include "framework/core/VStr.h"
#include "framework/core/VTask_Root.h"
#include "framework/files/VResourceFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The gripper is 8 wide and starts 2 from the edge, so it ends at 10; items after it start at 2 +
// 10 = 12, which leaves a gap of 2.
constexpr int32_t kGripperPlace = 10;
constexpr int32_t kSeparatorPlace = 8;
// Separators that would lead a row are moved here instead of being made invisible, so their
// visible state stays untouched and a later layout can bring them back.
constexpr int32_t kOutOfSight = 1000;
// Once this many rows exist, LayoutFloating stops wrapping and the remaining items run on along
// the last row.
constexpr int32_t kMaximumFloatingRows = 64;
// Width divided by height that GetFloatingSize tries to come close to.
constexpr double kFloatingShape = 1.33;

} // namespace

// Makes the control for one item record, with the bar as its parent. Null means the kind is not a
// standard one, and BuildItems then asks the dock for a custom item.
VFrame* CreateBarItem(VView* bar, VPainter* painter, VResourceFile* file, uint32_t kind, int16_t id)
{
    switch (kind) {
    case kBarItemButton: {
        auto* button = new VPushButton(bar, painter, file, id, 0);
        button->SetFlat(true);
        return button;
    }
    case kBarItemColorChooser:
        return new VColorChooser(bar, painter, file, id, 0);
    case kBarItemCheckBox:
        return new VCheckBox(bar, painter, file, id, 0);
    case kBarItemDropDown:
        return new VTextDropDown(bar, painter, file, id, 0);
    case kBarItemEditBox:
        return new VEditBox(bar, painter, file, id, 0);
    case kBarItemIcon:
        return new VIconControl(bar, painter, file, id, 0);
    case kBarItemKeyLight:
        return new VKeyListener(bar, painter, file, id, 0);
    case kBarItemLineChooser:
        return new VLineWidthChooser(bar, painter, file, id, 0);
    case kBarItemMenuButton:
        return new VMenuButton(bar, painter, file, id, 0);
    case kBarItemPatternChooser:
        return new VPatternChooser(bar, painter, file, id, 0);
    case kBarItemSeparator:
        return new VSpace(bar, true);
    case kBarItemSpace:
        return new VSpace(bar, false);
    case kBarItemTextBox:
        return new VTextBox(bar, painter, file, id, 0);
    default:
        return nullptr;
    }
}

// --- construction ---

VToolBar::VToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, int16_t id)
    : VToolBar(dock, painter, file, id, kBarResourceToolbar, nullptr, nullptr, /*dockLater=*/false)
{
}

// The other constructor delegates here. With dockLater the bar is left undocked and the caller has
// to dock it; out and outFound hand back the description that was read, so the caller need not
// read it again.
VToolBar::VToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, int16_t id, uint32_t type,
    BarDescription* out, bool* outFound, bool dockLater)
    : VView(dock)
    , fDock(dock)
    , fOwnerProcess(dock != nullptr ? dock->GetProcessDelegate().CurrentProcess() : 0)
    , fUserConfigurable(true)
    , fResourceId(id)
{
    BarDescription description;
    std::vector<uint8_t> bytes;
    const bool found = LoadControlResourceBytes(file, type, id, &bytes)
        && ReadBarDescription(type, bytes.data(), int64_t(bytes.size()), &description);
    // The gripper flag has to be set before BuildItems, which gives the gripper its visibility
    // from fGripperShown.
    if (found) {
        fSide = description.side;
        MoveTo(description.x, description.y, kInvalidateNone);
        fGripperShown = (description.flags & kBarFlagGripper) != 0;
        fKeptFlag = (description.flags & kBarFlagKept) != 0;
        fFullWidth = (description.flags & kBarFlagFullWidth) != 0;
        if (description.title[0] != 0)
            SetTextP(description.title);
    }
    BuildItems(painter, file, description);
    Layout();
    // A bar whose description could not be read starts hidden and disabled, whatever the flags
    // say.
    const bool visible = found && (description.flags & kBarFlagVisible) != 0;
    VView::SetVisible(visible);
    SetEnabled(visible);
    if (dock != nullptr && !dockLater)
        dock->DockBar(this, fSide, found ? description.x : kNoBarPosition, found ? description.y : kNoBarPosition,
            /*layoutNow=*/false);
    // The description is moved out, so this has to come after its last use above.
    if (out != nullptr)
        *out = std::move(description);
    if (outFound != nullptr)
        *outFound = found;
}

// Makes the floating copy of a bar: no gripper, side set to floating, and clones of the source's
// items. The previous side and saved position come along from the source.
VToolBar::VToolBar(VView* parent, const VToolBar& source, int32_t ownerProcess)
    : VView(parent)
    , fOwnerProcess(ownerProcess)
    , fGripperShown(false)
    , fKeptFlag(source.fKeptFlag)
    , fFullWidth(source.fFullWidth)
    , fUserConfigurable(source.fUserConfigurable)
    , fSide(kDockFloating)
    , fPreviousSide(source.fPreviousSide)
    , fSavedX(source.fSavedX)
    , fSavedY(source.fSavedY)
    , fResourceId(source.fResourceId)
{
    // While fLoading is above zero, AddChild skips its layout; the bar is laid out once, after the
    // last clone has joined.
    ++fLoading;
    if (source.GetText() != nullptr)
        SetText(*source.GetText());
    for (int32_t i = 1; i <= source.CountItems(); ++i)
        (void)source.ItemAt(i)->Clone(this, false);   // the clone joins this bar
    --fLoading;
    Layout();
}

VToolBar::~VToolBar()
{
    CloseFloatingWindow();
}

// Makes the gripper and then the items in description order. A group record makes no control: it
// gives its number to the buttons directly after it, which are linked in a chain. For group 500,
// A, B, separator, C, the buttons A and B are linked and carry command 500, while C stays on its
// own.
void VToolBar::BuildItems(VPainter* painter, VResourceFile* file, const BarDescription& description)
{
    // Keeps AddChild from laying out a half-built bar, and also while fGripper is still unset
    // during the gripper's own construction.
    ++fLoading;
    fGripper = new VDragArea(this);
    fGripper->SetVisible(fGripperShown);
    int32_t group = 0;
    VPushButton* previous = nullptr;
    for (const BarItem& item : description.items) {
        if (item.kind == kBarItemGroup) {
            group = item.id;
            previous = nullptr;
            continue;
        }
        VFrame* made = CreateBarItem(this, painter, file, item.kind, item.id);
        if (made == nullptr && fDock != nullptr)
            made = fDock->CreateCustomItem(this, painter, file, item.kind, item.id);
        if (item.kind == kBarItemButton && group != 0 && made != nullptr) {
            // The cast holds because CreateBarItem makes a VPushButton for this kind, so the
            // dock's custom items do not reach this branch.
            auto* button = static_cast<VPushButton*>(made);
            if (previous != nullptr) {
                previous->SetGroupNext(button);
                button->SetGroupPrevious(previous);
            }
            button->SetGroupCommand(group);
            previous = button;
        } else {
            // Whatever is not a button ends the group, so later buttons need a new group record to
            // be linked.
            group = 0;
            previous = nullptr;
        }
    }
    --fLoading;
}

// --- the bar's own ---

bool VToolBar::IsMenuToolBar() const
{
    return false;
}

// Shifts the current side into fPreviousSide, so top followed by floating leaves top as the side
// to return to. It does not resize or lay out; the caller does that.
void VToolBar::SetDockSide(uint8_t side)
{
    fPreviousSide = fSide;
    fSide = side;
}

// Changes the stored state inside a loaded copy of the description, which keeps its length and its
// items, then puts that copy in place of the old resource. True means the new one was added under
// the same id.
bool SaveBarDescriptionState(VResourceFile* file, uint32_t type, int16_t id, bool visible, bool statusBar,
    uint8_t side, int32_t x, int32_t y)
{
    std::vector<uint8_t> bytes;
    if (!LoadControlResourceBytes(file, type, id, &bytes)
        || !WriteBarState(type, bytes.data(), int64_t(bytes.size()), visible, statusBar, side, x, y))
        return false;
    // The description is replaced under its own id: a file adds a resource
    // whose id is taken under another id.
    if (!file->RemoveResource(type, id))
        return false;
    return file->AddResource(type, id, nullptr, bytes.data(), uint32_t(bytes.size())) == id;
}

void VToolBar::SaveState(VResourceFile* file)
{
    SaveStateAs(file, kBarResourceToolbar);
}

void VToolBar::SaveStateAs(VResourceFile* file, uint32_t type)
{
    int32_t x = 0;
    int32_t y = 0;
    uint8_t side = fSide;
    // A floating bar is stored with the dock side and position it came from, not with its window's
    // place, so reading it back gives a docked bar.
    if (fSide == kDockFloating) {
        side = fPreviousSide;
        x = fSavedX;
        y = fSavedY;
    } else {
        GetPosition(&x, &y);
    }
    // A state that cannot be kept leaves the stored one.
    (void)SaveBarDescriptionState(file, type, fResourceId, IsShown(), false, side, x, y);
}

int16_t VToolBar::GetResourceId() const
{
    return fResourceId;
}

// Places the items for the current side within the bar's present size and does not change that
// size. A side outside the five known ones leaves everything where it is.
void VToolBar::Layout()
{
    switch (fSide) {
    case kDockFloating:
        LayoutFloating();
        break;
    case kDockTop:
    case kDockBottom:
        LayoutRow();
        break;
    case kDockLeft:
    case kDockRight:
        LayoutColumn();
        break;
    default:
        return;
    }
    PlaceGripper();
}

// The gripper keeps a margin of 2 and stretches across the bar: a row 30 high gives a gripper 8 by
// 26. The lower limit of 0 keeps bars under 4 from giving it a negative size.
void VToolBar::PlaceGripper()
{
    if (fGripper == nullptr)
        return;
    switch (fSide) {
    case kDockFloating:
        fGripper->MoveTo(kOutOfSight, kOutOfSight, kInvalidateNone);
        break;
    case kDockTop:
    case kDockBottom:
        fGripper->MoveTo(2, 2, kInvalidateNone);
        fGripper->Resize(8, std::max(GetHeight() - 4, 0), kInvalidateNone);
        break;
    case kDockLeft:
    case kDockRight:
        fGripper->MoveTo(2, 2, kInvalidateNone);
        fGripper->Resize(std::max(GetWidth() - 4, 0), 8, kInvalidateNone);
        break;
    default:
        break;
    }
}

// --- items ---

bool VToolBar::IsSeparator(const VFrame* child)
{
    return child->GetKindCode() == kSpaceKindCode;
}

// The gripper is a child but not an item, so it is taken off the count; a floating copy has none
// and counts all its children.
int32_t VToolBar::CountItems() const
{
    return CountChildren() - (fGripper != nullptr ? 1 : 0);
}

namespace {

// A bar's items: its own children but the gripper.
class BarItems final : public VFrameIterator {
public:
    BarItems(VView* bar, const VFrame* gripper)
        : VFrameIterator(bar, /*recursive=*/false)
        , fGripper(gripper)
    {
    }
    bool Accept(VFrame* frame) override { return frame != fGripper; }

private:
    const VFrame* fGripper;
};

} // namespace

// Items are numbered from 1; an index below 1 or past the end gives null. The walk starts over at
// the first child on each call, so a loop over a bar costs the square of its item count.
VFrame* VToolBar::ItemAt(int32_t index) const
{
    if (index < 1)
        return nullptr;
    // The walk only reads the bar.
    BarItems items(const_cast<VToolBar*>(this), fGripper);
    VFrame* item = items.First();
    for (int32_t seen = 1; item != nullptr && seen < index; ++seen)
        item = items.Next();
    return item;
}

// --- sizes ---

int32_t VToolBar::RowWidthWith(bool gripper) const
{
    // The 4 is a margin of 2 at both ends. With the gripper, two items 20 wide and a separator
    // between them give 4 + 10 + 20 + 8 + 20 = 62.
    int32_t width = 4 + (gripper ? kGripperPlace : 0);
    for (int32_t i = 1; i <= CountItems(); ++i) {
        const VFrame* item = ItemAt(i);
        // A separator in first place takes no room, because the layout moves it out of sight.
        if (IsSeparator(item))
            width += i == 1 ? 0 : kSeparatorPlace;
        else
            width += item->GetWidth();
    }
    return width;
}

int32_t VToolBar::GetRowWidth() const
{
    return RowWidthWith(fGripperShown);
}

// Separators don't count, since LayoutRow stretches them to the row. An item counts as at least 12
// high, and a bar without items still gets 16.
int32_t VToolBar::GetRowHeight() const
{
    int32_t tallest = 0;
    for (int32_t i = 1; i <= CountItems(); ++i) {
        const VFrame* item = ItemAt(i);
        if (!IsSeparator(item))
            tallest = std::max(tallest, std::max(item->GetHeight(), 12));
    }
    return std::max(tallest + 4, 16);
}

// A widest item of 22 gives 26, while one of 18 gives the minimum of 24.
int32_t VToolBar::GetColumnWidth() const
{
    int32_t widest = 0;
    for (int32_t i = 1; i <= CountItems(); ++i) {
        const VFrame* item = ItemAt(i);
        if (!IsSeparator(item))
            widest = std::max(widest, item->GetWidth());
    }
    return std::max(widest + 4, 24);
}

int32_t VToolBar::GetColumnHeight() const
{
    int32_t height = 4 + (fGripperShown ? kGripperPlace : 0);
    for (int32_t i = 1; i <= CountItems(); ++i) {
        const VFrame* item = ItemAt(i);
        if (IsSeparator(item))
            height += i == 1 ? 0 : kSeparatorPlace;
        else
            height += item->GetHeight();
    }
    return height;
}

// Returns the height needed when the items wrap within the given width. Three items of 40 by 20 in
// a width of 100 without gripper: two fit, the third would end at 122, past 96, so a second row
// starts at 4 + 20 + 2 = 26 and the height is 46.
int32_t VToolBar::WrappedHeightWith(int32_t width, bool gripper) const
{
    const int32_t rowStart = gripper ? 2 + kGripperPlace : 2;
    int32_t x = rowStart;
    // Starts at 4 rather than 2 so that the result already includes the bottom margin.
    int32_t y = 4;
    int32_t rowHeight = 0;
    for (int32_t i = 1; i <= CountItems(); ++i) {
        const VFrame* item = ItemAt(i);
        const bool separator = IsSeparator(item);
        if (separator && i == 1)
            continue;
        const int32_t w = separator ? 8 : item->GetWidth();
        const int32_t h = separator ? 22 : item->GetHeight();
        // The test against rowStart lets an item wider than the bar stand alone in a row instead
        // of opening empty rows before it.
        if (x + w > width - 4 && x > rowStart) {
            x = rowStart;
            y += rowHeight + 2;
            rowHeight = 0;
        }
        x += w;
        rowHeight = std::max(rowHeight, h);
    }
    return std::max(y + rowHeight, 24);
}

int32_t VToolBar::GetWrappedHeight(int32_t width) const
{
    return WrappedHeightWith(width, fGripperShown);
}

// Finds the size whose proportions come closest to kFloatingShape, starting from a single row and
// narrowing by 5 at a time. Three items of 40 by 20 start at 124 by 46; 88 by 46 (1.91) is nearer,
// and 48 by 68 (0.71) is further off again, so 88 by 46 is the result. An empty bar skips the loop
// and gets 4 by 24.
void VToolBar::GetFloatingSize(int32_t* width, int32_t* height) const
{
    // A menu bar keeps to one column's width and has no search for a better shape.
    if (IsMenuToolBar()) {
        *width = GetColumnWidth();
        *height = GetWrappedHeight(*width);
        return;
    }
    int32_t bestWidth = RowWidthWith(false);
    int32_t bestHeight = WrappedHeightWith(bestWidth, false);
    int32_t previous = bestWidth;
    const int32_t column = GetColumnWidth();
    for (int32_t allowed = bestWidth - 5; allowed >= 1; allowed -= 5) {
        // The items flow in rows from x = 4 within the allowed width.
        int32_t x = 4;
        int32_t widest = 0;
        for (int32_t i = 1; i <= CountItems(); ++i) {
            const VFrame* item = ItemAt(i);
            const bool separator = IsSeparator(item);
            if (separator && i == 1)
                continue;
            const int32_t w = separator ? kSeparatorPlace : item->GetWidth();
            if (x + w > allowed && x > 4)
                x = 4;
            x += w;
            widest = std::max(widest, x + 4);
        }
        // The width is what the rows really use, not the allowed width, and is not less than a
        // column.
        const int32_t candidate = std::max(widest, column);
        // Several allowed widths can break the rows in the same way; just those giving a narrower
        // bar than before are measured.
        if (candidate >= previous)
            continue;
        previous = candidate;
        const int32_t candidateHeight = WrappedHeightWith(candidate, false);
        // The height is at least 24, so the division is sound even for an empty bar.
        const double best = std::fabs(double(bestWidth) / double(bestHeight) - kFloatingShape);
        const double now = std::fabs(double(candidate) / double(candidateHeight) - kFloatingShape);
        if (now < best) {
            bestWidth = candidate;
            bestHeight = candidateHeight;
        }
    }
    *width = bestWidth;
    *height = bestHeight;
}

// --- layout ---

void VToolBar::LayoutFloating()
{
    const int32_t width = GetWidth();
    struct Row {
        int32_t first = 1;
        int32_t height = 0;
    };
    std::vector<Row> rows(1);
    // First pass: the rows and their heights.
    int32_t x = 2;
    // Entry 0 is unused, so that the 1-based item numbers can index it directly.
    std::vector<int32_t> rowOf(size_t(CountItems()) + 1, 0);
    for (int32_t i = 1; i <= CountItems(); ++i) {
        VFrame* item = ItemAt(i);
        const bool separator = IsSeparator(item);
        const int32_t w = separator ? kSeparatorPlace : item->GetWidth();
        if (x + w + 2 > width && x > 2 && rows.size() < size_t(kMaximumFloatingRows)) {
            rows.push_back(Row{i, 0});
            x = 2;
        }
        rowOf[size_t(i)] = int32_t(rows.size()) - 1;
        if (!separator)
            rows.back().height = std::min(std::max(rows.back().height, item->GetHeight()), 255);
        x += w;
    }
    // Second pass: the places.
    int32_t y = 2;
    int32_t current = 0;
    x = 2;
    for (int32_t i = 1; i <= CountItems(); ++i) {
        VFrame* item = ItemAt(i);
        if (rowOf[size_t(i)] != current) {
            y += rows[size_t(current)].height + 2;
            current = rowOf[size_t(i)];
            x = 2;
        }
        const int32_t rowHeight = rows[size_t(current)].height;
        if (IsSeparator(item)) {
            // A separator at the start of a row divides nothing, so it is put away and x stays at
            // 2 for the next item.
            if (x == 2) {
                item->MoveTo(kOutOfSight, kOutOfSight, kInvalidateNone);
                continue;
            }
            // Resizing comes before placing, because the centring and the step in x below read the
            // item's new size.
            item->Resize(kSeparatorPlace, rowHeight, kInvalidateNone);
        }
        item->MoveTo(x, y + (rowHeight - item->GetHeight()) / 2, kInvalidateNone);
        x += item->GetWidth();
    }
}

void VToolBar::LayoutRow()
{
    int32_t rowHeight = 0;
    for (int32_t i = 1; i <= CountItems(); ++i) {
        const VFrame* item = ItemAt(i);
        if (!IsSeparator(item))
            rowHeight = std::max(rowHeight, item->GetHeight());
    }
    int32_t x = 2 + (fGripperShown ? kGripperPlace : 0);
    // Stays true until the first real item, so several separators in a row at the start are all
    // put away.
    bool leading = true;
    for (int32_t i = 1; i <= CountItems(); ++i) {
        VFrame* item = ItemAt(i);
        if (IsSeparator(item)) {
            if (leading) {
                item->MoveTo(kOutOfSight, kOutOfSight, kInvalidateNone);
                continue;
            }
            item->Resize(kSeparatorPlace, rowHeight, kInvalidateNone);
        }
        leading = false;
        // In a row 20 high, an item of 16 goes to (20 - 16) / 2 + 2 = 4.
        item->MoveTo(x, (rowHeight - item->GetHeight()) / 2 + 2, kInvalidateNone);
        x += item->GetWidth();
    }
}

void VToolBar::LayoutColumn()
{
    const int32_t columnWidth = GetColumnWidth();
    int32_t y = 2 + (fGripperShown ? kGripperPlace : 0);
    bool leading = true;
    for (int32_t i = 1; i <= CountItems(); ++i) {
        VFrame* item = ItemAt(i);
        if (IsSeparator(item)) {
            if (leading) {
                item->MoveTo(kOutOfSight, kOutOfSight, kInvalidateNone);
                continue;
            }
            // In a column a separator lies flat: it spans the width between the margins and is 8
            // high.
            item->Resize(columnWidth - 4, kSeparatorPlace, kInvalidateNone);
        }
        leading = false;
        item->MoveTo(2, y, kInvalidateNone);
        y += item->GetHeight();
    }
}

// --- frame operations ---

void VToolBar::MoveTo(int32_t x, int32_t y, int16_t redraw)
{
    // A full-width bar docked at the top or bottom takes its parent's width again on each move and
    // starts at the left edge, whatever x was asked for.
    if (fFullWidth && GetParent() != nullptr && (fSide == kDockTop || fSide == kDockBottom)) {
        Resize(GetParent()->GetWidth(), GetHeight(), kInvalidateNone);
        x = 0;
    }
    VView::MoveTo(x, y, redraw);
}

// A docked bar ignores the width and height passed in and computes its own, so callers can pass 0,
// 0 to have it fitted to its items. A floating one takes 0, 0 as a request for GetFloatingSize and
// other values as they are.
void VToolBar::Resize(int32_t width, int32_t height, int16_t redraw)
{
    if (GetParent() != nullptr) {
        switch (fSide) {
        case kDockFloating:
            if (width == 0 && height == 0)
                GetFloatingSize(&width, &height);
            break;
        case kDockTop:
        case kDockBottom:
            width = fFullWidth ? GetParent()->GetWidth() : GetRowWidth();
            height = GetRowHeight();
            break;
        case kDockLeft:
        case kDockRight:
            width = GetColumnWidth();
            height = GetColumnHeight();
            break;
        default:
            break;
        }
    }
    // An unchanged size also skips Layout, so a caller that needs the items placed again has to
    // call it directly, as Float does.
    if (width == GetWidth() && height == GetHeight())
        return;
    // Redrawing is held back until the items are in their new places.
    VView::Resize(width, height, kInvalidateNone);
    Layout();
    InvalidateAll(redraw);
}

void VToolBar::DrawContent(VPainter& painter)
{
    // A floating bar counts as shown while its window shows, but its place
    // in the dock view stays empty: its copy is drawn in the window.
    if (fFloatingWindow != nullptr)
        return;
    const VRect whole = Bounds();
    DrawLookElement(painter, kLookElementFace, kLookStateNormal, &whole, nullptr);
    DrawLookElement(painter, kLookElementRaisedFrame, kLookStateNormal, &whole, nullptr);
}

// While the bar floats, its window is shown or hidden instead. Code in this class that means the
// bar's own place in the dock calls VView::SetVisible.
void VToolBar::SetVisible(bool visible)
{
    if (fFloatingWindow != nullptr) {
        fFloatingWindow->SetVisible(visible);
        return;
    }
    VView::SetVisible(visible);
}

bool VToolBar::IsShown() const
{
    if (fFloatingWindow != nullptr)
        return fFloatingWindow->IsShown();
    return VView::IsShown();
}

void VToolBar::GetSavedPosition(int32_t* x, int32_t* y) const
{
    *x = fSavedX;
    *y = fSavedY;
}

uint8_t VToolBar::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    // The data is a pointer to the click that starts the drag; without it, a gripper or a dock the
    // drag is refused with 0.
    if (code == kFrameMsgStartBarDrag) {
        if (!fGripperShown || fDock == nullptr || data == 0)
            return 0;
        fDock->DragBar(this, sender != nullptr ? sender : this, *reinterpret_cast<const VClic*>(data));
        return 1;
    }
    // This covers a docked bar. A floating one is hidden through HandleFloatingCall, which has a
    // window to close first.
    if (code == kBarMsgHide && fSide != kDockFloating && fDock != nullptr) {
        // The bar is hidden before LayoutBars runs, so the dock arranges its bars with the new
        // state in place.
        VView::SetVisible(false);
        SetEnabled(false);
        fDock->LayoutBars();
        return fDock->SendMessage(this, kBarMsgBarsChanged, 0);
    }
    return VView::SendMessage(sender, code, data);
}

// Lets a floating copy be dragged by its background: the dock is given the original bar to move,
// with the copy as the frame that was clicked. In any other parent the click gets the ordinary
// handling.
bool VToolBar::OnMouseDown(VClic& click)
{
    auto* window = dynamic_cast<VToolBarWindow*>(GetParent());
    VToolBar* bar = window != nullptr ? window->GetBar() : nullptr;
    if (bar == nullptr || bar->GetDockView() == nullptr)
        return VView::OnMouseDown(click);
    bar->GetDockView()->DragBar(bar, this, click);
    return true;
}

bool VToolBar::OnRightMouseDown(VClic& click)
{
    // A floating copy offers the menu of the bar it shows.
    auto* window = dynamic_cast<VToolBarWindow*>(GetParent());
    const VToolBar* bar = window != nullptr && window->GetBar() != nullptr ? window->GetBar() : this;
    const bool floating = window != nullptr || fSide == kDockFloating;
    // A docked bar offers its menu only with a gripper; the copy has none by design, so the
    // floating case skips that test.
    if (!bar->fUserConfigurable || (!floating && !fGripperShown))
        return VView::OnRightMouseDown(click);
    VResourceFile* file = FrameworkResourceFile();
    (void)PopUpTextMenu(file, floating ? kFloatingBarMenu : kDockedBarMenu, click.X(), click.Y(),
        0);   // the chosen item's command came as a message; nothing chosen changes nothing
    return true;
}

// Both suspending and resuming are points where the owner answers a waiting call from another
// process.
void VToolBar::OnSuspendResume(bool suspend)
{
    VView::OnSuspendResume(suspend);
    AnswerPendingCall();
}

void VToolBar::Close()
{
    CloseFloatingWindow();
    VView::Close();
}

// Items added after loading are laid out at once, but the bar keeps its size until someone calls
// Resize.
void VToolBar::AddChild(VFrame* child)
{
    VView::AddChild(child);
    if (fLoading == 0)
        Layout();
}

void VToolBar::RemoveChild(VFrame* child)
{
    // Forgetting the gripper keeps CountItems from subtracting a child that is gone.
    if (child == fGripper)
        fGripper = nullptr;
    VView::RemoveChild(child);
}

// --- floating ---

void VToolBar::Float(int32_t x, int32_t y)
{
    if (fSide == kDockFloating && fFloatingWindow != nullptr)
        return;
    if (fDock == nullptr)
        return;
    VTask_Root* task = fDock->GetFloaterTask();
    // A bar already marked as floating but without a window keeps the side it remembered, so
    // floating does not become the side to return to.
    fPreviousSide = fSide == kDockFloating ? fPreviousSide : fSide;
    // Has to be read while the bar still stands in its dock; HandleFloatingCall docks it again at
    // this position.
    GetPosition(&fSavedX, &fSavedY);
    fSide = kDockFloating;
    auto* window = new VToolBarWindow(fDock, this);
    // IsMenuToolBar is what makes the cast valid. The copy becomes a child of the window, while
    // this bar stays the one the dock knows.
    VToolBar* copy = IsMenuToolBar()
        ? new VMenuToolBar(window, static_cast<const VMenuToolBar&>(*this), fOwnerProcess)
        : new VToolBar(window, *this, fOwnerProcess);
    int32_t width = 0;
    int32_t height = 0;
    copy->GetFloatingSize(&width, &height);
    if (GetText() != nullptr)
        window->SetText(*GetText());
    window->MoveTo(x, y, kInvalidateNone);
    window->Resize(width, height, kInvalidateNone);
    copy->MoveTo(0, 0, kInvalidateNone);
    copy->Resize(width, height, kInvalidateNone);
    // Needed because Resize returns without a layout when the copy already has this size.
    copy->Layout();
    fFloatingWindow = window;
    fDock->AddFloatingWindow(window);
    // The window's events go to the task's process.
    if (task != nullptr)
        task->AddWindow(window);
    window->SetVisible(true);
    // Goes past the override, which would now hide the window just shown.
    VView::SetVisible(false);
    SetHidden(true);
}

// Does nothing without a window, so Close and the destructor can both call it.
void VToolBar::CloseFloatingWindow()
{
    VToolBarWindow* window = fFloatingWindow;
    if (window == nullptr)
        return;
    // Cleared first, so that a nested call finds no window and SetVisible and IsShown refer to the
    // bar itself again.
    fFloatingWindow = nullptr;
    window->ForgetBar();
    window->SetVisible(false);
    if (fDock != nullptr && fDock->FloaterTask() != nullptr)
        fDock->FloaterTask()->RemoveWindow(window);
    // The closing may have been started by a message from this same window, so it is handed to the
    // dock rather than deleted while its code could still be running.
    if (fDock != nullptr)
        fDock->RetireWindow(window);
    else
        delete window;
}

// Runs in the owner's process. Hide and dock requests are dealt with here, other messages go to
// the dock, and a closed window does both. In the three closing cases the bar returns to its old
// side and position, visible only if docking was asked for.
uint8_t VToolBar::HandleFloatingCall(VFrame* sender, int32_t code, intptr_t data)
{
    uint8_t answer = 0;
    if (code != kBarMsgHide && code != kBarMsgDock && fDock != nullptr)
        answer = fDock->SendMessage(sender, code, data);
    if ((code == kBarMsgHide || code == kBarMsgDock || code == kBarMsgWindowClosed) && fFloatingWindow != nullptr
        && fDock != nullptr) {
        CloseFloatingWindow();
        fDock->RemoveBar(this, /*layoutNow=*/false);
        SetHidden(false);
        VView::SetVisible(code == kBarMsgDock);
        SetEnabled(code == kBarMsgDock);
        // The side has to be set before Resize, which then computes the docked size and ignores
        // the zeros.
        fSide = fPreviousSide;
        Resize(0, 0, kInvalidateNone);
        fDock->DockBar(this, fPreviousSide, fSavedX, fSavedY, /*layoutNow=*/true);
        answer = fDock->SendMessage(this, kBarMsgBarsChanged, 0);
    }
    return answer;
}

uint8_t VToolBar::CallFromFloatingWindow(VFrame* sender, int32_t code, intptr_t data)
{
    if (fDock == nullptr)
        return HandleFloatingCall(sender, code, data);
    BarProcessDelegate& processes = fDock->GetProcessDelegate();
    if (processes.CurrentProcess() == fOwnerProcess)
        return HandleFloatingCall(sender, code, data);
    // Another process's call: one at a time, answered by the owner at its
    // next suspend point. An owner that has ended answers nothing, and the
    // caller stops waiting for it.
    while (fCallDepth != 0) {
        if (!processes.IsProcessRunning(fOwnerProcess))
            return 0;
        processes.YieldToOthers();
    }
    if (!processes.IsProcessRunning(fOwnerProcess))
        return 0;
    // Nothing yields between the last check and this line, so with processes that switch only when
    // they yield, a second caller cannot slip in; it waits in the loop above until the count is
    // back at 0.
    ++fCallDepth;
    fPending = std::make_unique<VMessage>(sender, code, data, /*flag=*/0);
    processes.WakeProcess(fOwnerProcess);
    // Also ends when the owner stops running, in which case the answer is 0.
    while (!fPending->IsAnswered() && processes.IsProcessRunning(fOwnerProcess))
        processes.YieldToOthers();
    const uint8_t answer = fPending->IsAnswered() ? fPending->GetAnswer() : 0;
    fPending.reset();
    --fCallDepth;
    return answer;
}

void VToolBar::AnswerPendingCall()
{
    // An answered call stays in fPending until its caller wakes up, and this test keeps it from
    // being carried out twice.
    if (fPending == nullptr || fPending->IsAnswered())
        return;
    if (fDock != nullptr && fDock->GetProcessDelegate().CurrentProcess() != fOwnerProcess)
        return;
    // The sender is the calling frame (the message was made from one).
    auto* sender = static_cast<VFrame*>(fPending->GetSender());
    const uint8_t answer = HandleFloatingCall(sender, fPending->GetCode(), fPending->GetParameter());
    // The call may have been dropped meanwhile (its caller gave up).
    if (fPending != nullptr)
        fPending->SetAnswer(answer);
}

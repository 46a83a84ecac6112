#include "forms/runtime/ListBoxInput.h"

#include "forms/runtime/FormDragDrop.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormGrid.h"
#include "forms/runtime/VFormObject.h"

#include "forms/grid/GridColumn.h"
#include "forms/grid/GridView.h"

#include "language/runtime/MethodExecution.h"

#include "structure/FormObjects.h"

#include "framework/controls/VFrameTextEdit.h"
#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VKeySwitch.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"

#include <cstdlib>

namespace {

// Two presses this close (pixels) and quick enough make a double click.
constexpr int32_t kDoubleClickSlop = 4;
// The wheel's delta for one notch.
constexpr int32_t kWheelDeltaPerNotch = 120;

// The grid's events, run as the list box object's form events: the
// column's own method first, then the list box's and the form's.
// A cell's edit opening or closing marks no form as modified: the form
// context keeps no modified flags of its own (a record's changes are its
// table's marks, which an array's cell never touches), so nothing here
// would read them.
class ListBoxEvents final : public GridEventDelegate {
public:
    ListBoxEvents(FormEventExecutor& executor, VFormObject& object)
        : fExecutor(executor)
        , fObject(object)
    {
    }
    int32_t GridEvent(uint8_t code, int32_t column) override
    {
        if (VFormGrid* grid = FormGridOf(&fObject))
            return grid->FireGridEvent(fExecutor, code, column);
        return fExecutor.ExecuteFormEvent(code, 0, &fObject, nullptr, /*notify=*/true);
    }
    void RedrawNow() override
    {
        fObject.Invalidate(/*force=*/false);
        if (VFormContext* context = fObject.Context())
            (void)context->DrawPendingUpdate();   // nothing to draw is no error
    }

private:
    FormEventExecutor& fExecutor;
    VFormObject& fObject;
};

// The list box's grid, sized to the object's rectangle as it is drawn.
VGridView* SizedGrid(VFormObject& object, Rect* bounds)
{
    VGridView* grid = object.ListBoxGrid();
    if (grid == nullptr)
        return nullptr;
    *bounds = object.GetLocalRect();
    const int32_t width = bounds->right - bounds->left;
    const int32_t height = bounds->bottom - bounds->top;
    if (grid->GetWidth() != width || grid->GetHeight() != height) {
        grid->Resize(width, height, kInvalidateNone);
        grid->ColumnsChanged(width);
    }
    return grid;
}

} // namespace

ListBoxInput::ListBoxInput(VFormContext& form, FormEventExecutor& executor)
    : fForm(form)
    , fExecutor(executor)
{
}

bool ListBoxInput::HandleMouseDown(Point local, const TbEventRecord& event)
{
    VFormObject* object = fForm.FindObjectAt(local, /*activeOnly=*/false);
    if (object == nullptr || !object->IsShown() || object->Description()->kind != FormObjectKind::kListGrid) {
        LeaveKeyTarget();
        fKeyTarget = nullptr;
        fLastObject = nullptr;
        return false;
    }
    Rect bounds{};
    VGridView* grid = SizedGrid(*object, &bounds);
    if (grid == nullptr)
        return false;
    const bool isDouble = object == fLastObject && event.when - fLastWhen <= TbGetDoubleClickTime()
        && std::abs(local.h - fLastWhere.h) <= kDoubleClickSlop && std::abs(local.v - fLastWhere.v) <= kDoubleClickSlop;
    // A double click's second press does not start a third.
    fLastObject = isDouble ? nullptr : object;
    fLastWhen = event.when;
    fLastWhere = local;
    if (fKeyTarget != object)
        LeaveKeyTarget();
    fKeyTarget = object;

    const bool command = (event.modifiers & (kTbCommandKeyModifier | kTbControlKeyModifier)) != 0;
    VClic click(local.h - bounds.left, local.v - bounds.top, event.when, /*released=*/false, /*right=*/false,
        command, (event.modifiers & kTbOptionKeyModifier) != 0, (event.modifiers & kTbShiftKeyModifier) != 0,
        int16_t(isDouble ? 2 : 1), /*wheel=*/0);
    ListBoxEvents events(fExecutor, *object);
    // Rows the form drags out leave the mouse to that drag.
    grid->rowsDragged = ObjectHasDragFlavors(*object);
    (void)grid->ClickInGrid(click, events);   // a click on nothing does nothing
    object->Invalidate(/*force=*/false);
    return true;
}

bool ListBoxInput::HandleWheel(Point local, const TbEventRecord& event)
{
    VFormObject* object = fForm.FindObjectAt(local, /*activeOnly=*/false);
    if (object == nullptr || !object->IsShown() || object->Description()->kind != FormObjectKind::kListGrid)
        return false;
    Rect bounds{};
    VGridView* grid = SizedGrid(*object, &bounds);
    if (grid == nullptr)
        return false;
    // The wheel's delta comes in 120ths of a notch, away from the user
    // positive; a part of a notch counts as one.
    const int32_t delta = int16_t(event.message & 0xFFFF);
    if (delta == 0)
        return true;
    // A scroll request ends a cell's edit, its typing kept, and the list
    // box keeps the keys.
    if (grid->IsEditing()) {
        ListBoxEvents events(fExecutor, *object);
        grid->EndEdit(grid->editColumn, /*commit=*/true, events);
        object->Invalidate(/*force=*/false);
    }
    const int32_t notches = delta / kWheelDeltaPerNotch != 0 ? delta / kWheelDeltaPerNotch : (delta > 0 ? 1 : -1);
    VClic wheel(local.h - bounds.left, local.v - bounds.top, event.when, /*released=*/false, /*right=*/false,
        /*command=*/false, (event.modifiers & kTbOptionKeyModifier) != 0, (event.modifiers & kTbShiftKeyModifier) != 0,
        /*count=*/1, int16_t(notches));
    if (grid->WheelInGrid(wheel))
        object->Invalidate(/*force=*/false);
    return true;
}

bool ListBoxInput::HandleKey(uint8_t character, uint16_t modifiers)
{
    if (fKeyTarget == nullptr || !fKeyTarget->IsShown() || (modifiers & kTbCommandKeyModifier) != 0)
        return false;
    Rect bounds{};
    VGridView* grid = SizedGrid(*fKeyTarget, &bounds);
    if (grid == nullptr)
        return false;
    ListBoxEvents events(fExecutor, *fKeyTarget);
    bool redraw = false;
    const bool shift = (modifiers & kTbShiftKeyModifier) != 0;
    const bool taken = grid->HandleEditKey(character, shift, TextEditKeyOfToolboxKey(character, modifiers), events, &redraw)
        || grid->HandleKey(character, shift, events, &redraw);
    if (!taken)
        return false;
    if (redraw)
        fKeyTarget->Invalidate(/*force=*/false);
    return true;
}

void ListBoxInput::UpdateShown()
{
    // The list boxes shown update: their rows follow their arrays, and the
    // operations methods asked of them for the display update (a row
    // brought into view) run, their rows laid out.
    for (VFormObjectIterator it(fForm.FormRecord()); it.Current() != nullptr; it.Next())
        if (VFormGrid* grid = FormGridOf(fForm.ObjectOf(it.Current())); grid != nullptr && grid->IsShown())
            grid->UpdateIfNeeded();
}

void ListBoxInput::Idle()
{
    UpdateShown();
    if (fKeyTarget == nullptr || !fKeyTarget->IsShown())
        return;
    Rect bounds{};
    VGridView* grid = SizedGrid(*fKeyTarget, &bounds);
    if (grid == nullptr || grid->pendingFlags == 0)
        return;
    ListBoxEvents events(fExecutor, *fKeyTarget);
    if (grid->RunPendingWork(events, TbIsButtonHeld(kTbLeftButton), TbTickCount(), TbGetDoubleClickTime()))
        fKeyTarget->Invalidate(/*force=*/false);
}

void ListBoxInput::LeaveKeyTarget()
{
    if (fKeyTarget == nullptr)
        return;
    VGridView* grid = fKeyTarget->ListBoxGrid();
    if (grid == nullptr || (!grid->IsEditing() && grid->OpenDropDown() == nullptr))
        return;
    // The list box loses the keys: an open list closes unchanged, an edit
    // ends without its typing and the edited row is selected alone.
    ListBoxEvents events(fExecutor, *fKeyTarget);
    if (grid->OpenDropDown() != nullptr)
        grid->CloseDropDown(/*cancel=*/true, events);
    if (grid->IsEditing()) {
        const int32_t row = grid->editRow;
        grid->EndEdit(grid->editColumn, /*commit=*/false, events);
        if (grid->SelectRows(row, 1, 0))
            (void)events.GridEvent(kGridEventSelectionChange, 0);   // a notice: no reaction of the list box to stop
        grid->anchorRow = row;
    }
    grid->pendingFlags = 0;
    fKeyTarget->Invalidate(/*force=*/false);
}

bool ListBoxInput::HandleEditCommand(int32_t message)
{
    if (fKeyTarget == nullptr || !fKeyTarget->IsShown())
        return false;
    Rect bounds{};
    VGridView* grid = SizedGrid(*fKeyTarget, &bounds);
    if (grid == nullptr)
        return false;
    ListBoxEvents events(fExecutor, *fKeyTarget);
    if (!grid->EditCommand(message, events))
        return false;
    fKeyTarget->Invalidate(/*force=*/false);
    return true;
}

void ListBoxInput::HandleMouseMoved(Point local)
{
    VFormObject* object = fForm.FindObjectAt(local, /*activeOnly=*/false);
    if (object != nullptr && (!object->IsShown() || object->Description()->kind != FormObjectKind::kListGrid))
        object = nullptr;
    if (fHovered != nullptr && fHovered != object) {
        if (VGridView* grid = fHovered->ListBoxGrid(); grid != nullptr && grid->ClearHotHeader())
            fHovered->Invalidate(/*force=*/false);
    }
    fHovered = object;
    if (object == nullptr)
        return;
    Rect bounds{};
    VGridView* grid = SizedGrid(*object, &bounds);
    if (grid != nullptr && grid->TrackHotHeader(local.h - bounds.left, local.v - bounds.top))
        object->Invalidate(/*force=*/false);
}

// The hierarchical-list objects of a running form.
#include "forms/runtime/HierListInput.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormWindowDrawing.h"
#include "forms/runtime/HierListView.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "forms/appearance/VIObj.h"

#include "structure/FormObjects.h"

#include "process/TipWindow.h"

#include "framework/graphics/VPainter.h"
#include "framework/util/BitFields.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbWindows.h"

#include <cmath>
#include <vector>

using namespace hier;

namespace {

bool IsListObject(const VFormObject* object)
{
    return object != nullptr && IsHierListDescription(object->Description());
}

bool IsPopupObject(const VFormObject& object)
{
    return object.Description()->objectType == kKindHierarchicalPopup;
}

// A pop-up list in the object's rectangle, every item open.
void SetUpPopup(HListRecord* list, const VFormObject& object)
{
    const Rect bounds = object.GetLocalRect();
    const Rect& old = list->boundsRect;
    if (list->listMode == 0 && list->laidOut && old.top == bounds.top && old.left == bounds.left
        && old.bottom == bounds.bottom && old.right == bounds.right)
        return;
    list->boundsRect = bounds;
    HListSetupPopup(list);
    list->laidOut = 1;
}

// Lays the list out again when its rectangle or its line height changed
// (or it was never laid out); the painter's font is the object's.
void LayOut(HListRecord* list, VFormObject& object, VPainter& painter)
{
    const FormObject& o = *object.Description();
    unsigned char font[256] = {};
    TbGetFontName(o.font, font);
    HListUseFont(painter, font, o.fontSize);
    const Rect bounds = object.GetLocalRect();
    const Rect& old = list->boundsRect;
    if (list->laidOut && !list->lineHeightChanged && old.top == bounds.top && old.left == bounds.left
        && old.bottom == bounds.bottom && old.right == bounds.right)
        return;
    list->boundsRect = bounds;
    HListLayout(list, painter, /*selectFirst=*/false);
}

// Follows the mouse while the button stays down after a press on a glyph
// (the window's port is the current one); whether it was released inside.
bool TrackGlyph(const Rect& glyph, void*)
{
    constexpr int32_t kStepTicks = 1;
    while (TbMouseStillDown())
        TbPumpInput(kStepTicks);
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    Point mouse = {};
    TbGetMouse(&mouse);
    return mouse.v >= glyph.top && mouse.v < glyph.bottom && mouse.h >= glyph.left && mouse.h < glyph.right;
}

} // namespace

HListRecord* FindObjectHList(const VFormObject& object)
{
    if (!IsListObject(&object))
        return nullptr;
    ValueCell cell;
    bool owned = false;
    HListRecord* list = nullptr;
    if (object.GetValue(&cell, &owned)) {
        int32_t reference = 0;
        const uint8_t type = CellType(&cell);
        if (type == kCellLongint) {
            reference = CellLong(&cell, kCellValueOffset);
        } else if (type == kCellReal) {
            const double value = CellReal(&cell, kCellValueOffset);
            if (std::isfinite(value) && std::fabs(value) <= 2147483647.0)
                reference = int32_t(value);
        }
        list = HListFromRef(reference);
    }
    VFormObject::ReleaseValue(&cell, owned);
    return list;
}

void VFormObject_List::GetExitKeys(uint8_t set[32]) const
{
    VFormObject::GetExitKeys(set);
    if (const HListRecord* list = FindObjectHList(*this); list != nullptr && list->editorOpen != 0) {
        BitFieldClear(set, 13, kBitField256Size);
        BitFieldClear(set, 3, kBitField256Size);
    }
}

hier::HListRecord* VFormObject_List::ReloadObjectHList()
{
    HListRecord* list = FindObjectHList(*this);
    // The object shows the list; another form's object may hold it still
    // (it is drawn all the same).
    if (list != nullptr)
        (void)HListSetFormObject(list, this);
    return list;
}

bool IsHierListDescription(const FormObject* description)
{
    return description != nullptr && description->kind == FormObjectKind::kActive
        && (description->objectType == kKindHierarchicalList || description->objectType == kKindHierarchicalPopup);
}

void DrawHierListObject(VFormObject& object, VPainter& painter)
{
    auto* owner = dynamic_cast<VFormObject_List*>(&object);
    HListRecord* list = owner != nullptr ? owner->ReloadObjectHList() : FindObjectHList(object);
    if (list == nullptr)
        return;
    if (owner == nullptr)
        (void)HListSetFormObject(list, &object);   // drawn whoever holds it
    if (IsPopupObject(object)) {
        const FormObject& o = *object.Description();
        unsigned char font[256] = {};
        TbGetFontName(o.font, font);
        HListUseFont(painter, font, o.fontSize);
        SetUpPopup(list, object);
        HListDrawPopup(list, painter);
        return;
    }
    LayOut(list, object, painter);
    HListDraw(list, painter);
}

bool ShowHierListItemTip(VFormObject& object, Point mouse)
{
    HListRecord* list = object.IsShown() && !IsPopupObject(object) ? FindObjectHList(object) : nullptr;
    if (list == nullptr || !list->laidOut || list->editorOpen != 0 || object.Context() == nullptr)
        return false;
    FormWindowDrawing drawing(*object.Context());
    if (drawing.Painter() == nullptr)
        return false;
    VPainter& painter = *drawing.Painter();
    Point local = mouse;
    TbGlobalToLocal(&local);
    const int32_t row = HListRowAt(list, local);
    const FormObject& o = *object.Description();
    unsigned char font[256] = {};
    TbGetFontName(o.font, font);
    HListUseFont(painter, font, o.fontSize);
    Rect text{};
    if (row <= 0 || !HListRowTextClipped(list, painter, row, &text))
        return false;
    const HListItem* item = HListGetItemAt(list, row);
    Point topLeft{text.top, text.left};
    Point bottomRight{text.bottom, text.right};
    TbLocalToGlobal(&topLeft);
    TbLocalToGlobal(&bottomRight);
    return ShowTipWindow(std::string(reinterpret_cast<const char*>(item->text + 1), item->text[0]),
        Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h}, 0, 0);
}

HierListInput::HierListInput(VFormContext& form, FormEventExecutor& executor)
    : fForm(form)
    , fExecutor(executor)
{
}

bool HierListInput::HandleMouseDown(Point local, const TbEventRecord& event)
{
    VFormObject* object = fForm.FindObjectAt(local, /*activeOnly=*/false);
    HListRecord* list = object != nullptr && object->IsShown() ? FindObjectHList(*object) : nullptr;
    if (list == nullptr || !list->laidOut) {
        TakeKeys(nullptr);
        return false;
    }
    if (IsPopupObject(*object)) {
        // The pop-up menu opens under the box's top left.
        TakeKeys(nullptr);
        SetUpPopup(list, *object);
        Point where = {list->boundsRect.top, list->boundsRect.left};
        TbLocalToGlobal(&where);
        if (HListPopupMenu(list, where)) {
            object->Invalidate(/*force=*/false);
            Report(*object, *list, /*click=*/true);
        }
        return true;
    }
    TakeKeys(object);
    // A method of the focus events may have emptied the variable.
    list = FindObjectHList(*object);
    if (list == nullptr || !list->laidOut)
        return true;
    if (!HListClick(list, local, event.modifiers, event.when, &TrackGlyph, nullptr))
        return true;
    object->Invalidate(/*force=*/false);
    // The list took the press (its item selected); while the button is
    // still down, an object that offers its value is dragged from there,
    // unless the press is a contextual one.
    if (TbMouseStillDown() && !TbIsButtonHeld(kTbRightButton) && ObjectHasDragFlavors(*object))
        (void)DragFormObject(fForm, *object, local);   // released before it moved: the press stays a click
    Report(*object, *list, /*click=*/true);
    return true;
}

bool HierListInput::HandleKey(uint8_t character, uint16_t modifiers, uint32_t when)
{
    if (fKeyTarget == nullptr || !fKeyTarget->IsShown() || (modifiers & kTbCommandKeyModifier) != 0)
        return false;
    HListRecord* list = FindObjectHList(*fKeyTarget);
    if (list == nullptr)
        return false;
    if (!HListKey(list, character, modifiers, when))
        return false;
    fKeyTarget->Invalidate(/*force=*/false);
    Report(*fKeyTarget, *list, /*click=*/false);
    return true;
}

void HierListInput::TakeKeys(VFormObject* object)
{
    if (object == fKeyTarget)
        return;
    VFormObject* old = fKeyTarget;
    fKeyTarget = object;
    // Notices: the methods' answers stop nothing here. The list that had
    // the keys hears it loses them, and an item it was editing ends there
    // as its data change.
    if (old != nullptr) {
        (void)fExecutor.ExecuteFormEvent(kFormEventLosingFocus, 0, old, nullptr, /*notify=*/true);
        if (HListRecord* list = FindObjectHList(*old); list != nullptr && list->editorOpen != 0) {
            HListEndItemEdit(list);
            (void)fExecutor.ExecuteFormEvent(kFormEventDataChange, 0, old, nullptr, /*notify=*/true);
        }
        old->Invalidate(/*force=*/false);
    }
    if (object != nullptr && fKeyTarget == object) {
        (void)fExecutor.ExecuteFormEvent(kFormEventGettingFocus, 0, object, nullptr, /*notify=*/true);
        object->Invalidate(/*force=*/false);
    }
}

bool HierListInput::SelectAll()
{
    if (fKeyTarget == nullptr || !fKeyTarget->IsShown())
        return false;
    HListRecord* list = FindObjectHList(*fKeyTarget);
    // An item edited in place keeps the command for its text; a list of
    // one selected item takes it and does nothing.
    if (list == nullptr || list->editorOpen != 0)
        return false;
    if (list->multiSelectionAllowed == 0 || list->visibleCount <= 0)
        return true;
    HListSetMultiSelecting(list, 1);
    HListMarkAllSelected(list);
    if (list->selected <= 0)
        list->selected = 1;
    fKeyTarget->Invalidate(/*force=*/false);
    return true;
}

void HierListInput::Idle(uint32_t now)
{
    if (fKeyTarget == nullptr || !fKeyTarget->IsShown())
        return;
    if (HListRecord* list = FindObjectHList(*fKeyTarget); list != nullptr && HListIdle(list, now))
        fKeyTarget->Invalidate(/*force=*/false);
}

std::vector<uint8_t> HierListReportEvents(const HListRecord& list, bool click)
{
    std::vector<uint8_t> events;
    // An edit the press or the key ended is the object's data change, run
    // before what the list then did with the press or the key.
    if (list.editedPosition != 0)
        events.push_back(kFormEventDataChange);
    if (list.collapsedEvent != 0)
        events.push_back(kFormEventCollapse);
    if (list.expandedEvent != 0)
        events.push_back(kFormEventExpand);
    if (list.selectionChangedEvent != 0)
        events.push_back(kFormEventSelectionChange);
    // A press is the object's click; a key that selected another item too.
    if (click)
        events.push_back(list.doubleClickEvent != 0 ? kFormEventDoubleClick : kFormEventClick);
    else if (list.selectionChangedEvent != 0)
        events.push_back(kFormEventClick);
    return events;
}

void HierListInput::Report(VFormObject& object, const HListRecord& list, bool click)
{
    // The flags are read first: a method may change the list.
    const std::vector<uint8_t> events = HierListReportEvents(list, click);
    // A key that changed an item's text changes the object.
    if (!click && list.editedPosition != 0)
        if (auto* control = dynamic_cast<VFormObject_Control*>(&object))
            control->SetModified(true);
    for (const uint8_t event : events)
        // A notice: the method's answer stops nothing here.
        (void)fExecutor.ExecuteFormEvent(event, 0, &object, nullptr, /*notify=*/true);
}

/*
 * Runs the plug-in areas of a dialog's form: binding stores a routine under a variable's name,
 * opening the form turns the bindings into live areas, and later events are handed to an area's
 * routine. The number kept in the dialog variable links a form object to its binding, so binding
 * has to come before initialisation. Events go through Send, except the end event, and a routine
 * may close the dialog meanwhile: after a false result the record must not be touched. The event
 * record works both ways, as routines write their answers back into its message or modifiers. One
 * area at most holds the keys, and GiveKeys passes them on.
 */
#include "app/dialogs/DialogPlugInAreas.h"

#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "framework/controls/VDragDropDragger.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"
#include "structure/FormObjects.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kAreaIdle = 0;
constexpr int16_t kAreaMouseDown = 1;
constexpr int16_t kAreaKeyDown = 3;
constexpr int16_t kAreaAutoKey = 5;
constexpr int16_t kAreaDraw = 6;
constexpr int16_t kAreaInit = 16;
constexpr int16_t kAreaEnd = 17;
constexpr int16_t kAreaSelect = 21;
constexpr int16_t kAreaDeselect = 22;
constexpr int16_t kAreaWheel = 39;
constexpr int32_t kAnswerNotHandled = 112;
constexpr int32_t kAnswerLeaveForward = 110;
constexpr int32_t kAnswerLeaveBackward = 111;
constexpr int32_t kAnswerKeepsFocus = 103;
// The end no area may refuse: its form goes.
constexpr int32_t kFormGoes = 130;

// The variable an active object shows (empty for any other object).
std::string VariableOf(const FormObject* object)
{
    // The size test covers the length byte and the longest name, so the reads below stay inside
    // the block.
    if (object == nullptr || object->kind != FormObjectKind::kActive
        || object->block.size() < size_t(kActiveName + 1 + kActiveNameMax))
        return std::string();
    // The stored length is held to the maximum, so a larger byte cannot make the read run past the
    // name's field.
    const uint8_t length = std::min<uint8_t>(object->block[kActiveName], uint8_t(kActiveNameMax));
    return std::string(reinterpret_cast<const char*>(object->block.data() + kActiveName + 1), length);
}

DialogPlugInAreas& AreasOf(DialogRecord* record)
{
    // Created at the first binding. The other functions take a null plugInAreas to mean a dialog
    // without areas.
    if (record->plugInAreas == nullptr)
        record->plugInAreas = std::make_unique<DialogPlugInAreas>();
    return *record->plugInAreas;
}

bool HasForm(const DialogRecord* record)
{
    return record != nullptr && !record->variablesOnly && record->context != nullptr && record->context->HasForm();
}

// The area's rectangle in its window as the form shows it now.
void TakeBounds(DialogRecord* record, DialogPlugInAreas::Area& area)
{
    // Without a runtime object for the description, the rectangle stored in the description itself
    // is used.
    VFormObject* object = record->context->ObjectOf(const_cast<FormObject*>(area.object));
    area.record.bounds = object != nullptr ? object->GetLocalRect() : area.object->bounds;
    area.record.window = record->window;
}

// Sends the event to the area; the answer is left in the event. The area
// may close the dialog meanwhile: false then (the record is gone).
bool Send(DialogRecord* record, DialogPlugInAreas::Area& area, AreaEventRecord& event,
    const PlugInAreaParams* params = nullptr)
{
    // An area without a routine counts as having survived the event, and the event keeps the
    // values it was sent with.
    if (area.routine == nullptr)
        return true;
    TakeBounds(record, area);
    // Taken before the call: a new dialog could occupy the same address afterwards, and only the
    // serial tells the two apart. The record is asked whether it is alive first, since the serial
    // of a dead one may not be read.
    const uint32_t serial = record->serial;
    area.routine(&area.record, area.name, params, &event);
    return IsDialogRecordAlive(record) && record->serial == serial;
}

AreaEventRecord Event(int16_t what, int32_t message = 0, int32_t when = 0, Point where = {}, uint16_t modifiers = 0)
{
    AreaEventRecord event;
    event.what = what;
    event.message = message;
    event.when = when;
    event.whereV = where.v;
    event.whereH = where.h;
    event.modifiers = int16_t(modifiers);
    return event;
}

DialogPlugInAreas::Area* AreaAt(DialogRecord* record, int16_t h, int16_t v)
{
    if (record->plugInAreas == nullptr || !HasForm(record))
        return nullptr;
    // The first match in list order wins where areas overlap. Right and bottom edges lie outside:
    // an area from left 10 to right 50 takes h from 10 to 49.
    for (auto& area : record->plugInAreas->areas) {
        TakeBounds(record, *area);
        const Rect& r = area->record.bounds;
        if (h >= r.left && h < r.right && v >= r.top && v < r.bottom)
            return area.get();
    }
    return nullptr;
}

// The area takes the keys (null: none does); the one that had them is
// told it lost them.
bool GiveKeys(DialogRecord* record, DialogPlugInAreas::Area* area)
{
    // The caller must have checked that plugInAreas exists. The result says whether the dialog is
    // still alive, not whether the keys changed hands.
    DialogPlugInAreas& areas = *record->plugInAreas;
    if (areas.keys == area)
        return true;
    if (areas.keys != nullptr) {
        // The message starts at 0, so an area that writes no answer gives the keys up.
        AreaEventRecord leave = Event(kAreaDeselect);
        if (!Send(record, *areas.keys, leave))
            return false;
        if (int32_t(leave.message) == kAnswerKeepsFocus)
            return true;   // the area keeps the keys
    }
    // Set before the select event, so that whatever its routine sets off already finds the new
    // holder.
    areas.keys = area;
    if (area != nullptr) {
        AreaEventRecord select = Event(kAreaSelect);
        return Send(record, *area, select);
    }
    return true;
}

} // namespace

bool BindDialogPlugInArea(DialogRecord* record, const std::string& areaVariable, DialogAreaRoutine routine,
    int32_t areaData, bool secondaryPresses)
{
    if (record == nullptr || routine == nullptr || areaVariable.empty() || areaVariable.size() > kAreaVariableMax)
        return false;
    DialogPlugInAreas& areas = AreasOf(record);
    // Binding a name again replaces its routine in place, so the number already given out stays
    // valid.
    auto binding = std::find_if(areas.bindings.begin(), areas.bindings.end(),
        [&](const DialogPlugInAreas::Binding& b) { return b.variable == areaVariable; });
    if (binding == areas.bindings.end()) {
        areas.bindings.push_back(DialogPlugInAreas::Binding{areaVariable, routine});
        binding = areas.bindings.end() - 1;
    }
    binding->routine = routine;
    binding->secondaryPresses = secondaryPresses;
    // The place counted from 1: the first binding stores 1, and a variable that was never set
    // reads as 0, which matches no binding.
    SetDialogNumber(record, areaVariable + "#", int32_t(binding - areas.bindings.begin()) + 1);
    // The routine is bound by now even though the result is false; the result speaks of the area
    // data alone.
    if (areaData == 0)
        return false;
    VFormObject* area = FindDialogPlugInArea(record, areaVariable);
    if (area == nullptr)
        return false;
    // Kept under the object's description, where InitDialogPlugInAreas looks it up. Areas already
    // initialised hold their own copy and do not see a later change.
    areas.areaData[area->Description()] = areaData;
    return true;
}

int32_t GetDialogAreaData(DialogRecord* record, const std::string& variable)
{
    // A null record ends here as well, since the search finds nothing without a form.
    VFormObject* area = FindDialogPlugInArea(record, variable);
    if (area == nullptr || record->plugInAreas == nullptr)
        return 0;
    const auto found = record->plugInAreas->areaData.find(area->Description());
    return found != record->plugInAreas->areaData.end() ? found->second : 0;
}

VFormObject* FindDialogPlugInArea(DialogRecord* record, const std::string& variable)
{
    if (!HasForm(record))
        return nullptr;
    FormObject* found = nullptr;
    // Starts below page 0, and the comparison is strict: with matches on pages 0, 1 and 1, the
    // first one of page 1 is kept.
    int32_t foundPage = -1;
    for (VFormObjectIterator it(record->context->FormRecord()); it.Current() != nullptr; it.Next()) {
        // The last page first; the first of a page in its list's order.
        if (IsPlugInAreaObject(it.Current()) && it.Page() > foundPage && VariableOf(it.Current()) == variable) {
            found = it.Current();
            foundPage = it.Page();
        }
    }
    return found != nullptr ? record->context->ObjectOf(found) : nullptr;
}

void InitDialogPlugInAreas(DialogRecord* record)
{
    if (record->plugInAreas == nullptr || !HasForm(record))
        return;
    DialogPlugInAreas& areas = *record->plugInAreas;
    areas.areas.clear();
    // Cleared along with the list, because it points to one of the areas just dropped.
    areas.keys = nullptr;
    for (VFormObjectIterator it(record->context->FormRecord()); it.Current() != nullptr; it.Next()) {
        const FormObject* object = it.Current();
        const std::string variable = IsPlugInAreaObject(object) ? VariableOf(object) : std::string();
        if (variable.empty() || variable.size() > kAreaVariableMax)
            continue;
        // The variable can hold any number by now, so both the range and the bound name are
        // checked before it is used as an index: 2 means bindings[1].
        const int32_t number = GetDialogNumber(record, variable + "#");
        if (number < 1 || number > int32_t(areas.bindings.size()) || areas.bindings[size_t(number - 1)].variable != variable)
            continue;   // not bound by the dialog
        auto area = std::make_unique<DialogPlugInAreas::Area>();
        area->object = object;
        area->routine = areas.bindings[size_t(number - 1)].routine;
        area->secondaryPresses = areas.bindings[size_t(number - 1)].secondaryPresses;
        // A length byte and then the text; at most 30 characters pass the test above, so the 32
        // bytes suffice.
        area->name[0] = uint8_t(variable.size());
        std::memcpy(area->name + 1, variable.data(), variable.size());
        const auto data = areas.areaData.find(object);
        area->record.areaData = data != areas.areaData.end() ? data->second : 0;
        areas.areas.push_back(std::move(area));
    }
    const uint32_t serial = record->serial;
    // A second pass, so the list is complete before the first routine runs. The size is read anew
    // each turn because a routine may change the list.
    for (size_t i = 0; i < areas.areas.size(); ++i) {
        DialogPlugInAreas::Area& area = *areas.areas[i];
        // Needed ahead of Send, which takes the bounds too late for the parameters copied from
        // them here.
        TakeBounds(record, area);
        PlugInAreaParams params;
        params.window = record->window;
        params.bounds = area.record.bounds;
        AreaEventRecord init = Event(kAreaInit);
        if (!Send(record, area, init, &params) || record->serial != serial || !HasForm(record))
            return;
    }
    // Without an entry or a list to type into, the first area takes the
    // keys.
    if (record->entry == nullptr && record->list == nullptr && !areas.areas.empty())
        (void)GiveKeys(record, areas.areas.front().get());   // a closed dialog has nothing left to do
}

void DrawDialogPlugInAreas(DialogRecord* record)
{
    if (record->plugInAreas == nullptr || !HasForm(record))
        return;
    for (size_t i = 0; i < record->plugInAreas->areas.size(); ++i) {
        AreaEventRecord draw = Event(kAreaDraw);
        // The loop's condition reads the record again, so a closed dialog ends the drawing at
        // once.
        if (!Send(record, *record->plugInAreas->areas[i], draw))
            return;
    }
}

bool ClickDialogPlugInArea(DialogRecord* record, int16_t h, int16_t v, const TbEventRecord& event)
{
    DialogPlugInAreas::Area* area = AreaAt(record, h, v);
    const bool secondary = event.what == kTbRightMouseDownEvent;
    // A secondary press that no area wants leaves the keys where they are; a main press outside
    // the areas takes them away.
    if (secondary && (area == nullptr || !area->secondaryPresses))
        return false;
    if (area == nullptr) {
        if (record->plugInAreas != nullptr && record->plugInAreas->keys != nullptr)
            (void)GiveKeys(record, nullptr);   // the press goes on to the form whatever the area says
        return false;
    }
    // False means the dialog closed, and the press is used up with it. When the former area
    // refuses to let go, the result is true and the pressed area still hears of the press.
    if (!GiveKeys(record, area))
        return true;
    // The press's message is the button: 1 the main one, 2 the secondary.
    const int32_t button = secondary ? kAreaSecondaryButton : kAreaMainButton;
    AreaEventRecord press = Event(kAreaMouseDown, button, int32_t(event.when), Point{v, h}, event.modifiers);
    (void)Send(record, *area, press);   // a closed dialog took the press all the same
    return true;
}

bool KeyDialogPlugInArea(DialogRecord* record, const TbEventRecord& event)
{
    if (record->plugInAreas == nullptr || record->plugInAreas->keys == nullptr || !HasForm(record))
        return false;
    DialogPlugInAreas::Area* area = record->plugInAreas->keys;
    // A repeated key has its own event code, 5 instead of 3.
    AreaEventRecord key = Event(event.what == kTbAutoKeyEvent ? kAreaAutoKey : kAreaKeyDown, int32_t(event.message),
        int32_t(event.when), Point{}, event.modifiers);
    if (!Send(record, *area, key))
        return true;
    // Any answer other than 112, 110 and 111 counts as the key having been handled.
    const int32_t answer = key.message;
    if (answer == kAnswerNotHandled)
        return false;
    if (answer == kAnswerLeaveForward || answer == kAnswerLeaveBackward) {
        // The typing goes on to the next area, else to the dialog's
        // entries; an area that is all the dialog types into keeps it.
        auto& list = record->plugInAreas->areas;
        const auto at = std::find_if(list.begin(), list.end(), [area](const auto& a) { return a.get() == area; });
        const ptrdiff_t step = answer == kAnswerLeaveForward ? 1 : -1;
        const ptrdiff_t count = ptrdiff_t(list.size());
        // Wraps round at both ends: of three areas, leaving the first backward gives (0 - 1 + 3) %
        // 3 = 2, and leaving the last forward gives (2 + 1 + 3) % 3 = 0.
        const ptrdiff_t next = at != list.end() ? ((at - list.begin()) + step + count) % count : 0;
        DialogPlugInAreas::Area* nextArea = list[size_t(next)].get();
        if (nextArea != area)
            (void)GiveKeys(record, nextArea);   // a closed dialog takes no more keys
        else if (record->entry != nullptr || record->list != nullptr)
            (void)GiveKeys(record, nullptr);   // a closed dialog takes no more keys
        // False for a sole area, so the dialog handles the key itself. The pointers are compared,
        // not followed, which holds even after the dialog closed.
        return nextArea != area;
    }
    return true;
}

bool WheelDialogPlugInArea(DialogRecord* record, int16_t h, int16_t v, const TbEventRecord& event)
{
    DialogPlugInAreas::Area* area = AreaAt(record, h, v);
    if (area == nullptr)
        return false;
    // The low 16 bits go on without their sign being extended: 0xFFFF arrives as 65535. The wheel
    // does not move the keys.
    AreaEventRecord wheel = Event(kAreaWheel, int32_t(event.message & 0xFFFF), int32_t(event.when), Point{v, h},
        event.modifiers);
    (void)Send(record, *area, wheel);   // a closed dialog took the turn all the same
    return true;
}

void IdleDialogPlugInAreas(DialogRecord* record)
{
    if (record->plugInAreas == nullptr || !HasForm(record))
        return;
    for (size_t i = 0; i < record->plugInAreas->areas.size(); ++i) {
        // No toolbox event comes with an idle turn, so the time is the current tick count.
        AreaEventRecord idle = Event(kAreaIdle, 0, int32_t(TbTickCount()));
        if (!Send(record, *record->plugInAreas->areas[i], idle))
            return;
    }
}

void CloseDialogPlugInAreas(DialogRecord* record)
{
    if (record->plugInAreas == nullptr)
        return;
    DialogPlugInAreas& areas = *record->plugInAreas;
    // Dropped without a deselect event; the end event is the last thing an area hears.
    areas.keys = nullptr;
    // Taken out first: an area's end may not reach the list again.
    std::vector<std::unique_ptr<DialogPlugInAreas::Area>> going;
    going.swap(areas.areas);
    for (auto& area : going) {
        AreaEventRecord end = Event(kAreaEnd, kFormGoes);
        // Called directly because Send takes the bounds from the form's context, and no form is
        // asked for here. The area keeps the bounds last taken. All the areas are freed together
        // after the loop.
        if (area->routine != nullptr) {
            area->record.window = record->window;
            area->routine(&area->record, area->name, nullptr, &end);
        }
    }
}

namespace {

DialogPlugInAreas::Area* AreaOfObject(DialogRecord* record, const FormObject* object)
{
    if (record == nullptr || record->plugInAreas == nullptr || object == nullptr || !HasForm(record))
        return nullptr;
    // Matched by the description's address. Areas exist from initialisation to closing, so outside
    // that span no object is found.
    for (auto& area : record->plugInAreas->areas)
        if (area->object == object && area->routine != nullptr)
            return area.get();
    return nullptr;
}

} // namespace

bool DialogRunsArea(DialogRecord* record, const FormObject* object)
{
    return AreaOfObject(record, object) != nullptr;
}

VFrame* DialogAreaHostedFrame(DialogRecord* record, const FormObject* object)
{
    DialogPlugInAreas::Area* area = AreaOfObject(record, object);
    // The frame is asked of the plug-in held in the area record; while that is null there is no
    // frame.
    return area != nullptr && area->record.plugIn != nullptr ? area->record.plugIn->HostedFrame() : nullptr;
}

int16_t SendDialogAreaDragEvent(DialogRecord* record, const FormObject* object, int16_t what,
    DragDescription& description)
{
    DialogPlugInAreas::Area* area = AreaOfObject(record, object);
    if (area == nullptr)
        return 0;
    // The message only says that a description goes with the event: an
    // address does not fit it.
    AreaEventRecord event = Event(what, 1, description.code, description.where);
    // Saved and put back, so a drag event sent from within another leaves the outer description in
    // place. It is put back even when the dialog closed, since the description belongs to the
    // caller.
    DragDescription* saved = gAreaDragDescription;
    gAreaDragDescription = &description;
    const bool alive = Send(record, *area, event);
    gAreaDragDescription = saved;
    // The modifiers start at 0, so an area that writes no answer gives 0. The event is local and
    // can be read after the dialog has gone.
    return alive ? event.modifiers : 0;
}

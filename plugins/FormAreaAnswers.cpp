// The form areas' sending, initialisation and properties block through the
// plug-in layer, and the current form's areas found for the host entry
// point's area operations.
#include "plugins/FormAreaAnswers.h"

#include "db/TableState.h"
#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormPluginArea.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/VFormContext.h"
#include "framework/controls/VDragDropProperties.h"
#include "framework/util/ValueCell.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"
#include "platform/toolbox/TbWindows.h"
#include "plugins/ExternalWindows.h"
#include "plugins/FormAreas.h"
#include "plugins/PluginNotifiers.h"
#include "structure/FormObjects.h"

#include <cstring>

namespace {

// The routine's name (the object's title) found among the loaded plug-ins'
// commands; the area's rectangle, name, private data and pairing bytes.
PluginAreaTarget TargetOf(const VFormObject_Plugin& area)
{
    // The target is built afresh for each call, so a change to the object's title, place or name
    // shows at the next send. The area rectangle depends on gAreaEvent.what, which has to be set
    // before this runs when a print event is sent.
    PluginAreaTarget target;
    unsigned char routine[32];
    area.RoutineName(routine);
    // A name that no loaded plug-in lists gives 0. The send then calls nothing and leaves 4444 in
    // the message.
    target.routine = FindAreaRoutine(routine);
    // Event 29 prints into the rectangle its sender kept for it.
    target.rect = gAreaEvent.what == kFormAreaPrint ? area.printRect : area.AreaRect();
    area.AreaName(target.name);
    target.privateData = area.privateData;
    target.activePair = area.activePair;
    target.selectedPair = area.selectedPair;
    return target;
}

// Copies back just the three values a send may change. Without this the plug-in's reference and
// the 21/22 and 40/41 pairing would be lost with the local target.
void TakeBack(VFormObject_Plugin& area, const PluginAreaTarget& target)
{
    area.privateData = target.privateData;
    area.activePair = target.activePair;
    area.selectedPair = target.selectedPair;
}

// The variable named like the area holds its private data as a Longint.
void PublishPrivateData(const VFormObject_Plugin& area)
{
    unsigned char name[32];
    area.AreaName(name);
    // The first byte is the length, so an area without a name has no variable to fill.
    if (name[0] == 0)
        return;
    ValueCell cell;
    // The variable is written only when its type or value differs. One holding the same number in
    // another type is still rewritten, because the type is tested too.
    if (GetVariableByName(nullptr, kProcessVariableKind, name, &cell) && CellType(&cell) == kCellLongint
        && CellLong(&cell, kCellValueOffset) == area.privateData)
        return;
    ValueCell value{};
    SetCellType(&value, kCellLongint);
    SetCellLong(&value, kCellValueOffset, area.privateData);
    // A variable the process cannot hold under that name keeps what it had.
    (void)SetVariableByName(nullptr, kProcessVariableKind, name, &value);
}

// A form's plug-in area tells its plug-in what its watches saw, under the
// reference the area keeps.
void NotifyPluginObject(VPlugInNotifierList* list, const VFormObject_Plugin& area)
{
    NotifyPluginArea(list, area.privateData);
}

// The saved data is passed as a pointer into the area, not copied, so the facts may be used only
// while the area lives and its saved data is left alone.
AreaDescriptionFacts FactsOf(const VFormObject_Plugin& area)
{
    const FormObject& o = *area.Description();
    AreaDescriptionFacts facts;
    facts.font = o.font;
    facts.alignment = uint8_t(area.GetAlignment());
    facts.size = o.fontSize;
    facts.style = o.style;
    facts.foreColor = o.foreColor;
    facts.backColor = o.backColor;
    facts.savedData = &area.savedData;
    facts.draggable = (o.dragOptions & kDragOptionSource) != 0;
    if (WindowPtr window = area.Context()->FindFrame())
        facts.windowNumber = TbGetWindowNumber(window);
    return facts;
}

// Each sending method works in the same order: build the target, call, take the values back, then
// publish the private data. Publishing reads the area, so it has to come after TakeBack.
class ProgramPluginAreas final : public PluginAreaDelegate {
public:
    void SendAreaEvent(VFormObject_Plugin& area, int16_t mode) override
    {
        PluginAreaTarget target = TargetOf(area);
        SendPlugInAreaEvent(&target, mode);
        TakeBack(area, target);
        // Without a routine nothing was called, so the variable of the area's name is left
        // untouched.
        if (target.routine != 0)
            PublishPrivateData(area);
    }
    void InitPluginAreaObject(VFormObject_Plugin& area, int32_t message, int16_t modifiers, int32_t when,
        int16_t whereH) override
    {
        // The call below needs its leading :: because this method's own name hides the free
        // function that does the sending. The 0 passed there ends up in whereV of the event
        // record.
        PluginAreaTarget target = TargetOf(area);
        StPluginAreaCall call;
        ::InitPluginAreaObject(&target, FactsOf(area), 0, message, modifiers, when, whereH);
        TakeBack(area, target);
        if (target.routine != 0)
            PublishPrivateData(area);
        // The record shown now causes no record-change event.
        const int16_t table = area.Context()->TableNumber();
        // The counter is taken over only when the event's when names the form's own table; the
        // test for at least 1 keeps 0 from matching 0. The counter is cut to 16 bits, so 65537 is
        // kept as 1, and whatever compares with it must cut the same way.
        if (when >= 1 && when == table)
            if (const TableState* state = GetTableState(table))
                area.recordCounter = int16_t(state->recordChanges);
    }
    void InitRowArea(VFormObject_Plugin& area, int32_t when) override
    {
        PluginAreaTarget target = TargetOf(area);
        StPluginAreaCall call;
        ::InitPluginRowArea(&target, FactsOf(area), when);
        TakeBack(area, target);
        if (target.routine != 0)
            PublishPrivateData(area);
    }
    void FillAreaProperties(const VFormObject_Plugin& area, uint8_t block[kAreaPropertiesSize]) override
    {
        ::FillAreaProperties(FactsOf(area), block);
    }
    void NotifyWatches(VFormObject_Plugin& area) override
    {
        // The area holds its watches as an untyped pointer. The cast is right because SetWatches
        // below stores a VPlugInNotifierList there.
        NotifyPluginObject(static_cast<VPlugInNotifierList*>(area.watches.get()), area);
    }
};
ProgramPluginAreas sAreas;

// The form whose areas the host's operations name: the running entry's.
VFormObject_Plugin* FindFormArea(int32_t reference)
{
    // Without a running entry no form area can be found, and callers go on to the external windows
    // or fail. If two areas hold the same private data, the first in the form's object order is
    // taken.
    saisierec* entry = CurrentInputContext();
    if (entry == nullptr)
        return nullptr;
    for (VFormObjectIterator it(entry->FormRecord()); it.Current() != nullptr; it.Next())
        if (VFormObject_Plugin* area = PluginAreaOf(entry->ObjectOf(it.Current()));
            area != nullptr && area->Initialised() && area->privateData == reference)
            return area;
    return nullptr;
}

// The host calls reach areas by their private data through this class. A false answer from the
// property and focus methods becomes error -1 in the host's reply.
class ProgramFormAreaAccess final : public FormAreaAccess {
public:    bool StartAreaDrag(Point press, int32_t dragWord, std::vector<uint8_t>* received) override
    {
        // Cleared first, so a drag that fails or delivers nothing leaves it empty. True means that
        // the drag ran, not that something was dropped.
        received->clear();
        VFormObject_Plugin* area = CurrentPluginArea();
        if (area == nullptr || !area->Initialised())
            return StartWindowDrag(press, dragWord, received);
        // The press is the area's own event's: from the area's top left.
        const Rect r = area->AreaRect();
        // With the area's top left at v 100, h 40, a press at v 5, h 7 becomes v 105, h 47.
        const Point local{int16_t(press.v + r.top), int16_t(press.h + r.left)};
        DragRecord record{};
        if (!StartObjectDrag(*area, local, uint32_t(dragWord), &record))
            return false;
        if (record[kDragDelivered] != 0)
            received->assign(record.begin(), record.end());
        return true;
    }

    // A drag out of the external window whose area is being called: the
    // press is in the window's coordinates.
    static bool StartWindowDrag(Point press, int32_t dragWord, std::vector<uint8_t>* received)
    {
        // The index is 0 unless an event to an external window is running. The test for 0 comes
        // first, so no entry is asked for with that number.
        const int16_t index = ExternalWindowBeingCalled();
        DragRecord record{};
        if (index == 0
            || !StartExternalWindowDrag(ExternalWindowAt(index), ExternalWindowPrivateData(index), press,
                uint32_t(dragWord), &record))
            return false;
        if (record[kDragDelivered] != 0)
            received->assign(record.begin(), record.end());
        return true;
    }

    // An area of the running form, else the area of an external window.
    bool GetDragProperties(int32_t reference, std::vector<uint8_t>* out) override
    {
        // The form's areas are tried before the external windows. True with an empty vector means
        // that the area exists but has no properties, which the host call answers with a null
        // handle and no error.
        if (VFormObject_Plugin* area = FindFormArea(reference); area != nullptr) {
            *out = area->dragProperties;
            return true;
        }
        const std::vector<uint8_t>* own = ExternalWindowDragProperties(FindExternalWindowOfArea(reference));
        // A reference of 0 names no external window, whatever the search returned. An unknown
        // reference gives entry 0, whose properties are null.
        if (reference == 0 || own == nullptr)
            return false;
        *out = *own;
        return true;
    }
    bool SetDragProperties(int32_t reference, const std::vector<uint8_t>& bytes) override
    {
        // The bytes replace the old block whole, and an empty vector removes the properties. The
        // host call has checked a block that is not empty before it gets here.
        if (VFormObject_Plugin* area = FindFormArea(reference); area != nullptr) {
            area->dragProperties = bytes;
            return true;
        }
        return reference != 0 && SetExternalWindowDragProperties(FindExternalWindowOfArea(reference), bytes);
    }
    bool SetOwnFocus(int32_t reference, bool on) override
    {
        // Only areas of the running form have this flag; a reference to an external window's area
        // gives false.
        VFormObject_Plugin* area = FindFormArea(reference);
        if (area == nullptr)
            return false;
        area->keyboardFocus = on;
        return true;
    }
    bool FindWatches(int32_t reference, VPlugInNotifierList** list) override
    {
        VFormObject_Plugin* area = FindFormArea(reference);
        *list = area != nullptr ? static_cast<VPlugInNotifierList*>(area->watches.get()) : nullptr;
        // The answer, not the pointer, tells whether the area was found: an area without watches
        // gives true and a null list.
        return area != nullptr;
    }
    void SetWatches(int32_t reference, VPlugInNotifierList* list) override
    {
        VFormObject_Plugin* area = FindFormArea(reference);
        if (area == nullptr) {
            // This method owns the list from the moment of the call, so it must delete it when
            // there is no area to keep it.
            delete list;
            return;
        }
        // The deleter casts back to the real type, since deleting through an untyped pointer would
        // not run the list's destructor.
        area->watches = PluginAreaWatches(list, [](void* owned) { delete static_cast<VPlugInNotifierList*>(owned); });
    }
    bool ObjectDragPropertiesAt(Point point, std::vector<uint8_t>* out) override
    {
        saisierec* entry = CurrentInputContext();
        VFormObject* object = entry != nullptr ? entry->FindObjectAt(point, /*activeOnly=*/false) : nullptr;
        // Plug-in areas are refused here; their properties are read by reference through
        // GetDragProperties.
        if (object == nullptr || PluginAreaOf(object) != nullptr)
            return false;
        // An object's properties: a block without flavours whose drag-kind
        // flags are its drag options.
        out->clear();
        const int32_t options = object->Description()->dragOptions;
        // An object without drag options still gives true, with an empty block.
        if (options != 0) {
            out->assign(size_t(kDragPropertiesHeaderSize), 0);
            const int16_t version = kDragPropertiesVersion;
            std::memcpy(out->data(), &version, sizeof version);
            // The options lie at byte 18, which is no multiple of 4, so they are copied as bytes
            // and not stored through an int32_t pointer.
            std::memcpy(out->data() + 18, &options, sizeof options);
        }
        return true;
    }
};
ProgramFormAreaAccess sAccess;

// External windows as drop targets of form drags.
class ProgramExternalWindowDrops final : public ExternalWindowDropHost {
public:
    bool AreaOfWindow(TbWindowRecord* window, int32_t* areaData, std::vector<uint8_t>* properties) override
    {
        const int16_t index = FindExternalWindowIndex(window);
        if (index == 0)
            return false;
        *areaData = ExternalWindowPrivateData(index);
        // A window without properties is still a known window: the caller gets true and an empty
        // vector, never the contents left from an earlier call.
        const std::vector<uint8_t>* own = ExternalWindowDragProperties(index);
        *properties = own != nullptr ? *own : std::vector<uint8_t>{};
        return true;
    }
    int16_t ProcessOfArea(int32_t areaData) override
    {
        return areaData != 0 ? ExternalWindowProcess(FindExternalWindowOfArea(areaData)) : 0;
    }
    int16_t SendDragEvent(int32_t areaData, int16_t what, Point global, int32_t when) override
    {
        // The target is known by its private data, so its entry is looked up again for each event.
        // An answer of 0 means that nothing was sent, as in SendExternalWindowDragEvent.
        const int16_t index = areaData != 0 ? FindExternalWindowOfArea(areaData) : 0;
        return index != 0 ? SendExternalWindowDragEvent(index, what, global, when) : 0;
    }
};
ProgramExternalWindowDrops sExternalDrops;

} // namespace

PluginAreaDelegate& PluginFormAreas()
{
    // The object is static and has no fields of its own, so the reference stays good for the whole
    // run.
    return sAreas;
}

FormAreaAccess& FormAreaAccessOfForms()
{
    // Returning the object does not install it. The host calls find it only after it has been
    // given to SetFormAreaAccess, which keeps the pointer and does not own it.
    return sAccess;
}

ExternalWindowDropHost& ExternalWindowDrops()
{
    return sExternalDrops;
}

/*
 * Keeps the toolbox and native controls of a form in step with its current page, fills objects'
 * variables from their choices, and answers event, area-call and scroll requests. What it needs
 * from the layers above goes through one process-wide delegate pointer, which starts at the null
 * delegate. A choice fill reads the object's value, decides whether it may be replaced, takes
 * embedded items or a stored list, and writes the result back through the delegate. Hierarchical
 * lists are made live first and then stored in the object's value as a reference number, from
 * which GetObjectHList finds them again.
 */
#include "db/FormObjectServices.h"

#include "platform/toolbox/HookRegistry.h"

#include "structure/StructureArrays.h"
#include "structure/StructureLists.h"

#include "framework/util/PortSaver.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbControls.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTypes.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

NullFormObjectServicesDelegate sNullDelegate;
// Both setters store the address of an existing object, so the calls through this pointer need no
// null test.
FormObjectServicesDelegate* sDelegate = &sNullDelegate;
AreaCallState sAreaCallState;

using Slot = FormObjectServicesDelegate::Slot;
constexpr Slot kSlots[] = {Slot::kGetValue, Slot::kWriteVarRef, Slot::kInSecondDialogStateOnly, Slot::kRunsCompiledCode,
    Slot::kLoadChoiceList, Slot::kIsHListRef, Slot::kRegisterHList, Slot::kHListOfReference, Slot::kGetValueAsLong,
    Slot::kSetValueAsLong, Slot::kHListDetachFormObject, Slot::kHListAttachFormObject, Slot::kObjectEventSet,
    Slot::kSendPlugInAreaEvent, Slot::kAreaCallState, Slot::kRedrawContext, Slot::kScrollToObject,
    Slot::kPrintNativeControlToPort};
// Runs parallel to kSlots: the name at a position belongs to the slot at the same position, so a
// new slot must go into both lists at the same place.
constexpr const char* kSlotNames[] = {"FormObjectServicesDelegate.getValue", "FormObjectServicesDelegate.writeVarRef",
    "FormObjectServicesDelegate.inSecondDialogStateOnly", "FormObjectServicesDelegate.runsCompiledCode",
    "FormObjectServicesDelegate.loadChoiceList", "FormObjectServicesDelegate.isHListRef",
    "FormObjectServicesDelegate.registerHList", "FormObjectServicesDelegate.hListOfReference",
    "FormObjectServicesDelegate.getValueAsLong", "FormObjectServicesDelegate.setValueAsLong",
    "FormObjectServicesDelegate.hListDetachFormObject", "FormObjectServicesDelegate.hListAttachFormObject",
    "FormObjectServicesDelegate.objectEventSet", "FormObjectServicesDelegate.sendPlugInAreaEvent",
    "FormObjectServicesDelegate.areaCallState", "FormObjectServicesDelegate.redrawContext",
    "FormObjectServicesDelegate.scrollToObject", "FormObjectServicesDelegate.printNativeControlToPort"};
// The lambda reads sDelegate when it is called, not when the slots are listed, so its answer
// follows whichever delegate is installed at that moment.
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const Slot*>(slot)); });

// The element grow step of the control array.
constexpr int16_t kControlArrayStep = 4;
// Offsets of the embedded item list.
constexpr int32_t kItemCountOffset = 4;
constexpr int32_t kFirstItemOffset = 6;

bool InSecondDialogStateOnly()
{
    return sDelegate->InSecondDialogStateOnly();
}

bool RunsCompiledCode()
{
    return sDelegate->RunsCompiledCode();
}

// VFormObject::GetValue: an undefined value when the runtime gives none.
ObjectValue GetValue(ActiveObjectRecord* object)
{
    // The value is reset on failure because the delegate may have written part of it before
    // answering false.
    ObjectValue value;
    if (!sDelegate->GetValue(object, &value))
        value = ObjectValue{};
    return value;
}

// Returns a reference, so what a caller changes stays in the shared state. Without a state from
// the delegate, callers share sAreaCallState.
AreaCallState& CurrentAreaCallState()
{
    AreaCallState* state = sDelegate->CurrentAreaCallState();
    return state != nullptr ? *state : sAreaCallState;
}

// The embedded item texts, read within the handle's bytes; false without a
// list.
bool ReadEmbeddedItems(Handle items, std::vector<std::string>* texts)
{
    // A count of zero still answers true with no texts: the object then has an embedded list that
    // is empty, and FillArrayFromChoiceList does not go on to the stored list.
    if (items == nullptr || *items == nullptr)
        return false;
    const int32_t size = TbGetHandleSize(items);
    if (size < kFirstItemOffset)
        return false;
    // The raw pointer below points into the handle's block, and adding strings allocates memory,
    // so the block is held in place while it is read.
    HandleLockGuard lock(items);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*items);
    int16_t count = 0;
    std::memcpy(&count, bytes + kItemCountOffset, sizeof count);
    int32_t position = kFirstItemOffset;
    for (int16_t i = 0; i < count && position < size; ++i) {
        const int32_t length = bytes[position];
        // A string that would run past the block ends the reading, and the texts read so far are
        // kept. With 13 bytes and count 2, a 2-character string at 6 moves the position to 9, and
        // a 3-character one there ends at exactly 13 and is accepted; a length byte of 4 would
        // stop the loop.
        if (position + 1 + length > size)
            break;
        texts->emplace_back(reinterpret_cast<const char*>(bytes + position + 1), size_t(length));
        position += 1 + length;
    }
    return true;
}

// Answers 0 for a missing or too short handle, the same as a stored id of 0. An id of -1 comes
// back unchanged, so callers test for both.
int16_t ChoiceListId(const ActiveObjectRecord* object)
{
    if (object->choiceList == nullptr || *object->choiceList == nullptr || TbGetHandleSize(object->choiceList) < 2)
        return 0;
    int16_t id = 0;
    std::memcpy(&id, *object->choiceList, sizeof id);
    return id;
}

// Object types by what their choices fill: an array variable, a
// hierarchical list, or both (the combined type).
constexpr uint8_t kArrayObjectTypes[] = { 5, 6, 21, 25, 26 };
constexpr uint8_t kArrayAndListObjectType = 16;
constexpr uint8_t kListObjectTypes[] = { 23, 24 };
// Types whose refill makes the first element current when none was.
constexpr uint8_t kFirstElementObjectTypes[] = { 21, 26 };

template <size_t N>
bool IsOneOf(uint8_t type, const uint8_t (&types)[N])
{
    for (uint8_t t : types) {
        if (t == type)
            return true;
    }
    return false;
}

bool IsFilledFromEmbeddedList(uint8_t type)
{
    return IsOneOf(type, kArrayObjectTypes) || type == kArrayAndListObjectType;
}

// Leaves out the combined type 16: its array is filled from embedded items only, while its stored
// list goes to the hierarchical list in AttachChoiceListToObject.
bool IsFilledFromStoredList(uint8_t type)
{
    return IsOneOf(type, kArrayObjectTypes);
}

bool IsHListRef(const HListRecord* list)
{
    if (list == nullptr)
        return false;
    return sDelegate->IsHListRef(list);
}

} // namespace

void SetFormObjectServicesDelegate(FormObjectServicesDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetFormObjectServicesDelegate()
{
    sDelegate = &sNullDelegate;
}

// --- external controls ---

AExternalControlArray::AExternalControlArray(TbPortRecord* port)
    : VArray(int16_t(sizeof(ExternalControlEntry)), kControlArrayStep, kArraySorted)
    , fPort(port)
{
}

// Orders by the control's address alone. Page and hidden flag take no part, which lets SetHiddenAt
// rewrite an element in place without disturbing the sort. The addresses are compared rather than
// subtracted, since a difference of pointers may not fit the 32-bit result.
int32_t AExternalControlArray::CompareElements(const void* a, const void* b) const
{
    ExternalControlEntry left;
    ExternalControlEntry right;
    std::memcpy(&left, a, sizeof left);
    std::memcpy(&right, b, sizeof right);
    const auto x = reinterpret_cast<uintptr_t>(left.control);
    const auto y = reinterpret_cast<uintptr_t>(right.control);
    return x < y ? -1 : (x > y ? 1 : 0);
}

ExternalControlEntry AExternalControlArray::EntryAt(int32_t index) const
{
    // Zeroed first, so an index for which GetAt fills nothing yields a null control, which the
    // page loops skip.
    ExternalControlEntry entry = {};
    GetAt(index, &entry);
    return entry;
}

void AExternalControlArray::SetHiddenAt(int32_t index, bool hidden)
{
    if (index < 0 || index >= GetCount())
        return;
    ExternalControlEntry entry = EntryAt(index);
    entry.hidden = hidden ? 1 : 0;
    std::memcpy(ElementAddress(index), &entry, sizeof entry);
}

// A null control only makes sure the array exists. The array takes the form's port when it is
// made; a later change of form->port does not reach it.
AExternalControlArray* RegisterExternalControl(FormContext* form, TbControlRecord* control, int16_t page)
{
    if (form == nullptr)
        return nullptr;
    if (form->externalControls == nullptr) {
        form->externalControls = new (std::nothrow) AExternalControlArray(form->port);
        if (form->externalControls == nullptr)
            return nullptr;
    }
    if (control != nullptr) {
        const ExternalControlEntry entry = { control, page, 0 };
        // A control the list cannot hold is simply not tracked: it still draws, only
        // the page switch does not hide it.
        (void)form->externalControls->Add(&entry);
    }
    return form->externalControls;
}

void DrawExternalControls(FormContext* form, int16_t page)
{
    if (form == nullptr || form->externalControls == nullptr)
        return;
    AExternalControlArray* controls = form->externalControls;
    PortSaver port(controls->Port());
    for (int32_t i = controls->GetCount() - 1; i >= 0; --i) {
        const ExternalControlEntry entry = controls->EntryAt(i);
        // The hidden flag covers only controls hidden by ShowExternalControlsOfPage; one its owner
        // made invisible still reaches the drawing call.
        if (entry.hidden != 0 || entry.page != page || entry.control == nullptr)
            continue;
        if (std::memcmp(entry.control->title, kNativeControlMarker, sizeof kNativeControlMarker) == 0) {
            sDelegate->PrintNativeControlToPort(entry.control, controls->Port());
        } else {
            TbDrawControl(entry.control);
        }
    }
}

// The hidden flag remembers that the hiding was done here. A visible control of page 2 gets flag 1
// and is hidden when page 1 is shown, is passed over when page 3 is shown because it is no longer
// visible, and is shown again with flag 0 on page 2. A control already invisible when its page is
// left keeps flag 0, so returning to the page does not reveal it.
void ShowExternalControlsOfPage(FormContext* form, int16_t page)
{
    if (form == nullptr || form->externalControls == nullptr)
        return;
    AExternalControlArray* controls = form->externalControls;
    for (int32_t i = controls->GetCount() - 1; i >= 0; --i) {
        const ExternalControlEntry entry = controls->EntryAt(i);
        if (entry.control == nullptr)
            continue;
        if (entry.page != page) {
            if (TbIsControlVisible(entry.control) && entry.hidden == 0) {
                controls->SetHiddenAt(i, true);
                TbSetControlVisibility(entry.control, kTbControlHidden);
            }
        } else if (entry.hidden != 0) {
            controls->SetHiddenAt(i, false);
            TbSetControlVisibility(entry.control, kTbControlVisible);
        }
    }
}

void DisposeExternalControls(FormContext* form)
{
    if (form == nullptr)
        return;
    delete form->externalControls;
    // Null again, so a second call does nothing and a later registration makes a new array.
    form->externalControls = nullptr;
}

// --- choice lists ---

void ClearValue(ObjectValue* value)
{
    *value = ObjectValue{};
}

void InitTextArrayValue(ObjectValue* value)
{
    value->kind = kValueKindTextArray;
    // Elements count from 1; 0 means that none is current.
    value->currentElement = 0;
    value->elements.clear();
}

void AppendTextArrayElement(ObjectValue* value, const std::string& text)
{
    value->elements.push_back(text);
}

bool LoadChoiceListIntoHList(int16_t id, HListRecord* list)
{
    if (list == nullptr)
        return false;
    return sDelegate->LoadChoiceList(id, list);
}

void FillChoiceListObjects(ActiveObjectRecord* first)
{
    for (ActiveObjectRecord* object = first; object != nullptr; object = object->next) {
        // The type numbers are looked at only for active objects; records of other kinds in the
        // chain are passed over.
        if (object->kind != kObjectKindActive)
            continue;
        if (IsOneOf(object->type, kArrayObjectTypes)) {
            FillArrayFromChoiceList(object);
        } else if (object->type == kArrayAndListObjectType) {
            FillArrayFromChoiceList(object);
            AttachChoiceListToObject(object);
        } else if (IsOneOf(object->type, kListObjectTypes)) {
            AttachChoiceListToObject(object);
        }
    }
}

// Replaces the object's variable with a text array of its choices, keeping the current element
// where it can. Embedded items win over the stored list, which is consulted only when no embedded
// list can be read.
void FillArrayFromChoiceList(ActiveObjectRecord* object)
{
    if (object == nullptr)
        return;
    ObjectValue value = GetValue(object);
    // In the dialog state only an undefined variable is filled, so a value already there survives.
    // Outside it an existing value may be replaced.
    const bool mayRefill = value.kind == kValueKindUndefined || !InSecondDialogStateOnly();
    // Under compiled code a variable that already holds another kind of value is left alone; only
    // an undefined one or a text array is turned into a text array.
    const bool interpretable = !RunsCompiledCode() || value.kind == kValueKindUndefined
        || value.kind == kValueKindTextArray;
    if (!mayRefill || !interpretable)
        return;
    // Must be read before ClearValue wipes the value. A variable that was not a text array starts
    // at its first element.
    const int32_t remembered = value.kind == kValueKindTextArray ? value.currentElement : 1;

    std::vector<std::string> items;
    if (IsFilledFromEmbeddedList(object->type) && ReadEmbeddedItems(object->items, &items)) {
        ClearValue(&value);
        InitTextArrayValue(&value);
        // A remembered element past the end leaves 0, as InitTextArrayValue set it. With 5
        // remembered and 3 items nothing is current, whereas the stored-list path below would give
        // 3.
        if (remembered <= int32_t(items.size()))
            value.currentElement = remembered;
        for (const std::string& item : items)
            AppendTextArrayElement(&value, item);
        (void)WriteObjectVariable(object, value);   // an object without a variable keeps none
        return;
    }
    if (!IsFilledFromStoredList(object->type))
        return;
    const int16_t id = ChoiceListId(object);
    if (id == 0 || id == -1)
        return;
    // This list is only a temporary source: its texts are copied into the value, and it is
    // destroyed on return without ever being made live.
    auto list = std::make_unique<HListRecord>();
    HListInit(list.get());
    if (!LoadChoiceListIntoHList(id, list.get()))
        return;
    ClearValue(&value);
    InitTextArrayValue(&value);
    for (const HListItem* item = list->first; item != nullptr; item = item->next)
        AppendTextArrayElement(&value, item->text);
    int32_t current = remembered;
    if (current == 0 && IsOneOf(object->type, kFirstElementObjectTypes))
        current = 1;
    // Runs after the step from 0 to 1, so an empty list brings that 1 back to 0. With 5 remembered
    // and 3 elements the last one, 3, becomes current.
    if (current > int32_t(value.elements.size()))
        current = int32_t(value.elements.size());
    value.currentElement = current;
    (void)WriteObjectVariable(object, value);   // an object without a variable keeps none
}

// Gives the object a live hierarchical list loaded from its stored choice list and puts the list's
// reference number into the object's value. A list that is still live is reused as it is, without
// loading the choices again.
void AttachChoiceListToObject(ActiveObjectRecord* object)
{
    if (object == nullptr)
        return;
    const int16_t id = ChoiceListId(object);
    if (id == 0 || id == -1)
        return;
    // In the dialog state a value already present is kept, the same rule as in
    // FillArrayFromChoiceList.
    if (InSecondDialogStateOnly() && GetValue(object).kind != kValueKindUndefined)
        return;
    if (!IsHListRef(object->attachedList)) {
        // A list that is no longer live belongs to the language, which freed
        // or keeps it; the object takes a new one.
        auto* list = new (std::nothrow) HListRecord;
        if (list == nullptr)
            return;
        HListInit(list);
        // Choice lists show their levels indented.
        list->indentByLevel = !list->indentByLevel;
        (void)LoadChoiceListIntoHList(id, list);   // a missing list leaves the list empty
        // Registered only after loading, so the list is already filled when it becomes live.
        // Success passes ownership to the chain of live lists; on 0 the list still belongs to this
        // routine and is deleted here.
        const int32_t reference = sDelegate->RegisterHList(list);
        if (reference == 0) {
            delete list;
            return;
        }
        object->attachedList = list;
    }
    // Also reached with a reused list, whose reference number is needed here. That number in the
    // object's value is what GetObjectHList later looks up.
    const int32_t reference = sDelegate->RegisterHList(object->attachedList);
    if (reference != 0)
        sDelegate->SetValueAsLong(object, reference);
}

int16_t WriteObjectVariable(ActiveObjectRecord* object, const ObjectValue& value)
{
    if (object == nullptr)
        return kTbParamErr;
    VariableReference reference;
    std::memcpy(reference.name, object->variableName, sizeof reference.name);
    // The first byte is the name's length. It is cut to 31, so that a reader following it stays
    // within the 32-byte field.
    if (reference.name[0] > sizeof reference.name - 1)
        reference.name[0] = sizeof reference.name - 1;
    reference.kind = object->interprocess ? kVarRefInterprocess : kVarRefProcess;
    return sDelegate->WriteVarRef(reference, value);
}

// The object's value decides which list it shows, not attachedList, which may be out of step after
// the value was changed. The list found is attached to the object and remembered there; null means
// no reference, no live list or a refused attachment.
HListRecord* GetObjectHList(ActiveObjectRecord* object)
{
    if (object == nullptr || object->kind != kObjectKindActive)
        return nullptr;
    const int32_t reference = sDelegate->GetValueAsLong(object);
    if (reference == 0)
        return nullptr;
    HListRecord* list = sDelegate->HListOfReference(reference);
    if (list == nullptr)
        return nullptr;
    // The previous list is released before the new one is attached. When the value still names the
    // same list, nothing is detached.
    if (list != object->attachedList && object->attachedList != nullptr)
        sDelegate->HListDetachFormObject(object->attachedList);
    if (!sDelegate->HListAttachFormObject(list, object))
        return nullptr;
    object->attachedList = list;
    return list;
}

// --- events and areas ---

bool FormEventEnabled(const ActiveObjectRecord* target, uint8_t code, uint8_t* effective)
{
    if (effective != nullptr)
        *effective = code;
    // Answered before the null test, so these two events are enabled even without a target.
    if (code == kEventLoad || code == kEventDataChange)
        return true;
    // The event set has two 32-bit words, so 63 is the highest code with a bit; a larger one would
    // index past them.
    if (target == nullptr || code > 63)
        return false;
    uint32_t words[2] = {};
    if (target->kind == kObjectKindForm) {
        words[0] = target->eventSet[0];
        words[1] = target->eventSet[1];
    } else if (!sDelegate->ObjectEventSet(target, words)) {
        return false;
    }
    // The word is the code divided by 32 and the bit is the remainder: code 13 tests bit 13 of the
    // first word, code 37 bit 5 of the second.
    bool enabled = (words[code / 32] & (uint32_t(1) << (code % 32))) != 0;
    // The effective code becomes the click whenever the double-click bit is clear, even if the
    // click is not enabled either and the answer is false. Callers should use it only after a true
    // result.
    if (code == kEventDoubleClick && !enabled) {
        enabled = (words[0] & (uint32_t(1) << kEventClick)) != 0;
        if (effective != nullptr)
            *effective = kEventClick;
    }
    return enabled;
}

// The area state is saved and put back around the event, so a call made from within another area's
// event leaves the outer one's current area and in-call mark as they were.
void* RunAreaModal(FormContext* form, void* area, uint8_t code)
{
    AreaCallState& state = CurrentAreaCallState();
    void* const previous = state.currentAreaObject;
    const uint8_t previousInAreaCall = state.inAreaCall;
    state.currentAreaObject = area;
    state.inAreaCall = 1;
    sDelegate->SendPlugInAreaEvent(area, code);
    // A redraw requested during the event is carried out while the area is still current. Without
    // a form the request stays set, for a later call that has one.
    if (form != nullptr) {
        if (state.redrawRequested != 0)
            sDelegate->RedrawContext(form);
        state.redrawRequested = 0;
    }
    state.currentAreaObject = previous;
    state.inAreaCall = previousInAreaCall;
    return previous;
}

// --- input-form bookkeeping ---

void FlushPendingScrolls(std::vector<PendingScroll>* scrolls)
{
    // Works from the last entry to the first and leaves the vector empty. Entries with a zero
    // value or no object are dropped without scrolling.
    if (scrolls == nullptr)
        return;
    while (!scrolls->empty()) {
        // A copy, so the entry does not depend on the vector's storage during the scroll call.
        const PendingScroll scroll = scrolls->back();
        if (scroll.value != 0 && scroll.object != nullptr)
            sDelegate->ScrollToObject(scroll.object->control, scroll.object->flag, scroll.value);
        scrolls->pop_back();
    }
}

// The old registration has to go first: Unregister is given only the handle, not an id, so after
// Register it could not tell the new entry from the old.
void ReRegisterHandle(AHandleRegistrator* registrator, Handle handle, int16_t id)
{
    if (registrator == nullptr || handle == nullptr)
        return;
    (void)registrator->Unregister(handle);   // not registered yet is fine
    (void)registrator->Register(id, handle);   // a refused registration leaves the object unnamed
}

// Services the form runtime calls for the active objects of a form: the
// per-form array of external controls (toolbox or native controls placed on
// a page, hidden, shown and drawn with it), the filling of an object's text
// array or hierarchical list from its choices, the test whether a form or
// object receives an event, the modal call of a plug-in area and two pieces
// of input-form bookkeeping. The form runtime and the language sit above
// this layer: what these services need of them (values and variables, live
// hierarchical lists, stored choice lists, event sets, area events, redraws,
// scrolls) comes through FormObjectHooks; unset routines answer "nothing",
// so every service is safe to call before they are registered.
#pragma once

#include "framework/core/VArray.h"

#include <cstdint>
#include <string>
#include <vector>

struct HListRecord;
struct TbControlRecord;
struct TbPortRecord;
class AHandleRegistrator;
class AExternalControlArray;

// Object kinds of the form runtime's object records.
constexpr uint8_t kObjectKindActive = 9;
constexpr uint8_t kObjectKindForm = 17;
constexpr uint8_t kObjectKindHierarchicalList = 23;
// Value kinds of a variable.
constexpr uint8_t kValueKindUndefined = 5;
constexpr uint8_t kValueKindTextArray = 18;
// Variable kinds of a variable reference.
constexpr uint8_t kVarRefProcess = 1;
constexpr uint8_t kVarRefInterprocess = 2;
// Events every form and object receives, and the double click that falls
// back to a click.
constexpr uint8_t kEventLoad = 0;
constexpr uint8_t kEventDataChange = 2;
constexpr uint8_t kEventClick = 4;
constexpr uint8_t kEventDoubleClick = 13;
// The title of a control that stands for a native window control.
constexpr unsigned char kNativeControlMarker[4] = { 3, 0xC5, 0xB9, 0xBE };

// The part of a form context these services keep: its external controls
// (owned; null until the first is added) and its drawing port.
struct FormContext {
    AExternalControlArray* externalControls = nullptr;
    TbPortRecord* port = nullptr;
    // Nesting of entry checks running on the form.
    int16_t checkingLevel = 0;
};

// The object record of an active object as these services read it.
struct ActiveObjectRecord {
    ActiveObjectRecord* next = nullptr;     // the next record of the form's chain
    uint8_t kind = 0;
    uint8_t type = 0;
    unsigned char variableName[32] = {};    // Pascal
    bool interprocess = false;
    uint8_t flag = 0;                       // handed to the form's scroll routine
    // The embedded items: a 16-bit count (host order) at offset 4, then
    // Pascal strings from offset 6. Null when none.
    Handle items = nullptr;
    // The choice list reference: the stored list's id in its first 16-bit
    // word (host order; 0 or -1: none). Null when none.
    Handle choiceList = nullptr;
    // The live hierarchical list attached to the object (owned by the
    // language's chain of live lists); null until made.
    HListRecord* attachedList = nullptr;
    uint32_t eventSet[2] = {};              // a form's own event set (kind 17)
    TbControlRecord* control = nullptr;
    void* formObject = nullptr;             // the form runtime's object
};

// The value of an object's variable as these services change it.
struct ObjectValue {
    uint8_t kind = kValueKindUndefined;
    int32_t currentElement = 0;
    std::vector<std::string> elements;      // text array elements (Mac text)
};

// A reference to a variable by name.
struct VariableReference {
    unsigned char name[32] = {};
    int32_t arrayIndex = -1;
    int32_t element = -1;
    uint8_t kind = kVarRefProcess;
};

// The process state a plug-in area call sets.
struct AreaCallState {
    void* currentAreaObject = nullptr;
    uint8_t inAreaCall = 0;
    uint8_t redrawRequested = 0;
};

// One pending scroll of the input form.
struct PendingScroll {
    ActiveObjectRecord* object;
    int16_t value;
};

struct FormObjectHooks {
    // The object's variable value (VFormObject::GetValue); false when none.
    bool (*getValue)(ActiveObjectRecord* object, ObjectValue* value, void* context) = nullptr;
    // Assigns a value to a variable (WriteVarRef); the language's error code.
    int16_t (*writeVarRef)(const VariableReference& reference, const ObjectValue& value, void* context) = nullptr;
    // The process is in the dialog state (InSecondDialogStateOnly).
    bool (*inSecondDialogStateOnly)(void* context) = nullptr;
    // The structure runs compiled code.
    bool (*runsCompiledCode)(void* context) = nullptr;
    // Loads the stored choice list into the list (LoadChoiceListIntoHList).
    bool (*loadChoiceList)(int16_t id, HListRecord* list, void* context) = nullptr;
    // The list is in the chain of live lists (IsHListRef).
    bool (*isHListRef)(const HListRecord* list, void* context) = nullptr;
    // The reference number of a list, making it live first (the language's
    // chain of live lists then owns it); 0 on failure.
    int32_t (*registerHList)(HListRecord* list, void* context) = nullptr;
    // The live list of a reference number; null when none.
    HListRecord* (*hListOfReference)(int32_t reference, void* context) = nullptr;
    // The object's value as a long integer and its setting
    // (VFormObject_Control::GetValueAsLong, SetValueAsLong).
    int32_t (*getValueAsLong)(ActiveObjectRecord* object, void* context) = nullptr;
    void (*setValueAsLong)(ActiveObjectRecord* object, int32_t value, void* context) = nullptr;
    // Detaches the list from the form object holding it (HListDetachFormObject).
    void (*hListDetachFormObject)(HListRecord* list, void* context) = nullptr;
    // Attaches a live list to the object; false when it belongs to another.
    bool (*hListAttachFormObject)(HListRecord* list, ActiveObjectRecord* object, void* context) = nullptr;
    // The object's event set from its form object class; false when it has none.
    bool (*objectEventSet)(const ActiveObjectRecord* object, uint32_t words[2], void* context) = nullptr;
    // Sends a plug-in area event (SendPlugInAreaEvent).
    void (*sendPlugInAreaEvent)(void* area, uint8_t code, void* context) = nullptr;
    // The running process's area call state; unset: one state of this layer.
    AreaCallState* (*areaCallState)(void* context) = nullptr;
    void (*redrawContext)(FormContext* form, void* context) = nullptr;
    // The form's scroll-to-object routine.
    void (*scrollToObject)(TbControlRecord* control, uint8_t flag, int16_t value, void* context) = nullptr;
    // Prints a native window control into the port (PrintNativeControlToPort).
    void (*printNativeControlToPort)(TbControlRecord* control, TbPortRecord* port, void* context) = nullptr;
    void* context = nullptr;
};
// Replaces the table; {} unsets it.
void SetFormObjectHooks(const FormObjectHooks& hooks);

// --- external controls ---

// One element: the control, its page, whether these services hid it.
struct ExternalControlEntry {
    TbControlRecord* control;
    int16_t page;
    uint8_t hidden;
};

// The external controls of a form, sorted by control address.
class AExternalControlArray : public VArray {
public:
    explicit AExternalControlArray(TbPortRecord* port);

    int32_t CompareElements(const void* a, const void* b) const override;

    TbPortRecord* Port() const { return fPort; }
    ExternalControlEntry EntryAt(int32_t index) const;
    void SetHiddenAt(int32_t index, bool hidden);

private:
    TbPortRecord* fPort;
};

// Makes the array on first use and adds {control, page, not hidden} when a
// control is given; the array, null when it could not be made.
AExternalControlArray* RegisterExternalControl(FormContext* form, TbControlRecord* control, int16_t page);
void DrawExternalControls(FormContext* form, int16_t page);
// Hides the controls of the other pages (those visible) and shows again the
// page's controls these services hid. A control its owner had hidden stays
// hidden.
void ShowExternalControlsOfPage(FormContext* form, int16_t page);
void DisposeExternalControls(FormContext* form);

// --- choice lists ---

void FillChoiceListObjects(ActiveObjectRecord* first);
void FillArrayFromChoiceList(ActiveObjectRecord* object);
void AttachChoiceListToObject(ActiveObjectRecord* object);
[[nodiscard]] int16_t WriteObjectVariable(ActiveObjectRecord* object, const ObjectValue& value);
HListRecord* GetObjectHList(ActiveObjectRecord* object);
// Through the hooks; false when unset.
bool LoadChoiceListIntoHList(int16_t id, HListRecord* list);
// The value becomes undefined, then an empty text array.
void ClearValue(ObjectValue* value);
void InitTextArrayValue(ObjectValue* value);
void AppendTextArrayElement(ObjectValue* value, const std::string& text);

// --- events and areas ---

// Whether the form (kind 17) or object receives the event; *effective gets
// the code delivered (4 when a double click falls back to a click).
bool FormEventEnabled(const ActiveObjectRecord* target, uint8_t code, uint8_t* effective);
// Sends the event to the area as the process's current area object; the
// previous current area object.
void* RunAreaModal(FormContext* form, void* area, uint8_t code);

// --- input-form bookkeeping ---

void FlushPendingScrolls(std::vector<PendingScroll>* scrolls);
// Unregisters the handle and registers it again under the id.
void ReRegisterHandle(AHandleRegistrator* registrator, Handle handle, int16_t id);

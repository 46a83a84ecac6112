// Services the form runtime calls for the active objects of a form: the
// per-form array of external controls (toolbox or native controls placed on
// a page, hidden, shown and drawn with it), the filling of an object's text
// array or hierarchical list from its choices, the test whether a form or
// object receives an event, the modal call of a plug-in area and two pieces
// of input-form bookkeeping. The form runtime and the language sit above
// this layer: what these services need of them (values and variables, live
// hierarchical lists, stored choice lists, event sets, area events, redraws,
// scrolls) comes through the FormObjectServicesDelegate; the null one answers
// "nothing", so every service is safe to call before one is handed in.
#pragma once

#include "framework/core/VArray.h"
#include "platform/toolbox/TbTypes.h"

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

// What these services ask of the form runtime and the language above them,
// handed in by the composition root. The null delegate answers as a
// program without them: no values, no live lists, no events, one area
// call state of this layer.
class FormObjectServicesDelegate {
public:
    // The routines the delegate fills, each listed with the program's
    // delegate slots.
    enum class Slot {
        kGetValue, kWriteVarRef, kInSecondDialogStateOnly, kRunsCompiledCode, kLoadChoiceList, kIsHListRef,
        kRegisterHList, kHListOfReference, kGetValueAsLong, kSetValueAsLong, kHListDetachFormObject,
        kHListAttachFormObject, kObjectEventSet, kSendPlugInAreaEvent, kAreaCallState, kRedrawContext,
        kScrollToObject, kPrintNativeControlToPort
    };
    virtual ~FormObjectServicesDelegate() = default;
    virtual bool Fills(Slot slot) const = 0;
    // The object's variable value (VFormObject::GetValue); false when none.
    virtual bool GetValue(ActiveObjectRecord* object, ObjectValue* value) = 0;
    // Assigns a value to a variable (WriteVarRef); the language's error code.
    virtual int16_t WriteVarRef(const VariableReference& reference, const ObjectValue& value) = 0;
    // The process is in the dialog state (InSecondDialogStateOnly).
    virtual bool InSecondDialogStateOnly() = 0;
    // The structure runs compiled code.
    virtual bool RunsCompiledCode() = 0;
    // Loads the stored choice list into the list (LoadChoiceListIntoHList).
    virtual bool LoadChoiceList(int16_t id, HListRecord* list) = 0;
    // The list is in the chain of live lists (IsHListRef).
    virtual bool IsHListRef(const HListRecord* list) = 0;
    // The reference number of a list, making it live first (the language's
    // chain of live lists then owns it); 0 on failure.
    virtual int32_t RegisterHList(HListRecord* list) = 0;
    // The live list of a reference number; null when none.
    virtual HListRecord* HListOfReference(int32_t reference) = 0;
    // The object's value as a long integer and its setting
    // (VFormObject_Control::GetValueAsLong, SetValueAsLong).
    virtual int32_t GetValueAsLong(ActiveObjectRecord* object) = 0;
    virtual void SetValueAsLong(ActiveObjectRecord* object, int32_t value) = 0;
    // Detaches the list from the form object holding it (HListDetachFormObject).
    virtual void HListDetachFormObject(HListRecord* list) = 0;
    // Attaches a live list to the object; false when it belongs to another.
    virtual bool HListAttachFormObject(HListRecord* list, ActiveObjectRecord* object) = 0;
    // The object's event set from its form object class; false when it has none.
    virtual bool ObjectEventSet(const ActiveObjectRecord* object, uint32_t words[2]) = 0;
    // Sends a plug-in area event (SendPlugInAreaEvent).
    virtual void SendPlugInAreaEvent(void* area, uint8_t code) = 0;
    // The running process's area call state; null: one state of this layer.
    virtual AreaCallState* CurrentAreaCallState() = 0;
    virtual void RedrawContext(FormContext* form) = 0;
    // The form's scroll-to-object routine.
    virtual void ScrollToObject(TbControlRecord* control, uint8_t flag, int16_t value) = 0;
    // Prints a native window control into the port (PrintNativeControlToPort).
    virtual void PrintNativeControlToPort(TbControlRecord* control, TbPortRecord* port) = 0;
};
class NullFormObjectServicesDelegate : public FormObjectServicesDelegate {
public:
    bool Fills(Slot) const override { return false; }
    bool GetValue(ActiveObjectRecord*, ObjectValue*) override { return false; }
    int16_t WriteVarRef(const VariableReference&, const ObjectValue&) override { return kTbParamErr; }
    bool InSecondDialogStateOnly() override { return false; }
    bool RunsCompiledCode() override { return false; }
    bool LoadChoiceList(int16_t, HListRecord*) override { return false; }
    bool IsHListRef(const HListRecord*) override { return false; }
    int32_t RegisterHList(HListRecord*) override { return 0; }
    HListRecord* HListOfReference(int32_t) override { return nullptr; }
    int32_t GetValueAsLong(ActiveObjectRecord*) override { return 0; }
    void SetValueAsLong(ActiveObjectRecord*, int32_t) override {}
    void HListDetachFormObject(HListRecord*) override {}
    bool HListAttachFormObject(HListRecord*, ActiveObjectRecord*) override { return false; }
    bool ObjectEventSet(const ActiveObjectRecord*, uint32_t[2]) override { return false; }
    void SendPlugInAreaEvent(void*, uint8_t) override {}
    AreaCallState* CurrentAreaCallState() override { return nullptr; }
    void RedrawContext(FormContext*) override {}
    void ScrollToObject(TbControlRecord*, uint8_t, int16_t) override {}
    void PrintNativeControlToPort(TbControlRecord*, TbPortRecord*) override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetFormObjectServicesDelegate(FormObjectServicesDelegate& delegate);
void ResetFormObjectServicesDelegate();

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

// A form object that hosts a view of the framework (the grid of a list
// box) inside a form. The view does the drawing and the mouse and keyboard
// work and calls back through IFrameOwner when the form's methods must hear
// of something. The view can be made of sub-objects with methods of their
// own (a list box's columns): each is described by a VSubObjectScriptRef in
// the frame's list. An event fired for the frame runs the sub-objects'
// methods before the frame's own, filtered by a VFrameScriptContext that
// names the sub-object the event concerns; while a sub-object's method runs,
// its variable is the object the method works on (Self).
//
// Nested firings are told apart by a counter: a firing started while a
// method of an outer one runs gets a higher id, so a context active for the
// outer firing lets no sub-object method run in the inner one. One thread:
// the fiber of the process whose form shows the object.
//
// The frame itself forwards nothing to its view: the one view hosted here is
// a list box's grid, and the list box object (VFormGrid, with the input
// context's ListBoxInput) takes its own drawing, border, idle, mouse, wheel,
// keys, cursor, placing and focus, with the list box's rules (its focus
// events reach the list box's own method, never a column's). A sub-object's
// result is kept for the view, which reads none. A sub-object's method, once
// loaded, stays loaded until its reference goes: the language has no
// setting that unloads methods after each use.
#pragma once

#include "forms/runtime/VFormObject.h"

#include "forms/grid/GridVariables.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class FormEventExecutor;
class VFrame;

// Which sub-objects' methods a firing runs.
constexpr uint8_t kScriptContextEvery = 0;   // every sub-object's that takes the event
constexpr uint8_t kScriptContextOne = 1;     // only the numbered sub-object's
constexpr uint8_t kScriptContextNone = 2;    // none: only the frame's own method
// The event code that stands for "the code the firing was given".
constexpr uint8_t kScriptContextGivenCode = 255;

// What the next firing of a frame concerns.
class VFrameScriptContext {
public:
    VFrameScriptContext(uint8_t eventCode, const GridVariableName& variable, uint8_t kind, int16_t number);

    uint8_t EventCode() const { return fEventCode; }
    const GridVariableName& Variable() const { return fVariable; }
    uint8_t Kind() const { return fKind; }
    int16_t Number() const { return fNumber; }

    // True when it was inactive; it is then active for the firing.
    bool Activate(int32_t id);
    bool IsActiveFor(int32_t id) const { return fActive && fFiringId == id; }
    // True when it was active for the firing; it is then inactive.
    bool Deactivate(int32_t id);
    // Active for the firing and letting the numbered sub-object's method run.
    bool Concerns(int32_t id, int16_t number) const;

private:
    uint8_t fEventCode;
    GridVariableName fVariable;
    int16_t fNumber;
    uint8_t fKind;
    int32_t fFiringId = 0;
    bool fActive = false;
};

// A sub-object of a hosted view that has a method: its name, number, the
// events its method takes (bit n of word n / 32), the method (loaded on
// first use, kept while any run of it is under way) and its variable.
class VSubObjectScriptRef {
public:
    VSubObjectScriptRef(const std::u16string& name, int16_t number, int16_t methodId, uint32_t eventsLow,
        uint32_t eventsHigh, const GridVariableName& variable);
    virtual ~VSubObjectScriptRef();
    VSubObjectScriptRef(const VSubObjectScriptRef&) = delete;
    VSubObjectScriptRef& operator=(const VSubObjectScriptRef&) = delete;

    // Whether its method takes the event; a double click its set lacks is
    // taken as a click when the set has clicks (*effective gets the code
    // delivered).
    bool AcceptsEvent(uint8_t code, uint8_t* effective) const;
    // The variable its method works on.
    virtual const GridVariableName& GetVariableRef() const { return fVariable; }

    const std::u16string& Name() const { return fName; }
    int16_t Number() const { return fNumber; }
    int16_t MethodId() const { return fMethodId; }
    uint64_t Events() const { return uint64_t(fEvents[0]) | (uint64_t(fEvents[1]) << 32); }
    int32_t Result() const { return fResult; }
    void SetResult(int32_t result) { fResult = result; }
    int16_t Nesting() const { return fNesting; }

    // Runs its method for the event (effective code) with the frame's
    // context; false when it has no method to run.
    bool Run(VFormContext* context, uint8_t effective);

private:
    std::u16string fName;
    int16_t fNumber;
    int16_t fMethodId;
    uint32_t fEvents[2];
    Handle fCode = nullptr;
    int16_t fLines = 0;
    int16_t fNesting = 0;
    int32_t fResult = 0;
    GridVariableName fVariable;
};

// What a hosted view calls back.
class IFrameOwner {
public:
    virtual ~IFrameOwner() = default;
    // Fires the event the view put into its script context; the result.
    virtual int32_t FireOwnerEvent() { return 0; }
    // A result the view gives the event being fired.
    virtual void SetEventResult(bool, int32_t) {}

    // Replaces the context (null: none) with the one given.
    void SetScriptContext(std::unique_ptr<VFrameScriptContext> context);
    // The reference stays its adder's; the list only names it.
    void AddSubObjectRef(VSubObjectScriptRef* reference);
    void ClearSubObjectRefs() { fSubObjects.clear(); }
    void ClearSubObjectResults();
    // The result of the numbered sub-object's last run; false when none.
    bool FindSubObjectResult(int16_t number, int32_t* result) const;

protected:
    std::vector<VSubObjectScriptRef*> fSubObjects;
    bool fSuspended = false;
    std::unique_ptr<VFrameScriptContext> fScriptContext;
    int32_t fFiring = 0;
    bool fEventsEnabled = true;
};

class VFormFrame : public VFormObject, public IFrameOwner {
public:
    VFormFrame(VFormContext* context, FormObject* description, int32_t page);

    // The frame's own answer, else whether any sub-object takes it.
    bool AcceptsEvent(uint8_t event, uint8_t* effective) const override;
    // The sub-objects' methods the firing lets run, then the frame's own.
    int32_t RunObjectScript(uint8_t event) override;

    // Fires the event (kScriptContextGivenCode: only the one a context the
    // firing activates names) through the sender; the event's result.
    int32_t FireEvent(uint8_t code);
    int32_t FireOwnerEvent() override;
    // The form's event executor that sends the frame's events (null: none
    // is sent). It must outlive its use.
    void SetEventSender(FormEventExecutor* sender) { fSender = sender; }
    FormEventExecutor* Sender() const { return fSender; }

    // Sizes the view to the object's rectangle; true when its size changed.
    bool PlaceView(VFrame& view);

    // The variable of the sub-object whose method runs now; false when
    // none runs.
    bool RunningSubObjectVariable(GridVariableName* variable) const;

private:
    FormEventExecutor* fSender = nullptr;
    const VSubObjectScriptRef* fRunning = nullptr;
};

// The frame object of the runtime object, null for any other.
VFormFrame* FormFrameOf(VFormObject* object);
const VFormFrame* FormFrameOf(const VFormObject* object);

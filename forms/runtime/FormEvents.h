// Form events: their codes, the rule by which a form or an object takes
// one, and the executor that hands one event to everybody who takes it
// (the object's method, the enclosing subform's form method, the form's
// method) in their fixed order, through the language runtime. One thread:
// the fiber of the process that shows the form.
#pragma once

#include <cstdint>

class VFormContext;
class VFormObject;
struct FormObject;

// The codes in use (1 to 45; the sets hold 64 bits).
constexpr uint8_t kFormEventLoad = 1;
constexpr uint8_t kFormEventAlways = 2;
constexpr uint8_t kFormEventValidate = 3;
constexpr uint8_t kFormEventClick = 4;
constexpr uint8_t kFormEventHeader = 5;
constexpr uint8_t kFormEventDetail = 6;
constexpr uint8_t kFormEventBreak = 7;
constexpr uint8_t kFormEventDisplayDetail = 8;
constexpr uint8_t kFormEventOutsideCall = 10;
constexpr uint8_t kFormEventActivate = 11;
constexpr uint8_t kFormEventDeactivate = 12;
constexpr uint8_t kFormEventDoubleClick = 13;
constexpr uint8_t kFormEventLosingFocus = 14;
constexpr uint8_t kFormEventGettingFocus = 15;
constexpr uint8_t kFormEventDrop = 16;
constexpr uint8_t kFormEventBeforeKeystroke = 17;
constexpr uint8_t kFormEventMenuSelected = 18;
constexpr uint8_t kFormEventPlugInArea = 19;
constexpr uint8_t kFormEventDataChange = 20;
constexpr uint8_t kFormEventDragOver = 21;
constexpr uint8_t kFormEventCloseBox = 22;
constexpr uint8_t kFormEventPrintingDetail = 23;
constexpr uint8_t kFormEventUnload = 24;
constexpr uint8_t kFormEventOpenDetail = 25;
constexpr uint8_t kFormEventCloseDetail = 26;
constexpr uint8_t kFormEventTimer = 27;
constexpr uint8_t kFormEventAfterKeystroke = 28;
constexpr uint8_t kFormEventResize = 29;
constexpr uint8_t kFormEventSelectionChange = 31;
constexpr uint8_t kFormEventMouseEnter = 35;
constexpr uint8_t kFormEventMouseLeave = 36;
constexpr uint8_t kFormEventMouseMove = 37;
constexpr uint8_t kFormEventArrowClick = 38;
constexpr uint8_t kFormEventLongClick = 39;
constexpr uint8_t kFormEventListRecordChanged = 40;
constexpr uint8_t kFormEventExpand = 43;
constexpr uint8_t kFormEventCollapse = 44;
constexpr uint8_t kFormEventAfterEdit = 45;

// The last-error word an aborted method leaves.
constexpr int16_t kMethodAborted = -1000;

// Whether the 64-bit set takes the code: codes 0 and 2 always, a double
// click whose bit is clear as a click when the click bit is set (the
// effective code then 4), any other code by its bit (none above 63).
// *effective (when given) gets the code delivered.
bool EventSetTakes(uint64_t set, uint8_t code, uint8_t* effective);
// The same for a description: a form record by its own set; any other
// description by the set of its runtime object in the context, false when
// it has none or the object has no method.
bool FormEventEnabled(const FormObject* description, const VFormContext* context, uint8_t code,
    uint8_t* effective);
// Codes 0 and 2, any description that is not a form record, and a form
// record by its set (double-click rule); false for null.
bool ObjectHasEvent(const FormObject* description, uint8_t code);
// An active object whose control kind is one of the two plug-in areas.
bool IsPlugInAreaObject(const FormObject* description);

// The printing service the form runtime asks at its events: the number of
// the process whose print job is open (either sign), 0 when none. Handed
// in by the program; the null one answers that no process prints.
class FormPrintingDelegate {
public:
    virtual ~FormPrintingDelegate() = default;
    virtual int16_t PrintingProcess() = 0;
};
class NullFormPrintingDelegate final : public FormPrintingDelegate {
public:
    int16_t PrintingProcess() override { return 0; }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetFormPrintingDelegate(FormPrintingDelegate& delegate);
void ResetFormPrintingDelegate();

// Hands one event of the input form to those who take it: the explicit
// method (methodId, 0 for none), the object's method, the enclosing
// subform's table and form methods, and the input form's table method and
// form method (for an outside call every subform's form method of the
// current page between the two); a list runs no table method. The
// object's method's result (0 when none ran). The nesting depth counts
// the calls in progress on the form; the post-event work runs only at
// depth 1.
class FormEventExecutor {
public:
    explicit FormEventExecutor(VFormContext& form) : fForm(form) {}
    FormEventExecutor(const FormEventExecutor&) = delete;
    FormEventExecutor& operator=(const FormEventExecutor&) = delete;

    int32_t ExecuteFormEvent(uint8_t code, int16_t methodId, VFormObject* object, VFormContext* enclosing,
        bool notify);
    int32_t NestingDepth() const { return fDepth; }
    // The object whose event was last notified.
    VFormObject* CurrentObject() const { return fCurrentObject; }

    // Printing ownership. Recorded as the form takes an event of its
    // window, loads and reloads: whether the running process owned the open
    // print job then. A job the process leaves open at the end of an
    // outermost event (notified) is cancelled unless it owned one then: a
    // job opened before the form goes on, one an event opened does not
    // outlive it.
    void RecordPrintingOwner();
    bool PrintingOwned() const { return fPrintingOwned; }
    void CancelPrintingUnlessOwned() const;

private:
    VFormContext& fForm;
    int32_t fDepth = 0;
    bool fPrintingOwned = false;
    VFormObject* fCurrentObject = nullptr;
};

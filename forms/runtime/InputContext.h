// The input context: a form shown for data entry of one record of one
// table. It keeps what lasts between events (the record, the object with
// the entry focus and the text being typed into it, the outcome of the
// entry), takes the window's events (keys, clicks, updates) and turns them
// into focus moves, keystrokes and the standard actions that end the entry,
// and checks the mandatory fields before an accept. The record itself is
// saved or dropped by the code that runs the form (InputFormRunner.h). One
// thread: the fiber of the process that shows the form.
#pragma once

#include "forms/runtime/FormEvents.h"
#include "forms/runtime/ListBoxInput.h"
#include "forms/runtime/VFormContext.h"

#include <cstdint>
#include <string>

struct TbEventRecord;

// Standard actions of an input form (the ones that end the entry).
constexpr int16_t kActionCancel = 1;
constexpr int16_t kActionAccept = 2;
constexpr int16_t kActionAcceptNext = 3;
constexpr int16_t kActionAcceptPrevious = 4;
constexpr int16_t kActionAcceptFirst = 5;
constexpr int16_t kActionAcceptLast = 6;

// The post-action a parent list reads after the entry ended.
constexpr uint8_t kPostActionCancelled = 1;
constexpr uint8_t kPostActionContinue = 2;

// Keys an input form reads (the characters of the toolbox key events).
constexpr uint8_t kKeyCharEnter = 3;
constexpr uint8_t kKeyCharBackspace = 8;
constexpr uint8_t kKeyCharTab = 9;
constexpr uint8_t kKeyCharReturn = 13;
constexpr uint8_t kKeyCharEscape = 27;
constexpr uint8_t kKeyCharLeft = 28;
constexpr uint8_t kKeyCharRight = 29;
constexpr uint8_t kKeyCharDelete = 127;

// The most bytes typed into one object (a text field's value can be
// longer; typing stops there).
constexpr int32_t kMaxTypedText = 32000;

// What the input form asks of the program above it. The composition root
// hands the program's own; the null one answers as a program without
// windows for alerts does (the alert is not shown, the entry goes on).
class InputFormDelegate {
public:
    virtual ~InputFormDelegate() = default;
    // The attention alert with the message (Mac Roman).
    virtual void AttentionAlert(const std::string& message) = 0;
};
class NullInputFormDelegate final : public InputFormDelegate {
public:
    void AttentionAlert(const std::string&) override {}
};
// The delegate must outlive its use; ResetInputFormDelegate returns to the
// null one.
void SetInputFormDelegate(InputFormDelegate& delegate);
void ResetInputFormDelegate();
InputFormDelegate& CurrentInputFormDelegate();

class saisierec : public VFormContext {
public:
    // An entry for the table's current record (a new one when newRecord);
    // modificationAllowed false shows the record read-only.
    saisierec(int16_t table, bool newRecord, bool modificationAllowed);
    ~saisierec() override;

    // --- the life of the entry ---
    // The first page, the load event for every object and the form, the
    // focus on the first enterable object. The form must be loaded.
    void Start();
    // The unload event for every object and the form, once.
    void Close();

    // --- input event dispatch ---
    // One toolbox event of the form's window (keys go to the form whatever
    // window they name; the close box cancels); true when the form used it.
    bool HandleEvent(const TbEventRecord& event);
    // A key: Tab and Shift+Tab move the focus, Return and Enter accept,
    // Escape cancels, the arrows, Backspace and Delete edit, and a
    // printable character replaces the selection (an object that takes
    // the focus has all its text selected) or is typed at the caret.
    bool HandleKey(uint8_t character, uint16_t modifiers);
    // A click at the point (window coordinates): a button runs its object
    // method and its action, an enterable object takes the focus.
    bool HandleClick(Point point);
    // A standard action (cancel, accept and its variants); false when the
    // action was refused (a mandatory value missing, an object that kept
    // the focus).
    bool PerformAction(int16_t action);
    // The accept and cancel of the entry commands (no checks for a cancel).
    void RequestEnd(bool accept);

    // --- entry focus ---
    // The object with the focus (null: none).
    VFormObject* GetCurrentObject() const;
    // Gives the focus to the object (null: nobody); the current object is
    // left first. False when it refused to go.
    bool GiveFocus(FormObject* entry);
    // The current object validates its typed text into its field or
    // variable (the data-change event follows a change) and gives up the
    // focus; false when it refused.
    bool LeaveCurrentObject();
    // Moves the focus to the next (or previous) enterable object.
    void TabToNext(bool backwards);

    // --- record acceptance ---
    // True when a mandatory value is missing; the alert was then shown.
    bool CheckMandatoryFields();
    // A mandatory field's message (without showing it).
    static std::string MandatoryMessage(const unsigned char* fieldName, const unsigned char* tableName);

    // --- state ---
    bool EndRequested() const { return fEndRequested; }
    bool CancelRequested() const { return fCancelRequested; }
    uint8_t PostAction() const { return fPostAction; }
    bool IsNewRecord() const { return fNewRecord; }
    bool ModificationAllowed() const { return fModificationAllowed; }
    const std::string& TypedText() const { return fText; }
    int32_t Caret() const { return fCaret; }
    // The other end of the selection (the caret's offset when none).
    int32_t SelectionAnchor() const { return fAnchor; }
    FormEventExecutor& Executor() { return fExecutor; }

    bool EditedText(const VFormObject* object, std::string* text, int32_t* caret, int32_t* anchor) const override;

private:
    // Stores the typed text into the object's field or variable; true
    // when the stored value changed.
    bool StoreTypedText(VFormObject* object);
    void LoadTypedText(VFormObject* object);
    void InvalidateCurrent();
    bool IsButton(const FormObject* entry) const;
    int16_t ButtonAction(const FormObject* entry) const;

    FormEventExecutor fExecutor;
    // The list boxes take their presses and, after one, their keys.
    ListBoxInput fListBoxes{*this, fExecutor};
    bool fNewRecord;
    bool fModificationAllowed;
    bool fStarted = false;
    bool fClosed = false;
    bool fEndRequested = false;
    bool fCancelRequested = false;
    uint8_t fPostAction = 0;
    FormObject* fCurrent = nullptr;
    int32_t fFocusDepth = 0;
    // The text typed into the current object, its caret, and the text it
    // showed when it took the focus.
    std::string fText;
    int32_t fCaret = 0;
    int32_t fAnchor = 0;
    std::string fTextAtFocus;
};

// The input context: a form shown for data entry of one record of one
// table. It keeps what lasts between events (the record, the object with
// the entry focus and the text being typed into it, the outcome of the
// entry), takes the window's events (keys, clicks, updates) and turns them
// into focus moves, keystrokes and the standard actions that end the entry,
// and checks the mandatory fields before an accept. Typing goes into an
// edit box (a VFrameTextEdit, through the object's entry filter when it has
// one) that the focused object owns while it has the focus and that draws
// in its place. The record itself is saved or dropped by the code that
// runs the form (InputFormRunner.h). One thread: the fiber of the process
// that shows the form.
#pragma once

#include "forms/runtime/EntryMenus.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/HierListInput.h"
#include "forms/runtime/ListBoxInput.h"
#include "forms/runtime/VFormContext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class VFormObjectRef;
class VFormObject_Control;
class VFormObject_Subform;
class sousrec;
class VFrameTextEdit;
class VKeySwitch;
class VRTFTextEditor;
class VInputFilter;
struct TbEventRecord;

// Standard actions of an input form (the ones that end the entry).
constexpr int16_t kActionCancel = 1;
constexpr int16_t kActionAccept = 2;
constexpr int16_t kActionAcceptNext = 3;
constexpr int16_t kActionAcceptPrevious = 4;
constexpr int16_t kActionAcceptFirst = 5;
constexpr int16_t kActionAcceptLast = 6;
// The edit menu's actions on the current object.
constexpr int16_t kActionUndo = 17;
constexpr int16_t kActionCut = 18;
constexpr int16_t kActionCopy = 19;
constexpr int16_t kActionPaste = 20;
constexpr int16_t kActionClear = 21;
constexpr int16_t kActionSelectAll = 22;
constexpr int16_t kActionRedo = 31;
// Ends the entry by deleting the record (a cancel with this post-action).
constexpr int16_t kActionDeleteRecord = 7;
// The page moves: the next, previous, first and last page of the form.
constexpr int16_t kActionNextPage = 8;
constexpr int16_t kActionPreviousPage = 9;
constexpr int16_t kActionFirstPage = 10;
constexpr int16_t kActionLastPage = 11;
// The subform actions, on the current subform's highlighted subrecord (a
// new one for the addition), each entered in the subtable's form.
constexpr int16_t kActionModifySubrecord = 12;
constexpr int16_t kActionDeleteSubrecord = 13;
constexpr int16_t kActionAddSubrecord = 14;
// The addition in the list's own input form.
constexpr int16_t kActionAddInOwnForm = 28;
// The first highlighted row typed into where it shows.
constexpr int16_t kActionEditInList = 29;
// The addition of a row in place in the current subform's list.
constexpr int16_t kActionAddInList = 33;

// How an object takes the entry focus: as the form starts or shows a
// page, by a click (the caret goes where the click is, no choice list
// opens), by the keyboard, at a method's request or the upkeep after an
// event, and silently as the page is rebuilt. Every way but the click
// selects the whole text; the keyboard's and a method's also open the
// object's choice list.
constexpr uint8_t kFocusModeStart = 0;
constexpr uint8_t kFocusModeClick = 1;
constexpr uint8_t kFocusModeTab = 2;
constexpr uint8_t kFocusModeRequest = 3;
constexpr uint8_t kFocusModeRebuild = 4;

// The post-action a parent list reads after the entry ended.
constexpr uint8_t kPostActionCancelled = 1;
constexpr uint8_t kPostActionContinue = 2;
constexpr uint8_t kPostActionDelete = 7;

// Keys an input form reads (the characters of the toolbox key events).
constexpr uint8_t kKeyCharHome = 1;
constexpr uint8_t kKeyCharEnter = 3;
constexpr uint8_t kKeyCharEnd = 4;
constexpr uint8_t kKeyCharBackspace = 8;
constexpr uint8_t kKeyCharTab = 9;
constexpr uint8_t kKeyCharReturn = 13;
constexpr uint8_t kKeyCharEscape = 27;
constexpr uint8_t kKeyCharLeft = 28;
constexpr uint8_t kKeyCharRight = 29;
constexpr uint8_t kKeyCharUp = 30;
constexpr uint8_t kKeyCharDown = 31;
constexpr uint8_t kKeyCharDelete = 127;

// The most bytes typed into one object (a text field's value can be
// longer; typing stops there).
constexpr int32_t kMaxTypedText = 32000;

// The date format in which a date is put into the text typed into an
// object: the one without separators (7) when the entry filter takes
// exactly 8 characters, or when the object has no filter with places
// (none, or one class of characters) and its display format (Pascal)
// names that format (7 or 15); the short one (4) otherwise.
int16_t GetDateEditFormat(const VInputFilter* filter, const unsigned char* displayFormat);

// What the input form asks of the program above it. The composition root
// hands the program's own; the null one answers as a program without
// windows for alerts does (the alert is not shown, the entry goes on).
class InputFormDelegate {
public:
    virtual ~InputFormDelegate() = default;
    // The attention alert with the message (Mac Roman).
    virtual void AttentionAlert(const std::string& message) = 0;
    // The record of the table that another user holds, shown read-only.
    virtual void RecordInUseAlert(int16_t table, int32_t record) = 0;
    // The question before a record is deleted: true when the user
    // confirmed it.
    virtual bool ConfirmDeletion(const std::string& question) = 0;
    // A form of the table is drawn in its window and waits for input.
    virtual void EntryReady(int16_t table) = 0;
    // Plug-ins' windows of their own while the form runs: their events
    // (true when taken) and their idle time.
    virtual bool ExternalWindowEvent(const TbEventRecord&) { return false; }
    virtual void ExternalWindowsIdle() {}
};
class NullInputFormDelegate final : public InputFormDelegate {
public:
    void AttentionAlert(const std::string&) override {}
    void RecordInUseAlert(int16_t, int32_t) override {}
    // Nobody is there to confirm: nothing is deleted.
    bool ConfirmDeletion(const std::string&) override { return false; }
    void EntryReady(int16_t) override {}
};
// The delegate must outlive its use; ResetInputFormDelegate returns to the
// null one.
void SetInputFormDelegate(InputFormDelegate& delegate);
void ResetInputFormDelegate();
InputFormDelegate& CurrentInputFormDelegate();

// Stores a text typed into a field object of the context into the field
// of its table's current record (a subtable's current subrecord), read as
// a value of the field's type; the record is marked changed. False when
// the object shows no field that takes typing, there is no record, or the
// text is no value of that type.
bool StoreTextInField(const VFormContext& context, const FormObject& object, const std::string& text);
// Stores a boolean chosen on a boolean field object (its radio buttons or
// check box) into the field the same way.
bool StoreBooleanInField(const VFormContext& context, const FormObject& object, bool value);
// Whether the text, read as a value of the field's type, would leave a
// mandatory field of the object empty (a real of 0 counts as empty, a
// Boolean never is); its message was then shown, as the input form's
// acceptance shows it. False for a text that is no value of the type.
bool MandatoryTextMissing(const VFormContext& context, const FormObject& object, const std::string& text);
// Whether a mandatory field of the context's table (a subtable's, for a
// subrecord's form) is empty in its current record; the first one's
// message was then shown. The input form's acceptance checks with it.
bool MandatoryFieldMissing(const VFormContext& context);

// The queue of splitter moves of one refresh: the splitter's description
// and the distance it is to move, applied the last first.
using ASlidesArray = std::vector<std::pair<FormObject*, int32_t>>;

class saisierec : public virtual VFormContext {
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
    // The entry goes on with another record of the selection, made current
    // by the caller: the outcome is cleared, the load event sent again and
    // the focus given to the first enterable object; the whole form is
    // drawn again.
    void ContinueWithRecord(bool modificationAllowed);
    // The record shown is left for another: the form hears its unload.
    void UnloadRecord();

    // --- input event dispatch ---
    // One toolbox event of the form's window (keys go to the form whatever
    // window they name; the close box cancels); true when the form used it.
    bool HandleInputFormEvent(const TbEventRecord& event);
    // The keys and presses a list form's list part takes before the input
    // part sees them (its rows, its keys, its close box); true when it
    // handled the event. An input form has no list part.
    virtual bool HandleListPartEvent(const TbEventRecord& /*event*/) { return false; }
    // A key: Tab and Shift+Tab move the focus; the accept and cancel keys
    // of the customisation record (Enter and Escape without one) accept and
    // cancel, its add-subrecord key (Command+Shift+/) adds a subrecord in
    // the current subform, Return and Enter accept as the default button
    // does and Escape cancels as the Cancel button does; the key code tells
    // the function keys apart. The edit menu's key equivalents (the command key with
    // Z, Shift+Z or Y, X, C, V and A) are its actions on the current
    // object; any other key goes to the current object's edit box, through
    // its entry filter: the arrows move (with the command key a word at a
    // time, with Shift extending the selection), Backspace and Delete
    // erase, and a printable character replaces the selection (an object
    // that takes the focus has all its text selected) or is typed at the
    // caret. A read-only record takes no change.
    bool HandleKey(uint8_t character, uint16_t modifiers, uint8_t keyCode = 0);
    // A click at the point (window coordinates): a button runs its object
    // method and its action, an enterable object takes the focus and its
    // edit box the click (Shift extends the selection to it). While the
    // button stays down after a click in the edit box, the pointer's moves
    // extend the selection from the click to it.
    // when: the click's time in ticks (0: now).
    bool HandleClick(Point point, uint16_t modifiers = 0, uint32_t when = 0);
    // Idle time between events: the list boxes' deferred work, and a
    // hierarchical list's pending edit opens.
    void Idle();
    // Another process called this one's forms: the current object keeps
    // its typing, then the form hears the outside call (10): its table
    // method, every subform's form method of the page, its form method,
    // each when its events take it.
    void HandleOutsideCall();
    // The form's timer is due: the form hears the timer event (27) when
    // its events take it.
    void RunTimerEvent();
    // A move of the pointer (window coordinates) with the button down or
    // up: extends a selection being dragged, or ends the drag.
    bool HandleDrag(Point point, bool buttonDown);
    // A standard action (cancel, accept and its variants, the edit menu's);
    // false when the action was refused (a mandatory value missing, an
    // object that kept the focus, an edit action without a current object).
    bool PerformStandardAction(int16_t action);
    // The click event (4, 13 for a double click, 38 and 39 for a bevel
    // button's arrow and long press) of an active object: its method and
    // its button's standard action. The subforms' and the lists' own
    // actions (8 to 14, 28 to 30, 33) run after the method, whatever it
    // answered; the others (cancel, accept, the record moves, delete, the
    // edit actions) first, and the method only when the action was taken.
    void RunClick(VFormObject* object, uint8_t event);
    // A control's event with the accept checks: the object's method (and
    // the form's) hears it; when the entry is to end by an accept, a
    // rejection during the event, or a mandatory field left empty, keeps
    // it going. The method's answer.
    int32_t ExecuteObjectEvent(VFormObject* object, uint8_t event);
    // Checks the spelling of the current object's text with the spelling
    // dialog; false without a current object.
    bool CheckSpelling();
    // The accept and cancel of the entry commands (no checks for a cancel).
    void RequestEnd(bool accept);
    // The accept or cancel key pressed: the form alone hears the click
    // event; a method that rejects there keeps the entry going (the focus
    // on the field it rejected).
    void SendFormKeyClick();
    // The form's methods refuse the record (field 0) or one of its fields
    // while it is accepted: the record is not saved and the entry goes on
    // (ResumeAfterRejection), the focus on that field when it has one.
    void Reject(int16_t table, int16_t field);
    bool Rejected() const { return fRejected; }
    // Whether the object shows the field of the form's table that a method
    // refused.
    bool IsRejectedField(const FormObject& entry) const;
    void ResumeAfterRejection();
    // Shows the page a method asked for, the focus on its first enterable
    // object; false when none was asked for or the current object kept the
    // focus.
    bool ShowRequestedPage();
    // The objects of the page shown make what they need before they take
    // the focus: its plug-in areas create their native parts.
    void PreparePageObjects();
    // The objects shown that type into a frame make it (they keep it as
    // long as the form is open): combo boxes, fields whose value is typed
    // as text and enterable and non-enterable variables.
    void OpenEditFrames();

    // --- entry focus ---
    // The object with the focus (null: none).
    VFormObject* GetCurrentObject() const;
    // A method's focus request (Focus object), applied after the event
    // that ran it: the first enterable object the reference matches takes
    // the focus then; a second request replaces the first. With an index
    // the request also names the element or row (StoreObjectRefAt). The
    // context keeps a count of the reference until the request is taken.
    void StoreObjectRef(VFormObjectRef* reference);
    void StoreObjectRefAt(VFormObjectRef* reference, int32_t index);
    bool HasPendingFocus() const { return fPendingFocus != nullptr; }
    // The focus upkeep after each event of the form (nothing while a focus
    // change runs): a pending request is taken and its object focused;
    // without one, a current object that a method made unenterable gives
    // the focus to the next enterable object (or gives it up when there is
    // none). A field refused by the methods keeps the focus whatever was
    // asked.
    void ApplyPendingFocus();
    // A method's text selection (Set text selection; 0-based, end
    // exclusive), applied after the event that ran it, once the focus it
    // asked for is given: to the object then typed into, when it has text.
    // A selection whose end lies before its start is none.
    void SetPendingSelection(int32_t start, int32_t end);
    void ApplyPendingSelection();
    // The selection waiting (false: none); a method reads it back.
    bool PendingSelection(int32_t* start, int32_t* end) const
    {
        *start = fPendingSelectionStart;
        *end = fPendingSelectionEnd;
        return fPendingSelectionStart >= 0 && fPendingSelectionEnd >= fPendingSelectionStart;
    }
    // The focus when the entry starts or shows another record: the object
    // of a pending request (one a method asked for on the load event) when
    // it is enterable, else the entry given, else the first enterable
    // object (FindFirstFocusObject).
    void FocusPendingOrFirst(FormObject* entry);
    // A splitter whose variable a method changed moves at the next
    // refresh: the move is queued here and the queue is applied after the
    // refresh of the splitters, the last move first, each kept within the
    // splitter's limits (its variable then holds where it stopped).
    void RecordSplitterMove(FormObject* splitter, int32_t distance);
    void ApplySplitterMoves();
    // Splitters whose variable changed queue their moves, which are then
    // applied.
    void RefreshSplitters();
    // The first enterable object of the page in entry order (null: none).
    FormObject* FindFirstFocusObject() const;
    // The value the current object showed when it took the focus: leaving
    // it with the same text changes nothing (no store, no data-change
    // event). Taken as the object takes the focus, discarded as it leaves,
    // when another record is shown and when the entry closes.
    void TakeValueSnapshot(const VFormObject* object);
    void DiscardValueSnapshot();
    void SetValueSnapshotHeld(bool held) { fValueSnapshotHeld = held; }
    bool ValueSnapshotHeld() const { return fValueSnapshotHeld; }
    // Before a click, a key's click or a menu command is handled: the
    // record's marks of fields assigned during the last event are cleared
    // (those of the form's table's current record; a dialog keeps them).
    void ClearModificationMarks();
    // Ends the typing in the current subform's row: with validate the
    // cell's changed text passes the field's checks into its record. True
    // when no row is typed into any more; false when the cell refused its
    // text (the typing stays there).
    bool EndListRowEditing(bool validate);
    // Gives the focus to the object (null: nobody) the way the mode says;
    // the current object is left first. False when it refused to go.
    bool GiveFocus(FormObject* entry, uint8_t mode = kFocusModeRequest);
    // The current object validates its typed text into its field or
    // variable (the data-change event follows a change) and gives up the
    // focus; false when it refused.
    bool LeaveCurrentObject();
    // The form window's close box, tracked to its end: a form whose events
    // take it hears event 22 and goes on; any other entry ends cancelled.
    void CloseBoxClicked();
    // The current object's typed text, changed since it took the focus (or
    // since its last validation), goes into its field or variable and the
    // data-change event follows; false when the checks refused it.
    bool ValidateCurrentEdit(VFormObject* object);
    // Moves the focus to the next (or previous) enterable object, in the
    // order of the page: a subform that may be entered is one of them, and
    // entering it makes it the current subform, its first row highlighted
    // when none was (typed into at its first cell when its rows are entered
    // in place); from the current subform the next object after it.
    void MoveFocusByTab(bool backwards);
    // The subform the subform actions act on: the one last clicked, else
    // the first of the current page that shows a list (null: none).
    VFormObject_Subform* GetCurrentSubform();
    // The list of that subform: the rows the subform actions act on (null:
    // no subform shows one).
    sousrec* GetCurrentSubformContext();
    // Makes the subform the current one (the current object left first);
    // false when it may not be entered or the object kept the focus.
    bool FocusSubform(VFormObject_Subform* subform);

    // --- record acceptance ---
    // True when a mandatory value is missing; the alert was then shown.
    bool CheckMandatoryFields();
    // A mandatory field's message (without showing it).
    static std::string MandatoryMessage(const unsigned char* fieldName, const unsigned char* tableName);
    // The same for a field of a subtable (a subrecord's field).
    static std::string MandatorySubtableMessage(const unsigned char* fieldName, const unsigned char* subtableName);
    // The refusal of a typed character Mac text cannot hold.
    static std::string UnstorableCharacterMessage(const std::u16string& character);

    // --- state ---
    bool EndRequested() const { return fEndRequested; }
    bool CancelRequested() const { return fCancelRequested; }
    uint8_t PostAction() const { return fPostAction; }
    bool IsNewRecord() const { return fNewRecord; }
    // A form shown as a dialog: its record moves and deletion are no
    // actions of its own (their buttons are left as they are).
    void SetDialog(bool dialog) { fDialog = dialog; }
    bool IsDialog() const { return fDialog; }
    // A form shown for a query by example, with its caller's option: what
    // is typed into a field of the form's table stays that field's example
    // and is never stored as its value, a boolean field's buttons are
    // remembered as they are set, nothing is checked as mandatory, and the
    // navigator is the query's.
    void SetQueryByExample(uint8_t option)
    {
        fQueryByExample = true;
        fExampleOption = option;
    }
    bool IsQueryByExample() const { return fQueryByExample; }
    uint8_t ExampleOption() const { return fExampleOption; }
    // The examples typed, by field number of the form's table (an empty
    // text is none).
    const std::map<int16_t, std::string>& Examples() const { return fExamples; }
    // The examples shown as the form opens (those of a showing before).
    void SetExamples(std::map<int16_t, std::string> examples) { fExamples = std::move(examples); }
    // The boolean fields whose buttons were set, by field number: 1 when
    // they were left on true, 2 on false.
    const std::map<int16_t, uint8_t>& ExampleBooleans() const { return fExampleBooleans; }
    bool ExampleTextOf(const FormObject& object, std::string* text) const override;
    // Whether a button of the form, on any page, accepts or cancels the
    // entry: a form without one is shown with the navigator strip, whose
    // buttons do it.
    bool HasOwnEntryButtons() const;
    bool ModificationAllowed() const { return fModificationAllowed; }
    // The current object's text as typed (Mac text), the caret's offset in
    // it and the other end of the selection (the caret's when none).
    const std::string& TypedText() const { return fText; }
    int32_t Caret() const;
    int32_t SelectionAnchor() const;
    FormEventExecutor& Executor() { return fExecutor; }
    const FormEventExecutor& Executor() const { return fExecutor; }
    // The current object's edit box (null: no current object).
    VFrameTextEdit* GetCurrentEditFrame() const { return fCurrent != nullptr ? fEditor : nullptr; }
    // Whether the current object takes text: 0 without a current control,
    // 2 when it is typed into through its edit frame (1, a text-edit
    // record, is not used: every control types into its frame).
    int32_t IsCurrentTextControl() const;
    // Text dropped on the object at the point (window coordinates): the
    // object becomes the current one and the text goes into its edit box
    // where the point falls (option: the four drop-state bytes of the
    // edit box); an active object then hears the after-edit event. False
    // when the object takes no typing or the record may not change.
    bool InsertDroppedText(VFormObject& target, const std::u16string& text, Point point, const uint8_t option[4]);

    // The frame of the object typed into took the value a method gave it:
    // the typed text and the value snapshot follow.
    void EditFrameReloaded(VFormObject* object);

    VFrameTextEdit* EditBoxOf(const VFormObject* object) const override;
    // Also while a form event runs on the form, or while another window
    // of the process's window stack is on top of it; never for a dialog.
    bool IsEditingElsewhere() const override;
    bool HasControlFocus(const VFormObject* object) const override;
    // The focus frame of a control that takes or leaves the focus is
    // drawn again with the area around it.
    void InvalidateFocusFrame(const VFormObject& object);

    // --- the menus (EntryMenus.h) ---
    // A command chosen in the menus: the Edit menus' items act on the
    // current object, the application's items that carry an edit action
    // too; the others are the program's. False for menu 0.
    bool HandleMenuCommand(int32_t command);
    // An Edit menu's item on the current object; false when the item stands
    // for no action or the action was refused.
    bool HandleEditMenuCommand(int32_t command);
    // The states of the standard actions as the form has them now
    // (kEntryActionStateCount bytes): the record moves by the record's
    // place in the table's selection (none for a new record), the deletion
    // by whether the record may be changed, the subform actions by the
    // current subform, the edit actions by the current object's edit box;
    // the others left alone.
    void ComputeActionStates(uint8_t* states) const;
    // Gives the buttons of the page that carry a standard action the state
    // of their action (an action the form leaves alone leaves its buttons
    // as they are): a button changes only when its state does, and is then
    // drawn again. True when any button changed.
    bool ApplyActionStatesToButtons();
    // The buttons' states are computed again at the next idle time: after
    // each event, a method run outside one, and a record loaded.
    void SetActionStatesStale() { fActionStatesStale = true; }
    // A resize the form's method hears once its event in progress is over.
    void SetPendingResize(bool pending) { fPendingResize = pending; }
    bool PendingResize() const { return fPendingResize; }
    // Whether the current object edits several lines (a text field or a
    // variable at least a line and a half high): it takes Return and Enter
    // instead of the accept.
    bool CurrentTakesReturn() const;
    // The same for an object whose lines are this high.
    bool ObjectTakesReturn(const VFormObject* object, int32_t lineHeight) const;

    // --- the window's size (FormWindowSize.h) ---
    // The content the zoom box last zoomed the window from (empty: not
    // zoomed).
    Rect ZoomedFrom() const { return fZoomedFrom; }
    void SetZoomedFrom(const Rect& content) { fZoomedFrom = content; }
    // The size the objects were last laid out for as the form followed its
    // window (larger than the area while the form scrolls), with the area
    // it was for: the next size change moves the objects from there.
    struct WindowLayout {
        int32_t areaWidth = -1;
        int32_t areaHeight = -1;
        int32_t width = 0;
        int32_t height = 0;
    };
    const WindowLayout& LaidOutFor() const { return fLaidOutFor; }
    void SetLaidOutFor(const WindowLayout& layout) { fLaidOutFor = layout; }
    // Whether the window shows the form's scroll bars where the form is
    // larger than the window (set before the entry starts; the entry
    // commands clear it with their "*"). A list shows its own vertical bar
    // instead, beside its rows (the list display puts it there).
    void SetScrollBars(bool shown) { fScrollBars = shown; }
    bool HasScrollBars() const { return fScrollBars; }
    // The press of a scroll bar at the point (window coordinates): the
    // arrows move by a step, the track by a page, the thumb follows the
    // pointer until the button is released (TrackBarDrag). False when no
    // bar lies there.
    bool HandleScrollBarPress(Point point);
    // A move of the pointer while the thumb is held: the form scrolls to
    // where the thumb is dragged; false when no thumb is held.
    bool TrackBarDrag(Point point, bool buttonDown);

private:
    // The window's activation changed: the list's rows and the subforms
    // that show their highlight through their objects' colours are drawn
    // again in the highlight colour of the new state.
    void RedrawHighlightsThroughObjects();
    // The subform of the entry that may take the focus (null: not one).
    VFormObject_Subform* EnterableSubform(FormObject* entry) const;
    // Makes the subform current and shows where its keys go.
    bool EnterSubformByTab(VFormObject_Subform* subform);

    // Stores the typed text into the object's field or variable; true
    // when the stored value changed.
    bool StoreEnteredText(VFormObject* object);
    // The object's frame becomes the edit box with the value's text to
    // edit: the whole of it selected unless the object was clicked into.
    void LoadTypedText(VFormObject* object, uint8_t mode = kFocusModeRequest);
    // An object that offers a stored choice list shows it in the program's
    // chooser; the chosen item replaces the typed text.
    void InsertListValue(VFormObject* object, int16_t list);
    // The choice list an object that took the focus offers: a field's or
    // an enterable variable's (display kind 0), unless Option (Alt) is
    // held.
    void OpenChoiceList(VFormObject* object);
    // The object whose frame is the edit box (null: none).
    VFormObject_Control* EditingControl() const;
    // The entry filter of the object typed into (null: none).
    VInputFilter* EditFilter() const;
    // The object typed into gives its frame back to showing its value;
    // the edit box is no one's any more.
    void DropEditor();
    // A keystroke for the edit box: through the rich-text editor of a text
    // area, else to the box.
    void KeyToEditor(const VKeySwitch& key);
    // A key typed into the current object's edit box: the object hears
    // of it before (17) and after (28) it goes in, and, unless it only
    // moved the caret (arrows, Home, End, the page keys), that its text
    // was edited (45).
    void TypeKey(uint8_t character, uint16_t modifiers);
    // A key that is the keyboard shortcut of one of the form's active
    // objects presses it (a hidden one takes the key and does nothing) and
    // runs its click; false when the key is no object's shortcut.
    bool PressShortcutObject(const TbEventRecord& event);
    // The mouse over the form's window, at idle time: the object it left
    // hears that (36), the object it came over hears that (35), and while
    // it stays the object (or, over none, the form) hears each move or
    // change of the modifier keys (37).
    void TrackMouseOver();
    // Up or Down in a combo box being typed into: its array steps to the
    // previous or next element, whose text (the array holds it already)
    // replaces the typed one; the object hears the key (17) and the edit
    // (45). False when the element did not move.
    bool StepComboByKey(uint8_t character);
    // The edit box's text into fText, after every change.
    void SyncTypedText();
    // Whether the edit box may take the key (a read-only record takes only
    // moves and copies).
    bool KeyAllowed(uint8_t character, uint16_t modifiers) const;
    bool PerformEditAction(int16_t action);
    // A click in the menu bar, or a command key the form does not use: the
    // menus, with the states of now.
    bool HandleMenuEvent(const TbEventRecord& event);
    bool PerformMenuAction(int16_t action);
    void InvalidateCurrent();
    bool IsButton(const FormObject* entry) const;
    // The standard action a button carries (0: none).
    int16_t GetStandardAction(const FormObject* entry) const;
    // The page a page move (actions 8 to 11) goes to; 0 when it is not
    // available (a list, the last page for next, the first for previous).
    int32_t PageOfAction(int16_t action) const;

    FormEventExecutor fExecutor;
    // The object under the mouse at the last idle time (null: none), where
    // the mouse was (window coordinates; fMouseOverWindow: over the
    // window's content) and the modifier keys then.
    VFormObject* fHovered = nullptr;
    Point fHoverMouse = {};
    uint16_t fHoverModifiers = 0;
    bool fMouseOverWindow = false;
    // The list boxes take their presses and, after one, their keys.
    ListBoxInput fListBoxes{*this, fExecutor};
    // The hierarchical lists likewise.
    HierListInput fHierLists{*this, fExecutor};
    // The pop-up, drop-down list or combo box last pressed takes the
    // arrows and typed characters until a press lands elsewhere, while no
    // object is typed into (null: none).
    VFormObject* fPopupKeys = nullptr;
    bool fNewRecord;
    bool fModificationAllowed;
    // The accept key asked for: the record ends once the current object
    // leaves and the form's method allows it.
    bool AcceptByKey();
    // The edit box takes the pointer's moves: a click in it, button down.
    bool fDragging = false;
    bool fActionStatesStale = true;
    bool fPendingResize = false;
    bool fDialog = false;
    bool fQueryByExample = false;
    uint8_t fExampleOption = 0;
    std::map<int16_t, std::string> fExamples;
    std::map<int16_t, uint8_t> fExampleBooleans;
    // A query by example's field object of the form's table (not a
    // boolean one, whose buttons keep the record's value): its field
    // number, else 0.
    int16_t ExampleField(const FormObject& object) const;
    // A boolean field's buttons were set on a query by example's form.
    void NoteExampleBoolean(const FormObject& object, bool value);
    // The form's own menu bar while it shows.
    FormMenuBarState fMenuBar;
    bool fStarted = false;
    bool fClosed = false;
    bool fRecordUnloaded = false;   // the form heard the unload of the record shown
    bool fEndRequested = false;
    bool fCancelRequested = false;
    uint8_t fPostAction = 0;
    bool fRejected = false;
    int16_t fRejectedField = 0;
    FormObject* fCurrent = nullptr;
    int32_t fFocusDepth = 0;
    VFormObject_Subform* fCurrentSubform = nullptr;
    // The edit box: the edit frame of the object typed into (null: none).
    // Each field and active object keeps a frame of its own (an object that
    // edits several lines, a text area, the field of a rich-text editor,
    // which takes its keystrokes), with its compiled entry filter while it
    // is typed into; fEditing is the object whose frame it is. fText is the
    // text typed (the frame's, as Mac text).
    VFrameTextEdit* fEditor = nullptr;
    FormObject* fEditing = nullptr;
    std::string fText;
    // The value snapshot: the text the current object showed when it took
    // the focus.
    std::string fTextAtFocus;
    bool fValueSnapshotHeld = false;
    // The pending focus request (null: none), its element or row (-1) and
    // whether the index was given.
    VFormObjectRef* fPendingFocus = nullptr;
    int32_t fPendingFocusIndex = -1;
    bool fPendingFocusSet = false;
    // The pending text selection (-1, -1: none).
    int32_t fPendingSelectionStart = -1;
    int32_t fPendingSelectionEnd = -1;
    // Splitter moves waiting for the refresh to end.
    ASlidesArray fPendingSplitterMoves;
    // The current object took the focus as an enterable object (a control
    // focused by a click is not one): the upkeep moves the focus on when a
    // method makes it unenterable.
    bool fCurrentWasEnterable = false;
    // Takes the pending request (the caller releases the reference).
    VFormObjectRef* TakePendingFocus(int32_t* index, bool* set);
    Rect fZoomedFrom = {};
    WindowLayout fLaidOutFor;
    bool fScrollBars = false;
    // The thumb held: its bar, where the press was and the value then.
    struct BarDrag {
        bool held = false;
        bool vertical = false;
        Point from = {};
        int32_t value = 0;
    };
    BarDrag fBarDrag;
};

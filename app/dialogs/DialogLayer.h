// The dialog-by-name layer: the program's own dialogs are ordinary forms
// of its resource file ('FOKQ' resources found by NAME in the open resource
// chain, each with its font list 'FON#' of the same id). A dialog is opened
// in a window of its own over a private set of language variables, run one
// pass at a time by the caller (RunDialog waits for the process's next
// event by yielding, so every other process keeps running), its variables
// read and written by name between passes, and closed. One thread: a
// record belongs to the process that opened it.
//
// A hierarchical list object (its variable holds the list's reference)
// takes the presses in it and, after one, the keys it answers; a press that
// changes its selection, or a double click, ends a pass naming it.
//
// An array list object (its variable an array) chooses the element pressed
// and ends a pass naming its variable.
//
// What the layer understands of a dialog's form: the active objects named
// "bOK" (or any default button) accept the dialog, "bCancel" cancels it;
// Return and Enter accept, Escape cancels; the first enterable variable
// object takes the typed characters (Backspace removes the last one), Tab
// moves the typing on to the next enterable object and a click on one
// makes it take the typing. An entry the caller marks as secret (a
// password) keeps what is typed in the record only, its variable showing
// one bullet a character, and the record wipes it when it is freed.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class VFormContext;
class VKQVariables;
struct FormObject;
struct TbEventRecord;
struct TbWindowRecord;

// Modes of OpenDialog: modal (the caller runs the loop); the others are
// modeless.
constexpr int16_t kDialogModal = 1;
constexpr int16_t kDialogModeless = 0;

// The window definition of a dialog's window unless its opener asks for
// another: the plain dialog box the program's dialogs are drawn with.
constexpr int16_t kDialogDefaultProcId = 1;

// The window-table kind a dialog's window gets, and the four-character
// kind code every dialog window carries.
constexpr int32_t kDialogWindowClass = 4;
constexpr uint32_t kDialogKindCode = 0x444C4B51;   // 'DLKQ'

// A process's three dialog-mode flags: inside a dialog, a dialog's
// variables are the current ones, and those are suspended (the process's
// own current again).
struct ProcessDialogFlags {
    uint8_t inDialog = 0;
    uint8_t variablesCurrent = 0;
    uint8_t suspended = 0;
};

struct DialogRecord;

// The saved process state while a dialog's variables are the current ones
// (or, entered for a call, while the process's own are again).
struct DialogContextSave {
    VKQVariables* processSet = nullptr;
    int16_t resourceFile = -1;
    bool switched = false;
    ProcessDialogFlags flags;
    DialogContextSave* previous = nullptr;
    // What EnterContextForCall did, for LeaveContextForCall.
    enum class ForCall : uint8_t { kNone, kDialog, kOuter } forCall = ForCall::kNone;
    DialogRecord* forCallRecord = nullptr;
    uint32_t forCallSerial = 0;
};

struct DialogRecord;
struct DialogPlugInAreas;

// What a dialog's own code adds to the layer's handling: keys and clicks
// it takes before the layer does (true: taken, the layer does nothing
// more), and drawing over the form each time the form was drawn. Clicks
// come in the window's local coordinates. The default takes nothing.
class DialogEventHandler {
public:
    virtual ~DialogEventHandler() = default;
    virtual bool DialogKey(DialogRecord* /*record*/, uint8_t /*character*/, uint8_t /*keyCode*/,
        uint16_t /*modifiers*/)
    {
        return false;
    }
    virtual bool DialogClick(DialogRecord* /*record*/, int16_t /*h*/, int16_t /*v*/, uint16_t /*modifiers*/)
    {
        return false;
    }
    // The mouse wheel (120ths of a notch, away from the user positive).
    virtual bool DialogWheel(DialogRecord* /*record*/, int32_t /*delta*/) { return false; }
    virtual void DialogDrawn(DialogRecord* /*record*/) {}
};

// The owner of a modeless dialog, told of each pass its events ended (the
// record's objectName, finished and cancelled tell which). The owner may
// close the dialog there; the layer does not touch the record afterwards.
class ModelessDialogOwner {
public:
    virtual ~ModelessDialogOwner() = default;
    virtual void ModelessPassEnded(DialogRecord* record) = 0;
    // The record was freed with the process that opened it.
    virtual void ModelessDialogGone() = 0;
};

// The values a dialog's owner keeps in one of its objects (DialogRecord's
// objectExtras).
struct DialogObjectExtras {
    uint8_t displayByte = 0;
    std::string extraText;
    // Each setting: its kind (5 until set) and two values.
    int32_t settings[2][3] = {{5, 0, 0}, {5, 0, 0}};
};

struct DialogRecord {
    DialogRecord();
    ~DialogRecord();
    DialogRecord(const DialogRecord&) = delete;
    DialogRecord& operator=(const DialogRecord&) = delete;

    std::unique_ptr<VFormContext> context;
    // A number no other record of the program's run had, so that a record
    // made where a freed one stood is told apart from it.
    uint32_t serial = 0;
    VKQVariables* variables = nullptr;   // retained; private unless shared with the process
    TbWindowRecord* window = nullptr;
    int16_t mode = kDialogModal;
    bool variablesOnly = true;           // no form open on the record
    int32_t pendingValue = 0;            // the value message 35 left while no form was open
    int16_t formId = 0;
    int16_t resourceFile = -1;           // the file the form came from
    int16_t process = 0;                 // the process that opened it
    unsigned char formName[32] = {};
    // The state of the current pass.
    bool finished = false;
    bool cancelled = false;
    unsigned char objectName[32] = {};   // the object that ended the pass
    FormObject* entry = nullptr;         // the object that takes typed text
    // The selection in the entry's text (character offsets from 0, start
    // up to end), valid while selectionEntry is the entry: a typed
    // character replaces it, Backspace removes it; otherwise the typing
    // goes on at the end of the text.
    const FormObject* selectionEntry = nullptr;
    int32_t selectionStart = 0;
    int32_t selectionEnd = 0;
    // Which end of a selection Shift and an arrow move: the start once a
    // Shift-extended selection grew leftwards, else the end.
    bool selectionMovesStart = false;
    FormObject* list = nullptr;          // the hierarchical list that takes the keys
    // Titles that replace the buttons' own (empty: the form's).
    std::string okTitle;
    std::string cancelTitle;
    DialogContextSave* enteredContexts = nullptr;
    // The nesting of BeginDialogUpdate (DialogByName.h).
    int16_t updateNesting = 0;
    // The variable whose entry is secret (empty: none), and what was typed
    // into it: never in a variable, wiped when the record goes.
    std::string secretVariable;
    std::string secretText;
    // The entry being typed into whose variable held a number, a date or a
    // time: while it is typed into the variable holds the text; when the
    // entry is left or a pass ends, the text becomes a value of the
    // variable's own kind again.
    const FormObject* typedEntry = nullptr;
    std::string typedVariable;
    uint8_t typedKind = 0;
    // The event that ended the last pass, and whether it was a double click
    // in a list.
    int16_t lastEventKind = 0;
    bool doubleClick = false;
    // While held (DialogRedrawHold), a redraw asked for is only noted; the
    // hold's end draws the dialog once.
    int32_t redrawHolds = 0;
    bool redrawDue = false;
    // The last press on an element of an array list (a second one on the
    // same element soon after is a double click).
    struct ListPress {
        const FormObject* object = nullptr;
        int32_t element = 0;
        uint32_t when = 0;
    } lastListPress;
    // A modeless dialog's ended pass was read by its owner.
    bool passTaken = false;
    // A modeless dialog's owner told of its passes (null: the owner reads
    // them with TakeModelessPass); not owned.
    ModelessDialogOwner* modelessOwner = nullptr;
    // The dialog's own handling (null: none); not owned.
    DialogEventHandler* handler = nullptr;
    // The plug-in areas the dialog bound and those of its form
    // (DialogPlugInAreas.h); null until one is bound.
    std::unique_ptr<DialogPlugInAreas> plugInAreas;
    // A modeless dialog's event routine given by its owner: the events
    // routed to the dialog go to it (it dispatches them itself); true when
    // it took the event. Empty: the layer dispatches them.
    std::function<bool(DialogRecord*, const TbEventRecord&)> modelessHandler;
    // Told of the form events of the dialog's objects as the layer takes
    // them (kDialogFormEvent... below): the kind, the name of the object's
    // variable (or its object name; empty when none) and the event. Set by
    // the dialog's owner (the framework's dialog class, through the host
    // entry point); empty: nobody is told.
    std::function<void(DialogRecord*, int16_t, const unsigned char*, const TbEventRecord&)> formEventCallback;
    // A 32-bit value its owner keeps with the dialog (a plug-in's
    // reference to its own object); never read here.
    int32_t backPointer = 0;
    // The last drop on one of its objects (DialogDragDrop.h), which ended a
    // pass with the target's name.
    struct Drop {
        bool received = false;
        unsigned char sourceName[32] = {};   // the source's variable or object name
        const DialogRecord* sourceDialog = nullptr;   // the source's dialog; null: none
        uint32_t sourceSerial = 0;
        int32_t dragPosition = -1;   // the source's row or element (-1: the object)
        int32_t dropPosition = -1;   // the target's row (-1: the object)
        unsigned char targetName[32] = {};
    } drop;
    // A modal dialog's loop dimmed its process's menus (what the menus
    // delegate kept to give them back when the record goes).
    bool menuBarSaved = false;
    void* savedMenuState = nullptr;
    // Whether the form follows its window's width and height when the
    // window is resized (ResizeDialogWindow): the objects keep their
    // places and sizes across (down) when it does not.
    bool followsWidth = true;
    bool followsHeight = true;
    // The two 16-bit values a plug-in stored in objects by name
    // (SetDialogObjectPair): the program reads none of them; they stay
    // with the objects for their owner.
    std::map<const FormObject*, std::pair<int16_t, int16_t>> objectPairs;
    // The other values a dialog's owner keeps in its objects (DialogVariables.h:
    // the display byte, the extra text and the two settings of a plain
    // variable object): stored for the owner, which reads them back; the
    // program draws none of them.
    std::map<const FormObject*, DialogObjectExtras> objectExtras;
};

// The form events a dialog's owner is told of (formEventCallback): a press
// on an object (before the layer handles it; on a thermometer, ruler or
// dial once the mouse is released, the gauge holding the value it ended
// at), a key (before it reaches the object that takes the typing), the
// dialog's timer.
constexpr int16_t kDialogFormEventClick = 4;
// A double click on an element of an array list (before the pass it ends).
constexpr int16_t kDialogFormEventDoubleClick = 13;
// A drop on an object (DialogDragDrop.h), told once the drop is noted, so
// that the owner may ask for its source, and before the pass it ends.
constexpr int16_t kDialogFormEventDrop = 16;
constexpr int16_t kDialogFormEventKey = 17;
// A key typed into an entry changed its text (after the variable holds it).
constexpr int16_t kDialogFormEventEntryChanged = 20;
constexpr int16_t kDialogFormEventTimer = 27;
// The messages the dialog's user sends its owner (DialogByName.h): run the
// form's method once (33); the current edit asked for (34); two with a
// 32-bit value, in the event's message (35, 36).
constexpr int16_t kDialogFormMessageRunMethod = 33;
constexpr int16_t kDialogFormMessageCurrentEdit = 34;
constexpr int16_t kDialogFormMessage35 = 35;
constexpr int16_t kDialogFormMessage36 = 36;

// The modeless dialogs: a modeless dialog's window has the kind 'DLKQ',
// whose handler gives the window's events to the dialog, only inside the
// process that opened it (a process never runs another's dialog). Its
// owner reads each pass as it ends (TakeModelessPass).
// The dialog shown in the window (modal or not), or null.
DialogRecord* DialogRecordOfWindow(TbWindowRecord* window);
// The modeless dialog shown in the window, or null.
DialogRecord* FindDialogOfWindow(TbWindowRecord* window);
// Gives the event to the current process's modeless dialog it concerns: a
// click in its window, a key while its window is the front one, its
// window's update or activation. True when a dialog took it.
bool RouteEventToModelessDialog(const TbEventRecord& event);
// The modeless dialog's ended pass, when one ended since the last call:
// true, with the object that ended it and whether it cancelled; the pass
// is then cleared for the next one.
bool TakeModelessPass(DialogRecord* record, unsigned char* objectName, bool* finished, bool* cancelled);
// The idle step of the modeless dialogs: each visible modeless dialog of
// the current process whose owner gave it an event routine gets an idle
// event (kDialogIdleEvent); the walk ends for this tick when a routine
// opened or closed a dialog. Null and idle events routed above run it.
constexpr int16_t kDialogIdleEvent = 18;
void RunModelessDialogIdle();
// Installs (and removes) the handler of the dialogs' window kind.
void RegisterDialogKindHandler();
void UnregisterDialogKindHandler();

// Ends the current pass as if the object of that name (a button) had been
// clicked: finishing it accepts (or cancels) the dialog.
void EndDialogPass(DialogRecord* record, const std::string& objectName, bool finish, bool cancel);

// What the layer asks of the program: whether a user can answer a dialog
// at all (a headless program without scripted input cannot: its dialogs
// then end at once, cancelled), and the dialog's window once drawn (the
// program may keep a picture of it). The null delegate below: a user
// answers, nothing is kept.
class DialogHostDelegate {
public:
    virtual ~DialogHostDelegate() = default;
    virtual bool UserCanAnswer() = 0;
    virtual void DialogDrawn(const DialogRecord& record) = 0;
};
class NullDialogHostDelegate final : public DialogHostDelegate {
public:
    bool UserCanAnswer() override { return true; }
    void DialogDrawn(const DialogRecord&) override {}
};
void SetDialogHostDelegate(DialogHostDelegate& delegate);
// Whether a user can answer a dialog now (the delegate's answer).
bool DialogUserCanAnswer();
void ResetDialogHostDelegate();

// The dialogs of a process that serves a browser: the browser answers
// them, not the screen (the web server hands its delegate in). Such a
// dialog's window stays hidden, and each untimed pass goes to the
// browser instead of waiting for the process's events. The null delegate:
// no process serves one.
class DialogWebDelegate {
public:
    virtual ~DialogWebDelegate() = default;
    // Whether the running process serves a browser.
    virtual bool ServesWeb() = 0;
    // One pass of the dialog served to the browser: ends the pass as the
    // browser's answer says (EndDialogPass); a pass it leaves open ends
    // the dialog as cancelled.
    virtual void ServeDialogOverWeb(DialogRecord* record) = 0;
};
class NullDialogWebDelegate final : public DialogWebDelegate {
public:
    bool ServesWeb() override { return false; }
    void ServeDialogOverWeb(DialogRecord*) override {}
};
void SetDialogWebDelegate(DialogWebDelegate& delegate);
void ResetDialogWebDelegate();

// The menus while a modal dialog runs: when its loop first runs the
// program dims the menus of the dialog's process (the Edit items stay as
// the focus sets them) and keeps what it dimmed; when the record goes,
// the program enables exactly those again. The null delegate changes
// nothing.
class DialogMenuDelegate {
public:
    virtual ~DialogMenuDelegate() = default;
    virtual void* DimMenus(int16_t process) = 0;
    virtual void RestoreMenus(void* dimmed) = 0;
};
class NullDialogMenuDelegate final : public DialogMenuDelegate {
public:
    void* DimMenus(int16_t) override { return nullptr; }
    void RestoreMenus(void*) override {}
};
void SetDialogMenuDelegate(DialogMenuDelegate& delegate);
void ResetDialogMenuDelegate();

// Errors kept by the layer for its caller.
constexpr int16_t kErrDialogNoForm = -10530;     // no form of that name in the resource chain
constexpr int16_t kErrDialogDamaged = -10531;    // the form's description cannot be read
constexpr int16_t kErrDialogNoWindow = -10532;   // the window cannot be made
// The error of the last OpenDialog (0 when it opened).
int16_t LastDialogError();

// A record without a form, for presetting variables; with ownVariables the
// dialog gets a fresh variable set, else it shares the process's set.
// Null when memory is short.
DialogRecord* NewDialogVariables(bool ownVariables);
// Opens the form of that name (at most 31 characters) in a window of its
// own, centred on the screen when position is null, and shows it. The
// preset record (from NewDialogVariables, or null) becomes the dialog's
// record. Null when the form is not there (the preset record stays the
// caller's), with the reason in LastDialogError.
// How a dialog's window is made: its place (empty: the layer places it),
// its window definition, a close box, and whether it stays hidden once
// made (the caller shows it).
struct DialogOpening {
    Rect position{};
    int16_t procId = kDialogDefaultProcId;
    bool closeBox = false;
    bool keepHidden = false;
};
DialogRecord* OpenDialog(const std::string& formName, int16_t mode, DialogRecord* preset);
DialogRecord* OpenDialog(const std::string& formName, int16_t mode, DialogRecord* preset,
    const DialogOpening& opening);
// The same with the window's title given (OpenDialog gives the form's
// name).
DialogRecord* OpenTitledDialog(const std::string& formName, const std::string& title, int16_t mode,
    DialogRecord* preset, const DialogOpening& opening = {});
// Builds and shows the dialog of the form resource found (its name Pascal,
// at most 31 characters), as OpenDialog does past the look-up.
DialogRecord* OpenDialogForm(const unsigned char* title, const unsigned char* name, Handle resource, int16_t mode,
    DialogRecord* preset, const DialogOpening& opening = {});
// Makes the window of the record's open form (its mode and form name set):
// placed on the position when one is given (a form whose window may not be
// resized keeps its own size there), else, for a modeless dialog, where
// the user last left it (DialogByName.h), else centred; a place off the
// screen is centred too. The window has the definition and the close box
// asked for. The record's window stays null when none could be made.
void CreateDialogWindow(DialogRecord* record, const unsigned char* title, const Rect* position,
    int16_t procId = kDialogDefaultProcId, bool closeBox = false);
// One pass of the modal loop: waits for the process's events until one
// ends the pass (an object was hit, the dialog was accepted or cancelled);
// *objectName (32 bytes, or null) gets the object's name, *cancelled
// whether the dialog was cancelled. True when the dialog finished. A
// process that is stopping cancels its dialog.
bool RunDialog(DialogRecord* record, unsigned char* objectName, bool* cancelled);
// RunDialog for at most ticks (a sixtieth of a second each): false with an
// empty *objectName when the time ran out first.
bool RunDialogFor(DialogRecord* record, int32_t ticks, unsigned char* objectName, bool* cancelled);
// Whether the running process was asked to stop (its dialogs end, cancelled).
bool DialogProcessStopping();
// Hands one event to the dialog; false when it is not the dialog's (an
// update or activation of another window).
bool DispatchDialogEvent(DialogRecord* record, const TbEventRecord& event);
// Ends the running dialog from inside: accepted or cancelled.
void EndDialog(DialogRecord* record, bool cancel);
// Unloads the form (the record keeps its variables).
void UnloadDialog(DialogRecord* record);
// Unloads, disposes of the window and the variables, frees the record.
// Null is ignored.
void CloseDialog(DialogRecord* record);
// Unloads the form and hides and closes the window; the record stays with
// its variables (a variables-only record, closed later).
void UnloadDialogWindow(DialogRecord* record);
// Unloads the form and leaves the window to the caller: the record no
// longer knows it (CloseDialog then frees the record alone). The window,
// or null when the record had none.
TbWindowRecord* DetachDialogWindow(DialogRecord* record);
// Sizes the dialog's window to width by height (each at least 1, at most
// 32000) and lets the form's objects follow the new size as their resize
// flags say; the dialog is drawn again.
void ResizeDialogWindow(DialogRecord* record, int32_t width, int32_t height);

// The form's size limits across and down (minimum and maximum of each):
// the forms of this program set none, so 0 and 32000.
void GetDialogSizeLimits(DialogRecord* record, int32_t* minWidth, int32_t* maxWidth, int32_t* minHeight,
    int32_t* maxHeight);
// Stores the two values in every object of that object name (its own
// name, else an active object's variable; on every page); the number of
// objects. GetDialogObjectPair reads the first
// one's back (false when none holds a pair).
int32_t SetDialogObjectPair(DialogRecord* record, const std::string& objectName, int16_t first, int16_t second);
bool GetDialogObjectPair(DialogRecord* record, const std::string& objectName, int16_t* first, int16_t* second);

// Every record process n still holds, freed: a process disposed of while
// its dialog waits never returns to close it. Its form is dropped without
// running any of its methods (the process is gone), its window closed.
// Main fiber only (the scheduler's disposal). Counts them.
int32_t CloseDialogsOfProcess(int16_t n);
// The records alive (opened or preset, not yet freed).
int32_t CountDialogRecords();
// Whether the record is alive (not yet freed, by its owner or with its
// process).
bool IsDialogRecordAlive(const DialogRecord* record);
// How many ticks a pass's wait for the next event may sleep: none for a
// dialog whose timer runs at every tick (-1), the period of a timer of 1
// to 4 ticks, else (no timer, or a longer one) 5.
int32_t DialogSleepTicks(const DialogRecord* record);

// Makes the dialog's variables the process's current set (and the form's
// resource file the current one), and back; strictly nested per dialog.
void EnterDialogContext(DialogRecord* record, DialogContextSave* save);
void LeaveDialogContext(DialogRecord* record, DialogContextSave* save);

// The running process's dialog-mode flags as bits: bit 0 in a dialog, bit
// 1 a dialog's variables are the current ones, bit 2 they are suspended.
uint8_t CurrentDialogContextFlags();
// The running process's flags, kept in *save (when given) and set to the
// three values; and put back.
void SaveProcessDialogFlags(ProcessDialogFlags* save, uint8_t inDialog, uint8_t variablesCurrent, uint8_t suspended);
void RestoreProcessDialogFlags(const ProcessDialogFlags& save);
ProcessDialogFlags CurrentProcessDialogFlags();
// The process ended: its flags and parked variables are forgotten.
void ForgetProcessDialogState(int16_t process);
// While a dialog's variables are the current ones, makes the process's own
// set (parked when the dialog's was made current) current again, the flags
// cleared; and back. Strictly nested with the dialog's other frames.
void EnterOuterVariables(DialogRecord* record, DialogContextSave* save);
void LeaveOuterVariables(DialogRecord* record, DialogContextSave* save);
// One form context calls into another: the called one's dialog's variables
// are made current when it belongs to a dialog; otherwise, when the
// calling one belongs to a dialog, the process's own. Nothing for two
// contexts of no dialog. Left with the same frame; when the dialog was
// closed during the call (its frames left with it), leaving does nothing.
void EnterContextForCall(const VFormContext* calling, const VFormContext* called, DialogContextSave* save);
void LeaveContextForCall(DialogContextSave* save);
// The dialog whose variables are the running process's current ones (its
// context entered, not suspended for a call out of it); null when none.
DialogRecord* DialogOfCurrentVariables();
// A call from the dialog whose variables are current out to code of no
// form (a project method): the process's own variables are made current
// for it (nothing when no dialog's are); left with LeaveContextForCall.
void EnterCallOutOfCurrentDialog(DialogContextSave* save);

// Draws the whole dialog now (the objects show their variables' values),
// or once at the end of a hold on it.
void RedrawDialog(DialogRecord* record);

// Holds the dialog's redraws for its life: a routine that changes many
// objects in turn (a page set up object by object) draws the dialog once
// at the end rather than once a change. A dialog loop that starts while
// one is held draws what is due first, so that nothing shows stale.
class DialogRedrawHold {
public:
    explicit DialogRedrawHold(DialogRecord* record);
    ~DialogRedrawHold();
    DialogRedrawHold(const DialogRedrawHold&) = delete;
    DialogRedrawHold& operator=(const DialogRedrawHold&) = delete;

private:
    DialogRecord* fRecord;
};

// --- variables and objects by name ---
// Text variables of the dialog, Mac Roman (created when missing; a text is
// cut to 255 characters); reading a missing variable gives "", a number
// its text.
void SetDialogText(DialogRecord* record, const std::string& name, const std::string& text);
std::string GetDialogText(DialogRecord* record, const std::string& name);
// The form object showing that variable (or named so); null when none.
FormObject* FindDialogObject(DialogRecord* record, const std::string& name);
// Shows or hides the objects showing that variable (or, with byObjectName,
// named so: their own name, else an active object's variable), on every
// page, and redraws the dialog when one changed; the
// number of objects changed.
int32_t ShowDialogObjects(DialogRecord* record, const std::string& name, bool byObjectName, bool visible);
// Shows page n of the dialog's form (1 to its page count; others change
// nothing): the typing goes to the first enterable object of page 0 or of
// that page, and the dialog is redrawn. The page shown (0 without a form).
void GotoDialogPage(DialogRecord* record, int32_t page);
int32_t GetDialogPage(DialogRecord* record);
// Makes the enterable object showing that variable the one that takes the
// typing (and the keys, which a list then no longer takes); false (nothing
// changed) when there is none.
bool FocusDialogObject(DialogRecord* record, const std::string& name);
// Enables or disables the objects showing that variable: a disabled
// object is drawn dimmed and takes no press, no typing and no focus (the
// typing leaves it). The mark is the variable's own (its marker, which the
// language's button commands set too), so it stays with the variable and
// a setting equal to the current one changes nothing, not even the
// variable's change counter. A variable an object of the form shows is
// made (undefined) when the dialog does not hold it yet. True when the
// setting changed; false for a variable nothing shows and the dialog does
// not hold.
bool EnableDialogObject(DialogRecord* record, const std::string& name, bool enabled);
// Whether the dialog holds (or its form shows) the variable and its
// objects are enabled.
bool IsDialogObjectEnabled(DialogRecord* record, const std::string& name);
// The name of the variable the typing goes to ("" when none).
std::string DialogEntryVariable(DialogRecord* record);
// Wipes the secret text in place (the bytes are overwritten, then cleared).
void WipeDialogSecret(std::string* text);

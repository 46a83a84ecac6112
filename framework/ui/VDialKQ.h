// The framework's dialog class: the base of the program's own internal
// dialogs and modeless tool windows. A VDialKQ lays out and draws nothing
// itself: its layout is one of the program's own forms, found by name, and
// every operation on it goes through the host entry point (gHostEntryPoint)
// with a negative selector, which hands it to the program's dialog layer.
// The layer opens the form in a window, runs its loop and tells the dialog
// of each form event; the dialog turns them into the virtual operations
// below, which subclasses override: PrepareOpen presets variables,
// DoObjectAction reacts to buttons, CanAccept validates, OnAccepted reads
// the results; IsPaletteWindow and GetKindCode make a tool window. Then
// DoModal (modal) or OpenModeless (modeless).
//
// Variables and objects of the form are addressed by name (at most 31
// characters; texts are Mac Roman, at most 255 characters unless said).
// Without a host entry point nothing opens and every getter answers 0 or
// empty. One thread: the fiber of the process that made the dialog.
#pragma once

#include "framework/core/VObject.h"
#include "framework/ui/VDialKQPlugIn.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VCommand;
class VMenu;
class VPictData;
class VPicture;
class VCommandMgr;
class VFrame;
class VString;
struct HostParamBlock;

// The pop-up menus of the dialogs: the menus lie above the dialog class,
// so the program gives the one that shows them. PopUpMenuAt shows the menu
// at the global point with the item (from 1; 0: none) checked and answers
// the item chosen (0: none). The null delegate shows nothing and answers 0.
class DialogPopUpMenuDelegate {
public:
    virtual ~DialogPopUpMenuDelegate();
    virtual int16_t PopUpMenuAt(VMenu& menu, int32_t h, int32_t v, int16_t checkedItem);
};
void SetDialogPopUpMenuDelegate(DialogPopUpMenuDelegate& delegate);
void ResetDialogPopUpMenuDelegate();

// The values of a dialog's variables: the host reads a variable whole into
// a variable record of the engine bridge (kDialogVariableRecordSize bytes),
// which lies above the dialog class; the program gives the conversion.
// NewRecord makes a record undefined (a variable that is not there leaves
// it so); TakeValue answers a new value (the caller's; null for an
// undefined one), TakePictureHandle a new handle with a picture's data
// (null when the value is no picture or an empty one); both free what the
// record holds. The null delegate answers null, and the dialog then reads
// nothing.
constexpr int32_t kDialogVariableRecordSize = 260;
class VValue;
class DialogValueDelegate {
public:
    virtual ~DialogValueDelegate();
    virtual void NewRecord(uint8_t* record);
    virtual VValue* TakeValue(uint8_t* record);
    virtual Handle TakePictureHandle(uint8_t* record);
};
void SetDialogValueDelegate(DialogValueDelegate& delegate);
void ResetDialogValueDelegate();

// The messages the owner frame gets around a modal run.
constexpr int32_t kDialogRunStartsMessage = -998;
constexpr int32_t kDialogRunEndedMessage = -997;
// The kind code of the dialogs' windows ('DLKQ').
constexpr uint32_t kDialKQKindCode = 0x444C4B51;
// The Edit menu's id in menu commands (form event 18).
constexpr int16_t kDialKQEditMenu = 262;

class VDialKQ : public VObject {
public:
    // Asks the host for the dialog's variables (a fresh set; the dialog
    // layer here gives every dialog its own set, ownVariables or not) and
    // joins the list of open dialogs.
    VDialKQ(VFrame* owner, const char* formName, bool ownVariables = true);
    ~VDialKQ() override;
    VDialKQ(const VDialKQ&) = delete;
    VDialKQ& operator=(const VDialKQ&) = delete;

    // The dialog whose context (the host's number for it) that is, when it
    // is still in the list of open dialogs; null otherwise.
    static VDialKQ* FindDialogOfContext(int32_t context);
    // How many dialogs exist.
    static int32_t CountDialogs();
    // Whether the dialog is in the list of open dialogs.
    static bool IsLive(const VDialKQ* dialog);
    // The dialogs of those contexts went with their process (disposed of
    // without unwinding its stack): they leave the list untouched, and a
    // modeless one, made with new, is deleted without asking the host.
    static void ForgetDialogsOfContexts(const std::vector<int32_t>& contexts);

    // --- running ---
    // Runs the dialog modally to its end: true when it was accepted. A
    // non-zero kind code relabels the registered windows of that kind with
    // 'DLKQ' for the run. Mode 0, 1 or 2 as given (others: 1).
    bool DoModal(uint32_t relabelKind = 0, int16_t mode = 1);
    // Opens the dialog modeless: true when its window is open and stays
    // open. The object must have been made with new: it deletes itself
    // when it closes (CloseModeless).
    bool OpenModeless(int32_t referenceValue = 0, bool palette = false);
    // The modeless routine: the host hands it each event of the window.
    bool HandleModelessEvent(int32_t context, const TbEventRecord& event);
    // OnClose, OnModelessClose, closes the window (its position kept) and
    // deletes the dialog. Not from the event hooks below (the host is still
    // handing the event to the dialog): they end the dialog with
    // AcceptDialog or CancelDialog, and it closes once the event is done.
    void CloseModeless();
    // End the running dialog from inside.
    void AcceptDialog();
    void CancelDialog();
    // The per-event call-back: the form event of that kind (low byte) on the
    // named object, dispatched to the operations below.
    void HandleModalEvent(int32_t context, const TbEventRecord& event, const unsigned char* objectName,
        int16_t kind);

    // --- state ---
    bool IsOpen() const { return fState >= kStateOpen; }
    bool IsRunning() const { return fRunning; }
    bool WasAccepted() const { return fAccepted; }
    int32_t Context() const { return fContext; }
    const std::string& FormName() const { return fFormName; }

    // --- window settings ---
    // Before the window exists: the window kind and the option byte
    // (types 1 to 7; see the table in the source); afterwards nothing.
    void SetWindowType(int16_t type, bool flagA, bool flagB, uint8_t option);
    int16_t WindowKind() const { return fWindowKind; }
    void SetTitle(const std::string& title);
    const std::string& Title() const { return fTitle; }
    void SetWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void GetWindowBounds(int32_t* left, int32_t* top, int32_t* width, int32_t* height);
    void GetWindowSize(int32_t* width, int32_t* height);
    // Width or height -1 keeps that one.
    void ResizeWindow(int32_t width, int32_t height);
    virtual void SetVisible(bool visible);
    void BringToFront();
    WindowPtr GetWindow() const { return fWindow; }
    // The window that shows the dialog (this program keeps no other
    // handle of it).
    WindowPtr GetNativeWindow() const { return fWindow; }
    // Shows the menu as a pop-up at (h, v) from the top-left of the
    // window's content, or of the named object's rectangle, with the item
    // (from 1; 0: none) checked; the item chosen (0: none, or the window
    // is not open).
    int16_t PopUpMenuAt(VMenu& menu, int32_t h, int32_t v, const char* objectName, int16_t checkedItem);

    // --- variables by name ---
    void SetLongVar(const char* name, int32_t value);
    int32_t GetLongVar(const char* name);
    void SetRealVar(const char* name, double value);
    double GetRealVar(const char* name);
    void SetTextVar(const char* name, const std::string& text);
    void SetTextVarC(const char* name, const char* text);
    void ClearTextVar(const char* name);
    std::string GetTextVar(const char* name);
    // Texts of any length (at most 32767 characters).
    void SetLongTextVar(const char* name, const std::string& text);
    void ClearLongTextVar(const char* name);
    std::string GetLongTextVar(const char* name);
    // A date: year, month, day.
    void SetDateVar(const char* name, int16_t year, int16_t month, int16_t day);
    // The variable takes a copy of the picture's bytes; null clears it.
    void SetPictureVar(const char* name, Handle picture);
    void ClearPictureVar(const char* name);
    // A copy of the 'PICT' resource of that id in the open resource chain
    // (none: the variable is cleared).
    void SetPictureVarFromResource(const char* name, int16_t id);
    // A copy of the picture's bytes; false (the variable unchanged) for a
    // picture that holds no picture data of this program's own format.
    bool SetPictureVarFromData(const char* name, const VPictData& data);
    bool SetPictureVarFromPicture(const char* name, const VPicture& picture);
    // The text of the object being edited; false (and empty) when none is.
    bool GetEditedText(std::string* text);
    // The variable's value whole, a new value (the caller's); null when it
    // has none or the program gives no conversion.
    VValue* GetVarValue(const char* name);
    // The variable's picture, a new picture over a copy of its data (the
    // caller's); null when the value is no picture or an empty one.
    VPicture* GetPictureVar(const char* name);
    // The name of the variable whose object takes the typing (at most 31
    // characters; empty: none).
    std::string GetFocusedObjectName();

    // --- arrays by name (elements from 1; an index below 1 or past the
    // end appends) ---
    void MakeEmptyStringArray(const char* name);
    void MakeEmptyTextArray(const char* name);
    void MakeEmptyLongArray(const char* name);
    void MakeEmptyRealArray(const char* name);
    void MakeEmptyPictureArray(const char* name);
    void MakeEmptyDateArray(const char* name);
    void MakeEmptyBooleanArray(const char* name);
    void SetArrayText(const char* name, int32_t index, const std::string& text);
    void SetArrayTextC(const char* name, int32_t index, const char* text);
    std::string GetArrayText(const char* name, int32_t index);
    // Into the caller's Pascal buffer of 256 bytes, cut to 254 characters.
    void GetArrayTextPascal(const char* name, int32_t index, unsigned char* pascal);
    void GetArrayTextInto(const char* name, int32_t index, unsigned char* pascal);
    void SetArrayTextLong(const char* name, int32_t index, const std::string& text);
    std::string GetArrayTextLong(const char* name, int32_t index);
    // The variable rebuilt as a string (text) array of the texts, 1..n.
    void SetArrayFromList(const char* name, const std::vector<std::string>& texts);
    void SetTextArrayFromList(const char* name, const std::vector<std::string>& texts);
    void SetArrayNumber(const char* name, int32_t index, int32_t value);
    int32_t GetArrayNumber(const char* name, int32_t index);
    void SetArrayDate(const char* name, int32_t index, int16_t year, int16_t month, int16_t day);
    void SetArrayBoolean(const char* name, int32_t index, bool value);
    bool GetArrayBoolean(const char* name, int32_t index);
    // -1 when the variable holds no array.
    int32_t GetArraySize(const char* name);
    void DeleteArrayElements(const char* name, int32_t position, int32_t count);
    // The element's position from start on, -1 when none.
    int32_t FindArrayText(const char* name, const std::string& text, int32_t start);
    // A text array of the items of a 'MENU', 'STR#' or 'TXT#' resource.
    void LoadArrayFromResource(const char* name, uint32_t type, int16_t id);
    // Sorts the arrays of those names together by the first (ascending,
    // else descending), the others following its order; at most 20 names
    // are taken, each of at most 31 characters.
    void SetItemList(bool ascending, const std::vector<std::string>& names);

    // --- hierarchical lists of the structure's tables ---
    // The list of the table (0 or less: every table) with its fields, in
    // the variable; a list the dialog made there before is disposed of.
    void CreateHList(const char* name, int16_t table, bool customView = false);
    // The table and field of the list's selected item; false when none.
    bool GetHListSelection(const char* name, int16_t* table, int16_t* field);
    // Selects the list's row (from 1); false when there is none such.
    bool SetHListSelection(const char* name, int32_t position);

    // --- objects by name ---
    void SetVarEnabled(const char* name, bool enabled);
    bool IsVarEnabled(const char* name);
    // The objects showing the variable and those named so.
    void SetObjectVisible(const char* name, bool visible);
    void SetNamedObjectVisible(const char* name, bool visible);
    void SetObjectEnterable(const char* name, bool enterable);
    void SetObjectTitle(const char* name, const std::string& title, bool byObjectName = true);
    void SetObjectPair(const char* name, int16_t first, int16_t second);
    void FocusObject(const char* name);
    // The object showing the variable takes the typing with the characters
    // start up to end (from 0, held to its text; 0 to 32000: all of it)
    // selected: the next typed character replaces them.
    void SelectText(const char* name, int32_t start, int32_t end);
    // The objects showing the variable take the text as their title.
    void SetObjectText(const char* name, const std::string& text);
    // The objects of that name are drawn again.
    void RedrawObject(const char* name);
    // Left, top, width, height of the named objects (all 0 when none).
    void GetObjectRect(const char* name, int32_t* left, int32_t* top, int32_t* width, int32_t* height);
    void SetObjectRect(const char* name, int32_t left, int32_t top, int32_t width, int32_t height);
    int32_t GetCurrentPage();
    void GotoPage(int32_t page);
    void SetResizableH(bool resizable);
    void GetSizeLimits(int32_t* minWidth, int32_t* maxWidth, int32_t* minHeight, int32_t* maxHeight);
    // Each expiry of the period (ticks) reaches OnTimer; 0 stops it.
    void SetTimer(int32_t period, uint32_t startTick = 0);
    void StopTimer();

    // --- the dialog's numbered commands ---
    // A new command of that number (from 1) and name; null for a number
    // below 1, one that exists, or one the command manager has no room for.
    VCommand* GetOrCreateCommand(int32_t index, const VString& name);
    // The command of that number; null when there is none.
    VCommand* GetCommand(int32_t index) const;
    // Deletes the command of that number (numbers outside 1 to the count
    // are ignored).
    void DeleteCommand(int32_t index);

    // The variable changes of one event are drawn once: every setter opens
    // a bracket, the end of the event closes it.
    void BeginVarChanges();
    void CommitVarChanges();

    // --- plug-in areas ---
    // Binds the routine (null: HandlePlugInAreaEvent) to the form's plug-in
    // area of that name; before the form opens, so that the area's
    // initialisation reaches it. With an editor the host is given the
    // editor's area data.
    void BindPlugInArea(const char* objectName, DialogAreaRoutine routine = nullptr, const void* editor = nullptr);
    // The routine of the dialogs' areas: the initialisation (16 or 602)
    // asks the dialog of the area's window for the view (CreatePlugIn) and
    // keeps it in the area's record; every event then goes to the view,
    // and the area's end (17) deletes it.
    static void HandlePlugInAreaEvent(DialogAreaRecord* area, const unsigned char* areaName,
        const PlugInAreaParams* params, AreaEventRecord* event);
    // The view joins the dialog's list (its constructor calls this); the
    // dialog deletes the views of its list when it goes.
    void AddPlugIn(DialogPlugInView* plugIn);
    // The view leaves the list (not deleted).
    void RemovePlugIn(DialogPlugInView* plugIn);
    int32_t CountPlugIns() const;
    // A message a plug-in view of the dialog passes on (its codes above the
    // Edit commands and -994): whether it was handled.
    virtual bool HandlePlugInMessage(VFrame* /*sender*/, int32_t /*code*/, intptr_t /*data*/) { return false; }

protected:
    // --- what subclasses override ---
    virtual void OnModelessClose() {}
    virtual bool OnAccepted() { return true; }
    virtual bool CanCancel(const std::string& /*objectName*/, int32_t /*page*/) { return true; }
    virtual bool CanAccept(const std::string& /*objectName*/, int32_t /*page*/) { return true; }
    // The view that serves the form's plug-in area of that name, made when
    // the area is initialised (null: the area stays empty).
    virtual DialogPlugInView* CreatePlugIn(const std::string& /*areaName*/, const PlugInAreaParams& /*params*/)
    {
        return nullptr;
    }
    virtual bool PrepareOpen() { return true; }
    virtual bool InitDialog() { return true; }
    virtual void OnClose() {}
    virtual bool DoCommandNumber(int32_t /*command*/) { return false; }
    virtual void DoObjectAction(const std::string& /*objectName*/, int32_t /*page*/) {}
    virtual void OnTimer(int32_t /*page*/) {}
    virtual void OnKind29(int32_t /*page*/) {}
    // Runs DoObjectAction with the data-change flag set.
    virtual void OnDataChange(const std::string& objectName, int32_t page);
    virtual void OnObjectExit(const std::string& /*objectName*/, int32_t /*page*/) {}
    virtual void OnObjectEnter(const std::string& /*objectName*/, int32_t /*page*/) {}
    virtual void DoUndo() {}
    virtual void DoCut() {}
    virtual void DoCopy() {}
    virtual void DoPaste() {}
    virtual void DoClear() {}
    virtual void DoSelectAll() {}
    virtual void DoMenuItem(int16_t /*menu*/, int16_t /*item*/) {}
    virtual void OnBeforeKeystroke(const std::string& /*objectName*/, int32_t /*page*/, uint16_t /*character*/,
        uint16_t /*modifiers*/)
    {
    }
    virtual void OnAfterKeystroke(const std::string& /*objectName*/, int32_t /*page*/, uint16_t /*character*/,
        uint16_t /*modifiers*/)
    {
    }
    // h and v from the top-left of the object's rectangle.
    virtual void OnClicked(const std::string& /*objectName*/, int32_t /*page*/, int16_t /*h*/, int16_t /*v*/,
        bool /*control*/, bool /*command*/, bool /*option*/)
    {
    }
    virtual void OnKind25(const std::string& /*objectName*/, int32_t /*page*/, int16_t /*h*/, int16_t /*v*/,
        bool /*control*/, bool /*command*/, bool /*option*/)
    {
    }
    virtual void OnDoubleClick(const std::string& /*objectName*/, int32_t /*page*/, int16_t /*h*/, int16_t /*v*/) {}
    virtual void OnKind10() {}
    virtual void OnKind11() {}
    virtual void OnKind12() {}
    virtual void OnDragOver(const std::string& /*objectName*/, int32_t /*page*/) {}
    virtual void OnDrop(const std::string& /*objectName*/, int32_t /*page*/) {}
    virtual void OnListEvent(const std::string& /*objectName*/, int32_t /*page*/) {}
    virtual bool IsPaletteWindow() { return false; }
    virtual uint32_t GetKindCode() { return kDialKQKindCode; }

    bool InDataChange() const { return fDataChange; }
    VFrame* Owner() const { return fOwner; }

private:
    enum : uint8_t { kStateClosed = 0, kStatePreparing = 1, kStateOpen = 2, kStateDeferred = 3 };

    // The host keeps the dialog's number with its context, which
    // FindDialogOfContext reads back.
    void SetBackPointer(int32_t serial);
    // One call of the host: the block's dialog and name filled in.
    bool Call(int16_t selector, HostParamBlock& block, const char* name = nullptr);
    // Opens the form (mode as the host takes it); false when it did not.
    bool OpenForm(int16_t mode);
    void AfterOpening();
    void DisposeHLists();
    // The accept/cancel decision once a pass finished.
    void DecideEnd(bool cancelled, const std::string& objectName, int32_t page);

    static void EventRoutine(int32_t dialog, int16_t kind, const unsigned char* name, const void* event);
    static int16_t ModelessRoutine(int32_t dialog, const void* event);

    VFrame* fOwner = nullptr;
    std::string fFormName;
    int32_t fContext = 0;
    std::string fTitle;
    int16_t fWindowKind = -1;
    WindowPtr fWindow = nullptr;
    int32_t fLeft = 0;
    int32_t fTop = 0;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    uint8_t fWindowOption = 1;
    uint8_t fState = kStateClosed;
    bool fRunning = false;
    bool fAccepted = false;
    bool fHidden = false;
    bool fDataChange = false;
    bool fModeless = false;
    std::vector<std::string> fHListNames;
    // Made empty (no resource) with the dialog's first numbered command.
    std::unique_ptr<VCommandMgr> fCommands;
    // The views of the form's plug-in areas, which the dialog owns, are
    // listed by the program (with the dialog's context) rather than in the
    // dialog: a dialog that went with its process is never touched again.
    void DeletePlugIns();
    // The views of dialogs that went with their process (never touched
    // again) are deleted.
    static void DeletePlugInsOfContexts(const std::vector<int32_t>& contexts);
};

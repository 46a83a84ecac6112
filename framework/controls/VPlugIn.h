// VPlugIn: a tree of framework frames and views living inside a plug-in
// area, the rectangle of a form that the host runs and that receives the
// host's numbered area events. The view is a dock view (bars around one
// content frame) docked in the framework window of the area's window; it
// owns a focus manager, a command manager with the seven Edit commands,
// its keyboard shortcuts and its painter, and turns each area event into
// frame operations: clicks, keys, hover tracking, drawing, focus changes,
// the Edit commands. The program's own tool views built from framework
// views rather than form objects derive from it; a dialog makes one when a
// plug-in area of its form is initialised, or code places one in an area
// of its own (standalone).
//
// What the engine bridge answers (the host's version, the application's
// look kind, whether shortcuts without a command go on, the Edit menu's
// update, an area's state, the running process, the clock and the mouse
// and key state) comes through a PlugInHostDelegate; the null one gives
// the single-program defaults. One thread: the process showing the area.
#pragma once

#include "framework/controls/VDockView.h"

#include "framework/core/AreaEventRecord.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VRegion.h"
#include "framework/ui/VCommandMgr.h"
#include "framework/ui/VDialKQPlugIn.h"
#include "framework/ui/VKeySwitch.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class VCommand;
struct DragDescription;
class VDialKQ;
class VFocusMgr;
class VPlugIn;
class VResourceFile;
class VShortcut;
class VString;
struct TbWindowRecord;

// Area event kinds a plug-in view answers.
constexpr int16_t kPlugInIdle = 0;
constexpr int16_t kPlugInMouseDown = 1;
constexpr int16_t kPlugInMouseUp = 2;
constexpr int16_t kPlugInKeyDown = 3;
constexpr int16_t kPlugInKeyUp = 4;
constexpr int16_t kPlugInAutoKey = 5;
constexpr int16_t kPlugInUpdate = 6;
constexpr int16_t kPlugInInit = 16;
constexpr int16_t kPlugInClose = 17;
constexpr int16_t kPlugInMouseMoved = 18;
constexpr int16_t kPlugInFocusQuery = 20;
constexpr int16_t kPlugInSelect = 21;
constexpr int16_t kPlugInDeselect = 22;
constexpr int16_t kPlugInResize = 25;
constexpr int16_t kPlugInUndo = 30;
constexpr int16_t kPlugInCut = 31;
constexpr int16_t kPlugInSelectAll = 35;
constexpr int16_t kPlugInRedo = 36;
constexpr int16_t kPlugInFocusChange = 38;
constexpr int16_t kPlugInWheel = 39;
constexpr int16_t kPlugInEditMenu = 43;
constexpr int16_t kPlugInFocusedIdle = 44;
constexpr int16_t kPlugInPageChange = 71;
constexpr int16_t kPlugInQuery = 72;
constexpr int16_t kPlugInDragTest = 80;
constexpr int16_t kPlugInDragNothing = 81;
constexpr int16_t kPlugInDrop = 82;
constexpr int16_t kPlugInDragOver = 83;

// Answers left in the event's message (or modifiers).
constexpr int32_t kPlugInAnswerNone = 0;
constexpr int32_t kPlugInAnswerTakesFocus = 101;
constexpr int32_t kPlugInAnswerKeepsFocus = 103;
constexpr int32_t kPlugInAnswerTabForward = 110;
constexpr int32_t kPlugInAnswerTabBackward = 111;
constexpr int32_t kPlugInAnswerNotHandled = 112;
constexpr int32_t kPlugInAnswerCloseRefused = 122;
constexpr int32_t kPlugInAnswerFormEvent = 301;
// The closing message that no plug-in may refuse (the program closes).
constexpr int32_t kPlugInProgramCloses = 130;
constexpr int16_t kPlugInDragAccepted = 0x4F4B;   // "OK"
constexpr int16_t kPlugInDragRefused = 0x4E4F;    // "NO"
// The host versions from which drags and drops reach a plug-in view.
constexpr uint16_t kPlugInDragHostVersion = 0x0671;
constexpr uint16_t kPlugInDropHostVersion = 0x0700;

// The kind code of plug-in views ('PLUG').
constexpr uint32_t kPlugInKindCode = 0x504C5547;
// Ticks between a redraw request and its flush at an idle event.
constexpr uint32_t kPlugInRedrawDelay = 2;
// The look kind of a dialog's or standalone plug-in view.
constexpr int16_t kPlugInDialogLook = 3;

// What the engine bridge does for plug-in views.
class PlugInHostDelegate {
public:
    virtual ~PlugInHostDelegate();
    // The host's version number (0: none; drags and drops are then ignored).
    virtual uint16_t HostVersion();
    // The application's current look kind (the dialogs' one without host).
    virtual int16_t ApplicationLookKind();
    // Whether a shortcut without a command may go to HandleUnknownShortcut.
    virtual bool AllowsUnknownShortcuts();
    // The host's Edit menu takes the flags (bits of the seven commands) and
    // the Undo and Redo texts.
    virtual void UpdateEditMenu(int32_t flags, const VString& undoText, const VString& redoText);
    // The area's state (1 or 2) for the area's record.
    virtual void TellAreaState(VPlugIn& plugIn, int16_t state);
    // The running process's number (0: the program has no processes).
    virtual int32_t CurrentProcess();
    virtual uint32_t Ticks();
    virtual bool IsButtonDown();
    virtual bool IsKeyDown();
};
void SetPlugInHostDelegate(PlugInHostDelegate& delegate);
void ResetPlugInHostDelegate();
PlugInHostDelegate& CurrentPlugInHostDelegate();

class VPlugIn : public VDockView, public DialogPlugInView {
public:
    // Without parameters the view is unattached (no window, 200 x 200)
    // until its initialisation event. A dialog's view joins the dialog's
    // list of views (and leaves it when deleted).
    VPlugIn(VDialKQ* dialog, const VString& areaName, const PlugInAreaParams* params);
    ~VPlugIn() override;

    // --- the area's events ---
    // Handles one event of the area; the answer is left in the record. The
    // area is the area's rectangle in its window as the host shows it now.
    void HandleAreaEvent(AreaEventRecord& event, const Rect& area) override;

    // --- commands and shortcuts ---
    void LoadCommands(VResourceFile* file, int16_t id);
    // The 'XKEY' of the id replaces the shortcuts; false when it is missing.
    bool LoadShortcuts(VResourceFile& file, int16_t id);
    // A new command of the number (from 1) and name; null for a number
    // below 1, a number taken, or one the manager refuses.
    VCommand* GetOrCreateCommand(int32_t index, const VString& name);
    // Deletes the command of the number (numbers outside the table: nothing).
    void DeleteCommand(int32_t index);
    // The first shortcut that matches the keystroke, or null.
    VShortcut* FindShortcut(const VKeySwitch& key) const;
    // The shortcuts (owned).
    int32_t CountShortcuts() const { return fShortcuts.GetCount(); }
    // The Edit commands follow the focused frame's flags (mode 2: the host's
    // Edit menu is told whatever changed).
    virtual void UpdateEditCommands(int16_t mode);
    VCommandMgr& Commands() { return fCommands; }

    // --- messages ---
    virtual uint8_t HandleMessage(VFrame* sender, int32_t code, intptr_t data);

    // --- frame operations ---
    uint32_t GetKindCode() const override { return kPlugInKindCode; }
    void DrawContent(VPainter& painter) override;
    void RedrawRectLater(const VShape& rect) override;
    void RedrawFrameLater(VFrame* frame) override;
    void LoseFocus(VFrame* newFocus) override;
    void GainFocus() override;
    bool CanLoseFocus() const override;
    // The flag only: the view is no frame of its own focus manager.
    void SetActive(bool active) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    bool DispatchClick(VClic& click) override;
    VShortcut* FindShortcut(int32_t id) override;
    VCommand* FindCommand(int32_t number) override;
    VFocusMgr* GetFocusManager() override { return fFocus; }

    // --- state ---
    const VString& AreaName() const { return fAreaName; }
    const std::string& AreaText() const { return fAreaText; }
    VDialKQ* Dialog() const override { return fDialog; }
    VFrame* HostedFrame() override { return this; }
    bool IsStandalone() const { return fStandalone; }
    bool IsUnattached() const { return fUnattached; }
    bool IsClosed() const { return fClosed; }
    bool CreatedItsWindow() const { return fCreatedWindow; }
    int16_t AreaNumber() const { return fNumber; }
    int16_t AreaPage() const { return fPage; }
    int32_t Process() const { return fProcess; }
    VFrame* HoverFrame() const { return fHover; }
    const VRegion& PendingRedraw() const { return fPending; }
    uint32_t RedrawTime() const { return fRedrawTime; }
    // The cursor state: a subclass that shows its own cursor says so (2, 3
    // or 4 keep the mouse's and keys' 301 answers off; 1 keeps the mouse
    // moves' on).
    void SetCursorState(int32_t state) { fCursorState = state; }

protected:
    // --- what subclasses override ---
    virtual void OnAreaInit(int32_t /*message*/, int32_t /*when*/) {}
    virtual void OnAreaHook() {}
    virtual void OnAreaClose() {}
    // refusable: false when the program closes (the answer is then not heeded).
    virtual bool CanCloseArea(bool /*refusable*/) { return true; }
    virtual void OnDeselectRequest() {}
    virtual void PrepareDrop(const DragDescription* /*description*/) {}
    virtual bool HandleUnsentMessage(VFrame* /*sender*/, int32_t /*code*/, intptr_t /*data*/) { return true; }
    virtual bool AnswerQuery72(int32_t /*when*/, int32_t /*message*/) { return false; }
    virtual bool HandleUnknownShortcut(int32_t /*command*/) { return false; }

private:
    // The area's rectangle, as the host gives it, becomes the view's.
    void TakeAreaRect(const Rect& area, bool oneLarger);
    void PushRedrawTime();
    void HideTip();
    // The event's point made relative to the view.
    VClic ClickFromEvent(const AreaEventRecord& event, bool released) const;
    void IdleEvent(AreaEventRecord& event);
    // The drag events (80, 82, 83) with the drag the host describes.
    void Drag(AreaEventRecord& event);
    void Key(AreaEventRecord& event);
    void MouseMoved(AreaEventRecord& event);
    VFrame* FocusedFrame();

    VStr<255> fAreaName;
    std::string fAreaText;
    VCommandMgr fCommands;
    VChainListPtrOf<VShortcut*> fShortcuts;
    Rect fAreaRect{};
    VRegion fPending;
    VDialKQ* fDialog;
    bool fStandalone;
    VFocusMgr* fFocus;
    VWindow* fWindow = nullptr;
    bool fCreatedWindow = false;
    uint32_t fRedrawTime = 0;
    VFrame* fHover = nullptr;
    int32_t fLastH = -1;
    int32_t fLastV = -1;
    bool fMouseDown = false;
    bool fKeyPending = false;
    bool fClosed = false;
    bool fUnattached = false;
    bool fBackground = true;
    int16_t fNumber = 0;
    int16_t fPage = -1;
    int32_t fCursorState = 0;
    int32_t fSavedCursor = 0;
    int32_t fProcess = 0;
};

// VDockView: the frame of a dockable view. It holds one content frame and
// the bars around it: toolbars docked along its four edges in lists ordered
// by position, floating toolbars (hidden here while their copies live in
// floating windows) and a status bar along the bottom under everything.
// The view keeps the margins the bars take and gives the rest to the
// content frame. The bars are its children; the lists only point to them.
//
// The process layer lies above the framework: what the bars need of it
// (the running process, whether a process still runs, a yield to the
// scheduler) comes through a BarProcessDelegate that the program hands to
// the view; the null delegate spells out the single-process defaults.
#pragma once

#include "framework/controls/ToolbarResources.h"
#include "framework/controls/VDragger.h"
#include "framework/ui/VView.h"
#include "framework/ui/VWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class VArrayBoolean;
class VArrayString;
class VClic;
class VDockView;
class VMenuToolBar;
class VPainter;
class VResourceFile;
class VStatusBar;
class VTask_Root;
class VToolBar;

class BarProcessDelegate {
public:
    virtual ~BarProcessDelegate();
    // The running cooperative process (0: the program has no processes).
    virtual int32_t CurrentProcess();
    // Whether the process still runs (true: without processes every
    // owner is the running program).
    virtual bool IsProcessRunning(int32_t process);
    // Lets the other processes run once (nothing without processes).
    virtual void YieldToOthers();
    // A floating window's call waits for the process: it is woken to
    // answer it (nothing without processes: the call is answered at once).
    virtual void WakeProcess(int32_t process);
    // The dock view's floater task: a task whose own process runs the
    // floating windows, made and started by the view on its first float.
    // Null (the default, and when it cannot be had): the floating windows
    // stay with the process that floats them.
    virtual VTask_Root* MakeFloaterTask(VDockView& dock);
    // The task is asked to end and waited for while its process runs;
    // then the view deletes it.
    virtual void EndFloaterTask(VTask_Root& task);
};

// The toolbars dialog: the names of the configurable bars and their
// visible flags, which it edits in place; true when the user accepted.
// The dialogs lie above the framework: the program sets the delegate. The
// null one shows nothing and answers false, which changes no bar.
class ToolbarsDialogDelegate {
public:
    virtual ~ToolbarsDialogDelegate();
    virtual bool RunToolbarsDialog(VArrayBoolean& visible, VArrayString& names);
};
void SetToolbarsDialogDelegate(ToolbarsDialogDelegate& delegate);
void ResetToolbarsDialogDelegate();

// The window of a floating bar: a small floating window with a close box
// holding the bar's copy. Messages for the bar go to the docked bar,
// across processes when the bar belongs to another one.
class VToolBarWindow : public VWindow {
public:
    VToolBarWindow(VFrame* ownerFrame, VToolBar* bar);

    bool DispatchClick(VClic& click) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;

    VToolBar* GetBar() const { return fBar; }
    // The copy of the bar it shows (null before it is made).
    VToolBar* GetCopy() const;
    void ForgetBar() { fBar = nullptr; }

private:
    VToolBar* fBar;
};

// The drag of a bar by its gripper: the bar's outline follows the mouse,
// takes the shape of a row over the top and bottom zones of the dock view,
// of a column over the left and right ones and of the floating bar
// elsewhere, drawn inverted on the dock view.
class VToolbarDragger : public VDragger {
public:
    // The press at (x, y) in the pressed frame; the outline starts on the
    // bar's place (dock view coordinates) in the bar's zone.
    VToolbarDragger(VDockView& dock, VFrame* pressed, int32_t x, int32_t y, int32_t outlineX, int32_t outlineY,
        int32_t outlineWidth, int32_t outlineHeight, uint8_t zone);

    // The outline sizes: floating, over a row zone, over a column zone.
    void SetOutlineSizes(int32_t floatingWidth, int32_t floatingHeight, int32_t rowWidth, int32_t rowHeight,
        int32_t columnWidth, int32_t columnHeight);
    // The zones in dock view coordinates, left, top, right and bottom.
    void SetZone(uint8_t side, int32_t x, int32_t y, int32_t width, int32_t height);

    void Begin() override;
    void Move(VFrame* previous, VFrame* current, int32_t dx, int32_t dy) override;
    void End(VFrame* drop) override;
    void ShowFeedback(bool hide) override;

    // 0: floating, else the dock side.
    uint8_t GetZone() const { return fZone; }
    // The outline's corner in dock view coordinates.
    void GetOutlinePosition(int32_t* x, int32_t* y) const;
    void GetGrabOffset(int32_t* x, int32_t* y) const;

private:
    void Outline(bool draw);
    // The mouse in dock view coordinates.
    void MouseInDock(int32_t* x, int32_t* y) const;

    VDockView& fDock;
    int32_t fX, fY, fWidth, fHeight;
    int32_t fGrabX = 0, fGrabY = 0;
    int32_t fFloatingWidth = 0, fFloatingHeight = 0;
    int32_t fRowWidth = 0, fRowHeight = 0;
    int32_t fColumnWidth = 0, fColumnHeight = 0;
    int32_t fZones[5][4] = {};
    uint8_t fZone;
    bool fShown = false;
};

class VDockView : public VView {
public:
    explicit VDockView(VView* parent);
    ~VDockView() override;

    // --- the view's own ---
    // Null here: a subclass makes the items of its own kinds.
    virtual VFrame* CreateCustomItem(VToolBar* bar, VPainter* painter, VResourceFile* file, uint32_t kind,
        int16_t id);

    // Builds the bars that the 'XDOK' of the id names (the menu toolbar,
    // the status bar, then the toolbars in order), then lays them out.
    void LoadBars(VPainter* painter, VResourceFile* file, int16_t id);
    void DockBar(VToolBar* bar, uint8_t side, int32_t x, int32_t y, bool layoutNow);
    void RemoveBar(VToolBar* bar, bool layoutNow);
    // The user drags the bar from the press in the frame (its gripper, or
    // the face of its floating copy): dropped over an edge zone the bar
    // docks there, elsewhere it floats in a window of its own where the
    // mouse left it.
    void DragBar(VToolBar* bar, VFrame* pressed, const VClic& click);
    void LayoutBars();
    void LayoutContent();
    // The view takes the status bar (the old one is closed and deleted).
    void SetStatusBar(VStatusBar* bar);
    // The view takes the frame (the old one is closed and deleted).
    void SetContentFrame(VFrame* frame);
    // Searched in the top, bottom, left, right and floating lists.
    VToolBar* FindBar(int16_t resourceId) const;
    bool IsBarVisible(int16_t resourceId) const;
    int32_t GetBarCount() const;
    // Shows or hides the bar of the id (a floating one with its window),
    // laying the view out; false when there is none.
    bool ShowBar(int16_t resourceId, bool show);
    // The toolbars dialog over the configurable bars (top, left, right,
    // bottom and floating, in that order): accepted, each is shown or
    // hidden as its box says, the view laid out and the change told.
    // False when it was cancelled.
    bool OpenToolbarsDialog();

    // The floater task, made and started on first use (null when the
    // delegate makes none); FloaterTask does not make it.
    virtual VTask_Root* GetFloaterTask();
    VTask_Root* FloaterTask() const { return fFloaterTask; }
    // In the bars' owner process: the calls that floating windows of
    // other processes wait on are answered.
    void AnswerFloatingCalls();

    void SetProcessDelegate(BarProcessDelegate* delegate);
    BarProcessDelegate& GetProcessDelegate() const { return *fDelegate; }
    // Floating windows closed from inside their own calls are deleted
    // here, outside them (the view's idle time does it too).
    void DeleteRetiredWindows();
    void RetireWindow(VToolBarWindow* window);
    void AddFloatingWindow(VToolBarWindow* window);

    // --- frame operations ---
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void SetVisible(bool visible) override;
    void DrawContent(VPainter& painter) override;
    void SuspendTree(bool suspend) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    void Idle() override;
    void Close() override;
    void RemoveChild(VFrame* child) override;

    // --- accessors ---
    const std::vector<VToolBar*>& BarsOnSide(uint8_t side) const;
    VStatusBar* GetStatusBar() const { return fStatusBar; }
    VMenuToolBar* GetMenuToolBar() const { return fMenuToolBar; }
    VFrame* GetContentFrame() const { return fContent; }
    int32_t GetStatusHeight() const { return fStatusHeight; }
    int32_t GetTopMargin() const { return fTop; }
    int32_t GetBottomMargin() const { return fBottom; }
    int32_t GetLeftMargin() const { return fLeft; }
    int32_t GetRightMargin() const { return fRight; }
    bool IsLayoutPending() const { return fLayoutPending; }

private:
    std::vector<VToolBar*>& ListOf(uint8_t side);
    void LayoutTop(int32_t width);
    void LayoutBottom(int32_t width, int32_t height, int32_t corner);
    void LayoutLeft(int32_t height);
    void LayoutRight(int32_t width, int32_t height, int32_t corner);
    // The task stopped, its queued messages passed to the parent, deleted.
    void EndFloaterTask();

    // Lists by side: 0 floating, 1 left, 2 top, 3 right, 4 bottom.
    std::vector<VToolBar*> fLists[5];
    std::vector<VToolBarWindow*> fFloatingWindows;
    std::vector<VToolBarWindow*> fRetired;
    int32_t fStatusHeight = 0;
    int32_t fTop = 0;
    int32_t fBottom = 0;
    int32_t fLeft = 0;
    int32_t fRight = 0;
    VStatusBar* fStatusBar = nullptr;
    VMenuToolBar* fMenuToolBar = nullptr;
    VFrame* fContent = nullptr;
    BarProcessDelegate* fDelegate;
    VTask_Root* fFloaterTask = nullptr;
    uint8_t fDrawMode = 0;
    bool fLayoutPending = false;
    bool fLayoutPendingHidden = false;
};

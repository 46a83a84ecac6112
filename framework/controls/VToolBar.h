// VToolBar: a bar of controls (buttons, choosers, edit boxes, drop-downs,
// text boxes and separators) that lives in a dock view (VDockView): built
// from its 'XBAR' description, laid out as one row when docked at the top
// or bottom, one column at the left or right and several rows of a shape
// near 4:3 when floating, drawn as a raised face. Its first child is the
// gripper (VDragArea) by which it is dragged; a floating bar stays hidden
// in its dock view while a copy of it lives in a floating window
// (VToolBarWindow), which passes the copy's commands back to the bar. Such
// a call may come from another cooperative process than the bar's owner:
// it then waits, yielding, until the owner answers it at its next suspend
// point, and gives up when the owner has ended. One thread.
#pragma once

#include "framework/controls/ToolbarResources.h"
#include "framework/ui/VView.h"

#include "framework/core/VMessage.h"

#include <cstdint>
#include <memory>

class VDockView;
class VDragArea;
class VPainter;
class VResourceFile;
class VToolBarWindow;

// Messages of bars and their dock view.
constexpr int32_t kBarMsgHide = 31;
constexpr int32_t kBarMsgDock = 32;
// The framework's text menus of a bar: floating and docked.
constexpr int16_t kFloatingBarMenu = 9000;
constexpr int16_t kDockedBarMenu = 9001;
// The command of those menus themselves: their items are enabled while it is.
constexpr int32_t kBarMenuCommand = 9000;
constexpr int32_t kBarMsgToolbarsDialog = 33;
constexpr int32_t kBarMsgBarsChanged = -970;
constexpr int32_t kBarMsgWindowClosed = -994;
// The position that stands for none in VDockView::DockBar.
constexpr int32_t kNoBarPosition = -10000;

class VToolBar : public VView {
public:
    // Built from the 'XBAR' of the id in the file as a child of the dock
    // view (an empty bar when the resource is missing), then docked there.
    VToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, int16_t id);
    // The floating copy of the source bar inside its window: position,
    // flags, sides and the items (not the gripper), laid out.
    VToolBar(VView* parent, const VToolBar& source, int32_t ownerProcess);
    ~VToolBar() override;

    // --- the bar's own ---
    virtual bool IsMenuToolBar() const;
    // The old side becomes the previous side.
    virtual void SetDockSide(uint8_t side);
    // Writes the visible flag, and the side and position (where a floating
    // bar came from), into the bar's description in the file.
    virtual void SaveState(VResourceFile* file);
    virtual int16_t GetResourceId() const;
    virtual void Layout();

    // --- sizes in pixels ---
    int32_t GetRowWidth() const;
    int32_t GetRowHeight() const;
    int32_t GetColumnWidth() const;
    int32_t GetColumnHeight() const;
    int32_t GetWrappedHeight(int32_t width) const;
    void GetFloatingSize(int32_t* width, int32_t* height) const;

    // --- floating ---
    // Floats the bar in a window of its own at (x, y) (global); nothing
    // when it floats already or has no dock view.
    void Float(int32_t x, int32_t y);
    // Closes the floating window (its copy of the bar goes with it).
    void CloseFloatingWindow();
    VToolBarWindow* GetFloatingWindow() const { return fFloatingWindow; }
    // A call of the floating window for the bar: made at once when the
    // running process owns the bar, else handed over and waited for. The
    // answer is 0 when the owner has ended.
    uint8_t CallFromFloatingWindow(VFrame* sender, int32_t code, intptr_t data);
    // The owner's side: answers the pending call, if any.
    void AnswerPendingCall();
    // The call that a floating window passed over from another process
    // (its sender is the calling frame, its parameter the data), null when
    // none waits.
    const VMessage* GetPendingCall() const { return fPending.get(); }

    // --- frame operations ---
    void MoveTo(int32_t x, int32_t y, int16_t redraw) override;
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void DrawContent(VPainter& painter) override;
    void SetVisible(bool visible) override;
    bool IsShown() const override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    // A press on the face of a floating copy (no item took it) drags the
    // bar, as its gripper does when docked.
    bool OnMouseDown(VClic& click) override;
    // A right-button press no item took: the framework's text menu of a
    // docked (9001) or floating (9000) bar, whose choices hide the bar and
    // dock it again; none for a bar the user may not configure or a docked
    // one without its gripper.
    bool OnRightMouseDown(VClic& click) override;
    void OnSuspendResume(bool suspend) override;
    void Close() override;
    void AddChild(VFrame* child) override;
    void RemoveChild(VFrame* child) override;

    // --- accessors ---
    VDockView* GetDockView() const { return fDock; }
    VDragArea* GetGripper() const { return fGripper; }
    uint8_t GetDockSide() const { return fSide; }
    uint8_t GetPreviousSide() const { return fPreviousSide; }
    void GetSavedPosition(int32_t* x, int32_t* y) const;
    int32_t GetOwnerProcess() const { return fOwnerProcess; }
    bool IsGripperShown() const { return fGripperShown; }
    bool IsFullWidth() const { return fFullWidth; }
    bool IsUserConfigurable() const { return fUserConfigurable; }
    // The items (children after the gripper): count and 1-based access.
    int32_t CountItems() const;
    VFrame* ItemAt(int32_t index) const;

protected:
    // SaveState for a bar whose description is a resource of the type.
    void SaveStateAs(VResourceFile* file, uint32_t type);
    // Built from the description of the type ('XBAR' or 'XMBA'), which is
    // handed back (empty when the resource is missing); docked unless
    // dockLater, for a bar that finishes its own building first.
    VToolBar(VDockView* dock, VPainter* painter, VResourceFile* file, int16_t id, uint32_t type,
        BarDescription* description, bool* found, bool dockLater);
    // Adds the items of the description (with loading set).
    void BuildItems(VPainter* painter, VResourceFile* file, const BarDescription& description);
    void PlaceGripper();

    VDockView* fDock = nullptr;
    VToolBarWindow* fFloatingWindow = nullptr;
    VDragArea* fGripper = nullptr;
    int32_t fOwnerProcess = 0;
    std::unique_ptr<VMessage> fPending;
    uint8_t fCallDepth = 0;
    bool fGripperShown = false;
    bool fKeptFlag = false;
    bool fFullWidth = false;
    bool fUserConfigurable = false;
    uint8_t fSide = kDockTop;
    uint8_t fPreviousSide = kDockTop;
    int32_t fSavedX = 0;
    int32_t fSavedY = 0;
    uint8_t fLoading = 0;
    int16_t fResourceId = 0;

private:
    // Whether the child is a separator ('XSPC').
    static bool IsSeparator(const VFrame* child);
    // The items with the gripper left out of the sizes.
    int32_t RowWidthWith(bool gripper) const;
    int32_t WrappedHeightWith(int32_t width, bool gripper) const;
    void LayoutFloating();
    void LayoutRow();
    void LayoutColumn();
    // The floating window's bar messages made in the owner's process.
    uint8_t HandleFloatingCall(VFrame* sender, int32_t code, intptr_t data);
};

// Writes a bar's saved state into its description ('XBAR' or 'XMBA') in the
// file, replacing the stored one; false, with the stored one left, when it
// is missing or the state does not fit.
bool SaveBarDescriptionState(VResourceFile* file, uint32_t type, int16_t id, bool visible, bool statusBar,
    uint8_t side, int32_t x, int32_t y);

// Creates the item of a bar for a kind code (null for kinds without an
// item and for a control that cannot be made).
VFrame* CreateBarItem(VView* bar, VPainter* painter, VResourceFile* file, uint32_t kind, int16_t id);

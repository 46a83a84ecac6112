// VWindow: the view at the top of every frame tree. It wraps one toolbox
// window (and the native handle by which the native layer knows it), keeps
// the tree's geometry in step with it, owns the window's screen painter
// (handed out once at a time) and a share of its focus manager, answers
// command look-ups for the whole tree through a handler or an owner frame,
// and ends the message chain.
//
// A window either creates its toolbox window (hidden, 100 x 100, off screen;
// the creator moves, sizes and shows it, and the window disposes of it) or
// adopts an existing one, which it then never moves, sizes or disposes of.
// Every window is entered in one process-wide registry by native handle;
// a later wrapper of the same native window replaces the earlier one there
// until it is destroyed. Windows are identities; everything runs on the
// program's one thread.
#pragma once

#include "framework/ui/VView.h"

#include <cstdint>
#include <memory>

class VPainter;
class VRegion;
struct TbWindowRecord;
struct Rect;

// What a window asks its command handler. The handler is not owned; it is
// told when it is attached to a window and detached from it.
class VWindowHandler {
public:
    virtual ~VWindowHandler();
    virtual VCommand* FindCommand(int32_t number);
    // Messages that reached the top of the chain unhandled; 0 when not handled.
    virtual uint8_t HandleMessage(VFrame* sender, int32_t code, intptr_t data);
    virtual void AttachedToWindow(VWindow* window);
    virtual void DetachedFromWindow(VWindow* window);
};

// Window kinds of creation (the toolbox definition each one takes is in
// VWindow.cpp).
constexpr int32_t kWindowKindDialog = 1;
constexpr int32_t kWindowKindMovableDialog = 2;
constexpr int32_t kWindowKindPlain = 3;
constexpr int32_t kWindowKindAltDialog = 4;
constexpr int32_t kWindowKindDocument = 5;
constexpr int32_t kWindowKindFloating = 6;
constexpr int32_t kWindowKindPopUp = 7;
constexpr int32_t kWindowKindPopUpAlt = 8;

class VWindow : public VView {
public:
    // Adopts the toolbox window: geometry, parts and title read from it.
    VWindow(VFrame* ownerFrame, TbWindowRecord* record);
    // Creates a toolbox window of the kind and attaches the handler.
    VWindow(VWindowHandler* handler, int32_t kind, bool grow, bool zoom, bool closeBox);
    // Creates a toolbox window of the kind; no handler.
    VWindow(VFrame* ownerFrame, int32_t kind, bool grow, bool zoom, bool closeBox);
    ~VWindow() override;

    // --- the frame's operations ---
    void MoveTo(int32_t x, int32_t y, int16_t redraw) override;
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void UpdateWindowOrigin(bool parentIsScroller) override;
    void DrawContent(VPainter& painter) override;
    void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height, int16_t mode) override;
    // The frame's text, then the toolbox window's title (at most 255
    // characters). GetText stays the frame's: its callers never own it.
    void SetText(const VString& text) override;
    void SetVisible(bool visible) override;
    bool IsWindowHilited() const override;
    int16_t DoKey(const VKeySwitch& key) override;
    void LoseFocus(VFrame* newFocus) override;
    void GainFocus() override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    VFrame* FindFrameAt(const VPoint& point) override;
    VWindow* GetWindow() const override;
    void SetActive(bool active) override;
    VFocusMgr* GetFocusManager() override;
    void Close() override;
    void SuspendTree(bool suspend) override;
    bool DispatchClick(VClic& click) override;
    bool DispatchWheel(VClic& click) override;
    VCommand* FindCommand(int32_t number) override;
    void GetVisibleRegion(VRegion& region) const override;
    VPainter* GetPainter() override;
    void* GetWindowRecord() const override;
    void* GetNativeWindow() const override;
    void ReleasePainter() override;
    bool IsWindow() const override;

    // --- the window's own ---
    virtual void ToggleZoom();
    virtual bool AcceptsActivation() const;
    // One tracking step of the event loops with the current mouse position
    // (the click in window coordinates): drags of the button held, then the
    // mouse-over frame's enter, over and leave.
    virtual void TrackMouse(VClic& click);
    virtual void SetFocusManager(VFocusMgr* manager);

    bool HasCloseBox() const { return fHasCloseBox; }
    bool IsResizable() const { return fResizable; }
    bool HasZoomBox() const { return fHasZoomBox; }
    bool HasTitleBar() const { return fHasTitleBar; }
    bool IsZoomed() const { return fZoomed; }
    bool IsAdopted() const { return fAdopted; }
    int32_t GetKind() const { return fKind; }
    bool GuardsFocus() const { return fGuardsFocus; }
    void SetGuardsFocus(bool guards) { fGuardsFocus = guards; }
    VWindowHandler* GetHandler() const { return fHandler; }
    VFrame* GetOwnerFrame() const { return fOwnerFrame; }
    VFrame* GetMouseOverFrame() const { return fMouseOver; }
    VWindow* GetNewerWrapper() const { return fNewer; }
    VWindow* GetOlderWrapper() const { return fOlder; }
    // Left, top, right and bottom thickness of the frame around the client area.
    void GetBorders(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const;
    void SetHandler(VWindowHandler* handler);
    // A new string holding the toolbox window's title (empty without one).
    std::unique_ptr<VString> CopyNativeTitle() const;
    // With the Control key up the window first gains the focus; while a
    // button is down its outline is dragged within the desktop less the
    // windows in front of it, and the window moved by the offset.
    void DragWithMouse();
    // The update event's drawing: the tree drawn through the window's
    // painter, limited to the toolbox window's update region, which is then
    // empty. False when nothing was to be drawn or no painter could be had.
    bool DrawUpdate();

    // The registered (newest) window of the native handle; null when none.
    static VWindow* FindByNativeWindow(void* nativeWindow);
    // The positions between which at least 10 pixels of a window of the
    // size stay on the main screen.
    void GetDragLimits(int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY) const;

protected:
    // Picks the definition of the kind and creates the toolbox window.
    void CreateNativeWindow(int32_t kind, bool grow, bool zoom, bool closeBox);

private:
    void InitCommon();
    void RegisterWindow();
    void Unregister();
    void ReadPartsFromRecord();
    void DrawGrowBox(VPainter* given);
    void ReleaseFocusShare();

    VWindow* fNewer = nullptr;
    VWindow* fOlder = nullptr;
    VWindowHandler* fHandler = nullptr;
    VFrame* fOwnerFrame = nullptr;
    std::unique_ptr<VPainter> fPainter;
    int16_t fPainterCount = 0;
    bool fHasCloseBox = false;
    bool fResizable = false;
    bool fHasZoomBox = false;
    bool fHasTitleBar = false;
    bool fZoomed = false;
    bool fGuardsFocus = true;
    bool fAdopted = true;
    TbWindowRecord* fRecord = nullptr;
    void* fNativeWindow = nullptr;
    int32_t fKind = 0;
    int16_t fSavedTop = 0;
    int16_t fSavedLeft = 0;
    int16_t fSavedBottom = 0;
    int16_t fSavedRight = 0;
    int16_t fBorderLeft = 0;
    int16_t fBorderRight = 0;
    int16_t fBorderTop = 0;
    int16_t fBorderBottom = 0;
    VFrame* fMouseOver = nullptr;
    int32_t fLastMouseX = 0;
    int32_t fLastMouseY = 0;
    VFocusMgr* fFocusManager = nullptr;
    [[maybe_unused]] bool fConstructed = true;
};

// --- native invalidation and the window forwarders ---

// Validates, or invalidates without erasing, the rectangle (client
// coordinates) or region of the native window, or its whole client area
// for null. Unknown windows are ignored.
void InvalidateNativeRect(void* nativeWindow, const Rect* rect, bool validate);
void InvalidateNativeRegion(void* nativeWindow, const VRegion* region, bool validate);
// 0, 32767, 0, 32767.
void GetUnlimitedRange(int32_t* minX, int32_t* maxX, int32_t* minY, int32_t* maxY);
bool GetWindowCloseBoxFlag(TbWindowRecord* window);
bool GetWindowZoomBoxFlag(TbWindowRecord* window);
TbWindowRecord* GetNextWindowRecord(TbWindowRecord* window);
// The toolbox's window drag from the start point (global) within the limits.
void DragWindowWithinLimits(TbWindowRecord* window, int16_t startH, int16_t startV, const Rect& limits);
// The grow tracking: height in the high 16 bits, width in the low; 0 when unchanged.
int32_t GrowWindowTracking(TbWindowRecord* window, int16_t startH, int16_t startV, const Rect& sizeLimits);
// The system justification: 0 left to right (-1 would mean right to left).
int16_t GetSystemJustification();
// Makes the window's port current and adds its whole port rectangle to its
// update region (through the shell's InvalWindowRect).
void InvalidateWindowPort(TbWindowRecord* window);

// VFrame: the rectangular area from which every visible element of the
// program's own interface is built. A frame has a parent view (null for a
// root), a position in the parent, a size, state flags, a cursor id, an
// optional text (owned) and a look kind; it draws through a painter,
// invalidates areas of its window, answers hit tests, receives clicks,
// wheel turns and keystrokes, and sends messages up its parent chain.
//
// Coordinates are 32-bit pixels in three systems: parent (the position),
// local ((0, 0) the frame's top-left corner) and window (the client area of
// the frame's window). Every frame caches its window origin: the parent's
// window origin plus the position, less the parent's scroll position when
// the parent is a scroller. A frame belongs to the list of its parent from
// its constructor on, and leaves it in its destructor. Frames are
// identities: not copyable. Everything runs on the one program thread.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>

class VClic;
class VCommand;
class DragDropInfo;
class VDragDropDragger;
class VDragDropProperties;
class VFocusMgr;
class VKeySwitch;
class VLookHandler;
class VPainter;
class VPoint;
class VRect;
class VRegion;
class VShape;
class VShortcut;
class VString;
class VView;
class VWindow;

// Invalidation modes (VFrame::Invalidate, InvalidateAll, MoveTo, Resize).
constexpr int16_t kInvalidateNone = 0;
constexpr int16_t kInvalidateLater = 1;     // the area is redrawn by the next repaint
constexpr int16_t kInvalidateDrawNow = 2;   // drawn at once, then validated
constexpr int16_t kInvalidateBatched = 3;   // through RedrawFrameLater

// Look kind that takes the parent's look.
constexpr int16_t kLookKindInherit = -2;

// The answer of DoKey for a keystroke the frame does not handle.
constexpr int16_t kKeyNotHandled = 1;

// Bits of GetEditCommandFlags: undo, redo, cut, copy, paste, clear, select all.
constexpr int32_t kEditFlagUndo = 0x01;
constexpr int32_t kEditFlagRedo = 0x02;
constexpr int32_t kEditFlagCut = 0x04;
constexpr int32_t kEditFlagCopy = 0x08;
constexpr int32_t kEditFlagPaste = 0x10;
constexpr int32_t kEditFlagClear = 0x20;
constexpr int32_t kEditFlagSelectAll = 0x40;

// The string list of the undo and redo titles (items 1 and 2).
constexpr int16_t kUndoRedoTitleList = 9002;

class VFrame : public VObject {
public:
    // Registers with the parent and takes its window origin plus the
    // bounds' position (the parent's scroll position is subtracted only by
    // the next origin update or move). Without bounds the frame lies at
    // (0, 0) with the parent's size (0 x 0 without parent). A frame inside
    // a native window is invalidated (mode 1).
    VFrame(VView* parent, const VShape* bounds);
    // Message -999 up the chain, Close, the text deleted, the frame taken
    // out of its parent's list.
    ~VFrame() override;

    VFrame(const VFrame&) = delete;
    VFrame& operator=(const VFrame&) = delete;

    // --- the tree ---
    // Message -999 up the chain, the old parent's list left (the old place
    // invalidated), the new one's joined, the origin updated and the new
    // place invalidated; nothing when the parent is the same.
    virtual void SetParent(VView* parent);
    // The list changes and the origin update of SetParent only.
    virtual void SetParentQuiet(VView* parent);
    // Forwarded; null at a root that is no window.
    virtual VWindow* GetWindow() const;
    virtual void* GetWindowRecord() const;
    virtual void* GetNativeWindow() const;
    virtual void Close();
    virtual bool IsClosing() const;
    // A new frame of the same class under the new parent, filled by CopyFrom.
    virtual VFrame* Clone(VView* newParent, bool flag) const;
    virtual void CopyFrom(VView* newParent, const VFrame& source, bool flag);

    // --- kinds ---
    virtual uint32_t GetKindCode() const;
    virtual bool IsView() const;
    virtual bool IsScroller() const;
    virtual bool IsControl() const;
    virtual bool IsWindow() const;

    // --- geometry ---
    // Nothing when unchanged; redraw is an invalidation mode (the old place
    // is invalidated with mode 1 when it is not 0, the new one with it).
    virtual void MoveTo(int32_t x, int32_t y, int16_t redraw);
    virtual void Resize(int32_t width, int32_t height, int16_t redraw);
    virtual void UpdateWindowOrigin(bool parentIsScroller);
    // 0 <= x < width and 0 <= y < height.
    virtual bool ContainsLocalPoint(const VPoint& point) const;
    // The point in parent coordinates: x <= px < x + width, same for y.
    virtual bool ContainsPoint(const VPoint& point) const;
    // The scroll position of a scroller's content; (0, 0) for other frames.
    virtual void GetScrollPosition(int32_t* x, int32_t* y) const;

    // --- text: a fixed string of 255 units made on first use ---
    // Pascal string in the Mac character set; null sets the empty text.
    virtual void SetTextP(const unsigned char* text);
    virtual void SetText(const VString& text);
    // Zero-terminated string in the ANSI character set; null sets the empty text.
    virtual void SetTextC(const char* text);
    // Null while no text was ever set.
    virtual VString* GetText() const;

    // --- visibility and state ---
    // Nothing when unchanged; else SetHidden with the opposite flag, the
    // flag stored and the frame invalidated (mode 1).
    virtual void SetVisible(bool visible);
    virtual void SetHidden(bool hidden);
    // Visible and not hidden.
    virtual bool IsShown() const;
    virtual void SetTransparent(bool transparent);
    virtual void SetEnabled(bool enabled);
    virtual void SetLookKind(int16_t kind);
    virtual bool IsWindowHilited() const;

    // --- drawing ---
    // White filled, black framed rectangle of the frame (colour indexes 0
    // and 10, line size 1).
    virtual void DrawContent(VPainter& painter);
    // Nothing when not shown or outside the painter's clip; else the
    // content clipped to the frame in the frame's look.
    virtual void Draw(VPainter& painter);
    // The parent's painter with this frame's look selected and its position
    // pushed as origin; null without parent or when the window has none to
    // give. Each painter taken is handed back with ReleasePainter (a
    // VFramePainterGuard makes the pair).
    virtual VPainter* GetPainter();
    virtual void ReleasePainter();
    // The part of the frame not covered by later siblings of it or of its
    // ancestors, in window coordinates.
    virtual void GetVisibleRegion(VRegion& region) const;
    // The region to redraw, in local coordinates: the whole frame when the
    // shift is at least the frame's size or nothing could be scrolled.
    virtual void ScrollContent(int32_t dx, int32_t dy, VRegion& region);
    // Answers the chosen item, 0 when none or no menu could be shown.
    virtual int32_t PopUpTextMenu(void* menuData, int32_t extra, int32_t offsetX, int32_t offsetY,
        int32_t itemValue);

    // --- invalidation ---
    // The whole frame; mode 3 goes through RedrawFrameLater.
    virtual void InvalidateAll(int16_t mode);
    // A local rectangle: mode 0 nothing, 2 drawn at once when a painter can
    // be had (else as 1), any other mode invalidated for the next repaint.
    virtual void Invalidate(int32_t x, int32_t y, int32_t width, int32_t height, int16_t mode);
    // The rectangle in window coordinates; forwarded, nothing at the root.
    virtual void RedrawRectLater(const VShape& rect);
    // Forwarded; the root invalidates the frame (mode 1).
    virtual void RedrawFrameLater(VFrame* frame);
    // The rectangle in window coordinates; forwarded, the root validates it
    // (validate set: it was just drawn) or invalidates it without erasing.
    virtual void InvalidateInWindow(void* nativeWindow, const VShape& rect, bool validate);

    // --- mouse: each answers whether it handled the event ---
    virtual bool OnMouseDown(VClic& click);
    virtual bool OnMouseUp(VClic& click);
    virtual bool OnRightMouseDown(VClic& click);
    virtual bool OnRightMouseUp(VClic& click);
    // A frame lower than 6 pixels ignores the wheel; others send -972,
    // -988 (or -989 with Shift) with notches x -48 pixels, then -971.
    virtual bool OnMouseWheel(VClic& click);
    // The click in local coordinates; a view passes it to the last shown,
    // focusable child under it first.
    virtual bool DispatchClick(VClic& click);
    virtual bool DispatchWheel(VClic& click);
    virtual bool WantsClicks() const;
    virtual void OnClickAt(const VPoint& point);
    virtual void DispatchClickAt(const VPoint& point);
    virtual void GetMouseLocal(int32_t* x, int32_t* y) const;

    // --- keys ---
    // kKeyNotHandled when the keystroke is not handled.
    virtual int16_t DoKey(const VKeySwitch& key);
    virtual VShortcut* FindShortcut(int32_t id);

    // --- focus ---
    virtual void GainFocus();
    virtual void LoseFocus(VFrame* newFocus);
    virtual void OnFocusChanged(VFrame* oldFocus, VFrame* newFocus);
    virtual void ListenToFocusChanges(bool listen);
    virtual bool CanLoseFocus() const;
    virtual bool TakeFocus();
    virtual void FocusedUpdate();
    virtual void SetFocusable(bool focusable);
    virtual bool IsFocusable() const;
    virtual bool IsActiveAndShown() const;
    virtual VFocusMgr* GetFocusManager();
    virtual void MakeDefault();
    virtual VFrame* GetDefaultFrame();
    virtual VFrame* GetFocusedFrame();

    // --- activation, suspension and idle time ---
    // Message -1996 when the flag changes, then stored.
    virtual void SetActive(bool active);
    virtual void OnActivate(bool active);
    virtual void ActivateTree(bool active);
    virtual void OnSuspendResume(bool suspend);
    virtual void SuspendTree(bool suspend);
    virtual void Idle();

    // --- messages ---
    // Up the parent chain until a frame handles it; 0 at the root. data is
    // one word: a flag, a number or an address (see FrameMessages.h).
    virtual uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data);

    // --- cursor ---
    virtual void MouseOver(VClic& click, bool entering);
    virtual void MouseLeave();
    virtual void AdjustCursor(VClic& click);
    virtual void AdjustCursorOutside(VClic& click);
    virtual int32_t GetCursorId(const VClic& click) const;
    virtual int32_t GetStoredCursorId() const;
    virtual void SetCursorId(int32_t id);

    // --- hit testing and dragging; points in local coordinates ---
    virtual VFrame* FindFrameAt(const VPoint& point);
    virtual VFrame* FindFocusableAt(const VPoint& point, bool focusableOnly);
    virtual VFrame* FindDropTargetAt(VDragDropDragger* drag, const VPoint& point);
    // A drag over the frame: code 0 entered, 1 left or released, 2 moved
    // within its own source area.
    virtual void TrackDrag(VDragDropDragger* drag, const VPoint& point, int32_t code, const DragDropInfo& info);
    virtual bool AcceptsDrag(VDragDropDragger* drag, const VPoint& point);
    // The drag released over the frame, which reads the drag's scrap.
    virtual void Drop(VDragDropDragger* drag, const VPoint& point, const DragDropInfo& info);
    virtual VDragDropProperties* GetDragDropProperties() const;

    // --- commands and editing ---
    virtual VCommand* FindCommand(int32_t number);
    virtual bool AcceptsScrapFlavor(uint32_t type) const;
    virtual int32_t GetEditCommandFlags() const;
    virtual bool HandlesEditCommands() const;
    virtual void GetUndoTitle(VString& out) const;
    virtual void GetRedoTitle(VString& out) const;

    // --- coordinates ---
    // The frame's rectangle in its parent's coordinates (position and size).
    VRect Frame() const;
    // The frame's rectangle in its own coordinates: (0, 0) and the size.
    VRect Bounds() const;
    void GetWindowOrigin(int32_t* x, int32_t* y) const;
    void GetWindowOriginAsPoint(VPoint& out) const;
    void GetPosition(int32_t* x, int32_t* y) const;
    void GetPositionAsPoint(VPoint& out) const;
    // The window origin on the screen, less the window port's corner.
    void GetGlobalOrigin(int32_t* x, int32_t* y) const;
    void GetGlobalOriginAsPoint(VPoint& out) const;
    // From this frame's coordinates into the other's (global with null).
    void ConvertPointTo(const VFrame* other, VPoint& point) const;
    void ConvertShapeTo(const VFrame* other, VShape& shape) const;
    void GetOriginInTopWindow(int32_t* x, int32_t* y) const;
    void GetOriginInTopWindowAsPoint(VPoint& out) const;
    // The two rectangles in the window; touching edges overlap.
    bool Overlaps(const VFrame& other) const;
    // This frame is the other's parent or, without directOnly, an ancestor.
    bool IsAncestorOf(const VFrame* other, bool directOnly) const;
    bool TouchesGrowBox() const;

    // --- look ---
    int16_t GetEffectiveLookKind() const;
    VLookHandler* GetEffectiveLookHandler() const;
    // The element in the rectangle (the whole frame when null) through the
    // painter's look handler.
    void DrawLookElement(VPainter& painter, int32_t element, int32_t state, const VString* label,
        const VShape* rect, const void* extra);
    void DrawLookElement(VPainter& painter, int32_t element, int32_t state, const VShape* rect, const void* extra);

    // The frame's DoKey, then the key link's while the answer is
    // kKeyNotHandled; the last answer (kKeyNotHandled for no frame). The
    // walk stops when the links lead back to the first frame.
    static int16_t DoKeyChain(VFrame* frame, const VKeySwitch& key);

    // --- accessors ---
    VView* GetParent() const { return fParent; }
    int32_t GetWidth() const { return fWidth; }
    int32_t GetHeight() const { return fHeight; }
    bool IsVisible() const { return fVisible; }
    bool IsEnabled() const { return fEnabled; }
    bool IsHidden() const { return fHidden; }
    bool IsTransparent() const { return fTransparent; }
    bool IsActive() const { return fActive; }
    bool IsFocused() const { return fFocused; }
    int16_t GetLookKind() const { return fLookKind; }
    int32_t GetTag() const { return fTag; }
    void SetTag(int32_t tag) { fTag = tag; }
    VFrame* GetKeyLink() const { return fKeyLink; }
    void SetKeyLink(VFrame* frame) { fKeyLink = frame; }
    void GetCompositionPoint(int32_t* x, int32_t* y) const;

protected:
    // The click handled by the frame itself: releases to OnMouseUp or
    // OnRightMouseUp, presses to OnMouseDown or OnRightMouseDown.
    bool HandleClick(VClic& click);
    // The top of the tree when it is a window, else null.
    const VFrame* WindowFrame() const;
    void SetFocusedFlag(bool focused) { fFocused = focused; }
    // The active flag alone, without telling the focus manager (a view
    // that owns its focus manager would join its own cycle).
    void SetActiveFlag(bool active) { fActive = active; }
    // The visible flag alone (a window reading its toolbox window's state).
    void SetVisibleFlag(bool visible) { fVisible = visible; }

private:
    VString& TextObject();
    void TextChanged();
    // Mode 2: draws the frame through the painter clipped to the region
    // (window coordinates); false when no painter could be had.
    bool DrawNow(const VRegion& visible);
    bool IsMirrored() const;

    int32_t fCompositionX = -1;
    int32_t fCompositionY = -1;
    VView* fParent;
    int32_t fX = 0;
    int32_t fY = 0;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fWindowX = 0;
    int32_t fWindowY = 0;
    bool fVisible = true;
    bool fEnabled = true;
    bool fHidden = false;
    bool fTransparent = false;
    bool fActive = false;
    bool fFocused = false;
    bool fFocusable = true;
    bool fClosing = false;
    int16_t fLookKind = kLookKindInherit;
    int32_t fTag = 0;
    int32_t fCursorId = 0;
    std::unique_ptr<VString> fText;
    VFrame* fKeyLink = nullptr;
};

// Sort order of two frames: smaller y first, then smaller x; -1, 0 or 1.
int16_t CompareFramesByPosition(const VFrame& a, const VFrame& b);

// The frame layer's start-up: registers the frame readers of the lower
// libraries (the painter's frame bounds, the shapes' frame geometry and the
// engine's tip place). Whatever starts the window layer calls it once,
// before frames are drawn, measured or asked for tips (the frame tests'
// environment does); frames no longer register anything themselves.
// Calling it again changes nothing.
void RegisterFrameLayerHooks();

// A frame's painter for a scope: GetPainter in the constructor and, when a
// painter was had, ReleasePainter at the end of the scope, whatever the
// way out. Test it before use: it holds null when no painter could be had.
class VFramePainterGuard {
public:
    explicit VFramePainterGuard(VFrame& frame)
        : fFrame(frame)
        , fPainter(frame.GetPainter())
    {
    }
    ~VFramePainterGuard()
    {
        if (fPainter != nullptr)
            fFrame.ReleasePainter();
    }

    VFramePainterGuard(const VFramePainterGuard&) = delete;
    VFramePainterGuard& operator=(const VFramePainterGuard&) = delete;

    explicit operator bool() const { return fPainter != nullptr; }
    VPainter* Get() const { return fPainter; }
    VPainter& operator*() const { return *fPainter; }
    VPainter* operator->() const { return fPainter; }

private:
    VFrame& fFrame;
    VPainter* fPainter;
};

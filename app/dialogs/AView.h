// The view base of the tool-window toolkit: a rectangle of a tool window
// (local coordinates) with a four-character kind code, its place in the
// window descriptor's list, font settings, state flags (active, enabled,
// focusable, focus frame, tracks the mouse), a frame kind (0 none, 1 a
// black frame, 6 the edit frame) and optional attached scroll bars. Every
// kind of view derives from it and overrides its virtual operations; the
// defaults draw the frame and the focus frame, take no clicks, keys or
// drops, and scroll with the keys of an attached vertical scroller.
//
// The focus rectangle is the bounds grown by 5 pixels on every side, and
// by 16 more at the bottom (right) when a horizontal (vertical) scroller
// is attached. The descriptor's list owns the views; a view does not own
// its scrollers (they are views of the same list). One thread.
#pragma once

#include "app/dialogs/ToolTemplates.h"

#include "framework/util/VMsgHandler.h"
#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>

class AWindowDesc;
class AScrollerView;
class ADropDataHandler;
class APropertyMenuHandler;
struct TbControlRecord;

// Four-character codes.
constexpr uint32_t ToolCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16)
        | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
constexpr uint32_t kRejectDrop = ToolCode("Rjct");

// Scroller part codes.
constexpr int16_t kScrollToMinimum = 1;
constexpr int16_t kScrollToMaximum = 2;
constexpr int16_t kScrollUpArrow = 20;
constexpr int16_t kScrollDownArrow = 21;
constexpr int16_t kScrollPageUp = 22;
constexpr int16_t kScrollPageDown = 23;
constexpr int16_t kScrollThumb = 129;

// The edit-command codes a window sends its focused view.
constexpr int32_t kViewCommandCut = -2;
constexpr int32_t kViewCommandCopy = -3;
constexpr int32_t kViewCommandPaste = -4;
constexpr int32_t kViewCommandSelectAll = -5;
constexpr int32_t kViewCommandClear = -6;

class AView : public VMsgHandler {
public:
    AView();
    ~AView() override;

    // The command hook (code, value, sender): false. The window sends its
    // edit commands here.
    bool HandleMessage3(int32_t code, int32_t value, VMsgHandler* sender) override;
    // Binds the view to its window: the template's settings, the bounds,
    // InitFromTemplate, the active flag, and the view's place in the list
    // (-1 appends). -1 when InitFromTemplate failed (the view is then not
    // in the list and stays the caller's to delete).
    virtual int32_t Init(AWindowDesc* owner, const Rect& bounds, bool visible, const std::string* data,
        const ItemTemplate* itemTemplate, int32_t index);
    virtual void Draw();
    virtual void DrawAfter() {}
    virtual void Paint();
    virtual void DrawSelf() {}
    virtual void AdjustCursor(Point point, uint16_t modifiers);
    virtual bool HitTest(Point point);
    virtual bool Idle() { return false; }
    virtual void Invalidate();
    virtual void MouseDown(Point /*point*/, uint16_t /*modifiers*/, bool /*isRelease*/) {}
    virtual void MouseStillDown(Point /*point*/) {}
    virtual void MouseWheel(int32_t /*delta*/, uint16_t /*modifiers*/) {}
    virtual void StartDrag(Point /*point*/, ADropDataHandler* /*handler*/) {}
    virtual void DragFeedback(Point point, ADropDataHandler* handler, bool show);
    virtual void DragEnded(Point /*point*/, ADropDataHandler* /*handler*/) {}
    virtual uint32_t DropTypeAt(Point point, AView* source, Rect* highlight, ADropDataHandler* handler);
    virtual bool GetDragData(uint32_t type, char** data, int32_t* length);
    virtual int32_t AcceptDrop(AView* source, Point point, const char* data, int32_t length, uint32_t type);
    virtual void ReleaseDragData(uint32_t type, char* data);
    virtual bool ScrollerChanged(int16_t part, int16_t oldValue, int16_t* newValue, bool isHorizontal);
    virtual bool KeyDown(uint8_t character, uint16_t modifiers);
    virtual bool AcceptsFocus();
    virtual void EraseFocus();
    virtual bool Cut() { return false; }
    virtual bool Copy() { return false; }
    virtual bool Paste() { return false; }
    virtual bool Clear() { return false; }
    virtual bool SelectAll() { return false; }
    virtual bool IsActive() const { return fActive; }
    virtual void SetActive(bool flag, bool redraw);
    virtual bool IsEnabled() const { return fEnabled; }
    virtual void SetEnabled(bool flag);
    virtual void GetFocusRect(Rect* out) const;
    virtual void SetBounds(const Rect& bounds, bool redraw);
    virtual void SetText(const std::string& /*text*/) {}
    virtual void SetFrameKind(int32_t kind) { fFrameKind = kind; }
    virtual void SetTag(int16_t value) { fTag = value; }
    virtual int16_t GetTag() const { return fTag; }
    // The font and style; the size stays as it is.
    virtual void SetFont(int16_t font, int16_t size, uint8_t style);
    virtual void GetFont(int16_t* font, int16_t* size, uint8_t* style) const;
    virtual void SetValue(int16_t /*value*/) {}
    virtual int16_t GetValue() const { return -1; }
    virtual void SetRefCon(int32_t /*value*/) {}
    virtual int32_t GetRefCon() const { return 0; }
    virtual AScrollerView* AttachVScroller(AScrollerView* scroller);
    virtual AScrollerView* AttachHScroller(AScrollerView* scroller);
    virtual void ContextClick(Point /*point*/) {}
    // Pops up the view's property menu built from the string list at the
    // point; the choice's value, its kind in *kind (see APropertyMenu.h).
    virtual int32_t ShowPropertyMenu(Point point, int16_t listId, int16_t* kind);
    // Called after the property menu is built and before it shows: the view
    // marks its current settings through PropertyMenu().
    virtual void PreparePropertyMenu() {}
    virtual void RequestRefresh() {}
    virtual TbControlRecord* GetControlHandle() const { return nullptr; }
    // A hit on nothing does nothing.
    virtual void Press(Point point, uint16_t modifiers) { (void)Hit(point, modifiers); }
    // A view that does not take it does nothing.
    virtual void PressTwice(Point point, uint16_t modifiers) { (void)DoubleClick(point, modifiers); }
    virtual bool DoubleClick(Point /*point*/, uint16_t /*modifiers*/) { return false; }
    virtual bool Hit(Point /*point*/, uint16_t /*modifiers*/) { return false; }
    virtual void DrawContent();
    virtual void DrawFrame();
    virtual void DrawDropHighlight(ADropDataHandler* handler);
    virtual void DropTargetLeft(const Rect& /*highlight*/) {}
    virtual void WindowActivated(bool /*flag*/) {}
    virtual void FocusChanged(bool /*flag*/) {}
    virtual bool InitFromTemplate(const std::string* /*data*/, const ItemTemplate* /*itemTemplate*/) { return true; }
    virtual bool CanPaint() { return true; }

    // Draws or erases the focus frame (when the view draws one), then
    // tells the view.
    void SetFocused(bool flag);
    // The rectangle the window compares with the area to draw.
    void GetPaintRect(Rect* out) const;

    AWindowDesc* Owner() const { return fOwner; }
    // The property menu while ShowPropertyMenu runs, else null.
    APropertyMenuHandler* PropertyMenu() const { return fPropertyMenu; }
    uint32_t KindCode() const { return fKindCode; }
    int32_t Index() const { return fIndex; }
    void SetIndex(int32_t index) { fIndex = index; }
    const Rect& Bounds() const { return fBounds; }
    int32_t FrameKind() const { return fFrameKind; }
    int16_t Justification() const { return fJustification; }
    int16_t TemplateValueA() const { return fValueA; }
    int16_t TemplateValueB() const { return fValueB; }
    bool Focusable() const { return fFocusable; }
    bool TracksMouse() const { return fTracksMouse; }
    AScrollerView* HScroller() const { return fHScroller; }
    AScrollerView* VScroller() const { return fVScroller; }
    int16_t FontSize() const { return fSize; }
    int16_t FontId() const { return fFont; }
    uint8_t FontStyle() const { return fStyle; }

protected:
    // Whether the view holds its window's focus.
    bool IsFocusedView() const;

    AWindowDesc* fOwner = nullptr;
    uint32_t fKindCode;
    int32_t fIndex = -1;
    Rect fBounds = {0, 0, 0, 0};
    int32_t fFrameKind = 0;
    int16_t fTag = 0;
    int16_t fValueA = -1;
    int16_t fValueB = -1;
    int16_t fFont;
    int16_t fSize;
    uint8_t fStyle = 0;
    int16_t fJustification = 0;
    bool fActive = true;
    bool fEnabled = true;
    bool fFocusable = false;
    bool fFocusFrame = true;
    bool fOwnCursor = false;
    AScrollerView* fHScroller = nullptr;
    AScrollerView* fVScroller = nullptr;
    bool fTracksMouse = false;
    APropertyMenuHandler* fPropertyMenu = nullptr;
};

// Whether the two rectangles share a pixel.
bool ToolRectsMeet(const Rect& a, const Rect& b);

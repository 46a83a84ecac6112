// The kinds of view of the tool-window toolkit, each a subclass of AView:
// push buttons, check boxes and radio buttons (toolbox controls drawn in
// the current look), scroll bars, static texts, editable texts (toolbox
// text-edit records), pictures and icons by resource id, etched lines and
// frames, background panels, user items, lists, tree lists (the drawn tree
// view with an optional column header), splitter bars and picture buttons.
// Kinds make their toolbox objects in InitFromTemplate and free them in
// their destructors. One thread.
#pragma once

#include "app/dialogs/AView.h"
#include "app/dialogs/ATreeView.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbTextEdit.h"

#include <cstdint>
#include <memory>
#include <string>

class VStreamVIT;

// The base of the toolbox-control kinds: the control, its reference value
// (the code a hit reports), its value and range, the part of the last
// press. Controls draw no focus frame. The control record is drawn by the
// form control looks through its drawing routine, not by a control
// procedure of the toolbox (which has none here): there is no procedure
// number to answer, and no port state to save and restore around the
// toolbox's control calls, the drawing keeping the port as it was.
class AControlView : public AView {
public:
    AControlView();
    ~AControlView() override;

    bool InitFromTemplate(const std::string* data, const ItemTemplate* itemTemplate) override;
    void DrawSelf() override;
    void MouseDown(Point point, uint16_t modifiers, bool isRelease) override;
    bool Hit(Point point, uint16_t modifiers) override;
    void SetActive(bool flag, bool redraw) override;
    void SetBounds(const Rect& bounds, bool redraw) override;
    void SetValue(int16_t value) override;
    int16_t GetValue() const override { return fValue; }
    void SetRefCon(int32_t value) override { fRefCon = value; }
    int32_t GetRefCon() const override { return fRefCon; }
    TbControlRecord* GetControlHandle() const override { return fControl; }

    // The display kind the looks draw the control as.
    virtual uint8_t DisplayKind() const = 0;
    int16_t GetMinimum() const { return fMinimum; }
    int16_t GetMaximum() const { return fMaximum; }
    const std::string& Title() const { return fTitle; }

protected:
    static void DrawControlProc(TbControlRecord* control, void* context);
    virtual void DrawControlNow();

    TbControlRecord* fControl = nullptr;
    int32_t fRefCon = 0;
    int16_t fLastPart = 0;
    // The press being followed is inside the control: drawn pressed.
    bool fPressed = false;
    int16_t fValue = 0;
    int16_t fMinimum = 0;
    int16_t fMaximum = 1;
    std::string fTitle;
};

class APushButtonView : public AControlView {
public:
    APushButtonView();
    uint8_t DisplayKind() const override;
};

class ACheckBoxView : public AControlView {
public:
    ACheckBoxView();
    uint8_t DisplayKind() const override;
    bool Hit(Point point, uint16_t modifiers) override;
};

class ARadioButtonView : public AControlView {
public:
    ARadioButtonView();
    uint8_t DisplayKind() const override;
    bool Hit(Point point, uint16_t modifiers) override;
};

// A scroll bar attached to an owner view: its code follows its shape
// ('hScr' when at least as tall as wide, else 'vScr'); arrows, pages and
// the thumb go to the owner's ScrollerChanged.
class AScrollerView : public AControlView {
public:
    AScrollerView();
    uint8_t DisplayKind() const override { return 0; }
    bool InitFromTemplate(const std::string* data, const ItemTemplate* itemTemplate) override;
    void MouseDown(Point point, uint16_t modifiers, bool isRelease) override;
    void SetRangeAndSize(int16_t minimum, int16_t maximum, int16_t visibleSize);
    void SetRange(int16_t minimum, int16_t maximum);
    void Scroll(int16_t part, int16_t delta);
    void SetOwnerView(AView* view) { fOwnerView = view; }
    AView* OwnerView() const { return fOwnerView; }
    bool Vertical() const { return fBounds.bottom - fBounds.top >= fBounds.right - fBounds.left; }

protected:
    void DrawControlNow() override;

private:
    AView* fOwnerView = nullptr;
    int16_t fVisibleSize = 0;
};

// One text of at most 255 characters, wrapped in the bounds.
class AStaticTextView : public AView {
public:
    AStaticTextView();
    bool InitFromTemplate(const std::string* data, const ItemTemplate* itemTemplate) override;
    void SetText(const std::string& text) override;
    void DrawSelf() override;
    const std::string& Text() const { return fText; }
    void SetColors(NativeColor foreground, NativeColor background);

private:
    void Fit();

    std::string fText;
    bool fHasText = false;
    NativeColor fForeground;
    NativeColor fBackground;
};

// An editable text: a toolbox text-edit record on the bounds (a whole
// number of lines high), focusable, with the edit frame.
class ATextEditView : public AView {
public:
    ATextEditView();
    ~ATextEditView() override;
    bool InitFromTemplate(const std::string* data, const ItemTemplate* itemTemplate) override;
    void DrawSelf() override;
    void MouseDown(Point point, uint16_t modifiers, bool isRelease) override;
    bool KeyDown(uint8_t character, uint16_t modifiers) override;
    bool HitTest(Point point) override;
    bool AcceptsFocus() override { return true; }
    void AdjustCursor(Point point, uint16_t modifiers) override;
    bool Idle() override;
    bool Cut() override;
    bool Copy() override;
    bool Paste() override;
    bool Clear() override;
    bool SelectAll() override;
    bool HandleMessage3(int32_t code, int32_t value, VMsgHandler* sender) override;
    void SetActive(bool flag, bool redraw) override;
    void SetBounds(const Rect& bounds, bool redraw) override;
    void SetText(const std::string& text) override;
    void FocusChanged(bool flag) override;
    uint32_t DropTypeAt(Point point, AView* source, Rect* highlight, ADropDataHandler* handler) override;
    int32_t AcceptDrop(AView* source, Point point, const char* data, int32_t length, uint32_t type) override;

    // The record's selection shown or not.
    void SetEditActive(bool flag);
    TbTextEditRecord* Record() const { return fRecord.get(); }
    std::string Text() const;
    int16_t EditValue() const { return fEditValue; }

private:
    bool fEditActive = false;
    TbTextEditHandle fRecord;
    int16_t fEditValue = -1;
    int32_t fEditValue2 = 0;
    int32_t fEditValue3 = 0;
};

// A picture or an icon by resource id (set by the owner). The picture
// view fills its light grey background only: the program carries no 'PICT'
// resources and no tool window template makes a picture item. The icon
// view draws the one-bit 'ICON' only (the program has no colour icons of
// the toolbox's own kind).
class APictureView : public AView {
public:
    APictureView();
    void DrawSelf() override;
    void SetResourceID(int16_t id);
    int16_t ResourceID() const { return fResourceId; }

protected:
    int16_t fResourceId = 0;
};

class AIconView : public APictureView {
public:
    AIconView();
    void DrawSelf() override;
};

// Shapes take no clicks.
class AShapeView : public AView {
public:
    bool HitTest(Point) override { return false; }

protected:
    int16_t fPenWidth = 1;
    int16_t fPenHeight = 1;
};

// The second line is white whatever the look: the look tests it follows
// answer true unless a look override of 0 exists, and this program has no
// look override.
class ALineView : public AShapeView {
public:
    ALineView();
    void DrawSelf() override;
};

class AFrameView : public AShapeView {
public:
    AFrameView();
    void DrawSelf() override;
};

// A background panel with a separator line along its bottom.
class ARectView : public AShapeView {
public:
    ARectView();
    void DrawSelf() override;
};

class APopUpMenuView : public AView {
public:
    APopUpMenuView();
};

// A focusable area its owner draws.
class AUserItemView : public AView {
public:
    AUserItemView();
};

// The base of the list views: focusable, with the edit frame.
class AListView : public AView {
public:
    AListView();
};

// A list shown by the drawn tree view, with an optional column header.
class ATreeListView : public AListView {
public:
    ATreeListView(TreeCallback callback, int32_t treeKind, uint32_t treeStyle, bool hasHeader);
    ~ATreeListView() override;

    bool InitFromTemplate(const std::string* data, const ItemTemplate* itemTemplate) override;
    void DrawSelf() override;
    void DrawContent() override;
    void MouseDown(Point point, uint16_t modifiers, bool isRelease) override;
    bool DoubleClick(Point point, uint16_t modifiers) override;
    bool Hit(Point, uint16_t) override { return false; }
    bool HandleMessage3(int32_t code, int32_t value, VMsgHandler* sender) override;
    bool KeyDown(uint8_t character, uint16_t modifiers) override;
    void MouseWheel(int32_t delta, uint16_t modifiers) override;
    void AdjustCursor(Point point, uint16_t modifiers) override;
    bool Idle() override;
    void WindowActivated(bool flag) override;
    void FocusChanged(bool flag) override;
    bool CanPaint() override;
    void SetBounds(const Rect& bounds, bool redraw) override;
    void RequestRefresh() override { fRefreshPending = true; }
    void StartDrag(Point point, ADropDataHandler* handler) override;
    bool GetDragData(uint32_t type, char** data, int32_t* length) override;

    virtual void GetColumnTitles(std::string* first, std::string* second) const;
    // The header's title as drawn in width pixels: at most 63 characters,
    // shortened to end in "..." when wider than the column.
    std::string HeaderTitle(const std::string& title, int32_t width) const;
    // The list's point size and style, given to its tree.
    void SetListFont(int16_t size, uint8_t style);
    int32_t GetSelectedItem() const;
    void SaveState(VStreamVIT& stream) const;
    void LoadState(VStreamVIT& stream);
    ATreeView* Tree() const { return fTree.get(); }
    Rect ListRect() const;

private:
    std::unique_ptr<ATreeView> fTree;
    TreeCallback fCallback;
    int32_t fTreeKind;
    uint32_t fTreeStyle;
    int16_t fHeaderHeight = 16;
    bool fHasHeader;
    bool fDragEnabled = true;
    bool fRefreshPending = false;
};

// A splitter bar 5 pixels thick that the user drags. Its edge is drawn as
// a white strip rather than the look's control part 17, and no moving
// outline is painted while the mouse holds it: the bar takes its new place
// at the release, where the window is laid out and drawn again.
// The field-list, item-list, picture-button-on-bevel and appearance-engine
// view kinds are the design tools' and the debugger's, absent here.
class ASliderView : public AView {
public:
    ASliderView();
    bool InitFromTemplate(const std::string* data, const ItemTemplate* itemTemplate) override;
    void SetBounds(const Rect& bounds, bool redraw) override;
    void AdjustCursor(Point point, uint16_t modifiers) override;
    void DrawSelf() override;
    void MouseDown(Point point, uint16_t modifiers, bool isRelease) override;
    void MouseStillDown(Point point) override;
    bool Horizontal() const { return fHorizontal; }

private:
    Rect Thick(const Rect& bounds) const;
    Rect Moved(Point point) const;

    Rect fLimits = {0, 0, 0, 0};
    bool fHorizontal = false;
    bool fDragging = false;
    Point fStart = {0, 0};
    Rect fShown = {0, 0, 0, 0};
};

// A picture button: an icon 22 pixels square and an optional title. No
// button of this program has a tip (nothing sets a tip list), so the
// cursor stays the window's; the icon is drawn from the 'ICON' resource
// rather than through a kept icon object.
class APixButtonView : public AView {
public:
    APixButtonView();
    bool InitFromTemplate(const std::string* data, const ItemTemplate* itemTemplate) override;
    void SetBounds(const Rect& bounds, bool redraw) override;
    void DrawSelf() override;
    void MouseDown(Point point, uint16_t modifiers, bool isRelease) override;
    void MouseStillDown(Point point) override;
    bool Hit(Point point, uint16_t modifiers) override;
    void Press(Point point, uint16_t modifiers) override;
    int16_t GetValue() const override;
    void SetValue(int16_t value) override;
    void SetRefCon(int32_t value) override { fRefCon = value; }
    int32_t GetRefCon() const override { return fRefCon; }

    virtual void DrawNormal();
    virtual void DrawPressed();
    virtual void DrawDisabled() { DrawNormal(); }
    void SetIconID(int16_t id) { fIconId = id; }
    int16_t IconID() const { return fIconId; }
    bool Toggled() const { return fToggled; }

private:
    Rect Sized(const Rect& bounds) const;

    int16_t fIconId = 0;
    int32_t fRefCon = 0;
    int16_t fPressedInside = 0;
    bool fToggled = false;
    std::string fTitle;
};

// Draws the 'ICON' resource of the id (32 x 32, one bit a pixel) into the
// rectangle; false when there is none.
bool DrawToolIcon(int16_t id, const Rect& rect);

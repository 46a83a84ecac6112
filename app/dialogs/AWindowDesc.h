// The window descriptor of the tool-window toolkit: the toolbox window, the
// ordered list of its views (which it owns), the focused view (by index),
// the text view that holds the text-editing focus, the view that holds the
// mouse, and the window's result code (0 while it runs, 1 cancelled by
// Escape or the close box, 3 accepted by Return; owners store their own).
// It builds its views from the 'DITL' of its resource id (each item with
// the 'Item' template of the empty name, or, the resource layer keeping no
// empty names, the 'Item' of the same id), sizes the window from the
// 'DLOG' of that id, and routes keys, clicks, wheel turns, idle steps, edit
// commands and updates to its views; Tab moves the focus.
//
// AEventHandler turns toolbox events into calls of its descriptor, runs a
// tool window's modal loop and carries drag and drop between views
// (ADropDataHandler). The kind registries map four-character codes to
// creators of empty views ('push', 'chck', 'rdio', 'sTxt', 'Edit', 'PICT',
// 'ICON', 'Line', 'Rect', 'PopM', 'uItm', 'vScr', 'hScr', 'List', 'LsTV',
// 'eSEP', 'Pixb') and of descriptors ('stdw'); RegisterViewKinds makes them
// at start-up, DisposeViewRegistries at shutdown. One thread.
#pragma once

#include "app/dialogs/AView.h"
#include "app/dialogs/ToolTemplates.h"

#include "framework/util/VMsgHandler.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AEventHandler;
class ATextEditView;
class AScrollerView;

// Result codes of a tool window.
constexpr int32_t kToolWindowRunning = 0;
constexpr int32_t kToolWindowCancelled = 1;
constexpr int32_t kToolWindowAccepted = 3;
// No 'DITL' of the window's resource id.
constexpr int16_t kToolWindowNoItemList = -192;

class AWindowDesc : public VMsgHandler {
public:
    AWindowDesc();
    ~AWindowDesc() override;

    // The message hook (sender, code, value, data): false; a list view
    // sends code 2 with the double-clicked item.
    bool HandleMessage2(VMsgHandler* sender, int32_t code, int32_t value, void* data) override;
    // The command hook: views report their hits here with their reference
    // value as the code and their value; false.
    bool HandleMessage3(int32_t code, int32_t value, VMsgHandler* sender) override;

    // Binds the descriptor to the window (Algorithms of the toolkit: place
    // and size, build the views, focus the first that takes it); 0 on
    // success, kToolWindowNoItemList or kTemplateDamaged.
    virtual int16_t Init(WindowPtr window);
    virtual int32_t AddView(AView* view, int32_t index);
    virtual bool ReadItemTemplate(int32_t itemNumber, ItemTemplate* out);
    virtual void Update();
    virtual bool KeyDown(const TbEventRecord& event);
    virtual bool MenuCommand(int16_t menu, int16_t item, uint16_t modifiers);
    virtual void Close() { fResult = kToolWindowCancelled; }
    virtual void Resized() { Layout(); }
    virtual void Zoomed() { Layout(); }
    virtual void ContentMouseDown(const TbEventRecord& event);
    virtual void MouseUp(const TbEventRecord& event);
    virtual void MouseWheel(const TbEventRecord& event);
    virtual void Activate(bool flag);
    virtual void Idle();
    virtual void MouseIdle(Point point);
    virtual void Layout() {}
    virtual void DrawAll();
    virtual void ActivateViews(bool flag);
    virtual void IdleFocus();
    virtual void AdjustCursor(Point point, uint16_t modifiers);
    virtual bool Cut();
    virtual bool Copy();
    virtual bool Paste();
    virtual bool Clear();
    virtual bool SelectAll();
    virtual bool FocusNext();
    virtual bool FocusPrevious();
    virtual bool SetFocus(AView* view);
    virtual void SetEditFocus(ATextEditView* view);
    virtual AView* NewPushButton(const Rect& bounds, bool visible, const std::string& title,
        const ItemTemplate* itemTemplate, int32_t* index);
    virtual AView* NewCheckBox(const Rect& bounds, bool visible, const std::string& title,
        const ItemTemplate* itemTemplate, int32_t* index);
    virtual AView* NewRadioButton(const Rect& bounds, bool visible, const std::string& title,
        const ItemTemplate* itemTemplate, int32_t* index);
    virtual AView* NewScroller(const Rect& bounds, bool visible, int16_t minimum, int16_t maximum, int32_t* index);
    virtual AView* NewStaticText(const Rect& bounds, bool visible, const std::string& text,
        const ItemTemplate* itemTemplate, int32_t* index);
    virtual AView* NewEditText(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index);
    virtual AView* NewPicture(const Rect& bounds, bool visible, int16_t resourceId, const ItemTemplate* itemTemplate,
        int32_t* index);
    virtual AView* NewIcon(const Rect& bounds, bool visible, int16_t resourceId, const ItemTemplate* itemTemplate,
        int32_t* index);
    virtual AView* NewFrame(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index);
    virtual AView* NewLine(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index);
    virtual AView* NewUserItem(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index);
    // Puts a new view of the kind in the item's place (bounds and active
    // flag kept, the old view deleted); null (the old view kept) without a
    // view there or for an unregistered kind.
    virtual AView* ReplaceView(int32_t itemNumber, uint32_t kindCode);
    // The same with a view the caller made (taken over: deleted when the
    // item has no view or its Init fails).
    AView* ReplaceViewWith(int32_t itemNumber, AView* made);
    virtual void AttachScrollers(int32_t itemNumber, int32_t horizontalItem, int32_t verticalItem);
    virtual void SetItemText(int32_t itemNumber, const std::string& text);
    virtual void SetItemValue(int32_t itemNumber, int16_t value);
    virtual int16_t GetItemValue(int32_t itemNumber);
    virtual void SetItemEnabled(int32_t itemNumber, bool flag);
    virtual AView* NewViewOfKind(uint32_t kindCode);
    // The id of the window's 'DLOG' and 'DITL' (0 for the plain descriptor).
    virtual int16_t GetResourceID() { return 0; }
    virtual void BeforeBuild() {}
    virtual int16_t BuildViews(const Rect& portRect);
    virtual void AfterBuild(const Rect& /*portRect*/) {}
    // Rect all 0 and 200 x 200, or the size of the 'DLOG' of the resource id.
    virtual void GetWindowRect(Rect* rect, int16_t* width, int16_t* height);
    virtual bool HandleKey(uint8_t character, uint16_t modifiers);
    virtual bool CanDraw() { return true; }

    int16_t BuildFromItemList(int16_t resourceId, const Rect& portRect);
    // The views of the items of an item list, in order (0).
    int16_t BuildFromItems(const std::vector<ItemListEntry>& items);
    AView* GetFocusedView() const;
    AView* FindViewAt(Point point) const;
    void TrackMouseDown(Point point, uint16_t modifiers);
    void EndMouseTracking(Point point, uint16_t modifiers);
    void ClearCapture() { fCaptured = nullptr; }
    int32_t GetCapturedItem() const;
    AView* GetItem(int32_t itemNumber) const;
    Rect GetItemBounds(int32_t itemNumber) const;
    void SetItemBounds(int32_t itemNumber, const Rect& rect, bool redraw);
    TbControlRecord* GetItemControl(int32_t itemNumber) const;

    WindowPtr Window() const { return fWindow; }
    AEventHandler* EventHandler() const { return fHandler; }
    int32_t Result() const { return fResult; }
    void SetResult(int32_t code) { fResult = code; }
    int32_t CountViews() const { return int32_t(fViews.size()); }
    int16_t FocusIndex() const { return fFocusIndex; }
    ATextEditView* EditFocus() const { return fEditFocus; }
    bool CaptureFlag() const { return fCaptureFlag; }
    void SetCaptureFlag(bool on) { fCaptureFlag = on; }
    AView* CapturedView() const { return fCaptured; }
    void SetSizeLimits(const Rect& limits) { fSizeLimits = limits; }
    const Rect& SizeLimits() const { return fSizeLimits; }
    Rect PortRect() const;
    // Makes the window's port current.
    void FocusPort() const;

protected:
    // Deletes the view at the index without taking it out of the list.
    void DeleteViewAt(int32_t index);

    AEventHandler* fHandler = nullptr;
    int32_t fResult = kToolWindowRunning;
    WindowPtr fWindow = nullptr;
    int16_t fWindowAttribute = 212;
    ATextEditView* fEditFocus = nullptr;
    std::vector<AView*> fViews;
    Rect fSizeLimits = {100, 100, 1000, 1000};
    bool fCaptureFlag = false;
    AView* fRememberedFocus = nullptr;
    AView* fCaptured = nullptr;
    int16_t fFocusIndex = -1;
};

// One drag: the data types the source can deliver, the view under the
// mouse that takes one, and the feedback outline.
class ADropDataHandler {
public:
    explicit ADropDataHandler(Point start);
    void AddType(uint32_t type) { fTypes.push_back(type); }
    bool AcceptsType(uint32_t type) const;

    Point lastPoint;
    Rect outline = {0, 0, 0, 0};
    bool feedbackShown = false;
    uint32_t chosenType = kRejectDrop;
    AView* target = nullptr;
    // The area in which the target stays the target: a rectangle (the
    // target's bounds, or what its DropTypeAt makes of them), not a region.
    Rect highlight = {0, 0, 0, 0};

private:
    std::vector<uint32_t> fTypes;
};

class AEventHandler : public VMsgHandler {
public:
    explicit AEventHandler(AWindowDesc* descriptor);
    ~AEventHandler() override;

    virtual void Idle();
    // Runs the window until its result code is not 0 or the process is
    // asked to stop, yielding to the scheduler while it waits.
    virtual void RunModal();
    virtual void Update(AWindowDesc* descriptor, const TbEventRecord& event);
    virtual void KeyDown(AWindowDesc* descriptor, const TbEventRecord& event);
    virtual void GoAway(AWindowDesc* descriptor, const TbEventRecord& event);
    // Follows the grow box within the descriptor's size limits; a new size
    // is given to the window, its port invalidated and the descriptor told.
    void Grow(AWindowDesc* descriptor, const TbEventRecord& event);
    virtual void ContentClick(AWindowDesc* descriptor, const TbEventRecord& event);
    virtual void MouseUp(AWindowDesc* descriptor, const TbEventRecord& event);
    virtual void MouseWheel(AWindowDesc* descriptor, const TbEventRecord& event);
    virtual void Activate(AWindowDesc* descriptor, const TbEventRecord& event);
    virtual void BeginDrag(Point point, AView* source);
    virtual bool DragMoved(Point point);
    virtual void Drop(Point point);
    virtual bool FindDropTarget(AView* source, Point point);
    virtual AWindowDesc* DescForWindow(WindowPtr window) const;

    // One event (null: an idle call) for the descriptor (null: the
    // handler's own).
    void DispatchEvent(const TbEventRecord* event, AWindowDesc* descriptor);

    bool Dragging() const { return fSource != nullptr; }
    int16_t DragCount() const { return fDragCount; }
    const TbEventRecord& LastEvent() const { return fLastEvent; }
    // The modal loop's wait for the next event; the default is the
    // process's (it yields to the other processes).
    using EventSource = bool (*)(TbEventRecord* event, int32_t sleepTicks);
    static void SetEventSource(EventSource source);

private:
    void ClearLastEvent();

    AWindowDesc* fDescriptor;
    AView* fSource = nullptr;
    std::unique_ptr<ADropDataHandler> fDrop;
    int16_t fDragCount = 0;
    TbEventRecord fLastEvent{};
    // Keys with the command key are tried as menu shortcuts.
    bool fMenuKeys = true;
};

// --- the kind registries ---
using ViewCreator = AView* (*)();
using WindowDescCreator = AWindowDesc* (*)();

class ARegisterNewArray {
public:
    void Register(uint32_t code, void* creator);
    // The creator of the first entry with the code; null when absent.
    void* FindCreator(uint32_t code) const;
    int32_t Count() const { return int32_t(fCodes.size()); }

private:
    std::vector<uint32_t> fCodes;
    std::vector<void*> fCreators;
};

void RegisterViewKinds();
void DisposeViewRegistries();
bool ViewKindsRegistered();
// Registers a further kind of view or descriptor (an owner's own kinds).
void RegisterViewKind(uint32_t code, ViewCreator creator);
void RegisterWindowDescKind(uint32_t code, WindowDescCreator creator);
// A new empty view of the kind; null when the code is not registered.
AView* NewRegisteredView(uint32_t code);
// A descriptor of the kind bound to the window; null without a window, for
// an unregistered code, or when its Init fails (it is then deleted).
AWindowDesc* CreateWindowDescOfKind(uint32_t code, WindowPtr window);

// A tool window for the descriptor: a hidden window (its title Mac Roman)
// that the descriptor sizes and fills (Init), registered for the current
// process, then shown in front. Null, with the descriptor deleted and the
// error of its Init in *error, when it cannot be built.
WindowPtr OpenToolWindow(AWindowDesc* descriptor, const std::string& title, int16_t* error);
// Deletes the descriptor and closes its window.
void CloseToolWindow(AWindowDesc* descriptor);

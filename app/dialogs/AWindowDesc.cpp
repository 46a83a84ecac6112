// The window descriptor, its event handler and the kind registries.
#include "app/dialogs/AWindowDesc.h"

#include "app/dialogs/AViewKinds.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/ToolViewDrawing.h"
#include "app/dialogs/WindowKinds.h"

#include "framework/ui/ClipboardWindow.h"

#include "process/PendingUpdates.h"
#include "process/WindowActivation.h"
#include "process/WindowTable.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "framework/util/WindowMenuHelpers.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindowTracking.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs one tool window from opening to closing. A descriptor owns the window's views and its event
// handler, builds the views from an item list, and keeps the focus, the mouse capture and the
// result. The handler turns toolbox events into descriptor calls, runs the modal loop and carries
// drags between views. The registries map four-character codes to functions that create views or
// descriptors, and RegisterViewKinds must run before anything is made by code. OpenToolWindow and
// CloseToolWindow handle the window together with its descriptor, and the descriptor has to go
// first.
constexpr uint8_t kTabKey = 9;
constexpr uint8_t kReturnKey = 13;
constexpr uint8_t kEscapeKey = 27;
// The longest wait, in ticks, that RunModal asks of the event source between idle passes. During a
// drag it asks for 0 instead, so the feedback keeps up with the mouse.
constexpr int32_t kModalSleepTicks = 5;
constexpr int16_t kDragCursorId = 601;

// Both registries are null until RegisterViewKinds makes them and again after
// DisposeViewRegistries. Registering or creating by code while they are null does nothing or
// answers null.
ARegisterNewArray* sViewKinds = nullptr;
ARegisterNewArray* sWindowKinds = nullptr;

// The modal loops' sleep only paces their idle steps: an idle window's
// process sleeps until something happens.
bool ProcessEventSource(TbEventRecord* event, int32_t sleepTicks)
{
    return ProcessWaitIdleEvent(kEveryProcessEventMask, event, sleepTicks);
}
// One source shared by every handler, read only by RunModal. SetEventSource replaces it, and a
// null argument puts this default back.
AEventHandler::EventSource sEventSource = &ProcessEventSource;

// Restores the current port when it goes.
class PortSaver {
public:
    // The port is taken at construction and put back at scope exit, so early returns restore it
    // too. Declare it before FocusPort or TbSetPort, otherwise it saves the port that was just
    // set.
    PortSaver() : fSaved(TbGetPort()) {}
    ~PortSaver() { TbSetPort(fSaved); }
    PortSaver(const PortSaver&) = delete;
    PortSaver& operator=(const PortSaver&) = delete;

private:
    GrafPtr fSaved;
};

// The toolbox converts against the current port, so the window's own port is made current first.
// The saver puts the caller's port back when the converted point is returned.
Point LocalPoint(WindowPtr window, Point global)
{
    PortSaver saver;
    TbSetPort(TbGetWindowPort(window));
    TbGlobalToLocal(&global);
    return global;
}

// Gives each view class with a default constructor a plain function to register. Kinds whose
// constructor takes arguments need a function of their own, such as MakeTreeList.
template <typename View>
AView* Make()
{
    return new View();
}
AView* MakeTreeList()
{
    // A tree list made by code has no callback and no column header. A caller that needs either
    // must construct the view itself and hand it to ReplaceViewWith.
    return new ATreeListView(nullptr, 2, 2, false);
}
AWindowDesc* MakePlainDesc()
{
    return new AWindowDesc();
}

// The handler of the toolkit's windows ('TlKt'): events, updates and idle
// steps go to the window's descriptor.
int16_t ToolWindowKindHandler(WindowPtr window, intptr_t object, int16_t action, void* first, void*)
{
    // The object is taken as the descriptor, but it is used only when it names this same window
    // and has a handler. Answering 0 tells RunModal that the kind did not take the event, so it
    // goes on to DispatchEvent.
    auto* desc = reinterpret_cast<AWindowDesc*>(object);
    if (desc == nullptr || desc->Window() != window || desc->EventHandler() == nullptr)
        return 0;
    switch (action) {
    case kWindowKindEvent:
        desc->EventHandler()->DispatchEvent(static_cast<const TbEventRecord*>(first), desc);
        return 1;
    case kWindowKindUpdate:
        desc->Update();
        return 1;
    case kWindowKindIdle:
        // A null event is DispatchEvent's sign for an idle step.
        desc->EventHandler()->DispatchEvent(nullptr, desc);
        return 1;
    default:
        return 0;
    }
}

} // namespace

// --- AWindowDesc ---

AWindowDesc::AWindowDesc() = default;

// The views are owned here and deleted with the descriptor, while the window is not closed. The
// window may already be gone or belong to another descriptor, so its reference value is cleared
// only if it still points at this object. After that DescForWindow answers null rather than a dead
// pointer.
AWindowDesc::~AWindowDesc()
{
    delete fHandler;
    fHandler = nullptr;
    for (AView* view : fViews)
        delete view;
    fViews.clear();
    if (fWindow != nullptr && TbIsWindow(fWindow) && TbGetWindowRefCon(fWindow) == reinterpret_cast<intptr_t>(this))
        TbSetWindowRefCon(fWindow, 0);
}

bool AWindowDesc::HandleMessage2(VMsgHandler*, int32_t, int32_t, void*)
{
    return false;
}

bool AWindowDesc::HandleMessage3(int32_t, int32_t, VMsgHandler*)
{
    return false;
}

// The content area moved to the origin, in the coordinates the views use. Content of top 100, left
// 50, bottom 300, right 250 gives {0, 0, 200, 200}. Without a window the rectangle is empty.
Rect AWindowDesc::PortRect() const
{
    if (fWindow == nullptr)
        return Rect{0, 0, 0, 0};
    const Rect content = TbGetWindowContentRect(fWindow);
    return Rect{0, 0, int16_t(content.bottom - content.top), int16_t(content.right - content.left)};
}

// Changes the current port and does not restore it. Callers that must leave the port as it was
// hold a PortSaver around the call.
void AWindowDesc::FocusPort() const
{
    if (fWindow != nullptr)
        TbSetPort(TbGetWindowPort(fWindow));
}

// Binds the descriptor to the window, places the window, then builds the views. A nonzero result
// means the build failed; the callers that open or create windows then delete the descriptor. The
// descriptor is stored in the window's reference value first, because DescForWindow looks it up
// there.
int16_t AWindowDesc::Init(WindowPtr window)
{
    fWindow = window;
    TbSetWindowRefCon(window, reinterpret_cast<intptr_t>(this));
    if (fHandler == nullptr)
        fHandler = new AEventHandler(this);
    fFocusIndex = -1;
    // Only a hidden window is placed and sized. One that is already on the screen keeps the place
    // it has.
    if (!TbIsWindowVisible(window)) {
        Rect r{0, 0, 0, 0};
        int16_t width = 200;
        int16_t height = 200;
        GetWindowRect(&r, &width, &height);
        // The band is 50 below the menu bar: the main toolbar is the
        // shell's, a layer above, and its height is not known here.
        // Below the menu bar and the toolbar band: a stored rectangle that
        // starts above it keeps its bottom; a size without a place moves
        // down whole (it would otherwise lose the band's height).
        const int16_t band = int16_t(TbGetMenuBarHeight() + 50);
        // An empty rectangle means that only a size is known. With a menu bar of 20 the band is
        // 70, so a size of 200 by 200 becomes {70, 0, 270, 200}.
        if (r.top == r.bottom || r.left == r.right)
            r = Rect{band, 0, int16_t(band + height), width};
        // Raising the top without moving the bottom makes the window shorter. If the whole
        // rectangle lay above the band, the next test leaves it one pixel high rather than
        // inverted.
        if (r.top < band)
            r.top = band;
        if (r.bottom <= r.top)
            r.bottom = int16_t(r.top + 1);
        // A rectangle not wholly on the screen (its frame included) is
        // centred on it.
        int16_t screenWidth = 0;
        int16_t screenHeight = 0;
        TbGetScreenSize(&screenWidth, &screenHeight);
        const int16_t frame = 8;
        // A size without a place has left 0, which is less than the frame, so it is centred here
        // whenever the screen size is known. On a 1024 by 768 screen, 200 by 200 gets left (1024 -
        // 200) / 2 = 412 and top (768 - 200) / 3 = 189.
        if (screenWidth > 0 && (r.left < frame || r.right + frame > screenWidth || r.bottom + frame > screenHeight)) {
            const int16_t w = int16_t(r.right - r.left);
            const int16_t h = int16_t(r.bottom - r.top);
            // The lower bounds matter for a window larger than the screen. At 1100 wide on 1024
            // the centred left would be -38, and 8 is used, so the left edge and the title bar
            // stay reachable.
            r.left = int16_t(std::max(frame, int16_t((screenWidth - w) / 2)));
            r.top = std::max(band, int16_t((screenHeight - h) / 3));
            r.right = int16_t(r.left + w);
            r.bottom = int16_t(r.top + h);
        }
        TbMoveWindow(window, r.left, r.top, false);
        TbSizeWindow(window, int16_t(r.right - r.left), int16_t(r.bottom - r.top), false);
    }
    BeforeBuild();
    // Measured after the window has been moved and sized, so the views are built against the final
    // content area.
    const Rect port = PortRect();
    const int16_t result = BuildViews(port);
    if (result == 0)
        AfterBuild(port);
    // Layout and the first focus run even when the build failed, so both must cope with a window
    // that has no views. FocusNext then answers false and changes nothing.
    Layout();
    (void)FocusNext();   // a view that refuses the focus leaves it where it is
    return result;
}

// Index -1 appends and answers the new index, so the fourth view gets 3. An index in range
// replaces the pointer in that slot without deleting the view that was there; ReplaceViewWith
// empties the slot first for that reason. The view learns its index here, and SetFocus depends on
// it.
int32_t AWindowDesc::AddView(AView* view, int32_t index)
{
    int32_t answer = index;
    if (index == -1) {
        fViews.push_back(view);
        answer = int32_t(fViews.size()) - 1;
    } else if (index >= 0 && index < int32_t(fViews.size())) {
        fViews[size_t(index)] = view;
    } else {
        return index;
    }
    if (view != nullptr)
        view->SetIndex(answer);
    return answer;
}

bool AWindowDesc::ReadItemTemplate(int32_t, ItemTemplate* out)
{
    // The resource layer keeps no empty names: the template of the empty
    // name is looked for first, then the one of the window's own id.
    const unsigned char emptyName[1] = {0};
    Handle resource = TbGetNamedResource(kItemTemplateType, emptyName);
    if (resource == nullptr && GetResourceID() != 0)
        resource = TbGetResource(kItemTemplateType, GetResourceID());
    if (resource != nullptr) {
        // The parser reads through a raw pointer into the handle, so the block must not move until
        // it has finished.
        HandleLockGuard lock(resource);
        if (ReadItemTemplateBytes(reinterpret_cast<const uint8_t*>(*resource), size_t(TbGetHandleSize(resource)),
                ToolDefaultFont(), ToolDefaultSize(), out))
            return true;
    }
    // The template is filled with the default font and size even when false is answered. That is
    // why callers can ignore the answer and still use the template.
    DefaultItemTemplate(ToolDefaultFont(), ToolDefaultSize(), out);
    return false;
}

void AWindowDesc::GetWindowRect(Rect* rect, int16_t* width, int16_t* height)
{
    *rect = Rect{0, 0, 0, 0};
    *width = 200;
    *height = 200;
    // This class answers a size only. The rectangle stays empty, which makes Init choose the
    // place, and 200 by 200 stands when there is no id, no resource or no readable template.
    const int16_t id = GetResourceID();
    if (id == 0)
        return;
    Handle resource = TbGetResource(kWindowTemplateType, id);
    if (resource == nullptr)
        return;
    Rect stored;
    bool read = false;
    {
        HandleLockGuard lock(resource);
        read = ReadWindowTemplateBytes(reinterpret_cast<const uint8_t*>(*resource), size_t(TbGetHandleSize(resource)),
            &stored);
    }
    // An empty or inverted stored rectangle is ignored. One of top 40, left 60, bottom 340, right
    // 460 gives width 400 and height 300, and its position is dropped.
    if (read && stored.right > stored.left && stored.bottom > stored.top) {
        *width = int16_t(stored.right - stored.left);
        *height = int16_t(stored.bottom - stored.top);
    }
}

int16_t AWindowDesc::BuildViews(const Rect& portRect)
{
    return BuildFromItemList(GetResourceID(), portRect);
}

// Reads the whole item list into entries before any view is made. A missing list or a parse error
// is answered as the error that Init passes on, and no view has been created by then.
int16_t AWindowDesc::BuildFromItemList(int16_t resourceId, const Rect&)
{
    Handle resource = TbGetResource(kItemListType, resourceId);
    if (resource == nullptr)
        return kToolWindowNoItemList;
    std::vector<ItemListEntry> items;
    int16_t error = 0;
    {
        HandleLockGuard lock(resource);
        error = ReadItemListBytes(reinterpret_cast<const uint8_t*>(*resource), size_t(TbGetHandleSize(resource)),
            &items);
    }
    // Only after the entries have been read may the memory manager discard the resource. From here
    // on the build uses the vector alone.
    TbHandlePurgeable(resource);
    if (error != 0)
        return error;
    return BuildFromItems(items);
}

// Makes one view for each entry of a known kind, in list order. That order also decides drawing,
// hit testing and the Tab sequence. An item whose view could not be made does not stop the rest,
// and the answer is 0 all the same.
int16_t AWindowDesc::BuildFromItems(const std::vector<ItemListEntry>& items)
{
    bool editFocusSet = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const ItemListEntry& item = items[i];
        ItemTemplate itemTemplate;
        (void)ReadItemTemplate(int32_t(i) + 1, &itemTemplate);   // a template that does not read leaves the item empty
        int32_t index = -1;
        AView* made = nullptr;
        switch (item.kind) {
        case kItemKindUser:
            made = NewUserItem(item.bounds, item.enabled, &itemTemplate, &index);
            break;
        case kItemKindPushButton:
            made = NewPushButton(item.bounds, item.enabled, item.data, &itemTemplate, &index);
            break;
        case kItemKindCheckBox:
            made = NewCheckBox(item.bounds, item.enabled, item.data, &itemTemplate, &index);
            break;
        case kItemKindRadioButton:
            made = NewRadioButton(item.bounds, item.enabled, item.data, &itemTemplate, &index);
            break;
        case kItemKindStaticText:
            made = NewStaticText(item.bounds, item.enabled, item.data, &itemTemplate, &index);
            break;
        case kItemKindEditText:
            made = NewEditText(item.bounds, item.enabled, &itemTemplate, &index);
            // The first editable text that was really made gets the edit focus and later ones
            // leave it there. This is separate from the key focus, which Init sets afterwards
            // through FocusNext.
            if (made != nullptr && index >= 0 && !editFocusSet) {
                SetEditFocus(static_cast<ATextEditView*>(made));
                editFocusSet = true;
            }
            break;
        case kItemKindIcon:
            made = NewIcon(item.bounds, item.enabled, ItemDataId(item.data), &itemTemplate, &index);
            break;
        case kItemKindPicture: {
            // A picture item's data holds a resource id, and four ids stand for drawn shapes
            // instead of pictures: 825 makes a frame, while 824, 826 and 828 make lines. A picture
            // item with id 826 therefore becomes an ALineView on the item's bounds.
            const int16_t id = ItemDataId(item.data);
            if (id == 825)
                made = NewFrame(item.bounds, item.enabled, &itemTemplate, &index);
            else if (id == 824 || id == 826 || id == 828)
                made = NewLine(item.bounds, item.enabled, &itemTemplate, &index);
            else
                made = NewPicture(item.bounds, item.enabled, id, &itemTemplate, &index);
            break;
        }
        default:
            break;
        }
        (void)made;
    }
    return 0;
}

namespace {

// Makes the view, binds it and answers it; a view whose Init failed is
// deleted (null answered, index -1).
AView* Bind(AWindowDesc* owner, AView* view, const Rect& bounds, bool visible, const std::string& data,
    const ItemTemplate* itemTemplate, int32_t* index)
{
    if (index != nullptr)
        *index = -1;
    if (view == nullptr)
        return nullptr;
    // The -1 asks for a new place at the end rather than an existing slot. Once this succeeds the
    // descriptor owns the view and deletes it in its destructor, so callers must not delete the
    // pointer they receive.
    const int32_t at = view->Init(owner, bounds, visible, &data, itemTemplate, -1);
    if (index != nullptr)
        *index = at;
    if (at < 0) {
        delete view;
        return nullptr;
    }
    return view;
}

} // namespace

AView* AWindowDesc::NewPushButton(const Rect& bounds, bool visible, const std::string& title,
    const ItemTemplate* itemTemplate, int32_t* index)
{
    return Bind(this, new APushButtonView(), bounds, visible, title, itemTemplate, index);
}

AView* AWindowDesc::NewCheckBox(const Rect& bounds, bool visible, const std::string& title,
    const ItemTemplate* itemTemplate, int32_t* index)
{
    return Bind(this, new ACheckBoxView(), bounds, visible, title, itemTemplate, index);
}

AView* AWindowDesc::NewRadioButton(const Rect& bounds, bool visible, const std::string& title,
    const ItemTemplate* itemTemplate, int32_t* index)
{
    return Bind(this, new ARadioButtonView(), bounds, visible, title, itemTemplate, index);
}

AView* AWindowDesc::NewScroller(const Rect& bounds, bool visible, int16_t minimum, int16_t maximum, int32_t* index)
{
    auto* scroller = static_cast<AScrollerView*>(Bind(this, new AScrollerView(), bounds, visible, std::string(),
        nullptr, index));
    // A scroll bar gets no data string and no template here, so its range is set once it is bound.
    // A failed Bind answers null and there is nothing to set.
    if (scroller != nullptr)
        scroller->SetRange(minimum, maximum);
    return scroller;
}

AView* AWindowDesc::NewStaticText(const Rect& bounds, bool visible, const std::string& text,
    const ItemTemplate* itemTemplate, int32_t* index)
{
    return Bind(this, new AStaticTextView(), bounds, visible, text, itemTemplate, index);
}

AView* AWindowDesc::NewEditText(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index)
{
    return Bind(this, new ATextEditView(), bounds, visible, std::string(), itemTemplate, index);
}

AView* AWindowDesc::NewPicture(const Rect& bounds, bool visible, int16_t, const ItemTemplate* itemTemplate,
    int32_t* index)
{
    return Bind(this, new APictureView(), bounds, visible, std::string(), itemTemplate, index);
}

AView* AWindowDesc::NewIcon(const Rect& bounds, bool visible, int16_t, const ItemTemplate* itemTemplate,
    int32_t* index)
{
    return Bind(this, new AIconView(), bounds, visible, std::string(), itemTemplate, index);
}

AView* AWindowDesc::NewFrame(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index)
{
    return Bind(this, new AFrameView(), bounds, visible, std::string(), itemTemplate, index);
}

AView* AWindowDesc::NewLine(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index)
{
    return Bind(this, new ALineView(), bounds, visible, std::string(), itemTemplate, index);
}

AView* AWindowDesc::NewUserItem(const Rect& bounds, bool visible, const ItemTemplate* itemTemplate, int32_t* index)
{
    return Bind(this, new AUserItemView(), bounds, visible, std::string(), itemTemplate, index);
}

AView* AWindowDesc::NewViewOfKind(uint32_t kindCode)
{
    return NewRegisteredView(kindCode);
}

// Removes every reference the descriptor and the other views hold to the view before deleting it.
// The slot is set to null rather than erased, so other views keep their indexes and item numbers.
// The index must be in range, and the focus index is left to the caller.
void AWindowDesc::DeleteViewAt(int32_t index)
{
    AView* view = fViews[size_t(index)];
    if (view == fCaptured)
        fCaptured = nullptr;
    if (view == fRememberedFocus)
        fRememberedFocus = nullptr;
    if (reinterpret_cast<AView*>(fEditFocus) == view)
        fEditFocus = nullptr;
    for (AView* other : fViews)
        if (other != nullptr && other != view) {
            if (reinterpret_cast<AView*>(other->HScroller()) == view)
                (void)other->AttachHScroller(nullptr);   // a view without a scroller scrolls by keys
            if (reinterpret_cast<AView*>(other->VScroller()) == view)
                (void)other->AttachVScroller(nullptr);   // a view without a scroller scrolls by keys
        }
    delete view;
    fViews[size_t(index)] = nullptr;
}

AView* AWindowDesc::ReplaceView(int32_t itemNumber, uint32_t kindCode)
{
    // The item is checked before the new view is made, so a wrong item number creates nothing that
    // would have to be freed.
    if (GetItem(itemNumber) == nullptr)
        return nullptr;
    AView* made = NewViewOfKind(kindCode);
    if (made == nullptr)
        return nullptr;
    return ReplaceViewWith(itemNumber, made);
}

// Takes ownership of the new view on every path: it is deleted when the item does not exist or its
// Init fails. The new view inherits the bounds, the active state and the item number of the old
// one, but not its focus.
AView* AWindowDesc::ReplaceViewWith(int32_t itemNumber, AView* made)
{
    AView* old = GetItem(itemNumber);
    if (old == nullptr || made == nullptr) {
        delete made;
        return nullptr;
    }
    const Rect bounds = old->Bounds();
    const bool active = old->IsActive();
    ItemTemplate itemTemplate;
    (void)ReadItemTemplate(itemNumber, &itemTemplate);   // a template that does not read leaves the item empty
    // Item numbers start at 1 and indexes at 0, so item 3 has the focus when the index is 2. The
    // index is reset after the deletion because it would otherwise name the new view, which was
    // never told that it has the focus.
    const bool wasFocused = fFocusIndex == itemNumber - 1;
    DeleteViewAt(itemNumber - 1);
    if (wasFocused)
        fFocusIndex = -1;
    const std::string empty;
    if (made->Init(this, bounds, active, &empty, &itemTemplate, itemNumber - 1) < 0) {
        // The place stays empty rather than holding a view that failed.
        delete made;
        return nullptr;
    }
    return made;
}

// Item numbers run from 1 to the number of slots. Null is answered outside that range and also for
// a slot that was emptied, so the item calls below test for it and leave a missing item alone.
AView* AWindowDesc::GetItem(int32_t itemNumber) const
{
    if (itemNumber < 1 || itemNumber > int32_t(fViews.size()))
        return nullptr;
    return fViews[size_t(itemNumber - 1)];
}

Rect AWindowDesc::GetItemBounds(int32_t itemNumber) const
{
    AView* view = GetItem(itemNumber);
    return view != nullptr ? view->Bounds() : Rect{0, 0, 0, 0};
}

void AWindowDesc::SetItemBounds(int32_t itemNumber, const Rect& rect, bool redraw)
{
    if (AView* view = GetItem(itemNumber))
        view->SetBounds(rect, redraw);
}

TbControlRecord* AWindowDesc::GetItemControl(int32_t itemNumber) const
{
    AView* view = GetItem(itemNumber);
    return view != nullptr ? view->GetControlHandle() : nullptr;
}

void AWindowDesc::AttachScrollers(int32_t itemNumber, int32_t horizontalItem, int32_t verticalItem)
{
    AView* view = GetItem(itemNumber);
    if (view == nullptr)
        return;
    // -1 leaves the scroller of that direction as it is. The cast is checked because an item
    // number can name a view of any kind, and one that is not a scroll bar is ignored.
    if (horizontalItem != -1)
        if (auto* h = dynamic_cast<AScrollerView*>(GetItem(horizontalItem)))
            (void)view->AttachHScroller(h);   // a view without a scroller scrolls by keys
    if (verticalItem != -1)
        if (auto* v = dynamic_cast<AScrollerView*>(GetItem(verticalItem)))
            (void)view->AttachVScroller(v);   // a view without a scroller scrolls by keys
}

void AWindowDesc::SetItemText(int32_t itemNumber, const std::string& text)
{
    if (AView* view = GetItem(itemNumber))
        view->SetText(text);
}

void AWindowDesc::SetItemValue(int32_t itemNumber, int16_t value)
{
    if (AView* view = GetItem(itemNumber))
        view->SetValue(value);
}

int16_t AWindowDesc::GetItemValue(int32_t itemNumber)
{
    AView* view = GetItem(itemNumber);
    // -1 stands for a missing item, so it cannot be told apart from a view whose value is -1.
    return view != nullptr ? view->GetValue() : -1;
}

void AWindowDesc::SetItemEnabled(int32_t itemNumber, bool flag)
{
    if (AView* view = GetItem(itemNumber))
        view->SetEnabled(flag);
}

AView* AWindowDesc::GetFocusedView() const
{
    if (fFocusIndex < 0 || fFocusIndex >= int32_t(fViews.size()))
        return nullptr;
    return fViews[size_t(fFocusIndex)];
}

// Searches from the last view to the first. DrawAll paints in the opposite direction, so where
// views overlap the one painted on top gets the click. Views whose HitTest answers false, such as
// the shapes, let it through to what lies below.
AView* AWindowDesc::FindViewAt(Point point) const
{
    for (auto it = fViews.rbegin(); it != fViews.rend(); ++it)
        if (*it != nullptr && (*it)->HitTest(point))
            return *it;
    return nullptr;
}

// Answers an item number, not an index: the view at index 0 is item 1, and -1 means that nothing
// is captured.
int32_t AWindowDesc::GetCapturedItem() const
{
    return fCaptured != nullptr ? fCaptured->Index() + 1 : -1;
}

// Moves the key focus; null takes it away from whichever view has it. An inactive view or one that
// does not accept the focus is refused before anything changes, so the old view keeps it. The old
// view is told before the new one, and a view that already has the focus is not told again.
bool AWindowDesc::SetFocus(AView* view)
{
    if (view != nullptr && !view->IsActive())
        return false;
    PortSaver saver;
    FocusPort();
    AView* old = GetFocusedView();
    if (view != nullptr) {
        if (view->Index() == fFocusIndex)
            return true;
        if (!view->AcceptsFocus())
            return false;
        if (old != nullptr)
            old->SetFocused(false);
        fFocusIndex = int16_t(view->Index());
        view->SetFocused(true);
        return true;
    }
    if (old != nullptr)
        old->SetFocused(false);
    fFocusIndex = -1;
    return true;
}

// Tries each slot once, starting after the focused one and wrapping at the end. With four views
// and the focus at 2 the order is 3, 0, 1, 2. Coming back to 2 answers true with the focus
// unmoved, since no other view took it.
bool AWindowDesc::FocusNext()
{
    const int32_t count = int32_t(fViews.size());
    if (count == 0)
        return false;
    int32_t at = fFocusIndex < 0 ? 0 : fFocusIndex + 1;
    for (int32_t tries = 0; tries < count; ++tries, ++at) {
        if (at >= count)
            at = 0;
        AView* view = fViews[size_t(at)];
        if (view == nullptr)
            continue;
        if (at == fFocusIndex)
            return true;
        if (SetFocus(view))
            return true;
    }
    return false;
}

bool AWindowDesc::FocusPrevious()
{
    const int32_t count = int32_t(fViews.size());
    if (count == 0)
        return false;
    // The mirror of FocusNext. With four views and the focus at 0 the order is 3, 2, 1, 0, and
    // without a focus it starts at the last view.
    int32_t at = fFocusIndex < 0 ? count - 1 : fFocusIndex - 1;
    for (int32_t tries = 0; tries < count; ++tries, --at) {
        if (at < 0)
            at = count - 1;
        AView* view = fViews[size_t(at)];
        if (view == nullptr)
            continue;
        if (at == fFocusIndex)
            return true;
        if (SetFocus(view))
            return true;
    }
    return false;
}

// Chooses which editable text shows its selection. The former one is switched off first, so two
// never show a selection together. The key focus in fFocusIndex is not touched.
void AWindowDesc::SetEditFocus(ATextEditView* view)
{
    if (view == fEditFocus)
        return;
    if (fEditFocus != nullptr)
        fEditFocus->SetEditActive(false);
    fEditFocus = view;
    if (view != nullptr)
        view->SetEditActive(true);
}

// No window here is ever minimised (the window layer keeps none folded
// away), so every update draws.
void AWindowDesc::Update()
{
    if (fWindow == nullptr)
        return;
    // The empty begin and end pair takes the pending update off the window. Drawing comes after
    // it, so the whole content is painted and not just the part that was out of date.
    BeginWindowUpdate(fWindow);
    EndWindowUpdate(fWindow);
    DrawAll();
}

// Paints the background and then the views in slot order, skipping empty slots and views whose
// paint rectangle lies wholly outside the port. The current port is restored at the end.
void AWindowDesc::DrawAll()
{
    if (fWindow == nullptr || !CanDraw())
        return;
    PortSaver saver;
    FocusPort();
    const Rect port = PortRect();
    ToolClipNone();
    ToolFillRect(port, kToolBackground);
    for (size_t i = 0; i < fViews.size(); ++i) {
        AView* view = fViews[i];
        if (view == nullptr)
            continue;
        Rect paint;
        view->GetPaintRect(&paint);
        if (ToolRectsMeet(paint, port))
            view->Paint();
    }
    // A view may leave its own clip behind, so the clip is removed again after the loop. Marking
    // the content valid then keeps this drawing from being asked for a second time.
    ToolClipNone();
    TbValidRect(port);
    TbWindowDrawn(fWindow);
}

// The focused view gets the key first, so an editable text can keep Tab or Return for itself. Only
// a key it declines reaches HandleKey. The answer tells whether the focused view took the key, not
// whether HandleKey did.
bool AWindowDesc::KeyDown(const TbEventRecord& event)
{
    const uint8_t character = uint8_t(event.message & 0xFF);
    AView* focused = GetFocusedView();
    if (focused != nullptr && focused->KeyDown(character, event.modifiers))
        return true;
    // A key nobody takes goes nowhere else.
    (void)HandleKey(character, event.modifiers);
    return false;
}

bool AWindowDesc::HandleKey(uint8_t character, uint16_t modifiers)
{
    switch (character) {
    case kTabKey:
        if ((modifiers & kTbShiftKeyModifier) != 0)
            // A view that refuses the focus leaves it where it is.
            (void)FocusPrevious();
        else
            (void)FocusNext();   // a view that refuses the focus leaves it where it is
        return true;
    case kReturnKey:
        // Return and Escape only set the result. RunModal tests it at the top of its loop and ends
        // there, so the window is not destroyed while its key is still being handled.
        fResult = kToolWindowAccepted;
        return true;
    case kEscapeKey:
        fResult = kToolWindowCancelled;
        return true;
    default:
        return false;
    }
}

bool AWindowDesc::MenuCommand(int16_t menu, int16_t, uint16_t)
{
    return menu == 1;
}

void AWindowDesc::ContentMouseDown(const TbEventRecord& event)
{
    TrackMouseDown(LocalPoint(fWindow, event.where), event.modifiers);
}

void AWindowDesc::MouseUp(const TbEventRecord& event)
{
    EndMouseTracking(LocalPoint(fWindow, event.where), event.modifiers);
}

void AWindowDesc::MouseWheel(const TbEventRecord& event)
{
    TbEventRecord local = event;
    // The mouse is read in the coordinates of the current port, which AEventHandler::MouseWheel
    // has already set to this window. The wheel goes to the view under the mouse, whatever has the
    // focus.
    TbGetMouse(&local.where);
    AView* view = FindViewAt(local.where);
    // The distance is the low 16 bits of the message with their sign: 0xFFFF is -1 and 0x0003 is
    // 3. Without the cast to int16_t a backward turn would arrive as a large positive number.
    if (view != nullptr && view->IsActive())
        view->MouseWheel(int32_t(int16_t(event.message & 0xFFFFu)), event.modifiers);
}

// A press focuses and captures the active view under the point. If that view sets the capture flag
// during MouseDown, it is followed until the release; otherwise the click is finished here with
// Hit.
void AWindowDesc::TrackMouseDown(Point point, uint16_t modifiers)
{
    AView* view = FindViewAt(point);
    if (view == nullptr)
        return;
    if (view->IsActive()) {
        (void)SetFocus(view);   // a view that refuses the focus leaves it where it is
        fCaptured = view;
        view->MouseDown(point, modifiers, false);
    }
    // A click no view tracks is complete at once.
    if (!fCaptureFlag && fCaptured != nullptr) {
        // The capture is given up before Hit runs, so whatever Hit sets off finds no view
        // captured. It can already be null at this point if MouseDown removed the view through
        // DeleteViewAt.
        AView* captured = fCaptured;
        fCaptured = nullptr;
        (void)captured->Hit(point, modifiers);   // a hit on nothing does nothing
    }
}

void AWindowDesc::EndMouseTracking(Point point, uint16_t modifiers)
{
    if (fCaptured == nullptr)
        return;
    // A release reaches the view as MouseDown with the last argument true. It is sent only while
    // the view is being followed, since an untracked click has already had its Hit.
    if (fCaptureFlag)
        fCaptured->MouseDown(point, modifiers, true);
    fCaptureFlag = false;
    fCaptured = nullptr;
}

void AWindowDesc::Activate(bool flag)
{
    ActivateViews(flag);
}

// Tells the views of the change, then sets the focus aside while the window is inactive and offers
// it back on activation. DeleteViewAt clears the remembered view, so one deleted in between is not
// focused.
void AWindowDesc::ActivateViews(bool flag)
{
    for (AView* view : fViews)
        if (view != nullptr)
            view->WindowActivated(flag);
    if (flag) {
        if (fRememberedFocus != nullptr)
            (void)SetFocus(fRememberedFocus);   // a view that refuses the focus leaves it where it is
        fRememberedFocus = nullptr;
    } else {
        fRememberedFocus = GetFocusedView();
        (void)SetFocus(nullptr);   // a view that refuses the focus leaves it where it is
    }
}

void AWindowDesc::Idle()
{
    // The other processes run while the window waits.
    CheckTimeSlice();
    IdleFocus();
}

void AWindowDesc::IdleFocus()
{
    if (AView* focused = GetFocusedView())
        // Idle work has nothing to answer.
        (void)focused->Idle();
}

// While a view follows the mouse it hears each idle step and the cursor is left alone. Otherwise
// the view under the mouse may set the cursor.
void AWindowDesc::MouseIdle(Point point)
{
    if (fCaptureFlag && fCaptured != nullptr)
        fCaptured->MouseStillDown(point);
    else
        AdjustCursor(point, 0);
}

void AWindowDesc::AdjustCursor(Point point, uint16_t modifiers)
{
    // Only the front window sets the cursor, so a window behind it does not change it.
    if (fWindow == nullptr || TbFrontWindow() != fWindow)
        return;
    AView* view = FindViewAt(point);
    if (view != nullptr && view->TracksMouse())
        view->AdjustCursor(point, modifiers);
    else
        TbSetArrowCursor();
}

namespace {

// The edit commands reach the focused view as messages with value 0 and no sender. False means
// that there is no focused view or that it did not take the command.
bool SendToFocus(AWindowDesc* desc, int32_t code)
{
    AView* focused = desc->GetFocusedView();
    return focused != nullptr && focused->HandleMessage3(code, 0, nullptr);
}

} // namespace

bool AWindowDesc::Cut()
{
    return SendToFocus(this, kViewCommandCut);
}

bool AWindowDesc::Copy()
{
    return SendToFocus(this, kViewCommandCopy);
}

bool AWindowDesc::Paste()
{
    return SendToFocus(this, kViewCommandPaste);
}

bool AWindowDesc::Clear()
{
    return SendToFocus(this, kViewCommandClear);
}

bool AWindowDesc::SelectAll()
{
    return SendToFocus(this, kViewCommandSelectAll);
}

// --- ADropDataHandler ---

ADropDataHandler::ADropDataHandler(Point start) : lastPoint(start) {}

bool ADropDataHandler::AcceptsType(uint32_t type) const
{
    for (auto it = fTypes.rbegin(); it != fTypes.rend(); ++it)
        if (*it == type)
            return true;
    return false;
}

// --- AEventHandler ---

AEventHandler::AEventHandler(AWindowDesc* descriptor) : fDescriptor(descriptor) {}

AEventHandler::~AEventHandler() = default;

void AEventHandler::SetEventSource(EventSource source)
{
    sEventSource = source != nullptr ? source : &ProcessEventSource;
}

// Stands in for an event during idle steps, with the current time and mouse place. The place is in
// the coordinates of the current port, so callers focus the window's port first.
void AEventHandler::ClearLastEvent()
{
    fLastEvent = TbEventRecord{};
    fLastEvent.when = TbTickCount();
    TbGetMouse(&fLastEvent.where);
}

// Only the handler's own window has a descriptor here. RunModal therefore treats clicks and
// updates of other windows as having no target.
AWindowDesc* AEventHandler::DescForWindow(WindowPtr window) const
{
    if (window == nullptr || fDescriptor == nullptr || window != fDescriptor->Window())
        return nullptr;
    return reinterpret_cast<AWindowDesc*>(TbGetWindowRefCon(window));
}

// The descriptor is null when the event belongs to none of this handler's windows. Keys, releases
// and wheel turns then still go to the handler's own descriptor, while updates and activations are
// not passed on. A null event is an idle step.
void AEventHandler::DispatchEvent(const TbEventRecord* event, AWindowDesc* descriptor)
{
    AWindowDesc* target = descriptor != nullptr ? descriptor : fDescriptor;
    if (target == nullptr)
        return;
    if (event == nullptr) {
        PortSaver saver;
        target->FocusPort();
        ClearLastEvent();
        // Following the mouse is for the front window only, whereas the descriptor's idle work
        // runs in either case.
        if (TbFrontWindow() == target->Window())
            Idle();
        target->Idle();
        return;
    }
    fLastEvent = *event;
    switch (event->what) {
    case kTbMouseDownEvent: {
        WindowPtr window = nullptr;
        const int16_t part = TbFindWindow(event->where, &window);
        if (part == kTbInMenuBar) {
            // The menus tracked; the descriptor hears the choice.
            const int32_t choice = TbMenuSelect(event->where);
            // The choice packs the menu in the high word and the item in the low word, so
            // 0x00030002 is item 2 of menu 3. Zero means that nothing was chosen.
            if (choice != 0)
                // A choice the window does not take changes nothing.
                (void)target->MenuCommand(int16_t(choice >> 16), int16_t(choice & 0xFFFF), event->modifiers);
            // The menu title lit for the choice goes dark again. The
            // process's menu look-up with 0 that may follow a choice only
            // answers a menu, which nothing here would use: it is left out.
            TbHiliteMenu(0);
            break;
        }
        // Tested before the check for a null descriptor. The clipboard window has no descriptor
        // here, so that branch would otherwise drop the click on its close box.
        if (part == kTbInGoAway && IsClipboardWindow(window)) {
            // The clipboard window closes on a release inside its box.
            if (TbTrackGoAway(window, event->where))
                CloseClipboardWindow();
            break;
        }
        if (descriptor == nullptr) {
            // A press in another window of the process brings it forward.
            if (part == kTbInContent && window != nullptr)
                ActivateRuntimeWindow(window);
            break;
        }
        // No desk accessory has a window here (no system click), nothing
        // posts deferred messages as events (views send their messages at
        // once), the title bar drags nothing here (the window layer moves
        // it), and
        // the zoom box is the window layer's too: it keeps the zoomed state,
        // which this layer cannot reach.
        if (part == kTbInContent)
            ContentClick(target, *event);
        else if (part == kTbInGrow)
            Grow(target, *event);
        else if (part == kTbInGoAway)
            GoAway(target, *event);
        break;
    }
    case kTbMouseUpEvent:
        MouseUp(target, *event);
        break;
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
        // Menu shortcuts are looked up only when this handler allows them. A key that makes a
        // choice stops at the menu, and the views do not see it as typing.
        if (fMenuKeys && (event->modifiers & kTbCommandKeyModifier) != 0) {
            // A menu shortcut is the menu's choice; another key with the
            // command key goes to the window as any key.
            const int32_t choice = MenuCommandFromKeyEvent(*event);
            if (choice != 0) {
                // A choice the window does not take changes nothing.
                (void)target->MenuCommand(int16_t(choice >> 16), int16_t(choice & 0xFFFF), event->modifiers);
                TbHiliteMenu(0);
                break;
            }
        }
        KeyDown(target, *event);
        break;
    case kTbUpdateEvent:
        if (IsClipboardWindow(TbGetEventWindow(*event))) {
            // It draws itself within its own update.
            DrawClipboardWindow();
        } else if (descriptor != nullptr) {
            Update(target, *event);
        }
        break;
    case kTbActivateEvent:
        if (descriptor != nullptr)
            Activate(target, *event);
        break;
    case kTbWheelEvent:
        MouseWheel(target, *event);
        break;
    default:
        break;
    }
}

// No program-wide current-update window is set around the update: the
// window layer keeps the window being updated itself (BeginWindowUpdate).
void AEventHandler::Update(AWindowDesc* descriptor, const TbEventRecord& event)
{
    // The update is drawn only for the window it names, because the descriptor would paint its own
    // window whichever one the event was for.
    if (TbGetEventWindow(event) != descriptor->Window())
        return;
    PortSaver saver;
    descriptor->FocusPort();
    descriptor->Update();
}

void AEventHandler::KeyDown(AWindowDesc* descriptor, const TbEventRecord& event)
{
    PortSaver saver;
    descriptor->FocusPort();
    // A key nobody takes goes nowhere else.
    (void)descriptor->KeyDown(event);
}

void AEventHandler::GoAway(AWindowDesc* descriptor, const TbEventRecord& event)
{
    PortSaver saver;
    descriptor->FocusPort();
    // The close box, released inside it, ends the window as Escape does.
    if (TbTrackGoAway(descriptor->Window(), event.where))
        descriptor->Close();
}

void AEventHandler::Grow(AWindowDesc* descriptor, const TbEventRecord& event)
{
    PortSaver saver;
    descriptor->FocusPort();
    // The new size has the height in the high word and the width in the low word: 0x012C0190 is
    // 300 high and 400 wide. Zero means that the size did not change.
    const int32_t size = TbGrowWindow(descriptor->Window(), event.where, descriptor->SizeLimits());
    if (size == 0)
        return;
    TbSizeWindow(descriptor->Window(), int16_t(size & 0xFFFF), int16_t((size >> 16) & 0xFFFF), /*update=*/false);
    // The content is invalidated whole because the resize itself asks for no update. Resized comes
    // last, so PortRect already answers the new size there.
    TbInvalRect(descriptor->PortRect());
    descriptor->Resized();
}

void AEventHandler::ContentClick(AWindowDesc* descriptor, const TbEventRecord& event)
{
    PortSaver saver;
    // Like the other event steps, this makes the window's port current before the descriptor runs,
    // because the descriptor converts points and draws in it.
    descriptor->FocusPort();
    descriptor->ContentMouseDown(event);
}

void AEventHandler::MouseUp(AWindowDesc* descriptor, const TbEventRecord& event)
{
    PortSaver saver;
    descriptor->FocusPort();
    // A release during a drag ends the drag and must not also end a view's mouse tracking. Drop
    // clears the capture itself.
    if (Dragging()) {
        Drop(LocalPoint(descriptor->Window(), event.where));
        return;
    }
    descriptor->MouseUp(event);
}

void AEventHandler::MouseWheel(AWindowDesc* descriptor, const TbEventRecord& event)
{
    PortSaver saver;
    descriptor->FocusPort();
    descriptor->MouseWheel(event);
}

void AEventHandler::Activate(AWindowDesc* descriptor, const TbEventRecord& event)
{
    PortSaver saver;
    descriptor->FocusPort();
    // The same event reports both changes: the flag set in the modifiers activates the window, and
    // the flag clear deactivates it.
    descriptor->Activate((event.modifiers & kTbActiveFlag) != 0);
}

void AEventHandler::Idle()
{
    if (fDescriptor == nullptr || fDescriptor->Window() == nullptr)
        return;
    PortSaver saver;
    fDescriptor->FocusPort();
    Point point;
    TbGetMouse(&point);
    // A drag follows the mouse from the idle steps. Testing the button here ends the drag even
    // when no release event reaches this window.
    if (Dragging()) {
        if (TbMouseStillDown())
            (void)DragMoved(point);   // a view that does not take it does nothing
        else
            Drop(point);
        return;
    }
    // A view still has the capture but the button is up, so the release was missed. One is made up
    // here to end the tracking. Its point is turned to global coordinates because MouseUp converts
    // it back.
    if (fDescriptor->CaptureFlag() && !TbIsButtonHeld(kTbLeftButton)) {
        TbEventRecord up{};
        up.what = kTbMouseUpEvent;
        up.when = TbTickCount();
        up.where = point;
        TbLocalToGlobal(&up.where);
        fDescriptor->MouseUp(up);
    }
    fDescriptor->MouseIdle(point);
}

// Holds the caller until the descriptor has a result. Each turn does an idle pass, waits for an
// event, finds the window it belongs to and offers it to the modeless dialogs, then to the
// window's kind handler, and last to DispatchEvent. A stopping process or a quit event ends the
// loop as cancelled.
void AEventHandler::RunModal()
{
    if (fDescriptor == nullptr || fDescriptor->Window() == nullptr)
        return;
    while (fDescriptor->Result() == kToolWindowRunning) {
        if (DialogProcessStopping()) {
            fDescriptor->SetResult(kToolWindowCancelled);
            break;
        }
        {
            PortSaver saver;
            fDescriptor->FocusPort();
            ClearLastEvent();
            if (TbFrontWindow() == fDescriptor->Window())
                Idle();
            fDescriptor->Idle();
        }
        // The process's modeless dialogs go on idling under the tool window.
        RunModelessDialogIdle();
        TbEventRecord event{};
        // No event within the wait just starts the next turn, which is what keeps idle work going
        // and notices a result set by it.
        if (!sEventSource(&event, Dragging() ? 0 : kModalSleepTicks))
            continue;
        if (event.what == kTbHighLevelEvent && TbHighLevelEventId(event) == kTbQuitEventId) {
            // The program is asked to quit: the window ends, cancelled.
            fDescriptor->SetResult(kToolWindowCancelled);
            break;
        }
        WindowPtr window = nullptr;
        switch (event.what) {
        case kTbMouseDownEvent:
            (void)TbFindWindow(event.where, &window);   // no window there leaves it null
            break;
        case kTbMouseUpEvent:
        case kTbKeyDownEvent:
        case kTbAutoKeyEvent:
        case kTbWheelEvent:
            // Keys, releases and wheel turns are taken as the tool window's own wherever the mouse
            // is. A press belongs to the window under it, so one outside finds no target.
            window = fDescriptor->Window();
            break;
        case kTbUpdateEvent:
        case kTbActivateEvent:
            window = TbGetEventWindow(event);
            break;
        default:
            break;
        }
        // A modeless dialog of the process takes the events of its window.
        if (RouteEventToModelessDialog(event))
            continue;
        AWindowDesc* target = DescForWindow(window);
        // A window of the toolkit's kind takes its event through its
        // kind's handler.
        if (target != nullptr && DispatchEventToWindowKind(window, event))
            continue;
        if (target == nullptr && event.what == kTbUpdateEvent && window != nullptr) {
            // Another window of the process waits for its update: its area
            // is dropped while the tool window holds the process.
            BeginWindowUpdate(window);
            EndWindowUpdate(window);
            continue;
        }
        // Reached with a null target too, so that menu clicks, the clipboard window's close box
        // and presses in other windows are still handled.
        DispatchEvent(&event, target);
    }
}

void AEventHandler::BeginDrag(Point point, AView* source)
{
    // The drag cursor; the arrow while the program's resources lack it.
    SetCursorForWindow(TbGetCursor(kDragCursorId), fDescriptor->Window());
    fSource = source;
    // Keeps TrackMouseDown from finishing the press as a click when the view's MouseDown returns
    // with a drag under way.
    fDescriptor->SetCaptureFlag(true);
    fDrop = std::make_unique<ADropDataHandler>(point);
    if (source != nullptr)
        fDrop->outline = source->Bounds();
    source->StartDrag(point, fDrop.get());
    ++fDragCount;
}

// Moves the drag to a new point and answers whether anything was redrawn. A point outside the
// content or equal to the last one is ignored, so a resting mouse causes no repainting.
bool AEventHandler::DragMoved(Point point)
{
    if (fSource == nullptr || fDrop == nullptr)
        return false;
    PortSaver saver;
    fDescriptor->FocusPort();
    const Rect port = fDescriptor->PortRect();
    if (!TbPtInRect(point, port) || (point.h == fDrop->lastPoint.h && point.v == fDrop->lastPoint.v))
        return false;
    // The old feedback goes away at the point where it was drawn, before the target search can
    // change any highlight. The new feedback is drawn only after that search.
    if (fDrop->feedbackShown)
        fSource->DragFeedback(fDrop->lastPoint, fDrop.get(), false);
    fDrop->feedbackShown = true;
    // Only the highlight it leaves matters here.
    (void)FindDropTarget(fSource, point);
    fSource->DragFeedback(point, fDrop.get(), true);
    fDrop->lastPoint = point;
    TbWindowDrawn(fDescriptor->Window());
    return true;
}

bool AEventHandler::FindDropTarget(AView* source, Point point)
{
    ADropDataHandler& drop = *fDrop;
    // While the mouse stays inside the highlighted area the target is not asked again. With a
    // highlight of {32, 0, 48, 200} a point at height 40 keeps the answer, and one at 50 starts a
    // new search.
    if (drop.target != nullptr && TbPtInRect(point, drop.highlight))
        return true;
    if (drop.target != nullptr) {
        drop.target->DropTargetLeft(drop.highlight);
        drop.highlight = Rect{0, 0, 0, 0};
    }
    AView* view = fDescriptor->FindViewAt(point);
    bool answer = false;
    if (view != nullptr) {
        if (view != drop.target && drop.target != nullptr)
            drop.target->DrawDropHighlight(&drop);
        // The highlight starts as the whole view, and DropTypeAt may narrow it, for example to one
        // row. The view becomes the target only if the type it names is also one the drag offers.
        drop.highlight = view->Bounds();
        const uint32_t type = view->DropTypeAt(point, source, &drop.highlight, &drop);
        if (type != kRejectDrop && drop.AcceptsType(type)) {
            drop.chosenType = type;
            if (view != drop.target)
                view->DrawDropHighlight(&drop);
            answer = true;
        } else if (view == drop.target) {
            view->DrawDropHighlight(&drop);
        }
    } else if (drop.target != nullptr) {
        drop.target->DrawDropHighlight(&drop);
    }
    // Without an acceptable view the target is null, and a drop at that point delivers nothing.
    drop.target = answer ? view : nullptr;
    return answer;
}

void AEventHandler::Drop(Point point)
{
    if (fSource == nullptr || fDrop == nullptr)
        return;
    (void)DragMoved(point);   // a view that does not take it does nothing
    TbSetArrowCursor();
    PortSaver saver;
    fDescriptor->FocusPort();
    if (fDrop->feedbackShown)
        fSource->DragFeedback(fDrop->lastPoint, fDrop.get(), false);
    // The target and the type are copied out before the drag record is cleared, because the
    // delivery below still needs them after the highlight has been taken down.
    AView* target = fDrop->target;
    uint32_t type = kRejectDrop;
    if (target != nullptr) {
        target->DropTargetLeft(fDrop->highlight);
        target->DrawDropHighlight(fDrop.get());
        fDrop->target = nullptr;
        fDrop->highlight = Rect{0, 0, 0, 0};
        type = fDrop->chosenType;
        fDrop->chosenType = kRejectDrop;
    }
    if (target != nullptr) {
        char* data = nullptr;
        int32_t length = 0;
        // The source makes the data only now, in the type the target chose. It stays the source's
        // to release, so the target must finish with it inside AcceptDrop.
        if (fSource->GetDragData(type, &data, &length)) {
            (void)target->AcceptDrop(fSource, point, data, length, type);   // a view that does not take it does nothing
            fSource->ReleaseDragData(type, data);
        }
    }
    // The source hears of the end whether or not anything was delivered. It gets the drag record,
    // so the record is freed only after this call.
    fSource->DragEnded(point, fDrop.get());
    fDescriptor->SetCaptureFlag(false);
    fDescriptor->ClearCapture();
    fDrop.reset();
    fSource = nullptr;
    if (fDragCount > 0)
        --fDragCount;
    TbWindowDrawn(fDescriptor->Window());
}

// --- the registries ---

void ARegisterNewArray::Register(uint32_t code, void* creator)
{
    fCodes.push_back(code);
    fCreators.push_back(creator);
}

void* ARegisterNewArray::FindCreator(uint32_t code) const
{
    // The first match wins. Registering a code a second time does not replace its earlier creator.
    for (size_t i = 0; i < fCodes.size(); ++i)
        if (fCodes[i] == code)
            return fCreators[i];
    return nullptr;
}

void RegisterViewKinds()
{
    // Disposing first makes a repeated call start from empty registries, without leaking the old
    // ones or listing codes twice. The new registries must exist before the calls below, which do
    // nothing while they are null.
    DisposeViewRegistries();
    sViewKinds = new ARegisterNewArray();
    sWindowKinds = new ARegisterNewArray();
    RegisterViewKind(ToolCode("chck"), &Make<ACheckBoxView>);
    RegisterViewKind(ToolCode("rdio"), &Make<ARadioButtonView>);
    RegisterViewKind(ToolCode("push"), &Make<APushButtonView>);
    RegisterViewKind(ToolCode("sTxt"), &Make<AStaticTextView>);
    RegisterViewKind(ToolCode("Edit"), &Make<ATextEditView>);
    RegisterViewKind(ToolCode("PICT"), &Make<APictureView>);
    RegisterViewKind(ToolCode("ICON"), &Make<AIconView>);
    RegisterViewKind(ToolCode("Line"), &Make<ALineView>);
    // This code makes the outlined AFrameView. ARectView, the background panel, is not registered
    // under any code here.
    RegisterViewKind(ToolCode("Rect"), &Make<AFrameView>);
    RegisterViewKind(ToolCode("PopM"), &Make<APopUpMenuView>);
    RegisterViewKind(ToolCode("uItm"), &Make<AUserItemView>);
    // Both scroll bar codes make the same class, which works out its direction from the shape of
    // its bounds.
    RegisterViewKind(ToolCode("vScr"), &Make<AScrollerView>);
    RegisterViewKind(ToolCode("hScr"), &Make<AScrollerView>);
    RegisterViewKind(ToolCode("List"), &Make<AListView>);
    RegisterViewKind(ToolCode("LsTV"), &MakeTreeList);
    RegisterViewKind(ToolCode("eSEP"), &Make<ASliderView>);
    RegisterViewKind(ToolCode("Pixb"), &Make<APixButtonView>);
    RegisterWindowDescKind(ToolCode("stdw"), &MakePlainDesc);
    InitWindowKindTable();
    // A kind without a handler does nothing.
    (void)SetWindowKindHandler(ToolCode("TlKt"), &ToolWindowKindHandler, false);
}

// The window manager object and the list-definition array the registries
// were made with are not kept: nothing of this program reads them.
void DisposeViewRegistries()
{
    (void)SetWindowKindHandler(ToolCode("TlKt"), nullptr, false);   // a kind without a handler does nothing
    delete sViewKinds;
    sViewKinds = nullptr;
    delete sWindowKinds;
    sWindowKinds = nullptr;
}

bool ViewKindsRegistered()
{
    // RegisterViewKinds makes both registries and DisposeViewRegistries removes both, so testing
    // one is enough.
    return sViewKinds != nullptr;
}

void RegisterViewKind(uint32_t code, ViewCreator creator)
{
    if (sViewKinds != nullptr)
        sViewKinds->Register(code, reinterpret_cast<void*>(creator));
}

void RegisterWindowDescKind(uint32_t code, WindowDescCreator creator)
{
    if (sWindowKinds != nullptr)
        sWindowKinds->Register(code, reinterpret_cast<void*>(creator));
}

AView* NewRegisteredView(uint32_t code)
{
    if (sViewKinds == nullptr)
        return nullptr;
    // Creators are stored as untyped pointers, so each must be cast back to the type it was
    // registered with: ViewCreator for this registry and WindowDescCreator for the other. An
    // unknown code answers null.
    auto creator = reinterpret_cast<ViewCreator>(sViewKinds->FindCreator(code));
    return creator != nullptr ? creator() : nullptr;
}

AWindowDesc* CreateWindowDescOfKind(uint32_t code, WindowPtr window)
{
    if (window == nullptr || sWindowKinds == nullptr)
        return nullptr;
    auto creator = reinterpret_cast<WindowDescCreator>(sWindowKinds->FindCreator(code));
    if (creator == nullptr)
        return nullptr;
    AWindowDesc* desc = creator();
    if (desc == nullptr)
        return nullptr;
    // On failure only the descriptor is deleted. The window came from the caller and remains the
    // caller's to close, unlike in OpenToolWindow, which made its own.
    if (desc->Init(window) != 0) {
        delete desc;
        return nullptr;
    }
    return desc;
}

// Takes ownership of the descriptor and deletes it on every failure, so after a null answer the
// caller must not use it again. The window is made hidden, built, and shown only when the build
// succeeded.
WindowPtr OpenToolWindow(AWindowDesc* descriptor, const std::string& title, int16_t* error)
{
    if (error != nullptr)
        *error = 0;
    if (descriptor == nullptr)
        return nullptr;
    unsigned char name[256];
    // The window layer takes a length byte followed by the characters. A title of 300 characters
    // is cut to 255, the most that one byte can count.
    name[0] = uint8_t(std::min<size_t>(title.size(), 255));
    std::memcpy(name + 1, title.data(), name[0]);
    // This rectangle is only a starting point. Because the window is hidden, Init moves and sizes
    // it before the user can see it.
    WindowPtr window = CreateWindowFromRect(Rect{80, 80, 280, 280}, /*keepOnScreen=*/true, name, /*visible=*/false,
        0, kWindowClassDocument, TbInFront(), /*goAway=*/true, 0);
    if (window == nullptr) {
        delete descriptor;
        if (error != nullptr)
            *error = kTbMemFullErr;
        return nullptr;
    }
    RegisterWindow(kWindowClassDocument, window, CurrentProcessNumber(), false);
    // A window just made always takes its kind.
    (void)SetWindowKindCode(window, ToolCode("TlKt"));
    const int16_t result = descriptor->Init(window);
    if (result != 0) {
        // The descriptor goes before the window, since its destructor deletes the views and clears
        // the window's reference value, both while the window still exists.
        delete descriptor;
        HideAndCloseWindow(window);
        if (error != nullptr)
            *error = result;
        return nullptr;
    }
    ShowProcessWindow(window);
    SelectProcessWindow(window);
    // Draws at once instead of waiting for an update event, so the window has its content as soon
    // as it is shown.
    descriptor->DrawAll();
    return window;
}

void CloseToolWindow(AWindowDesc* descriptor)
{
    if (descriptor == nullptr)
        return;
    // The window is read out first because the descriptor is gone by the time the window is
    // closed. The caller's descriptor pointer is no longer valid afterwards.
    WindowPtr window = descriptor->Window();
    delete descriptor;
    if (window != nullptr)
        HideAndCloseWindow(window);
}

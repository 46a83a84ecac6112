// The view base of the tool-window toolkit.
#include "app/dialogs/AView.h"

#include "app/dialogs/APropertyMenu.h"

#include "app/dialogs/AViewKinds.h"
#include "app/dialogs/AWindowDesc.h"
#include "app/dialogs/ToolViewDrawing.h"

#include "framework/util/WindowMenuHelpers.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbWindows.h"

// Edges count as exclusive, so rectangles that merely touch do not meet: spans 0 to 10 and 10 to
// 20 give 10 < 10, which is false.
bool ToolRectsMeet(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The font and size set here hold until Init copies a template's values over them; a view
// initialised without a template keeps them.
AView::AView() : fKindCode(ToolCode("none")), fFont(ToolDefaultFont()), fSize(ToolDefaultSize()) {}

AView::~AView() = default;

bool AView::HandleMessage3(int32_t, int32_t, VMsgHandler*)
{
    return false;
}

// The order matters: owner, template settings and bounds are stored before InitFromTemplate, so an
// override can read them. AddView comes last, so a view that failed never enters the list. A null
// owner also gives -1, although the view itself was set up.
int32_t AView::Init(AWindowDesc* owner, const Rect& bounds, bool visible, const std::string* data,
    const ItemTemplate* itemTemplate, int32_t index)
{
    fOwner = owner;
    if (itemTemplate != nullptr) {
        fTag = itemTemplate->tag;
        fValueA = itemTemplate->valueA;
        fValueB = itemTemplate->valueB;
        fFont = itemTemplate->font;
        fSize = itemTemplate->size;
        fStyle = itemTemplate->style;
        fJustification = itemTemplate->justification;
    }
    fBounds = bounds;
    if (!InitFromTemplate(data, itemTemplate))
        return -1;
    SetActive(visible, true);
    return owner != nullptr ? owner->AddView(this, index) : -1;
}

// The focus is held by the window descriptor alone; the view keeps no flag of its own that could
// disagree with it.
bool AView::IsFocusedView() const
{
    return fOwner != nullptr && fOwner->GetFocusedView() == this;
}

void AView::GetFocusRect(Rect* out) const
{
    Rect r = fBounds;
    r.top = int16_t(r.top - 5);
    r.left = int16_t(r.left - 5);
    r.bottom = int16_t(fHScroller != nullptr ? fBounds.bottom + 21 : fBounds.bottom + 5);
    r.right = int16_t(fVScroller != nullptr ? fBounds.right + 21 : fBounds.right + 5);
    // Bounds inverted by more than the added margin would still be inverted here. Left 100 and
    // right 80 grow to 95 and 85, and left is then pulled to 85, giving an empty rectangle.
    if (r.right < r.left)
        r.left = r.right;
    if (r.bottom < r.top)
        r.top = r.bottom;
    *out = r;
}

// Must cover everything Draw can put outside the bounds, since Invalidate marks this area. The
// test is whether the view could show a focus frame, not whether it has the focus now.
void AView::GetPaintRect(Rect* out) const
{
    if (fFrameKind != 0 || (fFocusable && fFocusFrame))
        GetFocusRect(out);
    else
        *out = fBounds;
}

void AView::SetBounds(const Rect& bounds, bool redraw)
{
    Rect r = bounds;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    // Compared after the inverted edges are collapsed, so a rectangle that collapses to the
    // current bounds causes no redraw.
    if (r.top == fBounds.top && r.left == fBounds.left && r.bottom == fBounds.bottom && r.right == fBounds.right)
        return;
    // Invalidated once with the old bounds and once with the new, so that both the place left and
    // the place taken are repainted.
    if (redraw)
        Invalidate();
    fBounds = r;
    if (redraw)
        Invalidate();
}

// Frames come first, then the view's own drawing, then DrawAfter on top. The clip is reset at the
// end because DrawSelf or DrawAfter may have left one set. A view that cannot paint is filled with
// the background over its bounds only.
void AView::Paint()
{
    if (CanPaint()) {
        Draw();
        DrawSelf();
        DrawAfter();
        ToolClipNone();
        return;
    }
    ToolFillRect(fBounds, kToolBackground);
}

void AView::Draw()
{
    Rect focus;
    GetFocusRect(&focus);
    ToolClipTo(focus);
    if (fFrameKind != 0)
        DrawContent();
    if (fFocusFrame && fFocusable && IsFocusedView())
        DrawFrame();
    ToolClipNone();
}

void AView::DrawContent()
{
    Rect r = fBounds;
    if (fHScroller != nullptr)
        r.bottom = int16_t(r.bottom + 16);
    if (fVScroller != nullptr)
        r.right = int16_t(r.right + 16);
    // Kind 1 lies one pixel outside the bounds, while kind 6 stays inside them; the bottom and
    // right edges are exclusive, hence the - 1. Other kinds draw nothing here.
    if (fFrameKind == 1) {
        ToolFrameRect(Rect{int16_t(r.top - 1), int16_t(r.left - 1), int16_t(r.bottom + 1), int16_t(r.right + 1)},
            kToolBlack);
    } else if (fFrameKind == 6) {
        // The edit frame: a sunken edge inside the rectangle.
        ToolLine(r.left, r.top, r.right - 1, r.top, kToolDarkGrey);
        ToolLine(r.left, r.top, r.left, r.bottom - 1, kToolDarkGrey);
        ToolLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, kToolWhite);
        ToolLine(r.right - 1, r.top, r.right - 1, r.bottom - 1, kToolWhite);
    }
}

void AView::DrawFrame()
{
    Rect focus;
    GetFocusRect(&focus);
    // Insetting the focus rectangle by 4 leaves a frame one pixel outside the bounds, and the
    // second frame lies one further out. With a right edge of 50 the focus edge is 55 and the
    // frames end at 51 and 52; with a vertical scroller they end at 67 and 68, around its 16
    // pixels. The inner frame coincides with the black frame of kind 1 and covers it.
    const Rect r{int16_t(focus.top + 4), int16_t(focus.left + 4), int16_t(focus.bottom - 4), int16_t(focus.right - 4)};
    ToolClipNone();
    ToolFrameRect(r, kToolHighlight);
    ToolFrameRect(Rect{int16_t(r.top - 1), int16_t(r.left - 1), int16_t(r.bottom + 1), int16_t(r.right + 1)},
        kToolHighlight);
}

// Drawn by inversion, so a second call with unchanged bounds and scrollers removes it.
void AView::DrawDropHighlight(ADropDataHandler*)
{
    Rect focus;
    GetFocusRect(&focus);
    ToolInvertFrame(focus, 2);
}

void AView::DragFeedback(Point point, ADropDataHandler* handler, bool)
{
    if (handler == nullptr)
        return;
    // The outline moves by the distance from lastPoint: from h 40 to 47 shifts its left and right
    // by 7. lastPoint is only read here, so calling again with the same point shifts again unless
    // it was advanced in between.
    const int16_t dh = int16_t(point.h - handler->lastPoint.h);
    const int16_t dv = int16_t(point.v - handler->lastPoint.v);
    Rect& r = handler->outline;
    r = Rect{int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv), int16_t(r.right + dh)};
    ToolInvertFrame(r, 1);
}

uint32_t AView::DropTypeAt(Point, AView*, Rect*, ADropDataHandler*)
{
    return kRejectDrop;
}

// The outputs are cleared even though the answer is false, so a caller never reads stale values.
bool AView::GetDragData(uint32_t, char** data, int32_t* length)
{
    if (data != nullptr)
        *data = nullptr;
    if (length != nullptr)
        *length = 0;
    return false;
}

int32_t AView::AcceptDrop(AView*, Point, const char*, int32_t, uint32_t)
{
    return 0;
}

// Pairs with GetDragData: an override that hands out memory not allocated as a toolbox pointer
// must override this too.
void AView::ReleaseDragData(uint32_t, char* data)
{
    if (data != nullptr)
        TbDisposePtr(data);
}

bool AView::ScrollerChanged(int16_t, int16_t, int16_t*, bool)
{
    return true;
}

bool AView::KeyDown(uint8_t character, uint16_t)
{
    if (fVScroller == nullptr)
        return false;
    // These are the classic Mac character codes for Home, End, Page Up and Page Down. A horizontal
    // scroller is not consulted.
    switch (character) {
    case 1:
        fVScroller->Scroll(kScrollToMinimum, 0);
        return true;
    case 4:
        fVScroller->Scroll(kScrollToMaximum, 0);
        return true;
    case 11:
        fVScroller->Scroll(kScrollPageUp, 0);
        return true;
    case 12:
        fVScroller->Scroll(kScrollPageDown, 0);
        return true;
    default:
        return false;
    }
}

void AView::AdjustCursor(Point, uint16_t)
{
    SetCursorForWindow(nullptr, fOwner != nullptr ? fOwner->Window() : nullptr);
}

// Tests the bare bounds, so a click on the focus margin or on an attached scroller is not a hit on
// this view.
bool AView::HitTest(Point point)
{
    return fActive && fEnabled && TbPtInRect(point, fBounds);
}

bool AView::AcceptsFocus()
{
    return fActive && fEnabled && fFocusable;
}

void AView::Invalidate()
{
    if (fOwner == nullptr || fOwner->Window() == nullptr)
        return;
    // TbInvalRect works on the current port, so the window's port is made current for the call and
    // the caller's port is put back.
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(fOwner->Window()));
    // The paint rectangle rather than the bounds: a framed or focusable
    // view draws its frames outside its bounds, and they would stay on the
    // screen after the view moved or lost its frame.
    Rect r;
    GetPaintRect(&r);
    TbInvalRect(r);
    TbSetPort(saved);
}

// Marks the whole focus rectangle, whatever GetPaintRect would choose, so the old frame is
// repainted away by the next update.
void AView::EraseFocus()
{
    if (fOwner == nullptr || fOwner->Window() == nullptr)
        return;
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(fOwner->Window()));
    Rect r;
    GetFocusRect(&r);
    TbInvalRect(r);
    TbSetPort(saved);
}

void AView::SetActive(bool flag, bool redraw)
{
    fActive = flag;
    if (redraw)
        Invalidate();
}

void AView::SetEnabled(bool flag)
{
    fEnabled = flag;
    Invalidate();
}

void AView::SetFont(int16_t font, int16_t, uint8_t style)
{
    fFont = font;
    fStyle = style;
}

void AView::GetFont(int16_t* font, int16_t* size, uint8_t* style) const
{
    if (font != nullptr)
        *font = fFont;
    if (size != nullptr)
        *size = fSize;
    if (style != nullptr)
        *style = fStyle;
}

// The frames and the focus rectangle read this pointer, so they grow by 16 pixels from now on;
// nothing is invalidated here. Null detaches.
AScrollerView* AView::AttachVScroller(AScrollerView* scroller)
{
    fVScroller = scroller;
    if (scroller != nullptr)
        scroller->SetOwnerView(this);
    return scroller;
}

AScrollerView* AView::AttachHScroller(AScrollerView* scroller)
{
    fHScroller = scroller;
    if (scroller != nullptr)
        scroller->SetOwnerView(this);
    return scroller;
}

void AView::SetFocused(bool flag)
{
    // The focus frame is drawn by the window's next update (Draw draws it
    // for the focused view) rather than at once: drawn here it would be
    // drawn outside the update's clipping and over views above it.
    if (fFocusFrame) {
        if (flag)
            Invalidate();
        else
            EraseFocus();
    }
    // Runs even for views without a focus frame, and after the area was marked.
    FocusChanged(flag);
}

// The handler lives on the stack, so fPropertyMenu is valid only from here until PopUp returns and
// must be cleared before leaving. PreparePropertyMenu needs the items already built, and the arrow
// cursor replaces the watch before the menu shows.
int32_t AView::ShowPropertyMenu(Point point, int16_t listId, int16_t* kind)
{
    Handle watch = TbGetCursor(4);
    if (watch != nullptr)
        TbSetCursor(watch);
    APropertyMenuHandler handler;
    fPropertyMenu = &handler;
    handler.BuildFromStringList(listId);
    PreparePropertyMenu();
    TbSetArrowCursor();
    PropertyKind chosen = PropertyKind::kNone;
    const int32_t value = handler.PopUp(point, &chosen);
    fPropertyMenu = nullptr;
    if (kind != nullptr)
        *kind = int16_t(chosen);
    return value;
}

// The window: construction over a new or an adopted toolbox window, the
// registry by native handle, geometry read from the toolbox window, the
// painter handed out once at a time, messages at the top of the chain,
// clicks, mouse tracking, zoom and dragging; then the native invalidation
// and the toolbox forwarders.
//
// Registry rules:
// 1. The registry holds, for each native window, exactly the newest
//    VWindow made for it (RegisterWindow, at the end of every constructor).
// 2. Older wrappers of the same native window are chained through fOlder
//    and fNewer; destroying the registered one re-registers its older one
//    (Unregister, in the destructor); destroying one in the middle of the
//    chain joins its neighbours.
#include "framework/ui/VWindow.h"

#include "framework/ui/FrameMessages.h"
#include "framework/ui/VFocusMgr.h"
#include "framework/ui/WindowHostServices.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRegion.h"
#include "framework/graphics/VScreenPainter.h"

#include "framework/core/VChainListOf.h"
#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/util/ClipSaver.h"
#include "framework/util/PortSaver.h"
#include "platform/native/NativeRegion.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The newest wrapper of each native window; made on first use, process-wide.
std::unique_ptr<VChainListOf<VWindow*>> sRegistry;

// A new window is made here, hidden, and moved by its creator.
constexpr Rect kCreationBounds = {-500, -500, -400, -400};
// The toolbox definition of kind 6 (floating windows).
constexpr int16_t kFloatingWindowDefinition = kTbFloatingProc;
// Distances of a zoomed window from the main window's client area.
constexpr int32_t kZoomMargin = 10;
// Room for the title bar, counted down from the menu bar to the top of the content.
constexpr int32_t kZoomTitleAllowance = 30;
// Taken off again for a window without a title bar: 30 - 20 = 10, the same gap as kZoomMargin on
// the other sides.
constexpr int32_t kZoomNoTitleCorrection = 20;
// Pixels of a dragged window that stay on the screen.
constexpr int32_t kDragKeepOnScreen = 10;
// The grow icon's square, in the window's bottom-right corner.
constexpr int32_t kGrowIconSize = 16;
constexpr int32_t kUnlimited = 32767;

// Toolbox coordinates have 16 bits. Values beyond them stop at the nearest limit instead of
// wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t To16(int64_t value)
{
    return int16_t(std::clamp<int64_t>(value, -32768, 32767));
}

// The toolbox definition of a kind, and the parts it has.
struct KindParts {
    int16_t definition;
    // When false, CreateNativeWindow takes only the definition and keeps the window's part fields
    // as they are.
    bool setsParts;
    bool closeBox;
    bool grow;
    bool zoom;
    bool titleBar;
};

// Turns the wishes of the caller into what the kind can have: grow and zoom count for document and
// floating windows alone, and dialogs other than the movable one also drop the close box.
KindParts PartsOfKind(int32_t kind, bool grow, bool zoom, bool closeBox)
{
    switch (kind) {
    case kWindowKindDialog: return {kTbDialogBoxProc, true, false, false, false, false};
    case kWindowKindMovableDialog: return {kTbMovableDialogProc, true, closeBox, false, false, true};
    case kWindowKindPlain: return {kTbPlainBoxProc, true, false, false, false, false};
    case kWindowKindAltDialog: return {kTbAltDialogBoxProc, true, false, false, false, false};
    case kWindowKindDocument: {
        // Documents have a definition for each pair of flags; grow without zoom, for instance,
        // gives kTbDocumentProc.
        const int16_t definition = grow ? (zoom ? kTbZoomDocumentProc : kTbDocumentProc)
                                        : (zoom ? kTbZoomNoGrowProc : kTbNoGrowDocumentProc);
        return {definition, true, closeBox, grow, zoom, true};
    }
    case kWindowKindFloating: return {kFloatingWindowDefinition, true, closeBox, grow, zoom, true};
    case kWindowKindPopUp:
    case kWindowKindPopUpAlt: return {kTbPlainBoxProc, true, false, false, false, false};
    default:
        // Outside 1 to 8 the zoom flag is taken as the definition number
        // and the parts are left as they were.
        return {int16_t(zoom ? 1 : 0), false, false, false, false, false};
    }
}

// The kind of an adopted toolbox window, from its definition.
int32_t KindOfDefinition(int16_t definition, bool* titleBar)
{
    // The four document definitions fall together into one kind, because ReadPartsFromRecord asks
    // for the grow and zoom boxes separately. A definition not listed answers kind 0 with a title
    // bar.
    switch (definition) {
    case kTbDocumentProc:
    case kTbNoGrowDocumentProc:
    case kTbZoomDocumentProc:
    case kTbZoomNoGrowProc: *titleBar = true; return kWindowKindDocument;
    case kTbDialogBoxProc: *titleBar = false; return kWindowKindDialog;
    case kTbPlainBoxProc: *titleBar = false; return kWindowKindPlain;
    case kTbAltDialogBoxProc: *titleBar = false; return kWindowKindAltDialog;
    case kTbMovableDialogProc: *titleBar = true; return kWindowKindMovableDialog;
    default: *titleBar = true; return 0;
    }
}

// Compares whole regions, not bounding boxes, so a clip with a hole or a notch does not pass as
// the rectangle even when its bounds agree.
bool ClipIsRect(GrafPtr port, const Rect& rect)
{
    RgnHandle expected = TbNewRegion();
    TbRectRegion(expected, rect);
    const bool same = TbEqualRegion(port->clipRgn, expected);
    TbDisposeRegion(expected);
    return same;
}

bool AnyButtonHeld()
{
    return TbIsButtonHeld(kTbLeftButton) || TbIsButtonHeld(kTbRightButton);
}

void RegionFromToolbox(RgnHandle source, VRegion& out)
{
    out.SetEmpty();
    // The first call only counts, the second fills the buffer.
    const int32_t count = TbGetRegionRects(source, nullptr, 0);
    // A negative count is raised to 0, since converting it to size_t would ask for an enormous
    // buffer.
    std::vector<Rect> rects(size_t(std::max(count, 0)));
    TbGetRegionRects(source, rects.data(), count);
    for (const Rect& r : rects)
        out.UnionWithRect(r.left, r.top, int32_t(r.right) - r.left, int32_t(r.bottom) - r.top);
}

// A toolbox region for a scope.
class OwnedRegion {
public:
    OwnedRegion()
        : fRegion(TbNewRegion())
    {
    }
    ~OwnedRegion() { TbDisposeRegion(fRegion); }
    // Copying is ruled out because two owners would dispose of the same region twice.
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;
    RgnHandle Get() const { return fRegion; }

private:
    RgnHandle fRegion;
};

} // namespace

// --- the handler's defaults ---

VWindowHandler::~VWindowHandler() = default;

// The defaults of the handler answer "nothing found" and "not handled", so a derived handler
// overrides only what it needs.
VCommand* VWindowHandler::FindCommand(int32_t)
{
    return nullptr;
}

uint8_t VWindowHandler::HandleMessage(VFrame*, int32_t, intptr_t)
{
    return 0;
}

void VWindowHandler::AttachedToWindow(VWindow*) {}

void VWindowHandler::DetachedFromWindow(VWindow*) {}

// --- construction and destruction ---

VWindow::VWindow(VFrame* ownerFrame, TbWindowRecord* record)
    : VView(nullptr)
    , fOwnerFrame(ownerFrame)
    , fRecord(TbIsWindow(record) ? record : nullptr)
{
    // This must come first: it clears the borders and the visible flag, which UpdateWindowOrigin
    // then fills from the toolbox window.
    InitCommon();
    // Marks the record as somebody else's: MoveTo and Resize then only re-read its geometry, and
    // the destructor does not dispose of it.
    fAdopted = true;
    fNativeWindow = TbGetNativeWindow(fRecord);
    UpdateWindowOrigin(false);
    ReadPartsFromRecord();
    // Comes last because the registry searches by native window, which is known only by now.
    RegisterWindow();
}

VWindow::VWindow(VWindowHandler* handler, int32_t kind, bool grow, bool zoom, bool closeBox)
    : VView(nullptr)
{
    InitCommon();
    CreateNativeWindow(kind, grow, zoom, closeBox);
    // The native window exists at this point, so the handler can use it in AttachedToWindow; the
    // window is not in the registry yet.
    SetHandler(handler);
    RegisterWindow();
}

VWindow::VWindow(VFrame* ownerFrame, int32_t kind, bool grow, bool zoom, bool closeBox)
    : VView(nullptr)
    , fOwnerFrame(ownerFrame)
{
    InitCommon();
    CreateNativeWindow(kind, grow, zoom, closeBox);
    RegisterWindow();
}

// Sets the state that all constructors share. The window starts with a focus manager of its own,
// which ReleaseFocusShare later deletes or gives up.
void VWindow::InitCommon()
{
    fBorderLeft = fBorderRight = fBorderTop = fBorderBottom = 0;
    SetFocusedFlag(false);
    fFocusManager = new VFocusMgr(this);
    SetVisibleFlag(false);
    fGuardsFocus = true;
    fMouseOver = nullptr;
    fLastMouseX = fLastMouseY = 0;
    fNewer = fOlder = nullptr;
}

// The children go first, while the focus manager and the native window still exist; then the
// painter, the focus share and the registry entry; the toolbox window is last.
VWindow::~VWindow()
{
    // The call names the class because a virtual call in a destructor would not reach a derived
    // Close anyway.
    VWindow::Close();
    // The painter draws through the device context of the window's port, so it must go before the
    // window is disposed of.
    fPainter.reset();
    fPainterCount = 0;
    ReleaseFocusShare();
    Unregister();
    // An adopted toolbox window belongs to its creator and stays open.
    if (!fAdopted) {
        if (fRecord != nullptr)
            TbDisposeWindow(fRecord);
        fRecord = nullptr;
        fNativeWindow = nullptr;
        // The handler hears of the end after the record is gone: in DetachedFromWindow the window
        // has neither a record nor a native window.
        if (fHandler != nullptr)
            fHandler->DetachedFromWindow(this);
        fHandler = nullptr;
    }
}

// A focus manager can serve several windows. The count is asked by message: the last holder
// deletes the manager, any other only gives its share back (data 0).
void VWindow::ReleaseFocusShare()
{
    if (fFocusManager == nullptr)
        return;
    int32_t shares = 0;
    fFocusManager->HandleMessage(this, kFrameMsgGetFocusShareCount, reinterpret_cast<intptr_t>(&shares));
    if (shares <= 1)
        delete fFocusManager;
    else
        fFocusManager->HandleMessage(this, kFrameMsgShareFocusManager, 0);
    fFocusManager = nullptr;
}

// Makes the toolbox window for a kind, reads back its geometry and leaves it hidden, with its port
// current and clipped to the port's rectangle. When creation fails, the record stays null, which
// the other methods test for.
void VWindow::CreateNativeWindow(int32_t kind, bool grow, bool zoom, bool closeBox)
{
    fKind = kind;
    fAdopted = false;
    const KindParts parts = PartsOfKind(kind, grow, zoom, closeBox);
    // A kind outside the known ones keeps the part fields it finds, including the close box passed
    // to the toolbox below.
    if (parts.setsParts) {
        fHasCloseBox = parts.closeBox;
        fResizable = parts.grow;
        fHasZoomBox = parts.zoom;
        fHasTitleBar = parts.titleBar;
    }
    // The style is a setting of the host that the next creation picks up, so it is set just before
    // the window is made and put back to none right after it. Otherwise later windows would be
    // made in this style too.
    if (kind == kWindowKindFloating)
        HostSetWindowCreationStyle(kHostWindowStyleFloating);
    else if (kind == kWindowKindPopUp || kind == kWindowKindPopUpAlt)
        HostSetWindowCreationStyle(kHostWindowStylePopUp);
    const unsigned char emptyTitle[1] = {0};
    // The window is created visible, but at -500 it lies outside the main screen until
    // TbHideWindow below. The last argument stores the pointer to this object with the window.
    fRecord = TbNewColorWindow(nullptr, kCreationBounds, emptyTitle, true, parts.definition, TbInFront(),
        fHasCloseBox, reinterpret_cast<intptr_t>(this));
    fNativeWindow = TbGetNativeWindow(fRecord);
    HostSetWindowActive(fRecord, IsActive());
    HostSetWindowCreationStyle(kHostWindowStyleNone);
    UpdateWindowOrigin(false);
    if (fRecord == nullptr)
        return;
    TbHideWindow(fRecord);
    // Needed even though InitCommon cleared the flag: UpdateWindowOrigin above copied it from the
    // toolbox window, which was not hidden yet.
    SetVisibleFlag(false);
    GrafPtr port = TbGetWindowPort(fRecord);
    TbSetPort(port);
    // Resize relies on this clip: it lets the clip follow the size only while it equals the port's
    // rectangle.
    TbClipRect(port->portRect);
}

// Fills the fields from the toolbox window, the reverse of CreateNativeWindow, which makes the
// window from them.
void VWindow::ReadPartsFromRecord()
{
    if (fRecord == nullptr)
        return;
    fKind = KindOfDefinition(TbGetWindowDefinition(fRecord), &fHasTitleBar);
    fHasCloseBox = TbGetWindowGoAwayFlag(fRecord);
    fHasZoomBox = TbHasWindowZoomBox(fRecord);
    fResizable = TbHasWindowGrowBox(fRecord);
    // A Pascal string: one length byte and up to 255 characters.
    unsigned char title[256] = {0};
    TbGetWindowTitle(fRecord, title);
    VFrame::SetTextP(title);
}

// --- the registry ---

void VWindow::RegisterWindow()
{
    // A window without a native window finds no older one, so such windows are never chained to
    // each other.
    fOlder = FindByNativeWindow(fNativeWindow);
    if (fOlder != nullptr) {
        // The older wrapper leaves the list but stays alive; it is reached through fOlder until
        // this one is destroyed. The registry surely exists here, as the wrapper was found in it.
        sRegistry->Remove(fOlder, /*keep=*/true);
        fOlder->fNewer = this;
    }
    if (sRegistry == nullptr)
        sRegistry = std::make_unique<VChainListOf<VWindow*>>();
    sRegistry->AddTail(this);
}

// With wrappers A, B and C made in this order, C alone is registered. Destroying B links C to A
// and leaves C registered; destroying C then puts A back into the registry.
void VWindow::Unregister()
{
    if (fNewer != nullptr) {
        fNewer->fOlder = fOlder;
        if (fOlder != nullptr)
            fOlder->fNewer = fNewer;
    } else if (fOlder != nullptr) {
        fOlder->fNewer = nullptr;
        // This wrapper was the newest, so its older neighbour answers for the native window again.
        if (sRegistry != nullptr)
            sRegistry->AddTail(fOlder);
    }
    if (sRegistry != nullptr)
        sRegistry->Remove(this, /*keep=*/true);
    fNewer = fOlder = nullptr;
}

// A linear search over a 1-based list. Null never matches, although windows whose creation failed
// are registered with a null native window.
VWindow* VWindow::FindByNativeWindow(void* nativeWindow)
{
    if (sRegistry == nullptr || nativeWindow == nullptr)
        return nullptr;
    for (int32_t i = 1; i <= sRegistry->GetCount(); ++i) {
        VWindow* window = sRegistry->GetAt(i);
        if (window != nullptr && window->fNativeWindow == nativeWindow)
            return window;
    }
    return nullptr;
}

// --- geometry ---

void VWindow::MoveTo(int32_t x, int32_t y, int16_t redraw)
{
    // An adopted window is not moved from here; the frame only takes over where the toolbox window
    // is now.
    if (fAdopted || fRecord == nullptr) {
        UpdateWindowOrigin(false);
        return;
    }
    TbMoveWindow(fRecord, To16(x), To16(y), /*front=*/false);
    VView::MoveTo(x, y, redraw);
}

// Sizes the toolbox window first, then the frame. A single child is made to fill the window, while
// several children are left to VView::Resize.
void VWindow::Resize(int32_t width, int32_t height, int16_t redraw)
{
    if (fAdopted || fRecord == nullptr) {
        UpdateWindowOrigin(false);
        return;
    }
    // The port was clipped to its rectangle when the window was made; a
    // clip that still is the old rectangle follows the new one, so that
    // drawing into the port is not cut at the old size.
    GrafPtr port = TbGetWindowPort(fRecord);
    // A copy, because sizing the window changes the port's rectangle in place.
    const Rect oldPort = port->portRect;
    // Must be tested before the sizing: afterwards the clip could no longer be compared with the
    // rectangle it was set to.
    const bool clipFollows = ClipIsRect(port, oldPort);
    TbSizeWindow(fRecord, To16(width), To16(height), /*update=*/false);
    if (clipFollows) {
        // TbClipRect acts on the current port, so the window's port is made current for this call
        // and the former one comes back.
        PortSaver saver(port);
        TbClipRect(port->portRect);
    }
    if (CountChildren() > 1) {
        VView::Resize(width, height, redraw);
        return;
    }
    VView::Resize(width, height, redraw);
    // The only child, or null when the window is empty.
    if (VFrame* child = ChildAt(1)) {
        child->MoveTo(0, 0, kInvalidateLater);
        child->Resize(width, height, kInvalidateLater);
    }
}

// Takes position, size, borders and visibility from the toolbox window, which is the authority for
// them. The parameter is ignored, since a window is the root of its frames.
void VWindow::UpdateWindowOrigin(bool)
{
    if (fRecord == nullptr)
        return;
    const Rect content = TbGetWindowContentRect(fRecord);
    const Rect structure = TbGetWindowStructureRect(fRecord);
    // The base class is named on purpose: for an adopted window the virtual MoveTo and Resize call
    // this method, and the two would call each other without end.
    VFrame::MoveTo(content.left, content.top, kInvalidateNone);
    VFrame::Resize(int32_t(content.right) - content.left, int32_t(content.bottom) - content.top, kInvalidateNone);
    // The borders are distances from content to structure, counted outwards: content left 100 and
    // structure left 96 give 4. Right and bottom subtract the other way round to stay positive.
    fBorderLeft = int16_t(content.left - structure.left);
    fBorderTop = int16_t(content.top - structure.top);
    fBorderRight = int16_t(structure.right - content.right);
    fBorderBottom = int16_t(structure.bottom - content.bottom);
    SetVisibleFlag(TbIsWindowVisible(fRecord));
    // The window origin of a root is (0, 0); the children follow it.
    VView::UpdateWindowOrigin(false);
}

void VWindow::GetBorders(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const
{
    if (left != nullptr)
        *left = fBorderLeft;
    if (top != nullptr)
        *top = fBorderTop;
    if (right != nullptr)
        *right = fBorderRight;
    if (bottom != nullptr)
        *bottom = fBorderBottom;
}

// The whole content in window coordinates; other windows in front are not subtracted.
void VWindow::GetVisibleRegion(VRegion& region) const
{
    region.CopyFromRect(0, 0, GetWidth(), GetHeight());
}

// Tries the children from front to back with the point moved into each child's own coordinates,
// and answers the window itself when none of them takes a point that lies inside.
VFrame* VWindow::FindFrameAt(const VPoint& point)
{
    if (!IsShown())
        return nullptr;
    for (int32_t i = CountChildren(); i >= 1; --i) {
        VFrame* child = ChildAt(i);
        if (child == nullptr || !child->IsShown())
            continue;
        int32_t x = 0, y = 0;
        // A child that is a window is a root with window origin (0, 0), so only its position tells
        // where it lies.
        if (child->IsWindow())
            child->GetPosition(&x, &y);
        else
            child->GetWindowOrigin(&x, &y);
        // Subtracted in 64 bits, so that extreme coordinates do not overflow a signed 32-bit
        // value.
        const VPoint inChild(Wrap32(int64_t(point.X()) - x), Wrap32(int64_t(point.Y()) - y));
        if (VFrame* found = child->FindFrameAt(inChild))
            return found;
    }
    return ContainsLocalPoint(point) ? this : nullptr;
}

// --- drawing ---

void VWindow::DrawContent(VPainter&) {}

void VWindow::Invalidate(int32_t, int32_t, int32_t, int32_t, int16_t) {}

// Hands out the one painter of the window. While it is held a second call answers null, so each
// success needs its ReleasePainter, which VFramePainterGuard takes care of.
VPainter* VWindow::GetPainter()
{
    if (fPainterCount != 0 || fRecord == nullptr)
        return nullptr;
    if (fPainter == nullptr) {
        GrafPtr port = TbGetWindowPort(fRecord);
        PortSaver saver(port);
        NativeDCRef dc = TbGetPortDC(port);
        if (dc == nullptr)
            return nullptr;
        fPainter = std::make_unique<VScreenPainter>(dc);
    } else {
        // A kept painter gets the port's current device context again before it is reused.
        fPainter->AttachDC(TbGetPortDC(TbGetWindowPort(fRecord)));
    }
    // The host's look is selected and recorded for the program first; the window's own effective
    // look comes last and is the one that stays selected.
    const int16_t hostLook = HostGetLookKind();
    fPainter->SelectLook(hostLook);
    SetCurrentProgramLookKind(hostLook);
    fPainter->SelectLook(GetEffectiveLookKind());
    fPainterCount = 1;
    return fPainter.get();
}

// Ends the hold and reports the window as drawn to the toolbox. Without a painter given out it
// does nothing.
void VWindow::ReleasePainter()
{
    if (fPainterCount == 0 || fPainter == nullptr)
        return;
    fPainter->AbortOffscreen();
    if (fRecord != nullptr) {
        PortSaver saver(TbGetWindowPort(fRecord));
        TbWindowDrawn(fRecord);
    }
    --fPainterCount;
    // An adopted window makes a new painter each time; the window's own painter is kept and only
    // reset.
    if (fAdopted)
        fPainter.reset();
    else
        fPainter->Reset();
}

// Draws what the toolbox has marked as out of date. True means that something was drawn; an empty
// update region or a painter already in use gives false.
bool VWindow::DrawUpdate()
{
    if (fRecord == nullptr)
        return false;
    OwnedRegion update;
    // Copied before the update begins; the copy serves as the clip and, if drawing fails, as the
    // area to mark again.
    TbGetWindowUpdateRegion(fRecord, update.Get());
    if (TbIsEmptyRegion(update.Get()))
        return false;
    VRegion area;
    RegionFromToolbox(update.Get(), area);
    TbBeginUpdate(fRecord);
    bool drawn = false;
    {
        // The inner block ends the hold on the painter before TbEndUpdate closes the update.
        VFramePainterGuard held(*this);
        if (held) {
            VPainterClipSaver clip(*held);
            held->ClipToDeviceRegion(area, /*intersect=*/false);
            Draw(*held);
            drawn = true;
        }
    }
    TbEndUpdate(fRecord);
    // No painter was to be had, so the area is marked again; otherwise this update would be lost.
    if (!drawn)
        InvalidateNativeRegion(fNativeWindow, &area, /*validate=*/false);
    return drawn;
}

void VWindow::DrawGrowBox(VPainter* given)
{
    VPainter* painter = given;
    // Declared before the clip and origin guards, so it is destroyed after them and they restore a
    // painter that is still held.
    std::unique_ptr<VFramePainterGuard> own;
    if (painter == nullptr) {
        own = std::make_unique<VFramePainterGuard>(*this);
        painter = own->Get();
    }
    if (painter == nullptr)
        return;
    VPainterClipSaver clip(*painter);
    painter->ClipToFrame(*this, nullptr, /*intersect=*/false);
    int32_t originX = 0, originY = 0;
    painter->GetWindowOrigin(&originX, &originY);
    VPainterOriginGuard origin(*painter, -originX, -originY);
    // The classic grow icon: a framed square with two overlapping boxes.
    const int32_t left = GetWidth() - kGrowIconSize;
    // In a window of 400 by 300 the square starts at (384, 284).
    const int32_t top = GetHeight() - kGrowIconSize;
    painter->SetFillColor(0xFFFFFF);
    painter->SetLineColor(0x000000);
    painter->FillFrameRectXYWH(left, top, kGrowIconSize, kGrowIconSize);
    painter->FrameRectXYWH(left + 4, top + 4, 7, 7);
    painter->FrameRectXYWH(left + 3, top + 3, 5, 5);
}

// --- text and state ---

void VWindow::SetText(const VString& text)
{
    VView::SetText(text);
    if (fRecord == nullptr)
        return;
    // The title holds at most 255 characters after its length byte, while the frame got the whole
    // text above.
    unsigned char title[256] = {0};
    text.ToPString(title, 255, kSourceMacRoman);
    TbSetWindowTitle(fRecord, title);
}

// Reads the title from the toolbox window, not the frame's text, and gives the copy to the caller;
// without a record it is empty.
std::unique_ptr<VString> VWindow::CopyNativeTitle() const
{
    auto copy = std::make_unique<VStr<255>>();
    if (fRecord != nullptr) {
        unsigned char title[256] = {0};
        TbGetWindowTitle(fRecord, title);
        copy->FromPString(title, kSourceMacRoman);
    }
    return copy;
}

// Keeps the focus in step with showing: a window gives it up before it is hidden and takes it once
// it is shown.
void VWindow::SetVisible(bool visible)
{
    if (visible == IsVisible())
        return;
    VView::SetVisible(visible);
    if (!visible) {
        if (IsFocused())
            LoseFocus(nullptr);
        if (fRecord != nullptr)
            TbHideWindow(fRecord);
    } else {
        if (fRecord != nullptr)
            TbShowWindow(fRecord);
        GainFocus();
    }
}

bool VWindow::IsWindowHilited() const
{
    return fRecord != nullptr && TbIsWindowHilited(fRecord);
}

void VWindow::SetActive(bool active)
{
    if (active == IsActive())
        return;
    VView::SetActive(active);
    if (fRecord != nullptr)
        HostSetWindowActive(fRecord, active);
}

bool VWindow::IsWindow() const
{
    return true;
}

VWindow* VWindow::GetWindow() const
{
    return const_cast<VWindow*>(this);
}

void* VWindow::GetWindowRecord() const
{
    return fRecord;
}

void* VWindow::GetNativeWindow() const
{
    return fNativeWindow;
}

bool VWindow::AcceptsActivation() const
{
    return true;
}

// --- focus ---

VFocusMgr* VWindow::GetFocusManager()
{
    return fFocusManager;
}

int16_t VWindow::DoKey(const VKeySwitch& key)
{
    if (fFocusManager == nullptr)
        return kKeyNotHandled;
    return fFocusManager->HandleKey(key, /*cycleInside=*/true);
}

// The focused flag is cleared last, and GainFocus sets it first. Frames that ask with
// kFrameMsgWindowHoldsFocus during either change therefore hear that the window holds the focus.
void VWindow::LoseFocus(VFrame*)
{
    if (!IsFocused())
        return;
    ActivateTree(false);
    if (fFocusManager != nullptr)
        fFocusManager->Deactivate();
    SetFocusedFlag(false);
}

void VWindow::GainFocus()
{
    if (IsFocused())
        return;
    SetFocusedFlag(true);
    if (fFocusManager != nullptr)
        fFocusManager->Activate();
    ActivateTree(true);
}

// Replaces the manager by one that may be shared with other windows. The same manager is turned
// away early, because releasing its last share would delete the object about to be used.
void VWindow::SetFocusManager(VFocusMgr* manager)
{
    if (manager == nullptr || manager == fFocusManager)
        return;
    // The new manager is told to merge with itself, which leaves its own
    // focus cycle and listeners as they are (a manager never empties
    // itself by merging).
    manager->HandleMessage(this, kFrameMsgMergeFocusManager, reinterpret_cast<intptr_t>(manager));
    ReleaseFocusShare();
    fFocusManager = manager;
    // Data 1 takes a share, the counterpart of the 0 in ReleaseFocusShare.
    fFocusManager->HandleMessage(this, kFrameMsgShareFocusManager, 1);
}

void VWindow::Close()
{
    // Done before VView::Close deletes the children, while the focused frame still exists.
    if (fFocusManager != nullptr)
        fFocusManager->Deactivate();
    VView::Close();
}

void VWindow::SuspendTree(bool suspend)
{
    // On resuming, the focus is restored before the children are resumed.
    if (!suspend && IsFocused() && fFocusManager != nullptr)
        fFocusManager->RestoreFocus();
    VView::SuspendTree(suspend);
}

// --- messages and commands ---

uint8_t VWindow::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    // The focus messages are numbered in one run and end here: neither the owner frame nor the
    // handler sees them.
    if (code >= kFrameMsgGetFocusManager && code <= kFrameMsgLostFocus)
        return fFocusManager != nullptr && fFocusManager->HandleMessage(sender, code, data) ? 1 : 0;
    switch (code) {
    case kFrameMsgRemoving:
        // The frame is about to go, so the pointer to it must be dropped or TrackMouse would later
        // call a deleted frame.
        if (sender == fMouseOver)
            fMouseOver = nullptr;
        return fFocusManager != nullptr && fFocusManager->HandleMessage(sender, code, data) ? 1 : 0;
    case kFrameMsgWindowDeactivated:
        LoseFocus(nullptr);
        // Not redundant: LoseFocus returns at once when the window does not hold the focus, and
        // the frames must become inactive in that case too.
        ActivateTree(false);
        InvalidateAll(kInvalidateDrawNow);
        // Only the low byte of the data is returned, so 256 would answer 0.
        return uint8_t(data & 0xFF);
    case kFrameMsgWindowActivated:
        ActivateTree(true);
        GainFocus();
        InvalidateAll(kInvalidateDrawNow);
        return uint8_t(data & 0xFF);
    case kFrameMsgWindowHoldsFocus:
        return IsFocused() ? 1 : 0;
    case kFrameMsgGetMouseOverFrame:
        if (data != 0)
            *reinterpret_cast<VFrame**>(data) = fMouseOver;
        return 1;
    case kFrameMsgDrawGrowBox:
        // The data may be null; DrawGrowBox then gets a painter by itself.
        if (fResizable)
            DrawGrowBox(reinterpret_cast<VPainter*>(data));
        return 1;
    default:
        break;
    }
    // An owner frame takes precedence over the handler for messages, while FindCommand asks the
    // handler first.
    if (fOwnerFrame != nullptr)
        return fOwnerFrame->SendMessage(sender, code, data);
    if (fHandler != nullptr)
        return fHandler->HandleMessage(sender, code, data);
    return 0;
}

VCommand* VWindow::FindCommand(int32_t number)
{
    // The handler's answer is final: when it finds nothing, the owner frame is not asked.
    if (fHandler != nullptr)
        return fHandler->FindCommand(number);
    if (fOwnerFrame != nullptr)
        return fOwnerFrame->FindCommand(number);
    return nullptr;
}

// The handler is not owned, only told when it is attached and detached. Setting the same handler
// again detaches and attaches it once more.
void VWindow::SetHandler(VWindowHandler* handler)
{
    if (fHandler != nullptr)
        fHandler->DetachedFromWindow(this);
    fHandler = handler;
    if (fHandler != nullptr)
        fHandler->AttachedToWindow(this);
}

// --- clicks and the mouse ---

bool VWindow::DispatchClick(VClic& click)
{
    // Lets the focused frame veto a press outside itself, for instance while it cannot give up its
    // content. Releases pass without the test.
    if (fGuardsFocus && !click.IsReleased()) {
        VFrame* focused = nullptr;
        SendMessage(this, kFrameMsgGetFocusedFrame, reinterpret_cast<intptr_t>(&focused));
        if (focused != nullptr) {
            int32_t x = 0, y = 0;
            focused->GetWindowOrigin(&x, &y);
            // The right and bottom edges are outside: with x = 10 and a width of 100, 109 is
            // inside and 110 is not. The sums use 64 bits against overflow.
            const bool inside = focused->GetNativeWindow() == fNativeWindow && click.X() >= x
                && int64_t(click.X()) < int64_t(x) + focused->GetWidth() && click.Y() >= y
                && int64_t(click.Y()) < int64_t(y) + focused->GetHeight();
            // True reports the click as handled, so it goes no further and the focus stays where
            // it is.
            if (!inside && !focused->CanLoseFocus())
                return true;
        }
    }
    return VView::DispatchClick(click);
}

// The frontmost shown child under the point gets the turn and its answer is final; children below
// it are not tried.
bool VWindow::DispatchWheel(VClic& click)
{
    for (int32_t i = CountChildren(); i >= 1; --i) {
        VFrame* child = ChildAt(i);
        if (child == nullptr || !child->IsShown() || !child->ContainsPoint(VPoint(click.X(), click.Y())))
            continue;
        int32_t x = 0, y = 0;
        child->GetPosition(&x, &y);
        click.Offset(-x, -y);
        const bool handled = child->DispatchWheel(click);
        // Undoes the shift, so the caller gets the click back in its own coordinates.
        click.Offset(x, y);
        return handled;
    }
    return false;
}

// Finds the frame under the mouse and tells it and the former one about entering, moving and
// leaving. On return the click may be shifted into the found frame's coordinates, so callers must
// not go on using it as a window position.
void VWindow::TrackMouse(VClic& click)
{
    if (AnyButtonHeld() && fMouseOver != nullptr && fMouseOver->WantsClicks()) {
        int32_t originX = 0, originY = 0;
        fMouseOver->GetWindowOrigin(&originX, &originY);
        // The drag starts where the mouse was last seen, not where it is now, because the frame
        // was under that earlier point.
        const VPoint drag(Wrap32(int64_t(fLastMouseX) - originX), Wrap32(int64_t(fLastMouseY) - originY));
        SuspendTree(true);
        fMouseOver->DispatchClickAt(drag);
        // The mouse may have moved while the frame handled the click, so its position is read
        // afresh.
        int32_t x = 0, y = 0;
        GetMouseLocal(&x, &y);
        click.SetPosition(x, y);
    }
    fLastMouseX = click.X();
    fLastMouseY = click.Y();
    VFrame* found = nullptr;
    if (click.X() >= 0 && click.X() <= GetWidth() && click.Y() >= 0 && click.Y() <= GetHeight())
        found = FindFocusableAt(VPoint(click.X(), click.Y()), /*focusableOnly=*/false);
    if (found == nullptr) {
        if (fMouseOver != nullptr)
            fMouseOver->MouseLeave();
        fMouseOver = nullptr;
        return;
    }
    int32_t originX = 0, originY = 0;
    found->GetWindowOrigin(&originX, &originY);
    click.Offset(-originX, -originY);
    if (found == fMouseOver) {
        found->MouseOver(click, /*entering=*/false);
        return;
    }
    if (fMouseOver != nullptr)
        fMouseOver->MouseLeave();
    // Set before the call, so that a frame asking with kFrameMsgGetMouseOverFrame from inside
    // MouseOver already gets the new one.
    fMouseOver = found;
    found->MouseOver(click, /*entering=*/true);
}

// --- zoom and dragging ---

void VWindow::ToggleZoom()
{
    if (fZoomed) {
        // Hidden during the change, so that moving and resizing are not seen as two steps.
        SetVisible(false);
        MoveTo(fSavedLeft, fSavedTop, kInvalidateLater);
        Resize(int32_t(fSavedRight) - fSavedLeft, int32_t(fSavedBottom) - fSavedTop, kInvalidateLater);
        SetVisible(true);
        fZoomed = false;
        return;
    }
    int32_t x = 0, y = 0;
    GetPosition(&x, &y);
    // Saved in 16 bits for the way back, with right and bottom as edges, not as sizes.
    fSavedTop = To16(y);
    fSavedLeft = To16(x);
    fSavedBottom = To16(int64_t(y) + GetHeight());
    fSavedRight = To16(int64_t(x) + GetWidth());
    // Stays all zero when there is no system object.
    VSystemRect area{};
    int32_t menuBar = 0;
    if (gSystem != nullptr) {
        gSystem->GetMainClientRect(&area);
        menuBar = gSystem->GetMenuBarHeight();
    }
    const int32_t left = To16(int64_t(area.left) + kZoomMargin);
    // With a client area of 1000 by 700 at (0, 0) and a menu bar of 20, the window goes to (10,
    // 50) and gets 980 by 640; without a title bar its top is 30.
    int64_t top = int64_t(area.top) + menuBar + kZoomTitleAllowance;
    if (!fHasTitleBar)
        top -= kZoomNoTitleCorrection;
    SetVisible(false);
    MoveTo(left, To16(top), kInvalidateLater);
    const int64_t right = int64_t(area.left) + area.width - kZoomMargin;
    const int64_t bottom = int64_t(area.top) + area.height - kZoomMargin;
    Resize(To16(right - left), To16(bottom - To16(top)), kInvalidateLater);
    SetVisible(true);
    fZoomed = true;
}

// For a window 200 wide on a screen of 1000, minX is -190: a left edge there leaves 10 pixels
// visible. maxX is 1190, which as a right edge puts the left one at 990, again leaving 10.
void VWindow::GetDragLimits(int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY) const
{
    const int32_t screenWidth = gSystem != nullptr ? gSystem->GetScreenWidth() : 0;
    const int32_t screenHeight = gSystem != nullptr ? gSystem->GetScreenHeight() : 0;
    if (minX != nullptr)
        *minX = kDragKeepOnScreen - GetWidth();
    if (minY != nullptr)
        *minY = kDragKeepOnScreen - GetHeight();
    if (maxX != nullptr)
        *maxX = screenWidth + GetWidth() - kDragKeepOnScreen;
    if (maxY != nullptr)
        *maxY = screenHeight + GetHeight() - kDragKeepOnScreen;
}

void VWindow::DragWithMouse()
{
    // Holding Control drags the window without giving it the focus.
    if (!TbIsKeyDown(kTbVirtualKeyControl))
        GainFocus();
    if (fRecord == nullptr || !AnyButtonHeld())
        return;
    PortSaver desktop(TbGetWindowManagerPort());
    OwnedRegion limit;
    OwnedRegion front;
    OwnedRegion outline;
    // A copy, because the windows in front are cut out of it below and the desktop's own region
    // must stay whole.
    TbCopyRegion(TbGetGrayRegion(), limit.Get());
    // Walks from the frontmost window down to this one, so just the visible windows above it are
    // subtracted.
    for (WindowPtr w = TbFrontWindow(); w != nullptr && w != fRecord; w = TbGetNextWindow(w)) {
        if (!TbIsWindowVisible(w))
            continue;
        TbGetWindowStructureRegion(w, front.Get());
        TbDiffRegion(limit.Get(), front.Get(), limit.Get());
    }
    // The outline is drawn only where the window may go: the desktop's
    // clip narrowed to the limit, and the clip put back after the drag.
    ClipSaver clip(TbGetWindowManagerPort());
    clip.ClipToRgn(limit.Get());
    TbGetWindowStructureRegion(fRecord, outline.Get());
    Point start{0, 0};
    TbGetMouse(&start);
    const Rect bounds = TbGetWindowManagerPort()->portRect;
    const int32_t offset = TbDragGrayRegion(outline.Get(), start, bounds, bounds, kTbNoConstraint);
    clip.Restore();
    // Nothing to do when the mouse did not move or the drag was given up.
    if (offset == 0 || offset == kTbDragCancelled)
        return;
    // The vertical distance is in the high half, the horizontal in the low one, both signed:
    // 0xFFFB000A means 5 up and 10 to the right.
    const int16_t dv = int16_t(uint32_t(offset) >> 16);
    const int16_t dh = int16_t(uint32_t(offset) & 0xFFFF);
    int32_t x = 0, y = 0;
    GetPosition(&x, &y);
    MoveTo(x + dh, y + dv, kInvalidateLater);
}

// --- native invalidation and the forwarders ---

void InvalidateNativeRect(void* nativeWindow, const Rect* rect, bool validate)
{
    WindowPtr window = TbWindowFromNative(nativeWindow);
    if (window == nullptr)
        return;
    PortSaver saver(TbGetWindowPort(window));
    // Without a rectangle the whole port is meant. The toolbox calls below act on the current
    // port, hence the PortSaver above.
    const Rect area = rect != nullptr ? *rect : TbGetWindowPort(window)->portRect;
    if (validate)
        TbValidRect(area);
    else
        TbInvalRect(area);
}

void InvalidateNativeRegion(void* nativeWindow, const VRegion* region, bool validate)
{
    WindowPtr window = TbWindowFromNative(nativeWindow);
    if (window == nullptr)
        return;
    if (region == nullptr) {
        InvalidateNativeRect(nativeWindow, nullptr, validate);
        return;
    }
    PortSaver saver(TbGetWindowPort(window));
    OwnedRegion area;
    NativeRegionRef handle = region->RegionHandle();
    const int32_t count = NativeRegionGetRects(handle, nullptr, 0);
    std::vector<NativeRegionRect> rects(size_t(std::max(count, 0)));
    NativeRegionGetRects(handle, rects.data(), count);
    OwnedRegion cell;
    // The rectangles are joined into one toolbox region first, so a single call marks or clears
    // the whole area; To16 keeps far coordinates within the toolbox's range.
    for (const NativeRegionRect& r : rects) {
        TbSetRectRegion(cell.Get(), To16(r.left), To16(r.top), To16(r.right), To16(r.bottom));
        TbUnionRegion(area.Get(), cell.Get(), area.Get());
    }
    if (validate)
        TbValidRegion(area.Get());
    else
        TbInvalRegion(area.Get());
}

void GetUnlimitedRange(int32_t* minX, int32_t* maxX, int32_t* minY, int32_t* maxY)
{
    if (minX != nullptr)
        *minX = 0;
    if (maxX != nullptr)
        *maxX = kUnlimited;
    if (minY != nullptr)
        *minY = 0;
    if (maxY != nullptr)
        *maxY = kUnlimited;
}

bool GetWindowCloseBoxFlag(TbWindowRecord* window)
{
    return TbGetWindowGoAwayFlag(window);
}

bool GetWindowZoomBoxFlag(TbWindowRecord* window)
{
    return TbHasWindowZoomBox(window);
}

TbWindowRecord* GetNextWindowRecord(TbWindowRecord* window)
{
    // A record that is not a window ends the walk with null, like the last window does.
    return TbIsWindow(window) ? TbGetNextWindow(window) : nullptr;
}

void DragWindowWithinLimits(TbWindowRecord* window, int16_t startH, int16_t startV, const Rect& limits)
{
    if (!TbIsWindow(window))
        return;
    // A toolbox point holds the vertical coordinate first, so the two arguments change places.
    TbDragWindow(window, Point{startV, startH}, limits);
}

int32_t GrowWindowTracking(TbWindowRecord* window, int16_t startH, int16_t startV, const Rect& sizeLimits)
{
    // The result 0 also stands for a record that is not a window.
    if (!TbIsWindow(window))
        return 0;
    return TbGrowWindow(window, Point{startV, startH}, sizeLimits);
}

int16_t GetSystemJustification()
{
    return 0;
}

void InvalidateWindowPort(TbWindowRecord* window)
{
    if (!TbIsWindow(window))
        return;
    GrafPtr port = TbGetWindowPort(window);
    // The window's port stays the current one after the return; no PortSaver puts the former one
    // back.
    TbSetPort(port);
    InvalWindowRect(window, port->portRect);
}

// The frame's construction and destruction, its place in the tree, its
// text and state flags, copying, and the readers through which the drawing
// library learns where frames lie. Geometry is in VFrameLayout.cpp, drawing
// and invalidation in VFrameDraw.cpp, input, focus and messages in
// VFrameEvents.cpp.
#include "framework/ui/VFrame.h"

#include "framework/ui/FrameMessages.h"
#include "framework/ui/GraphicsLayerAnswers.h"
#include "framework/ui/VView.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VShape.h"

#include "framework/core/VStr.h"

#include <memory>

void RegisterFrameLayerHooks()
{
    SetGraphicsLayerPartOn(GraphicsLayerPart::kFrames, true);
}

// --- construction and destruction ---

VFrame::VFrame(VView* parent, const VShape* bounds)
    : fParent(parent)
{
    if (bounds != nullptr) {
        fX = bounds->X();
        fY = bounds->Y();
        fWidth = bounds->Width();
        fHeight = bounds->Height();
    } else if (parent != nullptr) {
        // Without bounds the frame takes its parent's full size.
        fWidth = parent->GetWidth();
        fHeight = parent->GetHeight();
    }
    if (parent != nullptr) {
        parent->AddChild(this);
        int32_t parentX = 0, parentY = 0;
        parent->GetWindowOrigin(&parentX, &parentY);
        // The window position is the parent's window origin plus the frame's own position: a
        // parent at 100, 50 and a frame at 10, 20 give 110, 70. The sum is made in 64 bits, so
        // that extreme coordinates do not overflow before Wrap32 brings them back to 32.
        fWindowX = Wrap32(int64_t(parentX) + fX);
        fWindowY = Wrap32(int64_t(parentY) + fY);
    } else {
        fWindowX = fX;
        fWindowY = fY;
    }
    // A tree not yet in a native window has nothing to redraw.
    if (GetNativeWindow() != nullptr)
        InvalidateAll(kInvalidateLater);
}

VFrame::~VFrame()
{
    // Sent while the parent link still stands, as the message climbs through it to the focus
    // manager, which then drops the frame from its lists.
    SendMessage(this, kFrameMsgRemoving, 0);
    // Named with its class because the derived parts are already gone here; an override would not
    // be reached.
    VFrame::Close();
    fText.reset();
    if (fParent != nullptr)
        fParent->RemoveChild(this);
}

// --- the tree ---

void VFrame::SetParent(VView* parent)
{
    if (parent == fParent)
        return;
    // Must go out before fParent changes, so that the old tree's focus manager forgets the frame
    // and not the new one's.
    SendMessage(this, kFrameMsgRemoving, 0);
    if (fParent != nullptr) {
        fParent->RemoveChild(this);
        // fParent still names the old parent here, so the area is invalidated in the window the
        // frame leaves.
        InvalidateAll(kInvalidateLater);
    }
    fParent = parent;
    if (parent != nullptr) {
        parent->AddChild(this);
        // The window origin has to be right before the invalidation that follows, which depends on
        // where the frame now lies.
        UpdateWindowOrigin(parent->IsScroller());
        InvalidateAll(kInvalidateLater);
    }
}

// Moves the frame without a removing message or a redraw: the focus manager is not told of the
// move, and the caller sees to any drawing.
void VFrame::SetParentQuiet(VView* parent)
{
    if (parent == fParent)
        return;
    if (fParent != nullptr)
        fParent->RemoveChild(this);
    fParent = parent;
    if (parent != nullptr) {
        parent->AddChild(this);
        UpdateWindowOrigin(parent->IsScroller());
    }
}

// A frame does not count as its own ancestor, since the climb starts at the parent.
bool VFrame::IsAncestorOf(const VFrame* other, bool directOnly) const
{
    if (other == nullptr)
        return false;
    if (directOnly)
        return other->fParent == this;
    for (const VFrame* up = other->fParent; up != nullptr; up = up->fParent) {
        if (up == this)
            return true;
    }
    return false;
}

// Null when the topmost frame is not a window, as in a tree that has not been put into one.
const VFrame* VFrame::WindowFrame() const
{
    const VFrame* top = this;
    while (top->fParent != nullptr)
        top = top->fParent;
    return top->IsWindow() ? top : nullptr;
}

// Each frame passes the question to its parent; a root that does not override this ends the climb
// with null.
VWindow* VFrame::GetWindow() const
{
    return fParent != nullptr ? fParent->GetWindow() : nullptr;
}

void* VFrame::GetWindowRecord() const
{
    return fParent != nullptr ? fParent->GetWindowRecord() : nullptr;
}

void* VFrame::GetNativeWindow() const
{
    return fParent != nullptr ? fParent->GetNativeWindow() : nullptr;
}

// --- kinds ---

uint32_t VFrame::GetKindCode() const
{
    return 0;
}

bool VFrame::IsView() const
{
    return false;
}

bool VFrame::IsScroller() const
{
    return false;
}

bool VFrame::IsControl() const
{
    return false;
}

bool VFrame::IsWindow() const
{
    return false;
}

bool VFrame::IsClosing() const
{
    return fClosing;
}

void VFrame::GetScrollPosition(int32_t* x, int32_t* y) const
{
    if (x != nullptr)
        *x = 0;
    if (y != nullptr)
        *y = 0;
}

// --- text ---

VString& VFrame::TextObject()
{
    // Made at first use, so a frame that was never given a text has no object and GetText answers
    // null.
    if (fText == nullptr)
        fText = std::make_unique<VStr<255>>();
    return *fText;
}

void VFrame::TextChanged()
{
    if (IsShown())
        InvalidateAll(kInvalidateLater);
}

void VFrame::SetTextP(const unsigned char* text)
{
    // A null text still creates the object: afterwards GetText gives an empty string, not null.
    VString& own = TextObject();
    if (text != nullptr)
        own.FromPString(text, kSourceMacRoman);
    else
        own.Clear();
    TextChanged();
}

void VFrame::SetText(const VString& text)
{
    TextObject().FromString(text);
    TextChanged();
}

void VFrame::SetTextC(const char* text)
{
    VString& own = TextObject();
    if (text != nullptr)
        own.FromCString(text, kSourceAnsi);
    else
        own.Clear();
    TextChanged();
}

VString* VFrame::GetText() const
{
    return fText.get();
}

// --- state flags ---

void VFrame::SetVisible(bool visible)
{
    // Compares with fVisible only. A visible frame hidden through SetHidden therefore stays hidden
    // after SetVisible(true); a real change sets both flags together.
    if (visible == fVisible)
        return;
    SetHidden(!visible);
    fVisible = visible;
    InvalidateAll(kInvalidateLater);
}

bool VFrame::IsShown() const
{
    return fVisible && !fHidden;
}

void VFrame::SetHidden(bool hidden)
{
    // Only the flag changes; unlike SetVisible, nothing is invalidated.
    fHidden = hidden;
}

void VFrame::SetTransparent(bool transparent)
{
    fTransparent = transparent;
}

void VFrame::SetEnabled(bool enabled)
{
    fEnabled = enabled;
}

void VFrame::SetFocusable(bool focusable)
{
    fFocusable = focusable;
}

bool VFrame::IsFocusable() const
{
    return fFocusable;
}

void VFrame::SetLookKind(int16_t kind)
{
    fLookKind = kind;
}

void VFrame::GetCompositionPoint(int32_t* x, int32_t* y) const
{
    if (x != nullptr)
        *x = fCompositionX;
    if (y != nullptr)
        *y = fCompositionY;
}

void VFrame::Close()
{
    // Only marks the frame; it stays in its parent and is not deleted.
    fClosing = true;
}

// --- copying ---

VFrame* VFrame::Clone(VView* newParent, bool flag) const
{
    // Made without bounds, the copy first has the new parent's size; CopyFrom then replaces it
    // with the source's.
    auto* copy = new VFrame(newParent, nullptr);
    copy->CopyFrom(newParent, *this, flag);
    return copy;
}

void VFrame::CopyFrom(VView* newParent, const VFrame& source, bool)
{
    fX = source.fX;
    fY = source.fY;
    fWidth = source.fWidth;
    fHeight = source.fHeight;
    fWindowX = source.fWindowX;
    fWindowY = source.fWindowY;
    fCursorId = source.fCursorId;
    fFocusable = source.fFocusable;
    SetActive(source.fActive);
    fTag = source.fTag;
    fLookKind = source.fLookKind;
    fVisible = source.fVisible;
    fEnabled = source.fEnabled;
    fHidden = source.fHidden;
    // The list already holds the frame: Clone made it under the new parent.
    fParent = newParent;
    // Comes after the visibility flags, because SetText redraws only a shown frame. The copy gets
    // a text object of its own; a source without text leaves the copy's text alone.
    if (source.fText != nullptr)
        SetText(*source.fText);
}

// --- order ---

int16_t CompareFramesByPosition(const VFrame& a, const VFrame& b)
{
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    a.GetPosition(&ax, &ay);
    b.GetPosition(&bx, &by);
    // Rows come before columns: a frame at x 50, y 10 sorts before one at x 5, y 20. The vertical
    // match is exact, so a difference of 1 already decides.
    if (ay != by)
        return ay < by ? -1 : 1;
    if (ax != bx)
        return ax < bx ? -1 : 1;
    return 0;
}

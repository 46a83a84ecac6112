// The view kinds of the tool-window toolkit.
#include "app/dialogs/AViewKinds.h"

#include "app/dialogs/AWindowDesc.h"
#include "app/dialogs/ToolViewDrawing.h"

#include "forms/appearance/VI_LookServices.h"
#include "forms/runtime/FormControlLooks.h"
#include "forms/runtime/VFormObject.h"

#include "framework/core/VStreamVIT.h"
#include "framework/graphics/VPainter.h"
#include "framework/ui/DrawingHelpers.h"
#include "framework/ui/VLookHandler.h"
#include "framework/util/PortSaver.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbControls.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbStyledTextEdit.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kTextType = ToolCode("text");        // dragged text
constexpr uint32_t kScrapTextType = ToolCode("TEXT");   // text on the clipboard
constexpr uint32_t kIconType = ToolCode("ICON");
constexpr uint32_t kFieldItemType = ToolCode("fldI");   // a tree item's data
// The strip is 16 pixels along its length for an arrow box and for the thumb as well, so
// AScrollerView's drawing and its hit testing must both use this one value.
constexpr int16_t kScrollerThickness = 16;
constexpr int16_t kPixIconSize = 22;

// Shrinks the rectangle by the same amount on its four sides: {0, 0, 10, 10} inset by 3 becomes
// {3, 3, 7, 7}. Nothing stops a rectangle narrower than twice the inset from turning inside out.
Rect Inset(const Rect& r, int16_t by)
{
    return Rect{int16_t(r.top + by), int16_t(r.left + by), int16_t(r.bottom - by), int16_t(r.right - by)};
}

// Writes a length byte followed by the characters, with no terminating zero. The buffer must hold
// 256 bytes, and a text of 300 characters is cut to 255, the largest length one byte can state.
unsigned char* PascalOf(const std::string& text, unsigned char* out)
{
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text.data(), n);
    return out;
}

} // namespace

// The result tells whether the icon exists, not whether it was drawn: without a device context, or
// with an empty rectangle, it is still true. Set bits are painted black and clear bits are left
// alone, so the caller's background shows through.
bool DrawToolIcon(int16_t id, const Rect& rect)
{
    Handle icon = TbGetResource(kIconType, id);
    // A 32 x 32 image at one bit per pixel takes 32 * 4 = 128 bytes; a shorter resource would be
    // read past its end below.
    if (icon == nullptr || TbGetHandleSize(icon) < 128)
        return false;
    NativeDCRef dc = CurrentToolDC();
    if (dc == nullptr)
        return true;
    // The pointer taken from the handle stays valid only while the block cannot move, so the lock
    // must last until the last pixel is read.
    HandleLockGuard lock(icon);
    const auto* bits = reinterpret_cast<const uint8_t*>(*icon);
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return true;
    // The 32 x 32 image scaled into the rectangle, pixel by pixel.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Nearest-pixel sampling. In a rectangle 16 wide, x = 5 gives sx = 10, which is byte 1
            // of the row and mask 0x80 >> 2 = 0x20. Since x stays below width, sx never reaches
            // 32.
            const int32_t sx = x * 32 / width;
            const int32_t sy = y * 32 / height;
            if ((bits[sy * 4 + sx / 8] & (0x80 >> (sx % 8))) != 0)
                // Drawing on a device context always goes through.
                (void)NativeDCSetPixel(dc, rect.left + x, rect.top + y, kToolBlack);
        }
    return true;
}

// --- AControlView ---

AControlView::AControlView()
{
    fFocusFrame = false;
}

AControlView::~AControlView()
{
    // The control was created with this view as its draw context, so it must not outlive the view.
    if (fControl != nullptr)
        TbDisposeControl(fControl);
}

bool AControlView::InitFromTemplate(const std::string* data, const ItemTemplate*)
{
    // The title is kept here as well as in the control, because DrawControlNow paints from fTitle.
    // The cut at 255 keeps both the same length.
    fTitle = data != nullptr ? data->substr(0, 255) : std::string();
    unsigned char title[256];
    fControl = TbNewControl(fBounds, PascalOf(fTitle, title), true, &AControlView::DrawControlProc, this);
    return fControl != nullptr;
}

void AControlView::DrawControlProc(TbControlRecord*, void* context)
{
    static_cast<AControlView*>(context)->DrawControlNow();
}

// Paints the control directly into the current device context. It serves both the toolbox's draw
// callback and the tracking loop in MouseDown, and does nothing when there is no context.
void AControlView::DrawControlNow()
{
    NativeDCRef dc = CurrentToolDC();
    if (dc == nullptr)
        return;
    ToolFillRect(fBounds, kToolBackground);
    // A push button never looks switched on, whatever its value. The tests below run from weakest
    // to strongest: pressed replaces normal, and inactive replaces pressed. A check box with value
    // 1 thus shows PressedOn while held, but DisabledOn once it is inactive.
    const bool on = fValue != 0 && DisplayKind() != kDisplayButton;
    int32_t state = on ? kLookStateOn : kLookStateNormal;
    if (fPressed)
        state = on ? kLookStatePressedOn : kLookStatePressed;
    if (!fActive)
        state = fValue != 0 && DisplayKind() != kDisplayButton ? kLookStateDisabledOn : kLookStateDisabled;
    VPainter painter(dc, /*prepare=*/true);
    CurrentFormControlLooks().DrawControl(painter, DisplayKind(), fBounds, state, fTitle, false);
}

void AControlView::DrawSelf()
{
    // Drawing goes to the current port, so it is skipped unless that port belongs to the owner's
    // window; otherwise the control would appear in another window.
    if (fControl == nullptr || fOwner == nullptr || TbGetPortWindow(TbGetPort()) != fOwner->Window())
        return;
    TbDrawControl(fControl);
}

void AControlView::MouseDown(Point point, uint16_t modifiers, bool isRelease)
{
    if (isRelease || fOwner == nullptr)
        return;
    // The loop below follows the mouse up to the release by itself, so the owner need not keep
    // sending this view mouse events.
    fOwner->ClearCapture();
    // Stays 0 for a press that hits nothing, and becomes 1 before Hit runs, so a handler reached
    // through Hit can already read it.
    fLastPart = 0;
    if (!fActive || !TbPtInRect(point, fBounds))
        return;
    // The control follows the press: drawn pressed while the mouse is
    // inside it, it is hit only when the button comes up inside.
    bool inside = true;
    // If the button is already up by now, the loop is skipped and the press counts as a click
    // inside.
    if (TbMouseStillDown()) {
        const PortSaver saver(TbGetWindowPort(fOwner->Window()));
        const auto show = [&](bool pressed) {
            fPressed = pressed;
            // Painted at once instead of through Invalidate, so that the pressed look keeps up
            // with the mouse while the loop is running.
            DrawControlNow();
        };
        show(true);
        // Without an input source no release could ever arrive, so the loop ends and the last
        // known position decides.
        while (TbHasInputSource()) {
            TbPumpInput(1);
            Point now{};
            TbGetMouse(&now);
            // The position is checked before the button state, so the place where the button came
            // up decides the hit. A redraw happens only when the mouse crosses the edge.
            if (TbPtInRect(now, fBounds) != inside) {
                inside = !inside;
                show(inside);
            }
            if (!TbMouseStillDown())
                break;
        }
        show(false);
    }
    fLastPart = inside ? 1 : 0;
    if (inside)
        (void)Hit(point, modifiers);   // a hit on nothing does nothing
}

// Reports the click to the owner, with fRefCon as the message code and the current value beside
// it. Subclasses that change their value do so before calling this, so the message carries the new
// value.
bool AControlView::Hit(Point, uint16_t)
{
    if (fOwner != nullptr)
        // A message nobody takes changes nothing.
        (void)fOwner->HandleMessage3(fRefCon, GetValue(), this);
    return true;
}

void AControlView::SetActive(bool flag, bool redraw)
{
    fActive = flag;
    if (redraw)
        Invalidate();
}

void AControlView::SetBounds(const Rect& bounds, bool redraw)
{
    // The control gets the new rectangle before the base call, in case that call draws, and
    // afterwards takes over whatever rectangle the base left in fBounds.
    if (fControl != nullptr)
        fControl->bounds = bounds;
    AView::SetBounds(bounds, redraw);
    if (fControl != nullptr)
        fControl->bounds = fBounds;
}

void AControlView::SetValue(int16_t value)
{
    // std::clamp needs its lower bound first, and the range may be given backwards. With a minimum
    // of 10 and a maximum of 0, a value of 12 becomes 10.
    const int16_t kept = std::clamp(value, std::min(fMinimum, fMaximum), std::max(fMinimum, fMaximum));
    if (kept == fValue)
        return;
    fValue = kept;
    Invalidate();
}

APushButtonView::APushButtonView()
{
    fKindCode = ToolCode("push");
}

uint8_t APushButtonView::DisplayKind() const
{
    return kDisplayButton;
}

ACheckBoxView::ACheckBoxView()
{
    fKindCode = ToolCode("chck");
}

uint8_t ACheckBoxView::DisplayKind() const
{
    return kDisplayCheckBox;
}

bool ACheckBoxView::Hit(Point point, uint16_t modifiers)
{
    // A value other than 1 counts as off and turns to 1. SetValue still clamps the result to the
    // control's range.
    SetValue(fValue == 1 ? 0 : 1);
    return AControlView::Hit(point, modifiers);
}

ARadioButtonView::ARadioButtonView()
{
    fKindCode = ToolCode("rdio");
}

uint8_t ARadioButtonView::DisplayKind() const
{
    return kDisplayRadioButton;
}

bool ARadioButtonView::Hit(Point point, uint16_t modifiers)
{
    // A click on a button that is already on leaves it on, but the owner is told all the same.
    SetValue(1);
    return AControlView::Hit(point, modifiers);
}

// --- AScrollerView ---

AScrollerView::AScrollerView()
{
    fKindCode = ToolCode("vScr");
    fMaximum = 0;
}

bool AScrollerView::InitFromTemplate(const std::string* data, const ItemTemplate* itemTemplate)
{
    fKindCode = Vertical() ? ToolCode("hScr") : ToolCode("vScr");
    fMaximum = 0;
    return AControlView::InitFromTemplate(data, itemTemplate);
}

void AScrollerView::SetRangeAndSize(int16_t minimum, int16_t maximum, int16_t visibleSize)
{
    fVisibleSize = visibleSize;
    SetRange(minimum, maximum);
}

// Changes the range and pulls the value into it without telling the owner view: a value of 50
// becomes 20 when the range shrinks to 0..20. SetValue is not used because it skips the redraw
// when the value stays the same, while the thumb moves with the range too.
void AScrollerView::SetRange(int16_t minimum, int16_t maximum)
{
    fMaximum = maximum;
    fMinimum = minimum;
    fValue = std::clamp(fValue, std::min(fMinimum, fMaximum), std::max(fMinimum, fMaximum));
    Invalidate();
}

// Works out a proposed value and hands it to the owner view, which may change it through the
// pointer or refuse it by returning false. Only an accepted value is stored, so the scroller and
// the content it scrolls stay in step.
void AScrollerView::Scroll(int16_t part, int16_t delta)
{
    if (fOwnerView == nullptr)
        return;
    const int16_t value = fValue;
    int16_t newValue = value;
    int16_t reported = part;
    switch (part) {
    // Jumps to either end are reported as thumb moves, so the owner view needs no cases of its own
    // for them.
    case kScrollToMinimum:
        newValue = fMinimum;
        reported = kScrollThumb;
        break;
    case kScrollToMaximum:
        newValue = fMaximum;
        reported = kScrollThumb;
        break;
    case kScrollUpArrow:
        // At the end of the range an arrow step stops here, and the owner view is not asked at
        // all.
        if (value <= fMinimum)
            return;
        newValue = int16_t(value - 1);
        break;
    case kScrollDownArrow:
        if (value >= fMaximum)
            return;
        newValue = int16_t(value + 1);
        break;
    // The proposal stays at the old value for page steps; how far a page goes is left to the owner
    // view, which can write it through the pointer.
    case kScrollPageUp:
    case kScrollPageDown:
        break;
    case kScrollThumb: {
        // The sum is taken in 32 bits, since 32000 + 2000 would not fit in 16. The lower limit is
        // applied last, so a maximum below the minimum yields the minimum.
        int32_t moved = int32_t(value) + delta;
        moved = std::min<int32_t>(moved, fMaximum);
        moved = std::max<int32_t>(moved, fMinimum);
        newValue = int16_t(moved);
        break;
    }
    default:
        reported = 0;
        break;
    }
    // The owner view may have two scrollers; comparing with its horizontal one tells it which axis
    // has moved.
    const bool horizontal = fOwnerView->HScroller() == this;
    if (fOwnerView->ScrollerChanged(reported, value, &newValue, horizontal))
        SetValue(newValue);
}

// Turns the press into an arrow or page step according to its distance along the longer side. The
// scroller does not track the mouse, so one press gives at most one step.
void AScrollerView::MouseDown(Point point, uint16_t, bool isRelease)
{
    if (isRelease || fOwner == nullptr)
        return;
    fOwner->ClearCapture();
    // Arrows at both ends, the page areas on both sides of the thumb.
    const bool vertical = fBounds.bottom - fBounds.top >= fBounds.right - fBounds.left;
    const int32_t at = vertical ? point.v - fBounds.top : point.h - fBounds.left;
    const int32_t length = vertical ? fBounds.bottom - fBounds.top : fBounds.right - fBounds.left;
    const int32_t track = length - 2 * kScrollerThickness;
    int32_t thumb = kScrollerThickness;
    // Must match the thumb offset in DrawControlNow. For a length of 132, a range of 0..10 and a
    // value of 5, the track is 100 and the thumb starts at 16 + 84 * 5 / 10 = 58. A press at 40
    // then pages up, and one at 80 pages down.
    if (fMaximum > fMinimum && track > kScrollerThickness)
        thumb += (track - kScrollerThickness) * (fValue - fMinimum) / (fMaximum - fMinimum);
    if (at < kScrollerThickness)
        Scroll(kScrollUpArrow, 0);
    else if (at >= length - kScrollerThickness)
        Scroll(kScrollDownArrow, 0);
    else if (at < thumb)
        Scroll(kScrollPageUp, 0);
    else if (at >= thumb + kScrollerThickness)
        Scroll(kScrollPageDown, 0);
}

void AScrollerView::DrawControlNow()
{
    const bool vertical = fBounds.bottom - fBounds.top >= fBounds.right - fBounds.left;
    ToolFillRect(fBounds, 0xE8E8E8);
    ToolFrameRect(fBounds, kToolDarkGrey);
    const int16_t t = kScrollerThickness;
    const Rect first = vertical ? Rect{fBounds.top, fBounds.left, int16_t(fBounds.top + t), fBounds.right}
                                : Rect{fBounds.top, fBounds.left, fBounds.bottom, int16_t(fBounds.left + t)};
    const Rect last = vertical ? Rect{int16_t(fBounds.bottom - t), fBounds.left, fBounds.bottom, fBounds.right}
                               : Rect{fBounds.top, int16_t(fBounds.right - t), fBounds.bottom, fBounds.right};
    for (const Rect& arrow : {first, last}) {
        ToolFillRect(Inset(arrow, 1), kToolBackground);
        ToolFrameRect(arrow, kToolDarkGrey);
    }
    // The arrows' triangles.
    const int32_t ch = (first.left + first.right) / 2;
    const int32_t cv = (first.top + first.bottom) / 2;
    const int32_t lh = (last.left + last.right) / 2;
    const int32_t lv = (last.top + last.bottom) / 2;
    // Four lines that widen by one pixel on each side make a triangle. The first arrow's tip
    // points to the start of the scroller and the last one's to its end.
    for (int32_t i = 0; i < 4; ++i) {
        if (vertical) {
            ToolLine(ch - i, cv - 2 + i, ch + i, cv - 2 + i, kToolBlack);
            ToolLine(lh - i, lv + 1 - i, lh + i, lv + 1 - i, kToolBlack);
        } else {
            ToolLine(ch - 2 + i, cv - i, ch - 2 + i, cv + i, kToolBlack);
            ToolLine(lh + 1 - i, lv - i, lh + 1 - i, lv + i, kToolBlack);
        }
    }
    // An empty range has no thumb, and leaving here also keeps the division below from dividing by
    // zero. An inactive scroller shows just its frame and arrows.
    if (fMaximum <= fMinimum || !fActive)
        return;
    const int32_t length = vertical ? fBounds.bottom - fBounds.top : fBounds.right - fBounds.left;
    const int32_t track = length - 2 * t;
    if (track <= t)
        return;
    // At the maximum the offset equals the track length. With a length of 132 it is 100, so the
    // thumb ends at 116, right against the last arrow box.
    const int32_t offset = t + (track - t) * (fValue - fMinimum) / (fMaximum - fMinimum);
    const Rect thumb = vertical
        ? Rect{int16_t(fBounds.top + offset), fBounds.left, int16_t(fBounds.top + offset + t), fBounds.right}
        : Rect{fBounds.top, int16_t(fBounds.left + offset), fBounds.bottom, int16_t(fBounds.left + offset + t)};
    ToolFillRect(Inset(thumb, 1), kToolBackground);
    ToolFrameRect(thumb, kToolDarkGrey);
}

// --- AStaticTextView ---

AStaticTextView::AStaticTextView() : fForeground(kToolBlack), fBackground(kToolBackground)
{
    fKindCode = ToolCode("sTxt");
}

bool AStaticTextView::InitFromTemplate(const std::string* data, const ItemTemplate*)
{
    fText = data != nullptr ? data->substr(0, 255) : std::string();
    // Set even when the text is empty, so the view paints its background from now on; before that,
    // DrawSelf leaves the area untouched.
    fHasText = true;
    Fit();
    return true;
}

void AStaticTextView::SetText(const std::string& text)
{
    // Fit changes the bounds, so the old area is invalidated before it and the new area after it.
    // Without the first call, a shorter text would leave the end of the longer one on screen.
    Invalidate();
    fText = text.substr(0, 255);
    fHasText = true;
    Fit();
    Invalidate();
}

// Keeps the top left corner and sizes the view to one line of its text, replacing the width and
// height it had. With ascent 12, descent 3 and a text 40 wide, a view at top 10, left 20 gets
// bottom 25 and right 65.
void AStaticTextView::Fit()
{
    const ToolFontMetrics metrics = ToolMeasureFont(fFont, fSize, fStyle);
    fBounds.bottom = int16_t(fBounds.top + metrics.ascent + metrics.descent);
    fBounds.right = int16_t(fBounds.left + ToolTextWidth(fText, fFont, fSize, fStyle) + 5);
}

void AStaticTextView::SetColors(NativeColor foreground, NativeColor background)
{
    fForeground = foreground;
    fBackground = background;
    Invalidate();
}

void AStaticTextView::DrawSelf()
{
    if (!fHasText)
        return;
    ToolFillRect(fBounds, fBackground);
    ToolDrawWrappedText(fBounds, fText, fFont, fSize, fStyle, fJustification, fForeground);
}

// --- ATextEditView ---

ATextEditView::ATextEditView()
{
    fKindCode = ToolCode("Edit");
    fFocusable = true;
    fFrameKind = 6;
}

ATextEditView::~ATextEditView() = default;

bool ATextEditView::InitFromTemplate(const std::string*, const ItemTemplate* itemTemplate)
{
    fStyle = 0;
    const ToolFontMetrics metrics = ToolMeasureFont(fFont, fSize, fStyle);
    // At least 1, because the height is divided by it below.
    const int32_t lineHeight = std::max<int32_t>(1, metrics.ascent + metrics.descent + metrics.leading);
    const int32_t height = fBounds.bottom - fBounds.top;
    // Trims the view to whole lines so that no cut-off line shows at the bottom: a height of 100
    // with 15-pixel lines becomes 90.
    fBounds.bottom = int16_t(fBounds.bottom - height % lineHeight);
    fRecord = TbTextEditNew(fBounds, fBounds, 0, this);
    if (fRecord == nullptr)
        return false;
    // The font fields and line height must be in the record before TbTextEditCalText, which works
    // out the line breaks from them.
    fRecord->txFont = fFont;
    fRecord->txFace = fStyle;
    fRecord->txSize = fSize;
    fRecord->just = fJustification;
    fRecord->lineHeight = int16_t(lineHeight);
    fRecord->fontAscent = int16_t(metrics.ascent);
    TbTextEditCalText(fRecord.get());
    // The field starts without a caret; a click, a focus change or SetEditActive activates it
    // later.
    TbTextEditDeactivate(fRecord.get());
    if (itemTemplate != nullptr) {
        fEditValue = itemTemplate->editValue;
        fEditValue2 = itemTemplate->editValue2;
        fEditValue3 = itemTemplate->editValue3;
    }
    return true;
}

std::string ATextEditView::Text() const
{
    return fRecord != nullptr ? ToolTextEditText(*fRecord) : std::string();
}

void ATextEditView::DrawSelf()
{
    if (fRecord == nullptr)
        return;
    ToolFillRect(fBounds, kToolWhite);
    ToolDrawTextEdit(*fRecord);
}

void ATextEditView::MouseDown(Point point, uint16_t modifiers, bool isRelease)
{
    if (isRelease || fOwner == nullptr || fRecord == nullptr)
        return;
    fOwner->SetCaptureFlag(true);
    fOwner->SetEditFocus(this);
    // Done here explicitly, because FocusChanged activates the record only when fEditActive is
    // set. With Shift held, the click extends the selection instead of starting a new one.
    TbTextEditActivate(fRecord.get());
    TbTextEditClick(point, (modifiers & kTbShiftKeyModifier) != 0, fRecord.get());
    Invalidate();
}

// Returns false for characters it leaves to others and true for those it has used up, including an
// arrow key that only beeps at the end of the text.
bool ATextEditView::KeyDown(uint8_t character, uint16_t)
{
    if (fRecord == nullptr)
        return false;
    TbTextEditRecord* te = fRecord.get();
    const int32_t start = te->selStart;
    const int32_t end = te->selEnd;
    switch (character) {
    // Tab (9), Return (13) and Escape (27) are among the keys that never reach the text, so the
    // caller can use them for the dialog.
    case 3:
    case 9:
    case 13:
    case 27:
        return false;
    case 28:
        if (start == end && start == 0) {
            TbSysBeep(1);
            return true;
        }
        // A selection collapses to its start, and a bare caret moves one character back: 4..9
        // becomes 4, and a caret at 4 goes to 3. The check above keeps the caret from going below
        // 0.
        TbTextEditSetSelect(start == end ? start - 1 : start, start == end ? start - 1 : start, te);
        break;
    case 29:
        if (start == end && end >= te->teLength) {
            TbSysBeep(1);
            return true;
        }
        // The mirror image of the step back: a selection collapses to its end, and a bare caret
        // moves one character forward, up to the text length.
        TbTextEditSetSelect(start == end ? end + 1 : end, start == end ? end + 1 : end, te);
        break;
    case 30:
        TbTextEditSetSelect(0, 0, te);
        break;
    case 31:
        TbTextEditSetSelect(te->teLength, te->teLength, te);
        break;
    default:
        TbTextEditKey(character, te);
        break;
    }
    Invalidate();
    return true;
}

void ATextEditView::AdjustCursor(Point, uint16_t)
{
    Handle cursor = TbGetCursor(kTbIBeamCursor);
    if (cursor != nullptr)
        TbSetCursor(cursor);
    else
        TbSetArrowCursor();
}

bool ATextEditView::Idle()
{
    // The caret blinks while the record's selection is shown.
    if (fRecord != nullptr && fEditActive) {
        const bool shown = fRecord->caretShown;
        TbTextEditIdle(fRecord.get());
        // The idle call runs far more often than the caret blinks, so the view is redrawn only
        // when the caret has really changed.
        if (fRecord->caretShown != shown)
            Invalidate();
    }
    return true;
}

bool ATextEditView::HitTest(Point point)
{
    return fActive && fEnabled && fFocusable && TbPtInRect(point, fBounds);
}

bool ATextEditView::Cut()
{
    // The text is deleted only after the copy has succeeded, so a clipboard failure loses nothing.
    // With an empty selection both calls succeed and change nothing.
    return Copy() && Clear();
}

bool ATextEditView::Copy()
{
    if (fRecord == nullptr)
        return false;
    const std::string text = ToolTextEditText(*fRecord);
    // The selection is clamped to the text that was actually fetched, with the end never before
    // the start, so the copy below stays inside the string.
    const int32_t start = std::clamp<int32_t>(fRecord->selStart, 0, int32_t(text.size()));
    const int32_t end = std::clamp<int32_t>(fRecord->selEnd, start, int32_t(text.size()));
    // An empty selection counts as success and leaves the clipboard as it was; emptying it first
    // would throw away its content for nothing.
    if (end == start)
        return true;
    if (TbZeroScrap() != kTbNoErr)
        return false;
    return TbPutScrap(end - start, kScrapTextType, text.data() + start) == kTbNoErr;
}

bool ATextEditView::Paste()
{
    if (fRecord == nullptr)
        return false;
    Handle scrap = TbNewHandle(0);
    if (scrap == nullptr)
        return false;
    const int32_t size = TbGetScrap(scrap, kScrapTextType);
    bool pasted = false;
    // The result is a byte count, or zero or negative when there is no text to paste. In those
    // cases the field keeps its text and the method returns false.
    if (size > 0) {
        // The inner block releases the lock before the handle is disposed of.
        HandleLockGuard lock(scrap);
        pasted = TbTextEditInsert(*scrap, size, fRecord.get()) == kTbNoErr;
    }
    TbDisposeHandle(scrap);
    Invalidate();
    return pasted;
}

bool ATextEditView::Clear()
{
    if (fRecord == nullptr)
        return false;
    // Character 8 is Backspace, which removes the selection. With a bare caret it would delete the
    // character before it, hence the test.
    if (fRecord->selEnd > fRecord->selStart)
        TbTextEditKey(8, fRecord.get());
    Invalidate();
    return true;
}

bool ATextEditView::SelectAll()
{
    if (fRecord == nullptr)
        return false;
    TbTextEditSetSelect(0, 32000, fRecord.get());
    Invalidate();
    return true;
}

bool ATextEditView::HandleMessage3(int32_t code, int32_t, VMsgHandler*)
{
    switch (code) {
    case kViewCommandCut:
        return Cut();
    case kViewCommandCopy:
        return Copy();
    case kViewCommandPaste:
        return Paste();
    case kViewCommandClear:
        return Clear();
    case kViewCommandSelectAll:
        return SelectAll();
    default:
        return false;
    }
}

void ATextEditView::SetActive(bool flag, bool redraw)
{
    // An active field that has the focus passes it on before it is switched off, so that typing
    // does not go on into a disabled field.
    if (!flag && fActive && fOwner != nullptr && fOwner->GetFocusedView() == this)
        (void)fOwner->FocusNext();   // a view that refuses the focus leaves it where it is
    AView::SetActive(flag, redraw);
}

void ATextEditView::SetBounds(const Rect& bounds, bool redraw)
{
    AView::SetBounds(bounds, redraw);
    if (fRecord != nullptr) {
        fRecord->destRect = fBounds;
        fRecord->viewRect = fBounds;
    }
}

void ATextEditView::SetText(const std::string& text)
{
    if (fRecord == nullptr)
        return;
    // Text past the record limit is dropped.
    (void)TbTextEditSetText(text.data(), int32_t(text.size()), fRecord.get());
    Invalidate();
}

void ATextEditView::FocusChanged(bool flag)
{
    if (fRecord == nullptr || !fEditActive)
        return;
    if (flag)
        TbTextEditActivate(fRecord.get());
    else
        TbTextEditDeactivate(fRecord.get());
}

// Switching editing on also selects the whole text, so that the first key typed replaces it. The
// flag is stored even without a record.
void ATextEditView::SetEditActive(bool flag)
{
    fEditActive = flag;
    if (fRecord == nullptr)
        return;
    if (flag) {
        TbTextEditActivate(fRecord.get());
        TbTextEditSetSelect(0, 32000, fRecord.get());
    } else {
        TbTextEditDeactivate(fRecord.get());
    }
    Invalidate();
}

uint32_t ATextEditView::DropTypeAt(Point, AView*, Rect*, ADropDataHandler*)
{
    return kTextType;
}

int32_t ATextEditView::AcceptDrop(AView*, Point, const char* data, int32_t length, uint32_t type)
{
    // The drop point is not used: the text goes in at the record's own selection. Other types and
    // empty drops are ignored.
    if (type == kTextType && length > 0 && data != nullptr && fRecord != nullptr) {
        (void)TbTextEditInsert(data, length, fRecord.get());   // text past the record limit is dropped, as typing would
        Invalidate();
    }
    return 0;
}

// --- pictures, icons and shapes ---

APictureView::APictureView()
{
    fKindCode = ToolCode("PICT");
}

void APictureView::SetResourceID(int16_t id)
{
    fResourceId = id;
    Invalidate();
}

void APictureView::DrawSelf()
{
    ToolFillRect(fBounds, kToolLightGrey);
}

AIconView::AIconView()
{
    fKindCode = ToolCode("ICON");
}

void AIconView::DrawSelf()
{
    ToolFillRect(fBounds, kToolLightGrey);
    (void)DrawToolIcon(fResourceId, fBounds);   // an icon the program lacks draws nothing
}

ALineView::ALineView()
{
    fKindCode = ToolCode("Line");
}

// A dark line with a white one beside it looks engraved. The longer side sets the direction, and a
// square view gets the vertical form.
void ALineView::DrawSelf()
{
    const Rect& b = fBounds;
    if (b.right - b.left > b.bottom - b.top) {
        ToolLine(b.left, b.top, b.right, b.top, kToolDarkGrey);
        ToolLine(b.left, b.top + 1, b.right, b.top + 1, kToolWhite);
    } else {
        ToolLine(b.left, b.top, b.left, b.bottom, kToolDarkGrey);
        ToolLine(b.left + 1, b.top, b.left + 1, b.bottom, kToolWhite);
    }
}

AFrameView::AFrameView()
{
    fKindCode = ToolCode("Rect");
}

// White lines, offset by one pixel from the dark frame drawn last, give the frame an etched look.
void AFrameView::DrawSelf()
{
    const Rect& b = fBounds;
    ToolLine(b.left + 1, b.bottom - 2, b.left + 1, b.top + 1, kToolWhite);
    ToolLine(b.left + 1, b.top + 1, b.right - 2, b.top + 1, kToolWhite);
    ToolLine(b.left, b.bottom - 1, b.right, b.bottom - 1, kToolWhite);
    ToolLine(b.right, b.bottom - 1, b.right, b.top - 1, kToolWhite);
    ToolFrameRect(Rect{b.top, b.left, int16_t(b.bottom - 1), int16_t(b.right - 1)}, kToolDarkGrey);
}

ARectView::ARectView()
{
    fKindCode = ToolCode("eRec");
}

void ARectView::DrawSelf()
{
    ToolFillRect(Inset(fBounds, 1), kToolBackground);
    // The look's separator along the bottom row; a plain dark line without
    // a look.
    const auto row = int16_t(fBounds.bottom - 1);
    bool drawn = false;
    if (NativeDCRef dc = CurrentToolDC()) {
        VPainter painter(dc, /*prepare=*/true);
        drawn = DrawLookSeparator(painter, Rect{row, fBounds.left, row, fBounds.right});
    }
    if (!drawn)
        ToolLine(fBounds.left, row, fBounds.right - 1, row, kToolDarkGrey);
}

APopUpMenuView::APopUpMenuView()
{
    fKindCode = ToolCode("PopM");
}

AUserItemView::AUserItemView()
{
    fKindCode = ToolCode("uItm");
    fFocusable = true;
}

AListView::AListView()
{
    fKindCode = ToolCode("List");
    fFocusable = true;
    fFrameKind = 6;
}

// --- ATreeListView ---

ATreeListView::ATreeListView(TreeCallback callback, int32_t treeKind, uint32_t treeStyle, bool hasHeader)
    : fCallback(callback), fTreeKind(treeKind), fTreeStyle(treeStyle), fHasHeader(hasHeader)
{
    fKindCode = ToolCode("LsTV");
    fTracksMouse = true;
}

ATreeListView::~ATreeListView() = default;

// The part below the header, with one more pixel left between them: a view at top 10 with a header
// 20 high has its list start at 31. Without a header it is the whole view.
Rect ATreeListView::ListRect() const
{
    Rect r = fBounds;
    if (fHasHeader)
        r.top = int16_t(r.top + fHeaderHeight + 1);
    return r;
}

bool ATreeListView::InitFromTemplate(const std::string*, const ItemTemplate*)
{
    const ToolFontMetrics metrics = ToolMeasureFont(fFont, fSize, fStyle);
    // Must be set before the tree is created, because ListRect uses it to place the tree.
    fHeaderHeight = int16_t(metrics.ascent + metrics.descent + metrics.leading + 4);
    if (fOwner == nullptr || fOwner->Window() == nullptr)
        return false;
    // The tree lies 2 pixels inside the list's rectangle, within the edit
    // frame drawn around it.
    fTree = NewTreeViewOfKind(fTreeKind, fTreeStyle, reinterpret_cast<intptr_t>(this), fCallback,
        Inset(ListRect(), 2), fOwner->Window());
    return fTree != nullptr;
}

void ATreeListView::SetBounds(const Rect& bounds, bool redraw)
{
    // The base call comes first, since ListRect works from the updated fBounds.
    AView::SetBounds(bounds, redraw);
    if (fTree != nullptr)
        fTree->SetBounds(Inset(ListRect(), 2));
}

void ATreeListView::SetListFont(int16_t size, uint8_t style)
{
    if (size <= 0)
        return;
    fSize = size;
    fStyle = style;
    if (fTree != nullptr)
        fTree->SetFont(size, style);
    Invalidate();
}

// Gives two empty titles, so a header drawn with them is a plain band. Both pointers must be
// valid.
void ATreeListView::GetColumnTitles(std::string* first, std::string* second) const
{
    first->clear();
    second->clear();
}

// Shortens a title until it fits the width together with the dots. When not even one character
// fits beside them, the result is empty, not dots alone.
std::string ATreeListView::HeaderTitle(const std::string& title, int32_t width) const
{
    std::string shown = title.substr(0, 63);
    if (ToolTextWidth(shown, fFont, fSize, fStyle) <= width)
        return shown;
    static const std::string kEllipsis = "...";
    while (!shown.empty() && ToolTextWidth(shown + kEllipsis, fFont, fSize, fStyle) > width)
        shown.pop_back();
    return shown.empty() ? std::string() : shown + kEllipsis;
}

void ATreeListView::DrawContent()
{
    // The base method works from fBounds, so the list's rectangle takes its place for the length
    // of the call. It must be put back, because the header and the layout rely on the full bounds.
    const Rect saved = fBounds;
    fBounds = ListRect();
    AView::DrawContent();
    fBounds = saved;
}

void ATreeListView::DrawSelf()
{
    if (fHasHeader) {
        const Rect header{fBounds.top, fBounds.left, int16_t(fBounds.top + fHeaderHeight), fBounds.right};
        ToolFillRect(header, kToolBackground);
        std::string first;
        std::string second;
        GetColumnTitles(&first, &second);
        const ToolFontMetrics metrics = ToolMeasureFont(fFont, fSize, fStyle);
        // The clip keeps the title inside the header band. It has to be lifted again before the
        // tree draws, as the tree lies wholly below that band.
        ToolClipTo(header);
        // The tree has one column: the second title has no column to show in.
        ToolDrawTextAt(header.left + 4, header.bottom - metrics.descent - 2,
            HeaderTitle(first, header.right - header.left - 4), fFont, fSize, fStyle, kToolBlack);
        ToolClipNone();
    }
    if (fTree != nullptr) {
        ToolClipNone();
        fTree->Draw();
    }
}

void ATreeListView::MouseDown(Point point, uint16_t modifiers, bool isRelease)
{
    if (isRelease || fTree == nullptr)
        return;
    // A Control-click goes to ContextClick before the tree sees it, so it neither selects through
    // Click nor starts a drag. It is also tested before the list area, so it works on the header
    // too.
    if ((modifiers & kTbControlKeyModifier) != 0) {
        ContextClick(point);
        return;
    }
    if (!TbPtInRect(point, ListRect()))
        return;
    bool dragStarted = false;
    // Click returns true for a double click and reports the beginning of a drag through the flag.
    // The double click wins, and a drag also needs fDragEnabled and an event handler.
    if (fTree->Click(point, modifiers, TbTickCount(), &dragStarted))
        (void)DoubleClick(point, modifiers);   // a view that does not take it does nothing
    else if (dragStarted && fDragEnabled && fOwner != nullptr && fOwner->EventHandler() != nullptr)
        fOwner->EventHandler()->BeginDrag(point, this);
    if (fOwner != nullptr)
        TbWindowDrawn(fOwner->Window());
}

// Sends the owner the selected item with message code 2. It returns true even when nothing is
// selected and no message goes out.
bool ATreeListView::DoubleClick(Point, uint16_t)
{
    const int32_t item = GetSelectedItem();
    if (item != kNoTreeItem && fOwner != nullptr)
        // A message nobody takes changes nothing.
        (void)fOwner->Forward(this, 2, item, fTree.get());
    return true;
}

int32_t ATreeListView::GetSelectedItem() const
{
    // Starting the search from no item yields the first selected one. Without a tree the answer is
    // kNoTreeItem, which callers must check for.
    return fTree != nullptr ? fTree->GetNextItem(kNoTreeItem, TreeRelation::kNextSelected) : kNoTreeItem;
}

bool ATreeListView::HandleMessage3(int32_t code, int32_t, VMsgHandler*)
{
    if (fTree == nullptr)
        return false;
    // The tree's own command numbers are 0 cut, 1 copy, 2 paste, 3 clear and 4 select all, so
    // Clear and Select All must not be swapped here.
    switch (code) {
    case kViewCommandCut:
        return fTree->EditCommand(0);
    case kViewCommandCopy:
        return fTree->EditCommand(1);
    case kViewCommandPaste:
        return fTree->EditCommand(2);
    case kViewCommandSelectAll:
        return fTree->EditCommand(4);
    case kViewCommandClear:
        return fTree->EditCommand(3);
    default:
        return false;
    }
}

bool ATreeListView::KeyDown(uint8_t character, uint16_t modifiers)
{
    if (fTree == nullptr)
        return false;
    const bool taken = fTree->KeyDown(character, modifiers, TbTickCount());
    if (taken && fOwner != nullptr)
        TbWindowDrawn(fOwner->Window());
    return taken;
}

void ATreeListView::MouseWheel(int32_t delta, uint16_t modifiers)
{
    if (fTree != nullptr)
        fTree->MouseWheel(delta, modifiers);
}

void ATreeListView::AdjustCursor(Point point, uint16_t modifiers)
{
    // The tree is asked first, and the view's usual cursor is set only when the tree does not
    // choose one.
    if (fTree == nullptr || !fTree->AdjustCursor(point))
        AView::AdjustCursor(point, modifiers);
}

bool ATreeListView::Idle()
{
    if (fTree == nullptr)
        return false;
    if (fRefreshPending) {
        // Cleared before drawing, so that a refresh asked for during the draw is kept for the next
        // idle call.
        fRefreshPending = false;
        fTree->Draw();
    }
    fTree->Idle();
    return true;
}

void ATreeListView::WindowActivated(bool flag)
{
    // The tree has the focus only while its window is active and this view is the focused one, so
    // activating the window does not take the focus from another view.
    if (fTree != nullptr)
        fTree->SetFocus(flag && fOwner != nullptr && fOwner->GetFocusedView() == this);
}

void ATreeListView::FocusChanged(bool flag)
{
    if (fTree != nullptr)
        fTree->SetFocus(flag);
}

bool ATreeListView::CanPaint()
{
    return fBounds.bottom - fBounds.top >= 20 && fBounds.right - fBounds.left >= 20;
}

void ATreeListView::StartDrag(Point, ADropDataHandler* handler)
{
    if (handler != nullptr) {
        handler->AddType(kTextType);
        handler->outline = fBounds;
    }
}

// Returns the selected item in a newly allocated block that passes to the caller. On failure the
// pointer stays null and the length 0, so there is nothing to dispose of.
bool ATreeListView::GetDragData(uint32_t type, char** data, int32_t* length)
{
    *data = nullptr;
    *length = 0;
    const int32_t item = GetSelectedItem();
    if ((type != kTextType && type != kFieldItemType) || item == kNoTreeItem || fTree == nullptr)
        return false;
    if (type == kFieldItemType) {
        // The selected item's data in a 4-byte block; the length stays 0.
        TreeItemInfo info;
        if (!fTree->GetItem(item, &info))
            return false;
        Ptr block = TbNewPtr(4);
        if (block == nullptr)
            return false;
        std::memcpy(block, &info.data, 4);
        *data = block;
        return true;
    }
    char text[80] = {};
    TreeItemInfo info;
    // The tree writes into this local buffer; textLength gives its size going in and is read as
    // the text's length coming back.
    info.text = text;
    info.textLength = sizeof text;
    if (!fTree->GetItem(item, &info))
        return false;
    // Keeps the reported length within the 80-byte buffer, whatever the tree has returned.
    const int32_t n = std::clamp<int32_t>(info.textLength, 0, 80);
    // The block is always 80 bytes, and only the length tells how much of it is text: an item
    // named "Name" gives a length of 4. The buffer started out zeroed, so no stray stack bytes are
    // copied along.
    Ptr block = TbNewPtr(80);
    if (block == nullptr)
        return false;
    std::memcpy(block, text, 80);
    *data = block;
    *length = n;
    return true;
}

void ATreeListView::SaveState(VStreamVIT& stream) const
{
    const int32_t width = fBounds.right - fBounds.left;
    const int32_t column = fTree != nullptr ? fTree->Bounds().left : fBounds.left;
    // Stores the tree's left edge as a whole percentage of the view's width: a tree 2 pixels in
    // from the edge of a view 200 wide gives 1. A view without width stores 0 instead of dividing
    // by zero.
    const int32_t percent = width > 0 ? (column - fBounds.left) * 100 / width : 0;
    (void)stream.PutWord(int16_t(percent));   // a stream error stays with the stream, checked when it closes
}

void ATreeListView::LoadState(VStreamVIT& stream)
{
    // The word written by SaveState is read and dropped. It must still be read, or whatever
    // follows in the stream would be read two bytes too early.
    int16_t ignored = 0;
    (void)stream.GetWord(&ignored);   // a stream error stays with the stream, checked when it closes
}

// --- ASliderView ---

ASliderView::ASliderView()
{
    fKindCode = ToolCode("eSEP");
    fTracksMouse = true;
}

// Keeps the longer side and makes the shorter one 5 pixels, measured from the top left corner. A
// square counts as vertical.
Rect ASliderView::Thick(const Rect& bounds) const
{
    Rect r = bounds;
    if (r.right - r.left > r.bottom - r.top)
        r.bottom = int16_t(r.top + 5);
    else
        r.right = int16_t(r.left + 5);
    return r;
}

bool ASliderView::InitFromTemplate(const std::string*, const ItemTemplate*)
{
    // The direction is taken from the rectangle as given, before Thick changes it. One 4 wide and
    // 3 high is horizontal, but once thickened to 5 high it would read as vertical.
    fHorizontal = fBounds.right - fBounds.left > fBounds.bottom - fBounds.top;
    fBounds = Thick(fBounds);
    if (fOwner != nullptr)
        fLimits = fOwner->PortRect();
    return true;
}

void ASliderView::SetBounds(const Rect& bounds, bool redraw)
{
    fHorizontal = bounds.right - bounds.left > bounds.bottom - bounds.top;
    AView::SetBounds(Thick(bounds), redraw);
}

void ASliderView::AdjustCursor(Point, uint16_t)
{
    Handle cursor = TbGetCursor(fHorizontal ? 352 : 500);
    if (cursor != nullptr)
        TbSetCursor(cursor);
    else
        TbSetArrowCursor();
}

void ASliderView::DrawSelf()
{
    ToolFillRect(fBounds, kToolBackground);
    if (fHorizontal)
        ToolLine(fBounds.left, fBounds.top, fBounds.right - 1, fBounds.top, kToolWhite);
    else
        ToolLine(fBounds.left, fBounds.top, fBounds.left, fBounds.bottom - 1, kToolWhite);
}

// Gives the slider's rectangle for a mouse position without moving anything. It measures from
// fStart and fBounds, which both stay put during a drag, so rounding or clamping never adds up
// from one call to the next.
Rect ASliderView::Moved(Point point) const
{
    Rect r = fBounds;
    if (fHorizontal) {
        int32_t dv = point.v - fStart.v;
        // Keeps the slider within the limits. With limits 0..300, a top of 100 and a drag of 298
        // down, the move is clamped to 190, so the slider ends at 290..295.
        dv = std::clamp<int32_t>(dv, fLimits.top + 5 - fBounds.top, fLimits.bottom - 10 - fBounds.top);
        r.top = int16_t(r.top + dv);
        r.bottom = int16_t(r.bottom + dv);
    } else {
        int32_t dh = point.h - fStart.h;
        dh = std::clamp<int32_t>(dh, fLimits.left + 5 - fBounds.left, fLimits.right - 10 - fBounds.left);
        r.left = int16_t(r.left + dh);
        r.right = int16_t(r.right + dh);
    }
    return r;
}

// Takes both ends of a drag: the press notes the starting point and asks for capture, and the
// release moves the slider. A release without a press before it is ignored.
void ASliderView::MouseDown(Point point, uint16_t, bool isRelease)
{
    if (fOwner == nullptr)
        return;
    if (!isRelease) {
        fOwner->SetCaptureFlag(true);
        fDragging = true;
        fStart = point;
        fShown = fBounds;
        return;
    }
    if (!fDragging)
        return;
    fDragging = false;
    const Rect moved = Moved(point);
    // No redraw here, because the layout that follows moves the other views too and DrawAll then
    // paints once. The new bounds must be set before Layout so that it works with the slider's new
    // place.
    SetBounds(moved, false);
    fOwner->Layout();
    fOwner->DrawAll();
}

void ASliderView::MouseStillDown(Point point)
{
    if (!fDragging || fOwner == nullptr)
        return;
    const Rect moved = Moved(point);
    if (moved.top == fShown.top && moved.left == fShown.left)
        return;
    fShown = moved;
}

// --- APixButtonView ---

APixButtonView::APixButtonView()
{
    fKindCode = ToolCode("Pixb");
    fTracksMouse = true;
}

// The height is always that of the icon. A button without a title is square, while one with a
// title keeps its given width for the text.
Rect APixButtonView::Sized(const Rect& bounds) const
{
    Rect r = bounds;
    r.bottom = int16_t(r.top + kPixIconSize);
    if (fTitle.empty())
        r.right = int16_t(r.left + kPixIconSize);
    return r;
}

bool APixButtonView::InitFromTemplate(const std::string* data, const ItemTemplate*)
{
    // Sized checks whether there is a title, so the title must be set before the bounds are worked
    // out.
    fTitle = data != nullptr ? data->substr(0, 255) : std::string();
    fBounds = Sized(fBounds);
    return true;
}

void APixButtonView::SetBounds(const Rect& bounds, bool redraw)
{
    AView::SetBounds(Sized(bounds), redraw);
}

void APixButtonView::DrawNormal()
{
    const Rect& b = fBounds;
    DrawButtonFace(b, /*pressed=*/false);
    // The icon area is always a 22-pixel square at the left. Inset by 3 it leaves 16 x 16, to
    // which DrawToolIcon scales the image.
    const Rect iconArea{b.top, b.left, int16_t(b.top + kPixIconSize), int16_t(b.left + kPixIconSize)};
    (void)DrawToolIcon(fIconId, Inset(iconArea, 3));   // an icon the program lacks draws nothing
}

void APixButtonView::DrawPressed()
{
    const Rect& b = fBounds;
    DrawButtonFace(b, /*pressed=*/true);
    const Rect iconArea{b.top, b.left, int16_t(b.top + kPixIconSize), int16_t(b.left + kPixIconSize)};
    Rect icon = Inset(iconArea, 3);
    // Shifting the icon one pixel down and right makes it appear to move with the pressed face.
    icon = Rect{int16_t(icon.top + 1), int16_t(icon.left + 1), int16_t(icon.bottom + 1), int16_t(icon.right + 1)};
    (void)DrawToolIcon(fIconId, icon);   // an icon the program lacks draws nothing
}

void APixButtonView::DrawSelf()
{
    if (!fTitle.empty())
        ToolFillRect(fBounds, kToolBackground);
    // The order matters: an inactive button looks disabled even when it is on, and a titled button
    // that is on looks pressed whether or not the mouse is down.
    if (!fActive)
        DrawDisabled();
    else if (!fTitle.empty() && fToggled)
        DrawPressed();
    else if (fPressedInside == 2 || fPressedInside == 1)
        DrawPressed();
    else
        DrawNormal();
    if (!fTitle.empty()) {
        const ToolFontMetrics metrics = ToolMeasureFont(ToolDefaultFont(), ToolDefaultSize(), 0);
        const int32_t line = metrics.ascent + metrics.descent + metrics.leading;
        // Centres one line of text in the height: a line of 16 in the 22-pixel button starts 3
        // pixels below the top. The text begins 27 pixels from the left, past the icon.
        const int32_t top = fBounds.top + (fBounds.bottom - fBounds.top - line) / 2;
        const Rect text{int16_t(top), int16_t(fBounds.left + kPixIconSize + 5), int16_t(top + line), fBounds.right};
        ToolDrawWrappedText(text, fTitle, ToolDefaultFont(), ToolDefaultSize(), 0, 0, kToolBlack);
    }
}

void APixButtonView::MouseDown(Point point, uint16_t modifiers, bool isRelease)
{
    if (fOwner == nullptr)
        return;
    if (!isRelease) {
        // The value 2 marks a fresh press, before tracking has reported a position. MouseStillDown
        // then turns it into 1 inside the button or 0 outside.
        fPressedInside = 2;
        fOwner->SetCaptureFlag(true);
        Invalidate();
        return;
    }
    // A click counts only if the last tracked state was inside and the release is inside too. Hit
    // runs before the state is cleared and the capture given up.
    if (fPressedInside != 0 && TbPtInRect(point, fBounds))
        (void)Hit(point, modifiers);   // a hit on nothing does nothing
    fPressedInside = 0;
    Invalidate();
    fOwner->SetCaptureFlag(false);
    fOwner->ClearCapture();
}

void APixButtonView::MouseStillDown(Point point)
{
    const int16_t inside = TbPtInRect(point, fBounds) ? 1 : 0;
    // Redraws only on a change, and not for a titled button that is on, since that one looks
    // pressed wherever the mouse is.
    if (inside != fPressedInside && (fTitle.empty() || !fToggled))
        Invalidate();
    fPressedInside = inside;
}

bool APixButtonView::Hit(Point, uint16_t)
{
    // The state flips before the owner is told, so the message carries the new value. Without a
    // title the flag flips as well, but GetValue does not show it.
    fToggled = !fToggled;
    if (fOwner != nullptr)
        // A message nobody takes changes nothing.
        (void)fOwner->HandleMessage3(fRefCon, GetValue(), this);
    return true;
}

// Does what a click does without tracking the mouse, so it has to ask for the redraw itself.
void APixButtonView::Press(Point point, uint16_t modifiers)
{
    (void)Hit(point, modifiers);   // a hit on nothing does nothing
    Invalidate();
}

int16_t APixButtonView::GetValue() const
{
    // A button without a title has no on or off state to report, and -1 tells its messages apart
    // from the 0 and 1 of a titled one.
    return fTitle.empty() ? int16_t(-1) : int16_t(fToggled ? 1 : 0);
}

void APixButtonView::SetValue(int16_t value)
{
    // A button without a title ignores the value, in keeping with the -1 it reports. For a titled
    // one, a value other than 0 means on.
    if (!fTitle.empty())
        fToggled = value != 0;
}

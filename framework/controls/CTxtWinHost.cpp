// The edit control's host: its style, flags, options, limits, geometry and
// the notices it passes up.
#include "framework/controls/CTxtWinHost.h"

#include "platform/native/NativeMessage.h"

#include <algorithm>

namespace {

// The style bits an options word replaces.
constexpr uint32_t kKeptByOptions = 0xFEFF663F;

// Multiplies in 64 bits before dividing, and adds half the divisor away from zero so that negative
// values round like positive ones. One pixel at 96 per inch gives (2540 + 48) / 96 = 26, and -1
// gives -26. A zero denominator yields 0.
int32_t MulDivRounded(int64_t value, int64_t numerator, int64_t denominator)
{
    if (denominator == 0)
        return 0;
    const int64_t product = value * numerator;
    const int64_t half = denominator / 2;
    return int32_t(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

} // namespace

int32_t PixelsToHimetric(int32_t pixels, int32_t pixelsPerInch)
{
    return MulDivRounded(pixels, 2540, pixelsPerInch);
}

int32_t HimetricToPixels(int32_t himetric, int32_t pixelsPerInch)
{
    return MulDivRounded(himetric, pixelsPerInch, 2540);
}

// Negative sizes count as 0, both for the client rectangle in pixels and for the extent, which is
// kept in himetric units.
CTxtWinHost::CTxtWinHost(void* window, uint32_t style, uint32_t extendedStyle, int32_t width, int32_t height,
    NotifyCallback notify)
    : fWindow(window)
    , fNotify(notify)
    , fStyle(style)
    , fExtendedStyle(extendedStyle)
    , fClientRight(std::max(0, width))
    , fClientBottom(std::max(0, height))
    , fExtentWidth(PixelsToHimetric(std::max(0, width), kEditHostPixelsPerInch))
    , fExtentHeight(PixelsToHimetric(std::max(0, height), kEditHostPixelsPerInch))
{
    // The border flag is worked out from the style once, here; SetStyleBit changes fStyle alone
    // and leaves the flag as it was.
    if ((style & (kEditStyleBorder | kEditStyleSunken)) != 0)
        fFlags |= kEditHostBorder;
}

void CTxtWinHost::SetStyleBit(uint32_t bit, bool on)
{
    fStyle = on ? fStyle | bit : fStyle & ~bit;
}

void CTxtWinHost::SetFlag(uint32_t flag, bool on)
{
    fFlags = on ? fFlags | flag : fFlags & ~flag;
}

void CTxtWinHost::SetLeftScrollBar(bool on)
{
    fExtendedStyle = on ? fExtendedStyle | kEditExStyleLeftScrollBar : fExtendedStyle & ~kEditExStyleLeftScrollBar;
}

void CTxtWinHost::SetRightToLeft(bool on)
{
    fExtendedStyle = on ? fExtendedStyle | kEditExStyleRightToLeft : fExtendedStyle & ~kEditExStyleRightToLeft;
}

// Combines an options word with the current state and returns the resulting options. Automatic
// word selection lives in fFlags rather than fStyle, so it is carried separately through the same
// set, or, and, xor logic. An unknown operation changes nothing and just reports the current
// options.
uint32_t CTxtWinHost::ApplyOptions(int32_t operation, uint32_t options)
{
    const bool word = (options & kEditOptionAutoWordSelection) != 0;
    uint32_t bits = options & kEditOptionStyleBits;
    // A single-line control cannot gain a selection bar through the options, so the bit is dropped
    // before any operation uses it.
    if (!Has(kEditStyleMultiline))
        bits &= ~kEditStyleSelectionBar;
    bool autoWord = (fFlags & kEditHostAutoWordSelection) != 0;
    switch (operation) {
    case kEditOptionsSet:
        // Style bits inside the mask survive; those outside it are taken from the options word.
        fStyle = (fStyle & kKeptByOptions) | bits;
        autoWord = word;
        break;
    case kEditOptionsOr:
        fStyle |= bits;
        autoWord = autoWord || word;
        break;
    case kEditOptionsAnd:
        // Or-ing in the mask protects the style bits that are not options; without it, the and
        // would clear them too.
        fStyle &= bits | kKeptByOptions;
        autoWord = autoWord && word;
        break;
    case kEditOptionsXor:
        fStyle ^= bits;
        // For two bools, inequality is exclusive or: the setting flips only when the word has the
        // bit.
        autoWord = autoWord != word;
        break;
    default:
        break;
    }
    SetFlag(kEditHostAutoWordSelection, autoWord);
    return CurrentOptions();
}

uint32_t CTxtWinHost::CurrentOptions() const
{
    return (fStyle & kEditOptionStyleBits) | ((fFlags & kEditHostAutoWordSelection) != 0 ? 1u : 0u);
}

// A length of 0 or less does not mean an empty text; it selects kEditHostZeroLimitLength instead.
void CTxtWinHost::LimitText(int32_t length)
{
    fMaxLength = length <= 0 ? kEditHostZeroLimitLength : length;
}

// Returns the old mask, so a caller can silence events for a while and then restore it.
uint32_t CTxtWinHost::SetEventMask(uint32_t mask)
{
    const uint32_t previous = fEventMask;
    fEventMask = mask;
    return previous;
}

// An inverted rectangle collapses to zero size at its left or top edge. The extent is recomputed,
// replacing whatever SetExtent stored. The format insets stay, so the format rectangle moves and
// resizes with the client: insets of 10 in a client from 0 to 100 give 10 to 90, and 10 to 190
// once it reaches 200.
void CTxtWinHost::SetClientRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    fClientLeft = left;
    fClientTop = top;
    fClientRight = std::max(left, right);
    fClientBottom = std::max(top, bottom);
    fExtentWidth = PixelsToHimetric(fClientRight - fClientLeft, kEditHostPixelsPerInch);
    fExtentHeight = PixelsToHimetric(fClientBottom - fClientTop, kEditHostPixelsPerInch);
}

void CTxtWinHost::GetClientRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const
{
    *left = fClientLeft;
    *top = fClientTop;
    *right = fClientRight;
    *bottom = fClientBottom;
}

// Derived from the client rectangle and the insets on each call. If the client has shrunk below
// the insets, right and bottom stop at left and top, so the result is empty but not inverted.
void CTxtWinHost::GetFormatRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const
{
    *left = fClientLeft + fInsetLeft;
    *top = fClientTop + fInsetTop;
    *right = std::max(*left, fClientRight - fInsetRight);
    *bottom = std::max(*top, fClientBottom - fInsetBottom);
}

void CTxtWinHost::SetFormatRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The part of the rectangle inside the client rectangle; the client
    // rectangle itself when they do not meet.
    int32_t l = std::max(left, fClientLeft);
    int32_t t = std::max(top, fClientTop);
    int32_t r = std::min(right, fClientRight);
    int32_t b = std::min(bottom, fClientBottom);
    if (l >= r || t >= b) {
        l = fClientLeft;
        t = fClientTop;
        r = fClientRight;
        b = fClientBottom;
    }
    // Only the distances from the client edges are stored. When the rectangles do not meet, all
    // four become 0.
    fInsetLeft = l - fClientLeft;
    fInsetTop = t - fClientTop;
    fInsetRight = fClientRight - r;
    fInsetBottom = fClientBottom - b;
}

// Takes the extent as given, without touching the client rectangle; the two can differ until the
// next SetClientRect.
void CTxtWinHost::SetExtent(int32_t width, int32_t height)
{
    fExtentWidth = width;
    fExtentHeight = height;
}

// Without a callback the answer is 0, the same as an owner answering 0, so callers that must tell
// these apart test fNotify themselves.
int32_t CTxtWinHost::Notify(int32_t code, void* data) const
{
    return fNotify != nullptr ? fNotify(code, data, fWindow) : 0;
}

bool CTxtWinHost::Drop(const EditDropOffer& offer, int32_t x, int32_t y) const
{
    // Needed because Notify would answer 0 here, which the last line would read as consent.
    if (fNotify == nullptr)
        return false;
    EditDropNotice notice;
    notice.x = x;
    notice.y = y;
    // The first non-empty form wins, in the order rich text, Unicode, ANSI; the others are not
    // mentioned to the owner. The notice points into the offer's own storage and lives on the
    // stack, so the owner must not keep it after the call.
    if (!offer.richText.empty()) {
        notice.text = offer.richText.data();
        notice.length = int32_t(offer.richText.size());
        notice.kind = kEditDropNoticeRich;
    } else if (!offer.unicode.empty()) {
        notice.text = offer.unicode.data();
        // The length is in bytes: 5 UTF-16 units are reported as 10.
        notice.length = int32_t(offer.unicode.size() * 2);
        notice.kind = kEditDropNoticeUnicode;
    } else if (!offer.ansi.empty()) {
        notice.text = offer.ansi.data();
        notice.length = int32_t(offer.ansi.size());
        notice.kind = kEditDropNoticeAnsi;
    } else {
        return false;
    }
    // A non-zero answer: the owner declined.
    return Notify(kEditNotifyDropQuery, &notice) == 0;
}

// The owner hears of link clicks only while the event mask has the link bit. A 0 can therefore
// mean either that nothing was sent or that the owner answered 0.
int32_t CTxtWinHost::ClickedLink(int32_t start, int32_t end, bool controlDown) const
{
    if ((fEventMask & kEditEventLink) == 0)
        return 0;
    EditLinkNotice notice{start, end, controlDown};
    return Notify(kEditNotifyLink, &notice);
}

// --- the message entry ---

int32_t CTxtWinHost::WheelLines(int32_t wheelDelta, int32_t linesPerNotch)
{
    // Truncated: a part of a notch scrolls nothing.
    return wheelDelta / -kNativeWheelNotch * linesPerNotch;
}

// Tells a dialog which keys the control wants. A query that comes with a message also marks the
// host as living in a dialog, so this is more than a getter; nothing here takes the mark off
// again.
int32_t CTxtWinHost::DialogCode(uint16_t virtualKey, bool withMessage)
{
    int32_t code = kEditDialogWantChars | kEditDialogWantTab | kEditDialogWantArrows;
    if (Has(kEditStyleMultiline))
        code |= kEditDialogWantAllKeys;
    if (!Has(kEditStyleSaveSelection))
        code |= kEditDialogHasSetSel;
    if (withMessage) {
        fFlags |= kEditHostInDialog;
        // Backspace is claimed outright, even by a single-line control, which otherwise does not
        // ask for all keys.
        if (virtualKey == kNativeKeyBackspace)
            code |= kEditDialogWantAllKeys;
    }
    return code;
}

int32_t CTxtWinHost::HandleDialogKey(uint16_t virtualKey, bool shiftDown, bool controlDown)
{
    // Outside a dialog all keys pass on, so Escape, Tab and Return get no special treatment here.
    if (!InDialog())
        return kEditHostPassOn;
    switch (virtualKey) {
    case kNativeKeyEscape:
        Notify(kEditNotifyDialogClose, nullptr);
        return kEditHostHandled;
    case kNativeKeyTab: {
        // The notice carries a pointer to this local: 1 asks for the previous control, 0 for the
        // next. It is valid only during the call.
        int32_t previous = shiftDown ? 1 : 0;
        Notify(kEditNotifyNextControl, &previous);
        return kEditHostHandled;
    }
    case kNativeKeyReturn:
        // Ctrl+Return, or the want-return style, keeps the key for the text, and the default
        // button is not tried.
        if (controlDown || Has(kEditStyleWantReturn))
            return kEditHostPassOn;
        // Without a default button the key is the text's.
        return Notify(kEditNotifyDefaultButton, nullptr) != 0 ? kEditHostHandled : kEditHostPassOn;
    default:
        return kEditHostPassOn;
    }
}

// Deals with the characters that follow the key-downs seen by HandleDialogKey. With Ctrl down
// everything passes on.
int32_t CTxtWinHost::HandleDialogChar(uint16_t character, bool controlDown) const
{
    if (!InDialog() || controlDown)
        return kEditHostPassOn;
    // The Tab key-down has already asked for a change of control, so its character is taken here
    // and does not reach the text.
    if (character == u'\t')
        return kEditHostHandled;
    if ((character == u'\n' || character == u'\r') && !Has(kEditStyleWantReturn))
        return kEditHostHandled;
    return kEditHostPassOn;
}

// Sorts a message to the key, character or wheel handling and says whether it was used up. Kinds
// not listed here pass on untouched.
int32_t CTxtWinHost::ProcessMessage(const NativeMessage& message, bool shiftDown, bool controlDown)
{
    switch (message.kind) {
    case NativeMessageKind::kKeyDown:
        return HandleDialogKey(message.virtualKey, shiftDown, controlDown);
    case NativeMessageKind::kChar:
        return HandleDialogChar(message.character, controlDown);
    case NativeMessageKind::kMouseWheel: {
        // The division drops part notches and flips the sign: a delta of one and a half notches at
        // 3 lines each gives -3. The notice goes out even for 0 lines, and the message counts as
        // handled whatever the owner answers.
        int32_t lines = WheelLines(message.wheelDelta, kWheelLinesPerNotch);
        Notify(kEditNotifyLineScroll, &lines);
        return kEditHostHandled;
    }
    default:
        return kEditHostPassOn;
    }
}

std::unique_ptr<CTxtWinHost> CreateTextHost(void* window, uint32_t style, uint32_t extendedStyle, int32_t width,
    int32_t height, CTxtWinHost::NotifyCallback notify)
{
    return std::make_unique<CTxtWinHost>(window, style, extendedStyle, width, height, notify);
}

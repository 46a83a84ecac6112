// The edit frame over a styled toolbox text-edit record.
#include "framework/controls/VEditFrame.h"

#include "framework/controls/TextEditRecordDrawing.h"
#include "framework/controls/VControl.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VInputFilter.h"

#include "framework/ui/VCommand.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VLookHandler.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VString.h"
#include "framework/core/VText.h"

#include "platform/native/NativeDisplayMetrics.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbStyledTextEdit.h"
#include "platform/toolbox/TbSystem.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kScrapText = 0x54455854;   // 'TEXT'
constexpr int32_t kInterfaceFontKind = 5;
constexpr int32_t kSelectToEnd = 0x7FFF;
// The record takes this code for deletion; both delete keys in HandleKeyDirect end up sending it,
// the forward one after moving the caret first.
constexpr uint16_t kRecordBackspace = 8;

// The record's own alignment for the frame's kinds.
int16_t RecordAlignment(int16_t kind)
{
    // Kind 0 becomes -2 and kind 2 becomes -1; another value, such as 1, goes through unchanged,
    // so a caller can also hand over one of the record's own codes.
    return kind == 0 ? int16_t(-2) : kind == 2 ? int16_t(-1) : kind;
}

// The font number of a family name (the system font when unknown).
int16_t FontNumberOf(const VString& name)
{
    const std::string mac = MacTextOfTextEditUnits(TextEditUnitsOf(name));
    unsigned char pascal[256] = {};
    // The toolbox takes a length byte followed by the characters, so a name longer than 255 bytes
    // is cut to what that byte can count.
    pascal[0] = uint8_t(std::min<size_t>(mac.size(), 255));
    std::memcpy(pascal + 1, mac.data(), pascal[0]);
    int16_t number = 0;
    TbGetFontNumber(pascal, &number);
    return number;
}

} // namespace

void TrackTextEditDrag(TbTextEditRecord* te, Point click, VFrame& frame, void (*follow)(Point point, void* context),
    void* context)
{
    if (te == nullptr || !TbHasInputSource())
        return;
    const int32_t at = TbTextEditGetOffset(click, te);
    // The end the click did not land on stays fixed. With a selection of 3 to 9 and a click at 3
    // the anchor is 9, and with a click at 9 it is 3; a bare caret gives the same offset either
    // way.
    const int32_t anchor = te->selStart == at ? te->selEnd : te->selStart;
    Point start{};
    TbGetMouse(&start);
    while (TbMouseStillDown()) {
        Point where{};
        TbGetMouse(&where);
        // The mouse is read in its own coordinates, so only its movement since the start counts: a
        // click at h 40 with the mouse at 300 gives 50 once the mouse reaches 310. The clamp comes
        // before the narrowing, which would otherwise wrap a far pointer to the opposite side.
        const Point point{int16_t(std::clamp(click.v + where.v - start.v, -0x8000, 0x7FFF)),
            int16_t(std::clamp(click.h + where.h - start.h, -0x8000, 0x7FFF))};
        if (follow != nullptr)
            follow(point, context);
        // Looked up after follow has run, so that any scrolling it did to the record is already in
        // the offset.
        const int32_t offset = TbTextEditGetOffset(point, te);
        const int32_t selStart = te->selStart, selEnd = te->selEnd;
        TbTextEditSetSelect(std::min(anchor, offset), std::max(anchor, offset), te);
        // The loop polls without pause, so it draws only when the selection really moved, and at
        // once, because control does not go back to the caller until the button is up.
        if (te->selStart != selStart || te->selEnd != selEnd)
            frame.InvalidateAll(kInvalidateDrawNow);
    }
}

std::string MacBytesOfKey(const VKeySwitch& key)
{
    char16_t character = char16_t(key.GetCharacter());
    if (character == 0 && key.GetKeyNumber() == kKeyTab)
        character = u'\t';
    if (character == 0 && key.GetKeyNumber() == kKeyReturn)
        character = u'\r';
    if (character == 0)
        return {};
    const std::u16string units(1, character);
    std::string mac = MacTextOfTextEditUnits(units);
    // A character Mac Roman lacks comes back as another one: nothing to type.
    if (TextEditUnitsOfMacText(mac) != units)
        return {};
    if (mac.size() > 8)
        mac.resize(8);
    return mac;
}

// The record is created while a temporary port carrying the look's font is the current one, which
// is how the toolbox learns its first style. The record ends up with the caret at 0 and inactive
// until GainFocus or OnActivate wakes it.
VEditFrame::VEditFrame(VView* parent, const VShape* bounds)
    : VFrame(parent, bounds)
{
    SetCursorId(1);
    VText name;
    int16_t points = 8;
    uint8_t bold = 0;
    uint8_t italic = 0;
    VLookHandler* look = GetEffectiveLookHandler();
    if (look == nullptr || !look->GetFont(nullptr, kInterfaceFontKind, &name, &points, &bold, &italic))
        TextEditStringFromUnits(u"MS Sans Serif", name);
    const int32_t dpi = std::max(1, NativeGetDisplayMetrics().logPixelsY);
    // Points become pixels at the screen's resolution, plus one: 8 points at 96 dpi give 8 * 96 /
    // 72 = 10 after the division drops its fraction, so 11.
    const int16_t pixels = int16_t(1 + points * dpi / 72);
    // This reaches the override below while fRecord is still null, so only the frame's own size is
    // set; the record gets its rectangles from the size read next.
    if (bounds == nullptr)
        Resize(5, 5, kInvalidateNone);
    const Rect rect{0, 0, int16_t(std::min(GetHeight(), 0x7FFF)), int16_t(std::min(GetWidth(), 0x7FFF))};
    TbPortRecord port{};
    TbOpenPort(&port);
    port.txFont = FontNumberOf(name);
    port.txSize = pixels;
    port.txFace = uint8_t((bold != 0 ? 1 : 0) | (italic != 0 ? 2 : 0));
    // The former port must be current again before the temporary one is closed, since that one
    // lives on this stack frame. The null test waits until after both steps, so a failed creation
    // throws with the port already put back.
    const GrafPtr previous = TbGetPort();
    TbSetPort(&port);
    fRecord = TbTextEditStyleNew(rect, rect);
    TbSetPort(previous);
    TbClosePort(&port);
    if (fRecord == nullptr)
        throw std::bad_alloc();
    // The whole text: the font, plain, the size in pixels, black.
    fRecord->styleTable.front().face = 0;
    TbTextEditCalText(fRecord.get());
    TbTextEditSetSelect(0, 0, fRecord.get());
    TbTextEditDeactivate(fRecord.get());
}

VEditFrame::~VEditFrame()
{
    if (fOwnsFilter)
        delete fFilter;
}

void VEditFrame::SetInputFilter(VInputFilter* filter, bool owns)
{
    // Giving the same filter again deletes nothing, which lets a caller change only who owns it.
    if (fOwnsFilter && fFilter != filter)
        delete fFilter;
    fFilter = filter;
    fOwnsFilter = owns;
}

bool VEditFrame::CanAct() const
{
    // The focus flag is part of the test, so LoseFocus has to ask before it clears the flag, and
    // calls that select text do nothing until GainFocus has set it.
    return IsShown() && !IsHidden() && IsFocused();
}

void VEditFrame::Redraw()
{
    if (IsShown())
        InvalidateAll(kInvalidateLater);
}

// --- selection ---

void VEditFrame::SelectRange(int32_t start, int32_t end)
{
    if (CanAct())
        TbTextEditSetSelect(start, end, fRecord.get());
}

void VEditFrame::SelectAllText()
{
    SelectRange(0, fRecord->teLength);
}

void VEditFrame::GetSelectionRange(int32_t* start, int32_t* end) const
{
    if (start != nullptr)
        *start = fRecord->selStart;
    if (end != nullptr)
        *end = fRecord->selEnd;
}

int32_t VEditFrame::GetSelectionStart() const
{
    return fRecord->selStart;
}

int32_t VEditFrame::NextCharOffset(int32_t offset) const
{
    return TbTextEditNextOffset(offset, fRecord.get());
}

int32_t VEditFrame::PreviousCharOffset(int32_t offset) const
{
    return TbTextEditPreviousOffset(offset, fRecord.get());
}

void VEditFrame::SetAlignment(int16_t kind)
{
    TbTextEditSetAlignment(RecordAlignment(kind), fRecord.get());
    Redraw();
}

// --- text ---

void VEditFrame::SetTextValue(const VString& value)
{
    // SetTextDirect is the way past the filter. A filter that called SetTextValue from its own
    // SetEditFrameText would come straight back to itself.
    if (fFilter != nullptr)
        fFilter->SetEditFrameText(value, *this);
    else
        SetTextDirect(&value);
}

void VEditFrame::GetTextValue(VString& value) const
{
    if (fFilter != nullptr)
        fFilter->GetEditFrameText(value, *this);
    else
        GetTextDirect(value);
}

void VEditFrame::SetTextDirect(const VString* value)
{
    // A null value counts as empty text. The caret goes to 0 only when the record accepted the new
    // text, so a refusal leaves the selection alone too.
    const std::string mac = value != nullptr ? MacTextOfTextEditUnits(TextEditUnitsOf(*value)) : std::string();
    // A record short of memory keeps its text as it was.
    if (TbTextEditSetText(mac.data(), int32_t(mac.size()), fRecord.get()) == kTbNoErr)
        TbTextEditSetSelect(0, 0, fRecord.get());
    Redraw();
}

void VEditFrame::GetTextDirect(VString& value) const
{
    const uint8_t* bytes = TbTextEditText(fRecord.get());
    const std::string mac = bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), size_t(fRecord->teLength))
                                             : std::string();
    TextEditStringFromUnits(TextEditUnitsOfMacText(mac), value);
}

void VEditFrame::Revert()
{
    VText value;
    // Without a control as parent, or without a command on it, the value stays as constructed and
    // the field is emptied. The text goes through the filter again, as when it was first set.
    auto* control = dynamic_cast<VControl*>(GetParent());
    if (control != nullptr && control->GetCommand() != nullptr)
        control->GetCommand()->GetTextValue(value);
    SetTextValue(value);
    fModified = false;
}

// --- input ---

int16_t VEditFrame::HandleKeyDirect(const VKeySwitch& key)
{
    // Command combinations are left for others. A return of kKeyNotHandled from here or from the
    // switch skips the modified flag and the redraw at the end.
    if (key.IsCommandDown() || !CanAct())
        return kKeyNotHandled;
    TbTextEditRecord* te = fRecord.get();
    const bool shift = key.IsShiftDown();
    int16_t result = 0;
    switch (key.GetKeyNumber()) {
    case kKeyReturn:
        if (!fAcceptsReturn)
            return kKeyNotHandled;
        TbTextEditKey(13, te);
        break;
    case kKeyTab:
    case kKeyUp:
    case kKeyDown:
    case kKeyEnter:
        return kKeyNotHandled;
    case kKeyLeft:
        if (shift) {
            // fAnchor tells which end Shift and an arrow move: true moves the start, false the
            // end. It is chosen anew when nothing is selected. From a caret at 5, Shift-Left makes
            // 4 to 5 with the flag true, and Shift-Right then moves the start back to 5 instead of
            // stretching the end to 6.
            int32_t start = te->selStart, end = te->selEnd;
            if (start == end)
                fAnchor = true;
            if (fAnchor)
                start = PreviousCharOffset(start);
            else
                end = PreviousCharOffset(end);
            start = std::max(0, start);
            TbTextEditSetSelect(start, std::max(start, end), te);
        } else {
            fAnchor = false;
            if (te->selStart == 0 && te->selEnd == 0)
                break;
            // With a selection the caret goes to the character before its start, not to the start
            // itself: 4 to 7 becomes a caret at 3 in single-byte text. The Right key does the same
            // from the selection's end.
            const int32_t at = PreviousCharOffset(te->selStart);
            TbTextEditSetSelect(at, at, te);
        }
        break;
    case kKeyRight:
        if (shift) {
            int32_t start = te->selStart, end = te->selEnd;
            if (start == end)
                fAnchor = false;
            if (fAnchor)
                start = NextCharOffset(start);
            else
                end = NextCharOffset(end);
            TbTextEditSetSelect(start, std::max(start, end), te);
        } else {
            fAnchor = false;
            const int32_t at = NextCharOffset(te->selEnd);
            TbTextEditSetSelect(at, at, te);
        }
        break;
    case kKeyForwardDelete:
        // Without a selection the caret steps forward by one and the backspace below takes what it
        // passed: a caret at 3 goes to 4 and is back at 3 after the deletion. At the text's end
        // there is nothing to take.
        if (te->selStart == te->selEnd) {
            if (te->selEnd >= te->teLength)
                break;
            TbTextEditSetSelect(te->selStart + 1, te->selStart + 1, te);
        }
        [[fallthrough]];
    case kKeyDelete:
        fAnchor = false;
        TbTextEditKey(kRecordBackspace, te);
        break;
    default: {
        bool typed = false;
        for (char byte : MacBytesOfKey(key)) {
            const uint8_t b = uint8_t(byte);
            // Tab, Return, printable ASCII and the upper half pass. Other control codes must not
            // reach the record, which would act on some of them, as it does on 8.
            if (b == 9 || b == 13 || (b >= 32 && b <= 126) || b >= 128) {
                const int32_t length = te->teLength, start = te->selStart, end = te->selEnd;
                TbTextEditKey(b, te);
                // The record refuses a byte past its length limit: nothing moves.
                typed = typed || te->teLength != length || te->selStart != start || te->selEnd != end;
                fAnchor = false;
            }
        }
        result = typed ? 0 : kKeyNotHandled;
        break;
    }
    }
    if (result != kKeyNotHandled) {
        fModified = true;
        Redraw();
    }
    return result;
}

void VEditFrame::ClickText(VClic& click)
{
    // The toolbox point holds v before h, hence Y first.
    const Point point{int16_t(std::clamp(click.Y(), -0x8000, 0x7FFF)), int16_t(std::clamp(click.X(), -0x8000, 0x7FFF))};
    // The click has to set the selection before the drag starts, because the tracking takes its
    // fixed end from what the click left.
    TbTextEditClick(point, click.IsShiftKey(), fRecord.get());
    TrackTextEditDrag(fRecord.get(), point, *this, nullptr, nullptr);
    Redraw();
}

bool VEditFrame::OnMouseDown(VClic& click)
{
    if (fFilter != nullptr)
        fFilter->OnEditFrameClick(click, *this);
    else
        ClickText(click);
    return true;
}

int16_t VEditFrame::DoKey(const VKeySwitch& key)
{
    if (fFilter != nullptr)
        return fFilter->OnEditFrameKey(key, *this);
    return HandleKeyDirect(key);
}

// --- focus and activity ---

void VEditFrame::GainFocus()
{
    if (!IsShown() || IsHidden())
        return;
    TbTextEditActivate(fRecord.get());
    SetFocusedFlag(true);
    Redraw();
}

void VEditFrame::LoseFocus(VFrame*)
{
    if (!CanAct())
        return;
    TbTextEditDeactivate(fRecord.get());
    SetFocusedFlag(false);
    Redraw();
}

void VEditFrame::OnActivate(bool active)
{
    // Only the record's active state changes here. The focus flag stays, so the frame still counts
    // as focused when its window comes back.
    if (active)
        TbTextEditActivate(fRecord.get());
    else
        TbTextEditDeactivate(fRecord.get());
}

void VEditFrame::Idle()
{
    // The record blinks its caret by itself; comparing the state before and after limits the
    // redraw to the calls in which it switched.
    const bool shown = fRecord->caretShown;
    TbTextEditIdle(fRecord.get());
    if (shown != fRecord->caretShown && CanAct())
        Redraw();
}

// --- edit commands and the clipboard ---

void VEditFrame::Copy() const
{
    const TbTextEditRecord* te = fRecord.get();
    // An empty selection leaves the scrap as it was, because the clearing comes only after this
    // test. Clearing has to come before the put, so that no other kind of data from an earlier
    // copy stays beside the new text.
    if (te->selStart >= te->selEnd)
        return;
    TbZeroScrap();
    // A scrap short of memory keeps nothing; the text is unchanged.
    (void)TbPutScrap(te->selEnd - te->selStart, kScrapText, TbTextEditText(te) + te->selStart);
}

void VEditFrame::Cut()
{
    Copy();
    TbTextEditDelete(fRecord.get());
}

void VEditFrame::Paste()
{
    // The handle starts empty and TbGetScrap sizes it to the data. A size of zero or less means
    // there is no text to insert, and the handle is released on each path after this.
    Handle text = TbNewHandle(0);
    if (text == nullptr)
        return;
    const int32_t size = TbGetScrap(text, kScrapText);
    // Text that would take the field past its length limit is refused whole.
    if (size > 0 && TbTextEditInsert(*text, size, fRecord.get()) == kTbTextEditFullErr)
        TbSysBeep(1);
    TbDisposeHandle(text);
}

uint8_t VEditFrame::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    TbTextEditRecord* te = fRecord.get();
    switch (code) {
    case kEditMsgUndo:
        // There is no history here: undo puts the command's value back, which also clears the
        // modified flag, and redo has nothing to do. Redo and copy return early since they leave
        // the display as it is.
        Revert();
        break;
    case kEditMsgRedo:
        return 0;
    case kEditMsgCut:
        Cut();
        fModified = true;
        break;
    case kEditMsgCopy:
        Copy();
        return 0;
    case kEditMsgPaste:
        Paste();
        fModified = true;
        break;
    case kEditMsgClear:
        // With nothing selected, Clear empties the whole field, which is why GetEditCommandFlags
        // offers it whenever there is text.
        if (te->selStart == te->selEnd)
            TbTextEditSetSelect(0, kSelectToEnd, te);
        TbTextEditDelete(te);
        fModified = true;
        break;
    case kEditMsgSelectAll:
        TbTextEditSetSelect(0, kSelectToEnd, te);
        break;
    default:
        return VFrame::SendMessage(sender, code, data);
    }
    Redraw();
    return 0;
}

int32_t VEditFrame::GetEditCommandFlags() const
{
    const TbTextEditRecord* te = fRecord.get();
    int32_t flags = kEditFlagPaste;
    if (te->teLength > 0) {
        flags |= kEditFlagClear;
        if (!(te->selStart == 0 && te->selEnd == te->teLength))
            flags |= kEditFlagSelectAll;
    }
    if (te->selStart != te->selEnd)
        flags |= kEditFlagCut | kEditFlagCopy;
    // Undo means Revert, so it is offered exactly while there is a change to take back.
    if (fModified)
        flags |= kEditFlagUndo;
    return flags;
}

bool VEditFrame::AcceptsScrapFlavor(uint32_t type) const
{
    return type == kScrapText;
}

VFrame* VEditFrame::Clone(VView* newParent, bool flag) const
{
    auto* copy = new VEditFrame(newParent, nullptr);
    copy->CopyFrom(newParent, *this, flag);
    return copy;
}

// --- geometry and drawing ---

void VEditFrame::Resize(int32_t width, int32_t height, int16_t redraw)
{
    // The base goes first so that the width and height read below are the new ones. Both
    // rectangles are then set alike, and the line breaks must be computed again for the new width.
    VFrame::Resize(width, height, redraw);
    if (fRecord == nullptr)
        return;
    const Rect rect{0, 0, int16_t(std::min(GetHeight(), 0x7FFF)), int16_t(std::min(GetWidth(), 0x7FFF))};
    fRecord->destRect = rect;
    fRecord->viewRect = rect;
    TbTextEditCalText(fRecord.get());
}

void VEditFrame::DrawContent(VPainter& painter)
{
    // Without an offscreen bitmap nothing is drawn.
    (void)DrawTextEditRecord(painter, *fRecord, GetWidth(), GetHeight(), 0x00FFFFFF);
}

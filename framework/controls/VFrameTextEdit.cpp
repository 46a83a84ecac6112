// The text edit frame over its in-memory text, each line laid out by the
// native text layout for the caret, the selection and hit testing.
#include "framework/controls/VFrameTextEdit.h"

#include "framework/controls/NativeTextEdit.h"
#include "framework/controls/VInputFilter.h"

#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VNativeEvent.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"

#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VString.h"
#include "framework/core/VText.h"

#include "framework/core/VIntlMgr.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeRegion.h"
#include "platform/native/NativeRichText.h"
#include "platform/native/NativeRtf.h"
#include "platform/native/NativeTextLayout.h"
#include "platform/native/NativeTextSegments.h"
#include "platform/native/NativeTextWords.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbTextEdit.h"
#include "platform/toolbox/TbTypes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

// A line laid out in pieces. A long left-to-right line (with the frame's
// font, no styles, no explicit direction controls) is cut after spaces that
// stand between two left-to-right characters: neither the BiDi order nor
// shaping reaches over such a space, so each piece laid out on its own
// places its glyphs as the whole line would. Which spaces cut is decided
// by the characters around them alone, so an edit changes the pieces it
// touches and no others; the cache keeps every piece's layout by its text,
// and a keystroke lays out again only the piece it changed. Pieces stand
// left to right; a piece's caret at its end and the next one's at its
// start are the same index at the same place.
struct TextEditLinePiece {
    int32_t start;    // from the line's start
    int32_t length;
    int32_t x;        // left edge from the line's start
    // Shared with the cache, so a layout outlives the line's rebuilding when its text is still
    // there.
    std::shared_ptr<NativeTextLayout> layout;
};

// One laid-out line. Indices count from the line's start and x values from its left edge, before
// alignment, margins and scrolling are added. Line fills it and matches it by start, end and
// revision.
struct TextEditLine {
    int32_t start = -1;
    int32_t end = -1;
    uint64_t revision = 0;
    int64_t width = 0;
    std::vector<TextEditLinePiece> pieces;

    // The piece an index (from the line's start) stands in: the one it
    // starts, or the last for the line's end.
    size_t PieceOf(int32_t index) const;
    int32_t CaretX(int32_t index) const;
    NativeLayoutCaret HitTest(int32_t x) const;
    NativeLayoutCaret MoveVisually(NativeLayoutCaret from, int32_t direction) const;
    std::vector<NativeLayoutSpan> SelectionSpans(int32_t from, int32_t to) const;
};

// Holds one line, the last one asked for, and the layouts of its pieces. The reference that Line
// returns is therefore good only until Line is called for another line; keep that in mind before
// adding a call that measures text while one is in use.
struct TextEditLineCache {
    TextEditLine line;
    std::unordered_map<std::u16string, std::shared_ptr<NativeTextLayout>> pieces;
};

// With pieces of 600 and 400 units, index 599 is in the first, 600 in the second, and 1000, the
// line's end, falls out of the loop to the last. An empty list gives 0, so callers must test for
// that before they use the result.
size_t TextEditLine::PieceOf(int32_t index) const
{
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (index < pieces[i].start + pieces[i].length)
            return i;
    }
    return pieces.empty() ? 0 : pieces.size() - 1;
}

int32_t TextEditLine::CaretX(int32_t index) const
{
    if (pieces.empty())
        return 0;
    // The index is made local to the piece for the layout, and the layout's answer is moved back
    // by the piece's left edge.
    const TextEditLinePiece& piece = pieces[PieceOf(index)];
    return piece.x + piece.layout->CaretAt(index - piece.start).x;
}

NativeLayoutCaret TextEditLine::HitTest(int32_t x) const
{
    if (pieces.empty())
        return {0, 0};
    size_t i = 0;
    // A place exactly on a border belongs to the piece on its right, which holds the same index
    // there at its own start.
    while (i + 1 < pieces.size() && x >= pieces[i + 1].x)
        ++i;
    const TextEditLinePiece& piece = pieces[i];
    const NativeLayoutCaret caret = piece.layout->HitTest(x - piece.x);
    return {piece.start + caret.index, piece.x + caret.x};
}

NativeLayoutCaret TextEditLine::MoveVisually(NativeLayoutCaret from, int32_t direction) const
{
    if (pieces.empty())
        return from;
    // The piece the caret shows in: by its place, then its index.
    size_t i = 0;
    while (i + 1 < pieces.size() && from.x >= pieces[i + 1].x && from.index >= pieces[i + 1].start)
        ++i;
    const TextEditLinePiece* piece = &pieces[i];
    NativeLayoutCaret local{from.index - piece->start, from.x - piece->x};
    NativeLayoutCaret moved = piece->layout->MoveVisually(local, direction);
    // A layout answers with the same caret when it cannot go further, which is how its edge is
    // recognised.
    if (moved.index == local.index && moved.x == local.x) {
        // At the piece's edge: one step into its neighbour.
        if (direction > 0 && i + 1 < pieces.size()) {
            piece = &pieces[i + 1];
            moved = piece->layout->MoveVisually(piece->layout->CaretAt(0), direction);
        } else if (direction < 0 && i > 0) {
            piece = &pieces[i - 1];
            // The neighbour is entered at its end and left by one step at once, because that end
            // is the place the caret already has. From index 600, the start of the second piece, a
            // step left gives 599 and not 600 again.
            moved = piece->layout->MoveVisually(piece->layout->CaretAt(piece->length), direction);
        } else {
            // An unchanged caret tells StepVisually that the line's edge is reached and that
            // another line must be tried.
            return from;
        }
    }
    return {piece->start + moved.index, piece->x + moved.x};
}

std::vector<NativeLayoutSpan> TextEditLine::SelectionSpans(int32_t from, int32_t to) const
{
    std::vector<NativeLayoutSpan> spans;
    for (const TextEditLinePiece& piece : pieces) {
        // The range is cut to the piece and made local to it. A piece outside the range gives a at
        // or above b and is passed over.
        const int32_t a = std::max(from, piece.start) - piece.start;
        const int32_t b = std::min(to, piece.start + piece.length) - piece.start;
        if (a >= b)
            continue;
        for (NativeLayoutSpan span : piece.layout->SelectionSpans(a, b)) {
            span.left += piece.x;
            span.right += piece.x;
            // Spans that touch at a piece's border become one: 0 to 100 followed by 100 to 140
            // gives 0 to 140, so the cuts do not show in the result.
            if (!spans.empty() && spans.back().right == span.left)
                spans.back().right = span.right;
            else
                spans.push_back(span);
        }
    }
    return spans;
}

namespace {

// One carriage return separates two lines in fText and belongs to neither; the line functions and
// the paragraph loops below rely on that.
constexpr char16_t kLineBreak = u'\r';
// Lines shorter than this are laid out whole.
constexpr int32_t kPiecedLineUnits = 512;

// Undo keeps this many steps.
constexpr size_t kUndoDepth = 200;
constexpr int32_t kTwipsPerPoint = 20;
constexpr int32_t kDefaultPoints = 12;
// The effects that need a font of their own. Outline and shadow are missing because DrawLine draws
// them with the hollow text call instead.
constexpr uint32_t kDrawnEffects = kNativeRichBold | kNativeRichItalic | kNativeRichUnderline | kNativeRichStrike;

// The format of a character without a style of its own: the frame's font
// (no face, no size), plain, black.
NativeCharFormat BaseFormat()
{
    // An empty face and a size of zero mean that the frame's font applies. RunFont gives the shown
    // font for this format, and HasStylesIn treats a run equal to it as unstyled.
    NativeCharFormat format;
    format.face.clear();
    format.sizeTwips = 0;
    return format;
}

} // namespace

bool IsTextEditNavigationKey(uint16_t character)
{
    // The arrows are tested as a range, which holds only while their codes stand in a row from
    // Left to Down.
    return character == kEditCharHome || character == kEditCharEnd || character == kEditCharPageUp
        || character == kEditCharPageDown || (character >= kEditCharLeft && character <= kEditCharDown);
}

uint16_t TextEditCharacterOf(const VKeySwitch& key)
{
    if (key.GetCharacter() != 0)
        return key.GetCharacter();
    // The sources are tried in order: the key's own character, the low byte of its event's
    // message, which is the toolbox's character code, and last the key number. Zero means that the
    // key stands for nothing, and HandleKey ignores it.
    TbEventRecord event{};
    if (key.GetEventRecord(&event) && event.what != kTbNullEvent)
        return uint16_t(event.message & 0xFF);
    switch (key.GetKeyNumber()) {
    case kKeyHome: return kEditCharHome;
    case kKeyEnd: return kEditCharEnd;
    case kKeyPageUp: return kEditCharPageUp;
    case kKeyPageDown: return kEditCharPageDown;
    case kKeyLeft: return kEditCharLeft;
    case kKeyRight: return kEditCharRight;
    case kKeyUp: return kEditCharUp;
    case kKeyDown: return kEditCharDown;
    case kKeyDelete: return kEditCharBackspace;   // the Delete key erases backwards
    case kKeyForwardDelete: return kEditCharDelete;
    case kKeyReturn: return kEditCharReturn;
    case kKeyTab: return kKeyTab;
    default: return 0;
    }
}

std::u16string TextEditUnitsOf(const VString& text)
{
    const int32_t length = text.GetLength();
    if (length <= 0)
        return {};
    // Byte strings convert at most max - 1 units; one spare unit serves both.
    std::vector<UniChar> units(size_t(length) + 1);
    int32_t count = text.ToUniChars(units.data(), 0, length + 1);
    std::u16string out;
    out.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        out.push_back(char16_t(units[size_t(i)]));
    return out;
}

void TextEditStringFromUnits(const std::u16string& units, VString& out)
{
    std::vector<UniChar> copy(units.begin(), units.end());
    copy.push_back(0);   // never an empty buffer
    out.FromUniChars(copy.data(), 0, int32_t(units.size()));
}

std::u16string TextEditUnitsOfMacText(const std::string& text)
{
    if (text.empty())
        return {};
    VText converted;
    converted.FromChars(text.data(), 0, int32_t(text.size()), kCharSetMacRoman);
    return TextEditUnitsOf(converted);
}

std::string MacTextOfTextEditUnits(const std::u16string& units)
{
    if (units.empty())
        return {};
    VText converted;
    TextEditStringFromUnits(units, converted);
    // Two bytes a unit leave room for a double-byte character, and one more for the terminator.
    // The result is then cut at the first zero byte, so a zero character inside the text ends it
    // there.
    std::string out(units.size() * 2 + 1, '\0');
    converted.ToCString(out.data(), int32_t(out.size()), kCharSetMacRoman);
    out.resize(std::strlen(out.c_str()));
    return out;
}

VKeySwitch TextEditKeyOfToolboxKey(uint8_t character, uint16_t modifiers, bool returnIsKey)
{
    int16_t keyNumber = 0;
    switch (character) {
    case 8: keyNumber = kKeyDelete; break;
    case 127: keyNumber = kKeyForwardDelete; break;
    case 28: keyNumber = kKeyLeft; break;
    case 29: keyNumber = kKeyRight; break;
    case 30: keyNumber = kKeyUp; break;
    case 31: keyNumber = kKeyDown; break;
    case 1: keyNumber = kKeyHome; break;
    case 4: keyNumber = kKeyEnd; break;
    case 11: keyNumber = kKeyPageUp; break;
    case 12: keyNumber = kKeyPageDown; break;
    case 13: keyNumber = returnIsKey ? kKeyReturn : int16_t(0); break;
    default: break;
    }
    const std::u16string unit = TextEditUnitsOfMacText(std::string(1, char(character)));
    // A key carries either a number or a character, not both: code 28 becomes the Left key with
    // character 0, while 65 becomes the letter with number 0. Return takes the one or the other as
    // returnIsKey says.
    return VKeySwitch(keyNumber != 0 || unit.empty() ? 0 : unit[0], keyNumber,
        (modifiers & kTbCommandKeyModifier) != 0, (modifiers & kTbOptionKeyModifier) != 0,
        (modifiers & kTbShiftKeyModifier) != 0);
}

// --- construction ---

VFrameTextEdit::VFrameTextEdit(VView* parent, uint32_t creationFlags, const VRect* bounds, const VPoint* point)
    : VFrame(parent, bounds)
    , fEditorVisible((creationFlags & kTextEditCreateVisible) != 0)
    , fCreationFlags(creationFlags)
{
    if (point != nullptr) {
        fPointH = point->X();
        fPointV = point->Y();
    }
    // The control keeps hold of this frame, and the option calls and the style tests below go
    // through it, so nothing that asks for its host may run before this line.
    fNative = std::make_unique<NativeTextEdit>(*this, ConvertCreationFlags(creationFlags), 0, 0);
}

uint32_t VFrameTextEdit::ConvertCreationFlags(uint32_t flags)
{
    // The low eighteen bits move up by one and bits 19 to 23 stay where they are, so 0x80001
    // becomes 0x80002. Bit 18 of the input is carried by neither part.
    return ((flags & 0x3FFFF) << 1) | (flags & 0xF80000);
}

int32_t VFrameTextEdit::OptionProperty(uint32_t option)
{
    // One bit an option, numbered from the lowest; the visible bit has no
    // property of the control.
    if (option == 0 || (option & (option - 1)) != 0 || option > 0x800000 || option == kTextEditOptionVisible)
        return 0;
    // Properties are numbered from 1 over the single bits below the option, leaving out the
    // visible bit. Option 4 has two bits below it and gets 3, or 2 if one of them is the visible
    // bit.
    int32_t property = 1;
    for (uint32_t bit = 1; bit != option; bit <<= 1) {
        if (bit != kTextEditOptionVisible)
            ++property;
    }
    return property;
}

int16_t VFrameTextEdit::SetOption(uint32_t option, bool on)
{
    // The visible option and option 14 are kept by the frame itself and do not reach the control;
    // HasOption reads them back from the same two fields.
    if (option == kTextEditOptionVisible) {
        fEditorVisible = on;
        return kNativeEditPropDone;
    }
    if (option == kTextEditOptionOwn14) {
        fOption14 = on;
        return kNativeEditPropDone;
    }
    const int32_t property = OptionProperty(option);
    return property != 0 ? fNative->SetProperty(property, on ? 1 : 0) : kNativeEditPropUnknown;
}

// Turns redraw off for the life of the object. The former state is remembered, so a guard inside
// another one puts back "off" and only the outer one turns drawing on again. A null editor makes
// it do nothing.
VNoDrawFrameTextEdit::VNoDrawFrameTextEdit(VFrameTextEdit* edit)
    : fEdit(edit)
{
    if (fEdit == nullptr)
        return;
    fWasOff = fEdit->HasOption(kTextEditOptionRedrawOff);
    // The option is one the control always has: its answer says nothing.
    (void)fEdit->SetOption(kTextEditOptionRedrawOff, true);
}

VNoDrawFrameTextEdit::~VNoDrawFrameTextEdit()
{
    if (fEdit != nullptr)
        // The option is one the control always has: its answer says nothing.
        (void)fEdit->SetOption(kTextEditOptionRedrawOff, fWasOff);
}

bool VFrameTextEdit::HasOption(uint32_t option) const
{
    if (option == kTextEditOptionVisible)
        return fEditorVisible;
    if (option == kTextEditOptionOwn14)
        return fOption14;
    const int32_t property = OptionProperty(option);
    return property != 0 && fNative->GetProperty(property) != 0;
}

VFrameTextEdit::~VFrameTextEdit()
{
    // The control was made with a reference to this frame, so it goes first, while the fonts and
    // the text are still there.
    fNative.reset();
    if (fIntlMgr != nullptr)
        (void)fIntlMgr->Release();   // the frame's reference; the root keeps the manager
    DropRunFonts();
    // The shown font is either fFont itself or a separate zoomed one. Only the separate one has a
    // reference of its own to give back; releasing it in the other case would release fFont twice.
    if (fShownFont != fFont)
        NativeFontRelease(fShownFont);
    NativeFontRelease(fFont);
}

// --- frame hooks ---

int16_t VFrameTextEdit::DoKey(const VKeySwitch& key)
{
    // TakeKey is the frame's own handling. Calling DoKey from within the filter would lead back to
    // the filter.
    if (fFilter != nullptr)
        return fFilter->OnEditFrameKey(key, *this);
    return TakeKey(key);
}

int16_t VFrameTextEdit::TakeKey(const VKeySwitch& key)
{
    const uint16_t character = TextEditCharacterOf(key);
    TbEventRecord event{};
    // The key of the control's own native event (the key's record, or,
    // for a key its owner made from the event's character, that
    // character): the control hands it to the text.
    // Return keeps the frame's own handling, which the owners of a
    // single-line field rely on.
    const bool hasRecord = key.GetEventRecord(&event) && event.what != kTbNullEvent;
    const VNativeEvent* native = character != kEditCharReturn
        ? fNative->NativeEventFor(hasRecord ? &event : nullptr, key.GetChar())
        : nullptr;
    if (native != nullptr)
        (void)fNative->HandleKeyEvent(native->Record(), native);   // the caret is put back by the drawing
    else
        HandleKey(character, key.GetModifierFlags());
    // Set for each key that is not a navigation key, whether or not it altered the text; read-only
    // fields are left out.
    if (!IsTextEditNavigationKey(character) && !fNative->Host().Has(kEditStyleReadOnly))
        fChanged = 1;
    return 0;
}

void VFrameTextEdit::GainFocus()
{
    VFrame::GainFocus();
    fNative->NoteFocus(true);
}

void VFrameTextEdit::LoseFocus(VFrame* newFocus)
{
    // The control hears of the loss before the base class acts on it, the reverse of the order in
    // GainFocus.
    fNative->NoteFocus(false);
    VFrame::LoseFocus(newFocus);
}

int32_t VFrameTextEdit::GetCursorId(const VClic& click) const
{
    return fNative->CursorAt(click.X(), click.Y());
}

void VFrameTextEdit::Idle()
{
    fChanged = 1;
    fModifiedMark = true;
}

// --- editing operations ---

int32_t VFrameTextEdit::GetText(VString& out, int32_t start, int32_t end) const
{
    const int32_t length = GetTextLength();
    // A negative or too large end means the end of the text. Start is then held at or below end,
    // so a reversed range gives an empty string and 0.
    if (end < 0 || end > length)
        end = length;
    start = std::clamp(start, 0, end);
    TextEditStringFromUnits(fText.substr(size_t(start), size_t(end - start)), out);
    return end - start;
}

void VFrameTextEdit::Cut()
{
    // A password's characters never leave the field.
    if (fSelStart == fSelEnd || fNative->Host().Has(kEditStylePassword) || !AcceptsInput(fSelStart, fSelEnd, 0))
        return;
    // Order matters twice here. PutOnClipboard clears the clipboard, so the RTF must be added
    // after it, and both have to be made before ReplaceRange removes the text and its runs.
    PutOnClipboard(fText.substr(size_t(fSelStart), size_t(fSelEnd - fSelStart)));
    if (gClipScrap != nullptr && HasStylesIn(fSelStart, fSelEnd)) {
        const std::string rtf = RichTextOf(fSelStart, fSelEnd);
        gClipScrap->RegisterFlavor(kClipKindRichText);
        // A clipboard keeping the text alone still serves its readers.
        (void)gClipScrap->PutFlavorData(kClipKindRichText, rtf.data(), int32_t(rtf.size()));
    }
    ReplaceRange(fSelStart, fSelEnd, u"");
    fModifiedMark = true;
    fChanged = 1;
}

void VFrameTextEdit::Copy()
{
    if (fSelStart == fSelEnd || fNative->Host().Has(kEditStylePassword))
        return;
    PutOnClipboard(fText.substr(size_t(fSelStart), size_t(fSelEnd - fSelStart)));
    // Styled text goes beside it as RTF (a clipboard short of memory keeps
    // the plain text only).
    if (gClipScrap != nullptr && HasStylesIn(fSelStart, fSelEnd)) {
        const std::string rtf = RichTextOf(fSelStart, fSelEnd);
        gClipScrap->RegisterFlavor(kClipKindRichText);
        // A clipboard keeping the text alone still serves its readers.
        (void)gClipScrap->PutFlavorData(kClipKindRichText, rtf.data(), int32_t(rtf.size()));
    }
}

void VFrameTextEdit::Paste()
{
    // Rich text is preferred. When the data cannot be fetched or is empty, the code goes on to the
    // plain text below.
    if (gClipScrap != nullptr && gClipScrap->HasFlavor(kClipKindRichText)) {
        OwnedHandle data = gClipScrap->GetFlavorData(kClipKindRichText);
        const int32_t size = data ? TbGetHandleSize(data.Get()) : 0;
        if (size > 0) {
            NativeRichFragment fragment;
            // Text without formatting in the RTF takes the base format, and so shows in the
            // frame's own font.
            NativeRtfRead(*data.Get(), size_t(size), BaseFormat(), &fragment);
            // Text past the maximum length is refused whole, never cut.
            if (!AcceptsInput(fSelStart, fSelEnd, fragment.text.size())) {
                TbSysBeep(1);
                return;
            }
            // Kept because ReplaceRange moves the selection to the end of the new text, while the
            // styles have to go on from where it began.
            const int32_t start = fSelStart;
            ReplaceRange(fSelStart, fSelEnd, fragment.text);
            ApplyFragmentStyles(start, fragment);
            fModifiedMark = true;
            fChanged = 1;
            return;
        }
    }
    std::u16string units = ClipboardText();
    if (!AcceptsInput(fSelStart, fSelEnd, units.size())) {
        TbSysBeep(1);
        return;
    }
    VText text;
    TextEditStringFromUnits(units, text);
    // This ends in ReplaceRange, so the paste becomes one undo step, not joined with typing.
    SetText(text, kTextEditReplaceSelection);
    fModifiedMark = true;
    fChanged = 1;
}

void VFrameTextEdit::Clear(bool)
{
    if (fSelStart == fSelEnd || !AcceptsInput(fSelStart, fSelEnd, 0))
        return;
    ReplaceRange(fSelStart, fSelEnd, u"");
    fModifiedMark = true;
    fChanged = 1;
}

void VFrameTextEdit::InsertDroppedText(const VString& text, int32_t position, const uint8_t* dropState)
{
    const bool sameEditor = dropState != nullptr && dropState[kDropStateSameEditor] != 0;
    const bool copy = dropState != nullptr && dropState[kDropStateCopy] != 0;
    const int32_t length = text.GetLength();
    // The control's owner may take the drop first; else the text must fit.
    EditDropOffer offer;
    offer.unicode = TextEditUnitsOf(text);
    int32_t dropX = 0, dropY = 0;
    // The offer is made with the place in text coordinates, before anything is changed, so an
    // owner that takes the drop finds the text untouched.
    PointFromChar(position, &dropX, &dropY);
    if (fNative->OfferDrop(offer, dropX, dropY))
        return;
    // A move inside the editor adds nothing to the length and is checked with 0; a copy or a drop
    // from elsewhere needs room for all its units.
    if (!AcceptsInput(position, position, !sameEditor || copy ? size_t(length) : 0)) {
        TbSysBeep(1);
        return;
    }
    int32_t end = 0;
    if (!sameEditor || copy) {
        SetSelection(position, position);
        SetText(text, kTextEditReplaceSelection);
        end = position + length;
    } else {
        // A move inside the editor: a position after the selection moves
        // back by the selection's length once the selection is gone.
        int32_t start = 0, selectionEnd = 0;
        GetSelection(&start, &selectionEnd);
        const int32_t selected = selectionEnd - start;
        // With units 2 to 5 selected and a drop at 9, three units go first, so the text lands at 6
        // and ends at 9. A drop before the selection keeps its position.
        if (position > selectionEnd)
            position -= selected;
        // The removal and the insertion after it are two separate edits, so taking a move back
        // needs two undo steps.
        Clear(false);
        SetSelection(position, position);
        SetText(text, kTextEditReplaceSelection);
        end = position + selected;
    }
    SetSelection(position, end);
    fChanged = 1;
    fModifiedMark = true;
}

void VFrameTextEdit::ForwardClick(VClic& click)
{
    if (fFilter != nullptr)
        fFilter->OnEditFrameClick(click, *this);
    else
        TakeClick(click);
}

void VFrameTextEdit::TakeClick(VClic& click)
{
    TbEventRecord event{};
    // The click is turned into a toolbox mouse-down record so that the control handles it by the
    // same path as an event. The place is clamped first, as the record holds 16-bit coordinates.
    event.what = kTbMouseDownEvent;
    event.where.h = int16_t(std::clamp<int32_t>(click.X(), -32768, 32767));
    event.where.v = int16_t(std::clamp<int32_t>(click.Y(), -32768, 32767));
    event.modifiers = uint16_t((click.IsShiftKey() ? kTbShiftKeyModifier : 0)
        | (click.IsCommandKey() ? kTbCommandKeyModifier : 0));
    (void)fNative->HandleMouseEvent(event, nullptr);   // the answer only tells of a native event's button-up
}

void VFrameTextEdit::ClickAt(int32_t x, int32_t y, bool shift, bool command)
{
    int32_t caretX = 0;
    // Frame coordinates become text coordinates: with a margin of 4 and a scroll of 20, x 50 is 66
    // in the text, and y grows by the height of the lines scrolled off the top.
    const int32_t index = HitPoint(x - fMarginLeft + fScrollX, y + fTopLine * GetLineHeight(), &caretX);
    // A click on a link opens it (the control says when).
    if (!shift && fNative->HandleLinkClick(index, command))
        return;
    // Extending keeps the anchor of a selection that exists; a bare caret becomes the anchor
    // itself.
    if (shift)
        Place(fSelStart == fSelEnd ? fActive : fAnchor, index);
    else
        Place(index, index);
    // Where text directions meet, one index can show at two places, so the place that was hit is
    // kept with it. This has to follow Place, which forgets a remembered place that belongs to
    // another index.
    fCaretIndex = index;
    fCaretX = caretX;
}

void VFrameTextEdit::SetText(const VString& text, int32_t mode)
{
    SetCharacters(TextEditUnitsOf(text), mode);
}

// --- the editor's own handling ---

void VFrameTextEdit::HandleKey(uint16_t character, uint8_t modifiers)
{
    const bool shift = (modifiers & kKeyShiftDown) != 0;
    const int32_t length = GetTextLength();
    auto moveTo = [&](int32_t index) {
        index = std::clamp(index, 0, length);
        if (shift)
            Place(fSelStart == fSelEnd ? fActive : fAnchor, index);
        else
            Place(index, index);
    };
    const bool command = (modifiers & kKeyCommandDown) != 0;
    // A command key that HandleCommandKey does not know goes on to the switch, where Command
    // changes what Home, End, Left and Right do.
    if (command && HandleCommandKey(character, shift))
        return;
    switch (character) {
    case kEditCharHome:
        moveTo(command ? 0 : LineStart(fActive));
        return;
    case kEditCharEnd:
        moveTo(command ? length : LineEndForCaret(fActive));
        return;
    case kEditCharPageUp:
    case kEditCharPageDown: {
        // A page is the lines the frame shows (one at least); a single line
        // has its start above it and its end below.
        const int32_t page = std::max(1, GetHeight() / std::max(1, GetLineHeight()));
        MoveVertically(character == kEditCharPageUp ? -page : page, shift);
        return;
    }
    case kEditCharLeft:
    case kEditCharRight:
        if (command) {
            // Words in reading order: in a right-to-left paragraph Left
            // goes forward.
            const bool forward = (character == kEditCharRight) != fRightToLeft;
            moveTo(WordStop(fActive, forward ? 1 : -1));
            return;
        }
        // Without Shift an arrow first collapses a selection to one of its ends; only a bare caret
        // or an extending one is stepped.
        if (fSelStart != fSelEnd && !shift)
            moveTo(character == kEditCharLeft ? fSelStart : fSelEnd);
        else
            StepVisually(character == kEditCharLeft ? -1 : 1, shift);
        return;
    case kEditCharUp:
        MoveVertically(-1, shift);
        return;
    case kEditCharDown:
        MoveVertically(1, shift);
        return;
    case kEditCharBackspace:
        // With an empty range and no units to add, the length test passes at any length, so this
        // refuses for a read-only field alone.
        if (!AcceptsInput(0, 0, 0))
            return;
        if (fSelStart != fSelEnd)
            ReplaceRange(fSelStart, fSelEnd, u"");
        else if (fSelStart > 0)
            ReplaceRange(fSelStart - 1, fSelStart, u"");
        else
            return;
        // Reached only when something was deleted; a backspace at the very start returns above
        // without marking a change.
        fModifiedMark = true;
        return;
    case kEditCharDelete:
        if (!AcceptsInput(0, 0, 0))
            return;
        if (fSelStart != fSelEnd)
            ReplaceRange(fSelStart, fSelEnd, u"");
        else if (fSelStart < length)
            ReplaceRange(fSelStart, fSelStart + 1, u"");
        else
            return;
        fModifiedMark = true;
        return;
    default:
        break;
    }
    // Other control codes are dropped here, and so is 0, the answer of TextEditCharacterOf for a
    // key without a meaning.
    if (character != kEditCharReturn && character != kKeyTab && character < 32)
        return;
    // Read-only text and text at its maximum length take no more: the key
    // beeps.
    if (!AcceptsInput(fSelStart, fSelEnd, 1)) {
        TbSysBeep(1);
        return;
    }
    // The flag is up only during this call. It lets ReplaceRange join typed characters into one
    // undo step and keeps pastes and deletions apart from them.
    fTyping = true;
    ReplaceRange(fSelStart, fSelEnd, std::u16string(1, char16_t(character)));
    fTyping = false;
    fModifiedMark = true;
}

bool VFrameTextEdit::HandleCommandKey(uint16_t character, bool shift)
{
    // A known letter counts as handled even when its command was refused, for example Cut without
    // a selection; otherwise HandleKey would go on and type the letter.
    switch (character) {
    case u'z': case u'Z':
        if (shift)
            Redo();
        else
            Undo();
        return true;
    case u'y': case u'Y':
        Redo();
        return true;
    case u'x': case u'X':
        Cut();
        return true;
    case u'c': case u'C':
        Copy();
        return true;
    case u'v': case u'V':
        Paste();
        return true;
    case u'a': case u'A':
        SelectAll();
        return true;
    case u'b': case u'B':
    case u'i': case u'I':
    case u'u': case u'U': {
        // The style turns on unless the whole selection has it already.
        int16_t state = 0;
        // Setting bit 0x20 makes an ASCII capital small: 0x42, 'B', becomes 0x62, 'b'.
        const char16_t lower = character | 0x20;
        int16_t (VFrameTextEdit::*get)(int16_t*, int32_t) const = lower == u'b' ? &VFrameTextEdit::GetBold
            : lower == u'i'                                          ? &VFrameTextEdit::GetItalic
                                                                     : &VFrameTextEdit::GetUnderline;
        int16_t (VFrameTextEdit::*set)(int32_t, int32_t) = lower == u'b' ? &VFrameTextEdit::SetBold
            : lower == u'i'                                      ? &VFrameTextEdit::SetItalic
                                                                 : &VFrameTextEdit::SetUnderline;
        // A getter answers 1 when the selection is mixed and leaves state alone. Mixed and all-off
        // both turn the style on, so a second press on the same selection turns it off.
        const bool mixed = (this->*get)(&state, kTextEditScopeSelection) != 0;
        (this->*set)(mixed || state == 0 ? 1 : 0, kTextEditScopeSelection);
        return true;
    }
    default:
        return false;
    }
}

int32_t VFrameTextEdit::WordStop(int32_t from, int32_t direction) const
{
    const std::vector<int32_t> starts =
        NativeTextWordStarts(reinterpret_cast<const uint16_t*>(fText.data()), GetTextLength());
    // Both searches go strictly past the position. With word starts 0, 6 and 12, from 6 the stops
    // are 12 and 0, and from 8 they are 12 and 6. Beyond the last start the text's end is used,
    // before the first one 0.
    if (direction > 0) {
        auto next = std::upper_bound(starts.begin(), starts.end(), from);
        return next != starts.end() ? *next : GetTextLength();
    }
    auto before = std::lower_bound(starts.begin(), starts.end(), from);
    return before != starts.begin() ? *(before - 1) : 0;
}

// --- undo ---

void VFrameTextEdit::ClearUndo()
{
    fUndo.clear();
    fRedo.clear();
}

void VFrameTextEdit::Undo()
{
    if (fUndo.empty() || fNative->Host().Has(kEditStyleReadOnly))
        return;
    // The step is moved out of one list, completed, and put on the other. Undo and Redo write to
    // fText directly because ReplaceRange would record the reversal as a new edit and empty the
    // redo list.
    Edit edit = std::move(fUndo.back());
    fUndo.pop_back();
    // The styles of the text the step put in, for its redoing.
    if (fRich != nullptr)
        edit.insertedRuns = fRich->Copy(edit.start, edit.start + int32_t(edit.inserted.size())).runs;
    // The inserted text gives way to the removed one: a step that put "abc" over "x" at 4 takes
    // three units from 4 and puts "x" back. The runs must follow the text in MirrorChange before
    // the old styles can be laid on it.
    fText.replace(size_t(edit.start), edit.inserted.size(), edit.removed);
    MirrorChange(edit.start, int32_t(edit.inserted.size()), edit.removed);
    ApplyRuns(edit.start, edit.removedRuns);
    // The selection returns as it was before the edit, including which end was the active one.
    Place(edit.anchorBefore, edit.activeBefore);
    fRedo.push_back(std::move(edit));
    fModifiedMark = true;
    fChanged = 1;
}

void VFrameTextEdit::Redo()
{
    if (fRedo.empty() || fNative->Host().Has(kEditStyleReadOnly))
        return;
    Edit edit = std::move(fRedo.back());
    fRedo.pop_back();
    fText.replace(size_t(edit.start), edit.removed.size(), edit.inserted);
    MirrorChange(edit.start, int32_t(edit.removed.size()), edit.inserted);
    ApplyRuns(edit.start, edit.insertedRuns);
    // Redoing leaves the caret behind the text put in again, where the edit itself had left it.
    const int32_t caret = edit.start + int32_t(edit.inserted.size());
    Place(caret, caret);
    fUndo.push_back(std::move(edit));
    fModifiedMark = true;
    fChanged = 1;
}

uint8_t VFrameTextEdit::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    switch (code) {
    case kEditMsgUndo: Undo(); return 1;
    case kEditMsgRedo: Redo(); return 1;
    case kEditMsgCut: Cut(); return 1;
    case kEditMsgCopy: Copy(); return 1;
    case kEditMsgPaste: Paste(); return 1;
    case kEditMsgClear: Clear(false); return 1;
    case kEditMsgSelectAll: SelectAll(); return 1;
    default: return VFrame::SendMessage(sender, code, data);
    }
}

int32_t VFrameTextEdit::GetEditCommandFlags() const
{
    int32_t flags = kEditFlagPaste;
    if (!fUndo.empty())
        flags |= kEditFlagUndo;
    if (!fRedo.empty())
        flags |= kEditFlagRedo;
    // Clear is offered only with a selection, because Clear does nothing without one.
    if (fSelStart != fSelEnd)
        flags |= kEditFlagCut | kEditFlagCopy | kEditFlagClear;
    if (!fText.empty() && (fSelStart != 0 || fSelEnd != GetTextLength()))
        flags |= kEditFlagSelectAll;
    return flags;
}

void VFrameTextEdit::SetCharacters(const std::u16string& units, int32_t mode)
{
    if (mode == kTextEditReplaceAll || mode == kTextEditReplaceKeepingAlignment) {
        // Read before the runs are dropped. When the alignment is kept, that of the first
        // paragraph serves the whole new text; replacing all goes back to left.
        const NativeRichAlign kept = mode == kTextEditReplaceAll ? NativeRichAlign::kLeft
            : fRich != nullptr                                   ? fRich->ParaFormat(0).align
                                                                 : fPlainAlign;
        fText = units;
        fRich.reset();
        fPlainAlign = kept;
        TextChanged();
        // The recorded steps hold offsets into the text just thrown away, so they cannot be
        // applied to the new one.
        ClearUndo();
        Place(0, 0);
    } else if (mode == kTextEditReplaceSelection) {
        ReplaceRange(fSelStart, fSelEnd, units);
    }
}

// The common path of typing, deleting, pasting and replacing the selection. It limits the range to
// the text, records the step, changes fText, has the runs follow and puts the caret behind the new
// units. Code that changes fText without it must call MirrorChange or TextChanged itself.
void VFrameTextEdit::ReplaceRange(int32_t start, int32_t end, const std::u16string& units)
{
    const int32_t length = GetTextLength();
    end = std::clamp(end, 0, length);
    start = std::clamp(start, 0, end);
    // Nothing goes and nothing comes: only the caret moves, and neither the undo nor the redo list
    // is touched.
    if (start == end && units.empty()) {
        Place(start, start);
        return;
    }
    // A typed character right after the typing before it joins its step.
    Edit* last = fUndo.empty() ? nullptr : &fUndo.back();
    // Typing "cat" at 7 makes one step: 'c' opens it, 'a' arrives at 8, which is 7 + 1, and is
    // appended. A selection, a caret moved elsewhere or a step waiting to be redone starts a new
    // one.
    if (fTyping && start == end && last != nullptr && last->typed && fRedo.empty()
        && last->start + int32_t(last->inserted.size()) == start) {
        last->inserted += units;
    } else {
        // The removed text, its runs and the selection are captured here, before the lines below
        // change all three. The runs of the inserted text are left empty and filled in by Undo.
        fUndo.push_back({start, fText.substr(size_t(start), size_t(end - start)), units, fAnchor, fActive, fTyping,
            fRich != nullptr ? fRich->Copy(start, end).runs : std::vector<NativeRichRun>{}, {}});
        // When a 201st step is added, the oldest one is dropped.
        if (fUndo.size() > kUndoDepth)
            fUndo.erase(fUndo.begin());
    }
    // A new edit makes the undone steps unusable, as their offsets fit the text from before it.
    fRedo.clear();
    fText.replace(size_t(start), size_t(end - start), units);
    MirrorChange(start, end - start, units);
    const int32_t caret = start + int32_t(units.size());
    Place(caret, caret);
}

// --- selection ---

void VFrameTextEdit::GetSelection(int32_t* start, int32_t* end) const
{
    if (start != nullptr)
        *start = fSelStart;
    if (end != nullptr)
        *end = fSelEnd;
}

void VFrameTextEdit::SetSelection(int32_t start, int32_t end)
{
    const int32_t length = GetTextLength();
    // A negative end means the end of the text, so 0 and -1 select everything. Reversed ends are
    // put in order, which makes the lower one the anchor.
    if (end < 0 || end > length)
        end = length;
    start = std::clamp(start, 0, length);
    Place(std::min(start, end), std::max(start, end));
}

// Keeps the rule the others rely on: both ends lie inside the text and fSelStart is not above
// fSelEnd, while fActive stays the end that moves and shows the caret.
void VFrameTextEdit::Place(int32_t anchor, int32_t active)
{
    const int32_t length = GetTextLength();
    fAnchor = std::clamp(anchor, 0, length);
    fActive = std::clamp(active, 0, length);
    fSelStart = std::min(fAnchor, fActive);
    fSelEnd = std::max(fAnchor, fActive);
    // The remembered caret place is good for one index only. Callers that know the new place must
    // set it after this call.
    if (fCaretIndex != fActive)
        fCaretIndex = -1;
}

void VFrameTextEdit::SelectAll()
{
    SetSelection(0, -1);
}

// --- measuring ---

int32_t VFrameTextEdit::LineStart(int32_t index) const
{
    if (WrapsLines()) {
        const std::vector<int32_t>& starts = WrappedLineStarts();
        // The last start at or before the index: with starts 0, 40 and 75, index 40 is on the line
        // that begins at 40. The list begins with 0, so stepping back one entry stays inside it.
        return *(std::upper_bound(starts.begin(), starts.end(), std::max(0, index)) - 1);
    }
    while (index > 0 && fText[size_t(index - 1)] != kLineBreak)
        --index;
    return index;
}

int32_t VFrameTextEdit::LineEnd(int32_t index) const
{
    const int32_t length = GetTextLength();
    if (WrapsLines()) {
        const int32_t next = NextLineStart(LineStart(index));
        if (next < 0)
            return length;
        // After a hard break the line ends before the return character. After a soft wrap its end
        // is the next line's start, so one index then stands for both.
        return fText[size_t(next - 1)] == kLineBreak ? next - 1 : next;
    }
    while (index < length && fText[size_t(index)] != kLineBreak)
        ++index;
    return index;
}

int32_t VFrameTextEdit::LineEndForCaret(int32_t index) const
{
    const int32_t end = LineEnd(index);
    if (end >= GetTextLength() || fText[size_t(end)] == kLineBreak)
        return end;
    // At a soft wrap the end index shows on the line below, so the End key stops one unit earlier:
    // for a line from 0 to 40 it goes to 39, but not before the line's own start.
    return std::max(LineStart(index), end - 1);
}

int32_t VFrameTextEdit::NextLineStart(int32_t start) const
{
    if (WrapsLines()) {
        const std::vector<int32_t>& starts = WrappedLineStarts();
        const auto next = std::upper_bound(starts.begin(), starts.end(), std::max(0, start));
        return next != starts.end() ? *next : -1;
    }
    // A text that ends in a break has one more, empty line: for "ab" and a return the next start
    // is 3, the text's length, and the call after that gives -1, which ends the loops over lines.
    const int32_t end = LineEnd(start);
    return end < GetTextLength() ? end + 1 : -1;
}

bool VFrameTextEdit::WrapsLines() const
{
    const CTxtWinHost& host = fNative->Host();
    // Wrapping needs a multi-line control, its word-wrap flag and some width to wrap in; without
    // one of them only line breaks make lines.
    return host.Has(kEditStyleMultiline) && (host.Flags() & kEditHostWordWrap) != 0 && WrapWidth() > 0;
}

int32_t VFrameTextEdit::WrapWidth() const
{
    // The last column stays free, as where the forms draw a text they do
    // not edit, so that a text shows the same lines edited or not.
    return GetWidth() - 1 - fMarginLeft - fMarginRight;
}

const std::vector<int32_t>& VFrameTextEdit::WrappedLineStarts() const
{
    const int32_t width = WrapWidth();
    const bool password = fNative->Host().Has(kEditStylePassword);
    // The starts are reused while the text's revision, the width, the font and the password
    // display are the same. A change of margin or frame size needs no call of its own, since it
    // shows in the width.
    if (!fWrap.starts.empty() && fWrap.revision == fRevision && fWrap.width == width && fWrap.font == fShownFont
        && fWrap.password == password)
        return fWrap.starts;
    fWrap.starts.clear();
    fWrap.revision = fRevision;
    fWrap.width = width;
    fWrap.font = fShownFont;
    fWrap.password = password;
    const int32_t length = GetTextLength();
    for (int32_t start = 0;;) {
        int32_t end = start;
        while (end < length && fText[size_t(end)] != kLineBreak)
            ++end;
        // Each paragraph adds at least its own start, also an empty one, so a text ending in a
        // break gets its last line and an empty text gets the single start 0.
        WrapParagraph(start, end, width, &fWrap.starts);
        if (end >= length)
            break;
        start = end + 1;
    }
    return fWrap.starts;
}

void VFrameTextEdit::WrapParagraph(int32_t start, int32_t end, int32_t width, std::vector<int32_t>* starts) const
{
    const std::u16string& shown = ShownText();
    NativeTextLayout layout;
    // Measured on the shown text, so a password wraps by its bullets, and with the same layout
    // code that later draws the line.
    const auto fits = [&](int32_t count) {
        LayoutLine(start, start + count, &layout);
        return layout.Width() <= width;
    };
    const auto isHigh = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    for (;;) {
        starts->push_back(start);
        const int32_t rest = end - start;
        // An empty or one-unit rest cannot be split and stays on this line however narrow the
        // frame is.
        if (rest <= 1)
            return;
        // The longest beginning that fits: found by doubling, then halving,
        // so that a long paragraph is laid out a line's length at a time.
        int32_t fit = 0;
        int32_t over = 0;
        // If 50 units of 200 fit, the probes 8, 16 and 32 fit and 64 does not; the halving then
        // tries 48, 56, 52, 50 and 51 and ends with 50.
        for (int32_t count = 8;; count *= 2) {
            const int32_t probe = std::min(count, rest);
            if (!fits(probe)) {
                over = probe;
                break;
            }
            fit = probe;
            if (probe == rest)
                break;
        }
        if (fit == rest)
            return;
        // Throughout, fit units fit and over units do not, so the loop ends with the two next to
        // each other.
        while (over - fit > 1) {
            const int32_t middle = fit + (over - fit) / 2;
            if (fits(middle))
                fit = middle;
            else
                over = middle;
        }
        // Cut at the last blank that fits; a word wider than the line at
        // its last unit that fits.
        int32_t cut = 0;
        // The search starts at the unit just behind the fitting part: when that is a blank, the
        // last word ends exactly at the edge and stays whole on this line.
        for (int32_t i = fit; i > 0 && cut == 0; --i) {
            if (shown[size_t(start + i)] == u' ')
                cut = i;
        }
        if (cut == 0) {
            // At least one unit is taken even when none fits, or the outer loop would not move on.
            cut = std::max(fit, 1);
            // A cut between the halves of a surrogate pair moves back before the pair, or past it
            // when the pair is all there is on the line.
            if (isHigh(shown[size_t(start + cut - 1)]) && cut < rest && isLow(shown[size_t(start + cut)]))
                cut = cut > 1 ? cut - 1 : cut + 1;
        }
        // The blanks after the cut stay at the end of the line.
        int32_t next = start + cut;
        while (next < end && shown[size_t(next)] == u' ')
            ++next;
        // Blanks alone after the cut do not make a line of their own.
        if (next >= end)
            return;
        start = next;
    }
}

int32_t VFrameTextEdit::GetLineCount() const
{
    if (WrapsLines())
        return int32_t(WrappedLineStarts().size());
    return 1 + int32_t(std::count(fText.begin(), fText.end(), kLineBreak));
}

void VFrameTextEdit::SetTextFont(NativeFont* font)
{
    // The new font is retained before the old one is released, so setting the font the frame
    // already has cannot free it in between.
    NativeFontRetain(font);
    if (fShownFont != fFont)
        NativeFontRelease(fShownFont);
    // Cleared because its reference is gone, or goes with fFont in the next line; RemakeShownFont
    // would otherwise release it a second time.
    fShownFont = nullptr;
    NativeFontRelease(fFont);
    fFont = font;
    RemakeShownFont();
}

void VFrameTextEdit::RemakeShownFont()
{
    // The run fonts are made from the shown font and its zoom, so they cannot outlast it.
    DropRunFonts();
    if (fShownFont != fFont)
        NativeFontRelease(fShownFont);
    fShownFont = fFont;
    NativeFontDescription description;
    if (fFont != nullptr && (fZoomNumerator != fZoomDenominator) && NativeFontGetDescription(fFont, &description)) {
        // Computed in 64 bits so the product cannot overflow. A height of -13 at 3 to 2 becomes
        // -19, the fraction being dropped.
        const int64_t height = int64_t(description.height) * fZoomNumerator / fZoomDenominator;
        description.height = int32_t(std::clamp<int64_t>(height, -2000, 2000));
        // A small height can divide down to zero, such as -1 at 1 to 4, and would then no longer
        // name a size; -1 keeps one pixel.
        if (description.height == 0)
            description.height = -1;
        if (NativeFont* zoomed = NativeFontCreate(description))
            fShownFont = zoomed;
    }
    fCaretIndex = -1;
    // The kept pieces are found by their text alone, so a new revision would not be enough:
    // layouts made with the former font would be taken again.
    fLineCache.reset();
    TextChanged();
}

void VFrameTextEdit::SetZoom(int32_t numerator, int32_t denominator)
{
    // A ratio that is zero or negative in either part stands for no zoom.
    if (numerator <= 0 || denominator <= 0)
        numerator = denominator = 1;
    if (numerator == fZoomNumerator && denominator == fZoomDenominator)
        return;
    fZoomNumerator = numerator;
    fZoomDenominator = denominator;
    RemakeShownFont();
}

void VFrameTextEdit::SetMargins(int32_t left, int32_t right)
{
    fMarginLeft = std::max(0, left);
    fMarginRight = std::max(0, right);
    fCaretIndex = -1;
}

void VFrameTextEdit::SetTopLine(int32_t line)
{
    fTopLine = std::clamp(line, 0, GetLineCount() - 1);
}

int32_t VFrameTextEdit::LineStartOf(int32_t line) const
{
    if (WrapsLines()) {
        const std::vector<int32_t>& starts = WrappedLineStarts();
        // A line number past the end gives the last line's start and a negative one the first. The
        // loop below does the same for text that does not wrap.
        return starts[size_t(std::clamp(line, 0, int32_t(starts.size()) - 1))];
    }
    int32_t start = 0;
    for (int32_t n = 0; n < line; ++n) {
        const int32_t end = LineEnd(start);
        if (end >= GetTextLength())
            return start;
        start = end + 1;
    }
    return start;
}

int32_t VFrameTextEdit::GetTextWidth() const
{
    int64_t widest = 0;
    // Each pass lays its line out, so the cost grows with the whole text, and the cached line is
    // afterwards the last one.
    for (int32_t start = 0; start >= 0; start = NextLineStart(start))
        widest = std::max<int64_t>(widest, Line(start, LineEnd(start)).width);
    return int32_t(std::min<int64_t>(widest, INT32_MAX));
}

NativeCharFormat VFrameTextEdit::GetCharFormatAt(int32_t index) const
{
    if (fRich == nullptr)
        return BaseFormat();
    return fRich->FormatAt(std::clamp(index, 0, GetTextLength()));
}

std::u16string VFrameTextEdit::LinkTextAt(int32_t index) const
{
    const int32_t length = GetTextLength();
    if (index < 0 || index >= length)
        return {};
    // Blanks, control codes, angle brackets and double quotes end a word; the word around the
    // index is then grown in both directions up to such a unit.
    auto isStop = [](char16_t c) { return c <= u' ' || c == u'<' || c == u'>' || c == u'"'; };
    if (isStop(fText[size_t(index)]))
        return {};
    int32_t start = index;
    while (start > 0 && !isStop(fText[size_t(start - 1)]))
        --start;
    int32_t end = index;
    while (end < length && !isStop(fText[size_t(end)]))
        ++end;
    std::u16string word = fText.substr(size_t(start), size_t(end - start));
    static const char16_t* const kStarts[] = {u"http://", u"https://", u"ftp://", u"mailto:", u"www."};
    for (const char16_t* prefix : kStarts) {
        const std::u16string p(prefix);
        if (word.size() > p.size() && word.compare(0, p.size(), p) == 0)
            return p == u"www." ? u"http://" + word : word;
    }
    return {};
}

bool VFrameTextEdit::AcceptsInput(int32_t start, int32_t end, size_t count) const
{
    const CTxtWinHost& host = fNative->Host();
    if (host.Has(kEditStyleReadOnly))
        return false;
    // With a limit of 10 and 8 units of which 2 are selected, inserting 4 gives 10 and passes,
    // while 5 gives 11 and is refused.
    const int64_t after = int64_t(GetTextLength()) - (end - start) + int64_t(count);
    // Shortening a text already past the limit stays allowed.
    return after <= host.MaxLength() || after <= GetTextLength() - (end - start);
}

const std::u16string& VFrameTextEdit::ShownText() const
{
    if (!fNative->Host().Has(kEditStylePassword))
        return fText;
    // One bullet stands for each unit, so every index into fText is good for the shown text too. A
    // change of the text at the same length needs no new bullets.
    if (fBullets.size() != fText.size() || (!fBullets.empty() && fBullets[0] != fNative->Host().PasswordChar()))
        fBullets.assign(fText.size(), fNative->Host().PasswordChar());
    return fBullets;
}

void VFrameTextEdit::SetRightToLeft(bool rightToLeft)
{
    fRightToLeft = rightToLeft;
    fCaretIndex = -1;
    // The direction is not part of what Line compares, so the stored line has to be dropped for
    // the new direction to take effect.
    fLineCache.reset();
}

int32_t VFrameTextEdit::GetLineHeight() const
{
    NativeTextMetrics metrics;
    if (fShownFont != nullptr && NativeFontGetMetrics(fShownFont, &metrics) && metrics.height > 0)
        return metrics.height;
    return kTextEditLineHeight;
}

// Tries the layouts from the richest to the simplest: styled advances by run, then the shown font
// alone, and last fixed cells, which are used when there is no font or its layout fails. Start and
// end are indices into the whole text.
void VFrameTextEdit::LayoutLine(int32_t start, int32_t end, NativeTextLayout* layout) const
{
    const auto* units = reinterpret_cast<const uint16_t*>(ShownText().data()) + start;
    const uint32_t flags = fRightToLeft ? kNativeLayoutRtl : 0;
    if (fShownFont != nullptr && end > start && HasStylesIn(start, end)) {
        // Each unit as wide as its run's font makes it.
        std::vector<int32_t> advances(size_t(end - start), 0);
        bool measured = true;
        int32_t at = 0;
        for (const NativeRichRun& run : fRich->Runs()) {
            // The part of the run that lies on this line. For a line from 5 to 20 and a run from
            // 10 to 30 it is 10 to 20, whose widths go into the advances from place 5 on.
            const int32_t from = std::max(at, start);
            const int32_t to = std::min(at + run.length, end);
            if (from < to) {
                NativeFont* font = RunFont(run.format);
                // One run that cannot be measured spoils the set, and the line is then laid out in
                // the shown font below.
                measured = measured && font != nullptr
                    && NativeFontUnitWidths(font, units + (from - start), to - from, advances.data() + (from - start));
            }
            at += run.length;
            if (at >= end)
                break;
        }
        if (measured && layout->Build(fShownFont, units, end - start, flags, advances.data()))
            return;
    }
    if (fShownFont == nullptr || !layout->Build(fShownFont, units, end - start, flags))
        layout->BuildFixed(units, end - start, kTextEditCharWidth, flags);
}

const TextEditLine& VFrameTextEdit::Line(int32_t start, int32_t end) const
{
    if (fLineCache == nullptr)
        fLineCache = std::make_unique<TextEditLineCache>();
    TextEditLineCache& cache = *fLineCache;
    TextEditLine& line = cache.line;
    // An empty piece list means that nothing has been laid out yet; after that a line has at least
    // one piece, even when it has no text.
    if (line.start == start && line.end == end && line.revision == fRevision && !line.pieces.empty())
        return line;
    line.start = start;
    line.end = end;
    line.revision = fRevision;
    line.width = 0;
    line.pieces.clear();
    const char16_t* units = ShownText().data() + start;
    const int32_t count = end - start;
    const auto* codes = reinterpret_cast<const uint16_t*>(units);
    // Cutting into pieces needs a long line in one font, running left to right. A styled line
    // stays whole because its advances come from several fonts.
    const bool pieced = count >= kPiecedLineUnits && fShownFont != nullptr && !fRightToLeft && !HasStylesIn(start, end)
        && !NativeTextHasDirectionControls(codes, count);
    if (!pieced) {
        auto layout = std::make_shared<NativeTextLayout>();
        LayoutLine(start, end, layout.get());
        line.width = layout->Width();
        line.pieces.push_back({0, count, 0, std::move(layout)});
        // Kept pieces are of use only while a long line is being edited, so a line laid out whole
        // lets them go.
        cache.pieces.clear();
        return line;
    }
    std::unordered_map<std::u16string, std::shared_ptr<NativeTextLayout>> kept;
    int32_t pieceStart = 0;
    int64_t x = 0;
    for (int32_t at = 0; at < count; ++at) {
        // A piece closes at a segment end and, whatever stands there, at the line's last unit, so
        // no unit is left out.
        if (at + 1 < count && !NativeTextIsSegmentEnd(codes, count, at))
            continue;
        const int32_t length = at + 1 - pieceStart;
        std::u16string text(units + pieceStart, size_t(length));
        std::shared_ptr<NativeTextLayout> layout;
        if (auto it = cache.pieces.find(text); it != cache.pieces.end()) {
            layout = it->second;
        } else {
            layout = std::make_shared<NativeTextLayout>();
            LayoutLine(start + pieceStart, start + at + 1, layout.get());
        }
        line.pieces.push_back({pieceStart, length, int32_t(x), layout});
        x += layout->Width();
        // Only the pieces of this line go into the new map, which drops those no longer in use. It
        // comes after the width is added, because the text and the layout are moved away here.
        kept.emplace(std::move(text), std::move(layout));
        pieceStart = at + 1;
    }
    line.width = x;
    cache.pieces = std::move(kept);
    return line;
}

void VFrameTextEdit::TextChanged()
{
    // Line and WrappedLineStarts compare this number to see whether their results still hold.
    // Whatever changes the text, its styles or its paragraphs has to raise it.
    ++fRevision;
}

int32_t VFrameTextEdit::HitPoint(int32_t x, int32_t y, int32_t* caretX) const
{
    // A y above the text counts as the first line; one below it ends at the last, since
    // LineStartOf stops there.
    const int32_t start = LineStartOf(std::max(0, y / GetLineHeight()));
    const TextEditLine& layout = Line(start, LineEnd(start));
    // The caret's x is returned without the alignment offset, which is the form fCaretX keeps and
    // DrawLine adds its own left edge to.
    const NativeLayoutCaret caret = layout.HitTest(x - AlignOffset(start, layout.width));
    if (caretX != nullptr)
        *caretX = caret.x;
    return start + caret.index;
}

int32_t VFrameTextEdit::CharFromPoint(int32_t x, int32_t y) const
{
    return HitPoint(x, y, nullptr);
}

void VFrameTextEdit::PointFromChar(int32_t index, int32_t* x, int32_t* y) const
{
    index = std::clamp(index, 0, GetTextLength());
    // The place is in text coordinates: x includes the alignment but not the margin or the scroll,
    // and y counts from the first line of the text, not from the first one shown.
    const int32_t start = LineStart(index);
    const int32_t line = LineOfIndex(start);
    if (x != nullptr) {
        const TextEditLine& layout = Line(start, LineEnd(index));
        *x = layout.CaretX(index - start) + AlignOffset(start, layout.width);
    }
    if (y != nullptr)
        *y = line * GetLineHeight();
}

void VFrameTextEdit::GetCaretPoint(int32_t* x, int32_t* y) const
{
    PointFromChar(fActive, x, y);
    // The remembered place wins over the computed one while it still belongs to the active end; it
    // gets the same alignment offset that PointFromChar adds.
    if (x != nullptr && fCaretIndex == fActive) {
        const int32_t start = LineStart(fActive);
        *x = fCaretX + AlignOffset(start, Line(start, LineEnd(start)).width);
    }
}

void VFrameTextEdit::StepVisually(int32_t direction, bool extend)
{
    const int32_t length = GetTextLength();
    const int32_t from = fActive;
    const int32_t start = LineStart(from);
    const int32_t end = LineEnd(from);
    const TextEditLine& line = Line(start, end);
    NativeLayoutCaret caret{from - start, line.CaretX(from - start)};
    // The step must begin where the caret is seen, not at the other place its index may have, or
    // it would jump between text directions.
    if (fCaretIndex == from)
        caret.x = fCaretX;
    const NativeLayoutCaret moved = line.MoveVisually(caret, direction);
    int32_t index = from;
    int32_t x = -1;
    if (moved.index != caret.index) {
        index = start + moved.index;
        x = moved.x;
    } else {
        // At the line's edge: over the line break, to the line before or
        // after in reading order.
        const bool backward = (direction < 0) != fRightToLeft;
        // Backward goes to the unit before the line: the place before its hard break, or the last
        // unit of a wrapped line.
        if (backward && start > 0)
            index = start - 1;
        else if (!backward && end < length)
            index = fText[size_t(end)] == kLineBreak ? end + 1 : end;
    }
    Place(extend ? (fSelStart == fSelEnd ? from : fAnchor) : index, index);
    // After a step to another line x is still -1, so the remembered place is cleared and computed
    // anew from the index. This has to follow Place.
    if (x >= 0 || index != from) {
        fCaretIndex = x >= 0 ? index : -1;
        fCaretX = x;
    }
}

void VFrameTextEdit::MoveVertically(int32_t lines, bool extend)
{
    int32_t x = 0, y = 0;
    // Extending moves the active end from where it is seen. Otherwise Up starts from the
    // selection's first line and Down from its last.
    if (extend)
        GetCaretPoint(&x, &y);
    else
        PointFromChar(lines < 0 ? fSelStart : fSelEnd, &x, &y);
    const int32_t lineHeight = GetLineHeight();
    y += lines * lineHeight;
    // Above the first line: the text's start; below the last: its end.
    int32_t index = 0;
    // With three lines of 16 pixels, a target of 48 or more is the text's end, and a negative one
    // leaves index 0.
    if (y >= GetLineCount() * lineHeight)
        index = GetTextLength();
    else if (y >= 0)
        index = CharFromPoint(x, y);
    if (extend)
        Place(fSelStart == fSelEnd ? fActive : fAnchor, index);
    else
        SetSelection(index, index);
}

// --- clipboard ---

std::u16string VFrameTextEdit::ClipboardText() const
{
    VText text;
    if (gClipScrap == nullptr || !gClipScrap->GetTextInto(text))
        return {};
    return TextEditUnitsOf(text);
}

void VFrameTextEdit::PutOnClipboard(const std::u16string& units) const
{
    if (gClipScrap == nullptr)
        return;
    VText text;
    TextEditStringFromUnits(units, text);
    gClipScrap->Clear();
    // A clipboard short of memory keeps nothing: the copy is lost, the text
    // stays as it is.
    (void)gClipScrap->PutText(text);
}

// --- drawing ---

namespace {

// Fills [left, right) x [top, bottom) in a colour (the DC's fill leaves out
// the last column and row, as a rectangle without pen does).
void FillBox(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    if (right <= left || bottom <= top)
        return;
    NativeBrushRef brush = NativeBrushCreateSolid(colour);
    NativeDCFillRectangle(dc, left, top, right + 1, bottom + 1, brush);
    NativeBrushDelete(brush);
}

} // namespace

int32_t VFrameTextEdit::LineOfIndex(int32_t index) const
{
    index = std::clamp(index, 0, GetTextLength());
    if (WrapsLines()) {
        const std::vector<int32_t>& starts = WrappedLineStarts();
        // Gives the last line start at or before the index, so an index at a soft wrap counts for
        // the lower line, as it does in LineStart.
        return int32_t(std::upper_bound(starts.begin(), starts.end(), index) - starts.begin()) - 1;
    }
    return int32_t(std::count(fText.begin(), fText.begin() + index, kLineBreak));
}

void VFrameTextEdit::DrawContent(VPainter& painter)
{
    NativeDCRef dc = painter.GetDC();
    if (dc == nullptr)
        return;
    const int32_t x = painter.GetOriginX();
    const int32_t y = painter.GetOriginY();
    // The paint clip keeps the drawing inside its rectangle.
    NativeRegionRef savedClip = nullptr;
    int32_t hadClip = 0;
    if (const int32_t* clip = fNative->PaintClip()) {
        // The DC's clip is copied before it is narrowed. The answer 1 means that there was one;
        // otherwise the end of this method selects null, which removes the clip altogether.
        savedClip = NativeRegionCreateRect(0, 0, 0, 0);
        hadClip = savedClip != nullptr ? NativeDCGetClipRegion(dc, savedClip) : -1;
        NativeDCIntersectClipRect(dc, x + clip[0], y + clip[1], x + clip[2], y + clip[3]);
    }
    if (DrawsField())
        FillBox(dc, x, y, x + GetWidth(), y + GetHeight(), fBackColour);
    // May change the horizontal scroll that each DrawLine below uses, so it has to come before the
    // lines.
    KeepCaretInView();
    const int32_t lines = GetLineCount();
    const int32_t lineHeight = GetLineHeight();
    // The text may have lost lines since the top line was set.
    fTopLine = std::clamp(fTopLine, 0, lines - 1);
    // A line that shows only in part is drawn too: at a height of 40 and lines of 16, the ones at
    // 0, 16 and 32.
    for (int32_t line = fTopLine; line < lines && (line - fTopLine) * lineHeight < GetHeight(); ++line)
        DrawLine(painter, line);
    if (savedClip != nullptr) {
        NativeDCSelectClipRegion(dc, hadClip == 1 ? savedClip : nullptr);
        NativeRegionDelete(savedClip);
    }
}

bool VFrameTextEdit::DrawsField() const
{
    // A transparent frame lets what lies under it show, except while it has
    // the focus.
    return !HasOption(kTextEditOptionTransparent) || IsFocused();
}

void VFrameTextEdit::ShowingChanged()
{
    // For changes in how the text shows while its units stay the same. The new revision makes the
    // wrapping be worked out again too.
    fCaretIndex = -1;
    fLineCache.reset();
    TextChanged();
}

void VFrameTextEdit::KeepCaretInView()
{
    // A frame narrower than a caret's margin has nothing to scroll.
    const int32_t width = GetWidth() - 2 - fMarginLeft - fMarginRight;
    // Wrapped lines fit the frame: nothing to scroll.
    if (width <= 2 || WrapsLines()) {
        fScrollX = 0;
        return;
    }
    int32_t caretX = 0;
    GetCaretPoint(&caretX, nullptr);
    // With a width of 100, a caret at 130 scrolls by 30 and stands at the right edge. Going left,
    // a caret at 90 under a scroll of 120 sets it to 57, so a third of the width stays visible
    // before it.
    if (caretX - fScrollX > width)
        fScrollX = caretX - width;
    else if (caretX < fScrollX)
        fScrollX = std::max(0, caretX - width / 3);
}

// Paints in layers: field colour, run backgrounds, selection, characters, then the caret or the
// composition. Each covers the one before, so their order must stay.
void VFrameTextEdit::DrawLine(VPainter& painter, int32_t line)
{
    NativeDCRef dc = painter.GetDC();
    if (dc == nullptr || line < 0)
        return;
    // The line's units.
    if (line >= GetLineCount())
        return;
    const int32_t start = LineStartOf(line);
    const int32_t end = LineEnd(start);
    const int32_t lineHeight = GetLineHeight();
    // This may scroll, and it measures the caret through Line, so it has to be done before the
    // left edge is computed and before the layout reference is taken below.
    if (fActive >= start && fActive <= end)
        KeepCaretInView();
    const int32_t top = painter.GetOriginY() + (line - fTopLine) * lineHeight;
    // DrawContent has filled the field already; filling the line again lets one line be redrawn by
    // itself.
    if (DrawsField())
        FillBox(dc, painter.GetOriginX(), top, painter.GetOriginX() + GetWidth(), top + lineHeight, fBackColour);
    const TextEditLine& lineLayout = Line(start, end);
    // Everything on the line from here stands scrolled, at its alignment,
    // inside the margins.
    const int32_t left = painter.GetOriginX() + fMarginLeft - fScrollX + AlignOffset(start, lineLayout.width);

    const NativeTextLayout& layout = *lineLayout.pieces.front().layout;
    const bool pieced = lineLayout.pieces.size() > 1;
    const bool focused = IsFocused();
    // The colours behind the characters that have one, under the
    // selection.
    if (fRich != nullptr && end > start) {
        int32_t at = 0;
        for (const NativeRichRun& run : fRich->Runs()) {
            const int32_t from = std::max(at, start);
            const int32_t to = std::min(at + run.length, end);
            at += run.length;
            if (from < to && run.format.backColour != kNativeRichAutoBackColour) {
                for (const NativeLayoutSpan& span : lineLayout.SelectionSpans(from - start, to - start))
                    FillBox(dc, left + span.left, top, left + span.right, top + lineHeight, run.format.backColour);
            }
            if (at >= end)
                break;
        }
    }
    // The selection: its part on this line, and the line break when the
    // selection goes over it.
    if (fSelStart != fSelEnd && (focused || fSelectionWithoutFocus)) {
        // For a line outside the selection both ends clamp to the same index, and no span comes
        // back.
        const int32_t from = std::clamp(fSelStart, start, end) - start;
        const int32_t to = std::clamp(fSelEnd, start, end) - start;
        for (const NativeLayoutSpan& span : lineLayout.SelectionSpans(from, to))
            FillBox(dc, left + span.left, top, left + span.right, top + lineHeight, kTextEditSelectionColor);
        // A selection that goes past this hard break shows it as one cell behind the text. The
        // selection ends beyond this index, so the unit read here exists.
        if (fSelStart <= end && fSelEnd > end && fText[size_t(end)] == kLineBreak) {
            const int32_t edge = int32_t(lineLayout.width);
            FillBox(dc, left + edge, top, left + edge + kTextEditCharWidth, top + lineHeight, kTextEditSelectionColor);
        }
    }

    if (end > start) {
        const auto* units = reinterpret_cast<const uint16_t*>(ShownText().data()) + start;
        // The mode, colour and alignment found in the DC are kept here and put back after the
        // text, whichever way it was drawn.
        const NativeBackMode mode = NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
        const NativeColor colour = NativeDCSetTextColor(dc, fTextColour);
        const uint32_t align = NativeDCSetTextAlign(dc,
            kNativeTextAlignLeft | kNativeTextAlignTop | (fRightToLeft ? kNativeTextAlignRtlReading : 0));
        if (pieced) {
            // Only the pieces that show.
            NativeFontRef previous = NativeDCSelectFont(dc, fShownFont);
            for (const TextEditLinePiece& piece : lineLayout.pieces) {
                // The pieces stand from left to right, so the first one beyond the right edge ends
                // the loop; those wholly left of the frame are only passed over.
                if (piece.x - fScrollX >= GetWidth())
                    break;
                if (piece.x + piece.layout->Width() - fScrollX > 0)
                    NativeDCDrawLayout(dc, left + piece.x, top, *piece.layout);
            }
            NativeDCSelectFont(dc, previous);
        } else if (fShownFont != nullptr && layout.Length() == end - start && HasStylesIn(start, end)) {
            // Run by run in its font and colour, from the left of the place
            // the layout gives its units (in a right-to-left run the first
            // unit stands at the right), with the layout's advances.
            int32_t at = 0;
            for (const NativeRichRun& run : fRich->Runs()) {
                const int32_t from = std::max(at, start);
                const int32_t to = std::min(at + run.length, end);
                at += run.length;
                if (from >= to)
                    continue;
                NativeFontRef runFont = RunFont(run.format);
                NativeFontRef previous = NativeDCSelectFont(dc, runFont);
                NativeDCSetTextColor(dc, run.format.colour);
                int32_t runLeft = layout.CaretAt(from - start).x;
                // The leftmost span counts, because the caret before the run's first unit stands
                // at its right edge when the run goes right to left.
                for (const NativeLayoutSpan& span : lineLayout.SelectionSpans(from - start, to - start))
                    runLeft = std::min(runLeft, span.left);
                const int32_t runX = left + runLeft;
                const int32_t* advances = layout.UnitAdvances().data() + (from - start);
                NativeTextMetrics metrics{};
                // Hollow text is placed by its baseline, hence the ascent added to the top. When
                // the metrics cannot be read, the run is drawn as ordinary text.
                if ((run.format.effects & (kNativeRichOutline | kNativeRichShadow)) != 0
                    && NativeFontGetMetrics(runFont, &metrics))
                    NativeDCHollowTextOut(dc, runX, top + metrics.ascent, units + (from - start), to - from, advances,
                        (run.format.effects & kNativeRichShadow) != 0);
                else
                    NativeDCExtTextOut(dc, runX, top, 0, nullptr, units + (from - start), to - from, advances);
                NativeDCSelectFont(dc, previous);
                if (at >= end)
                    break;
            }
        } else if (fShownFont != nullptr && layout.Length() == end - start && !layout.Glyphs().empty()) {
            // The layout made for the selection and the caret is the one
            // drawn: a long line is laid out once a redraw.
            NativeFontRef previous = NativeDCSelectFont(dc, fShownFont);
            NativeDCDrawLayout(dc, left, top, layout);
            NativeDCSelectFont(dc, previous);
        } else if (fShownFont != nullptr) {
            NativeFontRef previous = NativeDCSelectFont(dc, fShownFont);
            // Used when the layout has no glyphs to draw or covers another number of units than
            // the line.
            NativeDCTextOut(dc, left, top, units, end - start);
            NativeDCSelectFont(dc, previous);
        } else {
            // The model's fixed cells: the layout's advances, unit by unit.
            NativeDCExtTextOut(dc, left, top, 0, nullptr, units, end - start, layout.UnitAdvances().data());
        }
        NativeDCSetTextAlign(dc, align);
        NativeDCSetTextColor(dc, colour);
        NativeDCSetBackMode(dc, mode);
    }

    // The caret: a bar one pixel wide at its place, while the frame has the
    // focus and nothing is selected.
    if (focused && (fSelStart == fSelEnd || !fComposition.empty()) && fActive >= start && fActive <= end) {
        int32_t caretX = lineLayout.CaretX(fActive - start);
        if (fCaretIndex == fActive)
            caretX = fCaretX;
        if (!fComposition.empty())
            DrawComposition(dc, left + caretX, top, lineHeight);
        else
            FillBox(dc, left + caretX, top, left + caretX + 1, top + lineHeight, kTextEditTextColor);
    }
}

void VFrameTextEdit::SetComposition(const std::u16string& text, int32_t cursor)
{
    fComposition = text;
    fCompositionCursor = std::clamp(cursor, 0, int32_t(text.size()));
}

void VFrameTextEdit::DrawComposition(NativeDCRef dc, int32_t caretLeft, int32_t top, int32_t lineHeight)
{
    // Over the spot: the composition on the field's colour from the caret
    // on, a line under it, and its cursor a bar as the caret is.
    const auto* units = reinterpret_cast<const uint16_t*>(fComposition.data());
    const int32_t count = int32_t(fComposition.size());
    // Without a font the composition uses fixed cells, as the line itself does. The font found in
    // the DC is kept only when one was selected, and put back under the same test.
    NativeFontRef previous = fShownFont != nullptr ? NativeDCSelectFont(dc, fShownFont) : nullptr;
    int32_t width = count * kTextEditCharWidth;
    int32_t height = 0;
    int32_t cursorX = fCompositionCursor * kTextEditCharWidth;
    if (fShownFont != nullptr) {
        (void)NativeDCGetTextExtent(dc, units, count, &width, &height);   // a failure keeps the cells' width
        (void)NativeDCGetTextExtent(dc, units, fCompositionCursor, &cursorX, &height);   // likewise
    }
    // One pixel wider than the text, so that the cursor bar at its end stands on the field colour
    // too.
    FillBox(dc, caretLeft, top, caretLeft + width + 1, top + lineHeight, fBackColour);
    const NativeBackMode mode = NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
    const NativeColor colour = NativeDCSetTextColor(dc, kTextEditTextColor);
    const uint32_t align = NativeDCSetTextAlign(dc, kNativeTextAlignLeft | kNativeTextAlignTop);
    if (fShownFont != nullptr) {
        NativeDCTextOut(dc, caretLeft, top, units, count);
    } else {
        std::vector<int32_t> cells(size_t(count), kTextEditCharWidth);
        NativeDCExtTextOut(dc, caretLeft, top, 0, nullptr, units, count, cells.data());
    }
    NativeDCSetTextAlign(dc, align);
    NativeDCSetTextColor(dc, colour);
    NativeDCSetBackMode(dc, mode);
    if (previous != nullptr)
        NativeDCSelectFont(dc, previous);
    // The line under the composition is one pixel high in the last row but one: for a height of 16
    // it is row 14.
    FillBox(dc, caretLeft, top + lineHeight - 2, caretLeft + width, top + lineHeight - 1, kTextEditTextColor);
    FillBox(dc, caretLeft + cursorX, top, caretLeft + cursorX + 1, top + lineHeight, kTextEditTextColor);
}

// --- character styles ---

void VFrameTextEdit::MirrorChange(int32_t start, int32_t removed, const std::u16string& inserted)
{
    // Raised also when there are no runs, since the text has changed in any case. The caller has
    // already changed fText; this makes the run copy follow, and both must hold the same units at
    // the same indices.
    TextChanged();
    if (fRich == nullptr)
        return;
    (void)fRich->Replace(start, start + removed, inserted);   // a range outside the text changes nothing
    // The runs are the frame's own: no limit, no history, so the mirror
    // cannot fall out of step with the text.
}

int16_t VFrameTextEdit::ApplyStyle(const NativeCharFormat& format, uint32_t mask, int32_t scope)
{
    int32_t start = 0;
    int32_t end = GetTextLength();
    // An empty selection or an unknown scope returns without creating runs or marking a change, so
    // a style cannot be set for text still to be typed.
    if (scope == kTextEditScopeSelection) {
        start = fSelStart;
        end = fSelEnd;
    } else if (scope != kTextEditScopeAll) {
        return 0;
    }
    if (start >= end)
        return 0;
    // Runs are created only at the first style, so a plain text goes without them. The style
    // change itself is not put on the undo list.
    EnsureRich();
    (void)fRich->SetCharFormat(start, end, format, mask);   // a range outside the text changes nothing
    TextChanged();
    fModifiedMark = true;
    fChanged = 1;
    // Other widths move the caret, so its remembered place no longer holds.
    fCaretIndex = -1;
    return 0;
}

int16_t VFrameTextEdit::SetBold(int32_t on, int32_t scope)
{
    NativeCharFormat format;
    // Only the low byte of the value counts, so 0x100 means off. The mask names this one effect
    // and leaves the others of each run as they are; the setters below work alike.
    format.effects = (on & 0xFF) ? kNativeRichBold : 0;
    return ApplyStyle(format, NativeRichEffectMask(kNativeRichBold), scope);
}

int16_t VFrameTextEdit::SetItalic(int32_t on, int32_t scope)
{
    NativeCharFormat format;
    format.effects = (on & 0xFF) ? kNativeRichItalic : 0;
    return ApplyStyle(format, NativeRichEffectMask(kNativeRichItalic), scope);
}

int16_t VFrameTextEdit::SetUnderline(int32_t on, int32_t scope)
{
    NativeCharFormat format;
    format.effects = (on & 0xFF) ? kNativeRichUnderline : 0;
    return ApplyStyle(format, NativeRichEffectMask(kNativeRichUnderline), scope);
}

int16_t VFrameTextEdit::SetStrikeout(int32_t on, int32_t scope)
{
    NativeCharFormat format;
    format.effects = (on & 0xFF) ? kNativeRichStrike : 0;
    return ApplyStyle(format, NativeRichEffectMask(kNativeRichStrike), scope);
}

int16_t VFrameTextEdit::SetFontName(const char* name, int32_t scope)
{
    NativeCharFormat format;
    // A null name gives an empty face, which returns the text to the frame's own font.
    format.face = name != nullptr ? name : "";
    return ApplyStyle(format, kNativeRichMaskFace, scope);
}

int16_t VFrameTextEdit::SetFontSize(int32_t size, int32_t scope)
{
    NativeCharFormat format;
    // A size of 0 means 12 points. The upper bound is the last whole point whose twips fit in a
    // signed 16-bit number: 1638 * 20 is 32760, while 1639 would give 32780.
    format.sizeTwips = std::clamp(size == 0 ? kDefaultPoints : size, 1, 1638) * kTwipsPerPoint;
    return ApplyStyle(format, kNativeRichMaskSize, scope);
}

int16_t VFrameTextEdit::SetBackColorRef(uint32_t colour, int32_t scope)
{
    NativeCharFormat format;
    // The automatic value is kept whole because the drawing compares with it; in any other colour
    // the top byte is cleared.
    format.backColour = colour == kNativeRichAutoBackColour ? colour : colour & 0x00FFFFFF;
    return ApplyStyle(format, kNativeRichMaskBackColour, scope);
}

int16_t VFrameTextEdit::SetColorRef(uint32_t colour, int32_t scope)
{
    NativeCharFormat format;
    format.colour = colour & 0x00FFFFFF;
    return ApplyStyle(format, kNativeRichMaskColour, scope);
}

// Returns 1 for a mixed range and leaves state untouched; in the other cases it returns 0, with
// state set unless the pointer is null. A caller has to look at the return value before it reads
// the state.
int16_t VFrameTextEdit::GetEffect(uint32_t effect, int16_t* state, int32_t scope) const
{
    if (state == nullptr)
        return 0;
    if (scope != kTextEditScopeAll && scope != kTextEditScopeSelection) {
        *state = 0;
        return 0;
    }
    if (fRich == nullptr) {
        *state = 0;
        return 0;
    }
    const int32_t start = scope == kTextEditScopeAll ? 0 : fSelStart;
    const int32_t end = scope == kTextEditScopeAll ? GetTextLength() : fSelEnd;
    uint32_t uniform = 0;
    const NativeCharFormat format = fRich->GetCharFormat(start, end, &uniform);
    if (!(uniform & NativeRichEffectMask(effect)))
        return 1;
    *state = (format.effects & effect) ? 1 : 0;
    return 0;
}

int16_t VFrameTextEdit::GetBold(int16_t* state, int32_t scope) const
{
    return GetEffect(kNativeRichBold, state, scope);
}

int16_t VFrameTextEdit::GetItalic(int16_t* state, int32_t scope) const
{
    return GetEffect(kNativeRichItalic, state, scope);
}

int16_t VFrameTextEdit::GetUnderline(int16_t* state, int32_t scope) const
{
    return GetEffect(kNativeRichUnderline, state, scope);
}

int16_t VFrameTextEdit::GetStrikeout(int16_t* state, int32_t scope) const
{
    return GetEffect(kNativeRichStrike, state, scope);
}

void VFrameTextEdit::GetFontSize(int32_t* size, int32_t scope) const
{
    if (size == nullptr)
        return;
    // The frame's font gives the answer first; it is replaced only when the runs of the range
    // report a size of their own.
    const int32_t frameSize = fFont != nullptr ? NativeFontPixelSize(fFont) : kDefaultPoints;
    *size = frameSize > 0 ? frameSize : kDefaultPoints;
    if (fRich == nullptr || (scope != kTextEditScopeAll && scope != kTextEditScopeSelection))
        return;
    const int32_t start = scope == kTextEditScopeAll ? 0 : fSelStart;
    const int32_t end = scope == kTextEditScopeAll ? GetTextLength() : fSelEnd;
    const NativeCharFormat format = fRich->GetCharFormat(start, end, nullptr);
    if (format.sizeTwips > 0)
        *size = format.sizeTwips / kTwipsPerPoint;
}

bool VFrameTextEdit::HasStylesIn(int32_t start, int32_t end) const
{
    if (fRich == nullptr)
        return false;
    const NativeCharFormat base = BaseFormat();
    int32_t at = 0;
    for (const NativeRichRun& run : fRich->Runs()) {
        // The run must overlap the range and differ from the base. Having runs is not enough: an
        // alignment alone creates them, and such text can still be drawn the plain way.
        if (at < end && at + run.length > start && !(run.format == base))
            return true;
        at += run.length;
        if (at >= end)
            break;
    }
    return false;
}

NativeFont* VFrameTextEdit::RunFont(const NativeCharFormat& format) const
{
    const uint32_t effects = format.effects & kDrawnEffects;
    // The result here is the shown font itself, which belongs to the frame. What this method
    // returns is good until DropRunFonts or a new shown font, so callers must not keep or release
    // it.
    if (fShownFont == nullptr || (format.face.empty() && format.sizeTwips <= 0 && effects == 0))
        return fShownFont;
    // Fonts are told apart by face, size and drawn effects. Colour is left out, so runs that
    // differ only in colour share one.
    for (const RunFontEntry& entry : fRunFonts) {
        if (entry.face == format.face && entry.sizeTwips == format.sizeTwips && entry.effects == effects)
            return entry.font;
    }
    NativeFontDescription description;
    if (!NativeFontGetDescription(fShownFont, &description))
        return fShownFont;
    if (!format.face.empty()) {
        // The whole name is cleared and at most one byte less than its size copied, so a long face
        // name still ends in a zero.
        std::memset(description.faceName, 0, sizeof description.faceName);
        std::strncpy(description.faceName, format.face.c_str(), sizeof description.faceName - 1);
    }
    // Sizes are points of the 72-dpi convention: one point a pixel.
    if (format.sizeTwips > 0)
        description.height = -std::max<int32_t>(1,
            int64_t(format.sizeTwips / kTwipsPerPoint) * fZoomNumerator / fZoomDenominator);
    // The effects are added to the shown font's description. A run without bold therefore keeps
    // the weight that font already has.
    if (effects & kNativeRichBold)
        description.weight = 700;
    if (effects & kNativeRichItalic)
        description.italic = 1;
    if (effects & kNativeRichUnderline)
        description.underline = 1;
    if (effects & kNativeRichStrike)
        description.strikeOut = 1;
    NativeFont* font = NativeFontCreate(description);
    // A font that could not be made is not remembered, so the next draw tries again and this one
    // goes on with the shown font.
    if (font == nullptr)
        return fShownFont;
    fRunFonts.push_back({format.face, format.sizeTwips, effects, font});
    return font;
}

void VFrameTextEdit::DropRunFonts()
{
    for (RunFontEntry& entry : fRunFonts)
        NativeFontDelete(entry.font);
    fRunFonts.clear();
}

std::string VFrameTextEdit::RichTextOf(int32_t start, int32_t end) const
{
    NativeRichText copy;
    copy.Load(GetRichFragment(start, end));
    return NativeRtfWrite(copy);
}

NativeRichFragment VFrameTextEdit::GetRichFragment(int32_t start, int32_t end) const
{
    NativeRichFragment fragment;
    if (fRich != nullptr) {
        fragment = fRich->Copy(start, end);
    } else {
        end = std::clamp(end, 0, GetTextLength());
        start = std::clamp(start, 0, end);
        fragment.text = fText.substr(size_t(start), size_t(end - start));
        // Without runs the range is described by one base run, and an empty range by none, as a
        // run of no length would say nothing.
        if (end > start)
            fragment.runs.push_back({end - start, BaseFormat()});
    }
    // The frame's font written out where a run has none of its own.
    const char* family = fFont != nullptr ? NativeFontFamilyName(fFont) : "";
    const int32_t pixels = fFont != nullptr ? NativeFontPixelSize(fFont) : kDefaultPoints;
    // The base format means something only inside this frame. With face and size written out, the
    // fragment looks the same when it is pasted elsewhere.
    for (NativeRichRun& run : fragment.runs) {
        if (run.format.face.empty())
            run.format.face = family[0] != 0 ? family : "Arial";
        if (run.format.sizeTwips <= 0)
            run.format.sizeTwips = (pixels > 0 ? pixels : kDefaultPoints) * kTwipsPerPoint;
    }
    if (fragment.paras.empty()) {
        NativeParaFormat para;
        para.align = fPlainAlign;
        // One format for each paragraph: two breaks make three.
        fragment.paras.assign(size_t(std::count(fragment.text.begin(), fragment.text.end(), kLineBreak)) + 1, para);
    }
    return fragment;
}

void VFrameTextEdit::SetRichFragment(const NativeRichFragment& fragment, int32_t mode)
{
    int32_t start = 0;
    // The selection's start is read before the text goes in, because that moves the selection
    // behind it.
    if (mode == kTextEditReplaceSelection)
        start = fSelStart;
    else if (mode != kTextEditReplaceAll)
        return;
    SetCharacters(fragment.text, mode);
    ApplyFragmentStyles(start, fragment);
    // The paragraph formats that are not the default ones.
    int32_t at = start;
    for (const NativeParaFormat& para : fragment.paras) {
        // Default formats are passed over so that a plain fragment does not make the frame create
        // runs.
        if (!(para == NativeParaFormat{})) {
            EnsureRich();
            (void)fRich->SetParaFormat(at, at, para);   // a range outside the text changes nothing
            TextChanged();
        }
        const auto next = fText.find(kLineBreak, size_t(at));
        // Stops at the last inserted paragraph; a break found beyond the inserted text belongs to
        // what follows.
        if (next == std::u16string::npos || int32_t(next) >= start + int32_t(fragment.text.size()))
            break;
        at = int32_t(next) + 1;
    }
}

void VFrameTextEdit::EnsureRich()
{
    if (fRich != nullptr)
        return;
    auto rich = std::make_unique<NativeRichText>();
    // The frame's own undo list restores text and runs together, so a second history here would
    // only use memory.
    rich->SetUndoEnabled(false);
    NativeRichFragment plain;
    plain.text = fText;
    // The runs begin as one base run over the whole text, so creating them does not change how it
    // looks.
    if (!fText.empty())
        plain.runs.push_back({GetTextLength(), BaseFormat()});
    rich->Load(plain);
    rich->SetDefaultFormat(BaseFormat());
    fRich = std::move(rich);
    // The runs take the paragraphs' alignment with them.
    if (fPlainAlign != NativeRichAlign::kLeft) {
        for (int32_t p = 0, last = fRich->ParagraphOf(GetTextLength()); p <= last; ++p) {
            NativeParaFormat para = fRich->ParaFormat(p);
            para.align = fPlainAlign;
            const int32_t at = fRich->ParagraphStart(p);
            (void)fRich->SetParaFormat(at, at, para);   // a range outside the text changes nothing
        }
    }
    // From here on the alignment lives in the paragraphs. A value left here would be a second one
    // that GetAlignment no longer reads.
    fPlainAlign = NativeRichAlign::kLeft;
}

int16_t VFrameTextEdit::SetEffect(uint32_t effect, int32_t on, int32_t scope)
{
    NativeCharFormat format;
    format.effects = (on & 0xFF) ? effect : 0;
    return ApplyStyle(format, NativeRichEffectMask(effect), scope);
}

int16_t VFrameTextEdit::SetCharFormat(const NativeCharFormat& format, uint32_t mask, int32_t scope)
{
    return ApplyStyle(format, mask, scope);
}

NativeCharFormat VFrameTextEdit::GetCharFormat(int32_t scope, uint32_t* uniform) const
{
    const int32_t start = scope == kTextEditScopeAll ? 0 : fSelStart;
    const int32_t end = scope == kTextEditScopeAll ? GetTextLength() : fSelEnd;
    // Without runs the whole text has one format, so every field counts as uniform.
    uint32_t same = kNativeRichMaskAll;
    NativeCharFormat format = fRich != nullptr ? fRich->GetCharFormat(start, end, &same) : BaseFormat();
    const char* family = fFont != nullptr ? NativeFontFamilyName(fFont) : "";
    const int32_t pixels = fFont != nullptr ? NativeFontPixelSize(fFont) : kDefaultPoints;
    if (format.face.empty())
        format.face = family[0] != 0 ? family : "Arial";
    if (format.sizeTwips <= 0)
        format.sizeTwips = (pixels > 0 ? pixels : kDefaultPoints) * kTwipsPerPoint;
    if (uniform != nullptr)
        *uniform = same;
    return format;
}

int16_t VFrameTextEdit::SetAlignment(NativeRichAlign align, int32_t scope)
{
    int32_t start = 0;
    int32_t end = GetTextLength();
    if (scope == kTextEditScopeSelection) {
        start = fSelStart;
        end = fSelEnd;
    } else if (scope != kTextEditScopeAll) {
        return 0;
    }
    if (fRich == nullptr && scope == kTextEditScopeAll) {
        // Every paragraph alike: the text stays without runs.
        fPlainAlign = align;
    } else {
        EnsureRich();
        // Each paragraph the selection touches is aligned whole. A bare caret counts too and
        // aligns its own paragraph, unlike a character style, which needs a range.
        const int32_t first = fRich->ParagraphOf(start);
        const int32_t last = fRich->ParagraphOf(end);
        for (int32_t p = first; p <= last; ++p) {
            NativeParaFormat para = fRich->ParaFormat(p);
            para.align = align;
            const int32_t at = fRich->ParagraphStart(p);
            (void)fRich->SetParaFormat(at, at, para);   // a range outside the text changes nothing
        }
    }
    TextChanged();
    fModifiedMark = true;
    fChanged = 1;
    fCaretIndex = -1;
    return 0;
}

NativeRichAlign VFrameTextEdit::GetAlignment() const
{
    if (fRich == nullptr)
        return fPlainAlign;
    // For a selection over several paragraphs the answer is that of the one at its end.
    return fRich->ParaFormat(fRich->ParagraphOf(fSelEnd)).align;
}

int32_t TextEditAlignOffset(NativeRichAlign align, int32_t frameWidth, int64_t lineWidth)
{
    // Two columns are kept free beside the line. In a frame of 200 a line of 98 leaves 100: right
    // alignment moves it by 100, centred by 50. A line too wide starts at the left whatever its
    // alignment, so its beginning shows.
    const int64_t room = int64_t(frameWidth) - 2 - lineWidth;
    if (room <= 0)
        return 0;
    if (align == NativeRichAlign::kRight)
        return int32_t(room);
    if (align == NativeRichAlign::kCentre)
        return int32_t(room / 2);
    return 0;
}

int32_t VFrameTextEdit::AlignOffset(int32_t lineStart, int64_t lineWidth) const
{
    const NativeRichAlign align =
        fRich != nullptr ? fRich->ParaFormat(fRich->ParagraphOf(lineStart)).align : fPlainAlign;
    return TextEditAlignOffset(align, GetWidth(), lineWidth);
}

// --- the display line ---

namespace {

// Counts the layouts of all display lines together; an answer from what is already set does not
// raise it.
int64_t sDisplayLayouts = 0;

} // namespace

TextEditDisplayLine::TextEditDisplayLine() = default;

TextEditDisplayLine::~TextEditDisplayLine()
{
    NativeFontRelease(fFont);
}

int64_t TextEditDisplayLine::LayoutsMade()
{
    return sDisplayLayouts;
}

bool TextEditDisplayLine::Set(NativeFont* font, const std::string& macText)
{
    // The same font and text give the former answer without a new layout. fSet is needed for the
    // first call, whose null font and empty text would otherwise look already set.
    if (fSet && font == fFont && macText == fText)
        return fDrawable;
    if (font != fFont) {
        // Retained before the former one is released; the line holds this reference until another
        // font comes or it is destroyed.
        NativeFontRetain(font);
        NativeFontRelease(fFont);
        fFont = font;
    }
    fText = macText;
    fSet = true;
    // Each early return below leaves the line marked as one that Draw skips; only a complete
    // layout or an empty text turns it on.
    fDrawable = false;
    // Plain ASCII is its own UTF-16; any other text converts as the frame
    // converts what it is given.
    const bool ascii = std::all_of(macText.begin(), macText.end(), [](char c) { return uint8_t(c) < 0x80; });
    if (ascii)
        fUnits.assign(macText.begin(), macText.end());
    else
        fUnits = TextEditUnitsOfMacText(macText);
    // Refused are a missing font, a text of 512 units or more and one with a control code such as
    // a line break. The caller sees false and has to draw the text another way.
    if (font == nullptr || int32_t(fUnits.size()) >= kPiecedLineUnits
        || std::any_of(fUnits.begin(), fUnits.end(), [](char16_t unit) { return unit < u' '; }))
        return false;
    if (fLayout == nullptr)
        fLayout = std::make_unique<NativeTextLayout>();
    // Nothing to lay out, but a valid line all the same: Draw simply puts nothing down. The former
    // layout is cleared with it.
    if (fUnits.empty()) {
        *fLayout = NativeTextLayout();
        fDrawable = true;
        return true;
    }
    ++sDisplayLayouts;
    const int32_t count = int32_t(fUnits.size());
    // The layout must cover each unit and have glyphs, since Draw has no second way of drawing.
    fDrawable = fLayout->Build(font, reinterpret_cast<const uint16_t*>(fUnits.data()), count)
        && fLayout->Length() == count && !fLayout->Glyphs().empty();
    return fDrawable;
}

void TextEditDisplayLine::Draw(VPainter& painter, int32_t frameWidth, NativeRichAlign align, uint32_t colour) const
{
    NativeDCRef dc = painter.GetDC();
    if (dc == nullptr || !fDrawable || fUnits.empty())
        return;
    const int32_t offset = TextEditAlignOffset(align, frameWidth, fLayout->Width());
    // The line scrolls as a frame scrolls to keep a caret at the start in
    // view (a frame too narrow for a caret's margin does not scroll).
    int32_t scroll = 0;
    const int32_t room = frameWidth - 2;
    // This follows KeepCaretInView with a caret at index 0 and no margins. In a line from left to
    // right that caret stands at the offset, which is within the room, so the scroll stays 0.
    if (room > 2) {
        const int32_t caretX = fLayout->CaretAt(0).x + offset;
        if (caretX > room)
            scroll = caretX - room;
    }
    const NativeBackMode mode = NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
    const NativeColor previousColour = NativeDCSetTextColor(dc, colour & 0x00FFFFFF);
    const uint32_t previousAlign = NativeDCSetTextAlign(dc, kNativeTextAlignLeft | kNativeTextAlignTop);
    NativeFontRef previous = NativeDCSelectFont(dc, fFont);
    NativeDCDrawLayout(dc, painter.GetOriginX() - scroll + offset, painter.GetOriginY(), *fLayout);
    NativeDCSelectFont(dc, previous);
    NativeDCSetTextAlign(dc, previousAlign);
    NativeDCSetTextColor(dc, previousColour);
    NativeDCSetBackMode(dc, mode);
}

std::string VFrameTextEdit::GetRichText() const
{
    return RichTextOf(0, GetTextLength());
}

void VFrameTextEdit::SetRichText(const std::string& rtf)
{
    NativeRichFragment fragment;
    NativeRtfRead(rtf.data(), rtf.size(), BaseFormat(), &fragment);
    SetCharacters(fragment.text, kTextEditReplaceAll);
    ApplyFragmentStyles(0, fragment);
}

void VFrameTextEdit::ApplyRuns(int32_t start, const std::vector<NativeRichRun>& runs)
{
    // No runs means that the text had none when the step was recorded, so there is nothing to
    // restore.
    if (runs.empty())
        return;
    NativeRichFragment fragment;
    fragment.runs = runs;
    // ApplyStyle marks the text as modified; the former mark is put back, so that the caller
    // decides about it.
    const bool modified = fModifiedMark;
    ApplyFragmentStyles(start, fragment);
    fModifiedMark = modified;
}

void VFrameTextEdit::ApplyFragmentStyles(int32_t start, const NativeRichFragment& fragment)
{
    const NativeCharFormat base = BaseFormat();
    int32_t at = start;
    for (const NativeRichRun& run : fragment.runs) {
        // A base run can be passed over only while the frame has no runs. Once there are some, the
        // base format is applied as well, so that the text there does not keep another one.
        if (!(run.format == base) || fRich != nullptr) {
            const int32_t selStart = fSelStart;
            const int32_t selEnd = fSelEnd;
            // ApplyStyle works on the selection, so each run is selected for the moment. The
            // fields are set directly and not through Place, which would also move the anchor, the
            // active end and the remembered caret.
            fSelStart = at;
            fSelEnd = at + run.length;
            // A run outside the text changes nothing.
            (void)ApplyStyle(run.format, kNativeRichMaskAll, kTextEditScopeSelection);
            fSelStart = selStart;
            fSelEnd = selEnd;
        }
        at += run.length;
    }
}

// Keeps as much of the text as fits beside the dots. The dots are added in any case, also to a
// text that would fit without them, so it is meant for one already known to be too wide.
void TruncateWithEllipsis(std::u16string& text, int32_t width, NativeFont* font)
{
    static const std::u16string kEllipsis = u"...";
    const auto measure = [font](const std::u16string& units, size_t count) {
        return NativeFontTextWidth(font, reinterpret_cast<const uint16_t*>(units.data()), int32_t(count));
    };
    const int64_t available = int64_t(width) - measure(kEllipsis, kEllipsis.size());
    // The longest beginning [0, lo] that fits: widths grow with the length.
    size_t lo = 0, hi = text.size();
    while (lo < hi) {
        // The middle is rounded up: with lo 4 and hi 5 it is 5. Rounded down it would be 4 again,
        // and a fitting 4 would leave the loop turning on the spot.
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (measure(text, mid) <= available)
            lo = mid;
        else
            hi = mid - 1;
    }
    size_t kept = lo;
    // In a width too small even for the dots one unit still stays, so the result goes beyond the
    // width but begins with the text's first character.
    if (kept == 0 && available < 0 && !text.empty())
        kept = 1;
    // A high surrogate whose low half would go keeps its pair (one
    // character staying) or goes with it.
    if (kept > 0 && kept < text.size() && text[kept - 1] >= 0xD800 && text[kept - 1] <= 0xDBFF)
        kept = (kept == 1) ? 2 : kept - 1;
    text.resize(std::min(kept, text.size()));
    text += kEllipsis;
}

// --- the text the program sets by number, name and bits ---

namespace {

std::string Utf8OfUnits(const std::u16string& units)
{
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit is
            // consumed here, ahead of the loop's own step.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;   // a lone surrogate
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Six bits go into each following byte and the rest into the first: 0xE9 becomes C3
            // A9. The longer forms below follow the same pattern.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string UnitsOfUtf8(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        // The leading bits tell how many bytes follow; a byte that can only follow another, or no
        // valid lead at all, gives -1.
        const int32_t extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The last byte of the sequence must still be inside the text, so a sequence cut off at
        // the end is replaced and not read past it.
        bool ok = extra >= 0 && i + size_t(extra) < text.size();
        for (int32_t k = 1; ok && k <= extra; ++k) {
            const uint8_t next = uint8_t(text[i + size_t(k)]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!ok || c > 0x10FFFF) {
            out.push_back(u'\uFFFD');
            // Only one byte is skipped after an error, so a good character right behind a broken
            // one is still found.
            ++i;
            continue;
        }
        i += size_t(extra) + 1;
        if (c >= 0x10000) {
            // Less 0x10000, the upper ten bits go into the high surrogate and the lower ten into
            // the low one: 0x1F600 gives D83D DE00.
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

// The toolbox's font number of a face name (UTF-8, as the runs keep it).
int16_t FontNumberOfFace(const std::string& face)
{
    std::string mac = MacTextOfTextEditUnits(UnitsOfUtf8(face));
    unsigned char name[256];
    name[0] = uint8_t(std::min<size_t>(mac.size(), 255));
    std::memcpy(name + 1, mac.data(), name[0]);
    int16_t number = kTbSystemFontNumber;
    TbGetFontNumber(name, &number);
    return number;
}

} // namespace

int16_t VFrameTextEdit::SetFontNameString(const VString& name, int32_t scope)
{
    std::string face = Utf8OfUnits(TextEditUnitsOf(name));
    if (face.size() > 255) {
        // Cut at a character's start, never inside one.
        size_t cut = 255;
        // A character in bytes 254 to 256 would be split at 255: that byte is a following one, so
        // the cut moves to 254 and the whole character goes.
        while (cut > 0 && (uint8_t(face[cut]) & 0xC0) == 0x80)
            --cut;
        face.resize(cut);
    }
    return SetFontName(face.c_str(), scope);
}

int16_t VFrameTextEdit::GetFontNameString(VString& out, int32_t scope) const
{
    if (scope != kTextEditScopeAll && scope != kTextEditScopeSelection)
        return 0;
    uint32_t uniform = 0;
    const NativeCharFormat format = GetCharFormat(scope, &uniform);
    // A mixed selection returns 1 and leaves the output as it was. GetFontNumber answers in the
    // same way.
    if (!(uniform & kNativeRichMaskFace))
        return 1;
    TextEditStringFromUnits(UnitsOfUtf8(format.face), out);
    return 0;
}

int16_t VFrameTextEdit::SetFontByNumber(int16_t number, int32_t scope)
{
    unsigned char name[256] = {};
    TbGetFontName(number, name);
    // The first byte of the toolbox name is its length. The password display is set from the
    // number for the whole field, whatever the scope, so choosing another font turns it off.
    const std::string face = MacTextToUtf8(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    // The password font's own answer says nothing: the option is one the
    // control always has.
    (void)SetOption(kTextEditOptionPassword, number == kTbPasswordFont);
    return SetFontName(face.c_str(), scope);
}

int16_t VFrameTextEdit::GetFontNumber(int16_t* number, int32_t scope) const
{
    if (number == nullptr || (scope != kTextEditScopeAll && scope != kTextEditScopeSelection))
        return 0;
    uint32_t uniform = 0;
    const NativeCharFormat format = GetCharFormat(scope, &uniform);
    if (!(uniform & kNativeRichMaskFace))
        return 1;
    *number = FontNumberOfFace(format.face);
    return 0;
}

int16_t VFrameTextEdit::SetAutoColor(int32_t scope)
{
    // The present text colour is written into the runs as a fixed value; a later change of the
    // frame's colour does not reach that text.
    return SetColorRef(fTextColour, scope);
}

void VFrameTextEdit::SetOptionBits(uint32_t bits)
{
    // Each bit up to the redraw one is set or cleared, so bits missing from the argument turn
    // their options off.
    for (uint32_t bit = 1; bit <= kTextEditOptionRedrawOff; bit <<= 1) {
        // A bit of no property has nothing to refuse; a multi-line bit of a
        // single-line control is refused and stays off, as SetOption says.
        (void)SetOption(bit, (bits & bit) != 0);
    }
}

uint32_t VFrameTextEdit::GetOptionBits() const
{
    uint32_t bits = 0;
    for (uint32_t bit = 1; bit <= kTextEditOptionRedrawOff; bit <<= 1) {
        if (HasOption(bit))
            bits |= bit;
    }
    return bits;
}

void VFrameTextEdit::SetMacText(const uint8_t* bytes, int32_t length, int32_t mode)
{
    // A null pointer or a negative length stands for empty text, which still replaces what the
    // mode names.
    if (bytes == nullptr || length < 0)
        length = 0;
    SetCharacters(TextEditUnitsOfMacText(std::string(reinterpret_cast<const char*>(bytes), size_t(length))), mode);
}

void VFrameTextEdit::ScrollToSelectionLine(int32_t endFlag)
{
    // The line becomes the first one shown, even when it was already in view.
    SetTopLine(LineOfIndex(endFlag != 0 ? fSelEnd : fSelStart));
}

void VFrameTextEdit::SetPaintClipRect(const Rect* rect)
{
    if (rect == nullptr) {
        fNative->SetPaintClip(nullptr);
        return;
    }
    // The toolbox rectangle is stored top first, while the paint clip is read by DrawContent as
    // left, top, right, bottom.
    const int32_t ltrb[4] = {rect->left, rect->top, rect->right, rect->bottom};
    fNative->SetPaintClip(ltrb);
}

VIntlMgr* VFrameTextEdit::SetIntlMgr(int32_t dialect)
{
    // The new manager is fetched before the old one is released, so asking for the same dialect
    // again does not let go of the last reference in between.
    VIntlMgr* manager = GetIntlMgr(dialect);
    if (fIntlMgr != nullptr)
        (void)fIntlMgr->Release();   // the frame's reference; the root keeps the manager
    fIntlMgr = manager;
    return manager;
}

int32_t VFrameTextEdit::GetDialect() const
{
    // Until a dialect is set the frame's texts convert with the default
    // manager.
    const VIntlMgr* manager = fIntlMgr != nullptr ? fIntlMgr : GetDefaultIntlMgr();
    // -2 stands for no manager at all, neither the frame's own nor a default one.
    return manager != nullptr ? manager->Dialect() : -2;
}

int32_t VFrameTextEdit::DrawToPainter(VPainter* painter, const VRect& rect, bool device)
{
    (void)device;   // the printer's rendering is the screen's here
    if (painter == nullptr || painter->GetDC() == nullptr || rect.Width() <= 0 || rect.Height() <= 0)
        return 1;
    // The frame takes the rectangle's size and keeps it afterwards, so wrapping and alignment
    // follow the target.
    if (GetWidth() != rect.Width() || GetHeight() != rect.Height())
        Resize(rect.Width(), rect.Height(), /*redraw=*/0);
    VPainterClipSaver clip(*painter);
    // The rectangle is in the painter's present coordinates, so the clip is set before the origin
    // moves to its corner. Both guards put the painter back when the method returns.
    painter->ClipToRect(VShape(rect.X(), rect.Y(), rect.Width(), rect.Height()), /*intersect=*/true);
    VPainterOriginGuard origin(*painter, rect.X(), rect.Y());
    DrawContent(*painter);
    return 0;
}

void VFrameTextEdit::MeasureText(int32_t* width, int32_t* height, const VString* text, bool device) const
{
    (void)text;     // the frame's own text is measured
    (void)device;   // the printer's metrics are the screen's here
    // The margins are added to the widest line. The height counts wrapped lines at the frame's
    // present width.
    if (width != nullptr)
        *width = GetTextWidth() + fMarginLeft + fMarginRight;
    if (height != nullptr)
        *height = GetLineCount() * GetLineHeight();
}

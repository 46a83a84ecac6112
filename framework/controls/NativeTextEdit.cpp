// The edit control: its creation record, properties, the operations it
// hands its engine, the input routing of its window and its notices.
#include "framework/controls/NativeTextEdit.h"

#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/NativeMessageConversion.h"
#include "framework/ui/ShellProcessHooks.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VView.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VNativeEvent.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VCursor.h"
#include "framework/core/SchedulerHooks.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeKeyboard.h"
#include "platform/native/NativeRtf.h"
#include "platform/native/NativeSpawn.h"
#include "platform/native/NativeSpell.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kTwipsPerPoint = 20;

// Mixed wins over the state: when the range disagrees with itself, the on or off read from its
// format does not speak for the whole of it.
int16_t Tri(int16_t state, int16_t mixed)
{
    return mixed != 0 ? kNativeEditMixed : state != 0 ? kNativeEditOn : kNativeEditOff;
}


// Reads the Control key from the keyboard state at the time of the call, not from the message
// being handled. ControlWindowProc and SendToHost both lean on it, since the native messages are
// not asked for the key there.
bool ControlKeyDown()
{
    NativeKeyboardState state;
    NativeGetKeyboardState(&state);
    return (state.keys[kNativeKeyControl] & kNativeKeyDownBit) != 0;
}

// The program-wide mark that a button-up has reached the text (shared by
// every control, as the window procedure can run inside another's wait).
bool sButtonUpDelivered = false;

void FillBox(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    // An empty or inverted box has to stop here, because the 1 added to the right and bottom edges
    // below would give a box of no width a column of its own.
    if (right <= left || bottom <= top)
        return;
    // The DC's fill leaves out the last column and row.
    NativeBrushRef brush = NativeBrushCreateSolid(colour);
    NativeDCFillRectangle(dc, left, top, right + 1, bottom + 1, brush);
    NativeBrushDelete(brush);
}

// The classic colours of the frame and the scroll bars (0x00BBGGRR).
constexpr uint32_t kWindowFrameColour = 0x000000;
constexpr uint32_t kButtonFaceColour = 0xC0C0C0;
constexpr uint32_t kButtonShadowColour = 0x808080;
constexpr uint32_t kButtonHighlightColour = 0xFFFFFF;
constexpr uint32_t kScrollTrackColour = 0xE0E0E0;

// The edit keys of the virtual keys the text services read from key-downs.
uint16_t EditCharOfVirtualKey(uint16_t key)
{
    switch (key) {
    case kNativeKeyHome: return kEditCharHome;
    case kNativeKeyEnd: return kEditCharEnd;
    case kNativeKeyPageUp: return kEditCharPageUp;
    case kNativeKeyPageDown: return kEditCharPageDown;
    case kNativeKeyLeft: return kEditCharLeft;
    case kNativeKeyRight: return kEditCharRight;
    case kNativeKeyUp: return kEditCharUp;
    case kNativeKeyDown: return kEditCharDown;
    case kNativeKeyDelete: return kEditCharDelete;
    // 0 stands for a key without an editing meaning; TextServicesMessage then drops the key-down
    // and waits for the character, if one comes.
    default: return 0;
    }
}

// A scroll bar: its track, the arrows' boxes at both ends and the thumb
// at the fraction shown (first and count of total).
void DrawScrollBar(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom, bool vertical,
    int32_t first, int32_t shown, int32_t total)
{
    FillBox(dc, left, top, right, bottom, kScrollTrackColour);
    const int32_t breadth = vertical ? right - left : bottom - top;
    const int32_t length = vertical ? bottom - top : right - left;
    // Paints one raised box; from and to run along the bar's length, so the same code serves both
    // directions and both the arrows and the thumb. The shadow edges are painted after the
    // highlights and so win the two corners they share.
    auto box = [&](int32_t from, int32_t to) {
        const int32_t l = vertical ? left : left + from;
        const int32_t t = vertical ? top + from : top;
        const int32_t r = vertical ? right : left + to;
        const int32_t b = vertical ? top + to : bottom;
        FillBox(dc, l, t, r, b, kButtonFaceColour);
        FillBox(dc, l, t, r, t + 1, kButtonHighlightColour);
        FillBox(dc, l, t, l + 1, b, kButtonHighlightColour);
        FillBox(dc, l, b - 1, r, b, kButtonShadowColour);
        FillBox(dc, r - 1, t, r, b, kButtonShadowColour);
    };
    box(0, breadth);
    box(length - breadth, length);
    const int32_t track = length - 2 * breadth;
    // A text that fits, or a track with no room, leaves the two end boxes without a thumb. The
    // test also keeps total - shown above 0, which the division below needs.
    if (total <= 0 || shown >= total || track <= breadth)
        return;
    // The thumb is as long as the shown share of the track, but at least half the breadth so that
    // it stays visible. A bar 16 broad and 132 long has a track of 100: with 10 lines shown of 50
    // the thumb is 20 long, and with first at 20 it starts at 16 + 80 * 20 / 40 = 56. The products
    // are made in 64 bits so that a long text cannot overflow them.
    const int32_t thumb = std::max(breadth / 2, int32_t(int64_t(track) * shown / total));
    const int32_t at = breadth + int32_t(int64_t(track - thumb) * std::clamp(first, 0, total - shown) / (total - shown));
    box(at, at + thumb);
}

// The sunken frame: the inner ring in the window-frame and button-face
// colours inside the bounds, the outer in the shadow and highlight
// colours around them.
void DrawSunkenFrame(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    FillBox(dc, left, top, right, top + 1, kWindowFrameColour);
    FillBox(dc, left, top, left + 1, bottom, kWindowFrameColour);
    FillBox(dc, left + 1, bottom - 1, right, bottom, kButtonFaceColour);
    FillBox(dc, right - 1, top + 1, right, bottom, kButtonFaceColour);
    FillBox(dc, left - 1, top - 1, right + 1, top, kButtonShadowColour);
    FillBox(dc, left - 1, top - 1, left, bottom + 1, kButtonShadowColour);
    FillBox(dc, left - 1, bottom, right + 1, bottom + 1, kButtonHighlightColour);
    FillBox(dc, right, top - 1, right + 1, bottom + 1, kButtonHighlightColour);
}

} // namespace

// --- creation ---

NativeEditCreateInfo NativeTextEdit::InitCreateInfo(uint32_t flags)
{
    // Translates the creation flags into the style bits and fields the host and this class use.
    // Word wrap, drag and drop, redraw-off and property 20 are not translated here: the
    // constructor sets them as properties from the same flags, so a new flag must be handled in
    // one of the two places.
    NativeEditCreateInfo info;
    uint32_t style = 0;
    if (flags & kNativeEditMultiline)
        style |= kEditStyleMultiline;
    if (flags & kNativeEditVScroll)
        style |= kEditStyleVScroll;
    if (flags & kNativeEditAutoVScroll)
        style |= kEditStyleAutoVScroll;
    if (flags & kNativeEditHScroll)
        style |= kEditStyleHScroll;
    if (flags & kNativeEditAutoHScroll)
        style |= kEditStyleAutoHScroll;
    if (flags & kNativeEditWantReturn)
        style |= kEditStyleWantReturn;
    if (flags & kNativeEditPassword)
        style |= kEditStylePassword;
    if (flags & kNativeEditReadOnly)
        style |= kEditStyleReadOnly;
    if (flags & kNativeEditSunken)
        style |= kEditStyleSunken;
    if (flags & kNativeEditVertical)
        style |= kEditStyleVertical;
    if (flags & kNativeEditNoHideSelection)
        style |= kEditStyleNoHideSelection;
    // The caller asks for an enabled control but the style stores the opposite bit, so flags of 0
    // make a disabled one.
    if ((flags & kNativeEditEnabled) == 0)
        style |= kEditStyleDisabled;
    info.style = style;
    if (flags & kNativeEditLeftScrollBar)
        info.extendedStyle |= kEditExStyleLeftScrollBar;
    if (flags & kNativeEditRightToLeft)
        info.extendedStyle |= kEditExStyleRightToLeft;
    info.transparent = (flags & kNativeEditTransparent) != 0;
    info.flag13 = (flags & kNativeEditFlag13) != 0;
    info.autoLinks = (flags & kNativeEditAutoLinks) != 0;
    info.flag17 = (flags & kNativeEditFlag17) != 0;
    info.richText = (flags & kNativeEditRichText) != 0;
    return info;
}

NativeTextEdit::NativeTextEdit(VFrameTextEdit& engine, uint32_t flags, int32_t leftMargin, int32_t rightMargin)
    : fEngine(engine)
    , fInfo(InitCreateInfo(flags))
{
    // Kept as the last resort of PostToProcess, for an event that arrives when neither a
    // dispatching nor a front process is known.
    fOwnerProcess = SchedulerCurrentProcess();
    // The host of the frame, its window.
    fHost = CreateTextHost(&engine, fInfo.style | kEditStyleDisableNoScroll, fInfo.extendedStyle, engine.GetWidth(),
        engine.GetHeight(), &NativeTextEdit::HostNotify);
    // SetProperty, SetMaxLength and SetMargins all reach through fHost, so the host must have been
    // made before the first of them is called.
    SetProperty(kNativeEditPropRichText, fInfo.richText);
    SetProperty(kNativeEditPropTransparent, fInfo.transparent);
    SetBackgroundColor(fInfo.backColour);
    SetMaxLength(fInfo.maxLength);
    SetProperty(kNativeEditPropAutoLinks, fInfo.autoLinks);
    SetZoom(fInfo.zoomNumerator, fInfo.zoomDenominator);
    // The drop events are added to the mask rather than set as the mask, because the auto-link
    // property above may already have put its own event there.
    fHost->SetEventMask(fHost->EventMask() | kEditEventDropFiles | kEditEventDragDropDone);
    SetProperty(kNativeEditPropRightToLeft, (flags & kNativeEditRightToLeft) != 0);
    SetProperty(kNativeEditPropValue20, (flags & kNativeEditProperty20) != 0);
    SetProperty(kNativeEditPropMultiline, (flags & kNativeEditMultiline) != 0);
    SetProperty(kNativeEditPropWordWrap, (flags & kNativeEditWordWrap) != 0);
    SetProperty(kNativeEditPropWantReturn, (flags & kNativeEditWantReturn) != 0);
    SetProperty(kNativeEditPropDragDrop, (flags & kNativeEditDragDrop) != 0);
    SetProperty(kNativeEditPropReadOnly, (flags & kNativeEditReadOnly) != 0);
    SetProperty(kNativeEditPropRedrawOff, (flags & kNativeEditRedrawOff) != 0);
    // A single-line control takes its margins as the paragraph's indents,
    // a multi-line one narrows its format rectangle: both keep the text
    // off the edges by the margins.
    SetMargins(leftMargin, rightMargin);
}

NativeTextEdit::~NativeTextEdit()
{
    // NoteFocus may have made this control the focus window; giving that up here keeps the focus
    // from naming a deleted control.
    ClearNativeFocusWindow(this);
}

// --- properties ---

int16_t NativeTextEdit::SetProperty(int32_t property, int32_t value)
{
    // A change has to reach up to three places that must agree: the record in fInfo, the host's
    // bit or flag, and for some properties the engine. Flag 13, flag 17, auto links, value 20,
    // drag and drop and redraw-off store the value as passed, while the other properties store
    // only whether it is nonzero. A property not listed changes nothing and answers
    // kNativeEditPropUnknown.
    const bool on = value != 0;
    const bool multiline = fHost->Has(kEditStyleMultiline);
    // Writes the bit to both the record and the host: GetProperty and the drawing read fInfo,
    // while the key, cursor and multi-line decisions ask fHost->Has. Changing one side alone would
    // let them disagree.
    auto styleBit = [&](uint32_t bit) {
        fInfo.style = on ? fInfo.style | bit : fInfo.style & ~bit;
        fHost->SetStyleBit(bit, on);
    };
    // Changes the record alone; each case that uses it passes the change to the host by a call of
    // its own.
    auto extendedBit = [&](uint32_t bit) {
        fInfo.extendedStyle = on ? fInfo.extendedStyle | bit : fInfo.extendedStyle & ~bit;
    };
    switch (property) {
    case kNativeEditPropMultiline:
        // The scrolling properties must go off first, while the host still counts as multi-line.
        // Once the multi-line bit is clear they would answer kNativeEditPropSingleLine and their
        // bits would stay set. Automatic horizontal scrolling is left alone, as a single-line
        // control may have it too.
        if (!on) {
            SetProperty(kNativeEditPropVScroll, 0);
            SetProperty(kNativeEditPropHScroll, 0);
            SetProperty(kNativeEditPropAutoVScroll, 0);
        }
        styleBit(kEditStyleMultiline);
        return kNativeEditPropDone;
    case kNativeEditPropVScroll:
    case kNativeEditPropAutoVScroll:
    case kNativeEditPropHScroll:
        if (!multiline)
            return kNativeEditPropSingleLine;
        styleBit(property == kNativeEditPropVScroll ? kEditStyleVScroll
                : property == kNativeEditPropHScroll ? kEditStyleHScroll : kEditStyleAutoVScroll);
        return kNativeEditPropDone;
    case kNativeEditPropAutoHScroll:
        styleBit(kEditStyleAutoHScroll);
        return kNativeEditPropDone;
    case kNativeEditPropLeftScrollBar:
        extendedBit(kEditExStyleLeftScrollBar);
        fHost->SetLeftScrollBar(on);
        return kNativeEditPropDone;
    case kNativeEditPropTransparent:
        fInfo.transparent = on;
        fHost->SetTransparent(on);
        return kNativeEditPropDone;
    case kNativeEditPropWantReturn:
        styleBit(kEditStyleWantReturn);
        return kNativeEditPropDone;
    case kNativeEditPropRightToLeft:
        extendedBit(kEditExStyleRightToLeft);
        fHost->SetRightToLeft(on);
        fEngine.SetRightToLeft(on);
        return kNativeEditPropDone;
    case kNativeEditPropPassword:
        // The engine is told that its showing changed only when the password state really differs,
        // so setting the same state twice costs nothing.
        if (fHost->Has(kEditStylePassword) == on)
            return kNativeEditPropDone;
        styleBit(kEditStylePassword);
        fEngine.ShowingChanged();
        return kNativeEditPropDone;
    case kNativeEditPropReadOnly:
        styleBit(kEditStyleReadOnly);
        return kNativeEditPropDone;
    case kNativeEditPropSunken:
        styleBit(kEditStyleSunken);
        return kNativeEditPropDone;
    case kNativeEditPropFlag13:
        fInfo.flag13 = value;
        return kNativeEditPropDone;
    case kNativeEditPropNoHideSelection:
        styleBit(kEditStyleNoHideSelection);
        fEngine.SetShowsSelectionWithoutFocus(on);
        return kNativeEditPropDone;
    case kNativeEditPropAutoLinks:
        fInfo.autoLinks = value;
        // Only the link event is switched; the rest of the mask, such as the drop events the
        // constructor added, has to survive.
        fHost->SetEventMask(on ? fHost->EventMask() | kEditEventLink : fHost->EventMask() & ~kEditEventLink);
        return kNativeEditPropDone;
    case kNativeEditPropFlag17:
        fInfo.flag17 = value;
        return kNativeEditPropDone;
    case kNativeEditPropEnabled:
        // Enabled is stored as the absence of the disabled bit, so on clears it and GetProperty
        // turns the answer round again.
        fInfo.style = on ? fInfo.style & ~kEditStyleDisabled : fInfo.style | kEditStyleDisabled;
        fHost->SetEnabled(on);
        return kNativeEditPropDone;
    case kNativeEditPropWordWrap:
        fHost->SetWordWrap(on);
        return kNativeEditPropDone;
    case kNativeEditPropValue20:
        fValue20 = value;
        return kNativeEditPropDone;
    case kNativeEditPropRichText:
        fInfo.richText = on;
        fHost->SetRichText(on);
        return kNativeEditPropDone;
    case kNativeEditPropDragDrop:
        fDragDropValue = value;
        fHost->SetDragDrop(on);
        return kNativeEditPropDone;
    case kNativeEditPropRedrawOff:
        // Show reads this when the control next appears; changing it does not redraw or hide a
        // control that is already up.
        fRedrawOff = value;
        return kNativeEditPropDone;
    default:
        return kNativeEditPropUnknown;
    }
}

int32_t NativeTextEdit::GetProperty(int32_t property) const
{
    // Style properties are answered from the record in fInfo as 1 or 0, while the ones kept as
    // passed come back with the value they were given.
    auto style = [&](uint32_t bit) { return (fInfo.style & bit) != 0 ? 1 : 0; };
    switch (property) {
    case kNativeEditPropMultiline: return style(kEditStyleMultiline);
    case kNativeEditPropVScroll: return style(kEditStyleVScroll);
    case kNativeEditPropAutoVScroll: return style(kEditStyleAutoVScroll);
    case kNativeEditPropHScroll: return style(kEditStyleHScroll);
    case kNativeEditPropAutoHScroll: return style(kEditStyleAutoHScroll);
    case kNativeEditPropLeftScrollBar: return (fInfo.extendedStyle & kEditExStyleLeftScrollBar) != 0 ? 1 : 0;
    case kNativeEditPropTransparent: return fInfo.transparent;
    case kNativeEditPropWantReturn: return style(kEditStyleWantReturn);
    case kNativeEditPropRightToLeft: return (fInfo.extendedStyle & kEditExStyleRightToLeft) != 0 ? 1 : 0;
    case kNativeEditPropPassword: return style(kEditStylePassword);
    case kNativeEditPropReadOnly: return style(kEditStyleReadOnly);
    case kNativeEditPropSunken: return style(kEditStyleSunken);
    case kNativeEditPropFlag13: return fInfo.flag13;
    case kNativeEditPropNoHideSelection: return style(kEditStyleNoHideSelection);
    case kNativeEditPropAutoLinks: return fInfo.autoLinks;
    case kNativeEditPropFlag17: return fInfo.flag17;
    case kNativeEditPropEnabled: return style(kEditStyleDisabled) == 0 ? 1 : 0;
    // SetProperty gives word wrap to the host alone, so the host's flag is the one place to read
    // it from.
    case kNativeEditPropWordWrap: return (fHost->Flags() & kEditHostWordWrap) != 0 ? 1 : 0;
    case kNativeEditPropValue20: return fValue20;
    case kNativeEditPropRichText: return (fHost->Flags() & kEditHostRichText) != 0 ? 1 : 0;
    case kNativeEditPropDragDrop: return fDragDropValue;
    case kNativeEditPropRedrawOff: return fRedrawOff;
    default: return kNativeEditPropUnknown;
    }
}

// --- character formats ---

void NativeTextEdit::SetSelTextColor(uint32_t colour) { fEngine.SetColorRef(colour, kTextEditScopeSelection); }
void NativeTextEdit::SetAllTextColor(uint32_t colour) { fEngine.SetColorRef(colour, kTextEditScopeAll); }
void NativeTextEdit::SetSelBackColor(uint32_t colour) { fEngine.SetBackColorRef(colour, kTextEditScopeSelection); }
void NativeTextEdit::SetAllBackColor(uint32_t colour) { fEngine.SetBackColorRef(colour, kTextEditScopeAll); }
// Automatic colour is not kept as a state of its own: the record's text colour is applied through
// the same call as an explicit one.
void NativeTextEdit::SetSelAutoColor() { fEngine.SetColorRef(fInfo.textColour, kTextEditScopeSelection); }
void NativeTextEdit::SetAllAutoColor() { fEngine.SetColorRef(fInfo.textColour, kTextEditScopeAll); }
void NativeTextEdit::SetSelBold(bool on) { fEngine.SetBold(on, kTextEditScopeSelection); }
void NativeTextEdit::SetSelItalic(bool on) { fEngine.SetItalic(on, kTextEditScopeSelection); }
void NativeTextEdit::SetSelUnderline(bool on) { fEngine.SetUnderline(on, kTextEditScopeSelection); }
void NativeTextEdit::SetSelStrikeout(bool on) { fEngine.SetStrikeout(on, kTextEditScopeSelection); }
void NativeTextEdit::SetAllBold(bool on) { fEngine.SetBold(on, kTextEditScopeAll); }
void NativeTextEdit::SetAllItalic(bool on) { fEngine.SetItalic(on, kTextEditScopeAll); }
void NativeTextEdit::SetAllUnderline(bool on) { fEngine.SetUnderline(on, kTextEditScopeAll); }
void NativeTextEdit::SetAllStrikeout(bool on) { fEngine.SetStrikeout(on, kTextEditScopeAll); }

int16_t NativeTextEdit::Effect(uint32_t effect, int32_t scope) const
{
    // The engine reports a format for the range and, in uniform, a mask of the attributes that are
    // the same throughout it. A missing mask bit means the range disagrees, so a selection that is
    // half bold answers kNativeEditMixed whichever way the bold bit itself reads.
    uint32_t uniform = 0;
    const NativeCharFormat format = fEngine.GetCharFormat(scope, &uniform);
    return Tri((format.effects & effect) != 0 ? 1 : 0, (uniform & NativeRichEffectMask(effect)) == 0 ? 1 : 0);
}

int16_t NativeTextEdit::GetSelBold() const { return Effect(kNativeRichBold, kTextEditScopeSelection); }
int16_t NativeTextEdit::GetSelItalic() const { return Effect(kNativeRichItalic, kTextEditScopeSelection); }
int16_t NativeTextEdit::GetSelUnderline() const { return Effect(kNativeRichUnderline, kTextEditScopeSelection); }
int16_t NativeTextEdit::GetSelStrikeout() const { return Effect(kNativeRichStrike, kTextEditScopeSelection); }
int16_t NativeTextEdit::GetAllBold() const { return Effect(kNativeRichBold, kTextEditScopeAll); }
int16_t NativeTextEdit::GetAllItalic() const { return Effect(kNativeRichItalic, kTextEditScopeAll); }
int16_t NativeTextEdit::GetAllUnderline() const { return Effect(kNativeRichUnderline, kTextEditScopeAll); }
int16_t NativeTextEdit::GetAllStrikeout() const { return Effect(kNativeRichStrike, kTextEditScopeAll); }

void NativeTextEdit::SetSelFont(const char* face, int32_t size, int32_t)
{
    // The character set is the face's: nothing to set of its own.
    if (face != nullptr)
        fEngine.SetFontName(face, kTextEditScopeSelection);
    // A null face or a size of 0 or less leaves that part as it is, so face and size can be
    // changed separately.
    if (size > 0)
        fEngine.SetFontSize(size, kTextEditScopeSelection);
}

void NativeTextEdit::SetAllFont(const char* face, int32_t size, int32_t charSet)
{
    // Asked for another character set, a text in a symbol face keeps it:
    // its characters stand for the symbols of that face alone.
    if (face != nullptr && charSet != -1) {
        // A charSet of -1 skips this check altogether, and the face is then set even over a text
        // in a symbol face.
        std::string current;
        int32_t currentSet = 0;
        (void)FontOf(kTextEditScopeAll, &current, nullptr, &currentSet);   // mixed or not, the set read counts
        // A face that is not installed answers -1 and is refused just like an ordinary face;
        // another symbol face is let through. Only the face is dropped: the size below still
        // applies.
        if (currentSet == kNativeCharSetSymbol && FindInstalledFont(face) != kNativeCharSetSymbol)
            face = nullptr;
    }
    if (face != nullptr)
        fEngine.SetFontName(face, kTextEditScopeAll);
    if (size > 0)
        fEngine.SetFontSize(size, kTextEditScopeAll);
}

int32_t NativeTextEdit::FindInstalledFont(const std::string& face)
{
    // The callback captures nothing, so that it can be passed as a plain function, and gets its
    // state through the context pointer. A charSet of -1 means not found yet and is also the
    // answer for a missing face. The name must match exactly, case included, and the first match
    // stays.
    struct Search {
        const std::string* face;
        int32_t charSet;
    } search{&face, -1};
    (void)NativeFontEnumerateFamilies(   // the count is not needed
        [](const NativeFontFamilyInfo& family, void* context) {
            auto* s = static_cast<Search*>(context);
            if (s->charSet == -1 && *s->face == family.faceName)
                s->charSet = family.symbol != 0 ? kNativeCharSetSymbol : kNativeCharSetDefault;
        },
        &search);
    return search.charSet;
}

bool NativeTextEdit::GetSelFont(std::string* face, int32_t* size, int32_t* charSet) const
{
    return FontOf(kTextEditScopeSelection, face, size, charSet);
}

bool NativeTextEdit::GetAllFont(std::string* face, int32_t* size, int32_t* charSet) const
{
    return FontOf(kTextEditScopeAll, face, size, charSet);
}

bool NativeTextEdit::FontOf(int32_t scope, std::string* face, int32_t* size, int32_t* charSet) const
{
    uint32_t uniform = 0;
    const NativeCharFormat format = fEngine.GetCharFormat(scope, &uniform);
    if (face != nullptr)
        *face = format.face;
    // Twips are twentieths of a point and the division drops the rest: 240 gives 12, and 250 gives
    // 12 as well.
    if (size != nullptr)
        *size = format.sizeTwips / kTwipsPerPoint;
    // The text is Unicode: the set is the face's.
    if (charSet != nullptr)
        *charSet = FindInstalledFont(format.face) == kNativeCharSetSymbol ? kNativeCharSetSymbol
                                                                          : kNativeCharSetDefault;
    // True means that the range is not uniform: both the face bit and the size bit must be set for
    // false. One face in two sizes therefore answers true, and the face and size written above are
    // then just what the engine's format carried. GetSelFont and GetAllFont pass this answer on.
    return (uniform & (kNativeRichMaskFace | kNativeRichMaskSize)) != (kNativeRichMaskFace | kNativeRichMaskSize);
}

int32_t NativeTextEdit::GetAlignment() const
{
    // Reads the alignment as the engine holds it and does not undo the swap that SetAlignment
    // makes in a mirrored control. Anything but the three named alignments, justified text
    // included, answers 0.
    switch (fEngine.GetAlignment()) {
    case NativeRichAlign::kLeft: return kNativeEditAlignLeft;
    case NativeRichAlign::kRight: return kNativeEditAlignRight;
    case NativeRichAlign::kCentre: return kNativeEditAlignCentre;
    default: return 0;
    }
}

void NativeTextEdit::SetAlignment(int32_t alignment, bool keepSelection)
{
    // In a mirrored control left and right trade places before they reach the engine, while centre
    // stays. Because GetAlignment does not swap back, setting left in such a control reads back as
    // right; code that saves and restores an alignment must switch fMirrored off in between, as
    // DrawTextInto does.
    if (fMirrored && (alignment == kNativeEditAlignLeft || alignment == kNativeEditAlignRight))
        alignment = alignment == kNativeEditAlignLeft ? kNativeEditAlignRight : kNativeEditAlignLeft;
    const NativeRichAlign align = alignment == kNativeEditAlignRight ? NativeRichAlign::kRight
        : alignment == kNativeEditAlignCentre                         ? NativeRichAlign::kCentre
        : alignment == kNativeEditAlignLeft                           ? NativeRichAlign::kLeft
                                                                      : NativeRichAlign::kJustify;
    fEngine.SetAlignment(align, keepSelection ? kTextEditScopeSelection : kTextEditScopeAll);
}

void NativeTextEdit::SetBackgroundColor(uint32_t colour)
{
    // Only the three colour bytes are kept, so a colour given as 0xFF112233 is stored and passed
    // on as 0x112233.
    fInfo.backColour = colour & 0xFFFFFF;
    fEngine.SetBackColour(fInfo.backColour);
}

// --- selection and edit commands ---

void NativeTextEdit::GetSelection(int32_t* start, int32_t* end) const { fEngine.GetSelection(start, end); }

void NativeTextEdit::SetSelection(int32_t start, int32_t end)
{
    int32_t s = 0, e = 0;
    fEngine.GetSelection(&s, &e);
    // Setting the range that is already selected is left out, which spares the engine a needless
    // selection change; a difference at either end sets both.
    if (s != start || e != end)
        fEngine.SetSelection(start, end);
}

void NativeTextEdit::SelectAll() { fEngine.SelectAll(); }
void NativeTextEdit::Cut() { fEngine.Cut(); }
void NativeTextEdit::Copy() { fEngine.Copy(); }
void NativeTextEdit::Paste() { fEngine.Paste(); }
void NativeTextEdit::Undo() { fEngine.Undo(); }
void NativeTextEdit::Redo() { fEngine.Redo(); }

// --- positions and scrolling ---

int32_t NativeTextEdit::CharFromPoint(int32_t x, int32_t y) const { return fEngine.CharFromPoint(x, y); }
void NativeTextEdit::PointFromChar(int32_t index, int32_t* x, int32_t* y) const { fEngine.PointFromChar(index, x, y); }
int32_t NativeTextEdit::GetLineCount() const { return fEngine.GetLineCount(); }

int32_t NativeTextEdit::GetFirstVisibleChar() const
{
    return fEngine.LineStartOf(fEngine.GetTopLine());
}

void NativeTextEdit::ScrollLines(int32_t lines)
{
    fScrolled = true;
    fEngine.SetTopLine(fEngine.GetTopLine() - lines);
}

void NativeTextEdit::ScrollToSelection(bool useEnd)
{
    int32_t start = 0, end = 0;
    fEngine.GetSelection(&start, &end);
    // The line that holds the chosen end of the selection becomes the top line, even when it was
    // already in view.
    fEngine.SetTopLine(fEngine.LineOfIndex(useEnd ? end : start));
}

void NativeTextEdit::SetZoom(int32_t numerator, int32_t denominator)
{
    // A zoom of 0 / 0 (or any part not positive) is none.
    if (numerator <= 0 || denominator <= 0)
        numerator = denominator = 1;
    // The corrected pair is what gets stored, so after SetZoom(0, 5) GetZoom answers 1 and 1 and
    // the denominator is not 0.
    fInfo.zoomNumerator = numerator;
    fInfo.zoomDenominator = denominator;
    fEngine.SetZoom(numerator, denominator);
}

void NativeTextEdit::GetZoom(int32_t* numerator, int32_t* denominator) const
{
    *numerator = fInfo.zoomNumerator;
    *denominator = fInfo.zoomDenominator;
}

void NativeTextEdit::SetMaxLength(int32_t length)
{
    fHost->LimitText(length);
    fInfo.maxLength = length;
}

// --- text exchange ---

int32_t NativeTextEdit::GetTextLength(int32_t kind) const
{
    // The answer's unit depends on the kind asked for, so a buffer must be sized with the same
    // kind as the text it will hold. An unknown kind answers 0.
    const int32_t length = fEngine.GetTextLength();
    switch (kind) {
    // The rich text is built in full just to be counted, so this kind costs far more than the
    // others.
    case kNativeEditLengthRtfBytes: return int32_t(fEngine.GetRichText().size());
    // Two bytes for each UTF-16 unit and none for a terminator: a length of 5 gives 10.
    case kNativeEditLengthUnicodeBytes: return length * 2;
    case kNativeEditLengthCharacters: return length;
    case kNativeEditLengthCapped: return std::min(length, kNativeEditLengthCap);
    default: return 0;
    }
}

std::u16string NativeTextEdit::GetTextRange(int32_t first, int32_t last) const
{
    const std::u16string& text = fEngine.GetCharacters();
    // The last index is included in the range; 0 and -1 together ask for the whole text, which is
    // why this pair is tested before the clamping.
    if (first == 0 && last == -1)
        return text;
    first = std::clamp(first, 0, int32_t(text.size()));
    // The last index may fall as low as first - 1, which gives an empty string instead of a
    // negative length. In a text of 5 units, 3 and 1 become 3 and 2, length 0, and 2 and 99 become
    // 2 and 4, length 3. First is clamped before, which keeps the lower bound here from passing
    // the upper one, even for an empty text.
    last = std::clamp(last, first - 1, int32_t(text.size()) - 1);
    return text.substr(size_t(first), size_t(last - first + 1));
}

void NativeTextEdit::ReplaceText(const std::u16string& text, bool selectionOnly)
{
    int32_t start = 0, end = 0;
    fEngine.GetSelection(&start, &end);
    fEngine.SetCharacters(text, selectionOnly ? kTextEditReplaceSelection : kTextEditReplaceAll);
    // After replacing the whole text the old offsets are set again as they were; when the new text
    // is shorter it falls to the engine to bound them. A replaced selection is left where the
    // engine puts it.
    if (!selectionOnly)
        fEngine.SetSelection(start, end);
}

void NativeTextEdit::SetRtfText(const std::string& rtf) { fEngine.SetRichText(rtf); }

void NativeTextEdit::SetPlainText(const std::string& ansi)
{
    // ANSI is Windows Latin 1: its bytes 0xA0..0xFF are Latin-1's.
    std::u16string units;
    units.reserve(ansi.size());
    // The cast to uint8_t comes first because char can be signed: the byte 0xE9 would otherwise
    // widen to 0xFFE9 instead of 0x00E9.
    for (const char c : ansi)
        units.push_back(char16_t(uint8_t(c)));
    fEngine.SetCharacters(units, kTextEditReplaceAll);
}

void NativeTextEdit::Clear() { SetPlainText({}); }

// --- the window ---

void NativeTextEdit::MoveTo(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Both engine calls are told not to invalidate, so the caller sees to the repainting. The
    // host's client rectangle starts at 0, 0 because it is in the control's own coordinates, and
    // an inverted rectangle gives a size of 0 on that side.
    fEngine.MoveTo(left, top, kInvalidateNone);
    fEngine.Resize(std::max(0, right - left), std::max(0, bottom - top), kInvalidateNone);
    fHost->SetClientRect(0, 0, std::max(0, right - left), std::max(0, bottom - top));
}

void NativeTextEdit::Show(bool show, bool activate)
{
    // The visible bit guards both branches, so a repeated call does nothing: Show(true, true) on a
    // control that is already visible does not activate it.
    if (show && (fInfo.style & kEditStyleVisible) == 0) {
        fInfo.style |= kEditStyleVisible;
        // With redraw off the control shows without drawing: its owner
        // draws it (DrawWindowInto, DrawTextInto).
        if (fRedrawOff != 0)
            fEngine.SetEditorVisibleQuietly(true);
        else
            fEngine.SetVisible(true);
        if (activate)
            Activate(true);
    } else if (!show && (fInfo.style & kEditStyleVisible) != 0) {
        // The bit is cleared before the engine hides, so IsVisible already answers false during
        // that call. fActive is not changed here.
        fInfo.style &= ~kEditStyleVisible;
        fEngine.SetVisible(false);
    }
}

bool NativeTextEdit::IsVisible() const
{
    return (fInfo.style & kEditStyleVisible) != 0;
}

void NativeTextEdit::Activate(bool on)
{
    fActive = on;
    if (on)
        fEngine.GainFocus();
    else
        fEngine.LoseFocus(nullptr);
}

void NativeTextEdit::ActivateHost(bool on)
{
    // Switching off clears the flag alone and does not tell the engine, unlike Activate(false),
    // which makes the engine lose the focus.
    if (on)
        Activate(true);
    else
        fActive = false;
}

void NativeTextEdit::SetMargins(int32_t left, int32_t right)
{
    left = std::max(0, left);
    right = std::max(0, right);
    int32_t l = 0, t = 0, r = 0, b = 0;
    // The margins are taken from the client rectangle and not from the present format rectangle,
    // so repeated calls do not add up: a client from 0 to 200 with margins 4 and 6 gives a format
    // from 4 to 194 each time.
    fHost->GetClientRect(&l, &t, &r, &b);
    fHost->SetFormatRect(l + left, t, r - right, b);
    // The insets are read back from the host, so the engine lays out with what the host holds
    // rather than with the numbers asked for.
    fEngine.SetMargins(fHost->InsetLeft(), fHost->InsetRight());
}

void NativeTextEdit::SetPaintClip(const int32_t* rect)
{
    // The four numbers are copied, so the caller's array need not outlive the call. Null switches
    // the clip off and leaves the old numbers unused.
    fHasPaintClip = rect != nullptr;
    if (rect != nullptr)
        std::copy(rect, rect + 4, fPaintClip);
}

NativeTextEdit::DropHandler NativeTextEdit::SetDropHandler(DropHandler handler, intptr_t data)
{
    // Only the previous handler is returned, not its data; a caller that means to put the old
    // handler back has to know the data that went with it.
    const DropHandler previous = fDropHandler;
    fDropHandler = handler;
    fDropData = data;
    return previous;
}

void NativeTextEdit::GetNaturalSize(int32_t* width, int32_t* height) const
{
    int32_t l = 0, t = 0, r = 0, b = 0;
    fHost->GetFormatRect(&l, &t, &r, &b);
    // The width does not go below the format rectangle's: with a format of 300, a text of 120
    // still answers 300, and a longer text answers its own width plus the insets. Either pointer
    // may be null when that side is not wanted.
    if (width != nullptr)
        *width = std::max(r - l, fEngine.GetTextWidth() + fHost->InsetLeft() + fHost->InsetRight());
    // The height counts the lines alone and ignores the rectangle: four lines of 15 give 60. The
    // lower bound of 1 keeps it from being empty.
    if (height != nullptr)
        *height = std::max(1, fEngine.GetLineCount() * fEngine.GetLineHeight());
}

void NativeTextEdit::DrawRect(VPainter& painter)
{
    fEngine.DrawContent(painter);
}

void NativeTextEdit::DrawWindowInto(VPainter& painter)
{
    NativeDCRef dc = painter.GetDC();
    if (!IsVisible() || dc == nullptr)
        return;
    // The boxes and bars go straight to the DC, so the painter's origin is added to their
    // coordinates by hand. The engine draws through the painter and takes the origin from there.
    const int32_t x = painter.GetOriginX();
    const int32_t y = painter.GetOriginY();
    const int32_t width = fEngine.GetWidth();
    const int32_t height = fEngine.GetHeight();
    const bool vertical = (fInfo.style & kEditStyleVScroll) != 0;
    const bool horizontal = (fInfo.style & kEditStyleHScroll) != 0;
    const bool leftBar = vertical && (fInfo.extendedStyle & kEditExStyleLeftScrollBar) != 0;
    // The text area is what the bars leave: the vertical bar takes its breadth from the left or
    // the right, the horizontal one from the bottom. The clip, the line count and both bars below
    // use these three edges, so they must stay in step.
    const int32_t textLeft = leftBar ? kScrollBarBreadth : 0;
    const int32_t textRight = width - (vertical && !leftBar ? kScrollBarBreadth : 0);
    const int32_t textBottom = height - (horizontal ? kScrollBarBreadth : 0);
    if (fInfo.transparent == 0)
        FillBox(dc, x, y, x + width, y + height, 0xFFFFFF);
    {
        // The clip is set before the origin moves, so its rectangle is in the control's
        // coordinates and textLeft counts once. The block ends before the bars are drawn, so the
        // text's clip and shifted origin are undone by then.
        VPainterClipSaver clip(painter);
        painter.ClipToRect(VShape(textLeft, 0, textRight - textLeft, textBottom), /*intersect=*/true);
        VPainterOriginGuard origin(painter, textLeft, 0);
        fEngine.DrawContent(painter);
    }
    const int32_t lines = fEngine.GetLineCount();
    // Both lower bounds guard the numbers for the bar: a line height of 0 would divide by zero,
    // and a box lower than one line still counts as showing one. With 100 pixels and lines of 16,
    // 6 lines are shown.
    const int32_t shownLines = std::max(1, textBottom / std::max(1, fEngine.GetLineHeight()));
    if (vertical) {
        const int32_t left = leftBar ? x : x + width - kScrollBarBreadth;
        DrawScrollBar(dc, left, y, left + kScrollBarBreadth, y + textBottom, true, fEngine.GetTopLine(), shownLines,
            lines);
    }
    // The total is never less than the width shown, so a text that fits makes the two equal and
    // DrawScrollBar draws no thumb.
    if (horizontal)
        DrawScrollBar(dc, x + textLeft, y + textBottom, x + textRight, y + height, false, fEngine.GetScrollX(),
            textRight - textLeft, std::max(fEngine.GetTextWidth(), textRight - textLeft));
    if ((fInfo.style & kEditStyleSunken) != 0)
        DrawSunkenFrame(dc, x, y, x + width, y + height);
}

void NativeTextEdit::DrawTextInto(VPainter& painter, bool mirroredTarget)
{
    // The text may be drawn in another alignment than it has: the alignment is changed, the
    // content drawn, and the alignment put back. Plain text for a mirrored target swaps left and
    // right; otherwise right-aligned unwrapped text that ends in a space is drawn from the left
    // with a shift; anything else is drawn as it stands.
    const int32_t saved = GetAlignment();
    int32_t drawn = saved;
    int32_t shift = 0;
    if (GetProperty(kNativeEditPropRichText) == 0 && mirroredTarget
        && (saved == kNativeEditAlignLeft || saved == kNativeEditAlignRight)) {
        drawn = saved == kNativeEditAlignLeft ? kNativeEditAlignRight : kNativeEditAlignLeft;
    } else if (saved == kNativeEditAlignRight && !(fHost->Flags() & kEditHostWordWrap)) {
        // Trailing spaces keep their width at the right edge: the line is
        // drawn from the left at the place its whole width ends there.
        const std::u16string& text = fEngine.GetCharacters();
        if (!text.empty() && text.back() == u' ') {
            const int32_t natural = fEngine.GetTextWidth() + fHost->InsetLeft() + fHost->InsetRight();
            // A line of 150 in a control of 200 starts at 50. A line wider than the control is cut
            // to its width first, so the shift is 0 and not negative.
            shift = fEngine.GetWidth() - std::min(natural, fEngine.GetWidth());
            drawn = kNativeEditAlignLeft;
        }
    }
    const bool mirrored = fMirrored;
    fMirrored = false;   // the alignment set for the drawing is the one drawn
    if (drawn != saved)
        SetAlignment(drawn, /*keepSelection=*/false);
    {
        VPainterOriginGuard origin(painter, shift, 0);
        fEngine.DrawContent(painter);
    }
    // Put back while fMirrored is still false: saved was read from the engine without a swap, and
    // SetAlignment would otherwise turn left into right on the way back.
    if (drawn != saved)
        SetAlignment(saved, /*keepSelection=*/false);
    fMirrored = mirrored;
}

bool NativeTextEdit::FinishComposition()
{
    // A composition open in the control is given up: the input method
    // commits it (its text then comes typed) or drops it; the answer says
    // whether the input method ever gave this control text.
    if (!fEngine.GetComposition().empty())
        TakeComposition(std::u16string(), 0);
    // TakeComposition sets this mark at the first text that is not empty, and giving up a
    // composition does not clear it.
    return fImeUsed;
}

// --- focus, input method and cursor ---

void NativeTextEdit::NoteFocus(bool focused)
{
    // Only the focus window bookkeeping is done on gaining the focus. On losing it, an open
    // composition is emptied directly in the engine, without the redraw that TakeComposition asks
    // for.
    if (focused) {
        SetNativeFocusWindow(this);
        return;
    }
    ClearNativeFocusWindow(this);
    if (!fEngine.GetComposition().empty())
        fEngine.SetComposition(std::u16string(), 0);
}

bool NativeTextEdit::TakeKeyMessages(const TbEventRecord& event, const NativeMessage& keyDown,
    const NativeMessage& character, int16_t process)
{
    // The messages are copied so that they can be addressed to this control; NativeEventFor later
    // uses that window to tell whose event it is.
    NativeMessage down = keyDown;
    down.window = this;
    NativeMessage typed = character;
    typed.window = this;
    // PostToProcess reads these two while the window procedure runs. They must be cleared before
    // returning, as the record belongs to the caller and a later mouse message would otherwise be
    // posted with an old key's record.
    fDispatchRecord = &event;
    fDispatchProcess = process;
    // Comparing the count tells whether the key-down already made an event. For Home it does, and
    // the character is skipped; for a letter the key-down is only remembered, and the character
    // then posts both together. One key press so gives one event. The answer says whether anything
    // was posted.
    const int32_t posted = fPosted;
    (void)ControlWindowProc(down);   // the window procedure answers 0
    if (typed.kind != NativeMessageKind::kNone && fPosted == posted)
        (void)ControlWindowProc(typed);   // likewise
    fDispatchRecord = nullptr;
    fDispatchProcess = 0;
    return fPosted != posted;
}

void NativeTextEdit::TakeComposition(const std::u16string& text, int32_t cursor)
{
    if (!text.empty())
        fImeUsed = true;
    // The same text with the same cursor is left alone, so input methods that repeat themselves
    // cause no redraw. The mark above is set before this test.
    if (text == fEngine.GetComposition() && cursor == fEngine.GetCompositionCursor())
        return;
    fEngine.SetComposition(text, cursor);
    if (fRedrawHandler != nullptr)
        fRedrawHandler(fRedrawData);
    else
        fEngine.InvalidateAll(kInvalidateLater);
}

void NativeTextEdit::SetRedrawHandler(void (*handler)(void* data), void* data)
{
    // Once a handler is set, TakeComposition calls it instead of invalidating the engine, so the
    // handler has to see to the drawing. A null handler brings the invalidation back.
    fRedrawHandler = handler;
    fRedrawData = data;
}

int32_t NativeTextEdit::CursorAt(int32_t x, int32_t y) const
{
    // The right and bottom edges are outside: in a client 100 wide, x of 99 shows the beam and 100
    // the arrow. A read-only control shows the arrow throughout.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    fHost->GetClientRect(&left, &top, &right, &bottom);
    if (fHost->Has(kEditStyleReadOnly) || x < left || x >= right || y < top || y >= bottom)
        return kCursorArrow;
    return kCursorIBeam;
}

// --- input routing ---

bool NativeTextEdit::IsEventKey(uint16_t key, bool controlDown)
{
    // The first set counts as event keys whether or not Control is down, the sets below only while
    // it is: 0x35 is one with Control and not without. ControlWindowProc posts an event key from
    // its key-down at once, and TakeKeyMessages then drops its character, so a key added here
    // loses what it would type.
    if ((key >= 0x21 && key <= 0x28) || key == 0x2D || key == 0x2E || key == 0x2F || (key >= 0x70 && key <= 0x87))
        return true;
    if (!controlDown)
        return false;
    if ((key >= 0x30 && key <= 0x39) || (key >= 0x60 && key <= 0x6F))
        return true;
    switch (key) {
    case 0x2C: case 0x3A: case 0x3B: case 0xBA: case 0xBB: case 0xBC: case 0xBE: case 0xBF: case 0xC0:
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xE2:
        return true;
    default:
        return false;
    }
}

bool NativeTextEdit::IsMacControlChar(uint8_t character)
{
    // These characters act as keys and do not enter the text. The list has to be kept in step with
    // MacCharToVirtualKey; 16 is here but has no virtual key there, so HandleKeyEvent takes it
    // without effect.
    switch (character) {
    case 1: case 4: case 5: case 11: case 12: case 16: case 27: case 28: case 29: case 30: case 31: case 127:
        return true;
    default:
        return false;
    }
}

uint16_t NativeTextEdit::MacCharToVirtualKey(uint8_t character)
{
    // 0 means that there is no matching key, and HandleKeyEvent then sends nothing.
    switch (character) {
    case 1: return kNativeKeyHome;
    case 4: return kNativeKeyEnd;
    case 5: return kNativeKeyHelp;
    case 11: return kNativeKeyPageUp;
    case 12: return kNativeKeyPageDown;
    case 27: return kNativeKeyEscape;
    case 28: return kNativeKeyLeft;
    case 29: return kNativeKeyRight;
    case 30: return kNativeKeyUp;
    case 31: return kNativeKeyDown;
    case 127: return kNativeKeyDelete;
    default: return 0;
    }
}

void NativeTextEdit::PostToProcess(const NativeMessage& message, const NativeMessage* following)
{
    // The process the scheduler gave the key, else the active one, else
    // the owner.
    int16_t target = fDispatchProcess != 0 ? fDispatchProcess : SchedulerFrontProcess();
    if (target == 0)
        target = fOwnerProcess;
    // Made with one reference, ours; the queue takes its own. A key's event
    // keeps the toolbox's record of it.
    auto* event = fDispatchRecord != nullptr ? new VNativeEvent(*fDispatchRecord, message, following)
                                             : new VNativeEvent(message, following);
    // A process without a queue (it ended) loses the event, as its own
    // queue would.
    (void)PostEventToProcess(event, target);
    // Our own reference is dropped whether or not the post succeeded; the event must not be used
    // after this.
    VKQEvent::Release(event);
    // Counted even when the event was lost, because TakeKeyMessages compares this number to learn
    // that the key has been dealt with.
    ++fPosted;
}

int32_t NativeTextEdit::ControlWindowProc(const NativeMessage& message)
{
    // Keys and presses are not applied to the text here: they are posted as events, and the text
    // changes when HandleKeyEvent or HandleMouseEvent is called with them. Only the wheel, and a
    // release whose press was handled already, go straight to the host.
    switch (message.kind) {
    case NativeMessageKind::kKeyDown:
        // Remembered so that the character message that follows can be posted together with its
        // key.
        fKeyDown = message;
        // An event key stands alone: no character message follows it (the
        // conversion reads a key-down followed by a key-down so).
        if (IsEventKey(message.virtualKey, ControlKeyDown()))
            PostToProcess(message, &message);
        return 0;
    case NativeMessageKind::kChar:
    case NativeMessageKind::kSysChar:
        // A plain character takes the remembered key-down along, so that the receiver has both the
        // key and what it typed. A system character, or one that comes before a key-down was seen,
        // is posted alone.
        if (message.kind == NativeMessageKind::kChar && fKeyDown.kind == NativeMessageKind::kKeyDown)
            PostToProcess(fKeyDown, &message);
        else
            PostToProcess(message, nullptr);
        return 0;
    case NativeMessageKind::kLeftButtonDown:
        fButtonDown = message;
        // Marks a press that the owner has not handled; HandleMouseEvent clears it when it
        // delivers the press.
        fDownSeen = true;
        PostToProcess(message, nullptr);
        return 0;
    case NativeMessageKind::kLeftButtonDoubleClick:
        fDoubleClick = message;
        fDoubleClickSeen = true;
        PostToProcess(message, nullptr);
        return 0;
    case NativeMessageKind::kLeftButtonUp:
        // Press and release can overtake the owner. If the release comes while the press still
        // waits, it is marked as pending and HandleMouseEvent sends both one after the other. If
        // the press was handled first, fDownSeen is already false, neither pending mark gets set,
        // and the release goes to the host below.
        fButtonUp = message;
        PostToProcess(message, nullptr);
        // Which press the release closes: the first one still waiting for
        // it, else the double click's.
        if (fDownSeen && !fUpPendingForDown) {
            fUpPendingForDown = true;
            fDownSeen = false;
        } else {
            fUpPendingForDoubleClick = fDoubleClickSeen;
            fDoubleClickSeen = false;
        }
        if (!fUpPendingForDown && !fUpPendingForDoubleClick) {
            // The owner handled the press already: the release goes to the
            // text now.
            sButtonUpDelivered = true;
            return SendToHost(message, 0);
        }
        return 0;
    case NativeMessageKind::kMouseWheel: {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        // Here the right and bottom edges still count as inside, unlike in CursorAt.
        fHost->GetClientRect(&left, &top, &right, &bottom);
        // Outside the client area the wheel is the parent's.
        if (message.clientH < left || message.clientH > right || message.clientV < top || message.clientV > bottom)
            return kEditHostPassOn;
        return SendToHost(message, 0);
    }
    default:
        return 0;
    }
}

int32_t NativeTextEdit::HandleKeyEvent(const TbEventRecord& event, const VNativeEvent* native)
{
    // Keys and automatic repeats are treated alike; any other event answers 0 without touching the
    // text or the caret.
    if (event.what != kTbKeyDownEvent && event.what != kKQAutoKeyEvent)
        return 0;
    const uint8_t character = uint8_t(event.message & 0xFF);
    const VKeySwitch key = TextEditKeyOfToolboxKey(character, event.modifiers, fHost->Has(kEditStyleWantReturn));
    const uint8_t modifiers = key.GetModifierFlags();
    NativeMessage keyDown{};
    keyDown.kind = NativeMessageKind::kKeyDown;
    keyDown.window = this;
    NativeMessage typed{};
    typed.kind = NativeMessageKind::kChar;
    typed.window = this;
    // Return is settled in this branch for good: without the want-return style nothing is sent,
    // and the key does not fall through to the typing below.
    if (character == kEditCharReturn) {
        // Only a control whose Enter inserts a line break takes it.
        if (fHost->Has(kEditStyleWantReturn)) {
            keyDown.virtualKey = kNativeKeyReturn;
            typed.character = kEditCharReturn;
            // The character follows only when the host passed the key-down on. If the host used
            // the key itself, sending the character too would make the key act twice.
            if (SendToHost(keyDown, modifiers) == kEditHostPassOn)
                (void)SendToHost(typed, modifiers);   // the text services' answer says nothing more
        }
        return RestoreCaret();
    }
    // The command keys are the editor's own (undo, the clipboard, word moves).
    const bool command = (event.modifiers & kTbCommandKeyModifier) != 0;
    NativeMessage nativeDown{};
    NativeMessage nativeChar{};
    // Without a native event both messages keep their initial values, and the key is judged by the
    // toolbox's character and modifiers alone.
    if (native != nullptr) {
        native->GetKeyDownMessage(&nativeDown);
        native->GetCharMessage(&nativeChar);
    }
    const uint16_t converted = TextEditCharacterOf(key);
    if (!command && nativeDown.kind == NativeMessageKind::kKeyDown && !IsMacControlChar(character)
        && character != kEditCharBackspace) {
        // The character as typed (any script); a character the form's
        // methods changed in the event (the toolbox's byte is no longer
        // the typed one's) reaches the text as they left it.
        typed = nativeChar;
        typed.kind = NativeMessageKind::kChar;
        typed.window = this;
        uint8_t expected = 0;
        uint16_t ignored = 0;
        // The typed character is translated once more and compared with the event's byte. If a was
        // typed and the event still says a, the original character goes to the text; if a method
        // changed it to b, the two differ and the converted b goes instead.
        if (nativeChar.kind != NativeMessageKind::kNone)
            TranslateNativeChar(nativeDown.virtualKey, nativeChar.character, &ignored, &expected, nullptr);
        if (nativeChar.kind == NativeMessageKind::kNone || expected != character)
            typed.character = converted;
        (void)SendToHost(typed, modifiers);   // the text services' answer says nothing more
    } else if (IsMacControlChar(character) && !command) {
        // The host and the text services know keys and not these characters, so the arrows and
        // their like travel as key-downs with no character after them.
        keyDown.virtualKey = MacCharToVirtualKey(character);
        if (keyDown.virtualKey != 0)
            (void)SendToHost(keyDown, modifiers);   // likewise
    } else if (character == kEditCharBackspace && !command) {
        keyDown.virtualKey = kNativeKeyBackspace;
        typed.character = kEditCharBackspace;
        // As with Return, the character goes only if the host did not use the key-down itself.
        if (SendToHost(keyDown, modifiers) == kEditHostPassOn)
            (void)SendToHost(typed, modifiers);   // likewise
    } else {
        // Command keys and the rest: the editor reads the toolbox's key.
        fEngine.HandleKey(converted, modifiers);
    }
    return RestoreCaret();
}

bool NativeTextEdit::HandleMouseEvent(const TbEventRecord& event, const VNativeEvent* native)
{
    // The answer tells the owner whether the press is already closed: false after a press means
    // that the button is still held and the drag is to be followed.
    if (event.what != kTbMouseDownEvent && event.what != kTbMouseUpEvent)
        return false;
    if (native == nullptr) {
        // A toolbox click: its point and keys, pressed and released.
        NativeMessage press{};
        press.kind = NativeMessageKind::kLeftButtonDown;
        press.window = this;
        press.clientH = event.where.h;
        press.clientV = event.where.v;
        // The toolbox's command key takes the part of Control in the mouse message; Shift stays
        // Shift.
        press.mouseKeys = uint16_t(((event.modifiers & kTbShiftKeyModifier) != 0 ? kNativeMouseShiftKey : 0)
            | ((event.modifiers & kTbCommandKeyModifier) != 0 ? kNativeMouseControlKey : 0));
        if (event.what == kTbMouseDownEvent)
            (void)SendToHost(press, 0);   // the text services' answer says nothing more
        press.kind = NativeMessageKind::kLeftButtonUp;
        (void)SendToHost(press, 0);   // likewise
        return true;
    }
    NativeMessage down{};
    NativeMessage doubleClick{};
    // A mouse-down event may carry a single press, a double click or both, while a release is read
    // into the same variable so that one delivery below serves either.
    if (event.what == kTbMouseDownEvent) {
        native->GetButtonDownMessage(&down);
        native->GetDoubleClickMessage(&doubleClick);
    } else {
        native->GetButtonUpMessage(&down);
    }
    bool lastPending = false;
    // Delivers one message and, if its release came early, the release right after it. Both marks
    // are cleared before the sending, so a release that arrives during it finds neither set and is
    // sent by ControlWindowProc at once, not kept for a press that has gone.
    auto deliver = [&](const NativeMessage& press, bool& pending, bool& seen) {
        lastPending = pending;
        pending = false;
        seen = false;
        (void)SendToHost(press, 0);   // likewise
        if (lastPending) {
            // The release came before the owner handled the press.
            NativeMessage release = press;
            release.kind = NativeMessageKind::kLeftButtonUp;
            (void)SendToHost(release, 0);   // likewise
        }
    };
    if (down.kind != NativeMessageKind::kNone)
        deliver(down, fUpPendingForDown, fDownSeen);
    if (doubleClick.kind != NativeMessageKind::kNone)
        deliver(doubleClick, fUpPendingForDoubleClick, fDoubleClickSeen);
    const bool none = down.kind == NativeMessageKind::kNone && doubleClick.kind == NativeMessageKind::kNone;
    // With no message at all there is nothing left to follow, so the press counts as closed.
    // Otherwise the last message delivered decides, the double click before the single press.
    sButtonUpDelivered = none || lastPending;
    // The owner follows the drag (the text has the press); a release not
    // yet delivered closes the press now.
    if (!sButtonUpDelivered && event.what == kTbMouseDownEvent && !TbIsButtonDown(kTbLeftButton)) {
        // At least one message is real here, because none would have set the mark to true above. A
        // double click came last, so its position is the one used for the release.
        NativeMessage release = doubleClick.kind != NativeMessageKind::kNone ? doubleClick : down;
        release.kind = NativeMessageKind::kLeftButtonUp;
        (void)SendToHost(release, 0);   // likewise
        sButtonUpDelivered = true;
    }
    return sButtonUpDelivered;
}

const VNativeEvent* NativeTextEdit::NativeEventFor(const TbEventRecord* record, uint8_t character) const
{
    // Asks the scheduler for the event the running process is handling; an event of another class,
    // or none, cast to null and answers null.
    const auto* native = dynamic_cast<const VNativeEvent*>(RunningProcessEvent());
    if (native == nullptr)
        return nullptr;
    // Given a record, its kind, message and time must all match, so that an event made up or
    // altered by the form is not taken for the native one. Without a record, a key event whose low
    // byte is the character is enough.
    const TbEventRecord& own = native->Record();
    if (record != nullptr
            ? own.what != record->what || own.message != record->message || own.when != record->when
            : (own.what != kTbKeyDownEvent && own.what != kKQAutoKeyEvent) || (own.message & 0xFF) != character)
        return nullptr;
    NativeMessage down{};
    native->GetKeyDownMessage(&down);
    // TakeKeyMessages addressed the key-down to its control, so an event meant for another edit
    // control is refused even when the record matches.
    return down.window == this ? native : nullptr;
}

int32_t NativeTextEdit::SendToHost(const NativeMessage& message, uint8_t modifiers)
{
    // The host sees each message first, and only what it passes on reaches the engine through
    // TextServicesMessage. Control counts as down if either the event's modifiers or the keyboard
    // says so. The answer is returned so that HandleKeyEvent can decide whether the character
    // should follow.
    const int32_t answer = fHost->ProcessMessage(message, (modifiers & kKeyShiftDown) != 0,
        (modifiers & kKeyCommandDown) != 0 || ControlKeyDown());
    if (answer == kEditHostPassOn)
        TextServicesMessage(message, modifiers);
    return answer;
}

void NativeTextEdit::TextServicesMessage(const NativeMessage& message, uint8_t modifiers)
{
    switch (message.kind) {
    case NativeMessageKind::kKeyDown:
        // A key-down that has no editing meaning is dropped here; what it types arrives as a
        // character message.
        if (const uint16_t key = EditCharOfVirtualKey(message.virtualKey); key != 0)
            fEngine.HandleKey(key, modifiers);
        return;
    case NativeMessageKind::kChar:
    case NativeMessageKind::kSysChar:
        fEngine.HandleKey(message.character, modifiers);
        return;
    case NativeMessageKind::kLeftButtonDown:
    case NativeMessageKind::kLeftButtonDoubleClick:
        fEngine.ClickAt(message.clientH, message.clientV, (message.mouseKeys & kNativeMouseShiftKey) != 0,
            (message.mouseKeys & kNativeMouseControlKey) != 0);
        return;
    default:
        return;   // a release ends a press the text already placed
    }
}

bool NativeTextEdit::HandleLinkClick(int32_t index, bool controlDown)
{
    // A link is either marked as one in its format or a stretch of text the engine recognises as
    // one. If it is neither, false tells the caller that no link took the click.
    const NativeCharFormat format = fEngine.GetCharFormatAt(index);
    if ((format.effects & kNativeRichLink) == 0 && fEngine.LinkTextAt(index).empty())
        return false;
    // A range of one character is enough, because HostNotify looks the link up again from the
    // start of the range.
    return fHost->ClickedLink(index, index + 1, controlDown) != 0;
}

bool NativeTextEdit::OfferDrop(const EditDropOffer& offer, int32_t x, int32_t y)
{
    return fHost->Drop(offer, x, y);
}

bool NativeTextEdit::CallDropHandler(const void* text, int32_t length, NativeEditDropKind kind, int32_t x, int32_t y)
{
    // Without a handler the drop counts as not taken, the same answer as from a handler that
    // returns 0.
    if (fDropHandler == nullptr)
        return false;
    return fDropHandler(this, text, length, kind, x, y, fDropData) != 0;
}

int32_t NativeTextEdit::HostNotify(int32_t code, void* data, void* window)
{
    // The window is the engine that the constructor handed to the host, and the control is reached
    // through it. Either can be null, so each notice checks what it needs before using it.
    auto* engine = static_cast<VFrameTextEdit*>(window);
    NativeTextEdit* control = engine != nullptr ? &engine->GetNativeEdit() : nullptr;
    switch (code) {
    case kEditNotifyLink: {
        const auto* notice = static_cast<const EditLinkNotice*>(data);
        if (control == nullptr || notice == nullptr)
            return 0;
        // In a control whose links need Control, a plain click answers 0 and opens nothing.
        if (control->fLinksNeedControl && !notice->controlDown)
            return 0;
        const NativeCharFormat format = engine->GetCharFormatAt(notice->start);
        // The target stored in the format comes before the text, since a marked link may show
        // other words than its address. Only without a stored target is the visible text converted
        // to UTF-8 and used. OpenEditLink may still refuse either.
        const std::string target = (format.effects & kNativeRichLink) != 0 && !format.link.empty()
            ? format.link
            : NativeSpellUtf8Of(engine->LinkTextAt(notice->start));
        return OpenEditLink(target) ? 1 : 0;
    }
    case kEditNotifyLineScroll: {
        if (control == nullptr || data == nullptr)
            return 0;
        control->fScrolled = true;
        engine->SetTopLine(engine->GetTopLine() + *static_cast<const int32_t*>(data));
        return 0;
    }
    case kEditNotifyDialogClose:
    case kEditNotifyNextControl:
    case kEditNotifyDefaultButton: {
        // The dialog's keys go to the parent, which closes, moves the focus
        // or presses its default button.
        VView* parent = engine != nullptr ? engine->GetParent() : nullptr;
        if (parent == nullptr)
            return 0;
        // The data is read for the next-control notice alone, where a nonzero number asks for the
        // previous control; that becomes Tab with Shift. Closing is sent as Escape, and the
        // default button gets the character 3.
        const bool back = code == kEditNotifyNextControl && data != nullptr && *static_cast<const int32_t*>(data) != 0;
        const uint8_t key = code == kEditNotifyDialogClose ? 27 : code == kEditNotifyNextControl ? 9 : 3;
        return parent->DoKey(TextEditKeyOfToolboxKey(key, back ? kTbShiftKeyModifier : 0)) != kKeyNotHandled ? 1 : 0;
    }
    case kEditNotifyDropQuery: {
        const auto* notice = static_cast<const EditDropNotice*>(data);
        if (control == nullptr || notice == nullptr)
            return 0;
        // A kind that is neither rich nor Unicode is passed on as ANSI.
        const NativeEditDropKind kind = notice->kind == kEditDropNoticeRich ? kNativeEditDropRich
            : notice->kind == kEditDropNoticeUnicode                         ? kNativeEditDropUnicode
                                                                             : kNativeEditDropAnsi;
        // The answer is turned round: 0 when the handler took the drop, 1 when it declined or none
        // is set.
        return control->CallDropHandler(notice->text, notice->length, kind, notice->x, notice->y) ? 0 : 1;
    }
    default:
        return 0;
    }
}

bool IsOpenableEditLink(const std::string& url)
{
    // The schemes are written in small letters because only the link's side is lowered in the
    // comparison.
    static const char* const kSchemes[] = {"http://", "https://", "ftp://", "mailto:"};
    bool web = false;
    for (const char* scheme : kSchemes) {
        const size_t n = std::char_traits<char>::length(scheme);
        if (url.size() > n && std::equal(scheme, scheme + n, url.begin(),
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            web = true;
    }
    // Control characters and spaces would make another argument of it in a
    // browser's eyes.
    return web && std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

bool OpenEditLink(const std::string& url)
{
    // The test is made here, before anything reaches the desktop, so that HostNotify can pass on
    // the text of a document as it finds it.
    if (!IsOpenableEditLink(url))
        return false;
    return NativeOpenWithDesktop(url, "KQ_WEB_BROWSER");
}

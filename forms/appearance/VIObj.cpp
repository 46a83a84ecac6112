// The control description.
#include "forms/appearance/VIObj.h"

#include "forms/appearance/VI_FormObjectFacts.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_Manager.h"
#include "forms/appearance/VI_TabInfoBlock.h"

#include "framework/core/VStr.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPainter.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int16_t kSymbolsList = 104;
// A Pascal string holding nothing but a length byte of 0. Title() hands it out for a null title,
// so readers can test t[0] without a null check but must read no further.
constexpr unsigned char kEmptyTitle[1] = {0};

} // namespace

unsigned char ParameterSeparator()
{
    // The buffer starts zeroed, so if the call leaves it untouched the length byte is 0 and the
    // semicolon is used. Only the first character of a longer item counts.
    unsigned char item[256] = {};
    TbGetIndString(item, kSymbolsList, 1);
    return item[0] > 0 ? item[1] : ';';
}

// A kind without a case here draws as an area frame. SetFromFormObject does not call this function
// but picks the part codes in its own switch, so a new kind needs a place in both.
int16_t PartOfKind(uint8_t kind)
{
    switch (kind) {
    case kKindPushButton:
    case kKindPushButtonOther: return kPartPushButton;
    case kKindRadioButton: return kPartRadioButton;
    case kKindCheckBox: return kPartCheckBox;
    case kKindThermometer: return kPartThermometer;
    case kKindRuler: return kPartRuler;
    case kKindDial: return kPartDial;
    case kKindTabControl: return kPartTabControl;
    case kKindBevelButton:
    case kKindStickyBevel:
    case kKindStickyBevelOther: return kPartBevelButton;
    case kKindButtonGrid: return kPartButtonGrid;
    case kKindHierarchicalPopup: return kPartPopupMenu;
    case kKindComboBox:
    case kKindPopupAsCombo: return kPartComboBox;
    case kKindSplitter: return kPartSplitter;
    default: return kPartAreaFrame;
    }
}

// --- VIStruct ---

void VIStruct::CopyFrom(const VIStruct& o)
{
    firstWord = o.firstWord;
    notDrawn = o.notDrawn;
    partCode = o.partCode;
    variant = o.variant;
    bounds = o.bounds;
    flags = o.flags;
    flags2 = o.flags2;
    title = o.title;
    justification = o.justification;
    value = o.value;
    kind = o.kind;
    lineOption = o.lineOption;
    changed = o.changed;
    gaugeSettings = o.gaugeSettings;
    foreColorCode = o.foreColorCode;
    backColorCode = o.backColorCode;
    extra = o.extra;
    savedBackgroundRect = o.savedBackgroundRect;
    realValue = o.realValue;
}

// Only forgets extra, it does not delete it. An owner must free the tab information first, as
// VIObj::Reset does.
void VIStruct::Clear()
{
    firstWord = 0;
    notDrawn = 0;
    partCode = 0;
    variant = 0;
    bounds = {};
    flags = 0;
    flags2 = 0;
    title = nullptr;
    justification = 0;
    value = 0;
    kind = kKindNone;
    lineOption = 0;
    changed = 0;
    gaugeSettings = nullptr;
    foreColorCode = 0;
    backColorCode = 0;
    extra = nullptr;
    savedBackgroundRect = {};
    realValue = 0;
}

// --- VIObj ---

VIObj::VIObj()
{
    Reset();
}

VIObj::VIObj(const VIObj& other)
    : VObject(other)
{
    Reset();
    desc.CopyFrom(other.desc);
    // A title in the other object's own buffer would dangle once that object is gone, so its text
    // is copied and the title pointed at this object's buffer. A title elsewhere stays borrowed
    // from its caller.
    if (other.desc.title == other.titleBuffer) {
        std::memcpy(titleBuffer, other.titleBuffer, sizeof titleBuffer);
        desc.title = titleBuffer;
    }
    // Reset computed the geometry from empty bounds, so it is computed again from the copied ones.
    UpdateGeometry();
    handler = other.handler;
    designMode = other.designMode;
    hiliteState = other.hiliteState;
    fontId = other.fontId;
    fontSize = other.fontSize;
    fontStyle = other.fontStyle;
    hasFont = other.hasFont;
    owner = other.owner;
    context = other.context;
    // The copy only borrows the tab information in extra: with two owners it would be deleted
    // twice. The original therefore has to outlive the copy's use of it.
    ownsExtra = 0;
}

VIObj::VIObj(const VIStruct& source)
{
    Reset();
    desc.CopyFrom(source);
    UpdateGeometry();
    // Focus shows only on an enabled control: flags2 0x04 with flags 0x02 gives kHiliteActivated,
    // while flags2 0x04 with flags 0x10 gives kHiliteNormal.
    hiliteState = (desc.flags2 & kFlags2HasFocus) != 0 && (desc.flags & kFlagEnabled) != 0 ? kHiliteActivated
                                                                                        : kHiliteNormal;
}

VIObj::~VIObj()
{
    // A drawing still open when the description goes away is ended here, with the colours
    // restored.
    if (drawing.IsActive())
        drawing.End(true);
    // extra is untyped, and the part code is what tells that it holds tab information. While
    // ownsExtra is set the part code must stay kPartTabControl, or the block is deleted neither
    // here nor in Reset.
    if (desc.partCode == kPartTabControl && ownsExtra != 0)
        delete static_cast<VI_TabInfoBlock*>(desc.extra);
}

void VIObj::Reset()
{
    // This has to come before Clear, which wipes both the pointer and the part code tested here.
    // In the constructors ownsExtra is still 0 from its initializer, so nothing is deleted.
    if (ownsExtra != 0 && desc.partCode == kPartTabControl)
        delete static_cast<VI_TabInfoBlock*>(desc.extra);
    desc.Clear();
    ownsExtra = 0;
    handler = nullptr;
    // The font number, size and style keep their old values. They have no effect while hasFont is
    // 0, because ApplyFont then returns at once.
    hasFont = 0;
    resolveReferences = 0;
    designMode = 0;
    owner = nullptr;
    context = nullptr;
    optionByte = 0;
    pictureOption = 0;
    hiliteState = kHiliteNormal;
    accepted = 0;
    pressKind = 0;
    titleBuffer[0] = 0;
    savedBackground.reset();
    UpdateGeometry();
}

// Takes ownership of a block made with new. The block held before is deleted first, so tabs must
// not be the one this description already owns.
void VIObj::AdoptTabInfo(VI_TabInfoBlock* tabs)
{
    if (ownsExtra != 0 && desc.partCode == kPartTabControl)
        delete static_cast<VI_TabInfoBlock*>(desc.extra);
    desc.partCode = kPartTabControl;
    desc.extra = tabs;
    ownsExtra = 1;
}

// Starts from a cleared description, lets the object type choose part, kind and flags, then sets
// what all types share. Except for the popup and combo kinds, the title stays a pointer to the
// caller's text, which must outlive the description.
void VIObj::SetFromFormObject(const VI_FormObjectFacts& f)
{
    Reset();
    if (f.bounds != nullptr)
        desc.bounds = *f.bounds;
    desc.variant = f.variant;
    desc.foreColorCode = f.foreColorCode;
    desc.backColorCode = f.backColorCode;
    handler = f.handler;
    // Cases that do not call this leave hasFont at 0, so ApplyFont leaves the painter's font alone
    // for them.
    auto takeFont = [this, &f]() {
        fontId = f.fontId;
        fontSize = f.fontSize;
        fontStyle = f.fontStyle;
        hasFont = 1;
    };
    switch (f.type) {
    case kFormObjectField:
        desc.partCode = f.booleanField ? kPartBooleanPair : kPartAreaFrame;
        desc.kind = kKindField;
        if (f.focused)
            desc.flags |= kFlagFocused;
        // With properties, enterable alone decides; without them, the disabled state does. A
        // field's enabled bit then follows its active bit: an active, focused field ends with 0x08
        // + 0x10 + 0x02 = 0x1A.
        if (f.hasProperties ? f.enterable : !f.disabled)
            desc.flags |= kFlagActive;
        if ((desc.flags & kFlagActive) != 0)
            desc.flags |= kFlagEnabled;
        desc.title = f.title;
        desc.justification = f.justification;
        desc.value = f.valueLong;
        takeFont();
        optionByte = f.optionByte;
        pictureOption = f.pictureOption;
        break;
    case kFormObjectRectangle:
    case kFormObjectRoundRect:
    case kFormObjectOval:
    case kFormObjectLine:
        desc.partCode = f.type == kFormObjectRectangle ? kPartRectangle
            : f.type == kFormObjectRoundRect           ? kPartRoundRect
            : f.type == kFormObjectOval                ? kPartOval
                                                       : kPartLine;
        desc.kind = f.type;
        desc.lineOption = f.lineOption;
        break;
    case kFormObjectText:
        desc.partCode = kPartAreaFrame;
        desc.kind = kFormObjectText;
        break;
    case kFormObjectActive: {
        const uint8_t kind = f.subtype;
        desc.kind = kind;
        // An active object starts with the active bit whether disabled or not: disabled and
        // unfocused it has 0x10, enabled and focused 0x1A. The area and gauge cases below change
        // that bit again.
        desc.flags = kFlagActive;
        if (!f.disabled)
            desc.flags |= kFlagEnabled;
        if (f.focused)
            desc.flags |= kFlagFocused;
        if (f.threeState)
            desc.flags |= kFlagThreeState;
        desc.flags2 &= uint8_t(~0x07);
        desc.title = f.title;
        desc.justification = f.justification;
        desc.value = f.valueLong;
        optionByte = f.optionByte;
        switch (kind) {
        case kKindArea:
            desc.partCode = kPartAreaFrame;
            // Without the enabled bit the hilite test at the end fails, so an area stays
            // kHiliteNormal even when focused.
            desc.flags &= uint8_t(~(kFlagEnabled | kFlagActive));
            break;
        case kKindPushButton:
        case kKindPushButtonOther: desc.partCode = kPartPushButton; break;
        case kKindRadioButton:
        case kKindCheckBox:
            // With two states any nonzero value counts as on, so 7 and -3 both become 1. With
            // three states the value is clamped instead: 7 becomes 2 and -3 becomes 0.
            desc.partCode = kind == kKindRadioButton ? kPartRadioButton : kPartCheckBox;
            if (!f.threeState)
                desc.value = f.valueLong != 0 ? 1 : 0;
            else
                desc.value = std::clamp<int32_t>(f.valueLong, 0, 2);
            break;
        case kKindThermometer:
        case kKindRuler:
        case kKindDial:
            // For the three gauges the active bit says whether the value is a real number,
            // replacing the bit set above. The enabled bit is left as it was.
            desc.partCode = kind == kKindThermometer ? kPartThermometer : kind == kKindRuler ? kPartRuler : kPartDial;
            desc.realValue = f.valueReal;
            if (f.valueIsReal)
                desc.flags |= kFlagActive;
            else
                desc.flags &= uint8_t(~kFlagActive);
            break;
        case kKindTabControl:
            desc.partCode = kPartTabControl;
            desc.extra = f.tabs;
            // The description now owns the block that the facts point to and will delete it. The
            // caller must not delete it, nor fill a second description from the same facts.
            ownsExtra = 1;
            break;
        case kKindBevelButton:
        case kKindStickyBevel:
        case kKindStickyBevelOther:
            desc.partCode = kPartBevelButton;
            // A plain bevel button keeps no state, so its value is 0 whatever the variable holds;
            // the sticky kinds show it as 0 or 1.
            desc.value = kind == kKindBevelButton ? 0 : (f.valueBool ? 1 : 0);
            break;
        case kKindDropDownList:
        case kKindHierarchicalPopup:
        case kKindComboBox:
        case kKindPopupAsCombo: {
            titleBuffer[0] = 0;
            desc.partCode = kind == kKindComboBox || kind == kKindPopupAsCombo ? kPartComboBox : kPartPopupMenu;
            const unsigned char* t = f.title;
            // The null test and then the length test come first, so t[1] is read only when the
            // title has exactly one character. A longer title that begins with "!" does not count.
            const bool bang = t != nullptr && t[0] == 1 && t[1] == '!';
            if (kind != kKindComboBox && bang)
                break;   // the title "!" stays: the looks skip such a control
            // The control shows its current choice, not its title. The text is copied into
            // titleBuffer, so the caller's choice text need not outlive this call; a null one
            // gives an empty title.
            SetTitleText(f.choiceText);
            break;
        }
        case kKindButtonGrid: desc.partCode = kPartButtonGrid; break;
        case kKindSplitter: desc.partCode = kPartSplitter; break;
        default: desc.partCode = kPartAreaFrame; break;
        }
        takeFont();
        pictureOption = f.pictureOption;
        break;
    }
    case kFormObjectSubform:
        desc.partCode = kPartAreaFrame;
        desc.kind = kKindHierarchicalList;
        // Replaces the colour code taken from the facts at the top, as the next line does for the
        // background.
        desc.foreColorCode = 1000;
        desc.backColorCode = 1001;
        // The bounds grow to take in the scroll bars: with a bar 16 wide, a right side of 300
        // becomes 316. The horizontal bar lowers the bottom in the same way.
        if (f.verticalScrollBar)
            desc.bounds.right = int16_t(desc.bounds.right + f.scrollBarWidth);
        if (f.horizontalScrollBar)
            desc.bounds.bottom = int16_t(desc.bounds.bottom + f.scrollBarWidth);
        break;
    case kFormObjectGroup:
        desc.partCode = kPartAreaFrame;
        desc.kind = kKindNone;
        desc.foreColorCode = 255;
        desc.backColorCode = 0;
        break;
    case kFormObjectMatrix:
        desc.partCode = kPartRectangle;
        desc.kind = f.type;
        desc.lineOption = f.lineOption;
        break;
    case kFormObjectGroupBox:
        // A group box carries no labels of its own: extra stays empty.
        desc.partCode = kPartGroupBox;
        desc.kind = f.type;
        desc.title = f.title;
        desc.justification = f.justification;
        takeFont();
        break;
    case kFormObjectListBox:
        desc.kind = kKindButtonGrid;
        desc.partCode = kPartAreaFrame;
        if (!f.disabled)
            desc.flags |= kFlagEnabled;
        if (f.focused)
            desc.flags |= kFlagFocused;
        // A list box uses the native look whatever handler the facts named. That handler stays
        // only when there is no look manager.
        if (VI_Manager* manager = LookManager())
            handler = manager->GetHandler(kLookNative);
        break;
    default: desc.partCode = kPartAreaFrame; break;
    }
    owner = f.owner;
    context = f.context;
    hiliteState = f.focused && (desc.flags & kFlagEnabled) != 0 ? kHiliteActivated : kHiliteNormal;
    // Comes last because the subform case may have changed the bounds.
    UpdateGeometry();
}

// Without derivePart the part code keeps its earlier value, so kind and part can be set
// independently.
void VIObj::SetControlKind(uint8_t kind, bool derivePart)
{
    desc.kind = kind;
    if (derivePart)
        desc.partCode = PartOfKind(kind);
}

// The sides and sizes are copies, so this must run after every change to desc.bounds. Width and
// height are narrowed to 16 bits: sides 10 and 110 give 100, but a difference above 32767 does not
// fit.
void VIObj::UpdateGeometry()
{
    left = desc.bounds.left;
    top = desc.bounds.top;
    right = desc.bounds.right;
    bottom = desc.bounds.bottom;
    width = int16_t(right - left);
    height = int16_t(bottom - top);
}

// Splits the title at the separator and reads each part as a number. With ";" as separator, "12;5"
// fills the buffers with "12" and "5"; a title without a separator leaves the rows at 0, and a
// part that is no number reads as 0.
void VIObj::ParseGridSize(double* columns, double* rows) const
{
    *columns = 0;
    *rows = 0;
    const unsigned char* t = Title();
    const unsigned char separator = ParameterSeparator();
    char buffer[2][32] = {};
    int32_t part = 0;
    int32_t n = 0;
    for (int32_t i = 1; i <= t[0]; ++i) {
        if (t[i] == separator) {
            // A second separator ends the scan before buffer[2], which does not exist, could be
            // written; anything after it is ignored.
            if (++part > 1)
                break;
            n = 0;
            continue;
        }
        // At most 31 characters are kept, so the last byte of the zeroed buffer always ends the
        // string for atof.
        if (n < 31)
            buffer[part][n++] = char(t[i]);
    }
    *columns = std::atof(buffer[0]);
    *rows = std::atof(buffer[1]);
}

int32_t VIObj::GetTitleLength() const
{
    return desc.title != nullptr ? desc.title[0] : 0;
}

const unsigned char* VIObj::Title() const
{
    return desc.title != nullptr ? desc.title : kEmptyTitle;
}

void VIObj::SetTitleText(const unsigned char* pascal)
{
    if (pascal == nullptr) {
        titleBuffer[0] = 0;
    } else if (pascal != titleBuffer) {
        // The extra byte is the length byte, so the longest title, 255 characters, fills the 256
        // bytes exactly. memmove allows a source that lies inside titleBuffer.
        std::memmove(titleBuffer, pascal, size_t(pascal[0]) + 1);
    }
    desc.title = titleBuffer;
}

void VIObj::SetTitleCString(const char* text)
{
    // One length byte can count no more than 255, so longer text is cut: of 300 bytes the first
    // 255 remain. The text must not lie in titleBuffer, which is written before and during the
    // copy.
    const size_t length = std::min<size_t>(text != nullptr ? std::strlen(text) : 0, 255);
    titleBuffer[0] = uint8_t(length);
    if (length > 0)
        std::memcpy(titleBuffer + 1, text, length);
    desc.title = titleBuffer;
}

void VIObj::ApplyFont()
{
    // The painter comes from the drawing context, so BeginDrawing has to be called before this has
    // any effect.
    VPainter* painter = drawing.Painter();
    if (hasFont == 0 || painter == nullptr)
        return;
    // Every field is set, whatever the port held before: a font number
    // with no family of its own (0, the system font) is the system font
    // in its own size; a named font without a size is 12 points, as the
    // form's objects take it. Left as they were, they would take whatever
    // font the last drawing in the port chose.
    unsigned char name[256] = {};
    // The length byte is 0 beforehand, so a font number that yields no name takes the system font
    // branch.
    TbGetFontName(fontId, name);
    if (name[0] != 0) {
        VStr<255> fontName;
        fontName.FromPString(name, kSourceAnsi);
        painter->SetFontName(fontName);
        painter->SetFontSize(fontSize > 0 ? fontSize : 12, false);
    } else {
        painter->UseStandardFont(0);
        if (fontSize > 0)
            painter->SetFontSize(fontSize, false);
    }
    painter->SetFontStyle(uint8_t(fontStyle));
}

int32_t VIObj::GridCount(double parsed)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
    if (!(parsed > 0))
        return 0;
    // The limit is tested before the conversion, since converting a double outside the int32_t
    // range is undefined. So 2.9 gives 2, 0.5 gives 0 and 1e12 gives 1000.
    return parsed >= 1000 ? 1000 : int32_t(parsed);
}

// --- forwarding ---

VI_Handler* VIObj::FindHandler(VI_Handler* given) const
{
    if (handler != nullptr)
        return handler;
    if (given != nullptr)
        return given;
    VI_Manager* manager = LookManager();
    return manager != nullptr ? manager->CurrentHandler() : nullptr;
}

void VIObj::DrawWithLook(VPainter& painter, VI_Handler* given)
{
    if (VI_Handler* h = FindHandler(given))
        h->DrawObject(painter, *this, false, false);
}

// Passes the given handler on unresolved, unlike the other forwarding methods, which call
// FindHandler themselves.
bool VIObj::Track(VPainter& painter, Point start, VI_Handler* given)
{
    return TrackObject(painter, *this, start, given);
}

// The bounds are overwritten by the look's draw rect, so a caller that needs the original ones
// must save them first. Without a handler both bounds and geometry stay as they are.
void VIObj::AdoptDrawRect(VI_Handler* given)
{
    if (VI_Handler* h = FindHandler(given)) {
        h->GetDrawRect(*this, &desc.bounds);
        UpdateGeometry();
    }
}

void VIObj::UpdateButtonFlag(VI_Handler* given)
{
    // This writes the same field that holds the tracking result, so read that result before
    // calling. Without a handler the old value remains.
    if (VI_Handler* h = FindHandler(given))
        desc.changed = h->IsButtonPart(*this) ? 1 : 0;
}

void VIObj::BeginDrawing(VPainter& painter)
{
    drawing.Begin(painter);
}

// If this call is left out, the destructor ends the drawing and restores the colours; call it to
// end earlier or to choose otherwise.
void VIObj::EndDrawing(bool restoreColors)
{
    drawing.End(restoreColors);
}

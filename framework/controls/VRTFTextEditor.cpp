/*
 * Wraps one VFrameTextEdit field, which holds the text, selection, character formats and undo
 * steps, as a styled text editor. Editing calls turn their arguments into the field's UTF-16 units
 * or character formats, hand them to the field and then call Changed, which moves the modified
 * state from the field to the editor. Keys and edit messages may or may not edit, so those paths
 * compare the field's revision before and after. Style setters and getters work on the current
 * selection. Style runs and whole documents are converted to and from native formats, with sizes
 * in twips and colours holding red in the lowest byte.
 */
#include "framework/controls/VRTFTextEditor.h"

#include "framework/controls/StyledTextRecords.h"
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VRect.h"

#include "framework/files/VMacResFile.h"

#include "framework/core/VClic.h"
#include "framework/core/VEngineServices.h"
#include "framework/core/VStream.h"
#include "framework/core/VString.h"

#include "platform/native/NativeFont.h"
#include "platform/native/NativeRtf.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

namespace {

// Character formats store sizes in twips, so 12 points is held as 240.
constexpr int32_t kTwipsPerPoint = 20;
// The editor's text before any font is asked for.
constexpr const char* kEditorFace = "Arial";
constexpr int32_t kEditorPixels = 12;

// The caller receives the handle and must expect null when the allocation fails. An empty string
// still asks for a handle, of size zero, so no text and no memory remain distinct.
Handle HandleOf(const std::string& bytes)
{
    Handle handle = TbNewHandle(int32_t(bytes.size()));
    if (handle != nullptr && !bytes.empty())
        std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

// The name comes back as a Pascal string, with its length in byte 0. The buffer is zeroed so that
// a lookup that writes nothing reads as an empty name, which callers treat as an unknown font.
// Units outside ASCII become '?', one byte per unit.
std::string FaceOfNumber(int16_t number)
{
    unsigned char name[256] = {};
    TbGetFontName(number, name);
    const std::u16string units = TextEditUnitsOfMacText(std::string(reinterpret_cast<char*>(name + 1), name[0]));
    std::string utf8;
    for (char16_t unit : units)
        utf8.push_back(unit < 0x80 ? char(unit) : '?');
    return utf8;
}

// A Pascal length byte holds at most 255, so longer names are cut there. The number starts as the
// system font, which remains the answer if the lookup leaves it alone.
int16_t NumberOfFace(const std::string& face)
{
    const std::string mac = MacTextOfTextEditUnits(std::u16string(face.begin(), face.end()));
    unsigned char pascal[256] = {};
    pascal[0] = uint8_t(std::min<size_t>(mac.size(), 255));
    std::memcpy(pascal + 1, mac.data(), pascal[0]);
    int16_t number = kTbSystemFontNumber;
    TbGetFontNumber(pascal, &number);
    return number;
}

// Must stay in step with FaceOfEffects and kFaceEffects: a style added to one but not the others
// would be lost in one direction or never cleared.
uint32_t EffectsOfFace(uint8_t face)
{
    uint32_t effects = 0;
    if (face & kStyleFaceBold)
        effects |= kNativeRichBold;
    if (face & kStyleFaceItalic)
        effects |= kNativeRichItalic;
    if (face & kStyleFaceUnderline)
        effects |= kNativeRichUnderline;
    if (face & kStyleFaceOutline)
        effects |= kNativeRichOutline;
    if (face & kStyleFaceShadow)
        effects |= kNativeRichShadow;
    return effects;
}

// Effects without a face bit, such as strikeout, are dropped here, so they do not survive a trip
// through style runs.
uint8_t FaceOfEffects(uint32_t effects)
{
    uint8_t face = 0;
    if (effects & kNativeRichBold)
        face |= kStyleFaceBold;
    if (effects & kNativeRichItalic)
        face |= kStyleFaceItalic;
    if (effects & kNativeRichUnderline)
        face |= kStyleFaceUnderline;
    if (effects & kNativeRichOutline)
        face |= kStyleFaceOutline;
    if (effects & kNativeRichShadow)
        face |= kStyleFaceShadow;
    return face;
}

constexpr uint32_t kFaceEffects =
    kNativeRichBold | kNativeRichItalic | kNativeRichUnderline | kNativeRichOutline | kNativeRichShadow;

} // namespace

// The two flags are ignored and the base always gets false for both. The field covers the whole
// editor, so its bounds start at (0, 0) in the editor's own coordinates.
VRTFTextEditor::VRTFTextEditor(VView* parent, const VShape* bounds, bool, bool)
    : VTextEditorImp(parent, bounds, false, false)
{
    const VRect local(0, 0, GetWidth(), GetHeight());
    fField = new VFrameTextEdit(this, kTextEditCreateVisible, &local, nullptr);
    fField->SetShowsSelectionWithoutFocus(false);
    NativeFontDescription description;
    std::strncpy(description.faceName, kEditorFace, kNativeFontFaceNameMax);
    description.height = -kEditorPixels;
    if (NativeFontRef font = NativeFontCreate(description)) {
        fField->SetTextFont(font);
        NativeFontDelete(font);   // the field keeps its own reference
    }
}

VRTFTextEditor::~VRTFTextEditor() = default;

// Runs after an edit made through the editor. The field's own flag is cleared so that the modified
// state is kept in one place, the editor.
void VRTFTextEditor::Changed()
{
    fField->SetChanged(false);
    SetModified(true);
}

// --- frame ---

void VRTFTextEditor::Resize(int32_t width, int32_t height, int16_t redraw)
{
    VTextEditorImp::Resize(width, height, redraw);
    if (fField != nullptr)
        fField->Resize(width, height, redraw);
}

// Command shortcuts outside the editing set answer 1 without reaching the field. Navigation keys
// and the accepted command keys get past the read-only test; plain typing does not.
int16_t VRTFTextEditor::DoKey(const VKeySwitch& key)
{
    const uint16_t character = TextEditCharacterOf(key);
    if (key.IsCommandDown() && !IsTextEditNavigationKey(character)) {
        // ASCII capitals differ from small letters only in bit 0x20, so 'Z' (0x5A) becomes 'z'
        // (0x7A). Other characters are altered too, but only a letter or its capital can land on a
        // letter of the set.
        const char16_t lower = character < 0x80 ? char16_t(character | 0x20) : char16_t(character);
        if (std::u16string_view(u"zyxcvabiu").find(lower) == std::u16string_view::npos)
            return 1;   // the menus' shortcut
    }
    if (!IsEditable() && !IsTextEditNavigationKey(character) && !key.IsCommandDown())
        return 0;   // read-only: typing does nothing
    // A caret move leaves the revision as it was, so only keys that really edit mark the editor
    // modified.
    const uint64_t before = fField->GetRevision();
    const int16_t answer = fField->DoKey(key);
    if (fField->GetRevision() != before)
        Changed();
    return answer;
}

bool VRTFTextEditor::OnMouseDown(VClic& click)
{
    // Focus comes first because the field is set not to show its selection without it.
    if (!IsFocused())
        TakeFocus();
    fField->ForwardClick(click);
    return true;
}

bool VRTFTextEditor::OnRightMouseDown(VClic& click)
{
    UpdateStyleCommands();
    // The framework's text menu, from its resource file.
    VResourceFile* file = FrameworkResourceFile();
    PopUpTextMenu(file, kTextEditorContextMenu, click.X(), click.Y(), 0);
    return true;
}

void VRTFTextEditor::GainFocus()
{
    VTextEditorImp::GainFocus();
    fField->GainFocus();
}

// Runs in the reverse order of GainFocus: the field lets go before the editor does.
void VRTFTextEditor::LoseFocus(VFrame* newFocus)
{
    fField->LoseFocus(newFocus);
    VTextEditorImp::LoseFocus(newFocus);
}

uint8_t VRTFTextEditor::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    // The range test relies on the edit codes from undo to select all being contiguous. A message
    // sent by the field itself goes to the base class, since handing it back to its sender could
    // loop.
    if (code >= kEditMsgUndo && code <= kEditMsgSelectAll && sender != fField) {
        const uint64_t before = fField->GetRevision();
        const uint8_t answer = fField->SendMessage(sender, code, data);
        if (fField->GetRevision() != before)
            Changed();
        return answer;
    }
    return VTextEditorImp::SendMessage(sender, code, data);
}

int32_t VRTFTextEditor::GetEditCommandFlags() const
{
    return fField->GetEditCommandFlags();
}

// --- text ---

bool VRTFTextEditor::InsertText(const char* text, int32_t length, bool replaceAll)
{
    // Null text or a length of zero or less counts as an empty insertion, which still deletes the
    // selection, or the whole text with replaceAll.
    const std::u16string units =
        text != nullptr && length > 0 ? TextEditUnitsOfMacText(std::string(text, size_t(length))) : std::u16string();
    fField->SetCharacters(units, replaceAll ? kTextEditReplaceAll : kTextEditReplaceSelection);
    Changed();
    return true;
}

bool VRTFTextEditor::SetTextFromString(const VString& text, bool replaceAll)
{
    fField->SetCharacters(TextEditUnitsOf(text), replaceAll ? kTextEditReplaceAll : kTextEditReplaceSelection);
    Changed();
    return true;
}

// An end of -1 stands for the end of the text. Otherwise end is exclusive: a selection of 2 to 5
// copies units 2, 3 and 4.
Handle VRTFTextEditor::CopyText(bool all) const
{
    int32_t start = 0;
    int32_t end = -1;
    if (!all)
        fField->GetSelection(&start, &end);
    const std::u16string& units = fField->GetCharacters();
    end = end < 0 ? int32_t(units.size()) : end;
    return HandleOf(MacTextOfTextEditUnits(units.substr(size_t(start), size_t(end - start))));
}

void VRTFTextEditor::GetText(VString& out, bool all) const
{
    int32_t start = 0;
    int32_t end = -1;
    if (!all)
        fField->GetSelection(&start, &end);
    fField->GetText(out, start, end);
}

void VRTFTextEditor::DeleteText(bool all)
{
    fField->SetCharacters(std::u16string(), all ? kTextEditReplaceAll : kTextEditReplaceSelection);
    Changed();
}

int32_t VRTFTextEditor::GetTextLength(bool all) const
{
    if (all)
        return fField->GetTextLength();
    int32_t start = 0;
    int32_t end = 0;
    fField->GetSelection(&start, &end);
    return end - start;
}

// --- styles ---

void VRTFTextEditor::SetAlignment(int16_t kind)
{
    // Any kind other than centre, right or justify gives left alignment.
    const NativeRichAlign align = kind == kTextEditorAlignCentre ? NativeRichAlign::kCentre
        : kind == kTextEditorAlignRight                          ? NativeRichAlign::kRight
        : kind == kTextEditorAlignJustify                        ? NativeRichAlign::kJustify
                                                                 : NativeRichAlign::kLeft;
    fField->SetAlignment(align, kTextEditScopeSelection);
    Changed();
}

void VRTFTextEditor::SetFont(int16_t fontNumber)
{
    const std::string face = FaceOfNumber(fontNumber);
    if (face.empty())
        return;   // a number the font table does not know
    fField->SetFontName(face.c_str(), kTextEditScopeSelection);
    Changed();
}

void VRTFTextEditor::SetSize(int16_t size)
{
    // A size that is not positive is ignored without marking the editor modified.
    if (size <= 0)
        return;
    fField->SetFontSize(size, kTextEditScopeSelection);
    Changed();
}

void VRTFTextEditor::SetBold(bool on)
{
    fField->SetEffect(kNativeRichBold, on ? 1 : 0, kTextEditScopeSelection);
    Changed();
}

void VRTFTextEditor::SetItalic(bool on)
{
    fField->SetEffect(kNativeRichItalic, on ? 1 : 0, kTextEditScopeSelection);
    Changed();
}

void VRTFTextEditor::SetUnderline(bool on)
{
    fField->SetEffect(kNativeRichUnderline, on ? 1 : 0, kTextEditScopeSelection);
    Changed();
}

void VRTFTextEditor::SetOutline(bool on)
{
    fField->SetEffect(kNativeRichOutline, on ? 1 : 0, kTextEditScopeSelection);
    Changed();
}

void VRTFTextEditor::SetShadow(bool on)
{
    fField->SetEffect(kNativeRichShadow, on ? 1 : 0, kTextEditScopeSelection);
    Changed();
}

void VRTFTextEditor::SetPlain()
{
    // The mask names effects only, so font, size and colour stay as they are whatever this default
    // format holds. Strikeout is cleared as well, although it has no face bit.
    NativeCharFormat plain;
    plain.effects = 0;
    fField->SetCharFormat(plain, NativeRichEffectMask(kFaceEffects | kNativeRichStrike), kTextEditScopeSelection);
    Changed();
}

void VRTFTextEditor::SetTextColor(uint32_t colour)
{
    fField->SetColorRef(colour, kTextEditScopeSelection);
    Changed();
}

// The field reports in uniform which attributes are the same across the selection. The name is
// filled in either way; false tells the caller that it does not hold for the whole selection.
bool VRTFTextEditor::GetFontName(VString& out) const
{
    uint32_t uniform = 0;
    const NativeCharFormat format = fField->GetCharFormat(kTextEditScopeSelection, &uniform);
    TextEditStringFromUnits(std::u16string(format.face.begin(), format.face.end()), out);
    return (uniform & kNativeRichMaskFace) != 0;
}

// The upper bits of uniform hold one bit per effect, shifted by kNativeRichMaskEffectsShift. Bold
// text that is only partly italic gives the bold bit alone and answers false, because all five
// effects must be uniform for true.
bool VRTFTextEditor::GetFace(uint8_t& out) const
{
    uint32_t uniform = 0;
    const NativeCharFormat format = fField->GetCharFormat(kTextEditScopeSelection, &uniform);
    // A face bit counts only where the whole selection has it.
    out = FaceOfEffects(format.effects & (uniform >> kNativeRichMaskEffectsShift));
    const uint32_t faceMask = NativeRichEffectMask(kFaceEffects);
    return (uniform & faceMask) == faceMask;
}

bool VRTFTextEditor::GetSize(int16_t& out) const
{
    uint32_t uniform = 0;
    const NativeCharFormat format = fField->GetCharFormat(kTextEditScopeSelection, &uniform);
    // The division drops fractions, so 230 twips reads as 11 points. The clamp keeps the result at
    // least 1 and within int16_t.
    out = int16_t(std::clamp(format.sizeTwips / kTwipsPerPoint, 1, 32767));
    return (uniform & kNativeRichMaskSize) != 0;
}

bool VRTFTextEditor::GetTextColor(uint32_t& out) const
{
    uint32_t uniform = 0;
    const NativeCharFormat format = fField->GetCharFormat(kTextEditScopeSelection, &uniform);
    out = format.colour;
    return (uniform & kNativeRichMaskColour) != 0;
}

// --- selection ---

void VRTFTextEditor::SetSelection(int32_t start, int32_t end)
{
    // Each end is clamped on its own and they are not put in order. An end of -1 becomes 0 here,
    // unlike in CopyText, where it means the end of the text.
    const int32_t length = fField->GetTextLength();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    fField->SetSelection(start, end);
}

void VRTFTextEditor::GetSelection(int32_t& start, int32_t& end) const
{
    fField->GetSelection(&start, &end);
}

void VRTFTextEditor::ShowSelection()
{
    // The field scrolls its caret into view whenever it draws.
    InvalidateAll(1);
}

// Matches units exactly, so case counts, and answers the index or -1. Searching "xabab" for "ab"
// from 2 gives 3 and selects 3 to 5.
int32_t VRTFTextEditor::FindText(int32_t from, const VString& pattern, bool select)
{
    const std::u16string units = TextEditUnitsOf(pattern);
    const std::u16string& text = fField->GetCharacters();
    // An empty pattern is refused because the search would match it at once at the starting point.
    // Starting exactly at the end is allowed and simply finds nothing.
    if (units.empty() || from < 0 || size_t(from) > text.size())
        return -1;
    const size_t found = text.find(units, size_t(from));
    if (found == std::u16string::npos)
        return -1;
    if (select)
        fField->SetSelection(int32_t(found), int32_t(found + units.size()));
    return int32_t(found);
}

// A start of -1 replaces the current selection and ignores count. A count of -1 overwrites as many
// units as the new text has.
bool VRTFTextEditor::ReplaceText(int32_t start, int32_t count, const VString& with)
{
    const std::u16string units = TextEditUnitsOf(with);
    if (count == -1)
        count = int32_t(units.size());
    const int32_t length = fField->GetTextLength();
    if (start != -1 && (start < 0 || start > length || count < 0))
        return false;
    if (start != -1) {
        // The caller's selection is saved only when a range was given; the same test guards
        // PopSelection below, and the two must stay paired.
        PushSelection();
        // The sum is taken in 64 bits so that a huge count cannot overflow, then cut to the text:
        // start 8 and count 5 in a text of 10 selects 8 to 10.
        fField->SetSelection(start, int32_t(std::min<int64_t>(int64_t(start) + count, length)));
    }
    fField->SetCharacters(units, kTextEditReplaceSelection);
    Changed();
    if (start != -1)
        PopSelection();
    return true;
}

// --- undo ---

void VRTFTextEditor::ClearUndo()
{
    fField->ClearUndo();
}

void VRTFTextEditor::Redo()
{
    // Leaving early keeps an empty redo from marking the editor modified; Undo does the same.
    if (!fField->CanRedo())
        return;
    fField->Redo();
    Changed();
}

void VRTFTextEditor::Undo()
{
    if (!fField->CanUndo())
        return;
    fField->Undo();
    Changed();
}

// --- style runs ---

bool VRTFTextEditor::ApplyStyleRuns(const uint8_t* runs, int32_t size, bool)
{
    // The scrap is parsed in full before anything is touched, so bad data leaves text and
    // selection unchanged. Run positions count from the start of the whole text, not from the
    // selection.
    std::vector<StyleScrapRun> scrap;
    if (runs == nullptr || size < 0 || !ReadStyleScrap(runs, size_t(size), &scrap))
        return false;
    const int32_t length = fField->GetTextLength();
    int32_t selStart = 0;
    int32_t selEnd = 0;
    fField->GetSelection(&selStart, &selEnd);
    for (size_t i = 0; i < scrap.size(); ++i) {
        const StyleScrapRun& run = scrap[i];
        const int32_t from = std::clamp(run.start, 0, length);
        // A run reaches to the start of the next one, and the last to the end of the text: starts
        // 0 and 5 in 12 units cover 0 to 5 and 5 to 12. Runs out of order or past the end come out
        // empty and are skipped.
        const int32_t to = i + 1 < scrap.size() ? std::clamp(scrap[i + 1].start, from, length) : length;
        if (from >= to)
            continue;
        NativeCharFormat format;
        // Colour and the five face effects are applied from each run. Font and size join the mask
        // only when usable, so an unknown font number or a size of 0 keeps what the text already
        // has.
        uint32_t mask = kNativeRichMaskColour | NativeRichEffectMask(kFaceEffects);
        format.face = FaceOfNumber(run.font);
        if (!format.face.empty())
            mask |= kNativeRichMaskFace;
        if (run.size > 0) {
            format.sizeTwips = int32_t(run.size) * kTwipsPerPoint;
            mask |= kNativeRichMaskSize;
        }
        format.effects = EffectsOfFace(run.face);
        // Each 16-bit channel keeps its high byte, with red lowest: red 0xFFFF, green 0x8000 and
        // blue 0 give 0x0080FF.
        format.colour = uint32_t(run.blue >> 8) << 16 | uint32_t(run.green >> 8) << 8 | uint32_t(run.red >> 8);
        // The format call works on the selection, so the loop moves it from run to run; the user's
        // own is put back afterwards.
        fField->SetSelection(from, to);
        fField->SetCharFormat(format, mask, kTextEditScopeSelection);
    }
    fField->SetSelection(selStart, selEnd);
    Changed();
    return true;
}

// Describes the selection only, with run starts counted from its beginning, so the first is 0
// wherever the selection lies. Null means there were no runs, or that writing or allocating
// failed.
Handle VRTFTextEditor::GetStyleHandle() const
{
    int32_t start = 0;
    int32_t end = 0;
    fField->GetSelection(&start, &end);
    const NativeRichFragment fragment = fField->GetRichFragment(start, end);
    std::vector<StyleScrapRun> runs;
    int32_t at = 0;
    for (const NativeRichRun& run : fragment.runs) {
        StyleScrapRun scrap;
        scrap.start = at;
        scrap.font = NumberOfFace(run.format.face);
        scrap.face = FaceOfEffects(run.format.effects);
        scrap.size = int16_t(std::clamp(run.format.sizeTwips / kTwipsPerPoint, 1, 32767));
        // Line height and ascent are estimated from the size, not measured from the font: size 12
        // gives 15 and 10.
        scrap.lineHeight = int16_t(scrap.size + scrap.size / 4);
        scrap.ascent = int16_t(scrap.size - scrap.size / 5);
        // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 0xFF
        // becomes 0xFFFF. ApplyStyleRuns takes the high byte and so gets the same colour back.
        scrap.red = uint16_t((run.format.colour & 0xFF) * 257);
        scrap.green = uint16_t((run.format.colour >> 8 & 0xFF) * 257);
        scrap.blue = uint16_t((run.format.colour >> 16 & 0xFF) * 257);
        runs.push_back(scrap);
        at += run.length;
    }
    std::string bytes;
    if (runs.empty() || !WriteStyleScrap(runs, &bytes))
        return nullptr;
    return HandleOf(bytes);
}

// --- styled text in and out ---

bool VRTFTextEditor::SetStyledBytes(const std::string& bytes, bool rtf)
{
    // Both readers start from this format: the field's present font and size, but no effects and
    // black, so that styling of the old text does not leak into the new.
    NativeCharFormat base = fField->GetCharFormat(kTextEditScopeAll, nullptr);
    base.effects = 0;
    base.colour = 0;
    NativeRichFragment fragment;
    bool read = false;
    if (rtf)
        read = NativeRtfRead(bytes.data(), bytes.size(), base, &fragment);
    else
        read = ReadStyledTextStream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), base, &fragment);
    // The field is replaced only after a successful read, so a failure keeps the old text.
    if (!read)
        return false;
    fField->SetRichFragment(fragment, kTextEditReplaceAll);
    Changed();
    return true;
}

std::string VRTFTextEditor::GetStyledBytes(bool rtf) const
{
    if (rtf)
        return fField->GetRichText();
    NativeRichText text;
    text.Load(fField->GetRichFragment(0, fField->GetTextLength()));
    return WriteStyledTextStream(text);
}

bool VRTFTextEditor::ReadStyledText(VStream& stream, bool rtf)
{
    // Reads from the current position, not from the start, and takes everything up to the end of
    // the stream.
    const int64_t left = int64_t(stream.GetSize()) - stream.GetPos();
    if (left <= 0)
        return false;
    std::string bytes(size_t(left), '\0');
    uint32_t count = uint32_t(left);
    // The count goes in as bytes wanted and comes back as bytes read. An error is fatal only if
    // nothing arrived; otherwise the part that did is parsed.
    if (stream.GetData(bytes.data(), &count) != 0 && count == 0)
        return false;
    bytes.resize(count);
    return SetStyledBytes(bytes, rtf);
}

int16_t VRTFTextEditor::WriteStyledText(VStream& stream, bool rtf) const
{
    const std::string bytes = GetStyledBytes(rtf);
    // With nothing to write, the answer is whatever error the stream already holds.
    if (bytes.empty())
        return stream.GetError();
    return stream.PutData(bytes.data(), uint32_t(bytes.size()));
}

// Names are listed in order of first use and compared exactly: runs in A, B, A give A, B.
std::vector<std::string> VRTFTextEditor::CollectFontNames() const
{
    std::vector<std::string> names;
    for (const NativeRichRun& run : fField->GetRichFragment(0, fField->GetTextLength()).runs) {
        if (std::find(names.begin(), names.end(), run.format.face) == names.end())
            names.push_back(run.format.face);
    }
    return names;
}

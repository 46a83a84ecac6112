// The filtered editors: the frame and the text-edit records over the one
// filter logic of EntryFilters.
#include "db/FilteredTextEdit.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/core/VString.h"
#include "framework/core/VText.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbSystem.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Lets one set of filter functions work on two kinds of editor, the VFrameTextEdit frame and the
// TbTextEditRecord, by wrapping each in an EntryTextEditor adapter. Keys, clicks, inserted text
// and whole values enter through VFilteredTextEdit or the free functions on records, which build
// the adapter on the stack and pass it on with the filter. Filters of controls and the texts of
// objects, fields and values come through sDelegate, which all these paths share and which is the
// null delegate until one is set. Where a value is shown through an object's filter, the filter is
// compiled first, because it decides the date format asked for.
NullFilteredTextDelegate sNullDelegate;
// Points at the null delegate or at the one handed in, so it is called without a null check. Only
// the address is kept: a delegate must outlive its use here.
FilteredTextDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("FilteredTextDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

// A record's bytes stand for character codes 0-255 unchanged; a code above
// 255 has no byte and becomes a question mark.
constexpr uint8_t kNoByte = '?';

std::u16string UnitsOfBytes(const uint8_t* bytes, int32_t length)
{
    std::u16string units;
    // A negative length counts as empty: cast unclamped to size_t it would become a huge
    // reservation, while the loop below simply does not run.
    units.reserve(size_t(std::max(0, length)));
    for (int32_t i = 0; i < length; ++i)
        units.push_back(char16_t(bytes[i]));
    return units;
}

std::vector<uint8_t> BytesOfUnits(const std::u16string& units)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size());
    // One byte per UTF-16 unit, so offsets in the units and in the bytes agree. Code 233 stays
    // byte 233, code 8364 becomes a question mark, and a surrogate pair becomes two.
    for (char16_t unit : units)
        bytes.push_back(unit < 256 ? uint8_t(unit) : kNoByte);
    return bytes;
}

std::u16string RecordUnits(const TbTextEditRecord* te)
{
    return UnitsOfBytes(TbTextEditText(te), te->teLength);
}

// The frame as the filter logic sees it: the text edit's own handling,
// never the filtered overrides.
class FrameEditor : public EntryTextEditor {
public:
    explicit FrameEditor(VFrameTextEdit& edit) : fEdit(edit) {}

    std::u16string Text() const override { return fEdit.GetCharacters(); }
    void SetText(const std::u16string& text) override { fEdit.SetCharacters(text, kTextEditReplaceAll); }
    void GetSelection(int32_t* start, int32_t* end) const override { fEdit.GetSelection(start, end); }
    void SetSelection(int32_t start, int32_t end) override { fEdit.SetSelection(start, end); }
    // Only the low byte of the modifiers reaches the frame: 0x0102 arrives as 0x02.
    void DefaultKey(uint16_t key, int16_t modifiers) override { fEdit.HandleKey(key, uint8_t(modifiers)); }
    void ReplaceSelection(const std::u16string& characters) override
    {
        fEdit.SetCharacters(characters, kTextEditReplaceSelection);
    }
    void Beep(int16_t ticks) override { TbSysBeep(ticks); }
    // The division drops a partly visible line: a height of three and a half lines gives 3.
    int32_t HeightInLines() const override { return fEdit.GetHeight() / kTextEditLineHeight; }
    int32_t TextLines() const override { return fEdit.GetLineCount(); }

private:
    VFrameTextEdit& fEdit;
};

// A text-edit record as the filter logic sees it. A change that finds no
// memory leaves the record's text as it was.
class RecordEditor : public EntryTextEditor {
public:
    // The record is borrowed and used without a null check, so every entry point tests its record
    // before building this adapter.
    explicit RecordEditor(TbTextEditRecord* te) : fRecord(te) {}

    std::u16string Text() const override { return RecordUnits(fRecord); }
    void SetText(const std::u16string& text) override
    {
        std::vector<uint8_t> bytes = BytesOfUnits(text);
        // the record shows what it took; nothing to undo
        (void)TbTextEditSetText(bytes.data(), int32_t(bytes.size()), fRecord);
    }
    void GetSelection(int32_t* start, int32_t* end) const override
    {
        *start = fRecord->selStart;
        *end = fRecord->selEnd;
    }
    void SetSelection(int32_t start, int32_t end) override { TbTextEditSetSelect(start, end, fRecord); }
    // The modifiers are dropped here, as TbTextEditKey takes only the key.
    void DefaultKey(uint16_t key, int16_t) override { TbTextEditKey(key, fRecord); }
    void ReplaceSelection(const std::u16string& characters) override
    {
        std::vector<uint8_t> bytes = BytesOfUnits(characters);
        // as for SetText: the record shows what it took
        (void)TbTextEditInsert(bytes.data(), int32_t(bytes.size()), fRecord);
    }
    void Beep(int16_t ticks) override { TbSysBeep(ticks); }
    int32_t HeightInLines() const override { return TbTextEditViewLines(fRecord); }
    int32_t TextLines() const override { return TbTextEditLineCount(fRecord); }

private:
    TbTextEditRecord* fRecord;
};

// Shows a value's text in a record through a compiled filter and its mask.
void ShowTextInRecord(const std::u16string& text, const EntryFilterRecord& filter, TbTextEditRecord* te)
{
    // The mask is a Pascal string: its length in byte 0, its characters from byte 1. It is set
    // first so that the value is then merged into it. If setting it fails, the merge is skipped,
    // since it would otherwise work on the old text.
    if (filter.mask[0] > 0) {
        if (TbTextEditSetText(filter.mask + 1, filter.mask[0], te) != kTbNoErr)
            return;
        RecordEditor editor(te);
        MergeIntoFilteredText(text, editor, filter.filter, /*placeCaret=*/false);
        return;
    }
    const int32_t start = te->selStart;
    const int32_t end = te->selEnd;
    // Taken before the text is replaced, as teLength changes with it. In "abc" a selection of 1 to
    // 2 is restored afterwards, but a caret at 3 is left where setting the new text puts it. An
    // empty record counts as at the end, since all three values are 0.
    const bool atEnd = start == te->teLength && end == te->teLength;
    std::vector<uint8_t> bytes = BytesOfUnits(text);
    if (TbTextEditSetText(bytes.data(), int32_t(bytes.size()), te) != kTbNoErr)
        return;
    if (!atEnd)
        TbTextEditSetSelect(start, end, te);
}

// The object's filter text compiled (no text: no filter); the caller
// disposes of the filter.
EntryFilterRecord CompileObjectFilter(const FormObject* object)
{
    EntryFilterRecord record;
    unsigned char filterText[256] = {};
    // An object without filter text and one with an empty Pascal string are treated alike: both
    // compile from nullptr.
    const bool hasText = sDelegate->ObjectFilterText(object, filterText) && filterText[0] > 0;
    record.filter = CompileEntryFilter(hasText ? filterText : nullptr, record.mask);
    return record;
}

} // namespace

void SetFilteredTextDelegate(FilteredTextDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetFilteredTextDelegate()
{
    sDelegate = &sNullDelegate;
}

int16_t DateFormatForFilter(const EntryFilter* filter)
{
    // Only the number of positions decides, not what they accept. The format must be known before
    // the delegate is asked for the text, since the delegate writes the date in it.
    return CountFilterPositions(filter) == kDateFilterPositions ? kDateFormatFilled : kDateFormatDefault;
}

// --- VFilteredTextEdit ---

VFilteredTextEdit::VFilteredTextEdit(VView* parent, uint32_t creationFlags, const VRect* bounds,
    const VPoint* point, VFormObject_Control* control)
    : VFrameTextEdit(parent, creationFlags, bounds, point)
    , fControl(control)
{
}

VFilteredTextEdit::~VFilteredTextEdit()
{
    DisposeOwnedFilter();
}

int16_t VFilteredTextEdit::DoKey(const VKeySwitch& key)
{
    // the key is handled either way; the answer is for menus
    (void)DoKeyDown(TextEditCharacterOf(key), int16_t(key.GetModifierFlags()));
    return 0;
}

// Goes through InsertText so that the clipboard obeys the filter like typed text. The edit is
// reported as changed even when no character was taken.
void VFilteredTextEdit::Paste()
{
    VText text;
    TextEditStringFromUnits(ClipboardText(), text);
    InsertText(text);
    SetChanged(true);
}

void VFilteredTextEdit::ForwardClick(VClic& click)
{
    // The frame handles the click first: DoClick passes no point, so the filter logic can work
    // only from the state the click left in the edit.
    VFrameTextEdit::ForwardClick(click);
    DoClick();
}

// Replacing the selection goes to InsertText and leaves fFilteredFlagOut untouched. Replacing all
// merges the text through the filter and reports there whether it was applied. Other modes do
// nothing.
void VFilteredTextEdit::SetText(const VString& text, int32_t mode)
{
    if (mode == kTextEditReplaceSelection) {
        InsertText(text);
        return;
    }
    if (mode != kTextEditReplaceAll)
        return;
    FrameEditor editor(*this);
    const bool applied = MergeIntoFilteredText(TextEditUnitsOf(text), editor, ActiveFilter(), /*placeCaret=*/true);
    if (fFilteredFlagOut != nullptr)
        *fFilteredFlagOut = applied ? 1 : 0;
}

bool VFilteredTextEdit::DoKeyDown(uint16_t key, int16_t modifiers)
{
    // Kept for comparison, because a key may be refused or only move the caret. SetChanged follows
    // for each key that is not navigation, but the modified mark is set only when the text really
    // differs.
    const std::u16string before = GetCharacters();
    FrameEditor editor(*this);
    const bool pastEnd = FilteredTextKey(key, editor, modifiers, ActiveFilter());
    if (!IsTextEditNavigationKey(key))
        SetChanged(true);
    if (GetCharacters() != before)
        SetModifiedMark(true);
    return pastEnd;
}

void VFilteredTextEdit::DoClick()
{
    FrameEditor editor(*this);
    FilteredTextClick(editor, ActiveFilter());
}

void VFilteredTextEdit::InsertText(const VString& text)
{
    EntryFilter* filter = ActiveFilter();
    if (filter == nullptr || filter->count == 0) {
        // The qualified call is needed: this class's own SetText sends this mode back to
        // InsertText, which would recurse without end.
        VFrameTextEdit::SetText(text, kTextEditReplaceSelection);
        return;
    }
    // A filter without positions only limits which characters are allowed, so the text can go in
    // as a whole instead of key by key.
    if (!FilterHasPositions(filter)) {
        (void)InsertAllowedChars(text);   // refused characters are dropped by design
        return;
    }
    // Typed one at a time, the characters fill the input positions and
    // jump over the fixed ones; control characters would act as keys.
    FrameEditor editor(*this);
    bool changed = false;
    for (char16_t unit : TextEditUnitsOf(text)) {
        // Pasting "12", a tab and "3" types 1, 2 and 3; the tab is skipped and does not count as a
        // change.
        if (unit < 32 || unit == kKeyDelete)
            continue;
        // Set before the filter sees the character, so an attempt counts even if it is refused.
        // Text made up of control characters alone leaves the modified state as it was.
        changed = true;
        // A true result means the input has run past the end, so the remaining characters are
        // dropped.
        if (FilteredTextKey(uint16_t(unit), editor, 0, filter))
            break;
    }
    if (changed)
        SetModified(1);
}

bool VFilteredTextEdit::InsertAllowedChars(const VString& text)
{
    FrameEditor editor(*this);
    // The leading :: is required, as the member of the same name hides the free function. A false
    // result leaves the modified state alone.
    if (!::InsertAllowedChars(TextEditUnitsOf(text), editor, ActiveFilter()))
        return false;
    SetModified(1);
    return true;
}

void VFilteredTextEdit::SetFilterText(const VString& filterText)
{
    // The old filter goes first, so an empty text leaves the edit with no filter of its own. The
    // control's filter, if any, still applies through ActiveFilter.
    DisposeOwnedFilter();
    if (filterText.GetLength() == 0)
        return;
    // Room for the length byte and up to 255 characters.
    unsigned char pascal[256] = {};
    filterText.ToPString(pascal, int32_t(sizeof pascal), kCharSetAnsi);
    unsigned char mask[256] = {};
    fFilter = CompileEntryFilter(pascal, mask);
    fOwnsFilter = true;
    if (mask[0] > 0) {
        VText text;
        text.FromChars(mask + 1, 0, mask[0], kCharSetAnsi);
        // Calls the frame's SetText, so the mask replaces the whole text as it stands; the
        // override would merge it through the filter instead.
        VFrameTextEdit::SetText(text, kTextEditReplaceAll);
    }
}

// The filter is borrowed: DisposeOwnedFilter has cleared fOwnsFilter, so this edit will not
// dispose of it, and the caller must keep it alive while it is in use.
void VFilteredTextEdit::SetFilter(EntryFilter* filter)
{
    DisposeOwnedFilter();
    fFilter = filter;
}

// Sets the edit's mark and, with a control, the object's changed state too, whereas DoKeyDown sets
// only the mark.
void VFilteredTextEdit::SetModified(int16_t flag)
{
    SetModifiedMark(flag != 0);
    if (fControl != nullptr)
        sDelegate->SetObjectChanged(fControl, flag != 0);
}

// The result counts UTF-16 units, so a character outside the basic plane counts as two; 0 means
// the value is empty.
int32_t VFilteredTextEdit::GetFilteredValue(VString& value) const
{
    std::u16string units;
    ExtractFilteredValue(GetCharacters(), &units, ActiveFilter());
    TextEditStringFromUnits(units, value);
    return int32_t(units.size());
}

// The control's filter takes precedence over the edit's own. It is asked for on each call, so a
// change on the control's side takes effect with the next key or click. Null means that neither
// exists.
EntryFilter* VFilteredTextEdit::ActiveFilter() const
{
    if (fControl != nullptr) {
        if (EntryFilter* filter = sDelegate->ControlFilter(fControl); filter != nullptr)
            return filter;
    }
    return fFilter;
}

// A borrowed filter is only forgotten, an owned one disposed of. Clearing both fields makes a
// second call harmless, as when the destructor follows an earlier disposal.
void VFilteredTextEdit::DisposeOwnedFilter()
{
    if (fOwnsFilter)
        DisposeEntryFilter(fFilter);
    fFilter = nullptr;
    fOwnsFilter = false;
}

// --- text-edit records ---

TbTextEditHandle NewEntryTextEdit(const Rect& rect, int16_t font, int16_t size, uint8_t style,
    int16_t verticalShift, int32_t, int16_t flag, void* owner)
{
    // Font, size and style are set before TbGetFontInfo, which measures the current ones. They are
    // not restored here, so they stay set after the return.
    TbTextFont(font);
    TbTextSize(size);
    TbTextFace(style);
    TbFontInfo info{};
    TbGetFontInfo(&info);
    // Both conditions must hold; with either one missing, the text is aligned left.
    const bool rightToLeft = TbGetScriptVariable(kTbScriptSysScript) != 0 && TbGetSysJust() == kTbJustRight;
    const int16_t alignment = rightToLeft ? kTbJustRight : kTbJustLeft;
    auto shifted = [verticalShift](int16_t v) {
        // Subtracted in 32 bits, then clamped to the 16-bit range so that it cannot wrap. A top of
        // 10 with a shift of 4 becomes 6, and -32768 with a shift of 1 stays -32768.
        return int16_t(std::clamp<int32_t>(int32_t(v) - verticalShift, INT16_MIN, INT16_MAX));
    };
    // Only the destination moves; the view keeps the given rectangle, so a positive shift raises
    // the text within the same visible area.
    Rect destination = rect;
    destination.top = shifted(rect.top);
    destination.bottom = shifted(rect.bottom);
    TbTextEditHandle te = TbTextEditNew(destination, rect, flag, owner);
    if (!te)
        return te;
    // Set or cleared explicitly, so that the flag agrees with the record's font whatever
    // TbTextEditNew left in it.
    if (te->txFont == kTbPasswordFont)
        te->flags = uint16_t(te->flags | kTbTextEditPasswordFlag);
    else
        te->flags = uint16_t(te->flags & ~kTbTextEditPasswordFlag);
    te->fontAscent = info.ascent;
    TbTextEditCalText(te.get());
    TbTextEditDeactivate(te.get());
    TbTextEditSetAlignment(alignment, te.get());
    return te;
}

bool FilteredTextKey(uint16_t key, TbTextEditRecord* te, int16_t modifiers, EntryFilter* filter)
{
    if (te == nullptr)
        return false;
    RecordEditor editor(te);
    return FilteredTextKey(key, editor, modifiers, filter);
}

void FilteredTextClick(Point point, bool extend, TbTextEditRecord* te, EntryFilter* filter)
{
    if (te == nullptr)
        return;
    TbTextEditClick(point, extend, te);
    RecordEditor editor(te);
    FilteredTextClick(editor, filter);
}

bool MergeIntoFilteredText(const uint8_t* characters, int32_t length, TbTextEditRecord* te, EntryFilter* filter,
    bool placeCaret)
{
    // Null characters are accepted with length 0, as an empty text.
    if (te == nullptr || length < 0 || (characters == nullptr && length > 0))
        return false;
    RecordEditor editor(te);
    return MergeIntoFilteredText(UnitsOfBytes(characters, length), editor, filter, placeCaret);
}

void ExtractFilteredValue(const TbTextEditRecord* te, std::u16string* value, const EntryFilter* filter)
{
    if (value == nullptr)
        return;
    if (te == nullptr) {
        // Cleared so that the caller does not go on with a value from an earlier call.
        value->clear();
        return;
    }
    ExtractFilteredValue(RecordUnits(te), value, filter);
}

// The filter comes already compiled and remains the caller's, unlike in the two functions below,
// which compile and dispose of their own. Without a text from the delegate the record is left as
// it was.
void ShowValueInFilteredText(const void* valueCell, const EntryFilterRecord& filter, TbTextEditRecord* te)
{
    if (te == nullptr)
        return;
    std::u16string text;
    if (!sDelegate->ValueText(valueCell, DateFormatForFilter(filter.filter), &text))
        return;
    ShowTextInRecord(text, filter, te);
}

void ShowObjectValueInFilteredText(const FormObject* object, TbTextEditRecord* te)
{
    if (te == nullptr)
        return;
    EntryFilterRecord filter = CompileObjectFilter(object);
    std::u16string text;
    if (sDelegate->ObjectText(object, DateFormatForFilter(filter.filter), &text))
        ShowTextInRecord(text, filter, te);
    // Reached whether or not a text was supplied, so the filter compiled above is released either
    // way.
    DisposeEntryFilter(filter.filter);
}

void ShowFieldInFilteredText(const TableState* table, const RecordBuffer* record, const FormObject* object,
    TbTextEditRecord* te)
{
    if (te == nullptr)
        return;
    EntryFilterRecord filter = CompileObjectFilter(object);
    std::u16string text;
    // The text comes from the given table and record buffer; the object supplies the filter and is
    // passed along to the delegate.
    if (sDelegate->FieldText(table, record, object, DateFormatForFilter(filter.filter), &text))
        ShowTextInRecord(text, filter, te);
    DisposeEntryFilter(filter.filter);
}

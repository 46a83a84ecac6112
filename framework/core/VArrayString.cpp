/*
 * Implements an array whose slots hold pointers to VString objects that the array owns; a null
 * pointer is an empty element. Getters forward to the string at the index and fall back to zero
 * when there is none, while most setters get their string from ElementToSet, which creates one on
 * first use. Copying an array duplicates its strings and destroying it deletes them, so two arrays
 * do not share an element. Sorting works on packed copies of the texts instead of calling into the
 * strings for each comparison.
 */
#include "framework/core/VArrayString.h"

#include "framework/core/ArraySortOrder.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/core/VStringCompare.h"
#include "framework/core/ValueTextForms.h"

#include <memory>
#include <new>
#include <vector>

// Returns a copy that does not share its characters with the source, or null when no string could
// be made. The clone is tried first and kept if it is independent; otherwise a fresh string of a
// fitting class is filled from the source.
std::unique_ptr<VString> NewOwnedStringCopy(const VString& source)
{
    std::unique_ptr<VString> copy(static_cast<VString*>(source.Clone()));
    if (copy == nullptr || source.UsesHandle())
        return copy;
    // The addresses are only compared, never read through, so both strings can be unlocked at
    // once. Equal addresses mean the clone points at the source's own characters.
    const void* mine = source.LockChars();
    const void* theirs = copy->LockChars();
    source.UnlockChars();
    copy->UnlockChars();
    if (mine != theirs)
        return copy;
    // A buffer form's clone shares the buffer: make a string that owns it.
    copy.reset();
    int32_t code = source.GetStringClass();
    // A length of 255 keeps the class code, 256 moves to the next one. This relies on the two
    // forms having adjacent codes.
    if (source.GetLength() > 255)
        ++code;   // the handle form of the same character set
    copy.reset(NewStringOfClass(code));
    if (copy != nullptr)
        copy->FromVString(source);
    return copy;
}

VArrayString::VArrayString(int32_t count)
    : VArrayValue(int32_t(sizeof(VObject*)), count)
{
}

VArrayString::VArrayString(const VArrayString& source)
    : VArrayValue(source)
{
    // The base copy leaves the slots pointing at the source's strings. Without this step both
    // destructors would delete the same objects.
    DuplicateElements();
}

VArrayString::~VArrayString()
{
    // Must happen here, while the slots can still be read; the base class that holds them is
    // destroyed afterwards.
    DisposeElements(1, GetCount());
}

VValue* VArrayString::Clone() const
{
    return new VArrayString(*this);
}

bool VArrayString::IsTypedValue() const
{
    return true;
}

int32_t VArrayString::GetElementKind() const
{
    return kValueString;
}

VString* VArrayString::Element(int32_t index) const
{
    return ResolveIndex(index) ? static_cast<VString*>(PointerAt(index)) : nullptr;
}

// Gives the string to write into, or null when the index addresses nothing. The form matters only
// for an empty slot: an existing element is returned as it is, whatever its class. A new string
// belongs to the array as soon as it is stored in the slot.
VString* VArrayString::ElementToSet(int32_t index, NewElement form)
{
    if (!ResolveIndex(index))
        return nullptr;
    auto* element = static_cast<VString*>(PointerAt(index));
    if (element != nullptr)
        return element;
    switch (form) {
    case NewElement::Short: element = new VStr<31>(); break;
    case NewElement::Long: element = new VStr<80>(); break;
    case NewElement::Text: element = new VText(); break;
    }
    SetPointerAt(index, element);
    return element;
}

// --- owned objects ---

void VArrayString::DuplicateElements()
{
    int32_t count = GetCount();
    for (int32_t i = 1; i <= count; ++i) {
        auto* element = static_cast<VString*>(PointerAt(i));
        // The old pointer is overwritten without a delete because it still belongs to the source
        // array. If no copy could be made, the slot becomes empty instead of shared.
        if (element != nullptr)
            SetPointerAt(i, NewOwnedStringCopy(*element).release());
    }
}

void VArrayString::DisposeElements(int32_t first, int32_t count)
{
    // Worked out from the unclamped first, so the range keeps its meaning: first 0 with count 3
    // covers 0 to 2 and disposes of elements 1 and 2. A count of 0 makes the loop run zero times.
    int32_t last = first + count - 1;
    if (first < 1)
        first = 1;
    if (last > GetCount())
        last = GetCount();
    for (int32_t i = first; i <= last; ++i) {
        VObject* element = PointerAt(i);
        // Cleared before the delete so that the slot does not hold a dangling pointer, even while
        // the string's destructor runs.
        SetPointerAt(i, nullptr);
        delete element;
    }
}

// --- order ---

int32_t VArrayString::FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const
{
    // The sought value is turned into text first, so a number is looked for by its written form.
    VStr<255> text;
    value.GetText(text, nullptr, -1);
    return FindString(text, start, forward, mode);
}

int32_t VArrayString::CompareElements(int32_t a, int32_t b) const
{
    const VString* x = Element(a);
    const VString* y = Element(b);
    // At least one side is missing here, so x == y holds only when both are. A missing element
    // comes before an existing one.
    if (x == nullptr || y == nullptr)
        return x == y ? 0 : (x == nullptr ? -1 : 1);
    // TODO: the international manager's text comparison (not exact) orders
    // string arrays once it exists; the strings' own case-folded comparison
    // stands in for it.
    int32_t c = x->CompareText(*y, 0);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

// A text as the sort compares it: its UTF-16 units (followed by a zero
// unit), or a rank below every text for an empty element (-2) and a null
// string (-1).
struct TextKey {
    const UniChar* units;
    int32_t length;
};

constexpr int32_t kEmptyElementRank = -2;
constexpr int32_t kNullStringRank = -1;
constexpr UniChar kNoUnits[1] = {0};

// Negative lengths are ranks, and a real text counts as rank 0 against them. A missing element
// against a null string compares -2 with -1 and comes first; a null string against an empty text
// compares -1 with 0 and also comes first. Only two real texts reach CompareUnits.
int32_t CompareTextKeys(const TextKey& a, const TextKey& b)
{
    if (a.length < 0 || b.length < 0) {
        int32_t rankA = a.length < 0 ? a.length : 0;
        int32_t rankB = b.length < 0 ? b.length : 0;
        return rankA == rankB ? 0 : (rankA < rankB ? -1 : 1);
    }
    return CompareUnits(a.units, a.length, b.units, b.length, 0);
}

} // namespace

// Every text is copied once, side by side into one buffer, so that the
// comparisons read packed memory rather than one block per string.
bool VArrayString::SortOrder(bool descending, int32_t* order) const
{
    int32_t count = GetCount();
    // The texts, each followed by a zero unit, and where each one starts
    // (the buffer may still move while it fills).
    std::vector<UniChar> units;
    // Offsets are kept instead of pointers because growing the vector can move its memory. For
    // "ab" and "c" the starts are 0 and 3, since the zero unit after "ab" takes a place as well.
    std::vector<size_t> starts;
    std::vector<TextKey> keys;
    try {
        starts.resize(size_t(count));
        keys.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const auto* element = static_cast<const VString*>(PointerAt(i + 1));
            if (element == nullptr || element->IsNull(-1)) {
                keys[size_t(i)] = TextKey{kNoUnits, element == nullptr ? kEmptyElementRank : kNullStringRank};
                continue;
            }
            UniTextView view(*element, /*copy=*/false);
            starts[size_t(i)] = units.size();
            keys[size_t(i)].length = view.Length();
            units.insert(units.end(), view.Units(), view.Units() + view.Length());
            units.push_back(0);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory is reported as false, before anything has been written to order.
        return false;
    }
    // Safe to take pointers only now that the buffer has its final size. Ranked entries are
    // skipped and keep pointing at kNoUnits.
    for (int32_t i = 0; i < count; ++i) {
        if (keys[size_t(i)].length >= 0)
            keys[size_t(i)].units = units.data() + starts[size_t(i)];
    }
    return array_sort::OrderByKeys<TextKey>(count, descending ? -1 : 1, order,
        [&keys](int32_t i) { return keys[size_t(i)]; }, CompareTextKeys);
}

// A missing element is less than any value, even one with empty text. Otherwise the value is
// compared as text, and options goes to the string's own comparison.
int32_t VArrayString::CompareTo(const VValueSingle& other, int32_t options, int32_t index) const
{
    const VString* element = Element(index);
    if (element == nullptr)
        return -1;
    VStr<255> text;
    other.GetText(text, nullptr, -1);
    return element->CompareTo(text, options, -1);
}

// --- getters ---

bool VArrayString::GetBoolean(int32_t index) const
{
    const VString* e = Element(index);
    return e != nullptr && e->GetBoolean(-1);
}

int16_t VArrayString::GetWord(int32_t index) const
{
    const VString* e = Element(index);
    return e != nullptr ? e->GetWord(-1) : 0;
}

int32_t VArrayString::GetLong(int32_t index) const
{
    const VString* e = Element(index);
    return e != nullptr ? e->GetLong(-1) : 0;
}

int64_t VArrayString::GetLong8(int32_t index) const
{
    const VString* e = Element(index);
    return e != nullptr ? e->GetLong8(-1) : 0;
}

int32_t VArrayString::GetTime(int32_t index) const
{
    const VString* e = Element(index);
    return e != nullptr ? e->GetTime(-1) : 0;
}

double VArrayString::GetReal(int32_t index) const
{
    const VString* e = Element(index);
    return e != nullptr ? e->GetReal(-1) : 0.0;
}

VDateRecord VArrayString::GetDate(int32_t index) const
{
    const VString* e = Element(index);
    // No element gives an all-zero record, the date counterpart of the zero the numeric getters
    // return.
    return e != nullptr ? e->GetDate(-1) : VDateRecord{0, 0, 0};
}

// --- setters ---

void VArrayString::SetBoolean(bool value, int32_t index)
{
    // The short form is enough for the integer setters: the longest 64-bit value,
    // -9223372036854775808, takes 20 characters. The re-sort comes last, when the text is
    // complete, and is skipped if the index addressed nothing.
    if (VString* e = ElementToSet(index, NewElement::Short)) {
        e->SetBoolean(value, -1);
        SortIfKept();
    }
}

void VArrayString::SetWord(int16_t value, int32_t index)
{
    if (VString* e = ElementToSet(index, NewElement::Short)) {
        e->SetWord(value, -1);
        SortIfKept();
    }
}

void VArrayString::SetLong(int32_t value, int32_t index)
{
    if (VString* e = ElementToSet(index, NewElement::Short)) {
        e->SetLong(value, -1);
        SortIfKept();
    }
}

void VArrayString::SetLong8(int64_t value, int32_t index)
{
    if (VString* e = ElementToSet(index, NewElement::Short)) {
        e->SetLong8(value, -1);
        SortIfKept();
    }
}

void VArrayString::SetReal(double value, int32_t index)
{
    if (VString* e = ElementToSet(index, NewElement::Long)) {
        e->SetReal(value, -1);
        SortIfKept();
    }
}

void VArrayString::SetTime(int32_t seconds, int32_t index)
{
    if (VString* e = ElementToSet(index, NewElement::Long))
        e->SetTime(seconds, -1);
}

void VArrayString::SetDate(const VDateRecord* date, int32_t index)
{
    // Checked before ElementToSet, so a null date does not leave a newly created string in an
    // empty slot.
    if (date == nullptr)
        return;
    if (VString* e = ElementToSet(index, NewElement::Long))
        e->SetDate(date, -1);
}

void VArrayString::FromValueSingle(const VValueSingle& source, int32_t index)
{
    if (VString* e = ElementToSet(index, NewElement::Long))
        source.GetText(*e, nullptr, -1);
}

void VArrayString::FromVString(const VString& source, int32_t index)
{
    if (!ResolveIndex(index))
        return;
    auto* element = static_cast<VString*>(PointerAt(index));
    // Reuses the present string when the text fits. With a capacity of 31, a source of 31
    // characters is written in place, while one of 40 replaces the element with an owned copy,
    // which release() hands over to SetStringElement.
    if (element == nullptr || element->Capacity() < source.GetLength())
        SetStringElement(NewOwnedStringCopy(source).release(), index);
    else
        element->FromVString(source, -1);
    SortIfKept();
}

void VArrayString::FromValue(const VValue& source, int32_t index)
{
    // The general text form is used for a new element, since the length of what the source will
    // write is not known here.
    if (VString* e = ElementToSet(index, NewElement::Text))
        e->FromValue(source, -1);
}

// --- copying out ---

void VArrayString::CopyTo(VValue& target, int32_t index) const
{
    // A missing element clears the target, unlike the number arrays, which hand over a zero.
    if (const VString* e = Element(index))
        target.FromVString(*e, -1);
    else
        target.Clear();
}

void VArrayString::CopyToSingle(VValueSingle& target, int32_t index) const
{
    if (const VString* e = Element(index))
        target.FromVString(*e, -1);
    else
        target.Clear();
}

void VArrayString::GetText(VString& out, const VValueSingle* format, int32_t index) const
{
    if (const VString* e = Element(index))
        e->GetText(out, nullptr, -1);
    else
        out.Clear();
    // The string is asked for its text without a format, so that the format is applied once, here.
    // This also runs for a missing element, on the cleared text.
    ApplyTextDisplayFormat(out, format);
}

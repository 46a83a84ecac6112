// The string operations on top of the storage forms: copying out into
// Pascal strings and handles, reading texts from resources, case mapping,
// counting and containment, the comparisons by the international manager
// and the template filler. Temporary strings and blocks are released on
// every path before an operation returns.
#include "framework/core/VString.h"

#include "framework/core/RawMemory.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VResourceSource.h"
#include "framework/core/VStr.h"
#include "framework/core/VStringCompare.h"
#include "framework/core/VStringPrimitives.h"
#include "framework/core/VText.h"
#include "framework/core/VUniString.h"

#include <cstring>
#include <memory>

namespace {

// Much of the work here is done on UTF-16 units, so that the same loops and comparisons serve
// strings of different character sets. Byte strings are converted into a view or scratch units,
// and back again when their case changes; UTF-16 strings can be handled in place under a character
// lock. Comparing and case mapping ask the default international manager first and use built-in
// folding until it exists. Handles and resources are locked, used and unlocked in that order,
// because their addresses hold only in between. The template filler and ReplaceAll keep a 1-based
// position that moves past what they have just inserted.
constexpr uint32_t kTextResourceType = FourCC("TEXT");
constexpr UniChar kBackslash = 92;

// A temporary UTF-16 string for a text of length characters: a VStr<255>
// below 255 characters, else a VText.
std::unique_ptr<VString> NewUniTemporary(int32_t length)
{
    if (length > 254)
        return std::make_unique<VText>();
    return std::make_unique<VStr<255>>();
}

// Lower case of the Latin-1 letters, for the time before the manager exists.
UniChar LowerLatin1(UniChar unit)
{
    // The capitals 0xC0 to 0xDE lie 0x20 below their small letters, as A to Z do (0xC9 becomes
    // 0xE9). 0xD7 is the multiplication sign inside that range and must stay as it is.
    if ((unit >= 'A' && unit <= 'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7))
        return UniChar(unit + 0x20);
    return unit;
}

int32_t Sign(int32_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

// --- the shared comparison ---

int32_t CompareUnits(const uint16_t* a, int32_t lengthA, const uint16_t* b, int32_t lengthB,
    int32_t options)
{
    // The manager gets no lengths and so relies on the zero unit after each run; the lengths serve
    // only the loop below. Its answer is reduced to -1, 0 or 1 so that both paths answer alike.
    if (VIntlMgr* mgr = GetDefaultIntlMgr())
        return Sign(mgr->CompareStrings(a, b, options != 0));
    int32_t n = lengthA < lengthB ? lengthA : lengthB;
    for (int32_t i = 0; i < n; ++i) {
        UniChar x = a[i];
        UniChar y = b[i];
        if (options == 0) {
            x = FoldCaseUnit(x);
            y = FoldCaseUnit(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Equal up to the shorter length: the shorter text orders first, so "ab" against "abc" gives
    // -1.
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

int32_t CompareUnitFolded(uint16_t a, uint16_t b)
{
    if (VIntlMgr* mgr = GetDefaultIntlMgr())
        return Sign(mgr->CompareChars(a, b, false));
    UniChar x = FoldCaseUnit(a);
    UniChar y = FoldCaseUnit(b);
    return x == y ? 0 : (x < y ? -1 : 1);
}

// --- copying out ---

void VString::ToUniPString(UniChar* out, int32_t max) const
{
    if (out == nullptr)
        return;
    out[0] = 0;
    if (max <= 0)
        return;
    // The count is stored in one 16-bit unit, which can hold no more than 65535. Clamping here
    // also keeps the max + 1 below from overflowing.
    if (max > 65535)
        max = 65535;
    // For byte strings ToUniChars yields at most one unit less than the room it is told, so they
    // are given one more to reach the same max as UTF-16 strings.
    int32_t written = ToUniChars(out + 1, 0, IsUnicode() ? max : max + 1);
    out[0] = UniChar(written);
}

// Works in two sizings: the handle is first grown to a generous estimate, the text is written and
// measured, and the handle is then cut to what was used. "Hello" as Mac Roman asks for 25 bytes
// and ends at 5, or 6 with the terminator; as UTF-16 it asks for 50 and ends at 10 or 12.
void VString::ToHandle(Handle h, int32_t charSet, bool terminator) const
{
    if (h == nullptr || gMemoryMgr == nullptr)
        return;
    int32_t set = charSet == kCharSetOwn ? GetCharSet() : charSet;
    if (set != kCharSetMacRoman && set != kCharSetAnsi && set != kCharSetUnicode)
        return;
    // Computed in 64 bits because six times a large 32-bit length would overflow. The limit on
    // room also keeps the casts to int32_t below in range.
    int64_t length = GetLength();
    int64_t room = set == kCharSetUnicode ? 6 * length + 20 : 3 * length + 10;
    if (room > 0x7FFFFFF0 || !gMemoryMgr->SetHandleSize(h, uint32_t(room)))
        return;
    int64_t bytes = 0;
    {
        char* data = gMemoryMgr->LockHandle(h);
        if (set == kCharSetUnicode) {
            auto* units = reinterpret_cast<UniChar*>(data);
            ToUniCString(units, int32_t(room / 2));
            // The size is measured up to the first zero unit, so a text with a zero inside ends
            // there in the handle.
            bytes = int64_t(UniCStringLength(units)) * 2;
        } else {
            ToCString(data, int32_t(room), set);
            bytes = CStringLength(data);
        }
        gMemoryMgr->UnlockHandle(h);
    }
    if (terminator)
        bytes += set == kCharSetUnicode ? 2 : 1;
    // Resizing waits until the handle is unlocked, and data must not be used from here on, since
    // the block may move.
    gMemoryMgr->SetHandleSize(h, uint32_t(bytes));
}

Handle VString::NewHandleWithText(int32_t charSet, bool terminator) const
{
    if (gMemoryMgr == nullptr)
        return nullptr;
    // Starts with an empty block because ToHandle does the sizing itself.
    Handle h = gMemoryMgr->NewHandle(0, 0);
    if (h != nullptr)
        ToHandle(h, charSet, terminator);
    return h;
}

// --- resources ---

void VString::LoadFromSTRList(VResourceSource* file, int16_t id, int16_t index, const unsigned char* name)
{
    // Emptying and marking come before the checks, so each early return leaves an empty string
    // that is not null rather than the previous text.
    ClearChars(/*shrink=*/false);
    MarkNotNull();
    if (file == nullptr)
        return;
    // A given name overrides the id passed in. An id of -1, looked up or passed, is taken as no
    // resource.
    if (name != nullptr)
        id = file->GetIDByPName(kStringListResourceType, name);
    if (id == -1)
        return;
    // The item is read into a handle string, which has no 255-character limit, and then copied
    // into this string's own form.
    VText item;
    file->GetString(&item, id, index);
    if (item.GetLength() > 0)
        CopyChars(item);
}

void VString::LoadFromTEXT(VResourceSource* file, int16_t id, const unsigned char* name)
{
    ClearChars(/*shrink=*/false);
    MarkNotNull();
    if (file == nullptr)
        return;
    if (name != nullptr)
        id = file->GetIDByPName(kTextResourceType, name);
    if (id == -1)
        return;
    Handle text = file->GetResource(kTextResourceType, id, nullptr);
    if (text == nullptr)
        return;
    uint32_t size = file->GetResourceSize(text);
    const void* bytes = file->LockResource(text);
    // FromChars takes a signed 32-bit count, hence the upper limit. It must run before the unlock,
    // as bytes points into the resource.
    if (bytes != nullptr && size > 0 && size <= 0x7FFFFFFF)
        FromChars(bytes, 0, int32_t(size), kCharSetMacRoman);
    file->UnlockResource(text);
    file->ReleaseResource(text);
}

// --- case ---

namespace {

// Changes the units in place and keeps their count. Without a manager, variant has no effect and
// upper case comes from the same folding that CompareUnits uses.
void MapCase(UniChar* units, int32_t count, bool upper, bool variant)
{
    if (VIntlMgr* mgr = GetDefaultIntlMgr()) {
        if (upper)
            mgr->ToUpperChars(units, count, variant);
        else
            mgr->ToLowerChars(units, count, variant);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        units[i] = upper ? FoldCaseUnit(units[i]) : LowerLatin1(units[i]);
}

void ChangeCase(VString& s, bool upper, bool variant)
{
    int32_t length = s.GetLength();
    if (length <= 0)
        return;
    // Case mapping keeps the number of units, so a UTF-16 string can be changed directly in its
    // own storage without setting its length again.
    if (s.IsUnicode()) {
        VStringCharsLock chars(s);
        MapCase(chars.Units(), length, upper, variant);
        return;
    }
    // Room for what a conversion of each byte may produce.
    UnitScratch units(length < 32 ? 32 : length * 2 + 1);
    if (units.Data() == nullptr)
        return;
    // One unit is held back for the zero written at units[count], which FromUniCString needs to
    // find the end. For 40 bytes the scratch has 81 units and 80 are offered.
    int32_t count = s.ToUniChars(units.Data(), 0, units.Count() - 1);
    units.Data()[count] = 0;
    MapCase(units.Data(), count, upper, variant);
    s.FromUniCString(units.Data());
}

} // namespace

void VString::ToUpperCase(bool variant)
{
    ChangeCase(*this, true, variant);
}

void VString::ToLowerCase(bool variant)
{
    ChangeCase(*this, false, variant);
}

// The answer describes the text before the call: when a backslash had to be appended, the result
// is still false.
bool VString::EnsureTrailingBackslash(bool add)
{
    int32_t length = GetLength();
    if (length > 0 && GetUniChar(length) == kBackslash)
        return true;
    if (add)
        AppendChar(char(kBackslash), kSourceAnsi);
    return false;
}

// --- counting and containment ---

int32_t VString::CountChar(char c) const
{
    UniChar unit = 0;
    int32_t produced = 0;
    auto byte = static_cast<uint8_t>(c);
    // The character is converted once and then compared as a unit, so byte strings of either set
    // are counted correctly. A byte that does not give exactly one unit counts as absent.
    if (!ConvertBytesToUnits(&byte, 1, kCharSetAnsi, nullptr, &unit, 1, &produced) || produced != 1)
        return 0;
    UniTextView text(*this, /*copy=*/false);
    int32_t count = 0;
    for (int32_t i = 0; i < text.Length(); ++i)
        if (text.Units()[i] == unit)
            ++count;
    return count;
}

bool VString::ContainsCString(const char* text) const
{
    VText pattern;
    pattern.FromAnsiCString(text);
    int32_t n = pattern.GetLength();
    if (n == 0)
        return true;
    UniTextView self(*this, /*copy=*/false);
    if (n > self.Length())
        return false;
    VStringCharsLock wanted(pattern);
    int32_t matched = 0;
    for (int32_t i = 0; i < self.Length(); ++i) {
        if (CompareUnitFolded(self.Units()[i], wanted.Units()[matched]) == 0) {
            if (++matched == n)
                return true;
        } else {
            matched = 0;
        }
    }
    return false;
}

// --- comparing ---

int32_t VString::CompareTextPlain(const VString& other, int32_t options) const
{
    VIntlMgr* mgr = GetDefaultIntlMgr();
    if (mgr == nullptr)
        return CompareText(other, options);
    // The flag belongs to the shared default manager, so its earlier value is saved and put back;
    // simply switching it on afterwards would change later comparisons for callers who had it off.
    bool wildcard = mgr->IsWildcardEnabled();
    mgr->SetWildcardEnabled(false);
    int32_t result = CompareText(other, options);
    mgr->SetWildcardEnabled(wildcard);
    return result;
}

int32_t VString::CompareTextToCString(const char* text, int32_t charSet, int32_t options) const
{
    // A UTF-16 string's own set is not a byte set, so -1 on such a string ends up as ANSI in the
    // conversion below.
    int32_t set = charSet == kCharSetOwn ? GetCharSet() : charSet;
    int32_t length = CStringLength(text);
    std::unique_ptr<VString> other = NewUniTemporary(length);
    other->FromChars(text, 0, length, set == kCharSetMacRoman ? kCharSetMacRoman : kCharSetAnsi);
    return CompareText(*other, options);
}

int32_t VString::CompareLengthFirst(const char* text) const
{
    VText other;
    other.FromAnsiCString(text);
    UniTextView self(*this, /*copy=*/false);
    int32_t n = other.GetLength();
    // Length decides before any character is looked at, and the result ranks the argument against
    // this string: "zz" against "abc" gives -1 although z sorts after a.
    if (n != self.Length())
        return n < self.Length() ? -1 : 1;
    VStringCharsLock units(other);
    for (int32_t i = 0; i < n; ++i) {
        int32_t result = CompareUnitFolded(units.Units()[i], self.Units()[i]);
        if (result != 0)
            return result;
    }
    return 0;
}

// --- templates ---

void VString::FormatArgList(int32_t start, const VFormatArg* args, int32_t count)
{
    int32_t next = 0;
    // Positions are 1-based and FindUniChar answers 0 for not found, which ends the loop.
    int32_t position = FindUniChar('%', start < 1 ? 1 : start, false);
    while (position != 0) {
        int32_t length = GetLength();
        if (position >= length)
            break;   // a "%" at the end
        UniChar directive = GetUniChar(position + 1);
        int32_t resume = position + 2;
        if (directive == '%') {
            // Both stay; the scan moves past them.
        } else if (directive == 'S' || directive == 'd' || directive == 's') {
            if (next < count) {
                const VFormatArg& arg = args[next++];
                // The replacement is built as a separate text, so an argument may be the very
                // string being filled. An argument whose kind does not match its directive is
                // still used up and leaves the replacement empty, which removes the directive.
                VText replacement;
                if (directive == 'S' && arg.kind == VFormatArg::kString && arg.string != nullptr)
                    replacement.FromString(*arg.string);
                else if (directive == 'd' && arg.kind == VFormatArg::kInteger)
                    replacement.FromLong(arg.integer, 0);
                else if (directive == 's' && arg.kind == VFormatArg::kCString)
                    replacement.FromCString(arg.cString != nullptr ? arg.cString : "", kSourceMacRoman);
                Replace(replacement, position, 2);
                // The scan goes on behind the inserted text, so a "%" that came in with an
                // argument is not expanded. In "%d of %S" with 12 first, the text becomes "12 of
                // %S", resume is 3 and the next "%" is found at 7.
                resume = position + replacement.GetLength();
            }
        } else {
            ++next;   // the argument is consumed, the text stays
        }
        // Reached when the directive stood at the end, or when the capacity cut the inserted text
        // short.
        if (resume > GetLength())
            break;
        position = FindUniChar('%', resume, false);
    }
}

// --- UTF-16 strings ---

void VUniString::FromBytes(const void* bytes, int32_t size, int32_t charSet)
{
    MarkNotNull();
    if (bytes == nullptr || size <= 0)
        return;
    int32_t set = charSet == kCharSetOwn ? kCharSetUnicode : charSet;
    if (set == kCharSetUnicode) {
        // An odd last byte is dropped: 7 bytes give 3 units. Copying into scratch units means the
        // source need not be aligned for 16-bit access.
        int32_t count = size / 2;
        UnitScratch units(count);
        if (units.Data() == nullptr)
            return;
        MoveBlock(bytes, units.Data(), count * 2);
        AppendUnits(units.Data(), count);
        return;
    }
    if (set != kCharSetMacRoman && set != kCharSetAnsi && set != kCharSetUTF8)
        return;
    // UTF-8 yields at most one unit per byte (four bytes give a pair of two), so size bounds its
    // result.
    UnitScratch units(size + 20);
    if (units.Data() == nullptr)
        return;
    int32_t produced = 0;
    ConvertBytesToUnits(static_cast<const uint8_t*>(bytes), size, set, IntlMgr(), units.Data(),
        units.Count(), &produced);
    AppendUnits(units.Data(), produced);
}

// Both max and the result count bytes, also for UTF-16. The offset parameter is not applied, and
// the UTF-16 branch writes no terminator.
int32_t VUniString::ToChars(void* out, int32_t, int32_t max, int32_t charSet) const
{
    if (out == nullptr || max <= 0)
        return 0;
    int32_t length = GetLength();
    int32_t set = charSet == kCharSetOwn ? kCharSetUnicode : charSet;
    VStringCharsLock chars(*this);
    if (set == kCharSetUnicode) {
        // Only whole units are copied: with max 7, at most 3 units or 6 bytes.
        int32_t units = length < max / 2 ? length : max / 2;
        MoveBlock(chars.Units(), out, units * 2);
        return units * 2;
    }
    if (set != kCharSetMacRoman && set != kCharSetAnsi && set != kCharSetUTF8)
        return 0;
    int32_t written = 0;
    ConvertUnitsToBytes(chars.Units(), length, set, IntlMgr(), static_cast<uint8_t*>(out), max, &written);
    return written;
}

void VUniString::ReplaceAll(const VString& find, const VString& replace, int32_t start, uint32_t maxCount)
{
    int32_t findLength = find.GetLength();
    // Taken before the loop because replace may be this string, whose length changes with each
    // round.
    int32_t replaceLength = replace.GetLength();
    // A replacement that is this string's own text is read from a copy.
    VText replacement;
    replacement.FromString(replace);
    for (uint32_t done = 0; done < maxCount; ++done) {
        if (start > GetLength())
            break;
        // Option 0 searches case folded, so "ABC" is replaced for the pattern "abc" too.
        int32_t at = Find(find, start, 0);
        if (at == 0)
            break;
        Remove(at, findLength);
        Insert(replacement, at);
        // Continuing behind the inserted text keeps a replacement that contains the pattern from
        // being matched again. Replacing "a" by "aa" in "a-a" sets start to 3, finds the second
        // "a" at 4 and ends with "aa-aa".
        start = at + replaceLength;
        if (findLength == 0)
            ++start;   // an empty pattern would otherwise be found again in place
    }
}

int32_t VUniString::CompareToPString(const unsigned char* text, int32_t charSet, int32_t options) const
{
    // A Pascal string's length byte cannot exceed 255, so this buffer form has room for it without
    // a handle.
    VStr<255> other;
    int32_t set = charSet == kCharSetOwn ? GetCharSet() : charSet;
    other.FromPString(text, set == kCharSetMacRoman ? kSourceMacRoman : kSourceAnsi);
    return CompareText(other, options);
}

int32_t VUniString::CompareToUniCString(const UniChar* text, int32_t options) const
{
    // The text must end with a zero unit, since its length is measured here; that length also
    // picks the buffer or the handle form.
    int32_t length = UniCStringLength(text);
    std::unique_ptr<VString> other = NewUniTemporary(length);
    other->FromUniChars(text, 0, length);
    return CompareText(*other, options);
}

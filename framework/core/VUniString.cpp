/*
 * Gives UTF-16 strings their assigning, appending and single-unit editing on top of whatever
 * storage a subclass supplies. Text in a byte set is first converted into a scratch buffer, then
 * handed on as finished units to replace or extend the string, so a failed conversion leaves the
 * text as it was. Positions are 1-based, and direct access to the units goes through a
 * VStringCharsLock taken after any change of length.
 */
#include "framework/core/VUniString.h"

#include "framework/core/RawMemory.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VStringPrimitives.h"

#include <cstring>

namespace {

// The byte set named by a source-is-ANSI argument; -1 is ANSI for UTF-16
// strings.
int32_t SourceSet(int32_t sourceIsAnsi)
{
    return sourceIsAnsi == kSourceMacRoman ? kCharSetMacRoman : kCharSetAnsi;
}

} // namespace

VUniString::VUniString(int32_t capacity)
    : VString(capacity)
{
}

VUniString::VUniString(const VUniString& other)
    : VString(other)
{
}

// --- character set ---

bool VUniString::IsUnicode() const
{
    return true;
}

bool VUniString::IsAnsi() const
{
    return false;
}

bool VUniString::IsMacRoman() const
{
    return false;
}

int32_t VUniString::GetCharSet() const
{
    return kCharSetUnicode;
}

int16_t VUniString::GetCharSize() const
{
    return 2;
}

// --- assigning ---

void VUniString::FromUniChars(const UniChar* units, int32_t offset, int32_t count, VIntlMgr*)
{
    // A null source or a negative count empties the string; the byte conversion in FromChars
    // instead keeps the text when the count is negative.
    if (units == nullptr || count < 0)
        count = 0;
    const UniChar* source = units != nullptr ? units + offset : nullptr;
    int32_t length = GetLength();
    const UniChar* own = nullptr;
    {
        // The lock ends with this block, before the string is replaced; the address serves only
        // for the comparison below.
        VStringCharsLock chars(*this);
        own = chars.Units();
    }
    // Compared as integers, because C++ does not specify the order of pointers into unrelated
    // blocks.
    auto first = reinterpret_cast<uintptr_t>(source);
    auto ownFirst = reinterpret_cast<uintptr_t>(own);
    // Own units at address 1000 with length 4 span 1000 to 1010, terminator included: two units
    // from 1008 overlap, two from 1010 do not.
    bool overlaps = count > 0 && first < ownFirst + uintptr_t(length + 1) * 2
        && first + uintptr_t(count) * 2 > ownFirst;
    if (overlaps) {
        // The units lie in this string's own characters: keep them apart first.
        UnitScratch copy(count);
        if (copy.Data() == nullptr)
            return;
        MoveBlock(source, copy.Data(), count * 2);
        ReplaceByOwnChars(copy.Data(), count);
        return;
    }
    ReplaceByOwnChars(source, count);
}

void VUniString::FromChars(const void* bytes, int32_t offset, int32_t count, int32_t charSet,
    VIntlMgr* mgr)
{
    if (charSet == kCharSetOwn)
        return;   // the own set of a UTF-16 string: nothing to convert, text kept
    if (charSet == kCharSetUnicode) {
        FromUniChars(static_cast<const UniChar*>(bytes), offset, count, mgr);
        return;
    }
    if (count < 0 || (bytes == nullptr && count > 0))
        return;
    const auto* source = static_cast<const uint8_t*>(bytes) + (bytes != nullptr ? offset : 0);
    UnitScratch units(count + 20);
    if (units.Data() == nullptr)
        return;
    int32_t produced = 0;
    // The conversion lands in the scratch buffer first, so the bytes may even come from this
    // string's own block.
    if (!ConvertBytesToUnits(source, count, charSet, mgr, units.Data(), units.Count(), &produced))
        return;
    ReplaceByOwnChars(units.Data(), produced);
}

// --- appending ---

void VUniString::AppendUnits(const UniChar* units, int32_t count)
{
    AppendOwnChars(units, count);
}

void VUniString::AppendConverted(const unsigned char* bytes, int32_t count, int32_t charSet,
    VIntlMgr* mgr)
{
    if (bytes == nullptr || count <= 0)
        return;
    UnitScratch units(count + 20);
    if (units.Data() == nullptr)
        return;
    int32_t produced = 0;
    if (ConvertBytesToUnits(bytes, count, charSet, mgr, units.Data(), units.Count(), &produced))
        AppendUnits(units.Data(), produced);
}

void VUniString::AppendUniCString(const UniChar* text)
{
    AppendUnits(text, UniCStringLength(text));
}

void VUniString::AppendUniPString(const UniChar* text)
{
    // The first unit is the count: 3, a, b, c appends the three units after it.
    if (text != nullptr)
        AppendUnits(text + 1, text[0]);
}

void VUniString::AppendPString(const unsigned char* text, int32_t sourceIsAnsi)
{
    if (text != nullptr)
        AppendConverted(text + 1, text[0], SourceSet(sourceIsAnsi), IntlMgr());
}

void VUniString::AppendCString(const char* text, int32_t sourceIsAnsi)
{
    if (text != nullptr)
        AppendConverted(reinterpret_cast<const unsigned char*>(text), int32_t(std::strlen(text)),
            SourceSet(sourceIsAnsi), IntlMgr());
}

void VUniString::AppendChar(char c, int32_t sourceIsAnsi)
{
    auto byte = static_cast<unsigned char>(c);
    int32_t set = SourceSet(sourceIsAnsi);
    // A Mac Roman character goes through the default manager.
    AppendConverted(&byte, 1, set, set == kCharSetAnsi ? IntlMgr() : nullptr);
}

void VUniString::AppendUniChar(UniChar unit)
{
    AppendUnits(&unit, 1);
}

// --- editing ---

void VUniString::InsertUniChar(UniChar unit, int32_t position)
{
    int32_t length = GetLength();
    if (position < 1 || position > length + 1)
        return;
    // Growing comes before locking, since a resize can change the address of the units.
    if (!SetLength(length + 1))
        return;
    VStringCharsLock chars(*this);
    UniChar* units = chars.Units();
    // Inserting at 3 into a text of 3 units moves (3 - 3 + 1) * 2 = 2 bytes, the last unit, one
    // place up. The ranges can overlap, so MoveBlock has to cope with that.
    MoveBlock(units + position - 1, units + position, (length - position + 1) * 2);
    units[position - 1] = unit;
}

// --- characters ---

UniChar VUniString::GetUniChar(int32_t position) const
{
    if (position < 1 || position > GetLength())
        return 0;
    VStringCharsLock chars(*this);
    return chars.Units()[position - 1];
}

void VUniString::SetUniChar(int32_t position, UniChar unit)
{
    // Positions past the length are ignored, so this call cannot extend the text or overwrite its
    // terminator.
    if (position < 1 || position > GetLength())
        return;
    VStringCharsLock chars(*this);
    chars.Units()[position - 1] = unit;
}

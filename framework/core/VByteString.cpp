/*
 * Brings incoming text to the string's own byte set in scratch memory, then passes it to
 * ReplaceByOwnChars to assign or to AppendBytes to append. The string is not touched until the
 * converted bytes are ready, so a failed conversion or a lack of scratch memory leaves it as it
 * was. The editing methods convert a single character and go on only if it yields exactly one
 * byte. Positions count from 1.
 */
#include "framework/core/VByteString.h"

#include "framework/core/RawMemory.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VStringPrimitives.h"
#include "framework/core/VText.h"

#include <cstring>

VByteString::VByteString(int32_t capacity)
    : VString(capacity)
{
}

VByteString::VByteString(const VByteString& other)
    : VString(other)
{
}

bool VByteString::IsUnicode() const
{
    return false;
}

int16_t VByteString::GetCharSize() const
{
    return 1;
}

// --- assigning ---

void VByteString::FromUniChars(const UniChar* units, int32_t offset, int32_t count, VIntlMgr* mgr)
{
    if (count < 0 || (units == nullptr && count > 0))
        return;
    // Room for two bytes per unit and some to spare: 10 units get 40 bytes. The 20 also keeps the
    // scratch from having size 0 when count is 0.
    ByteScratch bytes(count * 2 + 20);
    if (bytes.Data() == nullptr)
        return;
    int32_t produced = 0;
    // The offset is not added to a null pointer, which is allowed here when count is 0.
    const UniChar* source = units != nullptr ? units + offset : nullptr;
    if (!ConvertUnitsToBytes(source, count, GetCharSet(), mgr, bytes.Data(), bytes.Count(), &produced))
        return;
    ReplaceByOwnChars(bytes.Data(), produced);
}

void VByteString::FromChars(const void* bytes, int32_t offset, int32_t count, int32_t charSet,
    VIntlMgr* mgr)
{
    if (charSet == kCharSetUnicode) {
        // For UTF-16 the offset counts units, for the other sets bytes, so it is passed on before
        // any byte arithmetic.
        FromUniChars(static_cast<const UniChar*>(bytes), offset, count, mgr);
        return;
    }
    if (count < 0 || (bytes == nullptr && count > 0))
        return;
    const auto* source = static_cast<const uint8_t*>(bytes) + (bytes != nullptr ? offset : 0);
    if (charSet == kCharSetOwn || charSet == GetCharSet()) {
        // Through a copy: the bytes may be this string's own.
        ByteScratch copy(count);
        if (copy.Data() == nullptr)
            return;
        MoveBlock(source, copy.Data(), count);
        ReplaceByOwnChars(copy.Data(), count);
        return;
    }
    if (charSet == kCharSetUTF8) {
        VText text;
        // The offset is already in source, hence 0. A text that comes out null is not assigned,
        // and the string keeps its contents.
        text.FromChars(source, 0, count, kCharSetUTF8, mgr);
        if (!text.IsNull(-1))
            FromString(text);
        return;
    }
    // Whatever set is left counts as the other byte set: Mac Roman for an ANSI string, ANSI for
    // the rest.
    int32_t fromSet = GetCharSet() == kCharSetAnsi ? kCharSetMacRoman : kCharSetAnsi;
    ByteScratch converted(count * 2 + 20);
    if (converted.Data() == nullptr)
        return;
    int32_t produced = 0;
    if (!ConvertByteSets(source, count, fromSet, converted.Data(), converted.Count(), &produced))
        return;
    ReplaceByOwnChars(converted.Data(), produced);
}

// --- appending ---

void VByteString::AppendBytes(const unsigned char* bytes, int32_t count)
{
    AppendOwnChars(bytes, count);
}

void VByteString::AppendConverted(const unsigned char* bytes, int32_t count, int32_t charSet)
{
    if (bytes == nullptr || count <= 0)
        return;
    if (charSet == GetCharSet()) {
        AppendBytes(bytes, count);
        return;
    }
    if (charSet == kCharSetUTF8) {
        // One unit per byte is enough, as UTF-8 never yields more UTF-16 units than it has bytes:
        // 3 bytes make 1 unit, 4 bytes make 2. The units then take a second conversion to the own
        // set.
        UnitScratch units(count);
        if (units.Data() == nullptr)
            return;
        int32_t produced = 0;
        if (ConvertBytesToUnits(bytes, count, kCharSetUTF8, nullptr, units.Data(), units.Count(),
                &produced))
            AppendUniCStringRun(units.Data(), produced);
        return;
    }
    ByteScratch converted(count * 2 + 20);
    if (converted.Data() == nullptr)
        return;
    int32_t produced = 0;
    if (ConvertByteSets(bytes, count, charSet, converted.Data(), converted.Count(), &produced))
        AppendBytes(converted.Data(), produced);
}

void VByteString::AppendUniCStringRun(const UniChar* units, int32_t count)
{
    if (units == nullptr || count <= 0)
        return;
    ByteScratch bytes(count * 2 + 20);
    if (bytes.Data() == nullptr)
        return;
    int32_t produced = 0;
    if (ConvertUnitsToBytes(units, count, GetCharSet(), nullptr, bytes.Data(), bytes.Count(),
            &produced))
        AppendBytes(bytes.Data(), produced);
}

void VByteString::AppendUniCString(const UniChar* text)
{
    AppendUniCStringRun(text, UniCStringLength(text));
}

void VByteString::AppendUniPString(const UniChar* text)
{
    // The first unit is the length: 3, a, b, c appends the three units after it.
    if (text != nullptr)
        AppendUniCStringRun(text + 1, text[0]);
}

void VByteString::AppendPString(const unsigned char* text, int32_t sourceIsAnsi)
{
    if (text != nullptr)
        AppendConverted(text + 1, text[0], SourceSet(sourceIsAnsi));
}

void VByteString::AppendCString(const char* text, int32_t sourceIsAnsi)
{
    if (text != nullptr)
        AppendConverted(reinterpret_cast<const unsigned char*>(text), int32_t(std::strlen(text)),
            SourceSet(sourceIsAnsi));
}

void VByteString::AppendChar(char c, int32_t sourceIsAnsi)
{
    auto byte = static_cast<unsigned char>(c);
    AppendConverted(&byte, 1, SourceSet(sourceIsAnsi));
}

void VByteString::AppendUniChar(UniChar unit)
{
    AppendUniCStringRun(&unit, 1);
}

int32_t VByteString::SourceSet(int32_t sourceIsAnsi) const
{
    // Has to be tested first: kSourceOwn is not 0 and would otherwise count as ANSI below.
    if (sourceIsAnsi == kSourceOwn)
        return GetCharSet();
    return sourceIsAnsi != 0 ? kCharSetAnsi : kCharSetMacRoman;
}

// --- editing ---

void VByteString::InsertUniChar(UniChar unit, int32_t position)
{
    int32_t length = GetLength();
    // The position after the last character is allowed and appends: a length of 3 takes 1 to 4.
    if (position < 1 || position > length + 1)
        return;
    uint8_t byte = 0;
    int32_t produced = 0;
    // Converted before the string grows, so a character without a single-byte form changes
    // nothing.
    if (!ConvertUnitsToBytes(&unit, 1, GetCharSet(), nullptr, &byte, 1, &produced) || produced != 1)
        return;
    // Grows before the lock is taken, because a new length may move the characters. A string that
    // cannot grow stays as it is.
    if (!SetLength(length + 1))
        return;
    VStringCharsLock chars(*this);
    unsigned char* bytes = chars.Bytes();
    // Uses the old length. With length 5 and position 2, the 4 bytes from index 1 move to index 2,
    // then index 1 takes the new byte. The ranges overlap, so the move has to allow for that.
    MoveBlock(bytes + position - 1, bytes + position, length - position + 1);
    bytes[position - 1] = byte;
}

// --- characters ---

UniChar VByteString::GetUniChar(int32_t position) const
{
    if (position < 1 || position > GetLength())
        return 0;
    uint8_t byte = 0;
    {
        // The lock is held only to fetch the byte and is gone before the conversion.
        VStringCharsLock chars(*this);
        byte = chars.Bytes()[position - 1];
    }
    UniChar unit = 0;
    int32_t produced = 0;
    // 0 also stands for a position out of range, so callers cannot tell these cases from a stored
    // zero character.
    if (!ConvertBytesToUnits(&byte, 1, GetCharSet(), nullptr, &unit, 1, &produced) || produced != 1)
        return 0;
    return unit;
}

void VByteString::SetUniChar(int32_t position, UniChar unit)
{
    if (position < 1 || position > GetLength())
        return;
    uint8_t byte = 0;
    int32_t produced = 0;
    if (!ConvertUnitsToBytes(&unit, 1, GetCharSet(), nullptr, &byte, 1, &produced) || produced != 1)
        return;
    // One byte replaces one byte, so the length stays and no SetLength is needed.
    VStringCharsLock chars(*this);
    chars.Bytes()[position - 1] = byte;
}

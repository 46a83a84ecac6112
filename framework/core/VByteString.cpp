#include "framework/core/VByteString.h"

#include "framework/core/RawMemory.h"
#include "framework/core/StringConversions.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VText.h"

#include <cstring>

namespace {

uint8_t sNoBytes[1] = {0};

int32_t UnitCount(const UniChar* text)
{
    int32_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

// The text of another string in a byte set, for reading: the string's own
// bytes (locked) when it is of that set and no copy is asked for, else a
// converted copy. Ok() is false when the copy could not be made.
class OwnSetBytes {
public:
    OwnSetBytes(const VString& other, int32_t ownSet, bool copy)
    {
        int32_t length = other.GetLength();
        if (length <= 0)
            return;
        if (other.GetCharSet() == ownSet && !copy) {
            fLocked = &other;
            fBytes = static_cast<const uint8_t*>(other.LockChars());
            fLength = length;
            return;
        }
        int64_t room = int64_t(length) * 2 + 20;
        auto* buffer = static_cast<uint8_t*>(StringScratchAllocate(room));
        if (buffer == nullptr) {
            fOk = false;
            return;
        }
        fHeap = buffer;
        fBytes = buffer;
        VStringCharsLock chars(other);
        if (other.GetCharSet() == ownSet) {
            MoveBlock(chars.Bytes(), buffer, length);
            fLength = length;
        } else if (other.IsUnicode()) {
            fOk = ConvertUnitsToBytes(chars.Units(), length, ownSet, nullptr, buffer, int32_t(room),
                &fLength);
        } else {
            fOk = ConvertByteSets(chars.Bytes(), length, other.GetCharSet(), buffer, int32_t(room),
                &fLength);
        }
    }
    ~OwnSetBytes()
    {
        if (fLocked != nullptr)
            fLocked->UnlockChars();
        StringScratchFree(fHeap);
    }
    OwnSetBytes(const OwnSetBytes&) = delete;
    OwnSetBytes& operator=(const OwnSetBytes&) = delete;

    bool Ok() const { return fOk; }
    const uint8_t* Bytes() const { return fBytes; }
    int32_t Length() const { return fLength; }

private:
    const VString* fLocked = nullptr;
    uint8_t* fHeap = nullptr;
    const uint8_t* fBytes = sNoBytes;
    int32_t fLength = 0;
    bool fOk = true;
};

} // namespace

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

// --- storage shared by the byte forms ---

bool VByteString::BufferSetLength(unsigned char* buffer, int32_t capacity, int32_t length)
{
    if (buffer == nullptr || length < 0 || length > capacity || length > kByteStringMaxCapacity)
        return false;
    buffer[0] = uint8_t(length);
    buffer[1 + length] = 0;
    return true;
}

void VByteString::BufferClear(unsigned char* buffer)
{
    if (buffer == nullptr)
        return;
    buffer[0] = 0;
    buffer[1] = 0;
}

bool VByteString::TextSetLength(Handle* text, int32_t* textLength, int32_t length)
{
    if (length < 0 || length == kStringUnbounded || gMemoryMgr == nullptr)
        return false;
    uint32_t bytes = uint32_t(length) + 1;
    if (*text == nullptr) {
        *text = gMemoryMgr->NewHandle(bytes, 0);
        if (*text == nullptr)
            return false;
    } else if (!gMemoryMgr->SetHandleSize(*text, bytes)) {
        return false;
    }
    *textLength = length;
    (**text)[length] = 0;
    return true;
}

void VByteString::TextClear(Handle* text, int32_t* textLength, bool shrink, uint32_t emptySize)
{
    *textLength = 0;
    if (*text == nullptr)
        return;
    if (shrink && gMemoryMgr->SetHandleSize(*text, emptySize)) {
        if (emptySize > 0)
            std::memset(**text, 0, emptySize);
        return;
    }
    if (gMemoryMgr->GetHandleSize(*text) >= 1)
        (**text)[0] = 0;
}

void* VByteString::TextLock(Handle text)
{
    if (text == nullptr || *text == nullptr || gMemoryMgr->GetHandleSize(text) == 0) {
        sNoBytes[0] = 0;
        return sNoBytes;
    }
    return gMemoryMgr->LockHandle(text);
}

void VByteString::TextUnlock(Handle text)
{
    if (text != nullptr && *text != nullptr)
        gMemoryMgr->UnlockHandle(text);
}

// --- assigning ---

void VByteString::FromUniChars(const UniChar* units, int32_t offset, int32_t count, VIntlMgr* mgr)
{
    if (count < 0 || (units == nullptr && count > 0))
        return;
    ByteScratch bytes(count * 2 + 20);
    if (bytes.Data() == nullptr)
        return;
    int32_t produced = 0;
    const UniChar* source = units != nullptr ? units + offset : nullptr;
    if (!ConvertUnitsToBytes(source, count, GetCharSet(), mgr, bytes.Data(), bytes.Count(), &produced))
        return;
    MarkNotNull();
    ClearChars(/*shrink=*/false);
    AppendBytes(bytes.Data(), produced);
}

void VByteString::FromChars(const void* bytes, int32_t offset, int32_t count, int32_t charSet,
    VIntlMgr* mgr)
{
    if (charSet == kCharSetUnicode) {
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
        MarkNotNull();
        ClearChars(/*shrink=*/false);
        AppendBytes(copy.Data(), count);
        return;
    }
    if (charSet == kCharSetUTF8) {
        VText text;
        text.FromChars(source, 0, count, kCharSetUTF8, mgr);
        if (!text.IsNull(-1))
            FromString(text);
        return;
    }
    int32_t fromSet = GetCharSet() == kCharSetAnsi ? kCharSetMacRoman : kCharSetAnsi;
    ByteScratch converted(count * 2 + 20);
    if (converted.Data() == nullptr)
        return;
    int32_t produced = 0;
    if (!ConvertByteSets(source, count, fromSet, converted.Data(), converted.Count(), &produced))
        return;
    MarkNotNull();
    ClearChars(/*shrink=*/false);
    AppendBytes(converted.Data(), produced);
}

// --- appending ---

void VByteString::AppendBytes(const unsigned char* bytes, int32_t count)
{
    if (bytes == nullptr || count <= 0)
        return;
    int32_t length = GetLength();
    int64_t room = int64_t(Capacity()) - length;
    if (count > room)
        count = int32_t(room);
    if (count <= 0 || !SetLength(length + count))
        return;
    VStringCharsLock chars(*this);
    MoveBlock(bytes, chars.Bytes() + length, count);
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
    AppendUniCStringRun(text, UnitCount(text));
}

void VByteString::AppendUniPString(const UniChar* text)
{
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
    if (sourceIsAnsi == kSourceOwn)
        return GetCharSet();
    return sourceIsAnsi != 0 ? kCharSetAnsi : kCharSetMacRoman;
}

// --- editing ---

void VByteString::KeepRange(int32_t start, int32_t count)
{
    int32_t length = GetLength();
    if (start > length) {
        Clear();
        return;
    }
    if (start < 1)
        start = 1;
    if (count > length - start + 1)
        count = length - start + 1;
    if (count < 0)
        count = 0;
    {
        VStringCharsLock chars(*this);
        MoveBlock(chars.Bytes() + start - 1, chars.Bytes(), count);
    }
    SetLength(count);
}

void VByteString::Insert(const VString& other, int32_t position)
{
    int32_t length = GetLength();
    if (position < 1)
        position = 1;
    if (position > length + 1)
        position = length + 1;
    OwnSetBytes text(other, GetCharSet(), /*copy=*/SharesCharsWith(other));
    if (text.Ok())
        SpliceChars(position - 1, 0, text.Bytes(), text.Length());
}

void VByteString::InsertUniChar(UniChar unit, int32_t position)
{
    int32_t length = GetLength();
    if (position < 1 || position > length + 1)
        return;
    uint8_t byte = 0;
    int32_t produced = 0;
    if (!ConvertUnitsToBytes(&unit, 1, GetCharSet(), nullptr, &byte, 1, &produced) || produced != 1)
        return;
    if (!SetLength(length + 1))
        return;
    VStringCharsLock chars(*this);
    unsigned char* bytes = chars.Bytes();
    MoveBlock(bytes + position - 1, bytes + position, length - position + 1);
    bytes[position - 1] = byte;
}

void VByteString::Replace(const VString& other, int32_t start, int32_t count)
{
    int32_t length = GetLength();
    if (start > length || start < 1)
        return;
    if (count < 0)
        count = 0;
    OwnSetBytes text(other, GetCharSet(), /*copy=*/SharesCharsWith(other));
    if (text.Ok())
        SpliceChars(start - 1, count, text.Bytes(), text.Length());
}

void VByteString::Remove(int32_t start, int32_t count)
{
    int32_t length = GetLength();
    if (start > length || start < 1 || count <= 0)
        return;
    SpliceChars(start - 1, count, nullptr, 0);
}

// --- searching ---

int32_t VByteString::Find(const VString& pattern, int32_t start, int32_t options) const
{
    return FindText(pattern, start, options);
}

bool VByteString::BeginsWith(const VString& pattern, int32_t options) const
{
    return FindText(pattern, 1, options) == 1;
}

bool VByteString::EndsWith(const VString& pattern, int32_t options) const
{
    return EndsWithText(pattern, options);
}

// Each byte is read as the character it converts to, so positions stay
// byte positions.
int32_t VByteString::FindUniChar(UniChar unit, int32_t start, bool backwards) const
{
    int32_t length = GetLength();
    if (backwards) {
        for (int32_t p = start > length ? length : start; p >= 1; --p)
            if (GetUniChar(p) == unit)
                return p;
        return 0;
    }
    for (int32_t p = start < 1 ? 1 : start; p <= length; ++p)
        if (GetUniChar(p) == unit)
            return p;
    return 0;
}

UniChar VByteString::GetUniChar(int32_t position) const
{
    if (position < 1 || position > GetLength())
        return 0;
    uint8_t byte = 0;
    {
        VStringCharsLock chars(*this);
        byte = chars.Bytes()[position - 1];
    }
    UniChar unit = 0;
    int32_t produced = 0;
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
    VStringCharsLock chars(*this);
    chars.Bytes()[position - 1] = byte;
}

/*
 * Implements the parts of a string value that do not depend on how its characters are stored:
 * conversion to and from other value kinds, streaming, flattening, assigning, comparing, editing
 * and searching. The work rests on a few primitives such as GetLength, SetLength, Capacity,
 * GetCharSet and the character lock, so the same code serves UTF-16 strings and byte strings.
 * Conversions to a value go through the text helpers, and assignments pass through FromChars,
 * FromUniChars or the Append calls. Insert, Replace and Remove all end in SpliceChars, while
 * comparing and searching read both texts as UTF-16 views. Positions in the editing and searching
 * calls count from 1, but the splice helpers take offsets from 0.
 */
#include "framework/core/VString.h"

#include "framework/core/RawMemory.h"
#include "framework/core/StringConversions.h"
#include "framework/core/StringTextForms.h"
#include "framework/core/VAnsiStr.h"
#include "framework/core/VAnsiText.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMacStr.h"
#include "framework/core/VMacText.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/VStream.h"
#include "framework/core/VStringCompare.h"
#include "framework/core/VStringPrimitives.h"
#include "framework/core/VText.h"
#include "framework/core/ValueTextForms.h"

#include <cstring>
#include <memory>

// Invariants every storage form keeps:
// 1. The character at index GetLength() is zero (SetLength and ClearChars
//    write it), so the text can always be read as a zero-terminated string.
// 2. GetLength() never exceeds the capacity.
// 3. A null string has no characters (SetNull with true empties it).

namespace {

// Pascal-string copies of at most 255 characters are what the flat form holds.
constexpr int32_t kFlatMaxChars = 255;

// Turns a source flag into a character set: kSourceOwn gives ownSet, any other non-zero flag gives
// ANSI, and zero gives Mac Roman. The own case has to be tested first, since the second test would
// take a non-zero kSourceOwn for ANSI.
int32_t SetOfSourceFlag(int32_t sourceIsAnsi, int32_t ownSet)
{
    if (sourceIsAnsi == kSourceOwn)
        return ownSet;
    return sourceIsAnsi != 0 ? kCharSetAnsi : kCharSetMacRoman;
}

// Stands in for the bytes of an empty text, so that a view with length 0 still has a real address
// to hand on.
uint8_t sNoBytes[1] = {0};

// The text of another string in a byte set, for reading: the string's own
// bytes (locked) when it is of that set and no copy is asked for, else a
// converted copy. Ok() is false when the copy could not be made.
class OwnSetBytes {
public:
    // With copy set, the bytes are taken into a separate buffer even when the sets agree. An edit
    // needs this when the source shares the characters that are about to be moved.
    OwnSetBytes(const VString& other, int32_t ownSet, bool copy)
    {
        int32_t length = other.GetLength();
        if (length <= 0)
            return;
        // Borrowing keeps the other string locked for the life of this object, so that string must
        // outlive it.
        if (other.GetCharSet() == ownSet && !copy) {
            fLocked = &other;
            fBytes = static_cast<const uint8_t*>(other.LockChars());
            fLength = length;
            return;
        }
        // Computed in 64 bits, as doubling a large length would overflow 32. Ten characters
        // reserve 40 bytes.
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
            // MoveBlock takes the source first and the destination second, the reverse of memcpy.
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
    // Only one of the two is ever set: a borrowed text has a lock to undo, a copied one a buffer
    // to release.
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

// --- construction ---

VString::VString(int32_t capacity)
    : fCapacity(capacity)
{
}

// Takes over the capacity and the international manager but none of the characters, and starts
// without the other string's text. The manager is shared, so it is retained here to balance the
// release in the destructor.
VString::VString(const VString& other)
    : VValueSingle()
    , fCapacity(other.fCapacity)
    , fIntlMgr(other.fIntlMgr)
{
    if (fIntlMgr != nullptr)
        fIntlMgr->Retain();
}

VString::~VString()
{
    if (fIntlMgr != nullptr)
        fIntlMgr->Release();
}

void VString::SetDialect(int32_t dialect)
{
    if (fIntlMgr != nullptr)
        fIntlMgr->Release();
    fIntlMgr = GetIntlMgr(dialect);
}

// --- value operations ---

bool VString::IsTypedValue() const
{
    return true;
}

bool VString::IsArray() const
{
    return false;
}

bool VString::IsNumeric() const
{
    return false;
}

// Setting the null state empties the characters first, which keeps the third invariant above.
// Passing false changes only the flag, and the characters stay as they are.
void VString::SetNull(bool null, int32_t index)
{
    if (null)
        ClearChars(/*shrink=*/true);
    VValueSingle::SetNull(null, index);
}

// Leaves an empty string that is not null, unlike SetNull(true), which leaves an empty one that
// is.
void VString::Clear()
{
    ClearChars(/*shrink=*/true);
    SetNull(false, -1);
}

int32_t VString::GetValueKind() const
{
    return kValueString;
}

bool VString::GetBoolean(int32_t) const
{
    return TextToBooleanValue(*this);
}

int16_t VString::GetWord(int32_t) const
{
    // Only the low 16 bits survive: the text 70000 reads as 4464.
    return int16_t(TextToLongValue(*this));
}

int32_t VString::GetLong(int32_t) const
{
    return TextToLongValue(*this);
}

int64_t VString::GetLong8(int32_t) const
{
    return TextToLong8Value(*this);
}

int32_t VString::GetTime(int32_t) const
{
    return TextToTimeValue(*this);
}

double VString::GetReal(int32_t) const
{
    return TextToRealValue(*this);
}

void VString::CopyTo(VValue& target, int32_t) const
{
    // Dispatches back to the target, which knows its own kind and picks the conversion from a
    // string.
    target.FromVString(*this, -1);
}

VDateRecord VString::GetDate(int32_t) const
{
    return TextToDateValue(*this);
}

void VString::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    out.FromString(*this);
    // Formatting rewrites out in place, so it is skipped when out is this string; a const read
    // must not alter its own text.
    if (format != nullptr && &out != this)
        ApplyTextDisplayFormat(out, format);
}

void VString::CopyToSingle(VValueSingle& target, int32_t) const
{
    target.FromVString(*this, -1);
}

void VString::SetBoolean(bool value, int32_t)
{
    BooleanValueText(value, *this);
    SetNull(false, -1);
}

void VString::SetWord(int16_t value, int32_t)
{
    FromLong(value, 0);
}

void VString::SetLong(int32_t value, int32_t)
{
    FromLong(value, 0);
}

void VString::SetLong8(int64_t value, int32_t)
{
    FromLong8(value, 0);
}

void VString::SetTime(int32_t seconds, int32_t)
{
    FromTime(seconds, 0);
}

void VString::SetReal(double value, int32_t)
{
    FromReal(value, 3);
}

void VString::FromValueSingle(const VValueSingle& source, int32_t)
{
    // Setting the null state first would wipe the source if it were this same object.
    if (&source == this)
        return;
    SetNull(source.IsNull(-1), -1);
    if (!source.IsNull(-1))
        source.GetText(*this, nullptr, -1);
}

void VString::SetDate(const VDateRecord* date, int32_t)
{
    // A null pointer is treated as the all-zero date record.
    FromDate(date != nullptr ? *date : VDateRecord{0, 0, 0}, 0);
}

void VString::FromVString(const VString& source, int32_t)
{
    FromString(source);
}

void VString::FromValue(const VValue& source, int32_t)
{
    if (&source == this)
        return;
    if (source.IsNull(-1))
        SetNull(true, -1);
    else
        source.GetText(*this, nullptr, -1);
}

int32_t VString::CompareTo(const VValueSingle& other, int32_t options, int32_t) const
{
    // Another string is compared directly, with its null state taken into account by CompareText.
    // Any other value is first rendered as unformatted text in a local 255-character buffer.
    if (const auto* text = dynamic_cast<const VString*>(&other))
        return CompareText(*text, options);
    VStr<255> text;
    other.GetText(text, nullptr, -1);
    return CompareText(text, options);
}

// --- streams ---

int16_t VString::WriteToStream(VStream& stream, int32_t tag) const
{
    // The kind and class, the 32-bit length, the character set, the
    // characters and their terminator: refused whole when the stream's
    // 32-bit positions cannot hold them.
    int32_t length = GetLength();
    // Sums the set code (4 bytes) and the characters with their terminator, in 64 bits. Three
    // UTF-16 characters give 4 + 4 * 2 = 12, and with the length and the tagged prefix 8 + 4 + 12
    // = 24. An empty string writes neither set nor terminator, so it adds 0.
    const uint64_t characters = length > 0 ? 4 + (uint64_t(length) + 1) * (IsUnicode() ? 2 : 1) : 0;
    if (stream.CheckRoomFor((tag == kTagValue ? 8 : 0) + 4 + characters) != 0)
        return stream.GetError();
    if (tag == kTagValue) {
        stream.PutLong(kValueString);
        stream.PutLong(GetStringClass());
    }
    stream.PutLong(length);
    if (length > 0) {
        stream.PutLong(GetCharSet());
        VStringCharsLock chars(*this);
        if (IsUnicode())
            stream.PutWords(reinterpret_cast<const int16_t*>(chars.Units()), length + 1);
        else
            stream.PutData(chars.Bytes(), uint32_t(length) + 1);
    }
    return stream.GetError();
}

// Reads what WriteToStream puts after the optional kind and class; a caller that wrote with
// kTagValue must have consumed those two values already.
int16_t VString::ReadFromStream(VStream& stream, int32_t)
{
    int32_t length = 0;
    int16_t err = stream.GetLong(&length);
    if (err != 0)
        return err;
    // An empty string was stored as its length alone, so there is nothing more to read. The caller
    // gets a distinct code instead of 0 and must not take it for a stream failure.
    if (length <= 0) {
        ClearChars(/*shrink=*/true);
        return kStringErrStoredEmpty;
    }
    int32_t storedSet = 0;
    err = stream.GetLong(&storedSet);
    if (err != 0)
        return err;
    if (storedSet < kCharSetMacRoman || storedSet > kCharSetUTF8)
        return kStringErrBadCharSet;

    // The stored characters, closing zero included, must lie within the
    // stream before anything is sized for them.
    int64_t charSize = storedSet == kCharSetUnicode ? 2 : 1;
    // Widened before the addition, because a stored length of 2147483647 plus one would overflow
    // 32 bits. A length of 3 in UTF-16 needs 8 bytes.
    int64_t storedBytes = (int64_t(length) + 1) * charSize;
    int64_t remaining = int64_t(stream.GetSize()) - int64_t(stream.GetPos());
    if (storedBytes > remaining)
        return kStreamErrEnd;

    int32_t oldLength = GetLength();
    // Serves as the test of whether this string can hold the text, and also sizes it for the
    // direct read below. On refusal the stored bytes are passed over, so that the next value is
    // read from its own place.
    if (!SetLength(length)) {
        // Passing over the stored bytes only positions the stream; its error is answered next.
        (void)stream.SetPosByOffset(int32_t(storedBytes));
        return stream.GetError() != 0 ? stream.GetError() : kStringErrTooLong;
    }
    MarkNotNull();

    // Equal sets need no conversion, so the characters and their terminator go straight into the
    // string's storage.
    if (storedSet == GetCharSet()) {
        VStringCharsLock chars(*this);
        if (IsUnicode()) {
            int32_t count = length + 1;
            stream.GetWords(reinterpret_cast<int16_t*>(chars.Units()), &count);
        } else {
            uint32_t count = uint32_t(length) + 1;
            stream.GetData(chars.Bytes(), &count);
        }
        // The stored closing character is not trusted to be zero.
        TerminateChars();
        return stream.GetError();
    }

    // Another set: the length check above has been made; convert from a
    // temporary copy of the stored characters.
    SetLength(oldLength);
    void* block = StringScratchAllocate(storedBytes);
    if (block == nullptr) {
        ClearChars(/*shrink=*/true);
        // Passing over the stored bytes only positions the stream; its error is answered next.
        (void)stream.SetPosByOffset(int32_t(storedBytes));
        return stream.GetError();
    }
    if (storedSet == kCharSetUnicode) {
        int32_t count = length + 1;
        stream.GetWords(static_cast<int16_t*>(block), &count);
        // Converted only after a complete read; a partly filled block never reaches the string.
        // The length passed leaves out the stored terminator.
        if (stream.GetError() == 0)
            FromUniChars(static_cast<const UniChar*>(block), 0, length);
    } else {
        uint32_t count = uint32_t(length) + 1;
        stream.GetData(block, &count);
        if (stream.GetError() == 0)
            FromChars(block, 0, length, storedSet);
    }
    StringScratchFree(block);
    return stream.GetError();
}

// --- flattening ---

// The flat form is a counted run of at most 255 characters: UTF-16 strings a
// count unit and the units, byte strings an ANSI Pascal string. Its size is
// what is written (count and characters plus one spare character), so that
// the saving and the loading side advance alike.
int32_t VString::GetSaveSize() const
{
    if (IsUnicode()) {
        // Three UTF-16 characters take (3 + 2) * 2 = 10 bytes: 2 for the count, 6 for the units
        // and 2 spare. Longer strings are cut to 255 characters.
        int32_t n = GetLength() < kFlatMaxChars ? GetLength() : kFlatMaxChars;
        return (n + 2) * 2;
    }
    // Converts for real, since the length after conversion to ANSI is known only from the result.
    // Three bytes then take 5: the count, the bytes and one spare.
    unsigned char flat[256];
    ToPString(flat, kFlatMaxChars, kCharSetAnsi);
    return flat[0] + 2;
}

// Writes GetSaveSize() bytes at p, which the caller must have provided, and answers the address
// just past them. The null state is not recorded, so a null string is saved as an empty one.
void* VString::SaveToPtr(void* p, int32_t) const
{
    auto* out = static_cast<unsigned char*>(p);
    int32_t size = GetSaveSize();
    if (IsUnicode()) {
        // Recovers the character count from the size: 10 bytes give 10 / 2 - 2 = 3.
        int32_t n = size / 2 - 2;
        auto count = uint16_t(n);
        // Copied as bytes rather than stored through a 16-bit pointer, as p may lie at an odd
        // address.
        MoveBlock(&count, out, 2);
        {
            VStringCharsLock chars(*this);
            MoveBlock(chars.Units(), out + 2, n * 2);
        }
        FillBlock(out + 2 + n * 2, 2, 0);
    } else {
        ToPString(out, kFlatMaxChars, kCharSetAnsi);
        out[out[0] + 1] = 0;
    }
    return out + size;
}

// The layout expected follows from this string being UTF-16 or not, as the data carries no mark of
// its form. It must therefore be loaded into a string of the same sort as the one that saved it.
const void* VString::LoadFromPtr(const void* p, int32_t)
{
    const auto* in = static_cast<const unsigned char*>(p);
    if (IsUnicode()) {
        uint16_t count = 0;
        MoveBlock(in, &count, 2);
        UnitScratch units(count);
        if (units.Data() != nullptr) {
            MoveBlock(in + 2, units.Data(), int32_t(count) * 2);
            FromUniChars(units.Data(), 0, count);
        }
        MarkNotNull();
        // Advances by the stored count even when the scratch units could not be had, so that data
        // following this string is still found.
        return in + (int32_t(count) + 2) * 2;
    }
    FromAnsiPString(in);
    MarkNotNull();
    return in + in[0] + 2;
}

// --- string traits ---

bool VString::ReservedStringTrait() const
{
    return true;
}

// --- assigning ---

void VString::FromChar(char c, int32_t sourceIsAnsi)
{
    MarkNotNull();
    ClearChars(/*shrink=*/false);
    AppendChar(c, sourceIsAnsi);
}

void VString::FromUniChar(UniChar unit)
{
    MarkNotNull();
    ClearChars(/*shrink=*/false);
    AppendUniChar(unit);
}

void VString::FromUniPString(const UniChar* text)
{
    if (text == nullptr) {
        MarkNotNull();
        ClearChars(/*shrink=*/false);
        return;
    }
    // Unit 0 holds the length and the characters begin at index 1.
    FromUniChars(text, 1, text[0]);
}

void VString::FromUniCString(const UniChar* text)
{
    FromUniChars(text, 0, UniCStringLength(text));
}

void VString::FromCString(const char* text, int32_t sourceIsAnsi)
{
    int32_t length = text != nullptr ? int32_t(std::strlen(text)) : 0;
    // A UTF-16 string has no byte set of its own, so for it an "own" source is read as ANSI.
    FromChars(text, 0, length, SetOfSourceFlag(sourceIsAnsi, IsUnicode() ? kCharSetAnsi : GetCharSet()));
}

void VString::FromPString(const unsigned char* text, int32_t sourceIsAnsi)
{
    int32_t set = SetOfSourceFlag(sourceIsAnsi, IsUnicode() ? kCharSetAnsi : GetCharSet());
    if (text == nullptr || text[0] == 0) {
        MarkNotNull();
        ClearChars(/*shrink=*/false);
        return;
    }
    FromChars(text, 1, text[0], set);
}

void VString::FromMacPString(const unsigned char* text)
{
    FromPString(text, kSourceMacRoman);
}

void VString::FromMacCString(const char* text)
{
    bool null = IsNull(-1);
    FromCString(text, kSourceMacRoman);
    SetNullFlag(null);
}

void VString::FromAnsiPString(const unsigned char* text)
{
    FromPString(text, kSourceAnsi);
}

void VString::FromAnsiCString(const char* text)
{
    FromCString(text, kSourceAnsi);
}

void VString::FromString(const VString& other)
{
    if (&other == this)
        return;
    // If both objects reach the same characters, clearing this one would destroy the source as
    // well. The text is already right, and just the null flag has to follow.
    if (SharesCharsWith(other)) {
        SetNullFlag(other.IsNull(-1));
        return;
    }
    SetNull(other.IsNull(-1), -1);
    if (!other.IsNull(-1)) {
        ClearChars(/*shrink=*/false);
        CopyChars(other);
    }
}

// Appends the characters of other to what is already here; FromString clears first to make it an
// assignment. The null state is not touched.
void VString::CopyChars(const VString& other)
{
    int32_t length = other.GetLength();
    if (length <= 0)
        return;
    // Appending may move or overwrite the characters being read, so a shared text is first copied
    // into a temporary text of the same set, and that copy is then appended. If no temporary can
    // be made, nothing is appended.
    if (SharesCharsWith(other)) {
        // Appending a text to itself: through a private copy in its own set.
        std::unique_ptr<VString> copy(NewStringOfClass(other.IsUnicode() ? kStringClassUniText
                : (other.IsAnsi() ? kStringClassAnsiText : kStringClassMacText)));
        if (copy == nullptr)
            return;
        {
            VStringCharsLock chars(other);
            if (other.IsUnicode())
                copy->FromUniChars(chars.Units(), 0, length);
            else
                copy->FromChars(chars.Bytes(), 0, length, kCharSetOwn);
        }
        CopyChars(*copy);
        return;
    }
    // The append calls take zero-terminated text and get no length, so they depend on the closing
    // zero that the first invariant guarantees.
    VStringCharsLock chars(other);
    if (other.IsUnicode())
        AppendUniCString(chars.Units());
    else
        AppendCString(reinterpret_cast<const char*>(chars.Bytes()),
            other.GetCharSet() == kCharSetAnsi ? kSourceAnsi : kSourceMacRoman);
}

// --- copying out ---

void VString::ToPString(unsigned char* out, int32_t max, int32_t charSet) const
{
    if (out == nullptr)
        return;
    // Set before the other tests, so each early return below leaves an empty Pascal string.
    out[0] = 0;
    // A Pascal string's length byte cannot count beyond 255. The buffer needs one byte more than
    // the characters it receives.
    if (max > kFlatMaxChars)
        max = kFlatMaxChars;
    if (max <= 0)
        return;
    int32_t set = charSet == kCharSetOwn ? GetCharSet() : charSet;
    if (!IsUnicode() && set != kCharSetMacRoman && set != kCharSetAnsi)
        return;
    int32_t length = GetLength();
    VStringCharsLock chars(*this);
    int32_t written = 0;
    if (set == GetCharSet() && !IsUnicode()) {
        written = length < max ? length : max;
        MoveBlock(chars.Bytes(), out + 1, written);
    } else if (IsUnicode()) {
        ConvertUnitsToBytes(chars.Units(), length, set, nullptr, out + 1, max - 1, &written);
    } else {
        ConvertByteSets(chars.Bytes(), length, GetCharSet(), out + 1, max - 1, &written);
    }
    out[0] = uint8_t(written);
}

void VString::ToCString(char* out, int32_t size, int32_t charSet, VIntlMgr* mgr) const
{
    if (out == nullptr || size <= 0)
        return;
    int32_t set = charSet == kCharSetOwn ? GetCharSet() : charSet;
    int32_t length = GetLength();
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    int32_t written = 0;
    // A byte string can be converted to Mac Roman or ANSI only, and any other set gives an empty
    // result. UTF-16 strings go on to the converter with whatever set was asked for.
    if (!IsUnicode() && set != kCharSetMacRoman && set != kCharSetAnsi) {
        bytes[0] = 0;
        return;
    }
    VStringCharsLock chars(*this);
    if (set == GetCharSet() && !IsUnicode()) {
        // One byte is kept for the terminator: a size of 10 holds at most 9 bytes of text.
        written = length < size - 1 ? length : size - 1;
        MoveBlock(chars.Bytes(), bytes, written);
    } else if (IsUnicode()) {
        ConvertUnitsToBytes(chars.Units(), length, set, mgr, bytes, size - 1, &written);
    } else {
        ConvertByteSets(chars.Bytes(), length, GetCharSet(), bytes, size - 1, &written);
    }
    bytes[written] = 0;
}

void VString::ToUniCString(UniChar* out, int32_t size) const
{
    if (out == nullptr || size <= 0)
        return;
    // ToUniChars fills all of its limit from a UTF-16 string but holds back one unit when
    // converting bytes. Adjusting the limit here makes both stop at size - 1: for size 10, at most
    // 9 units, with index 9 left for the zero.
    int32_t written = ToUniChars(out, 0, IsUnicode() ? size - 1 : size);
    out[written] = 0;
}

int32_t VString::ToUniChars(UniChar* out, int32_t offset, int32_t max, VIntlMgr* mgr) const
{
    if (out == nullptr || max <= 0)
        return 0;
    int32_t length = GetLength();
    VStringCharsLock chars(*this);
    if (IsUnicode()) {
        int32_t n = length < max ? length : max;
        MoveBlock(chars.Units(), out + offset, n * 2);
        return n;
    }
    int32_t written = 0;
    ConvertBytesToUnits(chars.Bytes(), length, GetCharSet(), mgr, out, max - 1, &written);
    return written;
}

// --- comparing ---

int32_t VString::CompareText(const VString& other, int32_t options) const
{
    bool thisNull = IsNull(-1);
    bool otherNull = other.IsNull(-1);
    // Two null strings are equal, and a null string sorts before any other, the empty one
    // included.
    if (thisNull || otherNull)
        return thisNull == otherNull ? 0 : (thisNull ? -1 : 1);
    UniTextView a(*this, /*copy=*/false);
    UniTextView b(other, /*copy=*/false);
    return CompareUnits(a.Units(), a.Length(), b.Units(), b.Length(), options);
}

// --- editing helpers ---

bool VString::SharesCharsWith(const VString& other) const
{
    if (&other == this)
        return true;
    // Characters held through a handle are taken as belonging to that one object, so only two
    // strings without handles can overlap.
    if (UsesHandle() || other.UsesHandle())
        return false;
    // Each lock is undone at once, because the address is only compared and never read through.
    const void* mine = LockChars();
    UnlockChars();
    const void* theirs = other.LockChars();
    other.UnlockChars();
    return mine == theirs;
}

// Replaces removeCount characters at offset at by count new ones, given in this string's own set
// and width. When the capacity is short, the new characters take precedence and the tail loses its
// end. The chars must not lie in this string, since the tail is moved before they are read;
// SpliceText sees to that with a copy.
void VString::SpliceChars(int32_t at, int32_t removeCount, const void* chars, int32_t count)
{
    int32_t length = GetLength();
    if (at < 0 || at > length || removeCount < 0 || count < 0)
        return;
    if (removeCount > length - at)
        removeCount = length - at;
    int64_t capacity = Capacity();
    int32_t tailStart = at + removeCount;
    int32_t tailLength = length - tailStart;
    // With capacity 10, length 8, offset 2, one character removed and five inserted, the tail has
    // 5 characters. All 5 new ones fit, 10 - 2 - 5 = 3 of the tail are kept, and the new length is
    // 10.
    int64_t roomForNew = capacity - at;
    int32_t inserted = int32_t(count < roomForNew ? count : roomForNew);
    int64_t roomForTail = capacity - at - inserted;
    int32_t keptTail = int32_t(tailLength < roomForTail ? tailLength : roomForTail);
    int32_t newLength = at + inserted + keptTail;
    // Growing comes before the move, so that the storage exists when the tail is shifted up. A
    // refusal leaves the edit undone.
    if (newLength > length && !SetLength(newLength))
        return;
    int32_t size = GetCharSize();
    {
        VStringCharsLock lock(*this);
        unsigned char* base = lock.Bytes();
        // The tail goes first, as the new characters may land on its old place. Source and
        // destination can overlap here.
        MoveBlock(base + tailStart * size, base + (at + inserted) * size, keptTail * size);
        if (inserted > 0)
            MoveBlock(chars, base + at * size, inserted * size);
    }
    // Shrinking waits until the tail has moved down; cutting earlier would put the closing zero
    // into characters still to be moved. For an equal length it writes the terminator again.
    if (newLength <= length)
        SetLength(newLength);
}

// Brings the other text into this string's set, as SpliceChars copies characters without
// converting. If a byte conversion fails, the string stays as it was.
void VString::SpliceText(int32_t at, int32_t removeCount, const VString& other)
{
    bool copy = SharesCharsWith(other);
    if (IsUnicode()) {
        UniTextView text(other, copy);
        SpliceChars(at, removeCount, text.Units(), text.Length());
        return;
    }
    OwnSetBytes text(other, GetCharSet(), copy);
    if (text.Ok())
        SpliceChars(at, removeCount, text.Bytes(), text.Length());
}

// The count is in characters, not bytes, and whatever exceeds the capacity is dropped: with
// capacity 255 and length 250, appending 10 adds 5.
void VString::AppendOwnChars(const void* chars, int32_t count)
{
    if (chars == nullptr || count <= 0)
        return;
    int32_t length = GetLength();
    int64_t room = int64_t(Capacity()) - length;
    if (count > room)
        count = int32_t(room);
    if (count <= 0 || !SetLength(length + count))
        return;
    int32_t size = GetCharSize();
    // Locked only after SetLength, which may move the characters to another address.
    VStringCharsLock lock(*this);
    MoveBlock(chars, lock.Bytes() + length * size, count * size);
}

// Clears before it copies, so chars must not point into this string's own storage.
void VString::ReplaceByOwnChars(const void* chars, int32_t count)
{
    MarkNotNull();
    ClearChars(/*shrink=*/false);
    AppendOwnChars(chars, count);
}

// --- editing ---

void VString::KeepRange(int32_t start, int32_t count)
{
    int32_t length = GetLength();
    // A start beyond the end leaves an empty, non-null string.
    if (start > length) {
        Clear();
        return;
    }
    if (start < 1)
        start = 1;
    // Cuts the count to what follows start: in a text of 6, start 3 and count 10 keep 6 - 3 + 1 =
    // 4 characters. A start below 1 has been raised to 1 without shortening the count.
    if (count > length - start + 1)
        count = length - start + 1;
    if (count < 0)
        count = 0;
    {
        int32_t size = GetCharSize();
        VStringCharsLock chars(*this);
        MoveBlock(chars.Bytes() + (start - 1) * size, chars.Bytes(), count * size);
    }
    SetLength(count);
}

void VString::Insert(const VString& other, int32_t position)
{
    int32_t length = GetLength();
    if (position < 1)
        position = 1;
    // Position length + 1 appends; anything further is pulled back to it.
    if (position > length + 1)
        position = length + 1;
    SpliceText(position - 1, 0, other);
}

void VString::Replace(const VString& other, int32_t start, int32_t count)
{
    int32_t length = GetLength();
    // Unlike Insert, positions outside the text are ignored rather than clamped, so this cannot
    // append. A count of 0 inserts before start.
    if (start > length || start < 1)
        return;
    if (count < 0)
        count = 0;
    SpliceText(start - 1, count, other);
}

void VString::Remove(int32_t start, int32_t count)
{
    int32_t length = GetLength();
    if (start > length || start < 1 || count <= 0)
        return;
    // Nothing is inserted, so the null pointer is never read. A count running past the end is cut
    // by SpliceChars.
    SpliceChars(start - 1, count, nullptr, 0);
}

// --- searching ---

int32_t VString::Find(const VString& pattern, int32_t start, int32_t options) const
{
    if (start < 1)
        start = 1;
    int32_t length = GetLength();
    if (start > length)
        return 0;
    UniTextView text(*this, /*copy=*/false);
    UniTextView what(pattern, /*copy=*/false);
    int32_t n = what.Length();
    // Taken again from the view, since the loop below indexes its UTF-16 units and not the stored
    // characters.
    length = text.Length();
    if (n > length - start + 1)
        return 0;
    // Each candidate is compared as CompareText compares two texts.
    UnitScratch candidate(n + 1);
    if (candidate.Data() == nullptr)
        return 0;
    // The last start that leaves room for the pattern is length - n + 1: with 10 units and a
    // pattern of 3, positions 1 to 8 are tried. A match always spans exactly n units, whatever the
    // options.
    for (int32_t p = start; p <= length - n + 1; ++p) {
        MoveBlock(text.Units() + p - 1, candidate.Data(), n * 2);
        candidate.Data()[n] = 0;
        if (CompareUnits(candidate.Data(), n, what.Units(), n, options) == 0)
            return p;
    }
    return 0;
}

bool VString::BeginsWith(const VString& pattern, int32_t options) const
{
    // Find answers the first match, so any result but 1 means the text does not start with the
    // pattern.
    return Find(pattern, 1, options) == 1;
}

bool VString::EndsWith(const VString& pattern, int32_t options) const
{
    int32_t n = pattern.GetLength();
    if (n == 0)
        return true;
    // The one place where a closing match can begin: 10 characters and a pattern of 3 give
    // position 8. Starting Find there leaves it a single candidate.
    int32_t position = GetLength() - n + 1;
    if (position < 1)
        return false;
    return Find(pattern, position, options) == position;
}

// Compares units exactly, without the comparison options Find takes, and answers a 1-based
// position or 0. Searching backwards includes start itself and runs down to 1; a start below 1
// then finds nothing.
int32_t VString::FindUniChar(UniChar unit, int32_t start, bool backwards) const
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

// --- the string of a class code ---

VString* NewStringOfClass(int32_t classCode)
{
    // The caller owns the new string and must delete it. An unknown code gives null, so the result
    // has to be tested.
    switch (classCode) {
    case kStringClassUniBuffer:
        return new VStr<255>();
    case kStringClassUniText:
        return new VText();
    case kStringClassMacBuffer:
        return new VMacStr<255>();
    case kStringClassMacText:
        return new VMacText();
    case kStringClassAnsiBuffer:
        return new VAnsiStr<255>();
    case kStringClassAnsiText:
        return new VAnsiText();
    default:
        return nullptr;
    }
}

// Goes through a UTF-16 string because ToCString gives an empty result when a byte string is asked
// for UTF-8. Input beyond 255 bytes is cut, and a zero byte within the text ends the result early.
std::string MacTextToUtf8(const std::string& mac)
{
    unsigned char pascal[256];
    pascal[0] = uint8_t(mac.size() > 255 ? 255 : mac.size());
    std::memcpy(pascal + 1, mac.data(), pascal[0]);
    VStr<255> text;
    text.FromPString(pascal, 0);
    // Holds the longest case: 255 characters at up to 3 UTF-8 bytes each make 765, plus the
    // terminator.
    char out[1024];
    text.ToCString(out, sizeof out, kCharSetUTF8);
    return out;
}

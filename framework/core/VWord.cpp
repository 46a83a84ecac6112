/*
 * Moves a signed 16-bit integer between memory, streams and other value kinds through a borrowed
 * pointer, fDatum. The setters narrow their argument and hand it to Store, which writes the word
 * and clears the null state; the getters widen what Datum_ answers. VWord reuses all of this by
 * pointing fDatum at its own fStorage.
 */
#include "framework/core/VWord.h"

#include "framework/core/VString.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"
#include "framework/core/VStream.h"

#include <cstring>

VWordInMem::VWordInMem(int16_t* datum, bool clear)
    : fDatum(datum)
{
    if (clear)
        Clear();
}

VValue* VWordInMem::Clone() const
{
    return new VWord(Datum_());
}

bool VWordInMem::IsTypedValue() const
{
    return true;
}

bool VWordInMem::IsNumeric() const
{
    return true;
}

void VWordInMem::Clear()
{
    if (fDatum != nullptr)
        *fDatum = 0;
    SetNull(false);
}

int32_t VWordInMem::GetValueKind() const
{
    return kValueWord;
}

// Without a datum pointer nothing changes, not even the null state; Clear, by contrast, resets the
// null state either way.
void VWordInMem::Store(int16_t value)
{
    if (fDatum == nullptr)
        return;
    *fDatum = value;
    SetNull(false);
}

// --- getters ---

bool VWordInMem::GetBoolean(int32_t) const
{
    return Datum_() != 0;
}

int16_t VWordInMem::GetWord(int32_t) const
{
    return Datum_();
}

int32_t VWordInMem::GetLong(int32_t) const
{
    return Datum_();
}

int64_t VWordInMem::GetLong8(int32_t) const
{
    return Datum_();
}

int32_t VWordInMem::GetTime(int32_t) const
{
    return Datum_();
}

double VWordInMem::GetReal(int32_t) const
{
    return double(Datum_());
}

void VWordInMem::CopyTo(VValue& target, int32_t) const
{
    target.SetWord(Datum_(), -1);
}

void VWordInMem::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    out.SetWord(Datum_());
    ApplyNumberDisplayFormat(out, format);
}

void VWordInMem::CopyToSingle(VValueSingle& target, int32_t) const
{
    target.SetWord(Datum_(), -1);
}

// --- setters ---

void VWordInMem::SetBoolean(bool value, int32_t)
{
    Store(value ? 1 : 0);
}

void VWordInMem::SetWord(int16_t value, int32_t)
{
    Store(value);
}

void VWordInMem::SetLong(int32_t value, int32_t)
{
    // The high bits are dropped, not clamped: 70000 is stored as 70000 - 65536 = 4464.
    Store(LowWord(value));
}

void VWordInMem::SetLong8(int64_t value, int32_t)
{
    Store(LowWord(value));
}

void VWordInMem::SetTime(int32_t seconds, int32_t)
{
    Store(LowWord(seconds));
}

void VWordInMem::SetReal(double value, int32_t)
{
    // The real passes through a 32-bit integer: 40000.7 becomes 40000 and then -25536, while a NaN
    // becomes INT32_MIN, whose low word is 0.
    Store(LowWord(TruncateRealToLong(value)));
}

void VWordInMem::FromValueSingle(const VValueSingle& source, int32_t)
{
    // A null source only marks this value null; the old datum stays in memory.
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(LowWord(source.GetLong(-1)));
}

void VWordInMem::FromVString(const VString& source, int32_t)
{
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetWord(-1));
}

void VWordInMem::FromValue(const VValue& source, int32_t index)
{
    Store(LowWord(source.GetWord(index)));
    // Has to follow Store, which clears the null state; in the other order a null source would
    // arrive as not null.
    SetNull(source.IsNull(index));
}

int32_t VWordInMem::CompareTo(const VValueSingle& other, int32_t, int32_t) const
{
    // Both sides are compared at 32 bits, so a word of 1 is less than 65537 although their low
    // words are equal.
    int32_t mine = Datum_();
    int32_t theirs = other.GetLong(-1);
    return mine == theirs ? 0 : (mine > theirs ? 1 : -1);
}

// --- streams and flattening ---

int16_t VWordInMem::ReadFromStream(VStream& stream, int32_t)
{
    // The word is taken from the stream even without a datum, and a failed read keeps the old
    // datum. The tag is ignored, so a kind that WriteToStream put in front must already have been
    // consumed.
    int16_t v = 0;
    if (stream.GetWord(&v) == 0 && fDatum != nullptr)
        *fDatum = v;
    return stream.GetError();
}

int16_t VWordInMem::WriteToStream(VStream& stream, int32_t tag) const
{
    if (tag == kTagValue)
        stream.PutLong(kValueWord);
    stream.PutWord(Datum_());
    return stream.GetError();
}

const void* VWordInMem::LoadFromPtr(const void* p, int32_t)
{
    // Copied bytewise because p need not be aligned. The result moves on by two bytes even without
    // a datum, in step with SaveToPtr and GetSaveSize.
    if (fDatum != nullptr)
        std::memcpy(fDatum, p, sizeof(int16_t));
    SetNull(false);
    return static_cast<const char*>(p) + sizeof(int16_t);
}

void* VWordInMem::SaveToPtr(void* p, int32_t) const
{
    int16_t value = Datum_();
    std::memcpy(p, &value, sizeof(int16_t));
    return static_cast<char*>(p) + sizeof(int16_t);
}

int32_t VWordInMem::GetSaveSize() const
{
    return 2;
}

// --- owning form ---

VWord::VWord(int16_t value)
    : VWordInMem(&fStorage, /*clear=*/false)
{
    // The base constructor runs before fStorage is initialised, so it was told not to clear; value
    // and null state are set here instead.
    fStorage = value;
    SetNullFlag(false);
}

VWord::VWord(const VWord& other)
    : VWordInMem(other)
    , fStorage(other.Datum() != nullptr ? *other.Datum() : 0)
{
    // Points the copy at its own storage, so that it does not share the other object's datum.
    SetDatumPointer(&fStorage);
}

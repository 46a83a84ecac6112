/*
 * Gives a 32-bit integer the common value interface, converting on the way in and out. Setters
 * convert their argument and end in Store, which writes through fDatum and clears the null flag;
 * getters read through Datum_. VLongInMem works on an integer that belongs to someone else,
 * whereas VLong points the same code at its own fStorage, so both share the conversions.
 */
#include "framework/core/VLong.h"

#include "framework/core/VString.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"
#include "framework/core/VStream.h"

#include <cstring>

VLongInMem::VLongInMem(int32_t* datum, bool clear)
    : fDatum(datum)
{
    if (clear)
        Clear();
}

VValue* VLongInMem::Clone() const
{
    return new VLong(Datum_());
}

bool VLongInMem::IsTypedValue() const
{
    return true;
}

bool VLongInMem::IsNumeric() const
{
    return true;
}

void VLongInMem::Clear()
{
    if (fDatum != nullptr)
        *fDatum = 0;
    SetNull(false);
}

int32_t VLongInMem::GetValueKind() const
{
    return kValueLong;
}

// Without a datum nothing changes, the null flag included.
void VLongInMem::Store(int32_t value)
{
    if (fDatum == nullptr)
        return;
    *fDatum = value;
    SetNull(false);
}

// --- getters ---

bool VLongInMem::GetBoolean(int32_t) const
{
    return Datum_() != 0;
}

int16_t VLongInMem::GetWord(int32_t) const
{
    return LowWord(Datum_());
}

int32_t VLongInMem::GetLong(int32_t) const
{
    return Datum_();
}

int64_t VLongInMem::GetLong8(int32_t) const
{
    return Datum_();
}

int32_t VLongInMem::GetTime(int32_t) const
{
    return Datum_();
}

double VLongInMem::GetReal(int32_t) const
{
    return double(Datum_());
}

void VLongInMem::CopyTo(VValue& target, int32_t) const
{
    target.SetLong(Datum_(), -1);
}

void VLongInMem::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    out.SetLong(Datum_());
    ApplyNumberDisplayFormat(out, format);
}

void VLongInMem::CopyToSingle(VValueSingle& target, int32_t) const
{
    target.SetLong(Datum_(), -1);
}

// --- setters ---

void VLongInMem::SetBoolean(bool value, int32_t)
{
    Store(value ? 1 : 0);
}

void VLongInMem::SetWord(int16_t value, int32_t)
{
    Store(value);
}

void VLongInMem::SetLong(int32_t value, int32_t)
{
    Store(value);
}

void VLongInMem::SetLong8(int64_t value, int32_t)
{
    // Keeps the low 32 bits: 4294967301, which is 2^32 + 5, is stored as 5.
    Store(LowLong(value));
}

void VLongInMem::SetTime(int32_t seconds, int32_t)
{
    Store(seconds);
}

void VLongInMem::SetReal(double value, int32_t)
{
    Store(TruncateRealToLong(value));
}

// A null source sets only the flag and leaves the old integer in place.
void VLongInMem::FromValueSingle(const VValueSingle& source, int32_t)
{
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetLong(-1));
}

void VLongInMem::FromVString(const VString& source, int32_t)
{
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetLong(-1));
}

void VLongInMem::FromValue(const VValue& source, int32_t index)
{
    Store(source.GetLong(index));
    // Must follow Store, which clears the null flag and would wipe out a null taken from source.
    SetNull(source.IsNull(index));
}

int32_t VLongInMem::CompareTo(const VValueSingle& other, int32_t, int32_t) const
{
    int32_t mine = Datum_();
    int32_t theirs = other.GetLong(-1);
    // Compares rather than subtracts, because the difference of two 32-bit integers can overflow.
    return mine == theirs ? 0 : (mine > theirs ? 1 : -1);
}

// --- streams and flattening ---

int16_t VLongInMem::ReadFromStream(VStream& stream, int32_t)
{
    int32_t v = 0;
    // The stream is read even without a datum, so the next reader starts at the right place; a
    // failed read leaves the integer as it was.
    if (stream.GetLong(&v) == 0 && fDatum != nullptr)
        *fDatum = v;
    return stream.GetError();
}

int16_t VLongInMem::WriteToStream(VStream& stream, int32_t tag) const
{
    if (tag == kTagValue)
        stream.PutLong(kValueLong);
    stream.PutLong(Datum_());
    return stream.GetError();
}

const void* VLongInMem::LoadFromPtr(const void* p, int32_t)
{
    // memcpy allows p to be unaligned. The returned pointer moves on by 4 bytes even without a
    // datum, keeping the following loads in step.
    if (fDatum != nullptr)
        std::memcpy(fDatum, p, sizeof(int32_t));
    SetNull(false);
    return static_cast<const char*>(p) + sizeof(int32_t);
}

void* VLongInMem::SaveToPtr(void* p, int32_t) const
{
    int32_t value = Datum_();
    std::memcpy(p, &value, sizeof(int32_t));
    return static_cast<char*>(p) + sizeof(int32_t);
}

int32_t VLongInMem::GetSaveSize() const
{
    return 4;
}

// --- owning form ---

VLong::VLong(int32_t value)
    : VLongInMem(&fStorage, /*clear=*/false)
{
    fStorage = value;
    SetNullFlag(false);
}

VLong::VLong(const VLong& other)
    : VLongInMem(other)
    , fStorage(other.Datum() != nullptr ? *other.Datum() : 0)
{
    // A datum pointer copied with the base would still lead to other's integer, so it is turned to
    // this object's storage.
    SetDatumPointer(&fStorage);
}

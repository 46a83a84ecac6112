/*
 * Carries a 64-bit integer behind the common value interface, written through fDatum by Store and
 * read back through Datum_. 16-bit and 32-bit inputs widen without loss, while GetWord, GetLong
 * and GetTime hand out only the low bits. VLong8 reuses this code by pointing the datum at its own
 * fStorage.
 */
#include "framework/core/VLong8.h"

#include "framework/core/VString.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"
#include "framework/core/VStream.h"

#include <cstring>

VLong8InMem::VLong8InMem(int64_t* datum, bool clear)
    : fDatum(datum)
{
    if (clear)
        Clear();
}

VValue* VLong8InMem::Clone() const
{
    return new VLong8(Datum_());
}

bool VLong8InMem::IsTypedValue() const
{
    return true;
}

bool VLong8InMem::IsNumeric() const
{
    return true;
}

void VLong8InMem::Clear()
{
    if (fDatum != nullptr)
        *fDatum = 0;
    SetNull(false);
}

int32_t VLong8InMem::GetValueKind() const
{
    return kValueLong8;
}

void VLong8InMem::Store(int64_t value)
{
    if (fDatum == nullptr)
        return;
    *fDatum = value;
    SetNull(false);
}

// --- getters ---

bool VLong8InMem::GetBoolean(int32_t) const
{
    return Datum_() != 0;
}

int16_t VLong8InMem::GetWord(int32_t) const
{
    return LowWord(Datum_());
}

// Values outside the 32-bit range wrap: 4294967296 reads as 0.
int32_t VLong8InMem::GetLong(int32_t) const
{
    return LowLong(Datum_());
}

int64_t VLong8InMem::GetLong8(int32_t) const
{
    return Datum_();
}

int32_t VLong8InMem::GetTime(int32_t) const
{
    return LowLong(Datum_());
}

double VLong8InMem::GetReal(int32_t) const
{
    // A double holds every integer exactly only up to 2^53, so 9007199254740993 comes out as
    // 9007199254740992.
    return double(Datum_());
}

void VLong8InMem::CopyTo(VValue& target, int32_t) const
{
    target.SetLong8(Datum_(), -1);
}

void VLong8InMem::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    // The plain number must be in out first, since the display format is applied to it.
    out.SetLong8(Datum_());
    ApplyNumberDisplayFormat(out, format);
}

void VLong8InMem::CopyToSingle(VValueSingle& target, int32_t) const
{
    target.SetLong8(Datum_(), -1);
}

// --- setters ---

void VLong8InMem::SetBoolean(bool value, int32_t)
{
    Store(value ? 1 : 0);
}

void VLong8InMem::SetWord(int16_t value, int32_t)
{
    Store(value);
}

void VLong8InMem::SetLong(int32_t value, int32_t)
{
    Store(value);
}

void VLong8InMem::SetLong8(int64_t value, int32_t)
{
    Store(value);
}

void VLong8InMem::SetTime(int32_t seconds, int32_t)
{
    Store(seconds);
}

void VLong8InMem::SetReal(double value, int32_t)
{
    Store(TruncateRealToLong8(value));
}

void VLong8InMem::FromValueSingle(const VValueSingle& source, int32_t)
{
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetLong8(-1));
}

void VLong8InMem::FromVString(const VString& source, int32_t)
{
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetLong8(-1));
}

void VLong8InMem::FromValue(const VValue& source, int32_t index)
{
    // The integer is taken over even when source is null; the flag is set last because Store
    // clears it.
    Store(source.GetLong8(index));
    SetNull(source.IsNull(index));
}

int32_t VLong8InMem::CompareTo(const VValueSingle& other, int32_t, int32_t) const
{
    int64_t mine = Datum_();
    int64_t theirs = other.GetLong8(-1);
    return mine == theirs ? 0 : (mine > theirs ? 1 : -1);
}

// --- streams and flattening ---

int16_t VLong8InMem::ReadFromStream(VStream& stream, int32_t)
{
    // ReadLong8 returns the value itself, so the error is checked before the result may replace
    // the integer.
    int64_t v = stream.ReadLong8();
    if (stream.GetError() == 0 && fDatum != nullptr)
        *fDatum = v;
    return stream.GetError();
}

int16_t VLong8InMem::WriteToStream(VStream& stream, int32_t tag) const
{
    // The kind goes out ahead of the value on request; ReadFromStream does not read it back, so a
    // reader must consume it first.
    if (tag == kTagValue)
        stream.PutLong(kValueLong8);
    stream.PutLong8(Datum_());
    return stream.GetError();
}

const void* VLong8InMem::LoadFromPtr(const void* p, int32_t)
{
    if (fDatum != nullptr)
        std::memcpy(fDatum, p, sizeof(int64_t));
    SetNull(false);
    return static_cast<const char*>(p) + sizeof(int64_t);
}

void* VLong8InMem::SaveToPtr(void* p, int32_t) const
{
    // Going through a local lets a value without a datum be saved as 0 and still fill its 8 bytes.
    int64_t value = Datum_();
    std::memcpy(p, &value, sizeof(int64_t));
    return static_cast<char*>(p) + sizeof(int64_t);
}

int32_t VLong8InMem::GetSaveSize() const
{
    // Must equal the step by which LoadFromPtr and SaveToPtr advance.
    return 8;
}

// --- owning form ---

VLong8::VLong8(int64_t value)
    : VLong8InMem(&fStorage, /*clear=*/false)
{
    // The base is built before fStorage, so it is given only the address, with clear off, and the
    // value is written here.
    fStorage = value;
    SetNullFlag(false);
}

VLong8::VLong8(const VLong8& other)
    : VLong8InMem(other)
    , fStorage(other.Datum() != nullptr ? *other.Datum() : 0)
{
    SetDatumPointer(&fStorage);
}

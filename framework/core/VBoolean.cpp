/*
 * Reads and writes a truth value through a pointer to one byte. The getters go through Byte() and
 * the typed setters end in Store, which writes the byte and clears the null flag together.
 * VBoolean carries the byte itself and points its base at it, so both forms run the same code.
 */
#include "framework/core/VBoolean.h"

#include "framework/core/VString.h"
#include "framework/core/ValueTextForms.h"
#include "framework/core/VStream.h"

#include <cstring>

VBoolInMem::VBoolInMem(uint8_t* datum, bool clear)
    : fDatum(datum)
{
    if (clear)
        Clear();
}

VValue* VBoolInMem::Clone() const
{
    return new VBoolean(Byte() != 0);
}

bool VBoolInMem::IsTypedValue() const
{
    return true;
}

void VBoolInMem::Clear()
{
    if (fDatum != nullptr)
        *fDatum = 0;
    SetNull(false);
}

int32_t VBoolInMem::GetValueKind() const
{
    return kValueBoolean;
}

// Without a datum neither the byte nor the null flag changes. Callers bring the value to 0 or 1
// first.
void VBoolInMem::Store(uint8_t byte)
{
    if (fDatum == nullptr)
        return;
    *fDatum = byte;
    SetNull(false);
}

// --- getters ---

bool VBoolInMem::GetBoolean(int32_t) const
{
    return Byte() != 0;
}

int16_t VBoolInMem::GetWord(int32_t) const
{
    // The raw byte, not 0 or 1: a datum of 5 answers 5 here while GetBoolean answers true.
    return Byte();
}

int32_t VBoolInMem::GetLong(int32_t) const
{
    return Byte();
}

int64_t VBoolInMem::GetLong8(int32_t) const
{
    return Byte();
}

int32_t VBoolInMem::GetTime(int32_t) const
{
    return Byte();
}

double VBoolInMem::GetReal(int32_t) const
{
    return Byte();
}

void VBoolInMem::CopyTo(VValue& target, int32_t) const
{
    target.SetLong(Byte(), -1);
}

void VBoolInMem::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    out.SetBoolean(Byte() != 0);
    ApplyTextDisplayFormat(out, format);
}

void VBoolInMem::CopyToSingle(VValueSingle& target, int32_t) const
{
    target.SetBoolean(Byte() != 0, -1);
}

// --- setters ---

void VBoolInMem::SetBoolean(bool value, int32_t)
{
    Store(value ? 1 : 0);
}

void VBoolInMem::SetWord(int16_t value, int32_t)
{
    Store(value != 0);
}

void VBoolInMem::SetLong(int32_t value, int32_t)
{
    Store(value != 0);
}

void VBoolInMem::SetLong8(int64_t value, int32_t)
{
    Store(value != 0);
}

void VBoolInMem::SetTime(int32_t seconds, int32_t)
{
    Store(seconds != 0);
}

void VBoolInMem::SetReal(double value, int32_t)
{
    // Compared as a real, not cut to an integer first: 0.25 stores 1.
    Store(value != 0.0);
}

void VBoolInMem::FromValueSingle(const VValueSingle& source, int32_t)
{
    // A null source changes only the flag; the old byte stays.
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetLong(-1) != 0);
}

void VBoolInMem::FromVString(const VString& source, int32_t)
{
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetBoolean(-1));
}

void VBoolInMem::FromValue(const VValue& source, int32_t index)
{
    // Store clears the null flag, so the source's flag has to be set after it.
    Store(source.GetBoolean(index));
    SetNull(source.IsNull(index));
}

int32_t VBoolInMem::CompareTo(const VValueSingle& other, int32_t, int32_t) const
{
    // Compares truth, not bytes: 1 and 7 are equal, and false sorts before true.
    bool mine = Byte() != 0;
    if (mine == other.GetBoolean(-1))
        return 0;
    return mine ? 1 : -1;
}

// --- streams and flattening ---

int16_t VBoolInMem::ReadFromStream(VStream& stream, int32_t)
{
    int16_t word = 0;
    // The word is read even without a datum, so the stream moves on. Testing it against 0 keeps
    // 256 true, where a cut to one byte would give 0.
    if (stream.GetWord(&word) == 0 && fDatum != nullptr)
        *fDatum = word != 0;
    return stream.GetError();
}

int16_t VBoolInMem::WriteToStream(VStream& stream, int32_t tag) const
{
    // ReadFromStream does not read this kind, so whoever reads a tagged value must take it off the
    // stream first.
    if (tag == kTagValue)
        stream.PutLong(kValueBoolean);
    stream.PutWord(Byte());
    return stream.GetError();
}

const void* VBoolInMem::LoadFromPtr(const void* p, int32_t)
{
    // The byte is taken as it is, not brought to 0 or 1. The pointer moves on by 1 even without a
    // datum, in step with SaveToPtr.
    if (fDatum != nullptr)
        std::memcpy(fDatum, p, 1);
    SetNull(false);
    return static_cast<const char*>(p) + 1;
}

void* VBoolInMem::SaveToPtr(void* p, int32_t) const
{
    uint8_t byte = Byte();
    std::memcpy(p, &byte, 1);
    return static_cast<char*>(p) + 1;
}

int32_t VBoolInMem::GetSaveSize() const
{
    return 1;
}

// --- owning form ---

VBoolean::VBoolean(bool value)
    : VBoolInMem(&fStorage, /*clear=*/false)
{
    // The base is constructed before fStorage, so it is told not to clear; the byte gets its value
    // only here.
    fStorage = value ? 1 : 0;
    SetNullFlag(false);
}

VBoolean::VBoolean(const VBoolean& other)
    : VBoolInMem(other)
    , fStorage(other.Datum() != nullptr ? *other.Datum() : 0)
{
    // With the source's pointer left in the base, setting the copy would change the source.
    SetDatumPointer(&fStorage);
}

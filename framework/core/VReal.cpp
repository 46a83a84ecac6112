/*
 * Presents a double held in outside storage as a value of the real kind; VReal is the form that
 * brings its own storage. Getters convert from the datum, while setters turn their argument into a
 * double and pass it to Store, which also clears the null state. Streams and flattened bytes carry
 * the number but not the null state.
 */
#include "framework/core/VReal.h"

#include "framework/core/VString.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"
#include "framework/core/VStream.h"

#include <cstring>

VRealInMem::VRealInMem(double* datum, bool clear)
    : fDatum(datum)
{
    if (clear)
        Clear();
}

VValue* VRealInMem::Clone() const
{
    // The clone has its own storage, so it does not depend on the datum behind this value.
    return new VReal(Datum_());
}

bool VRealInMem::IsTypedValue() const
{
    return true;
}

bool VRealInMem::IsNumeric() const
{
    return true;
}

void VRealInMem::Clear()
{
    if (fDatum != nullptr)
        *fDatum = 0;
    SetNull(false);
}

int32_t VRealInMem::GetValueKind() const
{
    return kValueReal;
}

void VRealInMem::Store(double value)
{
    if (fDatum == nullptr)
        return;
    *fDatum = value;
    SetNull(false);
}

// --- getters ---

bool VRealInMem::GetBoolean(int32_t) const
{
    return Datum_() != 0.0;
}

int16_t VRealInMem::GetWord(int32_t) const
{
    // Goes through the 32-bit integer and keeps its low word: 65537.0 becomes 65537, then 1.
    return LowWord(TruncateRealToLong(Datum_()));
}

int32_t VRealInMem::GetLong(int32_t) const
{
    return TruncateRealToLong(Datum_());
}

int64_t VRealInMem::GetLong8(int32_t) const
{
    return TruncateRealToLong8(Datum_());
}

int32_t VRealInMem::GetTime(int32_t) const
{
    return TruncateRealToLong(Datum_());
}

double VRealInMem::GetReal(int32_t) const
{
    return Datum_();
}

void VRealInMem::CopyTo(VValue& target, int32_t) const
{
    target.SetReal(Datum_(), -1);
}

void VRealInMem::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    RealToValueText(Datum_(), out);
    ApplyNumberDisplayFormat(out, format);
}

void VRealInMem::CopyToSingle(VValueSingle& target, int32_t) const
{
    target.SetReal(Datum_(), -1);
}

// --- setters ---

void VRealInMem::SetBoolean(bool value, int32_t)
{
    Store(value ? 1.0 : 0.0);
}

void VRealInMem::SetWord(int16_t value, int32_t)
{
    Store(double(value));
}

void VRealInMem::SetLong(int32_t value, int32_t)
{
    Store(double(value));
}

void VRealInMem::SetLong8(int64_t value, int32_t)
{
    // Above 2 to the power 53 a double cannot hold every integer: 9007199254740993 is stored as
    // 9007199254740992.
    Store(double(value));
}

void VRealInMem::SetTime(int32_t seconds, int32_t)
{
    Store(double(seconds));
}

void VRealInMem::SetReal(double value, int32_t)
{
    Store(value);
}

void VRealInMem::FromValueSingle(const VValueSingle& source, int32_t)
{
    // A null source leaves the old number in the datum and changes only the null state.
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetReal(-1));
}

void VRealInMem::FromVString(const VString& source, int32_t)
{
    SetNull(source.IsNull(-1));
    if (!source.IsNull(-1))
        Store(source.GetReal(-1));
}

void VRealInMem::FromValue(const VValue& source, int32_t index)
{
    Store(source.GetReal(index));
    // This has to follow Store, which would otherwise clear a null state taken from the source.
    SetNull(source.IsNull(index));
}

int32_t VRealInMem::CompareTo(const VValueSingle& other, int32_t, int32_t) const
{
    double mine = Datum_();
    double theirs = other.GetReal(-1);
    // True only when a side is not a number. The answer is then -1 in both directions, so such
    // values have no consistent order.
    if (!(mine == theirs) && !(mine > theirs) && !(mine < theirs))
        return -1;
    return mine == theirs ? 0 : (mine > theirs ? 1 : -1);
}

// --- streams and flattening ---

int16_t VRealInMem::ReadFromStream(VStream& stream, int32_t)
{
    double v = stream.ReadReal();
    // A failed read keeps the old number.
    if (stream.GetError() == 0 && fDatum != nullptr)
        *fDatum = v;
    return stream.GetError();
}

int16_t VRealInMem::WriteToStream(VStream& stream, int32_t tag) const
{
    // ReadFromStream does not take this kind back, so whoever reads a tagged value has to consume
    // it first.
    if (tag == kTagValue)
        stream.PutLong(kValueReal);
    stream.PutReal(Datum_());
    return stream.GetError();
}

const void* VRealInMem::LoadFromPtr(const void* p, int32_t)
{
    // Copying bytes lets p have any alignment. The answer moves past the number even without a
    // datum.
    if (fDatum != nullptr)
        std::memcpy(fDatum, p, sizeof(double));
    SetNull(false);
    return static_cast<const char*>(p) + sizeof(double);
}

void* VRealInMem::SaveToPtr(void* p, int32_t) const
{
    double value = Datum_();
    std::memcpy(p, &value, sizeof(double));
    return static_cast<char*>(p) + sizeof(double);
}

int32_t VRealInMem::GetSaveSize() const
{
    return 8;
}

// --- owning form ---

VReal::VReal(double value)
    : VRealInMem(&fStorage, /*clear=*/false)
{
    // The base received the address of fStorage before that member was initialized, which is why
    // it was told not to clear it.
    fStorage = value;
    SetNullFlag(false);
}

VReal::VReal(const VReal& other)
    : VRealInMem(other)
    , fStorage(other.Datum() != nullptr ? *other.Datum() : 0)
{
    // The datum has to be this object's own storage; a pointer shared with other would let one
    // value change the other.
    SetDatumPointer(&fStorage);
}

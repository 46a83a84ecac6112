/*
 * Supplies the neutral behaviour a value kind falls back on: getters answer zero or false, setters
 * and the From calls do nothing, text results are cleared, and only the null flag is kept. A
 * subclass overrides just the conversions it supports. VEmpty is the kind without a datum, null
 * from construction.
 */
#include "framework/core/VValue.h"

#include "framework/core/VString.h"
#include "framework/core/VStream.h"

// --- VValue defaults ---

VValue::VValue(const VValue& other)
    : VObject(other)
    , fNull(other.fNull)
{
}

bool VValue::IsArray() const
{
    return false;
}

bool VValue::IsNumeric() const
{
    return false;
}

void VValue::OnChange(int32_t)
{
}

bool VValue::ReservedTrait() const
{
    return false;
}

// The hook runs after the flag is stored, so an override of OnChange already sees the new state.
void VValue::SetNull(bool null, int32_t)
{
    fNull = null;
    OnChange(1);
}

bool VValue::IsNull(int32_t) const
{
    return fNull;
}

void VValue::Clear()
{
}

bool VValue::GetBoolean(int32_t) const
{
    return false;
}

int16_t VValue::GetWord(int32_t) const
{
    return 0;
}

int32_t VValue::GetLong(int32_t) const
{
    return 0;
}

int64_t VValue::GetLong8(int32_t) const
{
    return 0;
}

int32_t VValue::GetTime(int32_t) const
{
    return 0;
}

double VValue::GetReal(int32_t) const
{
    return 0.0;
}

void VValue::CopyTo(VValue& target, int32_t index) const
{
    // The target does the converting, as it knows its own kind; the element index is dropped and
    // -1 passed. A target with the default FromValue stays unchanged.
    target.FromValue(*this, -1);
}

VDateRecord VValue::GetDate(int32_t) const
{
    return VDateRecord{0, 0, 0};
}

void VValue::GetText(VString& out, const VValueSingle*, int32_t) const
{
    out.Clear();
}

void VValue::CopyToSingle(VValueSingle& target, int32_t) const
{
    target.Clear();
}

void VValue::SetBoolean(bool, int32_t)
{
}

void VValue::SetWord(int16_t, int32_t)
{
}

void VValue::SetLong(int32_t, int32_t)
{
}

void VValue::SetLong8(int64_t, int32_t)
{
}

void VValue::SetTime(int32_t, int32_t)
{
}

void VValue::SetReal(double, int32_t)
{
}

void VValue::FromValueSingle(const VValueSingle&, int32_t)
{
}

void VValue::SetDate(const VDateRecord*, int32_t)
{
}

void VValue::FromVString(const VString&, int32_t)
{
}

void VValue::FromValue(const VValue&, int32_t)
{
}

// Returning the pointer unmoved agrees with GetSaveSize answering 0: no bytes are used.
const void* VValue::LoadFromPtr(const void* p, int32_t)
{
    return p;
}

void* VValue::SaveToPtr(void* p, int32_t) const
{
    return p;
}

int32_t VValue::GetSaveSize() const
{
    return 0;
}

VValueSingle::VValueSingle(const VValueSingle& other)
    : VValue(other)
{
}

// --- VEmpty ---

VEmpty::VEmpty()
{
    // Sets the flag directly, since SetNull would also call OnChange.
    SetNullFlag(true);
}

VValue* VEmpty::Clone() const
{
    return new VEmpty();
}

bool VEmpty::IsTypedValue() const
{
    return true;
}

int32_t VEmpty::GetValueKind() const
{
    return kValueEmpty;
}

int32_t VEmpty::CompareTo(const VValueSingle&, int32_t, int32_t) const
{
    return kCompareUnordered;
}

int16_t VEmpty::ReadFromStream(VStream& stream, int32_t)
{
    return stream.GetError();
}

int16_t VEmpty::WriteToStream(VStream& stream, int32_t tag) const
{
    // The kind is written only under kTagValue; ReadFromStream consumes nothing, so a reader must
    // already have taken it.
    if (tag == kTagValue)
        stream.PutLong(kValueEmpty);
    return stream.GetError();
}

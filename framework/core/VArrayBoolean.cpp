/*
 * Implements an array of one-bit elements on top of the inherited index and bit access. Reads go
 * through Element, which answers false for an index that does not resolve. The setters and From
 * methods reduce their input to a truth value and end in SetBoolean, which ignores such an index.
 * Sort and Reverse leave the elements where they are.
 */
#include "framework/core/VArrayBoolean.h"

#include "framework/core/VString.h"

VArrayBoolean::VArrayBoolean(int32_t count)
    : VArrayValue(/*elementSize=*/0, count)
{
}

VArrayBoolean::VArrayBoolean(const VArrayBoolean& source)
    : VArrayValue(source)
{
}

VValue* VArrayBoolean::Clone() const
{
    return new VArrayBoolean(*this);
}

bool VArrayBoolean::IsTypedValue() const
{
    return true;
}

int32_t VArrayBoolean::GetElementKind() const
{
    return kValueBoolean;
}

bool VArrayBoolean::Element(int32_t index) const
{
    return ResolveIndex(index) && BitAt(index);
}

int32_t VArrayBoolean::FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const
{
    return FindBoolean(value.GetBoolean(-1), start, forward, mode);
}

int32_t VArrayBoolean::CompareElements(int32_t a, int32_t b) const
{
    bool x = Element(a);
    bool y = Element(b);
    // False orders before true, and an index that does not resolve compares as false.
    return x == y ? 0 : (x ? 1 : -1);
}

void VArrayBoolean::Sort(bool)
{
}

void VArrayBoolean::Reverse()
{
}

int32_t VArrayBoolean::CompareTo(const VValueSingle& other, int32_t, int32_t index) const
{
    bool mine = Element(index);
    bool theirs = other.GetBoolean(-1);
    return mine == theirs ? 0 : (mine ? 1 : -1);
}

// --- getters ---

bool VArrayBoolean::GetBoolean(int32_t index) const
{
    return Element(index);
}

int16_t VArrayBoolean::GetWord(int32_t index) const
{
    return Element(index) ? 1 : 0;
}

int32_t VArrayBoolean::GetLong(int32_t index) const
{
    return Element(index) ? 1 : 0;
}

int64_t VArrayBoolean::GetLong8(int32_t index) const
{
    return Element(index) ? 1 : 0;
}

int32_t VArrayBoolean::GetTime(int32_t index) const
{
    return Element(index) ? 1 : 0;
}

double VArrayBoolean::GetReal(int32_t index) const
{
    return Element(index) ? 1.0 : 0.0;
}

// --- setters ---

void VArrayBoolean::SetBoolean(bool value, int32_t index)
{
    if (ResolveIndex(index))
        SetBitAt(index, value);
}

void VArrayBoolean::SetWord(int16_t value, int32_t index)
{
    SetBoolean(value != 0, index);
}

void VArrayBoolean::SetLong(int32_t value, int32_t index)
{
    SetBoolean(value != 0, index);
}

void VArrayBoolean::SetLong8(int64_t value, int32_t index)
{
    // Tested at the full 64 bits: 4294967296 stores true although its low 32 bits are all zero.
    SetBoolean(value != 0, index);
}

void VArrayBoolean::SetTime(int32_t seconds, int32_t index)
{
    SetBoolean(seconds != 0, index);
}

void VArrayBoolean::SetReal(double value, int32_t index)
{
    // Not truncated first, so 0.25 stores true.
    SetBoolean(value != 0.0, index);
}

void VArrayBoolean::FromValueSingle(const VValueSingle& source, int32_t index)
{
    // Decided by the source's number, whereas FromVString and FromValue ask the source for its
    // boolean.
    SetBoolean(source.GetLong(-1) != 0, index);
}

void VArrayBoolean::FromVString(const VString& source, int32_t index)
{
    SetBoolean(source.GetBoolean(-1), index);
}

void VArrayBoolean::FromValue(const VValue& source, int32_t index)
{
    SetBoolean(source.GetBoolean(-1), index);
}

void VArrayBoolean::CopyTo(VValue& target, int32_t index) const
{
    // Hands over the number 1 or 0, while CopyToSingle passes a boolean on.
    target.SetLong(Element(index) ? 1 : 0, -1);
}

void VArrayBoolean::CopyToSingle(VValueSingle& target, int32_t index) const
{
    target.SetBoolean(Element(index), -1);
}

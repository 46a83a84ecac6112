/*
 * Implements arrays of doubles on top of VArrayValue's storage. Element is the common read path
 * and gives 0 for an index that addresses nothing; the integer getters truncate what it returns.
 * The setters and the From methods widen or read their input as a real and pass it to SetReal,
 * which checks the index, stores and triggers the re-sort of a kept-sorted array.
 */
#include "framework/core/VArrayReal.h"

#include "framework/core/VString.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"

// The 8 is the size of a double in bytes, as RealAt and SetRealAt expect.
VArrayReal::VArrayReal(int32_t count)
    : VArrayValue(8, count)
{
}

VArrayReal::VArrayReal(const VArrayReal& source)
    : VArrayValue(source)
{
}

VValue* VArrayReal::Clone() const
{
    return new VArrayReal(*this);
}

bool VArrayReal::IsTypedValue() const
{
    return true;
}

bool VArrayReal::IsNumeric() const
{
    return true;
}

int32_t VArrayReal::GetElementKind() const
{
    return kValueReal;
}

double VArrayReal::Element(int32_t index) const
{
    return ResolveIndex(index) ? RealAt(index) : 0;
}

int32_t VArrayReal::FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const
{
    return FindReal(value.GetReal(-1), start, forward, mode);
}

int32_t VArrayReal::CompareElements(int32_t a, int32_t b) const
{
    double x = Element(a);
    double y = Element(b);
    // If either side is a NaN both comparisons are false and the pair counts as equal.
    return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t VArrayReal::CompareTo(const VValueSingle& other, int32_t, int32_t index) const
{
    double mine = Element(index);
    double theirs = other.GetReal(-1);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

// --- getters ---

bool VArrayReal::GetBoolean(int32_t index) const
{
    double e = Element(index);
    // Tests the real itself and not its truncated value: 0.4 is true here although GetLong reads
    // it as 0. A NaN is true as well, and negative zero is false.
    return e != 0.0;
}

int16_t VArrayReal::GetWord(int32_t index) const
{
    double e = Element(index);
    // Narrows in two steps, first real to long, then long to word.
    return LowWord(TruncateRealToLong(e));
}

int32_t VArrayReal::GetLong(int32_t index) const
{
    double e = Element(index);
    return TruncateRealToLong(e);
}

int64_t VArrayReal::GetLong8(int32_t index) const
{
    double e = Element(index);
    return TruncateRealToLong8(e);
}

int32_t VArrayReal::GetTime(int32_t index) const
{
    double e = Element(index);
    return TruncateRealToLong(e);
}

double VArrayReal::GetReal(int32_t index) const
{
    double e = Element(index);
    return e;
}

// --- setters ---

void VArrayReal::SetBoolean(bool value, int32_t index)
{
    SetReal(value ? 1.0 : 0.0, index);
}

void VArrayReal::SetWord(int16_t value, int32_t index)
{
    SetReal(double(value), index);
}

void VArrayReal::SetLong(int32_t value, int32_t index)
{
    SetReal(double(value), index);
}

void VArrayReal::SetLong8(int64_t value, int32_t index)
{
    // A double holds whole numbers exactly up to 2^53. Beyond that the stored value is rounded:
    // 9007199254740993 becomes 9007199254740992. The 32-bit setters above do not have this limit.
    SetReal(double(value), index);
}

void VArrayReal::SetTime(int32_t seconds, int32_t index)
{
    SetReal(double(seconds), index);
}

void VArrayReal::SetReal(double value, int32_t index)
{
    if (!ResolveIndex(index))
        return;
    SetRealAt(index, value);
    // Comes after the store so that the new value is sorted in; its index may change as a result.
    SortIfKept();
}

void VArrayReal::FromValueSingle(const VValueSingle& source, int32_t index)
{
    SetReal(source.GetReal(-1), index);
}

void VArrayReal::FromVString(const VString& source, int32_t index)
{
    SetReal(source.GetReal(-1), index);
}

void VArrayReal::FromValue(const VValue& source, int32_t index)
{
    SetReal(source.GetReal(-1), index);
}

void VArrayReal::CopyTo(VValue& target, int32_t index) const
{
    target.SetReal(Element(index), -1);
}

void VArrayReal::CopyToSingle(VValueSingle& target, int32_t index) const
{
    target.SetReal(Element(index), -1);
}

void VArrayReal::GetText(VString& out, const VValueSingle* format, int32_t index) const
{
    // Separates a missing element, which gives empty text, from a stored 0.0, which is formatted
    // as a number.
    if (!ResolveIndex(index)) {
        out.Clear();
        return;
    }
    double e = Element(index);
    out.SetReal(e);
    ApplyNumberDisplayFormat(out, format);
}

/*
 * Implements arrays of 32-bit integers on top of VArrayValue's storage. Reads go through Element,
 * which turns an index that addresses nothing into 0, and the typed getters convert from there.
 * Writes all end in SetLong: the other setters convert their argument first, and SetLong checks
 * the index, stores, and lets a kept-sorted array re-sort. Other values are read and written at
 * index -1, their current element.
 */
#include "framework/core/VArrayLong.h"

#include "framework/core/VString.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"

// The 4 is the element size in bytes; it has to match the 32-bit access of LongAt and SetLongAt.
VArrayLong::VArrayLong(int32_t count)
    : VArrayValue(4, count)
{
}

VArrayLong::VArrayLong(const VArrayLong& source)
    : VArrayValue(source)
{
}

VValue* VArrayLong::Clone() const
{
    return new VArrayLong(*this);
}

bool VArrayLong::IsTypedValue() const
{
    return true;
}

bool VArrayLong::IsNumeric() const
{
    return true;
}

int32_t VArrayLong::GetElementKind() const
{
    return kValueLong;
}

int32_t VArrayLong::Element(int32_t index) const
{
    return ResolveIndex(index) ? LongAt(index) : 0;
}

int32_t VArrayLong::FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const
{
    return FindLong(value.GetLong(-1), start, forward, mode);
}

int32_t VArrayLong::CompareElements(int32_t a, int32_t b) const
{
    int32_t x = Element(a);
    int32_t y = Element(b);
    // Two comparisons instead of a difference, which would overflow for -2147483648 against 1 and
    // give the wrong sign.
    return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t VArrayLong::CompareTo(const VValueSingle& other, int32_t, int32_t index) const
{
    int32_t mine = Element(index);
    int32_t theirs = other.GetLong(-1);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

// --- getters ---

bool VArrayLong::GetBoolean(int32_t index) const
{
    int32_t e = Element(index);
    return e != 0;
}

int16_t VArrayLong::GetWord(int32_t index) const
{
    int32_t e = Element(index);
    return LowWord(e);
}

int32_t VArrayLong::GetLong(int32_t index) const
{
    int32_t e = Element(index);
    return e;
}

int64_t VArrayLong::GetLong8(int32_t index) const
{
    int32_t e = Element(index);
    return e;
}

int32_t VArrayLong::GetTime(int32_t index) const
{
    int32_t e = Element(index);
    return e;
}

double VArrayLong::GetReal(int32_t index) const
{
    int32_t e = Element(index);
    return double(e);
}

// --- setters ---

void VArrayLong::SetBoolean(bool value, int32_t index)
{
    SetLong(value ? 1 : 0, index);
}

void VArrayLong::SetWord(int16_t value, int32_t index)
{
    SetLong(value, index);
}

void VArrayLong::SetLong(int32_t value, int32_t index)
{
    // An index that addresses nothing makes the store a silent no-op, without a re-sort.
    if (!ResolveIndex(index))
        return;
    SetLongAt(index, value);
    // Must follow the store. Sorting can move the new value, so afterwards the same index may
    // address another element.
    SortIfKept();
}

void VArrayLong::SetLong8(int64_t value, int32_t index)
{
    SetLong(LowLong(value), index);
}

void VArrayLong::SetTime(int32_t seconds, int32_t index)
{
    SetLong(seconds, index);
}

void VArrayLong::SetReal(double value, int32_t index)
{
    // The fraction is dropped before the store: 2.9 is kept as 2 and -2.9 as -2.
    SetLong(TruncateRealToLong(value), index);
}

void VArrayLong::FromValueSingle(const VValueSingle& source, int32_t index)
{
    SetLong(source.GetLong(-1), index);
}

void VArrayLong::FromVString(const VString& source, int32_t index)
{
    SetLong(source.GetLong(-1), index);
}

void VArrayLong::FromValue(const VValue& source, int32_t index)
{
    SetLong(source.GetLong(-1), index);
}

void VArrayLong::CopyTo(VValue& target, int32_t index) const
{
    target.SetLong(Element(index), -1);
}

void VArrayLong::CopyToSingle(VValueSingle& target, int32_t index) const
{
    target.SetLong(Element(index), -1);
}

void VArrayLong::GetText(VString& out, const VValueSingle* format, int32_t index) const
{
    // Checked here because Element would answer 0, and a missing element would then show as a zero
    // instead of as empty text.
    if (!ResolveIndex(index)) {
        out.Clear();
        return;
    }
    int32_t e = Element(index);
    out.SetLong(e);
    ApplyNumberDisplayFormat(out, format);
}

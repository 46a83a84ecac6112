/*
 * Implements an array of times held as signed 32-bit seconds. Getters convert what Element
 * returns, which is 0 for an index that does not resolve. Setters and From methods convert their
 * input and end in SetTime, the one place that stores an element and triggers the re-sort of a
 * kept-sorted array.
 */
#include "framework/core/VArrayHour.h"

#include "framework/core/VString.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"

VArrayHour::VArrayHour(int32_t count)
    : VArrayValue(4, count)
{
}

VArrayHour::VArrayHour(const VArrayHour& source)
    : VArrayValue(source)
{
}

VValue* VArrayHour::Clone() const
{
    return new VArrayHour(*this);
}

bool VArrayHour::IsTypedValue() const
{
    return true;
}

bool VArrayHour::IsNumeric() const
{
    return true;
}

int32_t VArrayHour::GetElementKind() const
{
    return kValueTime;
}

int32_t VArrayHour::Element(int32_t index) const
{
    return ResolveIndex(index) ? LongAt(index) : 0;
}

int32_t VArrayHour::FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const
{
    return FindTime(value.GetTime(-1), start, forward, mode);
}

int32_t VArrayHour::CompareElements(int32_t a, int32_t b) const
{
    int32_t x = Element(a);
    int32_t y = Element(b);
    // Compared rather than subtracted, since the difference of 2,000,000,000 and -2,000,000,000
    // would overflow 32 bits.
    return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t VArrayHour::CompareTo(const VValueSingle& other, int32_t, int32_t index) const
{
    int32_t mine = Element(index);
    int32_t theirs = other.GetTime(-1);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

// --- getters ---

bool VArrayHour::GetBoolean(int32_t index) const
{
    int32_t e = Element(index);
    return e != 0;
}

int16_t VArrayHour::GetWord(int32_t index) const
{
    int32_t e = Element(index);
    // Times past 32767 seconds, a little over nine hours, do not fit in the 16-bit result.
    return LowWord(e);
}

int32_t VArrayHour::GetLong(int32_t index) const
{
    int32_t e = Element(index);
    return e;
}

int64_t VArrayHour::GetLong8(int32_t index) const
{
    int32_t e = Element(index);
    return e;
}

int32_t VArrayHour::GetTime(int32_t index) const
{
    int32_t e = Element(index);
    return e;
}

double VArrayHour::GetReal(int32_t index) const
{
    int32_t e = Element(index);
    return double(e);
}

// --- setters ---

void VArrayHour::SetBoolean(bool value, int32_t index)
{
    SetTime(value ? 1 : 0, index);
}

void VArrayHour::SetWord(int16_t value, int32_t index)
{
    SetTime(value, index);
}

void VArrayHour::SetLong(int32_t value, int32_t index)
{
    SetTime(value, index);
}

void VArrayHour::SetLong8(int64_t value, int32_t index)
{
    // Narrowed to 32 bits before the store, so a value outside that range does not survive.
    SetTime(LowLong(value), index);
}

void VArrayHour::SetTime(int32_t seconds, int32_t index)
{
    // With nothing stored, the re-sort is skipped as well.
    if (!ResolveIndex(index))
        return;
    SetLongAt(index, seconds);
    // The re-sort can move the new value away from index: in an ascending array, changing the 10
    // in 10, 20, 30 to 25 gives 20, 25, 30. Callers should not expect to read it back at the same
    // index.
    SortIfKept();
}

void VArrayHour::SetReal(double value, int32_t index)
{
    SetTime(TruncateRealToLong(value), index);
}

void VArrayHour::FromValueSingle(const VValueSingle& source, int32_t index)
{
    SetTime(source.GetTime(-1), index);
}

void VArrayHour::FromVString(const VString& source, int32_t index)
{
    SetTime(source.GetTime(-1), index);
}

void VArrayHour::FromValue(const VValue& source, int32_t index)
{
    SetTime(source.GetTime(-1), index);
}

void VArrayHour::CopyTo(VValue& target, int32_t index) const
{
    // Passes the seconds on as a plain number, whereas CopyToSingle keeps them a time.
    target.SetLong(Element(index), -1);
}

void VArrayHour::CopyToSingle(VValueSingle& target, int32_t index) const
{
    target.SetTime(Element(index), -1);
}

void VArrayHour::GetText(VString& out, const VValueSingle* format, int32_t index) const
{
    // Element would give 0 here, which would look like a real time of zero, so the text is emptied
    // instead.
    if (!ResolveIndex(index)) {
        out.Clear();
        return;
    }
    int32_t e = Element(index);
    out.SetTime(e);
    // Comes last because it works on the text that SetTime has just put in out.
    ApplyTextDisplayFormat(out, format);
}

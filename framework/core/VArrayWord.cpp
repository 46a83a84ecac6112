/*
 * Implements arrays of signed 16-bit integers on top of the base array's element block. Reads pass
 * through Element, which turns the index into a checked position and widens the word for the
 * caller. Every setter and conversion narrows its input to a word and ends in SetWord, where the
 * store and the re-sort of a kept-sorted array take place.
 */
#include "framework/core/VArrayWord.h"

#include "framework/core/VString.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"

VArrayWord::VArrayWord(int32_t count)
    : VArrayValue(2, count)
{
}

VArrayWord::VArrayWord(const VArrayWord& source)
    : VArrayValue(source)
{
}

VValue* VArrayWord::Clone() const
{
    return new VArrayWord(*this);
}

bool VArrayWord::IsTypedValue() const
{
    return true;
}

bool VArrayWord::IsNumeric() const
{
    return true;
}

int32_t VArrayWord::GetElementKind() const
{
    return kValueWord;
}

// The index is a local copy, so replacing -1 by the current index does not reach the caller.
int16_t VArrayWord::Element(int32_t index) const
{
    return ResolveIndex(index) ? WordAt(index) : 0;
}

int32_t VArrayWord::FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const
{
    return FindWord(value.GetWord(-1), start, forward, mode);
}

int32_t VArrayWord::CompareElements(int32_t a, int32_t b) const
{
    int16_t x = Element(a);
    int16_t y = Element(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The other value is cut to its word before comparing: a big long holding 65537 answers 1 here and
// so equals an element of 1.
int32_t VArrayWord::CompareTo(const VValueSingle& other, int32_t, int32_t index) const
{
    int16_t mine = Element(index);
    int16_t theirs = other.GetWord(-1);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

// --- getters ---

bool VArrayWord::GetBoolean(int32_t index) const
{
    int16_t e = Element(index);
    return e != 0;
}

int16_t VArrayWord::GetWord(int32_t index) const
{
    int16_t e = Element(index);
    return e;
}

int32_t VArrayWord::GetLong(int32_t index) const
{
    int16_t e = Element(index);
    return e;
}

int64_t VArrayWord::GetLong8(int32_t index) const
{
    int16_t e = Element(index);
    return e;
}

int32_t VArrayWord::GetTime(int32_t index) const
{
    int16_t e = Element(index);
    return e;
}

double VArrayWord::GetReal(int32_t index) const
{
    int16_t e = Element(index);
    return double(e);
}

// --- setters ---

void VArrayWord::SetBoolean(bool value, int32_t index)
{
    SetWord(value ? 1 : 0, index);
}

void VArrayWord::SetWord(int16_t value, int32_t index)
{
    if (!ResolveIndex(index))
        return;
    SetWordAt(index, value);
    // The sort may move the new element, so afterwards the index can address a different one.
    SortIfKept();
}

void VArrayWord::SetLong(int32_t value, int32_t index)
{
    SetWord(LowWord(value), index);
}

void VArrayWord::SetLong8(int64_t value, int32_t index)
{
    SetWord(LowWord(value), index);
}

void VArrayWord::SetTime(int32_t seconds, int32_t index)
{
    SetWord(LowWord(seconds), index);
}

void VArrayWord::SetReal(double value, int32_t index)
{
    // The fraction goes first, then the high bits: 70000.9 becomes 70000 and is stored as 4464.
    SetWord(LowWord(TruncateRealToLong(value)), index);
}

void VArrayWord::FromValueSingle(const VValueSingle& source, int32_t index)
{
    SetWord(LowWord(source.GetLong(-1)), index);
}

void VArrayWord::FromVString(const VString& source, int32_t index)
{
    SetWord(source.GetWord(-1), index);
}

void VArrayWord::FromValue(const VValue& source, int32_t index)
{
    SetWord(source.GetWord(-1), index);
}

void VArrayWord::CopyTo(VValue& target, int32_t index) const
{
    target.SetLong(Element(index), -1);
}

void VArrayWord::CopyToSingle(VValueSingle& target, int32_t index) const
{
    target.SetWord(Element(index), -1);
}

void VArrayWord::GetText(VString& out, const VValueSingle* format, int32_t index) const
{
    // Resolved here and not left to Element, whose 0 for an unaddressed element would be shown as
    // a number.
    if (!ResolveIndex(index)) {
        out.Clear();
        return;
    }
    int16_t e = Element(index);
    out.SetWord(e);
    ApplyNumberDisplayFormat(out, format);
}

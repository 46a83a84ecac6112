/*
 * Implements an array of day, month and year records on top of the inherited index and date
 * access. Reads go through Element, which gives an all-zero date for an index that does not
 * resolve; stores go through SetDate, which ignores such an index. Sorting packs a date into one
 * integer key, which must keep the same order as CompareDates.
 */
#include "framework/core/VArrayDate.h"

#include "framework/core/ArraySortOrder.h"
#include "framework/core/VDate.h"
#include "framework/core/VString.h"
#include "framework/core/ValueTextForms.h"

VArrayDate::VArrayDate(int32_t count)
    : VArrayValue(/*elementSize=*/6, count)
{
}

VArrayDate::VArrayDate(const VArrayDate& source)
    : VArrayValue(source)
{
}

VValue* VArrayDate::Clone() const
{
    return new VArrayDate(*this);
}

bool VArrayDate::IsTypedValue() const
{
    return true;
}

int32_t VArrayDate::GetElementKind() const
{
    return kValueDate;
}

VDateRecord VArrayDate::Element(int32_t index) const
{
    return ResolveIndex(index) ? DateAt(index) : VDateRecord{0, 0, 0};
}

int32_t VArrayDate::FindValue(const VValueSingle& value, int32_t start, bool forward, int32_t mode) const
{
    return FindDate(value.GetDate(-1), start, forward, mode);
}

int32_t VArrayDate::CompareElements(int32_t a, int32_t b) const
{
    return VDateInMem::CompareDates(Element(a), Element(b));
}

// A date's key orders as CompareDates does: the signed year above the
// month and the day, each shifted to be unsigned.
bool VArrayDate::SortOrder(bool descending, int32_t* order) const
{
    auto keyOf = [this](int32_t i) {
        // The sort counts from 0 while DateAt counts from 1.
        VDateRecord d = DateAt(i + 1);
        // Flipping the top bit makes signed fields order correctly as unsigned ones: day -1
        // becomes 32767 and day 0 becomes 32768. The year keeps its sign because it is the topmost
        // part.
        return int64_t(d.year) * 65536 * 65536 + int64_t(uint16_t(d.month ^ 0x8000)) * 65536
            + int64_t(uint16_t(d.day ^ 0x8000));
    };
    // Compared rather than subtracted, because a difference of two keys may not fit in an int.
    auto compare = [](int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); };
    return array_sort::OrderByKeys<int64_t>(GetCount(), descending ? -1 : 1, order, keyOf, compare);
}

int32_t VArrayDate::CompareTo(const VValueSingle& other, int32_t, int32_t index) const
{
    return VDateInMem::CompareDates(Element(index), other.GetDate(-1));
}

VDateRecord VArrayDate::GetDate(int32_t index) const
{
    return Element(index);
}

void VArrayDate::SetDate(const VDateRecord* date, int32_t index)
{
    // A null date leaves the element unchanged.
    if (date != nullptr && ResolveIndex(index))
        SetDateAt(index, *date);
}

void VArrayDate::FromVString(const VString& source, int32_t index)
{
    VDateRecord date = source.GetDate(-1);
    SetDate(&date, index);
}

void VArrayDate::FromValue(const VValue& source, int32_t index)
{
    VDateRecord date = source.GetDate(-1);
    SetDate(&date, index);
}

void VArrayDate::CopyToSingle(VValueSingle& target, int32_t index) const
{
    VDateRecord date = Element(index);
    target.SetDate(&date, -1);
}

void VArrayDate::GetText(VString& out, const VValueSingle* format, int32_t index) const
{
    // Without this test Element would supply an all-zero date; instead the text is emptied and the
    // format skipped.
    if (!ResolveIndex(index)) {
        out.Clear();
        return;
    }
    VDateRecord date = DateAt(index);
    out.SetDate(&date);
    ApplyTextDisplayFormat(out, format);
}

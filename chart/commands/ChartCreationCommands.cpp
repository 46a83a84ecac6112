/*
 * Builds a chart object from three language arrays: the categories, the series names and the
 * values. The command checks the chart type, the placement and the shape of the arrays before it
 * allocates anything, then copies the arrays into value lists, dividing the values evenly among
 * the series. Only complete lists go on to chart creation, object creation and insertion, in that
 * order. Until that handover a failure is cleaned up here; afterwards an error is simply returned.
 */
#include "chart/commands/ChartCreationCommands.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartRecord.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartCommands.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartObjects.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

namespace plotwell {

namespace {

constexpr int32_t kStackNeeded = 18000;

const ValueCell* ArrayArgument(void** args, int index)
{
    return args != nullptr ? static_cast<const ValueCell*>(args[index]) : nullptr;
}

// A missing argument reads as 0 here, not as the -1 of ArgShort, and then goes through the range
// checks like a value that was passed.
int16_t ShortArgument(void** args, int index)
{
    const auto* value = args != nullptr ? static_cast<const int16_t*>(args[index]) : nullptr;
    return value != nullptr ? *value : int16_t(0);
}

// A missing array gets the undefined type, so the type checks can run on it without a null test of
// their own.
uint8_t ArrayType(const ValueCell* array)
{
    return array != nullptr ? CellType(array) : kCellUndefined;
}

int32_t ArrayCount(const ValueCell* array)
{
    return array != nullptr ? CellLong(array, kCellArrayLastOffset) : 0;
}

// The range test depends on the numeric order of the cell type constants; string and boolean
// arrays are tested separately.
bool IsLabelArray(uint8_t type)
{
    return (type >= kCellRealArray && type <= kCellTextArray) || type == kCellStringArray
        || type == kCellBooleanArray;
}

bool IsValueArray(uint8_t type)
{
    return type >= kCellRealArray && type <= kCellDateArray;
}

int16_t ValueKindOf(uint8_t arrayType)
{
    switch (arrayType) {
    case kCellRealArray: return kValueReal;
    case kCellIntegerArray: return kValueInteger;
    case kCellLongintArray: return kValueLong;
    case kCellDateArray: return kValueDate;
    case kCellTextArray: return kValueText;
    case kCellStringArray: return kValueString;
    case kCellBooleanArray: return kValueBoolean;
    default: return -1;
    }
}

// A string array gives 0, because its element size is stored in its block and not fixed by its
// type.
int32_t ElementSize(uint8_t arrayType)
{
    switch (arrayType) {
    case kCellRealArray: return 8;
    case kCellIntegerArray: return 2;
    case kCellLongintArray: return 4;
    case kCellDateArray: return 6;
    case kCellTextArray: return kCellTextElementSize;
    case kCellBooleanArray: return 1;
    default: return 0;
    }
}

// The element (1-based) of an array in the list's form at *out.
OSErr CopyElement(const ValueCell* array, int32_t i, int16_t maximumLength, uint8_t* out)
{
    const uint8_t type = ArrayType(array);
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    if (block == nullptr)
        return 0;   // an empty element
    const auto* bytes = reinterpret_cast<const uint8_t*>(*block);
    const int32_t blockSize = TbGetHandleSize(block);
    if (type == kCellStringArray) {
        int16_t size = 0;
        std::memcpy(&size, bytes, sizeof size);
        // The block's leading 16-bit size is the width of one slot, length byte included, and
        // slots count from element 0: with a size of 21, element 3 starts 63 bytes after the
        // header.
        const int32_t at = kCellStringArrayHeader + size * i;
        if (size <= 0 || at + size > blockSize)
            return 0;
        // The length is the smallest of the stored length, the slot's room after its length byte
        // and the list's maximum: a stored 30 in a 21-byte slot is cut to 20.
        const uint8_t length = std::min<uint8_t>(bytes[at], uint8_t(std::min<int32_t>(size - 1, maximumLength)));
        out[0] = length;
        std::memcpy(out + 1, bytes + at + 1, length);
        return 0;
    }
    const int32_t size = ElementSize(type);
    // Element 0 takes the first slot, so the 1-based elements start one slot in: element 2 of a
    // long integer array is at bytes 8 to 11.
    const int32_t at = size * i;
    if (size == 0 || at + size > blockSize)
        return 0;
    if (type != kCellTextArray) {
        std::memcpy(out, bytes + at, size_t(size));
        return 0;
    }
    // A text: the list keeps its own copy.
    int16_t length = 0;
    Handle text = nullptr;
    // A text element is a 16-bit length followed directly by a handle; both are copied bytewise
    // because the handle need not be aligned.
    std::memcpy(&length, bytes + at, sizeof length);
    std::memcpy(&text, bytes + at + 2, sizeof text);
    TextElement element = { 0, nullptr };
    if (text != nullptr && length > 0) {
        // The stored length is capped by the handle's real size, so the copy below cannot read
        // beyond the text.
        element.length = int16_t(std::min<int32_t>(length, TbGetHandleSize(text)));
        element.text = ChartNewHandle(element.length);
        if (element.text == nullptr)
            return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
        std::memcpy(*element.text, *text, size_t(element.length));
    }
    // The caller's buffer now holds the only reference to the new text handle, until SetValueCell
    // puts it into the list.
    std::memcpy(out, &element, sizeof element);
    return 0;
}

int16_t StringElementLength(const ValueCell* array)
{
    if (ArrayType(array) != kCellStringArray)
        return 0;
    Handle block = CellHandle(array, kCellArrayBlockOffset);
    int16_t size = 0;
    if (block != nullptr && TbGetHandleSize(block) >= 2)
        std::memcpy(&size, *block, sizeof size);
    // A slot size of 21 leaves 20 characters; a missing block leaves the size at 0, and the
    // resulting -1 is clamped to 0.
    return int16_t(std::clamp<int32_t>(size - 1, 0, 255));
}

// The elements first + 1 to first + count of the array as a value list.
OSErr ArrayRangeToValueList(const ValueCell* array, int32_t first, int32_t count, Handle* out)
{
    const int16_t maximum = StringElementLength(array);
    OSErr err = NewValueArray(maximum, ValueKindOf(ArrayType(array)), count, out);
    if (err != 0)
        return err;
    uint8_t element[256];
    for (int32_t i = 1; i <= count && err == 0; ++i) {
        // CopyElement writes nothing for a missing or out-of-range element, so without this
        // clearing such an element would repeat the one before it.
        std::memset(element, 0, sizeof element);
        err = CopyElement(array, first + i, maximum, element);
        if (err == 0)
            SetValueCell(*out, i, element);
    }
    if (err != 0)
        DisposeValueArray(out);
    return err;
}

// Series s (from 0) takes the elements s * count + 1 to s * count + count.
OSErr ArrayToSeriesLists(int32_t count, const ValueCell* values, Handle series)
{
    // With 4 categories, series 1 takes elements 1 to 4 and series 2 takes 5 to 8. The lists go
    // straight into the table, so after an error the caller disposes of the whole table.
    for (int16_t s = 1; s <= SeriesCount(series); ++s) {
        const OSErr err = ArrayRangeToValueList(values, int32_t(s - 1) * count, count, &SeriesAt(series, s)->values);
        if (err != 0)
            return err;
    }
    return 0;
}

} // namespace

// The order of the checks decides which error a call with several faults gets: stack, area, type,
// placement, then categories, names and values. The result is preset first, so an early return
// still leaves a defined answer.
int16_t CmdChartFromArrays(ChartArea* area, int32_t* result, void** args)
{
    if (result != nullptr)
        *result = kChartNoObject;
    // A host that does not report its stack has enough of it.
    const int16_t stack = HostStackCheck(kStackNeeded);
    if (stack != 0 && stack != kHostNotServed)
        return kChartErrLowStack;
    if (area == nullptr)
        return kChartErrNoArea;
    const int16_t type = ShortArgument(args, 1);
    if (type < 0 || type > 255 || !IsAcceptedChartType(uint8_t(type)))
        return kChartErrBadChartType;
    const int16_t placement = ShortArgument(args, 2);
    if (placement < kPlacementLaidOut || placement > kPlacementStoredFrame)
        return kChartErrBadPlacement;
    const ValueCell* categories = ArrayArgument(args, 3);
    const ValueCell* names = ArrayArgument(args, 4);
    const ValueCell* values = ArrayArgument(args, 5);
    if (!IsLabelArray(ArrayType(categories)))
        return kChartErrArrayType;
    const int32_t categoryCount = ArrayCount(categories);
    if (categoryCount <= 0)
        return kChartErrCategoriesEmpty;
    if (!IsLabelArray(ArrayType(names)))
        return kChartErrArrayType;
    const int32_t seriesCount = ArrayCount(names);
    if (seriesCount <= 0 || seriesCount > kHandleListMax)
        return kChartErrValueCount;
    if (!IsValueArray(ArrayType(values)))
        return kChartErrArrayType;
    // The product is taken in 64 bits so that two large counts cannot wrap around to a false
    // match; 3 categories and 2 series need exactly 6 values.
    if (int64_t(ArrayCount(values)) != int64_t(categoryCount) * seriesCount)
        return kChartErrValueCount;

    // These start as null because the shared cleanup below runs on all three, whichever step
    // failed.
    Handle categoryList = nullptr;
    Handle nameList = nullptr;
    Handle series = nullptr;
    OSErr err = ArrayRangeToValueList(categories, 0, categoryCount, &categoryList);
    if (err == 0)
        err = ArrayRangeToValueList(names, 0, seriesCount, &nameList);
    if (err == 0)
        err = NewSeriesTable(int16_t(seriesCount), &series);
    if (err == 0)
        err = ArrayToSeriesLists(categoryCount, values, series);
    if (err != 0) {
        DisposeSeriesTable(&series);
        DisposeValueArray(&categoryList);
        DisposeValueArray(&nameList);
        return err;
    }
    Handle chart = nullptr;
    // The three lists are handed over here, and this command does not touch them again, even when
    // the call fails.
    int16_t made = NewChartFromData(*area, uint8_t(type), placement, false, false, ChartSource(), categoryList,
        nameList, series, &chart);
    if (made != 0)
        return made;
    Handle object = nullptr;
    made = MakeChartObject(*area, chart, &object);
    if (made != 0)
        return made;
    made = InsertNewChart(*area, object, placement);
    if (made != 0)
        return made;
    // The id is read from the last entry of the page's list and not from the object made above, so
    // it depends on the insertion putting the new chart at the end.
    if (result != nullptr)
        *result = HandleListCount(area->objects) > 0
            ? ObjectOf(HandleListAt(area->objects, HandleListCount(area->objects)))->id
            : kChartNoObject;
    return 0;
}

} // namespace plotwell

/*
 * Converts between value cells and the texts of SOAP messages. Writing is one switch on the cell's
 * kind; an array element is first fetched into a temporary cell and then takes the same route.
 * Reading switches on the kind already in the target cell, so the caller must set it beforehand.
 * The parsers are lenient: they pick what they can from the text and return no error. The one
 * value kept between calls is the local offset from UTC.
 */
#include "language/xml/SoapValues.h"

#include "xml/soap/SoapValueMapping.h"

#include "language/runtime/ArrayValues.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr size_t kNumberTextLimit = 80;
// The length of a text cell is stored as a signed 16-bit word, hence this limit.
constexpr int32_t kLongestCellText = 32767;
// A marker outside the possible range: real offsets stay within 14 hours, or 840 minutes.
constexpr int32_t kOffsetNotComputed = 1000;

// Minutes east of UTC, computed once.
int32_t LocalUtcOffsetMinutes()
{
    static int32_t offset = kOffsetNotComputed;
    if (offset == kOffsetNotComputed) {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        // tm_gmtoff counts seconds, so 19800 becomes 330 minutes.
        offset = int32_t(local.tm_gmtoff / 60);
    }
    return offset;
}

std::string HandleBytes(Handle handle, int32_t size)
{
    if (handle == nullptr || *handle == nullptr || size <= 0)
        return std::string();
    // The smaller of the recorded size and the handle's own size bounds the copy, so a recorded
    // size that is too large does not read past the block.
    return std::string(*handle, size_t(std::min(size, TbGetHandleSize(handle))));
}

Handle NewHandleWith(const std::string& bytes)
{
    Handle handle = TbNewHandle(int32_t(bytes.size()));
    if (handle != nullptr && !bytes.empty())
        std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

// Gathers the digits and skips other characters; a minus counts only before the first digit. "-12"
// gives -12, and a text without digits gives 0.
int32_t ReadLong(const std::string& text)
{
    int64_t value = 0;
    bool negative = false;
    bool any = false;
    for (char c : text.substr(0, kNumberTextLimit)) {
        if (c == '-' && !any)
            negative = true;
        if (c >= '0' && c <= '9') {
            // The product is formed in 64 bits and capped at each digit, so "9999999999" stays at
            // 2147483647 instead of overflowing.
            value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
            any = true;
        }
    }
    return int32_t(negative ? -value : value);
}

// Reads up to three colon-separated numbers as seconds since midnight: "08:30:15.5+02:00" stops at
// the point and gives 8 * 3600 + 30 * 60 + 15 = 30615. Missing parts count as 0, and characters
// before the first digit are skipped.
int32_t ReadTime(const std::string& text)
{
    int32_t parts[3] = {0, 0, 0};
    int32_t part = 0;
    bool any = false;
    for (char c : text.substr(0, kNumberTextLimit)) {
        if (c >= '0' && c <= '9') {
            parts[part] = std::min(parts[part] * 10 + (c - '0'), 1000000);
            any = true;
        } else if (c == ':' && any && part < 2) {
            ++part;
        } else if (any) {
            break;   // the fraction of a second or the offset
        }
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

} // namespace

std::string ValueToSoapText(const ValueCell* cell)
{
    char text[64];
    switch (CellType(cell)) {
    case kCellReal: {
        // to_chars gives the shortest text that reads back as the same number, with "." in every
        // locale. It writes no terminating zero, so the end pointer sets the length.
        const auto end = std::to_chars(text, text + sizeof text, CellReal(cell, kCellValueOffset));
        return std::string(text, end.ptr);
    }
    case kCellText:
        return HandleBytes(CellHandle(cell, kCellTextHandleOffset), CellWord(cell, kCellTextLengthOffset));
    case kCellBlob:
        return HandleBytes(CellHandle(cell, kCellDataHandleOffset), CellLong(cell, kCellDataSizeOffset));
    case kCellDate:
        // The date is three words: day, month, year. The words 5, 3, 2024 give "2024-03-05".
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", CellWord(cell, kCellDateOffset + 4),
            CellWord(cell, kCellDateOffset + 2), CellWord(cell, kCellDateOffset));
        return text;
    case kCellBoolean:
        return cell->bytes[kCellValueOffset] != 0 ? "1" : "0";
    case kCellInteger:
        return std::to_string(CellWord(cell, kCellValueOffset));
    case kCellLongint:
        return std::to_string(CellLong(cell, kCellValueOffset));
    case kCellTime: {
        const int32_t seconds = CellLong(cell, kCellValueOffset);
        const int32_t offset = LocalUtcOffsetMinutes();
        // The sign is printed on its own, so both offset parts must be absolute: -210 minutes
        // gives "-03:30". With an offset of 120, 30615 seconds give "08:30:15+02:00".
        std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d:%02d", seconds / 3600, (seconds / 60) % 60,
            seconds % 60, offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
        return text;
    }
    case kCellFixedString: {
        // The first byte holds the length and the characters follow it.
        const uint8_t* string = cell->bytes + kCellFixedStringOffset;
        return std::string(reinterpret_cast<const char*>(string + 1), string[0]);
    }
    case kCellString: {
        const uint8_t* string = cell->bytes + kCellPayloadOffset;
        return std::string(reinterpret_cast<const char*>(string + 1), string[0]);
    }
    default:
        return std::string();
    }
}

// Cells that are not one of the listed array kinds give an empty text before an element is asked
// for.
std::string ArrayElementToSoapText(const ValueCell* array, int32_t index)
{
    switch (CellType(array)) {
    case kCellRealArray:
    case kCellIntegerArray:
    case kCellLongintArray:
    case kCellDateArray:
    case kCellTextArray:
    case kCellStringArray:
    case kCellBooleanArray:
        break;
    default:
        return std::string();
    }
    ValueCell element;
    ResetCell(&element);
    GetArrayElementValue(array, index, -1, true, &element);
    // The text is a copy of its own, so clearing the temporary cell afterwards leaves it intact.
    std::string text = ValueToSoapText(&element);
    ClearValue(&element);
    return text;
}

void SoapTextToValue(const std::string& text, ValueCell* cell)
{
    // Only the scalar kinds read this shortened text; strings, BLOBs and texts below use the full
    // one.
    const std::string number = text.substr(0, kNumberTextLimit);
    switch (CellType(cell)) {
    case kCellReal:
        SetCellReal(cell, kCellValueOffset, std::strtod(number.c_str(), nullptr));
        break;
    case kCellDate: {
        int32_t year = 0;
        int32_t month = 0;
        int32_t day = 0;
        // A text that does not parse as a date leaves the cell's date as it was.
        if (ParseXsdDate(number, &year, &month, &day)) {
            SetCellWord(cell, kCellDateOffset, int16_t(day));
            SetCellWord(cell, kCellDateOffset + 2, int16_t(month));
            SetCellWord(cell, kCellDateOffset + 4, int16_t(year));
        }
        break;
    }
    case kCellBoolean: {
        // Only "0", "false", "False" and "FALSE" give false; other texts, the empty one included,
        // give true.
        bool value = true;
        if (number.size() == 1)
            value = number != "0";
        else if (number.size() == 5)
            value = number != "false" && number != "False" && number != "FALSE";
        cell->bytes[kCellValueOffset] = value ? 1 : 0;
        break;
    }
    case kCellInteger:
        SetCellWord(cell, kCellValueOffset, int16_t(ReadLong(number)));
        break;
    case kCellLongint:
        SetCellLong(cell, kCellValueOffset, ReadLong(number));
        break;
    case kCellTime:
        SetCellLong(cell, kCellValueOffset, ReadTime(number));
        break;
    case kCellFixedString: {
        // The length must fit in one byte, so the capacity is held to 0 to 255. With capacity 10,
        // a text of 14 bytes keeps its first 10.
        const int32_t capacity = std::clamp<int32_t>(CellWord(cell, kCellFixedCapacityOffset), 0, 255);
        const size_t length = std::min<size_t>(text.size(), size_t(capacity));
        cell->bytes[kCellFixedStringOffset] = uint8_t(length);
        std::memcpy(cell->bytes + kCellFixedStringOffset + 1, text.data(), length);
        break;
    }
    case kCellBlob:
        SetCellHandle(cell, kCellDataHandleOffset, NewHandleWith(text));
        SetCellLong(cell, kCellDataSizeOffset, int32_t(text.size()));
        break;
    default: {
        // Cutting first keeps the length within the 16-bit word set below: of 40000 bytes, the
        // first 32767 stay.
        const std::string cut = text.substr(0, size_t(kLongestCellText));
        ResetCell(cell);
        SetCellType(cell, kCellText);
        SetCellHandle(cell, kCellTextHandleOffset, NewHandleWith(cut));
        SetCellWord(cell, kCellTextLengthOffset, int16_t(cut.size()));
        break;
    }
    }
}

/*
 * Turns one element of an array cell into text, chosen by index. The constructor takes a snapshot
 * of the cell's type, last index, block handle and block size, and picks a byte stride for the
 * types it can decode itself. Assign multiplies the index by that stride to find the element,
 * copies its bytes out and formats them by type. A stride of 0 sends the element through
 * ValueToText instead.
 */
#include "language/runtime/ElementTexts.h"

#include "language/runtime/ValueCellText.h"

#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VValue.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The date form of a value's text (as ValueToText writes dates).
constexpr int16_t kDateTextForm = 4;
constexpr int32_t kLongestText = 255;

// A null or emptied handle counts as 0 bytes, so the bounds checks built on this fail before
// anything is dereferenced.
int64_t HeldBytes(Handle h)
{
    return h != nullptr && *h != nullptr ? TbGetHandleSize(h) : 0;
}

void AssignNumber(int32_t value, std::string* out)
{
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error code is not looked at.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out->assign(digits, size_t(end - digits));
}

void AssignPascal(const unsigned char* text, std::string* out)
{
    out->assign(reinterpret_cast<const char*>(text + 1), text[0]);
}

} // namespace

ElementTexts::ElementTexts(const ValueCell* array) : fArray(array)
{
    if (array == nullptr)
        return;
    fType = CellType(array);
    fLast = CellLong(array, kCellArrayLastOffset);
    fBlock = CellHandle(array, kCellArrayBlockOffset);
    fHeld = HeldBytes(fBlock);
    switch (fType) {
    case kCellIntegerArray: fStride = 2; break;
    case kCellLongintArray: fStride = 4; break;
    case kCellRealArray: fStride = 8; break;
    case kCellDateArray: fStride = 6; break;
    case kCellTextArray: fStride = kCellTextElementSize; break;
    default: fStride = 0; break;   // through ValueToText
    }
}

void ElementTexts::Assign(int32_t element, std::string* out) const
{
    // Clearing first means that each early return below leaves an empty text.
    out->clear();
    if (fArray == nullptr || element < 0)
        return;
    if (fStride == 0) {
        unsigned char text[256];
        ValueToText(fArray, element, text, sizeof text, 0);
        AssignPascal(text, out);
        return;
    }
    // Only elements 0 .. n that lie wholly inside the block have a text.
    if (element < 0 || element > fLast || (int64_t(element) + 1) * fStride > fHeld)
        return;
    // Date element 3, with stride 6, covers bytes 18 to 23, so the check above needs at least 24
    // held.
    const char* at = *fBlock + int64_t(element) * fStride;
    switch (fType) {
    case kCellIntegerArray: {
        int16_t value;
        std::memcpy(&value, at, sizeof value);
        AssignNumber(value, out);
        return;
    }
    case kCellLongintArray: {
        int32_t value;
        std::memcpy(&value, at, sizeof value);
        AssignNumber(value, out);
        return;
    }
    case kCellRealArray: {
        double value;
        std::memcpy(&value, at, sizeof value);
        unsigned char text[256 + 8];   // RealToText keeps the value after the characters
        RealToText(value, text, 0);
        AssignPascal(text, out);
        return;
    }
    case kCellDateArray: {
        VDateRecord date;
        std::memcpy(&date, at, sizeof date);
        unsigned char text[256];
        FormatDate(date, text, kDateTextForm);
        AssignPascal(text, out);
        return;
    }
    case kCellTextArray: {
        int16_t length;
        Handle text;
        std::memcpy(&length, at, sizeof length);
        // The handle follows a two-byte length and may be misaligned for a pointer, hence memcpy.
        std::memcpy(&text, at + 2, sizeof text);
        // No more than the text's block holds, and at most 255 characters.
        int64_t n = length < 0 ? 0 : length;
        // A length of 300 in a 280-byte block gives 255; a length of 10 in a 4-byte block gives 4.
        n = std::min<int64_t>(std::min<int64_t>(n, HeldBytes(text)), kLongestText);
        if (n > 0)
            out->assign(*text, size_t(n));
        return;
    }
    default:
        return;
    }
}

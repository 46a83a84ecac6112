// Value cells and variable descriptors in byte buffers.
//
// Cell data by type (numbers by the swap flag):
//   1 real: 10-byte extended; 2 text: s16 length and the bytes; 4 date:
//   three s16; 6 boolean: 1 byte; 9 longint, 11 time: s32; 10 picture,
//   30 BLOB: s32 size and the bytes (a picture's size word and frame are
//   converted when swap is set); 24 fixed string: s16 capacity and the
//   Pascal string; arrays (14 to 19, 21, 22): s32 highest element n, s32
//   current element, then the n + 1 elements (14 extended reals, 15 s16,
//   16 s32, 17 dates, 18 texts, 19 pictures with an s32 size each, 21 the
//   s16 element size and the raw elements, 22 (n + 8) / 8 bytes of bits);
//   13 cannot be written; every other type is the type byte alone.
// The buffer's error is sticky, so a run of puts is checked once, through
// buffer->error, after the run; the single puts' codes are dropped.
#include "framework/files/ValueSerialisation.h"

#include "framework/core/ExtendedReal.h"
#include "framework/core/HandleHelpers.h"
#include "framework/files/ByteBuffer.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbByteOrder.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// The picture header converted with the swap flag: the size word and the
// four frame coordinates.
constexpr int32_t kPictureHeaderSize = 10;
// The smallest picture of a picture array whose header is converted.
constexpr int32_t kArrayPictureHeaderMinimum = 11;
constexpr int32_t kDateSize = 6;
constexpr int32_t kStoredRealSize = kExtended80Size;

// Descriptor fields reversed by the swap flag.
constexpr int32_t kDescriptorSwappedLongs[] = {32, 36, 42};
constexpr int32_t kDescriptorAddressOffset = 2;
constexpr uint8_t kDescriptorKindVariable = 5;
constexpr uint8_t kDescriptorAbsoluteAddress = 3;
constexpr uint8_t kDescriptorRelativeFirst = 1;
constexpr uint8_t kDescriptorRelativeSecond = 7;

int16_t Fail(ByteBuffer* buffer, int16_t code)
{
    if (buffer->error == 0)
        buffer->error = code;
    return buffer->error;
}

int32_t SizeOf(Handle h)
{
    return h != nullptr && *h != nullptr ? TbGetHandleSize(h) : 0;
}

int32_t Remaining(const ByteBuffer* buffer)
{
    int32_t end = buffer->used;
    int32_t size = SizeOf(buffer->handle);
    if (size < end)
        end = size;
    return end > buffer->readPos ? end - buffer->readPos : 0;
}

// --- writing ---

int16_t PutReal(ByteBuffer* buffer, double value)
{
    uint8_t stored[kStoredRealSize];
    DoubleToExtended80(value, stored);
    return BufferAppend(buffer, stored, kStoredRealSize);
}

int16_t PutDate(ByteBuffer* buffer, const uint8_t* date)
{
    for (int32_t i = 0; i < 3; ++i) {
        int16_t word;
        std::memcpy(&word, date + i * 2, 2);
        // A failed put stays in buffer->error, which the caller reads.
        (void)BufferPutWord(buffer, word);
    }
    return buffer->error;
}

// A text of the cell: no more bytes than its handle holds.
int16_t PutText(ByteBuffer* buffer, int16_t length, Handle h)
{
    int32_t n = length > 0 ? length : 0;
    int32_t available = SizeOf(h);
    if (n > available)
        n = available;
    if (BufferPutWord(buffer, int16_t(n)) != 0)
        return buffer->error;
    return n > 0 ? BufferAppend(buffer, *h, n) : 0;
}

// A size and the bytes; the copy's picture header is converted when the
// buffer swaps and there are at least headerMinimum bytes (0: never).
int16_t PutData(ByteBuffer* buffer, int32_t size, Handle h, int32_t headerMinimum)
{
    int32_t n = size > 0 ? size : 0;
    int32_t available = SizeOf(h);
    if (n > available)
        n = available;
    if (BufferPutLong(buffer, n) != 0)
        return buffer->error;
    int32_t before = buffer->used;
    if (n > 0 && BufferAppend(buffer, *h, n) != 0)
        return buffer->error;
    if (buffer->swap && headerMinimum > 0 && n >= headerMinimum)
        TbSwapShortsInRange(*buffer->handle + before, kPictureHeaderSize);
    return 0;
}

int16_t PutArray(ByteBuffer* buffer, const ValueCell* cell, uint8_t type)
{
    int32_t last = CellLong(cell, kCellArrayLastOffset);
    Handle block = CellHandle(cell, kCellArrayBlockOffset);
    int16_t current = CellWord(cell, kCellArrayCurrentOffset);
    if (last < 0)
        return Fail(buffer, kTbParamErr);
    int64_t count = int64_t(last) + 1;
    int64_t blockSize = SizeOf(block);
    int64_t needed = 0;
    int16_t stringSize = 0;
    switch (type) {
    case kCellRealArray: needed = count * 8; break;
    case kCellIntegerArray: needed = count * 2; break;
    case kCellLongintArray: needed = count * 4; break;
    case kCellDateArray: needed = count * kDateSize; break;
    case kCellTextArray: needed = count * kCellTextElementSize; break;
    case kCellPictureArray: needed = count * int64_t(sizeof(Handle)); break;
    case kCellBooleanArray: needed = (int64_t(last) + 8) / 8; break;
    case kCellStringArray:
        if (blockSize < kCellStringArrayHeader)
            return Fail(buffer, kTbParamErr);
        std::memcpy(&stringSize, *block, 2);
        if (stringSize < 0)
            return Fail(buffer, kTbParamErr);
        needed = kCellStringArrayHeader + count * stringSize;
        break;
    }
    if (needed > blockSize)
        return Fail(buffer, kTbParamErr);
    // A failed put stays in buffer->error, which the caller reads.
    (void)BufferPutLong(buffer, last);
    // As the put above: its error stays in buffer->error.
    (void)BufferPutLong(buffer, current);
    if (buffer->error != 0)
        return buffer->error;
    // String and boolean arrays go out as one block below: their count
    // (which an element size of 0 leaves unchecked) is never walked.
    const bool elementwise = type != kCellStringArray && type != kCellBooleanArray;
    for (int64_t i = 0; elementwise && i < count && buffer->error == 0; ++i) {
        // The element's address is taken again each round: appending may
        // move blocks.
        switch (type) {
        case kCellRealArray: {
            double value;
            std::memcpy(&value, *block + i * 8, 8);
            PutReal(buffer, value);
            break;
        }
        case kCellIntegerArray: {
            int16_t value;
            std::memcpy(&value, *block + i * 2, 2);
            // A failed put stays in buffer->error, which the caller reads.
            (void)BufferPutWord(buffer, value);
            break;
        }
        case kCellLongintArray: {
            int32_t value;
            std::memcpy(&value, *block + i * 4, 4);
            // A failed put stays in buffer->error, which the caller reads.
            (void)BufferPutLong(buffer, value);
            break;
        }
        case kCellDateArray: {
            uint8_t date[kDateSize];
            std::memcpy(date, *block + i * kDateSize, kDateSize);
            PutDate(buffer, date);
            break;
        }
        case kCellTextArray: {
            int16_t length;
            Handle text;
            std::memcpy(&length, *block + i * kCellTextElementSize, 2);
            std::memcpy(&text, *block + i * kCellTextElementSize + 2, sizeof text);
            PutText(buffer, length, text);
            break;
        }
        case kCellPictureArray: {
            Handle picture;
            std::memcpy(&picture, *block + i * int64_t(sizeof(Handle)), sizeof picture);
            PutData(buffer, SizeOf(picture), picture, kArrayPictureHeaderMinimum);
            break;
        }
        default:
            break;
        }
    }
    if (type == kCellStringArray) {
        // A failed put stays in buffer->error, which the caller reads.
        (void)BufferPutWord(buffer, stringSize);
        // As the put above: its error stays in buffer->error.
        (void)BufferAppend(buffer, *block + kCellStringArrayHeader, int32_t(count * stringSize));
    } else if (type == kCellBooleanArray) {
        // A failed put stays in buffer->error, which the caller reads.
        (void)BufferAppend(buffer, *block, int32_t(needed));
    }
    return buffer->error;
}

// --- reading ---

int16_t ReadReal(ByteBuffer* buffer, double* value)
{
    uint8_t stored[kStoredRealSize];
    if (BufferRead(buffer, stored, kStoredRealSize) != 0)
        return buffer->error;
    Extended80ToDouble(stored, value);
    return 0;
}

int16_t ReadDate(ByteBuffer* buffer, uint8_t* date)
{
    for (int32_t i = 0; i < 3; ++i) {
        int16_t word = BufferReadWord(buffer, nullptr);
        std::memcpy(date + i * 2, &word, 2);
    }
    return buffer->error;
}

// A new block of n bytes read from the buffer (null for 0 bytes).
int16_t ReadBlock(ByteBuffer* buffer, int32_t n, Handle* out)
{
    *out = nullptr;
    if (n < 0 || n > Remaining(buffer))
        return Fail(buffer, kBufferErrReadPast);
    if (n == 0)
        return 0;
    Handle h = NewHandleQuiet(n);
    if (h == nullptr)
        return Fail(buffer, kTbMemFullErr);
    if (BufferRead(buffer, *h, n) != 0) {
        TbDisposeHandle(h);
        return buffer->error;
    }
    *out = h;
    return 0;
}

int16_t ReadData(ByteBuffer* buffer, int32_t headerMinimum, int32_t* size, Handle* out)
{
    int16_t err = 0;
    int32_t n = BufferReadLong(buffer, &err);
    if (err != 0)
        return err;
    if (ReadBlock(buffer, n, out) != 0)
        return buffer->error;
    if (buffer->swap && headerMinimum > 0 && n >= headerMinimum)
        TbSwapShortsInRange(**out, kPictureHeaderSize);
    *size = n;
    return 0;
}

int16_t ReadArray(ByteBuffer* buffer, ValueCell* cell, uint8_t type)
{
    int32_t last = BufferReadLong(buffer, nullptr);
    int32_t current = BufferReadLong(buffer, nullptr);
    if (buffer->error != 0)
        return buffer->error;
    if (last < 0)
        return Fail(buffer, kBufferErrReadPast);
    int64_t count = int64_t(last) + 1;
    int16_t stringSize = 0;
    if (type == kCellStringArray) {
        stringSize = BufferReadWord(buffer, nullptr);
        if (buffer->error != 0)
            return buffer->error;
        if (stringSize < 0)
            return Fail(buffer, kBufferErrReadPast);
    }
    // The smallest number of bytes the elements take in the buffer, and the
    // size of their block in the cell.
    int64_t wire = 0;
    int64_t blockSize = 0;
    switch (type) {
    case kCellRealArray: wire = count * kStoredRealSize; blockSize = count * 8; break;
    case kCellIntegerArray: wire = blockSize = count * 2; break;
    case kCellLongintArray: wire = blockSize = count * 4; break;
    case kCellDateArray: wire = blockSize = count * kDateSize; break;
    case kCellTextArray: wire = count * 2; blockSize = count * kCellTextElementSize; break;
    case kCellPictureArray: wire = count * 4; blockSize = count * int64_t(sizeof(Handle)); break;
    case kCellStringArray: wire = count * stringSize; blockSize = kCellStringArrayHeader + wire; break;
    case kCellBooleanArray: wire = (int64_t(last) + 8) / 8; blockSize = (wire + 1) / 2 * 2; break;
    }
    if (wire > Remaining(buffer) || blockSize > INT32_MAX)
        return Fail(buffer, kBufferErrReadPast);
    Handle block = NewHandleQuiet(int32_t(blockSize));
    if (block == nullptr && blockSize > 0)
        return Fail(buffer, kTbMemFullErr);
    if (blockSize > 0)
        std::memset(*block, 0, size_t(blockSize));
    SetCellHandle(cell, kCellArrayBlockOffset, block);
    SetCellLong(cell, kCellArrayLastOffset, last);
    SetCellWord(cell, kCellArrayCurrentOffset, int16_t(current >= 0 && current <= last && current <= INT16_MAX ? current : 0));
    if (type == kCellStringArray) {
        std::memcpy(*block, &stringSize, 2);
        return BufferRead(buffer, *block + kCellStringArrayHeader, int32_t(wire));
    }
    if (type == kCellBooleanArray)
        return BufferRead(buffer, *block, int32_t(wire));
    for (int64_t i = 0; i < count && buffer->error == 0; ++i) {
        switch (type) {
        case kCellRealArray: {
            double value = 0;
            if (ReadReal(buffer, &value) == 0)
                std::memcpy(*block + i * 8, &value, 8);
            break;
        }
        case kCellIntegerArray: {
            int16_t value = BufferReadWord(buffer, nullptr);
            std::memcpy(*block + i * 2, &value, 2);
            break;
        }
        case kCellLongintArray: {
            int32_t value = BufferReadLong(buffer, nullptr);
            std::memcpy(*block + i * 4, &value, 4);
            break;
        }
        case kCellDateArray: {
            uint8_t date[kDateSize];
            if (ReadDate(buffer, date) == 0)
                std::memcpy(*block + i * kDateSize, date, kDateSize);
            break;
        }
        case kCellTextArray: {
            int16_t length = BufferReadWord(buffer, nullptr);
            Handle text = nullptr;
            if (buffer->error == 0 && ReadBlock(buffer, length, &text) == 0) {
                std::memcpy(*block + i * kCellTextElementSize, &length, 2);
                std::memcpy(*block + i * kCellTextElementSize + 2, &text, sizeof text);
            }
            break;
        }
        case kCellPictureArray: {
            int32_t size = 0;
            Handle picture = nullptr;
            if (ReadData(buffer, kArrayPictureHeaderMinimum, &size, &picture) == 0)
                std::memcpy(*block + i * int64_t(sizeof(Handle)), &picture, sizeof picture);
            break;
        }
        default:
            break;
        }
    }
    return buffer->error;
}

int16_t ReadCellData(ByteBuffer* buffer, ValueCell* cell, uint8_t type)
{
    switch (type) {
    case kCellReal: {
        double value = 0;
        if (ReadReal(buffer, &value) == 0)
            SetCellReal(cell, kCellValueOffset, value);
        return buffer->error;
    }
    case kCellText: {
        int16_t length = BufferReadWord(buffer, nullptr);
        Handle text = nullptr;
        if (buffer->error == 0 && ReadBlock(buffer, length, &text) == 0) {
            SetCellWord(cell, kCellTextLengthOffset, length);
            SetCellHandle(cell, kCellTextHandleOffset, text);
        }
        return buffer->error;
    }
    case kCellDate:
        return ReadDate(buffer, cell->bytes + kCellDateOffset);
    case kCellBoolean:
        return BufferRead(buffer, cell->bytes + kCellValueOffset, 1);
    case kCellLongint:
    case kCellTime:
        SetCellLong(cell, kCellValueOffset, BufferReadLong(buffer, nullptr));
        return buffer->error;
    case kCellPicture:
    case kCellBlob: {
        int32_t size = 0;
        Handle data = nullptr;
        if (ReadData(buffer, type == kCellPicture ? kPictureHeaderSize : 0, &size, &data) == 0) {
            SetCellLong(cell, kCellDataSizeOffset, size);
            SetCellHandle(cell, kCellDataHandleOffset, data);
        }
        return buffer->error;
    }
    case kCellRealArray:
    case kCellIntegerArray:
    case kCellLongintArray:
    case kCellDateArray:
    case kCellTextArray:
    case kCellPictureArray:
    case kCellStringArray:
    case kCellBooleanArray:
        return ReadArray(buffer, cell, type);
    case kCellFixedString: {
        int16_t capacity = BufferReadWord(buffer, nullptr);
        SetCellWord(cell, kCellFixedCapacityOffset, capacity);
        if (buffer->error == 0)
            // A failed read stays in buffer->error, answered below.
            (void)BufferReadPString(buffer, cell->bytes + kCellFixedStringOffset);
        return buffer->error;
    }
    case kCellArrayOfArrays:
        return Fail(buffer, kTbMemFullErr);
    default:
        return 0;
    }
}

// The descriptor's swapped fields reversed in place.
void SwapDescriptor(uint8_t* descriptor, bool compiled)
{
    for (int32_t offset : kDescriptorSwappedLongs)
        TbSwapLongInPlace(descriptor + offset);
    if (compiled && descriptor[0] == kDescriptorKindVariable
        && (descriptor[1] == kDescriptorRelativeFirst || descriptor[1] == kDescriptorRelativeSecond))
        TbSwapLongInPlace(descriptor + kDescriptorAddressOffset);
}

void MakeRelative(uint8_t* descriptor)
{
    if (descriptor[0] == kDescriptorKindVariable && descriptor[1] == kDescriptorAbsoluteAddress)
        RelativizeVariableDescriptor(descriptor);
}

} // namespace

int16_t BufferPutTypedValue(ByteBuffer* buffer, const ValueCell* cell)
{
    if (buffer->error != 0)
        return buffer->error;
    if (cell == nullptr)
        return kTbParamErr;
    uint8_t type = CellType(cell);
    if (BufferPutByte(buffer, type) != 0)
        return buffer->error;
    switch (type) {
    case kCellReal:
        return PutReal(buffer, CellReal(cell, kCellValueOffset));
    case kCellText:
        return PutText(buffer, CellWord(cell, kCellTextLengthOffset), CellHandle(cell, kCellTextHandleOffset));
    case kCellDate:
        return PutDate(buffer, cell->bytes + kCellDateOffset);
    case kCellBoolean:
        return BufferPutByte(buffer, cell->bytes[kCellValueOffset]);
    case kCellLongint:
    case kCellTime:
        return BufferPutLong(buffer, CellLong(cell, kCellValueOffset));
    case kCellPicture:
    case kCellBlob:
        return PutData(buffer, CellLong(cell, kCellDataSizeOffset), CellHandle(cell, kCellDataHandleOffset),
            type == kCellPicture ? kPictureHeaderSize : 0);
    case kCellRealArray:
    case kCellIntegerArray:
    case kCellLongintArray:
    case kCellDateArray:
    case kCellTextArray:
    case kCellPictureArray:
    case kCellStringArray:
    case kCellBooleanArray:
        return PutArray(buffer, cell, type);
    case kCellFixedString:
        // A failed put stays in buffer->error, which the append answers too.
        (void)BufferPutWord(buffer, CellWord(cell, kCellFixedCapacityOffset));
        return BufferAppendPString(buffer, cell->bytes + kCellFixedStringOffset);
    case kCellArrayOfArrays:
        return Fail(buffer, kTbMemFullErr);
    default:
        return 0;
    }
}

int16_t BufferReadTypedValue(ByteBuffer* buffer, ValueCell* cell)
{
    if (cell == nullptr)
        return kTbParamErr;
    ResetCell(cell);
    if (buffer->error != 0)
        return buffer->error;
    uint8_t type = 0;
    if (BufferRead(buffer, &type, 1) != 0)
        return buffer->error;
    SetCellType(cell, type);
    if (ReadCellData(buffer, cell, type) != 0) {
        ClearValue(cell);
        return buffer->error;
    }
    return 0;
}

int16_t BufferPutDescriptor(ByteBuffer* buffer, uint8_t* descriptor, const ValueCell* cell)
{
    if (buffer->error != 0)
        return buffer->error;
    if (descriptor == nullptr)
        return kTbParamErr;
    bool compiled = CompiledCodeActive();
    if (compiled)
        MakeRelative(descriptor);
    uint8_t copy[kVariableDescriptorSize];
    std::memcpy(copy, descriptor, sizeof copy);
    if (buffer->swap)
        SwapDescriptor(copy, compiled);
    if (BufferAppend(buffer, copy, sizeof copy) != 0)
        return buffer->error;
    return cell != nullptr ? BufferPutTypedValue(buffer, cell) : 0;
}

int16_t BufferReadDescriptor(ByteBuffer* buffer, uint8_t* descriptor, ValueCell* cell)
{
    if (descriptor == nullptr)
        return kTbParamErr;
    if (BufferRead(buffer, descriptor, kVariableDescriptorSize) != 0)
        return buffer->error;
    bool compiled = CompiledCodeActive();
    if (buffer->swap)
        SwapDescriptor(descriptor, compiled);
    if (compiled)
        MakeRelative(descriptor);
    return cell != nullptr ? BufferReadTypedValue(buffer, cell) : 0;
}

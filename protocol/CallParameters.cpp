// Field-by-field encoding and decoding of a call's parameters.
#include "protocol/CallParameters.h"

#include "protocol/WireBuffer.h"

#include "framework/core/ExtendedReal.h"
#include "framework/files/ByteBuffer.h"
#include "framework/files/ValueSerialisation.h"
#include "framework/util/ValueCell.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Moves a call's parameters over the wire, each as a descriptor block followed by a typed value. A
// value that is an array takes the form of EncodeTransferArray, whose kind byte doubles as the
// type byte; another value is a type byte and then its own content. CallValueOfCell and
// CellOfCallValue reach cells by passing the unswapped form through a ByteBuffer, so the layout
// here has to stay the one the buffer's typed value functions use. The decoders build their result
// in a local and hand it over only when whole.
constexpr int32_t kDescriptorWords[] = {32, 36, 42};
constexpr uint8_t kPlainValueKind = 3;
// Lies between the words at 36 and 42, so it is copied as a plain byte in either order.
constexpr int32_t kPlainValueKindOffset = 40;

} // namespace

// Picks the route in both EncodeCallValue and DecodeCallValue. A pointer array fails the test and
// so travels as its type byte alone.
bool IsTransferArrayType(uint8_t type)
{
    // An array of pointers carries nothing.
    return type >= kCellRealArray && type <= kCellBooleanArray && type != kCellPointerArray;
}

namespace {

// The five header words of a picture reversed in place.
void SwapPictureHeader(std::vector<uint8_t>& bytes)
{
    // Does not check the size: the callers first make sure that the header is there.
    for (int32_t i = 0; i < kCallPictureHeaderSize; i += 2)
        std::swap(bytes[size_t(i)], bytes[size_t(i) + 1]);
}

void PutDescriptor(const std::array<uint8_t, kCallDescriptorSize>& descriptor, WireWriter& writer)
{
    // Bytes 0 to 31 go out as they are, then the word at 32, no bytes, the word at 36, bytes 40
    // and 41, the word at 42 and the rest. The offsets must therefore stay in ascending order.
    int32_t at = 0;
    for (int32_t word : kDescriptorWords) {
        writer.PutBytes(descriptor.data() + at, word - at);
        int32_t value = 0;
        // Copied rather than read through a pointer, since offset 42 is not a multiple of four.
        std::memcpy(&value, descriptor.data() + word, 4);
        writer.PutS32(value);
        at = word + 4;
    }
    writer.PutBytes(descriptor.data() + at, kCallDescriptorSize - at);
}

bool GetDescriptor(WireReader& reader, std::array<uint8_t, kCallDescriptorSize>* descriptor)
{
    if (!reader.GetBytes(descriptor->data(), kCallDescriptorSize))
        return false;
    // Reversing the same three words in place matches the PutS32 calls of PutDescriptor.
    if (reader.Swaps()) {
        for (int32_t word : kDescriptorWords)
            std::reverse(descriptor->begin() + word, descriptor->begin() + word + 4);
    }
    return true;
}

} // namespace

bool EncodeCallValue(const CallValue& value, WireWriter& writer)
{
    if (IsTransferArrayType(value.type)) {
        // Only the array's kind is written, and the decoder takes the value's type from it, so the
        // two must agree.
        if (value.array.kind != value.type)
            return false;
        return EncodeTransferArray(value.array, writer);
    }
    if (value.type == kCellText && value.bytes.size() > 32767)
        return false;
    writer.PutU8(value.type);
    switch (value.type) {
    case kCellReal: {
        uint8_t stored[kExtended80Size];
        DoubleToExtended80(value.real, stored);
        writer.PutBytes(stored, kExtended80Size);
        break;
    }
    case kCellText:
        writer.PutS16(int16_t(value.bytes.size()));
        writer.PutBytes(value.bytes.data(), int32_t(value.bytes.size()));
        break;
    case kCellDate:
        for (int16_t part : value.date)
            writer.PutS16(part);
        break;
    case kCellBoolean:
        // Only the low byte travels: 256 would arrive as 0.
        writer.PutU8(uint8_t(value.number));
        break;
    case kCellLongint:
    case kCellTime:
        writer.PutS32(value.number);
        break;
    case kCellPicture:
    case kCellBlob: {
        writer.PutS32(int32_t(value.bytes.size()));
        std::vector<uint8_t> bytes = value.bytes;
        // A blob has no header to convert and goes out byte for byte.
        if (writer.Swaps() && value.type == kCellPicture && int32_t(bytes.size()) >= kCallPictureHeaderSize)
            SwapPictureHeader(bytes);
        writer.PutBytes(bytes.data(), int32_t(bytes.size()));
        break;
    }
    case kCellFixedString: {
        // The length goes out as one byte. The type byte is already written here, so a false
        // return can leave a started value in the writer.
        if (value.bytes.size() > 255)
            return false;
        writer.PutS16(value.capacity);
        writer.PutU8(uint8_t(value.bytes.size()));
        writer.PutBytes(value.bytes.data(), int32_t(value.bytes.size()));
        break;
    }
    case kCellArrayOfArrays:
        return false;
    // A type without content is complete with its type byte; DecodeCallValue accepts such a type
    // the same way.
    default:
        break;
    }
    return true;
}

namespace {

// n bytes that remain in the reader.
bool GetBlock(WireReader& reader, int32_t n, std::vector<uint8_t>* bytes)
{
    // Tested before the pointer arithmetic below. This is also where a negative length from a
    // text, picture or blob is refused.
    if (n < 0 || n > reader.Remaining())
        return false;
    bytes->assign(reader.Position(), reader.Position() + n);
    return reader.Skip(n);
}

} // namespace

bool DecodeCallValue(WireReader& reader, CallValue* value)
{
    CallValue read;
    // The next test looks at the type byte without consuming it, because DecodeTransferArray reads
    // that byte itself as the kind.
    if (reader.Remaining() < 1)
        return false;
    // An array's type byte is the kind its transfer form begins with.
    if (IsTransferArrayType(*reader.Position())) {
        if (!DecodeTransferArray(reader, &read.array))
            return false;
        read.type = read.array.kind;
        *value = std::move(read);
        return true;
    }
    if (!reader.GetU8(&read.type))
        return false;
    switch (read.type) {
    case kCellReal: {
        uint8_t stored[kExtended80Size];
        if (!reader.GetBytes(stored, kExtended80Size))
            return false;
        Extended80ToDouble(stored, &read.real);
        break;
    }
    case kCellText: {
        int16_t length = 0;
        if (!reader.GetS16(&length) || !GetBlock(reader, length, &read.bytes))
            return false;
        break;
    }
    case kCellDate:
        for (int16_t& part : read.date) {
            if (!reader.GetS16(&part))
                return false;
        }
        break;
    case kCellBoolean: {
        uint8_t byte = 0;
        if (!reader.GetU8(&byte))
            return false;
        read.number = byte;
        break;
    }
    case kCellLongint:
    case kCellTime:
        if (!reader.GetS32(&read.number))
            return false;
        break;
    case kCellPicture:
    case kCellBlob: {
        int32_t size = 0;
        if (!reader.GetS32(&size) || !GetBlock(reader, size, &read.bytes))
            return false;
        if (reader.Swaps() && read.type == kCellPicture && size >= kCallPictureHeaderSize)
            SwapPictureHeader(read.bytes);
        break;
    }
    case kCellFixedString: {
        uint8_t length = 0;
        if (!reader.GetS16(&read.capacity) || !reader.GetU8(&length) || !GetBlock(reader, length, &read.bytes))
            return false;
        break;
    }
    case kCellArrayOfArrays:
        return false;
    default:
        break;
    }
    *value = std::move(read);
    return true;
}

int16_t CallValueOfCell(const ValueCell* cell, CallValue* value)
{
    ByteBuffer buffer;
    BufferInit(&buffer, false, false);
    int16_t err = BufferPutTypedValue(&buffer, cell);
    if (err == 0) {
        WireReader reader(static_cast<const uint8_t*>(BufferLock(&buffer)), buffer.used, false);
        // The value must use up the buffer; bytes left over mean the two layouts disagree. An
        // error from BufferPutTypedValue skips this and is returned unchanged.
        if (!DecodeCallValue(reader, value) || reader.Remaining() != 0)
            err = kCallNotEncoded;
    }
    // Reached on success and failure alike. The decoded value holds copies of its bytes, so it
    // outlives the buffer.
    BufferDispose(&buffer);
    return err;
}

bool CellOfCallValue(const CallValue& value, ValueCell* cell)
{
    WireWriter writer(false);
    if (!EncodeCallValue(value, writer))
        return false;
    ByteBuffer buffer;
    BufferInit(&buffer, false, false);
    // The cell is read only if the append succeeded, and the outcome is kept so that the buffer is
    // disposed of either way.
    const bool read = BufferAppend(&buffer, writer.Bytes().data(), writer.Size()) == 0
        && BufferReadTypedValue(&buffer, cell) == 0;
    BufferDispose(&buffer);
    return read;
}

std::array<uint8_t, kCallDescriptorSize> PlainValueDescriptor()
{
    // The rest stays zero, the word at 42 included. The words are stored in the machine's order,
    // as PutDescriptor expects them.
    std::array<uint8_t, kCallDescriptorSize> descriptor = {};
    const int32_t none = -1;
    std::memcpy(descriptor.data() + kDescriptorWords[0], &none, 4);
    std::memcpy(descriptor.data() + kDescriptorWords[1], &none, 4);
    descriptor[kPlainValueKindOffset] = kPlainValueKind;
    return descriptor;
}

bool EncodeCallParameters(const std::vector<CallParameter>& parameters, WireWriter& writer)
{
    // A refused value stops the loop with the earlier parameters already written, so after false
    // the writer's content is not usable as a whole.
    for (const CallParameter& parameter : parameters) {
        PutDescriptor(parameter.descriptor, writer);
        if (!EncodeCallValue(parameter.value, writer))
            return false;
    }
    return true;
}

bool DecodeCallParameters(WireReader& reader, int32_t count, std::vector<CallParameter>* parameters)
{
    std::vector<CallParameter> read;
    // A count of 0 or less gives an empty list and true. The list grows as parameters are read, so
    // a count too large for the payload fails when the bytes run out.
    for (int32_t i = 0; i < count; ++i) {
        CallParameter parameter;
        if (!GetDescriptor(reader, &parameter.descriptor) || !DecodeCallValue(reader, &parameter.value))
            return false;
        read.push_back(std::move(parameter));
    }
    *parameters = std::move(read);
    return true;
}

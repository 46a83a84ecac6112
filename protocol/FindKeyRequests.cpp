// Encoding and decoding of the key search's value cell.
#include "protocol/FindKeyRequests.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureBytes.h"
#include "protocol/WireBuffer.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/ExtendedReal.h"

#include <algorithm>
#include <cstring>

namespace {

// 84 bytes: the 86-byte cell less the type byte and the zero byte behind it.
constexpr int32_t kValueRoom = kFindKeyCellSize - kFindKeyValueOffset;

// Brings a value written by PutFieldValueBytes to the other order: a date
// reversed as a whole, words and longs swapped; a stored real is left.
void SwapValueBytes(uint8_t* value, uint8_t type)
{
    switch (type) {
    case kFieldDate:
        // Reversing all six bytes swaps each word and also the order of the words. Day 1, month 2,
        // year 2000 stored as 01 00 02 00 D0 07 becomes 07 D0 00 02 00 01.
        ReverseBytes(value, 6);
        break;
    case kFieldBoolean:
    case kFieldInteger:
        Swap16At(value);
        break;
    case kFieldLongInteger:
    case kFieldTime:
        Swap32At(value);
        break;
    default:
        break;
    }
}

bool ReadValueBytes(const uint8_t* cell, uint8_t type, bool swap, FieldValue* value)
{
    // Worked on as a copy, because the date case reverses the bytes in place and the cell is
    // const.
    uint8_t bytes[kValueRoom];
    std::memcpy(bytes, cell, sizeof bytes);
    switch (type) {
    case kFieldAlpha: {
        // A length byte of 200 is cut to 80, which with the length byte itself stays inside the 84
        // bytes copied.
        const int32_t length = std::min<int32_t>(bytes[0], kMostFindKeyAlpha);
        value->alpha[0] = uint8_t(length);
        std::memcpy(value->alpha + 1, bytes + 1, size_t(length));
        return true;
    }
    case kFieldReal:
        // The byte order also selects the real's format, matching EncodeFindKey, which passes swap
        // as stored80. Both sides must change together.
        if (swap)
            Extended80ToDouble(bytes, &value->real);
        else
            std::memcpy(&value->real, bytes, 8);
        return true;
    case kFieldDate:
        if (swap)
            std::reverse(bytes, bytes + 6);
        for (int32_t i = 0; i < 3; ++i)
            std::memcpy(&value->date[i], bytes + 2 * i, 2);
        return true;
    case kFieldBoolean:
    case kFieldInteger:
        std::memcpy(&value->word, bytes, 2);
        if (swap)
            value->word = int16_t(SwapBytes16(uint16_t(value->word)));
        return true;
    case kFieldLongInteger:
    case kFieldTime:
        std::memcpy(&value->longValue, bytes, 4);
        if (swap)
            value->longValue = int32_t(SwapBytes32(uint32_t(value->longValue)));
        return true;
    // Types a key cannot hold end here, and DecodeFindKey then fails without touching its request.
    default:
        return false;
    }
}

} // namespace

void PutFieldValueBytes(uint8_t* out, int32_t room, const FieldValue& value, uint8_t type, bool stored80)
{
    // Only the string case consults room; for the other types the caller must provide enough, up
    // to 10 bytes for a stored real. A type not listed writes nothing, so the caller should clear
    // the buffer beforehand.
    switch (type) {
    case kFieldAlpha:
    case kFieldText: {
        // One byte of room is kept for the length: with a room of 84, at most 83 characters are
        // copied.
        const int32_t length = std::min<int32_t>(value.alpha[0], room - 1);
        out[0] = uint8_t(length);
        std::memcpy(out + 1, value.alpha + 1, size_t(length));
        break;
    }
    case kFieldReal:
        if (stored80)
            DoubleToExtended80(value.real, out);
        else
            std::memcpy(out, &value.real, 8);
        break;
    case kFieldDate:
        for (int32_t i = 0; i < 3; ++i)
            StoreI16(out + 2 * i, value.date[i]);
        break;
    case kFieldBoolean:
    case kFieldInteger:
        StoreI16(out, value.word);
        break;
    case kFieldLongInteger:
    case kFieldTime:
        StoreI32(out, value.longValue);
        break;
    case kFieldInteger64:
        std::memcpy(out, &value.integer64, 8);
        break;
    default:
        break;
    }
}

std::vector<uint8_t> EncodeFindKey(const FindKeyRequest& request, bool swap)
{
    uint8_t cell[kValueRoom] = {};
    // The value is first written in this machine's order and then swapped by type, because the
    // cell is sent as raw bytes that the writer does not reorder. The two numbers after it are
    // left to the writer.
    PutFieldValueBytes(cell, kValueRoom, request.value, request.type, /*stored80=*/swap);
    if (swap)
        SwapValueBytes(cell, request.type);
    WireWriter writer(swap);
    writer.PutU8(request.type);
    writer.PutU8(0);
    writer.PutBytes(cell, kValueRoom);
    writer.PutS16(request.field);
    writer.PutS16(int16_t(-request.table));
    return std::move(writer.Bytes());
}

bool DecodeFindKey(WireReader& reader, int32_t length, FindKeyRequest* request)
{
    // Both tests are needed: length is what the message claims, Remaining what the reader really
    // holds.
    if (length < kFindKeyPayloadSize || reader.Remaining() < kFindKeyPayloadSize)
        return false;
    FindKeyRequest read;
    uint8_t cell[kValueRoom];
    int16_t sent = 0;
    // The sizes were checked: none of these reads can run short.
    (void)reader.GetU8(&read.type);
    (void)reader.Skip(1);
    (void)reader.GetBytes(cell, kValueRoom);
    (void)reader.GetS16(&read.field);
    (void)reader.GetS16(&sent);
    // Undoes the negation: -5 on the wire is table 5. A number that comes positive is taken as it
    // is.
    read.table = sent < 0 ? int16_t(-sent) : sent;
    if (!ReadValueBytes(cell, read.type, reader.Swaps(), &read.value))
        return false;
    *request = read;
    return true;
}

// The channel value format's reader and writer.
#include "language/commands/ChannelValues.h"

#include "framework/core/ExtendedReal.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

namespace {

// The largest single request to the source, in wire characters: a value of 100,000 characters is
// read as 65,536 and then 34,464.
constexpr int32_t kReadPiece = 64 * 1024;
constexpr int32_t kPictureHeader = 10;
// The most characters a text cell gets here, because its length is kept in a signed 16-bit word.
constexpr int32_t kMaxTextLength = 32767;

// The reader and the writer both size the length field by this: four bytes when true, two
// otherwise. They must agree, or everything after the field would be read out of step.
bool LongLength(uint8_t kind)
{
    return kind == kChannelPicture || kind == kChannelBlob;
}

bool KnownKind(uint8_t kind)
{
    // The kinds run without a gap from 2 to 9, with 16 standing apart. A new kind must be admitted
    // here as well as in both switches, or the reader skips its kind byte and takes its length for
    // further kinds.
    return (kind >= kChannelReal && kind <= kChannelString) || kind == kChannelBlob;
}

// Takes fields of up to four bytes; the bytes are read as unsigned so that one of 0x80 or more
// does not spread its sign over the higher bits. The bytes 01 2C give 300.
uint32_t BigEndian(const std::string& bytes)
{
    uint32_t value = 0;
    for (unsigned char c : bytes)
        value = (value << 8) | c;
    return value;
}

void PutBigEndian(std::string* out, uint32_t value, int32_t size)
{
    // The highest byte goes first: 300 in two bytes is written as 01 2C. Bits above the given size
    // are dropped.
    for (int32_t i = size - 1; i >= 0; --i)
        out->push_back(char((value >> (8 * i)) & 0xFF));
}

// Reads n decoded bytes (serial: 2n characters) in pieces, so that a long
// length claims memory only as its data arrives.
bool ReadDecoded(ChannelByteSource& source, bool serial, uint32_t n, std::string* out)
{
    out->clear();
    std::string piece;
    // The doubling stays within 32 bits because the caller passes either a field size or a length
    // already held to kMaxChannelValueBytes.
    uint32_t left = serial ? n * 2 : n;
    std::string raw;
    while (left > 0) {
        const uint32_t take = std::min<uint32_t>(left, kReadPiece);
        piece.resize(take);
        // A source that runs dry ends the read with *out still empty, so a partly received value
        // is never handed on.
        if (!source.Read(piece.data(), int32_t(take)))
            return false;
        raw.append(piece);
        left -= take;
    }
    *out = serial ? NibbleDecode(raw) : raw;
    return true;
}

// The picture header's five words between host order and big-endian.
void SwapPictureHeader(std::string* data)
{
    // Data too short to hold the five words is left as it is. The header is swapped in the
    // caller's copy, so the picture in the cell keeps its host order.
    if (data->size() < size_t(kPictureHeader))
        return;
    for (int32_t i = 0; i < kPictureHeader; i += 2) {
        uint16_t word = 0;
        std::memcpy(&word, data->data() + i, 2);
        const uint8_t big[2] = {uint8_t(word >> 8), uint8_t(word & 0xFF)};
        std::memcpy(data->data() + i, big, 2);
    }
}

void ReadPictureHeader(std::string* data)
{
    if (data->size() < size_t(kPictureHeader))
        return;
    for (int32_t i = 0; i < kPictureHeader; i += 2) {
        // The word is built from its two bytes and then stored in host order, so this works the
        // same on either kind of machine and needs no alignment.
        const auto* bytes = reinterpret_cast<const uint8_t*>(data->data() + i);
        const uint16_t word = uint16_t((bytes[0] << 8) | bytes[1]);
        std::memcpy(data->data() + i, &word, 2);
    }
}

// The caller owns the handle. Null means that memory was short; empty bytes still ask for a
// handle, of size 0.
Handle NewHandleWith(const std::string& bytes)
{
    Handle handle = TbNewHandle(int32_t(bytes.size()));
    if (handle != nullptr && !bytes.empty())
        std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

// The stated size is held to what the handle really contains, so a cell whose size field is too
// large yields only the bytes present. A null handle or a size of 0 or less gives no bytes.
std::string HandleBytes(Handle handle, int32_t size)
{
    if (handle == nullptr || *handle == nullptr || size <= 0)
        return {};
    return std::string(*handle, size_t(std::min<int32_t>(size, TbGetHandleSize(handle))));
}

} // namespace

// The byte A7 becomes the characters 4A 47, so what is sent lies between 0x40 and 0x4F.
std::string NibbleEncode(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(char(0x40 | (c >> 4)));
        out.push_back(char(0x40 | (c & 0x0F)));
    }
    return out;
}

std::string NibbleDecode(const std::string& characters)
{
    std::string out;
    out.reserve(characters.size() / 2);
    // Testing i + 1 rather than subtracting from the size keeps an empty text from wrapping
    // around.
    for (size_t i = 0; i + 1 < characters.size(); i += 2) {
        const auto first = static_cast<uint8_t>(characters[i]);
        const auto second = static_cast<uint8_t>(characters[i + 1]);
        // The shift pushes the first character's 0x40 out of the byte, while the second must have
        // it subtracted: 4A 47 gives A0 and 07, together A7.
        out.push_back(char(uint8_t(first << 4) | uint8_t(second - 0x40)));
    }
    return out;
}

// After Skipped only one byte has been consumed, so the caller can call again to look for the next
// kind. After Stopped the value's kind may already be set, but its data is empty and must not be
// used.
ChannelReadOutcome ReadChannelValue(ChannelByteSource& source, bool serial, ChannelValue* value)
{
    value->kind = 0;
    value->data.clear();
    uint8_t kind = 0;
    if (!source.Read(&kind, 1))
        return ChannelReadOutcome::Stopped;
    value->kind = kind;
    if (!KnownKind(kind))
        return ChannelReadOutcome::Skipped;
    std::string lengthBytes;
    // Over a serial port the length field is itself encoded: a two-byte length arrives as four
    // characters.
    if (!ReadDecoded(source, serial, LongLength(kind) ? 4 : 2, &lengthBytes))
        return ChannelReadOutcome::Stopped;
    uint32_t length = BigEndian(lengthBytes);
    // Over a serial port the length counts characters, two per byte.
    if (serial)
        length /= 2;
    // Checked after the halving, so the limit applies to decoded bytes, and before any data is
    // requested.
    if (length > uint32_t(kMaxChannelValueBytes))
        return ChannelReadOutcome::Stopped;
    if (!ReadDecoded(source, serial, length, &value->data))
        return ChannelReadOutcome::Stopped;
    return ChannelReadOutcome::Value;
}

bool ChannelValueToCell(const ChannelValue& value, ValueCell* cell)
{
    // Each case sets the type only after its checks and its allocation have succeeded, so a
    // refusal leaves the cell undefined. A handle made here belongs to the cell afterwards.
    ResetCell(cell);
    const std::string& data = value.data;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    switch (value.kind) {
    case kChannelReal: {
        if (data.size() != size_t(kExtended80Size))
            return false;
        double real = 0;
        Extended80BigEndianToDouble(bytes, &real);
        SetCellType(cell, kCellReal);
        SetCellReal(cell, kCellValueOffset, real);
        return true;
    }
    case kChannelDate: {
        if (data.size() != 6)
            return false;
        SetCellType(cell, kCellDate);
        // Year, month, day on the wire; day, month, year in the cell.
        SetCellWord(cell, kCellDateOffset + 4, int16_t((bytes[0] << 8) | bytes[1]));
        SetCellWord(cell, kCellDateOffset + 2, int16_t((bytes[2] << 8) | bytes[3]));
        SetCellWord(cell, kCellDateOffset, int16_t((bytes[4] << 8) | bytes[5]));
        return true;
    }
    case kChannelText: {
        // A 16-bit length can announce up to 65,535 characters; those past 32,767 are consumed
        // from the channel but not kept.
        const std::string text = data.substr(0, size_t(kMaxTextLength));
        Handle handle = NewHandleWith(text);
        if (handle == nullptr)
            return false;
        SetCellType(cell, kCellText);
        SetCellWord(cell, kCellTextLengthOffset, int16_t(text.size()));
        SetCellHandle(cell, kCellTextHandleOffset, handle);
        return true;
    }
    case kChannelBoolean:
        if (data.size() != 1)
            return false;
        SetCellType(cell, kCellBoolean);
        cell->bytes[kCellValueOffset] = bytes[0] != 0 ? 1 : 0;
        return true;
    case kChannelLongint:
    case kChannelTime:
        if (data.size() != 4)
            return false;
        SetCellType(cell, value.kind == kChannelLongint ? kCellLongint : kCellTime);
        // The unsigned value is reinterpreted as signed: FF FF FF FF becomes -1.
        SetCellLong(cell, kCellValueOffset, int32_t(BigEndian(data)));
        return true;
    case kChannelString: {
        if (data.size() < 3)
            return false;
        const int32_t capacity = (bytes[0] << 8) | bytes[1];
        const uint8_t length = bytes[2];
        // The length is checked against both the capacity and the bytes received before the copy.
        // The data 00 05 03 41 42 43 gives the string ABC with capacity 5; bytes beyond the stated
        // length are ignored.
        if (capacity < 1 || capacity > 255 || length > capacity || data.size() < size_t(length) + 3)
            return false;
        SetCellType(cell, kCellFixedString);
        SetCellWord(cell, kCellFixedCapacityOffset, int16_t(capacity));
        cell->bytes[kCellFixedStringOffset] = length;
        std::memcpy(cell->bytes + kCellFixedStringOffset + 1, bytes + 3, length);
        return true;
    }
    case kChannelPicture:
    case kChannelBlob: {
        std::string copy = data;
        if (value.kind == kChannelPicture) {
            if (!copy.empty() && copy.size() < size_t(kPictureHeader))
                return false;
            ReadPictureHeader(&copy);
        }
        // An empty picture is kept as a null handle, while an empty BLOB gets a handle of size 0.
        // Null therefore means short memory in every case but the empty picture, which the next
        // test lets through.
        Handle handle = copy.empty() && value.kind == kChannelPicture ? nullptr : NewHandleWith(copy);
        if (handle == nullptr && !(copy.empty() && value.kind == kChannelPicture))
            return false;
        SetCellType(cell, value.kind == kChannelPicture ? kCellPicture : kCellBlob);
        SetCellLong(cell, kCellDataSizeOffset, int32_t(copy.size()));
        SetCellHandle(cell, kCellDataHandleOffset, handle);
        return true;
    }
    default:
        return false;
    }
}

// The longint 1 goes out directly as 07, 00 04, 00 00 00 01, seven bytes in all. Over a serial
// port it is 07, then 40 40 40 48 for the length 8, then seven times 40 and one 41: thirteen
// characters.
bool EncodeChannelValue(const ValueCell* cell, bool serial, std::string* out)
{
    out->clear();
    uint8_t kind = 0;
    std::string data;
    switch (CellType(cell)) {
    case kCellReal: {
        kind = kChannelReal;
        uint8_t stored[kExtended80Size] = {};
        DoubleToExtended80BigEndian(CellReal(cell, kCellValueOffset), stored);
        data.assign(reinterpret_cast<const char*>(stored), sizeof stored);
        break;
    }
    case kCellDate:
        kind = kChannelDate;
        PutBigEndian(&data, uint16_t(CellWord(cell, kCellDateOffset + 4)), 2);
        PutBigEndian(&data, uint16_t(CellWord(cell, kCellDateOffset + 2)), 2);
        PutBigEndian(&data, uint16_t(CellWord(cell, kCellDateOffset)), 2);
        break;
    case kCellText:
        kind = kChannelText;
        data = HandleBytes(CellHandle(cell, kCellTextHandleOffset), CellWord(cell, kCellTextLengthOffset));
        break;
    case kCellBoolean:
        kind = kChannelBoolean;
        data.push_back(char(cell->bytes[kCellValueOffset] != 0 ? 1 : 0));
        break;
    case kCellLongint:
    case kCellTime:
        kind = CellType(cell) == kCellLongint ? kChannelLongint : kChannelTime;
        PutBigEndian(&data, uint32_t(CellLong(cell, kCellValueOffset)), 4);
        break;
    case kCellFixedString: {
        kind = kChannelString;
        const int16_t capacity = CellWord(cell, kCellFixedCapacityOffset);
        // The capacity is clamped before it is narrowed to a byte, since 300 would otherwise turn
        // into 44. A negative capacity gives length 0.
        const uint8_t length = std::min<uint8_t>(cell->bytes[kCellFixedStringOffset], uint8_t(std::clamp<int16_t>(capacity, 0, 255)));
        PutBigEndian(&data, uint16_t(capacity), 2);
        data.push_back(char(length));
        data.append(reinterpret_cast<const char*>(cell->bytes + kCellFixedStringOffset + 1), length);
        break;
    }
    case kCellPicture:
    case kCellBlob:
        kind = CellType(cell) == kCellPicture ? kChannelPicture : kChannelBlob;
        data = HandleBytes(CellHandle(cell, kCellDataHandleOffset), CellLong(cell, kCellDataSizeOffset));
        if (kind == kChannelPicture)
            SwapPictureHeader(&data);
        break;
    default:
        return false;
    }
    const bool longLength = LongLength(kind);
    // A length that does not fit its field is refused before anything is
    // written.
    const uint64_t limit = longLength ? uint64_t(kMaxChannelValueBytes) : uint64_t(0xFFFF);
    // Worked out in 64 bits so that the doubling cannot overflow. Over a serial port a picture or
    // BLOB of more than 32 MB is refused, because its characters are what the field counts.
    if (uint64_t(data.size()) * (serial ? 2 : 1) > limit)
        return false;
    const uint32_t length = uint32_t(data.size()) * (serial ? 2 : 1);
    std::string lengthBytes;
    PutBigEndian(&lengthBytes, length, longLength ? 4 : 2);
    // The kind byte travels unencoded in both forms, since the reader looks at it before it
    // decodes anything.
    out->push_back(char(kind));
    if (serial) {
        out->append(NibbleEncode(lengthBytes));
        out->append(NibbleEncode(data));
    } else {
        out->append(lengthBytes);
        out->append(data);
    }
    return true;
}

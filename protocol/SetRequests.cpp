// Field-by-field encoding and decoding of the set family's requests.
#include "protocol/SetRequests.h"

#include "protocol/WireBuffer.h"

#include <algorithm>

namespace {

// A Pascal string in a field of size bytes, cut to fit.
void PutNameField(WireWriter& writer, const std::string& name, bool negated, int32_t size = kSetNameFieldSize)
{
    // One buffer serves both field sizes, so size must not exceed kNumbersNameFieldSize. The zero
    // fill pads the name up to size.
    uint8_t field[kNumbersNameFieldSize] = {};
    const size_t length = std::min<size_t>(name.size(), size_t(size - 1));
    // The flag is carried by the sign of the length byte: 5 characters go out as 5, or negated as
    // -5, which is the byte 251.
    field[0] = negated ? uint8_t(-int8_t(length)) : uint8_t(length);
    std::copy(name.begin(), name.begin() + std::ptrdiff_t(length), field + 1);
    writer.PutBytes(field, size);
}

// Reads what PutNameField writes. negatedAllowed decides what a length byte with its top bit set
// means: a negated length, or a plain unsigned one that then faces the size check as it is.
bool GetNameField(WireReader& reader, bool negatedAllowed, std::string* name, bool* negated,
    int32_t size = kSetNameFieldSize)
{
    uint8_t field[kNumbersNameFieldSize];
    if (!reader.GetBytes(field, size))
        return false;
    *negated = negatedAllowed && (field[0] & 0x80) != 0;
    // Undoes the negation: 251 read as a signed byte is -5, which gives length 5.
    const uint8_t length = *negated ? uint8_t(-int8_t(field[0])) : field[0];
    // A length that does not fit is refused here, not cut, so the assign below stays inside the
    // bytes just read.
    if (length > size - 1)
        return false;
    name->assign(reinterpret_cast<const char*>(field + 1), length);
    return true;
}

// Writes a length byte and just the characters, without padding, so the position of whatever
// follows depends on the name. Names are cut at 255, the most the byte can express.
void PutPascal(WireWriter& writer, const std::string& name)
{
    const uint8_t length = uint8_t(std::min<size_t>(name.size(), 255));
    writer.PutU8(length);
    writer.PutBytes(name.data(), length);
}

bool GetPascal(WireReader& reader, std::string* name)
{
    uint8_t length = 0;
    // The characters are taken straight from the reader's buffer below, so their presence has to
    // be established first.
    if (!reader.GetU8(&length) || reader.Remaining() < length)
        return false;
    name->assign(reinterpret_cast<const char*>(reader.Position()), length);
    // Taking the name through Position does not move the reader; this step does, so that the next
    // field starts in the right place.
    return reader.Skip(length);
}

} // namespace

std::vector<uint8_t> EncodeSetName(const SetNameRequest& request)
{
    // The payload is a single field of bytes, so there is no number whose order could matter, and
    // the writer gets a fixed false.
    WireWriter writer(false);
    PutNameField(writer, request.name, request.transactionPart);
    return std::move(writer.Bytes());
}

bool DecodeSetName(WireReader& reader, int32_t length, bool transactionParts, SetNameRequest* request)
{
    SetNameRequest read;
    // transactionParts comes from the caller, since the bytes alone do not tell whether a negated
    // length is permitted.
    if (length < kSetNameFieldSize || !GetNameField(reader, transactionParts, &read.name, &read.transactionPart))
        return false;
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeSetMember(const SetMemberRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS32(request.record);
    // A member request has no flag to carry, so the length goes out as a plain positive byte.
    PutNameField(writer, request.name, false);
    return std::move(writer.Bytes());
}

bool DecodeSetMember(WireReader& reader, int32_t length, SetMemberRequest* request)
{
    SetMemberRequest read;
    // Needed only because GetNameField has to store its flag somewhere; with negation not allowed
    // it stays false.
    bool negated = false;
    if (length < 4 + kSetNameFieldSize || !reader.GetS32(&read.record)
        || !GetNameField(reader, false, &read.name, &negated))
        return false;
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeSetCommand(const SetCommandRequest& request, bool swap)
{
    WireWriter writer(swap);
    PutNameField(writer, request.name, false);
    // One filler byte separates the name field from the numbers; the decoder skips it without
    // looking at its value.
    writer.PutU8(0);
    writer.PutS32(request.table);
    writer.PutS32(request.record);
    // All three numbers are written for whatever command is sent; it is the decoder that picks by
    // request code how many it reads.
    writer.PutS32(request.include);
    return std::move(writer.Bytes());
}

bool DecodeSetCommand(WireReader& reader, int32_t length, int16_t code, SetCommandRequest* request)
{
    constexpr int16_t kCreateSet = 154;
    constexpr int16_t kCreateEmptySet = 155;
    SetCommandRequest read;
    bool negated = false;
    // Code 155 reads the table alone, 154 the table and record, and other codes all three, so 4, 8
    // or 12 bytes must follow the name and filler. Fields that are not read keep their defaults,
    // and what the sender added beyond them stays unread.
    const int32_t fields = code == kCreateEmptySet ? 1 : code == kCreateSet ? 2 : 3;
    if (length < kSetNameFieldSize + 1 + 4 * fields || !GetNameField(reader, false, &read.name, &negated)
        || !reader.Skip(1) || !reader.GetS32(&read.table) || (fields > 1 && !reader.GetS32(&read.record))
        || (fields > 2 && !reader.GetS32(&read.include)))
        return false;
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeCombineSets(const CombineSetsRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.operation);
    // The names have no fixed offsets, so this order is the only thing that tells operands from
    // result; DecodeCombineSets reads them in the same order.
    for (const std::string* name : {&request.first, &request.second, &request.result})
        PutPascal(writer, *name);
    return std::move(writer.Bytes());
}

// The length is not used: with names of varying size, the reader's own end decides whether the
// payload is complete.
bool DecodeCombineSets(WireReader& reader, int32_t, CombineSetsRequest* request)
{
    CombineSetsRequest read;
    if (!(reader.GetS16(&read.operation) && GetPascal(reader, &read.first) && GetPascal(reader, &read.second)
            && GetPascal(reader, &read.result)))
        return false;
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeCopySet(const CopySetRequest& request)
{
    // Only length bytes and characters are written, so the byte order has no effect.
    WireWriter writer(false);
    PutPascal(writer, request.source);
    PutPascal(writer, request.destination);
    return std::move(writer.Bytes());
}

bool DecodeCopySet(WireReader& reader, int32_t, CopySetRequest* request)
{
    CopySetRequest read;
    // The second name can be found only after the first has been read, as its start depends on the
    // first one's length. If either fails, request stays unchanged.
    if (!(GetPascal(reader, &read.source) && GetPascal(reader, &read.destination)))
        return false;
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeSelectionBits(const SelectionBitsRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.table);
    return std::move(writer.Bytes());
}

bool DecodeSelectionBits(WireReader& reader, int32_t, SelectionBitsRequest* request)
{
    SelectionBitsRequest read;
    // The two-byte read is the only size check, and the table number is not tested for range.
    if (!reader.GetS16(&read.table))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeSelectionPosition(const SelectionPositionRequest& request, bool swap)
{
    WireWriter writer(swap);
    // Table first, then record: six bytes with no padding between the 16-bit and the 32-bit
    // number.
    writer.PutS16(request.table);
    writer.PutS32(request.record);
    return std::move(writer.Bytes());
}

bool DecodeSelectionPosition(WireReader& reader, int32_t, SelectionPositionRequest* request)
{
    SelectionPositionRequest read;
    // Both numbers go into a local first, so a payload that ends after the table does not leave
    // request half updated.
    if (!(reader.GetS16(&read.table) && reader.GetS32(&read.record)))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeHighlightedRows(const HighlightedRowsRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.table);
    // The two values are sent as given, with no ordering of first against second; the decoder does
    // not compare them either.
    writer.PutS32(request.first);
    writer.PutS32(request.second);
    return std::move(writer.Bytes());
}

bool DecodeHighlightedRows(WireReader& reader, int32_t, HighlightedRowsRequest* request)
{
    HighlightedRowsRequest read;
    // Ten bytes in all, 2 + 4 + 4; a read that fails on the way leaves request as it was.
    if (!(reader.GetS16(&read.table) && reader.GetS32(&read.first) && reader.GetS32(&read.second)))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeNamedSelection(const NamedSelectionRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.table);
    PutNameField(writer, request.name, false);
    // The filler byte and the position are written for every request, including those whose
    // receiver decodes without a position.
    writer.PutU8(0);
    writer.PutS32(request.position);
    return std::move(writer.Bytes());
}

bool DecodeNamedSelection(WireReader& reader, int32_t length, bool withPosition, NamedSelectionRequest* request)
{
    NamedSelectionRequest read;
    bool negated = false;
    // withPosition sets both the smallest size and the fields read. Without it the table and name
    // are enough, position keeps its default, and a trailing filler and position are left in the
    // reader.
    if (length < (withPosition ? kNamedSelectionPayloadSize : 2 + kSetNameFieldSize) || !reader.GetS16(&read.table)
        || !GetNameField(reader, false, &read.name, &negated)
        || (withPosition && !(reader.Skip(1) && reader.GetS32(&read.position))))
        return false;
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeNumbersToSet(const NumbersToSetRequest& request, bool swap)
{
    WireWriter writer(swap);
    // This request uses the other name field size, so the decoder must pass the same constant for
    // the later fields to line up.
    PutNameField(writer, request.name, false, kNumbersNameFieldSize);
    writer.PutS16(0);
    writer.PutS16(request.table);
    writer.PutS16(request.mode);
    // The count goes ahead of the numbers, and the decoder checks it against the bytes that
    // follow.
    writer.PutS32(int32_t(request.numbers.size()));
    for (const int32_t number : request.numbers)
        writer.PutS32(number);
    return std::move(writer.Bytes());
}

bool DecodeNumbersToSet(WireReader& reader, int32_t length, NumbersToSetRequest* request)
{
    NumbersToSetRequest read;
    bool negated = false;
    int16_t zero = 0;
    int32_t count = 0;
    // After the header the rest must be exactly the numbers: a count of 3 needs 12 bytes, no more
    // and no fewer. The product is taken in 64 bits because a count of 1073741824 times 4 would
    // overflow 32.
    if (length < kNumbersHeaderSize || !GetNameField(reader, false, &read.name, &negated, kNumbersNameFieldSize)
        || !(reader.GetS16(&zero) && reader.GetS16(&read.table) && reader.GetS16(&read.mode) && reader.GetS32(&count))
        || count < 0 || int64_t(count) * 4 != reader.Remaining())
        return false;
    // The count is known to match the bytes present by now, so this allocation cannot outgrow the
    // payload.
    read.numbers.resize(size_t(count));
    for (int32_t& number : read.numbers) {
        if (!reader.GetS32(&number))
            return false;
    }
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeRecordNumbers(const RecordNumbersRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.table);
    PutNameField(writer, request.name, false, kNumbersNameFieldSize);
    // Zeros fill the payload up to kNamedSelectionPayloadSize, the 2 and the name field being the
    // part already written.
    const uint8_t zeros[kNamedSelectionPayloadSize - 2 - kNumbersNameFieldSize] = {};
    writer.PutBytes(zeros, int32_t(sizeof zeros));
    return std::move(writer.Bytes());
}

bool DecodeRecordNumbers(WireReader& reader, int32_t length, RecordNumbersRequest* request)
{
    RecordNumbersRequest read;
    bool negated = false;
    // Only the table and name are required; the zero padding the encoder adds is neither demanded
    // nor read.
    if (length < 2 + kNumbersNameFieldSize || !reader.GetS16(&read.table)
        || !GetNameField(reader, false, &read.name, &negated, kNumbersNameFieldSize))
        return false;
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeSetNode(const SetNodeRequest& request, bool swap)
{
    WireWriter writer(swap);
    // The leading number is written as zero; the decoder reads it only to get past it and drops
    // the value.
    writer.PutS32(0);
    writer.PutS32(request.current);
    writer.PutS16(request.table);
    writer.PutS32(request.bitCount);
    PutNameField(writer, request.name, false);
    writer.PutU8(0);
    // bitCount and the bytes are sent independently, so the caller has to supply at least enough
    // bytes for the count or DecodeSetNode refuses the result.
    writer.PutBytes(request.bits.data(), int32_t(request.bits.size()));
    return std::move(writer.Bytes());
}

bool DecodeSetNode(WireReader& reader, int32_t length, SetNodeRequest* request)
{
    SetNodeRequest read;
    int32_t link = 0;
    bool negated = false;
    // The bit count is rounded up to whole bytes: 9 bits need (9 + 7) / 8 = 2. Widening to 64 bits
    // keeps the + 7 from overflowing for counts near the 32-bit limit.
    if (length < kSetNodeHeaderBytes
        || !(reader.GetS32(&link) && reader.GetS32(&read.current) && reader.GetS16(&read.table)
            && reader.GetS32(&read.bitCount) && GetNameField(reader, false, &read.name, &negated) && reader.Skip(1))
        || read.bitCount < 0 || reader.Remaining() < (int64_t(read.bitCount) + 7) / 8)
        return false;
    // Everything left is kept, so bits may hold more bytes than bitCount calls for.
    read.bits.assign(reader.Position(), reader.Position() + reader.Remaining());
    if (!reader.Skip(reader.Remaining()))
        return false;
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeDeleteSet(const DeleteSetRequest& request, bool swap)
{
    WireWriter writer(swap);
    // The bits come first with no count in front; their size can be recovered only from the
    // payload's total length.
    writer.PutBytes(request.bits.data(), int32_t(request.bits.size()));
    writer.PutS32(request.members);
    writer.PutS16(request.table);
    return std::move(writer.Bytes());
}

bool DecodeDeleteSet(WireReader& reader, int32_t length, DeleteSetRequest* request)
{
    // What remains after the closing members and table numbers is the bit field. Taking the
    // smaller of length and Remaining avoids sizing the vector for bytes the reader does not have;
    // zero bit bytes are accepted.
    const int32_t bitBytes = std::min(length, reader.Remaining()) - kDeleteSetTrailerSize;
    if (bitBytes < 0)
        return false;
    DeleteSetRequest read;
    read.bits.resize(size_t(bitBytes));
    // A negative member count is refused too, but the count is not compared with the bits actually
    // set.
    if (!(reader.GetBytes(read.bits.data(), bitBytes) && reader.GetS32(&read.members)
            && reader.GetS16(&read.table) && read.members >= 0))
        return false;
    *request = std::move(read);
    return true;
}

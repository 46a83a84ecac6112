// Field-by-field encoding and decoding of the query family's requests.
#include "protocol/QueryRequests.h"

#include "protocol/FieldTypes.h"
#include "protocol/WireBuffer.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> EncodeSearchLimit(const SearchLimitRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS32(request.limit);
    return std::move(writer.Bytes());
}

bool DecodeSearchLimit(WireReader& reader, int32_t length, SearchLimitRequest* request)
{
    // This and the other decoders here fill a local message and copy it out at the end, so a
    // failed decode leaves *request as it was.
    SearchLimitRequest read;
    if (length != kQueryLimitPayloadSize || !reader.GetS32(&read.limit))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeSearchDestination(const SearchDestinationRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.kind);
    uint8_t name[kQueryDestinationNameSize] = {};
    // A length byte of 200 becomes 80, which fills the field to its last byte, name[80]. The array
    // starts as zeros, so nothing that stood after a shorter name is sent.
    name[0] = std::min<uint8_t>(request.name[0], uint8_t(kQueryDestinationMaxName));
    std::copy(request.name + 1, request.name + 1 + name[0], name + 1);
    writer.PutBytes(name, kQueryDestinationNameSize);
    // The byte after the name and the variable's reference, the client's
    // own, go as zeros.
    const uint8_t unused[kQueryDestinationLockWordOffset - kQueryDestinationNameOffset - kQueryDestinationNameSize]
        = {};
    // 130 - 2 - 81 = 47 bytes: the single byte at 83 and the 46 of the reference. They bring the
    // lock word to offset 130.
    writer.PutBytes(unused, int32_t(sizeof unused));
    writer.PutS16(request.lockWord);
    if (request.withLockNumber)
        writer.PutS32(request.lockNumber);
    return std::move(writer.Bytes());
}

bool DecodeSearchDestination(WireReader& reader, int32_t length, SearchDestinationRequest* request)
{
    SearchDestinationRequest read;
    // The length alone tells the two forms apart: 136 bytes carry a lock number, 132 do not, and
    // lockNumber then stays 0.
    read.withLockNumber = length == kQueryDestinationLockedSize;
    if (length != kQueryDestinationBlockSize && !read.withLockNumber)
        return false;
    if (!(reader.GetS16(&read.kind) && reader.GetBytes(read.name, kQueryDestinationNameSize)
            && reader.Skip(kQueryDestinationLockWordOffset - kQueryDestinationNameOffset - kQueryDestinationNameSize)
            && reader.GetS16(&read.lockWord) && (!read.withLockNumber || reader.GetS32(&read.lockNumber))))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodePrepareClientSort(const PrepareClientSortRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.table);
    return std::move(writer.Bytes());
}

bool DecodePrepareClientSort(WireReader& reader, int32_t length, PrepareClientSortRequest* request)
{
    PrepareClientSortRequest read;
    if (length < kPrepareClientSortPayloadSize || !reader.GetS16(&read.table))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeRelateSelection(const RelateSelectionRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutU8(request.mode);
    writer.PutU8(0);
    writer.PutS16(request.field);
    writer.PutS16(request.table);
    const uint8_t zeros[kRelateSelectionPayloadSize - kRelateSelectionReadSize] = {};
    // 40 - 6 = 34 zero bytes fill the request to its full size; DecodeRelateSelection accepts it
    // without them.
    writer.PutBytes(zeros, int32_t(sizeof zeros));
    return std::move(writer.Bytes());
}

bool DecodeRelateSelection(WireReader& reader, int32_t length, RelateSelectionRequest* request)
{
    RelateSelectionRequest read;
    if (length < kRelateSelectionReadSize
        || !(reader.GetU8(&read.mode) && reader.Skip(1) && reader.GetS16(&read.field) && reader.GetS16(&read.table)))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeJoinSelection(const JoinSelectionRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.sourceTable);
    writer.PutS16(request.targetTable);
    return std::move(writer.Bytes());
}

bool DecodeJoinSelection(WireReader& reader, int32_t length, JoinSelectionRequest* request)
{
    JoinSelectionRequest read;
    if (length < kJoinSelectionPayloadSize || !(reader.GetS16(&read.sourceTable) && reader.GetS16(&read.targetTable)))
        return false;
    *request = read;
    return true;
}

int16_t QueryWithArrayRequest::Field() const
{
    int16_t field = 0;
    // The field starts at an odd offset, so it is copied out bytewise, not read through an int16_t
    // pointer that could be misaligned.
    std::memcpy(&field, reference + 1, 2);
    return field;
}

int16_t QueryWithArrayRequest::Table() const
{
    int16_t table = 0;
    std::memcpy(&table, reference + 3, 2);
    return table;
}

// Writes bytes 1 to 4 and leaves byte 0 and bytes 5 to 15 of the reference as they are.
void QueryWithArrayRequest::SetFieldAndTable(int16_t field, int16_t table)
{
    std::memcpy(reference + 1, &field, 2);
    std::memcpy(reference + 3, &table, 2);
}

int16_t EncodeRequestChecked(const QueryWithArrayRequest& request, bool swap, std::vector<uint8_t>* out)
{
    uint8_t reference[kQueryArrayReferenceSize];
    std::memcpy(reference, request.reference, sizeof reference);
    // Reversing all 16 bytes swaps the field and the table but moves them too: the field's bytes 1
    // and 2 go to 14 and 13. A receiver must therefore reverse the block back before using the
    // offsets. The copy keeps the caller's reference in host order.
    if (swap)
        std::reverse(reference, reference + kQueryArrayReferenceSize);
    WireWriter writer(swap);
    writer.PutBytes(reference, kQueryArrayReferenceSize);
    if (!EncodeCallValue(request.keys, writer))
        return kCallNotEncoded;
    *out = std::move(writer.Bytes());
    return 0;
}

bool DecodeQueryWithArray(WireReader& reader, int32_t length, QueryWithArrayRequest* request)
{
    QueryWithArrayRequest read;
    if (length < kQueryArrayReferenceSize || !reader.GetBytes(read.reference, kQueryArrayReferenceSize))
        return false;
    if (reader.Swaps())
        std::reverse(read.reference, read.reference + kQueryArrayReferenceSize);
    // The keys carry their own size, so the bytes they took are measured by the drop in
    // Remaining(). With a length of 40 they must take exactly 24.
    const int32_t start = reader.Remaining();
    if (!DecodeCallValue(reader, &read.keys) || start - reader.Remaining() != length - kQueryArrayReferenceSize)
        return false;
    *request = std::move(read);
    return true;
}

// Each case is its own inverse, so encoding and decoding share it. The value must have room for
// its type, up to 8 bytes.
void SwapQueryValue(uint8_t* value, uint8_t type)
{
    switch (type) {
    case kFieldDate:
        // The order of the three words turns round along with their bytes: 1 2 3 4 5 6 becomes 6 5
        // 4 3 2 1, not 2 1 4 3 6 5.
        std::reverse(value, value + 6);
        break;
    // A boolean takes two bytes here, like an integer.
    case kFieldBoolean:
    case kFieldInteger:
        std::swap(value[0], value[1]);
        break;
    case kFieldLongInteger:
    case kFieldTime:
        std::reverse(value, value + 4);
        break;
    case kFieldInteger64:
        std::reverse(value, value + 8);
        break;
    default:
        break;
    }
}

std::vector<uint8_t> EncodeQueryBlock(const QueryBlockRequest& request, bool swap)
{
    WireWriter writer(swap);
    const int16_t count = int16_t(request.lines.size());
    // The sign carries the extended flag: three lines with an extension send -3. With no lines the
    // count is 0 either way, so such a block decodes as not extended.
    writer.PutS16(request.extended ? int16_t(-count) : count);
    writer.PutS16(request.table);
    for (const QueryBlockLine& line : request.lines) {
        writer.PutS16(line.field);
        writer.PutS16(line.table);
        writer.PutU8(line.op);
        writer.PutU8(0);
        writer.PutU8(line.valueType);
        writer.PutU8(0);
        uint8_t value[kQueryValueSize];
        std::memcpy(value, line.value, sizeof value);
        // The swap is done on the copy, since the request's own value stays in host order.
        if (swap)
            SwapQueryValue(value, line.valueType);
        writer.PutBytes(value, kQueryValueSize);
        const uint8_t pad[kQueryLineConjunction - kQueryLineValueOffset - kQueryValueSize] = {};
        // The 8 bytes before the value, its 81, 3 of padding, the conjunction and 3 more make the
        // 96 bytes of a line.
        writer.PutBytes(pad, int32_t(sizeof pad));
        writer.PutU8(line.conjunction);
        const uint8_t tail[kQueryLineSize - kQueryLineConjunction - 1] = {};
        writer.PutBytes(tail, int32_t(sizeof tail));
    }
    if (request.extended) {
        std::vector<uint8_t> extension(request.extension);
        // Pads with zeros or cuts to 12 bytes per line, so that the size matches what
        // DecodeQueryBlock works out from the count.
        extension.resize(size_t(kQueryExtensionSize) * request.lines.size());
        // The block is reversed as a whole, which also turns round the order of the lines' parts:
        // with two lines, byte 0 goes to 23.
        if (swap)
            std::reverse(extension.begin(), extension.end());
        writer.PutBytes(extension.data(), int32_t(extension.size()));
    }
    return std::move(writer.Bytes());
}

bool DecodeQueryBlock(WireReader& reader, int32_t length, QueryBlockRequest* request)
{
    QueryBlockRequest read;
    int16_t count = 0;
    if (length < kQueryHeaderSize || !(reader.GetS16(&count) && reader.GetS16(&read.table)))
        return false;
    read.extended = count < 0;
    // Widened before the negation because -32768 has no positive counterpart in 16 bits.
    const int32_t n = read.extended ? -int32_t(count) : count;
    // Two extended lines need 2 * (96 + 12) = 216 bytes after the header. The test comes before
    // the resize, so a count that disagrees with the length allocates nothing.
    if (length - kQueryHeaderSize != n * (kQueryLineSize + (read.extended ? kQueryExtensionSize : 0)))
        return false;
    read.lines.resize(size_t(n));
    for (QueryBlockLine& line : read.lines) {
        // Holds a line from its operator on, so line offsets are reduced by 4 here: the
        // conjunction at 92 is bytes[88].
        uint8_t bytes[kQueryLineSize - kQueryLineOperator];
        if (!(reader.GetS16(&line.field) && reader.GetS16(&line.table)
                && reader.GetBytes(bytes, kQueryLineSize - kQueryLineOperator)))
            return false;
        line.op = bytes[0];
        line.valueType = bytes[kQueryLineTypeOffset - kQueryLineOperator];
        line.conjunction = bytes[kQueryLineConjunction - kQueryLineOperator];
        std::memcpy(line.value, bytes + (kQueryLineValueOffset - kQueryLineOperator), kQueryValueSize);
        // The type must be known before the swap, as it decides how many bytes turn round.
        if (reader.Swaps())
            SwapQueryValue(line.value, line.valueType);
    }
    if (read.extended) {
        read.extension.resize(size_t(kQueryExtensionSize) * size_t(n));
        if (!reader.GetBytes(read.extension.data(), int32_t(read.extension.size())))
            return false;
        // Undoes the encoder's reversal of the whole block, which puts each line's 12 bytes back
        // in line order.
        if (reader.Swaps())
            std::reverse(read.extension.begin(), read.extension.end());
    }
    *request = std::move(read);
    return true;
}

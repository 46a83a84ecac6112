// Field-by-field encoding and decoding of the array transfers' requests.
#include "protocol/ArrayRequests.h"

#include "protocol/WireBuffer.h"

#include "framework/core/ExtendedReal.h"

#include <algorithm>
#include <cstddef>

// Converts both array transfers between typed messages and payload bytes. The fixed parts are runs
// of words with a pair count; the arrays themselves go through EncodeTransferArray and
// DecodeTransferArray, which EncodeArraysToSelection calls once per pair after the header. An
// array is checked against its kind and highest element before it is written, and a count is
// checked against the bytes left before memory is taken for it. The decoders fill a local and move
// it out at the end, so a refusal leaves the caller's object alone, though the reader may have
// advanced.
std::vector<uint8_t> EncodeSelectionToArrays(const SelectionToArraysRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS32(request.first);
    writer.PutS32(request.last);
    writer.PutS16(request.defaultTable);
    // An empty list goes out as count 0, which DecodeSelectionToArrays refuses.
    writer.PutS16(int16_t(request.pairs.size()));
    for (const ArrayTransferPair& pair : request.pairs) {
        writer.PutS16(pair.table);
        writer.PutS16(pair.field);
        writer.PutS16(pair.kind);
        writer.PutS16(pair.stringLength);
    }
    return std::move(writer.Bytes());
}

bool DecodeSelectionToArrays(WireReader& reader, int32_t length, SelectionToArraysRequest* request)
{
    SelectionToArraysRequest read;
    int16_t count = 0;
    // The 12 header bytes are read first, so what remains must be the pairs alone: a count of 2
    // needs exactly 16 more bytes, a payload of 28.
    if (length < kSelectionToArraysHeaderSize || !reader.GetS32(&read.first) || !reader.GetS32(&read.last)
        || !reader.GetS16(&read.defaultTable) || !reader.GetS16(&count) || count < 1
        || reader.Remaining() != kSelectionToArraysPairSize * int32_t(count))
        return false;
    read.pairs.resize(size_t(count));
    for (ArrayTransferPair& pair : read.pairs) {
        // The size was checked: none of the reads runs short.
        (void)(reader.GetS16(&pair.table) && reader.GetS16(&pair.field) && reader.GetS16(&pair.kind)
            && reader.GetS16(&pair.stringLength));
    }
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeArraysToSelectionHeader(const ArraysToSelectionHeader& header, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(int16_t(header.pairs.size()));
    writer.PutS16(header.defaultTable);
    writer.PutS16(header.mode);
    // Kind and string length stay behind, since each array that follows names its own; the decoded
    // pairs hold 0 in both.
    for (const ArrayTransferPair& pair : header.pairs) {
        writer.PutS16(pair.table);
        writer.PutS16(pair.field);
    }
    return std::move(writer.Bytes());
}

bool DecodeArraysToSelectionHeader(WireReader& reader, int32_t length, ArraysToSelectionHeader* header)
{
    ArraysToSelectionHeader read;
    int16_t count = 0;
    // The 6 is the three words before the pairs. More bytes than the pairs need are accepted here,
    // unlike in DecodeSelectionToArrays, because the arrays follow: a count of 3 needs at least 12
    // left.
    if (length < 6 || !reader.GetS16(&count) || !reader.GetS16(&read.defaultTable) || !reader.GetS16(&read.mode)
        || count < 1 || reader.Remaining() < 4 * int32_t(count))
        return false;
    read.pairs.resize(size_t(count));
    for (ArrayTransferPair& pair : read.pairs) {
        // The size was checked: neither read runs short.
        (void)(reader.GetS16(&pair.table) && reader.GetS16(&pair.field));
    }
    *header = std::move(read);
    return true;
}

namespace {

// A text's length travels as an s16, and DecodeTransferArray refuses a negative one, so this is
// the longest text that can come back.
constexpr int32_t kMostTextLength = 32767;

// The picture header's five words, converted in place when the wire order
// differs and the picture is large enough to hold one.
void ConvertPictureHeader(std::vector<uint8_t>* bytes, bool swap)
{
    // A picture of exactly 10 bytes is left as it is too. Both directions make this same test, so
    // they agree on which pictures are converted.
    if (!swap || int32_t(bytes->size()) < kTransferPictureHeaderMinimum)
        return;
    // Exchanges bytes 0 and 1, 2 and 3, up to 8 and 9. Doing it twice restores the header, so one
    // function serves encoding and decoding.
    for (int32_t at = 0; at < kTransferPictureHeaderSize; at += 2)
        std::swap((*bytes)[size_t(at)], (*bytes)[size_t(at + 1)]);
}

// The smallest number of bytes one element of the kind takes on the wire.
int32_t SmallestElement(uint8_t kind)
{
    // For texts and pictures this is the length word alone, since an empty one is allowed.
    switch (kind) {
    case kTransferRealArray: return kExtended80Size;
    case kTransferIntegerArray: return 2;
    case kTransferLongArray: return 4;
    case kTransferDateArray: return 6;
    case kTransferTextArray: return 2;
    case kTransferPictureArray: return 4;
    // String and boolean arrays land here too. KnownKind names them itself, and
    // DecodeTransferArray must deal with them before it divides by this result.
    default: return 0;
    }
}

bool KnownKind(uint8_t kind)
{
    return SmallestElement(kind) > 0 || kind == kTransferStringArray || kind == kTransferBooleanArray;
}

// Whether the array holds what its kind and highest element say.
bool Consistent(const TransferArray& array)
{
    if (!KnownKind(array.kind) || array.highest < 0)
        return false;
    // Element 0 counts, so a highest of 4 means five elements. Negative values were refused above,
    // before the cast could turn them into huge sizes.
    const size_t count = size_t(array.highest) + 1;
    switch (array.kind) {
    case kTransferRealArray: return array.reals.size() == count;
    case kTransferIntegerArray: case kTransferLongArray: return array.numbers.size() == count;
    case kTransferDateArray: return array.dates.size() == count;
    case kTransferTextArray:
        return array.blocks.size() == count
            && std::all_of(array.blocks.begin(), array.blocks.end(),
                [](const std::vector<uint8_t>& text) { return text.size() <= size_t(kMostTextLength); });
    case kTransferPictureArray:
        return array.blocks.size() == count
            && std::all_of(array.blocks.begin(), array.blocks.end(),
                [](const std::vector<uint8_t>& picture) { return picture.size() <= size_t(INT32_MAX); });
    case kTransferStringArray:
        // With a highest of 2 and an element size of 21 this wants 63 bytes; an element size of 0
        // wants none.
        return array.elementSize >= 0 && array.raw.size() == count * size_t(array.elementSize);
    // One bit per element, rounded up to whole bytes: a highest of 7 is eight bits and gives 15 /
    // 8 = 1, a highest of 8 gives 16 / 8 = 2.
    case kTransferBooleanArray: return array.raw.size() == (size_t(array.highest) + 8) / 8;
    default: return false;
    }
}

} // namespace

bool EncodeTransferArray(const TransferArray& array, WireWriter& writer)
{
    // The narrowing casts below lean on this check: a text's size fits an s16 and a picture's an
    // s32.
    if (!Consistent(array))
        return false;
    writer.PutU8(array.kind);
    writer.PutS32(array.highest);
    // Carried as it stands; neither direction compares the current element with the highest.
    writer.PutS32(array.current);
    // Only the member that belongs to the kind is written. Data left in another member is lost,
    // and the decoded array then compares unequal to this one.
    switch (array.kind) {
    case kTransferRealArray:
        for (const double real : array.reals) {
            uint8_t stored[kExtended80Size];
            DoubleToExtended80(real, stored);
            writer.PutBytes(stored, kExtended80Size);
        }
        break;
    case kTransferIntegerArray:
        // The decoder reads these back as signed, so 40000 returns as -25536.
        for (const int32_t number : array.numbers)
            writer.PutS16(int16_t(number));
        break;
    case kTransferLongArray:
        for (const int32_t number : array.numbers)
            writer.PutS32(number);
        break;
    case kTransferDateArray:
        for (const std::array<int16_t, 3>& date : array.dates)
            for (const int16_t part : date)
                writer.PutS16(part);
        break;
    case kTransferTextArray:
        for (const std::vector<uint8_t>& text : array.blocks) {
            writer.PutS16(int16_t(text.size()));
            writer.PutBytes(text.data(), int32_t(text.size()));
        }
        break;
    case kTransferPictureArray:
        for (const std::vector<uint8_t>& picture : array.blocks) {
            writer.PutS32(int32_t(picture.size()));
            // The array is const and the header is converted in place, hence the copy. Its size
            // does not change, so the size written before still holds.
            std::vector<uint8_t> copy = picture;
            ConvertPictureHeader(&copy, writer.Swaps());
            writer.PutBytes(copy.data(), int32_t(copy.size()));
        }
        break;
    case kTransferStringArray:
        writer.PutS16(array.elementSize);
        writer.PutBytes(array.raw.data(), int32_t(array.raw.size()));
        break;
    case kTransferBooleanArray:
        writer.PutBytes(array.raw.data(), int32_t(array.raw.size()));
        break;
    default:
        break;
    }
    return true;
}

bool DecodeTransferArray(WireReader& reader, TransferArray* array)
{
    TransferArray read;
    if (!reader.GetU8(&read.kind) || !KnownKind(read.kind) || !reader.GetS32(&read.highest) || read.highest < 0
        || !reader.GetS32(&read.current))
        return false;
    // Taken in 64 bits, because a highest of 2,147,483,647 plus one would overflow an int32_t.
    const int64_t count = int64_t(read.highest) + 1;
    // Boolean and string arrays are sized by their own rules and return early, before the division
    // by SmallestElement, which is 0 for them.
    if (read.kind == kTransferBooleanArray) {
        const int64_t bytes = (int64_t(read.highest) + 8) / 8;
        if (bytes > reader.Remaining())
            return false;
        read.raw.resize(size_t(bytes));
        if (!reader.GetBytes(read.raw.data(), int32_t(bytes)))
            return false;
        *array = std::move(read);
        return true;
    }
    if (read.kind == kTransferStringArray) {
        if (!reader.GetS16(&read.elementSize) || read.elementSize < 0
            || count * read.elementSize > reader.Remaining())
            return false;
        read.raw.resize(size_t(count * read.elementSize));
        // An element size of 0 makes an empty array of bytes whatever the count, and then there is
        // nothing to read.
        if (!read.raw.empty() && !reader.GetBytes(read.raw.data(), int32_t(read.raw.size())))
            return false;
        *array = std::move(read);
        return true;
    }
    // Bounds the loop before it starts: with 40 bytes left at most four reals fit, so a highest of
    // 4, five elements, is refused.
    if (count > reader.Remaining() / SmallestElement(read.kind))
        return false;
    for (int64_t i = 0; i < count; ++i) {
        switch (read.kind) {
        case kTransferRealArray: {
            uint8_t stored[kExtended80Size];
            double real = 0;
            if (!reader.GetBytes(stored, kExtended80Size))
                return false;
            Extended80ToDouble(stored, &real);
            read.reals.push_back(real);
            break;
        }
        case kTransferIntegerArray: {
            int16_t number = 0;
            if (!reader.GetS16(&number))
                return false;
            // Widened with its sign, as integers and longints share one vector.
            read.numbers.push_back(number);
            break;
        }
        case kTransferLongArray: {
            int32_t number = 0;
            if (!reader.GetS32(&number))
                return false;
            read.numbers.push_back(number);
            break;
        }
        case kTransferDateArray: {
            std::array<int16_t, 3> date{};
            for (int16_t& part : date)
                if (!reader.GetS16(&part))
                    return false;
            read.dates.push_back(date);
            break;
        }
        case kTransferTextArray: {
            int16_t length = 0;
            // The count test above covered just the two length bytes of each text, so the length
            // itself is held against what is left before memory is taken.
            if (!reader.GetS16(&length) || length < 0 || length > reader.Remaining())
                return false;
            std::vector<uint8_t> text(static_cast<size_t>(length));
            if (length > 0 && !reader.GetBytes(text.data(), length))
                return false;
            read.blocks.push_back(std::move(text));
            break;
        }
        case kTransferPictureArray: {
            int32_t length = 0;
            if (!reader.GetS32(&length) || length < 0 || length > reader.Remaining())
                return false;
            std::vector<uint8_t> picture(static_cast<size_t>(length));
            if (length > 0 && !reader.GetBytes(picture.data(), length))
                return false;
            // Follows the reader's order flag, undoing what the encoder did under the same
            // setting.
            ConvertPictureHeader(&picture, reader.Swaps());
            read.blocks.push_back(std::move(picture));
            break;
        }
        default:
            return false;
        }
    }
    *array = std::move(read);
    return true;
}

bool EncodeArraysToSelection(const ArraysToSelectionRequest& request, bool swap, std::vector<uint8_t>* out)
{
    // Cleared first, so that each false return below leaves it empty.
    out->clear();
    // The payload carries no count of arrays; the receiver knows how many to read from the pair
    // count alone.
    if (request.arrays.size() != request.header.pairs.size())
        return false;
    std::vector<uint8_t> bytes = EncodeArraysToSelectionHeader(request.header, swap);
    // The arrays gather in a writer of their own and join the header once all have encoded, with
    // nothing between the two.
    WireWriter writer(swap);
    for (const TransferArray& array : request.arrays)
        if (!EncodeTransferArray(array, writer))
            return false;
    bytes.insert(bytes.end(), writer.Bytes().begin(), writer.Bytes().end());
    *out = std::move(bytes);
    return true;
}

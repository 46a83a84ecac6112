// The array transfers' requests as typed messages, encoded and decoded
// here for the client and the server alike: a selection's fields into
// arrays (91) and arrays into a selection's records (92). Decoding checks
// sizes and counts, nothing more: which tables and fields a link may reach,
// and how many pairs one request may carry, are the server's rule.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class WireReader;
class WireWriter;

// 91 `req_selTOarray`: {s32 first position, s32 last, s16 default table,
// s16 pair count, per pair s16 table (0: the default), s16 field, s16 the
// array's kind (or "by the field's type"), s16 a string array's length}.
constexpr int32_t kSelectionToArraysHeaderSize = 12;
constexpr int32_t kSelectionToArraysPairSize = 8;

struct ArrayTransferPair {
    int16_t table = 0;
    int16_t field = 0;
    int16_t kind = 0;
    int16_t stringLength = 0;
};

struct SelectionToArraysRequest {
    int32_t first = 0;
    int32_t last = 0;
    int16_t defaultTable = 0;
    std::vector<ArrayTransferPair> pairs;
};

std::vector<uint8_t> EncodeSelectionToArrays(const SelectionToArraysRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SelectionToArraysRequest& m, bool swap) { return EncodeSelectionToArrays(m, swap); }
// False unless at least one pair comes and the payload holds exactly the
// pairs its count says.
bool DecodeSelectionToArrays(WireReader& reader, int32_t length, SelectionToArraysRequest* request);

// 92 `req_arrayTOsel`: {s16 pair count, s16 default table, s16 the
// transfer's mode word, per pair s16 table and s16 field}, then an array
// per pair (see TransferArray), which the caller reads on from the reader.
struct ArraysToSelectionHeader {
    int16_t defaultTable = 0;
    int16_t mode = 0;
    // Table (0: the default) and field of each array.
    std::vector<ArrayTransferPair> pairs;
};

std::vector<uint8_t> EncodeArraysToSelectionHeader(const ArraysToSelectionHeader& header, bool swap);
// False when the count is below 1 or the pairs do not fit; leaves the
// reader after them, at the arrays.
bool DecodeArraysToSelectionHeader(WireReader& reader, int32_t length, ArraysToSelectionHeader* header);

// One array as the transfers carry it, the arrays of 92 and the reply of
// 91: {u8 kind, s32 the highest element n, s32 the current element, then
// elements 0 to n}: reals as 10-byte extended reals, integers as s16,
// longints as s32, dates as three s16, texts as s16 length and the bytes,
// pictures as s32 size and the bytes (a picture of at least
// kTransferPictureHeaderMinimum bytes with its header's five words in the
// wire's order); a string array as s16 element size (its length byte
// included) and the n + 1 elements; a boolean array as (n + 8) / 8 bytes,
// bit i (i & 7 of byte i / 8) for element i.
constexpr uint8_t kTransferRealArray = 14;
constexpr uint8_t kTransferIntegerArray = 15;
constexpr uint8_t kTransferLongArray = 16;
constexpr uint8_t kTransferDateArray = 17;
constexpr uint8_t kTransferTextArray = 18;
constexpr uint8_t kTransferPictureArray = 19;
constexpr uint8_t kTransferStringArray = 21;
constexpr uint8_t kTransferBooleanArray = 22;
constexpr int32_t kTransferPictureHeaderSize = 10;
constexpr int32_t kTransferPictureHeaderMinimum = 11;

struct TransferArray {
    uint8_t kind = 0;
    int32_t highest = 0;
    int32_t current = 0;
    // The n + 1 elements of the kind: reals; integers and longints (an
    // integer goes out as its low 16 bits); dates; the bytes of each text
    // or picture.
    std::vector<double> reals;
    std::vector<int32_t> numbers;
    std::vector<std::array<int16_t, 3>> dates;
    std::vector<std::vector<uint8_t>> blocks;
    // A string array's element size and a string or boolean array's bytes.
    int16_t elementSize = 0;
    std::vector<uint8_t> raw;
    bool operator==(const TransferArray&) const = default;
};

// False, with nothing written, when the array is not of a kind above, its
// highest element is negative, its elements are not n + 1 (a string's
// bytes not n + 1 elements of its size, a boolean's not (n + 8) / 8), or a
// text is longer than 32,767 bytes.
bool EncodeTransferArray(const TransferArray& array, WireWriter& writer);
// False when the array is not of a kind above or does not read whole.
// Reads no more than its elements: an n larger than what remains could
// hold is refused before anything is kept.
bool DecodeTransferArray(WireReader& reader, TransferArray* array);

// 92 whole: the header, then one array per pair.
struct ArraysToSelectionRequest {
    ArraysToSelectionHeader header;
    std::vector<TransferArray> arrays;
};

// False, with *out empty, when the arrays are not one per pair or one does
// not encode; sent as a request, that is kArraysNotEncoded (the client's
// out-of-memory code, as the transfer reports it).
constexpr int16_t kArraysNotEncoded = -108;
bool EncodeArraysToSelection(const ArraysToSelectionRequest& request, bool swap, std::vector<uint8_t>* out);
inline int16_t EncodeRequestChecked(const ArraysToSelectionRequest& m, bool swap, std::vector<uint8_t>* out)
{
    return EncodeArraysToSelection(m, swap, out) ? int16_t(0) : kArraysNotEncoded;
}

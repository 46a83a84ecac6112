// The cells of the list prefetcher's request (189): the server answers
// each field of a row in a value cell of the type its field type maps to,
// and a cell it could not fill is an undefined one.
#pragma once

#include "framework/util/ValueCell.h"

#include <cstdint>
#include <vector>

class WireReader;

constexpr int16_t req_getcacheddisplay_new = 189;
// A failed cell of the cache.
constexpr uint8_t kPrefetchFailedCell = kCellUndefined;

// The value-cell type a field of the type is sent in; kPrefetchFailedCell
// for a subtable field or a code that is no type.
uint8_t PrefetchCellTypeOf(uint8_t fieldType);

// 189: {s16 n, s16 main table, s32 first position, s32 rows, n x {s16
// table, s16 field}}.
constexpr int32_t kPrefetchRequestHeaderSize = 12;

struct PrefetchField {
    int16_t table = 0;
    int16_t field = 0;
    bool operator==(const PrefetchField&) const = default;
};

struct PrefetchRowsRequest {
    int16_t mainTable = 0;
    int32_t first = 0;
    int32_t rows = 0;
    std::vector<PrefetchField> fields;
    bool operator==(const PrefetchRowsRequest&) const = default;
};

std::vector<uint8_t> EncodePrefetchRows(const PrefetchRowsRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const PrefetchRowsRequest& m, bool swap) { return EncodePrefetchRows(m, swap); }
// False when the header is cut short, n negative or the fields other than
// exactly n. Which counts, positions and fields are allowed is the
// server's rule.
bool DecodePrefetchRows(WireReader& reader, int32_t length, PrefetchRowsRequest* request);

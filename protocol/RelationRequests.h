// Requests that load records with their relations, set how relations are
// followed, and scan an index, as typed messages encoded and decoded here
// for the client and the server alike. Decoding checks sizes, nothing
// more: which tables, fields and records a link may reach is the server's
// rule.
#pragma once

#include "protocol/RecordKeyRequests.h"

#include <cstdint>
#include <vector>

class WireReader;

// 89 `req_loadrec`: {the record key (the table negated for a read-only
// load), u8 follow many-to-one, u8 follow one-to-many, 256 bits of tables
// left out}.
constexpr int32_t kLoadWithRelationsPayloadSize = 40;
constexpr int32_t kRelationTableBitsSize = 32;

struct LoadWithRelationsRequest {
    RecordKeyRequest key;
    bool manyToOne = false;
    bool oneToMany = false;
    uint8_t excludedTables[kRelationTableBitsSize] = {};
};

std::vector<uint8_t> EncodeLoadWithRelations(const LoadWithRelationsRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const LoadWithRelationsRequest& m, bool swap) { return EncodeLoadWithRelations(m, swap); }
bool DecodeLoadWithRelations(WireReader& reader, int32_t length, LoadWithRelationsRequest* request);

// `req_autolien` in two forms: the process's own flags for every relation
// {u8 many-to-one, u8 one-to-many}, or an override for one field (or, with
// field 0, every field of a table) {s16 many-to-one, s16 one-to-many (each
// 0 unchanged, 1 on, 2 off), s16 table, s16 field, s16 path length, s16
// path[5]}.
constexpr int32_t kAllRelationsPayloadSize = 2;
constexpr int32_t kFieldRelationsPayloadSize = 20;
constexpr int32_t kRelationPathLimit = 5;

struct AutoRelationsRequest {
    // True for the process's flags, false for a field's override.
    bool allRelations = false;
    int16_t manyToOne = 0;
    int16_t oneToMany = 0;
    int16_t table = 0;
    int16_t field = 0;
    // At most kRelationPathLimit steps are sent; pathLength is the length
    // the payload gave (which may pass the steps it holds).
    std::vector<int16_t> path;
    int16_t pathLength = 0;
};

std::vector<uint8_t> EncodeAutoRelations(const AutoRelationsRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const AutoRelationsRequest& m, bool swap) { return EncodeAutoRelations(m, swap); }
// The form is told by the payload's length: two bytes are the flags, else
// the twenty of an override.
bool DecodeAutoRelations(WireReader& reader, int32_t length, AutoRelationsRequest* request);

// 124 `req_scanindex`: {s32 count, s16 table (negated for the highest
// values), s16 field}.
struct ScanIndexRequest {
    int32_t count = 0;
    int16_t table = 0;
    int16_t field = 0;
};

std::vector<uint8_t> EncodeScanIndex(const ScanIndexRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const ScanIndexRequest& m, bool swap) { return EncodeScanIndex(m, swap); }
bool DecodeScanIndex(WireReader& reader, int32_t length, ScanIndexRequest* request);

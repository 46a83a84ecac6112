// Requests of the set family as typed messages, encoded and decoded here
// for the client and the server alike: the server sets (152 to 156, 158 to
// 162, 167), the named selections (83 to 86), record numbers to and from
// sets and selections (171, 183), a selection as bits (20), the deletion
// of a set's records (39), a record's
// place in it (21) and the rows highlighted in a list (114). A set's name travels as a Pascal string
// in a field of 81 bytes (kSetNameFieldSize), or, where two or three names
// follow each other, as Pascal strings of their own length. Decoding checks
// the payload's size, every field's place and a name's length, nothing
// more: which sets and tables a link may reach is the server's rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WireReader;

constexpr int32_t kSetNameFieldSize = 81;
constexpr int32_t kMostSetNameLength = kSetNameFieldSize - 1;

// 153 `req_ens_cardinal`, 158 `req_ens_getset`, 159 `req_ens_deleteset`,
// 160 `req_ens_useset`, 167 `req_ens_findfile`: {name81}. For 158 a name
// whose length byte is negated asks for the set's transaction part.
struct SetNameRequest {
    // The name's characters (encoding cuts them at kMostSetNameLength).
    std::string name;
    bool transactionPart = false;
};

std::vector<uint8_t> EncodeSetName(const SetNameRequest& request);
inline std::vector<uint8_t> EncodeRequest(const SetNameRequest& m, bool) { return EncodeSetName(m); }
// False when the payload is shorter than the field or the name longer than
// it holds (a negated length byte is taken only when transactionParts).
bool DecodeSetName(WireReader& reader, int32_t length, bool transactionParts, SetNameRequest* request);

// 152 `req_ens_isdedans`: {s32 record, name81}.
struct SetMemberRequest {
    int32_t record = 0;
    std::string name;
};

std::vector<uint8_t> EncodeSetMember(const SetMemberRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SetMemberRequest& m, bool swap) { return EncodeSetMember(m, swap); }
bool DecodeSetMember(WireReader& reader, int32_t length, SetMemberRequest* request);

// 154 `req_ens_createset` {name81, a byte, s32 table, s32 position},
// 155 `req_ens_createemptyset` {name81, a byte, s32 table} and
// 156 `req_ens_addtoset` {name81, a byte, s32 table, s32 record, s32 1 add
// or 0 remove}. The client sends the whole 94 bytes for each.
constexpr int32_t kSetCommandPayloadSize = 94;

struct SetCommandRequest {
    std::string name;
    int32_t table = 0;
    // The position (154) or the record (156).
    int32_t record = 0;
    int32_t include = 0;
};

std::vector<uint8_t> EncodeSetCommand(const SetCommandRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SetCommandRequest& m, bool swap) { return EncodeSetCommand(m, swap); }
// code says how many fields the payload must hold (155 up to the table,
// 154 up to the position, 156 all).
bool DecodeSetCommand(WireReader& reader, int32_t length, int16_t code, SetCommandRequest* request);

// 161 `req_ens_melange`: {s16 operation (1 intersection, 2 union,
// 3 difference), the first, second and result names}.
struct CombineSetsRequest {
    int16_t operation = 0;
    std::string first;
    std::string second;
    std::string result;
};

std::vector<uint8_t> EncodeCombineSets(const CombineSetsRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const CombineSetsRequest& m, bool swap) { return EncodeCombineSets(m, swap); }
bool DecodeCombineSets(WireReader& reader, int32_t length, CombineSetsRequest* request);

// 162 `req_ens_copy`: {the source and destination names}.
struct CopySetRequest {
    std::string source;
    std::string destination;
};

std::vector<uint8_t> EncodeCopySet(const CopySetRequest& request);
inline std::vector<uint8_t> EncodeRequest(const CopySetRequest& m, bool) { return EncodeCopySet(m); }
bool DecodeCopySet(WireReader& reader, int32_t length, CopySetRequest* request);

// 20 `req_seltosheet`: {s16 table, negated for the transaction range}.
struct SelectionBitsRequest {
    int16_t table = 0;
};

std::vector<uint8_t> EncodeSelectionBits(const SelectionBitsRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SelectionBitsRequest& m, bool swap) { return EncodeSelectionBits(m, swap); }
bool DecodeSelectionBits(WireReader& reader, int32_t length, SelectionBitsRequest* request);

// 21 `req_getnumficinsel`: {s16 table, s32 record}.
struct SelectionPositionRequest {
    int16_t table = 0;
    int32_t record = 0;
};

std::vector<uint8_t> EncodeSelectionPosition(const SelectionPositionRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SelectionPositionRequest& m, bool swap) { return EncodeSelectionPosition(m, swap); }
bool DecodeSelectionPosition(WireReader& reader, int32_t length, SelectionPositionRequest* request);

// 114 `req_selinlist`: {s16 table (negated: the transaction range), s32
// first, s32 second position}.
struct HighlightedRowsRequest {
    int16_t table = 0;
    int32_t first = 0;
    int32_t second = 0;
};

std::vector<uint8_t> EncodeHighlightedRows(const HighlightedRowsRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const HighlightedRowsRequest& m, bool swap) { return EncodeHighlightedRows(m, swap); }
bool DecodeHighlightedRows(WireReader& reader, int32_t length, HighlightedRowsRequest* request);

// 83 `req_copyselet`, 86 `req_moveselect` {s16 table, name81, a byte, s32
// position} and 84 `req_useselect`, 85 `req_killselect` {s16 not used,
// name81, ...}: 88 bytes for each.
constexpr int32_t kNamedSelectionPayloadSize = 88;

struct NamedSelectionRequest {
    int16_t table = 0;
    std::string name;
    int32_t position = 0;
};

std::vector<uint8_t> EncodeNamedSelection(const NamedSelectionRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const NamedSelectionRequest& m, bool swap) { return EncodeNamedSelection(m, swap); }
// withPosition: the payload must hold the position too (83, 86).
bool DecodeNamedSelection(WireReader& reader, int32_t length, bool withPosition, NamedSelectionRequest* request);

// 171 `req_RecNumsToSelOrSet`: {name of at most 81 characters in 82 bytes
// (empty: the table's selection), s16 0, s16 table, s16 mode, s32 count,
// count s32 record numbers}.
constexpr int32_t kNumbersNameFieldSize = 82;
constexpr int32_t kNumbersHeaderSize = 92;

struct NumbersToSetRequest {
    std::string name;
    int16_t table = 0;
    int16_t mode = 0;
    std::vector<int32_t> numbers;
};

std::vector<uint8_t> EncodeNumbersToSet(const NumbersToSetRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const NumbersToSetRequest& m, bool swap) { return EncodeNumbersToSet(m, swap); }
// False unless the payload holds exactly the count's numbers.
bool DecodeNumbersToSet(WireReader& reader, int32_t length, NumbersToSetRequest* request);

// 183 `req_SelToRecNums`: {s16 table, a name of at most 81 characters in 82
// bytes (empty: the link's selection)}, sent in 88 bytes.
struct RecordNumbersRequest {
    int16_t table = 0;
    std::string name;
};

std::vector<uint8_t> EncodeRecordNumbers(const RecordNumbersRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const RecordNumbersRequest& m, bool swap) { return EncodeRecordNumbers(m, swap); }
bool DecodeRecordNumbers(WireReader& reader, int32_t length, RecordNumbersRequest* request);

// 157 `req_ens_sendset`: a set node {s32 link (not used), s32 current
// record, s16 table (negated: the bits stand for the transaction range),
// s32 bit count, name81, a byte, the bits (bit n is bit n & 7 of byte
// n / 8) and whatever spare bytes follow them}.
constexpr int32_t kSetNodeHeaderBytes = 96;

struct SetNodeRequest {
    int32_t current = 0;
    int16_t table = 0;
    int32_t bitCount = 0;
    std::string name;
    // At least (bitCount + 7) / 8 bytes.
    std::vector<uint8_t> bits;
};

std::vector<uint8_t> EncodeSetNode(const SetNodeRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SetNodeRequest& m, bool swap) { return EncodeSetNode(m, swap); }
// False when the header is cut short, the name too long, the count
// negative or the bits fewer than it needs.
bool DecodeSetNode(WireReader& reader, int32_t length, SetNodeRequest* request);

// 39 `req_effsel`: {the set's bits (bit n is bit n & 7 of byte n / 8), s32
// count of bits set, s16 table}: the records whose bits are set are deleted.
constexpr int32_t kDeleteSetTrailerSize = 6;

struct DeleteSetRequest {
    std::vector<uint8_t> bits;
    int32_t members = 0;
    int16_t table = 0;
};

std::vector<uint8_t> EncodeDeleteSet(const DeleteSetRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const DeleteSetRequest& m, bool swap) { return EncodeDeleteSet(m, swap); }
// False when the payload is shorter than the trailer or the count negative.
bool DecodeDeleteSet(WireReader& reader, int32_t length, DeleteSetRequest* request);

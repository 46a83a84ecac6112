// Requests of a link's session as typed messages, encoded and decoded here
// for the client and the server alike: 11 starts a transaction, 12
// validates it (with its reply), 13 cancels it (no payload); 17 selects a
// table's every record, 95 and 96 make a table read-only and writable
// again; 130 sends the tables a link's loads leave out; 46 asks who is
// behind a link; req_setlogfile names the request log. Decoding checks
// sizes and the validation marker, nothing more: what a link may do is the
// server's rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WireReader;
class WireWriter;

// 11 `req_starttrans`: {s16 1 for an exclusive transaction, else 0}.
struct StartTransactionRequest {
    bool exclusive = false;
};

std::vector<uint8_t> EncodeStartTransaction(const StartTransactionRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const StartTransactionRequest& m, bool swap) { return EncodeStartTransaction(m, swap); }
// Any non-zero word asks for an exclusive transaction.
bool DecodeStartTransaction(WireReader& reader, int32_t length, StartTransactionRequest* request);

// 12 `req_fintrans`: {u32 kTransactionValidationMarker, one s32 per table:
// the link's current record number, plus kReadOnlyRecordOffset when it was
// delivered read-only}.
struct ValidateTransactionRequest {
    std::vector<int32_t> current;
};

std::vector<uint8_t> EncodeValidateTransaction(const ValidateTransactionRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const ValidateTransactionRequest& m, bool swap) { return EncodeValidateTransaction(m, swap); }
// False unless the payload is the marker and exactly one number per table.
bool DecodeValidateTransaction(WireReader& reader, int32_t length, int16_t tables,
    ValidateTransactionRequest* request);

// The reply of 12: {s32 status, one s32 per table: the current record's
// number after validation}.
struct ValidateTransactionReply {
    int32_t status = 0;
    std::vector<int32_t> current;
};

void WriteValidateTransactionReply(const ValidateTransactionReply& reply, WireWriter& writer);
// False when the reply holds fewer than the status and one number per table.
bool DecodeValidateTransactionReply(WireReader& reader, size_t tables, ValidateTransactionReply* reply);

// 17 `req_selectall` (the reply is the selection's s32 size), 95
// `req_protecr` and 96 `req_deprotecr` (-1: every table): {s16 table}.
struct TableNumberRequest {
    int16_t table = 0;
};

std::vector<uint8_t> EncodeTableNumber(const TableNumberRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const TableNumberRequest& m, bool swap) { return EncodeTableNumber(m, swap); }
bool DecodeTableNumber(WireReader& reader, int32_t length, TableNumberRequest* request);

// 130 `req_sendpeutloadrec`: {256 bits, bit n for table n}, a byte field
// the same in either order.
constexpr int32_t kExcludedTablesPayloadSize = 32;

struct ExcludedTablesRequest {
    uint8_t tables[kExcludedTablesPayloadSize] = {};
};

std::vector<uint8_t> EncodeExcludedTables(const ExcludedTablesRequest& request);
inline std::vector<uint8_t> EncodeRequest(const ExcludedTablesRequest& m, bool) { return EncodeExcludedTables(m); }
bool DecodeExcludedTables(WireReader& reader, int32_t length, ExcludedTablesRequest* request);

// 46 `req_userinfo`: {s16 link}. The reply: {the station's name as a
// Pascal string in 32 bytes, s16 the link's user number, the process's name
// the same way}.
constexpr int32_t kLinkUserInfoReplySize = 66;
constexpr int32_t kLinkUserNameField = 32;

struct LinkUserInfoRequest {
    int16_t link = 0;
};

std::vector<uint8_t> EncodeLinkUserInfo(const LinkUserInfoRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const LinkUserInfoRequest& m, bool swap) { return EncodeLinkUserInfo(m, swap); }
bool DecodeLinkUserInfo(WireReader& reader, int32_t length, LinkUserInfoRequest* request);

struct LinkUserInfoReply {
    // At most kLinkUserNameField - 1 characters each; longer ones are cut.
    std::string station;
    int16_t user = 0;
    std::string process;
};

void WriteLinkUserInfoReply(const LinkUserInfoReply& reply, WireWriter& writer);
// False when the reply is short; a name's length byte past its field is
// cut to the field.
bool DecodeLinkUserInfoReply(WireReader& reader, LinkUserInfoReply* reply);

// `req_setlogfile`: {the log's file name as a Pascal string}; empty stops
// the log.
struct LogFileRequest {
    std::string name;
};

// The name is cut at 255 characters.
std::vector<uint8_t> EncodeLogFile(const LogFileRequest& request);
inline std::vector<uint8_t> EncodeRequest(const LogFileRequest& m, bool) { return EncodeLogFile(m); }
bool DecodeLogFile(WireReader& reader, int32_t length, LogFileRequest* request);

// 41 `req_hello` keeps a link alive: no payload, or {s16 value}; the value
// kHelloQuitNotice tells the server that the client goes.
constexpr int16_t kHelloQuitNotice = 1;

struct HelloRequest {
    bool hasValue = false;
    int16_t value = 0;
};

std::vector<uint8_t> EncodeHello(const HelloRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const HelloRequest& m, bool swap) { return EncodeHello(m, swap); }
// False when the payload is neither empty nor one word.
bool DecodeHello(WireReader& reader, int32_t length, HelloRequest* request);

// 127 `req_currenttime`: no payload, or {s16 value} as the resource files
// send it (1); the reply is the server's clock in seconds (u32).
struct ClockRequest {
    bool hasValue = false;
    int16_t value = 0;
};

std::vector<uint8_t> EncodeClock(const ClockRequest& request, bool swap);
// False when the payload is neither empty nor one word.
bool DecodeClock(WireReader& reader, int32_t length, ClockRequest* request);

// The password system's request codes and the access-control errors the
// server answers them with: the client's user tables and the server's user
// requests both name them.
#pragma once

#include "protocol/UserRecords.h"

#include <cstdint>
#include <vector>

class WireReader;

// Request codes of the password system.
constexpr int16_t req_doisdialogpass = 72;
constexpr int16_t req_testpass = 73;
constexpr int16_t req_getlistusers = 74;
constexpr int16_t req_ecrispass = 75;
constexpr int16_t req_lispass = 76;
constexpr int16_t req_ecrisgroups = 77;
constexpr int16_t req_passcount = 78;
constexpr int16_t req_ecrisgroupsu = 80;
// A plug-in's group changed: the 16-bit access id.
constexpr int16_t req_updatemodulepass = 132;
constexpr int16_t req_ValidateIdentInfo = 179;
constexpr int16_t req_OKPass = 180;
constexpr int16_t req_GetListOfGroupsAndUsers = 181;

// Access-control errors.
constexpr int16_t kErrNotAllowed = -9991;
constexpr int16_t kErrPasswordsHeldElsewhere = -9937;
constexpr int16_t kErrNoSuchUser = -9979;
constexpr int16_t kErrIdentificationRefused = -9978;

// 132 `req_updatemodulepass`: {s16 the plug-in's access id}.
struct PluginGroupRequest {
    int16_t accessId = 0;
};

std::vector<uint8_t> EncodePluginGroup(const PluginGroupRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const PluginGroupRequest& m, bool swap) { return EncodePluginGroup(m, swap); }
// False when the payload is shorter than the id.
bool DecodePluginGroup(WireReader& reader, int32_t length, PluginGroupRequest* request);

// 179 `req_ValidateIdentInfo`: {the identification an external password
// module produced, its own bytes in its own order}. No byte of it is this
// system's to convert: the server that validates it reads it as the module
// wrote it.
struct ExternalIdentityRequest {
    std::vector<uint8_t> output;
};

std::vector<uint8_t> EncodeExternalIdentity(const ExternalIdentityRequest& request);
inline std::vector<uint8_t> EncodeRequest(const ExternalIdentityRequest& m, bool) { return EncodeExternalIdentity(m); }
// The whole payload is the identification; always true.
bool DecodeExternalIdentity(WireReader& reader, int32_t length, ExternalIdentityRequest* request);

// 73 `req_testpass`: {the scrambled password as a Pascal string in a field
// of 16 bytes, s16 the user's number}.
constexpr int32_t kTestPasswordFieldSize = 16;

struct TestPasswordRequest {
    // The scrambled password as a Pascal string; at most kPasswordMax
    // characters go out, a longer one is cut.
    std::vector<uint8_t> scrambled;
    int16_t user = 0;
};

std::vector<uint8_t> EncodeTestPassword(const TestPasswordRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const TestPasswordRequest& m, bool swap) { return EncodeTestPassword(m, swap); }
// False when the payload is shorter than the field and the number; a
// length byte past kPasswordMax is cut to it.
bool DecodeTestPassword(WireReader& reader, int32_t length, TestPasswordRequest* request);

// 74 `req_getlistusers`: {s16 what the list holds; the client asks for
// kUserListBothTables}.
constexpr int16_t kUserListBothTables = 2;

struct UserListRequest {
    int16_t mode = kUserListBothTables;
};

std::vector<uint8_t> EncodeUserList(const UserListRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const UserListRequest& m, bool swap) { return EncodeUserList(m, swap); }
bool DecodeUserList(WireReader& reader, int32_t length, UserListRequest* request);

// 76 `req_lispass` (the user to read) and 180 `req_OKPass` (the group
// asked about): {s16 number}.
struct UserNumberRequest {
    int16_t number = 0;
};

std::vector<uint8_t> EncodeUserNumber(const UserNumberRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const UserNumberRequest& m, bool swap) { return EncodeUserNumber(m, swap); }
bool DecodeUserNumber(WireReader& reader, int32_t length, UserNumberRequest* request);

// 75 `req_ecrispass`: {the user record, s16 the user's number; -1 and -2
// make a new user of the first and the second table}.
struct WriteUserRequest {
    UserRecord record;
    int16_t user = 0;
};

std::vector<uint8_t> EncodeWriteUser(const WriteUserRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const WriteUserRequest& m, bool swap) { return EncodeWriteUser(m, swap); }
// False when the payload is shorter than the record and the number.
bool DecodeWriteUser(WireReader& reader, int32_t length, WriteUserRequest* request);

// 77 `req_ecrisgroups` and 80 `req_ecrisgroupsu`: one of the two group
// tables in the form ReadGroupTable reads.
struct GroupTableRequest {
    std::vector<GroupDefinition> groups;
};

// kUserErrTooLong, and nothing in *out, when a count does not fit 16 bits.
[[nodiscard]] int16_t EncodeGroupTable(const GroupTableRequest& request, bool swap, std::vector<uint8_t>* out);
inline int16_t EncodeRequestChecked(const GroupTableRequest& m, bool swap, std::vector<uint8_t>* out)
{
    return EncodeGroupTable(m, swap, out);
}
// False when the table does not read whole from the payload.
bool DecodeGroupTable(WireReader& reader, int32_t length, GroupTableRequest* request);

// The password system's request codes and the access-control errors the
// server answers them with: the client's user tables and the server's user
// requests both name them.
#pragma once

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
// False when the payload is shorter than the id.
bool DecodePluginGroup(WireReader& reader, int32_t length, PluginGroupRequest* request);

// What the request channel and the server both put in the frames they
// exchange over a link: the request codes the frames treat apart, the reply
// kinds that come before the final reply header, the busy answer and the
// payload masking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WireReader;

constexpr int16_t req_search = 35;
constexpr int16_t req_sort = 36;
constexpr int16_t req_selret = 93;
constexpr int16_t req_searchinsel = 97;
constexpr int16_t req_join = 122;
constexpr int16_t req_sendid2 = 196;

// The identity request (196): four 32-byte Pascal strings (owner, user,
// scrambled password, process name), then a zero word. A link's first
// identification carries the client's marker (three Mac Roman bullets) in
// place of the user name.
constexpr int32_t kIdentityPayloadSize = 130;
constexpr int32_t kIdentityUserOffset = 32;
constexpr int32_t kIdentityPasswordOffset = 64;
constexpr int32_t kIdentityZeroOffset = 128;
constexpr unsigned char kClientIdentityMarker[4] = { 3, 0xA5, 0xA5, 0xA5 };
constexpr int32_t kIdentityFieldSize = 32;
constexpr int32_t kIdentityFieldLimit = kIdentityFieldSize - 1;

// The identity's fields, each the bytes of its Pascal string (the
// scrambled password's too); the same in either wire order.
struct IdentityRequest {
    std::string owner;
    std::string user;
    std::string password;
    std::string process;
};

// Each field is cut to kIdentityFieldLimit bytes; the rest of its 32 bytes
// and the zero word are 0.
std::vector<uint8_t> EncodeIdentity(const IdentityRequest& request);
inline std::vector<uint8_t> EncodeRequest(const IdentityRequest& m, bool) { return EncodeIdentity(m); }
// False unless the payload is exactly the identity, its zero word 0 and no
// length byte past its field.
bool DecodeIdentity(WireReader& reader, int32_t length, IdentityRequest* request);
// Whether the identity's user is the client's marker of a first
// identification.
bool IsClientIdentityMarker(const std::string& user);

// The server answers a request it cannot take now with this error.
constexpr int16_t kClientErrServerBusy = -9976;

// Reply kinds that come before the final header.
constexpr int16_t kReplyKindNotices = 3;
constexpr int16_t kReplyKindProgress = 4;
constexpr int16_t kReplyKindMessages = 5;
constexpr int32_t kResourceNoticeSize = 12;
// A notice with this action is a message for a language process.
constexpr uint8_t kNoticeActionMessage = 5;

// XORs every whole 32-bit word of data with mask (host memory order); the 1
// to 3 trailing bytes and a block under 4 bytes are left alone.
void XorMaskBuffer(void* data, int32_t length, uint32_t mask);

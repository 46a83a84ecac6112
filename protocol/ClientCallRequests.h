// The registered clients' requests and the method started on the server as
// typed messages, encoded and decoded here for the client and the server
// alike. Names travel as Pascal strings in 32-byte fields (at most 31
// characters); the parameters of a call are typed values
// (protocol/CallParameters.h). Decoding checks sizes, names' lengths and
// that the parameters read whole, nothing more: which names exist and who
// may take a call is the server's rule.
#pragma once

#include "protocol/CallParameters.h"

#include <cstdint>
#include <string>
#include <vector>

class WireReader;
class WireWriter;

// The request codes.
constexpr int16_t req_ExecOnServer = 146;
constexpr int16_t req_registerclient = 173;
constexpr int16_t req_unregisterclient = 174;
constexpr int16_t req_getregclients = 175;
constexpr int16_t req_execonclient = 176;
constexpr int16_t req_getproctoexec = 177;

constexpr int32_t kClientCallNameField = 32;
constexpr int32_t kClientCallNameLimit = kClientCallNameField - 1;

// 173 `req_registerclient`, 174 `req_unregisterclient` and 177
// `req_getproctoexec`: {the user's name, the registration's name}.
constexpr int32_t kClientRegistrationPayloadSize = 2 * kClientCallNameField;

struct ClientRegistrationRequest {
    std::string user;
    std::string name;
};

// Names longer than a field holds are cut.
std::vector<uint8_t> EncodeClientRegistration(const ClientRegistrationRequest& request);
inline std::vector<uint8_t> EncodeRequest(const ClientRegistrationRequest& m, bool) { return EncodeClientRegistration(m); }
// False when the payload is short or a name's length byte passes its field.
bool DecodeClientRegistration(WireReader& reader, int32_t length, ClientRegistrationRequest* request);

// 175 `req_getregclients`: {u8 0}, a byte the same in either order.
struct RegisteredClientsRequest {};

std::vector<uint8_t> EncodeRegisteredClientsRequest(const RegisteredClientsRequest& request);
inline std::vector<uint8_t> EncodeRequest(const RegisteredClientsRequest& m, bool) { return EncodeRegisteredClientsRequest(m); }
// False when the payload is shorter than its byte.
bool DecodeRegisteredClientsRequest(WireReader& reader, int32_t length, RegisteredClientsRequest* request);

// The reply of 175: {s16 count, then per client its name's field and s32
// its link}.
constexpr int32_t kListedClientSize = kClientCallNameField + 4;

struct RegisteredClient {
    std::string name;
    int32_t link = 0;
};

void WriteRegisteredClients(const std::vector<RegisteredClient>& clients, WireWriter& writer);
// False when the count is negative or the reply shorter than it says; a
// name's length byte past its field is cut to the field.
bool DecodeRegisteredClients(WireReader& reader, std::vector<RegisteredClient>* clients);

// 176 `req_execonclient`, and each call 177 hands over: {the method's
// name, the client's name, 68 bytes the caller leaves 0, s16 parameter
// count, the parameters}.
constexpr int32_t kClientCallHeaderSize = 134;

struct ClientCallRequest {
    std::string method;
    std::string client;
    std::vector<CallParameter> parameters;   // at most 32,767
};

// False, with part of the call written, when a parameter does not encode
// or there are more than 32,767.
bool WriteClientCall(const ClientCallRequest& request, WireWriter& writer);
int16_t EncodeRequestChecked(const ClientCallRequest& request, bool swap, std::vector<uint8_t>* out);
// False when the header is short, a name's length byte passes its field,
// the count is negative or the parameters do not fill the rest exactly.
bool DecodeClientCall(WireReader& reader, int32_t length, ClientCallRequest* request);

// 146 `req_ExecOnServer`: {the method's name, the process's name, s32
// stack, s32 1, s16 parameter count (-1 for none), u8 1 for a unique
// process, u8 0, the parameters}; the reply is the process's s32 number.
constexpr int32_t kServerProcessHeaderSize = 76;

struct ServerProcessRequest {
    std::string method;
    std::string process;
    int32_t stack = 0;
    // The count sent: the parameters', or -1 (or 0) with none.
    int16_t count = -1;
    bool unique = false;
    std::vector<CallParameter> parameters;
};

// kCallNotEncoded, with *out empty, when the count is not the parameters'
// (nor -1 or 0 with none) or a parameter does not encode.
int16_t EncodeRequestChecked(const ServerProcessRequest& request, bool swap, std::vector<uint8_t>* out);
// False when the header is short, a name's length byte passes its field,
// the count is below -1 or the parameters do not fill the rest exactly.
bool DecodeServerProcess(WireReader& reader, int32_t length, ServerProcessRequest* request);

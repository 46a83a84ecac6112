// The SOAP server at /KQSOAP: a POST whose URL begins with "/KQSOAP" is
// read as a SOAP 1.1 or 1.2 request, its method found by name among the
// published methods, run with the request's parameters bound to the
// method's input arguments, and answered with its output arguments in a
// response envelope: RPC style (SOAP-encoded, xsi:type, arrays as
// SOAP-ENC:Array after the wrapper) or, under "/KQSOAP/DOC", document style
// (literal elements in the ns1 namespace). Every failure is a fault with
// HTTP status 500. The reply is built whole in memory and handed back to
// the web process, which sends it. One thread: the method runs in the web
// process that serves the request and may yield.
#pragma once

#include <cstdint>
#include <string>

class VWebContext;
class SOAP_Handlers;
struct WebServerSettings;

// Fault kinds.
constexpr int32_t kSoapFaultVersionMismatch = 1;
constexpr int32_t kSoapFaultMustUnderstand = 2;
constexpr int32_t kSoapFaultSender = 3;
constexpr int32_t kSoapFaultReceiver = 4;

// The whole reply (head and body) to the request. body is what was read
// of the request's body, readError the connection error of that read (0:
// none).
std::string HandleSoapRequest(VWebContext& context, const std::string& body, int16_t readError,
    const WebServerSettings& settings);
// Whether the request is one for HandleSoapRequest: a POST to "/KQSOAP...".
bool IsSoapRequestURL(const std::string& url);

// A fault reply: SOAP 1.2 form when the request is one, else SOAP 1.1.
std::string WriteSoapFault(const SOAP_Handlers* request, int32_t kind, const std::string& message);

// The reply head's fields after the status line: Server, Date, the Basic
// realm for 401, Content-Length and Content-type for a body, the custom
// fields, and the empty line.
std::string WriteReplyHeaders(int32_t status, int64_t contentLength, const std::string& realm);

// The XSD type of a language value type, given its declared type (a BLOB
// declared as text is a string).
const char* SoapXsdTypeName(uint8_t valueType, uint8_t declaredType);

// The WSDL document of the published methods, at /KQWSDL (RPC style:
// SOAP-encoded messages addressed to "/KQSOAP/") and /KQWSDL/DOC (document
// style: literal messages with schema elements, addressed to
// "/KQSOAP/DOC"): the methods offered as web services and published in the
// WSDL, their arguments as message parts, the array types they use, one
// port type, one binding and one service whose address is the request's
// host. One thread; nothing yields while it is written.
#pragma once

#include <cstdint>
#include <string>

class VWebContext;
struct WebServerSettings;

// The whole reply (head and document) to the request for the URL.
std::string GenerateWsdl(VWebContext& context, const WebServerSettings& settings, uint16_t port, bool secure);
// Whether the URL is one of the family ("/KQWSDL" alone or followed by "/").
bool IsWsdlURL(const std::string& url);

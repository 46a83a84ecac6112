// Form bodies posted to the web server (application/x-www-form-urlencoded,
// the query of a GET that carries form data, and multipart/form-data): the pairs, their names
// and values %-decoded, each named by its kind as the generated pages name
// their inputs ("KQVar-" or "KQVar." and a variable, "KQField-" and a table
// and field, radio groups with "KQradio", image inputs as N.x and N.y), and
// whether the body asks to cancel or to accept. Pure: nothing here assigns.
//
// Bounds: at most kWebPostMaxPairs pairs (the rest is ignored and the
// decode reports it), names cut to kWebPostMaxName bytes and values to
// kWebPostMaxValue bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kWebPostMaxPairs = 4096;
constexpr size_t kWebPostMaxName = 255;
constexpr size_t kWebPostMaxValue = 32767;

enum class WebPostedKind : uint8_t {
    kProcessVariable,   // a name without "-" or "." (or one no other kind takes)
    kVariableObject,    // "KQVar-NAME" / "KQVar.NAME": an object showing a variable
    kRadio,             // "...KQradio...": the value names the variable
    kField,             // "KQField-T-F"
    kOther,             // a name with a separator that is none of the above (image clicks among them)
};

struct WebPostedPair {
    WebPostedKind kind = WebPostedKind::kProcessVariable;
    std::string name;      // the whole decoded name
    std::string target;    // the variable, the field's "T-F", or (for a radio) the value
    std::string value;     // the decoded value
    bool dashScope = false;   // the separator was "-" (else ".")
    bool file = false;        // a multipart body's file part
};

struct WebDecodedPost {
    std::vector<WebPostedPair> pairs;
    bool cancel = false;   // a raw pair holds "cancel"
    bool accept = false;   // a raw pair holds "accept" (wins over cancel)
    bool truncated = false;   // more pairs than the bound
};

WebDecodedPost WebDecodeFormPost(const std::string& body);

// Gives a pair whose name and value are set its kind and target.
void ClassifyPostedPair(WebPostedPair* pair);

// The boundary of a multipart/form-data body, from the request's header
// text: after "\nContent-Type: multipart/form-data" (in any case), the
// bytes from the first "=" to the next CR; empty when either is missing or
// the boundary is longer than 255 bytes.
std::string GetMultipartBoundary(const std::string& header);
// A multipart/form-data body: each part from two bytes after a boundary to
// the last CR before the next one, its header holding
// "Content-Disposition: form-data; name" and ending in an empty line (the
// first part that does not stops the decoding). The name is the text in
// the quotation marks after it; the value follows the closing mark and the
// line ends there: a plain field's value is its part's body, a file's
// (flagged) begins with its "; filename" and the rest of its header. Names
// and values within the bounds above; nothing is percent-decoded.
WebDecodedPost WebDecodeMultipartPost(const std::string& body, const std::string& boundary);
// The body by its boundary: multipart with one, else URL-encoded.
WebDecodedPost WebDecodePost(const std::string& body, const std::string& boundary);

// Fuzz target: the decoders of form bodies posted to the web server. The
// input is the body a browser sent (or the query of a GET that carries
// form data), read as URL-encoded pairs and, with the boundary its first
// line names (after the "--" a browser puts before it), as a
// multipart/form-data body. Every pair comes out within the bounds, a
// value never runs past the body's bytes, and nothing may crash.
#include "web/WebFormPost.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(const WebDecodedPost& post, size_t bodySize)
{
    if (post.pairs.size() > kWebPostMaxPairs)
        std::abort();
    size_t total = 0;
    for (const WebPostedPair& pair : post.pairs) {
        if (pair.name.size() > kWebPostMaxName || pair.value.size() > kWebPostMaxValue)
            std::abort();
        // A radio group's value names its variable; its own value is part of the name.
        total += pair.name.size() + (pair.kind == WebPostedKind::kRadio ? pair.target.size() : pair.value.size());
    }
    // Decoding only shortens: the pairs hold no more bytes than the body.
    if (total > bodySize)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    Check(WebDecodeFormPost(body), body.size());
    const size_t lineEnd = body.find('\r');
    std::string boundary = body.substr(0, lineEnd == std::string::npos ? 0 : lineEnd);
    if (boundary.compare(0, 2, "--") == 0)
        boundary.erase(0, 2);
    Check(WebDecodeMultipartPost(body, boundary), body.size());
    const std::string header = "POST / HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=" + body.substr(0, 300) + "\r\n";
    if (GetMultipartBoundary(header).size() > 255)
        std::abort();
    return 0;
}

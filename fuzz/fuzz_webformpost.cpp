// Fuzz target: the decoder of form bodies posted to the web server. The
// input is the body a browser sent (or the query of a GET that carries
// form data). Every pair comes out within the bounds, a value never runs
// past the body's bytes, and nothing may crash.
#include "web/WebFormPost.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const WebDecodedPost post = WebDecodeFormPost(body);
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
    if (total > body.size())
        std::abort();
    return 0;
}

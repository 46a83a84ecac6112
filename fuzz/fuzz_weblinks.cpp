// Fuzz target: the link rewriting of a session's pages. The input is a
// page of the web folder (its first byte picks the page's own name); the
// rewriting must end, keep every byte outside the link values, grow the
// page by a bounded amount, and never crash.
#include "web/WebContextSessions.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string page(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string name = (data[0] & 1) != 0 ? "index.html" : "";
    const std::string out = WebRewriteLinks(page, "1234567.89", name);
    // A value of n bytes becomes at most a prefix, 3n encoded bytes, the
    // page's name and the reference.
    if (out.size() > page.size() * 8 + 4096)
        std::abort();
    // Pages without a double quote have no value to rewrite.
    if (page.find('"') == std::string::npos && out != page)
        std::abort();
    return 0;
}

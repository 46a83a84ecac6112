// Fuzz target: the reader of a design comment resource (a method's comment
// the WSDL gives as its operation's documentation), styled or plain, as the
// structure stores it. The text never holds more bytes than the resource
// after its header, and nothing may crash.
#include "web/PublishedMethods.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = DesignCommentText(data, size);
    if (!text.empty() && text.size() + 8 > size)
        std::abort();
    return 0;
}

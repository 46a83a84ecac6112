// Fuzz target: the request another copy of the program hands to the running
// one over the local socket. A request that reads must hold at most the
// accepted number of strings and bytes, and write back to the same bytes.
#include "fuzz/FuzzSupport.h"

#include "platform/native/NativeSingleInstance.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> request;
    if (!NativeParseInstanceRequest(data, size, &request))
        return 0;
    std::string again;
    if (!NativeFormatInstanceRequest(request, &again) || again.size() != size
        || std::memcmp(again.data(), data, size) != 0)
        std::abort();
    return 0;
}

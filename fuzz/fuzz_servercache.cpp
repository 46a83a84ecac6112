// Fuzz target: the server resource cache's reading of server replies. The
// input scripts the server's answers (ServerScript.h) to a whole client
// session: the server's file list (194), its clock (127), the resource map
// with the bytes that follow it (32), the records of a whole type (201) and
// single resources (24), in either byte order. No reply may crash the
// client, overrun a buffer or damage its local cache file.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ServerScript.h"

#include "framework/files/ByteSwapDescription.h"
#include "framework/files/PseudoResManager.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static bool ready = false;
    if (!ready) {
        CreatePseudoResManager();
        // Replies in the other byte order convert by the program's own
        // descriptions.
        (void)LoadByteSwapDescriptionsFromPath(KQ_BYTESWAP_PATH);
        std::atexit(UnloadByteSwapDescriptions);
        ready = true;
    }
    static const std::string cachePath = FuzzScratchPath("cache.res");
    ScriptedServer server(data, size);
    (void)RunClientSession(cachePath);   // only a crash or a leak counts
    return 0;
}

// Fuzz target: the client's reading of the server's file lists and files.
// The input scripts the server's answers (ServerScript.h) to the
// synchronisation of three kinds of server files: the list (143), each
// file's lengths and the bytes that follow (144), the structure's check
// value (117) and image (121), in either byte order. No answer may crash
// the client, overrun a buffer, or make it write or delete anything outside
// its own folders.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ServerScript.h"

#include "framework/files/ByteSwapDescription.h"
#include "net/RequestChannel.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static bool ready = false;
    if (!ready) {
        RegisterRequestChannel();
        (void)LoadByteSwapDescriptionsFromPath(KQ_BYTESWAP_PATH);   // only a crash or a leak counts
        std::atexit(UnloadByteSwapDescriptions);
        ready = true;
    }
    static const std::string root = FuzzScratchPath("files") + "/";
    ScriptedServer server(data, size);
    (void)RunServerFilesSession(root);   // only a crash or a leak counts
    return 0;
}

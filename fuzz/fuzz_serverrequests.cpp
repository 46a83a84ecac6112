// Fuzz target: kqserver's reading of requests. The input is a stream of
// requests as they arrive on a link ({s16 code, s32 length, payload}, in
// this machine's order, or the other order when the first byte is odd),
// each handed to the dispatcher over a real store of two server files. No
// request may crash the server or read past its payload.
#include "fuzz/FuzzSupport.h"

#include "server/RequestDispatcher.h"
#include "server/ServerResourceStore.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/PseudoResManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static bool ready = false;
    if (!ready) {
        CreatePseudoResManager();
        ready = true;
    }
    if (size < 1)
        return 0;
    bool swap = (data[0] & 1) != 0;
    ++data;
    --size;
    static const std::string structure = FuzzScratchPath("Structure");
    static const std::string companion = FuzzScratchPath("StructureData");
    std::remove(structure.c_str());
    std::remove(companion.c_str());
    {
        ServerResourceStore store;
        int32_t ref = 0;
        if (store.AddFile(structure.c_str(), FourCC("BAS5"), &ref) != 0
            || store.AddFile(companion.c_str(), FourCC("AlDB"), &ref) != 0)
            return 0;
        RequestDispatcher dispatcher(store);
        dispatcher.SetWireOrder(swap ? (HostByteOrder() == kByteOrderBig ? kByteOrderLittle
                                                                          : kByteOrderBig)
                                     : HostByteOrder());
        int16_t client = dispatcher.ConnectClient();
        int16_t other = dispatcher.ConnectClient();
        size_t at = 0;
        for (int32_t count = 0; count < 64 && at + 6 <= size; ++count) {
            uint16_t code;
            uint32_t length;
            std::memcpy(&code, data + at, 2);
            std::memcpy(&length, data + at + 2, 4);
            if (swap) {
                code = SwapBytes16(code);
                length = SwapBytes32(length);
            }
            at += 6;
            if (length > size - at)
                length = uint32_t(size - at);
            DispatchResult result;
            dispatcher.Dispatch(count % 3 == 2 ? other : client, int16_t(code), data + at,
                int32_t(length), &result);
            at += length;
            ResourceChangeNotice notice;
            while (dispatcher.NextNotice(other, &notice)) {
            }
        }
    }
    return 0;
}

// Fuzz target: the byte-order converter of the program's own resource
// types. The first two bytes choose the type (an index into the shell's
// list, big-endian); the rest is the resource's data. A copy of exactly the
// data's size is converted in and out, so that any byte touched past the
// end is caught; the rules whose counts are read in host order in both
// directions must give the data back.
#include "fuzz/FuzzSupport.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ByteOrderConversion.h"
#include "framework/files/ByteSwapDescription.h"
#include "framework/files/StructureResourceConversion.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Types converted by the shell's own rules (not passed on to another
// converter): in then out gives the data back.
bool RoundTrips(uint32_t type)
{
    switch (type) {
    case FourCC("TBar"): case FourCC("KBND"): case FourCC("KBNX"): case FourCC("MITM"):
    case FourCC("MMBR"): case FourCC("CUST"): case FourCC("WKTA"): case FourCC("WKCA"):
    case FourCC("snd "): case FourCC("ExtW"): case FourCC("euro"): case FourCC("RegS"):
    case FourCC("TOOL"): case FourCC("MSTL"): case FourCC("Styl"): case FourCC("ZRNT"):
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static bool ready = false;
    if (!ready) {
        ready = true;
        (void)LoadByteSwapDescriptionsFromPath(KQ_BYTESWAP_PATH);   // only a crash or a leak counts
        std::atexit(UnloadByteSwapDescriptions);
    }
    if (size < 2)
        return 0;
    const uint16_t index = uint16_t((data[0] << 8) | data[1]) % uint16_t(ShellSwappedTypeCount() + 1);
    const std::vector<uint8_t> original(data + 2, data + size);
    std::vector<uint8_t> copy = original;
    copy.shrink_to_fit();
    uint8_t* bytes = copy.empty() ? nullptr : copy.data();
    const auto length = int32_t(copy.size());
    (void)ShellResourceSwapCallback(kSwapDirectionIn, index, length, bytes);
    (void)ShellResourceSwapCallback(kSwapDirectionOut, index, length, bytes);
    if (int32_t(index) < ShellSwappedTypeCount() && RoundTrips(SwappedTypeList[index]) && copy != original)
        std::abort();
    // The shell's record types by their descriptions, the customisation
    // record among them.
    if (int32_t(index) < ShellSwappedTypeCount()) {
        (void)ConvertShellResourceByteOrder(true, SwappedTypeList[index], length, bytes);    // any answer
        (void)ConvertShellResourceByteOrder(false, SwappedTypeList[index], length, bytes);   // any answer
    }
    // The file converter over the same data, with the index as a type too.
    const uint32_t type = int32_t(index) < ShellSwappedTypeCount() ? SwappedTypeList[index] : FourCC("MACU");
    (void)ConvertShellResourceFile(1, type, uint32_t(copy.size()), bytes);
    return 0;
}

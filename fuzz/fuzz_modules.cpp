// Fuzz target: the module resources of a structure. The input is a 16-bit
// length, that many bytes of 'MODK', and the rest as its 'MAPK'. A module
// that reads must write a form that reads back to the same lists.
#include "fuzz/FuzzSupport.h"

#include "structure/Modules.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

Handle HandleOf(const uint8_t* bytes, size_t size)
{
    Handle h = TbNewHandle(int32_t(size));
    if (h != nullptr && size != 0)
        std::memcpy(*h, bytes, size);
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    FuzzReader reader(data, size);
    size_t got = 0;
    const uint8_t* moduleBytes = reader.Bytes(reader.U16(), &got);
    Handle moduleBlock = HandleOf(moduleBytes, got);
    Handle mapBlock = HandleOf(reader.Rest(), reader.Remaining());
    {
        Module module(moduleBlock, mapBlock);
        if (module.IsBuilt()) {
            Handle again = TbNewHandle(0);
            Handle againMap = TbNewHandle(0);
            if (module.WriteToHandle(&again, 0) == 0 && module.WriteMapToHandle(againMap) == 0) {
                Module back(again, againMap);
                if (!back.IsBuilt())
                    std::abort();
                for (int32_t list = 0; list < kModuleObjectListCount; ++list) {
                    if (back.Objects(list).size() != module.Objects(list).size())
                        std::abort();
                }
            }
            TbDisposeHandle(again);
            TbDisposeHandle(againMap);
        }
    }
    TbDisposeHandle(moduleBlock);
    TbDisposeHandle(mapBlock);
    return 0;
}

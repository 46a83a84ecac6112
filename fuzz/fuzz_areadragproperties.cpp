// Fuzz target: the drag-and-drop properties a plug-in hands over for a
// plug-in area of a form (host call 524) and reads back (525). A block the
// host takes comes back byte for byte; one it refuses leaves the area's
// properties as they were.
#include "fuzz/FuzzSupport.h"

#include "plugins/FormAreas.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kArea = 0x4B70;

class OneArea final : public FormAreaAccess {
public:
    bool GetDragProperties(int32_t reference, std::vector<uint8_t>* out) override
    {
        *out = properties;
        return reference == kArea;
    }
    bool SetDragProperties(int32_t reference, const std::vector<uint8_t>& bytes) override
    {
        if (reference != kArea)
            return false;
        properties = bytes;
        return true;
    }
    bool SetOwnFocus(int32_t, bool) override { return false; }
    bool ObjectDragPropertiesAt(Point, std::vector<uint8_t>*) override { return false; }

    std::vector<uint8_t> properties;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    OneArea area;
    area.properties = {9, 9};
    SetFormAreaAccess(&area);
    Handle handle = TbNewHandle(int32_t(size));
    if (handle == nullptr)
        return 0;
    if (size != 0)
        std::memcpy(*handle, data, size);
    HostParamBlock set{};
    set.param1 = kArea;
    set.pointer = handle;
    HostSetAreaDragPropertiesCall(set);
    const bool taken = set.error == 0;
    if (taken != AcceptAreaDragProperties(data, int32_t(size)))
        std::abort();
    if (taken ? area.properties != std::vector<uint8_t>(data, data + size)
              : area.properties != std::vector<uint8_t>{9, 9})
        std::abort();
    HostParamBlock get{};
    get.param1 = kArea;
    HostGetAreaDragPropertiesCall(get);
    auto copy = static_cast<Handle>(get.pointer);
    if (get.error != 0 || copy == nullptr || TbGetHandleSize(copy) != int32_t(area.properties.size())
        || std::memcmp(*copy, area.properties.data(), area.properties.size()) != 0)
        std::abort();
    TbDisposeHandle(copy);
    TbDisposeHandle(handle);
    SetFormAreaAccess(nullptr);
    return 0;
}

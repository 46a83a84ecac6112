// Fuzz target: a 'CTDC' block among other clipboard data, found and read
// into a list of objects. Whatever the bytes, the reader answers an error
// or a list; a list it accepts goes onto a clipboard block again, and that
// block reads back into a list that goes onto a block once more.
#include "fuzz/FuzzSupport.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace plotwell;

std::vector<uint8_t> Block(ChartArea& area, Handle objects)
{
    Handle block = ChartNewHandle(0);
    if (AppendChartData(area, objects, block) != 0)
        std::abort();   // objects that were read go onto the clipboard again
    const auto* p = reinterpret_cast<const uint8_t*>(*block);
    std::vector<uint8_t> bytes(p, p + TbGetHandleSize(block));
    ChartDisposeHandle(block);
    return bytes;
}

} // namespace

// Laying a chart out measures its texts in fonts that fontconfig finds;
// fontconfig keeps the character sets of its configuration addressed by
// offsets, not pointers, so the leak checker cannot see that the
// configuration still holds them. They live for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size > 1 << 20)
        return 0;
    auto area = std::make_unique<ChartArea>();
    std::memset(area.get(), 0, sizeof(ChartArea));
    ResetViewport(*area);
    Handle objects = nullptr;
    if (ReadChartDataTable(*area, data, int32_t(size), &objects) != 0) {
        if (objects != nullptr)
            std::abort();   // a refused block gives no list
        return 0;
    }
    const std::vector<uint8_t> first = Block(*area, objects);
    Handle again = nullptr;
    if (ReadChartDataTable(*area, first.data(), int32_t(first.size()), &again) != 0)
        std::abort();
    (void)Block(*area, again);
    DisposeObjectList(*area, &again);
    DisposeObjectList(*area, &objects);
    return 0;
}

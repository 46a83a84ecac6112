// Fuzz target: a picture with chart data after it (what a picture field,
// the clipboard or the language hands a chart area), loaded into an area.
// Whatever the bytes, the load answers an error or leaves the area a
// document; a document it accepts goes into a picture with its data
// again, and that picture loads once more.
#include "fuzz/FuzzSupport.h"

#include "chart/commands/ChartDocumentCommands.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace plotwell;

std::unique_ptr<ChartArea> NewArea()
{
    auto area = std::make_unique<ChartArea>();
    std::memset(area.get(), 0, sizeof(ChartArea));
    ResetViewport(*area);
    return area;
}

void Release(ChartArea& area)
{
    ReleaseAreaDocument(area);
    ChartDisposeHandle(area.printRecord);
    area.printRecord = nullptr;
}

} // namespace

// As in the other chart targets: fontconfig's configuration lives for the
// process, addressed by offsets the leak checker cannot follow.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size > 1 << 20)
        return 0;
    auto area = NewArea();
    Handle given = ChartNewHandle(int32_t(size));
    if (given == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(*given, data, size);
    const int16_t err = LoadDocumentFromHandle(*area, /*reload=*/true, given);
    ChartDisposeHandle(given);
    if (err != 0 || area->objects == nullptr) {
        Release(*area);
        return 0;
    }
    // What was loaded goes into chart data again and loads back.
    Handle block = ChartNewHandle(0);
    if (AppendChartDataBlock(*area, /*settings=*/true, area->objects, block) != 0)
        std::abort();
    auto again = NewArea();
    ChartSetHandleSize(block, TbGetHandleSize(block) + 6);
    if (LoadDocumentFromHandle(*again, /*reload=*/true, block) != 0)
        std::abort();
    if (HandleListCount(again->objects) != HandleListCount(area->objects))
        std::abort();
    ChartDisposeHandle(block);
    Release(*again);
    Release(*area);
    return 0;
}

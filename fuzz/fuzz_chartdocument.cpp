// Fuzz target: a chart document file read into a chart area, in either
// byte order. Whatever the bytes, the reader answers an error or a page;
// a page it accepts is drawn into a bitmap (its picture objects scaled,
// placed or turned by their angles), writes out again, and that document
// reads back and writes again (its charts laid out anew each time).
#include "fuzz/FuzzSupport.h"

#include "chart/charts/ChartPens.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartLinks.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartObjects.h"

#include "framework/graphics/MemoryBitmapDC.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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
    DisposeObjectList(area, &area.objects);
    DisposeLinkRecords(area);
    ChartDisposeHandle(area.printRecord);
    area.printRecord = nullptr;
}

std::vector<uint8_t> Written(ChartArea& area)
{
    Handle block = ChartNewHandle(0);
    if (WriteChartDocument(area, block, 0) != 0)
        std::abort();   // a page that was read writes out again
    const auto* p = reinterpret_cast<const uint8_t*>(*block);
    std::vector<uint8_t> bytes(p, p + TbGetHandleSize(block));
    ChartDisposeHandle(block);
    return bytes;
}

// The page drawn as an area of a form shows it, with the module's globals
// the running module has (no host behind them).
void DrawPage(ChartArea& area)
{
    static ChartGlobals globals{};
    gChart = &globals;
    area.formRect = { 0, 0, 192, 256 };
    MemoryBitmapDC bitmap;
    if (!bitmap.Create(256, 192, /*white=*/true))
        return;
    ChartCanvas canvas(&area, area.formRect, bitmap.DC());
    DrawAreaPage(area);
}

int16_t ReadInto(ChartArea& area, const uint8_t* data, size_t size)
{
    Handle block = ChartNewHandle(int32_t(size));
    if (size > 0)
        std::memcpy(*block, data, size);
    const int16_t err = ReadChartDocument(area, block, 0);
    ChartDisposeHandle(block);
    return err;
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
    auto area = NewArea();
    if (ReadInto(*area, data, size) != 0) {
        if (area->objects != nullptr)
            std::abort();   // a refused document leaves no page
        Release(*area);
        return 0;
    }
    DrawPage(*area);
    const std::vector<uint8_t> first = Written(*area);
    auto again = NewArea();
    if (ReadInto(*again, first.data(), first.size()) != 0)
        std::abort();
    (void)Written(*again);
    Release(*again);
    Release(*area);
    return 0;
}

// Fuzz target: a picture file linked to a chart area (512 header bytes, a
// big-endian size word and frame, the picture). Whatever the bytes, the
// reader refuses the file and keeps nothing, or gives the picture after the
// header with a frame that is not reversed and fits a document; the chart
// data a picture of the module carries is then read as a paste reads it.
#include "fuzz/FuzzSupport.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartLinks.h"
#include "chart/objects/ChartObjects.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace plotwell;

// Laying a chart out measures its texts in fonts that fontconfig finds;
// fontconfig keeps its character sets addressed by offsets, which the leak
// checker cannot follow. They live for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size > 1 << 20)
        return 0;
    Handle picture = nullptr;
    if (ReadPictFileData(data, int64_t(size), &picture) != 0) {
        if (picture != nullptr)
            std::abort();   // a refused file keeps nothing
        return 0;
    }
    if (picture == nullptr || TbGetHandleSize(picture) != int32_t(size) - kPictureFileHeader)
        std::abort();
    Rect frame = {};
    std::memcpy(&frame, *picture + 2, sizeof frame);
    if (frame.bottom < frame.top || frame.right < frame.left || frame.bottom - frame.top > kMostPictureSide
        || frame.right - frame.left > kMostPictureSide)
        std::abort();
    auto area = std::make_unique<ChartArea>();
    std::memset(area.get(), 0, sizeof(ChartArea));
    ResetViewport(*area);
    Handle objects = nullptr;
    if (ReadChartDataTable(*area, reinterpret_cast<const uint8_t*>(*picture), TbGetHandleSize(picture), &objects) == 0)
        DisposeObjectList(*area, &objects);
    else if (objects != nullptr)
        std::abort();
    ChartDisposeHandle(area->printRecord);
    ChartDisposeHandle(picture);
    return 0;
}

/*
 * Serves two picture requests from a parameter block. Both first pass `pointer` through one check,
 * which writes the error itself and tells a refused handle from no picture at all; the depth call
 * accepts the latter, the conversion does not.
 */
#include "plugins/HostPictureCalls.h"

#include "framework/graphics/GIFWriter.h"
#include "framework/graphics/PictScans.h"
#include "framework/graphics/PictureBridge.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// The picture in `pointer`: a live handle, or null (-1 for anything that
// is not one of this program's handles).
Handle PictureOf(HostParamBlock& block, bool* refused)
{
    auto* picture = static_cast<Handle>(block.pointer);
    *refused = picture != nullptr && (!TbIsLiveHandle(picture) || *picture == nullptr);
    if (*refused)
        block.error = kHostErrUnknownSelector;
    return *refused ? nullptr : picture;
}

} // namespace

void HostCapPictureDepthCall(HostParamBlock& block)
{
    bool refused = false;
    Handle picture = PictureOf(block, &refused);
    // A refusal must skip this line, or the 0 or 1 stored here would overwrite its error.
    if (!refused)
        block.error = picture != nullptr && ClampPictComponentSize(picture) ? 1 : 0;
}

void HostConvertPictureCall(HostParamBlock& block)
{
    constexpr uint32_t kEnhancedMetafile = 0x454D4620;   // 'EMF '
    constexpr uint32_t kMetafile = 0x574D4620;           // 'WMF '
    constexpr uint32_t kExporter = 0x5154494D;           // 'QTIM'
    // Cleared before the checks, so each early return leaves no stale handle or size behind.
    block.param1 = 0;
    block.dataHandle = nullptr;
    block.dataLength = 0;
    bool refused = false;
    Handle picture = PictureOf(block, &refused);
    const auto kind = uint32_t(block.param2);
    if (refused || picture == nullptr || kind == kEnhancedMetafile || kind == kMetafile) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    Handle result = kind == kExporter ? ExportPictureToHandle(picture, uint32_t(block.param3)) : WriteGIF(picture);
    // A conversion that yields nothing leaves `error` as it was; only param1 0 tells the caller.
    if (result == nullptr)
        return;
    block.dataHandle = result;
    block.dataLength = TbGetHandleSize(result);
    block.param1 = 1;
}

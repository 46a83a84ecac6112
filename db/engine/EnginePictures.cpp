// The engine bridge's picture values.
#include "db/engine/EnginePictures.h"

#include "db/engine/VEngineValues.h"
#include "framework/graphics/VImageData.h"
#include "framework/graphics/VPictData.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Copies the block behind the picture's handle, so the result belongs to the caller and outlives
// the picture. Null covers a missing handle, an empty block and a failed allocation alike.
Handle CopyOfPictData(const VPictData& picture)
{
    Handle source = picture.GetPictHandle();
    // A handle points to a master pointer, which can itself be null when the block is gone; both
    // levels are tested before the size is read and the bytes are copied.
    if (source == nullptr || *source == nullptr)
        return nullptr;
    const int32_t size = TbGetHandleSize(source);
    if (size <= 0)
        return nullptr;
    Handle copy = TbNewHandle(size);
    if (copy == nullptr)
        return nullptr;
    std::memcpy(*copy, *source, size_t(size));
    return copy;
}

} // namespace

Handle EnginePictureData(const VValueSingle& picture)
{
    if (picture.GetValueKind() != kValuePicture)
        return nullptr;
    const auto* image = dynamic_cast<const VImageData*>(&picture);
    if (image == nullptr || !image->HasData())
        return nullptr;
    if (const auto* pict = dynamic_cast<const VPictData*>(image))
        return CopyOfPictData(*pict);
    // Another data kind: its QuickDraw conversion, when one exists.
    VPictData converted(*image);
    // The converted picture is destroyed on return, so its handle can't be handed out directly.
    return CopyOfPictData(converted);
}

VValue* NewEnginePicture(const void* bytes, int32_t size)
{
    if (bytes == nullptr || size <= 0)
        return new VPictData();
    return new VPictData(bytes, size);
}

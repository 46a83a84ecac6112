// The engine bridge's picture conversions: the two metafile conversions the
// host makes (selector 254) and the conversion of picture data to a new
// QuickDraw picture handle with its six spare bytes; texts in handles for
// the host.
#include "db/engine/VEngineConversions.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineDelegate.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"

#include <cstring>

namespace {

HostParamBlock ClearedBlock()
{
    HostParamBlock block;
    std::memset(&block, 0, sizeof block);
    return block;
}

// Grows a picture handle by the spare bytes (cleared) and sets its size
// word, kept in machine order, to the new total (its low 16 bits, as the
// picture format keeps it). False when the handle cannot grow.
bool AppendSpareBytes(Handle picture)
{
    uint32_t size = gMemoryMgr->GetHandleSize(picture);
    uint32_t total = size + kConvertedPictureSpareBytes;
    if (!gMemoryMgr->SetHandleSizeClear(picture, total))
        return false;
    HandleLockGuard lock(picture);
    auto word = uint16_t(total);
    std::memcpy(lock.Data(), &word, sizeof word);
    return true;
}

} // namespace

NativeMetafile* VEngine::ConvertPictToEmf(Handle picture) const
{
    if (picture == nullptr)
        return nullptr;
    HostParamBlock block = ClearedBlock();
    block.dataHandle = picture;
    block.param2 = kHostConvertToEmf;
    CallHost(kHostSelectorConvertPicture, block);
    return block.error == 0 ? static_cast<NativeMetafile*>(block.pointer) : nullptr;
}

NativeWinMetafile* VEngine::ConvertPictToWmf(Handle picture) const
{
    if (picture == nullptr)
        return nullptr;
    HostParamBlock block = ClearedBlock();
    block.dataHandle = picture;
    block.param2 = kHostConvertToWmf;
    CallHost(kHostSelectorConvertPicture, block);
    return block.error == 0 ? static_cast<NativeWinMetafile*>(block.pointer) : nullptr;
}

Handle VEngine::ConvertPictureData(int32_t dataKind, void* data) const
{
    if (data == nullptr || gMemoryMgr == nullptr)
        return nullptr;
    OwnedHandle picture;
    if (dataKind == kConvertDataPict)
        picture.Reset(gMemoryMgr->CloneHandle(static_cast<Handle>(data)));
    else if (dataKind == kConvertDataEmf)
        picture.Reset(EngineDelegate().MetafileToPicture(static_cast<NativeMetafile*>(data)));
    if (!picture)
        return nullptr;
    if (gMemoryMgr->GetHandleSize(picture.Get()) < sizeof(uint16_t) || !AppendSpareBytes(picture.Get()))
        return nullptr;
    return picture.Release();
}

Handle VEngine::MakeTextHandle(const VString& text, int32_t charSet)
{
    return text.NewHandleWithText(charSet, /*terminator=*/false);
}

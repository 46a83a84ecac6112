/*
 * Pairs owned picture data with a shape's box. The constructors obtain the data by different
 * routes and then size the box from it; replacing the data later leaves the box alone.
 */
#include "framework/graphics/VPicture.h"

#include "framework/graphics/PictureHeader.h"
#include "framework/graphics/VPictData.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/files/VResourceFile.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <utility>

VPicture::VPicture(VImageData* data)
    : fData(data)
{
    FitBoxToData();
}

VPicture::VPicture(VResourceFile* file, int16_t id, const VString* name)
{
    if (file == nullptr)
        return;
    // A non-empty name overrides the given id, and -1 means the name was not found.
    if (name != nullptr && name->GetLength() > 0) {
        id = file->GetIDByName(kPictureResourceType, name);
        if (id == -1)
            return;
    }
    Handle resource = file->GetResource(kPictureResourceType, id, nullptr);
    if (resource == nullptr)
        return;
    const void* bytes = file->LockResource(resource);
    uint32_t size = file->GetResourceSize(resource);
    if (bytes != nullptr) {
        auto picture = std::make_unique<VPictData>(bytes, int32_t(size));
        if (Handle h = picture->GetPictHandle()) {
            HandleLockGuard lock(h);
            // Must come before FitBoxToData reads the frame: on a little-endian machine an
            // unswapped 100 (0x0064) would read as 25600 (0x6400).
            SwapPictHeader(lock.Data(), size);
        }
        fData = std::move(picture);
    }
    // Reached even when locking gave null, so the resource is still given back.
    file->UnlockResource(resource);
    file->ReleaseResource(resource);
    FitBoxToData();
}

VPicture::VPicture(const void* bytes, int32_t length, int32_t kind)
    : fData(VImageData::CreateOfKind(kind))
{
    if (fData != nullptr)
        fData->SetFromBytes(bytes, length);
    FitBoxToData();
}

VPicture::~VPicture() = default;

void VPicture::SetData(VImageData* data)
{
    // Resetting to the same pointer would delete the data and keep it.
    if (data == fData.get())
        return;
    fData.reset(data);
}

void VPicture::FitBoxToData()
{
    int32_t width = 0, height = 0;
    if (fData != nullptr) {
        width = fData->GetWidth();
        height = fData->GetHeight();
    }
    StoreBounds(0, 0, width, height);
}

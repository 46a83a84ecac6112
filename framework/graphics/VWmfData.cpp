/*
 * Converts a picture once, in the constructor, and keeps the resulting metafile until destruction;
 * WriteHex is the one override that reads it. The remaining overrides are inert: they ignore their
 * arguments and answer with fixed values, so nothing can replace the metafile after construction.
 */
#include "framework/graphics/VWmfData.h"

#include "framework/graphics/PictureFormats.h"

#include "framework/core/VEngineServices.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStream.h"
#include "platform/native/NativeMetafile.h"

VWmfData::VWmfData(const VImageData& other)
{
    // The kind is tested first because GetHandle returns an untyped pointer, and the cast to
    // Handle relies on that kind.
    if (other.GetDataKind() == kPictureFormatPict && other.HasData())
        fData = EngineServices().PictToWmf(static_cast<Handle>(other.GetHandle()));
}

VWmfData::~VWmfData()
{
    NativeWinMetafileDelete(fData);
}

VValue* VWmfData::Clone() const
{
    return nullptr;
}

int32_t VWmfData::GetDataKind() const
{
    return kPictureFormatWmf;
}

bool VWmfData::HasData() const
{
    return true;
}

int32_t VWmfData::GetWidth() const
{
    return 0;
}

int32_t VWmfData::GetHeight() const
{
    return 0;
}

void VWmfData::GetSize(int32_t*, int32_t*) const
{
}

void* VWmfData::GetHandle() const
{
    return nullptr;
}

void* VWmfData::DetachHandle()
{
    return nullptr;
}

void VWmfData::SetHandle(void*, bool)
{
}

void VWmfData::SetFromBytes(const void*, int32_t)
{
}

void VWmfData::SetFromPicture(const VImageData*)
{
}

void VWmfData::LoadFromFile(VFile&)
{
}

int16_t VWmfData::WriteHex(VStream& stream) const
{
    // Called without a buffer, it gives the size to allocate; the second call must deliver that
    // same count before anything is written.
    uint32_t size = NativeWinMetafileGetBytes(fData, nullptr, 0);
    if (size == 0)
        return stream.GetError();
    Ptr block = gMemoryMgr->NewPtr(size);
    if (block == nullptr)
        return kPictErrMemory;
    if (NativeWinMetafileGetBytes(fData, block, size) == size)
        stream.PutHex(block, size);
    gMemoryMgr->DisposePtr(block);
    return stream.GetError();
}

int16_t VWmfData::ReadHex(VStream&, char, bool)
{
    return kStreamNoErr;
}

int32_t VWmfData::GetDataSize() const
{
    return 0;
}

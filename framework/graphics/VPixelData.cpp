#include "framework/graphics/VPixelData.h"

#include "framework/graphics/PictureFormats.h"

#include "framework/files/VStream.h"

VPixelData::VPixelData() = default;

VPixelData::VPixelData(void* value, bool owned)
    : fData(value)
    , fOwned(owned)
{
}

VValue* VPixelData::Clone() const
{
    return new VPixelData(nullptr, true);
}

int16_t VPixelData::ReadFromStream(VStream&, int32_t)
{
    return kErrNotStreamable;
}

int16_t VPixelData::WriteToStream(VStream&, int32_t) const
{
    return kErrNotStreamable;
}

int32_t VPixelData::GetDataKind() const
{
    return kPictureFormatPixels;
}

bool VPixelData::HasData() const
{
    return fData != nullptr;
}

int32_t VPixelData::GetWidth() const
{
    return 0;
}

int32_t VPixelData::GetHeight() const
{
    return 0;
}

void VPixelData::GetSize(int32_t* width, int32_t* height) const
{
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = 0;
}

void* VPixelData::GetHandle() const
{
    return fData;
}

void* VPixelData::DetachHandle()
{
    void* value = fData;
    fData = nullptr;
    fOwned = false;
    return value;
}

void VPixelData::SetHandle(void* data, bool owned)
{
    fData = data;
    fOwned = owned;
}

void VPixelData::SetFromBytes(const void*, int32_t)
{
}

void VPixelData::SetFromPicture(const VImageData*)
{
}

void VPixelData::LoadFromFile(VFile&)
{
}

int16_t VPixelData::WriteHex(VStream& stream) const
{
    return stream.GetError();
}

int16_t VPixelData::ReadHex(VStream&, char, bool)
{
    return kStreamNoErr;
}

int32_t VPixelData::GetDataSize() const
{
    return 0;
}

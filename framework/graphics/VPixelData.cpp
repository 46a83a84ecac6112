/*
 * Answers VHandleImageData's picture-data operations for a value that is only held: the
 * constructors pass it to the base, sizes come out as 0, the setters and the file load do nothing,
 * and streaming answers kErrNotStreamable with the stream untouched.
 */
#include "framework/graphics/VPixelData.h"

#include "framework/graphics/PictureFormats.h"

// The value belongs to its owner and is never freed here.
VPixelData::VPixelData()
    : VHandleImageData(nullptr)
{
}

VPixelData::VPixelData(void* value, bool owned)
    : VHandleImageData(nullptr, value, owned)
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

void VPixelData::GetSize(int32_t* width, int32_t* height) const
{
    // Either pointer may be null when only one dimension is wanted.
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = 0;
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

int32_t VPixelData::GetDataSize() const
{
    return 0;
}

/*
 * Keeps one data pointer with its owned flag and frees it through the function its kind supplied.
 * Replacing the data goes through Release and then Hold, while detaching clears the fields without
 * freeing. Both ways of letting go call DataDropped once the fields are settled, so that a kind
 * can drop what it keeps beside the data.
 */
#include "framework/graphics/VHandleImageData.h"

#include "framework/core/VStream.h"

VHandleImageData::VHandleImageData(FreeDataProc freeData, void* data, bool owned)
    : fFreeData(freeData)
    , fData(data)
    , fOwned(owned)
{
}

VHandleImageData::~VHandleImageData()
{
    // Not Release: by now a virtual call would reach only this class's empty DataDropped.
    FreeData();
}

void VHandleImageData::FreeData()
{
    if (fData != nullptr && fOwned && fFreeData != nullptr)
        fFreeData(fData);
    fData = nullptr;
    fOwned = false;
}

void VHandleImageData::Release(bool ownedAfter)
{
    FreeData();
    fOwned = ownedAfter;
    DataDropped();
}

void VHandleImageData::Hold(void* data, bool owned)
{
    fData = data;
    fOwned = owned;
}

bool VHandleImageData::HasData() const
{
    return fData != nullptr;
}

int32_t VHandleImageData::GetWidth() const
{
    int32_t width = 0, height = 0;
    GetSize(&width, &height);
    return width;
}

int32_t VHandleImageData::GetHeight() const
{
    int32_t width = 0, height = 0;
    GetSize(&width, &height);
    return height;
}

void* VHandleImageData::GetHandle() const
{
    return fData;
}

void* VHandleImageData::DetachHandle()
{
    void* data = fData;
    fData = nullptr;
    fOwned = false;
    DataDropped();
    return data;
}

void VHandleImageData::SetHandle(void* data, bool owned)
{
    // Null is left out of the shortcut, so setting null on an empty value still runs Release and
    // its DataDropped.
    if (data != nullptr && data == fData) {
        fOwned = owned;
        return;
    }
    Release();
    Hold(data, owned);
}

int16_t VHandleImageData::WriteHex(VStream& stream) const
{
    return stream.GetError();
}

int16_t VHandleImageData::ReadHex(VStream&, char, bool)
{
    return kStreamNoErr;
}

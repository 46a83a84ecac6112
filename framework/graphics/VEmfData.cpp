#include "framework/graphics/VEmfData.h"

#include "framework/graphics/PictureFormats.h"

#include "framework/core/VEngine.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/VStream.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeMetafile.h"

namespace {

// The ceiling of num / den for den > 0.
int64_t CeilDiv(int64_t num, int64_t den)
{
    int64_t q = num / den;
    return (num % den != 0 && num > 0) ? q + 1 : q;
}

// A block of the memory manager holding the metafile's bytes (or its
// Windows-metafile form); freed with the object.
class MetafileBytes {
public:
    MetafileBytes(NativeMetafile* metafile, bool windowsForm)
    {
        fSize = Fill(metafile, windowsForm, nullptr, 0);
        if (fSize == 0)
            return;
        fBlock = gMemoryMgr->NewPtr(fSize);
        if (fBlock != nullptr && Fill(metafile, windowsForm, fBlock, fSize) != fSize) {
            gMemoryMgr->DisposePtr(fBlock);
            fBlock = nullptr;
        }
    }
    ~MetafileBytes()
    {
        if (fBlock != nullptr)
            gMemoryMgr->DisposePtr(fBlock);
    }
    MetafileBytes(const MetafileBytes&) = delete;
    MetafileBytes& operator=(const MetafileBytes&) = delete;

    uint32_t Size() const { return fSize; }
    // Null when there are no bytes or no block could be had.
    const char* Data() const { return fBlock; }

private:
    static uint32_t Fill(NativeMetafile* metafile, bool windowsForm, void* buffer, uint32_t size)
    {
        return windowsForm ? NativeMetafileGetWinMetafileBits(metafile, kNativeMapModeAnisotropic, buffer, size)
                           : NativeMetafileGetBytes(metafile, buffer, size);
    }

    uint32_t fSize = 0;
    Ptr fBlock = nullptr;
};

} // namespace

// --- construction ---

VEmfData::VEmfData() = default;

VEmfData::VEmfData(NativeMetafile* metafile, bool owned)
    : fData(metafile)
    , fOwned(owned)
{
}

VEmfData::VEmfData(const void* bytes, int32_t length)
{
    SetFromBytes(bytes, length);
}

VEmfData::VEmfData(const VImageData& other)
{
    SetFromPicture(&other);
}

VEmfData::VEmfData(const VEmfData& other)
    : VImageData()
    , fData(NativeMetafileCopy(other.fData))
    , fOwned(true)
{
}

VEmfData::VEmfData(VFile& file)
{
    LoadFromFile(file);
}

VEmfData::~VEmfData()
{
    Release();
}

void VEmfData::Release()
{
    if (fData != nullptr && fOwned)
        NativeMetafileDelete(fData);
    fData = nullptr;
    fOwned = false;
}

VValue* VEmfData::Clone() const
{
    return new VEmfData(*this);
}

// --- streams ---

int16_t VEmfData::WriteToStream(VStream& stream, int32_t tag) const
{
    MetafileBytes bytes(fData, /*windowsForm=*/false);
    if (bytes.Size() > 0 && bytes.Data() == nullptr)
        return kPictErrMemory;
    WriteKinds(stream, tag);
    stream.PutLong(int32_t(bytes.Size()));
    if (bytes.Size() > 0)
        stream.PutData(bytes.Data(), bytes.Size());
    return stream.GetError();
}

int16_t VEmfData::ReadFromStream(VStream& stream, int32_t)
{
    Release();
    fOwned = true;
    uint32_t size = 0;
    if (stream.GetULong(&size) != kStreamNoErr || size == 0)
        return stream.GetError();
    if (!StreamHolds(stream, size))
        return stream.GetError() != kStreamNoErr ? stream.GetError() : kStreamErrEnd;
    Ptr block = gMemoryMgr->NewPtr(size);
    if (block == nullptr)
        return kPictErrMemory;
    uint32_t count = size;
    int16_t err = stream.GetData(block, &count);
    if (err == kStreamNoErr) {
        fData = NativeMetafileCreateFromBytes(block, size);
        if (fData == nullptr)
            err = kPictErrImport;
    }
    gMemoryMgr->DisposePtr(block);
    return err;
}

// --- picture operations ---

int32_t VEmfData::GetDataKind() const
{
    return kPictureFormatEmf;
}

bool VEmfData::HasData() const
{
    return fData != nullptr;
}

int32_t VEmfData::GetWidth() const
{
    int32_t width = 0, height = 0;
    GetSize(&width, &height);
    return width;
}

int32_t VEmfData::GetHeight() const
{
    int32_t width = 0, height = 0;
    GetSize(&width, &height);
    return height;
}

void VEmfData::GetSize(int32_t* width, int32_t* height) const
{
    NativeMetafileRect frame {};
    bool known = NativeMetafileGetFrame(fData, &frame);
    NativeDisplayMetrics screen = NativeGetDisplayMetrics();
    if (width != nullptr) {
        *width = known ? int32_t(CeilDiv((int64_t(frame.right) - frame.left) * screen.horzRes,
                             int64_t(screen.horzSize) * 100))
                       : 0;
    }
    if (height != nullptr) {
        *height = known ? int32_t(CeilDiv((int64_t(frame.bottom) - frame.top) * screen.vertRes,
                              int64_t(screen.vertSize) * 100))
                        : 0;
    }
}

void* VEmfData::GetHandle() const
{
    return fData;
}

void* VEmfData::DetachHandle()
{
    NativeMetafile* metafile = fData;
    fData = nullptr;
    fOwned = false;
    return metafile;
}

void VEmfData::SetHandle(void* data, bool owned)
{
    auto* metafile = static_cast<NativeMetafile*>(data);
    if (metafile != nullptr && metafile == fData) {
        fOwned = owned;
        return;
    }
    Release();
    fData = metafile;
    fOwned = owned;
}

void VEmfData::SetFromBytes(const void* bytes, int32_t length)
{
    Release();
    fOwned = true;
    if (length > 0)
        fData = NativeMetafileCreateFromBytes(bytes, uint32_t(length));
}

void VEmfData::SetFromPicture(const VImageData* other)
{
    if (other == this)
        return;
    Release();
    fOwned = true;
    if (other == nullptr || !other->HasData())
        return;
    switch (other->GetDataKind()) {
    case kPictureFormatEmf:
        fData = NativeMetafileCopy(static_cast<NativeMetafile*>(other->GetHandle()));
        break;
    case kPictureFormatPict:
        if (gEngine != nullptr)
            fData = gEngine->ConvertPictToEmf(static_cast<Handle>(other->GetHandle()));
        break;
    default:
        break;
    }
}

void VEmfData::LoadFromFile(VFile& file)
{
    Release();
    fOwned = true;
    VImageData* parsed = ParseFile(file);
    if (parsed != nullptr && parsed->GetDataKind() == kPictureFormatEmf)
        fData = static_cast<NativeMetafile*>(parsed->DetachHandle());
    delete parsed;
}

int16_t VEmfData::WriteHex(VStream& stream) const
{
    MetafileBytes bytes(fData, /*windowsForm=*/false);
    if (bytes.Size() > 0 && bytes.Data() == nullptr)
        return kPictErrMemory;
    if (bytes.Size() > 0)
        stream.PutHex(bytes.Data(), bytes.Size());
    return stream.GetError();
}

int16_t VEmfData::ReadHex(VStream&, char, bool)
{
    return kStreamNoErr;
}

int32_t VEmfData::GetDataSize() const
{
    return int32_t(NativeMetafileGetBytes(fData, nullptr, 0));
}

// --- Windows metafile bits ---

void VEmfData::SetFromWinMetafileBits(const void* bytes, int32_t length, int32_t xExtent, int32_t yExtent)
{
    Release();
    fOwned = true;
    if (length > 0)
        fData = NativeMetafileCreateFromWinMetafileBits(bytes, uint32_t(length), kNativeMapModeAnisotropic,
            xExtent, yExtent);
}

int16_t VEmfData::WriteWinMetafileHex(VStream& stream) const
{
    MetafileBytes bytes(fData, /*windowsForm=*/true);
    if (bytes.Size() > 0 && bytes.Data() == nullptr)
        return kPictErrMemory;
    if (bytes.Size() > 0)
        stream.PutHex(bytes.Data(), bytes.Size());
    return stream.GetError();
}

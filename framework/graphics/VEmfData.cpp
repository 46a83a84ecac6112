/*
 * Keeps an enhanced metafile as picture data and moves it between memory, streams, files and other
 * picture kinds. The base class holds the native handle and is given the function that deletes it;
 * the methods here that replace the contents first call Release and then pass the new handle to
 * Hold as owned. Output goes the other way: the metafile is turned into a temporary block of
 * bytes, which is written counted or as hexadecimal text and then freed.
 */
#include "framework/graphics/VEmfData.h"

#include "framework/graphics/PictureFormats.h"

#include "framework/core/VEngineServices.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStream.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeMetafile.h"

#include <memory>

namespace {

// The ceiling of num / den for den > 0.
int64_t CeilDiv(int64_t num, int64_t den)
{
    int64_t q = num / den;
    // Integer division truncates toward zero, which is already the ceiling for negative values, so
    // only a positive remainder adds one: 7 / 2 gives 3, then 4; -7 / 2 stays -3; 6 / 2 stays 3.
    return (num % den != 0 && num > 0) ? q + 1 : q;
}

// Takes void* because the base class stores the handle untyped; every constructor passes this
// function, so whatever is given to Hold must be a NativeMetafile.
void FreeMetafile(void* data)
{
    NativeMetafileDelete(static_cast<NativeMetafile*>(data));
}

// A block of the memory manager holding the metafile's bytes (or its
// Windows-metafile form); freed with the object.
class MetafileBytes {
public:
    MetafileBytes(NativeMetafile* metafile, bool windowsForm)
    {
        // The first call, without a buffer, only asks for the size; the second must fill exactly
        // that many bytes, or the block is given up. fSize keeps its value then, so a size above 0
        // with null Data() means failure, while size 0 means there was nothing to fetch.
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
    // A copy would dispose of the same block a second time.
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

// The metafile's bytes (or its Windows-metafile form) as hexadecimal text;
// 100 when no block can be had for them.
int16_t PutMetafileHex(VStream& stream, NativeMetafile* metafile, bool windowsForm)
{
    MetafileBytes bytes(metafile, windowsForm);
    if (bytes.Size() > 0 && bytes.Data() == nullptr)
        return kPictErrMemory;
    if (bytes.Size() > 0)
        stream.PutHex(bytes.Data(), bytes.Size());
    // With no bytes nothing is written, and the result is whatever error the stream already
    // carries.
    return stream.GetError();
}

} // namespace

// --- construction ---

VEmfData::VEmfData()
    : VHandleImageData(FreeMetafile)
{
}

VEmfData::VEmfData(NativeMetafile* metafile, bool owned)
    : VHandleImageData(FreeMetafile, metafile, owned)
{
}

VEmfData::VEmfData(const void* bytes, int32_t length)
    : VHandleImageData(FreeMetafile)
{
    SetFromBytes(bytes, length);
}

VEmfData::VEmfData(const VImageData& other)
    : VHandleImageData(FreeMetafile)
{
    SetFromPicture(&other);
}

// Duplicates the native metafile, so each object owns and deletes its own. Clone relies on this.
VEmfData::VEmfData(const VEmfData& other)
    : VHandleImageData(FreeMetafile, NativeMetafileCopy(other.GetMetafile()), /*owned=*/true)
{
}

VEmfData::VEmfData(VFile& file)
    : VHandleImageData(FreeMetafile)
{
    LoadFromFile(file);
}

VValue* VEmfData::Clone() const
{
    return new VEmfData(*this);
}

// --- streams ---

int16_t VEmfData::WriteToStream(VStream& stream, int32_t tag) const
{
    MetafileBytes bytes(GetMetafile(), /*windowsForm=*/false);
    if (bytes.Size() > 0 && bytes.Data() == nullptr)
        return kPictErrMemory;
    return WriteCounted(stream, tag, bytes.Data(), bytes.Size());
}

int16_t VEmfData::ReadFromStream(VStream& stream, int32_t)
{
    Release(/*ownedAfter=*/true);
    Ptr block = nullptr;
    uint32_t size = 0;
    int16_t err = ReadCountedBytes(stream, &block, &size);
    // Without a block there is nothing to build from; the object stays released and the caller
    // gets the read's own result.
    if (block == nullptr)
        return err;
    Hold(NativeMetafileCreateFromBytes(block, size), /*owned=*/true);
    // The block is only input for the creation call and is freed whether or not a metafile came
    // out of it; the outcome is then judged by the handle held.
    gMemoryMgr->DisposePtr(block);
    return GetMetafile() != nullptr ? kStreamNoErr : kPictErrImport;
}

// --- picture operations ---

int32_t VEmfData::GetDataKind() const
{
    return kPictureFormatEmf;
}

// The frame is in hundredths of a millimetre and the screen size in whole millimetres, hence the
// factor 100. A frame 10001 wide on a screen of 1920 pixels and 500 mm gives 10001 * 1920 / 50000
// = 384.04, so 385. The product is formed in 64 bits to avoid overflow. Either pointer may be
// null; without a readable frame the answers are 0.
void VEmfData::GetSize(int32_t* width, int32_t* height) const
{
    NativeMetafileRect frame {};
    bool known = NativeMetafileGetFrame(GetMetafile(), &frame);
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

void VEmfData::SetFromBytes(const void* bytes, int32_t length)
{
    Release(/*ownedAfter=*/true);
    // The test also keeps a negative length from becoming a huge unsigned one.
    if (length > 0)
        Hold(NativeMetafileCreateFromBytes(bytes, uint32_t(length)), /*owned=*/true);
}

void VEmfData::SetFromPicture(const VImageData* other)
{
    // Must come before Release, which would otherwise drop the very metafile to be copied.
    if (other == this)
        return;
    Release(/*ownedAfter=*/true);
    if (other == nullptr || !other->HasData())
        return;
    NativeMetafile* metafile = nullptr;
    switch (other->GetDataKind()) {
    case kPictureFormatEmf:
        metafile = NativeMetafileCopy(static_cast<NativeMetafile*>(other->GetHandle()));
        break;
    case kPictureFormatPict:
        metafile = EngineServices().PictToEmf(static_cast<Handle>(other->GetHandle()));
        break;
    default:
        break;
    }
    Hold(metafile, /*owned=*/true);
}

void VEmfData::LoadFromFile(VFile& file)
{
    Release(/*ownedAfter=*/true);
    std::unique_ptr<VImageData> parsed(ParseFile(file));
    // The handle is detached because the parsed object is deleted on return while this one goes on
    // owning the metafile. A file of another kind leaves this object without data.
    if (parsed != nullptr && parsed->GetDataKind() == kPictureFormatEmf)
        Hold(parsed->DetachHandle(), /*owned=*/true);
}

int16_t VEmfData::WriteHex(VStream& stream) const
{
    return PutMetafileHex(stream, GetMetafile(), /*windowsForm=*/false);
}

int32_t VEmfData::GetDataSize() const
{
    return int32_t(NativeMetafileGetBytes(GetMetafile(), nullptr, 0));
}

// --- Windows metafile bits ---

void VEmfData::SetFromWinMetafileBits(const void* bytes, int32_t length, int32_t xExtent, int32_t yExtent)
{
    Release(/*ownedAfter=*/true);
    if (length > 0) {
        Hold(NativeMetafileCreateFromWinMetafileBits(bytes, uint32_t(length), kNativeMapModeAnisotropic,
                 xExtent, yExtent),
            /*owned=*/true);
    }
}

int16_t VEmfData::WriteWinMetafileHex(VStream& stream) const
{
    return PutMetafileHex(stream, GetMetafile(), /*windowsForm=*/true);
}

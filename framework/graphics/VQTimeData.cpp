#include "framework/graphics/VQTimeData.h"

#include "framework/graphics/PictScans.h"
#include "framework/graphics/PictureFormats.h"
#include "framework/graphics/PictureHeader.h"

#include "framework/core/VEngine.h"
#include "framework/core/VEngineConversions.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/VStream.h"

#include <cstring>

namespace {

// Locks a QuickTime handle for a scope.
class QTLock {
public:
    explicit QTLock(QTHandle h)
        : fHandle(h)
        , fData(QTLockHandle(h))
    {
    }
    ~QTLock() { QTUnlockHandle(fHandle); }
    QTLock(const QTLock&) = delete;
    QTLock& operator=(const QTLock&) = delete;

    uint8_t* Data() const { return fData; }
    const char* Chars() const { return reinterpret_cast<const char*>(fData); }

private:
    QTHandle fHandle;
    uint8_t* fData;
};

} // namespace

// --- construction ---

VQTimeData::VQTimeData() = default;

VQTimeData::VQTimeData(QTHandle picture, bool owned)
    : fData(picture)
    , fOwned(owned)
{
}

VQTimeData::VQTimeData(const void* bytes, int32_t length)
{
    SetFromBytes(bytes, length);
}

VQTimeData::VQTimeData(const VImageData& other)
{
    SetFromPicture(&other);
}

VQTimeData::VQTimeData(const VQTimeData& other)
    : VImageData()
    , fData(QTDuplicateHandle(other.fData))
    , fOwned(true)
{
}

VQTimeData::~VQTimeData()
{
    Release();
}

void VQTimeData::Release()
{
    if (fData != nullptr && fOwned)
        QTDisposeHandle(fData);
    fData = nullptr;
    fOwned = false;
}

VValue* VQTimeData::Clone() const
{
    return new VQTimeData(*this);
}

// --- streams ---

int16_t VQTimeData::ReadFromStream(VStream&, int32_t)
{
    return kErrNotStreamable;
}

int16_t VQTimeData::WriteToStream(VStream& stream, int32_t tag) const
{
    WriteKinds(stream, tag);
    uint32_t size = QTGetHandleSize(fData);
    stream.PutLong(int32_t(size));
    if (size > 0) {
        QTLock lock(fData);
        stream.PutData(lock.Data(), size);
    }
    return stream.GetError();
}

// --- picture operations ---

int32_t VQTimeData::GetDataKind() const
{
    return kPictureFormatQuickTime;
}

bool VQTimeData::HasData() const
{
    return fData != nullptr;
}

int32_t VQTimeData::GetWidth() const
{
    int32_t width = 0, height = 0;
    GetSize(&width, &height);
    return width;
}

int32_t VQTimeData::GetHeight() const
{
    int32_t width = 0, height = 0;
    GetSize(&width, &height);
    return height;
}

void VQTimeData::GetSize(int32_t* width, int32_t* height) const
{
    PictFrame frame {};
    bool known = false;
    if (fData != nullptr) {
        QTLock lock(fData);
        known = ReadPictFrame(lock.Data(), QTGetHandleSize(fData), /*bigEndian=*/true, &frame);
    }
    if (width != nullptr)
        *width = known ? int32_t(frame.right) - frame.left : 0;
    if (height != nullptr)
        *height = known ? int32_t(frame.bottom) - frame.top : 0;
}

void* VQTimeData::GetHandle() const
{
    return fData;
}

void* VQTimeData::DetachHandle()
{
    QTHandle picture = fData;
    fData = nullptr;
    fOwned = false;
    return picture;
}

void VQTimeData::SetHandle(void* data, bool owned)
{
    auto picture = static_cast<QTHandle>(data);
    if (picture != nullptr && picture == fData) {
        fOwned = owned;
        return;
    }
    Release();
    fData = picture;
    fOwned = owned;
}

void VQTimeData::SetFromBytes(const void* bytes, int32_t length)
{
    Release();
    fOwned = true;
    if (length < 0 || (bytes == nullptr && length > 0))
        return;
    fData = QTNewHandle(uint32_t(length));
    if (fData != nullptr && length > 0) {
        QTLock lock(fData);
        std::memcpy(lock.Data(), bytes, size_t(length));
    }
}

void VQTimeData::SetFromPicture(const VImageData* other)
{
    if (other == this)
        return;
    Release();
    fOwned = true;
    if (other == nullptr || !other->HasData())
        return;
    switch (other->GetDataKind()) {
    case kPictureFormatPict:
        fData = CopyPictureToQuickTime(static_cast<Handle>(other->GetHandle()));
        break;
    case kPictureFormatEmf:
        if (gEngine != nullptr && gMemoryMgr != nullptr) {
            Handle picture = gEngine->ConvertPictureData(kConvertDataEmf, other->GetHandle());
            fData = CopyPictureToQuickTime(picture);
            if (picture != nullptr)
                gMemoryMgr->DisposeHandle(picture);
        }
        break;
    case kPictureFormatQuickTime:
        fData = QTDuplicateHandle(static_cast<QTHandle>(other->GetHandle()));
        break;
    default:
        break;
    }
}

void VQTimeData::LoadFromFile(VFile&)
{
    Release();
}

int16_t VQTimeData::WriteHex(VStream& stream) const
{
    return stream.GetError();
}

int16_t VQTimeData::ReadHex(VStream&, char, bool)
{
    return kStreamNoErr;
}

int32_t VQTimeData::GetDataSize() const
{
    return int32_t(QTGetHandleSize(fData));
}

// --- scans ---

bool VQTimeData::HasQuickTimeData() const
{
    if (fData == nullptr)
        return false;
    QTLock lock(fData);
    return PictHasQuickTimeData(lock.Chars(), QTGetHandleSize(fData));
}

bool VQTimeData::HasPictureMarker() const
{
    if (fData == nullptr)
        return false;
    QTLock lock(fData);
    return PictHasPictureMarker(lock.Chars(), QTGetHandleSize(fData));
}

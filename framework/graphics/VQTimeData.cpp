/*
 * Keeps a QuickDraw picture in a QuickTime handle and converts other picture kinds into that form.
 * The base class holds the handle and gets FreeQTHandle for disposing of it. Each setter releases
 * the old picture first and then passes a newly made handle to Hold as owned, so a failed
 * conversion leaves no picture rather than the old one. Size, stream and scan queries go through
 * WithQTBytes, which keeps the handle locked while the bytes are read.
 */
#include "framework/graphics/VQTimeData.h"

#include "framework/graphics/PictScans.h"
#include "framework/graphics/PictureFormats.h"
#include "framework/graphics/PictureHeader.h"

#include "framework/core/VEngineServices.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStream.h"

#include <cstring>

namespace {

void FreeQTHandle(void* data)
{
    QTDisposeHandle(static_cast<QTHandle>(data));
}

// Locks a QuickTime handle for a scope (a null handle is left alone).
class QTLock {
public:
    explicit QTLock(QTHandle h)
        : fHandle(h)
        , fData(reinterpret_cast<char*>(QTLockHandle(h)))
    {
    }
    ~QTLock() { QTUnlockHandle(fHandle); }
    QTLock(const QTLock&) = delete;
    QTLock& operator=(const QTLock&) = delete;

    char* Data() const { return fData; }

private:
    QTHandle fHandle;
    char* fData;
};

// What use answers for the handle's bytes, locked, and their count (null
// and 0 for a null handle).
template <typename Use>
auto WithQTBytes(QTHandle h, Use use)
{
    // The lock ends when this function returns, so use must not answer a pointer into the bytes.
    QTLock lock(h);
    return use(static_cast<const char*>(lock.Data()), QTGetHandleSize(h));
}

} // namespace

// --- construction ---

VQTimeData::VQTimeData()
    : VHandleImageData(FreeQTHandle)
{
}

VQTimeData::VQTimeData(QTHandle picture, bool owned)
    : VHandleImageData(FreeQTHandle, picture, owned)
{
}

VQTimeData::VQTimeData(const void* bytes, int32_t length)
    : VHandleImageData(FreeQTHandle)
{
    SetFromBytes(bytes, length);
}

VQTimeData::VQTimeData(const VImageData& other)
    : VHandleImageData(FreeQTHandle)
{
    SetFromPicture(&other);
}

// The duplicate is owned even when the other object only borrows its handle.
VQTimeData::VQTimeData(const VQTimeData& other)
    : VHandleImageData(FreeQTHandle, QTDuplicateHandle(other.GetQTHandle()), /*owned=*/true)
{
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
    return WithQTBytes(GetQTHandle(),
        [&](const char* bytes, uint32_t size) { return WriteCounted(stream, tag, bytes, size); });
}

// --- picture operations ---

int32_t VQTimeData::GetDataKind() const
{
    return kPictureFormatQuickTime;
}

void VQTimeData::GetSize(int32_t* width, int32_t* height) const
{
    WithQTBytes(GetQTHandle(), [=](const char* bytes, uint32_t size) {
        GetPictFrameSize(bytes, size, /*bigEndian=*/true, width, height);
    });
}

void VQTimeData::SetFromBytes(const void* bytes, int32_t length)
{
    // Released before the arguments are checked: a negative length, or null bytes with a positive
    // length, leaves the object without data. A length of 0 still makes a handle, of 0 bytes.
    Release(/*ownedAfter=*/true);
    if (length < 0 || (bytes == nullptr && length > 0))
        return;
    QTHandle picture = QTNewHandle(uint32_t(length));
    Hold(picture, /*owned=*/true);
    if (picture != nullptr && length > 0) {
        QTLock lock(picture);
        std::memcpy(lock.Data(), bytes, size_t(length));
    }
}

void VQTimeData::SetFromPicture(const VImageData* other)
{
    // Releasing first would destroy the very picture that is to be copied.
    if (other == this)
        return;
    Release(/*ownedAfter=*/true);
    if (other == nullptr || !other->HasData())
        return;
    QTHandle copy = nullptr;
    switch (other->GetDataKind()) {
    case kPictureFormatPict:
        copy = CopyPictureToQuickTime(static_cast<Handle>(other->GetHandle()));
        break;
    case kPictureFormatEmf:
        // The bridge's picture is an intermediate in a memory manager handle, which must be
        // disposed of here once copied. Without the manager no conversion is tried and copy stays
        // null.
        if (gMemoryMgr != nullptr) {
            Handle picture = EngineServices().EmfToPicture(other->GetHandle());
            copy = CopyPictureToQuickTime(picture);
            if (picture != nullptr)
                gMemoryMgr->DisposeHandle(picture);
        }
        break;
    case kPictureFormatQuickTime:
        copy = QTDuplicateHandle(static_cast<QTHandle>(other->GetHandle()));
        break;
    default:
        break;
    }
    // An unknown kind arrives here with a null copy.
    Hold(copy, /*owned=*/true);
}

void VQTimeData::LoadFromFile(VFile&)
{
    Release();
}

int32_t VQTimeData::GetDataSize() const
{
    return int32_t(QTGetHandleSize(GetQTHandle()));
}

// --- scans ---

bool VQTimeData::HasQuickTimeData() const
{
    return WithQTBytes(GetQTHandle(), PictHasQuickTimeData);
}

bool VQTimeData::HasPictureMarker() const
{
    return WithQTBytes(GetQTHandle(), PictHasPictureMarker);
}

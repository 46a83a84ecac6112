#include "framework/graphics/VPictData.h"

#include "framework/graphics/PictScans.h"
#include "framework/graphics/PictureFormats.h"
#include "framework/graphics/PictureHeader.h"
#include "framework/graphics/VEmfData.h"

#include "framework/core/VEngine.h"
#include "framework/core/VEngineConversions.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/VStream.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

int32_t HexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The next byte that is not a carriage return or line feed.
int16_t NextTextByte(VStream& stream, uint8_t* c)
{
    do {
        if (stream.GetUByte(c) != kStreamNoErr)
            return stream.GetError();
    } while (*c == '\r' || *c == '\n');
    return kStreamNoErr;
}

// Writes the picture with its header words big-endian, through put (raw
// bytes or hexadecimal text); the handle itself is not touched.
template <typename Put>
void PutPicture(Handle picture, Put put)
{
    uint32_t size = gMemoryMgr->GetHandleSize(picture);
    if (size == 0)
        return;
    HandleLockGuard lock(picture);
    uint32_t headSize = std::min(size, kPictHeaderSize);
    uint8_t head[kPictHeaderSize];
    std::memcpy(head, lock.Data(), headSize);
    SwapPictHeader(head, headSize);
    put(head, headSize);
    if (size > headSize)
        put(lock.Data() + headSize, size - headSize);
}

} // namespace

// --- construction ---

VPictData::VPictData() = default;

VPictData::VPictData(const void* bytes, int32_t length)
{
    SetFromBytes(bytes, length);
}

VPictData::VPictData(const VImageData& other)
{
    SetFromPicture(&other);
}

VPictData::VPictData(const VPictData& other)
    : VImageData()
{
    if (other.fData != nullptr && gMemoryMgr != nullptr) {
        fData = gMemoryMgr->CloneHandle(other.fData);
        fOwned = true;
    }
}

VPictData::VPictData(VFile& file)
{
    LoadFromFile(file);
}

VPictData::VPictData(Handle picture, bool owned)
    : fData(picture)
    , fOwned(owned)
{
}

VPictData::~VPictData()
{
    Release();
}

void VPictData::Release()
{
    if (fData != nullptr && fOwned && gMemoryMgr != nullptr)
        gMemoryMgr->DisposeHandle(fData);
    fData = nullptr;
    fOwned = false;
    SetCachedEmf(nullptr);
}

VValue* VPictData::Clone() const
{
    return new VPictData(*this);
}

// --- streams ---

int16_t VPictData::WriteToStream(VStream& stream, int32_t tag) const
{
    WriteKinds(stream, tag);
    uint32_t size = fData != nullptr ? gMemoryMgr->GetHandleSize(fData) : 0;
    stream.PutLong(int32_t(size));
    if (size > 0)
        PutPicture(fData, [&stream](const void* p, uint32_t n) { stream.PutData(p, n); });
    return stream.GetError();
}

int16_t VPictData::ReadFromStream(VStream& stream, int32_t)
{
    uint32_t size = 0;
    if (stream.GetULong(&size) != kStreamNoErr)
        return stream.GetError();
    if (!StreamHolds(stream, size))
        return stream.GetError() != kStreamNoErr ? stream.GetError() : kStreamErrEnd;
    // The picture changes: a borrowed handle is let go, and the cached
    // conversion no longer shows it.
    SetCachedEmf(nullptr);
    if (fData != nullptr && !fOwned)
        fData = nullptr;
    fOwned = true;
    if (fData != nullptr) {
        if (!gMemoryMgr->SetHandleSize(fData, size))
            return kPictErrMemory;
    } else {
        fData = gMemoryMgr->NewHandle(size, 0);
        if (fData == nullptr)
            return kPictErrMemory;
    }
    if (size > 0) {
        HandleLockGuard lock(fData);
        uint32_t count = size;
        stream.GetData(lock.Data(), &count);
        SwapPictHeader(lock.Data(), size);
    }
    return stream.GetError();
}

// --- picture operations ---

int32_t VPictData::GetDataKind() const
{
    return kPictureFormatPict;
}

bool VPictData::HasData() const
{
    return fData != nullptr;
}

int32_t VPictData::GetWidth() const
{
    int32_t width = 0, height = 0;
    GetSize(&width, &height);
    return width;
}

int32_t VPictData::GetHeight() const
{
    int32_t width = 0, height = 0;
    GetSize(&width, &height);
    return height;
}

void VPictData::GetSize(int32_t* width, int32_t* height) const
{
    PictFrame frame {};
    bool known = false;
    if (fData != nullptr) {
        HandleLockGuard lock(fData);
        known = ReadPictFrame(lock.Data(), gMemoryMgr->GetHandleSize(fData), /*bigEndian=*/false, &frame);
    }
    if (width != nullptr)
        *width = known ? int32_t(frame.right) - frame.left : 0;
    if (height != nullptr)
        *height = known ? int32_t(frame.bottom) - frame.top : 0;
}

void* VPictData::GetHandle() const
{
    return fData;
}

void* VPictData::DetachHandle()
{
    Handle picture = fData;
    fData = nullptr;
    fOwned = false;
    SetCachedEmf(nullptr);
    return picture;
}

void VPictData::SetHandle(void* data, bool owned)
{
    auto picture = static_cast<Handle>(data);
    // Handing the value its own handle must not free it.
    if (picture != nullptr && picture == fData) {
        fOwned = owned;
        return;
    }
    Release();
    fData = picture;
    fOwned = owned;
}

void VPictData::SetFromBytes(const void* bytes, int32_t length)
{
    Release();
    if (length < 0 || (bytes == nullptr && length > 0) || gMemoryMgr == nullptr)
        return;
    fData = gMemoryMgr->NewHandleFromData(bytes, uint32_t(length));
    fOwned = true;
}

void VPictData::SetFromPicture(const VImageData* other)
{
    if (other == this)
        return;
    Release();
    if (other == nullptr || !other->HasData() || gMemoryMgr == nullptr)
        return;
    switch (other->GetDataKind()) {
    case kPictureFormatPict:
        fData = gMemoryMgr->CloneHandle(static_cast<Handle>(other->GetHandle()));
        break;
    case kPictureFormatEmf:
        if (gEngine != nullptr)
            fData = gEngine->ConvertPictureData(kConvertDataEmf, other->GetHandle());
        break;
    default:
        break;
    }
    fOwned = true;
}

void VPictData::LoadFromFile(VFile& file)
{
    Release();
    fOwned = true;
    fData = ImportPicture(file);
    if (fData != nullptr)
        return;
    VImageData* parsed = ParseFile(file);
    if (parsed != nullptr && parsed->GetDataKind() == kPictureFormatPict)
        fData = static_cast<Handle>(parsed->DetachHandle());
    delete parsed;
}

int16_t VPictData::WriteHex(VStream& stream) const
{
    if (fData != nullptr)
        PutPicture(fData, [&stream](const void* p, uint32_t n) { stream.PutHex(p, n); });
    return stream.GetError();
}

int16_t VPictData::ReadHex(VStream& stream, char terminator, bool swap)
{
    std::vector<uint8_t> bytes;
    try {
        for (;;) {
            uint8_t high = 0, low = 0;
            if (NextTextByte(stream, &high) != kStreamNoErr)
                return stream.GetError();
            if (high == uint8_t(terminator))
                break;
            if (NextTextByte(stream, &low) != kStreamNoErr)
                return stream.GetError();
            int32_t h = HexDigit(high), l = HexDigit(low);
            if (h < 0 || l < 0)
                return kPictErrImport;
            bytes.push_back(uint8_t(h * 16 + l));
        }
    } catch (const std::bad_alloc&) {
        return kPictErrMemory;
    }
    Handle picture = gMemoryMgr->NewHandleFromData(bytes.data(), uint32_t(bytes.size()));
    if (picture == nullptr)
        return kPictErrMemory;
    if (swap && !bytes.empty()) {
        HandleLockGuard lock(picture);
        SwapPictHeader(lock.Data(), uint32_t(bytes.size()));
    }
    Release();
    fData = picture;
    fOwned = true;
    return kStreamNoErr;
}

int32_t VPictData::GetDataSize() const
{
    return fData != nullptr ? int32_t(gMemoryMgr->GetHandleSize(fData)) : 0;
}

// --- cached conversion and scans ---

void VPictData::SetCachedEmf(VEmfData* metafile)
{
    if (metafile == fCachedEmf)
        return;
    delete fCachedEmf;
    fCachedEmf = metafile;
}

bool VPictData::HasQuickTimeData() const
{
    if (fData == nullptr)
        return false;
    HandleLockGuard lock(fData);
    return PictHasQuickTimeData(lock.Data(), gMemoryMgr->GetHandleSize(fData));
}

bool VPictData::HasPictureMarker() const
{
    if (fData == nullptr)
        return false;
    HandleLockGuard lock(fData);
    return PictHasPictureMarker(lock.Data(), gMemoryMgr->GetHandleSize(fData));
}

/*
 * Keeps a QuickDraw picture in a toolbox handle and moves it between raw bytes, streams,
 * hexadecimal text, files and other picture data. The held header words stay in the machine's
 * order: writing swaps a copy of them to big-endian, and reading swaps them back once the bytes
 * are in the handle. New contents reach the object through the base class's Hold, and the cached
 * metafile conversion must be dropped whenever the picture changes.
 */
#include "framework/graphics/VPictData.h"

#include "framework/graphics/PictScans.h"
#include "framework/graphics/PictureFormats.h"
#include "framework/graphics/PictureHeader.h"
#include "framework/graphics/VEmfData.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VEngineServices.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStream.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Without a memory manager the handle is left alone, so picture data destroyed after the manager
// has gone makes no call through a null pointer.
void FreePicture(void* data)
{
    if (gMemoryMgr != nullptr)
        gMemoryMgr->DisposeHandle(static_cast<Handle>(data));
}

// What use answers for the picture's bytes, locked, and their count; for
// null and 0 without a picture.
template <typename Use>
auto WithPictureBytes(Handle picture, Use use)
{
    if (picture == nullptr)
        return use(static_cast<const char*>(nullptr), uint32_t(0));
    // The lock lasts only until use has returned, so use must not keep the pointer it is given.
    HandleLockGuard lock(picture);
    return use(static_cast<const char*>(lock.Data()), gMemoryMgr->GetHandleSize(picture));
}

// The next byte that is not a carriage return or line feed.
int16_t NextTextByte(VStream& stream, uint8_t* c)
{
    // Only line breaks are skipped. A space or tab comes back as text, and ReadHex then refuses it
    // as a digit.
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
    // A handle of 1000 bytes gives put 10 header bytes and then 990 more; one of 6 bytes gives a
    // single call with 6. The swap is done in the local copy, so a const picture can be written
    // and stays usable afterwards.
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

VPictData::VPictData()
    : VHandleImageData(FreePicture)
{
}

VPictData::VPictData(const void* bytes, int32_t length)
    : VHandleImageData(FreePicture)
{
    SetFromBytes(bytes, length);
}

VPictData::VPictData(const VImageData& other)
    : VHandleImageData(FreePicture)
{
    SetFromPicture(&other);
}

// The copy owns its handle even where the other only borrowed one. The cached conversion is not
// copied; the new object starts without one.
VPictData::VPictData(const VPictData& other)
    : VHandleImageData(FreePicture)
{
    if (other.GetPictHandle() != nullptr && gMemoryMgr != nullptr)
        Hold(gMemoryMgr->CloneHandle(other.GetPictHandle()), /*owned=*/true);
}

VPictData::VPictData(VFile& file)
    : VHandleImageData(FreePicture)
{
    LoadFromFile(file);
}

// Nothing is swapped here, so the handle's header words must already be in the machine's order.
VPictData::VPictData(Handle picture, bool owned)
    : VHandleImageData(FreePicture, picture, owned)
{
}

VPictData::~VPictData()
{
    // Done here because the base destructor runs later, when a virtual call no longer reaches this
    // class's DataDropped.
    SetCachedEmf(nullptr);
}

void VPictData::DataDropped()
{
    SetCachedEmf(nullptr);
}

VValue* VPictData::Clone() const
{
    return new VPictData(*this);
}

// --- streams ---

int16_t VPictData::WriteToStream(VStream& stream, int32_t tag) const
{
    Handle picture = GetPictHandle();
    uint32_t size = picture != nullptr ? gMemoryMgr->GetHandleSize(picture) : 0;
    // The count is settled first, so an error here returns before the kinds, the count or the
    // picture bytes are put.
    if (int16_t err = CheckCountedRoom(stream, tag, size); err != 0)
        return err;
    WriteKinds(stream, tag);
    // A missing handle and an empty one both write a count of 0 with no bytes after it.
    stream.PutLong(int32_t(size));
    if (size > 0)
        PutPicture(picture, [&stream](const void* p, uint32_t n) { stream.PutData(p, n); });
    return stream.GetError();
}

int16_t VPictData::ReadFromStream(VStream& stream, int32_t)
{
    uint32_t size = 0;
    int16_t err = ReadCount(stream, &size);
    // A failed count leaves the picture and its cached conversion as they were.
    if (err != kStreamNoErr)
        return err;
    // The picture changes: a borrowed handle is let go, and the cached
    // conversion no longer shows it.
    SetCachedEmf(nullptr);
    // An owned handle is kept to be resized below. A borrowed one must not be resized or
    // overwritten, so it is replaced by a new handle.
    Hold(IsOwner() ? Data() : nullptr, /*owned=*/true);
    Handle picture = GetPictHandle();
    if (picture != nullptr) {
        if (!gMemoryMgr->SetHandleSize(picture, size))
            return kPictErrMemory;
    } else {
        picture = gMemoryMgr->NewHandle(size, 0);
        if (picture == nullptr)
            return kPictErrMemory;
        Hold(picture, /*owned=*/true);
    }
    if (size > 0) {
        HandleLockGuard lock(picture);
        // GetData takes the count by address, so it gets a copy and size keeps the full length for
        // the swap. The swap does not depend on the read's success; callers must go by the
        // returned error.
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

void VPictData::GetSize(int32_t* width, int32_t* height) const
{
    WithPictureBytes(GetPictHandle(), [=](const char* bytes, uint32_t size) {
        GetPictFrameSize(bytes, size, /*bigEndian=*/false, width, height);
    });
}

void VPictData::SetFromBytes(const void* bytes, int32_t length)
{
    Release();
    // Null bytes pass only with length 0. A refused call leaves no data, since the old picture is
    // already released. The bytes are taken without a swap, so a caller with big-endian data must
    // swap the header itself.
    if (length < 0 || (bytes == nullptr && length > 0) || gMemoryMgr == nullptr)
        return;
    Hold(gMemoryMgr->NewHandleFromData(bytes, uint32_t(length)), /*owned=*/true);
}

void VPictData::SetFromPicture(const VImageData* other)
{
    // Releasing first would otherwise drop the very picture that is to be copied.
    if (other == this)
        return;
    Release();
    if (other == nullptr || !other->HasData() || gMemoryMgr == nullptr)
        return;
    // Stays null for kinds without a conversion, and the object then ends up without data.
    Handle picture = nullptr;
    switch (other->GetDataKind()) {
    case kPictureFormatPict:
        picture = gMemoryMgr->CloneHandle(static_cast<Handle>(other->GetHandle()));
        break;
    case kPictureFormatEmf:
        picture = EngineServices().EmfToPicture(other->GetHandle());
        break;
    default:
        break;
    }
    Hold(picture, /*owned=*/true);
}

void VPictData::LoadFromFile(VFile& file)
{
    Release(/*ownedAfter=*/true);
    Handle picture = ImportPicture(file);
    // The file is parsed only when the import gives nothing. The handle is detached from the
    // parsed data because that object is deleted at the end of this block; a result of another
    // kind is deleted unused.
    if (picture == nullptr) {
        const std::unique_ptr<VImageData> parsed(ParseFile(file));
        if (parsed != nullptr && parsed->GetDataKind() == kPictureFormatPict)
            picture = static_cast<Handle>(parsed->DetachHandle());
    }
    Hold(picture, /*owned=*/true);
}

int16_t VPictData::WriteHex(VStream& stream) const
{
    if (GetPictHandle() != nullptr)
        PutPicture(GetPictHandle(), [&stream](const void* p, uint32_t n) { stream.PutHex(p, n); });
    return stream.GetError();
}

// Bytes are gathered in a vector and the old picture is released only once the new handle exists.
// The terminator is looked for only where a pair's first digit is due, and it cannot be a carriage
// return or line feed, as those are skipped.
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
            int16_t h = HexDigitValue(char(high)), l = HexDigitValue(char(low));
            if (h < 0 || h > 15 || l < 0 || l > 15)
                return kPictErrImport;
            // "4F" gives 4 * 16 + 15 = 79.
            bytes.push_back(uint8_t(h * 16 + l));
        }
    } catch (const std::bad_alloc&) {
        return kPictErrMemory;
    }
    Handle picture = gMemoryMgr->NewHandleFromData(bytes.data(), uint32_t(bytes.size()));
    if (picture == nullptr)
        return kPictErrMemory;
    // For text with a big-endian header, such as WriteHex makes; without swap the words are kept
    // as read.
    if (swap && !bytes.empty()) {
        HandleLockGuard lock(picture);
        SwapPictHeader(lock.Data(), uint32_t(bytes.size()));
    }
    Release();
    Hold(picture, /*owned=*/true);
    return kStreamNoErr;
}

int32_t VPictData::GetDataSize() const
{
    return GetPictHandle() != nullptr ? int32_t(gMemoryMgr->GetHandleSize(GetPictHandle())) : 0;
}

// --- cached conversion and scans ---

void VPictData::SetCachedEmf(VEmfData* metafile)
{
    // Resetting to the pointer already held would delete the metafile and then keep the dead
    // pointer.
    if (metafile == fCachedEmf.get())
        return;
    // The old conversion goes before the new one is held.
    fCachedEmf.reset();
    fCachedEmf.reset(metafile);
}

bool VPictData::HasQuickTimeData() const
{
    return WithPictureBytes(GetPictHandle(), PictHasQuickTimeData);
}

bool VPictData::HasPictureMarker() const
{
    return WithPictureBytes(GetPictHandle(), PictHasPictureMarker);
}

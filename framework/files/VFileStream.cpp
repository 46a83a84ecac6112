// States: closed (error word 201) -> OpenReading -> reading -> CloseReading
// -> closed; closed -> OpenWriting -> writing, attached to the file as its
// one writer -> CloseWriting -> closed. Every close frees the buffer and
// sets the capacity to 0, so the next open chooses 64 KB again.
// Writing keeps one run of waiting bytes [buffer start, buffer start + fill)
// with the position never past its end while bytes wait (SetPos flushes
// first), so a flush never writes bytes the caller did not give.
// Files beyond 2 GB cannot be reached: positions are 32-bit in the file.
#include "framework/files/VFileStream.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/files/VFile.h"
#include "framework/core/VFileError.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kDefaultCapacity = 65536;
constexpr uint32_t kSearchBlock = 1024;
constexpr uint32_t kLargestPosition = uint32_t(INT32_MAX);

int32_t ClampCount(uint32_t count)
{
    return count > kLargestPosition ? INT32_MAX : int32_t(count);
}

} // namespace

VFileStream::VFileStream(VFile* file, uint8_t openOption)
    : fOpenOption(openOption)
    , fFile(file)
{
}

VFileStream::~VFileStream()
{
    if (fOpen && fWriting) {
        // Nothing waiting is lost, and the file is not left pointing here.
        (void)FlushBuffer();
        // Detaching a stream does not fail.
        (void)fFile->SetStream(nullptr);
    }
    FreeBuffer();
    if (fOpenedFile)
        // Destroying: a close error has no one to go to.
        (void)fFile->Close(false);
}

// --- buffer ---

void VFileStream::FreeBuffer()
{
    if (fBuffer != nullptr && gMemoryMgr != nullptr)
        gMemoryMgr->DisposePtr(fBuffer);
    fBuffer = nullptr;
    fBufferStart = 0;
    fBufferFill = 0;
}

void VFileStream::AllocateBuffer(bool cutToLength)
{
    fBufferStart = 0;
    fBufferFill = 0;
    if (cutToLength && fLength < fCapacity)
        fCapacity = fLength;
    bool tried = fCapacity > 0;
    while (fCapacity > 0) {
        fBuffer = gMemoryMgr != nullptr ? gMemoryMgr->NewPtr(fCapacity) : nullptr;
        if (fBuffer != nullptr)
            break;
        fCapacity /= 2;
    }
    // Without a buffer an empty file is still written, unbuffered.
    if (tried && fBuffer == nullptr && fLength > 0)
        SetError(kStreamErrMemory);
}

int16_t VFileStream::SetBufferSize(uint32_t size)
{
    if (fOpen && fWriting)
        // A failed flush stays in the stream's error.
        (void)FlushBuffer();
    FreeBuffer();
    fCapacity = size;
    if (fOpen && size != 0)
        AllocateBuffer(/*cutToLength=*/!fWriting);
    return GetError();
}

void VFileStream::KeepFileError()
{
    int32_t count = fFile->ErrorStack().GetCount();
    if (count > 0 && fFile->ErrorStack().GetAt(count) != nullptr)
        ErrorStack().PushCopy(*fFile->ErrorStack().GetAt(count));
}

int16_t VFileStream::FlushBuffer()
{
    if (GetError() > 0)
        return GetError();
    if (!fOpen || !fWriting || fBufferFill == 0)
        return kStreamNoErr;
    int16_t err = fFile->SetPos(int32_t(fBufferStart));
    if (err == kFileNoErr)
        err = fFile->WriteData(fBuffer, int32_t(fBufferFill));
    if (err != kFileNoErr) {
        KeepFileError();
        // A failed flush is kept, so that the close reports it.
        SetError(err);
    }
    fBufferFill = 0;
    fBufferStart = fPos;
    return err;
}

// --- open and close ---

int16_t VFileStream::OpenReading()
{
    if (fOpen)
        return kStreamErrAlreadyOpen;
    if (fFile == nullptr)
        return kStreamErrNothing;
    if (fFile->GetOpenState() >= kPathOpenRead) {
        fOpenedFile = false;
    } else {
        int16_t err = fFile->Open(kFileOpenRead, fOpenOption);
        if (err != kFileNoErr) {
            SetError(err);
            return kFileErrCannotOpen;
        }
        fOpenedFile = true;
    }
    SetError(kStreamNoErr);
    fOpen = true;
    fWriting = false;
    fPos = 0;
    int32_t size = fFile->GetSize();
    fLength = size < 0 ? 0 : uint32_t(size);
    if (fCapacity == 0)
        fCapacity = kDefaultCapacity;
    AllocateBuffer(/*cutToLength=*/true);
    return GetError();
}

int16_t VFileStream::OpenWriting()
{
    if (fOpen)
        return kStreamErrAlreadyOpen;
    if (fFile == nullptr)
        return kFileErrCannotOpen;
    if (fFile->GetStream() != nullptr && fFile->GetStream() != this)
        return kStreamErrAlreadyOpen;
    int32_t state = fFile->GetOpenState();
    if (state == kPathOpenRead)
        return kFileErrNotWriting;
    if (state > kPathOpenRead) {
        fOpenedFile = false;
    } else {
        int16_t err = fFile->Open(kFileOpenWrite, fOpenOption);
        if (err != kFileNoErr) {
            SetError(err);
            return kFileErrCannotOpen;
        }
        fOpenedFile = true;
    }
    SetError(kStreamNoErr);
    fOpen = true;
    fWriting = true;
    fPos = 0;
    int32_t size = fFile->GetSize();
    fLength = size < 0 ? 0 : uint32_t(size);
    // Refused only while another stream writes the file: that one stays the
    // stream readers flush first.
    (void)fFile->SetStream(this);
    if (fCapacity == 0)
        fCapacity = kDefaultCapacity;
    AllocateBuffer(/*cutToLength=*/false);
    return GetError();
}

int16_t VFileStream::CloseReading()
{
    if (!fOpen)
        return GetError();
    if (fWriting)
        return kStreamErrOpenForWriting;
    FreeBuffer();
    fCapacity = 0;
    fOpen = false;
    int16_t result = GetError();
    if (fOpenedFile) {
        fOpenedFile = false;
        result = fFile->Close(false);
    }
    SetError(kStreamErrNotOpen);
    return result;
}

int16_t VFileStream::CloseWriting(bool setSize)
{
    if (!fOpen)
        return GetError();
    if (!fWriting)
        return kStreamErrNotWriting;
    // The first failure of the whole write is the answer: an earlier write
    // error, the last flush, cutting the file, then closing it.
    int16_t result = GetError();
    int16_t err = FlushBuffer();
    if (result == kStreamNoErr)
        result = err;
    // Detaching a stream does not fail.
    (void)fFile->SetStream(nullptr);
    FreeBuffer();
    fCapacity = 0;
    fOpen = false;
    fWriting = false;
    if (setSize) {
        err = fFile->SetSize(int32_t(fLength));
        if (result == kStreamNoErr)
            result = err;
    }
    if (fOpenedFile) {
        fOpenedFile = false;
        err = fFile->Close(false);
        if (result == kStreamNoErr)
            result = err;
    }
    SetError(kStreamErrNotOpen);
    return result;
}

// --- data ---

int16_t VFileStream::DoGetData(void* buffer, uint32_t* count)
{
    uint32_t wanted = *count;
    if (GetError() != kStreamNoErr) {
        *count = 0;
        return GetError();
    }
    if (fWriting) {
        *count = 0;
        return kStreamErrOpenForWriting;
    }
    if (wanted == 0)
        return kStreamNoErr;

    bool direct = false;
    VStream* attached = fFile->GetStream();
    if (attached != nullptr && attached != this) {
        // Another stream writes this file: its bytes first, then read them
        // from the file itself. What this stream buffered may be stale now.
        if (auto* writer = dynamic_cast<VFileStream*>(attached)) {
            // The writer keeps its own error; its length is what is read here.
            (void)writer->FlushBuffer();
            int16_t err = fFile->SetSize(int32_t(writer->fLength));
            if (err != kFileNoErr) {
                *count = 0;
                return err;
            }
        }
        int32_t size = fFile->GetSize();
        fLength = size < 0 ? 0 : uint32_t(size);
        fBufferFill = 0;
        direct = true;
    } else if (fBuffer != nullptr && fBufferStart <= fPos
        && uint64_t(fPos) + wanted <= uint64_t(fBufferStart) + fBufferFill) {
        std::memcpy(buffer, fBuffer + (fPos - fBufferStart), wanted);
        fPos += wanted;
        return kStreamNoErr;
    } else if (fBuffer != nullptr && wanted <= fCapacity) {
        fBufferStart = fPos;
        fBufferFill = 0;
        int32_t got = int32_t(fCapacity);
        int16_t err = fFile->SetPos(ClampCount(fPos));
        if (err == kFileNoErr)
            err = fFile->ReadData(fBuffer, &got);
        if (err != kFileNoErr && err != kFileErrEnd) {
            *count = 0;
            return err;
        }
        fBufferFill = uint32_t(got < 0 ? 0 : got);
        int16_t result = kStreamNoErr;
        if (fBufferFill < wanted) {
            *count = fBufferFill;
            result = kStreamErrEnd;
            SetError(result);
        }
        std::memcpy(buffer, fBuffer, *count);
        fPos += *count;
        return result;
    } else {
        direct = true;
    }

    if (direct) {
        int16_t err = fPos > kLargestPosition ? kFileErrEnd : fFile->SetPos(int32_t(fPos));
        if (err != kFileNoErr) {
            *count = 0;
            return err;
        }
        int32_t got = ClampCount(wanted);
        err = fFile->ReadData(buffer, &got);
        *count = uint32_t(got < 0 ? 0 : got);
        if (err == kFileNoErr)
            fPos += *count;
        return err;
    }
    return kStreamNoErr;
}

int16_t VFileStream::DoPutData(const void* data, uint32_t count)
{
    if (GetError() != kStreamNoErr)
        return GetError();
    if (!fOpen || !fWriting)
        return kStreamErrNotWriting;
    if (count == 0)
        return kStreamNoErr;
    uint64_t end = uint64_t(fPos) + count;
    if (end > kLargestPosition)
        return kFileErrDiskFull;
    if (fPos < fBufferStart || end > uint64_t(fBufferStart) + fCapacity) {
        int16_t err = FlushBuffer();
        if (err != kStreamNoErr)
            return err;
    }
    if (fBufferFill == 0)
        fBufferStart = fPos;
    if (fBuffer == nullptr || end > uint64_t(fBufferStart) + fCapacity) {
        int16_t err = fFile->SetPos(int32_t(fPos));
        if (err == kFileNoErr)
            err = fFile->WriteData(data, int32_t(count));
        if (err != kFileNoErr) {
            KeepFileError();
            return err;
        }
    } else {
        uint32_t offset = fPos - fBufferStart;
        std::memcpy(fBuffer + offset, data, count);
        if (offset + count > fBufferFill)
            fBufferFill = offset + count;
    }
    fPos = uint32_t(end);
    if (fPos > fLength)
        fLength = fPos;
    if (fBufferFill == 0)
        fBufferStart = fPos;
    return kStreamNoErr;
}

// --- size and position ---

uint32_t VFileStream::GetSize()
{
    return fLength;
}

int32_t VFileStream::GetPos()
{
    if (!fOpen || (GetError() != kStreamNoErr && GetError() != kStreamErrEnd))
        return -1;
    return int32_t(fPos);
}

int16_t VFileStream::SetSize(uint32_t size)
{
    if (GetError() != kStreamNoErr)
        return GetError();
    if (!fOpen || !fWriting)
        return kStreamErrNotWriting;
    if (size > kLargestPosition)
        return kFileErrDiskFull;
    fLength = size;
    if (fBufferStart >= size)
        fBufferFill = 0;
    else if (fBufferFill > size - fBufferStart)
        fBufferFill = size - fBufferStart;
    int16_t err = fFile->SetSize(int32_t(size));
    SetError(err);
    return err;
}

int16_t VFileStream::SetPos(uint32_t pos)
{
    if (GetError() > kStreamErrEnd)
        return GetError();
    fPos = pos;
    if (!fWriting) {
        SetError(pos > fLength ? kStreamErrEnd : kStreamNoErr);
        return GetError();
    }
    if (uint64_t(pos) > uint64_t(fBufferStart) + fBufferFill) {
        int16_t err = FlushBuffer();
        if (err != kStreamNoErr)
            return err;
    }
    if (pos > fLength) {
        if (pos > kLargestPosition)
            return kFileErrDiskFull;
        int16_t err = fFile->SetSize(int32_t(pos));
        if (err == kFileNoErr)
            fLength = pos;
        return err;
    }
    return kStreamNoErr;
}

int16_t VFileStream::SetPosByOffset(int32_t delta)
{
    int64_t pos = int64_t(fPos) + delta;
    return SetPos(pos < 0 ? 0 : (pos > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(pos)));
}

// --- searching ---

uint32_t VFileStream::Find(const void* pattern, uint32_t length)
{
    if (GetError() != kStreamNoErr || fWriting || !fOpen || fLength < length)
        return 0;
    std::unique_ptr<char[]> block(new (std::nothrow) char[kSearchBlock]);
    if (!block)
        return 0;
    uint32_t blockStart = 0;
    uint32_t blockFill = 0;
    // The byte at an offset, from the stream's buffer or the search block.
    auto byteAt = [&](uint32_t offset, char* out) {
        if (fBuffer != nullptr && offset >= fBufferStart && offset - fBufferStart < fBufferFill) {
            *out = fBuffer[offset - fBufferStart];
            return true;
        }
        if (offset < blockStart || offset - blockStart >= blockFill) {
            int32_t got = int32_t(kSearchBlock);
            int16_t err = offset > kLargestPosition ? kFileErrEnd : fFile->SetPos(int32_t(offset));
            if (err == kFileNoErr)
                err = fFile->ReadData(block.get(), &got);
            if ((err != kFileNoErr && err != kFileErrEnd) || got <= 0)
                return false;
            blockStart = offset;
            blockFill = uint32_t(got);
        }
        *out = block[offset - blockStart];
        return true;
    };
    const auto* bytes = static_cast<const char*>(pattern);
    for (uint64_t offset = fPos; offset + length <= fLength; ++offset) {
        uint32_t i = 0;
        for (; i < length; ++i) {
            char c;
            if (!byteAt(uint32_t(offset + i), &c))
                return 0;
            if (c != bytes[i])
                break;
        }
        if (i == length)
            return uint32_t(offset + 1);
    }
    return 0;
}

uint32_t VFileStream::FindByte(uint8_t value)
{
    return Find(&value, 1);
}

uint32_t VFileStream::FindWord(uint16_t value)
{
    return Find(&value, 2);
}

uint32_t VFileStream::FindLong(uint32_t value)
{
    return Find(&value, 4);
}

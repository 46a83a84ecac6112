// The read cursor object over a handle.
#include "framework/files/CReadBufferHandle.h"

CReadBufferHandle::CReadBufferHandle(Handle h, bool swap)
{
    BufferInitOnHandle(&fBuffer, swap, h);
}

int16_t CReadBufferHandle::ReadWord()
{
    return BufferReadWord(&fBuffer, nullptr);
}

int32_t CReadBufferHandle::ReadLong()
{
    return BufferReadLong(&fBuffer, nullptr);
}

int32_t CReadBufferHandle::Read(void* destination, int32_t n)
{
    // BufferRead answers 0 for success, so the result is all or nothing: there is no partial
    // count. A request for 0 bytes therefore answers 0 either way.
    return BufferRead(&fBuffer, destination, n) == 0 ? n : 0;
}

bool CReadBufferHandle::AtEnd() const
{
    return fBuffer.readPos >= fBuffer.used;
}

void CReadBufferHandle::SetSwap(bool swap)
{
    BufferSetSwap(&fBuffer, swap);
}

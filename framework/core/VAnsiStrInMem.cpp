#include "framework/core/VAnsiStrInMem.h"

VAnsiStrInMem::VAnsiStrInMem(unsigned char* buffer, int32_t capacity, bool clear)
    : VAnsiString(capacity < 0 ? 0 : (capacity > kByteStringMaxCapacity ? kByteStringMaxCapacity : capacity))
    , fBuffer(buffer)
{
    if (clear && fBuffer != nullptr) {
        ClearChars(/*shrink=*/false);
        MarkNotNull();
    }
}

VAnsiStrInMem::VAnsiStrInMem(const VAnsiStrInMem& other)
    : VAnsiString(other)
    , fBuffer(other.fBuffer)
{
    MarkNotNull();
}

VValue* VAnsiStrInMem::Clone() const
{
    return new VAnsiStrInMem(*this);
}

bool VAnsiStrInMem::UsesHandle() const
{
    return false;
}

int32_t VAnsiStrInMem::GetStringClass() const
{
    return kStringClassAnsiBuffer;
}

void VAnsiStrInMem::ClearChars(bool)
{
    BufferClear(fBuffer);
}

int32_t VAnsiStrInMem::GetLength() const
{
    return fBuffer != nullptr ? fBuffer[0] : 0;
}

void VAnsiStrInMem::TerminateChars()
{
    if (fBuffer != nullptr)
        fBuffer[1 + fBuffer[0]] = 0;
}

void* VAnsiStrInMem::LockChars() const
{
    static unsigned char sNoChars[1] = {0};
    if (fBuffer == nullptr) {
        sNoChars[0] = 0;
        return sNoChars;
    }
    return fBuffer + 1;
}

void VAnsiStrInMem::UnlockChars() const
{
}

bool VAnsiStrInMem::SetLength(int32_t length)
{
    return BufferSetLength(fBuffer, Capacity(), length);
}

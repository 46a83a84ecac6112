#include "framework/core/VMacStrInMem.h"

VMacStrInMem::VMacStrInMem(unsigned char* buffer, int32_t capacity, bool clear)
    : VMacString(capacity < 0 ? 0 : (capacity > kByteStringMaxCapacity ? kByteStringMaxCapacity : capacity))
    , fBuffer(buffer)
{
    if (clear && fBuffer != nullptr) {
        ClearChars(/*shrink=*/false);
        MarkNotNull();
    }
}

VMacStrInMem::VMacStrInMem(const VMacStrInMem& other)
    : VMacString(other)
    , fBuffer(other.fBuffer)
{
    MarkNotNull();
}

VValue* VMacStrInMem::Clone() const
{
    return new VMacStrInMem(*this);
}

bool VMacStrInMem::UsesHandle() const
{
    return false;
}

int32_t VMacStrInMem::GetStringClass() const
{
    return kStringClassMacBuffer;
}

void VMacStrInMem::ClearChars(bool)
{
    BufferClear(fBuffer);
}

int32_t VMacStrInMem::GetLength() const
{
    return fBuffer != nullptr ? fBuffer[0] : 0;
}

void VMacStrInMem::TerminateChars()
{
    if (fBuffer != nullptr)
        fBuffer[1 + fBuffer[0]] = 0;
}

void* VMacStrInMem::LockChars() const
{
    static unsigned char sNoChars[1] = {0};
    if (fBuffer == nullptr) {
        sNoChars[0] = 0;
        return sNoChars;
    }
    return fBuffer + 1;
}

void VMacStrInMem::UnlockChars() const
{
}

bool VMacStrInMem::SetLength(int32_t length)
{
    return BufferSetLength(fBuffer, Capacity(), length);
}

/*
 * Passes the string operations on to a byte buffer supplied by the caller, so this code allocates
 * and frees nothing itself. The capacity is clamped once at construction and limits each later
 * length change.
 */
#include "framework/core/VMacStrInMem.h"

VMacStrInMem::VMacStrInMem(unsigned char* buffer, int32_t capacity, bool clear)
    : VMacString(ByteBufferStorage::ClampCapacity(capacity))
    , fBuffer(buffer)
{
    // With clear false the bytes already in the buffer are left untouched.
    if (clear && buffer != nullptr) {
        ClearChars(/*shrink=*/false);
        MarkNotNull();
    }
}

VMacStrInMem::VMacStrInMem(const VMacStrInMem& other)
    : VMacString(other)
    , fBuffer(other.fBuffer)
{
    // A copy is marked not null whatever the other string's state.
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
    fBuffer.Clear();
}

int32_t VMacStrInMem::GetLength() const
{
    return fBuffer.Length();
}

void VMacStrInMem::TerminateChars()
{
    fBuffer.Terminate();
}

void* VMacStrInMem::LockChars() const
{
    return fBuffer.Chars();
}

void VMacStrInMem::UnlockChars() const
{
}

bool VMacStrInMem::SetLength(int32_t length)
{
    return fBuffer.SetLength(Capacity(), length);
}

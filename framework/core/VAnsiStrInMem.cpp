/*
 * Implements the string operations on a caller's buffer by passing them to the storage member,
 * which works on the bytes in place. Nothing is allocated for the text, so locking just gives the
 * buffer's address and unlocking has nothing to undo.
 */
#include "framework/core/VAnsiStrInMem.h"

VAnsiStrInMem::VAnsiStrInMem(unsigned char* buffer, int32_t capacity, bool clear)
    : VAnsiString(ByteBufferStorage::ClampCapacity(capacity))
    , fBuffer(buffer)
{
    if (clear && buffer != nullptr) {
        ClearChars(/*shrink=*/false);
        MarkNotNull();
    }
}

VAnsiStrInMem::VAnsiStrInMem(const VAnsiStrInMem& other)
    : VAnsiString(other)
    , fBuffer(other.fBuffer)
{
    // The copy counts as not null even when its source was null.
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
    fBuffer.Clear();
}

int32_t VAnsiStrInMem::GetLength() const
{
    return fBuffer.Length();
}

void VAnsiStrInMem::TerminateChars()
{
    fBuffer.Terminate();
}

void* VAnsiStrInMem::LockChars() const
{
    return fBuffer.Chars();
}

void VAnsiStrInMem::UnlockChars() const
{
}

bool VAnsiStrInMem::SetLength(int32_t length)
{
    // The storage was built from the pointer alone, so the limit has to be passed along.
    return fBuffer.SetLength(Capacity(), length);
}

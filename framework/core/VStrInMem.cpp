/*
 * Presents a buffer owned elsewhere as a string: unit 0 holds the length, the characters start at
 * unit 1 and a zero follows them, so "AB" is stored as 2, A, B, 0. The buffer therefore needs
 * capacity + 2 units.
 */
#include "framework/core/VStrInMem.h"

VStrInMem::VStrInMem(UniChar* buffer, int32_t capacity, bool clear)
    : VUniString(capacity < 0 ? 0 : capacity)
    , fBuffer(buffer)
{
    if (clear && fBuffer != nullptr) {
        ClearChars(/*shrink=*/false);
        MarkNotNull();
    }
}

VStrInMem::VStrInMem(const VStrInMem& other)
    : VUniString(other)
    , fBuffer(other.fBuffer)
{
    MarkNotNull();
}

VValue* VStrInMem::Clone() const
{
    return new VStrInMem(*this);
}

bool VStrInMem::UsesHandle() const
{
    return false;
}

int32_t VStrInMem::GetStringClass() const
{
    return kStringClassUniBuffer;
}

void VStrInMem::ClearChars(bool)
{
    if (fBuffer == nullptr)
        return;
    fBuffer[0] = 0;
    fBuffer[1] = 0;
}

int32_t VStrInMem::GetLength() const
{
    return fBuffer != nullptr ? fBuffer[0] : 0;
}

void VStrInMem::TerminateChars()
{
    if (fBuffer != nullptr)
        fBuffer[1 + fBuffer[0]] = 0;
}

void* VStrInMem::LockChars() const
{
    // Without a buffer, callers still get an empty text; the shared unit is zeroed each time in
    // case an earlier caller wrote to it.
    static UniChar sNoChars[1] = {0};
    if (fBuffer == nullptr) {
        sNoChars[0] = 0;
        return sNoChars;
    }
    return fBuffer + 1;
}

void VStrInMem::UnlockChars() const
{
}

// The length field is 16 bits wide: a buffer form holds at most 65535 units
// whatever capacity it was given.
bool VStrInMem::SetLength(int32_t length)
{
    if (fBuffer == nullptr || length < 0 || length > Capacity() || length > 0xFFFF)
        return false;
    // When the string grows, the units between the old and the new length keep whatever they held.
    fBuffer[0] = UniChar(length);
    fBuffer[1 + length] = 0;
    return true;
}

/*
 * Keeps the length byte and the closing zero of a borrowed buffer in step, with each access
 * guarded against a null buffer.
 */
#include "framework/core/ByteBufferStorage.h"

#include "framework/core/VString.h"

int32_t ByteBufferStorage::ClampCapacity(int32_t capacity)
{
    if (capacity < 0)
        return 0;
    return capacity > kByteStringMaxCapacity ? kByteStringMaxCapacity : capacity;
}

void ByteBufferStorage::Clear()
{
    if (fBuffer == nullptr)
        return;
    fBuffer[0] = 0;
    fBuffer[1] = 0;
}

void ByteBufferStorage::Terminate()
{
    if (fBuffer != nullptr)
        fBuffer[1 + fBuffer[0]] = 0;
}

void* ByteBufferStorage::Chars() const
{
    // Reset on each call, since a caller can write through the returned pointer.
    static unsigned char sNoChars[1] = {0};
    if (fBuffer == nullptr) {
        sNoChars[0] = 0;
        return sNoChars;
    }
    return fBuffer + 1;
}

bool ByteBufferStorage::SetLength(int32_t capacity, int32_t length)
{
    if (fBuffer == nullptr || length < 0 || length > capacity || length > kByteStringMaxCapacity)
        return false;
    fBuffer[0] = uint8_t(length);
    // The zero follows the text, so a full buffer takes capacity + 2 bytes.
    fBuffer[1 + length] = 0;
    return true;
}

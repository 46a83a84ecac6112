// The storage of the byte strings that keep their text in a Pascal-string
// buffer owned elsewhere (VMacStrInMem, VAnsiStrInMem and the VMacStr<N>,
// VAnsiStr<N> built on them): a length byte, up to capacity bytes (at most
// 255), then one zero byte. The storage never frees the buffer; a null
// buffer reads as an empty text and refuses every length.
#pragma once

#include <cstdint>

class ByteBufferStorage {
public:
    explicit ByteBufferStorage(unsigned char* buffer)
        : fBuffer(buffer)
    {
    }

    // The capacity a buffer form can have: 0 to 255.
    static int32_t ClampCapacity(int32_t capacity);

    // Length 0 and a zero byte after it.
    void Clear();
    int32_t Length() const { return fBuffer != nullptr ? fBuffer[0] : 0; }
    // Writes the zero byte after the text.
    void Terminate();
    // The first byte of the text; a shared zero byte without a buffer.
    void* Chars() const;
    // False, and the text unchanged, when length lies outside 0..capacity
    // (or above 255) or there is no buffer.
    [[nodiscard]] bool SetLength(int32_t capacity, int32_t length);

    unsigned char* Buffer() const { return fBuffer; }
    void SetBuffer(unsigned char* buffer) { fBuffer = buffer; }

private:
    unsigned char* fBuffer;
};

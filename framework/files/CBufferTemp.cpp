// The owning byte buffer object.
#include "framework/files/CBufferTemp.h"

#include "framework/files/XmlEscape.h"

// Forwards every operation to the Buffer functions on the one ByteBuffer it holds, so the buffer's
// life is bracketed by BufferInit and BufferDispose.
CBufferTemp::CBufferTemp(bool swap, bool alert)
{
    BufferInit(&fBuffer, swap, alert);
}

CBufferTemp::~CBufferTemp()
{
    BufferDispose(&fBuffer);
}

int16_t CBufferTemp::Append(const void* data, int32_t n)
{
    return BufferAppend(&fBuffer, data, n);
}

int16_t CBufferTemp::AppendCString(const char* text)
{
    // Null leaves the buffer alone and answers the error it already holds.
    return text != nullptr ? BufferPutCString(&fBuffer, text) : fBuffer.error;
}

int16_t CBufferTemp::PutWord(int16_t value)
{
    return BufferPutWord(&fBuffer, value);
}

int16_t CBufferTemp::PutLong(int32_t value)
{
    return BufferPutLong(&fBuffer, value);
}

int16_t CBufferTemp::AppendValueText(const VValueSingle& value, bool raw)
{
    return BufferAppendValueText(&fBuffer, value, raw);
}

int32_t CBufferTemp::GetSize() const
{
    return BufferGetSize(&fBuffer);
}

Handle CBufferTemp::GetHandle()
{
    return BufferTrim(&fBuffer);
}

Handle CBufferTemp::DetachHandle()
{
    Handle h = BufferTrim(&fBuffer);
    // Resetting the struct drops the handle before the destructor's BufferDispose runs; what
    // BufferInit set up is reset too.
    fBuffer = ByteBuffer{};
    return h;
}

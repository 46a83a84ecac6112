// XML escaping into byte buffers.
#include "framework/files/XmlEscape.h"

#include "framework/core/VText.h"
#include "framework/files/ByteBuffer.h"
#include "platform/toolbox/TbScript.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The system script of the toolbox's classification.
constexpr int16_t kSystemScript = -1;

// The three outcomes steer the loop in BufferAppendXmlEscaped: Copied lengthens the current run,
// the other two end it, and of these Escaped also writes a reference in place of the byte.
enum class ByteClass { Copied, Escaped, Dropped };

// Bytes from 32 up that are not markup are copied, including 127 and the upper half of the byte
// range. Tab needs its own case, since the default would drop it along with the other control
// bytes below 32.
ByteClass ClassOf(uint8_t c)
{
    switch (c) {
    case '\t':
    case '"':
    case '&':
    case '\'':
    case '<':
    case '>':
        return ByteClass::Escaped;
    case '\n':
    case '\r':
        return ByteClass::Copied;
    default:
        return c < 32 ? ByteClass::Dropped : ByteClass::Copied;
    }
}

int16_t AppendReference(ByteBuffer* buffer, uint8_t c)
{
    switch (c) {
    case '"': return BufferPutCString(buffer, "&quot;");
    case '&': return BufferPutCString(buffer, "&amp;");
    case '\'': return BufferPutCString(buffer, "&apos;");
    case '<': return BufferPutCString(buffer, "&lt;");
    case '>': return BufferPutCString(buffer, "&gt;");
    // Of the bytes ClassOf marks as Escaped, tab alone has no named entity here, so it arrives at
    // this branch and 9 becomes "&#009;".
    default: {
        char reference[16];
        std::snprintf(reference, sizeof reference, c < 100 ? "&#%03d;" : "&#%d;", c);
        return BufferPutCString(buffer, reference);
    }
    }
}

} // namespace

int16_t BufferAppendXmlEscaped(ByteBuffer* buffer, const char* text, int32_t n)
{
    if (text == nullptr || n <= 0)
        return buffer->error;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    // Start of the bytes not yet written. For "a<b", the '<' at index 1 flushes "a", writes "&lt;"
    // and moves the start to 2, and the append after the loop writes "b".
    int32_t runStart = 0;
    bool inDoubleByte = false;
    for (int32_t i = 0; i < n && buffer->error == 0; ++i) {
        // Each character is judged from its own first byte, so texts of any
        // length are classified correctly.
        bool partOfDoubleByte = inDoubleByte;
        // The second byte of a pair is passed without a look at its value. It may equal '&' or
        // '<', and escaping it would break the character.
        if (inDoubleByte)
            inDoubleByte = false;
        else if (TbCharByteType(bytes + i, 0, kSystemScript) == kTbFirstByte)
            partOfDoubleByte = inDoubleByte = true;
        if (partOfDoubleByte || ClassOf(bytes[i]) == ByteClass::Copied)
            continue;
        (void)BufferAppend(buffer, bytes + runStart, i - runStart);   // the error stays in the buffer
        if (ClassOf(bytes[i]) == ByteClass::Escaped)
            AppendReference(buffer, bytes[i]);
        // This applies to dropped bytes too. Leaving the start where it was would let the next
        // flush write them after all.
        runStart = i + 1;
    }
    if (buffer->error == 0)
        // A failed append stays in buffer->error, answered below.
        (void)BufferAppend(buffer, bytes + runStart, n - runStart);
    return buffer->error;
}

int16_t BufferAppendCStringXmlEscaped(ByteBuffer* buffer, const char* text)
{
    if (text == nullptr)
        return buffer->error;
    size_t length = std::strlen(text);
    if (length > size_t(INT32_MAX))
        return buffer->error;
    return BufferAppendXmlEscaped(buffer, text, int32_t(length));
}

int16_t BufferAppendValueText(ByteBuffer* buffer, const VValueSingle& value, bool raw)
{
    // An earlier error makes the conversion pointless, so the value's text is not even fetched.
    if (buffer->error != 0)
        return buffer->error;
    VText text;
    value.GetText(text);
    // One Mac Roman byte per UTF-16 unit, and the terminator.
    std::vector<char> bytes(size_t(text.GetLength()) + 1);
    text.ToCString(bytes.data(), int32_t(bytes.size()), kCharSetMacRoman);
    return raw ? BufferPutCString(buffer, bytes.data()) : BufferAppendCStringXmlEscaped(buffer, bytes.data());
}

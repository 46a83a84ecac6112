// Text escaped for XML as it is appended to a byte buffer: the five markup
// characters become entity references, a tab "&#009;", the other control
// characters except line feed and carriage return are dropped, and bytes of
// double-byte characters (by the system script's classification) pass
// unchanged. Runs of bytes that need no escaping are appended whole, in one call.
#pragma once

#include <cstdint>

struct ByteBuffer;
class VValueSingle;

// Each answers the buffer's error.
[[nodiscard]] int16_t BufferAppendXmlEscaped(ByteBuffer* buffer, const char* text, int32_t n);
[[nodiscard]] int16_t BufferAppendCStringXmlEscaped(ByteBuffer* buffer, const char* text);
// The text of the value as Mac Roman bytes, escaped for XML unless raw.
[[nodiscard]] int16_t BufferAppendValueText(ByteBuffer* buffer, const VValueSingle& value, bool raw);

// The channel value format: typed values as the send-variable command
// writes them to a process's communication channel and the
// receive-variable command reads them back. Each value is a kind byte, a
// big-endian length (32-bit for pictures and BLOBs, else 16-bit) and that
// many bytes of data:
//   2 real (80-bit extended)    3 date (year, month, day words)
//   4 text (its characters)     5 boolean (one byte)
//   6 picture (its bytes, the five header words big-endian)
//   7 longint, 8 time (32-bit)  9 string (capacity word, Pascal string)
//   16 BLOB (its bytes)
// Over a serial port everything after the kind byte travels as two
// characters per byte (0x40 plus the high four bits, 0x40 plus the low
// four), and the length counts those characters. A kind byte outside the
// table is skipped on its own. The reader never trusts a length: data is
// taken in pieces as it arrives, up to kMaxChannelValueBytes, and a value
// whose data does not fit its kind is refused. One thread.
#pragma once

#include <cstdint>
#include <string>

struct ValueCell;

constexpr uint8_t kChannelReal = 2;
constexpr uint8_t kChannelDate = 3;
constexpr uint8_t kChannelText = 4;
constexpr uint8_t kChannelBoolean = 5;
constexpr uint8_t kChannelPicture = 6;
constexpr uint8_t kChannelLongint = 7;
constexpr uint8_t kChannelTime = 8;
constexpr uint8_t kChannelString = 9;
constexpr uint8_t kChannelBlob = 16;
// The most data bytes one received value may carry.
constexpr int32_t kMaxChannelValueBytes = 64 * 1024 * 1024;

// Where the reader takes its bytes: false when fewer than count came (the
// end of a document, a time-out, an error already reported).
class ChannelByteSource {
public:
    virtual ~ChannelByteSource() = default;
    virtual bool Read(void* buffer, int32_t count) = 0;
};

enum class ChannelReadOutcome {
    Value,     // kind and data read
    Skipped,   // a kind byte outside the table, consumed alone
    Stopped,   // the source ended or the length is beyond the limit
};

struct ChannelValue {
    uint8_t kind = 0;
    std::string data;   // decoded bytes
};

// Reads one value (serial: the nibble form after the kind byte).
ChannelReadOutcome ReadChannelValue(ChannelByteSource& source, bool serial, ChannelValue* value);

// The value as a cell (which holds nothing yet): false, with the cell
// undefined, when the data does not fit the kind or memory is short.
[[nodiscard]] bool ChannelValueToCell(const ChannelValue& value, ValueCell* cell);
// The bytes that carry a cell's value (kind, length, data); false for
// types the format has no kind for (arrays, pointers, undefined).
[[nodiscard]] bool EncodeChannelValue(const ValueCell* cell, bool serial, std::string* bytes);

// Two characters per byte, and back (an odd last character is dropped).
std::string NibbleEncode(const std::string& bytes);
std::string NibbleDecode(const std::string& characters);

// The parameters of a method called on the server (146) or on a registered
// client (176, handed over by 177) as typed values, encoded and decoded here
// for the caller, the server and the called client alike. Each parameter is
// a 46-byte variable descriptor (its words at 32, 36 and 42 in the wire's
// order; a plain value's descriptor names no variable) followed by its
// value: the value cell's type byte, then what the type carries: a real as
// a 10-byte extended real, a text as s16 length and its bytes, a date as
// three s16, a boolean as one byte, a longint or a time as s32, a picture
// or a BLOB as s32 size and its bytes (a picture of at least
// kCallPictureHeaderSize bytes with its header's five words in the wire's
// order), an array as the array transfers carry it (TransferArray), a
// fixed-length string as s16 capacity and a Pascal string. Every other type
// carries nothing. Decoding checks every count and length against the
// bytes that remain before keeping anything.
#pragma once

#include "protocol/ArrayRequests.h"

#include <array>
#include <cstdint>
#include <vector>

struct ValueCell;
class WireReader;
class WireWriter;

constexpr int32_t kCallDescriptorSize = 46;
// A request whose values do not encode is not sent: the client's
// out-of-memory code, as its value transfer reported it.
constexpr int16_t kCallNotEncoded = -108;
constexpr int32_t kCallPictureHeaderSize = 10;

struct CallValue {
    uint8_t type = 5;                  // the value cell's type byte (undefined)
    double real = 0;                   // a real
    int32_t number = 0;                // a longint, a time; a boolean's byte
    std::array<int16_t, 3> date = {};  // a date: day, month, year as stored
    std::vector<uint8_t> bytes;        // a text's, picture's or BLOB's bytes; a fixed string's characters
    int16_t capacity = 0;              // a fixed-length string's capacity
    TransferArray array;               // an array (its kind is the type)
    bool operator==(const CallValue&) const = default;
};

// True for the types whose value is a TransferArray: the arrays of reals,
// integers, longints, dates, texts, pictures, strings and booleans.
bool IsTransferArrayType(uint8_t type);

// False, with part of it written, when an array does not encode, a text is
// longer than 32,767 bytes or a fixed string's characters longer than 255.
bool EncodeCallValue(const CallValue& value, WireWriter& writer);
// False when the value does not read whole or is an array of arrays.
bool DecodeCallValue(WireReader& reader, CallValue* value);

// A value cell as a typed value: the value transfer writes the cell in this
// machine's order and it is read back here, so that every type goes as the
// cell holds it. 0, or the value transfer's error when the cell cannot be
// sent (an array of arrays, a damaged array).
[[nodiscard]] int16_t CallValueOfCell(const ValueCell* cell, CallValue* value);
// The typed value as a cell that owns what it holds (read by the value
// transfer); false, the cell undefined, when it cannot be had.
bool CellOfCallValue(const CallValue& value, ValueCell* cell);

// The descriptor of a plain value: no variable, no index, no element, kind 3.
std::array<uint8_t, kCallDescriptorSize> PlainValueDescriptor();

struct CallParameter {
    std::array<uint8_t, kCallDescriptorSize> descriptor = PlainValueDescriptor();   // in this machine's order
    CallValue value;
    bool operator==(const CallParameter&) const = default;
};

// False, with what was written left in the writer, when a value does not
// encode.
bool EncodeCallParameters(const std::vector<CallParameter>& parameters, WireWriter& writer);
// Reads count parameters; false when one does not read whole or an array
// type comes that carries nothing here (arrays of arrays).
bool DecodeCallParameters(WireReader& reader, int32_t count, std::vector<CallParameter>* parameters);

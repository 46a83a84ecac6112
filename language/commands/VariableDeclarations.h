// Declarations of variables and parameters: each command fixes the type of
// the variables (or parameters of the running call) it is given. A value
// of another type is replaced by the declared type's value, converted where
// the two types allow it, and a variable so declared refuses a later
// assignment of a type that does not convert. Values that already have the
// declared type are left as they stand. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;
struct ValueCell;

// Command numbers.
constexpr int16_t kCommandIntegerVariables = 282;
constexpr int16_t kCommandLongintVariables = 283;
constexpr int16_t kCommandTextVariables = 284;
constexpr int16_t kCommandRealVariables = 285;
constexpr int16_t kCommandPictureVariables = 286;
constexpr int16_t kCommandStringVariables = 293;
constexpr int16_t kCommandPointerVariables = 301;
constexpr int16_t kCommandBooleanVariables = 305;
constexpr int16_t kCommandTimeVariables = 306;
constexpr int16_t kCommandDateVariables = 307;
constexpr int16_t kCommandLongintParameters = 352;
constexpr int16_t kCommandLong64Variables = 354;
constexpr int16_t kCommandBlobVariables = 604;

// The largest capacity a FixedString cell holds.
constexpr int32_t kMaxDeclaredStringCapacity = 255;

// The type a declaration command gives (the command number decides it).
uint8_t DeclaredTypeOfCommand(int16_t command);

// Builds in `out` (reset first) the value of the declared type made from
// `from`: Real from a Longint or Time, Text from a FixedString, Longint and
// Time from a Real (rounded to nearest, ties to even; outside the 32-bit
// range: 0), FixedString of the capacity from a Text or FixedString (cut
// to it); otherwise the type's empty value. False when memory is short
// (out is then undefined).
bool ConvertToDeclaredType(const ValueCell* from, uint8_t type, int32_t capacity, ValueCell* out);

// Variables (or parameter references $k; $-k: $k to the last) of the
// declared type; for a FixedString the first argument is the capacity, 1
// to 255 (else error 54 and nothing is declared). A value argument (a
// parameter the argument walk passed by value) is left alone.
void CmdDeclareVariables(CommandFrame* frame);

void RegisterVariableDeclarations();

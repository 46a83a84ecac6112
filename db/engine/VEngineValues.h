// The engine's variable record (HostVariable) as the bridge exchanges it:
// the target of the get-variable calls, the source of the set-variable
// calls, method parameters and results and formula results; and the routines
// that work on array variables held in such records. Handles in a record
// belong to whoever receives the record (the engine for a set call, the
// caller otherwise). Lengths of texts, pictures and BLOBs are 32 bits here,
// so a value of any size crosses whole.
//
// Layout (offsets in bytes, numbers in host order, handles machine-wide):
//   0  u8 kind (the language's type numbers: 0 alpha, 1 real, 2 text, 4 date,
//      5 undefined, 6 boolean, 8 integer, 9 long integer, 10 picture, 11 time,
//      13 two-dimensional array, 14..22 arrays, 23 pointer, 24 string,
//      25 64-bit integer, 30 BLOB)
//   2  payload: real: double; integer: s16 (the bridge writes s32); long,
//      time: s32; boolean: s32 0/1; date: three s16 (day, month, year);
//      pointer: the pointer; alpha and string: s16 length at 2, Pascal
//      string at 4; text: s32 length at 2, handle at 6; picture, BLOB: s32
//      size at 2, handle at 6; arrays: s32 elementCount at 2, the elements'
//      handle at 6, s16 current element at 14.
// Elements 0..elementCount are stored: real 8 bytes, integer 2, long 4,
// date 6, text 12 (s32 length, handle), picture a handle, string: an s16
// slot size then the slots (Pascal strings), boolean one bit each (least
// significant first). A two-dimensional array's handle holds row records of
// 16 bytes laid out as a one-dimensional array record's first 16 bytes.
#pragma once

#include "platform/toolbox/TbTypes.h"

class VString;
class VValue;
class VValueSingle;
struct VDateRecord;

constexpr int32_t kHostVariableSize = 260;

struct HostVariable {
    uint8_t bytes[kHostVariableSize];
};

// Variable kinds.
constexpr uint8_t kVarAlpha = 0;
constexpr uint8_t kVarReal = 1;
constexpr uint8_t kVarText = 2;
constexpr uint8_t kVarPictureField = 3;
constexpr uint8_t kVarDate = 4;
constexpr uint8_t kVarUndefined = 5;
constexpr uint8_t kVarBoolean = 6;
constexpr uint8_t kVarInteger = 8;
constexpr uint8_t kVarLong = 9;
constexpr uint8_t kVarPicture = 10;
constexpr uint8_t kVarTime = 11;
constexpr uint8_t kVarArray2D = 13;
constexpr uint8_t kVarRealArray = 14;
constexpr uint8_t kVarIntegerArray = 15;
constexpr uint8_t kVarLongArray = 16;
constexpr uint8_t kVarDateArray = 17;
constexpr uint8_t kVarTextArray = 18;
constexpr uint8_t kVarPictureArray = 19;
constexpr uint8_t kVarStringArray = 21;
constexpr uint8_t kVarBooleanArray = 22;
constexpr uint8_t kVarPointer = 23;
constexpr uint8_t kVarString = 24;
constexpr uint8_t kVarLong8 = 25;
constexpr uint8_t kVarLong8Array = 26;
constexpr uint8_t kVarReal2 = 28;
constexpr uint8_t kVarOtherArray = 29;
constexpr uint8_t kVarBlob = 30;

// Offsets of the record.
constexpr int32_t kVarKindOffset = 0;
constexpr int32_t kVarValueOffset = 2;
constexpr int32_t kVarStringOffset = 4;
constexpr int32_t kVarDataHandleOffset = 6;
constexpr int32_t kVarCurrentOffset = 14;
constexpr int32_t kVarTextElementSize = 12;
constexpr int32_t kVarRowRecordSize = 16;
// The slot size of string arrays the bridge makes for a value, and when it
// grows an array element by element.
constexpr int16_t kVarValueSlotSize = 256;
constexpr int16_t kVarGrowSlotSize = 80;

// --- record fields ---
uint8_t HostVariableKind(const HostVariable& record);
void SetHostVariableKind(HostVariable* record, uint8_t kind);
int16_t HostVariableWord(const HostVariable& record, int32_t offset);
void SetHostVariableWord(HostVariable* record, int32_t offset, int16_t value);
int32_t HostVariableLong(const HostVariable& record, int32_t offset);
void SetHostVariableLong(HostVariable* record, int32_t offset, int32_t value);
double HostVariableReal(const HostVariable& record);
void SetHostVariableReal(HostVariable* record, double value);
Handle HostVariableHandle(const HostVariable& record);
void SetHostVariableHandle(HostVariable* record, Handle value);
void* HostVariablePointer(const HostVariable& record);
void SetHostVariablePointer(HostVariable* record, void* value);

// --- kinds (no call) ---
int32_t HostVariableKindOfValueKind(int32_t valueKind);
int32_t HostValueKindOfVariableKind(int32_t variableKind);
bool HostIsNumericArrayKind(const HostVariable& record);
bool HostIsArrayKind(const HostVariable& record);
bool HostIsTextArrayKind(const HostVariable& record);

// --- text records (s32 length, handle) ---
// The value's text (Mac Roman) into the record, reusing its handle; length
// 0 when memory is short.
void HostTextRecordFromValue(const VValueSingle& value, unsigned char* textRecord);
// The value from the record's first length characters; cleared when empty.
void HostValueFromTextRecord(VValueSingle& out, const unsigned char* textRecord);
void HostDisposeTextRecord(unsigned char* textRecord);

// --- array elements (index 0..elementCount; out of range: nothing, 0) ---
int32_t HostGetArraySize(const HostVariable& record);
// False when memory is short (the record is then unchanged).
bool HostResizeArray(HostVariable* record, int32_t count);
void HostDeleteArrayElements(HostVariable* record, int32_t first, int32_t count);
void HostSetElementFromWord(HostVariable* record, int32_t index, int16_t value);
void HostSetElementFromLong(HostVariable* record, int32_t index, int32_t value);
void HostSetElementFromReal(HostVariable* record, int32_t index, double value);
double HostGetElementAsReal(const HostVariable& record, int32_t index);
void HostSetDateElement(HostVariable* record, int32_t index, const VDateRecord& date);
void HostSetBooleanElement(HostVariable* record, int32_t index, bool value);
void HostSetTextElement(HostVariable* record, int32_t index, const VValueSingle& value);
bool HostAppendLong(HostVariable* record, int32_t value);
bool HostAppendReal(HostVariable* record, double value);
bool HostAppendWord(HostVariable* record, int16_t value);
bool HostAppendText(HostVariable* record, const VValueSingle& value);

// --- two-dimensional arrays (rows 1..row count) ---
int32_t Host2DGetKind(const HostVariable& record);
int32_t Host2DRowSize(const HostVariable& record, int32_t row);
bool Host2DResizeRow(HostVariable* record, int32_t row, int32_t count);
void Host2DSetWord(HostVariable* record, int32_t row, int32_t index, int16_t value);
void Host2DSetLong(HostVariable* record, int32_t row, int32_t index, int32_t value);
void Host2DSetReal(HostVariable* record, int32_t row, int32_t index, double value);
int16_t Host2DGetWord(const HostVariable& record, int32_t row, int32_t index);
int32_t Host2DGetLong(const HostVariable& record, int32_t row, int32_t index);
double Host2DGetReal(const HostVariable& record, int32_t row, int32_t index);
void Host2DSetDate(HostVariable* record, int32_t row, int32_t index, const VDateRecord& date);
void Host2DGetDate(const HostVariable& record, int32_t row, int32_t index, VDateRecord* out);
void Host2DSetBoolean(HostVariable* record, int32_t row, int32_t index, bool value);
void Host2DGetText(const HostVariable& record, int32_t row, int32_t index, VValueSingle& out);
void Host2DSetText(HostVariable* record, int32_t row, int32_t index, const VValueSingle& value);

// --- pictures ---
// Picture values cross as QuickDraw picture data (EnginePictures.h).

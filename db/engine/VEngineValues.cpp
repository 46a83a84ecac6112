// Conversions between framework values and the engine's representations:
// the value part of the block (field values) and the variable record
// (variables, parameters, results), and the element routines of array
// records. Every length is 32 bits, so nothing is cut on the way; the
// engine refuses, with an error, what its own 16-bit fields cannot hold.
#include "db/engine/VEngineValues.h"

#include "db/engine/EnginePictures.h"
#include "db/engine/VEngine.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/core/VArrayImage.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayValue.h"
#include "framework/core/VBlob.h"
#include "framework/core/VPointer.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/core/VValue.h"
#include "framework/ui/VDialKQ.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {


// Extra bytes at the end of a picture handle. MakePictureHandle adds them when asked to reserve;
// PictureFromHandle and TakePictureHandle leave them out again.
constexpr int32_t kPictureTrailer = 6;
// The longest text of an alpha field, used as the limit both when shortText is read and when it is
// filled.
constexpr int32_t kShortTextMax = 80;

// Copies the bytes instead of casting the address: record fields lie at offsets that need not suit
// the type's alignment, such as the handle at offset 4 of a text record.
template <typename T>
T Read(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The counterpart of Read, bound to the same layout: a field must be written with the type it is
// read with, since the type sets the number of bytes.
template <typename T>
void Write(void* p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

// --- text records: s32 length at 0, handle at 4 ---

int32_t TextRecordLength(const unsigned char* record)
{
    return Read<int32_t>(record);
}

// May be null: a zeroed record is a valid empty text, which is why grown text arrays need no
// further set-up.
Handle TextRecordHandle(const unsigned char* record)
{
    return Read<Handle>(record + 4);
}

// Length and handle are set together so they do not drift apart. A handle already in the record is
// overwritten, not freed.
void SetTextRecord(unsigned char* record, int32_t length, Handle h)
{
    Write<int32_t>(record, length);
    Write<Handle>(record + 4, h);
}

// A new handle with the value's text in Mac Roman, without terminator.
Handle MacTextHandle(const VValueSingle& value)
{
    VText text;
    value.GetText(text, nullptr, -1);
    return VEngine::MakeTextHandle(text, kCharSetMacRoman);
}

// Null bytes or a length of 0 or less give an empty text, not a null pointer.
VText* NewTextFromBytes(const void* bytes, int32_t length)
{
    auto* text = new VText();
    if (bytes != nullptr && length > 0)
        text->FromChars(bytes, 0, length, kCharSetMacRoman);
    return text;
}

VValue* NewPictureFromBytes(const void* bytes, int32_t size)
{
    // Null bytes with size 0 stand for the empty picture; PictureFromHandle asks for it that way.
    return NewEnginePicture(bytes, size);
}

// A picture handle's picture: the handle less its six trailing bytes.
VValue* PictureFromHandle(Handle h, int32_t size)
{
    // A handle with nothing beyond the trailer holds no picture. A size of 106 gives 100 bytes of
    // picture, while 6 or less gives the empty one.
    if (h == nullptr || size <= kPictureTrailer)
        return NewPictureFromBytes(nullptr, 0);
    return NewPictureFromBytes(*h, size - kPictureTrailer);
}

// --- arrays ---

bool IsOneDimensional(uint8_t kind)
{
    // The array kinds form a range in which 20 is left out; two more are tested by name. The
    // element routines refuse whatever fails this test, so a new array kind has to be admitted
    // here too.
    return (kind >= kVarRealArray && kind <= kVarBooleanArray && kind != 20) || kind == kVarLong8Array
        || kind == kVarOtherArray;
}

int32_t ElementSize(uint8_t kind)
{
    // Bytes of one element in storage. String arrays take their size from the block and Boolean
    // arrays use bits, so both fall to 0, which ElementAt treats as not addressable.
    switch (kind) {
    case kVarRealArray:
    case kVarLong8Array:
    case kVarOtherArray:
        return 8;
    case kVarIntegerArray:
        return 2;
    case kVarLongArray:
        return 4;
    case kVarDateArray:
        // Three 16-bit words: day, month, year.
        return 6;
    case kVarTextArray:
        return kVarTextElementSize;
    case kVarPictureArray:
        return int32_t(sizeof(Handle));
    default:
        return 0;
    }
}

int16_t SlotSize(Handle h)
{
    // A string array's block begins with one word that gives the bytes of a slot, the length byte
    // included. A block too small to hold that word counts as slot size 0.
    return h != nullptr && TbGetHandleSize(h) >= 2 ? Read<int16_t>(*h) : 0;
}

// The bytes the element storage of count + 1 elements takes.
int32_t StorageBytes(uint8_t kind, int32_t count, int16_t slotSize)
{
    // Arrays store an element 0 in front of elements 1 to count, so count + 1 bits are rounded up
    // to bytes: count 7 takes 1 byte, count 8 takes 2.
    if (kind == kVarBooleanArray)
        return (count + 8) / 8;
    // The slot size word comes before the slots: with 3 elements and slots of 32 bytes, 2 + 4 * 32
    // = 130.
    if (kind == kVarStringArray)
        return 2 + (count + 1) * slotSize;
    return (count + 1) * ElementSize(kind);
}

// The address of element i, or null when it is outside the record's storage.
unsigned char* ElementAt(const HostVariable& record, int32_t index)
{
    // The index is checked against the count and the resulting offset against the handle's real
    // size, so a record whose count is larger than its block gives null. Boolean elements are bits
    // and have no address.
    const uint8_t kind = HostVariableKind(record);
    Handle h = HostVariableHandle(record);
    const int32_t count = HostVariableLong(record, kVarValueOffset);
    if (!IsOneDimensional(kind) || kind == kVarBooleanArray || h == nullptr || index < 0 || index > count)
        return nullptr;
    int32_t offset = 0;
    int32_t size = 0;
    if (kind == kVarStringArray) {
        size = SlotSize(h);
        // With slots of 32 bytes, element 3 starts at 2 + 96 = 98 and ends at 130, just the size
        // StorageBytes gives for a count of 3.
        offset = 2 + index * size;
    } else {
        size = ElementSize(kind);
        offset = index * size;
    }
    if (size <= 0 || offset + size > TbGetHandleSize(h))
        return nullptr;
    // A raw address into a handle's block: it holds until the block is resized or moved, so
    // callers fetch it again after work that may allocate.
    return reinterpret_cast<unsigned char*>(*h) + offset;
}

// Frees the handles owned by the elements first to last, both included. The other kinds keep their
// values in the block itself and have nothing to free.
void DisposeElementHandles(HostVariable* record, int32_t first, int32_t last)
{
    const uint8_t kind = HostVariableKind(*record);
    if (kind != kVarTextArray && kind != kVarPictureArray)
        return;
    for (int32_t i = first; i <= last; ++i) {
        unsigned char* element = ElementAt(*record, i);
        if (element == nullptr)
            continue;
        if (kind == kVarTextArray) {
            HostDisposeTextRecord(element);
        } else {
            Handle h = Read<Handle>(element);
            if (h != nullptr)
                TbDisposeHandle(h);
            // Cleared after the dispose, so a second pass over the same element finds nothing to
            // free.
            Write<Handle>(element, nullptr);
        }
    }
}

// A double carries 16-bit and 32-bit integers exactly, so one return type serves the three kinds.
// A missing element or another kind reads as 0.
double NumberElement(const HostVariable& record, int32_t index)
{
    const unsigned char* element = ElementAt(record, index);
    if (element == nullptr)
        return 0;
    switch (HostVariableKind(record)) {
    case kVarRealArray: return Read<double>(element);
    case kVarIntegerArray: return Read<int16_t>(element);
    case kVarLongArray: return Read<int32_t>(element);
    default: return 0;
    }
}

// The value comes in two forms: real arrays store value, integer arrays store exact. Callers fill
// the one their kind needs and may pass 0 for the other.
void SetNumberElement(HostVariable* record, int32_t index, double value, int32_t exact)
{
    unsigned char* element = ElementAt(*record, index);
    if (element == nullptr)
        return;
    switch (HostVariableKind(*record)) {
    case kVarRealArray: Write<double>(element, value); break;
    // Keeps the low 16 bits: 70000 is stored as 4464.
    case kVarIntegerArray: Write<int16_t>(element, int16_t(exact)); break;
    case kVarLongArray: Write<int32_t>(element, exact); break;
    default: break;
    }
}

int32_t Truncated(double value)
{
    // NaN is the one value not equal to itself; it becomes 0. The limits below are needed because
    // converting a double outside the range of int32_t is undefined. In between, the fraction is
    // dropped towards zero: -2.7 gives -2.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(std::trunc(value));
}

bool BooleanBit(const HostVariable& record, int32_t index)
{
    // Element i is bit i % 8 of byte i / 8, counted from the low bit: element 10 is bit 2 of byte
    // 1. A wrong kind, a missing block or an index outside the array reads as false.
    Handle h = HostVariableHandle(record);
    if (HostVariableKind(record) != kVarBooleanArray || h == nullptr || index < 0
        || index > HostVariableLong(record, kVarValueOffset) || index / 8 >= TbGetHandleSize(h))
        return false;
    return ((*h)[index / 8] >> (index % 8)) & 1;
}

void SetBooleanBit(HostVariable* record, int32_t index, bool value)
{
    // The same bounds as in BooleanBit; an element outside them is left alone without a sign to
    // the caller.
    Handle h = HostVariableHandle(*record);
    if (HostVariableKind(*record) != kVarBooleanArray || h == nullptr || index < 0
        || index > HostVariableLong(*record, kVarValueOffset) || index / 8 >= TbGetHandleSize(h))
        return;
    // Unsigned bytes, so that setting or clearing the top bit involves no sign.
    auto* bytes = reinterpret_cast<uint8_t*>(*h);
    if (value)
        bytes[index / 8] |= uint8_t(1 << (index % 8));
    else
        bytes[index / 8] &= uint8_t(~(1 << (index % 8)));
}

// A one-dimensional record over a row of a two-dimensional array.
bool RowRecord(const HostVariable& record, int32_t row, HostVariable* out, unsigned char** rowBytes)
{
    // The block of a two-dimensional array is a run of row records, 0 to rows, each laid out like
    // the start of a variable record. The row is copied out so the one-dimensional routines can
    // work on it; rowBytes tells where it came from.
    Handle h = HostVariableHandle(record);
    const int32_t rows = HostVariableLong(record, kVarValueOffset);
    if (HostVariableKind(record) != kVarArray2D || h == nullptr || row < 0 || row > rows
        || (row + 1) * kVarRowRecordSize > TbGetHandleSize(h))
        return false;
    // Zeroed first, so the part of the full record that a row record does not fill is not left
    // undefined.
    std::memset(out, 0, sizeof *out);
    *rowBytes = reinterpret_cast<unsigned char*>(*h) + row * kVarRowRecordSize;
    std::memcpy(out->bytes, *rowBytes, kVarRowRecordSize);
    return true;
}

// Runs an operation on row r (1..rows) and stores the row record back.
template <typename Op>
void WithRow(HostVariable* record, int32_t row, Op op)
{
    // Row 0 is not open to the operations; Host2DGetKind and ClearVariableRecord reach it through
    // RowRecord directly.
    if (row < 1)
        return;
    HostVariable rowRecord;
    unsigned char* bytes = nullptr;
    if (!RowRecord(*record, row, &rowRecord, &bytes))
        return;
    // Works on the copy. An operation may change the count and the handle kept in it, so the copy
    // has to be written back or the array would still point at its old storage.
    op(&rowRecord);
    // The operation may have moved the rows' block: find the row again.
    HostVariable unused;
    // Only the address is wanted from this second lookup; the row it reads goes to unused, so the
    // changed copy is not overwritten.
    if (RowRecord(*record, row, &unused, &bytes))
        std::memcpy(bytes, rowRecord.bytes, kVarRowRecordSize);
}

template <typename Op>
auto ReadRow(const HostVariable& record, int32_t row, Op op) -> decltype(op(record))
{
    // Nothing is stored back, so the operation must not resize the row. A row below 1 or past the
    // end gives the result type's zero value.
    HostVariable rowRecord;
    unsigned char* bytes = nullptr;
    if (row < 1 || !RowRecord(record, row, &rowRecord, &bytes))
        return decltype(op(record))();
    return op(rowRecord);
}

} // namespace


// --- record fields ---

uint8_t HostVariableKind(const HostVariable& record)
{
    // The kind byte decides how the remaining bytes are read. The accessors below do not check it,
    // so callers test the kind first.
    return record.bytes[kVarKindOffset];
}

void SetHostVariableKind(HostVariable* record, uint8_t kind)
{
    // Changes the kind alone; the bytes of the former kind stay, and a handle among them would be
    // taken for the new kind's data unless it was cleared before.
    record->bytes[kVarKindOffset] = kind;
}

int16_t HostVariableWord(const HostVariable& record, int32_t offset)
{
    return Read<int16_t>(record.bytes + offset);
}

void SetHostVariableWord(HostVariable* record, int32_t offset, int16_t value)
{
    Write<int16_t>(record->bytes + offset, value);
}

int32_t HostVariableLong(const HostVariable& record, int32_t offset)
{
    // At kVarValueOffset this is the number of a single value, the byte length of a picture or
    // blob, and the element count of an array.
    return Read<int32_t>(record.bytes + offset);
}

void SetHostVariableLong(HostVariable* record, int32_t offset, int32_t value)
{
    Write<int32_t>(record->bytes + offset, value);
}

double HostVariableReal(const HostVariable& record)
{
    return Read<double>(record.bytes + kVarValueOffset);
}

void SetHostVariableReal(HostVariable* record, double value)
{
    Write<double>(record->bytes + kVarValueOffset, value);
}

Handle HostVariableHandle(const HostVariable& record)
{
    // Pictures, blobs, pointers and arrays keep their data handle at this offset. A text's handle
    // is reached through its text record at kVarValueOffset instead.
    return Read<Handle>(record.bytes + kVarDataHandleOffset);
}

void SetHostVariableHandle(HostVariable* record, Handle value)
{
    // Replaces the handle without freeing the one that was there.
    Write<Handle>(record->bytes + kVarDataHandleOffset, value);
}

void* HostVariablePointer(const HostVariable& record)
{
    // A bare address stored in the value part, apart from the handle read by HostVariableHandle.
    return Read<void*>(record.bytes + kVarValueOffset);
}

void SetHostVariablePointer(HostVariable* record, void* value)
{
    Write<void*>(record->bytes + kVarValueOffset, value);
}

// --- kinds ---

int32_t HostVariableKindOfValueKind(int32_t valueKind)
{
    // Not reversible in every case: a time array goes out as a long array and comes back through
    // the function below as an array of longs. A kind without a counterpart becomes undefined.
    switch (valueKind) {
    case kValueBoolean: return kVarBoolean;
    case kValueWord: return kVarInteger;
    case kValueLong: return kVarLong;
    case kValueBigLong: return kVarLong8;
    case kValueReal: return kVarReal;
    case kValueTime: return kVarTime;
    case kValueDate: return kVarDate;
    case kValueString: return kVarText;
    case kValueBlob: return kVarBlob;
    case kValuePicture: return kVarPicture;
    case kValuePointer: return kVarPointer;
    case kValueArrayBoolean: return kVarBooleanArray;
    case kValueArrayWord: return kVarIntegerArray;
    case kValueArrayLong: return kVarLongArray;
    case 103: return kVarLong8Array;
    case kValueArrayReal: return kVarRealArray;
    case kValueArrayTime: return kVarLongArray;
    case kValueArrayDate: return kVarDateArray;
    case kValueArrayString: return kVarTextArray;
    case kValueArrayPicture: return kVarPictureArray;
    default: return kVarUndefined;
    }
}

int32_t HostValueKindOfVariableKind(int32_t variableKind)
{
    // Several variable kinds fold into one value kind, as the three string kinds do. Kinds not
    // listed, among them kVarLong8Array, give kValueEmpty, and VariableToValue then returns null
    // for such an array.
    switch (variableKind) {
    case kVarAlpha:
    case kVarText:
    case kVarString:
        return kValueString;
    case kVarReal: return kValueReal;
    case kVarPictureField:
    case kVarPicture:
        return kValuePicture;
    case kVarDate: return kValueDate;
    case kVarBoolean: return kValueBoolean;
    case kVarInteger: return kValueWord;
    case kVarLong: return kValueLong;
    case kVarTime: return kValueTime;
    case kVarRealArray: return kValueArrayReal;
    case kVarIntegerArray: return kValueArrayWord;
    case kVarLongArray: return kValueArrayLong;
    case kVarDateArray: return kValueArrayDate;
    case kVarTextArray:
    case kVarStringArray:
        return kValueArrayString;
    case kVarPictureArray: return kValueArrayPicture;
    case kVarBooleanArray: return kValueArrayBoolean;
    case kVarBlob: return kValueBlob;
    default: return kValueEmpty;
    }
}

bool HostIsNumericArrayKind(const HostVariable& record)
{
    // The test the numeric append routines make before they grow an array.
    const uint8_t kind = HostVariableKind(record);
    return kind == kVarRealArray || kind == kVarIntegerArray || kind == kVarLongArray || kind == kVarLong8Array
        || kind == kVarOtherArray;
}

bool HostIsArrayKind(const HostVariable& record)
{
    // Unlike IsOneDimensional this makes no exception for 20, and it leaves out two-dimensional
    // arrays, which HostGetArraySize asks about separately.
    const uint8_t kind = HostVariableKind(record);
    return (kind >= kVarRealArray && kind <= kVarBooleanArray) || kind == kVarLong8Array || kind == kVarOtherArray;
}

bool HostIsTextArrayKind(const HostVariable& record)
{
    // Both kinds hold text but store it differently: a text array has a record with a handle for
    // each element, a string array has fixed slots in its block. GetTextElement and
    // HostSetTextElement choose by kind.
    const uint8_t kind = HostVariableKind(record);
    return kind == kVarTextArray || kind == kVarStringArray;
}

// --- text records ---

void HostTextRecordFromValue(const VValueSingle& value, unsigned char* textRecord)
{
    VText text;
    value.GetText(text, nullptr, -1);
    // A handle already in the record is reused and resized, so replacing a text neither leaks the
    // old one nor allocates anew.
    Handle h = TextRecordHandle(textRecord);
    if (h == nullptr) {
        h = TbNewHandle(0);
        if (h == nullptr) {
            SetTextRecord(textRecord, 0, nullptr);
            return;
        }
    }
    text.ToHandle(h, kCharSetMacRoman, /*terminator=*/false);
    // The length comes from the handle after the conversion, as the record counts Mac Roman bytes
    // and not the framework text's characters.
    const int32_t length = TbGetHandleSize(h);
    // ToHandle leaves the handle alone when it cannot grow.
    if (text.GetLength() > 0 && length == 0) {
        // The text had characters but the handle is still empty: the record says 0, so that no
        // reader counts on bytes that are not there.
        SetTextRecord(textRecord, 0, h);
        return;
    }
    SetTextRecord(textRecord, length, h);
}

void HostValueFromTextRecord(VValueSingle& out, const unsigned char* textRecord)
{
    Handle h = TextRecordHandle(textRecord);
    int32_t length = TextRecordLength(textRecord);
    // Clears the value for a record without text, so the target does not keep what it held before.
    if (h == nullptr || length <= 0) {
        out.Clear();
        return;
    }
    // The shorter of the stated length and the handle's size is used: a record that says 50 over a
    // handle of 20 bytes reads 20.
    if (length > TbGetHandleSize(h))
        length = TbGetHandleSize(h);
    VText text;
    text.FromChars(*h, 0, length, kCharSetMacRoman);
    out.FromVString(text);
}

void HostDisposeTextRecord(unsigned char* textRecord)
{
    // Leaves the record as a valid empty text, so it can be disposed of again or filled anew.
    Handle h = TextRecordHandle(textRecord);
    if (h != nullptr)
        TbDisposeHandle(h);
    SetTextRecord(textRecord, 0, nullptr);
}

// --- field values ---

VValue* VEngine::ValueFromFieldBlock(const HostParamBlock& block)
{
    // The host answers the field's type in param1, and each type has its own place in the block.
    // Null comes back for an empty blob and for a type not listed.
    switch (block.param1) {
    case kVarAlpha:
    case kVarString: {
        auto* value = new VStr<255>();
        // Alpha fields arrive as a Pascal string inside the block and need no handle.
        HostSetValueFromPString(*value, block.shortText, kShortTextMax);
        return value;
    }
    case kVarReal: {
        VValue* value = NewValueOfKind(kValueReal);
        static_cast<VValueSingle*>(value)->SetReal(block.realValue);
        return value;
    }
    case kVarText: {
        int32_t length = block.dataLength;
        // Null handle and zero length are both an empty text, which is still a value and not null.
        if (block.dataHandle == nullptr || length <= 0)
            return new VText();
        if (length > TbGetHandleSize(block.dataHandle))
            length = TbGetHandleSize(block.dataHandle);
        return NewTextFromBytes(*block.dataHandle, length);
    }
    case kVarPictureField:
        // The length serves just to tell an empty picture; the amount of data is taken from the
        // handle, less its trailer.
        if (block.dataHandle == nullptr || block.dataLength == 0)
            return NewPictureFromBytes(nullptr, 0);
        return PictureFromHandle(block.dataHandle, TbGetHandleSize(block.dataHandle));
    case kVarDate: {
        VValue* value = NewValueOfKind(kValueDate);
        const VDateRecord date = { block.dateValue[0], block.dateValue[1], block.dateValue[2] };
        static_cast<VValueSingle*>(value)->SetDate(&date);
        return value;
    }
    case kVarBoolean: {
        VValue* value = NewValueOfKind(kValueBoolean);
        // The flag is in the low byte; the high byte is masked off so that it cannot turn false
        // into true.
        static_cast<VValueSingle*>(value)->SetBoolean((block.wordValue & 0xFF) != 0);
        return value;
    }
    case kVarInteger: {
        VValue* value = NewValueOfKind(kValueWord);
        static_cast<VValueSingle*>(value)->SetWord(block.wordValue);
        return value;
    }
    case kVarLong: {
        VValue* value = NewValueOfKind(kValueLong);
        static_cast<VValueSingle*>(value)->SetLong(block.longValue);
        return value;
    }
    case kVarTime: {
        VValue* value = NewValueOfKind(kValueTime);
        static_cast<VValueSingle*>(value)->SetTime(block.longValue);
        return value;
    }
    case kVarBlob: {
        if (block.dataHandle == nullptr || block.dataLength == 0)
            return nullptr;
        const int32_t size = TbGetHandleSize(block.dataHandle);
        // A length of -1 stands for the whole handle. Other negative lengths and those past the
        // handle's end are brought to its size as well.
        int32_t length = block.dataLength == -1 ? size : block.dataLength;
        if (length < 0 || length > size)
            length = size;
        return new VBlob(*block.dataHandle, length);
    }
    default:
        return nullptr;
    }
}

VValue* VEngine::GetFieldValue(int16_t table, int16_t field, bool virtualNumbers) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    block.field = field;
    // Tells the host whether the table and field numbers are virtual or real ones.
    block.param4 = HostNumberingMarker(virtualNumbers);
    CallHost(kSelGetFieldValue, block);
    return block.error == 0 ? ValueFromFieldBlock(block) : nullptr;
}

VValue* VEngine::GetSubfieldValue(int16_t table, int16_t subtableField, int16_t subfield, int32_t subrecord,
    bool virtualNumbers) const
{
    HostParamBlock block = NewClearedHostBlock();
    block.table = table;
    block.field = subtableField;
    // On the way in param1 is the subfield's number; after the call ValueFromFieldBlock reads the
    // same slot as the value's type.
    block.param1 = subfield;
    block.param2 = subrecord;
    block.param4 = HostNumberingMarker(virtualNumbers);
    CallHost(kSelGetSubfieldValue, block);
    return block.error == 0 ? ValueFromFieldBlock(block) : nullptr;
}

bool VEngine::SetFieldValue(const VValueSingle& value, int16_t table, int16_t field, bool virtualNumbers) const
{
    // An empty value carries nothing a typed field could take.
    const bool typed = value.IsTypedValue() && value.GetValueKind() != kValueEmpty;
    // The field's type decides the conversion, not the value's kind: a long given to an alpha
    // field goes out as text, and one given to a real field as a double.
    const int16_t type = HostGetFieldType(table, field, virtualNumbers);
    HostParamBlock block = NewClearedHostBlock();
    block.param1 = type;
    switch (type) {
    case kVarAlpha:
        if (!typed)
            return false;
        // Held to 80 characters, the same limit that reading applies.
        HostPutValueText(block.shortText, value, kShortTextMax);
        break;
    case kVarReal:
        if (!typed)
            return false;
        block.realValue = value.GetReal(-1);
        break;
    case kVarText:
        if (!typed)
            return false;
        // A null handle here means that memory ran out. Nothing has been sent yet, so the field
        // keeps its value.
        block.dataHandle = MacTextHandle(value);
        if (block.dataHandle == nullptr)
            return false;
        block.dataLength = TbGetHandleSize(block.dataHandle);
        break;
    case kVarPictureField:
        // A value of another kind leaves the handle null and the length 0, and the call is still
        // made with them.
        if (value.GetValueKind() == kValuePicture) {
            block.dataHandle = MakePictureHandle(value, &block.dataLength, /*reserve=*/true);
        }
        break;
    case kVarDate: {
        if (!typed)
            return false;
        const VDateRecord date = value.GetDate(-1);
        // The order day, month, year is the one ValueFromFieldBlock reads back.
        block.dateValue[0] = date.day;
        block.dateValue[1] = date.month;
        block.dateValue[2] = date.year;
        break;
    }
    case kVarBoolean:
        if (!typed)
            return false;
        block.wordValue = value.GetBoolean(-1) ? 1 : 0;
        break;
    case kVarInteger:
        if (!typed)
            return false;
        block.wordValue = value.GetWord(-1);
        break;
    case kVarLong:
        if (!typed)
            return false;
        block.longValue = value.GetLong(-1);
        break;
    case kVarTime:
        if (!typed)
            return false;
        block.longValue = value.GetTime(-1);
        break;
    case kVarBlob: {
        // No conversion to a blob is tried: the static cast below is valid only for this kind.
        if (value.GetValueKind() != kValueBlob)
            return false;
        const auto& blob = static_cast<const VBlob&>(value);
        block.dataHandle = TbNewHandle(blob.GetSize());
        if (block.dataHandle == nullptr)
            return false;
        // An empty blob still sends a handle, of size 0; there is just nothing to copy. Lock and
        // Unlock stay paired around the copy.
        if (blob.GetSize() > 0) {
            std::memcpy(*block.dataHandle, blob.Lock(), size_t(blob.GetSize()));
            blob.Unlock();
        }
        block.dataLength = blob.GetSize();
        break;
    }
    default:
        return false;
    }
    block.table = table;
    block.field = field;
    block.param4 = HostNumberingMarker(virtualNumbers);
    // Remembered before the call, because the block belongs to the host while it runs and its
    // field may come back changed.
    Handle data = block.dataHandle;
    CallHost(kSelSetFieldValue, block);
    // On success the engine owns the data; otherwise it is still ours.
    if (block.error != 0 && data != nullptr)
        TbDisposeHandle(data);
    return block.error == 0;
}

Handle VEngine::MakePictureHandle(const VValueSingle& picture, int32_t* size, bool reserve)
{
    // Set first, so a failure leaves the caller with size 0 beside the null handle.
    if (size != nullptr)
        *size = 0;
    Handle data = EnginePictureData(picture);
    if (data == nullptr)
        return nullptr;
    const int32_t length = TbGetHandleSize(data);
    if (reserve) {
        // Resizing reports no result here, so success is read from the new size. The size given to
        // the caller includes the trailer: 100 bytes of data make 106.
        TbSetHandleSize(data, length + kPictureTrailer);
        if (TbGetHandleSize(data) != length + kPictureTrailer) {
            TbDisposeHandle(data);
            return nullptr;
        }
        // The reserved bytes are new memory with undefined content, so they are zeroed before the
        // handle goes out.
        std::memset(*data + length, 0, kPictureTrailer);
    }
    if (size != nullptr)
        *size = TbGetHandleSize(data);
    return data;
}

// --- variables ---

bool VEngine::GetVariable(HostVariable* out, const VString& name, int32_t kind) const
{
    HostParamBlock block = NewClearedHostBlock();
    // Puts the bare name into the block and tells from the prefix and kind which scope is meant.
    // Scopes other than process and interprocess have no selector here and are refused.
    const int32_t scope = StripVariablePrefix(block.name, name, kind);
    if (scope != kVariableScopeProcess && scope != kVariableScopeInterprocess)
        return false;
    // The host writes into the caller's record. The data in it is then the caller's to clear, as
    // GetArrayVariable does.
    block.pointer = out;
    CallHost(scope == kVariableScopeProcess ? kSelGetVariable : kSelGetInterprocessVariable, block);
    return block.error == 0;
}

VValue* VEngine::GetArrayVariable(const VString& name, int32_t kind) const
{
    // The conversion handles single values too, so the routine is not limited to arrays in spite
    // of its name.
    HostVariable record;
    std::memset(&record, 0, sizeof record);
    SetHostVariableKind(&record, kVarUndefined);
    if (!GetVariable(&record, name, kind))
        return nullptr;
    // keep leaves the handles in the record, so that ClearVariableRecord is the one place that
    // frees them.
    VValue* value = VariableToValue(&record, /*keep=*/true, /*picturesAsMetafile=*/true);
    // The record is this routine's copy: its data goes with it.
    ClearVariableRecord(&record);
    return value;
}

bool VEngine::SetVariable(const VValue& value, const VString& name, int32_t kind, bool replace) const
{
    HostParamBlock block = NewClearedHostBlock();
    const int32_t scope = StripVariablePrefix(block.name, name, kind);
    if (scope != kVariableScopeProcess && scope != kVariableScopeInterprocess)
        return false;
    HostVariable record;
    std::memset(&record, 0, sizeof record);
    // Builds a record of its own from the value's kind; the variable's present kind is not looked
    // up.
    ValueToParameter(value, &record);
    block.pointer = &record;
    block.replaceFlag = replace ? 1 : 0;
    CallHost(scope == kVariableScopeProcess ? kSelSetVariable : kSelSetInterprocessVariable, block);
    // On success the engine took the record's data; a refused record's data
    // is still ours.
    if (block.error != 0)
        ClearVariableRecord(&record);
    return block.error == 0;
}

// --- conversions ---

void VEngine::ValueToParameter(const VValue& value, HostVariable* out)
{
    // Expects a cleared record: the cases write just the fields of their kind, and a handle
    // already there would be overwritten without being freed. Handles made here belong to the
    // record and go with ClearVariableRecord.
    switch (value.GetValueKind()) {
    case kValueEmpty:
        SetHostVariableKind(out, kVarUndefined);
        break;
    case kValueBoolean:
        SetHostVariableKind(out, kVarBoolean);
        SetHostVariableLong(out, kVarValueOffset, value.GetBoolean(-1) ? 1 : 0);
        break;
    case kValueWord:
    case kValueLong:
        // Words are widened to long records, so a word passed as a parameter arrives as a long.
        SetHostVariableKind(out, kVarLong);
        SetHostVariableLong(out, kVarValueOffset, value.GetLong(-1));
        break;
    case kValueReal:
        SetHostVariableKind(out, kVarReal);
        SetHostVariableReal(out, value.GetReal(-1));
        break;
    case kValueTime:
        SetHostVariableKind(out, kVarTime);
        SetHostVariableLong(out, kVarValueOffset, value.GetTime(-1));
        break;
    case kValueDate: {
        SetHostVariableKind(out, kVarDate);
        const VDateRecord date = value.GetDate(-1);
        // In a date record the three words stand at offsets 2, 4 and 6; VariableToValue reads them
        // from the same places.
        SetHostVariableWord(out, 2, date.day);
        SetHostVariableWord(out, 4, date.month);
        SetHostVariableWord(out, 6, date.year);
        break;
    }
    case kValueString: {
        // A text of more than 255 characters goes as a text record: a
        // string record would cut it.
        VText text;
        value.GetText(text, nullptr, -1);
        // 255 characters still fit a string record, 256 need a handle. If that handle cannot be
        // made, the text falls through to the string record and is cut to 255.
        Handle h = text.GetLength() > 255 ? VEngine::MakeTextHandle(text, kCharSetMacRoman) : nullptr;
        if (h != nullptr) {
            SetHostVariableKind(out, kVarText);
            SetTextRecord(out->bytes + kVarValueOffset, TbGetHandleSize(h), h);
            break;
        }
        SetHostVariableKind(out, kVarString);
        SetHostVariableWord(out, kVarValueOffset, 255);
        HostPutPString(out->bytes + kVarStringOffset, text, 255);
        break;
    }
    case kValueBlob: {
        const auto& blob = static_cast<const VBlob&>(value);
        SetHostVariableKind(out, kVarBlob);
        // When memory runs out the record becomes a blob of length 0 without a handle, which reads
        // back as null.
        Handle h = TbNewHandle(blob.GetSize());
        if (h != nullptr && blob.GetSize() > 0) {
            std::memcpy(*h, blob.Lock(), size_t(blob.GetSize()));
            blob.Unlock();
        }
        SetHostVariableLong(out, kVarValueOffset, h != nullptr ? blob.GetSize() : 0);
        SetHostVariableHandle(out, h);
        break;
    }
    case kValuePicture: {
        SetHostVariableKind(out, kVarPicture);
        // A picture kind is a single value.
        int32_t size = 0;
        // The stored size includes the six trailing bytes, as the reading side expects.
        Handle h = MakePictureHandle(static_cast<const VValueSingle&>(value), &size, /*reserve=*/true);
        SetHostVariableLong(out, kVarValueOffset, size);
        SetHostVariableHandle(out, h);
        break;
    }
    case kValuePointer: {
        // The pointer's record travels in a handle of its own, which the
        // record owns (freed with it).
        SetHostVariableKind(out, kVarPointer);
        const auto* pointer = dynamic_cast<const VPointer*>(&value);
        // A value of that kind which is not a VPointer gives a pointer record without a handle.
        SetHostVariableHandle(out, pointer != nullptr ? pointer->NewRecordHandle() : nullptr);
        break;
    }
    default:
        if (value.IsArray()) {
            // Left undefined on purpose: FillVariableFromValue then picks the array kind from the
            // value. Without the engine, or when it is compiled, the parameter stays undefined.
            SetHostVariableKind(out, kVarUndefined);
            if (gEngine != nullptr)
                gEngine->FillVariableFromValue(value, out);
        }
        break;
    }
}

void VEngine::FillVariableFromValue(const VValue& value, HostVariable* record) const
{
    // A record that already has a kind keeps it and the value is converted to fit; an undefined
    // one first takes its kind from the value.
    const int32_t valueKind = value.GetValueKind();
    if (HostVariableKind(*record) == kVarUndefined) {
        if (IsCompiled())
            return;
        uint8_t kind = kVarUndefined;
        switch (valueKind) {
        case kValueBoolean: kind = kVarBoolean; break;
        case kValueWord: kind = kVarInteger; break;
        case kValueLong:
        // Big longs become 32-bit longs here, although HostVariableKindOfValueKind maps them to
        // kVarLong8.
        case kValueBigLong:
            kind = kVarLong;
            break;
        case kValueReal: kind = kVarReal; break;
        case kValueTime: kind = kVarTime; break;
        case kValueDate: kind = kVarDate; break;
        case kValueString: kind = kVarText; break;
        case kValueBlob: kind = kVarBlob; break;
        case kValuePicture: kind = kVarPicture; break;
        case kValueArrayBoolean: kind = kVarBooleanArray; break;
        case kValueArrayWord: kind = kVarIntegerArray; break;
        case kValueArrayLong:
        case 103:
        case kValueArrayTime:
            kind = kVarLongArray;
            break;
        case kValueArrayReal: kind = kVarRealArray; break;
        case kValueArrayDate: kind = kVarDateArray; break;
        case kValueArrayString: kind = kVarTextArray; break;
        case 108:
        case kValueArrayPicture:
            kind = kVarPictureArray;
            break;
        default: break;
        }
        // Clears leftovers of the undefined record, so the code below does not take stray bytes
        // for a handle to reuse or a count of old elements.
        std::memset(record->bytes + kVarValueOffset, 0, kHostVariableSize - kVarValueOffset);
        SetHostVariableKind(record, kind);
    }
    // Read anew, because the block above may just have set it.
    const uint8_t kind = HostVariableKind(*record);
    const bool isArray = value.IsArray();
    const auto* array = isArray ? static_cast<const VArrayValue*>(&value) : nullptr;
    // Zero for a single value. The array cases test isArray before they resize, so a single value
    // does not empty an array variable.
    const int32_t count = isArray ? array->GetCount() : 0;
    switch (kind) {
    case kVarAlpha:
    case kVarString:
        // An array given for a text variable leaves it as it is, as a single
        // value given for an array variable does.
        if (isArray)
            break;
        HostPutValueText(record->bytes + kVarStringOffset, static_cast<const VValueSingle&>(value), 255);
        // The first byte of the Pascal string is its length, and the word in the value part
        // repeats it.
        SetHostVariableWord(record, kVarValueOffset, record->bytes[kVarStringOffset]);
        break;
    case kVarReal:
        SetHostVariableReal(record, value.GetReal(-1));
        break;
    case kVarDate: {
        const VDateRecord date = value.GetDate(-1);
        SetHostVariableWord(record, 2, date.day);
        SetHostVariableWord(record, 4, date.month);
        SetHostVariableWord(record, 6, date.year);
        break;
    }
    case kVarBoolean:
        SetHostVariableLong(record, kVarValueOffset, value.GetBoolean(-1) ? 1 : 0);
        break;
    case kVarInteger:
    case kVarLong:
        SetHostVariableLong(record, kVarValueOffset, value.GetLong(-1));
        break;
    case kVarTime:
        SetHostVariableLong(record, kVarValueOffset, value.GetTime(-1));
        break;
    case kVarText:
        if (isArray)
            break;
        // Reuses the variable's own text handle if it has one, so the old text is replaced in
        // place.
        HostTextRecordFromValue(static_cast<const VValueSingle&>(value), record->bytes + kVarValueOffset);
        break;
    case kVarRealArray:
    case kVarIntegerArray:
    case kVarLongArray: {
        if (!isArray)
            break;
        const int32_t oldCount = HostGetArraySize(*record);
        // Done before anything is written: elements beyond the old count have no storage until
        // then. If it fails, the array is left unfilled.
        if (!HostResizeArray(record, count))
            break;
        (void)oldCount;
        SetHostVariableWord(record, kVarCurrentOffset, int16_t(array->GetCurrentIndex()));
        // Element 0 is not part of the framework array, so it is reset to zero and the copying
        // begins at 1.
        SetNumberElement(record, 0, 0, 0);
        // Arrays of plain numbers are read from their locked block; the
        // others (times, numbers of another width) through their values.
        const bool plain = valueKind == kValueArrayWord || valueKind == kValueArrayLong || valueKind == kValueArrayReal;
        const auto* elements = plain ? static_cast<const uint8_t*>(array->LockData()) : nullptr;
        const int32_t size = array->ElementSize();
        for (int32_t i = 1; i <= count; ++i) {
            // The locked block counts from 0 and the record from 1: with 4-byte elements, element
            // 3 is read at offset 8.
            const uint8_t* element = elements != nullptr ? elements + size_t(i - 1) * size_t(size) : nullptr;
            if (kind == kVarRealArray) {
                double real = 0;
                // Bytes can be copied directly when the source holds doubles. A source of another
                // width goes through GetReal, which converts.
                if (element != nullptr && size == 8)
                    std::memcpy(&real, element, 8);
                else
                    real = array->GetReal(i);
                SetNumberElement(record, i, real, 0);
                continue;
            }
            int32_t whole = 0;
            if (element != nullptr && size == 4) {
                std::memcpy(&whole, element, 4);
            } else if (element != nullptr && size == 2) {
                int16_t word = 0;
                std::memcpy(&word, element, 2);
                // Widened from a signed word, so -1 stays -1 and does not become 65535.
                whole = word;
            } else {
                whole = array->GetLong(i);
            }
            SetNumberElement(record, i, 0, whole);
        }
        // Matches the condition under which LockData was called, even if that gave no address.
        if (plain)
            array->UnlockData();
        break;
    }
    case kVarTextArray:
    case kVarStringArray: {
        if (!isArray)
            break;
        // The old texts' handles are freed first, and their records emptied, so the new texts
        // start from empty elements. For a string array this does nothing.
        DisposeElementHandles(record, 0, HostGetArraySize(*record));
        // The block is made here with kVarValueSlotSize in its header; left to HostResizeArray, it
        // would get kVarGrowSlotSize instead.
        if (kind == kVarStringArray && HostVariableHandle(*record) == nullptr) {
            Handle h = TbNewHandleClear(2);
            if (h == nullptr)
                break;
            Write<int16_t>(*h, kVarValueSlotSize);
            SetHostVariableHandle(record, h);
            // The header alone holds no element, not even element 0, and -1 says so: 2 + (-1 + 1)
            // * slot is 2 bytes.
            SetHostVariableLong(record, kVarValueOffset, -1);
        }
        if (!HostResizeArray(record, count))
            break;
        SetHostVariableWord(record, kVarCurrentOffset, int16_t(array->GetCurrentIndex()));
        for (int32_t i = 1; i <= count; ++i) {
            VText text;
            // Taken through a text, so arrays of other kinds are written in their text form.
            array->GetText(text, nullptr, i);
            HostSetTextElement(record, i, text);
        }
        break;
    }
    case kVarBooleanArray: {
        if (!isArray || !HostResizeArray(record, count))
            break;
        SetHostVariableWord(record, kVarCurrentOffset, int16_t(array->GetCurrentIndex()));
        // Element 0 shares the first byte with elements 1 to 7 and may hold an old bit, so it is
        // cleared explicitly.
        SetBooleanBit(record, 0, false);
        for (int32_t i = 1; i <= count; ++i)
            SetBooleanBit(record, i, array->GetBoolean(i));
        break;
    }
    default:
        break;
    }
}

// Makes a new value that the caller owns. With keep the record still owns its data; without it,
// the handles of texts, pictures, blobs and array elements are freed and their fields cleared, so
// clearing the record later does not free them twice. Null means an empty blob or a kind with no
// value counterpart.
VValue* VEngine::VariableToValue(HostVariable* record, bool keep, bool picturesAsMetafile)
{
    const uint8_t kind = HostVariableKind(*record);
    VValue* result = nullptr;
    switch (kind) {
    case kVarAlpha:
    case kVarString: {
        auto* value = new VStr<255>();
        HostSetValueFromPString(*value, record->bytes + kVarStringOffset, 255);
        return value;
    }
    case kVarReal:
    case kVarReal2:
        result = NewValueOfKind(kValueReal);
        static_cast<VValueSingle*>(result)->SetReal(HostVariableReal(*record));
        return result;
    case kVarDate: {
        result = NewValueOfKind(kValueDate);
        const VDateRecord date
            = { HostVariableWord(*record, 2), HostVariableWord(*record, 4), HostVariableWord(*record, 6) };
        static_cast<VValueSingle*>(result)->SetDate(&date);
        return result;
    }
    case kVarUndefined:
        // Undefined is a result in itself and gives an empty value, so callers can tell it from a
        // failed conversion.
        return new VEmpty();
    case kVarBoolean:
        result = NewValueOfKind(kValueBoolean);
        static_cast<VValueSingle*>(result)->SetBoolean(record->bytes[kVarValueOffset] != 0);
        return result;
    case kVarInteger:
        result = NewValueOfKind(kValueWord);
        static_cast<VValueSingle*>(result)->SetWord(HostVariableWord(*record, kVarValueOffset));
        return result;
    case kVarLong:
        result = NewValueOfKind(kValueLong);
        static_cast<VValueSingle*>(result)->SetLong(HostVariableLong(*record, kVarValueOffset));
        return result;
    case kVarTime:
        result = NewValueOfKind(kValueTime);
        static_cast<VValueSingle*>(result)->SetTime(HostVariableLong(*record, kVarValueOffset));
        return result;
    case kVarText: {
        auto* text = new VText();
        // Copies the characters, so the text does not depend on the record's handle, which may be
        // freed right after.
        HostValueFromTextRecord(*text, record->bytes + kVarValueOffset);
        if (!keep)
            HostDisposeTextRecord(record->bytes + kVarValueOffset);
        return text;
    }
    case kVarPicture: {
        Handle h = HostVariableHandle(*record);
        const int32_t size = HostVariableLong(*record, kVarValueOffset);
        // Metafiles are the picture layer's to make: the data goes to it as
        // it is either way.
        (void)picturesAsMetafile;
        // The smaller of the stated size and the handle's real size is used, and the trailer then
        // comes off: a size of 106 over a handle of 106 gives 100 bytes.
        result = PictureFromHandle(h, h != nullptr ? std::min(size, TbGetHandleSize(h)) : 0);
        if (!keep && h != nullptr) {
            TbDisposeHandle(h);
            SetHostVariableHandle(record, nullptr);
            SetHostVariableLong(record, kVarValueOffset, 0);
        }
        return result;
    }
    case kVarBlob: {
        Handle h = HostVariableHandle(*record);
        int32_t size = HostVariableLong(*record, kVarValueOffset);
        // An empty blob yields null, not a blob of length 0; EvaluateExpression turns that into an
        // empty value marked null.
        if (h == nullptr || size <= 0)
            return nullptr;
        size = std::min(size, TbGetHandleSize(h));
        result = new VBlob(*h, size);
        if (!keep) {
            // Handle and length are cleared together, so the record reads as empty and not as a
            // blob with a lost handle.
            TbDisposeHandle(h);
            SetHostVariableHandle(record, nullptr);
            SetHostVariableLong(record, kVarValueOffset, 0);
        }
        return result;
    }
    default:
        break;
    }
    if (!HostIsArrayKind(*record) || kind == kVarPictureArray + 1)
        return nullptr;
    // A string array with a header and nothing else has the count -1; it is read as an array
    // without elements.
    const int32_t count = std::max(0, HostGetArraySize(*record));
    const int32_t valueKind = kind == kVarOtherArray ? kValueArrayReal : HostValueKindOfVariableKind(kind);
    if (valueKind == kValueArrayPicture)
        result = new VArrayImage(0);
    else
        result = NewValueOfKind(valueKind);
    // A kind with no array counterpart produced something that is not an array; it is deleted here
    // and the caller gets null.
    auto* array = dynamic_cast<VArrayValue*>(result);
    if (array == nullptr) {
        delete result;
        return nullptr;
    }
    // The elements must exist before the loop sets them by index. Element 0 of the record is not
    // copied.
    array->SetCount(count, /*exact=*/true);
    for (int32_t i = 1; i <= count && kind != kVarOtherArray; ++i) {
        switch (kind) {
        case kVarRealArray: array->SetReal(NumberElement(*record, i), i); break;
        case kVarIntegerArray: array->SetWord(int16_t(NumberElement(*record, i)), i); break;
        // Passing through a double loses nothing, since a double holds any 32-bit integer exactly.
        case kVarLongArray: array->SetLong(int32_t(NumberElement(*record, i)), i); break;
        case kVarDateArray: {
            VDateRecord date = {};
            GetDateElement(*record, i, &date);
            array->SetDate(&date, i);
            break;
        }
        case kVarTextArray:
        case kVarStringArray: {
            VText text;
            GetTextElement(*record, i, text);
            array->FromVString(text, i);
            break;
        }
        case kVarBooleanArray: array->SetBoolean(BooleanBit(*record, i), i); break;
        case kVarPictureArray: {
            const unsigned char* element = ElementAt(*record, i);
            Handle h = element != nullptr ? Read<Handle>(element) : nullptr;
            // An element without a picture has a null handle and is left as the new array made it.
            if (h != nullptr && TbGetHandleSize(h) > 0)
                array->SetImageElement(PictureFromHandle(h, TbGetHandleSize(h)), i);
            break;
        }
        default: break;
        }
    }
    // Frees what the elements own, element 0 included. The array's own block stays with the record
    // until ClearVariableRecord.
    if (!keep)
        DisposeElementHandles(record, 0, count);
    array->SetCurrentIndex(HostVariableWord(*record, kVarCurrentOffset));
    return result;
}

void VEngine::ClearVariableRecord(HostVariable* record)
{
    // Frees what the record owns according to its kind and leaves it zeroed and undefined, so
    // clearing it twice does no harm. A kind set wrongly would leak the data or take other bytes
    // for a handle.
    const uint8_t kind = HostVariableKind(*record);
    switch (kind) {
    case kVarText:
        HostDisposeTextRecord(record->bytes + kVarValueOffset);
        break;
    case kVarPicture:
    case kVarBlob:
    case kVarPointer:
        if (HostVariableHandle(*record) != nullptr)
            TbDisposeHandle(HostVariableHandle(*record));
        break;
    case kVarArray2D: {
        // Row 0 has storage of its own like the others, so the loop starts there. Each row is
        // cleared as a copy; the stale row records do not matter, because the block that holds
        // them is freed next.
        const int32_t rows = HostGetArraySize(*record);
        for (int32_t r = 0; r <= rows; ++r) {
            HostVariable row;
            unsigned char* bytes = nullptr;
            if (RowRecord(*record, r, &row, &bytes))
                ClearVariableRecord(&row);
        }
        if (HostVariableHandle(*record) != nullptr)
            TbDisposeHandle(HostVariableHandle(*record));
        break;
    }
    default:
        if (HostIsArrayKind(*record)) {
            // The elements' handles go before the block, since they can be found only through it.
            DisposeElementHandles(record, 0, HostGetArraySize(*record));
            if (HostVariableHandle(*record) != nullptr)
                TbDisposeHandle(HostVariableHandle(*record));
        }
        break;
    }
    std::memset(record->bytes, 0, sizeof record->bytes);
    SetHostVariableKind(record, kVarUndefined);
}

// --- array elements ---

int32_t HostGetArraySize(const HostVariable& record)
{
    // Counts elements 1 to n, without element 0. For a two-dimensional array this is the number of
    // rows, and for a single value 0.
    return HostIsArrayKind(record) || HostVariableKind(record) == kVarArray2D
        ? HostVariableLong(record, kVarValueOffset)
        : 0;
}

bool HostResizeArray(HostVariable* record, int32_t count)
{
    const uint8_t kind = HostVariableKind(*record);
    // Two-dimensional arrays are refused: their rows are resized one at a time through
    // Host2DResizeRow.
    if (!IsOneDimensional(kind) || count < 0)
        return false;
    const int32_t oldCount = HostVariableLong(*record, kVarValueOffset);
    Handle h = HostVariableHandle(*record);
    int16_t slot = 0;
    if (kind == kVarStringArray) {
        // A string array without a block gets its header with a default slot size first, because
        // the storage size below depends on it.
        if (h == nullptr) {
            h = TbNewHandleClear(2);
            if (h == nullptr)
                return false;
            Write<int16_t>(*h, kVarGrowSlotSize);
            SetHostVariableHandle(record, h);
        }
        slot = SlotSize(h);
        // A slot has to hold a length byte and at least one character.
        if (slot < 2)
            return false;
    }
    // Handles of elements that fall away are freed while their records can still be reached; after
    // the block shrinks they would be lost.
    if (count < oldCount)
        DisposeElementHandles(record, count + 1, oldCount);
    const int32_t bytes = StorageBytes(kind, count, slot);
    if (h == nullptr) {
        h = TbNewHandleClear(bytes);
        if (h == nullptr)
            return false;
        SetHostVariableHandle(record, h);
    } else {
        const int32_t oldBytes = TbGetHandleSize(h);
        TbSetHandleSize(h, bytes);
        // The handle keeps its size when it cannot grow, which is how failure shows. The count is
        // not changed then, so it still matches the storage.
        if (TbGetHandleSize(h) != bytes)
            return false;
        // New elements start as zeros, which makes an empty text record, a null picture handle or
        // the number 0. A long array going from 2 to 5 elements grows from 12 to 24 bytes, and the
        // last 12 are cleared.
        if (bytes > oldBytes)
            std::memset(*h + oldBytes, 0, size_t(bytes - oldBytes));
    }
    // Stored last, once the storage for that many elements exists.
    SetHostVariableLong(record, kVarValueOffset, count);
    return true;
}

void HostDeleteArrayElements(HostVariable* record, int32_t first, int32_t count)
{
    const uint8_t kind = HostVariableKind(*record);
    const int32_t total = HostVariableLong(*record, kVarValueOffset);
    Handle h = HostVariableHandle(*record);
    if (!IsOneDimensional(kind) || h == nullptr || first < 0 || first > total || count <= 0)
        return;
    // Cuts the range at the array's end: of 5 elements, deleting 10 from element 4 removes 2.
    count = std::min(count, total - first + 1);
    // Must come before the move below, which overwrites these records and would lose their
    // handles.
    DisposeElementHandles(record, first, first + count - 1);
    if (kind == kVarBooleanArray) {
        // Elements that share a byte cannot be moved as bytes, so each bit is copied down, from
        // the low index upwards so that no source is overwritten before it is read.
        for (int32_t i = first; i + count <= total; ++i)
            SetBooleanBit(record, i, BooleanBit(*record, i + count));
    } else {
        unsigned char* target = ElementAt(*record, first);
        const int32_t size = kind == kVarStringArray ? SlotSize(h) : ElementSize(kind);
        // The elements after the gap: with 5 elements, deleting 2 from element 2 leaves 5 - 4 + 1
        // = 2 to move, elements 4 and 5, which become 2 and 3. memmove is needed because source
        // and target may overlap.
        const int32_t tail = (total - (first + count) + 1) * size;
        if (tail > 0)
            std::memmove(target, target + count * size, size_t(tail));
    }
    const int32_t remaining = total - count;
    SetHostVariableLong(record, kVarValueOffset, remaining);
    // The slot size still stands at the start of the block, which the move does not touch. For
    // other kinds StorageBytes ignores it.
    TbSetHandleSize(h, StorageBytes(kind, remaining, SlotSize(h)));
    // The current element may have been cut off; it is then set to the last one left.
    if (HostVariableWord(*record, kVarCurrentOffset) > remaining)
        SetHostVariableWord(record, kVarCurrentOffset, int16_t(remaining));
}

void HostSetElementFromWord(HostVariable* record, int32_t index, int16_t value)
{
    // The word serves as both forms of the value, so it is stored exactly in real, word and long
    // arrays.
    SetNumberElement(record, index, value, value);
}

void HostSetElementFromLong(HostVariable* record, int32_t index, int32_t value)
{
    // In a word array the low 16 bits are kept, so a value outside the range of a word changes.
    SetNumberElement(record, index, value, value);
}

void HostSetElementFromReal(HostVariable* record, int32_t index, double value)
{
    // A real array keeps the fraction, while the integer kinds get the truncated number: 2.9 is
    // stored as 2, and 3000000000.0 in a long array as 2147483647.
    SetNumberElement(record, index, value, Truncated(value));
}

int16_t VEngine::GetElementAsWord(const HostVariable& record, int32_t index)
{
    // Takes the low 16 bits and does not stop at the limit: an element of 70000 reads as 4464.
    return int16_t(GetElementAsLong(record, index) & 0xFFFF);
}

int32_t VEngine::GetElementAsLong(const HostVariable& record, int32_t index)
{
    // Real elements are cut towards zero and held at the 32-bit limits. An index outside the array
    // reads as 0, which a caller cannot tell from a stored 0.
    return Truncated(NumberElement(record, index));
}

double HostGetElementAsReal(const HostVariable& record, int32_t index)
{
    // Gives the stored number unchanged, so of the three getters this is the one to use when
    // fractions matter.
    return NumberElement(record, index);
}

void VEngine::GetDateElement(const HostVariable& record, int32_t index, VDateRecord* out)
{
    *out = VDateRecord{ 0, 0, 0 };
    // The kind is checked before the address is used, since elements of other kinds may be shorter
    // than the six bytes read here. On failure the out date stays 0, 0, 0.
    if (HostVariableKind(record) != kVarDateArray)
        return;
    const unsigned char* element = ElementAt(record, index);
    if (element != nullptr)
        *out = VDateRecord{ Read<int16_t>(element), Read<int16_t>(element + 2), Read<int16_t>(element + 4) };
}

void HostSetDateElement(HostVariable* record, int32_t index, const VDateRecord& date)
{
    if (HostVariableKind(*record) != kVarDateArray)
        return;
    unsigned char* element = ElementAt(*record, index);
    if (element == nullptr)
        return;
    // The words stand at 0, 2 and 4 within an element, not at 2, 4 and 6 as in a single date
    // record.
    Write<int16_t>(element, date.day);
    Write<int16_t>(element + 2, date.month);
    Write<int16_t>(element + 4, date.year);
}

bool VEngine::GetBooleanElement(const HostVariable& record, int32_t index)
{
    return BooleanBit(record, index);
}

void HostSetBooleanElement(HostVariable* record, int32_t index, bool value)
{
    SetBooleanBit(record, index, value);
}

void VEngine::GetTextElement(const HostVariable& record, int32_t index, VValueSingle& out)
{
    // Cleared first, so a missing element or an array of another kind gives an empty value and not
    // the former content.
    out.Clear();
    const unsigned char* element = ElementAt(record, index);
    if (element == nullptr)
        return;
    if (HostVariableKind(record) == kVarTextArray) {
        HostValueFromTextRecord(out, element);
    } else if (HostVariableKind(record) == kVarStringArray) {
        const int32_t slot = SlotSize(HostVariableHandle(record));
        // One byte of the slot is the length, so a slot of 32 holds at most 31 characters.
        HostSetValueFromPString(out, element, slot - 1);
    }
}

void HostSetTextElement(HostVariable* record, int32_t index, const VValueSingle& value)
{
    unsigned char* element = ElementAt(*record, index);
    if (element == nullptr)
        return;
    if (HostVariableKind(*record) == kVarTextArray) {
        HostTextRecordFromValue(value, element);
    } else if (HostVariableKind(*record) == kVarStringArray) {
        // The text is first made in a local buffer, limited by the slot and by the 255 a Pascal
        // string can count; a longer text is cut and does not run into the next slot.
        const int32_t slot = SlotSize(HostVariableHandle(*record));
        unsigned char pascal[256];
        HostPutValueText(pascal, value, std::min(slot - 1, 255));
        // The element may have moved while the text was made.
        element = ElementAt(*record, index);
        // Copies the length byte and the characters in use: "abc" takes 4 bytes, and the rest of
        // the slot keeps its old bytes beyond the counted length.
        if (element != nullptr)
            std::memcpy(element, pascal, size_t(pascal[0]) + 1);
    }
}

bool HostAppendLong(HostVariable* record, int32_t value)
{
    // The kind is tested first, so a refused array is not resized. After the resize the new count
    // is also the new element's index: an array of 3 becomes 4 and element 4 is written.
    if (!HostIsNumericArrayKind(*record) || !HostResizeArray(record, HostGetArraySize(*record) + 1))
        return false;
    HostSetElementFromLong(record, HostGetArraySize(*record), value);
    return true;
}

bool HostAppendReal(HostVariable* record, double value)
{
    if (!HostIsNumericArrayKind(*record) || !HostResizeArray(record, HostGetArraySize(*record) + 1))
        return false;
    // In an integer array the fraction is dropped by the setter, as it is when an existing element
    // is replaced.
    HostSetElementFromReal(record, HostGetArraySize(*record), value);
    return true;
}

bool HostAppendWord(HostVariable* record, int16_t value)
{
    // False means that nothing was appended: either the kind was wrong or the storage could not
    // grow.
    if (!HostIsNumericArrayKind(*record) || !HostResizeArray(record, HostGetArraySize(*record) + 1))
        return false;
    HostSetElementFromWord(record, HostGetArraySize(*record), value);
    return true;
}

bool HostAppendText(HostVariable* record, const VValueSingle& value)
{
    if (!HostIsTextArrayKind(*record) || !HostResizeArray(record, HostGetArraySize(*record) + 1))
        return false;
    // The new element is zeroed by the resize, so a text array's record starts without a handle
    // and gets one of its own.
    HostSetTextElement(record, HostGetArraySize(*record), value);
    return true;
}

VValue* VEngine::ElementToValue(const HostVariable& record, int32_t index)
{
    // Makes a new value that the caller owns. An index outside the array gives 0, an empty text or
    // a zero date; null comes only for kinds not handled here, such as picture arrays.
    const uint8_t kind = HostVariableKind(record);
    VValue* result = nullptr;
    switch (kind) {
    case kVarRealArray:
        result = NewValueOfKind(kValueReal);
        static_cast<VValueSingle*>(result)->SetReal(NumberElement(record, index));
        return result;
    case kVarIntegerArray:
        result = NewValueOfKind(kValueWord);
        static_cast<VValueSingle*>(result)->SetWord(int16_t(NumberElement(record, index)));
        return result;
    case kVarLongArray:
        result = NewValueOfKind(kValueLong);
        // The element was read as a double, which holds the 32-bit number exactly, so the cast
        // gives it back unchanged.
        static_cast<VValueSingle*>(result)->SetLong(int32_t(NumberElement(record, index)));
        return result;
    case kVarDateArray: {
        result = NewValueOfKind(kValueDate);
        VDateRecord date = {};
        GetDateElement(record, index, &date);
        static_cast<VValueSingle*>(result)->SetDate(&date);
        return result;
    }
    case kVarTextArray:
    case kVarStringArray: {
        auto* text = new VText();
        GetTextElement(record, index, *text);
        return text;
    }
    case kVarBooleanArray:
        result = NewValueOfKind(kValueBoolean);
        static_cast<VValueSingle*>(result)->SetBoolean(BooleanBit(record, index));
        return result;
    default:
        return nullptr;
    }
}

// --- two-dimensional arrays ---

int32_t Host2DGetKind(const HostVariable& record)
{
    HostVariable row;
    unsigned char* bytes = nullptr;
    // Row 0 stands for the rows' kind and can be read even when the array has no other rows. For a
    // record that is not two-dimensional the answer is -1.
    if (!RowRecord(record, 0, &row, &bytes))
        return -1;
    return HostVariableKind(row);
}

int32_t Host2DRowSize(const HostVariable& record, int32_t row)
{
    // A row that does not exist counts as size 0, the same as an empty one.
    return ReadRow(record, row, [](const HostVariable& r) { return HostGetArraySize(r); });
}

bool Host2DResizeRow(HostVariable* record, int32_t row, int32_t count)
{
    // Stays false when the row does not exist, since WithRow then skips the operation. A new
    // handle made by the resize reaches the array when WithRow stores the row back.
    bool ok = false;
    WithRow(record, row, [&](HostVariable* r) { ok = HostResizeArray(r, count); });
    return ok;
}

void Host2DSetWord(HostVariable* record, int32_t row, int32_t index, int16_t value)
{
    // Element 0 is kept out of reach of the setters for rows, as row 0 is by WithRow. An index
    // past the row's end is dropped by the element routine.
    if (index >= 1)
        WithRow(record, row, [&](HostVariable* r) { HostSetElementFromWord(r, index, value); });
}

void Host2DSetLong(HostVariable* record, int32_t row, int32_t index, int32_t value)
{
    if (index >= 1)
        WithRow(record, row, [&](HostVariable* r) { HostSetElementFromLong(r, index, value); });
}

void Host2DSetReal(HostVariable* record, int32_t row, int32_t index, double value)
{
    // Truncation for integer rows follows HostSetElementFromReal.
    if (index >= 1)
        WithRow(record, row, [&](HostVariable* r) { HostSetElementFromReal(r, index, value); });
}

int16_t Host2DGetWord(const HostVariable& record, int32_t row, int32_t index)
{
    // The getters do not test for index 0 as the setters do, so it reads the row's element 0.
    return ReadRow(record, row, [&](const HostVariable& r) { return VEngine::GetElementAsWord(r, index); });
}

int32_t Host2DGetLong(const HostVariable& record, int32_t row, int32_t index)
{
    return ReadRow(record, row, [&](const HostVariable& r) { return VEngine::GetElementAsLong(r, index); });
}

double Host2DGetReal(const HostVariable& record, int32_t row, int32_t index)
{
    // A missing row and a missing element both read as 0.0.
    return ReadRow(record, row, [&](const HostVariable& r) { return HostGetElementAsReal(r, index); });
}

void Host2DSetDate(HostVariable* record, int32_t row, int32_t index, const VDateRecord& date)
{
    if (index >= 1)
        WithRow(record, row, [&](HostVariable* r) { HostSetDateElement(r, index, date); });
}

void Host2DGetDate(const HostVariable& record, int32_t row, int32_t index, VDateRecord* out)
{
    *out = VDateRecord{ 0, 0, 0 };
    // The answer travels through out, which already holds the zero date for a row that does not
    // exist; the lambda's 0 is just a result for ReadRow to pass on.
    ReadRow(record, row, [&](const HostVariable& r) {
        VEngine::GetDateElement(r, index, out);
        return 0;
    });
}

void Host2DSetBoolean(HostVariable* record, int32_t row, int32_t index, bool value)
{
    if (index >= 1)
        WithRow(record, row, [&](HostVariable* r) { HostSetBooleanElement(r, index, value); });
}

void Host2DGetText(const HostVariable& record, int32_t row, int32_t index, VValueSingle& out)
{
    // Cleared here as well as in GetTextElement, which is not reached when the row does not exist.
    out.Clear();
    ReadRow(record, row, [&](const HostVariable& r) {
        VEngine::GetTextElement(r, index, out);
        return 0;
    });
}

void Host2DSetText(HostVariable* record, int32_t row, int32_t index, const VValueSingle& value)
{
    if (index >= 1)
        WithRow(record, row, [&](HostVariable* r) { HostSetTextElement(r, index, value); });
}

namespace {

// A dialog's variable read whole: the record's value converted, then what
// the record holds freed.
static_assert(kDialogVariableRecordSize == kHostVariableSize);

// Lets a dialog hold variables as plain byte buffers without knowing the record's layout; the size
// check above ties the two together. A buffer is prepared by NewRecord, filled, and then emptied
// by one of the two take methods, which leave it undefined and ready for use again.
class EngineDialogValues final : public DialogValueDelegate {
public:
    void NewRecord(uint8_t* bytes) override
    {
        auto* record = reinterpret_cast<HostVariable*>(bytes);
        // The buffer's old bytes are overwritten without being freed, so a record that still holds
        // data has to be taken first.
        std::memset(record->bytes, 0, sizeof record->bytes);
        SetHostVariableKind(record, kVarUndefined);
    }
    VValue* TakeValue(uint8_t* bytes) override
    {
        auto* record = reinterpret_cast<HostVariable*>(bytes);
        // keep leaves the data in the record and the clear on the next line frees it, so it is
        // freed once for all kinds, arrays' blocks included.
        VValue* value = VEngine::VariableToValue(record, /*keep=*/true, /*picturesAsMetafile=*/false);
        VEngine::ClearVariableRecord(record);
        return value;
    }
    Handle TakePictureHandle(uint8_t* bytes) override
    {
        auto* record = reinterpret_cast<HostVariable*>(bytes);
        Handle picture = nullptr;
        // Another kind gives null, but its record is cleared below all the same.
        if (HostVariableKind(*record) == kVarPicture) {
            // The handle holds the picture and six spare bytes after it.
            Handle data = HostVariableHandle(*record);
            // The smaller of the stated and the real size, less the trailer: 106 gives 100. A
            // result of 0 or less means there is no picture.
            const int32_t size = data != nullptr
                ? std::min(HostVariableLong(*record, kVarValueOffset), TbGetHandleSize(data)) - kPictureTrailer
                : 0;
            if (size > 0) {
                // The caller gets a new handle of its own; the record's handle is freed by the
                // clear below, so the two do not share data.
                picture = TbNewHandle(size);
                if (picture != nullptr)
                    std::memcpy(*picture, *data, size_t(size));
            }
        }
        VEngine::ClearVariableRecord(record);
        return picture;
    }
};

} // namespace

DialogValueDelegate& VEngine::DialogValues()
{
    // Made on the first call and kept until the program ends, so the reference may be held. The
    // object has no fields, so sharing one among dialogs mixes nothing up.
    static EngineDialogValues values;
    return values;
}

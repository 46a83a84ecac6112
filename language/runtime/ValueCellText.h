// Value cells as one line of text and back, for the views that show or edit
// a variable (the debugger's watch and variable views, the runtime explorer,
// the value dialogs): whole values, array elements and an array's current
// element number; pointers as the text of their target; byte counts and
// percentages. Texts are Mac Roman Pascal strings; an output of size bytes
// gets at most size - 1 characters. Every element read or write keeps to the
// bytes the cell's blocks hold, whatever the cell's counts say. The fixed
// words come from string lists 50, 104, 404 and 852; table and field names
// from ValueCellTextHooks (unset: empty names). One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct PointerRecord;
struct ValueCell;

// Element indexes besides 0 .. n.
constexpr int32_t kWholeValueText = -1;
constexpr int32_t kCurrentElementText = -2;

// Flags of ValueToText.
constexpr uint16_t kValueTextQuoted = 1;          // texts between quote marks (104/5)
constexpr uint16_t kValueTextHexadecimal = 2;     // longints, integers and bytes in hexadecimal
constexpr uint16_t kValueTextWithTypeName = 4;    // the type name and 852/10 first
constexpr uint16_t kValueTextCurrentElement = 8;  // a whole array also shows its current element

// The string lists read here and their items.
constexpr int16_t kCellWordsList = 50;
constexpr int16_t kCellWordTrue = 7;
constexpr int16_t kCellWordFalse = 8;
constexpr int16_t kCellWordUndefined = 9;
constexpr int16_t kLanguageSymbolsList = 104;
constexpr int16_t kLanguageOperatorsList = 404;
constexpr int16_t kPointerSignItem = 8;           // of list 404
constexpr int16_t kCodeNamesList = 852;
constexpr int16_t kElementCountItem = 4;          // after an array's element count
constexpr int16_t kTypeNameSeparatorItem = 10;
constexpr int16_t kSmallByteSizeFormatItem = 12;  // number format of a count below kByteSizeKilo
constexpr int16_t kLargeByteSizeFormatItem = 13;  // number format of the count in KiB
constexpr int32_t kByteSizeKilo = 10240;
// The longest type name put before a value.
constexpr int16_t kMaxTypeNameText = 63;

// The names of tables and fields of the open structure. A field is named
// by its table's (or subtable's) definition, as the CodeStructureDelegate gives
// them.
struct ValueCellTextHooks {
    void (*tableName)(int16_t table, unsigned char* name, void* context) = nullptr;
    void (*fieldName)(Handle definition, int16_t field, unsigned char* name, void* context) = nullptr;
    void* context = nullptr;
};
void SetValueCellTextHooks(const ValueCellTextHooks& hooks);

// The text of the whole value (element -1), of an array's current element
// number (-2) or of element 0 .. n of an array or byte of a picture or BLOB.
// Types without a text form (String, Integer, Subtable, arrays of arrays
// and 64-bit integers among them) and indexes outside give an empty text.
void ValueToText(const ValueCell* cell, int32_t element, unsigned char* out, int16_t size, uint16_t flags);
// Stores the text into the cell (element -1), its current element number
// (-2) or one of its elements; for an array of arrays, element selects the
// row and innerElement the element in it. Types and indexes the text cannot
// go into are left as they are (0). kTbMemFullErr when a text block could
// not be made or resized: the cell keeps its old value.
[[nodiscard]] int16_t TextToValue(const unsigned char* text, ValueCell* cell, int32_t element, int32_t innerElement);
// "Nil" for an empty target; else the pointer sign, then the variable (with
// its local or interprocess lead and an element index) or the field.
void PointerToText(const PointerRecord& target, unsigned char* out, int16_t size);
// Hexadecimal for a text of two or more characters that starts with "0x" or
// "0X", decimal otherwise; unreadable characters are skipped.
int32_t TextToLongHexAware(const unsigned char* text);
// The count in the format of 852/12 below kByteSizeKilo, else the count /
// 1024 in the format of 852/13.
void FormatByteSize(int32_t count, unsigned char* out, int16_t size);
// The truncated percentage part x 100 / whole (0 when whole is 0), also
// written in decimal into out (12 bytes at least) unless out is null.
int32_t FormatPercent(double part, double whole, unsigned char* out);
// The record of the variable in the running process's set, or with
// interprocess in the interprocess set; null when absent.
Handle FindVariableRecord(const unsigned char* name, bool interprocess);
// The cell becomes a picture of the handle with a placement trailer of mode
// 1 appended; a null handle gives an empty picture. When the handle cannot
// grow, it is disposed, the cell is an empty picture and kTbMemFullErr comes
// back. The cell is overwritten, not cleared.
[[nodiscard]] int16_t PictureToValueCell(Handle picture, ValueCell* out);

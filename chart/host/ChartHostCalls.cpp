/*
 * Wrappers here share one path: fill a zeroed block held in a Call, let Send pass it to CallHost,
 * then copy the answer out of the same block. Typed answers are unpacked into a HostValue, by
 * HostGetFieldValue from the block's own fields and by ValueOfResultCell from a cell the host
 * fills. Formula and statement text travels in a handle built by TextHandle, and only after
 * HostNotifyAreas has succeeded. The state shared between calls is gChart: ReadHostEnvironment
 * stores the host version that HostTableName tests, so it has to run first.
 */
#include "chart/host/ChartHostCalls.h"

#include "chart/module/ChartEntry.h"
#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"

#include "framework/core/HostParamBlock.h"
#include "framework/graphics/VPrintSession.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>

namespace plotwell {

namespace {

// The interface's selector numbers.
constexpr int32_t kSelNextRecord = 3;
constexpr int32_t kSelGoToSelected = 5;
constexpr int32_t kSelRecordsInSelection = 6;
constexpr int32_t kSelFirstRecord = 8;
constexpr int32_t kSelTableCount = 9;
constexpr int32_t kSelFieldCount = 10;
constexpr int32_t kSelTableName = 11;
constexpr int32_t kSelFieldProperties = 12;
constexpr int32_t kSelFieldValue = 17;
constexpr int32_t kSelExecuteText = 30;
constexpr int32_t kSelEvaluate = 31;
constexpr int32_t kSelValueToText = 47;
constexpr int32_t kSelPopUpFields = 48;
constexpr int32_t kSelPopUpTables = 49;
constexpr int32_t kSelParseFieldName = 50;
constexpr int32_t kSelSelectedRecord = 51;
constexpr int32_t kSelEnvironment = 56;
constexpr int32_t kSelReadData = 100;
constexpr int32_t kSelProgramPath = 335;
constexpr int32_t kSelDocumentFolder = 411;
constexpr int32_t kSelNotifyAreas = 65;
constexpr int32_t kSelCurrentPage = 80;
constexpr int32_t kSelWindowProcess = 90;
constexpr int32_t kSelCurrentProcess = 91;
constexpr int32_t kSelSetWindowProcess = 92;
constexpr int32_t kSelMethodNumber = 117;
constexpr int32_t kSelCallMethod = 118;
constexpr int32_t kSelShowTip = 305;
constexpr int32_t kSelPrintSettings = 130;
constexpr int32_t kSelToolBarShown = 178;
constexpr int32_t kSelShowToolBar = 179;
constexpr int32_t kSelStackCheck = 255;
constexpr int32_t kSelMessageAlert = 249;
constexpr int32_t kSelWaitEvent = 361;
constexpr int32_t kSelPreparePrinting = 556;
constexpr int32_t kSelEndPreparePrinting = 557;

constexpr int32_t kHostFlagBit = 1 << 26;
// Sent in both param1 and param2 by HostPrintRecord to ask for the settings instead of passing
// any.
constexpr int32_t kAskHostSettings = -2;

// Cells of a parameter list and of an evaluation's result.
constexpr uint8_t kCellUndefined = 5;
constexpr uint8_t kCellLong = 9;
constexpr uint8_t kCellString = 24;
// A cell starts with its type byte. Numbers begin at byte 2, and a string's length byte sits at
// byte 4.
constexpr int32_t kCellValueOffset = 2;
constexpr int32_t kCellStringOffset = 4;

// A fresh block for every call.
struct Call {
    // Zeroing matters: wrappers leave unused fields alone, and several read an answer field even
    // after an error, so leftovers from an earlier call would show up as input or as a result.
    HostParamBlock block{};
    int16_t Send(int32_t selector)
    {
        (void)CallHost(selector, &block);   // the host answers in the block
        return block.error;
    }
};

// Copies a Pascal string cut to kHostNameMax; a null source gives an empty name. A source of 250
// characters arrives as 247, with the length byte lowered to match.
void CopyName(unsigned char* destination, const unsigned char* source)
{
    const uint8_t length = std::min<uint8_t>(source != nullptr ? source[0] : 0, uint8_t(kHostNameMax));
    destination[0] = length;
    if (length > 0)
        std::memcpy(destination + 1, source + 1, length);
}

// The text in a new handle (the host owns it after the call).
int16_t TextHandle(const char* text, int32_t length, Handle* out)
{
    *out = nullptr;
    // Null text is accepted only with length 0, which stands for an empty text.
    if (length < 0 || (length > 0 && text == nullptr))
        return kHostNotServed;
    // A null handle counts as a failure even if no memory error is recorded; kTbMemFullErr then
    // keeps the answer from being 0, which callers take as success.
    if (TbPtrToHand(text, out, length) != 0 || *out == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    return 0;
}

// Unpacks a result cell by its type byte. Values are taken with memcpy because they lie at offsets
// such as 2 and 6, which are not aligned for their types. A type not listed gives
// kHostValueUnknown with the other members at their defaults.
HostValue ValueOfResultCell(const uint8_t* cell)
{
    HostValue value;
    switch (cell[0]) {
    case 1:
        value.kind = kHostValueReal;
        std::memcpy(&value.real, cell + 2, sizeof value.real);
        break;
    case 4:
        value.kind = kHostValueDate;
        std::memcpy(&value.date, cell + 2, sizeof value.date);
        std::memcpy(&value.dateWord, cell + 6, sizeof value.dateWord);
        break;
    case 2: {
        // A text: its length and a handle of its own, the caller's.
        int32_t length = 0;
        std::memcpy(&length, cell + 2, sizeof length);
        value.kind = kHostValueText;
        std::memcpy(&value.handle, cell + 6, sizeof value.handle);
        // textLength has 16 bits, so a length of 40000 is reported as 32767 and a negative one as
        // 0. The handle itself is not shortened.
        value.textLength = int16_t(std::clamp<int32_t>(length, 0, INT16_MAX));
        break;
    }
    case 6:
        value.kind = kHostValueBoolean;
        value.boolean = cell[2] != 0 ? 1 : 0;
        break;
    case 8: {
        int32_t word = 0;
        std::memcpy(&word, cell + 2, sizeof word);
        value.kind = kHostValueInteger;
        // Four bytes are read but only the low 16 bits are kept: 0x00010002 becomes 2.
        value.integer = int16_t(word);
        break;
    }
    case 9:
    case 11:
        value.kind = cell[0] == 9 ? kHostValueLong : kHostValueTime;
        std::memcpy(&value.longValue, cell + 2, sizeof value.longValue);
        break;
    case 0:
        value.kind = kHostValueString;
        // An inline string fits exactly at its longest: offset 4 plus a length byte and 255
        // characters ends at byte 260, the cell size.
        std::memcpy(value.string, cell + kCellStringOffset, size_t(cell[kCellStringOffset]) + 1);
        break;
    case 24: {
        // For this type the cell holds a pointer to a Pascal string at byte 4. A null pointer
        // leaves the value an empty string.
        const unsigned char* text = nullptr;
        std::memcpy(&text, cell + 4, sizeof text);
        value.kind = kHostValueString;
        if (text != nullptr)
            std::memcpy(value.string, text, size_t(text[0]) + 1);
        break;
    }
    default:
        value.kind = kHostValueUnknown;
        break;
    }
    return value;
}

} // namespace

// --- tables, fields and records ---

int16_t ChartMessageAlert(const unsigned char* message)
{
    if (message == nullptr)
        return kHostNotServed;
    Call call;
    // Copied directly and not through CopyName, so the 247 limit does not apply: a message of 255
    // characters writes 256 bytes into name.
    std::memcpy(call.block.name, message, size_t(message[0]) + 1);
    return call.Send(kSelMessageAlert);
}

int16_t HostTableCount(int16_t* count)
{
    Call call;
    call.block.param1 = 0;
    const int16_t err = call.Send(kSelTableCount);
    *count = err == 0 ? int16_t(call.block.param1) : 0;
    return err;
}

int16_t HostFieldCount(int16_t table, int16_t* count)
{
    Call call;
    call.block.table = table;
    // Counts with virtual numbering, the same numbering HostTableName uses and HostFieldInfo uses
    // on request, so numbers from this count belong with those calls.
    call.block.param4 = kHostVirtualNumbering;
    call.block.pointer = nullptr;
    const int16_t err = call.Send(kSelFieldCount);
    *count = err == 0 ? int16_t(call.block.param1) : 0;
    return err;
}

int16_t HostTableName(int16_t table, bool* visible, unsigned char* name)
{
    Call call;
    call.block.table = table;
    call.block.param4 = kHostVirtualNumbering;
    const int16_t err = call.Send(kSelTableName);
    // Emptied before the error test so that callers can read the name after a failure. The buffer
    // needs 256 bytes for the longest name.
    name[0] = 0;
    // Visibility is set on failure too. Hosts below kHostVersionWithMethodIds report every table
    // as visible; from that version on, a param1 of 1 means hidden.
    if (err == 0)
        std::memcpy(name, call.block.name, size_t(call.block.name[0]) + 1);
    *visible = gChart->hostVersion < kHostVersionWithMethodIds || call.block.param1 != 1;
    return err;
}

// Uses the same selector as HostFieldType and HostFieldInfo and takes the length from param2.
// param4 stays 0, so the field number is read as HostFieldInfo reads it with virtualNumbers false.
int16_t HostFieldLength(int16_t table, int16_t field, int32_t* length)
{
    Call call;
    call.block.table = table;
    call.block.field = field;
    const int16_t err = call.Send(kSelFieldProperties);
    *length = err == 0 ? call.block.param2 : 0;
    return err;
}

// Failure gives type -1 because 0 is a real type, the string.
int16_t HostFieldType(int16_t table, int16_t field, int16_t* type)
{
    Call call;
    call.block.table = table;
    call.block.field = field;
    const int16_t err = call.Send(kSelFieldProperties);
    *type = err == 0 ? int16_t(call.block.param1) : -1;
    return err;
}

int16_t HostFieldInfo(int16_t table, int16_t field, int16_t* type, int32_t* attribute, unsigned char* name,
    bool virtualNumbers)
{
    Call call;
    call.block.table = table;
    call.block.field = field;
    // param4 carries the numbering mode in and the attribute out. After an error it could still
    // hold the mode, which is why the attribute is then set to 0.
    call.block.param4 = virtualNumbers ? kHostVirtualNumbering : 0;
    const int16_t err = call.Send(kSelFieldProperties);
    *type = err == 0 ? int16_t(call.block.param1) : -1;
    *attribute = err == 0 ? call.block.param4 : 0;
    // A caller that needs only type and attribute may pass null for the name.
    if (name != nullptr) {
        name[0] = 0;
        if (err == 0)
            std::memcpy(name, call.block.name, size_t(call.block.name[0]) + 1);
    }
    return err;
}

// Reads the field of the table's current record into a tagged value; param1 tells which block
// member holds it. On an error *value is left as the caller had it, so the result must be checked
// before use. Picture and text handles are passed on without copying.
int16_t HostGetFieldValue(int16_t table, int16_t field, HostValue* value)
{
    Call call;
    call.block.table = table;
    call.block.field = field;
    const int16_t err = call.Send(kSelFieldValue);
    if (err != 0)
        return err;
    *value = HostValue{};
    const HostParamBlock& b = call.block;
    switch (b.param1) {
    case 0:
        value->kind = kHostValueString;
        // At most 81 characters are taken. The copy brings the unclamped length byte along, so the
        // next line sets it again: a length byte of 200 ends as 81 and agrees with the characters
        // copied.
        std::memcpy(value->string, b.shortText, size_t(std::min<uint8_t>(b.shortText[0], 81)) + 1);
        value->string[0] = std::min<uint8_t>(b.shortText[0], 81);
        break;
    case 1: value->kind = kHostValueReal; value->real = b.realValue; break;
    case 2:
        value->kind = kHostValueText;
        value->textLength = int16_t(std::clamp<int32_t>(b.dataLength, 0, INT16_MAX));
        value->handle = b.dataHandle;
        break;
    case 3:
    // Both type numbers become kHostValuePicture, so callers test a single kind.
    case 30:
        value->kind = kHostValuePicture;
        value->handle = b.dataHandle;
        break;
    case 4:
        value->kind = kHostValueDate;
        // The date fills the first four bytes of dateValue and dateWord comes from entry 2;
        // HostValueToText packs them the same way.
        std::memcpy(&value->date, b.dateValue, sizeof value->date);
        value->dateWord = b.dateValue[2];
        break;
    case 6: value->kind = kHostValueBoolean; value->boolean = b.wordValue != 0 ? 1 : 0; break;
    case 8: value->kind = kHostValueInteger; value->integer = b.wordValue; break;
    case 9: value->kind = kHostValueLong; value->longValue = b.longValue; break;
    case 11: value->kind = kHostValueTime; value->longValue = b.longValue; break;
    default: value->kind = int16_t(b.param1); break;   // only the kind word is set
    }
    return 0;
}

int16_t HostFirstRecord(int16_t table)
{
    Call call;
    call.block.table = table;
    return call.Send(kSelFirstRecord);
}

int16_t HostNextRecord(int16_t table)
{
    Call call;
    call.block.table = table;
    return call.Send(kSelNextRecord);
}

// Moves by position within the selection, not by a record number of the table.
int16_t HostGoToSelectedRecord(int16_t table, int32_t number)
{
    Call call;
    call.block.table = table;
    call.block.position = number;
    call.block.switch1 = 1;
    call.block.switch2 = 0;
    return call.Send(kSelGoToSelected);
}

int16_t HostRecordsInSelection(int16_t table, int32_t* count)
{
    Call call;
    call.block.table = table;
    const int16_t err = call.Send(kSelRecordsInSelection);
    *count = err == 0 ? call.block.param1 : 0;
    return err;
}

int16_t HostSelectedRecordNumber(int16_t table, int32_t* number)
{
    Call call;
    call.block.table = table;
    const int16_t err = call.Send(kSelSelectedRecord);
    *number = err == 0 ? call.block.param1 : 0;
    return err;
}

// The text is cut to 247 characters before the host parses it. Both outputs are 0 when it cannot
// be resolved.
int16_t HostParseFieldName(const unsigned char* text, int16_t* table, int16_t* field)
{
    Call call;
    CopyName(call.block.name, text);
    const int16_t err = call.Send(kSelParseFieldName);
    *table = err == 0 ? call.block.table : 0;
    *field = err == 0 ? call.block.field : 0;
    return err;
}

int16_t HostPopUpFields(int16_t* table, Point global, int16_t* field)
{
    Call call;
    call.block.table = *table;
    call.block.field = *field;
    call.block.param1 = global.v;
    call.block.param2 = global.h;
    // Decided before the call because *field is overwritten afterwards. With *field at 3 the
    // one-table menu opens and *table is left untouched, even on an error; with 0 the all-tables
    // menu opens and *table is replaced, by 0 on failure.
    const bool oneTable = *field > 0;
    const int16_t err = call.Send(oneTable ? kSelPopUpFields : kSelPopUpTables);
    if (!oneTable)
        *table = err == 0 ? call.block.table : int16_t(0);
    *field = err == 0 ? call.block.field : int16_t(0);
    return err;
}

// Builds the reference from virtual table and field numbers. The text buffer needs 256 bytes,
// since put stops at 255 characters. Table "Sales" and field "Total" give 1 + 5 + 1 + 5 = 12
// characters.
void FieldReferenceText(int16_t table, int16_t field, unsigned char* text)
{
    static const unsigned char kUnknown[] = "\x02??";
    unsigned char tableName[256];
    bool visible = true;
    // An empty name is treated like a failed call. The three bytes copied are the length byte 2
    // and the two question marks.
    if (HostTableName(table, &visible, tableName) != 0 || tableName[0] == 0)
        std::memcpy(tableName, kUnknown, 3);
    unsigned char fieldName[256];
    int16_t type = 0;
    int32_t attribute = 0;
    if (HostFieldInfo(table, field, &type, &attribute, fieldName, /*virtualNumbers=*/true) != 0 || fieldName[0] == 0)
        std::memcpy(fieldName, kUnknown, 3);
    text[0] = 0;
    // Drops characters once the length byte reaches 255, which would otherwise wrap to 0. A table
    // name of 200 characters with its two delimiters takes 202, leaving room for 53 of the field
    // name.
    const auto put = [text](unsigned char c) {
        if (text[0] < 255)
            text[++text[0]] = c;
    };
    put(uint8_t(gChart->listCharacters[0]));
    for (int i = 1; i <= tableName[0]; ++i)
        put(tableName[i]);
    put(uint8_t(gChart->listCharacters[1]));
    for (int i = 1; i <= fieldName[0]; ++i)
        put(fieldName[i]);
}

int16_t HostValueToText(const HostValue& value, int16_t dateFormat, const unsigned char* format, unsigned char* text)
{
    text[0] = 0;
    Call call;
    HostParamBlock& b = call.block;
    // shortText carries the format in and the finished text out, so the format is limited to 80
    // characters and is gone after the call.
    const uint8_t formatLength = std::min<uint8_t>(format != nullptr ? format[0] : 0, 80);
    b.shortText[0] = formatLength;
    if (formatLength > 0)
        std::memcpy(b.shortText + 1, format + 1, formatLength);
    b.param2 = dateFormat;
    switch (value.kind) {
    // A string value travels in name because shortText is taken by the format; CopyName cuts it to
    // 247 characters.
    case kHostValueString: b.param1 = 0; CopyName(b.name, value.string); break;
    case kHostValueReal: b.param1 = 1; b.realValue = value.real; break;
    case kHostValueInteger: b.param1 = 8; b.wordValue = value.integer; break;
    case kHostValueLong: b.param1 = 9; b.longValue = value.longValue; break;
    case kHostValueTime: b.param1 = 11; b.longValue = value.longValue; break;
    case kHostValueDate:
        b.param1 = 4;
        std::memcpy(b.dateValue, &value.date, sizeof value.date);
        b.dateValue[2] = value.dateWord;
        break;
    // Text, picture, boolean and unknown values are refused without calling the host, and text
    // stays empty.
    default: return kHostNotServed;
    }
    const int16_t err = call.Send(kSelValueToText);
    if (err == 0) {
        // The answer is cut to 80 characters, so a buffer of 81 bytes is enough for the caller.
        const uint8_t length = std::min<uint8_t>(b.shortText[0], 80);
        text[0] = length;
        std::memcpy(text + 1, b.shortText + 1, length);
    }
    return err;
}

// --- the language ---

int16_t HostShowTip(const unsigned char* text, const Rect& rect)
{
    Call call;
    const uint8_t length = std::min<uint8_t>(text[0], 80);
    call.block.shortText[0] = length;
    std::memcpy(call.block.shortText + 1, text + 1, length);
    // The block takes a non-const pointer, so the host gets a local copy and the caller's
    // rectangle cannot change. The copy lives only until this function returns.
    Rect global = rect;
    call.block.pointer = &global;
    return call.Send(kSelShowTip);
}

int16_t HostNotifyAreas()
{
    Call call;
    return call.Send(kSelNotifyAreas);
}

int16_t HostEvaluateFormula(HostValue* value, const char* text, int32_t length)
{
    *value = HostValue{};
    // Runs before the formula is handed over. If it fails, the formula is not evaluated and *value
    // stays unknown.
    int16_t err = HostNotifyAreas();
    if (err != 0)
        return err;
    Call call;
    Handle source = nullptr;
    err = TextHandle(text, length, &source);
    if (err != 0)
        return err;
    // The cell is on the stack, which works because its address is used only during the Send
    // below. It starts zeroed, so a host that succeeds without writing it yields type 0 with
    // length 0, an empty string.
    uint8_t cell[kHostCellSize] = {};
    call.block.pointer = source;
    call.block.param1 = 0;
    call.block.dataHandle = reinterpret_cast<Handle>(cell);   // the result cell's address
    err = call.Send(kSelEvaluate);
    TbDisposeHandle(source);
    if (err == 0)
        *value = ValueOfResultCell(cell);
    return err;
}

// Follows the same steps as HostEvaluateFormula but passes no result cell, so only the error code
// comes back.
int16_t HostExecuteText(const char* text, int32_t length)
{
    int16_t err = HostNotifyAreas();
    if (err != 0)
        return err;
    Call call;
    Handle source = nullptr;
    err = TextHandle(text, length, &source);
    if (err != 0)
        return err;
    call.block.pointer = source;
    call.block.param1 = 0;
    err = call.Send(kSelExecuteText);
    TbDisposeHandle(source);
    return err;
}

// The number comes back in param1, the field in which HostCallMethod sends its method. A name over
// 247 characters is cut before the lookup, and 0 is given on failure.
int16_t HostMethodNumber(const unsigned char* name, int32_t* number)
{
    Call call;
    CopyName(call.block.name, name);
    const int16_t err = call.Send(kSelMethodNumber);
    *number = err == 0 ? call.block.param1 : 0;
    return err;
}

// The list stays the caller's: it is not disposed of here. count is sent as given and is not
// checked against the size of the handle.
int16_t HostCallMethod(int32_t method, Handle parameters, int32_t count)
{
    Call call;
    call.block.param1 = method;
    call.block.pointer = parameters;
    call.block.param2 = count;
    return call.Send(kSelCallMethod);
}

Handle NewParameterList(int16_t count)
{
    if (count < 0)
        return nullptr;
    // Counted in 32 bits: two parameters need 3 * 260 = 780 bytes, and even 32767 parameters stay
    // in range. Only the type byte of cell 0 is set here, so each parameter cell must be filled
    // with a setter before the call.
    Handle list = ChartNewHandle((int32_t(count) + 1) * kHostCellSize);
    if (list != nullptr)
        (*list)[0] = char(kCellUndefined);
    return list;
}

void SetParameterLong(Handle list, int16_t index, int32_t value)
{
    // Parameters count from 1, as cell 0 is reserved. Index 2 needs a handle of at least 3 * 260 =
    // 780 bytes; a null list or an index out of range is ignored without notice.
    if (list == nullptr || index < 1 || TbGetHandleSize(list) < (int32_t(index) + 1) * kHostCellSize)
        return;
    uint8_t* cell = reinterpret_cast<uint8_t*>(*list) + index * kHostCellSize;
    cell[0] = kCellLong;
    std::memcpy(cell + kCellValueOffset, &value, sizeof value);
}

void SetParameterString(Handle list, int16_t index, const unsigned char* text)
{
    if (list == nullptr || index < 1 || TbGetHandleSize(list) < (int32_t(index) + 1) * kHostCellSize)
        return;
    uint8_t* cell = reinterpret_cast<uint8_t*>(*list) + index * kHostCellSize;
    cell[0] = kCellString;
    // The characters are stored in the cell itself, so text may be released afterwards. The
    // longest string, 255 characters plus its length byte, fills bytes 4 to 259 exactly.
    std::memcpy(cell + kCellStringOffset, text, size_t(text[0]) + 1);
}

// --- environment and session ---

int16_t ReadHostEnvironment()
{
    Call call;
    const int16_t err = call.Send(kSelEnvironment);
    // Both globals are written whatever the error code; if the host left the block untouched they
    // become 0. The version is the low 16 bits of param2, and the flag is bit 26 of param1 reduced
    // to 0 or 1.
    gChart->hostVersion = int16_t(call.block.param2 & 0xFFFF);
    gChart->hostFlag = (call.block.param1 & kHostFlagBit) != 0 ? 1 : 0;
    return err;
}

int16_t HostCurrentProcess(int32_t* process)
{
    Call call;
    const int16_t err = call.Send(kSelCurrentProcess);
    *process = err == 0 ? call.block.param1 : 0;
    return err;
}

int16_t HostWindowProcess(void* window, int32_t* process)
{
    Call call;
    call.block.pointer = window;
    const int16_t err = call.Send(kSelWindowProcess);
    *process = err == 0 ? call.block.param1 : 0;
    return err;
}

int16_t HostSetWindowProcess(void* window, int32_t process)
{
    Call call;
    call.block.pointer = window;
    call.block.param1 = process;
    return call.Send(kSelSetWindowProcess);
}

bool HostToolBarShown()
{
    Call call;
    // Only "not served" is tested. After another error the answer rests on param1, which is 0, so
    // not shown, unless the host set it.
    if (call.Send(kSelToolBarShown) == kHostNotServed)
        return false;
    return call.block.param1 != 0;
}

void HostShowToolBar(int32_t mode)
{
    Call call;
    call.block.param1 = mode;
    (void)call.Send(kSelShowToolBar);   // a host without a tool bar has nothing to show
}

int16_t HostWaitEvent(int32_t mask, void* event, int32_t sleep, bool mouseRegion, bool* taken)
{
    Call call;
    call.block.param1 = mask;
    call.block.pointer = event;
    call.block.param2 = sleep;
    call.block.param3 = mouseRegion ? 1 : 0;
    // *taken is true only when the call succeeded and param4 is set, so an error never looks like
    // an event.
    const int16_t err = call.Send(kSelWaitEvent);
    *taken = err == 0 && call.block.param4 != 0;
    return err;
}

// Failure gives 0, and the error code itself is not passed on.
int16_t HostCurrentPage()
{
    Call call;
    if (call.Send(kSelCurrentPage) != 0)
        return 0;
    return int16_t(call.block.param1);
}

int16_t HostStackCheck(int32_t needed)
{
    Call call;
    call.block.param1 = needed;
    return call.Send(kSelStackCheck);
}

// Asks for the settings between preparing and ending printing. The caller owns the record in *out.
// An error from the settings call is not returned: it leads to the default record, and
// kTbMemFullErr is answered only if no record could be made.
int16_t HostPrintRecord(Handle* out)
{
    *out = nullptr;
    Call prepare;
    (void)prepare.Send(kSelPreparePrinting);   // the byte at 276 says whether printing was opened for us
    // Kept in a variable because the closing call must be sent only if this prepare call opened
    // printing, not when it was open already.
    const bool opened = (prepare.block.param2 & 0xFF) != 0;
    Call settings;
    settings.block.param1 = kAskHostSettings;
    settings.block.param2 = kAskHostSettings;
    const int16_t err = settings.Send(kSelPrintSettings);
    Handle host = err == 0 ? static_cast<Handle>(settings.block.pointer) : nullptr;
    if (host != nullptr) {
        // ChartDuplicateHandle replaces the handle it is given, so it works on a second variable
        // and host still names the original for disposal. A failed copy leaves *out null and does
        // not fall back to the defaults.
        Handle copy = host;
        *out = ChartDuplicateHandle(&copy) == 0 ? copy : nullptr;
        TbDisposeHandle(host);
    } else {
        *out = NewPrintRecord();
    }
    // Reached on both paths, after the record is made, so opened printing is closed even when no
    // settings came back.
    if (opened) {
        Call end;
        (void)end.Send(kSelEndPreparePrinting);   // closing answers nothing the module uses
    }
    return *out != nullptr ? 0 : kTbMemFullErr;
}

// --- files and data blocks ---

void HostProgramPath(unsigned char* out)
{
    Call call;
    (void)call.Send(kSelProgramPath);   // no failure: an empty path at worst
    // out needs 256 bytes: the length byte plus up to 255 characters. If the host writes nothing,
    // the zeroed name gives an empty string.
    std::memcpy(out, call.block.name, size_t(call.block.name[0]) + 1);
}

void HostDocumentFolder(unsigned char* out)
{
    Call call;
    (void)call.Send(kSelDocumentFolder);   // no failure: an empty path at worst
    std::memcpy(out, call.block.name, size_t(call.block.name[0]) + 1);
}

int16_t HostReadData(const unsigned char* name, Handle* out)
{
    Call call;
    CopyName(call.block.name, name);
    call.block.pointer = nullptr;
    const int16_t err = call.Send(kSelReadData);
    *out = err == 0 ? static_cast<Handle>(call.block.pointer) : nullptr;
    // Success without a handle is turned into an error, so a caller that sees 0 can rely on *out
    // being non-null.
    if (err == 0 && *out == nullptr)
        return kTbResNotFound;
    return err;
}

} // namespace plotwell

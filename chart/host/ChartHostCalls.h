// The chart module's calls into the client: each fills a fresh parameter
// block of the plug-in interface, calls the host entry through CallHost with
// the interface's own selector number, and reads the answer back from the
// block. Every wrapper answers the block's result code (0 success, 4001 bad
// table, 4002 bad record, 4003 bad field, -1 not served); outputs the host
// writes only on success stay 0 otherwise. Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

// The module's tagged value (a field's or an evaluated formula's).
constexpr int16_t kHostValueString = 0;
constexpr int16_t kHostValueReal = 1;
constexpr int16_t kHostValueText = 2;
constexpr int16_t kHostValuePicture = 3;
constexpr int16_t kHostValueDate = 4;
constexpr int16_t kHostValueBoolean = 6;
constexpr int16_t kHostValueInteger = 8;
constexpr int16_t kHostValueLong = 9;
constexpr int16_t kHostValueTime = 11;
constexpr int16_t kHostValueUnknown = -1;

struct HostValue {
    int16_t kind = kHostValueUnknown;
    unsigned char string[256] = {};
    double real = 0;
    int16_t textLength = 0;
    Handle handle = nullptr;   // text or picture
    int32_t date = 0;
    int16_t dateWord = 0;
    uint8_t boolean = 0;
    int16_t integer = 0;
    int32_t longValue = 0;     // long integer and time
};

// Result codes of the host.
constexpr int16_t kHostBadTable = 4001;
constexpr int16_t kHostBadRecord = 4002;
constexpr int16_t kHostBadField = 4003;
constexpr int16_t kHostNotServed = -1;

// The longest name the module sends.
constexpr int16_t kHostNameMax = 247;

// --- tables, fields and records ---
[[nodiscard]] int16_t HostTableCount(int16_t* count);
[[nodiscard]] int16_t HostFieldCount(int16_t table, int16_t* count);
[[nodiscard]] int16_t HostTableName(int16_t table, bool* visible, unsigned char* name);
[[nodiscard]] int16_t HostFieldLength(int16_t table, int16_t field, int32_t* length);
[[nodiscard]] int16_t HostFieldType(int16_t table, int16_t field, int16_t* type);
[[nodiscard]] int16_t HostFieldInfo(int16_t table, int16_t field, int16_t* type, int32_t* attribute,
    unsigned char* name, bool virtualNumbers);
[[nodiscard]] int16_t HostGetFieldValue(int16_t table, int16_t field, HostValue* value);
[[nodiscard]] int16_t HostFirstRecord(int16_t table);
[[nodiscard]] int16_t HostNextRecord(int16_t table);
[[nodiscard]] int16_t HostGoToSelectedRecord(int16_t table, int32_t number);
[[nodiscard]] int16_t HostRecordsInSelection(int16_t table, int32_t* count);
[[nodiscard]] int16_t HostSelectedRecordNumber(int16_t table, int32_t* number);
[[nodiscard]] int16_t HostParseFieldName(const unsigned char* text, int16_t* table, int16_t* field);
// The host's pop-up menu at the global point: with *field above 0 of the
// fields of *table (that field's item under the mouse), else of all the
// tables with their fields as submenus (*table then the one chosen); on
// return *field is the field chosen, 0 for none.
[[nodiscard]] int16_t HostPopUpFields(int16_t* table, Point global, int16_t* field);
// Opening character, table name, closing character, field name; "??" for a
// name that cannot be read.
void FieldReferenceText(int16_t table, int16_t field, unsigned char* text);

// A value as the host's display formats show it: the date format code for
// dates, the format text (at most 80 characters) for numbers and strings;
// at most 80 characters into text.
[[nodiscard]] int16_t HostValueToText(const HostValue& value, int16_t dateFormat, const unsigned char* format,
    unsigned char* text);

// --- alerts ---
// Shows the message (a Pascal string) in the host's message alert.
[[nodiscard]] int16_t ChartMessageAlert(const unsigned char* message);

// --- tips ---
// Shows the text (at most 80 characters are sent) as the host's tool tip
// for the rectangle (global coordinates).
[[nodiscard]] int16_t HostShowTip(const unsigned char* text, const Rect& rect);

// --- the language ---
[[nodiscard]] int16_t HostNotifyAreas();
[[nodiscard]] int16_t HostEvaluateFormula(HostValue* value, const char* text, int32_t length);
[[nodiscard]] int16_t HostExecuteText(const char* text, int32_t length);
[[nodiscard]] int16_t HostMethodNumber(const unsigned char* name, int32_t* number);
[[nodiscard]] int16_t HostCallMethod(int32_t method, Handle parameters, int32_t count);

// The parameter list of a method call: n + 1 cells of 260 bytes, cell 0
// marked undefined; null when memory runs out.
constexpr int32_t kHostCellSize = 260;
Handle NewParameterList(int16_t count);
void SetParameterLong(Handle list, int16_t index, int32_t value);
void SetParameterString(Handle list, int16_t index, const unsigned char* text);

// --- environment and session ---
// Stores the host's version and flag in the globals.
[[nodiscard]] int16_t ReadHostEnvironment();
[[nodiscard]] int16_t HostCurrentProcess(int32_t* process);
int16_t HostCurrentPage();
// The process the window belongs to (null: the front window); 0 on error.
[[nodiscard]] int16_t HostWindowProcess(void* window, int32_t* process);
// Gives the window to a process: its events come to that process's waits.
[[nodiscard]] int16_t HostSetWindowProcess(void* window, int32_t process);
bool HostToolBarShown();
// 0 hides the host's tool bar, 1 shows it, 2 toggles it.
void HostShowToolBar(int32_t mode);
// Waits for the next event of the calling process (the mask's kinds, at
// most sleep ticks); *taken tells whether one came into the event record.
[[nodiscard]] int16_t HostWaitEvent(int32_t mask, void* event, int32_t sleep, bool mouseRegion, bool* taken);
[[nodiscard]] int16_t HostStackCheck(int32_t needed);
// The host's print settings, or a record of the printer defaults.
[[nodiscard]] int16_t HostPrintRecord(Handle* out);

// --- files and data blocks ---
// The full path of the program file, and the folder the open structure's
// documents are kept in (ending with its separator), as Pascal strings.
void HostProgramPath(unsigned char* out);
void HostDocumentFolder(unsigned char* out);
// The host's data block of that name in a new handle (the caller's); null
// in *out with the host's error when it has none.
[[nodiscard]] int16_t HostReadData(const unsigned char* name, Handle* out);

} // namespace plotwell

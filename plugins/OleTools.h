// The OLE tools package: the command package the client registers like a
// plug-in under "\tOle Tools", with its commands from 'STR#' 14950 (item 1
// the plug-in area, items 2 to 6 the commands). OLE embedding needs the
// Windows object linking services, which this system does not have: the
// package starts with OLE not usable, its commands answer so and do
// nothing, and its areas answer the area protocol without ever reading or
// writing the field that would hold an object. Layer: plugins.
#pragma once

#include "plugins/PluginEntry.h"

#include <cstdint>

// The package's selectors besides its commands.
constexpr int32_t kOleSelectorStart = -1;
constexpr int32_t kOleSelectorStop = -2;
constexpr int32_t kOleSelectorAreaEvent = 1;
constexpr int32_t kOleCommandInsertFile = 2;
constexpr int32_t kOleCommandInsertObject = 3;
constexpr int32_t kOleCommandClear = 4;
constexpr int32_t kOleCommandRunVerb = 5;
constexpr int32_t kOleCommandObjectSize = 6;

// What the commands answer while OLE is not usable: the system's "OLE not
// initialised" error (CO_E_NOTINITIALIZED).
constexpr int32_t kOleErrNotUsable = int32_t(0x800401F0u);

// Answers of the area protocol.
constexpr int32_t kOleAnswerTakesFocus = 101;
constexpr int32_t kOleAnswerPlaceholder = 102;
constexpr int32_t kOleAnswerIgnored = 112;

// The parameters of an area event (selector 1): the 16-byte event record
// (16-bit code at 0; the package answers in the 32-bit word at 2), the
// area's rectangle (top, left, bottom, right), its name (Pascal) and the
// address of the area's data word.
struct OleAreaEventParameters {
    uint8_t* event;
    const int16_t* rectangle;
    const unsigned char* name;
    void** areaData;
};

// The package's globals: whether OLE started here and is usable (never, on
// this system), and the live areas.
struct OleToolsGlobals {
    int32_t startedHere = 0;
    int32_t usable = 0;
    int32_t areaCount = 0;
};

// The package entry (PluginEntryProc): start and stop, area events and the
// commands. The data word holds the globals after the start.
void OleToolsEntry(int32_t selector, void* parameters, void** dataWord);

// Starts the package (OLE is not usable here) and answers its globals,
// which the package registration keeps as the package's data word.
void* StartOleTools();

// The text an OLE area shows instead of an object: string 1 of the
// package's texts ("Ole initialisation failed. ...").
const char* OleNotUsableText();

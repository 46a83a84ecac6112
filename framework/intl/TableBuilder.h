// The table-building tool's two builders: the file-form tables of one side
// of a dialect's script (big-endian, in the converter file's own layout,
// made by UcvtBuilder) and the resource-form tables (host byte order, the
// older layout of the table resources), both from the system's code-page
// conversion. Tables are new movable blocks of the memory manager, owned by
// the caller; a side that cannot be built leaves both outputs null.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

class VString;

// A code-page argument that keeps the code page of the dialect's script.
constexpr int32_t kScriptCodePage = -1;

// The file-form from-Unicode and to-Unicode tables of the Mac side (macSide)
// or the Windows side. The code pages are the script's, each replaced by its
// argument unless that is kScriptCodePage; the Mac code page so chosen is
// the one the Mac corrections apply to. False, both outputs null, when the
// dialect has no script or the code page cannot be opened. The build's
// remarks are appended to diagnostics when given.
bool BuildFileTables(int32_t dialect, Handle* fromUnicode, Handle* toUnicode, int32_t macCodePage,
    int32_t windowsCodePage, bool macSide, bool checkReversible, bool patchEuro, VString* diagnostics);

// The resource-form tables of one side, the code page chosen the same way:
// from-Unicode {u16 n, u16 range count, ranges}, to-Unicode {u16 n, 256
// units} for n = 1 or {u16 n, u16 count, entries sorted by bytes}.
bool BuildResourceTables(int32_t dialect, Handle* fromUnicode, Handle* toUnicode, int32_t macCodePage,
    int32_t windowsCodePage, bool macSide, bool checkReversible, VString* diagnostics);

// One character of a resource-form table: a UTF-16 unit and its bytes.
struct ResourceTableChar {
    uint16_t unit;
    uint8_t bytes[4];
    int32_t length;   // 1 .. bytesPerChar
};

// Resource-form tables laid out from characters (bytesPerChar 1 or 2).
// The to-Unicode table keeps, for n = 1, the first unit given for each byte
// (other bytes hold 0xFFFF); for n > 1 one entry per character, sorted by
// bytes (characters with equal bytes keep their order). The from-Unicode
// table needs the characters in ascending unit order; consecutive units form
// one range. Counts beyond 65,535 are cut there. Null when out of memory.
Handle NewResourceToUnicodeTable(int32_t bytesPerChar, const ResourceTableChar* chars, int32_t count);
Handle NewResourceFromUnicodeTable(int32_t bytesPerChar, const ResourceTableChar* chars, int32_t count);

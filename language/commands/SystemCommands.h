// The commands that answer facts about the running system and convert text:
// the tick and millisecond counters, font names and numbers, the Mac,
// Windows and ISO Latin-1 character sets, a command's name, the square
// root, the capability query, the names of the structure, data and log
// files and of the program, its version and kind, compiled mode and the
// interface look.
#pragma once

#include <cstdint>

// The Mac-set text of length bytes at source, written to destination with
// each carriage return followed by a line feed, the ellipsis (0xC9) as three
// full stops and the other high bytes through the Windows table; the new
// length. destination holds at least 3 * length bytes and may be source
// itself.
int32_t MacToWindowsText(const uint8_t* source, uint8_t* destination, int32_t length);
// The inverse: line feeds dropped, high bytes through the inverse table;
// the new length (never more than length). destination may be source.
int32_t WindowsToMacText(const uint8_t* source, uint8_t* destination, int32_t length);

// The text of length bytes between the Mac set and ISO Latin-1, in place:
// through the resources 'ISO ' 0 (to ISO) and 1 (from ISO) when the
// program's resources hold them (256 bytes each), else through the Windows
// table (a character that the other set lacks becomes '?').
void MacToIsoText(uint8_t* text, int32_t length);
void IsoToMacText(uint8_t* text, int32_t length);

void RegisterSystemCommands();

// The ASCII maps: character translation tables of 256 bytes (byte n is the
// code character n becomes) for export and import, one pair per process
// and one pair shared by all processes (the preferences' defaults); their
// dialog ("ExportASCIIMap", "InputASCIIMap") lists the 256 characters with
// their mapping, takes a new code for the selected one, and loads and
// saves a map as a 'FILT' file: exactly the 256 bytes, no header. One
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using AsciiMap = std::array<uint8_t, 256>;

constexpr uint32_t kAsciiMapFileType = 0x46494C54;   // 'FILT'
constexpr const char* kExportAsciiMapForm = "ExportASCIIMap";
constexpr const char* kImportAsciiMapForm = "InputASCIIMap";

// The map of the current process, or the shared one; each starts as the
// identity.
AsciiMap& CurrentAsciiMap(bool exportMap, bool shared);
// Reads a map file's bytes: false when it holds fewer than 256 (the map
// is then left as it was); bytes past the first 256 are not read.
bool ReadAsciiMapBytes(const uint8_t* bytes, size_t size, AsciiMap* map);
// The code a typed text gives: its decimal value's low byte; false when it
// is no number.
bool AsciiCodeOfText(const std::string& text, uint8_t* code);
// Edits the chosen map in its dialog: true when it was accepted (the map
// keeps the edits), false when cancelled (the map is as it was).
bool AsciiMapDialog(bool exportMap, bool shared);

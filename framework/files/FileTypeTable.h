// The file layer's questions to the system services' table of Mac file types
// and extensions. The services register their answers at start-up; until
// then (and in tests of the file layer alone) no type is known: every query
// answers 0, '????' passes through unchanged, and no flag is set. Extension
// codes are four-character codes written in source order, shorter ones
// padded with zero bytes ('TXT\0').
#pragma once

#include <cstdint>

class VString;

constexpr uint32_t kAnyFileType = 0x3F3F3F3F;   // '????'

struct VFileTypeHooks {
    uint32_t (*extensionForType)(uint32_t type, void* context);
    uint32_t (*typeForExtension)(uint32_t extension, void* context);
    uint32_t (*aliasForType)(uint32_t type, void* context);
    bool (*typeFlag)(uint32_t type, void* context);
    // The normalised extension code of a file name; 0 without one.
    uint32_t (*extensionCodeOfName)(const VString& name, void* context);
    void* context;
};

// Copies the table; the empty table (or a null entry) restores the built-in
// answers.
void SetFileTypeHooks(const VFileTypeHooks& hooks);

uint32_t FileExtensionForType(uint32_t type);
uint32_t FileTypeForExtension(uint32_t extension);
uint32_t FileAliasForType(uint32_t type);
bool FileTypeFlag(uint32_t type);
uint32_t FileExtensionCodeOfName(const VString& name);

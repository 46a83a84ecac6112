// The file layer's questions to the system services' table of Mac file types
// and extensions. The services hand in their answers at start-up; until
// then (and in tests of the file layer alone) no type is known: every query
// answers 0, '????' passes through unchanged, and no flag is set. Extension
// codes are four-character codes written in source order, shorter ones
// padded with zero bytes ('TXT\0').
#pragma once

#include <cstdint>

class VString;

constexpr uint32_t kAnyFileType = 0x3F3F3F3F;   // '????'

// The answers of the system services' table, a delegate the framework's
// start-up (and the shell's document types over it) hands in. The null
// answers are those of a program that knows no type.
class FileTypeAnswers {
public:
    virtual ~FileTypeAnswers() = default;
    virtual uint32_t ExtensionForType(uint32_t type) = 0;
    virtual uint32_t TypeForExtension(uint32_t extension) = 0;
    virtual uint32_t AliasForType(uint32_t type) = 0;
    virtual bool TypeFlag(uint32_t type) = 0;
    // The normalised extension code of a file name; 0 without one.
    virtual uint32_t ExtensionCodeOfName(const VString& name) = 0;
};
class NullFileTypeAnswers final : public FileTypeAnswers {
public:
    uint32_t ExtensionForType(uint32_t type) override { return PassAny(type); }
    uint32_t TypeForExtension(uint32_t extension) override { return PassAny(extension); }
    uint32_t AliasForType(uint32_t type) override { return PassAny(type); }
    bool TypeFlag(uint32_t) override { return false; }
    uint32_t ExtensionCodeOfName(const VString&) override { return 0; }

private:
    static uint32_t PassAny(uint32_t code) { return code == kAnyFileType ? kAnyFileType : 0; }
};

// The answers must outlive their use; Reset returns to the null ones.
void SetFileTypeAnswers(FileTypeAnswers& answers);
void ResetFileTypeAnswers();
// The answers handed in last (the null ones when none is).
FileTypeAnswers& CurrentFileTypeAnswers();

uint32_t FileExtensionForType(uint32_t type);
uint32_t FileTypeForExtension(uint32_t extension);
uint32_t FileAliasForType(uint32_t type);
bool FileTypeFlag(uint32_t type);
uint32_t FileExtensionCodeOfName(const VString& name);

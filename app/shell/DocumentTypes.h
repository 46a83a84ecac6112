// The program's document types: Mac file types with their three-letter
// extensions and descriptions. The built-in table is registered at
// start-up; the language runtime later registers the table the structure
// describes, which replaces it. The registered table answers the file
// layer's questions (FileTypeAnswers): the extension of a type, the type of
// an extension (compared without regard to case), whether a type is a
// document type of the program. One thread.
#pragma once

#include <cstdint>
#include <vector>

struct DocumentTypeEntry {
    uint32_t fileType = 0;
    char extension[3] = {};      // without dot or terminator
    char description[33] = {};   // zero-terminated
};

// A table of entries; one of file type 0 ends it.
using DocumentTypeTable = std::vector<DocumentTypeEntry>;

// The built-in table, in its order (without the entry that ends the
// stored form).
const DocumentTypeTable& BuiltInDocumentTypes();
// Replaces the registered table (entries after one of file type 0 are
// ignored) and fills the file layer's hooks with it.
void RegisterDocumentTypeTable(const DocumentTypeTable& entries);
// Empties the table and gives the file layer back its built-in answers.
void UnregisterDocumentTypeTable();
const DocumentTypeTable& RegisteredDocumentTypes();
// Appends an entry to the registered table (a type it holds already keeps
// its first entry).
void AddDocumentType(const DocumentTypeEntry& entry);

// The extension code ('KQB\0': the letters upper-cased, source order,
// padded with zero bytes) of a type, 0 for a type outside the table; the
// first entry of a type wins.
uint32_t DocumentExtensionForType(uint32_t fileType);
// The type of an extension code (upper-cased first), 0 when none has it.
uint32_t DocumentTypeForExtension(uint32_t extensionCode);
// The extension code of a file name given as UTF-16 units: the one to four
// letters after its last '.', upper-cased; 0 without one.
uint32_t ExtensionCodeOfUnits(const uint16_t* units, int32_t length);

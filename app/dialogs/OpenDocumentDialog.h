// The language's choice of documents: the open dialog limited to a list
// of file types, starting in a given folder or in the folder remembered
// under a number, with the chosen documents checked against the types.
// The remembered folders last until the program ends (nothing is written
// to disk). Type lists are texts of items separated by ";", each a file
// type whose first four characters after an optional "." make its code
// ("TEXT", ".txt"); "*", ".*" and their longer forms let any document
// through. Options: bits 3 and 0 go to the dialog as its switches (bit 0:
// several documents may be chosen; bit 3: shortcuts are not resolved).
// One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VFile;

using ChosenDocuments = std::vector<std::unique_ptr<VFile>>;

// The folder a key remembers.
struct PrefOpenDocumentData {
    int32_t key = 0;
    std::string folder;
};

// Starts in the folder (a folder that does not exist, or an empty text:
// the default folder). True when documents were chosen and all of them
// match the types; *files receives the chosen documents in any case.
bool SelectDocumentInFolder(const std::string& folder, const std::string& types, const std::string& title,
    int32_t options, ChosenDocuments* files);
// Starts in the folder remembered under the key (the default folder the
// first time); on success remembers the first document's folder.
bool SelectDocumentWithKey(int32_t key, const std::string& types, const std::string& title, int32_t options,
    ChosenDocuments* files);
// The dialog itself; keepFolderAsGiven skips the folder checks.
bool RunOpenDocumentDialog(const std::string& folder, bool keepFolderAsGiven, const std::string& types,
    const std::string& title, int32_t options, ChosenDocuments* files);

// The remembered folder of a key ("" when none).
std::string RememberedDocumentFolder(int32_t key);
// Forgets every remembered folder (at the program's end).
void ForgetDocumentFolders();

// The four-character codes of a type list's items, and whether an item
// lets every document through.
struct DocumentTypeCodes {
    std::vector<uint32_t> codes;
    // The non-empty items the codes come from, in the same order.
    std::vector<std::string> items;
    bool wildcard = false;
};
DocumentTypeCodes ParseDocumentTypeList(const std::string& types);
// Whether an entry of a type list lets every document through: "*" to
// "****", ".*" to ".***" and "??^", letter case ignored. The type list of
// the open-document dialog also takes ".****" as one.
bool IsAnyTypePattern(const char* entry);
// Whether an extension (with its ".") matches one of the codes: each
// code's extension from the file-type table, else its own characters,
// lower-cased, with "." in front unless it begins with "." or "*"; a "*"
// matches any run of characters. Letter case is ignored.
bool ExtensionMatchesTypes(const std::vector<uint32_t>& codes, const char* extension);
// Whether a file name's extension is one of the codes (each code's
// extension from the file-type table, else its own characters); case
// ignored.
bool FileNameMatchesTypes(const std::vector<uint32_t>& codes, const std::string& name);

// The document dialogs of the language's document commands: a command
// given no document name asks the user for one. Types are Mac file types;
// each is shown with its extension from the program's file-type table (or
// its own first three characters in upper case) and the generic
// description of the program's texts. Some four-character codes stand for
// groups of types (below). The dialogs are the system services' open and
// save dialogs (VSystem::GetFileDialog and PutFileDialog): without them
// the choice is cancelled. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The result of a cancelled dialog (or of no dialog to show).
constexpr int16_t kDocumentDialogCancelled = -128;

// The open dialog for a type or a group code: 0 with the chosen full path
// in *path, or kDocumentDialogCancelled with *path emptied.
//   0, '@@@@'  all files ("Custom")
//   '!!!!'     'BAS5', 'BASY'
//   '$$$$'     'dat5', 'dax5'
//   '***+'     the four types of resource 'KQTY' 0
//   '----'     'KQSE'
//   '////'     'dat5', 'data', 'KQBK', 'KQBL'
//   'WSDL'     'XML1', then "Wsdl" for all files
//   'daxx'     'dax5'
//   other      that type alone; 'KQUG', 'EFRM', 'PaTH', 'RECH' and 'TFRM'
//              add "Custom" for all files after it
int16_t AskOpenDocumentFile(uint32_t typeOrGroup, std::string* path);
// The save dialog for one type (0: 'TEXT') starting with the default
// name: 0 with the chosen full path (ending in the type's extension) in
// *path, or kDocumentDialogCancelled with *path emptied.
int16_t AskSaveDocumentFile(uint32_t type, const std::string& defaultName, std::string* path);

// What AskOpenDocumentFile offers for a code: the types in order, whether
// a filter for all files follows them (and its name), and the prompt item
// of the program's texts (0: none).
struct OfferedDocumentTypes {
    std::vector<uint32_t> types;
    bool allFilesAfter = false;
    std::string allFilesName;
    int16_t promptItem = 0;
};
OfferedDocumentTypes OfferedTypesFor(uint32_t typeOrGroup);

// The import and export engine as the language's commands and the File
// menu reach it: the engine's runs behind the commands, the dialogs of a
// run and of a transfer through a data source, the process's character
// maps a run's text passes through, and the menu items.
#pragma once

#include <cstdint>
#include <string>

class IE_CharacterMaps;
class IE_DialogDelegate;
class ImportExportDelegate;
class ODBC_DialogDelegate;

ImportExportDelegate& EngineImportExportDelegate();
IE_DialogDelegate& ProgramImportExportDialogsDelegate();
IE_CharacterMaps& ProcessCharacterMapsDelegate();
ODBC_DialogDelegate& ProgramODBCDialogsDelegate();
namespace importexportwiring {
// File > Import > Text... (or XML...) and File > Export: the records of the
// process's default table through the dialogs.
void FileTransferMenu(int16_t menu, int16_t item);
} // namespace importexportwiring

// --show-dialog "Import;TABLE;DOCUMENT" and "Export;TABLE;DOCUMENT": the
// import or export of the table through its dialog, which says as it ends
// what it did. False when the option names another dialog.
bool ShowImportExportDialogFromOption(const std::string& value);

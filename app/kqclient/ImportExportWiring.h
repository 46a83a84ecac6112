// The import and export commands reach the import and export engine.
#pragma once

void RegisterImportExportWiring();
void UnregisterImportExportWiring();

#include <cstdint>
#include <string>

// --show-dialog "Import;TABLE;DOCUMENT" and "Export;TABLE;DOCUMENT": the
// import or export of the table through its dialog, which says as it ends
// what it did. False when the option names another dialog.
bool ShowImportExportDialogFromOption(const std::string& value);

namespace importexportwiring {
// File > Import > Text... (or XML...) and File > Export: the records of the
// process's default table through the dialogs.
void FileTransferMenu(int16_t menu, int16_t item);
} // namespace importexportwiring

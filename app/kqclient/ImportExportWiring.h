// The import and export commands reach the import and export engine.
#pragma once

void RegisterImportExportWiring();
void UnregisterImportExportWiring();

#include <string>

// --show-dialog "Import;TABLE;DOCUMENT" and "Export;TABLE;DOCUMENT": the
// import or export of the table through its dialog, which says as it ends
// what it did. False when the option names another dialog.
bool ShowImportExportDialogFromOption(const std::string& value);

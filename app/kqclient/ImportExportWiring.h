// The import and export commands reach the import and export engine.
#pragma once

void RegisterImportExportWiring();
void UnregisterImportExportWiring();

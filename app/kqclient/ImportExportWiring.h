// The import and export commands reach the import and export engine.
#pragma once

#include "user/ImportExportReach.h"

void RegisterImportExportWiring();
void UnregisterImportExportWiring();

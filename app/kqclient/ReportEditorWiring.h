// The quick report command reaches the report editor and the stored
// reports.
#pragma once

void RegisterReportEditorWiring();
void UnregisterReportEditorWiring();

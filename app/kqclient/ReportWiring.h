// The quick report's area commands reach the report documents.
#pragma once

void RegisterReportWiring();
void UnregisterReportWiring();

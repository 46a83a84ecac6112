#include "app/kqclient/ReportWiring.h"

#include "report/ReportAreaCommands.h"

void RegisterReportWiring()
{
    RegisterReportAreaCommands();
}

void UnregisterReportWiring()
{
    UnregisterReportAreaCommands();
}

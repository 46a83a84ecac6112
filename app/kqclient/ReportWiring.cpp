#include "app/kqclient/ReportWiring.h"

#include "report/ReportAreaCommands.h"
#include "report/ReportPrintHost.h"

#include "user/ReportPrinter.h"

void RegisterReportWiring()
{
    RegisterReportAreaCommands();
    SetReportPrintHost(&PrintJobsReportPrinting());
}

void UnregisterReportWiring()
{
    SetReportPrintHost(nullptr);
    UnregisterReportAreaCommands();
}

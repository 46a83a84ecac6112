/*
 * Joins the report layer to its area commands, the print jobs and the plug-in layer's Gridwell
 * window. Unregistering undoes the steps in reverse order.
 */
#include "app/kqclient/ReportWiring.h"

#include "plugins/GridwellWindow.h"
#include "report/GridwellHost.h"
#include "report/ReportAreaCommands.h"
#include "report/ReportPrintHost.h"

#include "user/ReportPrinter.h"

namespace {

// The Gridwell destination goes to the plug-in host's window.
class PluginGridwellHost final : public GridwellHost {
public:
    bool IsGridwellPresent() override { return IsGridwellPluginPresent(); }
    // The leading :: picks the free function; without it the name would find this member, which
    // would call itself without end.
    void ShowSylkInGridwellWindow(const std::string& sylk) override { ::ShowSylkInGridwellWindow(sylk); }
};
PluginGridwellHost sGridwell;

} // namespace

void RegisterReportWiring()
{
    RegisterReportAreaCommands();
    SetReportPrintHost(&PrintJobsReportPrinting());
    SetGridwellHost(&sGridwell);
}

void UnregisterReportWiring()
{
    SetGridwellHost(nullptr);
    SetReportPrintHost(nullptr);
    UnregisterReportAreaCommands();
}

/*
 * Puts the chart module into the program by wrapping the loaded plug-in packages, registering
 * three chart commands and connecting the printer and the graph windows; unregistering undoes
 * this.
 */
#include "app/kqclient/ChartWiring.h"

#include "app/kqclient/ChartHostWiring.h"

#include "chart/dialogs/ChartPrinting.h"

#include "language/commands/CommandHandlers.h"

#include "plugins/ChartPackage.h"
#include "plugins/LanguageAnswers.h"

#include "user/ChartPrinter.h"

namespace {

PackagesWithCharts* sPackages = nullptr;

} // namespace

void RegisterChartWiring()
{
    // Static, so it outlives this call and later registrations reuse the same wrapper.
    static PackagesWithCharts packages(LoadedPluginPackages());
    sPackages = &packages;
    SetPluginInterfaceDelegate(packages);
    RegisterCommand(kCommandChartTable, &CmdChartTable);
    RegisterCommand(kCommandSetChartScales, &CmdSetChartScales);
    RegisterCommand(kCommandFillChartArea, &CmdFillChartArea);
    RegisterChartPrinter();
    RegisterChartHostWiring();
}

void UnregisterChartWiring()
{
    // A null handler takes the command's entry back.
    RegisterCommand(kCommandChartTable, nullptr);
    RegisterCommand(kCommandSetChartScales, nullptr);
    RegisterCommand(kCommandFillChartArea, nullptr);
    UnregisterChartHostWiring();
    UnregisterChartPrinter();
    ReleaseChartModule();
    // Set only by RegisterChartWiring, so the plain packages are put back only if the wrapper was
    // installed.
    if (sPackages != nullptr)
        SetPluginInterfaceDelegate(LoadedPluginPackages());
    sPackages = nullptr;
}

void RegisterChartPrinter()
{
    plotwell::SetChartPrinter(&PrintJobsChartPrinting());
}

void UnregisterChartPrinter()
{
    plotwell::SetChartPrinter(nullptr);
}

#include "app/kqclient/ChartWiring.h"

#include "chart/module/ChartEntry.h"

#include "plugins/LanguageAnswers.h"
#include "plugins/PluginEntry.h"
#include "plugins/Plugins.h"

#include <cstdint>

namespace {

using plotwell::ChartEntryPoint;
using plotwell::kChartAreaEvent;
using plotwell::kChartFirstCommand;
using plotwell::kChartLastCommand;
using plotwell::kChartInitialise;
using plotwell::kChartRelease;

// The module's globals cell; the plug-in record keeps a copy of it as the
// package's data word, which the entry hands back on every call.
void* sGlobalsCell = nullptr;

// The plug-in table calls a package as it calls a library: a command gets
// its argument addresses and its result; the area event (item 1) gets the
// event's parameters.
void PlotwellEntry(int32_t selector, void* parameters, void** dataWord)
{
    if (selector == kChartAreaEvent) {
        // The area's four addresses come as the call's arguments.
        auto* call = static_cast<PluginCommandParameters*>(parameters);
        (void)ChartEntryPoint(selector, call != nullptr ? call->arguments : nullptr, dataWord, nullptr);   // the answer word is the start-up's only
        return;
    }
    if (selector < kChartFirstCommand || selector > kChartLastCommand)
        return;
    auto* call = static_cast<PluginCommandParameters*>(parameters);
    void** arguments = call != nullptr ? call->arguments : nullptr;
    auto* result = call != nullptr ? static_cast<int32_t*>(call->result) : nullptr;
    (void)ChartEntryPoint(selector, arguments, dataWord, result);   // commands answer in their result
}

// The program's packages with the chart module among them.
class PackagesWithCharts : public PluginInterfaceDelegate {
public:
    explicit PackagesWithCharts(PluginInterfaceDelegate& others) : fOthers(others) {}
    PluginEntryProc PackageEntry(int16_t packageId, void** globals) override
    {
        if (packageId != kChartPackageId)
            return fOthers.PackageEntry(packageId, globals);
        if (sGlobalsCell == nullptr) {
            int32_t result = -1;
            // A start-up that stops early (an old host, too little memory)
            // leaves the module registered and refusing its commands.
            (void)ChartEntryPoint(kChartInitialise, nullptr, &sGlobalsCell, &result);
        }
        if (sGlobalsCell == nullptr)
            return nullptr;   // no global record: the package is not offered
        *globals = sGlobalsCell;
        return &PlotwellEntry;
    }
    void RegisterExternalWindow(uint32_t key, uint32_t value, const unsigned char* name) override
    {
        fOthers.RegisterExternalWindow(key, value, name);
    }

private:
    PluginInterfaceDelegate& fOthers;
};

PackagesWithCharts* sPackages = nullptr;

} // namespace

void RegisterChartWiring()
{
    static PackagesWithCharts packages(LoadedPluginPackages());
    sPackages = &packages;
    SetPluginInterfaceDelegate(packages);
}

void UnregisterChartWiring()
{
    if (sGlobalsCell != nullptr)
        (void)ChartEntryPoint(kChartRelease, nullptr, &sGlobalsCell, nullptr);   // release never fails
    if (sPackages != nullptr)
        SetPluginInterfaceDelegate(LoadedPluginPackages());
    sPackages = nullptr;
}

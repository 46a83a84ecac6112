// The chart module as the built-in plug-in "Plotwell", whose one entry the
// plug-in table calls with the module's command numbers and its area
// events, and the language's command that sets a chart area's scales. The
// module reaches the client only through the plug-in interface's host
// entry.
#pragma once

#include "plugins/Plugins.h"

#include <cstdint>

struct CommandFrame;

// The program's packages with the chart module among them: the module is
// started the first time its package is asked for.
class PackagesWithCharts : public PluginInterfaceDelegate {
public:
    explicit PackagesWithCharts(PluginInterfaceDelegate& others) : fOthers(others) {}
    PluginEntryProc PackageEntry(int16_t packageId, void** globals) override;
    void RegisterExternalWindow(uint32_t key, uint32_t value, const unsigned char* name) override;

private:
    PluginInterfaceDelegate& fOthers;
};

constexpr int16_t kCommandChartTable = 148;
constexpr int16_t kCommandFillChartArea = 169;
constexpr int16_t kCommandSetChartScales = 298;
// Chart table: [table;] chart type; label field; value fields: a graph
// window of the table's selection (the creation dialog first when the type,
// the label or the values are missing).
void CmdChartTable(CommandFrame* frame);
// Fill chart area: area; chart type; a label source, then value sources.
// Numeric (or date) variables make one series named after the first, a
// category per further variable; a label array and value arrays make the
// categories of its elements and a series per array. The area is emptied
// first; other sources leave it empty.
void CmdFillChartArea(CommandFrame* frame);
// Set chart scales: the value and X scales, the grid lines and the legend
// texts of the area's first chart.
void CmdSetChartScales(CommandFrame* frame);
// Runs one command of the module, started on first use, with the
// addresses of its arguments (the area's reference first); the answer in
// *result. A module that did not start answers nothing.
void RunChartModuleCommand(int16_t selector, void** arguments, int32_t* result);
// Runs a command of the database layer's graph windows, whose values come
// as that layer holds them: the area as its window's private word (the
// area's reference), numbers as 32-bit words, the value lists as the
// addresses of their cells, the field list and the options as vectors, the
// wizard's request as its address. The module reads them as its commands
// take them; a chart that was not made answers 0.
void RunGraphWindowCommand(int16_t command, void** parameters, int16_t count, int32_t* result);
// Releases the module once it was started.
void ReleaseChartModule();

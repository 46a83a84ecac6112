// The chart module's one entry point, through which the host initialises and
// releases the module, passes it the events of chart areas and runs its
// commands; and CallHost, the module's one way back into the host (the
// plug-in interface's host entry, as a plug-in would use it). Every call
// except the initialisation reads the global record from the host's cell;
// nested calls (a command that calls the host, which calls the module
// again) give the outer call its area back when they end. Layer: chart.
#pragma once

#include <cstdint>

struct HostParamBlock;

namespace plotwell {

// Selectors of the entry besides the commands (2 to 32767).
constexpr int32_t kChartInitialise = -1;
constexpr int32_t kChartRelease = -2;
constexpr int32_t kChartAreaEvent = 1;
constexpr int32_t kChartFirstCommand = 2;
constexpr int32_t kChartLastCommand = 32767;

// Start-up codes.
constexpr int16_t kChartStartOk = 0;
constexpr int16_t kChartStartHostTooOld = 3;
constexpr int16_t kChartStartLowMemory = 4;
constexpr int16_t kChartOldestHost = 1317;
constexpr int32_t kChartLeastFreeMemory = 524288;

// The globals cell holds the record's handle (the machine's width).
int32_t ChartEntryPoint(int32_t selector, void* params, void** globalsCell, int32_t* result);

// Calls the host entry with the selector made negative (when its low 16
// bits are above 0); the host's answer word.
int32_t CallHost(int32_t selector, HostParamBlock* block);

[[nodiscard]] int16_t ChartModuleStartUp();
void ChartModuleRelease();
void CloseAllAreas();

} // namespace plotwell

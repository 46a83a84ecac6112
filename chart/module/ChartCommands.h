// The road of a chart command from the entry point to its handler and back:
// the selector table, the area set-up around an area command (its port and
// clipping), the last error of each language process, the command that reads
// it (selector 13) and the error method a failing command calls. Handlers
// return 16-bit codes; codes 1 to 66 have texts in the module's string list
// 14521; 1 means the area reference names no live area. Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartErrNoArea = 1;
constexpr int16_t kChartErrorTexts = 14521;
constexpr int16_t kChartLastErrorText = 66;
constexpr int16_t kChartSelectorLastError = 13;

// A handler: (area, result cell, argument array) -> error. An area handler
// gets a live area with its port current; a global one the default area.
using ChartCommandHandler = int16_t (*)(ChartArea* area, int32_t* result, void** args);

struct ChartCommandRoute {
    ChartCommandHandler global;
    ChartCommandHandler area;
};

// The handlers of a selector; both null when it has none.
ChartCommandRoute CommandHandlerFor(int16_t selector);

void ChartCommandEntry(int16_t selector, void** args, int32_t* result);
[[nodiscard]] int16_t InvokeCommand(ChartArea* defaultArea, int16_t selector, void** args, int32_t* result);
void ReadLastError(ChartArea* defaultArea, int32_t* result, void** args);
void RecordProcessError(int16_t code);
void ReportCommandError(ChartArea* defaultArea);

} // namespace plotwell

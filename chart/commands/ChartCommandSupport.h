// What the chart and object commands share: reading their arguments through
// the argument array (index 0 is the area reference), writing outputs that
// cannot be answered as -32000, finding the chart object a command names and
// bringing a changed chart up to date on the area. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

struct ValueCell;

namespace plotwell {

struct ChartArea;
struct ChartRecord;

// The object lookup's errors.
constexpr int16_t kChartErrBadReference = 11;
constexpr int16_t kChartErrNoSuchObject = 12;
constexpr int16_t kChartErrNotAChart = 13;
constexpr int16_t kChartErrBadIndex = 14;
constexpr int16_t kChartErrNothingSelected = 15;
constexpr int16_t kChartErrNoObjects = 16;
constexpr int16_t kChartErrNeedsXY = 31;
constexpr int16_t kChartErrBadStep = 34;
constexpr int16_t kChartErrNoCommonValue = 36;
constexpr int16_t kChartErrNothingToChange = 45;
constexpr int16_t kChartErrBadAxis = 47;
constexpr int16_t kChartErrBadGrid = 48;
constexpr int16_t kChartErrNoAttributes = 52;
constexpr int16_t kChartErrBadViewOption = 62;
constexpr int16_t kChartErrMissingBlock = -109;

constexpr int16_t kNoAnswer16 = -32000;
constexpr int32_t kNoAnswer32 = -32000;
constexpr double kNoAnswerReal = -32000.0;

// Arguments; a missing pointer reads as "unchanged" (-1, or -32000.0).
int16_t ArgShort(void** args, int index);
int32_t ArgLong(void** args, int index);
double ArgReal(void** args, int index);
const unsigned char* ArgString(void** args, int index);   // Pascal; null when missing
// Outputs; a missing pointer is passed over.
void PutShort(void** args, int index, int16_t value);
void PutLong(void** args, int index, int32_t value);
void PutReal(void** args, int index, double value);
void PutString(void** args, int index, const unsigned char* text);
// Presets a text output to the module's default text.
void PutDefaultText(void** args, int index);

// The object an id names: -1 the first of the page (16 when empty), 0 the
// first selected (15), a positive id the object with it, searched inside
// groups (12); another negative id 11.
[[nodiscard]] int16_t FindObjectOfId(ChartArea& area, int32_t id, Handle* object);
// As FindObjectOfId; the object must be a chart (13).
[[nodiscard]] int16_t FindChartOfId(ChartArea& area, int32_t id, Handle* object, Handle* chart);
ChartRecord& RecordOf(Handle chart);

// The area and the object are marked changed, the chart is laid out again
// and the area redrawn.
void RefreshChangedChart(ChartArea& area, Handle object);

// Language colours and the stored ones have their bytes reversed.
uint32_t SwappedColor(uint32_t color);

// The objects a reference names: -1 every object of the page (16 when it
// has none), 0 the selected ones (15), a positive id its object (searched
// inside groups); another negative number 11.
[[nodiscard]] int16_t ReferencedObjects(ChartArea& area, int32_t reference, std::vector<Handle>* out);

// Number arrays of the language (real, integer, long integer): the size of
// an element (0 for another type) and element i as a real (0 outside).
int32_t NumberElementSize(uint8_t arrayType);
double NumberArrayElement(const ValueCell* array, int32_t i);

} // namespace plotwell

namespace plotwell {

// A command that finds no area writes -32000 into the outputs it would
// have answered.
void PresetUnanswered(int16_t selector, void** args);

} // namespace plotwell

// Value labels: the text of a data point's label (its value, its
// category, its share of the category's total) and its box placed beside,
// inside or centred on the rectangle of a bar, a slice or a point, drawn in
// the label's text style over its background fill. Layer: chart.
#pragma once

#include "chart/charts/ChartAttributes.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

namespace plotwell {

// Label contents: 0 the value, 1 the percentage, 2 the category, 3 the value
// and the percentage, 4 the category and the percentage.
constexpr uint8_t kLabelValue = 0;
constexpr uint8_t kLabelPercent = 1;
constexpr uint8_t kLabelCategory = 2;
constexpr uint8_t kLabelValuePercent = 3;
constexpr uint8_t kLabelCategoryPercent = 4;

// A real as a label shows it (at most ten significant digits).
std::string FormatLabelReal(double value);
// A real as the format shows it through the client's display formats (its
// date and time codes and its text, at most 255 characters); as a label
// shows it when the format has no text or the client cannot show it.
std::string FormatChartValue(const ValueFormatRef& format, double value);
// The share of value in total in percent, with two decimals at most
// ("0" for a total not above 0), after a line break when asked and in
// parentheses when asked.
void AppendPercentText(bool lineBreak, bool parentheses, double value, double total, std::string* text);
// The label of series s at category k by the chart's label content.
std::string BuildPointLabelText(const ChartRecord& chart, int32_t category, int16_t series);

// The label of a value axis's step: the value, 10 to its power on a
// logarithmic scale, or the date of the day number on a date scale.
std::string AxisStepText(uint8_t scaleKind, double value, int32_t day);
// The day a date axis starts on (the day numbers a 32-bit count holds).
int32_t FirstAxisDay(double minimum);

// Places the text (lines broken at carriage returns) against the rectangle
// by the chart's label position code and draws it when asked, over the
// background when one is given; answers the label's box.
Rect PlaceValueLabel(bool negative, bool horizontal, bool draw, const std::string& text,
    const ChartFontMetrics& metrics, const ChartFill* background, const Rect& bar, const ChartRecord& chart);

// Rectangles: empty when not wider or higher than 0; a union ignores them.
bool IsEmptyChartRect(const Rect& rect);
void UniteChartRects(Rect* rect, const Rect& other);

} // namespace plotwell

// The part messages every two-dimensional chart type answers the same way
// from the chart record: the pen, fill and text style of a part (read and
// changed), the selected part, the depth offsets, the value-label settings
// and the data-label formats. A type procedure hands these messages here.
// Layer: chart.
#pragma once

#include "chart/charts/ChartAttributes.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <initializer_list>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartMsgGetOptions = 8;
constexpr int16_t kChartMsgSetOptions = 9;
// The options list of messages 8 and 9: a 16-bit count, then the words.
int16_t NewChartOptionsList(std::initializer_list<int16_t> words, Handle* out);
// Word n (from 1) of an options list; the fallback when the list has none.
int16_t ChartOptionsWord(Handle list, int16_t n, int16_t fallback);
constexpr int16_t kChartMsgGetPartPen = 17;
constexpr int16_t kChartMsgSetPartPen = 18;
constexpr int16_t kChartMsgGetPartFill = 19;
constexpr int16_t kChartMsgSetPartFill = 20;
constexpr int16_t kChartMsgGetPartFont = 21;
constexpr int16_t kChartMsgSetPartFont = 22;
constexpr int16_t kChartMsgSelectedPart = 26;
constexpr int16_t kChartMsgUndoPart = 29;
constexpr int16_t kChartMsgGetOffsets = 30;
constexpr int16_t kChartMsgTip = 35;
constexpr int16_t kChartMsgSetOffsets = 31;
constexpr int16_t kChartMsgGetValueLabels = 32;
constexpr int16_t kChartMsgSetValueLabels = 33;
constexpr int16_t kChartMsgGetLabelFormats = 36;
constexpr int16_t kChartMsgSetLabelFormats = 37;

// Change bits of a part's pen, fill or text style.
constexpr uint16_t kChangePattern = 1;   // pen and fill: the pattern; text: the font
constexpr uint16_t kChangeShade = 2;     // pen and fill: the shade; text: the style
constexpr uint16_t kChangeColor = 4;     // pen and fill: the colour; text: the size
constexpr uint16_t kChangeWidth = 8;     // pen: the width; text: the colour
// The whole value as given (the undo of a part's change puts back what was
// there).
constexpr uint16_t kChangeWhole = 0x8000;

// The kinds of the chart's undo record: its last part change (a legend
// drag is kind 5, `kChartUndoLegendPlace`; a pie wedge dragged out of the
// pie is kind 6).
constexpr int16_t kChartUndoFill = 2;
constexpr int16_t kChartUndoPen = 3;
constexpr int16_t kChartUndoTextStyle = 4;
constexpr int16_t kChartUndoExplosion = 6;

// The parameter of messages 17 to 22 and 26 (the part's attributes in and
// out); messages that change something answer 1 in the result when they did.
struct PartAttributeMessage {
    int16_t kind = 0;
    int32_t index = 0;
    uint16_t changes = 0;
    ChartPen pen;
    ChartFill fill;
    ChartTextStyle text;
};

// The parameter of message 35: the point (in the chart's own geometry) in,
// the tip's text (empty: none), the part under the point and the rectangle
// the tip stands for (empty: none of its own) out.
struct ChartTipMessage {
    Point point = {};
    unsigned char text[256] = {};
    int32_t part = 0;
    Rect rect = {};
};

// The tip of a data point: the category, " / " and the series' legend
// text, " : " and the value in the tip's value format, its percentage or
// both (the percentage then in parentheses) as the value mode says; the
// tip flags choose the parts (1, 2, 4), each separator standing only after
// a part.
struct ChartRecord;
void ComposeDataTip(const ChartRecord& chart, int16_t series, int32_t category, unsigned char* text);

// The parameter of messages 30 to 33 and 36, 37.
struct ChartSettingsMessage {
    int16_t values[4] = {};
    unsigned char text[256] = {};
    unsigned char second[256] = {};
    unsigned char shortText[16] = {};
    bool hasText = false;
    bool hasSecond = false;
};

// Messages 8 and 9 carry a Handle variable and an options list: a 16-bit
// count n, then n 16-bit options.
// Answers the message for a two-dimensional chart; 55 for another message
// or a part the chart does not have.
[[nodiscard]] int16_t CommonPartMessage(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result,
    Handle chart);
bool IsCommonPartMessage(int16_t message);
// The part attribute messages alone (17 to 22, and 26 the selected part).
bool IsPartAttributeMessage(int16_t message);

// Undoes the chart's last part change kept in its undo record: the pen,
// fill or text style put back through its setter (which keeps the value it
// replaces, so a second undo redoes), or the legend's placement codes and
// rectangle exchanged with the kept ones. Whether anything changed; a text
// style or a legend place asks the chart to be laid out again.
bool UndoPartChange(ChartRecord& chart, bool* relayout);
// Message 29 as the two-dimensional types answer it: the undo, the chart
// marked changed and, when it must be laid out again, 1 in the result.
// Whether the type must lay the chart out again.
bool AnswerUndoPartMessage(ChartRecord& chart, int32_t* result);

} // namespace plotwell

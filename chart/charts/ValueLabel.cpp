/*
 * Turns chart values into label text and finds the box in which a label stands.
 * BuildPointLabelText picks the pieces from the label content, and PlaceValueLabel breaks the text
 * into lines, measures them and puts the box against a rectangle. The same call measures or draws,
 * so a box found for layout or hit testing is the one drawn. Text style and font metrics must be
 * set by the caller beforehand.
 */
#include "chart/charts/ValueLabel.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartScaling.h"
#include "chart/host/ChartHostCalls.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kLabelGap = 3;
constexpr char kLineBreak = '\r';

// Splits at each break and keeps empty lines: an empty text gives one empty line, and a text
// ending in a break gives a last empty one.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(kLineBreak, start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

int16_t WidthOf(const std::string& line)
{
    // Measures at most 255 bytes, the same limit PlaceValueLabel draws with, so the width fits
    // what is shown.
    return ChartTextWidth(reinterpret_cast<const unsigned char*>(line.data()), int32_t(std::min<size_t>(line.size(), 255)));
}

} // namespace

bool IsEmptyChartRect(const Rect& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

void UniteChartRects(Rect* rect, const Rect& other)
{
    if (IsEmptyChartRect(other))
        return;
    // Lets a caller start from an empty rectangle and collect boxes: the first one that is not
    // empty is taken over whole, so the point 0, 0 does not creep into the union.
    if (IsEmptyChartRect(*rect)) {
        *rect = other;
        return;
    }
    rect->top = std::min(rect->top, other.top);
    rect->left = std::min(rect->left, other.left);
    rect->bottom = std::max(rect->bottom, other.bottom);
    rect->right = std::max(rect->right, other.right);
}

std::string FormatLabelReal(double value)
{
    if (!std::isfinite(value))
        return "0";
    char buffer[64];
    // Negative zero equals 0 and is replaced by plain 0, so no label reads "-0".
    std::snprintf(buffer, sizeof buffer, "%.10g", value == 0 ? 0.0 : value);
    return buffer;
}

std::string FormatChartValue(const ValueFormatRef& format, double value)
{
    unsigned char text[256] = {};
    if (format.format != nullptr && *format.format != nullptr) {
        // The format handle holds bare characters; they become a Pascal string, whose length byte
        // ends at 255.
        text[0] = uint8_t(std::clamp<int32_t>(TbGetHandleSize(format.format), 0, 255));
        std::copy_n(reinterpret_cast<const unsigned char*>(*format.format), text[0], text + 1);
    }
    if (text[0] == 0 || !std::isfinite(value))
        return FormatLabelReal(value);
    HostValue real;
    real.kind = kHostValueReal;
    real.real = value;
    unsigned char shown[256] = {};
    // The date code wins when both codes are set.
    const int16_t code = format.dateFormat != 0 ? format.dateFormat : format.timeFormat;
    // Failure and an empty answer both fall back to the plain number.
    if (HostValueToText(real, code, text, shown) != 0 || shown[0] == 0)
        return FormatLabelReal(value);
    return std::string(reinterpret_cast<const char*>(shown + 1), shown[0]);
}

std::string AxisStepText(uint8_t scaleKind, double value, int32_t day)
{
    // A date scale reads only the day and the others only the value. On a logarithmic scale the
    // value is an exponent: 3 shows as 1000.
    if (scaleKind == kScaleDate) {
        const ChartDate date = DayNumberToDate(day);
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", date.month, date.day, date.year);
        return buffer;
    }
    return FormatLabelReal(scaleKind == kScaleLog ? std::pow(10.0, value) : value);
}

int32_t FirstAxisDay(double minimum)
{
    // Written as a negated test so that NaN also takes this branch. Limiting the value first keeps
    // the conversion to 32 bits defined.
    if (!(minimum > -2147483647.0))
        return -2147483647;
    return minimum < 2147483647.0 ? int32_t(std::trunc(minimum)) : 2147483647;
}

void AppendPercentText(bool lineBreak, bool parentheses, double value, double total, std::string* text)
{
    std::string digits = "0";
    // A total of 0 would divide by zero, so the share stays "0".
    if (total > 0) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2f", value / total * 100.0);
        digits = buffer;
        // Zeros are stripped only behind a point, and the point stops the stripping: 100.00
        // becomes 100 and 12.50 becomes 12.5.
        if (digits.find('.') != std::string::npos) {
            while (!digits.empty() && digits.back() == '0')
                digits.pop_back();
            if (!digits.empty() && digits.back() == '.')
                digits.pop_back();
        }
        // A tiny negative share prints as -0.00, which is "-0" once stripped.
        if (digits == "-0")
            digits = "0";
    }
    if (lineBreak)
        text->push_back(kLineBreak);
    if (parentheses)
        text->append(" (");
    text->append(digits);
    text->push_back('%');
    if (parentheses)
        text->push_back(')');
}

std::string BuildPointLabelText(const ChartRecord& chart, int32_t category, int16_t series)
{
    const SeriesEntry* entry = SeriesAt(chart.series, series);
    // A missing series reads as 0, while a category label still shows its name.
    const double value = entry != nullptr ? GetValueAsReal(kScaleLinear, category, entry->values) : 0.0;
    std::string text;
    const uint8_t content = chart.valueLabels.content;
    if (content == kLabelValue || content == kLabelValuePercent) {
        text = FormatLabelReal(value);
    } else if (content == kLabelCategory || content == kLabelCategoryPercent) {
        unsigned char label[256];
        ValueElementText(chart.categories, category, label);
        text.assign(reinterpret_cast<const char*>(label + 1), label[0]);
    } else if (content != kLabelPercent) {
        return text;
    }
    if (content == kLabelPercent || content == kLabelValuePercent || content == kLabelCategoryPercent) {
        // The percentage goes on its own line only in layout 0 and only when a value or category
        // stands before it.
        const bool lineBreak = chart.valueLabels.layout == 0 && content != kLabelPercent;
        AppendPercentText(lineBreak, content != kLabelPercent, value, SumCategoryMagnitudes(chart, category), &text);
    }
    return text;
}

// The position code picks the side, and codes without a case stay centred. An empty text answers
// an empty box and draws nothing.
Rect PlaceValueLabel(bool negative, bool horizontal, bool draw, const std::string& text,
    const ChartFontMetrics& metrics, const ChartFill* background, const Rect& bar, const ChartRecord& chart)
{
    if (text.empty())
        return {};
    const std::vector<std::string> lines = LinesOf(text);
    const int16_t lineHeight = int16_t(metrics.ascent + metrics.descent);
    int16_t widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, WidthOf(line));
    // Half a space of extra width keeps the text off the box's edges.
    const int16_t width = int16_t(widest + WidthOf(" ") / 2);
    const int16_t height = int16_t(lineHeight * int32_t(lines.size()));
    uint8_t code = chart.valueLabels.position;
    // A negative bar grows the other way, so outside codes 1 and 2 and inside codes 3 and 5 trade
    // places, and the label stays at the bar's far end.
    if (negative) {
        switch (code) {
        case 1: code = 2; break;
        case 2: code = 1; break;
        case 3: code = 5; break;
        case 5: code = 3; break;
        default: break;
        }
    }
    // Both centres are the starting point; the cases below replace only the coordinate that their
    // code moves.
    const int16_t centreH = int16_t((bar.left + bar.right - width) / 2);
    const int16_t centreV = int16_t((bar.top + bar.bottom - height) / 2);
    int16_t top = centreV;
    int16_t left = centreH;
    int justification = 1;   // 1 centred, -1 right, 0 left
    if (!horizontal) {
        switch (code) {
        case 1: top = int16_t(bar.top - height - kLabelGap); break;
        case 2: top = int16_t(bar.bottom + kLabelGap); break;
        case 3: top = bar.top; break;
        case 5: top = int16_t(bar.bottom - height); break;
        case 6: top = int16_t(chart.axisLines[0].position - height / 2); break;
        case 10: top = bar.bottom; break;
        default: break;
        }
        // Codes 8 and 9 stand left and right of the rectangle at its middle height, with the lines
        // set against the side that faces it.
        if (code == 8) {
            left = int16_t(bar.left - width);
            justification = -1;
        } else if (code == 9) {
            left = bar.right;
            justification = 0;
        }
    } else {
        switch (code) {
        case 1: left = bar.right; break;
        case 2: left = int16_t(bar.left - width); break;
        case 3: left = int16_t(bar.right - width); break;
        case 5: left = bar.left; break;
        case 6: left = int16_t(chart.axisLines[0].position - width / 2); break;
        default: break;
        }
    }
    // Fixed before the draw test, so measuring and drawing answer the same box.
    const Rect box = { top, left, int16_t(top + height), int16_t(left + width) };
    if (!draw)
        return box;
    if (background != nullptr && background->kind != 0)
        FillRectWithSpec(box, *background);
    // Text is drawn from its baseline, which lies one ascent below the top of the line.
    int16_t baseline = int16_t(top + metrics.ascent);
    for (const std::string& line : lines) {
        const int16_t w = WidthOf(line);
        const int16_t h = justification == 1 ? int16_t(left + (width - w) / 2)
            : justification == -1           ? int16_t(left + width - w)
                                            : left;
        DrawChartText(h, baseline, reinterpret_cast<const unsigned char*>(line.data()),
            int32_t(std::min<size_t>(line.size(), 255)));
        baseline = int16_t(baseline + lineHeight);
    }
    return box;
}

} // namespace plotwell

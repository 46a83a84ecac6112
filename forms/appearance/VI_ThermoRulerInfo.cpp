// Gauge geometry and the scale drawing of the base look.
#include "forms/appearance/VI_ThermoRulerInfo.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Handler.h"

#include "framework/core/NumberFormats.h"
#include "framework/graphics/FormStaticDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns a gauge's settings into a rectangle, a thumb position and a tick spacing, and draws the
// ticks and labels from them. Construction runs Load, PlaceRect, ComputeValuePos and ComputeScale
// in that order, because the later steps read the range, flags and rectangle that the first two
// set. SetThumbSize repeats the last two, since a thumb shortens the usable length. DrawScale
// draws only when ComputeScale has set scaleValid, so the limits here also bound its loop.
constexpr double kMinPixelsPerStep = 5;
// Serves as the upper limit both for the number of steps and for the pixels in one step.
constexpr double kMaxSteps = 30000;

} // namespace

void ParseGaugeTitle(const unsigned char* title, VI_GaugeSettings* out)
{
    *out = VI_GaugeSettings{};
    // The parser writes through these pointers straight into the caller's settings, which were
    // reset just before so that no earlier content survives.
    VGraphFormat parts;
    parts.minimum = &out->min;
    parts.maximum = &out->max;
    parts.third = &out->step;
    parts.fourth = &out->labelStep;
    parts.integer = &out->format;
    parts.rest = out->formatText;
    // One byte of the buffer is kept for the length byte in front of the characters.
    parts.restLimit = int32_t(sizeof out->formatText) - 1;
    ParseGraphFormat(title, ParameterSeparator(), parts);
}

// The caller's buffer must hold 64 bytes: a length byte and up to 63 characters, with no
// terminator added.
void FormatGaugeLabel(double value, const unsigned char* formatText, unsigned char* out)
{
    // The number's own text, laid into the format text when there is one.
    unsigned char text[256] = {};
    RealToText(value, text, 0);
    if (formatText != nullptr && formatText[0] > 0) {
        unsigned char pattern[256] = {};
        // The length byte is copied with its characters. It is at most 255, so the copy fits the
        // 256 bytes of the pattern.
        std::memcpy(pattern, formatText, size_t(formatText[0]) + 1);
        ApplyNumberFormat(text, pattern);
    }
    const uint8_t length = std::min<uint8_t>(text[0], 63);
    out[0] = length;
    std::memcpy(out + 1, text + 1, length);
}

VI_ThermoRulerInfo::VI_ThermoRulerInfo(VIObj& ctl)
{
    Load(ctl);
    PlaceRect(ctl);
    ComputeValuePos();
    ComputeScale();
}

void VI_ThermoRulerInfo::Load(const VIObj& ctl)
{
    VI_GaugeSettings parsed;
    const VI_GaugeSettings* settings = ctl.desc.gaugeSettings;
    if (settings == nullptr) {
        ParseGaugeTitle(ctl.Title(), &parsed);
        settings = &parsed;
    }
    min = settings->min;
    max = settings->max;
    step = settings->step;
    labelStep = settings->labelStep;
    format = settings->format;
    // Comparing the pointers tells whether the settings were parsed here or handed over.
    if (settings == &parsed) {
        // A title's format text is the rest of the title, up to 79
        // characters; handed-over settings carry at most 31.
        VGraphFormat rest;
        rest.rest = formatText;
        rest.restLimit = int32_t(sizeof formatText) - 1;
        ParseGraphFormat(ctl.Title(), ParameterSeparator(), rest);
    } else {
        formatText[0] = std::min<uint8_t>(settings->formatText[0], 31);
        std::memcpy(formatText + 1, settings->formatText + 1, formatText[0]);
    }
    // A gauge without the active flag shows the middle of its range, so 0 to 100 gives 50.
    value = (ctl.desc.flags & kFlagActive) != 0 ? ctl.desc.realValue : min + (max - min) * 0.5;
    // This has to precede the clamp, because a NaN fails every comparison and could not be limited
    // reliably.
    if (!std::isfinite(value))
        value = min;
    // Sorting the two ends lets a reversed range work: with min 100 and max 0, a value of 120
    // becomes 100.
    value = std::max(std::min(value, std::max(min, max)), std::min(min, max));
    showTicks = (format & kGaugeTicks) != 0 ? 1 : 0;
    showLabels = (format & kGaugeLabels) != 0 ? 1 : 0;
    otherSide = (format & kGaugeOtherSide) != 0 ? 1 : 0;
}

void VI_ThermoRulerInfo::PlaceRect(VIObj& ctl)
{
    bounds = ctl.desc.bounds;
    gaugeRect = bounds;
    // The comparison is strict, so a square gauge counts as horizontal.
    vertical = (bounds.bottom - bounds.top) > (bounds.right - bounds.left) ? 1 : 0;
    if (showTicks == 0 && showLabels == 0)
        return;
    static const unsigned char kWidest[] = "\x05" "99999";
    // The space for labels is measured from a sample, the format text or else five nines, not from
    // the labels that will be drawn.
    const unsigned char* sample = formatText[0] != 0 ? formatText : kWidest;
    const int16_t options = int16_t((showTicks != 0 ? kGraphTicks : 0) | (showLabels != 0 ? kGraphLabels : 0)
        | (otherSide != 0 ? kGraphLabelsOtherSide : 0));
    ReserveGraphLabelSpace(&gaugeRect, options, ctl.drawing.TextWidth(sample + 1, sample[0]), ctl.drawing.LineHeight());
}

// Finds the thumb's centre as a distance from the minimum end. With a length of 110, a thumb of 10
// and a value of 25 in 0 to 50, 100 pixels are available, pos is 50 and valuePos is 55.
void VI_ThermoRulerInfo::ComputeValuePos()
{
    vertical = (bounds.bottom - bounds.top) > (bounds.right - bounds.left) ? 1 : 0;
    const int32_t length = vertical != 0 ? gaugeRect.bottom - gaugeRect.top : gaugeRect.right - gaugeRect.left;
    const int32_t thumb = vertical != 0 ? thumbHeight : thumbWidth;
    // A thumb longer than the gauge leaves no travel, and pos stays 0.
    const int32_t available = std::max(length - thumb, 0);
    int32_t pos = 0;
    // An empty range would divide by zero. A reversed one works, since both differences are
    // negative.
    if (max != min)
        pos = int32_t(std::trunc((value - min) * available / (max - min)));
    pos = std::clamp(pos, 0, available);
    valuePos = int16_t(pos + thumb / 2);
}

void VI_ThermoRulerInfo::ComputeScale()
{
    // Cleared first, so that an early return cannot leave an earlier scale marked valid.
    scaleValid = 0;
    pixelsPerStep = 0;
    if ((showTicks == 0 && showLabels == 0) || step == 0 || max == min)
        return;
    const int32_t full = vertical != 0 ? gaugeRect.bottom - gaugeRect.top : gaugeRect.right - gaugeRect.left;
    const int32_t length = full - (vertical != 0 ? thumbHeight : thumbWidth);
    stepCount = (max - min) / step;
    // For 0 to 100 in steps of 10 over 200 pixels, stepCount is 10 and pixelsPerStep is 10 / (100
    // / 200) = 20.
    pixelsPerStep = step / ((max - min) / length);
    // A step pointing away from max gives a negative count and fails here, as does a gauge no
    // longer than its thumb. The computed fields keep their rejected values, so readers must look
    // at scaleValid first.
    if (stepCount >= 1 && stepCount <= kMaxSteps && pixelsPerStep >= kMinPixelsPerStep && pixelsPerStep <= kMaxSteps) {
        scaleValid = 1;
        pixelsPerTick = full / stepCount;
    }
}

void VI_ThermoRulerInfo::SetThumbSize(int16_t width, int16_t height)
{
    thumbWidth = width;
    thumbHeight = height;
    ComputeValuePos();
    ComputeScale();
}

// --- the scale ---

void VI_Handler::DrawScale(VIObj& ctl, VI_ThermoRulerInfo& info, int32_t offset, bool hideLabels, bool thumbAdjust)
{
    if ((info.showTicks == 0 && info.showLabels == 0) || info.scaleValid == 0)
        return;
    VIObj_DrawingContext& d = ctl.drawing;
    Rect r = info.gaugeRect;
    // The right and bottom edges lie just outside the rectangle; moving them in by one gives the
    // last pixels inside.
    r.bottom = int16_t(r.bottom - 1);
    r.right = int16_t(r.right - 1);
    ApplyColors(ctl);
    d.SetTextTransparent(true);
    d.PenNormal();
    // The extra one is the tick at the minimum. A stepCount of 2.5 gives three ticks, at 0, 1 and
    // 2 steps.
    const int32_t count = int32_t(std::trunc(info.stepCount)) + 1;
    const int32_t lineHeight = d.LineHeight();
    const int32_t ascent = d.Ascent();
    for (int32_t i = 0; i < count; ++i) {
        // Multiplying by the index, instead of adding the step each time, keeps rounding errors
        // from piling up along the scale.
        const double v = info.min + info.step * i;
        const int32_t position = int32_t(std::lround(info.pixelsPerStep * i));
        unsigned char label[64] = {};
        if (info.showLabels != 0 && !hideLabels)
            FormatGaugeLabel(v, info.formatText, label);
        const int32_t labelWidth = d.TextWidth(label + 1, label[0]);
        if (info.vertical != 0) {
            // Vertical scales grow upwards from the bottom. Half a thumb is added when asked, so
            // that ticks meet the thumb's centre.
            const int32_t y = r.bottom - position - (thumbAdjust ? info.thumbHeight / 2 : 0);
            if (info.otherSide != 0) {
                // An offset of -1 puts the ticks at the gauge's edge; other values count from the
                // left edge.
                const int32_t x = r.left + (offset == -1 ? 0 : offset);
                if (info.showTicks != 0)
                    d.Line(x - 4, y, x - 1, y);
                // Text is placed by its baseline: with a line height of 12 and an ascent of 9 it
                // lies at y + 3, which centres the line on the tick.
                d.DrawString(label + 1, label[0], r.left - 5 - labelWidth, y - lineHeight / 2 + ascent);
            } else {
                const int32_t x = offset == -1 ? r.right : r.left + offset;
                if (info.showTicks != 0)
                    d.Line(x + 1, y, x + 4, y);
                d.DrawString(label + 1, label[0], r.right + 5, y - lineHeight / 2 + ascent);
            }
        } else {
            const int32_t x = r.left + position + (thumbAdjust ? info.thumbWidth / 2 : 0);
            if (info.otherSide != 0) {
                const int32_t y = r.top + (offset == -1 ? 0 : offset);
                if (info.showTicks != 0)
                    d.Line(x, y - 4, x, y - 1);
                d.DrawString(label + 1, label[0], x - labelWidth / 2, r.top - 3 - lineHeight + ascent);
            } else {
                const int32_t y = offset == -1 ? r.bottom : r.top + offset;
                if (info.showTicks != 0)
                    d.Line(x, y + 1, x, y + 4);
                d.DrawString(label + 1, label[0], x - labelWidth / 2, r.bottom + 3 + ascent);
            }
        }
    }
}

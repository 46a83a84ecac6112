// Gauge geometry: thermometers, rulers, dials and scroll bars turn a value
// between a minimum and a maximum into a position inside their rectangle,
// and thermometers and rulers may carry a scale of ticks and labels. The
// settings come from the description's gauge settings or from its title
// ("min;max;step;labelStep;format;formatText"), outside data read within
// its length byte.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

class VIObj;
struct VI_GaugeSettings;

// Bits of the format word.
constexpr int16_t kGaugeOtherSide = 0x01;
constexpr int16_t kGaugeLabels = 0x02;
constexpr int16_t kGaugeTicks = 0x10;
constexpr int16_t kGaugeHidden = 63;

// Parses a gauge title into settings; an empty numeric field counts 0.
void ParseGaugeTitle(const unsigned char* title, VI_GaugeSettings* out);

class VI_ThermoRulerInfo {
public:
    explicit VI_ThermoRulerInfo(VIObj& ctl);
    VI_ThermoRulerInfo(const VI_ThermoRulerInfo&) = delete;
    VI_ThermoRulerInfo& operator=(const VI_ThermoRulerInfo&) = delete;
    virtual ~VI_ThermoRulerInfo() = default;

    void Load(const VIObj& ctl);
    void PlaceRect(VIObj& ctl);
    void ComputeValuePos();
    void ComputeScale();
    void SetThumbSize(int16_t width, int16_t height);

    Rect bounds = {};
    Rect gaugeRect = {};
    double value = 0;
    double min = 0;
    double max = 0;
    double step = 0;
    double labelStep = 0;
    double pixelsPerStep = 0;
    int16_t format = 0;
    unsigned char formatText[80] = {};
    uint8_t showTicks = 0;
    uint8_t showLabels = 0;
    uint8_t otherSide = 0;
    uint8_t vertical = 0;
    int16_t valuePos = 0;
    uint8_t scaleValid = 0;
    double stepCount = 0;
    double pixelsPerTick = 0;
    int16_t thumbWidth = 0;
    int16_t thumbHeight = 0;
};

// The label text of a scale value: the number's text, laid into
// formatText when it is not empty (at most 63 characters).
void FormatGaugeLabel(double value, const unsigned char* formatText, unsigned char* out);

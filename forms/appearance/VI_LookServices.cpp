// Look drawing services of the program's own windows.
#include "forms/appearance/VI_LookServices.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_Manager.h"

#include "framework/graphics/VPainter.h"

#include <algorithm>
#include <cstring>

bool DrawProgressThermometer(VPainter& painter, VIObj& ctl, double min, double max, double step, double value,
    int16_t format, const unsigned char* formatText)
{
    VI_Manager* manager = LookManager();
    VI_Handler* handler = nullptr;
    if (manager != nullptr)
        handler = manager->CurrentHandler() != nullptr ? manager->CurrentHandler() : manager->GetHandler(-1);
    if (handler == nullptr)
        return false;
    ctl.UpdateGeometry();
    ctl.desc.realValue = value;
    VI_GaugeSettings settings;
    settings.min = min;
    settings.max = max;
    settings.step = step;
    // No label step: the dial's callers ask for no labels.
    settings.format = format;
    if (formatText != nullptr) {
        const uint8_t length = std::min<uint8_t>(formatText[0], 31);
        settings.formatText[0] = length;
        std::memcpy(settings.formatText + 1, formatText + 1, length);
    }
    ctl.desc.gaugeSettings = &settings;
    // The look's own colours for the kind, drawn over black on the face
    // colour (the drawing starts from the painter's colours).
    ctl.desc.foreColorCode = -1;
    ctl.desc.backColorCode = -2;
    const uint32_t text = painter.GetTextColor();
    const uint32_t back = painter.GetBackColor();
    painter.SetTextColor(0x000000);
    painter.SetBackColor(kLookFaceColor);
    handler->DrawObject(painter, ctl, false, false);
    painter.SetTextColor(text);
    painter.SetBackColor(back);
    ctl.desc.gaugeSettings = nullptr;
    return true;
}

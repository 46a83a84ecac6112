// Look drawing services of the program's own windows.
#include "forms/appearance/VI_LookServices.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_Manager.h"

#include "framework/graphics/VPainter.h"

#include <algorithm>
#include <cstring>

namespace {

// The look that draws: the manager's current one, else its default.
VI_Handler* CurrentLook()
{
    VI_Manager* manager = LookManager();
    if (manager == nullptr)
        return nullptr;
    return manager->CurrentHandler() != nullptr ? manager->CurrentHandler() : manager->GetHandler(-1);
}

constexpr uint8_t kLookElementKind = 1;
constexpr int16_t kLookElementVariant = 4;

} // namespace

bool DrawLookPart(VPainter& painter, const Rect& bounds, int16_t part, int16_t variant)
{
    VI_Handler* handler = CurrentLook();
    if (handler == nullptr)
        return false;
    VIObj element;
    element.desc.bounds = bounds;
    element.UpdateGeometry();
    // The kind without the part it would derive: the part is the caller's.
    element.SetControlKind(kLookElementKind, /*derivePart=*/false);
    element.desc.partCode = part;
    element.desc.variant = variant;
    element.desc.foreColorCode = -1;
    element.desc.backColorCode = -2;
    painter.SetTextColor(0x000000);
    painter.SetBackColor(kLookFaceColor);
    handler->DrawObject(painter, element, false, false);
    painter.SetTextColor(0x000000);
    painter.SetBackColor(0xFFFFFF);
    return true;
}

bool DrawLookFrameStyle4(VPainter& painter, const Rect& bounds)
{
    return DrawLookPart(painter, bounds, kPartAreaFrame, kLookElementVariant);
}

bool DrawLookSeparator(VPainter& painter, const Rect& bounds)
{
    return DrawLookPart(painter, bounds, kPartLine, kLookElementVariant);
}

bool DrawProgressThermometer(VPainter& painter, VIObj& ctl, double min, double max, double step, double value,
    int16_t format, const unsigned char* formatText)
{
    VI_Handler* handler = CurrentLook();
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

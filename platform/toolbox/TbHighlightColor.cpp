// The selection highlight colour of the toolbox layer.
#include "platform/toolbox/TbHighlightColor.h"

namespace {

RGBColor sHighlightColor = kTbDefaultHighlightColor;

}

void TbGetHighlightColor(RGBColor* out)
{
    if (out != nullptr)
        *out = sHighlightColor;
}

void TbSetHighlightColor(const RGBColor* colour)
{
    sHighlightColor = colour != nullptr ? *colour : kTbDefaultHighlightColor;
}

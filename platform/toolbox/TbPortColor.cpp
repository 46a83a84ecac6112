// Fore and back colours kept in the current port's record.
#include "platform/toolbox/TbPortColor.h"

#include "platform/toolbox/TbPort.h"

namespace {

// Turns classic colour codes into fixed RGB values and keeps the fore and back colours in the
// current port's record. The setters that take a code look it up here and pass the result to the
// RGB setters, which write to whichever port TbGetPort answers at that moment. An unknown code
// answers false and writes nothing to out.
bool ClassicColor(int32_t code, RGBColor* out)
{
    switch (code) {
    case kTbBlackColor: *out = {0, 0, 0}; return true;
    case kTbWhiteColor: *out = {0xFFFF, 0xFFFF, 0xFFFF}; return true;
    case kTbRedColor: *out = {0xDD6B, 0x08C2, 0x06A2}; return true;
    case kTbGreenColor: *out = {0x0000, 0x8000, 0x11B0}; return true;
    case kTbBlueColor: *out = {0x0000, 0x0000, 0xD400}; return true;
    case kTbCyanColor: *out = {0x0241, 0xAB54, 0xEAFF}; return true;
    case kTbMagentaColor: *out = {0xF2D7, 0x0856, 0x84EC}; return true;
    case kTbYellowColor: *out = {0xFC00, 0xF37D, 0x052F}; return true;
    default: return false;
    }
}

} // namespace

void TbForeColor(int32_t classicColor)
{
    RGBColor colour;
    // The local colour stays uninitialised when the lookup fails, so it is used only after true.
    if (ClassicColor(classicColor, &colour))
        TbSetForeColorRGB(colour);
}

void TbBackColor(int32_t classicColor)
{
    RGBColor colour;
    if (ClassicColor(classicColor, &colour))
        TbSetBackColorRGB(colour);
}

void TbSetForeColorRGB(const RGBColor& colour)
{
    // The colour stays with this port, so after a port switch the readers answer the other port's.
    if (GrafPtr port = TbGetPort())
        port->rgbFgColor = colour;
}

void TbSetBackColorRGB(const RGBColor& colour)
{
    if (GrafPtr port = TbGetPort())
        port->rgbBkColor = colour;
}

void TbGetForeColorRGB(RGBColor* colour)
{
    if (colour != nullptr)
        *colour = TbGetPort() != nullptr ? TbGetPort()->rgbFgColor : RGBColor{0, 0, 0};
}

void TbGetBackColorRGB(RGBColor* colour)
{
    if (colour != nullptr)
        *colour = TbGetPort() != nullptr ? TbGetPort()->rgbBkColor : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

// Fore and back colours of the current port (the colours a one-bit source
// takes when copied, and the colour the transparent mode leaves out).
// Without a current port the setters do nothing and the readers answer
// black and white.
#pragma once

#include "platform/toolbox/TbPalette.h"

#include <cstdint>

// The eight classic colours of TbForeColor and TbBackColor.
constexpr int32_t kTbBlackColor = 33;
constexpr int32_t kTbWhiteColor = 30;
constexpr int32_t kTbRedColor = 205;
constexpr int32_t kTbGreenColor = 341;
constexpr int32_t kTbBlueColor = 409;
constexpr int32_t kTbCyanColor = 273;
constexpr int32_t kTbMagentaColor = 137;
constexpr int32_t kTbYellowColor = 69;

// A value outside the eight changes nothing.
void TbForeColor(int32_t classicColor);
void TbBackColor(int32_t classicColor);
void TbSetForeColorRGB(const RGBColor& colour);
void TbSetBackColorRGB(const RGBColor& colour);
void TbGetForeColorRGB(RGBColor* colour);
void TbGetBackColorRGB(RGBColor* colour);

/*
 * Turns what the platform layer reports about system colours and the menu font into toolbox
 * values, and builds the module's default text style from them. LoadDefaultTextStyle draws on
 * MenuFontName and MenuFontHeight, then measures the chosen font in a temporary port. Nothing is
 * cached, so each call asks the system again.
 */
#include "chart/module/ChartSystem.h"

#include "chart/charts/ChartPens.h"

#include "platform/native/NativeSystemColors.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTextEdit.h"

#include <cstdlib>
#include <cstring>

namespace plotwell {

namespace {

// The system's version as this layer reports it: the one of its classic
// scheme's look.
constexpr int32_t kSystemMajorVersion = 5;
constexpr int32_t kOldestNewLook = 3;

} // namespace

void SystemColor(int32_t index, RGBColor* out)
{
    const uint32_t c = NativeSystemColor(index);   // 0x00BBGGRR
    // Multiplying by 257 repeats the byte in both halves of the word: 0x80 becomes 0x8080 and 255
    // becomes 65535, so full intensity stays full.
    out->red = uint16_t((c & 0xFF) * 257);
    out->green = uint16_t(((c >> 8) & 0xFF) * 257);
    out->blue = uint16_t(((c >> 16) & 0xFF) * 257);
}

bool WindowsNewLook()
{
    return kSystemMajorVersion > kOldestNewLook;
}

void MenuFontName(unsigned char* name)
{
    name[0] = 0;
    NativeSystemFont font{};
    if (!NativeGetSystemFont(NativeSystemFontKind::kMenu, &font))
        return;
    // The name is length-prefixed, so the caller's buffer needs one byte more than the longest
    // face name.
    const size_t length = strnlen(font.faceName, sizeof font.faceName);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, font.faceName, length);
}

int16_t MenuFontHeight()
{
    NativeSystemFont font{};
    if (!NativeGetSystemFont(NativeSystemFontKind::kMenu, &font))
        return 0;
    return int16_t(std::abs(font.height));
}

int16_t RoutineHandledElsewhere(const void*)
{
    return 0;
}

void LoadDefaultTextStyle(uint8_t* record)
{
    ChartDefaultTextStyle style;
    std::memcpy(&style, record, sizeof style);
    unsigned char name[256];
    MenuFontName(name);
    const int16_t height = MenuFontHeight();
    // Without both a name and a height, the font and size already in the record stand.
    if (name[0] != 0 && height > 0) {
        int16_t number = style.font;
        TbGetFontNumber(name, &number);
        // The three -1 values are placeholders, replaced by the measurements below.
        style = { -1, number, height, -1, -1, 0, 0 };
    }
    // The gap and the metrics in the font, in a port of its own.
    TbPortRecord port{};
    const GrafPtr saved = TbGetPort();
    TbOpenPort(&port);
    TbTextFont(style.font);
    TbTextSize(style.size);
    TbTextFace(0);
    TbFontInfo info{};
    TbGetFontInfo(&info);
    const unsigned char space[] = { 1, ' ' };
    style.gap = int16_t(2 * ChartTextWidth(space + 1, 1));
    style.descent = int16_t(info.descent + 1);
    // Uses the descent already raised by 1: ascent 11 and descent 3 give descent 4 and line height
    // 16.
    style.lineHeight = int16_t(style.descent + info.ascent + 1);
    TbClosePort(&port);
    TbSetPort(saved);
    std::memcpy(record, &style, sizeof style);
}

} // namespace plotwell

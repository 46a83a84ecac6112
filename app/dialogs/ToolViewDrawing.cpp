// The toolkit's drawing over the port's surface.
#include "app/dialogs/ToolViewDrawing.h"

#include "framework/core/VStr.h"

#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbTextEdit.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int16_t sDefaultFont = 0;
int16_t sDefaultSize = 12;
const char* const kFallbackFace = "Liberation Sans";

std::u16string Units(const std::string& mac)
{
    VStr<255> text;
    text.FromChars(mac.data(), 0, int32_t(std::min<size_t>(mac.size(), 255)), kCharSetMacRoman);
    std::u16string units;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        units.push_back(char16_t(text.GetUniChar(i)));
    return units;
}

// A font of the toolbox number, size and style (the caller deletes it).
NativeFontRef MakeFont(int16_t font, int16_t size, uint8_t style)
{
    NativeFontDescription description;
    description.height = -(size > 0 ? size : sDefaultSize);
    description.weight = (style & 1) != 0 ? 700 : 400;
    description.italic = (style & 2) != 0 ? 1 : 0;
    description.underline = (style & 4) != 0 ? 1 : 0;
    unsigned char name[256] = {};
    if (font != 0)
        TbGetFontName(font, name);
    if (name[0] != 0)
        std::memcpy(description.faceName, name + 1, std::min<size_t>(name[0], kNativeFontFaceNameMax));
    else
        std::strncpy(description.faceName, kFallbackFace, kNativeFontFaceNameMax);
    return NativeFontCreate(description);
}

// A device context of its own for measuring.
class MeasuringDC {
public:
    MeasuringDC(int16_t font, int16_t size, uint8_t style) : fDC(NativeDCCreateMemory()), fFont(MakeFont(font, size, style))
    {
        if (fDC != nullptr && fFont != nullptr)
            fOld = NativeDCSelectFont(fDC, fFont);
    }
    ~MeasuringDC()
    {
        if (fDC != nullptr && fFont != nullptr)
            (void)NativeDCSelectFont(fDC, fOld);   // drawing on a device context always goes through
        if (fFont != nullptr)
            NativeFontDelete(fFont);
        if (fDC != nullptr)
            NativeDCDelete(fDC);
    }
    MeasuringDC(const MeasuringDC&) = delete;
    MeasuringDC& operator=(const MeasuringDC&) = delete;
    NativeDCRef DC() const { return fFont != nullptr ? fDC : nullptr; }

private:
    NativeDCRef fDC;
    NativeFontRef fFont;
    NativeFontRef fOld = nullptr;
};

int32_t Width(NativeDCRef dc, const std::u16string& units)
{
    if (dc == nullptr)
        return int32_t(units.size()) * 7;
    int32_t width = 0;
    int32_t height = 0;
    // Drawing on a device context always goes through.
    (void)NativeDCGetTextExtent(dc, reinterpret_cast<const uint16_t*>(units.data()), int32_t(units.size()), &width,
        &height);
    return width;
}

// Draws units with the font selected into the port's surface.
void TextOut(NativeDCRef dc, int32_t h, int32_t top, const std::u16string& units, int16_t font, int16_t size,
    uint8_t style, NativeColor colour)
{
    NativeFontRef made = MakeFont(font, size, style);
    if (made == nullptr)
        return;
    NativeFontRef old = NativeDCSelectFont(dc, made);
    const NativeBackMode oldMode = NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
    const NativeColor oldColour = NativeDCSetTextColor(dc, colour);
    // Drawing on a device context always goes through.
    (void)NativeDCTextOut(dc, h, top, reinterpret_cast<const uint16_t*>(units.data()), int32_t(units.size()));
    // Drawing on a device context always goes through.
    (void)NativeDCSetTextColor(dc, oldColour);
    (void)NativeDCSetBackMode(dc, oldMode);   // drawing on a device context always goes through
    (void)NativeDCSelectFont(dc, old);   // drawing on a device context always goes through
    NativeFontDelete(made);
}

} // namespace

int16_t ToolDefaultFont()
{
    return sDefaultFont;
}

int16_t ToolDefaultSize()
{
    return sDefaultSize;
}

void SetToolDefaultFont(int16_t font, int16_t size)
{
    sDefaultFont = font;
    sDefaultSize = size > 0 ? size : 12;
}

NativeDCRef CurrentToolDC()
{
    GrafPtr port = TbGetPort();
    return port != nullptr && TbGetPortWindow(port) != nullptr ? TbGetPortDC(port) : nullptr;
}

void ToolFillRect(const Rect& rect, NativeColor colour)
{
    NativeDCRef dc = CurrentToolDC();
    if (dc == nullptr || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    NativeBrushRef brush = NativeBrushCreateSolid(colour);
    // The rectangle's right and bottom are outside it; the device context's
    // fill takes the last pixels inside. Drawing on a device context always
    // goes through.
    (void)NativeDCFillRectangle(dc, rect.left, rect.top, rect.right + 1, rect.bottom + 1, brush);
    NativeBrushDelete(brush);
}

void ToolFrameRect(const Rect& rect, NativeColor colour)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    ToolFillRect(Rect{rect.top, rect.left, int16_t(rect.top + 1), rect.right}, colour);
    ToolFillRect(Rect{int16_t(rect.bottom - 1), rect.left, rect.bottom, rect.right}, colour);
    ToolFillRect(Rect{rect.top, rect.left, rect.bottom, int16_t(rect.left + 1)}, colour);
    ToolFillRect(Rect{rect.top, int16_t(rect.right - 1), rect.bottom, rect.right}, colour);
}

void ToolLine(int32_t h0, int32_t v0, int32_t h1, int32_t v1, NativeColor colour)
{
    const int32_t left = std::min(h0, h1);
    const int32_t right = std::max(h0, h1) + 1;
    const int32_t top = std::min(v0, v1);
    const int32_t bottom = std::max(v0, v1) + 1;
    if (h0 != h1 && v0 != v1)
        return;
    ToolFillRect(Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)}, colour);
}

void ToolInvertFrame(const Rect& rect, int32_t thickness)
{
    NativeDCRef dc = CurrentToolDC();
    if (dc == nullptr || rect.right - rect.left <= 2 * thickness || rect.bottom - rect.top <= 2 * thickness)
        return;
    // Drawing on a device context always goes through.
    (void)NativeDCInvertRect(dc, rect.left, rect.top, rect.right, rect.top + thickness);
    // Drawing on a device context always goes through.
    (void)NativeDCInvertRect(dc, rect.left, rect.bottom - thickness, rect.right, rect.bottom);
    // Drawing on a device context always goes through.
    (void)NativeDCInvertRect(dc, rect.left, rect.top + thickness, rect.left + thickness, rect.bottom - thickness);
    // Drawing on a device context always goes through.
    (void)NativeDCInvertRect(dc, rect.right - thickness, rect.top + thickness, rect.right, rect.bottom - thickness);
}

void ToolClipTo(const Rect& rect)
{
    NativeDCRef dc = CurrentToolDC();
    if (dc == nullptr)
        return;
    (void)NativeDCSelectClipRegion(dc, nullptr);   // drawing on a device context always goes through
    // Drawing on a device context always goes through.
    (void)NativeDCIntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void ToolClipNone()
{
    NativeDCRef dc = CurrentToolDC();
    if (dc != nullptr)
        (void)NativeDCSelectClipRegion(dc, nullptr);   // drawing on a device context always goes through
}

ToolFontMetrics ToolMeasureFont(int16_t font, int16_t size, uint8_t style)
{
    ToolFontMetrics result;
    MeasuringDC measuring(font, size, style);
    NativeTextMetrics metrics{};
    if (measuring.DC() != nullptr && NativeDCGetTextMetrics(measuring.DC(), &metrics)) {
        result.ascent = metrics.ascent;
        result.descent = metrics.descent;
        result.leading = metrics.externalLeading;
    }
    return result;
}

int32_t ToolTextWidth(const std::string& text, int16_t font, int16_t size, uint8_t style)
{
    MeasuringDC measuring(font, size, style);
    return Width(measuring.DC(), Units(text));
}

void ToolDrawTextAt(int32_t h, int32_t baseline, const std::string& text, int16_t font, int16_t size,
    uint8_t style, NativeColor colour)
{
    NativeDCRef dc = CurrentToolDC();
    if (dc == nullptr || text.empty())
        return;
    const ToolFontMetrics metrics = ToolMeasureFont(font, size, style);
    TextOut(dc, h, baseline - metrics.ascent, Units(text), font, size, style, colour);
}

void ToolDrawWrappedText(const Rect& rect, const std::string& text, int16_t font, int16_t size, uint8_t style,
    int16_t justification, NativeColor colour)
{
    NativeDCRef dc = CurrentToolDC();
    if (dc == nullptr || text.empty())
        return;
    MeasuringDC measuring(font, size, style);
    const ToolFontMetrics metrics = ToolMeasureFont(font, size, style);
    const int32_t lineHeight = metrics.ascent + metrics.descent + metrics.leading;
    const int32_t width = rect.right - rect.left;
    // Lines broken at spaces (and at carriage returns) within the width.
    std::vector<std::string> lines;
    std::string line;
    std::string word;
    auto flushWord = [&]() {
        const std::string tried = line.empty() ? word : line + " " + word;
        if (!line.empty() && Width(measuring.DC(), Units(tried)) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = tried;
        }
        word.clear();
    };
    for (const char c : text) {
        if (c == ' ') {
            flushWord();
        } else if (c == '\r') {
            flushWord();
            lines.push_back(line);
            line.clear();
        } else {
            word.push_back(c);
        }
    }
    flushWord();
    lines.push_back(line);
    // Drawing on a device context always goes through.
    (void)NativeDCIntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    int32_t top = rect.top;
    for (const std::string& shown : lines) {
        if (top >= rect.bottom)
            break;
        const std::u16string units = Units(shown);
        const int32_t w = Width(measuring.DC(), units);
        int32_t h = rect.left;
        if (justification == 1)
            h = rect.left + (width - w) / 2;
        else if (justification == -1)
            h = rect.right - w;
        TextOut(dc, h, top, units, font, size, style, colour);
        top += lineHeight;
    }
    (void)NativeDCSelectClipRegion(dc, nullptr);   // drawing on a device context always goes through
}

std::string ToolTextEditText(const TbTextEditRecord& record)
{
    const uint8_t* bytes = TbTextEditText(&record);
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), size_t(record.teLength))
                            : std::string();
}

void ToolDrawTextEdit(const TbTextEditRecord& record)
{
    NativeDCRef dc = CurrentToolDC();
    if (dc == nullptr)
        return;
    const Rect& view = record.viewRect;
    const std::string text = ToolTextEditText(record);
    const int32_t start = std::clamp<int32_t>(record.selStart, 0, int32_t(text.size()));
    const int32_t end = std::clamp<int32_t>(record.selEnd, start, int32_t(text.size()));
    const int16_t font = record.txFont;
    const int16_t size = record.txSize > 0 ? record.txSize : sDefaultSize;
    const int32_t left = record.destRect.left;
    const int32_t top = view.top;
    const int32_t lineHeight = record.lineHeight > 0 ? record.lineHeight : size + 4;
    // Drawing on a device context always goes through.
    (void)NativeDCIntersectClipRect(dc, view.left, view.top, view.right, view.bottom);
    const int32_t before = ToolTextWidth(text.substr(0, size_t(start)), font, size, record.txFace);
    if (record.active && end > start) {
        const int32_t selected = ToolTextWidth(text.substr(0, size_t(end)), font, size, record.txFace);
        ToolFillRect(Rect{int16_t(top), int16_t(left + before), int16_t(top + lineHeight), int16_t(left + selected)},
            kToolHighlight);
    }
    MeasuringDC measuring(font, size, record.txFace);
    const std::u16string all = Units(text);
    TextOut(dc, left, top, all, font, size, record.txFace, kToolBlack);
    if (record.active && end > start) {
        // The selected characters again, white over the highlight.
        const int32_t selectedLeft = left + before;
        const int32_t selectedRight = left + ToolTextWidth(text.substr(0, size_t(end)), font, size, record.txFace);
        // Drawing on a device context always goes through.
        (void)NativeDCIntersectClipRect(dc, selectedLeft, top, selectedRight, top + lineHeight);
        TextOut(dc, left, top, all, font, size, record.txFace, kToolWhite);
    } else if (record.active) {
        ToolFillRect(Rect{int16_t(top), int16_t(left + before), int16_t(top + lineHeight), int16_t(left + before + 1)},
            kToolBlack);
    }
    (void)NativeDCSelectClipRegion(dc, nullptr);   // drawing on a device context always goes through
}

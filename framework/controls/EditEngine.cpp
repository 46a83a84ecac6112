#include "framework/controls/EditEngine.h"

#include "framework/controls/VFrameTextEdit.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPoint.h"

#include "framework/core/VString.h"
#include "framework/core/VText.h"

#include "framework/core/VIntlMgr.h"

#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeRichText.h"

#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbPortColor.h"
#include "platform/toolbox/TbTextEdit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The engine's creation flags: transparent (0x40) and 0x4.
constexpr uint32_t kEngineCreationFlags = 0x44;

std::unique_ptr<VFrameTextEdit> sEngine;

uint32_t ColourRefOf(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
}

// The font the engine lays the text out in: the painter's own (as an edit
// box takes it), else one made from the style.
NativeFont* StyleFont(VPainter* painter, const EngineTextStyle& style, bool* owned)
{
    *owned = false;
    if (painter != nullptr) {
        (void)painter->GetFontAscent();   // makes the painter's font
        if (NativeFont* font = painter->GetNativeFont())
            return font;
    }
    NativeFontDescription description;
    unsigned char name[256] = {};
    TbGetFontName(style.fontNumber, name);
    const std::string face = MacTextToUtf8(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    std::strncpy(description.faceName, face.c_str(), sizeof description.faceName - 1);
    description.height = -std::clamp(style.size, 1, 2000);
    description.weight = style.bold ? 700 : 400;
    description.italic = style.italic ? 1 : 0;
    description.underline = style.underline ? 1 : 0;
    description.strikeOut = style.strike ? 1 : 0;
    NativeFont* font = NativeFontCreate(description);
    *owned = font != nullptr;
    return font;
}

NativeRichAlign AlignmentOf(int16_t horizontal)
{
    switch (horizontal) {
    case 1: return NativeRichAlign::kCentre;
    case 2: return NativeRichAlign::kRight;
    default: return NativeRichAlign::kLeft;   // 0, and the editor's default
    }
}

// Steps shared by drawing and measuring: the style, the options, the
// dialect, the place, the text; then the measure, and the text cut with an
// ellipsis when asked and too wide. Answers the measured size.
void PrepareEngine(VPainter* painter, const VString& text, int16_t horizontal, const VRect& rect, bool ellipsis,
    bool centred, const EditEngineDialect* dialect, bool sizeAsPixels, int32_t* width, int32_t* height)
{
    VFrameTextEdit& engine = *sEngine;
    EngineTextStyle style;
    GetEngineTextStyle(painter, rect.Height(), &style, centred, sizeAsPixels);
    // Each option answers done or, for a bit the control lacks, nothing to
    // refuse: the engine is made with all of them.
    (void)engine.SetOption(kTextEditOptionMultiline, style.multiLine);
    (void)engine.SetOption(0x80000, style.multiLine2);
    bool rightToLeft = false;
    if (dialect != nullptr) {
        (void)engine.SetIntlMgr(dialect->dialect);   // the engine keeps the manager
        rightToLeft = dialect->rightToLeft;
    } else {
        (void)engine.SetIntlMgr(0);   // the engine keeps the manager
        rightToLeft = IntlMgrFlag9(0) && IntlMgrFlag8(0);
    }
    (void)engine.SetOption(kTextEditOptionRightToLeft, rightToLeft);   // an option the control has
    engine.SetRightToLeft(rightToLeft);
    engine.MoveTo(rect.X(), rect.Y(), /*redraw=*/0);
    engine.Resize(rect.Width(), rect.Height(), /*redraw=*/0);
    bool owned = false;
    NativeFont* font = StyleFont(painter, style, &owned);
    if (font != engine.GetTextFont())
        engine.SetTextFont(font);
    if (owned)
        NativeFontRelease(font);   // the engine keeps its own reference
    // The colour is the one of text without its own: the engine's text
    // carries no character styles, so that it is laid out whole.
    engine.SetTextColour(style.colour);
    engine.SetText(text, kTextEditReplaceAll);
    (void)engine.SetAlignment(AlignmentOf(horizontal), kTextEditScopeAll);   // setters answer 0
    engine.MeasureText(width, height, nullptr, false);
    if (ellipsis && rect.Width() < *width) {
        VText cut;
        cut.FromString(text);
        TruncateWithEllipsis(cut, rect.Width());
        engine.SetText(cut, kTextEditReplaceAll);
        (void)engine.SetAlignment(AlignmentOf(horizontal), kTextEditScopeAll);   // setters answer 0
        engine.MeasureText(width, height, nullptr, false);
    }
}

} // namespace

void CreateSharedEditEngine()
{
    if (sEngine != nullptr)
        return;
    const VRect empty(0, 0, 0, 0);
    const VPoint point(1, 1);
    sEngine = std::make_unique<VFrameTextEdit>(nullptr, kEngineCreationFlags, &empty, &point);
}

void DisposeSharedEditEngine()
{
    sEngine.reset();
}

VFrameTextEdit* SharedEditEngine()
{
    return sEngine.get();
}

void GetEngineTextStyle(VPainter* painter, int32_t boxHeight, EngineTextStyle* out, bool singleLine,
    bool sizeAsPixels)
{
    if (out == nullptr)
        return;
    EngineTextStyle style;
    if (painter != nullptr) {
        VText name;
        painter->GetFontName(name);
        unsigned char mac[256] = {};
        name.ToPString(mac, 255, kCharSetMacRoman);
        TbGetFontNumber(mac, &style.fontNumber);
        uint8_t red = 0, green = 0, blue = 0;
        painter->GetTextColorParts(&red, &green, &blue);
        style.colour = ColourRefOf(red, green, blue);
        style.bold = painter->IsBold();
        style.italic = painter->IsItalic();
        style.underline = painter->IsUnderline();
        style.strike = (painter->GetFontStyle() & 0x08) != 0;
        const double size = painter->GetFontSize();
        if (sizeAsPixels) {
            style.size = int32_t(size);
        } else {
            const int32_t dpi = NativeGetDisplayMetrics().logPixelsY;
            style.size = int32_t(double(dpi) * size / 72.0 + 0.5);
        }
    } else if (GrafPtr port = TbGetPort()) {
        style.fontNumber = port->txFont;
        style.size = port->txSize > 0 ? port->txSize : 12;
        style.bold = (port->txFace & 0x01) != 0;
        style.italic = (port->txFace & 0x02) != 0;
        style.underline = (port->txFace & 0x04) != 0;
        style.strike = (port->txFace & 0x08) != 0;
        RGBColor fore{};
        TbGetForeColorRGB(&fore);
        style.colour = ColourRefOf(uint8_t(fore.red >> 8), uint8_t(fore.green >> 8), uint8_t(fore.blue >> 8));
    }
    // One line's height: the painter's font's (the port's metrics would be
    // made in the port's own font), else the current port's; the sum is a
    // 16-bit value, as the port's metrics are.
    int16_t line = 0;
    if (painter != nullptr) {
        line = int16_t(painter->GetFontAscent() + painter->GetFontDescent() + painter->GetFontLeading() + 1);
    } else {
        TbFontInfo info{};
        TbGetFontInfo(&info);
        line = int16_t(info.ascent + info.descent + info.leading + 1);
    }
    const bool multi = !singleLine && boxHeight > int32_t(line) * 3 / 2;
    style.multiLine = multi;
    style.multiLine2 = multi;
    *out = style;
}

int32_t DrawTextWithEditEngine(const EditEngineTextRequest& request)
{
    if (sEngine == nullptr || request.text == nullptr)
        return 0;
    int32_t width = 0, height = 0;
    PrepareEngine(request.painter, *request.text, request.horizontal, request.rect, request.ellipsis,
        request.centred, request.dialect, request.sizeAsPixels, &width, &height);
    VRect drawn(request.rect.X(), request.rect.Y(), request.rect.Width(), request.rect.Height());
    const int32_t top = request.rect.Y();
    const int32_t boxHeight = request.rect.Height();
    if (request.centred) {
        drawn = VRect(request.rect.X(), top + boxHeight / 2 - height / 2 - 1, request.rect.Width(), height);
        sEngine->MoveTo(drawn.X(), drawn.Y(), /*redraw=*/0);
        sEngine->Resize(drawn.Width(), drawn.Height(), /*redraw=*/0);
    } else if (request.vertical == 1) {
        drawn = VRect(request.rect.X(), top + (boxHeight - height) / 2 + 1, request.rect.Width(), boxHeight);
    } else if (request.vertical == 2) {
        drawn = VRect(request.rect.X(), top + (boxHeight - height), request.rect.Width(), boxHeight);
    }
    // The box keeps its bottom: a placed text is drawn no lower than it.
    if (!request.centred && drawn.Y() + drawn.Height() > top + boxHeight)
        drawn = VRect(drawn.X(), drawn.Y(), drawn.Width(), std::max(0, top + boxHeight - drawn.Y()));
    return sEngine->DrawToPainter(request.painter, drawn, request.device);
}

int32_t MeasureMacTextWithEditEngine(const EditEngineMeasureRequest& request)
{
    if (sEngine == nullptr || request.text == nullptr)
        return 0;
    int32_t width = 0, height = 0;
    PrepareEngine(request.painter, *request.text, request.horizontal, request.rect, request.ellipsis,
        request.centred, nullptr, request.sizeAsPixels, &width, &height);
    if (request.centred) {
        const int32_t top = request.rect.Y() + request.rect.Height() / 2 - height / 2;
        sEngine->MoveTo(request.rect.X(), top, /*redraw=*/0);
        sEngine->Resize(request.rect.Width(), height, /*redraw=*/0);
        sEngine->MeasureText(&width, &height, nullptr, request.device);
    }
    if (request.width != nullptr)
        *request.width = width;
    if (request.height != nullptr)
        *request.height = height;
    return 0;
}

void TruncateWithEllipsis(VString& text, int32_t width)
{
    if (sEngine == nullptr)
        return;
    std::u16string units = TextEditUnitsOf(text);
    TruncateWithEllipsis(units, width, sEngine->GetTextFont());
    TextEditStringFromUnits(units, text);
}

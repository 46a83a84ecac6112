// The seven look handlers in the framework's look table, and the hooks
// through which the painter and the framework core ask them.
#include "framework/ui/LookHandlerTable.h"

#include "framework/ui/VCopLookHandler.h"
#include "framework/ui/VMacLookHandler.h"
#include "framework/ui/VWinLookHandler.h"
#include "framework/ui/VXPLookHandler.h"

#include "framework/ui/GraphicsLayerAnswers.h"
#include "framework/ui/LookElementHooks.h"

#include "framework/graphics/PaintingLayer.h"
#include "framework/graphics/VPainter.h"

#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/util/LookTable.h"

namespace {

constexpr uint8_t kStyleBold = 0x01;
constexpr uint8_t kStyleItalic = 0x02;

// A look object that is no handler still gets a colour here, from the shared palette, whereas
// HandlerFont answers false for it.
int32_t HandlerColor(VObject* look, int16_t index, void*)
{
    VLookHandler* handler = LookHandlerOf(look);
    if (handler == nullptr)
        return VLookHandler::PaletteColor(index);
    return handler->GetColor(index);
}

// The owner's device context gives the resolution when the owner is a
// painter; the style takes the QuickDraw bits and the face the font's
// number.
bool HandlerFont(VObject* look, VObject* owner, int16_t element, VString* name, int16_t* size, int16_t* style,
    int16_t* face, void*)
{
    VLookHandler* handler = LookHandlerOf(look);
    if (handler == nullptr)
        return false;
    // The cast gives null both for a null owner and for one that is no painter; the handler is
    // then asked with a null device context.
    auto* painter = dynamic_cast<VPainter*>(owner);
    VStr<63> fontName;
    int16_t points = 0;
    uint8_t bold = 0, italic = 0;
    // The handler fills locals first, so when it fails the caller's outputs are all left
    // untouched. Each output is optional and is skipped when its pointer is null.
    if (!handler->GetFont(painter != nullptr ? painter->GetDC() : nullptr, element, &fontName, &points, &bold,
            &italic))
        return false;
    if (name != nullptr)
        name->FromVString(fontName);
    if (size != nullptr)
        *size = points;
    // Bold alone gives 1, italic alone 2, both together 3.
    if (style != nullptr)
        *style = int16_t((bold != 0 ? kStyleBold : 0) | (italic != 0 ? kStyleItalic : 0));
    if (face != nullptr)
        *face = gSystem != nullptr ? gSystem->GetFontId(fontName) : 0;
    return true;
}

// The look handlers answer the framework core's questions of look objects.
class HandlerLookAnswers final : public LookObjectAnswers {
public:
    int32_t StandardColor(VObject* look, int16_t index) override { return HandlerColor(look, index, nullptr); }
    bool Font(VObject* look, VObject* owner, int16_t element, VString* name, int16_t* size, int16_t* style,
        int16_t* face) override
    {
        return HandlerFont(look, owner, element, name, size, style, face, nullptr);
    }
};
// The address also serves as the mark by which ReleaseLookHandlers recognises that these answers
// are still the registered ones.
HandlerLookAnswers sLookAnswers;

// A label in the box, centred vertically, in the handler's font of the kind
// (or the painter's current one) and the colour; the painter's font and
// text colour come back afterwards.
class TextLabelDrawer final : public LookLabelDrawer {
public:
    void DrawLabel(VPainter& painter, const VLookHandler& handler, const VString& text, int32_t x, int32_t y,
        int32_t width, int32_t height, int32_t alignment, int32_t fontKind, uint32_t colour) override;
};
TextLabelDrawer sLabelDrawer;

void TextLabelDrawer::DrawLabel(VPainter& painter, const VLookHandler& handler, const VString& text, int32_t x,
    int32_t y, int32_t width, int32_t height, int32_t alignment, int32_t fontKind, uint32_t colour)
{
    // Everything changed below is saved first. The size needs its absolute flag as well, because
    // SetFontSize takes the two together.
    VStr<63> savedName;
    painter.GetFontName(savedName);
    const double savedSize = painter.GetFontSize();
    const bool savedAbsolute = painter.IsFontSizeAbsolute();
    const uint8_t savedStyle = painter.GetFontStyle();
    const uint32_t savedColour = painter.GetTextColor();
    // The call sets mode 1 and returns the mode to put back at the end.
    const int16_t savedMode = painter.SetTextMode(1);
    if (fontKind != kLookLabelCurrentFont) {
        VStr<63> name;
        int16_t points = 0;
        uint8_t bold = 0, italic = 0;
        // If the handler has no font for the kind, the label is still drawn, in the font the
        // painter already has.
        if (handler.GetFont(painter.GetDC(), fontKind, &name, &points, &bold, &italic)) {
            painter.SetFontName(name);
            painter.SetFontSize(points, false);
            painter.SetFontStyle(uint8_t((bold != 0 ? kStyleBold : 0) | (italic != 0 ? kStyleItalic : 0)));
        }
    }
    painter.SetTextColor(colour);
    // Every alignment other than kLookLabelLeft is passed on as 1, not only one particular value.
    const int16_t horizontal = alignment == kLookLabelLeft ? 0 : 1;
    painter.DrawTextInBox(text, horizontal, 1, x, y, width, height, /*truncate=*/true);
    painter.SetTextColor(savedColour);
    painter.SetTextMode(savedMode);
    // The font goes back even when it was not changed above, so no path needs to remember whether
    // it was.
    painter.SetFontName(savedName);
    painter.SetFontSize(savedSize, savedAbsolute);
    painter.SetFontStyle(savedStyle);
}

// Makes a new object on every call, even for kinds that share a class, so that each table slot
// holds a handler of its own. Kinds 2 and 3 fall to the default.
VLookHandler* NewHandlerOfKind(int32_t kind)
{
    switch (kind) {
    case 1:
    case 7:
        return new VMacLookHandler;
    case 4:
    case 5:
        return new VCopLookHandler;
    case 6:
        // The system version is asked only when the entry is made; an entry already in the table
        // keeps its class.
        if (LookTable::UsesXPLook(VSystem::GetOSVersionCode()))
            return new VXPLookHandler;
        return new VWinLookHandler;
    default:
        return new VWinLookHandler;
    }
}

} // namespace

// --- the table ---

bool LookTable::UsesXPLook(int32_t osVersionCode)
{
    // Two exact codes are compared, not a range, so any other code, higher ones included, gives
    // false.
    return osVersionCode == kOSVersionXP || osVersionCode == kOSVersionVistaOrLater;
}

void LookTable::Create()
{
    // Only empty slots are filled, so a look object set beforehand stays, even one that is no look
    // handler; Entry then gives null for that kind.
    for (int32_t kind = kFirstKind; kind <= kLastKind; ++kind) {
        if (GetLookByNumber(kind) == nullptr)
            SetLookObject(kind, NewHandlerOfKind(kind));
    }
    // These three registrations belong together: ReleaseLookHandlers takes all of them back. They
    // are made on every call, also when no slot was empty.
    SetLookObjectAnswers(sLookAnswers);
    SetGraphicsLayerPartOn(GraphicsLayerPart::kLookFonts, true);
    SetLookLabelDrawer(sLabelDrawer);
}

VLookHandler* LookTable::Entry(int32_t kind)
{
    return LookHandlerOf(GetLookByNumber(kind));
}

VLookHandler* GetLookHandler(int32_t kind)
{
    return LookTable::Entry(kind);
}

VLookHandler* GetCurrentLookHandler()
{
    return LookTable::Entry(GetPlatformLookNumber());
}

void RegisterLookTableWithPaintingLayer()
{
    // Only switches the part on; no handler is made until LookTable::Create runs.
    SetGraphicsLayerPartOn(GraphicsLayerPart::kLookTable, true);
}

void UnregisterLookTableWithPaintingLayer()
{
    SetGraphicsLayerPartOn(GraphicsLayerPart::kLookTable, false);
}

void ReleaseLookHandlers()
{
    // The hooks are taken back only while this table's own answers are registered. If others have
    // replaced them, the answers, the look fonts part and the label drawer are all left as they
    // are. The hooks go before the handlers are released, so they are not left registered for
    // looks that are gone.
    if (&CurrentLookObjectAnswers() == &sLookAnswers) {
        ResetLookObjectAnswers();
        SetGraphicsLayerPartOn(GraphicsLayerPart::kLookFonts, false);
        ResetLookLabelDrawer();
    }
    ReleaseLooks();
    // A handler made later may take a released one's place.
    VPainter::ForgetStandardFonts();
}

// --- the painter's side ---

VLookHandler* LookHandlerOf(VObject* look)
{
    // A null look gives null as well, so the result of an empty table slot can be passed straight
    // in.
    return dynamic_cast<VLookHandler*>(look);
}

bool DrawLookElementWith(VObject* look, VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label, const void* extra)
{
    VLookHandler* handler = LookHandlerOf(look);
    if (handler == nullptr)
        return false;
    // The handler's own result is passed on, so false can also come from a handler that was found.
    return handler->DrawElement(painter, element, state, x, y, width, height, label, extra);
}

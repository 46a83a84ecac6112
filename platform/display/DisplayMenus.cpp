// The menus drawn straight into the screen's pixels and through the device
// context's text drawing, as the window frames are.
#include "platform/display/DisplayMenus.h"

#include "platform/native/NativeCodePages.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeSystemColors.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>

namespace {

// The code page in which ToUtf16 reads the menu texts.
constexpr int32_t kMacRomanCodePage = 10000;
// The title of the application menu: one character with no glyph of its
// own in the system's character set, drawn as the program's mark.
constexpr uint8_t kApplicationMenuMark = 0x14;

// A borrowed view of the screen bitmap: one 32-bit word a pixel, the rows lying exactly width
// words apart. It owns nothing and holds only while the bitmap keeps its pixels.
struct Pixels {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
};

uint32_t SysPixel(int32_t index)
{
    return NativeColorToPixel(NativeSystemColor(index));
}

// Fills the columns left .. right - 1 of the rows top .. bottom - 1. The edges are clipped first,
// so a box hanging over the surface writes only its visible part: columns -3 to 5 fill 0 .. 4. All
// the glyphs, boxes and lines below go through here and do no clipping of their own.
void Fill(const Pixels& s, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t pixel)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, s.width);
    bottom = std::min(bottom, s.height);
    for (int32_t y = top; y < bottom; ++y)
        std::fill(s.pixels + size_t(y) * size_t(s.width) + left, s.pixels + size_t(y) * size_t(s.width) + right,
            pixel);
}

// Takes a Pascal string, its length in the first byte, and returns the number of units written.
// The caller's buffer must hold 256 units; a text has at most 255 characters.
int32_t ToUtf16(const unsigned char* text, uint16_t* out)
{
    int32_t count = NativeCodePageToUtf16(kMacRomanCodePage, text + 1, text[0], out, 256);
    // A count of 0 means that the conversion gave nothing. The text is then copied byte by byte,
    // with a question mark for each byte from 0x80 up, so that the ASCII part stays readable. An
    // empty text passes through here too and still gives 0.
    if (count == 0) {
        for (int32_t i = 0; i < text[0]; ++i)
            out[i] = text[1 + i] < 0x80 ? text[1 + i] : uint16_t('?');
        count = text[0];
    }
    return count;
}

// Draws the text with its left end at x, centred in the rows top .. bottom.
void Text(NativeDCRef dc, const unsigned char* text, int32_t x, int32_t top, int32_t bottom, NativeColor colour,
    NativeFontRef own = nullptr)
{
    if (text[0] == 0)
        return;
    // A menu without a font of its own is drawn in the system font, the same choice
    // MeasureMenuTextWidth makes, so that measured and drawn widths agree.
    NativeFontRef font = own != nullptr ? own : NativeStockFont(NativeStockFontKind::kSystem);
    if (font == nullptr)
        return;
    uint16_t units[256];
    const int32_t count = ToUtf16(text, units);
    // The device context is shared with the other drawing, so each setting changed here is kept
    // and put back below. Putting the font back also matters to DrawOpenMenu, which deletes the
    // menu's own font after its last text.
    NativeFontRef previousFont = NativeDCSelectFont(dc, font);
    const NativeColor previousColour = NativeDCSetTextColor(dc, colour);
    const NativeBackMode previousMode = NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
    const uint32_t previousAlign = NativeDCSetTextAlign(dc, 0);
    int32_t width = 0;
    int32_t height = 0;
    NativeDCGetTextExtent(dc, units, count, &width, &height);
    // Half the spare height goes above the text: in rows 20 .. 38 a text 14 high starts at 20 +
    // (18 - 14) / 2 = 22. A text taller than its row gives a negative half and sticks out above
    // and below alike.
    NativeDCTextOut(dc, x, top + (bottom - top - height) / 2, units, count);
    NativeDCSetTextAlign(dc, previousAlign);
    NativeDCSetBackMode(dc, previousMode);
    NativeDCSetTextColor(dc, previousColour);
    NativeDCSelectFont(dc, previousFont);
}

// Disabled texts are engraved: the highlight colour one pixel down and
// right, the grey text over it.
void ItemText(NativeDCRef dc, const unsigned char* text, int32_t x, const Rect& row, bool enabled, bool hilited,
    NativeFontRef font = nullptr)
{
    if (enabled) {
        Text(dc, text, x, row.top, row.bottom,
            NativeSystemColor(hilited ? kSysColorHighlightText : kSysColorMenuText), font);
        return;
    }
    // On a highlighted row the light copy is left out and only the grey text is drawn.
    if (!hilited)
        Text(dc, text, x + 1, row.top + 1, row.bottom + 1, NativeSystemColor(kSysColorButtonHighlight), font);
    Text(dc, text, x, row.top, row.bottom, NativeSystemColor(kSysColorGrayText), font);
}

// The native font of a menu's own font; null (the system's menu font)
// when it has none or it cannot be made. The caller deletes it.
NativeFontRef MakeMenuFont(const TbMenuFont* font)
{
    // A size of zero or less counts as no font, and the callers then fall back to the system font.
    if (font == nullptr || font->pixelSize <= 0)
        return nullptr;
    NativeFontDescription description;
    description.height = -font->pixelSize;
    description.weight = font->bold ? kNativeFontWeightBold : kNativeFontWeightNormal;
    description.italic = font->italic ? 1 : 0;
    // The name ends at its zero or at kNativeFontFaceNameMax units, whichever comes first; a
    // longer name is cut.
    for (int32_t i = 0; i < kNativeFontFaceNameMax && font->faceName[i] != 0; ++i)
        description.faceName[i] = font->faceName[i];
    return NativeFontCreate(description);
}

void CheckGlyph(const Pixels& s, int32_t left, const Rect& row, uint32_t pixel)
{
    // A tick seven pixels wide: down three, then up four, two pixels thick.
    const int32_t x = left + 6;
    // In a row from 20 to 38, y is 20 + 9 - 1 = 28. The stroke down starts at row 28 and moves one
    // row lower with each column; the stroke up starts at row 29 and ends three columns later at
    // row 26.
    const int32_t y = row.top + (row.bottom - row.top) / 2 - 1;
    for (int32_t i = 0; i < 3; ++i)
        Fill(s, x + i, y + i, x + i + 1, y + i + 3, pixel);
    for (int32_t i = 0; i < 4; ++i)
        Fill(s, x + 3 + i, y + 1 - i, x + 4 + i, y + 4 - i, pixel);
}

void ArrowGlyph(const Pixels& s, const Rect& row, uint32_t pixel)
{
    // The arrow lies within the column kept free at the row's right edge, which DrawOpenMenu
    // leaves out when it places the key texts.
    const int32_t x = row.right - kTbMenuArrowColumn + 5;
    const int32_t middle = row.top + (row.bottom - row.top) / 2;
    // Columns of 7, 5, 3 and 1 pixels around the middle row make a triangle that points right.
    for (int32_t i = 0; i < 4; ++i)
        Fill(s, x + i, middle - 3 + i, x + i + 1, middle + 4 - i, pixel);
}

// A 9 x 9 frame with a 3 x 3 square inside, centred in the title.
void ApplicationGlyph(const Pixels& s, const Rect& title, uint32_t pixel)
{
    // For a title from 10 to 30 the middle is 20 and the frame covers columns 16 .. 24, with the
    // square in 19 .. 21.
    const int32_t left = (title.left + title.right) / 2 - 4;
    const int32_t top = (title.top + title.bottom) / 2 - 4;
    Fill(s, left, top, left + 9, top + 1, pixel);
    Fill(s, left, top + 8, left + 9, top + 9, pixel);
    Fill(s, left, top, left + 1, top + 9, pixel);
    Fill(s, left + 8, top, left + 9, top + 9, pixel);
    Fill(s, left + 3, top + 3, left + 6, top + 6, pixel);
}

// Two nested one-pixel frames over a filled box. The order decides the corners: the dark and
// shadow lines come last and so own the top right and bottom left corners, where they meet the
// light ones.
void RaisedBox(const Pixels& s, const Rect& r)
{
    Fill(s, r.left, r.top, r.right, r.bottom, SysPixel(kSysColorMenu));
    const uint32_t light = SysPixel(kSysColorButtonFace);
    const uint32_t white = SysPixel(kSysColorButtonHighlight);
    const uint32_t shadow = SysPixel(kSysColorButtonShadow);
    const uint32_t dark = SysPixel(kSysColor3DDarkShadow);
    Fill(s, r.left, r.top, r.right, r.top + 1, light);
    Fill(s, r.left, r.top, r.left + 1, r.bottom, light);
    Fill(s, r.left + 1, r.top + 1, r.right - 1, r.top + 2, white);
    Fill(s, r.left + 1, r.top + 1, r.left + 2, r.bottom - 1, white);
    Fill(s, r.left, r.bottom - 1, r.right, r.bottom, dark);
    Fill(s, r.right - 1, r.top, r.right, r.bottom, dark);
    Fill(s, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, shadow);
    Fill(s, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, shadow);
}

// An arrow of seven pixels at its base in the middle of a scroll zone,
// pointing up for the top zone and down for the bottom one.
void ZoneArrow(const Pixels& s, const Rect& zone, bool up, uint32_t pixel)
{
    const int32_t centre = (zone.left + zone.right) / 2;
    const int32_t top = (zone.top + zone.bottom) / 2 - 2;
    // The rows are 1, 3, 5 and 7 pixels wide from the tip to the base. Pointing up, the tip is the
    // top row; pointing down, the same rows are laid from the bottom row upwards.
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t y = up ? top + i : top + 3 - i;
        Fill(s, centre - i, y, centre + i + 1, y + 1, pixel);
    }
}

// A scroll zone of an open menu taller than the screen: highlighted while
// active, its arrow in the menu's text colour (grey in a disabled menu).
void DrawScrollZone(const Pixels& s, const TbMenuLevel& level, int8_t zone)
{
    const Rect r = TbMenuScrollZoneRect(level, zone);
    // A bottom of 0 marks a zone that is not shown, as it does for an item's row in
    // DrawItemInPlace.
    if (r.bottom == 0)
        return;
    const bool active = level.zone == zone;
    Fill(s, r.left, r.top, r.right, r.bottom, SysPixel(active ? kSysColorHighlight : kSysColorMenu));
    // Item 0 stands for the menu as a whole.
    const int32_t ink = active ? kSysColorHighlightText
                               : (TbIsMenuItemEnabled(level.menu, 0) ? kSysColorMenuText : kSysColorGrayText);
    ZoneArrow(s, r, zone == kTbMenuTopZone, SysPixel(ink));
}

// What the rows of one open menu share. DrawOpenMenu works it out once, and it owns the font and
// deletes it; a null font means the system font.
struct MenuColumns {
    int32_t key = 0;   // where the key texts start
    NativeFontRef font = nullptr;
};

// One visible item of an open menu in its row.
void DrawItemInPlace(NativeDCRef dc, const Pixels& s, const TbMenuLevel& level, int16_t item,
    const MenuColumns& columns)
{
    const Rect row = TbMenuItemRect(level, item);
    if (row.bottom == 0)
        return;
    // A separator is done before the highlight is looked at, so it is never drawn highlighted. In
    // a row from 20 to 36 the shadow line is row 27 and the light line row 28, which together look
    // like a groove.
    if (TbIsSeparatorItem(level.menu, item)) {
        const int32_t middle = row.top + (row.bottom - row.top) / 2 - 1;
        Fill(s, row.left + 1, middle, row.right - 1, middle + 1, SysPixel(kSysColorButtonShadow));
        Fill(s, row.left + 1, middle + 1, row.right - 1, middle + 2, SysPixel(kSysColorButtonHighlight));
        return;
    }
    const bool hilited = item == level.hilited;
    // An item of a disabled menu is grey even when the item itself is enabled.
    const bool enabled = TbIsMenuItemEnabled(level.menu, 0) && TbIsMenuItemEnabled(level.menu, item);
    // The highlight has to be filled before the tick, the texts and the arrow, which are drawn
    // over it; the texts have a transparent background.
    if (hilited)
        Fill(s, row.left, row.top, row.right, row.bottom, SysPixel(kSysColorHighlight));
    const uint32_t ink = hilited ? SysPixel(enabled ? kSysColorHighlightText : kSysColorGrayText)
                                 : SysPixel(enabled ? kSysColorMenuText : kSysColorGrayText);
    // An item with the command kTbSubmenuKey gets no tick even when its mark is not 0.
    if (TbGetItemMark(level.menu, item) != 0 && TbGetItemCmd(level.menu, item) != kTbSubmenuKey)
        CheckGlyph(s, row.left, row, ink);
    // Room for the length byte and 255 characters. The buffer is used again for the key text once
    // the item's own text is drawn.
    unsigned char text[256];
    TbGetMenuItemText(level.menu, item, text);
    ItemText(dc, text, row.left + kTbMenuCheckColumn, row, enabled, hilited, columns.font);
    TbMenuKeyText(level.menu, item, text);
    ItemText(dc, text, columns.key, row, enabled, hilited, columns.font);
    if (TbItemSubmenu(level.menu, item) != nullptr)
        ArrowGlyph(s, row, ink);
}

void DrawOpenMenu(NativeDCRef dc, const Pixels& s, const TbMenuLevel& level)
{
    RaisedBox(s, level.bounds);
    // An owner-drawn menu returns before a font is made, so nothing is left to delete on this
    // path. Without a draw function the box stays empty.
    if (const TbMenuDefinition* definition = TbGetMenuDefinition(level.menu)) {
        // The owner draws the body and leaves the device context as it found it.
        if (definition->draw != nullptr)
            definition->draw(definition->owner, dc, TbMenuBodyRect(level), level.hilited);
        return;
    }
    const int16_t count = TbCountMenuItems(level.menu);
    MenuColumns columns;
    columns.font = MakeMenuFont(TbGetMenuFont(level.menu));
    int32_t keyColumn = 0;
    // The key texts of all the items are measured, also of those scrolled out of sight, so that
    // the column stays in its place while the menu scrolls. Texts 30 and 42 wide give a column of
    // 42, and both start at its left edge.
    for (int16_t item = 1; item <= count; ++item) {
        unsigned char text[256];
        TbMenuKeyText(level.menu, item, text);
        if (text[0] != 0)
            keyColumn = std::max(keyColumn, TbMeasureMenuTextIn(level.menu, text));
    }
    columns.key = level.bounds.right - kTbMenuBorder - kTbMenuArrowColumn - keyColumn;
    const int16_t last = TbMenuLastVisible(level);
    // Items count from 1, so a first visible item below that is raised to 1; item 0 would mean the
    // menu itself.
    for (int16_t item = std::max<int16_t>(level.first, 1); item <= last; ++item)
        DrawItemInPlace(dc, s, level, item, columns);
    // The zones come after the items and so lie on top wherever the two meet.
    DrawScrollZone(s, level, kTbMenuTopZone);
    DrawScrollZone(s, level, kTbMenuBottomZone);
    NativeFontDelete(columns.font);
}

} // namespace

int32_t MeasureMenuTextWidth(const unsigned char* text, const TbMenuFont* menuFont)
{
    if (text == nullptr || text[0] == 0)
        return 0;
    // The menu's own font is made for this one measurement and deleted on both ways out; the stock
    // font is only borrowed.
    NativeFontRef own = MakeMenuFont(menuFont);
    NativeFontRef font = own != nullptr ? own : NativeStockFont(NativeStockFontKind::kSystem);
    NativeDCRef dc = NativeDCCreateMemory();
    // Without a font or a device context the width is estimated from the length byte: 12
    // characters count as 12 times kTbMenuCharWidth.
    if (font == nullptr || dc == nullptr) {
        NativeDCDelete(dc);
        NativeFontDelete(own);
        return int32_t(text[0]) * kTbMenuCharWidth;
    }
    uint16_t units[256];
    const int32_t count = ToUtf16(text, units);
    NativeFontRef previous = NativeDCSelectFont(dc, font);
    int32_t width = 0;
    int32_t height = 0;
    NativeDCGetTextExtent(dc, units, count, &width, &height);
    // The font is taken out of the device context before either of them is deleted.
    NativeDCSelectFont(dc, previous);
    NativeDCDelete(dc);
    NativeFontDelete(own);
    return width;
}

void DrawMenuBarAndMenus(NativeDeviceContext* screen)
{
    // The pixels written directly and the texts drawn through the device context must land in the
    // same bitmap, so it is taken from the screen's own context. Without one nothing is drawn.
    NativeBitmapRef bitmap = NativeDCGetBitmap(screen);
    const int16_t barHeight = TbGetMenuBarHeight();
    if (bitmap == nullptr)
        return;
    const Pixels s{NativeBitmapPixels(bitmap), NativeBitmapWidth(bitmap), NativeBitmapHeight(bitmap)};
    const TbMenuTrackState& state = TbGetMenuTrackState();
    if (barHeight > 0) {
        Fill(s, 0, 0, s.width, barHeight, SysPixel(kSysColorMenu));
        // The bar's last row is its border line: a bar 20 high has the menu colour in rows 0 .. 18
        // and the line in row 19.
        Fill(s, 0, barHeight - 1, s.width, barHeight, SysPixel(kSysColorButtonShadow));
        const int16_t count = TbCountMenuBarMenus();
        const int16_t hiliteId = TbHilitedMenu();
        for (int16_t n = 1; n <= count; ++n) {
            MenuHandle menu = TbGetMenuBarMenu(n);
            const Rect title = TbMenuTitleRect(n);
            // While a menu is tracked the title is matched by its place in the bar; otherwise the
            // highlighted menu is matched by its id, where 0 means none.
            const bool hilited = (state.tracking && state.title == n)
                || (!state.tracking && hiliteId != 0 && TbGetMenuID(menu) == hiliteId);
            const bool enabled = TbIsMenuItemEnabled(menu, 0);
            // The fields run top, left, bottom, right. The row is one pixel shorter than the
            // title, so the highlight leaves the title's last row alone.
            const Rect row{title.top, title.left, int16_t(title.bottom - 1), title.right};
            if (hilited)
                Fill(s, row.left, row.top, row.right, row.bottom, SysPixel(kSysColorHighlight));
            unsigned char text[256];
            TbGetMenuTitle(menu, text);
            // Only a title of exactly this one character becomes the mark, and the mark looks the
            // same whether the menu is enabled or not.
            if (text[0] == 1 && text[1] == kApplicationMenuMark)
                ApplicationGlyph(s, row, SysPixel(hilited ? kSysColorHighlightText : kSysColorMenuText));
            else
                ItemText(screen, text, title.left + kTbMenuTitlePadding, row, enabled, hilited);
        }
    }
    // Menus are open only during tracking. They are drawn after the bar and so over it.
    if (!state.tracking)
        return;
    // From the first level to the deepest, so that a submenu covers the menu it came from.
    for (int16_t d = 0; d < state.depth; ++d)
        DrawOpenMenu(screen, s, state.levels[d]);
}

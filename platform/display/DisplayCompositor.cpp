// The window list drawn into the screen's surface. Rectangles are filled
// straight into the pixels; the title goes through the device context's
// text drawing and the outline through its region framing.
#include "platform/display/DisplayCompositor.h"

#include "platform/display/DisplayMenus.h"

#include "platform/native/NativeCodePages.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeSystemColors.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Repaints the whole screen surface from scratch on each call, so nothing drawn earlier has to be
// erased. Control runs down one path: the background, then the visible windows from back to front
// so that nearer ones cover farther ones, then the menus and the drag outline. Two ways of drawing
// reach the same bitmap: FillRect and the helpers built on it write raw 32-bit pixels through a
// Surface, while titles and the outline use the device context. The helpers keep no state, and the
// title and outline code puts back the context colours and modes it changes.
constexpr int32_t kMacRomanCodePage = 10000;
constexpr int32_t kTitleInset = 4;   // the title's distance from the caption's left end
constexpr uint8_t kGrayRows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

// A borrowed view of the bitmap's pixels, without ownership. Rows are packed with no padding, so
// the pixel at (x, y) is pixels[y * width + x]; the view is good only while the bitmap lives.
struct Surface {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
};

uint32_t SysPixel(int32_t index)
{
    return NativeColorToPixel(NativeSystemColor(index));
}

// Right and bottom are exclusive. The clipping here is what lets the callers pass window
// coordinates as they are, even partly off the screen: left -3 and right 5 fill columns 0 to 4.
void FillRect(const Surface& s, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t pixel)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, s.width);
    bottom = std::min(bottom, s.height);
    // Wholly off the surface (a frame left or above the screen): nothing.
    if (right <= left || bottom <= top)
        return;
    // The first row filled, the others copied from it: the whole screen is
    // filled on every refresh, and a row's copy is one block move.
    uint32_t* const first = s.pixels + size_t(top) * size_t(s.width) + left;
    const size_t count = size_t(right - left);
    std::fill(first, first + count, pixel);
    for (int32_t y = top + 1; y < bottom; ++y)
        std::memcpy(s.pixels + size_t(y) * size_t(s.width) + left, first, count * sizeof *first);
}

// A one-pixel edge: top and left in one colour, bottom and right in another.
void Edge(const Surface& s, const Rect& r, uint32_t topLeft, uint32_t bottomRight)
{
    // The strips overlap at the corners and the later ones win: the top right and bottom left
    // pixels end in the bottomRight colour, which the raised look of the borders depends on.
    FillRect(s, r.left, r.top, r.right, r.top + 1, topLeft);
    FillRect(s, r.left, r.top, r.left + 1, r.bottom, topLeft);
    FillRect(s, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    FillRect(s, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

// The casts are needed because int16_t arithmetic is done in int, and brace initialisation refuses
// to narrow it back silently.
Rect Inset(const Rect& r, int16_t by)
{
    return Rect{int16_t(r.top + by), int16_t(r.left + by), int16_t(r.bottom - by), int16_t(r.right - by)};
}

// The raised border of a window or a button: light outside, shadow inside.
void RaisedBorder(const Surface& s, const Rect& r)
{
    // Two rings of one pixel each, so the border takes two pixels from each side of r.
    Edge(s, r, SysPixel(kSysColorButtonFace), SysPixel(kSysColor3DDarkShadow));
    Edge(s, Inset(r, 1), SysPixel(kSysColorButtonHighlight), SysPixel(kSysColorButtonShadow));
}

void DrawCloseGlyph(const Surface& s, const Rect& box, uint32_t pixel)
{
    // Two diagonals two pixels thick, in the middle 8 x 7 of the box.
    const int32_t left = box.left + 3;
    const int32_t top = box.top + 3;
    // The strokes shrink with the box. A box 13 pixels high and at least as wide gives size 6: i
    // runs from 0 to 6 for seven rows, and the two-pixel strokes reach column left + 7, eight
    // columns in all. Below 7 pixels size is negative and nothing is drawn.
    const int32_t size = std::min(box.right - box.left, box.bottom - box.top) - 7;
    for (int32_t i = 0; i <= size; ++i) {
        FillRect(s, left + i, top + i, left + i + 2, top + i + 1, pixel);
        FillRect(s, left + size - i, top + i, left + size - i + 2, top + i + 1, pixel);
    }
}

void DrawZoomGlyph(const Surface& s, const Rect& box, uint32_t pixel)
{
    const Rect frame = {int16_t(box.top + 2), int16_t(box.left + 3), int16_t(box.bottom - 3), int16_t(box.right - 3)};
    Edge(s, frame, pixel, pixel);
    // A second line under the top edge makes it two pixels thick, so the glyph looks like a small
    // window with a caption.
    FillRect(s, frame.left, frame.top + 1, frame.right, frame.top + 2, pixel);
}

// The face colour is filled first, since it covers the caption below; the two edge rings and the
// glyph then go on top of it.
void DrawTitleBox(const Surface& s, const Rect& box, bool close)
{
    FillRect(s, box.left, box.top, box.right, box.bottom, SysPixel(kSysColorButtonFace));
    Edge(s, box, SysPixel(kSysColorButtonHighlight), SysPixel(kSysColor3DDarkShadow));
    Edge(s, Inset(box, 1), SysPixel(kSysColorButtonFace), SysPixel(kSysColorButtonShadow));
    if (close)
        DrawCloseGlyph(s, box, SysPixel(kSysColorButtonText));
    else
        DrawZoomGlyph(s, box, SysPixel(kSysColorButtonText));
}

void DrawTitle(NativeDCRef dc, WindowPtr window, const Rect& caption, NativeColor colour)
{
    // A length byte and up to 255 Mac Roman characters, hence 256 bytes.
    unsigned char title[256];
    TbGetWindowTitle(window, title);
    if (title[0] == 0)
        return;
    uint16_t text[256];
    // The title is known not to be empty here, so a count of 0 means that the conversion failed.
    // The fallback keeps the ASCII characters and shows '?' for each other byte.
    int32_t count = NativeCodePageToUtf16(kMacRomanCodePage, title + 1, title[0], text, 256);
    if (count == 0) {
        for (int32_t i = 0; i < title[0]; ++i)
            text[i] = title[1 + i] < 0x80 ? title[1 + i] : uint16_t('?');
        count = title[0];
    }
    NativeFontRef font = NativeStockFont(NativeStockFontKind::kSystem);
    if (font == nullptr)
        return;
    // The context is shared with the menus and the outline drawn later, so each setting changed
    // here is remembered and put back at the end.
    NativeFontRef previousFont = NativeDCSelectFont(dc, font);
    const NativeColor previousColour = NativeDCSetTextColor(dc, colour);
    const NativeBackMode previousMode = NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
    const uint32_t previousAlign = NativeDCSetTextAlign(dc, 0);
    int32_t width = 0;
    int32_t height = 0;
    NativeDCGetTextExtent(dc, text, count, &width, &height);
    // The clip cuts a long title off at the caption's right end, which the caller has already
    // moved left of the boxes.
    NativeDCIntersectClipRect(dc, caption.left + kTitleInset, caption.top, caption.right, caption.bottom);
    // Centred vertically: a text 14 high in a caption 18 high starts 2 pixels down. A taller text
    // gets a negative offset and loses its overhang to the clip.
    NativeDCTextOut(dc, caption.left + kTitleInset, caption.top + (caption.bottom - caption.top - height) / 2, text, count);
    // This lifts the clip entirely rather than restoring an earlier one, so a caller can't count
    // on a clip of its own surviving a title.
    NativeDCSelectClipRegion(dc, nullptr);
    NativeDCSetTextAlign(dc, previousAlign);
    NativeDCSetBackMode(dc, previousMode);
    NativeDCSetTextColor(dc, previousColour);
    NativeDCSelectFont(dc, previousFont);
}

// Titled windows and kTbDialogBoxProc get a filled, raised frame; the others get a one-pixel
// outline. The fill covers the whole structure rectangle, content area included, so CopyContent
// has to run afterwards.
void DrawFrame(NativeDCRef dc, const Surface& s, WindowPtr window)
{
    const Rect structure = TbGetWindowStructureRect(window);
    const int16_t definition = TbGetWindowDefinition(window);
    if (TbHasWindowTitleBar(window) || definition == kTbDialogBoxProc) {
        FillRect(s, structure.left, structure.top, structure.right, structure.bottom, SysPixel(kSysColorButtonFace));
        RaisedBorder(s, structure);
    } else {
        const uint32_t frame = SysPixel(kSysColorWindowFrame);
        Rect outline = structure;
        // The structure rectangle includes the shadow, so the outline is pulled in to make room
        // for it. With a shadow of 2 and a structure from 0 to 100, the outline ends at 98 and the
        // strip below it runs from 2 to 100, which looks like a shadow cast down and to the right.
        if (definition == kTbAltDialogBoxProc) {
            outline.right = int16_t(outline.right - kTbShadowWidth);
            outline.bottom = int16_t(outline.bottom - kTbShadowWidth);
            FillRect(s, outline.left + kTbShadowWidth, outline.bottom, structure.right, structure.bottom, frame);
            FillRect(s, outline.right, outline.top + kTbShadowWidth, structure.right, structure.bottom, frame);
        }
        Edge(s, outline, frame, frame);
        return;
    }
    if (!TbHasWindowTitleBar(window))
        return;
    const bool active = TbIsWindowHilited(window);
    // Rect lists top, left, bottom, right. The caption is one row shorter than kTbTitleBarHeight,
    // which leaves that row in the face colour filled above.
    const Rect caption = {int16_t(structure.top + kTbThickBorder), int16_t(structure.left + kTbThickBorder),
        int16_t(structure.top + kTbThickBorder + kTbTitleBarHeight - 1), int16_t(structure.right - kTbThickBorder)};
    FillRect(s, caption.left, caption.top, caption.right, caption.bottom,
        SysPixel(active ? kSysColorActiveCaption : kSysColorInactiveCaption));
    Rect textArea = caption;
    const Rect goAway = TbGetWindowGoAwayRect(window);
    const Rect zoom = TbGetWindowZoomRect(window);
    // An empty rectangle means that the window lacks the box. The title stops 2 pixels before the
    // leftmost box, whichever it is: boxes starting at 180 and 164 leave the text ending at 162.
    if (goAway.right > goAway.left)
        textArea.right = std::min(textArea.right, int16_t(goAway.left - 2));
    if (zoom.right > zoom.left)
        textArea.right = std::min(textArea.right, int16_t(zoom.left - 2));
    DrawTitle(dc, window, textArea,
        NativeSystemColor(active ? kSysColorCaptionText : kSysColorInactiveCaptionText));
    if (goAway.right > goAway.left)
        DrawTitleBox(s, goAway, /*close=*/true);
    if (zoom.right > zoom.left)
        DrawTitleBox(s, zoom, /*close=*/false);
}

void CopyContent(const Surface& s, WindowPtr window)
{
    const Rect content = TbGetWindowContentRect(window);
    NativeDCRef source = TbGetWindowSurface(window);
    NativeBitmapRef bitmap = source != nullptr ? NativeDCGetBitmap(source) : nullptr;
    // A window without a surface yet still has to hide what lies behind it.
    if (bitmap == nullptr) {
        FillRect(s, content.left, content.top, content.right, content.bottom, SysPixel(kSysColorWindow));
        return;
    }
    // The surface and the content rectangle may differ in size; the smaller one bounds the copy,
    // so no read goes past the bitmap.
    const int32_t width = std::min<int32_t>(content.right - content.left, NativeBitmapWidth(bitmap));
    const int32_t height = std::min<int32_t>(content.bottom - content.top, NativeBitmapHeight(bitmap));
    const uint32_t* from = NativeBitmapReadPixels(bitmap);
    const int32_t fromWidth = NativeBitmapWidth(bitmap);
    // x0 and x1 are columns of the content, not of the screen. With content.left at -10, a width
    // of 200 and a screen 640 wide they are 10 and 200: 190 pixels go to the screen from column 0
    // on.
    const int32_t x0 = std::max<int32_t>(0, -content.left);
    const int32_t x1 = std::min<int32_t>(width, s.width - content.left);
    // Without this exit, a window wholly off one side would turn a negative width into a huge
    // size_t.
    if (x1 <= x0)
        return;
    for (int32_t y = std::max<int32_t>(0, -content.top); y < height && content.top + y < s.height; ++y) {
        std::memcpy(s.pixels + size_t(content.top + y) * size_t(s.width) + size_t(content.left + x0),
            from + size_t(y) * size_t(fromWidth) + size_t(x0), size_t(x1 - x0) * 4);
    }
}

// The grow box of a window that has one, over its content's corner: the
// classic size grip, three ridges (a light line, then two shadow lines)
// running from the box's bottom edge to its right edge, on the face
// colour, so that it shows whatever the content draws there.
void DrawGrowBox(const Surface& s, WindowPtr window)
{
    const Rect box = TbGetWindowGrowRect(window);
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    FillRect(s, box.left, box.top, box.right, box.bottom, SysPixel(kSysColorButtonFace));
    const int32_t width = box.right - box.left;
    const int32_t height = box.bottom - box.top;
    const uint32_t light = SysPixel(kSysColorButtonHighlight);
    const uint32_t shadow = SysPixel(kSysColorButtonShadow);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Steps from the corner: the ridges lie on the anti-diagonals.
            const int32_t steps = (width - 1 - x) + (height - 1 - y);
            // Step 0 is the corner pixel itself; it and the steps past 12 keep the face colour.
            if (steps < 1 || steps > 12)
                continue;
            // Each ridge takes four steps: step 1 is light, 2 and 3 are shadow, 4 is a gap, and
            // step 5 starts the next ridge.
            const int32_t phase = (steps - 1) % 4;
            if (phase == 3)
                continue;
            FillRect(s, box.left + x, box.top + y, box.left + x + 1, box.top + y + 1, phase == 0 ? light : shadow);
        }
    }
}

void DrawOutline(NativeDCRef dc, TbRegion* outline)
{
    // The first call only counts the rectangles, the second fetches them. An empty outline, as set
    // when no drag is under way, ends here.
    const int32_t count = TbGetRegionRects(outline, nullptr, 0);
    if (count <= 0)
        return;
    std::vector<Rect> rects(size_t(count), Rect{0, 0, 0, 0});
    TbGetRegionRects(outline, rects.data(), count);
    std::vector<NativeRegionRect> native;
    for (const Rect& r : rects)
        native.push_back(NativeRegionRect{r.left, r.top, r.right, r.bottom});
    NativeRegionRef region = NativeRegionCreateFromRects(native.data(), int32_t(native.size()));
    NativeBrushRef gray = NativeBrushCreatePattern(kGrayRows);
    if (region != nullptr && gray != nullptr) {
        // Pattern brushes paint their 0 bits in the text colour and their 1
        // bits in the background colour: black and white xor-ed leave one
        // pixel in two as it was and invert the other.
        const NativeColor text = NativeDCSetTextColor(dc, 0x000000);
        const NativeColor back = NativeDCSetBackColor(dc, 0xFFFFFF);
        const NativeRop2 rop = NativeDCSetRop2(dc, NativeRop2::kXorPen);
        // The xor needs no second pass to take the old outline away, because CompositeScreen
        // paints fresh pixels below it each time.
        NativeDCFrameRegion(dc, region, gray, 1, 1);
        NativeDCSetRop2(dc, rop);
        NativeDCSetBackColor(dc, back);
        NativeDCSetTextColor(dc, text);
    }
    // Both are deleted whether or not the frame was drawn, since one may have been created when
    // the other failed.
    NativeBrushDelete(gray);
    NativeRegionDelete(region);
}

} // namespace

// The bitmap is asked for anew on each call because DisplayFrame::ResizeSurface puts another one
// into the same context.
void CompositeScreen(NativeDeviceContext* screen, TbRegion* outline)
{
    NativeBitmapRef bitmap = NativeDCGetBitmap(screen);
    if (bitmap == nullptr)
        return;
    const Surface s{NativeBitmapPixels(bitmap), NativeBitmapWidth(bitmap), NativeBitmapHeight(bitmap)};
    FillRect(s, 0, 0, s.width, s.height, SysPixel(kSysColorAppWorkspace));
    std::vector<WindowPtr> backToFront;
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w)) {
        if (TbIsWindowVisible(w))
            backToFront.push_back(w);
    }
    // The toolbox's list starts with the frontmost window; drawing needs the opposite order.
    std::reverse(backToFront.begin(), backToFront.end());
    for (WindowPtr window : backToFront) {
        DrawFrame(screen, s, window);
        CopyContent(s, window);
        DrawGrowBox(s, window);
    }
    // These come after the last window so that no window covers them, and the outline comes last
    // because it inverts whatever is on the screen by then.
    DrawMenuBarAndMenus(screen);
    DrawOutline(screen, outline);
}

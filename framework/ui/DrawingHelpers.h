// Small drawing helpers over the current toolbox port: colours in their
// several encodings (Windows 0x00BBGGRR, platform 0x00RRGGBB, colour
// indexes of the classic colours, the look's defaults and the program's
// palette 'pltt' 1010), port state, rectangles and regions, the screen,
// and a few drawing recipes (small and colour icons, text cut with an
// ellipsis, check boxes and radio buttons in the current look, bevelled
// boxes and button faces). The drawing helpers draw into the current port
// through a painter made for the call, and restore what they change; a
// port without a surface draws nothing. Everything runs on the program's
// one thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

class VIcon;
class VPainter;
class VString;
struct Point;
struct RGBColor;
struct Rect;
struct TbPixMap;
struct TbPortRecord;
struct TbRegion;
struct TbWindowRecord;

// --- colours ---

// The eight classic colour indexes, and the look's default colours.
constexpr int16_t kColorIndexBlack = 0;
constexpr int16_t kColorIndexWhite = 1;
constexpr int16_t kColorIndexClassicCount = 8;
constexpr int16_t kColorIndexDefaultFore = 1000;
constexpr int16_t kColorIndexDefaultBack = 1001;
constexpr int16_t kColorIndexPaletteBase = 256;
// ColorIndexToRGB's answers for the look's defaults.
constexpr int32_t kColorDefaultFore = -1;
constexpr int32_t kColorDefaultBack = -2;
// The program's palette resource.
constexpr int16_t kProgramPaletteId = 1010;

void ColorRefToRGBColor(uint32_t colorRef, RGBColor* out);
void SetForeColorFromColorRef(uint32_t colorRef);
void SetBackColorFromColorRef(uint32_t colorRef);
void LongToRGBColor(uint32_t platformColor, RGBColor* out);
// The high byte of each component.
uint32_t RGBColorToLong(const RGBColor& colour);

// The palette's entry count (0 without the palette, which is loaded once).
int32_t GetPaletteResource();
// The platform colour of an entry; negative or too large indexes use the
// last entry; 0 without the palette.
uint32_t PaletteEntryToLong(int32_t index);
// The palette index of the colour, -1 when none matches.
int32_t FindPaletteIndexOfColor(uint32_t platformColor);
// The palette index whose colour has the same high bytes; the black entry
// (index 0) when none.
int32_t MatchPaletteIndex(const RGBColor& colour);
void SetColorFromPaletteIndex(int32_t index, RGBColor* out);
// Forgets the loaded palette (a new resource file, and the tests).
void DisposePaletteResource();

// Platform colours of a foreground and a background index: the classic
// colours 0 to 7 (for the background, 0 is white and 1 black), palette
// entries from 256, kColorDefaultFore and kColorDefaultBack for 1000 and
// 1001.
void ColorIndexToRGB(int16_t foreIndex, int16_t backIndex, int32_t* outFore, int32_t* outBack);
// Sets the current port's colours by index, the look's defaults for 1000
// and 1001.
void SetColorsByIndex(int16_t foreIndex, int16_t backIndex);
void SetBlackOnWhite();
// Pen back at the port's origin, black on white.
void ResetPenAndColors();

struct SavedPortColors {
    uint16_t back[3];
    uint16_t fore[3];
};
void SavePortColors(SavedPortColors* out);
// Only the colours that differ are set again.
void RestorePortColors(const SavedPortColors& saved);
// An entry of the program's built-in table of 16 colours (0x00RRGGBB);
// indexes outside it wrap.
uint32_t GetColorTableEntry(int32_t index);

// --- ports and shapes ---

int16_t GetPortTextFont(const TbPortRecord* port);
int16_t GetPortTextSize(const TbPortRecord* port);
struct PortFontInfo {
    int16_t ascent;
    int16_t descent;
    int16_t widMax;
    int16_t leading;
};
// The metrics of the current port's font size in the interface font; all
// zero without a port surface.
void GetPortFontInfo(PortFontInfo* out);
Point GetPortPenLocation(const TbPortRecord* port);
// Nothing records pictures through the toolbox ports here.
bool IsPortRecordingPicture(const TbPortRecord* port);
void SetTextFont(int16_t font);
// The native scroll bar's width (system metric 2).
int32_t GetScrollBarWidth();
// A new opened port record (the current port afterwards); free it with
// DisposePortRecord, which closes it first.
TbPortRecord* CreatePortRecord();
void DisposePortRecord(TbPortRecord* port);
void SetPortPassThrough(TbPortRecord* port);
// The toolbox's bit copy, passed through.
int16_t CopyBitsPassThrough(const TbPixMap* source, TbPixMap* destination, const Rect& sourceRect,
    const Rect& destinationRect, int16_t mode, TbRegion* mask);

// Clips the current port to the region intersected with the rectangle.
void ClipToRectInRgn(TbRegion* region, const Rect& rect);
// The same with the oval inscribed in the rectangle.
void ClipToOvalInRgn(TbRegion* region, const Rect& rect);
// Clips to the region and frees it.
void SetClipAndDispose(TbRegion* region);
// The rectangle meets the current port's rectangle and clip.
bool RectIntersectsVisRgn(const Rect& rect);
void NormalizeRect(Rect* rect);
int16_t MaxShort(int16_t a, int16_t b);
bool EqualPoints(const Point& a, const Point& b);
// Moves the current port's pixels inside the rectangle by (dh, dv) and
// paints the area they left in the port's background colour (the look's
// default background with defaultColours); nothing for an empty rectangle
// or a port without a surface.
void ScrollRectPlain(const Rect& rect, int16_t dh, int16_t dv, bool defaultColours);
// A new region (the caller's) covering the screen.
TbRegion* GetDesktopRegion();
// The rectangle less 15 on the left, 10 at the top, 5 on the right and 10
// at the bottom lies on the screen.
bool IsWindowRectOnScreen(const Rect& rect);
// Off screen: centred on the screen less the menu bar when it fits, else
// its top-left corner 10 pixels from that area's corner (size kept).
void CenterRectOnScreenIfOff(Rect* rect);
// The window's port rectangle in global coordinates.
void GetWindowGlobalRect(TbWindowRecord* window, Rect* out);

// --- icons, text and drawn controls (current port) ---

// The index-th 16 x 16 one-bit icon of the 'SICN' list, its top-left at the
// point (with the flag clear, 16 pixels up and left of it), set bits in
// the fore colour. False when the list or the icon is missing.
bool DrawSmallIcon(int16_t listId, int16_t index, const Point& point, bool flag);
// The icon's colours, its shape in the look's grey, or with every colour
// lightened or darkened (the icon itself is not changed).
bool DrawColorIcon(const Rect& rect, VIcon& icon);
bool DrawDisabledColorIcon(const Rect& rect, VIcon& icon);
bool DrawTintedColorIcon(const Rect& rect, VIcon& icon, bool lighten);
// The colour-table arithmetic of those two: a component lightened,
// (c + 65535) / 2; a colour darkened, every component halved and, when
// they then differ by 512 or more, all but the largest halved again; and
// the disabled look's black or white by luminance (30 % red, 59 % green,
// 11 % blue; white above 32775).
uint16_t LightenComponent(uint16_t component);
RGBColor DarkenColor(const RGBColor& colour);
bool IsLightByLuminance(const RGBColor& colour);

// The number of bytes of the text drawn in width pixels by the painter's
// font: all of it when it fits, else the longest prefix that fits with
// "..." after it (ellipsis set), 0 when not even one character does.
int32_t FitTruncatedText(VPainter& painter, const unsigned char* text, int32_t length, int32_t width,
    bool* ellipsis);
// At the current port's pen location (baseline), which it advances;
// nothing for an empty text or a width of 0 or less.
// A picture ('PICT' data) scaled into the rectangle of the current port,
// with the out-of-memory alert off while it draws.
void DrawPictureQuiet(Handle picture, const Rect& rect);
void DrawTruncatedText(const unsigned char* text, int32_t length, int32_t width);
void DrawTruncatedTextP(const unsigned char* pascalText, int32_t width);

// Check-box and radio-button states: bit 0 checked, bit 1 pressed, bit 2
// disabled.
constexpr int16_t kToggleChecked = 0x01;
constexpr int16_t kTogglePressed = 0x02;
constexpr int16_t kToggleDisabled = 0x04;
// The state icon of a check box (radio with the flag) in the current look,
// centred vertically at the rectangle's left.
void DrawCheckBoxIcon(const Rect& rect, int16_t state, bool radio, bool mixed);
// The state icon, then the title 16 pixels to its right, centred
// vertically; with focus a grey frame round the title.
void DrawCheckBoxWithTitle(const Rect& rect, const VString& title, int16_t state, bool radio, bool focus);
// Two radio buttons (the true choice, then the false one 40 pixels after
// the first title).
void DrawRadioPair(const Rect& rect, const VString& trueTitle, const VString& falseTitle, bool value,
    bool enabled);
// Top and left in the light colour, bottom and right in the dark
// (platform colours 0x00RRGGBB).
void DrawBevelRect(const Rect& rect, uint32_t light, uint32_t dark);

// --- button colours ---

// Set when the frame window is set up: buttons and toolbars then draw in
// the system's button colours (face and text); clear, in the default
// colours, black on white.
extern uint8_t UseSystemButtonColors;
// The colours buttons draw in (0x00BBGGRR): the system's button face and
// text with UseSystemButtonColors, else white and black.
uint32_t ButtonFaceColor();
uint32_t ButtonTextColor();
// With UseSystemButtonColors, the current port's back colour becomes the
// button face and its fore colour the button text; else nothing changes.
void SetButtonColors();
// The current port black on white again.
void RestoreDefaultColors();
// Erases the rectangle of the current port in the button face (with
// UseSystemButtonColors; the port is black on white afterwards), else in
// the port's back colour.
void EraseRectButtonFace(const Rect& rect);
// The colour that stands for the button face in the program's images:
// magenta (0x00FF00FF in a 32-bit pixel).
constexpr uint32_t kButtonFaceKeyPixel = 0x00FF00FF;
// The bits procedure of the program's own dialogs and progress displays:
// a pixel map (row bytes with the pixel-map flag) shows the button face
// where its image holds the key colour, and then is copied as the layer
// copies it (source rectangle to destination rectangle, mode, mask). At 32
// bits each key pixel among the first (source rectangle height x row
// bytes / 4) pixels of the map is replaced in place by the button face
// (white without UseSystemButtonColors); at 16 bits nothing changes; an
// indexed map's first table entry whose red and blue are full and whose
// green is not 0 is drawn in that colour (the map's own table stays as it
// is). A one-bit bit map is copied as it is. The copy's error.
int16_t ButtonFaceBitsProc(const TbPixMap* source, TbPixMap* destination, const Rect& sourceRect,
    const Rect& destinationRect, int16_t mode, TbRegion* mask);

// A button face, raised, or sunken when pressed: the face erased in the
// button colours (EraseRectButtonFace), its edges in the look's light and
// shadow colours. Every button face the program draws itself is this one.
void DrawButtonFace(const Rect& rect, bool pressed);
// The label centred (moved one pixel right and down when pressed), grey
// when disabled.
void DrawButtonLabel(const Rect& rect, const VString& label, bool pressed, bool enabled);
// A flat button: a rounded rectangle (4 x 4 corners) in the button face
// (the port's back colour without UseSystemButtonColors), in the shadow
// colour when pressed, framed in the shadow colour when hot or pressed.
void DrawFlatButton(const Rect& rect, bool pressed, bool hot);
void DrawFlatButtonLabel(const Rect& rect, const VString& label, bool pressed, bool enabled);
// "Version <hex>, Beta, Not Debug" at the bottom left of the current port
// when the value's top four bits are 0xB.
void DrawVersionStamp(uint32_t buildStage);

// The do-nothing drawing call-back of five arguments.
void EmptyDrawProc(void* a, void* b, void* c, void* d, void* e);

// User-item drawing of toolbox dialogs: nothing; a one-pixel black frame.
void EmptyUserItemProc(TbWindowRecord* dialog, int16_t item, const Rect& rect);
void FrameUserItem(TbWindowRecord* dialog, int16_t item, const Rect& rect);

// The drawing context of the framework: one native device context (the
// current one; while an offscreen buffer is in use it differs from the
// base one) with a QuickDraw-style state on top: colours, 8 x 8 patterns,
// pen size, transfer modes, an origin and scale factors, a pen location in
// floating point and save/restore stacks. Coordinates are painter units,
// mapped to device pixels as origin + coordinate x scale x device factor,
// truncated toward zero (exact integer sums when nothing scales). Pens and
// brushes are built lazily from the state and cached until a setter marks
// them dirty; every Begin call that selects objects into the device context
// is paired with its End call in reverse order, inside the painter. The
// pairs open to callers (clip, origin, scale, use, pen location) have
// scope guards in VPainterGuards.h. The painter owns the objects it
// creates, never the device context it is given, which must outlive its
// attachment.
//
// Colours are Windows colour values 0x00BBGGRR. Setters keep the low 24
// bits and add the palette-relative flag 0x02000000 when the display has a
// palette (SystemPaletteCount() > 0); getters answer the low 24 bits, the
// line colour's getter the value masked with 0x02FFFFFF. -1 marks a colour
// unset after AttachDC. Colour indexes become colours through the painter's
// look handler (entry 4 or 6 of the look table) and the look objects'
// colour hook; without a handler or hook, through GetStandardColor. A
// colour setter whose colour the installed colour set uses clears that set
// (the next drawing installs it again).
//
// Patterns are 8 bytes, one per row, bit 7 the leftmost pixel, aligned to
// the device. Fill patterns and the frame brush paint their set bits in the
// fill (or line) colour and their clear bits in the back colour. A
// patterned pen paints the pattern as it stands as a monochrome pattern:
// its set bits in the back colour, its clear bits in the line colour. On
// the Windows 3.x and 95 families patterned lines are plotted point by
// point instead (see VPainterShapes.cpp), set bits in the line colour.
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VStack.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VHandleStack.h"
#include "platform/native/NativeDC.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class VFrame;
class VIcon;
class VPicture;
struct ColorIconBitMap;
struct ColorIconPixMap;
class VLine;
class VOval;
class VPolygon;
class VRegion;
class VRoundRect;
class VShape;
class VFontBuffer;
class VPrintSession_Root;
struct NativeFont;
struct VFontRecord;
class VString;

// Transfer modes (lines and fills) and text modes.
constexpr int16_t kTransferCopy = 0;
constexpr int16_t kTransferOr = 1;
constexpr int16_t kTransferXor = 2;
constexpr int16_t kTransferOr2 = 8;
constexpr int16_t kTextOpaque = 0;
constexpr int16_t kTextTransparent = 1;

// The colour set installed in the device context (ApplyMode).
constexpr int16_t kGdiModeNone = 0;
constexpr int16_t kGdiModeLine = 1;
constexpr int16_t kGdiModeFill = 2;
constexpr int16_t kGdiModeErase = 3;
constexpr int16_t kGdiModeText = 4;

// Standard patterns by index (SetFillPattern, SetLinePattern).
constexpr int16_t kPatternNone = 0;
constexpr int16_t kPatternLightGray = 2;
constexpr int16_t kPatternGray = 3;
constexpr int16_t kPatternDarkGray = 4;
constexpr int16_t kPatternSolid = 6;
constexpr int16_t kPatternLastIndex = 12;

constexpr uint32_t kPaletteRelativeFlag = 0x02000000;
constexpr uint32_t kColorUnset = 0xFFFFFFFF;

// Font dirty bits.
constexpr int16_t kFontDirtyBuffer = 1;
constexpr int16_t kFontDirtyGdi = 2;
constexpr int16_t kFontDirtyMetrics = 4;
constexpr int16_t kFontDirtyAll = 7;

// QuickDraw style bits of the font style byte.
constexpr uint8_t kFontStyleBold = 0x01;
constexpr uint8_t kFontStyleItalic = 0x02;
constexpr uint8_t kFontStyleUnderline = 0x04;
constexpr uint8_t kFontStyleOutline = 0x08;
constexpr uint8_t kFontStyleShadow = 0x10;
constexpr uint8_t kFontStyleCondense = 0x20;
constexpr uint8_t kFontStyleExtend = 0x40;

// Each component truncate(alpha x a / 255 + (255 - alpha) x b / 255); with
// keepOnWhite and b white, a.
uint32_t BlendColors(uint32_t a, uint32_t b, uint8_t alpha, bool keepOnWhite);

// Hands in the painter's builders as the colour icons' bitmaps.
void InstallPainterIconHooks();

class VPainter : public VObject {
public:
    // Builds the stacks, takes a serial number, selects look kind -1 and
    // attaches the device context with the prepare flag given.
    VPainter(NativeDCRef dc, bool prepare);
    // For the kinds that make their own device context: prepare flag set,
    // nothing attached.
    VPainter();
    ~VPainter() override;

    VPainter(const VPainter&) = delete;
    VPainter& operator=(const VPainter&) = delete;

    // Lets the painter tests nest the shape kinds' selections directly.
    friend struct VPainterSelectionProbe;

    // --- the virtual slots; the kinds that buffer, print or record replace them ---
    virtual void BeginOffscreen(VFrame* frame);
    virtual void FlushOffscreen(const VRegion* region, bool keep);
    virtual void FlushOffscreenRect(const VShape* rect, bool keep);
    virtual void FlushOffscreenAll(bool keep);
    // Clears every stack and cached object and returns to scale 1.0.
    virtual void Reset();
    virtual void AbortOffscreen();
    virtual bool IsRecordingPicture() const;
    virtual int32_t IsPrinter() const;
    virtual int32_t GetBufferWidth() const;
    virtual int32_t GetBufferHeight() const;

    // --- device context ---
    // Detaches (clearing), makes the DC current and base and resets the
    // state; with the prepare flag set it also saves the DC's state and
    // installs the defaults. A null DC stops after the detach.
    void AttachDC(NativeDCRef dc);
    // Restores what AttachDC saved (when it prepared the DC and the prepare
    // flag is still set); with clear forgets both DCs.
    void Detach(bool clear);
    // The outermost call (when not buffering) attaches the DC (the current
    // one when null) with a fresh state and the origin at the device origin.
    void BeginUse(NativeDCRef dc);
    void EndUse();
    NativeDCRef GetDC() const { return fCurrentDC; }
    NativeDCRef GetBaseDC() const { return fBaseDC; }
    bool IsBuffering() const { return fCurrentDC != fBaseDC; }
    int32_t GetSerial() const { return fSerial; }
    int32_t GetUseCount() const { return fUseCount; }

    // --- colours ---
    void SetLineColor(uint32_t rgb);
    void SetFillColor(uint32_t rgb);
    void SetBackColor(uint32_t rgb);
    void SetTextColor(uint32_t rgb);
    void SetCopyForeColor(uint32_t rgb);
    void SetCopyBackColor(uint32_t rgb);
    void SetLineColorIndex(int16_t index);
    void SetFillColorIndex(int16_t index);
    void SetBackColorIndex(int16_t index);
    void SetTextColorIndex(int16_t index);
    void SetCopyForeColorIndex(int16_t index);
    void SetCopyBackColorIndex(int16_t index);
    void SetLineRGB(uint8_t red, uint8_t green, uint8_t blue);
    void SetFillRGB(uint8_t red, uint8_t green, uint8_t blue);
    void SetBackRGB(uint8_t red, uint8_t green, uint8_t blue);
    void SetTextRGB(uint8_t red, uint8_t green, uint8_t blue);
    void SetCopyForeRGB(uint8_t red, uint8_t green, uint8_t blue);
    void SetCopyBackRGB(uint8_t red, uint8_t green, uint8_t blue);
    uint32_t GetLineColor() const { return fPenColor & 0x02FFFFFF; }
    uint32_t GetFillColor() const { return fFillColor & 0xFFFFFF; }
    uint32_t GetBackColor() const { return fBackColor & 0xFFFFFF; }
    uint32_t GetTextColor() const { return fTextColor & 0xFFFFFF; }
    uint32_t GetCopyForeColor() const { return fCopyForeColor & 0xFFFFFF; }
    uint32_t GetCopyBackColor() const { return fCopyBackColor & 0xFFFFFF; }
    // Red, green and blue bytes of the colour (each output may be null).
    void GetBackColorParts(uint8_t* red, uint8_t* green, uint8_t* blue) const;
    void GetTextColorParts(uint8_t* red, uint8_t* green, uint8_t* blue) const;
    void GetLineColorParts(uint8_t* red, uint8_t* green, uint8_t* blue) const;
    void GetFillColorParts(uint8_t* red, uint8_t* green, uint8_t* blue) const;
    // The colour of an index through the painter's look handler.
    uint32_t ColorOfIndex(int16_t index) const;

    // --- patterns and pen ---
    // A standard pattern by index 0 to 12; other indexes change nothing.
    void SetLinePattern(int16_t index);
    void SetFillPattern(int16_t index);
    void SetLinePatternBits(const uint8_t rows[8]);
    void SetFillPatternBits(const uint8_t rows[8]);
    void GetLinePatternBits(uint8_t rows[8]) const;
    void GetFillPatternBits(uint8_t rows[8]) const;
    void SetLineSize(double size);
    double GetLineSize() const { return fPenSize; }
    // Kept for callers; the painter never reads it.
    void SetPenShape(uint8_t shape);
    uint8_t GetPenShape() const { return fPenShape; }
    bool IsPenDotted() const { return fPenDotted != 0; }
    // The rows of a standard pattern; false (rows untouched) for an index
    // outside 0 to 12.
    static bool GetStandardPattern(int16_t index, uint8_t rows[8]);

    // --- modes ---
    // Both answer the previous mode; the transfer mode also resets the
    // installed colour set.
    int16_t SetTransferMode(int16_t mode);
    int16_t GetTransferMode() const { return fTransferMode; }
    int16_t SetTextMode(int16_t mode);
    int16_t GetTextMode() const { return fTextMode; }
    int16_t GetGdiMode() const { return fGdiMode; }

    // --- look ---
    // Answers the previous kind; -2 or less changes nothing; kinds 1, 4
    // and 5 take entry 4 of the look table, every other kind entry 6.
    int16_t SelectLook(int16_t kind);
    int16_t GetLookKind() const { return fLookKind; }
    VObject* GetLookHandler() const { return fLookHandler; }

    // --- origin and scale ---
    void PushOrigin(int32_t dx, int32_t dy);
    void PopOrigin();
    int32_t GetOriginX() const { return fOriginX; }
    int32_t GetOriginY() const { return fOriginY; }
    // The drawing origin in window coordinates: buffer offset plus origin,
    // divided by the scale (and the device factors).
    void GetWindowOrigin(int32_t* x, int32_t* y) const;
    // While buffering, the buffered frame's window origin; (0, 0) otherwise.
    void GetBufferOffset(int32_t* x, int32_t* y) const;
    void PushScale(double x, double y);
    void PopScale();
    void SetDeviceScale(double x, double y);
    double GetScaleX() const { return fScaleX; }
    double GetScaleY() const { return fScaleY; }
    double GetDeviceFactorX() const { return fFactorX; }
    double GetDeviceFactorY() const { return fFactorY; }
    bool IsScaling() const { return fScalingOn != 0 || fDeviceScalingOn != 0; }

    // --- the transform ---
    int32_t MapX(int32_t x) const;
    int32_t MapY(int32_t y) const;
    // A size (not a position) times the combined factor, truncated.
    int32_t ScaleWidth(int32_t width) const;
    int32_t ScaleHeight(int32_t height) const;
    // The rectangle's device edges: left and top mapped as points, right and
    // bottom as the points left + width and top + height.
    void MapRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* left, int32_t* top,
        int32_t* right, int32_t* bottom) const;

    // --- pen location ---
    void MovePenTo(double x, double y, bool reset);
    void MovePenBy(double dx, double dy);
    void MovePenByX(double dx);
    void GetPenPosition(double* x, double* y) const;
    void PushPenLocation();
    void PopPenLocation();
    float GetAdvanceRemainder() const { return fAdvanceRemainder; }

    // --- clip ---
    void SaveClip(bool exclude);
    void RestoreClip();
    // Each either intersects the DC's clip with the shape or replaces it.
    void ClipToRect(const VShape& rect, bool intersect);
    void ClipToDeviceRect(const VShape& rect, bool intersect);
    void ClipToScaledRegion(const VRegion& region, bool intersect);
    void ClipToDeviceRegion(const VRegion& region, bool intersect);
    // The frame's area in its window (optionally the rectangle given in the
    // frame's own coordinates), less the buffer offset.
    void ClipToFrame(const VFrame& frame, const VShape* rect, bool intersect);
    void ClipToFrameRegion(const VFrame& frame, const VRegion& region, bool intersect);
    // The DC's clip, or the rectangle (-32768, -32768, 65535, 65535) when it
    // has none.
    void GetClip(VRegion& out) const;
    // Whether the clip (device pixels) and the region overlap.
    bool ClipIntersects(const VRegion& region) const;
    bool IsRectVisible(const VShape& rect) const;
    bool IsDeviceRectVisible(const VShape& rect) const;
    bool IsFrameVisible(const VFrame& frame) const;
    int32_t GetClipStackDepth() const { return fClipStack.GetCount(); }

    // --- pixels (the origin is added, nothing scaled) ---
    uint32_t GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, uint32_t colour);
    // Callers that scroll a drawn area call it and then redraw.
    void ScrollRect(const VShape& rect, int32_t dx, int32_t dy) {}

    // --- installing state into the DC ---
    void ApplyMode(int16_t mode);
    // A new brush for the pattern and colour (a stock brush for some rows).
    NativeBrushRef MakeBrush(const uint8_t pattern[8], uint32_t colour) const;

    // --- shapes: painter coordinates, mapped by the transform ---
    void FrameRect(const VShape& rect);
    void FrameRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height);
    void FillRect(const VShape& rect);
    void FillRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height);
    void EraseRect(const VShape& rect);
    void EraseRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height);
    void FillFrameRect(const VShape& rect);
    void FillFrameRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height);
    // The origin is added, nothing scaled.
    void InvertRect(const VShape& rect);
    void InvertRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height);
    void FrameRoundRect(const VRoundRect& rect);
    void FillRoundRect(const VRoundRect& rect);
    void EraseRoundRect(const VRoundRect& rect);
    void FillFrameRoundRect(const VRoundRect& rect);
    // Ovals: the ellipse of the shape's box.
    void FrameOval(const VShape& oval);
    void FrameOvalXYWH(int32_t x, int32_t y, int32_t width, int32_t height);
    void FillOval(const VShape& oval);
    void FillOvalXYWH(int32_t x, int32_t y, int32_t width, int32_t height);
    void EraseOval(const VShape& oval);
    void FillFrameOval(const VShape& oval);
    // Polygons of fewer than 3 vertices draw nothing.
    void FramePolygon(const VPolygon& polygon);
    void FillPolygon(const VPolygon& polygon);
    void ErasePolygon(const VPolygon& polygon);
    void FillFramePolygon(const VPolygon& polygon);
    void InvertPolygon(const VPolygon& polygon);
    void FillRegion(const VRegion& region);
    // Erasing and inverting regions add the origin only.
    void EraseRegion(const VRegion& region);
    // Nothing while scaling or device scaling is on.
    void FrameRegion(const VRegion& region);
    void InvertRegion(const VRegion& region);
    void XorFrameRectXYWH(int32_t x, int32_t y, int32_t width, int32_t height);
    void XorFrameRegion(const VRegion& region);
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawLineRelative(int32_t x, int32_t y, int32_t dx, int32_t dy);
    // From the line's left end to its right end.
    void DrawLineShape(const VLine& line);
    void DrawTwoSegments(int32_t x, int32_t y, int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2);
    void DrawTwoLines(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
    // An open line from (x, y) through the relative steps (dx, dy), ...;
    // the list ends at a (0, 0) step or at its end.
    template <typename... Steps>
    void DrawRelativeLines(int32_t x, int32_t y, Steps... steps)
    {
        const int32_t list[] = {int32_t(steps)..., 0, 0};
        DrawRelativeLineList(x, y, list, int32_t(sizeof list / sizeof list[0]));
    }
    void DrawRelativeLineList(int32_t x, int32_t y, const int32_t* steps, int32_t count);
    // The area around the point of the colour found there, filled with the
    // fill pattern in the given colour.
    void FloodFill(int32_t x, int32_t y, uint32_t colour);
    // A line in device pixels with the selected pen (see the class's source
    // for the end-point rule and the dotted plotting).
    void DrawRawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Plots one point of a dotted line (device coordinates) by the line
    // pattern and the transfer mode.
    void PlotDottedPoint(int32_t x, int32_t y);

    // --- fonts (VPainterFonts.cpp) ---
    // Every setter marks the font dirty (buffer, native font and metrics),
    // and only when the value changes. Only bold, italic and underline
    // change the native font; the other style bits are kept and reported.
    void SetFontName(const VString& name);
    void GetFontName(VString& out) const;
    // Points, or device pixels when absolute.
    void SetFontSize(double size, bool absolute);
    double GetFontSize() const { return fFontSize; }
    bool IsFontSizeAbsolute() const { return fFontSizeAbsolute != 0; }
    void SetFontStyle(uint8_t style);
    uint8_t GetFontStyle() const { return fStyle; }
    // Clears a non-zero style; answers whether there was one.
    bool ClearStyle();
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetUnderline(bool on);
    void SetOutline(bool on);
    void SetShadow(bool on);
    void SetCondense(bool on);
    void SetExtend(bool on);
    bool IsBold() const { return (fStyle & kFontStyleBold) != 0; }
    bool IsItalic() const { return (fStyle & kFontStyleItalic) != 0; }
    bool IsUnderline() const { return (fStyle & kFontStyleUnderline) != 0; }
    bool IsOutline() const { return (fStyle & kFontStyleOutline) != 0; }
    bool IsShadow() const { return (fStyle & kFontStyleShadow) != 0; }
    bool IsCondense() const { return (fStyle & kFontStyleCondense) != 0; }
    bool IsExtend() const { return (fStyle & kFontStyleExtend) != 0; }
    // Degrees, counter-clockwise; 0 horizontal.
    void SetTextAngle(float angle);
    float GetTextAngle() const { return fTextAngle; }
    bool HasTextAngle() const { return fTextAngle != 0.0f; }
    bool IsTextUpright() const { return fTextAngle == 0.0f || fTextAngle == 180.0f; }
    bool IsTextAngleMinus90() const { return fTextAngle == -90.0f; }
    bool IsTextAngle90() const { return fTextAngle == 90.0f; }
    bool IsTextAngle180() const { return fTextAngle == 180.0f; }
    // Right-to-left reading order for DrawChars (the method editor's).
    void SetRightToLeftText(bool on) { fRightToLeftText = on ? 1 : 0; }
    bool IsRightToLeftText() const { return fRightToLeftText != 0; }
    // From the last metrics read.
    bool IsFontTrueType() const { return fFontIsTrueType != 0; }
    // The look handler's interface font of the kind on the current DC, or
    // "MS Sans Serif" 8 points plain when it has none.
    void UseStandardFont(int16_t kind);
    // Drops the interface fonts UseStandardFont keeps: what answers them
    // changed (the window layer, the look handlers).
    static void ForgetStandardFonts();
    // Text is then laid out with the session's printer metrics (nothing
    // while device scaling is on or for the current reference).
    void SetReferenceDevice(VPrintSession_Root* session);
    void ReleaseReferenceDevice();
    VPrintSession_Root* GetReferenceDevice() const { return fReferenceDevice; }
    double GetReferenceRatioX() const { return fReferenceRatioX; }
    double GetReferenceRatioY() const { return fReferenceRatioY; }
    // Realises what needs asks (kFontDirtyBuffer, kFontDirtyGdi,
    // kFontDirtyMetrics; each implies those before it) at the zoom.
    void UpdateFont(int16_t needs, double zoom);
    // UpdateFont (kFontDirtyGdi, zoom) and the text colours.
    void PrepareText(double zoom);
    VFontBuffer* GetFontBuffer() const { return fFontBuffer.get(); }
    int16_t GetFontDirty() const { return fFontDirty; }
    // The native font this painter made and selected, or null.
    NativeFont* GetNativeFont() const { return fFont; }
    // In unzoomed painter units.
    int16_t GetFontAscent();
    int16_t GetFontDescent();
    // Minus the external leading.
    int16_t GetFontLeading();
    int16_t GetLineHeight();
    int16_t GetFontHeight();
    bool IsSymbolFont();

    // --- text (VPainterText.cpp); character sets 0 Mac Roman, 1 ANSI, 2 UTF-16 ---
    // 0 when count < 1.
    double MeasureText(const void* chars, int32_t count, int32_t charSet, double zoom);
    float GetTextWidth(const VString& text);
    float GetCharWidth(uint8_t c, int32_t charSet);
    double GetCachedCharWidth(uint16_t unit, double zoom);
    // A UTF-16 text (length -1: zero-terminated); height, and without wrap
    // width, out; with wrap width is the wrapping width.
    void MeasureTextBlock(const uint16_t* text, int32_t length, int32_t* width, int32_t* height, bool wrap);
    // At the pen location, which it advances.
    void DrawChars(const void* chars, int32_t count, int32_t charSet, double zoom);
    void DrawText(const VString& text);
    // Horizontal 0 left, 2 right, other centred; vertical 0 top, 2 bottom,
    // other centred; truncate: one line cut with an ellipsis, else wrapped.
    void DrawTextInBox(const VString& text, int16_t horizontal, int16_t vertical, int32_t x, int32_t y,
        int32_t width, int32_t height, bool truncate);
    void DrawTextInRect(const VString& text, int16_t horizontal, int16_t vertical, const VShape& rect,
        bool truncate);
    // Horizontal 0 left, 1 centre, 2 right; vertical 0 top, 1 centre, 2
    // bottom (length -1: zero-terminated).
    void DrawTextInFrameRect(const uint16_t* text, int32_t length, int16_t horizontal, int16_t vertical, bool wrap,
        const VShape& frameRect);

    // --- pictures, icons and bit transfers (VPainterPictures.cpp) ---
    // The picture's rectangle and its box (the frame) in device pixels,
    // placed by its display format at the zoom; all zero without data.
    void ComputePicturePlacement(const VPicture& picture, NativeRegionRect* pictureRect,
        NativeRegionRect* frameRect, double zoom) const;
    // Pictures of kind 1 (through their cached metafile, made on first use)
    // and kind 2; other kinds draw nothing.
    void DrawPicture(const VPicture& picture, double zoom);
    // States 0 normal, 1 dimmed, 2 engraved, 3 erased; false when the icon
    // has neither bitmaps nor data to build them from.
    bool DrawPixelMap(VIcon& icon, int16_t state);
    bool DrawIcon(VIcon& icon) { return DrawPixelMap(icon, 1); }
    bool DrawIconErased(VIcon& icon) { return DrawPixelMap(icon, 3); }
    bool DrawIconEngraved(VIcon& icon) { return DrawPixelMap(icon, 2); }
    // The icon's bitmaps (the caller's); null when the record describes no
    // image the builders handle or its data is short.
    static NativeBitmapRef MakeMaskBitmap(const ColorIconBitMap& bitMap);
    static NativeBitmapRef MakeBitmapFromPixMap(const ColorIconPixMap& pixMap);
    // Transfer-mode codes 0 to 10 (see VPainterPictures.cpp); other values
    // are raster operations.
    void CopyBitsTo(const VShape& sourceRect, VPainter& destination, const VShape& destinationRect, int32_t mode);
    // White pixels of the source are not copied; answers 1.
    int32_t TransparentBlit(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
        NativeDCRef source, int32_t sourceX, int32_t sourceY);
    // Blends with the constant alpha when the blending routine is bound;
    // answers 1 in any case.
    int32_t AlphaBlit(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
        NativeDCRef source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
        uint8_t alpha);
    void FillRectAlpha(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha, int16_t colourIndex);
    void FillRectAlphaRect(const VShape& rect, uint8_t alpha, int16_t colourIndex);
    // Colour index 2 over back colour index 0 in a checker pattern; the
    // back colour, fill colour and fill pattern are restored.
    void FillRectChecker(const VShape& rect);
    // A new bitmap with the same pixels; null for null.
    static NativeBitmapRef CopyBitmap(NativeBitmapRef bitmap);
    // Callers bracket temporary font and text-colour changes with them.
    void SaveTextState() {}
    void RestoreTextState() {}
    uint8_t GetBlendAlphaValue() const { return fBlendAlpha; }

protected:
    // The buffered frame's window origin, set by the kinds that buffer.
    int32_t fBufferOffsetX = 0;
    int32_t fBufferOffsetY = 0;

    void MarkAllDirty();
    // Makes another device context current while the base one stays (the
    // buffering kinds switch to their memory device context and back).
    void SetCurrentDC(NativeDCRef dc) { fCurrentDC = dc; }

private:
    // The font of the name and size, plain but for the two styles.
    void UseFontOf(const VString& name, int16_t size, uint8_t bold, uint8_t italic);
    // --- text helpers (VPainterFonts.cpp, VPainterText.cpp) ---
    struct TextBox {
        int32_t x = 0;          // device pixels, origin added
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t ascent = 0;
        int32_t lineHeight = 0;
        double textWidth = 0;
    };
    void SetStyleBit(uint8_t bit, bool on);
    void ComputeReferenceRatios();
    void MakeFontBuffer(double zoom);
    NativeFont* CreateRecordFont(VFontRecord& record, int32_t height);
    bool IsTextFontReady() const;
    void DrawCharsOnReference(const uint16_t* units, int32_t count, double zoom, int32_t x, int32_t y);
    void DrawBoxLine(const uint16_t* units, int32_t count, int32_t charSet, int16_t horizontal, int16_t vertical,
        const TextBox& box);
    void DrawBoxWrapped(const uint16_t* units, int32_t count, int16_t horizontal, int16_t vertical,
        const TextBox& box);
    void DrawTurnedLines(const uint16_t* text, int32_t count, int16_t horizontal, int16_t vertical, double angle,
        int32_t left, int32_t top, int32_t right, int32_t bottom);
    uint32_t PaletteColor(uint32_t rgb) const;
    // A region copy mapped by the transform (offset by the origin, or sized
    // by the combined factor and moved to the mapped corner); null when
    // memory is short.
    NativeRegionRef MapRegion(const VRegion& region, bool scale) const;
    void ClipToNativeRegion(NativeRegionRef deviceRegion, bool intersect);
    void ClipToDeviceEdges(int32_t left, int32_t top, int32_t right, int32_t bottom, bool intersect);
    void RebuildPen();
    // The selections of the shape kinds (see DrawAsKind in
    // VPainterShapes.cpp, which makes each pair): each Begin selects the
    // cached object (rebuilt when dirty) and the stock objects the kind
    // needs, pushing what it replaced; its End selects those back.
    void BeginLine(bool nullBrush);
    void EndLine(bool nullBrush);
    void BeginFill(bool nullPen);
    void EndFill(bool nullPen);
    // Rebuilds the fill brush when it is dirty (BeginFill's first step).
    void RefreshFillBrush();
    void BeginErase();
    void EndErase();
    template <typename Draw>
    void DrawAsKind(int32_t kind, Draw&& draw);
    // Deletes a cached object now, or later when the stacks may still hold it.
    void DisposePen(NativePenRef pen);
    void DisposeBrush(NativeBrushRef brush);
    // Deletes the retired objects no stack holds any more (all with force).
    void FreeRetiredObjects(bool force);
    bool StacksHold(const void* handle) const;
    // Shapes by kind (frame, fill, erase, fill-and-frame, invert; see
    // VPainterShapes.cpp); a box is drawn as a rectangle, an oval or a
    // rounded rectangle with the corner size given.
    void DrawBoxShape(int32_t x, int32_t y, int32_t width, int32_t height, int32_t kind, int32_t figure,
        int32_t cornerWidth = 0, int32_t cornerHeight = 0);
    void DrawRoundRectShape(const VRoundRect& rect, int32_t kind);
    void DrawPolygonShape(const VPolygon& polygon, int32_t kind);
    void DrawRegionShape(const VRegion& region, int32_t kind);
    // Lines through the points (x, y pairs) with the pen selected.
    void DrawMappedLines(std::initializer_list<int32_t> points);
    void DrawMappedRawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Origin, scales, device factors, text angle, the pen's carried
    // fractions and the spare byte back to their first values, every cached
    // object marked dirty.
    void ResetTransform();
    void ClearClipStack();

    int32_t fUseCount = 0;
    uint8_t fDCPrepared = 0;
    int32_t fSerial = 0;
    NativeDCRef fCurrentDC = nullptr;
    NativeDCRef fBaseDC = nullptr;
    int16_t fLookKind = -3;
    VObject* fLookHandler = nullptr;

protected:
    VHandleStack fObjectStack;
    VHandleStack fBrushStack;
    VHandleStack fPenStack;
    VByteStack fSpareByteStack;
    VLongStack fOriginStack;
    VHandleStack fClipStack;
    VRealStack fSpareRealStack;
    VRealStack fPenLocationStack;
    uint8_t fFontSizeAbsolute = 0;
    VRealStack fScaleStack;

private:
    uint8_t fPenShape = 0;
    uint8_t fPrepareOnAttach = 0;
    double fPenSize = 1.0;
    uint32_t fPenColor = kColorUnset;
    uint8_t fLinePattern[8] = {};
    uint8_t fPenDotted = 0;
    uint8_t fFillPattern[8] = {};
    uint32_t fFillColor = kColorUnset;
    uint32_t fBackColor = kColorUnset;
    uint32_t fTextColor = kColorUnset;
    uint32_t fCopyForeColor = 0;
    uint32_t fCopyBackColor = 0xFFFFFF;
    int16_t fTransferMode = 0;
    int16_t fTextMode = 0;

protected:
    // --- the font state, used by the text drawing ---
    VStr<255> fFontName;
    uint8_t fFontIsTrueType = 0;
    uint8_t fStyle = 0;
    double fFontSize = -1.0;
    VPrintSession_Root* fReferenceDevice = nullptr;
    NativeDCRef fReferenceDC = nullptr;
    NativeFont* fReferenceFont = nullptr;
    // The font this painter made and selected into the current DC, and the
    // DC's font before a prepared attach.
    NativeFont* fFont = nullptr;
    NativeFont* fSavedFont = nullptr;
    double fReferenceRatioX = 1.0;
    double fReferenceRatioY = 1.0;
    std::unique_ptr<VFontBuffer> fFontBuffer;
    // Whether the buffer was made without scale, zoom or reference device,
    // its metrics and widths then standing for its font alone.
    bool fFontBufferPlain = false;
    int16_t fFontDirty = kFontDirtyAll;
    double fPenX = 0.0;
    double fPenXExtra = 0.0;
    double fPenY = 0.0;
    float fTextAngle = 0.0f;
    uint8_t fSpareStateByte = 0;

private:
    uint8_t fScalingOn = 0;
    double fScaleX = 1.0;
    double fScaleY = 1.0;
    int32_t fOriginX = 0;
    int32_t fOriginY = 0;
    uint8_t fDeviceScalingOn = 0;
    double fFactorX = 1.0;
    double fFactorY = 1.0;
    uint8_t fPenDirty = 1;
    uint8_t fBrushDirty = 1;
    uint8_t fBackBrushDirty = 1;
    NativeBrushRef fFrameBrush = nullptr;
    uint32_t fFrameBrushKey[3] = {0x12345678, 0x12345678, 0xFFFFFFFF};
    NativeBrushRef fBackBrush = nullptr;
    int16_t fGdiMode = kGdiModeNone;

    // --- the saved state of a prepared DC and the cached objects ---
    uint32_t fSavedTextAlign = 0;
    NativeBrushRef fSavedBrush = nullptr;
    NativePenRef fSavedPen = nullptr;
    NativeColor fSavedTextColor = 0;
    NativeColor fSavedBackColor = 0;
    int32_t fSavedViewportX = 0;
    int32_t fSavedViewportY = 0;
    NativeBrushRef fFillBrush = nullptr;
    NativePenRef fPen = nullptr;
    // Replaced cached objects that a stack still held.
    std::vector<NativePenRef> fRetiredPens;
    std::vector<NativeBrushRef> fRetiredBrushes;

protected:
    float fAdvanceRemainder = 0.0f;
    NativeDCRef fPixelMapDC = nullptr;
    uint8_t fBlendAlpha = 255;
    uint8_t fRightToLeftText = 0;
    uint8_t fSpareByte = 0;
};

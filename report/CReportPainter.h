// The drawing context of a printed quick report page: cell backgrounds,
// cell borders with their pen widths and colours, texts wrapped into cells
// with an alignment, and the measuring of texts, on a device context of
// one pixel a point (y growing downwards). The painter does not own the
// device context. Colours are 0x00BBGGRR. Layer: the quick report.
#pragma once

#include "report/CQR_Document.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeFont.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct ReportRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The border flags of DrawBorders.
constexpr uint8_t kBorderLeft = 0x01;
constexpr uint8_t kBorderTop = 0x02;
constexpr uint8_t kBorderRight = 0x04;
constexpr uint8_t kBorderBottom = 0x08;
constexpr uint8_t kBorderInnerVertical = 0x20;
constexpr uint8_t kBorderInnerHorizontal = 0x40;

// A border entry's line styles: none, then 0.25, 0.5, 1 and 2 points.
constexpr uint8_t kBorderStyleNone = 0;
constexpr uint8_t kBorderStyleHairline = 1;
constexpr uint8_t kBorderStyleTwoPoints = 4;
constexpr uint8_t kBorderStyleNoneToo = 255;

// Six hairline black entries, what a cell's borders start from.
CQR_BorderSet HairlineBorders();

class CReportPainter {
public:
    // dc: the page's, or null for a painter that only measures.
    explicit CReportPainter(NativeDCRef dc);
    ~CReportPainter();
    CReportPainter(const CReportPainter&) = delete;
    CReportPainter& operator=(const CReportPainter&) = delete;

    void SetPort(NativeDCRef dc);
    NativeDCRef Port() const { return fDC; }

    // Font, size, style bits (1 bold, 2 italic, 4 underline) and text
    // colour of the font information.
    void ApplyFont(const CQR_FontInfo& font);
    void ApplyTitleFont(const CQR_Column& column) { ApplyFont(column.titleFont); }
    void SetFillColour(uint32_t colour) { fFillColour = colour; }
    void SetPenWidth(double width);
    void SetBorderPen(const CQR_BorderEntry& entry);

    void SaveClip();
    void RestoreClip();
    // The clip becomes its intersection with the rectangle; false when
    // nothing is left.
    bool ClipToRect(const ReportRect& rect);

    void FillRect(const ReportRect& rect);
    // The entries the flags select, each with its own pen.
    void DrawBorders(int32_t x, int32_t y, int32_t width, int32_t height, const CQR_BorderSet& borders,
        uint8_t flags);
    // The text (Mac bytes) wrapped at *width (0: no wrapping): *width the
    // widest line plus 1, *height the lines' heights; 0 and 0 when empty.
    void MeasureText(const std::string& mac, int32_t* width, int32_t* height);
    // Alignment 1 centred, 2 flush right, anything else flush left.
    void DrawText(const std::string& mac, int32_t x, int32_t y, int32_t width, int32_t height, int16_t alignment);

    // A picture (its data, the header words in the machine's order) at its
    // own size in the area: horizontally 0 at the left, 1 centred, 2 at
    // the right; vertically 0 at the top, 2 at the bottom. False when the
    // bytes hold no picture or nothing could be drawn.
    bool DrawAlignedPicture(const std::vector<uint8_t>& picture, int16_t horizontal, int16_t vertical,
        const ReportRect& area);

    // A picture in a cell by its display format (0, 3, 4 its own size at
    // the top left, 1 its own size centred, 2 stretched to the cell, 5 its
    // own size or shrunk keeping its proportions, 6 as 5 and centred where
    // it overflows; other formats draw nothing), clipped to the cell.
    void DrawFormattedPicture(const std::vector<uint8_t>& picture, int32_t format, const ReportRect& cell);
    // The picture's own size; false for bytes that hold no picture.
    static bool PictureSize(const std::vector<uint8_t>& picture, int32_t* width, int32_t* height);

private:
    NativeDCRef MeasuringDC();
    void Line(int32_t x, int32_t y, int32_t dx, int32_t dy);

    NativeDCRef fDC = nullptr;
    NativeDCRef fMeasuringDC = nullptr;
    NativeBitmapRef fMeasuringBitmap = nullptr;
    NativeFontRef fFont = nullptr;
    CQR_FontInfo fFontInfo;
    bool fHasFont = false;
    uint32_t fFillColour = 0;
    uint32_t fTextColour = 0;
    uint32_t fPenColour = 0;
    double fPenWidth = 1;
    int32_t fPenSize = 1;
    std::vector<NativeRegionRef> fClips;
    // The sizes measured before, by the device context's resolution, font,
    // wrapping width and text: a report measures the same few texts over
    // and over, page after page, in the same font many times in a row, so
    // the texts of the font and width asked last are kept at hand. Every
    // page's context measures alike: the painter selects its own font into
    // each.
    using Sizes = std::unordered_map<std::string, std::pair<int32_t, int32_t>>;
    std::unordered_map<std::string, Sizes> fMeasured;
    // The font and width of the sizes at hand.
    Sizes* fLastSizes = nullptr;
    int32_t fLastResolutionX = 0;
    int32_t fLastResolutionY = 0;
    int32_t fLastWrap = 0;
    bool fLastHasFont = false;
    CQR_FontInfo fLastFont;
    size_t fMeasuredCount = 0;
};

// The one painter that measures for every run.
CReportPainter& GetSharedComputingPainter();

// The painter's alignment (0 left, 1 centre, 2 right) for a justification
// of a column's font; 0, the default, aligns numbers right and the rest
// left by the value type of the column's source.
int16_t ColumnJustificationToAlignment(int16_t justification, const CQR_Column* column);


/*
 * Puts pictures into the bars of a column chart. PictureChartProc answers the chart's messages: it
 * handles creation, release, storing, drawing and the options itself and hands the rest to
 * ColumnChartProc, whose layout leaves the bar rectangles that drawing reads back. The pictures
 * hang in a list handle on the record, one slot per series, and the chart owns both the list and
 * its pictures. Creation fills the list with built-in pictures first and then lets a stored block
 * replace them, so a block that does not fit still leaves a complete chart. For each bar
 * PictureCells turns the options into rectangles, and the picture is drawn into them under a clip.
 */
#include "chart/charts/PictureChart.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartScaling.h"
#include "chart/charts/ChartTypes.h"
#include "chart/objects/ChartPartMessages.h"
#include "chart/charts/ValueLabel.h"
#include "chart/module/ChartMemory.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

// The 64-bit count at the head of a list; the first entry follows at byte 8.
constexpr int32_t kListHeader = int32_t(sizeof(int64_t));
// The option bytes of the stored block; the two-byte picture count follows them at byte 18 and the
// first picture's length at byte 20.
constexpr int32_t kStoredOptions = 18;
constexpr int16_t kPictureSide = 32;
// The most cells drawn in one bar; tiles past it are left out, which bounds the work when small
// tiles meet a large bar.
constexpr int32_t kMostCells = 4096;
constexpr int16_t kSwatchGap = 8;
constexpr int16_t kStackedEntryGap = 6;
constexpr int16_t kSideEntryGap = 14;
// What a stored picture may hold at most.
constexpr int32_t kLargestPicture = 0x7FFFF0;

// The reference points into the handle's block, so take it after the record has been resized, as
// the create message does.
PictureChartRecord& PictureOf(Handle chart)
{
    return *reinterpret_cast<PictureChartRecord*>(*chart);
}

// A null list counts as empty, so callers need no test of their own before comparing a series
// number with the count.
int32_t ListCount(Handle list)
{
    if (list == nullptr)
        return 0;
    int64_t count;
    std::memcpy(&count, *list, sizeof count);
    return int32_t(count);
}

// The slot of series s, counted from 1. With 8-byte handles series 3 lies at byte 8 + 2 * 8 = 24.
// Nothing is checked here: the caller keeps s between 1 and ListCount.
Handle* ListAt(Handle list, int32_t s)
{
    return reinterpret_cast<Handle*>(*list + kListHeader) + (s - 1);
}

// Frees the pictures before the list that holds their handles, then clears the caller's variable,
// so a second call does nothing. Null slots are passed over, which lets it take a half-filled
// list.
void DisposeList(Handle* list)
{
    if (*list == nullptr)
        return;
    for (int32_t s = 1; s <= ListCount(*list); ++s) {
        if (*ListAt(*list, s) != nullptr)
            TbDisposeHandle(*ListAt(*list, s));
    }
    TbDisposeHandle(*list);
    *list = nullptr;
}

Handle NewList(int32_t count)
{
    Handle list = ChartNewHandle(kListHeader + count * int32_t(sizeof(Handle)));
    if (list == nullptr)
        return nullptr;
    const int64_t stored = count;
    std::memcpy(*list, &stored, sizeof stored);
    // The slots are cleared at once because DisposeList reads them all, even when filling the list
    // stops half way.
    for (int32_t s = 1; s <= count; ++s)
        *ListAt(list, s) = nullptr;
    return list;
}

// Appends the high byte first: 0x0C00 goes out as 0x0C, 0x00.
void PutBig16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutBig32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (24 - 8 * i));
}

uint32_t GetBig32(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

// The picture's frame from its header (machine order in a handle).
bool PictureFrame(Handle picture, Rect* frame)
{
    // The header is five 16-bit words, ten bytes; a shorter block has no frame to read.
    if (picture == nullptr || TbGetHandleSize(picture) < 10)
        return false;
    // The first word is skipped; the next four are top, left, bottom and right, the order of Rect.
    int16_t words[4];
    std::memcpy(words, *picture + 2, sizeof words);
    *frame = { words[0], words[1], words[2], words[3] };
    // An empty or inverted frame is refused, as the width and height taken from it must be
    // positive.
    return frame->right > frame->left && frame->bottom > frame->top;
}

// The header's five words swapped between the machine's order and the
// stored (most significant byte first) order.
void SwapHeader(uint8_t* bytes)
{
    // Swapping twice gives the first bytes back, so storing and restoring share this one routine.
    // It touches ten bytes, so the caller checks the length beforehand.
    for (int i = 0; i < 10; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

bool MachineIsLittleEndian()
{
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Gives each series a built-in picture, starting over after kSeriesPictureCount: series 51 gets
// number 50 % 50 = 0, the same as series 1. The new list is complete before the old one is freed,
// so a failure leaves the record as it was.
int16_t MakeDefaultPictures(PictureChartRecord& picture)
{
    const int16_t series = SeriesCount(picture.column.common.series);
    Handle list = NewList(series);
    if (list == nullptr)
        return kTbMemFullErr;
    for (int16_t s = 1; s <= series; ++s) {
        *ListAt(list, s) = NewSeriesPicture(int16_t((s - 1) % kSeriesPictureCount));
        if (*ListAt(list, s) == nullptr) {
            DisposeList(&list);
            return kTbMemFullErr;
        }
    }
    DisposeList(&picture.pictures);
    picture.pictures = list;
    return 0;
}

// --- drawing ---

void DrawPictureBars(const PictureChartRecord& picture)
{
    const ChartRecord& chart = picture.column.common;
    const int16_t series = SeriesCount(chart.series);
    const int32_t categories = ValueCount(chart.categories);
    // One buffer serves all bars; PictureCells overwrites it from the start for each.
    std::vector<Rect> cells(static_cast<size_t>(kMostCells));
    for (int32_t k = 1; k <= categories; ++k) {
        for (int16_t s = 1; s <= series; ++s) {
            if (picture.column.bars == nullptr)
                return;
            int32_t count;
            std::memcpy(&count, *picture.column.bars, sizeof count);
            // The bars lie category by category with the series inside: with 3 series, category 2
            // of series 1 is index (2 - 1) * 3 + 0 = 3.
            const int32_t index = (k - 1) * series + (s - 1);
            // A layout made for fewer bars ends the drawing here instead of reading past the
            // block.
            if (index >= count)
                return;
            Rect bar;
            std::memcpy(&bar, *picture.column.bars + kListHeader + index * int32_t(sizeof(Rect)), sizeof bar);
            Handle image = s <= ListCount(picture.pictures) ? *ListAt(picture.pictures, s) : nullptr;
            Rect frame;
            if (image != nullptr && PictureFrame(image, &frame) && !IsEmptyChartRect(bar)) {
                const int32_t n = PictureCells(picture, bar, int16_t(frame.right - frame.left),
                    int16_t(frame.bottom - frame.top), cells.data(), kMostCells);
                void* saved = SaveChartClip();
                // A cell may reach beyond its bar, either as an edge tile or as a picture larger
                // than the bar, so the drawing is clipped to the bar.
                ClipChartTo(bar);
                for (int32_t i = 0; i < n; ++i)
                    DrawPictureInRect(image, cells[size_t(i)]);
                RestoreChartClip(saved);
            }
            // The frame comes after the clip is restored and on top of the picture. A bar without
            // a picture still gets it.
            ChartPen pen;
            if (GetPenEntry(chart.seriesPens, s, &pen) && pen.fill.kind != 0)
                FrameRectWithSpec(bar, pen);
        }
    }
}

// The legend with the series' pictures as swatches.
void DrawPictureLegend(const PictureChartRecord& picture)
{
    const ChartRecord& chart = picture.column.common;
    const LegendSettings& legend = chart.legend;
    const ChartPenState saved = SavePenState();
    const Rect rect = LegendRectInChart(chart);
    FillRectWithSpec(rect, legend.background);
    FrameRectWithSpec(rect, legend.framePen);
    ApplyTextStyle(legend.text);
    // The swatch is a square as high as the font's ascent, so a text whose baseline is at the
    // square's bottom lines up with it.
    const int16_t swatch = CurrentFontMetrics().ascent;
    ChartPen standard;
    standard.fill.kind = kFillColor;
    standard.fill.color = 0;
    standard.fill.shade = kFullShade;
    int16_t x = int16_t(rect.left + legend.horizontalMargin);
    int16_t y = int16_t(rect.top + legend.verticalMargin);
    // Legend entries beyond the series are not drawn.
    const int16_t count = std::min<int16_t>(LegendEntryCount(chart), SeriesCount(chart.series));
    for (int16_t visit = 1; visit <= count; ++visit) {
        // With lastFirst set and 3 entries, the visits 1, 2, 3 draw the entries 3, 2, 1.
        const int16_t n = legend.lastFirst != 0 ? int16_t(count - visit + 1) : visit;
        const LegendEntry* entry = LegendEntryAt(chart, n);
        const int32_t length = entry->text != nullptr ? std::min<int32_t>(TbGetHandleSize(entry->text), 255) : 0;
        const auto* text = length > 0 ? reinterpret_cast<const unsigned char*>(*entry->text) : nullptr;
        const int16_t w = text != nullptr ? ChartTextWidth(text, length) : int16_t(0);
        int16_t swatchLeft = x;
        int16_t textLeft = int16_t(x + swatch + kSwatchGap);
        // The key follows the text. In a stack the swatches line up at the right margin; in a row,
        // with x = 10 and a text 40 wide, the swatch starts at 10 + 40 + 8 = 58 and the text at 58
        // - 8 - 40 = 10.
        if (legend.keyAfterText != 0) {
            swatchLeft = legend.stacked != 0 ? int16_t(rect.right - swatch - legend.horizontalMargin) : int16_t(x + w + kSwatchGap);
            textLeft = int16_t(swatchLeft - kSwatchGap - w);
        }
        const Rect square = { y, swatchLeft, int16_t(y + swatch), int16_t(swatchLeft + swatch) };
        Handle image = n <= ListCount(picture.pictures) ? *ListAt(picture.pictures, n) : nullptr;
        if (image != nullptr)
            DrawPictureInRect(image, square);
        FrameRectWithSpec(square, standard);
        if (text != nullptr) {
            // The style is set again for each text, after the swatch's picture and frame have been
            // drawn.
            ApplyTextStyle(legend.text);
            DrawChartText(textLeft, int16_t(y + swatch), text, length);
        }
        if (legend.stacked != 0)
            y = int16_t(y + swatch + kStackedEntryGap);
        else
            x = int16_t(x + swatch + w + kSwatchGap + kSideEntryGap);
    }
    RestorePenState(saved);
}

// Draws from back to front: axes, bars, value labels, legend. The clips and the pen state are
// restored in the reverse order of their saving.
void DrawPictureChart(PictureChartRecord& picture)
{
    ChartRecord& chart = picture.column.common;
    const ChartPenState pen = SavePenState();
    PenNormal();
    void* outer = SaveChartClip();
    Rect clip = chart.layoutRect;
    // The clip is one pixel larger at the bottom and right so that lines lying on those edges are
    // kept.
    clip.bottom = int16_t(clip.bottom + 1);
    clip.right = int16_t(clip.right + 1);
    ClipChartTo(clip);
    if (picture.column.horizontal != 0)
        DrawCategoryAxesHorizontal(chart);
    else
        DrawCategoryAxes(chart);
    {
        // An inner clip holds the bars to the plot frame. It ends before the labels, which may
        // reach outside the plot but stay within the chart's clip.
        void* plotClip = SaveChartClip();
        Rect plot = chart.plotFrame;
        plot.bottom = int16_t(plot.bottom + 1);
        plot.right = int16_t(plot.right + 1);
        ClipChartTo(plot);
        DrawPictureBars(picture);
        RestoreChartClip(plotClip);
    }
    DrawBarValueLabels(picture.column);
    if (chart.legend.shown != 0)
        DrawPictureLegend(picture);
    RestoreChartClip(outer);
    RestorePenState(pen);
}

// --- the stored options: the option bytes, then the pictures, each after
// its length; every number most significant byte first, and each picture's
// header words too ---

int16_t StorePictureOptions(const PictureChartRecord& picture, Handle* out)
{
    if (out == nullptr)
        return 0;
    // Bytes 0 to 3 and 14 to 17 are not filled in below and stay zero.
    std::vector<uint8_t> bytes(size_t(kStoredOptions), 0);
    const ColumnChartRecord& column = picture.column;
    bytes[4] = column.horizontal;
    bytes[5] = column.stacking;
    bytes[6] = uint8_t(uint16_t(column.overlap) >> 8);
    bytes[7] = uint8_t(column.overlap);
    bytes[8] = uint8_t(uint16_t(column.gap) >> 8);
    bytes[9] = uint8_t(column.gap);
    bytes[10] = picture.hAlign;
    bytes[11] = picture.vAlign;
    bytes[12] = picture.widthMode;
    bytes[13] = picture.heightMode;
    const int32_t count = ListCount(picture.pictures);
    PutBig16(bytes, uint16_t(count));
    // A series without a picture is written as length 0, so the pictures keep their places in the
    // series order.
    for (int32_t s = 1; s <= count; ++s) {
        Handle image = *ListAt(picture.pictures, s);
        const int32_t length = image != nullptr ? TbGetHandleSize(image) : 0;
        const size_t at = bytes.size();
        bytes.resize(at + 4 + size_t(length));
        PutBig32(bytes.data() + at, uint32_t(length));
        if (length > 0) {
            std::memcpy(bytes.data() + at + 4, *image, size_t(length));
            // The header is swapped in the copy; the chart's own picture keeps the machine's
            // order.
            if (length >= 10 && MachineIsLittleEndian())
                SwapHeader(bytes.data() + at + 4);
        }
    }
    Handle stored = ChartNewHandle(int32_t(bytes.size()));
    if (stored == nullptr)
        return kTbMemFullErr;
    std::memcpy(*stored, bytes.data(), bytes.size());
    *out = stored;
    return 0;
}

// Options out of range keep their defaults; a picture list that does not
// fit the block or the series keeps the module's pictures.
int16_t RestorePictureOptions(PictureChartRecord& picture, Handle stored)
{
    const int32_t size = TbGetHandleSize(stored);
    // A block too short for the options and the picture count changes nothing, and the defaults
    // stand.
    if (size < kStoredOptions + 2)
        return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(*stored);
    ColumnChartRecord& column = picture.column;
    column.horizontal = b[4] != 0 ? 1 : 0;
    if (b[5] <= kStackPercent)
        column.stacking = b[5];
    const auto overlap = int16_t((b[6] << 8) | b[7]);
    const auto gap = int16_t((b[8] << 8) | b[9]);
    if (overlap >= 0 && overlap <= 100)
        column.overlap = overlap;
    if (gap >= 0 && gap <= 100)
        column.gap = gap;
    if (b[10] <= 2)
        picture.hAlign = b[10];
    if (b[11] <= 2)
        picture.vAlign = b[11];
    if (b[12] <= 2)
        picture.widthMode = b[12];
    if (b[13] <= 2)
        picture.heightMode = b[13];
    // The stacking decides which sums the value scale must cover, so the range is worked out again
    // once the stored stacking is in.
    ComputeValueRange(column.stacking, column.common);
    const int32_t count = (b[kStoredOptions] << 8) | b[kStoredOptions + 1];
    // The options already taken stay even when the pictures are refused, here or in the loop.
    if (count != SeriesCount(column.common.series))
        return 0;
    Handle list = NewList(count);
    if (list == nullptr)
        return kTbMemFullErr;
    int32_t at = kStoredOptions + 2;
    for (int32_t s = 1; s <= count; ++s) {
        if (at + 4 > size) {
            DisposeList(&list);
            return 0;
        }
        const uint32_t length = GetBig32(b + at);
        at += 4;
        // The first test leaves size - at at 0 or more, so the comparison holds as unsigned too.
        // Lengths 1 to 9 are refused because the header swap needs ten bytes.
        if (length > uint32_t(std::min(kLargestPicture, size - at)) || (length > 0 && length < 10)) {
            DisposeList(&list);
            return 0;
        }
        if (length > 0) {
            Handle image = ChartNewHandle(int32_t(length));
            if (image == nullptr) {
                DisposeList(&list);
                return kTbMemFullErr;
            }
            std::memcpy(*image, b + at, length);
            if (MachineIsLittleEndian())
                SwapHeader(reinterpret_cast<uint8_t*>(*image));
            *ListAt(list, s) = image;
        }
        at += int32_t(length);
    }
    // The default pictures are given up only now, when the whole stored list has been read.
    DisposeList(&picture.pictures);
    picture.pictures = list;
    return 0;
}

// Goes straight to the column chart's layout, as the pictures do not move the bars. The area may
// be null, as SetPictureOptions passes it.
void Relayout(Handle chart, ChartArea* area)
{
    int32_t ignored = 0;
    (void)ColumnChartProc(area, kChartMsgRecompute, 0, &ignored, chart);   // laying out cannot fail
}

// The options list: a count of 8, then horizontal, stacking, overlap, gap
// and the four picture options. Values out of range keep their option;
// the stacking is taken whatever the value scale.
void SetPictureOptionsList(Handle chart, Handle list)
{
    if (list == nullptr)
        return;
    PictureChartRecord& picture = PictureOf(chart);
    ColumnChartRecord& column = picture.column;
    // The -1 given as the fallback fails each range test here, so an option that yields it keeps
    // its value.
    if (const int16_t horizontal = ChartOptionsWord(list, 1, -1); horizontal >= 0)
        column.horizontal = horizontal != 0 ? 1 : 0;
    if (const int16_t stacking = ChartOptionsWord(list, 2, -1); stacking >= 0 && stacking <= 2)
        column.stacking = uint8_t(stacking);
    if (const int16_t overlap = ChartOptionsWord(list, 3, -1); overlap >= 0 && overlap <= 100)
        column.overlap = overlap;
    if (const int16_t gap = ChartOptionsWord(list, 4, -1); gap >= 0 && gap <= 100)
        column.gap = gap;
    // The order matches words 5 to 8 of the list and must stay that of the list made for
    // kChartMsgGetOptions.
    uint8_t* modes[] = { &picture.hAlign, &picture.vAlign, &picture.widthMode, &picture.heightMode };
    for (int16_t i = 0; i < 4; ++i)
        if (const int16_t mode = ChartOptionsWord(list, int16_t(5 + i), -1); mode >= 0 && mode <= 2)
            *modes[i] = uint8_t(mode);
}

} // namespace

// Builds the picture as a stream of 16-bit words. The colour comes from n % 8 and the figure from
// (n / 8) % 3: number 9 is the second colour with a square. The pairs repeat after 24, so number
// 24 looks like number 0. The caller owns the result, which is null when memory runs out.
Handle NewSeriesPicture(int16_t n)
{
    static const uint32_t kColours[] = { 0xDD0000, 0x0000D4, 0x008000, 0xFCF300, 0xF20884, 0x02ABEA, 0xFF6500, 0x808080 };
    const uint32_t colour = kColours[size_t(n) % 8];
    const int figure = (n / 8) % 3;   // 0 an oval, 1 a square, 2 a bar
    // Ten empty bytes hold the place of the header, whose size word is known only at the end.
    std::vector<uint8_t> b(10, 0);
    PutBig16(b, 0x0011);
    PutBig16(b, 0x02FF);
    PutBig16(b, 0x0C00);
    const uint16_t extended[12] = { 0xFFFE, 0, 0x0048, 0, 0x0048, 0, 0, 0, uint16_t(kPictureSide), uint16_t(kPictureSide), 0, 0 };
    for (uint16_t w : extended)
        PutBig16(b, w);
    // Each 8-bit part is widened to 16 bits by 0x101, so 0xDD becomes 0xDDDD and 0xFF the full
    // 0xFFFF.
    const auto rgb = [&](uint32_t c) {
        PutBig16(b, 0x001A);
        PutBig16(b, uint16_t(((c >> 16) & 0xFF) * 0x101));
        PutBig16(b, uint16_t(((c >> 8) & 0xFF) * 0x101));
        PutBig16(b, uint16_t((c & 0xFF) * 0x101));
    };
    const auto shape = [&](uint16_t opcode, int16_t top, int16_t left, int16_t bottom, int16_t right) {
        PutBig16(b, opcode);
        PutBig16(b, uint16_t(top));
        PutBig16(b, uint16_t(left));
        PutBig16(b, uint16_t(bottom));
        PutBig16(b, uint16_t(right));
    };
    rgb(colour);
    shape(0x0031, 0, 0, kPictureSide, kPictureSide);
    // The figure in a lighter shade of the colour.
    const uint32_t light = (((((colour >> 16) & 0xFF) + 0xFF) / 2) << 16) | (((((colour >> 8) & 0xFF) + 0xFF) / 2) << 8)
        | (((colour & 0xFF) + 0xFF) / 2);
    // Each part of the colour has moved halfway to white: 0xDD0000 becomes 0xEE7F7F.
    rgb(light);
    if (figure == 0)
        shape(0x0051, 6, 6, 26, 26);
    else if (figure == 1)
        shape(0x0031, 8, 8, 24, 24);
    else
        shape(0x0031, 4, 12, 28, 20);
    PutBig16(b, 0x00FF);
    Handle picture = ChartNewHandle(int32_t(b.size()));
    if (picture == nullptr)
        return nullptr;
    std::memcpy(*picture, b.data(), b.size());
    // The header goes in the machine's order, as PictureFrame reads it, while the words after it
    // keep the most significant byte first.
    const int16_t header[5] = { int16_t(b.size() & 0xFFFF), 0, 0, kPictureSide, kPictureSide };
    std::memcpy(*picture, header, sizeof header);
    return picture;
}

// Writes the cells row by row and answers how many were written, at most capacity. With no tiling
// there is one cell: a picture 32 wide, centred in a bar from 10 to 30, gets 4 to 36, and the
// caller clips the overhang.
int32_t PictureCells(const PictureChartRecord& options, const Rect& bar, int16_t width, int16_t height, Rect* cells,
    int32_t capacity)
{
    // A size of zero would also make a tiling step of zero, and the loops below would not end.
    if (width <= 0 || height <= 0 || IsEmptyChartRect(bar))
        return 0;
    const int32_t cellW = options.widthMode == 1 ? bar.right - bar.left : width;
    const int32_t cellH = options.heightMode == 1 ? bar.bottom - bar.top : height;
    // The start and the direction of each axis.
    const auto start = [](int32_t low, int32_t high, int32_t size, uint8_t align, bool tiled) {
        if (align == 0)
            return low;
        if (align == 2)
            return high - size;
        int32_t s = (low + high) / 2 - size / 2;
        // Centred tiles step back from the middle one until the first covers the low edge. For a
        // bar from 10 to 50 and tiles of 16 the middle one starts at 22, the first at 6, and the
        // row runs 6, 22, 38.
        if (tiled) {
            while (s > low)
                s -= size;
        }
        return s;
    };
    const bool tileH = options.widthMode == 2;
    const bool tileV = options.heightMode == 2;
    const int32_t x0 = start(bar.left, bar.right, cellW, options.hAlign, tileH);
    const int32_t y0 = start(bar.top, bar.bottom, cellH, options.vAlign, tileV);
    // Tiles aligned to the far edge are laid backwards from it, so the cut tile falls at the near
    // edge.
    const int32_t stepX = options.hAlign == 2 ? -cellW : cellW;
    const int32_t stepY = options.vAlign == 2 ? -cellH : cellH;
    int32_t count = 0;
    for (int32_t y = y0;; y += stepY) {
        for (int32_t x = x0;; x += stepX) {
            if (count < capacity)
                cells[count] = { int16_t(y), int16_t(x), int16_t(y + cellH), int16_t(x + cellW) };
            ++count;
            // The last tile is the one that reaches the bar's far edge in the direction of the
            // step; without tiling the first cell is the last.
            if (!tileH || (stepX > 0 ? x + cellW >= bar.right : x <= bar.left))
                break;
        }
        if (!tileV || (stepY > 0 ? y + cellH >= bar.bottom : y <= bar.top))
            break;
    }
    return std::min(count, capacity);
}

// Null stands both for a chart or series that does not fit and for a series that has no picture.
Handle SeriesPicture(Handle chart, int16_t series)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartPicture)
        return nullptr;
    const PictureChartRecord& picture = PictureOf(chart);
    if (series < 1 || series > ListCount(picture.pictures))
        return nullptr;
    return *ListAt(picture.pictures, series);
}

int16_t SetSeriesPicture(Handle chart, int16_t series, Handle image)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartPicture)
        return kTbParamErr;
    PictureChartRecord& picture = PictureOf(chart);
    if (series < 1 || series > ListCount(picture.pictures))
        return kTbParamErr;
    Rect frame;
    // The image is checked before the old one is freed, so a refusal leaves the chart unchanged
    // and the image with the caller. A null image takes the series' picture away.
    if (image != nullptr && !PictureFrame(image, &frame))
        return kTbParamErr;
    Handle* slot = ListAt(picture.pictures, series);
    if (*slot != nullptr)
        TbDisposeHandle(*slot);
    *slot = image;
    picture.column.common.changed = 1;
    return 0;
}

int16_t SetPictureOptions(Handle chart, int16_t hAlign, int16_t vAlign, int16_t widthMode, int16_t heightMode)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartPicture)
        return kTbParamErr;
    // All four are checked before the first is stored, so a refused call changes none of them.
    for (int16_t v : { hAlign, vAlign, widthMode, heightMode }) {
        if (v < 0 || v > 2)
            return kTbParamErr;
    }
    PictureChartRecord& picture = PictureOf(chart);
    picture.hAlign = uint8_t(hAlign);
    picture.vAlign = uint8_t(vAlign);
    picture.widthMode = uint8_t(widthMode);
    picture.heightMode = uint8_t(heightMode);
    Relayout(chart, nullptr);
    return 0;
}

int16_t PictureChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    switch (message) {
    case kChartMsgCreate: {
        // The column chart's options first, then the pictures' after them;
        // a chart read back keeps what its document holds.
        int16_t err = 0;
        if (parameter == 0) {
            err = ColumnChartProc(area, kChartMsgCreate, 0, result, chart);
        } else {
            // A restored chart gets the column part first, which PrepareRestoredColumn fills in;
            // the record grows to its full size afterwards.
            err = SetChartRecordSize2D(chart, int32_t(sizeof(ColumnChartRecord)));
            if (err == 0)
                err = PrepareRestoredColumn(chart);
        }
        if (err == 0)
            err = SetChartRecordSize2D(chart, int32_t(sizeof(PictureChartRecord)));
        if (err != 0)
            return err;
        // Taken only after the last resizing, since the reference points into the record's block.
        PictureChartRecord& picture = PictureOf(chart);
        picture.column.common.depthH = 0;
        picture.column.common.depthV = 0;
        picture.hAlign = 1;
        picture.vAlign = 2;
        picture.widthMode = 0;
        picture.heightMode = 1;
        // Cleared before MakeDefaultPictures, which frees whatever list the field holds.
        picture.pictures = nullptr;
        err = MakeDefaultPictures(picture);
        if (err == 0 && parameter != 0)
            err = RestorePictureOptions(PictureOf(chart), reinterpret_cast<Handle>(parameter));
        return err;
    }
    case kChartMsgRelease:
        // The pictures go first, while the record that holds their list is still there.
        DisposeList(&PictureOf(chart).pictures);
        return ColumnChartProc(area, message, parameter, result, chart);
    case kChartMsgStoreData: return StorePictureOptions(PictureOf(chart), reinterpret_cast<Handle*>(parameter));
    case kChartMsgDraw: DrawPictureChart(PictureOf(chart)); return 0;
    case kChartMsgGetOptions: {
        const PictureChartRecord& picture = PictureOf(chart);
        const ColumnChartRecord& column = picture.column;
        return NewChartOptionsList({ int16_t(column.horizontal), int16_t(column.stacking), column.overlap, column.gap,
                                       int16_t(picture.hAlign), int16_t(picture.vAlign), int16_t(picture.widthMode),
                                       int16_t(picture.heightMode) },
            reinterpret_cast<Handle*>(parameter));
    }
    case kChartMsgSetOptions:
        SetPictureOptionsList(chart, reinterpret_cast<Handle>(parameter));
        Relayout(chart, area);
        return 0;
    default: return ColumnChartProc(area, message, parameter, result, chart);
    }
}

} // namespace plotwell

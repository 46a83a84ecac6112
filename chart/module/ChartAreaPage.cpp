/*
 * Reads and writes the page layout, the drawing defaults and the display switches of an area as
 * fields at fixed byte places in its document settings block. The 32-bit values go through one
 * pair of copy helpers, while each flag is a single byte. InitAreaPage fills the page part of a
 * new area: it takes the page size from the print record and derives the bounds and origin from
 * it. InitAreaDisplay fills the flags separately. The places are part of the stored document, so
 * moving one changes how existing documents are read.
 */
#include "chart/module/ChartAreaPage.h"

#include "chart/module/ChartArea.h"
#include "chart/objects/ChartGeometry.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace plotwell {

namespace {

// Places in the area's document settings.
constexpr int32_t kPageWidthAt = 61;
constexpr int32_t kPageHeightAt = 65;
constexpr int32_t kDocumentBoundsAt = 69;   // top, left, bottom, right
constexpr int32_t kCornerRoundingAt = 163;
// The pen and fill of new objects: a fill record each (kind, a byte,
// colour, shade), the pen's width after it.
constexpr int32_t kDefaultPenAt = 133;
constexpr int32_t kDefaultFillAt = 149;
constexpr int32_t kFillColorAt = 2;
constexpr int32_t kFillShadeAt = 6;
constexpr int32_t kPenWidthAt = 14;
constexpr uint8_t kShadeFill = 1;
constexpr int16_t kFullShade = 10000;
// In document units of 1/1024 point, so 256 / 1024 is a quarter. It is 16 bits wide because the
// pen's width takes two bytes, 147 and 148, just before the fill record at 149.
constexpr int16_t kQuarterPoint = 256;
constexpr int32_t kDisplayFlagsAt = 85;   // 8 bytes
constexpr int32_t kShownPartsAt = 93;     // 8 bytes
constexpr int32_t kFlagCount = 8;
// The print record's page rectangle: top, left, bottom, right in points.
constexpr int32_t kPrintPageRectAt = 8;
constexpr int32_t kPrintRecordBytes = 120;

// Copied bytewise because the places are odd (61, 65, 69), where a direct 32-bit read could be
// misaligned.
int32_t Get32(const ChartArea& area, int32_t at)
{
    int32_t value = 0;
    std::memcpy(&value, area.documentSettings + at, sizeof value);
    return value;
}

void Put32(ChartArea& area, int32_t at, int32_t value)
{
    std::memcpy(area.documentSettings + at, &value, sizeof value);
}

} // namespace

int32_t AreaPageWidth(const ChartArea& area)
{
    return Get32(area, kPageWidthAt);
}

int32_t AreaPageHeight(const ChartArea& area)
{
    return Get32(area, kPageHeightAt);
}

void SetAreaPageSize(ChartArea& area, int32_t width, int32_t height)
{
    Put32(area, kPageWidthAt, width);
    Put32(area, kPageHeightAt, height);
}

DocRect GetDocumentBounds(const ChartArea& area)
{
    return { Get32(area, kDocumentBoundsAt), Get32(area, kDocumentBoundsAt + 4), Get32(area, kDocumentBoundsAt + 8),
        Get32(area, kDocumentBoundsAt + 12) };
}

void SetDocumentBounds(ChartArea& area, const DocRect& bounds)
{
    Put32(area, kDocumentBoundsAt, bounds.top);
    Put32(area, kDocumentBoundsAt + 4, bounds.left);
    Put32(area, kDocumentBoundsAt + 8, bounds.bottom);
    Put32(area, kDocumentBoundsAt + 12, bounds.right);
}

bool HasDocumentBounds(const ChartArea& area)
{
    const DocRect bounds = GetDocumentBounds(area);
    // Widened before subtracting, since stored sides can hold any 32-bit values and their
    // difference could overflow. The height is top minus bottom because y points up.
    const int64_t width = int64_t(bounds.right) - bounds.left;
    const int64_t height = int64_t(bounds.top) - bounds.bottom;
    return width > 0 && height > 0 && width <= kMostDocumentBounds && height <= kMostDocumentBounds;
}

int32_t AreaCornerRounding(const ChartArea& area)
{
    return Get32(area, kCornerRoundingAt);
}

void SetAreaCornerRounding(ChartArea& area, int32_t rounding)
{
    Put32(area, kCornerRoundingAt, rounding);
}

void GetAreaPrintPageSize(Handle printRecord, int32_t* width, int32_t* height)
{
    *width = kDefaultPageWidth;
    *height = kDefaultPageHeight;
    // The order matters: the handle is tested before it is dereferenced, and the size before the
    // rectangle is read. On failure the defaults set above stand.
    if (printRecord == nullptr || *printRecord == nullptr || TbGetHandleSize(printRecord) < kPrintRecordBytes)
        return;
    int16_t rect[4] = {};
    std::memcpy(rect, *printRecord + kPrintPageRectAt, sizeof rect);
    // A rectangle of 0, 0, 756, 576 gives w = 576 and h = 756. An empty or inverted one keeps both
    // defaults.
    const int32_t w = int32_t(rect[3]) - rect[1];
    const int32_t h = int32_t(rect[2]) - rect[0];
    if (w > 0 && h > 0) {
        *width = w * kDocUnitsPerPoint;
        *height = h * kDocUnitsPerPoint;
    }
}

void InitAreaPage(ChartArea& area)
{
    int32_t w = 0;
    int32_t h = 0;
    GetAreaPrintPageSize(area.printRecord, &w, &h);
    SetAreaPageSize(area, w, h);
    // With the default page, w is 589824 and h 774144, so the bounds are 1769472 wide and 1548288
    // high.
    SetDocumentBounds(area, { h, 5 * w, -h, 8 * w });
    SetDocOrigin(area, 5 * w, h);
    SetAreaCornerRounding(area, kDefaultCornerRounding);
    // New objects: a black pen a quarter point wide, no fill (a shade of
    // none).
    std::memset(area.documentSettings + kDefaultPenAt, 0, kDefaultFillAt + 14 - kDefaultPenAt);
    // The clearing above covers 30 bytes, 133 to 162, and so stops just short of the corner
    // rounding at 163 that was already set.
    const int32_t black = 0;
    area.documentSettings[kDefaultPenAt] = kShadeFill;
    std::memcpy(area.documentSettings + kDefaultPenAt + kFillColorAt, &black, sizeof black);
    std::memcpy(area.documentSettings + kDefaultPenAt + kFillShadeAt, &kFullShade, sizeof kFullShade);
    std::memcpy(area.documentSettings + kDefaultPenAt + kPenWidthAt, &kQuarterPoint, sizeof kQuarterPoint);
    // Only the kind is set; the shade stays 0 from the clearing, which makes the fill invisible.
    area.documentSettings[kDefaultFillAt] = kShadeFill;
}

bool AreaDisplayFlag(const ChartArea& area, int32_t flag)
{
    return flag >= 0 && flag < kFlagCount && area.documentSettings[kDisplayFlagsAt + flag] != 0;
}

void SetAreaDisplayFlag(ChartArea& area, int32_t flag, bool on)
{
    // The range check keeps writes within bytes 85 to 92; flag 8 would land on the first shown
    // part at 93.
    if (flag >= 0 && flag < kFlagCount)
        area.documentSettings[kDisplayFlagsAt + flag] = on ? 1 : 0;
}

bool AreaShownPart(const ChartArea& area, int32_t part)
{
    return part >= 0 && part < kFlagCount && area.documentSettings[kShownPartsAt + part] != 0;
}

void SetAreaShownPart(ChartArea& area, int32_t part, bool on)
{
    if (part >= 0 && part < kFlagCount)
        area.documentSettings[kShownPartsAt + part] = on ? 1 : 0;
}

void InitAreaDisplay(ChartArea& area)
{
    static constexpr uint8_t kDisplay[kFlagCount] = { 1, 1, 1, 0, 0, 1, 1, 1 };
    static constexpr uint8_t kShown[kFlagCount] = { 1, 1, 1, 1, 0, 0, 0, 0 };
    std::memcpy(area.documentSettings + kDisplayFlagsAt, kDisplay, sizeof kDisplay);
    std::memcpy(area.documentSettings + kShownPartsAt, kShown, sizeof kShown);
}

} // namespace plotwell

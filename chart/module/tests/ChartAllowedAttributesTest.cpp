// What a chart's selected part allows, by the chart's type and the part's
// kind: the common masks of the flat and the three-dimensional types, and
// the picture, markers and area charts' own.
#include "chart/module/ChartMenus.h"

#include "chart/charts/ChartRecord.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace plotwell;

// One call and its expected answer; what is printed when the row fails, so it should tell the row
// apart from the others.
struct MaskCase {
    const char* what;
    uint8_t type;
    bool flat;
    uint8_t kind;
    uint32_t mask;
};

// Used in the rows with flat false, to reach the three-dimensional masks.
constexpr uint8_t kDepthColumn = 100;

// For the flat types the part's kind changes the low 12 bits, and the chart's type removes high
// ones. A picture chart's plot area is 0x02F6DBE0 less bit 21 (0x00200000), 0x02D6DBE0; an area
// chart's legend is 0x02F6DBEF less bits 25 and 22, 0x00B6DBEF. A kind without a mask of its own,
// such as 12, or 9 in a depth chart, answers as if nothing were selected. A new special case needs
// a row here for each part it treats differently.
const MaskCase kCases[] = {
    { "a column chart with nothing selected", kChartColumn, true, 0, 0x02F6D800 },
    { "a column chart's plot area", kChartColumn, true, 1, 0x02F6DBE0 },
    { "a column chart's series", kChartColumn, true, 8, 0x02F6DBE0 },
    { "a column chart's legend", kChartColumn, true, 2, 0x02F6DBEF },
    { "a column chart's axis line", kChartColumn, true, 3, 0x02F6DB80 },
    { "a column chart's minor grid lines", kChartColumn, true, 7, 0x02F6DB80 },
    { "a column chart's tick labels", kChartColumn, true, 4, 0x02F6D80F },
    { "a column chart's title", kChartColumn, true, 5, 0x02F6D80F },
    { "a column chart's value labels", kChartColumn, true, 9, 0x02F6D86F },
    { "a part kind out of range", kChartColumn, true, 12, 0x02F6D800 },
    { "an XY chart's series as the flat types'", kChartXY, true, 8, 0x02F6DBE0 },
    { "an XY chart's axis line", kChartXY, true, 3, 0x02F6DB80 },
    { "a polar chart's legend", kChartPolar, true, 2, 0x02F6DBEF },
    { "a pie chart's series as the flat types'", kChartPie, true, 8, 0x02F6DBE0 },
    { "a pie chart's value labels", kChartPie, true, 9, 0x02F6D86F },
    { "a line chart's series", kChartLine, true, 8, 0x02F6DBE0 },
    { "a picture chart's plot area without bit 21", kChartPicture, true, 1, 0x02D6DBE0 },
    { "a picture chart's series take the axis lines' mask", kChartPicture, true, 8, 0x02D6DB80 },
    { "a picture chart's legend", kChartPicture, true, 2, 0x02D6DBEF },
    { "a picture chart with nothing selected", kChartPicture, true, 0, 0x02D6D800 },
    { "a markers chart without bits 21 and 25", kChartMarkers, true, 1, 0x00D6DBE0 },
    { "an area chart without bits 22 and 25", kChartArea, true, 2, 0x00B6DBEF },
    { "a depth chart with nothing selected", kDepthColumn, false, 0, 0x02BFF800 },
    { "a depth chart's series", kDepthColumn, false, 8, 0x02BFFBE0 },
    { "a depth chart's legend", kDepthColumn, false, 2, 0x02BFFBEF },
    { "a depth chart's grid lines", kDepthColumn, false, 6, 0x02BFFB80 },
    { "a depth chart's title", kDepthColumn, false, 5, 0x02BFF80F },
    { "value labels are no part of a depth chart", kDepthColumn, false, 9, 0x02BFF800 },
};

TEST(ChartAllowedAttributesTest, EachTypeAnswersItsMaskForThePartSelected)
{
    // EXPECT rather than ASSERT lets the loop run on after a mismatch, so one run reports each
    // wrong mask by its description.
    for (const MaskCase& c : kCases)
        EXPECT_EQ(ChartAllowedAttributes(c.type, c.flat, c.kind), c.mask) << c.what;
}

} // namespace

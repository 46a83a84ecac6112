// The two maps between picture format codes and four-character file types.
#include "framework/graphics/PictureFormats.h"

#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

namespace {

// All four characters count, including case and the trailing space: 'BMP ' gives 100, while 'BMPf'
// and 'pict' give 0, the answer for unknown types.
TEST(PictureFormatsTest, FileTypesMapToFormatCodes)
{
    struct Case {
        uint32_t type;
        int32_t format;
    };
    const Case cases[] = {
        {FourCC("PICT"), 1}, {FourCC("EMF "), 2}, {FourCC("WMF "), 3}, {FourCC("DXF "), 4},
        {FourCC("EPSF"), 5}, {FourCC("BMP "), 100}, {FourCC("GIF "), 101}, {FourCC("PCX "), 102},
        {FourCC("JPEG"), 103}, {FourCC("TIFF"), 104}, {FourCC("QTIM"), 105}, {FourCC("PNGf"), 0},
        {FourCC("BMPf"), 0}, {FourCC("pict"), 0}, {FourCC("????"), 0}, {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureFormatFromFileType(c.type), c.format) << std::hex << "type 0x" << c.type;
}

// This map is not the inverse of the other: 100 gives 'BMPf', which the other map does not know.
// The code 65537 must give 0; cut to 16 bits it would be 1 and wrongly match 'PICT'.
TEST(PictureFormatsTest, FormatCodesMapToQuickTimeFileTypes)
{
    struct Case {
        int32_t format;
        uint32_t type;
    };
    const Case cases[] = {
        {1, FourCC("PICT")}, {100, FourCC("BMPf")}, {101, FourCC("GIFf")}, {103, FourCC("JPEG")},
        {104, FourCC("TIFF")}, {107, FourCC("PNGf")}, {108, FourCC("8BPS")}, {2, 0}, {102, 0},
        {105, 0}, {106, 0}, {0, 0}, {65536 + 1, 0}, {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickTimeFileTypeFromFormat(c.format), c.type) << "format " << c.format;
}

} // namespace

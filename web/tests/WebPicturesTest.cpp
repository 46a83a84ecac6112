// What the picture links of pages ask for, read from their paths.
#include "web/WebPictures.h"

#include <gtest/gtest.h>

#include <string>

TEST(WebPicturesTest, APictureLinkNamesItsSourceAndNumber)
{
    const struct {
        const char* path;
        WebPictureSource source;
        int16_t id;
    } cases[] = {
        {"/KQimg/KQres/128", WebPictureSource::kStructure, 128},
        {"/kqimg/kqres/12x8", WebPictureSource::kStructure, 128},
        {"/KQimg/KQtrueres/4423", WebPictureSource::kProgram, 4423},
        {"/KQimg/KQstatic/-4423.gif", WebPictureSource::kProgram, 4423},
        {"/KQimg/KQstatic/77.jpg.gif", WebPictureSource::kStructure, 77},
        {"/KQimg/KQstatic/.gif", WebPictureSource::kStructure, 0},
        {"/KQimg/KQmbarpict/501", WebPictureSource::kMenuBar, 501},
        {"/KQimg/KQres/40000", WebPictureSource::kNone, 0},
        {"/KQimg/KQstatic/-32768", WebPictureSource::kNone, 0},
        {"/KQimg/KQfield/1-2*3", WebPictureSource::kNone, 0},
        {"/KQimg/KQVar.vPicture", WebPictureSource::kNone, 0},
        {"/KQimg", WebPictureSource::kNone, 0},
    };
    for (const auto& c : cases) {
        const WebPictureRequest request = WebPictureRequestOfPath(c.path);
        EXPECT_EQ(request.source, c.source) << c.path;
        EXPECT_EQ(request.id, c.id) << c.path;
    }
    EXPECT_EQ(WebSegmentNumber(""), 0);
    EXPECT_EQ(WebSegmentNumber("a1b2"), 12);
    EXPECT_EQ(WebSegmentNumber("-7-"), -7);
    EXPECT_EQ(WebSegmentNumber("99999999999"), 2147483647);
    // Only the first 80 characters are read.
    EXPECT_EQ(WebSegmentNumber(std::string(80, 'x') + "5"), 0);
}

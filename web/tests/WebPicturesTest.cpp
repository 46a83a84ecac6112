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

// The picture tags of pages, in both modes: the picture's name escaped,
// the picture number right before the sequence number.
TEST(WebPicturesTest, PictureTagsNameThePictureTheSessionAndANewNumber)
{
    const WebImageTagSession linked{false, 123456, 7};
    const WebImageTagSession cookies{true, 123456, 7};
    const struct {
        std::string tag;
        const char* expected;
    } cases[] = {
        {MakeVariableImageTag("vPhoto", false, 42, linked),
            "<IMG Src=\"/KQimg/KQVar.vPhoto/%23%23123456.427\" alt=\"Image Variable\">"},
        {MakeVariableImageTag("<>vShared", true, 42, linked),
            "<IMG Src=\"/KQimg/KQVar-%3C%3EvShared/%23%23123456.427\" alt=\"Image Variable\">"},
        {MakeVariableImageTag("vPhoto", false, 42, cookies),
            "<IMG Src=\"KQimg/KQVar.vPhoto/427\" alt=\"Image Variable\">"},
        {MakeContextFieldImageTag(3, 2, 15, 9, linked),
            "<IMG Src=\"/KQimg/KQField-3-2*15/%23%23123456.97\" alt=\"Image Field\">"},
        {MakeContextFieldImageTag(3, 2, 15, 9, cookies), "<IMG Src=\"KQimg/KQField-3-2*15/97\" alt=\"Image Field\">"},
        {MakeFieldImageTag(3, 2, 15, 9), "<IMG SRC=\"/KQImgField/3.2.15-9\" alt=\"Image Field\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tag, c.expected);
    EXPECT_EQ(WebVariableName("vA", false), "KQVar.vA");
    EXPECT_EQ(WebVariableName("vA", true), "KQVar-vA");
    EXPECT_EQ(WebVariableName("vA", true, /*copyOnly=*/true), "vA");
    EXPECT_EQ(WebVariableName(std::string(100, 'x'), false).size(), 80u);
}

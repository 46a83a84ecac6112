/*
 * Checks three guards that put drawing state back at the end of a scope: the current port, a
 * port's clip region, and the font, size and face of a port. The fixture opens two ports, so a
 * test can change one while the other is current and see which of them was affected. PortSaver and
 * ClipSaver restore whatever happened in between, while FontSaver gives up if its port is no
 * longer current when Restore is called.
 */
#include "framework/util/ClipSaver.h"
#include "framework/util/FontSaver.h"
#include "framework/util/PortSaver.h"

#include <gtest/gtest.h>

namespace PortSaverTest_local {

namespace {

// Compares the clip as a region, so a clip of any other shape with the same bounds would not
// match.
bool ClipIs(GrafPtr port, const Rect& r)
{
    RgnHandle expected = TbNewRegion();
    TbRectRegion(expected, r);
    bool same = TbEqualRegion(port->clipRgn, expected);
    TbDisposeRegion(expected);
    return same;
}

// Two open ports; the first is current at the start of each test, and the
// port that was current before comes back afterwards.
class SaverTest : public testing::Test {
protected:
    void SetUp() override
    {
        fSaved = TbGetPort();
        TbOpenPort(&fOther);
        // Opened last because opening a port makes it current, and the tests start with fPort.
        TbOpenPort(&fPort);
    }
    void TearDown() override
    {
        TbClosePort(&fPort);
        TbClosePort(&fOther);
        TbSetPort(fSaved);
    }

    TbPortRecord fPort{};
    TbPortRecord fOther{};
    GrafPtr fSaved = nullptr;
};

TEST_F(SaverTest, PortSaverSwitchesForTheScope)
{
    {
        PortSaver saver(&fOther);
        EXPECT_EQ(TbGetPort(), &fOther);
        TbSetPort(nullptr);
    }
    EXPECT_EQ(TbGetPort(), &fPort) << "restored even after a change inside";
    {
        PortSaver saver(&fPort);
        TbSetPort(&fOther);
    }
    EXPECT_EQ(TbGetPort(), &fPort) << "restored when the given port was already current";
}

TEST_F(SaverTest, ClipSaverNarrowsWithinTheSavedClipAndRestores)
{
    TbClipRect(Rect{0, 0, 100, 100});
    {
        // Makes fOther current, so the clip calls have to work on a port that is not the current
        // one.
        PortSaver onOther(&fOther);
        ClipSaver clip(&fPort);
        clip.ClipToRect(Rect{50, 50, 200, 200});
        EXPECT_TRUE(ClipIs(&fPort, Rect{50, 50, 100, 100}));
        EXPECT_EQ(TbGetPort(), &fOther) << "the current port is put back after each call";
        EXPECT_TRUE(ClipIs(&fOther, kTbWideOpenRect)) << "the current port's clip is untouched";

        RgnHandle region = TbNewRegion();
        TbRectRegion(region, Rect{-10, -10, 10, 10});
        // Narrows from the saved clip, not from the last one: the rectangle before covered 50 to
        // 100, and cutting that with -10 to 10 would leave nothing. Cutting 0 to 100 instead gives
        // 0 to 10.
        clip.ClipToRgn(region);
        TbDisposeRegion(region);
        EXPECT_TRUE(ClipIs(&fPort, Rect{0, 0, 10, 10}));

        clip.Restore();
        EXPECT_TRUE(ClipIs(&fPort, Rect{0, 0, 100, 100}));
        // Narrows again after Restore, so that the destructor has something to undo.
        clip.ClipToRect(Rect{1, 1, 2, 2});
    }
    EXPECT_TRUE(ClipIs(&fPort, Rect{0, 0, 100, 100})) << "restored at the end of the scope";
    EXPECT_EQ(TbGetPort(), &fPort);
}

TEST_F(SaverTest, ClipSaverAdoptsACopyMadeByItsUser)
{
    TbClipRect(Rect{0, 0, 30, 30});
    RgnHandle copy = TbNewRegion();
    TbGetClip(copy);
    {
        // The guard takes the region over, so the test does not dispose copy.
        ClipSaver clip(&fPort, copy);
        TbClipRect(Rect{5, 5, 6, 6});
    }
    EXPECT_TRUE(ClipIs(&fPort, Rect{0, 0, 30, 30}));
}

TEST_F(SaverTest, FontSaverRestoresTheFontOfThePort)
{
    TbTextFont(4);
    TbTextSize(9);
    TbTextFace(0);
    {
        FontSaver font(true);
        TbTextFont(22);
        TbTextSize(18);
        TbTextFace(kTbFaceBold);
    }
    EXPECT_EQ(fPort.txFont, 4);
    EXPECT_EQ(fPort.txSize, 9);
    EXPECT_EQ(fPort.txFace, 0);
}

TEST_F(SaverTest, FontSaverRestoresNothingOnceThePortChanged)
{
    TbTextFont(4);
    FontSaver font(true);
    TbTextFont(22);
    TbSetPort(&fOther);
    // With fOther current the font is not put back, and the guard also drops its port. Returning
    // to fPort therefore does not help the second Restore.
    font.Restore();
    EXPECT_EQ(fPort.txFont, 22);
    TbSetPort(&fPort);
    font.Restore();
    EXPECT_EQ(fPort.txFont, 22) << "the port was forgotten by the first Restore";
}

TEST_F(SaverTest, FontSaverRemembersOnlyWhenAsked)
{
    TbTextSize(9);
    {
        FontSaver font(false);
        TbTextSize(30);
    }
    EXPECT_EQ(fPort.txSize, 30);
    {
        FontSaver font(false);
        // Given false, the guard holds nothing until Save is called. Save sees the 30 left by the
        // block above, not the 9 set at the start.
        font.Save();
        TbTextSize(31);
    }
    EXPECT_EQ(fPort.txSize, 30);
}

} // namespace

} // namespace PortSaverTest_local

// The cursor object: which cursor the toolbox shows for each id, loading
// and releasing the 'CURS' resources, the busy cursor's turns, the kinds'
// cursor ids, and showing, hiding and obscuring the cursor.
#include "framework/core/VCursor.h"

#include "SystemTestSupport.h"
#include "framework/core/tests/ProgramFileServices.h"
#include "framework/files/ProgramResourceFile.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <vector>

namespace VCursorTest_local {

using namespace systemtest;

namespace {

// A 68-byte cursor image whose first byte tells which resource it is.
std::vector<uint8_t> CursorImage(uint8_t marker)
{
    std::vector<uint8_t> image(kTbCursorRecordSize, 0);
    // The marker lies in the picture part of the image, so it can be read back from whatever the
    // toolbox shows.
    image[0] = marker;
    image[64] = 0;
    image[65] = 8;   // hot spot v = 8, big-endian as stored
    return image;
}

// Gives 0 for the arrow, for the standard cursors and for an empty image, so a nonzero marker
// always names a cursor from the test's own file.
uint8_t ShownMarker()
{
    return reinterpret_cast<const uint8_t*>(&TbCurrentCursorImage())[0];
}

class VCursorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The shown cursor, the hide level and the change count belong to the toolbox, not to the
        // object, so each test starts and ends with a reset.
        TbResetCursorState();
        fPath = fFolder.PathOf("Cursors.RSR");
        // The gaps matter as much as the entries: 9002 and 9003 are absent and serve as missing
        // resources, while 9020 holds only 3 bytes, too few for an image.
        WriteResourceFile(fPath, {
            {kCursorResourceType, 9001, "", CursorImage(1)},
            {kCursorResourceType, 9005, "", CursorImage(5)},
            {kCursorResourceType, 9006, "", CursorImage(6)},
            {kCursorResourceType, 9010, "", CursorImage(10)},
            {kCursorResourceType, 9011, "", CursorImage(11)},
            {kCursorResourceType, -300, "", CursorImage(30)},
            {kCursorResourceType, 9020, "", {1, 2, 3}},
        });
        fRefNum = TbOpenResFile(fPath.c_str());
        // Stops here if the file did not open, since the tests below would then show arrows for
        // the wrong reason.
        ASSERT_NE(fRefNum, -1);
    }
    void TearDown() override
    {
        // A test that closes the file itself sets the number to -1, so the file is not closed
        // twice.
        if (fRefNum != -1)
            TbCloseResFile(fRefNum);
        TbResetCursorState();
    }

    ScratchFolder fFolder;
    std::string fPath;
    int16_t fRefNum = -1;
};

TEST_F(VCursorTest, ConstructionShowsTheWatch)
{
    // Constructing the object is enough to change the screen; no call to SetCursorId is needed.
    VCursor cursor;
    EXPECT_EQ(cursor.GetCursorId(), kCursorAtStart);
    EXPECT_EQ(cursor.GetCursorHandle(), TbGetCursor(kTbWatchCursor));
    EXPECT_EQ(TbCurrentCursor(), TbGetCursor(kTbWatchCursor));
    EXPECT_FALSE(TbIsArrowCursor());
}

TEST_F(VCursorTest, EachIdShowsItsCursor)
{
    struct Row {
        int32_t id;
        bool arrow;
        int16_t standard;   // 0: a resource or the arrow
        uint8_t marker;     // first byte of the shown image
    };
    const Row rows[] = {
        {0, true, 0, 0},
        {1, false, kTbIBeamCursor, 0},
        {2, false, kTbCrossCursor, 0},
        {3, false, kTbPlusCursor, 0},
        {4, false, kTbWatchCursor, 0},
        {9001, false, 0, 1},
        {9010, false, 0, 10},
        {9011, false, 0, 11},
        {-300, false, 0, 30},           // negative ids name resources too
        {9002, true, 0, 0},             // missing resource: the arrow
        {70000, true, 0, 0},            // taken as 16 bits: 4464, missing
        {9020, false, 0, 0},            // too short: shown with an empty image
    };
    for (const Row& row : rows) {
        VCursor cursor;
        cursor.SetCursorId(row.id);
        // The object keeps the id as it was asked for, even when the arrow is shown in its place
        // or the toolbox sees just 16 bits: 70000 stays 70000 here, though 70000 - 65536 = 4464 is
        // looked up.
        EXPECT_EQ(cursor.GetCursorId(), row.id);
        EXPECT_EQ(TbIsArrowCursor(), row.arrow) << "id " << row.id;
        // The handle is null exactly when the arrow is shown. The resource that is too short still
        // has one, so a handle does not prove that the image is usable.
        EXPECT_EQ(cursor.GetCursorHandle() == nullptr, row.arrow) << "id " << row.id;
        if (row.standard != 0) {
            EXPECT_EQ(TbCurrentCursor(), TbGetCursor(row.standard)) << "id " << row.id;
        }
        EXPECT_EQ(ShownMarker(), row.marker) << "id " << row.id;
    }
}

TEST_F(VCursorTest, TheSameIdTwiceLoadsOnce)
{
    VCursor cursor;
    cursor.SetCursorId(9001);
    // The change count shows what the screen cannot: applying the same cursor again would look
    // alike but raise the count.
    const uint32_t changes = TbCursorChangeCount();
    Handle loaded = cursor.GetCursorHandle();
    cursor.SetCursorId(9001);
    EXPECT_EQ(TbCursorChangeCount(), changes);
    EXPECT_EQ(cursor.GetCursorHandle(), loaded);
}

TEST_F(VCursorTest, UnchangedKeepsTheShownCursorUntilAnyOtherId)
{
    VCursor cursor;
    cursor.SetCursorId(9010);
    const uint32_t changes = TbCursorChangeCount();
    // The unchanged id is stored like any other but leaves the toolbox alone. Because it replaces
    // 9010 as the current id, asking for 9010 again is no longer a repeat and is applied once
    // more.
    cursor.SetCursorId(kCursorUnchanged);
    EXPECT_EQ(cursor.GetCursorId(), kCursorUnchanged);
    EXPECT_EQ(TbCursorChangeCount(), changes);
    EXPECT_EQ(ShownMarker(), 10) << "still on screen";

    cursor.SetCursorId(9010);
    EXPECT_EQ(TbCursorChangeCount(), changes + 1) << "the id shown before is applied again";
    EXPECT_EQ(ShownMarker(), 10);
}

TEST_F(VCursorTest, ChangingTheIdReleasesTheLoadedResource)
{
    VCursor cursor;
    cursor.SetCursorId(9001);
    Handle first = cursor.GetCursorHandle();
    ASSERT_NE(first, nullptr);
    // The handle belongs to the test's file, which shows that it was loaded as a resource. After
    // the release below it has no home file, so a handle kept from GetCursorHandle is good only
    // until the id changes.
    EXPECT_EQ(TbHomeResFile(first), fRefNum);
    cursor.SetCursorId(kCursorArrow);
    EXPECT_EQ(cursor.GetCursorHandle(), nullptr);
    EXPECT_EQ(TbHomeResFile(first), -1) << "no longer a loaded resource";
    EXPECT_TRUE(TbIsArrowCursor());
}

TEST_F(VCursorTest, TheBusyCursorTurnsThroughItsImagesTickByTick)
{
    VCursor cursor;
    cursor.SetCursorId(kCursorBusy1);
    for (int tick = 1; tick <= 6; ++tick) {
        cursor.ToggleBusy();
        // Starting from the first image, odd ticks show the second one (marker 6) and even ticks
        // return to the first (marker 5).
        const bool second = tick % 2 == 1;
        EXPECT_EQ(cursor.GetCursorId(), second ? kCursorBusy2 : kCursorBusy1) << "tick " << tick;
        EXPECT_EQ(ShownMarker(), second ? 6 : 5) << "tick " << tick;
    }
}

TEST_F(VCursorTest, OnlyTheBusyCursorTurns)
{
    for (int32_t id : {kCursorArrow, kCursorWatch, kCursorGrip, kCursorUnchanged}) {
        VCursor cursor;
        cursor.SetCursorId(id);
        // Taken after SetCursorId, so only a change made by ToggleBusy itself would show up.
        const uint32_t changes = TbCursorChangeCount();
        cursor.ToggleBusy();
        EXPECT_EQ(cursor.GetCursorId(), id);
        EXPECT_EQ(TbCursorChangeCount(), changes) << "id " << id;
    }
}

TEST_F(VCursorTest, FrameworkResourceFileIsSearchedFirst)
{
    // With the fixture's own opening closed, cursor 9011 can be found only through the program's
    // resource file that is set up below.
    TbCloseResFile(fRefNum);
    fRefNum = -1;
    SetProgramResourceFile(fPath.c_str());
    {
        systemtest::ProgramFileServices services;
        SetEngineServices(&services);
        services.StartBridge(nullptr);
        // Without the framework's file the lookup below would have nothing to search, so the test
        // ends here if it is missing.
        ASSERT_NE(FrameworkResourceFile(), nullptr);
        VCursor cursor;
        cursor.SetCursorId(9011);
        EXPECT_EQ(ShownMarker(), 11);
        cursor.SetCursorId(9003);
        EXPECT_TRUE(TbIsArrowCursor()) << "missing everywhere";
        // Undone in reverse order, and while the services object still exists, so the engine never
        // holds a pointer to a destroyed one.
        services.StopBridge();
        SetEngineServices(nullptr);
    }
    SetProgramResourceFile(nullptr);
    const int16_t refNum = TbOpenResFile(fPath.c_str());
    if (refNum != -1)
        TbCloseResFile(refNum);
}

TEST(CursorIdForKindTest, KindsGiveTheirCursors)
{
    // Only kinds 1 to 9 are translated, and several share a cursor: 6 and 9 both give 9005, 7 and
    // 8 both give 9006. Any other number in the table, 0, 10, -1 or 9001, is returned as it came,
    // so a real cursor id can be passed in too.
    const struct {
        int32_t kind;
        int32_t id;
    } rows[] = {{1, 9001}, {2, 9004}, {3, 9004}, {4, 9003}, {5, 9003}, {6, 9005}, {9, 9005},
        {7, 9006}, {8, 9006}, {0, 0}, {10, 10}, {-1, -1}, {9001, 9001}};
    for (const auto& row : rows)
        EXPECT_EQ(CursorIdForKind(row.kind), row.id) << "kind " << row.kind;
}

TEST(CursorVisibilityTest, HideShowAndObscure)
{
    TbResetCursorState();
    SetCursorVisible(false);
    SetCursorVisible(false);
    // Hiding is counted: two calls take the level from 0 to -2, one show brings it to -1, still
    // hidden, and the next to 0. The extra show is absorbed, so a later single hide still hides.
    EXPECT_EQ(TbCursorLevel(), -2);
    SetCursorVisible(true);
    EXPECT_FALSE(TbIsCursorVisible()) << "hidden twice needs two shows";
    SetCursorVisible(true);
    SetCursorVisible(true);
    EXPECT_EQ(TbCursorLevel(), 0) << "showing never goes above visible";
    ObscureCursorCall();
    EXPECT_TRUE(TbIsCursorObscured());
    EXPECT_FALSE(TbIsCursorVisible());
    // An obscured cursor comes back by itself when the mouse moves, with no matching show call.
    TbCursorMoved();
    EXPECT_TRUE(TbIsCursorVisible());
    TbResetCursorState();
}

} // namespace

} // namespace VCursorTest_local

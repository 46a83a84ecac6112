// The drag-and-drop properties: flavours offered and accepted in one
// block that grows by an entry when full, flags ORed into a present
// flavour, removals that keep an entry with a flag left, blocks taken from
// outside only when whole, and the acceptance of a drag by the drag kinds
// and the offered flavours.
#include "framework/controls/VDragDropProperties.h"

#include "framework/controls/VDragDropDragger.h"

#include "framework/core/VStr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace dragpropertiestest {

// Room for 63 characters, so a name longer than 32 reaches the properties uncut.
VStr<63> Name(const char* text)
{
    VStr<63> name;
    name.FromCString(text, 1);
    return name;
}

TEST(VDragDropPropertiesTest, AnEmptyBlockHasRoomForOneEntry)
{
    VDragDropProperties properties;
    // A header of 26 bytes and one entry of 70, although no flavour is counted yet.
    EXPECT_EQ(properties.GetDataSize(), 96);
    EXPECT_EQ(properties.CountFlavors(true, true), 0);
    ASSERT_TRUE(properties.AddFlavor(1, 0, Name("TEXT")));
    EXPECT_EQ(properties.GetDataSize(), 96) << "the first entry fits";
    ASSERT_TRUE(properties.AddFlavor(0, 1, Name("PICT")));
    EXPECT_EQ(properties.GetDataSize(), 26 + 2 * 70) << "the second grows the block";
    // Positions count from 1, which leaves 0 to mean that the name is absent.
    EXPECT_EQ(properties.FindFlavor(Name("PICT")), 2);
    EXPECT_EQ(properties.FindFlavor(Name("pict")), 2) << "names compare as texts do";
    EXPECT_EQ(properties.FindFlavor(Name("NONE")), 0);
}

TEST(VDragDropPropertiesTest, AddingAPresentFlavorOrsItsFlags)
{
    VDragDropProperties properties;
    ASSERT_TRUE(properties.AddFlavor(1, 0, Name("TEXT")));
    ASSERT_TRUE(properties.AddFlavor(0, 1, Name("TEXT")));
    EXPECT_EQ(properties.CountFlavors(true, true), 1) << "no second entry";
    EXPECT_EQ(properties.GetFirstFlag(Name("TEXT")), 1);
    EXPECT_EQ(properties.GetSecondFlag(Name("TEXT")), 1);
    EXPECT_EQ(properties.GetSecondFlag(Name("NONE")), 0);
}

TEST(VDragDropPropertiesTest, LongNamesAreCutTo32Characters)
{
    VDragDropProperties properties;
    const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";   // 36
    ASSERT_TRUE(properties.AddFlavor(1, 0, Name(longName)));
    // The name has to be cut before the search as well as before storing; compared at its full 36
    // characters, it would miss the stored entry and add a second.
    ASSERT_TRUE(properties.AddFlavor(0, 1, Name(longName)));
    EXPECT_EQ(properties.CountFlavors(true, true), 1) << "the same cut name";
    EXPECT_EQ(properties.FindFlavor(Name("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")), 1);
}

// The first flag marks a flavour as offered, the second as accepted. A removal clears one of them,
// and an entry goes only when neither is left.
TEST(VDragDropPropertiesTest, RemovalsKeepEntriesWithAFlagLeft)
{
    struct Case {
        const char* what;
        bool offered;     // remove the offered flavours, else the accepted
        int32_t left;
        int32_t firstLeft, secondLeft;
    };
    // Removing the accepted flavours drops IN and turns BOTH from (1, 1) into (1, 0), so OUT and
    // BOTH remain as two offered and none accepted. The other case mirrors this.
    const Case cases[] = {
        {"accepted go, the one also offered stays", false, 2, 2, 0},
        {"offered go, the one also accepted stays", true, 2, 0, 2},
    };
    for (const Case& c : cases) {
        VDragDropProperties properties;
        ASSERT_TRUE(properties.AddFlavor(1, 0, Name("OUT")));
        ASSERT_TRUE(properties.AddFlavor(0, 1, Name("IN")));
        ASSERT_TRUE(properties.AddFlavor(1, 1, Name("BOTH")));
        if (c.offered)
            properties.RemoveFirstFlavors();
        else
            properties.RemoveAcceptedFlavors();
        // With both arguments true an entry counts if it has either flag, and BOTH counts once.
        EXPECT_EQ(properties.CountFlavors(true, true), c.left) << c.what;
        EXPECT_EQ(properties.CountFlavors(true, false), c.firstLeft) << c.what;
        EXPECT_EQ(properties.CountFlavors(false, true), c.secondLeft) << c.what;
        EXPECT_NE(properties.FindFlavor(Name("BOTH")), 0) << c.what;
        EXPECT_EQ(properties.GetDataSize(), 26 + 3 * 70) << c.what << ": the capacity stays";
    }
}

TEST(VDragDropPropertiesTest, ABlockFromOutsideIsTakenOnlyWhenWhole)
{
    VDragDropProperties source;
    source.AddDragFlags(0x400);
    source.SetParameters(1, 2, 3, 4);
    ASSERT_TRUE(source.AddFlavor(1, 0, Name("A")));
    ASSERT_TRUE(source.AddFlavor(0, 1, Name("B")));
    ASSERT_TRUE(source.AddFlavor(1, 1, Name("C")));
    // Makes the count differ from the capacity, so that the size after Replace shows which of the
    // two it followed.
    source.RemoveFlavorAt(3);   // count 2, capacity 3
    const std::vector<uint8_t> whole(source.GetData(), source.GetData() + source.GetDataSize());

    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int16_t expected;
    };
    // 106 bytes: the header, the first entry and 10 bytes of the second, while the header still
    // counts two.
    std::vector<uint8_t> shortBlock(whole.begin(), whole.begin() + 26 + 70 + 10);
    std::vector<uint8_t> badVersion = whole;
    // The version is the block's first two bytes.
    badVersion[0] = 2;
    badVersion[1] = 0;
    std::vector<uint8_t> countOverCapacity = whole;
    const uint16_t capacity = 1;
    // The capacity is at offset 22; 1 is less than the count of 2.
    std::memcpy(countOverCapacity.data() + 22, &capacity, 2);
    std::vector<uint8_t> longName = whole;
    const uint16_t length = 500;
    // The name length is at offset 2 of an entry, here the first. Entries have a fixed size, so a
    // wrong length does not move the second one, and the block is still taken.
    std::memcpy(longName.data() + 26 + 2, &length, 2);
    const Case cases[] = {
        {"whole", whole, 0},
        {"a name length past its field", longName, 0},
        {"cut inside the second entry", shortBlock, kDragPropertiesErrBadBlock},
        {"another version", badVersion, kDragPropertiesErrBadBlock},
        {"more entries than room", countOverCapacity, kDragPropertiesErrBadBlock},
        {"shorter than the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 10), kDragPropertiesErrBadBlock},
    };
    for (const Case& c : cases) {
        VDragDropProperties properties;
        // An entry that none of the blocks contain, to show that a refused block leaves the old
        // contents in place.
        ASSERT_TRUE(properties.AddFlavor(1, 1, Name("KEPT")));
        EXPECT_EQ(properties.Replace(c.block.data(), int32_t(c.block.size())), c.expected) << c.what;
        if (c.expected != 0) {
            EXPECT_NE(properties.FindFlavor(Name("KEPT")), 0) << c.what << ": unchanged";
            continue;
        }
        // 166 bytes rather than the source's 236: the unused third entry is not carried over.
        EXPECT_EQ(properties.GetDataSize(), 26 + 2 * 70) << c.what << ": sized to its count";
        EXPECT_EQ(properties.GetDragFlags(), 0x400u) << c.what;
        int32_t p[4] = {};
        properties.GetParameters(&p[0], &p[1], &p[2], &p[3]);
        EXPECT_EQ(p[3], 4) << c.what;
        EXPECT_EQ(properties.GetSecondFlag(Name("B")), 1) << c.what;
    }
}

TEST(VDragDropPropertiesTest, ATargetTakesADragThatOffersWhatItAccepts)
{
    struct Case {
        const char* what;
        uint32_t dragKinds;
        uint8_t offered, accepted;   // the drag's flags on "TEXT"
        bool accepts;
    };
    // Each refusal changes one thing from the first case: 0x200 shares no bit with the target's
    // 0x400, or the flavour has only the accepted flag.
    const Case cases[] = {
        {"offered and a shared kind", 0x400, 1, 0, true},
        {"no shared kind", 0x200, 1, 0, false},
        {"the drag only accepts the flavour", 0x400, 0, 1, false},
    };
    VDragDropProperties target;
    target.AddDragFlags(0x400);
    // PICT comes first and is never offered, so the match on TEXT must be found past the first
    // entry.
    ASSERT_TRUE(target.AddFlavor(0, 1, Name("PICT")));
    ASSERT_TRUE(target.AddFlavor(0, 1, Name("TEXT")));
    for (const Case& c : cases) {
        // There is no dragged frame, so the drag has only the properties handed to it below.
        // SetProperties takes ownership, hence a new object for each case.
        VDragDropDragger drag(nullptr, 0, 0, c.dragKinds);
        auto offered = std::make_unique<VDragDropProperties>();
        ASSERT_TRUE(offered->AddFlavor(c.offered, c.accepted, Name("TEXT")));
        drag.SetProperties(std::move(offered));
        EXPECT_EQ(target.AcceptsDrag(&drag), c.accepts) << c.what;
    }
    // The kind matches here, so only the lack of properties can cause the refusal.
    VDragDropDragger bare(nullptr, 0, 0, 0x400);
    EXPECT_FALSE(target.AcceptsDrag(&bare)) << "no properties of the drag or of a dragged frame";
}

} // namespace dragpropertiestest

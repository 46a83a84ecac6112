// The properties block of a form's plug-in area and the drag-and-drop
// properties a plug-in may hand over for one.
#include "plugins/FormAreas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Fields are copied out with memcpy because some are not aligned for their type, such as the
// four-byte value at offset 38, where a read through a cast pointer would be undefined.
template <typename T> T At(const uint8_t* block, int32_t offset)
{
    T value{};
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

TEST(FormAreasTest, ThePropertiesBlockCarriesTheDescriptionsFactsAndLeavesTheCallersBytes)
{
    const std::vector<uint8_t> saved = {1, 2, 3};
    AreaDescriptionFacts facts;
    facts.font = 3;
    facts.alignment = 9;
    // This value does not fit one byte: 0x10C keeps only 0x0C at offset 6, and the lost 1 must not
    // spill into offset 7, where the style 2 is expected.
    facts.size = 0x10C;
    facts.style = 2;
    facts.foreColor = 0x112233;
    facts.backColor = 0x445566;
    facts.savedData = &saved;
    facts.draggable = true;
    facts.lookId = 7;
    facts.windowNumber = 42;
    uint8_t block[kAreaPropertiesSize];
    // With 0xAA in the whole block beforehand, a field that FillAreaProperties skipped could not
    // pass a check for 0.
    std::memset(block, 0xAA, sizeof block);
    FillAreaProperties(facts, block);
    EXPECT_EQ(At<int16_t>(block, 0), 1542);
    EXPECT_EQ(At<int16_t>(block, 2), 3);
    EXPECT_EQ(At<int16_t>(block, 4), 9);
    EXPECT_EQ(block[6], 0x0C) << "the size's low byte";
    EXPECT_EQ(block[7], 2);
    EXPECT_EQ(At<int32_t>(block, 8), 0x112233);
    EXPECT_EQ(At<int32_t>(block, 12), 0x445566);
    for (int32_t i = 24; i < 30; ++i)
        EXPECT_EQ(block[i], 0) << "byte " << i << " is the caller's";
    EXPECT_EQ(block[34], 1);
    EXPECT_EQ(block[35], 0);
    EXPECT_EQ(At<int16_t>(block, 36), 7);
    EXPECT_EQ(At<int32_t>(block, 38), 42);
    EXPECT_EQ(At<int32_t>(block, 42), 42);
    EXPECT_EQ(At<int32_t>(block, 46), 0);
    EXPECT_EQ(At<int32_t>(block, 50), 0);
}

TEST(FormAreasTest, OnlyAWholePropertiesBlockOfVersionOneIsTaken)
{
    // Twenty-six bytes with a zero count at offset 24 make a whole block, since no entry has to
    // follow.
    std::vector<uint8_t> header(26, 0);
    header[0] = 1;
    std::vector<uint8_t> otherVersion = header;
    otherVersion[0] = 2;
    std::vector<uint8_t> oneEntryMissing = header;
    oneEntryMissing[24] = 1;   // count 1, no entry behind it
    const std::vector<uint8_t> tooLong(kAreaDragPropertiesMax + 1, 0);
    const struct {
        const std::vector<uint8_t>* bytes;
        bool taken;
    } cases[] = {{&header, true}, {&otherVersion, false}, {&oneEntryMissing, false}, {&tooLong, false}};
    for (const auto& c : cases)
        EXPECT_EQ(AcceptAreaDragProperties(c.bytes->data(), int32_t(c.bytes->size())), c.taken)
            << c.bytes->size() << " bytes";
    EXPECT_FALSE(AcceptAreaDragProperties(nullptr, 0));
    // The length passed in decides, not the 26 bytes really there: one byte cannot hold the
    // header.
    EXPECT_FALSE(AcceptAreaDragProperties(header.data(), 1));
}

TEST(FormAreasTest, TheAreaCallsOfAFormWithoutAreasAnswerNotFound)
{
    SetFormAreaAccess(nullptr);
    for (auto call : {HostSetAreaDragPropertiesCall, HostGetAreaDragPropertiesCall, HostObjectDragPropertiesCall,
             HostSetAreaOwnFocusCall}) {
        // A fresh zeroed block for each call, so the -1 cannot be left over from the call before.
        HostParamBlock block{};
        call(block);
        EXPECT_EQ(block.error, -1);
    }
}

} // namespace

/*
 * Checks the standard colours, the splitting of a long into bytes, and how a look object takes
 * over colours and fonts. Without a current look, colours come from a fixed table and fonts get no
 * answer; with one, the question goes to the registered LookObjectAnswers, which is handed the
 * look. The fake answers read their colours from the look object, which proves that the right
 * object was passed. Looks and answers are both global, so the fixture sets the answers before
 * each test and clears both afterwards.
 */
#include "framework/util/StandardColors.h"

#include "framework/core/VObject.h"
#include "framework/util/LookTable.h"

#include <gtest/gtest.h>

namespace StandardColorsTest_local {

namespace {

TEST(StandardColorsTest, TheTableWithoutALook)
{
    const int32_t expected[] = {
        0xFFFFFF, 0xE6E6E6, 0xCCCCCC, 0xB3B3B3, 0x999999, 0x808080, 0x686868, 0x4D4D4D,
        0x343434, 0x1A1A1A, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF0FFF,
        0xFFFF00,
    };
    // A look left over from another test would answer in place of the table and make the
    // comparison meaningless.
    ASSERT_EQ(GetCurrentLook(), nullptr);
    for (int16_t i = 0; i < kStandardColorCount; ++i)
        EXPECT_EQ(GetStandardColor(i), expected[i]) << "index " << i;
    // The table has 17 colours, 0 to 16, so 17 is the first index past its end.
    EXPECT_EQ(GetStandardColor(17), -1);
    EXPECT_EQ(GetStandardColor(-1), -1);
}

TEST(StandardColorsTest, SplitLong3BytesTakesTheLowThreeBytes)
{
    uint8_t b0 = 0, b1 = 0, b2 = 0;
    // The lowest byte comes out first, and the top byte 0x7F goes to none of the outputs. The
    // value itself is returned whole.
    EXPECT_EQ(SplitLong3Bytes(0x7F123456, &b0, &b1, &b2), 0x7F123456);
    EXPECT_EQ(b0, 0x56);
    EXPECT_EQ(b1, 0x34);
    EXPECT_EQ(b2, 0x12);
    // An output may be null when the caller does not want that byte; the other two are still
    // written.
    EXPECT_EQ(SplitLong3Bytes(-1, &b0, nullptr, &b2), -1);
    EXPECT_EQ(b0, 0xFF);
    EXPECT_EQ(b2, 0xFF);
}

// A look object that answers colours and fonts through the hooks.
class FakeLook : public VObject {
public:
    // Starts a range that shares no value with the fixed table, so the source of a colour is plain
    // from its value.
    int32_t colorBase = 0x100000;
};

int32_t FakeColor(VObject* look, int16_t index, void*)
{
    // The cast is valid because FakeLook is the only kind of look these tests install.
    return static_cast<FakeLook*>(look)->colorBase + index;
}

bool FakeFont(VObject*, VObject*, int16_t element, VString*, int16_t* size, int16_t* style,
    int16_t* face, void*)
{
    // Refuses before writing anything, so the caller's values stay as they were. The name is left
    // alone in both cases; the tests pass null for it.
    if (element != kLookFontEditFrame)
        return false;
    *size = 12;
    *style = 1;
    *face = 3;
    return true;
}

struct FakeAnswers final : LookObjectAnswers {
    int32_t StandardColor(VObject* look, int16_t index) override { return FakeColor(look, index, nullptr); }
    bool Font(VObject* look, VObject* owner, int16_t element, VString* name, int16_t* size, int16_t* style,
        int16_t* face) override
    {
        return FakeFont(look, owner, element, name, size, style, face, nullptr);
    }
};

class LookAnswersTest : public testing::Test {
protected:
    // Held by the fixture so that it stays alive for as long as it is registered.
    FakeAnswers fFakeAnswers;
    void SetUp() override
    {
        SetLookObjectAnswers(fFakeAnswers);
    }
    void TearDown() override
    {
        ReleaseLooks();
        ResetLookObjectAnswers();
    }
};

TEST_F(LookAnswersTest, TheCurrentLookAnswersColours)
{
    EXPECT_EQ(GetStandardColor(3), 0xB3B3B3) << "no look object yet";
    ASSERT_TRUE(SetLookObject(kLookNumberSystem, new FakeLook));
    EXPECT_EQ(GetStandardColor(3), 0x100003);
    // 40 is past the table's end, but with a look the index is passed on unchecked: 0x100000 +
    // 0x28.
    EXPECT_EQ(GetStandardColor(40), 0x100028);
}

TEST_F(LookAnswersTest, TheCurrentLookAnswersFonts)
{
    int16_t size = -1, style = -1, face = -1;
    EXPECT_FALSE(GetLookFont(nullptr, kLookFontEditFrame, nullptr, &size, &style, &face));
    EXPECT_EQ(size, -1) << "untouched without a look";

    ASSERT_TRUE(SetLookObject(kLookNumberSystem, new FakeLook));
    EXPECT_TRUE(GetLookFont(nullptr, kLookFontEditFrame, nullptr, &size, &style, &face));
    EXPECT_EQ(size, 12);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(face, 3);
    // A refusal by the look comes back to the caller as false.
    EXPECT_FALSE(GetLookFont(nullptr, 2, nullptr, &size, &style, &face));
}

}

} // namespace StandardColorsTest_local

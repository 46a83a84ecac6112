// The beep, the interaction intervals and the font-family table.
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The beep count and the hooks outlive a test, so the count is zeroed at the start and both are
// put back at the end.
TEST(TbSystem, BeepsGoToTheDisplayLayersRoutine)
{
    TbResetBeepCount();
    TbSysBeep(0);
    EXPECT_EQ(TbBeepCount(), 1);
    // The hook's lambda captures nothing, as a plain function pointer requires, but it can still
    // reach a static.
    static int16_t sDuration = -1;
    TbSetBeepHooks({[](int16_t duration, void*) { sDuration = duration; }, nullptr});
    TbSysBeep(5);
    EXPECT_EQ(sDuration, 5);
    // A beep is counted with or without a hook: one before it was set, one after.
    EXPECT_EQ(TbBeepCount(), 2);
    TbSetBeepHooks({});
    TbResetBeepCount();
}

TEST(TbSystem, IntervalsHaveDefaultsUntilSet)
{
    EXPECT_EQ(TbGetDoubleClickTime(), kTbDefaultDoubleClickTicks);
    EXPECT_EQ(TbGetCaretTime(), kTbDefaultCaretTicks);
    TbSetDoubleClickTime(45);
    EXPECT_EQ(TbGetDoubleClickTime(), 45u);
    // Zero brings the default back instead of setting an interval of no length, which also leaves
    // the default in place for later tests.
    TbSetDoubleClickTime(0);
    EXPECT_EQ(TbGetDoubleClickTime(), kTbDefaultDoubleClickTicks);
}

std::string Pascal(const unsigned char* p)
{
    // The first byte is the length, so a 5 before Times yields five characters and no terminating
    // zero is looked for.
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(TbFontNames, FamiliesByNumberAndName)
{
    TbResetFontFamilies();
    unsigned char name[256];
    int16_t number = -1;
    TbGetFontNumber(reinterpret_cast<const unsigned char*>("\x05" "Times"), &number);
    EXPECT_EQ(number, kTbSystemFontNumber) << "an unknown name";
    TbGetFontName(20, name);
    EXPECT_EQ(Pascal(name), "");

    TbSetFontFamily(20, reinterpret_cast<const unsigned char*>("\x05" "Times"));
    TbSetFontFamily(21, reinterpret_cast<const unsigned char*>("\x09" "Helvetica"));
    TbGetFontName(21, name);
    EXPECT_EQ(Pascal(name), "Helvetica");
    TbGetFontNumber(reinterpret_cast<const unsigned char*>("\x05" "TIMES"), &number);
    EXPECT_EQ(number, 20) << "case is ignored";
    // An empty name removes family 20, so the lookup of Times falls back to the system font
    // number.
    TbSetFontFamily(20, reinterpret_cast<const unsigned char*>("\x00"));
    TbGetFontNumber(reinterpret_cast<const unsigned char*>("\x05" "Times"), &number);
    EXPECT_EQ(number, kTbSystemFontNumber) << "removed";
    TbResetFontFamilies();
}

} // namespace

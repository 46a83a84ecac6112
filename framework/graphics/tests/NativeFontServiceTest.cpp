// The installed families reach the system object's font lists and font
// records through the native font service.
#include "framework/graphics/NativeFontService.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"

#include <gtest/gtest.h>

namespace {

// Runs a real VSystem over the installed native font service and checks three font families in
// turn: each has to be in both name lists, then yield a scalable record with the same face name.
TEST(NativeFontServiceTest, InstalledFamiliesBecomeFontRecords)
{
    VSystem* saved = gSystem;
    InstallNativeFontService();
    {
        // The inner block destroys this system before the font service is reset and the saved
        // gSystem pointer is put back.
        VSystem system("C");
        system.FillFontLists();
        VArrayString* all = system.GetFontNameList(true);
        VArrayString* scalable = system.GetFontNameList(false);
        ASSERT_NE(all, nullptr);
        for (const char* family : {"DejaVu Sans", "Liberation Sans", "Liberation Mono"}) {
            VStr<64> name;
            name.FromAnsiCString(family);
            // The search starts at index 1, so a result above 0 means the name was found.
            EXPECT_GT(all->FindString(name, 1, /*forward=*/true, /*mode=*/0), 0) << family;
            EXPECT_GT(scalable->FindString(name, 1, /*forward=*/true, /*mode=*/0), 0) << family;
            VFontRecord* record = system.FindFontRecord(name, /*create=*/false);
            ASSERT_NE(record, nullptr) << family;
            EXPECT_STREQ(record->FaceName(), family);
            EXPECT_TRUE(record->IsScalable()) << family;
        }
        VStr<64> mono;
        mono.FromAnsiCString("Liberation Mono");
        EXPECT_EQ(system.FindFontRecord(mono, false)->bytes[27], 1) << "fixed pitch";
    }
    ResetFontService();
    gSystem = saved;
}

} // namespace

// The look manager: which handler each look id and environment gets, the
// looks read from the settings, and colour codes resolved to colours.
#include "forms/appearance/VI_Manager.h"

#include "LookTestSupport.h"
#include "forms/appearance/VI_Handler.h"
#include "platform/native/NativeSystemColors.h"

#include "framework/graphics/VPainter.h"

namespace {

// Checks which handler an id leads to, how a setting picks the current look, and what colour a
// code becomes. The tests take the manager from LookManager(), set its look by id or through a
// settings source, and read its tables and look numbers back. Colour codes are followed along two
// paths: a handler resolves them to 16-bit channels, and ApplyColorCodes puts them on a painter as
// device colours.
class ManagerTest : public LookTest {};

TEST_F(ManagerTest, IdsOutsideTheLooksGiveTheApplicationsLook)
{
    VI_Manager* manager = LookManager();
    EXPECT_EQ(manager->applicationLook, kLookNative) << "no structure: the system look";
    // Valid ids run from 1 to 7, so 0 and 8 are the nearest ids outside on either side.
    for (int32_t id : {0, 8, -1})
        EXPECT_EQ(manager->GetHandler(id), manager->handlers[kLookNative]) << id;
    for (int32_t id = 1; id <= 7; ++id)
        EXPECT_EQ(manager->GetHandler(id), manager->handlers[id]) << id;
    // SetCurrentLook returns the look it really set, which can differ from the one asked for: -1
    // gives kLookNative, 3 gives 3.
    EXPECT_EQ(manager->SetCurrentLook(-1), kLookNative);
    EXPECT_EQ(manager->SetCurrentLook(3), 3);
    EXPECT_EQ(manager->CurrentHandler(), manager->handlers[3]);
    EXPECT_EQ(manager->CurrentLookNumber(), 3);
    // Look 3 is current here, so an id out of range falls back to the system look instead of
    // keeping the old one.
    EXPECT_EQ(manager->SetCurrentLook(12), kLookNative);
}

TEST_F(ManagerTest, LookIdsAndEnvironments)
{
    VI_Manager* manager = LookManager();
    // A handler's place in the table is not its LookId: places 6, 7 and 5 answer 3, 1 and 4.
    EXPECT_EQ(manager->handlers[6]->LookId(), 3) << "the system look draws as Windows 2000";
    EXPECT_EQ(manager->handlers[7]->LookId(), 1) << "the printer uses the Mac palette";
    EXPECT_EQ(manager->handlers[5]->LookId(), 4);
    // The pointer value -1 points at no object, so it has to be recognised before a member is read
    // through it.
    EXPECT_EQ(manager->GetObjectLookId(reinterpret_cast<const VI_Handler*>(intptr_t(-1))), kLookNative);
    EXPECT_EQ(manager->GetLookForEnvironment(3), manager->applicationLook);
    EXPECT_EQ(manager->GetLookForEnvironment(4), manager->designLook);
    EXPECT_EQ(manager->GetLookForEnvironment(9), 5);
    // Handler 6 answers look id 3, so 6 and 3 count as the same look in either order.
    EXPECT_TRUE(SameLook(6, 3));
    EXPECT_TRUE(SameLook(3, 6));
    EXPECT_FALSE(SameLook(6, 4));
    EXPECT_FALSE(manager->IsNativeThemeActive());
}

TEST_F(ManagerTest, TheShellsLookSettingWins)
{
    VI_Manager* manager = LookManager();
    struct Case {
        int8_t setting;
        int16_t current;
        int16_t application;
    };
    // A valid setting is one less than the look id: 2 selects look 3 and 0 selects look 1. Both -1
    // and 9 lie outside and give the system look.
    const Case cases[] = {{2, 3, 3}, {0, 1, 1}, {-1, kLookNative, kLookNative}, {9, kLookNative, kLookNative}};
    // The cases share one manager, so each reading must replace what the reading before it left.
    for (const Case& c : cases) {
        VI_LookSettingsSource source;
        source.hasShellLook = true;
        source.shellLook = c.setting;
        manager->ReadLookSettings(source);
        EXPECT_EQ(manager->CurrentLookNumber(), c.current) << int(c.setting);
        EXPECT_EQ(manager->applicationLook, c.application) << int(c.setting);
        EXPECT_EQ(manager->designLook, c.application) << int(c.setting);
    }
}

TEST_F(ManagerTest, ColourCodesResolve)
{
    const VI_Handler* look = LookManager()->GetHandler(3);
    struct Case {
        int32_t code;
        bool resolved;
        RGBColor colour;
    };
    // A code that is not negative holds 0x00RRGGBB, and each byte is widened by 257: 0xFF becomes
    // 0xFFFF. Negative codes name colours of the look.
    const Case cases[] = {
        {0x00FF0000, true, {0xFFFF, 0, 0}},
        {0x0000FF00, true, {0, 0xFFFF, 0}},
        {0x00000000, true, {0, 0, 0}},
        {-5, true, {0xAAAA, 0xAAAA, 0xAAAA}},
        {-6, true, {0xFFFF, 0xFFFF, 0xFFFF}},
    };
    for (const Case& c : cases) {
        // Starting from 1, 2, 3 exposes a channel left unwritten; a zero start would hide that in
        // the black case.
        RGBColor out{1, 2, 3};
        EXPECT_EQ(look->ResolveColorCode(c.code, &out, false), c.resolved) << c.code;
        EXPECT_EQ(out.red, c.colour.red) << c.code;
        EXPECT_EQ(out.green, c.colour.green) << c.code;
        EXPECT_EQ(out.blue, c.colour.blue) << c.code;
    }
    // The highlight blended into the face: weights 45, 130 and 75 of 255.
    RGBColor light{}, medium{}, strong{};
    // The codes do not follow the weights: -52 has 45, -50 has 75 and -51 has 130. More of the
    // dark highlight means less red.
    ASSERT_TRUE(look->ResolveColorCode(-52, &light, false));
    ASSERT_TRUE(look->ResolveColorCode(-51, &strong, false));
    ASSERT_TRUE(look->ResolveColorCode(-50, &medium, false));
    EXPECT_GT(light.red, medium.red);
    EXPECT_GT(medium.red, strong.red);
    // Each channel is the whole weighted sum cut once, never each term cut
    // on its own: face (212, 208, 200), highlight (10, 36, 106).
    struct Blend {
        int32_t code;
        uint16_t red, green, blue;
    };
    // System colours are 0x00BBGGRR, so shifts of 0, 8 and 16 pick red, green and blue.
    const uint32_t face = NativeSystemColor(kSysColorButtonFace);
    const uint32_t highlight = NativeSystemColor(kSysColorHighlight);
    for (const Blend& b : {Blend{-52, 176, 177, 183}, Blend{-51, 109, 120, 152}, Blend{-50, 152, 157, 172}}) {
        const int32_t weight = b.code == -52 ? 45 : b.code == -51 ? 130 : 75;
        auto channel = [&](int32_t shift) {
            const uint32_t f = (face >> shift) & 0xFF;
            const uint32_t h = (highlight >> shift) & 0xFF;
            // For red at weight 45, (212 * 210 + 10 * 45) / 255 is 176, while cutting the terms
            // apart would give 174 + 1 = 175. Widening by 257 comes after the cut.
            return uint16_t((f * uint32_t(255 - weight) + h * uint32_t(weight)) / 255 * 257);
        };
        RGBColor out{};
        ASSERT_TRUE(look->ResolveColorCode(b.code, &out, false));
        EXPECT_EQ(out.red, channel(0)) << b.code;
        EXPECT_EQ(out.green, channel(8)) << b.code;
        EXPECT_EQ(out.blue, channel(16)) << b.code;
        // The literal numbers hold for this face and highlight; with other system colours the
        // formula above is the check.
        if (face == 0xC8D0D4 && highlight == 0x6A240A) {
            EXPECT_EQ(out.red, uint16_t(b.red * 257)) << b.code;
            EXPECT_EQ(out.green, uint16_t(b.green * 257)) << b.code;
            EXPECT_EQ(out.blue, uint16_t(b.blue * 257)) << b.code;
        }
    }
    RGBColor white{};
    ASSERT_TRUE(look->ResolveColorCode(-2, &white, true)) << "the printer's background";
    EXPECT_EQ(white.red, 0xFFFF);
}

TEST_F(ManagerTest, PositiveColourCodesAreSetWithoutAskingALook)
{
    auto painter = NewPainter(4, 4);
    // Black and white read the same in either byte order, so the blue and red pair below is what
    // proves the swap.
    ApplyColorCodes(*painter, 0x000000, 0xFFFFFF, kKindPushButton, 0);
    EXPECT_EQ(painter->GetTextColor(), 0x000000u);
    EXPECT_EQ(painter->GetBackColor(), 0xFFFFFFu);
    ApplyColorCodes(*painter, 0x0000FF, 0xFF0000, kKindPushButton, 0);
    EXPECT_EQ(painter->GetTextColor(), 0xFF0000u) << "blue as the device's 0x00BBGGRR";
    EXPECT_EQ(painter->GetBackColor(), 0x0000FFu);
}

} // namespace

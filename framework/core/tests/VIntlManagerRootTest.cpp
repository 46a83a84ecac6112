// The root of the managers: one manager per dialect, the fallbacks when a
// dialect's tables are missing, the current dialect and the shared
// converters handed to code outside.
#include "framework/core/VIntlManagerRoot.h"

#include "framework/core/VIntlConverterData.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/tests/IntlTestSupport.h"

#include <gtest/gtest.h>

using namespace intltest;

namespace {

class ManagerRoot : public ::testing::Test {
protected:
    void SetUp() override { UseGeneratedConverters(); }
    void TearDown() override
    {
        ShutdownIntlManager();
        ResetIntlKeyboard();
        SetConverterFolder("");
    }
};

} // namespace

TEST_F(ManagerRoot, ManagersPerDialect)
{
    TableResourceFile tables;
    InitIntlManager(1041);
    VIntlMgr* defaultManager = GetDefaultIntlMgr();
    ASSERT_NE(defaultManager, nullptr);
    EXPECT_EQ(defaultManager->Dialect(), 1041);
    EXPECT_TRUE(IsDoubleByteDialect(0));

    VIntlMgr* negative = GetIntlMgr(-5);
    EXPECT_EQ(negative, defaultManager);
    negative->Release();

    VIntlMgr* greek = GetIntlMgr(1032);
    EXPECT_EQ(greek->Dialect(), 1032);
    EXPECT_EQ(greek->MacCharValueToUnicode(0xE1), 0x03B1);
    VIntlMgr* again = gIntlManagerRoot->FindIntlMgr(1032);
    EXPECT_EQ(again, greek);
    again->Release();
    greek->Release();
    EXPECT_EQ(gIntlManagerRoot->FindIntlMgr(1049), nullptr);

    // Managers of one script share its converter.
    VIntlMgr* french = GetIntlMgr(1036);
    VIntlMgr* german = GetIntlMgr(1031);
    EXPECT_EQ(french->Converter(), german->Converter());
    french->Release();
    german->Release();
}

TEST_F(ManagerRoot, MissingTablesFallBack)
{
    // No table resources at all: the start-up manager is made for 1033,
    // and any other dialect for the default manager's dialect.
    InitIntlManager(1041);
    EXPECT_EQ(GetDefaultIntlMgr()->Dialect(), 1033);
    EXPECT_FALSE(IsDoubleByteDialect(0));
    VIntlMgr* greek = GetIntlMgr(1032);
    EXPECT_EQ(greek->Dialect(), 1033);
    greek->Release();
}

TEST_F(ManagerRoot, LanguageWithoutScriptFallsBack)
{
    TableResourceFile tables;
    InitIntlManager(1033);
    VIntlMgr* hindi = GetIntlMgr(1081);
    EXPECT_EQ(hindi->Dialect(), 1033);
    EXPECT_NE(hindi->Converter(), nullptr);
    hindi->Release();
}

TEST_F(ManagerRoot, CurrentDialectAndKeyboard)
{
    TableResourceFile tables;
    InitIntlManager(1033);
    EXPECT_EQ(GetCurrentIntlMgrGlobal(), nullptr);

    // Statics the keyboard reaches; set on every run, the test changes them.
    static int32_t sSwitched;
    static int32_t sLoaded;
    sSwitched = 0;
    sLoaded = 0;
    struct Keyboard final : VIntlKeyboard {
        bool SwitchLayout(int32_t dialect) override
        {
            sSwitched = dialect;
            return dialect != 1049;
        }
        void LoadSettings() override { ++sLoaded; }
    } keyboard;
    SetIntlKeyboard(keyboard);

    gIntlManagerRoot->StartKeyboard();
    EXPECT_EQ(sLoaded, 1);
    EXPECT_EQ(sSwitched, 1033);
    VIntlMgr* current = GetCurrentIntlMgrGlobal();
    EXPECT_EQ(current, GetDefaultIntlMgr());
    current->Release();

    EXPECT_TRUE(gIntlManagerRoot->SetCurrentDialect(1032, 0));
    EXPECT_FALSE(gIntlManagerRoot->SetCurrentDialect(1049, 0));
    current = GetCurrentIntlMgrGlobal();
    EXPECT_EQ(current->Dialect(), 1049);
    current->Release();
    EXPECT_FALSE(gIntlManagerRoot->NoOpEvent(nullptr));
}

TEST_F(ManagerRoot, FlagsByDialect)
{
    TableResourceFile tables;
    InitIntlManager(1033);
    EXPECT_TRUE(IntlMgrFlag8(1025));
    EXPECT_TRUE(IntlMgrFlag9(1037));
    EXPECT_FALSE(IntlMgrFlag9(1033));
    ShutdownIntlManager();
    EXPECT_FALSE(IntlMgrFlag8(1025));
    EXPECT_EQ(GetIntlMgr(1033), nullptr);
}

TEST_F(ManagerRoot, ConvertersForCodeOutside)
{
    InitIntlManager(1033);
    VConverterDescriptor descriptor;
    EXPECT_FALSE(gIntlManagerRoot->GetConverterDescriptor(17, &descriptor));
    EXPECT_FALSE(gIntlManagerRoot->GetConverterDescriptor(-1, &descriptor));
    EXPECT_EQ(gIntlManagerRoot->GetConverterData(-1), nullptr);

    ASSERT_TRUE(gIntlManagerRoot->GetConverterDescriptor(7, &descriptor));
    EXPECT_EQ(descriptor.fromFile, 1);
    VIntlConverterData* greek = gIntlManagerRoot->GetConverterData(7);
    const int32_t held = greek->RefCount();   // the root, the descriptor, this
    EXPECT_EQ(held, 3);
    gIntlManagerRoot->ReleaseConverter(7);
    EXPECT_EQ(greek->RefCount(), 2);
    // Releasing more than was handed out never frees the root's converter.
    gIntlManagerRoot->ReleaseConverter(7);
    gIntlManagerRoot->ReleaseConverter(7);
    EXPECT_EQ(greek->RefCount(), 1);
    EXPECT_EQ(greek->MacToUnicodeTable().data, descriptor.macToUnicode);
}

/*
 * Checks the helpers that read and write small typed values in resource files, and the settings
 * blocks built from them. Values with positive IDs go through the preferences file, which the
 * first fixture places in a scratch folder; negative IDs belong to the structure file, a pseudo
 * resource file that the second fixture creates and marks. The current resource file, the hooks,
 * the remembered preferences location and LastToolboxError are state shared by the whole process.
 * For that reason the fixtures set up and reset what they touch, and error checks directly follow
 * the call they concern.
 */
#include "framework/files/ResourceHelpers.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/ResourceHelperHooks.h"
#include "framework/core/StringLists.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VStr.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/ClientFolder.h"
#include "framework/files/CustomisationBlock.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/files/VFolder.h"
#include "framework/files/tests/ResourceFileTestSupport.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbPort.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ResourceHelpersTest_local {

namespace {

constexpr uint32_t kPref = FourCC("PRFT");

// The program's resource file is open (it names the preferences file) and
// client folder 5 is a scratch folder.
class ResourceHelpersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kq-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        sFolder = std::string(pattern) + "/";
        // Taken before the program's file is opened, since opening makes that file current.
        fSavedCurrent = TbCurResFile();
        fProgram = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fProgram, -1);
        SetClientFolders(fPreferencesFolder);
        // The location and the string lists are remembered across tests; without this a test could
        // go on using a folder that an earlier one deleted.
        ForgetPrefsResFileLocation();
        ForgetStringListCache();
    }
    void TearDown() override
    {
        ForgetPrefsResFileLocation();
        ResetClientFolders();
        SetResourceHelperHooks(ResourceHelperHooks{});
        DisposeCustomisationBlocks();
        // Closed before the earlier file is made current again; -1 means that there was none to
        // return to.
        TbCloseResFile(fProgram);
        if (fSavedCurrent != -1)
            TbUseResFile(fSavedCurrent);
        ForgetStringListCache();
        std::string command = "rm -rf '" + sFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // The literal has to agree with the name held in the program's resource file, from which the
    // helpers take it.
    std::string PrefsPath() const { return sFolder + "KQClient Preferences.RSR"; }

    // Static because the nested PreferencesFolder has no pointer to the fixture and could not
    // reach an ordinary member.
    static std::string sFolder;
    // The preferences folder is the test's own.
    struct PreferencesFolder final : ClientFolders {
        // Each call makes a new folder object for the preferences number. Any other number gets
        // null, which stands for a folder that is not available.
        VFolder* ClientFolder(int32_t number, bool) override
        {
            return number == kClientFolderPreferences ? new VFolder(sFolder.c_str(), kCharSetUTF8) : nullptr;
        }
    } fPreferencesFolder;
    int16_t fSavedCurrent = -1;
    int16_t fProgram = -1;
};

std::string ResourceHelpersTest::sFolder;

TEST_F(ResourceHelpersTest, PreferencesFileIsCreatedInClientFolderFive)
{
    struct stat info;
    EXPECT_NE(stat(PrefsPath().c_str(), &info), 0);
    ASSERT_TRUE(LocatePrefsResFile());
    EXPECT_EQ(stat(PrefsPath().c_str(), &info), 0);

    // With the folders gone, success can only come from the remembered location. Once that is
    // forgotten the search runs again and fails.
    ResetClientFolders();
    EXPECT_TRUE(LocatePrefsResFile()) << "found once per run";
    ForgetPrefsResFileLocation();
    EXPECT_FALSE(LocatePrefsResFile()) << "no client folder";
}

TEST_F(ResourceHelpersTest, NestedOpensShareOneFile)
{
    int16_t before = TbCurResFile();
    ASSERT_TRUE(OpenPrefsResFile(kPrefsReadWrite));
    int16_t prefs = TbCurResFile();
    EXPECT_NE(prefs, before);
    // The inner open asks for less access and still gets the file already open. The number of
    // users goes 1, 2, 1, 0, and only the last step closes the file and brings back the one
    // current before.
    ASSERT_TRUE(OpenPrefsResFile(kPrefsReadOnly));
    EXPECT_EQ(TbCurResFile(), prefs);
    ClosePrefsResFile();
    EXPECT_EQ(TbCurResFile(), prefs) << "still in use";
    ClosePrefsResFile();
    EXPECT_EQ(TbCurResFile(), before);
    ClosePrefsResFile();
    EXPECT_EQ(TbCurResFile(), before) << "an unmatched close does nothing";
}

TEST_F(ResourceHelpersTest, SmallValuesRoundTripThroughThePreferences)
{
    WriteResourceLong(kPref, 1, 0x12345678);
    WriteResourceWord(kPref, 2, -2);
    // 0xAB has its top bit set, so the check below also shows that a byte is read without sign:
    // 171, not -85.
    WriteResourceByte(kPref, 3, 0xAB);
    WriteResourcePStr(kPref, 4, reinterpret_cast<const unsigned char*>("\x05hello"));
    EXPECT_EQ(ReadResourceLong(kPref, 1, 0), 0x12345678);
    EXPECT_EQ(ReadResourceWord(kPref, 2, 0), -2);
    EXPECT_EQ(ReadResourceByte(kPref, 3, 0), 0xAB);
    unsigned char text[256];
    ReadResourcePStr(kPref, 4, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "hello");

    WriteResourceLong(kPref, 1, 7);
    EXPECT_EQ(ReadResourceLong(kPref, 1, 0), 7) << "replaced";
    // The default passed in is returned when the resource is missing. The string reader has no
    // default and gives an empty string, length byte 0.
    EXPECT_EQ(ReadResourceLong(kPref, 99, -42), -42) << "missing: the default";
    ReadResourcePStr(kPref, 99, text);
    EXPECT_EQ(text[0], 0);

    // The file really holds them.
    int16_t saved = TbCurResFile();
    // Opened directly through the toolbox, so the check does not depend on the helpers that wrote
    // the value.
    int16_t ref = TbOpenResFile(PrefsPath().c_str());
    ASSERT_NE(ref, -1);
    Handle h = TbGet1Resource(kPref, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TbGetHandleSize(h), 4);
    TbCloseResFile(ref);
    TbUseResFile(saved);
}

TEST_F(ResourceHelpersTest, ReadResultsTellWhatWentWrong)
{
    WriteResourceWord(kPref, 10, 5);
    int32_t value = 0;
    // The resource holds 2 bytes and 4 are wanted, which is a different result from a missing
    // resource.
    EXPECT_EQ(ReadResourceInto(kPref, 10, &value, 4, false), kResValueErrTooShort);
    EXPECT_EQ(ReadResourceInto(kPref, 11, &value, 2, false), kResValueErrNoResource);
    int16_t word = 0;
    EXPECT_EQ(ReadResourceInto(kPref, 10, &word, 2, false), kResValueNoErr);
    EXPECT_EQ(word, 5);

    Handle copy = nullptr;
    // The copy belongs to the caller, who disposes of it; when the resource is missing, the
    // pointer stays null.
    ASSERT_EQ(GetResourceCopy(kPref, 10, &copy, false), kResValueNoErr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TbGetHandleSize(copy), 2);
    TbDisposeHandle(copy);
    copy = nullptr;
    EXPECT_EQ(GetResourceCopy(kPref, 11, &copy, false), kResValueErrNoResource);
    EXPECT_EQ(copy, nullptr);

    // Without a preferences folder there is no file to look in, and this is reported apart from a
    // resource missing in an existing file.
    ResetClientFolders();
    ForgetPrefsResFileLocation();
    EXPECT_EQ(ReadResourceInto(kPref, 10, &word, 2, false), kResValueErrNoFile);
}

TEST_F(ResourceHelpersTest, ProgramResourcesAreReadButNeverChanged)
{
    // 'ZRNT' 1 lives in the program's file: readable through the
    // preferences, but a write adds the preferences' own copy.
    uint8_t stored[4];
    ASSERT_EQ(ReadResourceInto(FourCC("ZRNT"), 1, stored, 4, false), kResValueNoErr);
    // Removal looks only in the preferences file, so the value just read through it counts as
    // missing here.
    EXPECT_EQ(RemoveResourceEx(FourCC("ZRNT"), 1, false), kResValueErrNoResource);
    const uint8_t mine[4] = {1, 2, 3, 4};
    EXPECT_EQ(WriteResourceData(FourCC("ZRNT"), 1, mine, 4, false), kTbNoErr);
    uint8_t read[4];
    ASSERT_EQ(ReadResourceInto(FourCC("ZRNT"), 1, read, 4, false), kResValueNoErr);
    EXPECT_EQ(std::memcmp(read, mine, 4), 0);
    Handle program = TbGet1Resource(FourCC("ZRNT"), 1);
    ASSERT_NE(program, nullptr) << "the program file is current again";
    // The write must not have touched the program's own bytes; they are compared with what was
    // read before it.
    EXPECT_EQ(std::memcmp(*program, stored, 4), 0);
    EXPECT_EQ(RemoveResourceEx(FourCC("ZRNT"), 1, false), kTbNoErr);
    ASSERT_EQ(ReadResourceInto(FourCC("ZRNT"), 1, read, 4, false), kResValueNoErr);
    EXPECT_EQ(std::memcmp(read, stored, 4), 0) << "the program's value shows again";
}

TEST_F(ResourceHelpersTest, WriteFromHandleKeepsItsLockState)
{
    Handle h = TestHandleOf("block");
    // Written once unlocked and once locked: the helper must hand the handle back in the state it
    // found. The handle stays the test's own, so it is disposed of here after both writes.
    EXPECT_EQ(WriteResourceFromHandle(kPref, 20, h, false), kTbNoErr);
    EXPECT_EQ(TbGetHandleState(h) & kTbHandleLocked, 0);
    TbLockHandle(h);
    EXPECT_EQ(WriteResourceFromHandle(kPref, 21, h, false), kTbNoErr);
    EXPECT_NE(TbGetHandleState(h) & kTbHandleLocked, 0);
    TbDisposeHandle(h);
    char text[5];
    ASSERT_EQ(ReadResourceInto(kPref, 21, text, 5, false), kResValueNoErr);
    EXPECT_EQ(std::string(text, 5), "block");
}

TEST_F(ResourceHelpersTest, NegativeIDsNeedTheStructureFile)
{
    // No pseudo resource file is current in these tests.
    EXPECT_EQ(ReadResourceLong(kPref, -1, 99), 99);
    EXPECT_EQ(ReadResourceInto(kPref, -1, nullptr, 0, true), kResValueErrNoFile);
    // Filled with nonzero values, so the zeros below prove that a missing rectangle is cleared and
    // not just left alone.
    Rect rect{1, 2, 3, 4};
    ReadUserRect(kPref, &rect);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 0);
}

TEST_F(ResourceHelpersTest, PerUserIDsComeFromTheUserNumber)
{
    EXPECT_EQ(CurrentUserResourceID(), -1) << "no security manager: user 1";
    // Static so that the hook, a lambda without captures, can read it while the loop changes it.
    static int16_t sUser = 0;
    ResourceHelperHooks hooks{};
    hooks.currentUserNumber = [](void*) { return sUser; };
    SetResourceHelperHooks(hooks);
    struct Case {
        int16_t user;
        int16_t id;
    };
    // The ID is the user number made negative: 5 gives -5, and -12 stays. 0 counts as user 1, and
    // -32768, which has no positive counterpart in 16 bits, becomes -32767.
    const Case cases[] = {{0, -1}, {1, -1}, {5, -5}, {-12, -12}, {-32768, -32767}};
    for (const Case& c : cases) {
        sUser = c.user;
        EXPECT_EQ(CurrentUserResourceID(), c.id) << c.user;
    }
}

TEST_F(ResourceHelpersTest, WrappersKeepTheResourceError)
{
    // The wrapper leaves the toolbox's result in LastToolboxError, where it can be read after
    // later toolbox calls.
    EXPECT_EQ(GetResourceKeepErr(kPref, 500), nullptr);
    EXPECT_EQ(LastToolboxError, kTbResNotFound);
    ASSERT_TRUE(OpenPrefsResFile(kPrefsReadWrite));
    Handle h = TestHandleOf("data");
    // From here on the file owns h, so the test does not dispose of it; the lookup below returns
    // this very handle.
    AddResourceKeepErr(h, kPref, 500, reinterpret_cast<const unsigned char*>("\x04name"));
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    EXPECT_EQ(GetResourceKeepErr(kPref, 500), h);
    SetResourceLockedAttr(h);
    EXPECT_NE(TbGetResAttrs(h) & kTbResLocked, 0);
    ClearResourceLockedAttr(h);
    EXPECT_EQ(TbGetResAttrs(h) & kTbResLocked, 0);
    // Needed after the change of attributes and data so that the file itself holds the resource;
    // it is read back after the close.
    WriteChangedResource(h, /*updateFile=*/true);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    ClosePrefsResFile();
    char data[4];
    ASSERT_EQ(ReadResourceInto(kPref, 500, data, 4, false), kResValueNoErr);
    EXPECT_EQ(std::string(data, 4), "data");

    ClearResourceLockedAttr(h);    // the handle went with the file
    EXPECT_NE(LastToolboxError, kTbNoErr);
}

TEST_F(ResourceHelpersTest, CustomisationBlockFollowsTheResource)
{
    // The program's 'CUST' 0 is 92 zero bytes.
    LoadCustomisationBlock();
    ASSERT_NE(CustomisationBlock(), nullptr);
    EXPECT_EQ(TbGetHandleSize(CustomisationBlock()), kCustomisationBlockSize);

    std::string path = sFolder + "Cust.RSR";
    WriteTestResourceFile(path, {{kCustomisationType, 0, "", std::string("\x11\x22\x33\x44", 4)}});
    int16_t ref = TbOpenResFile(path.c_str());
    // The file just opened is current and is searched first, so its 'CUST' 0 hides the program's.
    LoadCustomisationBlock();
    ASSERT_EQ(TbGetHandleSize(CustomisationBlock()), kCustomisationBlockSize);
    EXPECT_EQ(std::string(*CustomisationBlock(), 4), "\x11\x22\x33\x44");
    // The 4 bytes of the resource fill words 0 and 1. From word 2 on, the block must be padded
    // with zeros up to its full size.
    for (int32_t word = 2; word < kCustomisationBlockSize / 2; ++word)
        ASSERT_EQ(CustomisationWord(word), 0) << word;
    TbCloseResFile(ref);

    WriteTestResourceFile(path, {{kCustomisationType, 0, "", std::string(100, '\x01')}});
    ref = TbOpenResFile(path.c_str());
    LoadCustomisationBlock();
    // A resource longer than the standard block is kept whole, not cut down.
    EXPECT_EQ(TbGetHandleSize(CustomisationBlock()), 100);
    TbCloseResFile(ref);

    WriteTestResourceFile(path, {});
    ref = TbOpenResFile(path.c_str());
    // The program's file has to be closed too, or the search would go on past the empty file and
    // find its 'CUST' 0.
    TbCloseResFile(fProgram);
    LoadCustomisationBlock();
    EXPECT_EQ(CustomisationBlock(), nullptr) << "no resource: the block goes";
    TbCloseResFile(ref);
    // Opened again because TearDown closes fProgram.
    fProgram = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
}

TEST_F(ResourceHelpersTest, InitialisationUsesTheSettingsReaders)
{
    // With no hooks set, the built-in values apply, here the ordinary digit '0'.
    InitInternationalBlocks();
    ASSERT_NE(CurrentInternationalBlock(), nullptr);
    EXPECT_EQ(CurrentInternationalBlock()->digitZero, '0');
    EXPECT_EQ(TbGetHandleSize(CustomisationBlock()), kCustomisationBlockSize);

    ResourceHelperHooks hooks{};
    hooks.readInternationalSettings = [](int16_t* zero, int16_t* second, int16_t* dates, void*) {
        *zero = 0x0660;
        *second = 7;
        *dates = 1;
    };
    // The hook writes straight into the block, so it checks the size before touching byte 54. That
    // byte holds the collation setting, which CollationMode must follow below.
    hooks.readCustomisationPrefsA = [](void* block, int32_t size, void*) {
        if (size >= 56)
            static_cast<uint8_t*>(block)[54] = 9;
    };
    // These six values land in words 3 to 8 of the block, so word 3 becomes 10 and word 8 becomes
    // 15.
    hooks.readCustomisationPrefsB = [](int16_t* values, void*) {
        for (int i = 0; i < 6; ++i)
            values[i] = int16_t(10 + i);
    };
    SetResourceHelperHooks(hooks);
    // New hooks have no effect on a block already built; it must be initialised again to pick them
    // up.
    InitInternationalBlocks();
    EXPECT_EQ(CurrentInternationalBlock()->digitZero, 0x0660);
    EXPECT_EQ(CurrentInternationalBlock()->secondValue, 7);
    EXPECT_EQ(CurrentInternationalBlock()->dateConversionSwitch, 1);

    InitCustomisationFromPrefs();
    EXPECT_EQ((*CustomisationBlock())[54], 9);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(CustomisationWord(3 + i), 10 + i);
    EXPECT_EQ(CustomisationWord(kCustShowCustomisationWord), 1) << "'SHCW' -1 missing: default 1";
    EXPECT_EQ(CustomisationWord(kCustPrintProgressOffWord), 0) << "'PRPG' -1 missing: default 0";
    EXPECT_EQ(CollationMode(), 9) << "the comparison follows the block's collation setting";
    // Keys changed while the program runs reach words 3 to 8.
    const int16_t keys[kCustKeySettingCount] = {1, 2, 3, 4, 5, 6};
    StoreCustomisationKeySettings(keys);
    for (int32_t i = 0; i < kCustKeySettingCount; ++i)
        EXPECT_EQ(CustomisationWord(kCustFirstKeySettingWord + i), keys[i]);
    // The mode is global, and the 9 set through the hook would otherwise carry over into later
    // tests.
    SetCollationMode(kCollationTables);
}

// A local pseudo resource file, current and marked as the structure file.
class StructureValuesTest : public testing::Test {
protected:
    // The manager must exist before a file is created, and the file must be open before it can be
    // looked up by number and marked as the structure file.
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-structure-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        CreatePseudoResManager();
        TbFSSpec spec;
        ASSERT_EQ(TbNativePathToFSSpec((fFolder + "Structure").c_str(), &spec), kTbNoErr);
        fRef = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
        ASSERT_NE(fRef, 0) << PseudoResError;
        ASSERT_EQ(PseudoCurResFile(), fRef);
        PseudoSetStructureFile(PseudoFindResFile(fRef));
    }
    // The mark is taken off while the file still exists, so it never refers to a closed one; the
    // manager goes after its file.
    void TearDown() override
    {
        PseudoSetStructureFile(nullptr);
        PseudoCloseResFile(fRef, /*update=*/true);
        DisposePseudoResManager();
        SetResourceHelperHooks(ResourceHelperHooks{});
        DisposeCustomisationBlocks();
        std::string command = "rm -rf '" + fFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string fFolder;
    int16_t fRef = 0;
};

TEST_F(StructureValuesTest, NegativeIDsLiveInTheStructureFile)
{
    WriteResourceLong(kPref, -3, 0x0BADCAFE);
    EXPECT_EQ(ReadResourceLong(kPref, -3, 0), 0x0BADCAFE);
    WriteResourceLong(kPref, -3, 17);
    EXPECT_EQ(ReadResourceLong(kPref, -3, 0), 17) << "replaced";
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \x escape.
    WriteResourcePStr(kPref, -4, reinterpret_cast<const unsigned char*>("\x03" "abc"));
    unsigned char text[256];
    ReadResourcePStr(kPref, -4, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "abc");
    EXPECT_EQ(ReadResourceWord(kPref, -9, 321), 321);

    WriteResourceWord(kPref, -5, 2);
    int32_t value;
    // The structure file gives the same results as the preferences: 2 stored bytes are too few for
    // 4, and a copy belongs to the caller.
    EXPECT_EQ(ReadResourceInto(kPref, -5, &value, 4, true), kResValueErrTooShort);
    Handle copy = nullptr;
    ASSERT_EQ(GetResourceCopy(kPref, -5, &copy, true), kResValueNoErr);
    EXPECT_EQ(TbGetHandleSize(copy), 2);
    TbDisposeHandle(copy);
    EXPECT_EQ(RemoveResourceEx(kPref, -5, true), kTbNoErr);
    EXPECT_EQ(ReadResourceWord(kPref, -5, 99), 99);
    // The first removal took the resource away, so a second one reports it missing.
    EXPECT_EQ(RemoveResourceEx(kPref, -5, true), kResValueErrNoResource);
}

TEST_F(StructureValuesTest, UserRectanglesAreStoredPerUser)
{
    // Set on every run: the user is a static the test changes.
    static int16_t sUser;
    sUser = 4;
    ResourceHelperHooks hooks{};
    hooks.currentUserNumber = [](void*) { return sUser; };
    hooks.windowGlobalRect = [](void* window, Rect* out, void*) {
        *out = Rect{10, 20, 300, 400};
        return window != nullptr;
    };
    SetResourceHelperHooks(hooks);
    // Only the address matters: the hook checks that it is not null and never looks behind it.
    int window = 0;
    WriteUserWindowRect(kPref, &window);
    Rect rect{};
    ReadUserRect(kPref, &rect);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, 400);
    // Reads just the first 2 bytes of the stored rectangle, its top. A resource longer than the
    // value wanted is no error.
    EXPECT_EQ(ReadResourceWord(kPref, -4, 0), 10) << "stored under -4 for user 4";
    // User 5 looks under -5, where nothing is stored, so the rectangle still holding user 4's
    // values must come back as zeros.
    sUser = 5;
    ReadUserRect(kPref, &rect);
    EXPECT_EQ(rect.bottom, 0) << "another user has none";
}

TEST_F(StructureValuesTest, FlushKeepsTheMarkerAndRestoresTheCurrentFile)
{
    TbFSSpec spec;
    ASSERT_EQ(TbNativePathToFSSpec((fFolder + "Other").c_str(), &spec), kTbNoErr);
    // A second file, now current, forces the flush to work on a file that is not the current one
    // and then to return to this one.
    int16_t other = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
    ASSERT_NE(other, 0);
    ASSERT_EQ(PseudoCurResFile(), other);
    FlushStructureFile();
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    EXPECT_EQ(PseudoCurResFile(), other);
    PseudoUseResFile(fRef);
    // Looks in the structure file alone, which shows that the marker was written there and not in
    // the file current during the flush.
    Handle marker = PseudoGet1Resource(kStructureMarkerType, kStructureMarkerID);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(TbGetHandleSize(marker), 1);
    FlushStructureFile();
    EXPECT_EQ(PseudoCountResources(kStructureMarkerType, true), 1) << "made once";
    PseudoCloseResFile(other, /*update=*/true);
}

TEST_F(StructureValuesTest, PseudoWrappersKeepTheLayersError)
{
    int16_t id = UniquePseudoResID(kPref);
    EXPECT_GT(id, 0);
    // The unique ID is positive; negating it directs the value to the structure file, where the
    // lookup below expects it.
    WriteResourceByte(kPref, int16_t(-id), 1);
    Handle h = PseudoGet1Resource(kPref, int16_t(-id));
    ASSERT_NE(h, nullptr);
    **h = 2;
    // A value that no successful call would set, to tell "left alone" from "reset to no error".
    LastToolboxError = -1;
    PseudoResWriteKeepErr(h, /*clear=*/false);
    EXPECT_EQ(LastToolboxError, -1) << "no error: left alone without clear";
    PseudoResWriteKeepErr(h, /*clear=*/true);
    EXPECT_EQ(LastToolboxError, kTbNoErr);
    Handle stray = TestHandleOf("x");
    // The stray handle belongs to no pseudo file. A failure is stored as it is, since clear only
    // decides what happens on success.
    PseudoResWriteKeepErr(stray, /*clear=*/true);
    EXPECT_EQ(LastToolboxError, kPseudoErrNoHandle);
    TbDisposeHandle(stray);
}

TEST_F(StructureValuesTest, CustomisationTakesTheStructureFlags)
{
    // Both flags must be stored before the initialisation reads them. The 0 replaces the default
    // of 1 used when the flag is missing, and the 5 arrives in the block as 1, so any nonzero byte
    // tested here counts simply as on.
    WriteResourceByte(kShowCustomisationFlagType, kStructureFlagID, 0);
    WriteResourceByte(kPrintProgressFlagType, kStructureFlagID, 5);
    InitCustomisationFromPrefs();
    EXPECT_EQ(CustomisationWord(kCustShowCustomisationWord), 0);
    EXPECT_EQ(CustomisationWord(kCustPrintProgressOffWord), 1);
}

} // namespace

} // namespace ResourceHelpersTest_local

/*
 * Checks the preferences kept in a structure file, using a pseudo resource file made in a fresh
 * temporary folder. The fixture creates the resource manager, then the file, then marks that file
 * as the structure file, and undoes these steps in reverse. The read and write calls name no file,
 * so they depend on that mark. The tests cover text values, a stream written and read back, and
 * path conversion for a file that does not exist.
 */
#include "net/StructurePreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/VStr.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbFiles.h"

namespace {

std::string Utf8(const VString& text)
{
    // Large enough for the VStr<255> values used here: 255 characters of at most 4 bytes are 1020,
    // plus the zero.
    char out[1024];
    text.ToCString(out, sizeof out, kCharSetUTF8);
    return out;
}

// A local pseudo resource file, current and marked as the structure file.
class StructurePreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-structprefs-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern must be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        CreatePseudoResManager();
        TbFSSpec spec;
        ASSERT_EQ(TbNativePathToFSSpec((fFolder + "Structure").c_str(), &spec), kTbNoErr);
        fRef = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
        ASSERT_NE(fRef, 0) << PseudoResError;
        PseudoSetStructureFile(PseudoFindResFile(fRef));
    }
    void TearDown() override
    {
        // The mark goes first, so that it never refers to a closed file.
        PseudoSetStructureFile(nullptr);
        PseudoCloseResFile(fRef, /*update=*/true);
        DisposePseudoResManager();
        std::string command = "rm -rf '" + fFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string fFolder;
    int16_t fRef = 0;
};

TEST_F(StructurePreferencesTest, TextValuesRoundTripAndMissingOnesReadEmpty)
{
    VStr<255> value;
    // Filled beforehand, so that the empty result proves the failed read cleared it.
    value.FromChars("before", 0, 6, kCharSetUTF8);
    EXPECT_NE(ReadBackupPathPref(value), 0);
    EXPECT_EQ(Utf8(value), "");
    EXPECT_FALSE(value.IsNull());

    VStr<255> path;
    path.FromChars("/srv/backups/app", 0, 16, kCharSetUTF8);
    ASSERT_EQ(WriteBackupPathPref(path), 0);
    ASSERT_EQ(ReadBackupPathPref(value), 0);
    EXPECT_EQ(Utf8(value), "/srv/backups/app");
    EXPECT_NE(ReadBackupOtherPref(value), 0) << "the other value stays unset";
}

TEST_F(StructurePreferencesTest, StreamsKeepTheirContentsInTwoResources)
{
    {
        VDatabasePrefStream stream(FourCC("MACR"));
        ASSERT_EQ(stream.OpenReading(), 0) << "nothing stored: empty";
        EXPECT_EQ(stream.GetSize(), 0u);
        ASSERT_EQ(stream.CloseReading(), 0);
    }
    {
        VDatabasePrefStream stream(FourCC("MACR"));
        ASSERT_EQ(stream.OpenWriting(), 0);
        ASSERT_EQ(stream.PutLong(0x01020304), 0);
        ASSERT_EQ(stream.PutData("macro", 5), 0);
        ASSERT_EQ(stream.CloseWriting(true), 0);
    }
    VDatabasePrefStream stream(FourCC("MACR"));
    ASSERT_EQ(stream.OpenReading(), 0);
    // 4 bytes of the long and 5 of "macro".
    EXPECT_EQ(stream.GetSize(), 9u);
    int32_t value = 0;
    ASSERT_EQ(stream.GetLong(&value), 0);
    EXPECT_EQ(value, 0x01020304);
    ASSERT_EQ(stream.CloseReading(), 0);
}

TEST_F(StructurePreferencesTest, PathsConvertBothWays)
{
    VStr<255> path;
    std::string missing = fFolder + "no such file";
    path.FromChars(missing.c_str(), 0, int32_t(missing.size()), kCharSetUTF8);
    TbFSSpec spec;
    // -43 reports a file not found, yet the spec is filled in well enough to give the same path
    // back.
    EXPECT_EQ(NativePathToFileSpec(path, &spec), -43);
    VStr<255> back;
    FileSpecToNativePath(spec, back);
    EXPECT_EQ(Utf8(back), missing);
}

} // namespace

/*
 * Checks the reading, typed defaults and rewriting of the shell's INI settings. Most reading tests
 * parse literal text through FileOf, while tests that need real files put a SettingsFolder in
 * place first, because ShellSettingsFolder takes its path from XDG_CONFIG_HOME. The scheduler
 * tests go one step further and follow values from the file through LoadShellSettings, and in one
 * case into the running scheduler. The writer tests close the circle by parsing what was written,
 * so reader and writer must agree on which key counts.
 */
#include "app/shell/ShellSettings.h"

#include "process/tests/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <unistd.h>

namespace ShellSettingsTest_local {

namespace {

ShellSettingsFile FileOf(const std::string& text)
{
    ShellSettingsFile file;
    file.Parse(text);
    return file;
}

// A configuration folder of the test's own, set as $XDG_CONFIG_HOME while
// the test runs.
class SettingsFolder {
public:
    // Must be constructed before ShellSettingsFolder is called, and must outlive every use of the
    // path that call returns, since the destructor restores the variable and deletes the folder.
    SettingsFolder()
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        fRoot = std::filesystem::temp_directory_path() / ("kqsettings-" + std::to_string(getpid()));
        std::filesystem::create_directories(fRoot / kShellSettingsFolderName);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Remembered apart from the text, because a variable set to nothing and a variable not set
        // at all must be restored differently.
        fHadOld = old != nullptr;
        // The text is copied before setenv runs, since the pointer from getenv may no longer be
        // valid once the variable changes.
        if (fHadOld)
            fOld = old;
        setenv("XDG_CONFIG_HOME", fRoot.c_str(), 1);
    }
    ~SettingsFolder()
    {
        if (fHadOld)
            setenv("XDG_CONFIG_HOME", fOld.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // The overload with an error code does not report failure by throwing; an exception
        // leaving a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(fRoot, ignored);
    }
    void Write(const char* name, const std::string& text) const
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read right after Write returns.
        std::ofstream(fRoot / kShellSettingsFolderName / name) << text;
    }

private:
    std::filesystem::path fRoot;
    std::string fOld;
    bool fHadOld = false;
};

} // namespace

TEST(ShellSettingsFileTest, ReadsNumbersAsTheProfileCallsDo)
{
    // The text mixes CR LF and LF line ends and puts blanks round a key and its value; the 42
    // expected below shows that none of these become part of the name or number.
    const ShellSettingsFile file = FileOf("; a comment\n"
                                          "orphan=1\n"
                                          "[One]\r\n"
                                          "  Plain = 42 \r\n"
                                          "negative=-7\n"
                                          "trailing=12abc\n"
                                          "none=abc\n"
                                          "empty=\n"
                                          "plain=99\n"
                                          "huge=99999999999\n"
                                          "[two]\n"
                                          "plain=5\n"
                                          "[broken\n"
                                          "other=6\n");
    struct Case {
        const char* section;
        const char* key;
        int32_t expected;
    };
    // A key that is present but has no digits gives 0; the caller's default is only for a missing
    // key or section. A number too large for 32 bits stops at the limit, so 99999999999 gives
    // 2147483647 and does not wrap.
    const Case cases[] = {
        {"One", "Plain", 42},
        {"ONE", "plain", 42},     // case does not matter; the first of a repeated key holds
        {"One", "negative", -7},
        {"One", "trailing", 12},  // the leading digits
        {"One", "none", 0},
        {"One", "empty", 0},
        {"One", "huge", INT32_MAX},
        {"Two", "plain", 5},
        {"Two", "other", 6},      // a broken header line is ignored: its keys join the section before
        {"One", "missing", -1},   // the default
        {"Three", "plain", -1},
        {"", "orphan", -1},       // keys before any section are ignored
    };
    // The default is -1 because no key in the text holds that value, so a default cannot be
    // mistaken for a number read, nor for the 0 of "none" and "empty".
    for (const Case& c : cases)
        EXPECT_EQ(file.Integer(c.section, c.key, -1), c.expected) << c.section << " " << c.key;
}

TEST(ShellSettingsFileTest, AMissingFileGivesEveryDefault)
{
    ShellSettingsFile file;
    EXPECT_FALSE(file.Load("/nonexistent/KQ.INI"));
    // The file object stays usable after the failed Load and answers as an empty one. Times count
    // in 1/256 tick, so 256 is one tick and 128 half a tick.
    const SchedulerSettings station = ReadStationSettings(file, SchedulerSettings());
    EXPECT_EQ(station.maxTime, 256);
    EXPECT_EQ(station.minTime, 0);
    EXPECT_EQ(station.stepTime, 128);
    EXPECT_EQ(station.ticksBetween, 0);
    const DebugSettings debug = ReadDebugSettings(file);
    EXPECT_EQ(debug.handleExceptions, 1);
    EXPECT_EQ(debug.printClipping, 3);
    EXPECT_EQ(debug.printMethod, 0);
    // The settings-read bit is set even though nothing could be loaded: it tells that the reading
    // took place, not that a file was found.
    EXPECT_EQ(debug.shellOptionWord,
        kShellOptionWordStart | kShellOptionSettingsRead | kShellOptionMdi | kShellOptionNoDebugStrings);
    const ClipboardPrintSettings all = ReadClipboardSettings(file);
    EXPECT_EQ(all.pictureConversionWord, 0x1000);
    EXPECT_TRUE(all.clipPrintLayout);
    EXPECT_TRUE(all.printEPS);
    EXPECT_EQ(all.postScriptDontErase, 0);
}

TEST(ShellSettingsFileTest, DebugSwitchesSetTheOptionWord)
{
    const DebugSettings debug = ReadDebugSettings(FileOf("[TESTING]\nMDI=0\nDEBUGSTR=1\nCHECK_LEAKS=1\nCheckHeaps=2\n"
                                                        "HANDLE_EXCEPTIONS=0\n[PRINTING]\nClipping=2\nMethod=1\n"));
    EXPECT_EQ(debug.shellOptionWord & kShellOptionMdi, 0u);
    // This bit has the opposite sense of its key: DEBUGSTR=1 clears it, and the default of 0 sets
    // it.
    EXPECT_EQ(debug.shellOptionWord & kShellOptionNoDebugStrings, 0u);
    EXPECT_NE(debug.shellOptionWord & kShellOptionCheckLeaks, 0u);
    // Any doubt about 2 is settled here: CheckHeaps=2 counts as on, as 1 would.
    EXPECT_TRUE(debug.checkHeaps);
    EXPECT_EQ(debug.handleExceptions, 0);
    EXPECT_EQ(debug.printMethod, 1);
    EXPECT_EQ(debug.printClipping, 1) << "Method 1 forces Clipping to 1";
}

TEST(ShellSettingsFileTest, TheLastPictureSwitchWins)
{
    struct Case {
        const char* text;
        uint16_t word;
    };
    // A switch replaces the whole word and does not add bits to it. DIB alone gives 0x1400; with
    // DIB8 as well the result is 0x400, with nothing left of the 0x1000 that DIB had set.
    const Case cases[] = {
        {"[All]\nDIB=1\n", 0x1400},
        {"[All]\nDIB=1\nDIB16=1\n", 0x1000},
        {"[All]\nDIB=1\nDIB8=1\n", 0x400},
        {"[All]\nDIB16=1\nDIB8=1\n", 0x400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadClipboardSettings(FileOf(c.text)).pictureConversionWord, c.word) << c.text;
    const ClipboardPrintSettings all
        = ReadClipboardSettings(FileOf("[All]\nClipPrintLayout=0\nPrintEPS=0\nPostScriptDontErase=1\n"));
    EXPECT_FALSE(all.clipPrintLayout);
    EXPECT_FALSE(all.printEPS);
    EXPECT_EQ(all.postScriptDontErase, 1);
}

TEST(ShellSettingsFileTest, FilesLieInTheUsersConfigurationFolder)
{
    SettingsFolder folder;
    const std::string path = ShellSettingsFolder();
    ASSERT_FALSE(path.empty());
    // The slash after the folder name matters, because file names are appended to this path
    // directly, as the save test does with "sub/KQ.INI".
    EXPECT_NE(path.find(std::string(kShellSettingsFolderName) + "/"), std::string::npos);
    // A reverse search that starts at position 0 can only match there, so this tests that the path
    // begins with the variable's value.
    EXPECT_EQ(path.rfind(std::getenv("XDG_CONFIG_HOME"), 0), 0u) << path;
}

// A class of its own gives these tests their own suite name; googletest does not allow TEST and
// TEST_F, or two fixture classes, under one suite name.
class ShellSettingsSchedulerTest : public SchedulerTest {};

TEST_F(ShellSettingsSchedulerTest, TimeSlicesFollowKqIni)
{
    SettingsFolder folder;
    folder.Write(kStationSettingsFileName, "[KQ_Station]\nMAXTIME=300\nMINTIME=20\nSTEPTIME=100\nTICKSBETWEEN=2\n");
    folder.Write(kDebugSettingsFileName, "[TESTING]\nMDI=0\n");
    SchedulerSettings defaults;
    // Carried over from the settings in force, so that starting the scheduler anew below keeps the
    // same tickCount; the file written here has no key for it.
    defaults.tickCount = CurrentSchedulerSettings().tickCount;
    const ShellSettings settings = LoadShellSettings(ShellSettingsFolder(), defaults);
    EXPECT_EQ(settings.debug.shellOptionWord & kShellOptionMdi, 0u);
    InitProcessScheduler(settings.scheduler);
    EXPECT_EQ(CurrentSchedulerSettings().ticksBetween, 2);
    EXPECT_EQ(CurrentSchedulerSettings().tickCount, defaults.tickCount);
    // The idle sleep grows by STEPTIME up to MAXTIME, in 1/256 tick.
    const int32_t expected[] = {100, 200, 300, 300};
    // With STEPTIME=100 and MAXTIME=300 the fourth step would reach 400 and is held at 300. Each
    // round moves the clock by 3, more than the 2 of TICKSBETWEEN, before it runs a step.
    for (int32_t sleep : expected) {
        gTestTicks += 3;   // past TICKSBETWEEN
        RunSchedulerStep(true);
        EXPECT_EQ(CurrentSchedulerSleep(), sleep);
    }
}

TEST_F(ShellSettingsSchedulerTest, KeysMissingFromKqIniKeepTheCallersDefaults)
{
    SettingsFolder folder;
    folder.Write(kStationSettingsFileName, "[KQ_Station]\nSTEPTIME=64\n");
    SchedulerSettings defaults;
    // 60 ticks, or 15360, differs from the built-in 256, so the check below can tell the caller's
    // default from the built-in one.
    defaults.maxTime = 60 * 256;
    const ShellSettings settings = LoadShellSettings(ShellSettingsFolder(), defaults);
    EXPECT_EQ(settings.scheduler.maxTime, 60 * 256);
    EXPECT_EQ(settings.scheduler.stepTime, 64);
    EXPECT_EQ(settings.scheduler.minTime, 0);
}

TEST(ShellSettingsWriterTest, SetsOneValueAndKeepsTheRest)
{
    // The new line takes the caller's spelling of the key, while an existing section header keeps
    // its own. An added key goes before the blank line that ends its section, and a last line
    // without a line end gets one. Of a repeated key the first is replaced, because that is the
    // one the reader uses.
    const struct {
        const char* what;
        const char* before;
        const char* after;
    } cases[] = {
        {"replaces the key in place", "; mine\n[KQ_Station]\nMAXTIME=9\nmdi = 1 2 3 4\n[All]\nDIB=1\n",
            "; mine\n[KQ_Station]\nMAXTIME=9\nMDI=5 6 7 8\n[All]\nDIB=1\n"},
        {"adds the key after the section's last line", "[kq_station]\nMAXTIME=9\n\n[All]\nDIB=1",
            "[kq_station]\nMAXTIME=9\nMDI=5 6 7 8\n\n[All]\nDIB=1\n"},
        {"appends the section", "[All]\nDIB=1", "[All]\nDIB=1\n[KQ_Station]\nMDI=5 6 7 8\n"},
        {"an empty file", "", "[KQ_Station]\nMDI=5 6 7 8\n"},
        {"a commented key is not the key", "[KQ_Station]\n;MDI=1\n", "[KQ_Station]\n;MDI=1\nMDI=5 6 7 8\n"},
        {"only the first of a repeated key", "[KQ_Station]\nMDI=1\nMDI=2\n", "[KQ_Station]\nMDI=5 6 7 8\nMDI=2\n"},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if the call leaves the
        // flag untouched.
        bool written = false;
        const std::string after = WithSettingsValue(c.before, "KQ_Station", "MDI", "5 6 7 8", &written);
        EXPECT_TRUE(written) << c.what;
        EXPECT_EQ(after, c.after) << c.what;
        ShellSettingsFile file;
        file.Parse(after);
        EXPECT_EQ(file.Text("KQ_Station", "MDI"), "5 6 7 8") << c.what;
    }
    // What cannot be written leaves the text alone.
    for (const auto& [section, key, value] : {std::tuple{"KQ_Station", "MDI", "1\n[All]"},
             std::tuple{"KQ]", "MDI", "1"}, std::tuple{"KQ_Station", "A=B", "1"}, std::tuple{"KQ_Station", " ", "1"}}) {
        bool written = true;
        // Each of these would read back as something else: the line break would begin an [All]
        // section, the bracket would close the header early, the equals sign would split the key
        // at A, and a blank key has no name.
        EXPECT_EQ(WithSettingsValue("[x]\n", section, key, value, &written), "[x]\n") << key << value;
        EXPECT_FALSE(written) << key << value;
    }
}

TEST(ShellSettingsWriterTest, SavesThroughAWholeFile)
{
    SettingsFolder folder;
    const std::string path = ShellSettingsFolder() + "sub/KQ.INI";   // the folder is made
    ASSERT_TRUE(SaveSettingsValue(path, "KQ_Station", "MDI", "1 2 3 4"));
    // The second save must keep the MDI line of the first; both are read back below.
    ASSERT_TRUE(SaveSettingsValue(path, "KQ_Station", "MAXTIME", "60"));
    ShellSettingsFile file;
    ASSERT_TRUE(file.Load(path));
    EXPECT_EQ(file.Text("KQ_Station", "MDI"), "1 2 3 4");
    EXPECT_EQ(file.Integer("KQ_Station", "MAXTIME", 0), 60);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    // The same refusal reaches the caller of the save as false, as does an empty path.
    EXPECT_FALSE(SaveSettingsValue(path, "KQ_Station", "MDI", "bad\nvalue"));
    EXPECT_FALSE(SaveSettingsValue("", "KQ_Station", "MDI", "1"));
}

} // namespace ShellSettingsTest_local

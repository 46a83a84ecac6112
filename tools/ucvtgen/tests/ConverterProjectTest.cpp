// The build's converter files come from the program's table builder driven
// by a project file: they must be byte for byte what the earlier direct
// generator computed for every script, and the project must say what the
// build means it to.
#include "tools/ucvtgen/ConverterProject.h"

#include "framework/core/IntlTables.h"
#include "framework/files/VFile.h"
#include "framework/intl/UcvtBuilder.h"
#include "framework/intl/UnicodeProject.h"
#include "xml/UnicodeProjectFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened comes back as an empty vector rather than an error, so callers
// catch a missing file through the size they expect.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Owns one folder for the length of a test. Copying is deleted because a second owner would remove
// the folder while the first still uses it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/kqucvtXXXXXX";
        fPath = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(fPath, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

// One code page of either kind is enough for a script to have a converter file. The first test
// derives the expected file names from this, the second the expected number of settings.
bool HasConverter(const VScriptInfo& info)
{
    return info.windowsCodePage != 0 || info.macCodePage != 0;
}

// The earlier generator's computation of a script's converter file: both
// sides straight from the code pages, with default options.
std::vector<uint8_t> PreviousGeneratorImage(int32_t script)
{
    const VScriptInfo* info = ScriptInfoAt(script);
    UcvtBuildOptions mac;
    // A script without a Mac code page has its Mac side built from the Windows one, while
    // entryMacCodePage below keeps the 0. The project test expects the same substitution in
    // MacCodePage().
    mac.codePage = info->macCodePage != 0 ? info->macCodePage : info->windowsCodePage;
    mac.entryMacCodePage = info->macCodePage;
    mac.macTables = true;
    UcvtBuildOptions windows;
    windows.codePage = info->windowsCodePage;
    windows.entryMacCodePage = info->macCodePage;
    UcvtSideTables macTables;
    UcvtSideTables winTables;
    // A side that cannot be built gives an empty image, which the first test's ASSERT_FALSE turns
    // into a failure naming the script.
    if (!BuildUcvtTables(mac, macTables, nullptr) || !BuildUcvtTables(windows, winTables, nullptr))
        return {};
    return UcvtFileImage(script, macTables, winTables);
}

std::vector<UnicodeProject> ReadProject(const std::string& path)
{
    VFile file(path.c_str(), kCharSetUTF8);
    std::vector<UnicodeProject> projects;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a vector cannot do. After a failure the caller goes on with whatever was read.
    EXPECT_EQ(ReadUnicodeProjectFile(file, projects), kUnicodeProjectNoErr) << path;
    return projects;
}

} // namespace

TEST(ConverterProject, BuiltFilesEqualThePreviousGeneratorsForEveryScript)
{
    // The code pages the build took from Perl's Encode, as it loaded them.
    std::string error;
    ASSERT_TRUE(LoadCodePageTables(KQ_CODE_PAGE_DIR, error)) << error;
    std::set<std::string> expectedNames;
    for (int32_t script = 0; script < kScriptCount; ++script) {
        const VScriptInfo* info = ScriptInfoAt(script);
        if (!HasConverter(*info))
            continue;
        const std::string name = std::string(info->name) + ".uni";
        expectedNames.insert(name);
        const std::vector<uint8_t> reference = PreviousGeneratorImage(script);
        ASSERT_FALSE(reference.empty()) << info->name;
        const std::vector<uint8_t> built = ReadBytes(std::string(KQ_CONVERTER_DIR) + "/" + name);
        // The sizes are compared first, so an absent file shows up as 0 against the reference's
        // size and not as a plain content mismatch.
        ASSERT_EQ(built.size(), reference.size()) << info->name;
        // Comparing inside EXPECT_TRUE keeps the failure to one line with the script's name;
        // EXPECT_EQ on the vectors would print their bytes.
        EXPECT_TRUE(built == reference) << info->name << ": the builder's file differs";
    }
    // The loop above finds missing or wrong files only. Comparing the two sets of names also
    // catches a .uni file in the folder that belongs to no script.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KQ_CONVERTER_DIR)) {
        if (entry.path().extension() == ".uni")
            names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, expectedNames);
}

TEST(ConverterProject, TheBuildsProjectHasOneDefaultSettingPerScript)
{
    const std::vector<UnicodeProject> projects = ReadProject(KQ_CONVERTER_PROJECT);
    std::set<int32_t> scripts;
    for (const UnicodeProject& project : projects) {
        const int32_t script = ScriptIndexOfLanguage(project.DialectCode());
        // Fatal, because the script index is used for the table lookup below and kNoScript names
        // no entry.
        ASSERT_NE(script, kNoScript) << project.DialectCode();
        // insert() reports false in second when the script is already there, so two dialects of
        // one script in the build's project fail here.
        EXPECT_TRUE(scripts.insert(script).second) << "script " << script << " twice";
        const VScriptInfo* info = ScriptInfoAt(script);
        EXPECT_EQ(project.Platform(), kUnicodePlatformMac) << script;
        EXPECT_EQ(project.WinCodePage(), info->windowsCodePage) << script;
        EXPECT_EQ(project.MacCodePage(), info->macCodePage != 0 ? info->macCodePage : info->windowsCodePage)
            << script;
        EXPECT_EQ(project.AutoCheck(), 0) << script;
        EXPECT_EQ(project.PatchEuro(), 0) << script;
        EXPECT_EQ(project.MacTrash().GetLength(), 0) << script;
    }
    int32_t expected = 0;
    for (int32_t script = 0; script < kScriptCount; ++script)
        expected += HasConverter(*ScriptInfoAt(script)) ? 1 : 0;
    // The set holds each script once, so a script with a converter but no setting makes it smaller
    // than the count of scripts with a code page.
    EXPECT_EQ(int32_t(scripts.size()), expected);
}

TEST(ConverterProject, AProjectBuildsOnlyWhatItNames)
{
    // Two dialects of one script and one of another: two files, the first
    // row of the script (U.S. English before French in the dialect table)
    // writing its file with its set-aside pair kept out of the Mac
    // to-Unicode table.
    TempFolder folder;
    const std::string project = folder.File("unicode.xml");
    // French (1036) stands before U.S. English (1033) on purpose. A builder that followed the
    // order of the file would take the French setting, which has no UMacTrash, and the check of
    // byte 0x80 below would fail. In the pair 196;128, 196 is U+00C4 and 128 the Mac byte 0x80.
    WriteText(project,
        "<Converter>"
        "<UNICODE_SETTING><Platform>MAC</Platform><DialectCode>1036</DialectCode>"
        "<MacCodePage>10000</MacCodePage><WinCodePage>1252</WinCodePage></UNICODE_SETTING>"
        "<UNICODE_SETTING><DialectCode>1033</DialectCode>"
        "<MacCodePage>10000</MacCodePage><WinCodePage>1252</WinCodePage>"
        "<UMacTrash>196;128</UMacTrash></UNICODE_SETTING>"
        "<UNICODE_SETTING><DialectCode>1049</DialectCode>"
        "<MacCodePage>10007</MacCodePage><WinCodePage>1251</WinCodePage></UNICODE_SETTING>"
        "</Converter>");
    std::vector<int32_t> written;
    std::string error;
    ASSERT_TRUE(BuildConverterProject(project, folder.File("out"), written, nullptr, error)) << error;
    // Three settings give two entries: 1036 and 1033 share the first script and 1049 belongs to
    // script 8. The comparison covers the order as well.
    EXPECT_EQ(written, (std::vector<int32_t>{kScriptUsEuropean, 8}));
    const std::vector<uint8_t> roman = ReadBytes(folder.File("out/us-european.uni"));
    // Setting a pair aside clears an entry but does not shorten the table, so the file is as long
    // as the one built with default options.
    ASSERT_EQ(roman.size(), PreviousGeneratorImage(kScriptUsEuropean).size());
    // The table is taken to start at offset 56 with two bytes for each Mac byte value, so the
    // entry of 0x80 lies at 56 + 2 * 128 = 312 and 313. Both bytes must be 0.
    const size_t macToUnicode = 44 + 12;
    EXPECT_EQ(roman[macToUnicode + 2 * 128], 0);
    EXPECT_EQ(roman[macToUnicode + 2 * 128 + 1], 0) << "0x80 no longer decodes to U+00C4";
    EXPECT_TRUE(std::filesystem::exists(folder.File("out/cyrillic.uni")));
}

TEST(ConverterProject, FailuresAreReported)
{
    TempFolder folder;
    struct Case {
        const char* label;
        const char* text;   // null: no file
        const char* message;
    };
    // The two 1033 cases differ from the setting that builds in the test above only in the Mac
    // code page, so that page alone causes the failure: 12345 is not known, and 932 is a
    // double-byte page beside the single-byte 1252.
    const Case cases[] = {
        {"missing file", nullptr, "cannot read the project"},
        {"not XML", "<Converter", "cannot read the project"},
        {"no setting", "<Converter/>", "holds no setting"},
        {"dialect without a script", "<Converter><UNICODE_SETTING><DialectCode>9999</DialectCode>"
                                     "</UNICODE_SETTING></Converter>",
            "no converter file for dialect 9999"},
        {"unknown code page", "<Converter><UNICODE_SETTING><DialectCode>1033</DialectCode>"
                              "<MacCodePage>12345</MacCodePage><WinCodePage>1252</WinCodePage>"
                              "</UNICODE_SETTING></Converter>",
            "no converter file for dialect 1033"},
        {"mixed kinds", "<Converter><UNICODE_SETTING><DialectCode>1033</DialectCode>"
                        "<MacCodePage>932</MacCodePage><WinCodePage>1252</WinCodePage>"
                        "</UNICODE_SETTING></Converter>",
            "no converter file for dialect 1033"},
    };
    for (const Case& c : cases) {
        const std::string project = folder.File("unicode.xml");
        // The cases share one path. Removing the file first keeps an earlier case's text from
        // standing in for a missing file; the result is ignored because there may be nothing to
        // remove.
        std::remove(project.c_str());
        if (c.text != nullptr)
            WriteText(project, c.text);
        std::vector<int32_t> written;
        std::string error;
        EXPECT_FALSE(BuildConverterProject(project, folder.File("out"), written, nullptr, error)) << c.label;
        // Only a part of the message is looked for, so the builder may add details around it.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.label << ": " << error;
    }
}

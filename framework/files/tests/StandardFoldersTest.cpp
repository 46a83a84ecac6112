/*
 * Checks the paths that GetSpecialFolderPath and VFolder derive from environment variables and
 * from user-dirs.dirs. Each test starts with the listed variables unset except HOME, which points
 * into a scratch folder, so the defaults show first and a test then sets or removes what it needs.
 * PathFor turns both outcomes, path or error, into one string to compare. The environment is
 * shared by the whole process, so TearDown has to restore what SetUp saved.
 */
#include "framework/files/StandardFolders.h"

#include "FileTestSupport.h"
#include "framework/files/VFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

// A scratch home with the XDG variables cleared; everything is put back
// afterwards.
class StandardFoldersTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        for (const char* name : kVariables) {
            // The value is copied into a string before unsetenv, because the pointer from getenv
            // need not stay valid afterwards. An empty optional records a variable that was not
            // set, which differs from one set to an empty text.
            const char* value = std::getenv(name);
            fSaved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        MakeFolder("home");
        fHome = PathOf("home");
        setenv("HOME", fHome.c_str(), 1);
    }

    void TearDown() override
    {
        for (const auto& [name, value] : fSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        ScratchFolderTest::TearDown();
    }

    // An error comes back as its number in angle brackets, such as "<208>", which cannot be
    // mistaken for an absolute path.
    std::string PathFor(int32_t role)
    {
        VText text;
        int16_t err = GetSpecialFolderPath(role, text);
        return err == kFileNoErr ? Utf8(text) : "<" + std::to_string(err) + ">";
    }

    void WriteUserDirs(const std::string& text)
    {
        // The result of mkdir is ignored so that a test can call this twice; the second call finds
        // the folder already there.
        mkdir(PathOf("home/.config").c_str(), 0755);
        WriteFile("home/.config/user-dirs.dirs", text);
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"};
    std::map<std::string, std::optional<std::string>> fSaved;
    std::string fHome;
};

TEST_F(StandardFoldersTest, BaseFoldersFollowTheirVariablesOrDefaultUnderHome)
{
    EXPECT_EQ(PathFor(kSpecialFolderHome), fHome + "/");
    EXPECT_EQ(PathFor(kSpecialFolderConfig), fHome + "/.config/");
    EXPECT_EQ(PathFor(kSpecialFolderData), fHome + "/.local/share/");
    EXPECT_EQ(PathFor(kSpecialFolderCache), fHome + "/.cache/");
    EXPECT_EQ(PathFor(kSpecialFolderStartup), fHome + "/.config/autostart/");
    EXPECT_EQ(PathFor(kSpecialFolderTemporary), "/tmp/");
    EXPECT_EQ(PathFor(kSpecialFolderCommonStartup), "/etc/xdg/autostart/");

    // A value that already ends in a slash must not gain a second one, while "/var/tmp" must gain
    // its first.
    setenv("XDG_DATA_HOME", "/data/here/", 1);
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(PathFor(kSpecialFolderData), "/data/here/");
    EXPECT_EQ(PathFor(kSpecialFolderCache), fHome + "/.cache/") << "a relative value is ignored";
    EXPECT_EQ(PathFor(kSpecialFolderTemporary), "/var/tmp/");

    // Without HOME the defaults have no base, but the data folder still resolves from its own
    // variable. An unknown role gives the same error.
    unsetenv("HOME");
    EXPECT_EQ(PathFor(kSpecialFolderHome), "<208>");
    EXPECT_EQ(PathFor(kSpecialFolderConfig), "<208>");
    EXPECT_EQ(PathFor(kSpecialFolderData), "/data/here/");
    EXPECT_EQ(PathFor(12345), "<208>");
}

TEST_F(StandardFoldersTest, NamedFoldersComeFromUserDirs)
{
    EXPECT_EQ(PathFor(kSpecialFolderDocuments), "<208>") << "no user-dirs.dirs";
    WriteUserDirs("# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/My Desk\"\n"
                  "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
                  "XDG_MUSIC_DIR=\"$HOME/\"\n"
                  "XDG_VIDEOS_DIR=\"relative\"\n"
                  "XDG_PICTURES_DIR=\"$HOME/unclosed\n");
    EXPECT_EQ(PathFor(kSpecialFolderDesktop), fHome + "/My Desk/");
    EXPECT_EQ(PathFor(kSpecialFolderDocuments), "/srv/docs/");

    // The file holds a\"b, and the backslash must be dropped from the path.
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME\"\nXDG_DESKTOP_DIR=\"$HOME/a\\\"b\"\n");
    EXPECT_EQ(PathFor(kSpecialFolderDocuments), "<208>") << "just $HOME: not set";
    EXPECT_EQ(PathFor(kSpecialFolderDesktop), fHome + "/a\"b/");
}

TEST_F(StandardFoldersTest, ProgramFoldersLieBesideTheExecutable)
{
    // An error text would not be empty either, so it is the check for a leading slash that catches
    // a failure.
    std::string program = PathFor(kSpecialFolderProgram);
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    EXPECT_EQ(PathFor(kSpecialFolderExtensions), program + "KQ Extensions/");
}

TEST_F(StandardFoldersTest, FolderKindsFallBackToTheApplicationData)
{
    MakeFolder("home/.local");
    MakeFolder("home/.local/share");
    std::string data = fHome + "/.local/share/";
    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    // The order matters: this object is built before home/Documents is made, the next one after
    // it.
    VFolder noDocuments(kFolderKindDocuments);
    EXPECT_EQ(Utf8(noDocuments.GetPathValue()), data) << "the documents folder does not exist";
    MakeFolder("home/Documents");
    VFolder documents(kFolderKindDocuments);
    EXPECT_EQ(Utf8(documents.GetPathValue()), fHome + "/Documents/");
    VFolder other(kFolderKindApplicationData);
    EXPECT_EQ(Utf8(other.GetPathValue()), data);

    setenv("XDG_DATA_HOME", PathOf("not-made").c_str(), 1);
    VFolder notMade(kFolderKindApplicationData);
    EXPECT_EQ(Utf8(notMade.GetPathValue()), PathOf("not-made/")) << "a missing folder keeps its path";
    EXPECT_FALSE(notMade.Exists());

    // Both variables have to go, since either alone would still give a data folder.
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    VFolder nothing(kFolderKindApplicationData);
    EXPECT_EQ(Utf8(nothing.GetPathValue()), "/") << "no path at all gives the root";
}

} // namespace

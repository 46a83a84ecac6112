// The extension resource files of the extensions folder: only names ending
// in ".kxr" in any case, opened so that the one whose name sorts first is
// searched first, a damaged one left out, and all closed again.
#include "app/shell/ProgramExtensions.h"
#include "net/ClientFolders.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace ProgramExtensionsTest_local {

namespace {

constexpr uint32_t kTextType = 0x54455854;   // 'TEXT'

void MakeResourceFile(const std::string& path, int16_t id, const char* text)
{
    TbCreateResFile(path.c_str());
    const int16_t refNum = TbOpenResFile(path.c_str());
    ASSERT_NE(refNum, -1) << path;
    Handle data = TbNewHandle(int32_t(std::strlen(text)));
    std::memcpy(*data, text, std::strlen(text));
    TbAddResource(data, kTextType, id, reinterpret_cast<const unsigned char*>("\0"));
    TbCloseResFile(refNum);
}

std::string TextOf(int16_t id)
{
    Handle data = TbGetResource(kTextType, id);
    return data != nullptr ? std::string(*data, size_t(TbGetHandleSize(data))) : std::string("(none)");
}

} // namespace

TEST(ProgramExtensionsTest, TheFirstNameIsSearchedFirstAndOnlyExtensionFilesOpen)
{
    char pattern[] = "/tmp/kq-extensions-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    MakeResourceFile(folder + "/b.kxr", 9001, "from b");
    MakeResourceFile(folder + "/A.KXR", 9001, "from A");
    MakeResourceFile(folder + "/b.kxr", 9002, "only in b");
    MakeResourceFile(folder + "/c.rsr", 9003, "not an extension");
    std::ofstream(folder + "/d.kxr") << "no resource file at all";
    std::ofstream(folder + "/.kxr") << "a name that is only the extension";
    EXPECT_EQ(ListProgramExtensionFiles(folder), (std::vector<std::string>{"A.KXR", "b.kxr", "d.kxr"}));
    EXPECT_TRUE(ListProgramExtensionFiles(folder + "/missing").empty());

    const int16_t before = TbCurResFile();
    EXPECT_EQ(OpenProgramResourceFiles(folder), 2) << "the damaged one is left out";
    EXPECT_EQ(TextOf(9001), "from A") << "the first name is searched first";
    EXPECT_EQ(TextOf(9002), "only in b") << "then the next";
    EXPECT_EQ(TextOf(9003), "(none)");
    CloseProgramResourceFiles();
    EXPECT_EQ(TextOf(9001), "(none)") << "closed again";
    TbUseResFile(before);
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

// The plug-in subfolders take the names of the program's string list;
// a name that would leave the client-local folder keeps the built-in one.
TEST(ProgramExtensionsTest, ThePluginFoldersTakeTheProgramsNames)
{
    char pattern[] = "/tmp/kq-plugin-names-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/names.rsr";
    TbCreateResFile(path.c_str());
    const int16_t refNum = TbOpenResFile(path.c_str());
    ASSERT_NE(refNum, -1) << path;
    const char items[] = "\x0a" "Extensions" "\x05" "../up";
    const int16_t count = 2;
    Handle list = TbNewHandle(int32_t(2 + sizeof items - 1));
    std::memcpy(*list, &count, 2);
    std::memcpy(*list + 2, items, sizeof items - 1);
    TbAddResource(list, 0x53545223 /* 'STR#' */, kPluginFolderNamesList, reinterpret_cast<const unsigned char*>("\0"));
    LoadPluginFolderNames();
    EXPECT_STREQ(PluginFolderName(/*mac=*/true), "Extensions");
    EXPECT_STREQ(PluginFolderName(/*mac=*/false), "WinKQX");
    TbCloseResFile(refNum);
    EXPECT_TRUE(SetPluginFolderName(/*mac=*/true, "MacKQX"));
    for (const char* refused : {"", ".", "..", "a/b", "a name longer than thirty-three bytes"})
        EXPECT_FALSE(SetPluginFolderName(/*mac=*/true, refused)) << refused;
    EXPECT_STREQ(PluginFolderName(/*mac=*/true), "MacKQX");
    ASSERT_EQ(std::system(("rm -rf '" + std::string(pattern) + "'").c_str()), 0);
}

// The connection file of the extensions folder names the server to search
// for; a missing file, a missing key and a file that does not parse say so.
TEST(ProgramExtensionsTest, TheConnectionFileNamesTheServerToSearchFor)
{
    char pattern[] = "/tmp/kq-connection-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string program = std::string(pattern) + "/";
    SetClientProgramFolder(program.c_str());
    const std::string extensions = program + "KQ Extensions/";
    std::string name = "old";
    CloseDezudirAdarodFile();
    EXPECT_EQ(GetDezudirAdarodSelectName(&name), kDezudirAdarodMissing);
    EXPECT_EQ(name, "");
    ASSERT_EQ(std::system(("mkdir -p '" + extensions + "'").c_str()), 0);
    const struct {
        const char* contents;
        int16_t answer;
        const char* name;
    } cases[] = {
        {"<Network><SelectName>Sales server</SelectName></Network>", 0, "Sales server"},
        {"<Network><Other>x</Other></Network>", -1, ""},
        {"<Network><SelectName>unclosed", kDezudirAdarodMissing, ""},
    };
    for (const auto& c : cases) {
        std::ofstream(extensions + "DezudirAdarod.xml") << c.contents;
        CloseDezudirAdarodFile();
        EXPECT_EQ(GetDezudirAdarodSelectName(&name), c.answer) << c.contents;
        EXPECT_EQ(name, c.name) << c.contents;
    }
    // A name past 255 bytes is cut.
    std::ofstream(extensions + "DezudirAdarod.xml")
        << "<Network><SelectName>" << std::string(300, 'n') << "</SelectName></Network>";
    CloseDezudirAdarodFile();
    ASSERT_EQ(LoadDezudirAdarodFile(), 0);
    EXPECT_EQ(GetDezudirAdarodSelectName(&name), 0);
    EXPECT_EQ(name, std::string(255, 'n'));
    // The document kept is read until it is released.
    std::ofstream(extensions + "DezudirAdarod.xml") << "<Network><SelectName>Stock</SelectName></Network>";
    EXPECT_EQ(GetDezudirAdarodSelectName(&name), 0);
    EXPECT_EQ(name.size(), 255u);
    ReleaseDezudirAdarodXml();
    EXPECT_EQ(GetDezudirAdarodSelectName(&name), 0);
    EXPECT_EQ(name, "Stock");
    CloseDezudirAdarodFile();
    SetClientProgramFolder(nullptr);
    ASSERT_EQ(std::system(("rm -rf '" + std::string(pattern) + "'").c_str()), 0);
}

} // namespace ProgramExtensionsTest_local

// The test plug-in in the built kqclient against the built kqserver
// serving the sample: the server offers two plug-in archives whose
// expanded items are the test plug-in's library and resource file; after
// a first run made the client's plug-in folder, the test puts those items
// there, as the expansion would.
#pragma once

#include "app/kqclient/tests/ServedSampleTest.h"

#include "net/ServerFileCache.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kqtest {

inline std::string PluginPascal(const std::string& text)
{
    return std::string(1, char(text.size())) + text;
}

inline std::string PluginBe16(int32_t value)
{
    return std::string{ char((value >> 8) & 0xFF), char(value & 0xFF) };
}

inline void WritePluginTestFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Writes the test plug-in's resource file: its identity and name, and its
// command list in the order the sample declares it.
inline void WriteTestPluginResources(const std::string& path)
{
    constexpr int16_t kId = 13000;
    constexpr int16_t kListId = 20000;
    const std::vector<std::string> commands = { "%KqtReport", "KqtRecords:T", "KqtStructure:T", "KqtLanguage:T",
        "KqtProcesses:T", "KqtDialogs:T", "KqtResources:T", "KqtTable:T", "KqtText:T", "KqtUtilities:T",
        "KqtEntry:T", "KqtAdd(&L;&L):L", "KqtSets:T", "KqtCode:T", "KqtModelessOpen:L", "KqtModelessPoll:T",
        "KqtDialogArrays:T", "KqtModalAsk:T", "%KqtArea", "KqtAreaLog:T", "KqtAreaClose:L", "KqtAreaWatch:L",
        "KqtAreaBroadcast:L", "KqtAreaUnwatch:L", "KqtDialogDrag:T", "KqtAreaTakeDrops:L",
        "KqtDialogLinked:T", "KqtDialogChoices:T", "KqtWebFilter:L", "KqtSylk(&T;&T):L", "%_Gridwell" };
    std::string list = PluginBe16(int32_t(commands.size()));
    for (const std::string& command : commands)
        list += PluginPascal(command);
    const std::string identity = std::string(8, '\0') + PluginBe16(kListId);
    TbCreateResFile(path.c_str());
    const int16_t saved = TbCurResFile();
    const int16_t ref = TbOpenResFile(path.c_str());
    ASSERT_GE(ref, 0) << path;
    TbUseResFile(ref);
    auto add = [](const std::string& bytes, uint32_t type, int16_t id, const std::string& name) {
        Handle h = TbNewHandle(int32_t(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        const std::string pascal = PluginPascal(name);
        TbAddResource(h, type, id, reinterpret_cast<const unsigned char*>(pascal.c_str()));
    };
    add(identity, FourCC("KBNX"), kId, "Kq Test Plugin");
    add(list, FourCC("STR#"), kListId, "");
    TbUpdateResFile(ref);
    TbCloseResFile(ref);
    TbUseResFile(saved);
    std::filesystem::permissions(path, std::filesystem::perms(0600));
}

// The server (its folder the test's) offers two plug-in archives whose
// expanded items are the test plug-in's library and resource file.
inline void OfferTestPluginArchives(const std::string& folder)
{
    const std::string kind = folder + "/served/files/" + std::to_string(kServerFilesPlugins);
    std::filesystem::create_directories(kind);
    WritePluginTestFile(kind + "/KqTest.arc", "library archive\n");
    WritePluginTestFile(kind + "/KqRes.arc", "resource archive\n");
    WritePluginTestFile(kind + "/" + kCacheListFileName,
        std::string("<?xml version=\"1.0\"?>\n<CacheFiles xmlns=\"") + kCacheListNamespace
            + "\"><File><ArchiveName>KqTest.arc</ArchiveName><Name>KqTestPlugin.kqx</Name>"
              "<Type>File</Type><Contents/></File>"
              "<File><ArchiveName>KqRes.arc</ArchiveName><Name>KqTestPlugin.RSR</Name>"
              "<Type>File</Type><Contents/></File></CacheFiles>\n");
}

// The client's plug-in folder of this server, which a first run made.
inline std::string TestPluginFolder(const std::string& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/data"))
        if (entry.is_directory() && entry.path().filename().string().find("127_0_0_1") != std::string::npos)
            return entry.path().string() + "/Plugins";
    return {};
}

// The items the archives expand to, in the client's plug-in folder.
inline void InstallTestPluginIn(const std::string& folder)
{
    const std::string plugins = TestPluginFolder(folder);
    ASSERT_TRUE(std::filesystem::is_directory(plugins)) << plugins;
    std::filesystem::copy_file(KQ_TEST_PLUGIN, plugins + "/KqTestPlugin.kqx",
        std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(plugins + "/KqTestPlugin.kqx", std::filesystem::perms(0700));
    WriteTestPluginResources(plugins + "/KqTestPlugin.RSR");
}

class TestPluginSampleTest : public ServedSampleTest {
protected:
    void OfferPluginArchives() { OfferTestPluginArchives(fFolder); }
    void InstallTestPlugin() { InstallTestPluginIn(fFolder); }
    std::string PluginFolder() { return TestPluginFolder(fFolder); }
};

} // namespace kqtest

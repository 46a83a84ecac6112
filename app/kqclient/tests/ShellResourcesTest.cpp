// The program's own resources and the structure's scheduler settings, in
// the built kqclient against the built kqserver serving the sample: a
// method reads a resource of the program's file in this machine's byte
// order, and opening the database gives the scheduler the structure's
// settings, writing the second preset back when the structure has none.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "framework/files/PseudoResManager.h"
#include "server/ServerResourceStore.h"
#include "structure/SchedulerPresets.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell_resources_test {

class ShellResourcesTest : public ServedSampleTest {
protected:
    // The served structure's 'schd' 3 as stored, empty when it has none;
    // read with the server stopped (it keeps the file to itself).
    std::vector<uint8_t> StoredSchedulerSettings()
    {
        if (fServer) {
            EXPECT_EQ(fServer->Stop(), 0);
            fServer.reset();
        }
        const bool ownManager = gPseudoResManager == nullptr;
        if (ownManager)
            CreatePseudoResManager();
        std::vector<uint8_t> data = ReadStored();
        if (ownManager)
            DisposePseudoResManager();
        return data;
    }
    std::vector<uint8_t> ReadStored()
    {
        ServerResourceStore store;
        int32_t ref = 0;
        EXPECT_EQ(store.AddFile((fFolder + "/served/Structure").c_str(), FourCC("BAS5"), &ref), 0);
        std::vector<uint8_t> data;
        uint32_t stamp = 0;
        if (store.Get(ref, kSchedulerSettingsType, kSchedulerSettingsId, &data, &stamp) != 0)
            data.clear();
        return data;
    }
};

TEST_F(ShellResourcesTest, MethodsReadTheProgramsResourcesInHostOrder)
{
    ExpectOutputOnEveryRun({"variable vShellResFound = 1", "variable vShellResCount = 23"});
}

TEST_F(ShellResourcesTest, OpeningWithoutSchedulerSettingsWritesTheSecondPresetBack)
{
    fQuickStart = true;
    ASSERT_TRUE(StoredSchedulerSettings().empty()) << "the sample starts without scheduler settings";
    fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
        "--files", fFolder + "/served/files", "--files-base", "Sample"});
    ASSERT_NE(fServer->Port(), 0);
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    const std::vector<uint8_t> stored = StoredSchedulerSettings();
    ASSERT_GE(stored.size(), 8u);
    // Words: ticks between 0, the maximum 1 tick, the minimum 0, preset 1 + 1.
    StructureSchedulerSettings settings;
    std::vector<uint8_t> host = stored;
    if (host[6] == 0 && host[7] == 2)   // kept big-endian by the server
        for (size_t i = 0; i + 1 < host.size(); i += 2)
            std::swap(host[i], host[i + 1]);
    ASSERT_TRUE(DecodeSchedulerSettings(host.data(), int32_t(host.size()), &settings));
    EXPECT_EQ(host[6], 2);
    EXPECT_EQ(settings.ticksBetween, 0);
    EXPECT_EQ(settings.minimumSlice, 0);
    EXPECT_EQ(settings.maximumSlice, 256);
}

} // namespace shell_resources_test

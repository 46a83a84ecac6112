// The look manager in the real program: kqclient run headless against the
// served sample reports the look its forms draw in, the system look while
// the structure names none, and the look of the structure's 'Look'
// resource id 2 once it has one (written into the served structure file
// before the server starts, as the design environment would save it).
#include "ServedSampleTest.h"

#include "framework/files/CPseudoResFile.h"
#include "platform/toolbox/TbFiles.h"

#include <memory>
#include <string>

namespace {

class LooksWiringTest : public ServedSampleTest {
protected:
    // Stops the server, gives the served structure the application look,
    // and serves it again.
    void ServeWithLook(uint8_t look)
    {
        ASSERT_EQ(fServer->Stop(), 0);
        fServer.reset();
        const std::string path = fFolder + "/served/Structure";
        TbFSSpec spec{};
        ASSERT_EQ(TbNativePathToFSSpec(path.c_str(), &spec), 0);
        {
            CPseudoResFile file(spec, /*readOnly=*/false);
            ASSERT_TRUE(file.Open(true));
            ASSERT_TRUE(file.WriteResourceData(&look, 1, FourCC("Look"), 2, 0));
            file.Close(/*update=*/true);
        }
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{"--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample"});
        ASSERT_NE(fServer->Port(), 0);
    }
};

TEST_F(LooksWiringTest, FormsDrawInTheSystemLookUntilTheStructureNamesOne)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: forms draw in look 6 (system)\n"), std::string::npos) << output;
}

TEST_F(LooksWiringTest, TheStructuresLookResourceChoosesTheLook)
{
    fQuickStart = true;
    ServeWithLook(3);
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: forms draw in look 3 (Windows 2000)\n"), std::string::npos) << output;
}

TEST_F(LooksWiringTest, ALookOutsideTheSevenFallsBackToTheSystemLook)
{
    fQuickStart = true;
    ServeWithLook(42);
    int32_t status = -1;
    const std::string output = RunClient("Bob", "bob-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: forms draw in look 6 (system)\n"), std::string::npos) << output;
}

} // namespace

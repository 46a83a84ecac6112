// Loading network components from an extensions folder: a library of the
// TCP kind takes the built-in component's place, and a library (or folder)
// that its group or other users may write is refused.
#include "net/NetComponents.h"

#include "transport/TcpComponent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class NetComponentsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixture's address makes the name, and an address can come up again in a later run,
        // so what an earlier run left there is removed first.
        fFolder = fs::temp_directory_path()
            / ("kq-components-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        // Set explicitly because the mode of a new folder depends on the umask, and a folder
        // writable by the group would have its library refused.
        fs::permissions(fFolder, fs::perms(0755));
    }
    void TearDown() override
    {
        UnloadNetworkComponents();
        fs::remove_all(fFolder);
    }
    void AddComponent(fs::perms permissions)
    {
        fs::path target = fFolder / "TestComponent.so";
        fs::copy_file(KQ_TEST_COMPONENT, target, fs::copy_options::overwrite_existing);
        // Comes after the copy, since copy_file brings the source's mode along.
        fs::permissions(target, permissions);
    }
    std::string Name(int16_t index)
    {
        char name[64];
        NetComponentName(index, name, sizeof name);
        return name;
    }

    fs::path fFolder;
};

TEST_F(NetComponentsTest, EmptyFolderGivesTheBuiltInComponent)
{
    ASSERT_TRUE(LoadNetworkComponentsFrom(fFolder.c_str()));
    EXPECT_EQ(NetCountComponents(), 1);
    EXPECT_EQ(Name(1), kTcpComponentName) << "the built-in component keeps its own name";
    EXPECT_EQ(NetFindComponent(kNetKindTcp), 1);
}

TEST_F(NetComponentsTest, LibraryOfTheTcpKindTakesTheBuiltInsPlace)
{
    AddComponent(fs::perms(0755));
    ASSERT_TRUE(LoadNetworkComponentsFrom(fFolder.c_str()));
    EXPECT_EQ(NetCountComponents(), 1);
    EXPECT_EQ(Name(1), "Test component (component)");
    EXPECT_EQ(NetComponentKind(1), kNetKindTcp);
    EXPECT_STREQ(NetLastRefusal(), "");
}

TEST_F(NetComponentsTest, LibraryOthersMayWriteIsRefused)
{
    // 0775 adds writing for the group and 0757 for other users, so each bit must cause a refusal
    // by itself. The load still returns true: a refused library is no failed load.
    for (fs::perms permissions : { fs::perms(0775), fs::perms(0757) }) {
        AddComponent(permissions);
        ASSERT_TRUE(LoadNetworkComponentsFrom(fFolder.c_str()));
        EXPECT_EQ(NetCountComponents(), 1);
        EXPECT_EQ(Name(1), kTcpComponentName) << "only the built-in component is registered";
        EXPECT_NE(std::string(NetLastRefusal()).find("writable"), std::string::npos)
            << NetLastRefusal();
        UnloadNetworkComponents();
    }
}

TEST_F(NetComponentsTest, LibraryInAFolderOthersMayWriteIsRefused)
{
    AddComponent(fs::perms(0755));
    // The library keeps 0755, so the folder's mode is the only ground for a refusal, and the
    // message must name the folder.
    fs::permissions(fFolder, fs::perms(0777));
    ASSERT_TRUE(LoadNetworkComponentsFrom(fFolder.c_str()));
    EXPECT_EQ(Name(1), kTcpComponentName);
    EXPECT_NE(std::string(NetLastRefusal()).find("folder"), std::string::npos) << NetLastRefusal();
}

TEST_F(NetComponentsTest, CallsWithABadIndexDoNothing)
{
    NetParamBlock block = {};
    block.selector = kNetSelIdle;
    // Starts at 7 so that the 0 expected below can only come from the call.
    block.result = 7;
    CallNetworkComponent(&block, 3);
    EXPECT_EQ(block.result, 0);
    EXPECT_EQ(NetQueueSmallSend(nullptr, "abc", 3, 0), 0) << "index 0 only counts the bytes";
    const NetGatheredBlock blocks[] = { { "abc", 3 } };
    EXPECT_FALSE(NetSendsGathered(3));
    EXPECT_EQ(NetSendGathered(nullptr, blocks, 1, 3), kNetErrNoLink) << "only the built-in component gathers";
}

// A component of its own kind whose reads stay pending until the link is
// closed: the close ends the read with an error of its own.
NetParamBlock* sPendingRead = nullptr;
int32_t sCloses = 0;
constexpr int32_t kClosedUnderRead = -23;
// Result 1 means pending: the read only stores its block in sPendingRead, and nothing but a close
// on the same link gives it a final result.
void SlowComponent(NetParamBlock* block)
{
    switch (block->selector) {
    case kNetSelInit:
        block->value = 78;
        block->result = 0;
        break;
    case kNetSelRead:
        sPendingRead = block;
        block->result = 1;
        break;
    case kNetSelClose:
        ++sCloses;
        if (sPendingRead != nullptr && sPendingRead->link == block->link)
            sPendingRead->result = kClosedUnderRead;
        sPendingRead = nullptr;
        block->result = 0;
        break;
    default:
        block->result = 0;
        break;
    }
}

TEST_F(NetComponentsTest, ALoadedComponentsWaitEndsAtTheLimitByClosingTheLink)
{
    ASSERT_TRUE(LoadNetworkComponentsFrom(fFolder.c_str()));
    ASSERT_EQ(RegisterNetworkComponent(&SlowComponent, 2, nullptr), 0);
    // The kind 78 is the value the component gave at kNetSelInit, and the lookup by kind yields
    // the index that NetReceive needs.
    const int16_t index = NetFindComponent(78);
    ASSERT_GT(index, 0);
    sCloses = 0;
    SetNetWaitLimit(50);
    char buffer[4];
    // Any distinct address serves as the link, because SlowComponent only compares it and never
    // reads through it.
    int link = 0;
    // The result must be the component's own -23, which it sets in its close; that proves the wait
    // closed the link and then took the read's result.
    EXPECT_EQ(NetReceive(&link, buffer, sizeof buffer, index), kClosedUnderRead);
    EXPECT_EQ(sCloses, 1);
    EXPECT_EQ(sPendingRead, nullptr);
    // Puts back 5 * 60 * 1000 = 300000, so the short limit does not carry over into later tests in
    // the same process.
    SetNetWaitLimit(5 * 60 * 1000);
}

} // namespace

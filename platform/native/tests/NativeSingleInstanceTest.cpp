// The single-instance socket inside one process: the watch thread answers a
// second claim of the same folder as the running copy would.
#include "platform/native/NativeSingleInstance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class NativeSingleInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        fHadRuntime = old != nullptr;
        if (fHadRuntime)
            fOldRuntime = old;
        char pattern[] = "/tmp/kq-instance-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRuntime = pattern;
        setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
    }
    void TearDown() override
    {
        NativeReleaseSingleInstance();
        if (fHadRuntime)
            setenv("XDG_RUNTIME_DIR", fOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;   // a folder already gone is fine
        std::filesystem::remove_all(fRuntime, ignored);
    }

    std::string fRuntime;
    std::string fOldRuntime;
    bool fHadRuntime = false;
};

TEST_F(NativeSingleInstanceTest, TheSocketLivesInAPrivateRuntimeFolderNamedByTheProgramFolder)
{
    const std::string path = NativeInstanceSocketPath("/opt/kq");
    EXPECT_EQ(path.rfind(fRuntime + "/kqclient-", 0), 0u) << path;
    EXPECT_EQ(NativeInstanceSocketPath("/opt/kq"), path);
    EXPECT_NE(NativeInstanceSocketPath("/opt/kq2"), path);

    // A runtime folder others may enter, or a relative one, is not used.
    ASSERT_EQ(chmod(fRuntime.c_str(), 0755), 0);
    const std::string fallback = NativeInstanceSocketPath("/opt/kq");
    EXPECT_EQ(fallback.rfind("/tmp/kqclient-" + std::to_string(getuid()) + "/", 0), 0u) << fallback;
    setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_EQ(NativeInstanceSocketPath("/opt/kq").rfind("/tmp/kqclient-", 0), 0u);
    struct stat info{};
    ASSERT_EQ(stat(("/tmp/kqclient-" + std::to_string(getuid())).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(NativeSingleInstanceTest, ASecondClaimHandsItsRequestToTheFirst)
{
    std::string problem;
    ASSERT_EQ(NativeClaimSingleInstance("/opt/kq", {"open"}, &problem), NativeInstanceClaim::kFirst) << problem;
    std::atomic<int> wakes{0};
    ASSERT_TRUE(NativeStartInstanceWatch([](void* context) { ++*static_cast<std::atomic<int>*>(context); }, &wakes));

    const std::vector<std::string> sent{"open", "", "Orders.KQB", std::string(1000, 'x')};
    EXPECT_EQ(NativeClaimSingleInstance("/opt/kq", sent, &problem), NativeInstanceClaim::kHandedOver) << problem;
    std::vector<std::string> received;
    ASSERT_TRUE(NativeTakeInstanceRequest(&received));
    EXPECT_EQ(received, sent);
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_FALSE(NativeTakeInstanceRequest(&received));
    EXPECT_FALSE(NativeTerminationRequested());

    // A request too large for the channel is refused whole, not cut.
    const std::vector<std::string> huge{"open", std::string(70 * 1024, 'y')};
    EXPECT_EQ(NativeClaimSingleInstance("/opt/kq", huge, &problem), NativeInstanceClaim::kRefused);
    EXPECT_FALSE(NativeTakeInstanceRequest(&received));

    // Once released, the socket file is gone and the folder is free again.
    const std::string path = NativeInstanceSocketPath("/opt/kq");
    NativeReleaseSingleInstance();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(NativeClaimSingleInstance("/opt/kq", {"open"}, &problem), NativeInstanceClaim::kFirst) << problem;
}

TEST_F(NativeSingleInstanceTest, ASocketFileNobodyListensOnIsReplaced)
{
    const std::string path = NativeInstanceSocketPath("/opt/kq");
    // What a copy that ended abruptly leaves: a bound socket file, no listener.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(stale);

    std::string problem;
    EXPECT_EQ(NativeClaimSingleInstance("/opt/kq", {"open"}, &problem), NativeInstanceClaim::kFirst) << problem;
}

} // namespace

// A request holds at most 256 strings and 64 KiB in all, counted with its
// length fields: the largest that fits writes and reads back, one more
// string or byte is refused by the writer and by the reader.
TEST(NativeInstanceRequestTest, RequestsStopAt256StringsAnd64KiB)
{
    const size_t kLimit = 64 * 1024;
    // One string filling the rest after the count and its length field.
    const std::string fills(kLimit - 8, 'a');
    const struct {
        const char* what;
        std::vector<std::string> request;
        bool fits;
    } cases[] = {
        {"no strings", {}, true},
        {"256 strings", std::vector<std::string>(256, "s"), true},
        {"257 strings", std::vector<std::string>(257, "s"), false},
        {"exactly 64 KiB", {fills}, true},
        {"one byte more", {fills + "b"}, false},
    };
    for (const auto& c : cases) {
        std::string message = "left over";
        EXPECT_EQ(NativeFormatInstanceRequest(c.request, &message), c.fits) << c.what;
        if (!c.fits) {
            EXPECT_TRUE(message.empty()) << c.what;
            continue;
        }
        std::vector<std::string> back;
        ASSERT_TRUE(NativeParseInstanceRequest(reinterpret_cast<const uint8_t*>(message.data()),
            message.size(), &back)) << c.what;
        EXPECT_EQ(back, c.request) << c.what;
    }

    // The reader refuses the same excess sent by a peer, and cut or padded
    // bytes.
    auto bytesOf = [](std::initializer_list<uint32_t> words, const std::string& tail) {
        std::string bytes;
        for (uint32_t w : words)
            bytes.append(reinterpret_cast<const char*>(&w), 4);
        return bytes + tail;
    };
    const std::string refused[] = {
        bytesOf({257}, ""),
        bytesOf({1, uint32_t(kLimit - 7)}, std::string(kLimit - 7, 'a')),
        bytesOf({1, 5}, "abcd"),
        bytesOf({1, 4}, "abcde"),
        std::string("\x01\x00", 2),
    };
    for (const std::string& bytes : refused) {
        std::vector<std::string> back;
        EXPECT_FALSE(NativeParseInstanceRequest(reinterpret_cast<const uint8_t*>(bytes.data()),
            bytes.size(), &back)) << bytes.size() << " bytes";
    }
}

// The server resource cache through the request channel without a server:
// a session opened without a connection, and sessions played from recorded
// server answers through an installed transport.
#include "net/RequestChannel.h"

#include "framework/files/ByteSwapDescription.h"
#include "framework/files/CPseudoCustResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class ChannelRegistered : public testing::Environment {
public:
    void SetUp() override { RegisterRequestChannel(); }
};
const testing::Environment* const kChannel = testing::AddGlobalTestEnvironment(new ChannelRegistered);

TEST(ServerResourceCacheTest, WithoutConnectionNoSessionOpens)
{
    CreatePseudoResManager();
    ASSERT_FALSE(HasRequestTransport());
    TbFSSpec spec = {};
    EXPECT_EQ(OpenServerStructureFile(spec), 0);
    EXPECT_EQ(PseudoResError, kRequestErrNotConnected);
    EXPECT_EQ(gPseudoResManager->Head(), nullptr);
    EXPECT_EQ(PseudoStructureFile(), nullptr);
    DisposePseudoResManager();
}

// Plays server answers kept in a file: one byte (bit 0: the server uses the
// other byte order), then records of a control byte (bit 0: a reply is
// present; bits 1-2: its error, 0, -4444, -5 or -20002), a 32-bit
// big-endian length and the bytes. An exchange takes the next record as
// its answer, a receive the next record's bytes.
class RecordedServer : public RequestTransport {
public:
    explicit RecordedServer(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        fBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        SetRequestTransport(this);
        ConnectionByteOrder = !fBytes.empty() && (fBytes[0] & 1) != 0 ? kConnectionOtherOrder
                                                                       : kConnectionSameOrder;
    }
    ~RecordedServer() override
    {
        SetRequestTransport(nullptr);
        ConnectionByteOrder = kConnectionSameOrder;
    }

    size_t Size() const { return fBytes.size(); }
    int32_t receives = 0;

private:
    bool Next(uint8_t* control, std::string* bytes)
    {
        if (fBytes.size() < fPos + 5)
            return false;
        *control = uint8_t(fBytes[fPos]);
        uint32_t length = 0;
        for (size_t i = 1; i <= 4; ++i)
            length = length << 8 | uint8_t(fBytes[fPos + i]);
        fPos += 5;
        *bytes = fBytes.substr(fPos, length);
        fPos += bytes->size();
        return true;
    }
    static int16_t ErrorOf(uint8_t control)
    {
        static const int16_t kErrors[4] = {0, kRequestErrLockedByOther, -5, kRequestErrBadReply};
        return kErrors[(control >> 1) & 3];
    }
    int16_t Exchange(int16_t, const void*, int32_t, OwnedHandle* reply) override
    {
        RecordedServer* self = this;
        reply->Reset();
        uint8_t control;
        std::string bytes;
        if (!self->Next(&control, &bytes))
            return kRequestErrNotConnected;
        if ((control & 1) != 0) {
            Handle h = nullptr;
            if (TbPtrToHand(bytes.data(), &h, int32_t(bytes.size())) == 0)
                reply->Reset(h);
        }
        return ErrorOf(control);
    }
    int16_t Receive(void* buffer, int32_t length) override
    {
        RecordedServer* self = this;
        ++self->receives;
        uint8_t control;
        std::string bytes;
        if (length < 0 || !self->Next(&control, &bytes) || bytes.size() < size_t(length))
            return kRequestErrBadReply;
        std::memcpy(buffer, bytes.data(), size_t(length));
        return ErrorOf(control);
    }

    std::string fBytes;
    size_t fPos = 1;
};

// Found by fuzzing: a map reply announcing almost 2 GB of bytes to follow,
// none of which came, had the client reserve them all before receiving
// anything. The reply now grows only with the bytes that arrive.
TEST(ServerResourceCacheTest, MapBytesAnnouncedButNeverSentReserveNothing)
{
    ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0);
    CreatePseudoResManager();
    {
        RecordedServer server(KQ_TEST_DATA_DIR "/server-map-extra-bytes-never-sent.replies");
        ASSERT_EQ(server.Size(), 386u);
        TbSetHeapLimit(TbHeapUsed() + 64 * 1024 * 1024);
        TbFSSpec spec = {};
        EXPECT_EQ(OpenServerStructureFile(spec), 0);
        TbSetHeapLimit(0);
        EXPECT_EQ(PseudoResError, kRequestErrBadReply) << "the missing bytes, not memory, stop it";
        EXPECT_EQ(server.receives, 1);
        EXPECT_EQ(gPseudoResManager->Head(), nullptr);
    }
    DisposePseudoResManager();
    UnloadByteSwapDescriptions();
}

} // namespace

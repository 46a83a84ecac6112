// Blocks of data kept for the plug-ins (requests 107, 108, 133) across the
// dispatcher, in either byte order: a block written under a name and two
// words reads back and is found; another word is another block; every
// block is a file of the served folder's "Data blocks" folder whatever its
// name holds; a name too long and a payload cut short are refused; a
// server without a served folder keeps none.
#include "server/RequestDispatcher.h"
#include "server/tests/ServerTestSupport.h"

#include "protocol/DataBlockRequests.h"
#include "protocol/WireBuffer.h"

#include "framework/core/ByteSwap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ServerDataBlockRequestsTest_local {

namespace {

namespace fs = std::filesystem;

class ServerDataBlockRequestsTest : public ServerTest {
protected:
    DispatchResult Request(DataBlockRequestKind kind, const std::string& name, int32_t second,
        const std::string& data = "", size_t cut = 0)
    {
        const int16_t codes[] = { req_readfile, req_writefile, req_existfile };
        DataBlockRequest request{ kind, name, 7, second, std::vector<uint8_t>(data.begin(), data.end()) };
        std::vector<uint8_t> payload;
        EXPECT_EQ(EncodeRequestChecked(request, fDispatcher->WireOrder() != HostByteOrder(), &payload), 0) << name;
        payload.resize(payload.size() - cut);
        return OtherClientRequest(codes[int(kind)], payload);
    }
    int16_t Exists(const std::string& name, int32_t second)
    {
        const DispatchResult result = Request(DataBlockRequestKind::kExists, name, second);
        if (result.error != 0 || result.reply.size() != 2)
            return -99;
        WireReader reader(result.reply.data(), 2, fDispatcher->WireOrder() != HostByteOrder());
        int16_t value = -99;
        (void)reader.GetS16(&value);   // a short reply leaves -99
        return value;
    }
    static std::string Text(const DispatchResult& result)
    {
        return std::string(result.reply.begin(), result.reply.end());
    }
};

TEST_F(ServerDataBlockRequestsTest, ABlockIsKeptUnderItsNameAndWordsInsideTheServedFolder)
{
    const std::string served = fFolder + "served";
    fs::create_directories(served);
    fDispatcher->SetLogFolder(served);
    const std::vector<std::string> names = { "Visits_.KCT", "../outside", "/etc/passwd", "a/b\\c", ".", std::string(32, 'x') };
    for (const bool swapped : { false, true }) {
        SCOPED_TRACE(swapped ? "the server in the other byte order" : "the same byte order");
        fDispatcher->SetWireOrder(swapped ? (HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig)
                                          : HostByteOrder());
        for (const std::string& name : names) {
            EXPECT_EQ(Exists(name, 8), swapped ? 0 : 1) << name;
            const std::string data = "block of " + name + (swapped ? " again" : "");
            EXPECT_EQ(Request(DataBlockRequestKind::kWrite, name, 8, data).error, 0) << name;
            EXPECT_EQ(Exists(name, 8), 0) << name;
            const DispatchResult read = Request(DataBlockRequestKind::kRead, name, 8);
            EXPECT_EQ(read.error, 0) << name;
            EXPECT_EQ(Text(read), data) << name;
            EXPECT_EQ(Request(DataBlockRequestKind::kRead, name, 9).error, kDataBlockErrNotFound) << name;
            EXPECT_EQ(Exists(name, 9), 1) << name;
        }
    }
    // One file a block, all in the folder, nothing beside it.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(served)) {
        if (entry.is_regular_file()) {
            ++files;
            EXPECT_EQ(entry.path().parent_path(), fs::path(served) / "Data blocks") << entry.path();
        }
    }
    EXPECT_EQ(files, names.size());
    // An empty block is a block.
    EXPECT_EQ(Request(DataBlockRequestKind::kWrite, "empty", 0).error, 0);
    const DispatchResult empty = Request(DataBlockRequestKind::kRead, "empty", 0);
    EXPECT_EQ(empty.error, 0);
    EXPECT_TRUE(empty.reply.empty());
}

TEST_F(ServerDataBlockRequestsTest, DamagedRequestsAreRefusedAndAServerWithoutAFolderKeepsNone)
{
    // A payload cut into its header or its name; a name longer than the
    // request carries.
    EXPECT_EQ(Request(DataBlockRequestKind::kRead, "Visits_.KCT", 0, "", 12).error, kServerErrBadPayload);
    EXPECT_EQ(Request(DataBlockRequestKind::kRead, "Visits_.KCT", 0, "", 3).error, kServerErrBadPayload);
    EXPECT_EQ(Request(DataBlockRequestKind::kExists, "Visits_.KCT", 0, "", 1).error, kServerErrBadPayload);
    WireWriter writer(fDispatcher->WireOrder() != HostByteOrder());
    writer.PutBytes(std::vector<uint8_t>(kDataBlockHeaderSize, 0).data(), kDataBlockHeaderSize);
    writer.PutS16(int16_t(kMostDataBlockNameLength + 1));
    const std::string longName(size_t(kMostDataBlockNameLength + 1), 'n');
    writer.PutBytes(longName.data(), int32_t(longName.size()));
    EXPECT_EQ(OtherClientRequest(req_readfile, writer.Bytes()).error, kServerErrBadPayload);
    DataBlockRequest tooLong{ DataBlockRequestKind::kRead, longName, 0, 0, {} };
    std::vector<uint8_t> unsent;
    EXPECT_EQ(EncodeRequestChecked(tooLong, false, &unsent), -50);
    // No served folder: nothing is kept.
    EXPECT_EQ(Request(DataBlockRequestKind::kWrite, "Visits_.KCT", 0, "data").error, kDataBlockErrNotKept);
    EXPECT_EQ(Request(DataBlockRequestKind::kRead, "Visits_.KCT", 0).error, kDataBlockErrNotFound);
    EXPECT_EQ(Exists("Visits_.KCT", 0), 1);
}

} // namespace

} // namespace ServerDataBlockRequestsTest_local

// The link's query settings against a real kqserver, in either byte order:
// what the client sends is what the server's decoder reads back, and the
// server takes it.
#include "db/QuerySettings.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"

#include "protocol/QueryRequests.h"
#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using QuerySettingsTest = DbServerTest;

// The first request with the code, or nullptr when none was sent. The result points into the
// vector passed in, so the caller has to keep that vector alive and unchanged while it uses it.
const SentRequest* FindSetting(const std::vector<SentRequest>& sent, int16_t code)
{
    for (const SentRequest& request : sent)
        if (request.code == code)
            return &request;
    return nullptr;
}

TEST_P(QuerySettingsTest, SettingsGoAsTheServersDecoderReadsThem)
{
    // A length byte of 5, then the five letters. The literal is split because F is a hexadecimal
    // digit, and "\x05Found" would read it as part of the escape.
    const unsigned char name[] = "\x05" "Found";
    ASSERT_EQ(SetQueryLimit(3), 0) << "the server took the limit";
    ASSERT_EQ(SetQueryDestination(kDestinationSet, name), 0) << "the server took the destination";
    std::vector<SentRequest> sent = TakeRequests();

    const SentRequest* limitSent = FindSetting(sent, req_SetSearchLimit);
    ASSERT_NE(limitSent, nullptr);
    const int32_t limitLength = int32_t(limitSent->payload.size());
    // The payload is read in the order the server expects, so a value the client failed to convert
    // would show up here as a wrong limit.
    WireReader limitReader(limitSent->payload.data(), limitLength, OtherOrder());
    SearchLimitRequest limit;
    ASSERT_TRUE(DecodeSearchLimit(limitReader, limitLength, &limit));
    EXPECT_EQ(limit.limit, 3);

    const SentRequest* destinationSent = FindSetting(sent, req_SetSearchDest);
    ASSERT_NE(destinationSent, nullptr);
    const int32_t length = int32_t(destinationSent->payload.size());
    WireReader reader(destinationSent->payload.data(), length, OtherOrder());
    SearchDestinationRequest destination;
    ASSERT_TRUE(DecodeSearchDestination(reader, length, &destination));
    EXPECT_EQ(destination.kind, kDestinationSet);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(destination.name + 1), destination.name[0]), "Found");
    EXPECT_TRUE(destination.withLockNumber) << "the client always sends the lock number";
    EXPECT_EQ(destination.lockWord, 1);
    EXPECT_EQ(destination.lockNumber, CurrentDatabaseProcess().queryLockNumber);

    // Ends with limit 0 and the selection as destination, which takes no name; the server has to
    // accept these values too.
    EXPECT_EQ(SetQueryLimit(0), 0);
    EXPECT_EQ(SetQueryDestination(kDestinationSelection, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, QuerySettingsTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace

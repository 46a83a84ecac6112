// The query family's requests: what the client's encoder writes, the
// server's decoder reads back, in either wire order, and the bytes each
// writes are the layout the requests give.
#include "protocol/QueryRequests.h"

#include "protocol/WireBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

SearchDestinationRequest Destination(int16_t kind, const std::string& name, bool withLockNumber, int16_t lockWord,
    int32_t lockNumber)
{
    SearchDestinationRequest request;
    request.kind = kind;
    request.name[0] = uint8_t(name.size());
    std::memcpy(request.name + 1, name.data(), name.size());
    request.withLockNumber = withLockNumber;
    request.lockWord = lockWord;
    request.lockNumber = lockNumber;
    return request;
}

// Whether this machine writes the wire's big-endian order as it is.
bool BigEndianMachine()
{
    const uint16_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

TEST(QueryRequestCodecsTest, SearchLimitRoundTripsInEitherOrder)
{
    const int32_t limits[] = {0, 1, -5, 123456789, INT32_MIN};
    for (const bool swap : {false, true}) {
        for (const int32_t limit : limits) {
            const std::vector<uint8_t> bytes = EncodeSearchLimit(SearchLimitRequest{limit}, swap);
            ASSERT_EQ(bytes.size(), size_t(kQueryLimitPayloadSize)) << limit;
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            SearchLimitRequest read;
            ASSERT_TRUE(DecodeSearchLimit(reader, int32_t(bytes.size()), &read)) << limit << " swap " << swap;
            EXPECT_EQ(read.limit, limit) << " swap " << swap;
        }
    }
}

TEST(QueryRequestCodecsTest, SearchDestinationRoundTripsInEitherOrder)
{
    const SearchDestinationRequest cases[] = {
        Destination(kDestinationSelection, "", true, 0, 0),
        Destination(kDestinationSet, "Found", true, 1, 7),
        Destination(kDestinationNamedSelection, "<>Kept", false, 0, 0),
        Destination(kDestinationVariable, "", true, 1, -2),
        Destination(kDestinationSet, std::string(80, 'x'), false, 1, 0),
    };
    for (const bool swap : {false, true}) {
        for (const SearchDestinationRequest& sent : cases) {
            const std::vector<uint8_t> bytes = EncodeSearchDestination(sent, swap);
            ASSERT_EQ(bytes.size(), size_t(sent.withLockNumber ? kQueryDestinationLockedSize
                                                               : kQueryDestinationBlockSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            SearchDestinationRequest read;
            ASSERT_TRUE(DecodeSearchDestination(reader, int32_t(bytes.size()), &read)) << int(sent.kind);
            EXPECT_EQ(read.kind, sent.kind);
            EXPECT_EQ(std::memcmp(read.name, sent.name, sizeof read.name), 0) << int(sent.kind);
            EXPECT_EQ(read.withLockNumber, sent.withLockNumber);
            EXPECT_EQ(read.lockWord, sent.lockWord);
            EXPECT_EQ(read.lockNumber, sent.withLockNumber ? sent.lockNumber : 0);
        }
    }
}

TEST(QueryRequestCodecsTest, SearchDestinationBytesFollowTheLayout)
{
    // Big-endian on the wire: swap when this machine is not.
    const bool swap = !BigEndianMachine();
    SearchDestinationRequest request = Destination(kDestinationSet, "Found", true, 1, 0x01020304);
    const std::vector<uint8_t> bytes = EncodeSearchDestination(request, swap);
    ASSERT_EQ(bytes.size(), size_t(kQueryDestinationLockedSize));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[kQueryDestinationNameOffset], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[kQueryDestinationNameOffset + 1]), 5), "Found");
    for (int32_t i = kQueryDestinationNameOffset + 6; i < kQueryDestinationLockWordOffset; ++i)
        EXPECT_EQ(bytes[size_t(i)], 0) << i;
    EXPECT_EQ(bytes[kQueryDestinationLockWordOffset], 0);
    EXPECT_EQ(bytes[kQueryDestinationLockWordOffset + 1], 1);
    const uint8_t number[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(&bytes[kQueryDestinationLockNumberOffset], number, 4), 0);

    // A name longer than the block takes is cut at its 80 characters.
    request.name[0] = 200;
    const std::vector<uint8_t> cut = EncodeSearchDestination(request, swap);
    EXPECT_EQ(cut[kQueryDestinationNameOffset], kQueryDestinationMaxName);
}

TEST(QueryRequestCodecsTest, PayloadsOfAnotherSizeAreRefused)
{
    const std::vector<uint8_t> bytes(kQueryDestinationLockedSize + 1, 0);
    struct Case {
        bool destination;
        int32_t length;
    };
    const Case cases[] = {{false, 0}, {false, 3}, {false, 5}, {true, 0}, {true, kQueryDestinationBlockSize - 1},
        {true, kQueryDestinationBlockSize + 1}, {true, kQueryDestinationLockedSize + 1}};
    for (const Case& c : cases) {
        WireReader reader(bytes.data(), c.length, false);
        SearchLimitRequest limit{9};
        SearchDestinationRequest destination = Destination(kDestinationSet, "Kept", true, 1, 3);
        if (c.destination) {
            EXPECT_FALSE(DecodeSearchDestination(reader, c.length, &destination)) << c.length;
            EXPECT_EQ(destination.name[0], 4) << "a refused payload leaves the request as it was";
        } else {
            EXPECT_FALSE(DecodeSearchLimit(reader, c.length, &limit)) << c.length;
            EXPECT_EQ(limit.limit, 9);
        }
    }
}

TEST(QueryRequestCodecsTest, PrepareClientSortRoundTripsInEitherOrder)
{
    const int16_t tables[] = {1, 2, 255, -3, INT16_MAX};
    for (const bool swap : {false, true}) {
        for (const int16_t table : tables) {
            const std::vector<uint8_t> bytes = EncodePrepareClientSort(PrepareClientSortRequest{table}, swap);
            ASSERT_EQ(bytes.size(), size_t(kPrepareClientSortPayloadSize));
            WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
            PrepareClientSortRequest read;
            ASSERT_TRUE(DecodePrepareClientSort(reader, int32_t(bytes.size()), &read)) << table;
            EXPECT_EQ(read.table, table) << "swap " << swap;
        }
    }
    // Big-endian on the wire.
    const std::vector<uint8_t> wire = EncodePrepareClientSort(PrepareClientSortRequest{0x0102}, !BigEndianMachine());
    EXPECT_EQ(wire, (std::vector<uint8_t>{1, 2}));
    const uint8_t one = 1;
    WireReader shortReader(&one, 1, false);
    PrepareClientSortRequest untouched{7};
    EXPECT_FALSE(DecodePrepareClientSort(shortReader, 1, &untouched));
    EXPECT_EQ(untouched.table, 7);
}

} // namespace

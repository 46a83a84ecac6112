// The registered clients' requests and the server process request: what
// one end encodes, the other decodes in either wire order, names cut to
// their fields on the way out; a short payload or a name's length byte
// past its field is refused on the way in.
#include "protocol/ClientCallRequests.h"

#include "protocol/RequestMessage.h"
#include "protocol/WireBuffer.h"

#include "framework/util/ValueCell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ClientCallRequestsTest, EachRequestAndTheListRoundTripInEitherOrder)
{
    // Forty characters are more than a name field takes, so the decoded name must equal the cut
    // one.
    const std::string longName(40, 'n');
    const std::string cut(kClientCallNameLimit, 'n');
    for (const bool swap : {false, true}) {
        // The registration has no numbers, only names with their length bytes, so its encoder
        // takes no swap and the same bytes must decode with either reader.
        const std::vector<uint8_t> registration = EncodeClientRegistration({"Anna", longName});
        // The names sit in fields of fixed width, so the payload has the same size whatever their
        // length.
        ASSERT_EQ(registration.size(), size_t(kClientRegistrationPayloadSize));
        WireReader reader(registration.data(), int32_t(registration.size()), swap);
        ClientRegistrationRequest readRegistration;
        ASSERT_TRUE(DecodeClientRegistration(reader, int32_t(registration.size()), &readRegistration));
        EXPECT_EQ(readRegistration.user, "Anna");
        EXPECT_EQ(readRegistration.name, cut);

        CallParameter number;
        number.value.type = kCellLongint;
        number.value.number = -7;
        CallParameter text;
        text.value.type = kCellText;
        text.value.bytes = {'a', 'b'};
        // Descriptor 46, type 1, number 4; descriptor 46, type 1, length 2, text 2.
        constexpr size_t kTwoParametersSize = 46 + 1 + 4 + 46 + 1 + 2 + 2;
        const ClientCallRequest call{"Show Totals", "Desk 2", {number, text}};
        std::vector<uint8_t> callBytes;
        ASSERT_EQ(EncodeRequestMessage(call, swap, &callBytes), 0);
        // The header is followed by 102 bytes: 51 for the longint and 51 for the text, each with
        // its own descriptor.
        ASSERT_EQ(callBytes.size(), size_t(kClientCallHeaderSize) + kTwoParametersSize);
        WireReader callReader(callBytes.data(), int32_t(callBytes.size()), swap);
        ClientCallRequest readCall;
        ASSERT_TRUE(DecodeClientCall(callReader, int32_t(callBytes.size()), &readCall));
        EXPECT_EQ(readCall.method, call.method);
        EXPECT_EQ(readCall.client, call.client);
        EXPECT_EQ(readCall.parameters, call.parameters);

        // The first process has no parameters and a count of -1, the second has two and a count of
        // 2. The stack of 65536 does not fit 16 bits, so a stack sent as a word would be lost, and
        // the -2 checks the sign.
        for (const ServerProcessRequest& process : {ServerProcessRequest{"Nightly", "", 65536, -1, true, {}},
                 ServerProcessRequest{"Sum", "p", -2, 2, false, {number, text}}}) {
            std::vector<uint8_t> bytes;
            ASSERT_EQ(EncodeRequestMessage(process, swap, &bytes), 0);
            ASSERT_EQ(bytes.size(), kServerProcessHeaderSize + (process.parameters.empty() ? 0 : kTwoParametersSize));
            WireReader processReader(bytes.data(), int32_t(bytes.size()), swap);
            ServerProcessRequest read;
            ASSERT_TRUE(DecodeServerProcess(processReader, int32_t(bytes.size()), &read));
            EXPECT_EQ(read.method, process.method);
            EXPECT_EQ(read.process, process.process);
            EXPECT_EQ(read.stack, process.stack);
            EXPECT_EQ(read.count, process.count);
            EXPECT_EQ(read.unique, process.unique);
            EXPECT_EQ(read.parameters, process.parameters);
        }

        const std::vector<uint8_t> list = EncodeRegisteredClientsRequest({});
        // The request for the list is a single zero byte, the same in both orders.
        EXPECT_EQ(list, std::vector<uint8_t>{0});
        WireReader listRequestReader(list.data(), int32_t(list.size()), swap);
        RegisteredClientsRequest listRequest;
        EXPECT_TRUE(DecodeRegisteredClientsRequest(listRequestReader, int32_t(list.size()), &listRequest));

        // The entries cover a usual name, one that has to be cut and an empty one, with links that
        // check the sign and a value beyond 16 bits.
        const std::vector<RegisteredClient> clients{{"Desk 1", 4}, {longName, -1}, {"", 70000}};
        WireWriter writer(swap);
        WriteRegisteredClients(clients, writer);
        // A 16-bit count comes first, then entries of fixed size, so even the empty name takes a
        // whole entry.
        ASSERT_EQ(writer.Size(), 2 + 3 * kListedClientSize);
        WireReader listReader(writer.Bytes().data(), writer.Size(), swap);
        std::vector<RegisteredClient> read;
        ASSERT_TRUE(DecodeRegisteredClients(listReader, &read));
        ASSERT_EQ(read.size(), clients.size());
        EXPECT_EQ(read[0].name, "Desk 1");
        EXPECT_EQ(read[1].name, cut);
        EXPECT_EQ(read[1].link, -1);
        EXPECT_EQ(read[2].link, 70000);
    }
}

TEST(ClientCallRequestsTest, ShortPayloadsAndOverlongNamesAreRefused)
{
    std::vector<uint8_t> registration = EncodeClientRegistration({"u", "n"});
    WireReader shortReader(registration.data(), kClientRegistrationPayloadSize - 1, false);
    // The request starts with known values, so the check on the name shows that a refused payload
    // changes nothing.
    ClientRegistrationRequest request{"kept", "kept"};
    EXPECT_FALSE(DecodeClientRegistration(shortReader, kClientRegistrationPayloadSize - 1, &request));
    EXPECT_EQ(request.name, "kept");
    // The user's field comes first, so its width is also the index of the name's length byte. A
    // field holds that byte and its characters, so a length equal to the whole width is already
    // one too many.
    registration[kClientCallNameField] = kClientCallNameField;   // the name's length past its field
    WireReader longReader(registration.data(), int32_t(registration.size()), false);
    EXPECT_FALSE(DecodeClientRegistration(longReader, int32_t(registration.size()), &request));

    CallParameter one;
    one.value.type = kCellBoolean;
    one.value.number = 1;
    std::vector<uint8_t> call;
    ASSERT_EQ(EncodeRequestMessage(ClientCallRequest{"m", "c", {one}}, false, &call), 0);
    ClientCallRequest readCall;
    // Short of the header, short of its parameter, a byte past it, and a
    // count of more parameters than come.
    for (const int32_t length : {kClientCallHeaderSize - 1, int32_t(call.size()) - 1}) {
        WireReader callReader(call.data(), length, false);
        EXPECT_FALSE(DecodeClientCall(callReader, length, &readCall)) << length;
    }
    std::vector<uint8_t> longer = call;
    longer.push_back(0);
    WireReader longerReader(longer.data(), int32_t(longer.size()), false);
    EXPECT_FALSE(DecodeClientCall(longerReader, int32_t(longer.size()), &readCall));
    std::vector<uint8_t> miscounted = call;
    // Only one parameter follows, so a count of two makes the decoder run out of bytes at the
    // second.
    const int16_t two = 2;   // in this machine's order, as the payload was written
    // The count is the last word of the header, two bytes before the parameters begin.
    std::memcpy(miscounted.data() + kClientCallHeaderSize - 2, &two, 2);
    WireReader miscountedReader(miscounted.data(), int32_t(miscounted.size()), false);
    EXPECT_FALSE(DecodeClientCall(miscountedReader, int32_t(miscounted.size()), &readCall));

    std::vector<uint8_t> process;
    // The header alone is a complete request here, as there are no parameters, so one byte less is
    // enough to have it refused.
    ASSERT_EQ(EncodeRequestMessage(ServerProcessRequest{"m", "p", 0, -1, false, {}}, false, &process), 0);
    WireReader processReader(process.data(), kServerProcessHeaderSize - 1, false);
    ServerProcessRequest readProcess;
    EXPECT_FALSE(DecodeServerProcess(processReader, kServerProcessHeaderSize - 1, &readProcess));
    // A count that is not the parameters' is not sent.
    EXPECT_EQ(EncodeRequestMessage(ServerProcessRequest{"m", "p", 0, 2, false, {one}}, false, &process),
        kCallNotEncoded);
    EXPECT_TRUE(process.empty());

    // Null data and no length make an empty reader, which is how a request without a payload looks
    // to the decoder.
    WireReader emptyList(nullptr, 0, false);
    RegisteredClientsRequest listRequest;
    EXPECT_FALSE(DecodeRegisteredClientsRequest(emptyList, 0, &listRequest)) << "the list asked without its byte";

    // A list whose count says more than it holds, and a negative count.
    WireWriter writer(false);
    WriteRegisteredClients({{"a", 1}, {"b", 2}}, writer);
    // The count still says two, but the second entry lacks its last byte.
    WireReader cutList(writer.Bytes().data(), writer.Size() - 1, false);
    // The one entry already in the list must survive, so the decoder may hand over its result only
    // after reading every entry.
    std::vector<RegisteredClient> clients{{"kept", 0}};
    EXPECT_FALSE(DecodeRegisteredClients(cutList, &clients));
    EXPECT_EQ(clients.size(), 1u);
    // Two bytes of 0xFF read as -1 in either byte order, so the test does not depend on the
    // machine.
    const uint8_t negative[] = {0xFF, 0xFF};
    WireReader negativeList(negative, 2, false);
    EXPECT_FALSE(DecodeRegisteredClients(negativeList, &clients));
}

} // namespace

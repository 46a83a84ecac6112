// Server discovery: the search datagram, the name conversion, which requests
// an announcement answers, and searches on loopback against kqserver and
// against scripted answering peers.
#include "net/NetComponents.h"
#include "transport/TcpComponent.h"
#include "transport/TcpDiscovery.h"
#include "net/tests/KqServerProcess.h"
#include "net/tests/TlsTestSupport.h"

#include "platform/native/NativeSocket.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using kqtest::KqServer;

// The string is built with an explicit length because the datagram contains zero bytes, which
// would otherwise cut it short.
std::string Raw(const SearchDatagram& datagram)
{
    uint8_t bytes[kSearchDatagramSize];
    WriteSearchDatagram(datagram, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

TEST(SearchDatagramTest, FieldsAreZeroTerminatedAndCutTo31Characters)
{
    SearchDatagram out;
    out.computer = "PC1";
    out.published = "KQ Server";
    // Longer than a field: 32 bytes hold at most 31 characters and the closing zero.
    out.server = std::string(40, 's');
    std::string raw = Raw(out);
    // Three fields of 32 bytes: the computer at 0, the published name at 32 and the server at 64.
    ASSERT_EQ(raw.size(), 96u);
    EXPECT_EQ(raw.substr(0, 4), std::string("PC1\0", 4));
    EXPECT_EQ(raw[64 + 31], 0);

    // Bytes behind a field's zero are not significant.
    raw[40] = 0;
    // Offset 40 is the ninth byte of the published name (32 + 8), so the zero there shortens "KQ
    // Server" to "KQ Serve" and this x must be ignored.
    raw[41] = 'x';
    SearchDatagram in;
    ASSERT_TRUE(ReadSearchDatagram(reinterpret_cast<const uint8_t*>(raw.data()), 96, &in));
    EXPECT_EQ(in.computer, "PC1");
    EXPECT_EQ(in.published, "KQ Serve");
    EXPECT_EQ(in.server, std::string(31, 's'));
    EXPECT_FALSE(in.byName);

    // Another length is not a search datagram; 31 bytes without a zero are a whole name.
    EXPECT_FALSE(ReadSearchDatagram(reinterpret_cast<const uint8_t*>(raw.data()), 95, &in));
    std::string full(96, 'a');
    ASSERT_TRUE(ReadSearchDatagram(reinterpret_cast<const uint8_t*>(full.data()), 96, &in));
    // No zero occurs anywhere, so only the field's bound stops the name: 31 characters, not 32 or
    // 96.
    EXPECT_EQ(in.computer.size(), 31u);

    SearchDatagram byName;
    byName.byName = true;
    byName.published = "KQ Server";
    raw = Raw(byName);
    // A request by name carries a lone tab in the computer field, and reading it back is what sets
    // byName again.
    EXPECT_EQ(raw.substr(0, 2), std::string("\t\0", 2));
    ASSERT_TRUE(ReadSearchDatagram(reinterpret_cast<const uint8_t*>(raw.data()), 96, &in));
    EXPECT_TRUE(in.byName);
}

TEST(SearchDatagramTest, NamesTravelInTheMacCharacterSet)
{
    // Accented letters have different codes in the two sets, while ASCII such as 'A' keeps its
    // own. Each pair is checked in both directions, since a reply's names are converted back.
    struct Case {
        uint8_t ansi, mac;
    } const cases[] = { { 0xE9, 0x8E }, { 'A', 'A' }, { 0xC4, 0x80 }, { 0xFC, 0x9F } };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiToMacByte(c.ansi), c.mac) << int(c.ansi);
        EXPECT_EQ(MacToAnsiByte(c.mac), c.ansi) << int(c.mac);
    }
    std::string name = "Caf\xE9";
    AnsiToMacName(&name);
    EXPECT_EQ(name, "Caf\x8E");
    MacToAnsiName(&name);
    EXPECT_EQ(name, "Caf\xE9");
}

TEST(SearchDatagramTest, AnnouncementAnswersItsPublishedNameAndItsServerName)
{
    SearchDatagram announcement;
    announcement.published = "KQ Server";
    announcement.server = "Sales";
    // The published name must be equal in every case. An empty server name in the request accepts
    // whichever server answers; a given one must match exactly, including upper and lower case.
    struct Case {
        const char* published;
        const char* server;
        bool answered;
    } const cases[] = {
        { "KQ Server", "", true },
        { "KQ Server", "Sales", true },
        { "KQ Server", "sales", false },
        { "KQ Server", "Stock", false },
        { "Other", "", false },
        { "Other", "Sales", false },
    };
    for (const Case& c : cases) {
        SearchDatagram request;
        request.published = c.published;
        request.server = c.server;
        EXPECT_EQ(ServerAnnouncer::Matches(request, announcement), c.answered)
            << c.published << "/" << c.server;
    }
    ServerAnnouncer tabbed;
    // A tab separates server from computer in a search text such as "Sales\tPC2", so a server name
    // containing one could not be searched for; it is announced with "_" instead.
    ASSERT_EQ(tabbed.Start(0x7F000001u, 0, "KQ Server", "Sa\tles"), 0);
    EXPECT_EQ(tabbed.Announcement().server, "Sa_les");
}

// Points searches at loopback, so that only peers on this computer are asked, and loads the
// components for each test. The search address is set outside the components and has to be put
// back afterwards, or later tests in the same process would inherit it.
class DiscoveryTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetServerSearchAddress(0x7F000001u);
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        fComponent = NetFindComponent(kNetKindTcp);
    }
    void TearDown() override
    {
        UnloadNetworkComponents();
        // All ones is the IPv4 limited broadcast address.
        SetServerSearchAddress(0xFFFFFFFFu);
    }

    // Resolves text with selector 7 on the given search port: the result,
    // the address's IPv4 address and port.
    int32_t Resolve(const std::string& text, uint16_t port, uint32_t* ip, uint16_t* senderPort)
    {
        // The port passes through a signed 16-bit parameter, so one above 32767 goes in as a
        // negative number with the same bits: 40000 becomes -25536.
        EXPECT_EQ(NetSetServerPort(int16_t(port)), 0);
        // One length byte and room for 63 characters; a caller's text must not be longer. The
        // longest used here is "Sales\t" with a 31-character computer name, 37 in all.
        unsigned char pascal[64];
        pascal[0] = uint8_t(text.size());
        std::memcpy(pascal + 1, text.data(), text.size());
        NetParamBlock find = Block(kNetSelFindAddr);
        find.text = pascal;
        CallNetworkComponent(&find, fComponent);
        // ip and senderPort are written only on success; after a failure they keep what the caller
        // had in them.
        if (find.result == 0) {
            // Numbers in the address are big-endian: bytes 4 to 7 hold the IP, so 127, 0, 0, 1
            // reads as 0x7F000001, and bytes 2 and 3 hold the port the answer came from.
            const auto* bytes = static_cast<const uint8_t*>(find.address);
            EXPECT_EQ(bytes[0], 2);
            EXPECT_EQ(bytes[30], 6);
            *ip = uint32_t(bytes[4]) << 24 | uint32_t(bytes[5]) << 16 | uint32_t(bytes[6]) << 8 | bytes[7];
            *senderPort = uint16_t(bytes[2] << 8 | bytes[3]);
            // The port searched on is kept apart from the sender's port, as the two differ when a
            // peer answers from another socket.
            EXPECT_EQ(bytes[28] << 8 | bytes[29], port);
            NetFreeAddress(find.address, fComponent);
        }
        return find.result;
    }

    int16_t fComponent = 0;
};

std::string ComputerName()
{
    char name[64] = {};
    NativeComputerName(name, sizeof name);
    // Cut to the 31 characters a datagram field can carry, so that a longer computer name still
    // equals the announced one.
    return std::string(name).substr(0, 31);
}

TEST_F(DiscoveryTest, ServerAnswersASearchByItsName)
{
    KqServer server({ "--name", "Sales" });
    ASSERT_NE(server.Port(), 0);
    uint32_t ip = 0;
    uint16_t port = 0;
    ASSERT_EQ(Resolve("Sales", server.Port(), &ip, &port), 0);
    EXPECT_EQ(ip, 0x7F000001u);
    EXPECT_EQ(port, server.Port());
    // The part behind the tab asks for the server on one particular computer.
    ASSERT_EQ(Resolve("Sales\t" + ComputerName(), server.Port(), &ip, &port), 0);
    EXPECT_EQ(port, server.Port());
    // The address found opens a link like any other.
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(DiscoveryTest, ServerOfAnotherPublishedNameIsNeverTaken)
{
    KqServer server({ "--name", "Sales", "--published", "Other Kind" });
    ASSERT_NE(server.Port(), 0);
    uint32_t ip = 0;
    uint16_t port = 0;
    // The server name does match; the differing published name alone must make the search fail.
    EXPECT_EQ(Resolve("Sales", server.Port(), &ip, &port), kNetErrNoAddress);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(DiscoveryTest, SearchListCollectsEveryAnswerWithItsSender)
{
    KqServer server({ "--name", "Sa\tles" });
    ASSERT_NE(server.Port(), 0);
    // A list search runs in the order open, send, read, close, each later step taking the address
    // that the open returned.
    ASSERT_EQ(NetSetServerPort(int16_t(server.Port())), 0);
    NetParamBlock open = Block(kNetSelOpenBroadcast);
    CallNetworkComponent(&open, fComponent);
    ASSERT_EQ(open.result, 0);
    ASSERT_NE(open.address, nullptr);
    NetParamBlock send = Block(kNetSelDoBroadcast);
    send.address = open.address;
    CallNetworkComponent(&send, fComponent);
    EXPECT_EQ(send.result, 0);
    NetParamBlock collect = Block(kNetSelReadBroadcast);
    collect.address = open.address;
    // Answers arrive some time after the send, so reading is repeated until one is listed, for at
    // most 100 waits of 20 ms, about 2 seconds.
    for (int32_t i = 0; i < 100 && collect.length == 0; ++i) {
        NativeSocketWaitReadable(nullptr, 0, 20);
        CallNetworkComponent(&collect, fComponent);
    }
    ASSERT_EQ(collect.length, 1);
    const auto* list = static_cast<const uint8_t*>(collect.data);
    // An entry is three strings, each behind its length byte: server, computer and IP address as
    // text. "Sa_les" takes 1 + 6 bytes, so the computer's name starts at offset 7.
    std::vector<std::string> fields;
    size_t at = 0;
    for (int32_t i = 0; i < 3; ++i) {
        fields.emplace_back(reinterpret_cast<const char*>(list + at + 1), list[at]);
        at += 1 + list[at];
    }
    EXPECT_EQ(fields[0], "Sa_les");   // a tab in a server's name is announced as "_"
    EXPECT_EQ(fields[1], ComputerName());
    EXPECT_EQ(fields[2], "127.0.0.1");
    NetParamBlock close = Block(kNetSelCloseBroadcast);
    close.address = open.address;
    CallNetworkComponent(&close, fComponent);
    EXPECT_EQ(close.address, nullptr);
    EXPECT_EQ(server.Stop(), 0);
}

// Two peers announce a server named Sales, from computers PC1 and PC2, PC1
// always first, each from its own socket.
class TwoSalesServers {
public:
    // The sockets are open before the thread starts, so Serve can use them at once and the port
    // getters work as soon as the object exists. Port 0 lets the system choose free ports.
    TwoSalesServers()
    {
        fListen = NativeDatagramOpen(0x7F000001u, 0, false);
        fPc1 = NativeDatagramOpen(0x7F000001u, 0, false);
        fPc2 = NativeDatagramOpen(0x7F000001u, 0, false);
        fThread = std::thread([this] { Serve(); });
    }
    ~TwoSalesServers()
    {
        // The thread has to end before the sockets are closed, as it may still be using them.
        fStop = true;
        fThread.join();
        for (int32_t socket : { fListen, fPc1, fPc2 })
            NativeSocketAbort(socket);
    }
    uint16_t Port() const { return NativeSocketLocalPort(fListen); }
    uint16_t Pc1Port() const { return NativeSocketLocalPort(fPc1); }
    uint16_t Pc2Port() const { return NativeSocketLocalPort(fPc2); }

private:
    // Answers each search with PC1's announcement and then PC2's. They leave from separate
    // sockets, so a test can tell from the sender's port which one the search took.
    void Serve()
    {
        while (!fStop) {
            uint8_t bytes[128];
            uint32_t ip = 0;
            uint16_t port = 0;
            // The short wait lets the loop notice fStop within about 20 ms even when no search
            // arrives.
            NativeSocketWaitReadable(&fListen, 1, 20);
            int32_t n = NativeDatagramReceive(fListen, bytes, sizeof bytes, &ip, &port);
            // Also covers a wait that ended without a datagram.
            if (n != kSearchDatagramSize)
                continue;
            for (auto [socket, computer] : { std::pair{ fPc1, "PC1" }, std::pair{ fPc2, "PC2" } }) {
                SearchDatagram answer;
                answer.computer = computer;
                answer.published = "KQ Server";
                answer.server = "Sales";
                uint8_t out[kSearchDatagramSize];
                WriteSearchDatagram(answer, out);
                // A lost answer fails the search below.
                (void)NativeDatagramSend(socket, out, kSearchDatagramSize, ip, port);
            }
            // Another searcher's request is not an answer, whatever it names.
            SearchDatagram request;
            // Without this flag the datagram would look like a fitting answer for "Sales" from
            // PC2's port.
            request.byName = true;
            request.published = "KQ Server";
            request.server = "Sales";
            uint8_t out[kSearchDatagramSize];
            WriteSearchDatagram(request, out);
            // Lost or not, it must not count.
            (void)NativeDatagramSend(fPc2, out, kSearchDatagramSize, ip, port);
        }
    }

    int32_t fListen, fPc1, fPc2;
    // Atomic because the destructor sets it while the Serve thread reads it.
    std::atomic<bool> fStop{ false };
    std::thread fThread;
};

TEST_F(DiscoveryTest, FirstAnswerWinsUnlessAComputerIsNamed)
{
    TwoSalesServers peers;
    uint32_t ip = 0;
    uint16_t port = 0;
    ASSERT_EQ(Resolve("Sales", peers.Port(), &ip, &port), 0);
    EXPECT_EQ(port, peers.Pc1Port());
    // PC1's answer still comes first here, so the search must keep listening after it until PC2's
    // arrives.
    ASSERT_EQ(Resolve("Sales\tPC2", peers.Port(), &ip, &port), 0);
    EXPECT_EQ(port, peers.Pc2Port());
    // No answer names PC3: the first answer stays the result.
    ASSERT_EQ(Resolve("Sales\tPC3", peers.Port(), &ip, &port), 0);
    EXPECT_EQ(port, peers.Pc1Port());
}

} // namespace

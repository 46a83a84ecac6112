// Who may change what on the built kqserver serving the sample, spoken frame
// by frame from plain sockets bound to loopback addresses of their own
// (127.0.0.2, 127.0.0.3, ...), so that each stands for another machine:
// the structure's resources change only for the designer (nothing before
// the log-in, nothing past the size limit, and a refused change is still
// refused after a restart); one user's sets and named selections are out
// of another's reach; failed log-ins slow their own address and never the
// rightful user's, however many names a flood makes up, and they are
// written to the server's security log. kqstructure's store is owner-only.
#include "server/RequestDispatcher.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"

#include "transport/TcpComponent.h"
#include "net/tests/KqServerProcess.h"

#include "protocol/PasswordRequests.h"
#include "protocol/PasswordScramble.h"
#include "protocol/RequestFrames.h"

#include "framework/files/ServerRequests.h"
#include "platform/native/NativeFileSecurity.h"
#include "platform/native/NativeSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace KqServerRightsTest_local {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kLinkId = 1;
constexpr int32_t kStructureRef = 1;   // the first file the server opens
constexpr int32_t kWaitMilliseconds = 10000;
constexpr int16_t kCustomers = 1;
constexpr int16_t kCities = 2;
constexpr int16_t kSalaries = 4;
// The structure directory's entry of table t: its load group at +2.
constexpr size_t kDirectoryEntryBase = 64;
constexpr size_t kDirectoryEntrySize = 14;
constexpr int32_t kResourceLimit = 4096;

// Payload fields in this machine's order (the server's wire order here).
class Payload {
public:
    Payload& S16(int16_t v) { return Put(&v, 2); }
    Payload& S32(int32_t v) { return Put(&v, 4); }
    Payload& U32(uint32_t v) { return Put(&v, 4); }
    Payload& U8(uint8_t v) { return Put(&v, 1); }
    Payload& Zeros(size_t n)
    {
        fBytes.resize(fBytes.size() + n, 0);
        return *this;
    }
    Payload& Data(const std::vector<uint8_t>& bytes)
    {
        fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A Pascal string in a field of size bytes (0: its own length).
    Payload& Name(const std::string& text, size_t size = 0)
    {
        std::vector<uint8_t> field(size == 0 ? text.size() + 1 : size, 0);
        field[0] = uint8_t(text.size());
        std::memcpy(field.data() + 1, text.data(), text.size());
        return Data(field);
    }
    // The key {ref, type, id} of the resource requests (a write's data
    // follows it).
    Payload& Key(uint32_t type, int16_t id) { return S32(kStructureRef).U32(type).S16(id); }
    const std::vector<uint8_t>& Get() const { return fBytes; }

private:
    Payload& Put(const void* data, size_t n)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        fBytes.insert(fBytes.end(), bytes, bytes + n);
        return *this;
    }
    std::vector<uint8_t> fBytes;
};

Bytes Frame(uint8_t kind, const Bytes& data)
{
    Bytes frame(kTcpFrameHeaderSize);
    WriteTcpFrameHeader(frame.data(), kind, kLinkId, int32_t(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// Request 196 naming the user with the password (empty: the client's marker).
Bytes IdentityPayload(const std::string& user, const std::string& password)
{
    Bytes payload(kIdentityPayloadSize, 0);
    if (user.empty()) {
        std::memcpy(payload.data() + kIdentityUserOffset, kClientIdentityMarker, 4);
        return payload;
    }
    payload[kIdentityUserOffset] = uint8_t(user.size());
    std::memcpy(payload.data() + kIdentityUserOffset + 1, user.data(), user.size());
    unsigned char clear[256];
    unsigned char scrambled[256];
    clear[0] = uint8_t(password.size());
    std::memcpy(clear + 1, password.data(), password.size());
    ScramblePassword(clear, scrambled);
    std::memcpy(payload.data() + kIdentityPasswordOffset, scrambled, size_t(scrambled[0]) + 1);
    return payload;
}

// One link to the server over a plain socket from a loopback address of
// its own, identified as the client's.
class Link {
public:
    ~Link() { NativeSocketAbort(fSocket); }

    // Connects from 127.0.0.source, reads the greeting, opens link 1 and
    // sends the client's first identification.
    bool Open(uint16_t port, uint8_t source)
    {
        fSocket = NativeSocketOpenStream();
        sockaddr_in from {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000000u | source);
        if (::bind(fSocket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
            return false;
        int32_t r = kNativeSocketWouldBlock;
        for (int32_t i = 0; i < 1000 && r == kNativeSocketWouldBlock; ++i) {
            r = NativeSocketConnect(fSocket, 0x7F000001u, port);
            if (r == kNativeSocketWouldBlock)
                NativeSocketWaitReadable(&fSocket, 1, 2);
        }
        Bytes greeting;
        if (r != 0 || !ReadExactly(kTcpGreetingSize, &greeting)
            || !ReadTcpGreeting(greeting.data(), kTcpGreetingSize, nullptr) || !Write(Frame(kTcpFrameOpen, {})))
            return false;
        Bytes answer;
        if (!ReadFrame(&answer) || answer.size() != 2)
            return false;
        return Send(req_sendid2, IdentityPayload("", "")) == 0;
    }

    // Sends a request and reads its reply; the reply's error (0 success),
    // or 1 when the link failed.
    int16_t Send(int16_t code, const Bytes& payload, Bytes* body = nullptr)
    {
        if (!Write(RequestBytes(code, payload)))
            return 1;
        Bytes ignored;
        return ReadReply(body != nullptr ? body : &ignored);
    }
    // Sends the requests one after the other, then reads their replies;
    // their errors in order.
    std::vector<int16_t> SendAll(int16_t code, const std::vector<Bytes>& payloads)
    {
        Bytes bytes;
        for (const Bytes& payload : payloads) {
            const Bytes request = RequestBytes(code, payload);
            bytes.insert(bytes.end(), request.begin(), request.end());
        }
        std::vector<int16_t> errors;
        if (!Write(bytes))
            return errors;
        Bytes body;
        for (size_t i = 0; i < payloads.size(); ++i)
            errors.push_back(ReadReply(&body));
        return errors;
    }
    int16_t LogIn(const std::string& user, const std::string& password)
    {
        return Send(req_sendid2, IdentityPayload(user, password));
    }

private:
    // The header frame, then the payload's (none when empty).
    static Bytes RequestBytes(int16_t code, const Bytes& payload)
    {
        Bytes header(6);
        const int32_t length = int32_t(payload.size());
        std::memcpy(header.data(), &code, 2);
        std::memcpy(header.data() + 2, &length, 4);
        Bytes bytes = Frame(kTcpFrameData, header);
        if (!payload.empty()) {
            Bytes frame = Frame(kTcpFrameData, payload);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        return bytes;
    }
    bool Write(const Bytes& bytes)
    {
        size_t at = 0;
        while (at < bytes.size()) {
            const int32_t sent = NativeSocketWrite(fSocket, bytes.data() + at, int32_t(bytes.size() - at));
            if (sent == kNativeSocketWouldBlock) {
                NativeSocketWaitReadable(nullptr, 0, 1);
                continue;
            }
            if (sent <= 0)
                return false;
            at += size_t(sent);
        }
        return true;
    }
    bool ReadExactly(size_t n, Bytes* out)
    {
        const size_t target = out->size() + n;
        const uint64_t start = NativeMonotonicMilliseconds();
        uint8_t buffer[65536];
        while (out->size() < target) {
            const int32_t got = NativeSocketRead(fSocket, buffer, int32_t(std::min(sizeof buffer, target - out->size())));
            if (got > 0) {
                out->insert(out->end(), buffer, buffer + got);
                continue;
            }
            if (got != kNativeSocketWouldBlock || NativeMonotonicMilliseconds() - start > uint64_t(kWaitMilliseconds))
                return false;
            NativeSocketWaitReadable(&fSocket, 1, 10);
        }
        return true;
    }
    bool ReadFrame(Bytes* data)
    {
        for (;;) {
            Bytes header;
            TcpFrameHeader frame;
            if (!ReadExactly(kTcpFrameHeaderSize, &header) || !ReadTcpFrameHeader(header.data(), &frame))
                return false;
            if (frame.kind == kTcpFrameKeepAlive)
                continue;
            if (frame.kind != kTcpFrameData || frame.linkId != kLinkId)
                return false;
            data->clear();
            return ReadExactly(size_t(frame.length), data);
        }
    }
    // The headers before the final one (notices, messages, progress) are
    // read past; the final one's kind is the reply's error.
    int16_t ReadReply(Bytes* body)
    {
        for (;;) {
            Bytes header;
            if (!ReadFrame(&header) || header.size() != 6)
                return 1;
            int16_t kind = 0;
            int32_t length = 0;
            std::memcpy(&kind, header.data(), 2);
            std::memcpy(&length, header.data() + 2, 4);
            body->clear();
            const bool before = kind == kReplyKindNotices || kind == kReplyKindMessages || kind == kReplyKindProgress;
            if (length > 0 && kind != kReplyKindProgress && !ReadFrame(body))
                return 1;
            if (!before)
                return kind;
        }
    }

    int32_t fSocket = kNativeNoSocket;
};

class KqServerRightsTest : public testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/kq-server-rights-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        for (const char* name : { "Structure", "Structure.users" })
            fs::copy_file(std::string(KQ_SAMPLE_FOLDER) + "/" + name, fFolder + "/" + name);
        Start();
    }
    void TearDown() override
    {
        if (fServer)
            EXPECT_EQ(fServer->Stop(), 0);
        fServer.reset();
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
    }
    void Start()
    {
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{ "--no-search", "--folder", fFolder,
            "--resource-limit", std::to_string(kResourceLimit), "--security-log", SecurityLogPath() });
        ASSERT_NE(fServer->Port(), 0);
    }
    void Restart()
    {
        ASSERT_EQ(fServer->Stop(), 0);
        Start();
    }
    // A new link from 127.0.0.source, logged in as the user unless empty.
    std::unique_ptr<Link> Open(uint8_t source, const std::string& user = "", const std::string& password = "")
    {
        auto link = std::make_unique<Link>();
        EXPECT_TRUE(link->Open(fServer->Port(), source)) << "from 127.0.0." << int(source);
        if (!user.empty())
            EXPECT_EQ(link->LogIn(user, password), 0) << user;
        return link;
    }
    std::string SecurityLogPath() const { return fFolder + "/security.log"; }
    std::string SecurityLog() const
    {
        std::ifstream in(SecurityLogPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string fFolder;
    std::unique_ptr<kqtest::KqServer> fServer;
};

Bytes Read(Link& link, uint32_t type, int16_t id)
{
    Bytes body;
    EXPECT_EQ(link.Send(req_getres, Payload().Key(type, id).Get(), &body), 0);
    // The data, then the 4-byte stamp.
    if (body.size() >= 4)
        body.resize(body.size() - 4);
    return body;
}

int16_t Write(Link& link, int16_t code, uint32_t type, int16_t id, const Bytes& data)
{
    return link.Send(code, Payload().Key(type, id).Data(data).Get());
}

// The load group of table t in the structure directory.
int16_t LoadGroup(const Bytes& directory, int16_t t)
{
    int16_t group = 0;
    std::memcpy(&group, directory.data() + kDirectoryEntryBase + kDirectoryEntrySize * size_t(t) + 2, 2);
    return group;
}

TEST_F(KqServerRightsTest, OnlyTheDesignerChangesTheStructure)
{
    const uint32_t kDirectory = FourCC("PRKQ");
    const uint32_t kLook = FourCC("Look");
    const uint32_t kMade = FourCC("BOBX");

    // Before the log-in nothing is written, not even the look preference.
    {
        std::unique_ptr<Link> anonymous = Open(2);
        EXPECT_EQ(Write(*anonymous, req_writeres, kLook, 128, Bytes(1, 1)), kErrNotAllowed);
        EXPECT_EQ(Write(*anonymous, req_addres, kLook, 129, Bytes(64, 1)), kErrNotAllowed);
        EXPECT_EQ(Write(*anonymous, req_addres, kMade, 1, Bytes(8, 1)), kErrNotAllowed);
        EXPECT_EQ(anonymous->Send(req_rmveres, Payload().Key(kLook, 128).Get()), kErrNotAllowed);
    }

    // Bob opens Salaries to everybody: refused, as is any change of the
    // structure's own resources.
    std::unique_ptr<Link> bob = Open(3, "Bob", "bob-pw");
    EXPECT_EQ(bob->Send(req_selectall, Payload().S16(kSalaries).Get()), kErrNotAllowed);
    const Bytes directory = Read(*bob, kDirectory, 0);
    ASSERT_GE(directory.size(), kDirectoryEntryBase + kDirectoryEntrySize * (kSalaries + 1));
    ASSERT_NE(LoadGroup(directory, kSalaries), 0);
    Bytes opened = directory;
    std::memset(opened.data() + kDirectoryEntryBase + kDirectoryEntrySize * kSalaries + 2, 0, 10);
    EXPECT_EQ(Write(*bob, req_writeres, kDirectory, 0, opened), kErrNotAllowed);
    EXPECT_EQ(bob->Send(req_rmveres, Payload().Key(kDirectory, 0).Get()), kErrNotAllowed);
    EXPECT_EQ(bob->Send(req_xsetresname, Payload().U32(kDirectory).S16(0).Name("mine", 32).Get()),
        kErrNotAllowed);
    for (uint32_t type : { FourCC("FIKQ"), FourCC("FOKQ"), FourCC("TPKQ"), FourCC("CCKQ"), FourCC("MENK"),
             FourCC("PAKQ"), FourCC("grac") })
        EXPECT_EQ(Write(*bob, req_addres, type, 99, Bytes(8, 1)), kErrNotAllowed) << std::hex << type;
    // A choice list and the application's own data are his to save.
    EXPECT_EQ(Write(*bob, req_addres, FourCC("List"), 30001, Bytes(16, 0)), 0);
    EXPECT_EQ(Write(*bob, req_addres, FourCC("KQTP"), 1, Bytes(16, 0)), 0);

    // The designer writes the structure, within the size limit.
    std::unique_ptr<Link> designer = Open(4, "Designer", "design-pw");
    EXPECT_EQ(Write(*designer, req_writeres, kDirectory, 0, directory), 0);
    EXPECT_EQ(Write(*designer, req_addres, kMade, 1, Bytes(kResourceLimit, 7)), 0);
    EXPECT_EQ(Write(*designer, req_addres, kMade, 2, Bytes(kResourceLimit + 1, 7)), kServerErrResourceTooLarge);
    EXPECT_EQ(designer->Send(req_rmveres, Payload().Key(kMade, 1).Get()), 0);

    // After a restart the directory is as it was, and Salaries still
    // refuses Bob what it gives Alice.
    bob.reset();
    designer.reset();
    Restart();
    bob = Open(3, "Bob", "bob-pw");
    EXPECT_EQ(Read(*bob, kDirectory, 0), directory);
    EXPECT_EQ(bob->Send(req_getres, Payload().Key(kMade, 2).Get()), kServerErrNoResource);
    EXPECT_EQ(bob->Send(req_selectall, Payload().S16(kSalaries).Get()), kErrNotAllowed);
    std::unique_ptr<Link> alice = Open(5, "Alice", "alice-pw");
    EXPECT_EQ(alice->Send(req_selectall, Payload().S16(kSalaries).Get()), 0);
}

// The index of the picture library: {s16 count, count x {32-byte name, s16 id}}.
Bytes LibraryIndex(const std::vector<int16_t>& ids)
{
    Payload index;
    index.S16(int16_t(ids.size()));
    for (int16_t id : ids)
        index.Name("picture " + std::to_string(id), 32).S16(id);
    return index.Get();
}

TEST_F(KqServerRightsTest, AUserKeepsThePictureLibraryButNoOtherPicture)
{
    const uint32_t kPicture = FourCC("PICT");
    const uint32_t kIndex = FourCC("PIC#");
    std::unique_ptr<Link> designer = Open(2, "Designer", "design-pw");
    ASSERT_EQ(Write(*designer, req_addres, kPicture, 7100, Bytes(64, 1)), 0);   // a form's picture
    std::unique_ptr<Link> bob = Open(3, "Bob", "bob-pw");
    // His own picture goes into the library, and out of it.
    EXPECT_EQ(Write(*bob, req_addres, kPicture, 7001, Bytes(64, 2)), 0);
    EXPECT_EQ(Write(*bob, req_writeres, kIndex, 128, LibraryIndex({ 7001 })), 0);
    EXPECT_EQ(Write(*bob, req_writeres, kPicture, 7001, Bytes(64, 3)), 0);
    EXPECT_EQ(bob->Send(req_rmveres, Payload().Key(kPicture, 7001).Get()), 0);
    EXPECT_EQ(Write(*bob, req_writeres, kIndex, 128, LibraryIndex({})), 0);
    // The form's picture is not his: not replaced, not removed, not listed.
    EXPECT_EQ(Write(*bob, req_writeres, kPicture, 7100, Bytes(64, 4)), kErrNotAllowed);
    EXPECT_EQ(bob->Send(req_rmveres, Payload().Key(kPicture, 7100).Get()), kErrNotAllowed);
    EXPECT_EQ(Write(*bob, req_writeres, kIndex, 128, LibraryIndex({ 7100 })), kErrNotAllowed);
    EXPECT_EQ(Write(*bob, req_writeres, kIndex, 128, Bytes(5, 0)), kErrNotAllowed) << "a malformed index";
}

// The database's settings are every user's, as the Database Properties
// give them; the privileges among them and the rest of the header are not.
TEST_F(KqServerRightsTest, AUserChangesTheDatabaseSettingsButNotItsPrivileges)
{
    std::unique_ptr<Link> bob = Open(3, "Bob", "bob-pw");
    const Bytes header = Read(*bob, FourCC("PRKQ"), 0);
    ASSERT_GE(header.size(), 78u);
    struct Case {
        size_t offset;
        bool allowed;
    };
    const Case kCases[] = { { 2, true }, { 44, true }, { 70, true }, { 77, true },   // flags, save interval, order, pictures
        { 0, false }, { 5, false }, { 48, false }, { 66, false },   // tables, version, privileges' owner, design group
        { 64 + 14 * kSalaries + 2, false } };                          // Salaries' load group
    for (const Case& c : kCases) {
        Bytes changed = header;
        changed[c.offset] ^= 0x5A;
        EXPECT_EQ(Write(*bob, req_writeres, FourCC("PRKQ"), 0, changed), c.allowed ? 0 : kErrNotAllowed)
            << "offset " << c.offset;
    }
    EXPECT_EQ(Write(*bob, req_writeres, FourCC("PRKQ"), 0, header), 0) << "the settings back";
    EXPECT_EQ(Read(*bob, FourCC("PRKQ"), 0), header);
    const std::vector<std::pair<uint32_t, bool>> kNamed = { { FourCC("PBNM"), true }, { FourCC("RTLF"), true },
        { FourCC("dusr"), false }, { FourCC("umod"), false } };
    for (const auto& [type, allowed] : kNamed)
        EXPECT_EQ(Write(*bob, req_writeres, type, -1, Bytes(4, 0)), allowed ? 0 : kErrNotAllowed) << type;
    EXPECT_EQ(Write(*bob, req_writeres, FourCC("Look"), 128, Bytes(1, 2)), 0);
    // The administrator keeps the privileged ones.
    std::unique_ptr<Link> administrator = Open(4, "Administrator", "admin-pw");
    EXPECT_EQ(Write(*administrator, req_writeres, FourCC("dusr"), -1, Bytes(4, 0)), 0);
}

TEST_F(KqServerRightsTest, AnotherUsersSetsAndNamedSelectionsAreOutOfReach)
{
    std::unique_ptr<Link> alice = Open(2, "Alice", "alice-pw");
    std::unique_ptr<Link> bob = Open(3, "Bob", "bob-pw");
    auto name81 = [](const std::string& name) { return Payload().Name(name, 81); };
    // Alice's set of Salaries and her named selection of Customers.
    ASSERT_EQ(alice->Send(req_selectall, Payload().S16(kCustomers).Get()), 0);
    ASSERT_EQ(alice->Send(req_ens_createemptyset, name81("<>aliceset2").U8(0).S32(kSalaries).Get()), 0);
    ASSERT_EQ(alice->Send(req_ens_createemptyset, name81("<>aliceset3").U8(0).S32(kSalaries).Get()), 0);
    ASSERT_EQ(alice->Send(req_copyselet, Payload().S16(kCustomers).Name("<>alicesel2", 81).U8(0).S32(0).Get()), 0);

    // Bob finds none of them: he learns no table, deletes nothing, clears
    // nothing, and a copy under her name is his own.
    Bytes body;
    ASSERT_EQ(bob->Send(req_ens_findfile, name81("<>aliceset2").Get(), &body), 0);
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(int16_t(body[0] | body[1] << 8), 0) << "the table of Alice's set";
    EXPECT_EQ(bob->Send(req_ens_cardinal, name81("<>aliceset2").Get()), kSetErrNoSet);
    EXPECT_EQ(bob->Send(req_ens_deleteset, name81("<>aliceset2").Get()), 0);
    EXPECT_EQ(bob->Send(req_killselect, Payload().S16(0).Name("<>alicesel2", 81).Get()), 0);
    ASSERT_EQ(bob->Send(req_ens_createemptyset, name81("<>bobset").U8(0).S32(kCities).Get()), 0);
    EXPECT_EQ(bob->Send(req_ens_copy, Payload().Name("<>bobset").Name("<>aliceset3").Get()), 0);
    ASSERT_EQ(bob->Send(req_useselect, Payload().S16(0).Name("<>alicesel2", 81).Get(), &body), 0);
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(int16_t(body[0] | body[1] << 8), -1) << "Bob uses Alice's named selection";

    // Alice's are as she left them.
    for (const char* set : { "<>aliceset2", "<>aliceset3" }) {
        ASSERT_EQ(alice->Send(req_ens_findfile, name81(set).Get(), &body), 0);
        ASSERT_EQ(body.size(), 2u);
        EXPECT_EQ(int16_t(body[0] | body[1] << 8), kSalaries) << set;
    }
    ASSERT_EQ(alice->Send(req_useselect, Payload().S16(0).Name("<>alicesel2", 81).Get(), &body), 0);
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(int16_t(body[0] | body[1] << 8), kCustomers);
    // Another link of Alice's (another of her processes) shares them.
    std::unique_ptr<Link> aliceAgain = Open(2, "Alice", "alice-pw");
    ASSERT_EQ(aliceAgain->Send(req_ens_findfile, name81("<>aliceset2").Get(), &body), 0);
    EXPECT_EQ(int16_t(body[0] | body[1] << 8), kSalaries);
}

TEST_F(KqServerRightsTest, AFloodOfNamesLeavesGuessesDearAndTheRightfulUserIn)
{
    // 10,000 made-up names, each failing once, from one address, sent ten
    // at a time ahead of their replies, a new connection every hundred.
    {
        std::unique_ptr<Link> flood;
        for (int32_t batch = 0; batch < 1000; ++batch) {
            if (batch % 10 == 0)
                flood = Open(2);
            std::vector<Bytes> payloads;
            for (int32_t i = 0; i < 10; ++i)
                payloads.push_back(IdentityPayload("nobody" + std::to_string(batch * 10 + i), "guess"));
            const std::vector<int16_t> errors = flood->SendAll(req_sendid2, payloads);
            ASSERT_EQ(errors, std::vector<int16_t>(10, kErrIdentificationRefused)) << "batch " << batch << fServer->Log();
        }
    }
    // Guesses for Bob from another address still cost: after the free
    // failures even his right password is refused unchecked there, and a
    // new connection from it changes nothing.
    {
        std::unique_ptr<Link> guesser = Open(3);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(guesser->LogIn("Bob", "guess" + std::to_string(i)), kErrIdentificationRefused);
        EXPECT_EQ(guesser->LogIn("Bob", "bob-pw"), kErrIdentificationRefused);
        std::unique_ptr<Link> again = Open(3);
        EXPECT_EQ(again->LogIn("Bob", "bob-pw"), kErrIdentificationRefused);
    }
    // A stranger keeps failing as Alice from new connections; Alice, from
    // her own address, is let in at once. Bob too.
    for (int32_t i = 0; i < 16; ++i) {
        std::unique_ptr<Link> stranger = Open(4);
        EXPECT_EQ(stranger->LogIn("Alice", "guess"), kErrIdentificationRefused);
    }
    std::unique_ptr<Link> alice = Open(5);
    EXPECT_EQ(alice->LogIn("Alice", "alice-pw"), 0);
    std::unique_ptr<Link> bob = Open(6);
    EXPECT_EQ(bob->LogIn("Bob", "bob-pw"), 0);

    // The failures are in the server's own log, with their address.
    const std::string log = SecurityLog();
    EXPECT_NE(log.find("failed log-in as \"Alice\" from 127.0.0.4"), std::string::npos);
    EXPECT_NE(log.find("failed log-in as \"Bob\" from 127.0.0.3"), std::string::npos);
}

// kqstructure's files, the records' store among them, are the owner's alone.
TEST(KqStructureFilesTest, TheStoreAndTheStructureAreTheOwnersAlone)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "kq-structure-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    {
        std::ofstream records(folder + "/records.txt");
        records << "table Cities Number Name\n10 Paris\n20 Lima\n";
    }
    const std::string command = std::string(KQ_STRUCTURE_TOOL) + " --records '" + folder + "/records.txt' '"
        + KQ_TEST_DATA_DIR + "/sample.structure' '" + folder + "/Structure' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    int32_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() == "records.txt")
            continue;
        NativeFileSecurityInfo info;
        ASSERT_EQ(NativeGetFileSecurity(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.permissions & 077, 0u) << entry.path();
        ++files;
    }
    EXPECT_TRUE(fs::exists(folder + "/Records.sqlite"));
    EXPECT_GE(files, 3);   // Structure, Structure.users, Records.sqlite
    std::error_code error;
    fs::remove_all(folder, error);
}

} // namespace

} // namespace KqServerRightsTest_local

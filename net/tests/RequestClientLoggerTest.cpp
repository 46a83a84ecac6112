// The client requests log: when it is written, the short and detailed
// entries, the dumps, the next file after 10 MB and the hidden passwords.
#include "net/RequestClientLogger.h"

#include "net/RequestChannel.h"
#include "net/tests/ClientLocalTestSupport.h"

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace clientlocal;
namespace fs = std::filesystem;

namespace {

constexpr int16_t kCodeGetRes = 1;   // any request without secrets
// The logger counts these six bytes in the length of a return: a reply of 10 bytes is logged as
// 16.
const uint8_t kReplyHeader[6] = { 0, 0, 0, 0, 0, 4 };

// Files are numbered from 1, and the logger goes on to the next number when one is full.
std::string LogPath(const ClientLocalTree& tree, int number)
{
    return tree.ClientLocal() + "KQClientRequestsLog_" + std::to_string(number) + ".txt";
}

// The lines of text from the first one that starts with start.
std::vector<std::string> Lines(const std::string& text)
{
    // A line feed at the very end adds no empty line, but two in a row do: "a\n\n" gives "a" and
    // "". Text after the last line feed still counts as a line.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

OwnedHandle Block(const std::string& bytes)
{
    // The size comes from the string and not from a terminator, so replies may hold zero bytes.
    // The returned OwnedHandle owns the block, and the tests lend its handle to Log through Get.
    OwnedHandle handle(TbNewHandle(int32_t(bytes.size())));
    std::memcpy(*handle.Get(), bytes.data(), bytes.size());
    return handle;
}

} // namespace

// Each case gets its own folder tree, filled before the logger is made, because the logger settles
// its mode and opens its file while it is constructed. The per-server folder setting wins over the
// log setting: the mode is then 0 although the key asks for 1.
TEST(RequestClientLogger, ModeAndFolderDecideWhetherToLog)
{
    struct Case {
        const char* what;
        const char* keys;
        bool active;
        int32_t mode;
    };
    const Case cases[] = {
        { "no preferences file: mode 0", "", false, 0 },
        { "mode 0", "<RequestClientLog>0</RequestClientLog>", false, 0 },
        { "short", "<RequestClientLog>1</RequestClientLog>", true, 1 },
        { "detailed", "<RequestClientLog>5</RequestClientLog>", true, 5 },
        { "per-server folder: never",
            "<UseHierarchy>true</UseHierarchy><RequestClientLog>1</RequestClientLog>", false, 0 },
    };
    for (const Case& c : cases) {
        ClientLocalTree tree;
        tree.MakeClientLocal(c.keys);
        VRequestClientLogger logger;
        EXPECT_EQ(logger.IsActive(), c.active) << c.what;
        EXPECT_EQ(logger.Mode(), c.mode) << c.what;
        // The file is there before any entry is logged, and a logger that is not active must not
        // leave an empty one behind.
        EXPECT_EQ(fs::exists(LogPath(tree, 1)), c.active) << c.what;
        if (c.active) {
            fs::perms perms = fs::status(LogPath(tree, 1)).permissions();
            // The log can hold request data, so no one but its owner may read or write it. The
            // mask drops the special bits, which do not matter here.
            EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    // Without "ClientLocal" there is nowhere to log.
    ClientLocalTree tree;
    VRequestClientLogger logger;
    EXPECT_FALSE(logger.IsActive());
}

// Three calls to Log give only two entries, since short mode writes nothing for the call itself
// and one line for each return.
TEST(RequestClientLogger, ShortModeWritesOneLinePerReturn)
{
    ClientLocalTree tree;
    tree.MakeClientLocal("<RequestClientLog>1</RequestClientLog>");
    {
        // The inner block ends the logger's life before the file is read, so the test sees the log
        // as it is once closed.
        VRequestClientLogger logger;
        ASSERT_TRUE(logger.IsActive());
        const char payload[] = "abcd";
        logger.Log(kRequestLogCallLabel, false, kCodeGetRes, 4, 0, payload, nullptr);
        OwnedHandle reply = Block("0123456789");
        logger.Log(kRequestLogReturnLabel, true, kCodeGetRes, 4, 250, kReplyHeader, reply.Get());
        logger.Log(kRequestLogReturnLabel, true, req_sendid2, 0, 7, kReplyHeader, nullptr);
    }
    std::vector<std::string> lines = Lines(xmltest::ReadFile(LogPath(tree, 1)));
    // The opening line, an empty line, the column titles and the two returns make five.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("1 nth log opened on ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "time\trequest name\trequest number\tbytes\tduration");
    const std::string name = RequestName(kCodeGetRes);
    // The 16 bytes are the 6 of the reply header and the 10 of the reply; the request's own 4 are
    // not counted. The 250 after them is the duration.
    EXPECT_NE(lines[3].find("\t" + name + "\t1\t16\t250"), std::string::npos) << lines[3];
    // Without a reply block the length is that of the header alone, 6.
    EXPECT_NE(lines[4].find("\treq_sendid2\t196\t6\t7"), std::string::npos) << lines[4];
}

TEST(RequestClientLogger, DetailedEntries)
{
    ClientLocalTree tree;
    tree.MakeClientLocal("<RequestClientLog>2</RequestClientLog>");
    const std::string name = RequestName(kCodeGetRes);
    {
        VRequestClientLogger logger;
        ASSERT_TRUE(logger.IsActive());
        logger.Log(kRequestLogCallLabel, false, kCodeGetRes, 0, 0, nullptr, nullptr);
        OwnedHandle reply = Block("Hi!\x01");
        logger.Log(kRequestLogReturnLabel, true, kCodeGetRes, 0, 12, kReplyHeader, reply.Get());
    }
    std::string text = xmltest::ReadFile(LogPath(tree, 1));
    const std::string call = "\tCall sendxrequest\n\tRequest: " + name + " (1)\n\tRequest Length: 0\n\n";
    size_t at = text.find(call);
    ASSERT_NE(at, std::string::npos) << text;
    // There must be a character after the entry before it is looked at in the next check.
    ASSERT_LT(at + call.size(), text.size());
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[at + call.size()])))
        << "a call without payload ends with an empty line, then the next entry's time";
    at = text.find("\tReturn sendxrequest\n");
    ASSERT_NE(at, std::string::npos);
    // The return is the last entry, so everything from it to the end of the file is compared.
    // Header and reply are dumped as two blocks, each starting its own line, and a byte that
    // cannot be printed shows as a dot: 48 69 21 01 reads "Hi!.".
    EXPECT_EQ(text.substr(at),
        "\tReturn sendxrequest\n\tRequest: " + name + " (1)\n\tReturn Length: 10 bytes\n"
        "\tTime spent: 12 micro\n\tData:\n"
        "\t\t0000 0000 0004                              ...... \n"
        "\t\t4869 2101                                   Hi!. \n"
        "\n");
}

TEST(RequestClientLogger, DumpsPairBytesAndStopAfter1000)
{
    std::string out;
    AppendRequestLogDump(out, nullptr, 0, nullptr, 0);
    EXPECT_EQ(out, "\n") << "no first block: only the closing line";

    std::vector<uint8_t> bytes(1500);
    // The letters A to Z repeat, so each byte prints as itself and the first 16 read A to P, 0x41
    // to 0x50.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(0x41 + i % 26);
    out.clear();
    AppendRequestLogDump(out, bytes.data(), int32_t(bytes.size()), nullptr, 0);
    std::vector<std::string> lines = Lines(out);
    // The dump stops at 1000 of the 1500 bytes, and 1000 is 62 times 16 and 8 over.
    ASSERT_EQ(lines.size(), 65u);   // 62 full lines, one of 8 bytes, the warning, the empty line
    EXPECT_EQ(lines[0], "\t\t4142 4344 4546 4748 494A 4B4C 4D4E 4F50     ABCDEFGHIJKLMNOP ");
    // A short line keeps the full width of the hex column so that the text stays aligned: two
    // tabs, 43 columns, a space, the 8 characters and a closing space.
    EXPECT_EQ(lines[62].size(), 2u + 43u + 1u + 8u + 1u);
    EXPECT_EQ(lines[63], "\t\tWarning: More than 1000 Bytes");
    EXPECT_EQ(lines[64], "");
}

TEST(RequestClientLogger, PasswordsAreNeverDumped)
{
    ClientLocalTree tree;
    tree.MakeClientLocal("<RequestClientLog>2</RequestClientLog>");
    // A length byte of 6 and then the six characters. The escape ends before the S, which is not a
    // hex digit.
    const std::string secret = "\x06S3cr3t";
    {
        VRequestClientLogger logger;
        ASSERT_TRUE(logger.IsActive());
        // The 7 bytes of the secret and 11 zeros make 18, the request length expected below.
        std::string payload = secret + std::string(16 - secret.size() + 2, '\0');
        logger.Log(kRequestLogCallLabel, false, 73, int32_t(payload.size()), 0, payload.data(), nullptr);
        // The secret can come back in a reply too: 7 bytes and 100 more, with the 6 of the header,
        // give the 113 bytes expected below.
        OwnedHandle reply = Block(secret + std::string(100, 'u'));
        logger.Log(kRequestLogReturnLabel, true, 76, 2, 5, kReplyHeader, reply.Get());
    }
    std::string text = xmltest::ReadFile(LogPath(tree, 1));
    EXPECT_EQ(text.find("S3cr3t"), std::string::npos) << text;
    EXPECT_EQ(text.find("5333 6372"), std::string::npos) << text;
    // The entry keeps its heading and its true length; only the dump gives way to a note.
    EXPECT_NE(text.find("\tRequest Length: 18\n\tData:\n\t\t(hidden: holds a password)\n\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\tReturn Length: 113 bytes"), std::string::npos) << text;
    // The choice is made by the request code alone, without a look at the payload.
    EXPECT_TRUE(RequestCarriesSecret(req_sendid2));
    EXPECT_FALSE(RequestCarriesSecret(kCodeGetRes));
}

TEST(RequestClientLogger, NextFileAfterTenMegabytes)
{
    ClientLocalTree tree;
    tree.MakeClientLocal("<RequestClientLog>2</RequestClientLog>");
    std::vector<uint8_t> payload(1000, 0x55);
    VRequestClientLogger logger;
    ASSERT_TRUE(logger.IsActive());
    int entries = 0;
    // An entry takes a little over 4 KB, as 1000 bytes fill 63 dump lines of about 64 characters,
    // so 10 MB needs some 2500 entries. The bound of 10000 makes a logger that never changes files
    // fail instead of running on.
    while (logger.FileNumber() == 1 && entries < 10000) {
        logger.Log(kRequestLogCallLabel, false, kCodeGetRes, int32_t(payload.size()), 0, payload.data(),
            nullptr);
        ++entries;
    }
    EXPECT_EQ(logger.FileNumber(), 2);
    // The size is tested between entries and an entry is never split, so the first file ends past
    // the limit, but by less than 10000 bytes.
    EXPECT_GT(fs::file_size(LogPath(tree, 1)), uint64_t(kRequestLogFileLimit));
    EXPECT_LT(fs::file_size(LogPath(tree, 1)), uint64_t(kRequestLogFileLimit) + 10000);
    std::string second = xmltest::ReadFile(LogPath(tree, 2));
    EXPECT_EQ(second.rfind("2 nth log opened on ", 0), 0u) << second.substr(0, 80);
    // The Log call that ended the loop both opened file 2 and wrote its entry there. The logger is
    // still alive here, so that entry has to be in the file when Log returns.
    EXPECT_NE(second.find("\tCall sendxrequest\n"), std::string::npos) << "the entry went to file 2";
}

// The server file cache against the development server over loopback TCP:
// each synchronisation starts the built kqserver on the test's folder of
// server files, connects, synchronises one kind and stops the server.
// Also the names and the list reply on their own.
#include "net/ServerFileCache.h"

#include "net/ClientFolders.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/tests/ClientLocalTestSupport.h"
#include "net/tests/KqServerProcess.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/ByteSwapDescription.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "xml/VClientServerCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using clientlocal::FolderPath;
using kqtest::KqServer;

// Writes a length byte followed by the characters, with no terminator: "Base" becomes 4, 'B', 'a',
// 's', 'e'. The buffer needs one byte more than the text, and the text may have at most 255
// characters, since a size of 256 would be stored as length 0. Returning the buffer lets the call
// sit inside another call's argument list.
unsigned char* Pascal(const std::string& text, unsigned char* out)
{
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
    return out;
}

std::string LocalName(const std::string& serverName, bool withExtension = true)
{
    // 256 bytes hold the length byte and the longest text it can describe, 255 characters.
    unsigned char in[256];
    unsigned char out[256];
    ServerNameToLocalName(Pascal(serverName, in), withExtension, out);
    return std::string(reinterpret_cast<char*>(out + 1), out[0]);
}

// Masking with perms::all leaves only the read, write and execute bits, so a test can compare
// against an exact set of owner bits without a sticky or set-ID bit upsetting it.
fs::perms Permissions(const std::string& path)
{
    return fs::status(path).permissions() & fs::perms::all;
}

// Counts back from the file clock's present, so 3600 makes the file look one hour old.
void SetAge(const std::string& path, int64_t secondsAgo)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// The file clock's epoch depends on the implementation, so the time is converted to the system
// clock first. The cast drops fractions of a second, which is why callers compare two results with
// a tolerance of 1.0.
int64_t ModificationSeconds(const std::string& path)
{
    auto system = fs::file_time_type::clock::to_sys(fs::last_write_time(path));
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// What the synchronisation told the shell.
struct SyncLog {
    // Runs parallel to failureItems: Failed appends to both, so the same index in each belongs to
    // one report.
    std::vector<int16_t> failures;          // errors reported
    std::vector<int16_t> failureItems;      // alert items
    std::vector<std::string> expanded;      // archive paths
    std::vector<std::string> messages;
    int32_t progressOpened = 0;
    int32_t progressClosed = 0;
};

// Stands in for the backup layer's folder-archive reader: an "archive"
// here is a text file whose first line names the item it expands to (a
// folder with one file "readme"), made writable by everybody so that the
// test sees the synchronisation take that back.
int16_t ExpandTestArchive(const char* archive, const char* destination, void* context)
{
    // Recorded before the archive is read, so the log counts the calls made. The context must
    // point to a SyncLog.
    static_cast<SyncLog*>(context)->expanded.push_back(archive);
    std::string text = xmltest::ReadFile(archive);
    // "tools\n" gives the item "tools". Without a line break, find returns npos and the whole text
    // becomes the name.
    std::string item = text.substr(0, text.find('\n'));
    fs::path folder = fs::path(destination) / item;
    fs::create_directories(folder);
    xmltest::WriteFile((folder / "readme").string(), text);
    fs::permissions(folder, fs::perms::all);
    fs::permissions(folder / "readme", fs::perms::all);
    return 0;
}

// The shell's and the backup layer's side, keeping what it was told.
class LoggingSyncServices final : public ServerFileSyncServices {
public:
    // Keeps the pointer without owning it; the log has to outlive this object.
    explicit LoggingSyncServices(SyncLog* log) : fLog(log) {}
    void Progress(int16_t stage, int32_t, bool) override
    {
        // Each comparison adds 0 or 1, so stages other than open and close leave both counters as
        // they were.
        fLog->progressOpened += stage == kSyncProgressOpen;
        fLog->progressClosed += stage == kSyncProgressClose;
    }
    void Failed(int16_t, int16_t error, int16_t, int16_t item) override
    {
        fLog->failures.push_back(error);
        fLog->failureItems.push_back(item);
    }
    int16_t ExpandArchive(const char* archive, const char* destination) override
    {
        return ExpandTestArchive(archive, destination, fLog);
    }
    void ShowMessage(const char* text) override { fLog->messages.push_back(text); }

private:
    SyncLog* fLog;
};

// Every test gets a fresh client tree, server folder and log, while the settings made in SetUp are
// process-wide and have to be undone in TearDown. Within one test the folders persist, so a second
// Sync meets whatever the first one left in the cache, even though each call starts a new server.
class ServerFileCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterRequestChannel();
        // A fatal failure here skips the test body, and GoogleTest still runs TearDown. The TCP
        // component is looked up only after this load.
        ASSERT_TRUE(LoadNetworkComponentsFrom(""));
        SetConnectionComponent(NetFindComponent(kNetKindTcp));
        // Far below the 300000 that TearDown puts back, so a stalled exchange fails a test sooner.
        SetNetWaitLimit(20000);
        SetServerFileSyncServices(fServices);
    }
    void TearDown() override
    {
        // Runs while the fixture's members still exist: the structure cache is closed before the
        // client tree that holds its file goes away, and the services are reset before fServices
        // is destroyed. The byte order and the update flag are put back because single tests
        // change the conditions they depend on.
        CloseStructureCache();
        SetUpdateClientResources(false);
        ResetServerFileSyncServices();
        UnloadNetworkComponents();
        MainConnectionRecord() = ConnectionRecord();
        ConnectionByteOrder = kConnectionSameOrder;
        SetNetWaitLimit(5 * 60 * 1000);
    }

    // The server's folder of a kind's files.
    std::string ServerKind(int16_t kind) const
    {
        // A kind's files live in a subfolder named by the kind's number. The trailing slash lets
        // callers append a file name directly, and calling this again for an existing folder does
        // no harm.
        std::string folder = fServer.Path() + "/" + std::to_string(kind) + "/";
        fs::create_directories(folder);
        return folder;
    }
    // Starts a server on the files with the options, synchronises the kind
    // and stops the server; the synchronisation's result.
    int16_t Sync(int16_t kind, std::vector<std::string> options = {})
    {
        // The vector is passed by value, so the shared options can be put in front of the test's
        // own without changing the caller's list.
        options.insert(options.begin(), { "--files", fServer.Path() });
        KqServer server(options);
        EXPECT_NE(server.Port(), 0);
        void* address = nullptr;
        int16_t err = kqtest::ConnectToKqServer(server.Port(), &address);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions returning void. A failed connection therefore skips the synchronisation but
        // still passes through the cleanup below, and its error becomes the result.
        EXPECT_EQ(err, 0);
        if (err == 0)
            err = SyncServerFiles(kind, /*showProgressDial=*/false);
        // The client lets go of the connection and its address before the server is stopped. Stop
        // must then return 0, so a server that ends badly fails the test even when the
        // synchronisation succeeded; its log is printed with the failure.
        CloseServerConnection();
        NetFreeAddress(address, ConnectionComponent());
        SetServerAddress(nullptr);
        EXPECT_EQ(server.Stop(), 0) << server.Log();
        return err;
    }

    clientlocal::ClientLocalTree fTree;
    xmltest::TempFolder fServer;
    // Must stay declared before fServices, which is built with its address: members are
    // constructed in declaration order and destroyed in reverse. A test may assign a new SyncLog
    // to it, since the address does not change.
    SyncLog fLog;
    LoggingSyncServices fServices{&fLog};
};

// --- names and the list reply ---

TEST(ServerFileNamesTest, LocalNamesReplaceFolderCharactersAndCutTheExtension)
{
    struct Row {
        const char* server;
        const char* local;
        const char* base;   // without extension
    };
    // The rows pin down the rule: the name is split at its first dot, folder characters and spaces
    // before it become '_', and at most three characters after it are kept unchanged. "Report
    // Tool.bundle.zip" splits into "Report Tool" and "bundle.zip", giving "Report_Tool" plus
    // ".bun". In "../evil" the base is empty and the extension is "./e", so the slash survives;
    // refusing such a result is the job of IsSafeLocalName.
    const Row rows[] = {
        { "Report Tool.bundle.zip", "Report_Tool.bun", "Report_Tool" },
        { "a*b?c:d\\e/f", "a_b_c_d_e_f", "a_b_c_d_e_f" },
        { "plain", "plain", "plain" },
        { "x.a b", "x.a b", "x" },         // the extension is kept as it is
        { "..", "..", "" },
        { "../evil", "../e", "" },
        { "", "", "" },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LocalName(row.server), row.local) << row.server;
        EXPECT_EQ(LocalName(row.server, /*withExtension=*/false), row.base) << row.server;
    }
}

TEST(ServerFileNamesTest, OnlyPlainNamesAreSafe)
{
    struct Row {
        // A std::string rather than a character pointer, so that one row can carry a zero byte in
        // the middle, built with an explicit length of 3.
        std::string name;
        bool safe;
    };
    // Only the exact names "." and ".." are refused for their dots, so "..abc" passes. A slash, a
    // backslash or a zero byte anywhere makes a name unsafe, and so does an empty one.
    const Row rows[] = {
        { "Report_Tool.bun", true }, { "..abc", true }, { "Cache.xml", true },
        { "", false }, { ".", false }, { "..", false }, { "../e", false }, { "/etc", false },
        { "a\\b", false }, { std::string("a\0b", 3), false }, { "x./..", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsSafeLocalName(row.name), row.safe) << row.name;
    unsigned char name[256];
    // The comparison ignores case but covers the whole name, so one extra character at the end is
    // enough to fail it.
    EXPECT_TRUE(IsCacheListFile(Pascal("cache.XML", name)));
    EXPECT_FALSE(IsCacheListFile(Pascal("Cache.xml2", name)));
}

TEST(ServerFileNamesTest, ListReplyIsReadFieldByField)
{
    ServerFileList list;
    Pascal("Base", list.baseName);
    ServerFileEntry entry;
    Pascal("one.txt", entry.name);
    entry.type = FourCC("TEXT");
    entry.creator = FourCC("KQCL");
    // Larger than 2147483647, so a date handled as a signed 32-bit number would not survive the
    // round trip.
    entry.modificationDate = 3800000000u;
    entry.dataLength = 12;
    entry.resourceLength = 3;
    // Two entries, so that the checks on entries[1] also prove the step from one entry to the
    // next.
    list.entries = { entry, entry };
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteServerFileList(list, &bytes), 0);
    ASSERT_EQ(bytes.size(), size_t(kServerFileListHeaderSize + 2 * kServerFileEntrySize));

    ServerFileList back;
    ASSERT_EQ(ParseServerFileList(bytes.data(), int32_t(bytes.size()), &back), 0);
    ASSERT_EQ(back.entries.size(), 2u);
    // Five bytes are the length byte and the four letters of "Base"; the rest of the field is not
    // compared.
    EXPECT_EQ(std::memcmp(back.baseName, list.baseName, 5), 0);
    EXPECT_EQ(back.entries[1].type, entry.type);
    EXPECT_EQ(back.entries[1].modificationDate, entry.modificationDate);
    EXPECT_EQ(back.entries[1].resourceLength, 3);

    // Both bytes of -1 are 0xFF, so the broken count is negative in either byte order.
    const int16_t negative = -1;
    struct Bad {
        const char* fault;
        size_t cutTo;
        size_t at;        // where the bytes below go
        std::vector<uint8_t> bytes;
    };
    // Each row either shortens the good reply or overwrites bytes in it at full length. The count
    // sits at offset 0 and the base name's length byte at 2; an entry starts with its name's
    // length byte, and the request name's follows 32 bytes later. The entry name thus has room for
    // at most 31 characters after its length byte, which makes 32 a length that cannot fit.
    const Bad bad[] = {
        { "an entry short", bytes.size() - 1, 0, {} },
        { "header short", 10, 0, {} },
        { "negative count", bytes.size(), 0,
            { reinterpret_cast<const uint8_t*>(&negative)[0],
                reinterpret_cast<const uint8_t*>(&negative)[1] } },
        { "base name too long", bytes.size(), 2, { 64 } },
        { "entry name too long", bytes.size(), size_t(kServerFileListHeaderSize), { 32 } },
        { "request name too long", bytes.size(), size_t(kServerFileListHeaderSize) + 32, { 40 } },
    };
    for (const Bad& b : bad) {
        std::vector<uint8_t> broken(bytes.begin(), bytes.begin() + ptrdiff_t(b.cutTo));
        std::copy(b.bytes.begin(), b.bytes.end(), broken.begin() + ptrdiff_t(b.at));
        // A new list for every row, so the check that it has no entries shows what this failed
        // parse left behind.
        ServerFileList untouched;
        EXPECT_EQ(ParseServerFileList(broken.data(), int32_t(broken.size()), &untouched),
            kServerFilesErrBadList) << b.fault;
        EXPECT_TRUE(untouched.entries.empty()) << b.fault;
    }

    ServerFileEntry tooLong;
    // Fills the length byte too: 'x' is 120 in ASCII, far more than the field can hold.
    std::memset(tooLong.name, 'x', sizeof tooLong.name);
    list.entries = { tooLong };
    EXPECT_EQ(WriteServerFileList(list, &bytes), kServerFilesErrBadList)
        << "a name that does not fit its field is refused before writing";
}

TEST(ServerFileNamesTest, CacheListRoundTripsThroughTheXmlLayer)
{
    xmltest::TempFolder folder;
    VFile file((folder.Path() + "/Cache.xml").c_str(), kCharSetUTF8);
    {
        // The scope ends the writer's life before the file is read back, so what follows depends
        // only on what Save put on disk. The folder is new, so Load has to succeed without an
        // existing file.
        VClientServerCache cache(&file);
        ASSERT_TRUE(cache.Load());
        // Four parallel lists, one index per archive: "b.zip" goes with "Beta", "Folder" and empty
        // contents. The empty string must come back in its place, or the lists would no longer
        // line up.
        cache.WriteEntries({ "a.zip", "b.zip" }, { "Alpha", "Beta" }, { "File", "Folder" },
            { "one", "" });
        ASSERT_EQ(cache.Save(), kXmlPrefsNoErr);
    }
    // Looks at the raw text as well, because a writer and a reader sharing the same mistake would
    // still pass the round trip.
    const std::string text = xmltest::ReadFile(folder.Path() + "/Cache.xml");
    EXPECT_NE(text.find(kClientServerCacheNamespace), std::string::npos) << text;
    EXPECT_NE(text.find("<ArchiveName>b.zip</ArchiveName>"), std::string::npos) << text;

    std::unique_ptr<VClientServerCache> back = OpenClientServerCacheAt((folder.Path() + "/").c_str());
    ASSERT_NE(back, nullptr);
    std::vector<std::string> archives, names, types, contents;
    back->ReadEntries(archives, names, types, contents);
    EXPECT_EQ(archives, (std::vector<std::string>{ "a.zip", "b.zip" }));
    EXPECT_EQ(names, (std::vector<std::string>{ "Alpha", "Beta" }));
    EXPECT_EQ(types, (std::vector<std::string>{ "File", "Folder" }));
    EXPECT_EQ(contents, (std::vector<std::string>{ "one", "" }));
    EXPECT_EQ(OpenClientServerCacheAt((folder.Path() + "/none/").c_str()), nullptr);
}

// --- synchronising over the wire ---

TEST_F(ServerFileCacheTest, NewChangedAndRemovedFilesAreBroughtUpToDate)
{
    const std::string server = ServerKind(kServerFilesUpgrade);
    std::string big(30000, 0);
    // i * 7 alone repeats every 256 bytes; adding i / 256 shifts each block by one, so byte 0 is 0
    // and byte 256 is 1. The 30000 bytes make fewer than 256 blocks, so no two full blocks are
    // alike and a lost, repeated or swapped piece shows up in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 256);
    xmltest::WriteFile(server + "one.txt", "first");
    xmltest::WriteFile(server + "same.txt", "unchanged");
    xmltest::WriteFile(server + "Report Tool.bundle.zip", big);   // crosses several frames
    // An hour in the past, so the date check below cannot pass merely because the local file has
    // just been written.
    SetAge(server + "one.txt", 3600);

    ASSERT_EQ(Sync(kServerFilesUpgrade), 0);
    EXPECT_EQ(LastToolboxError, 0);
    const std::string local = FolderPath(kClientFolderTemporary, false);
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(xmltest::ReadFile(local + "one.txt"), "first");
    EXPECT_EQ(xmltest::ReadFile(local + "Report_Tool.bun"), big);
    EXPECT_EQ(Permissions(local + "one.txt"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Permissions(local), fs::perms::owner_all);
    EXPECT_NEAR(double(ModificationSeconds(local + "one.txt")),
        double(ModificationSeconds(server + "one.txt")), 1.0) << "the server's date";
    EXPECT_EQ(fLog.progressOpened, 1);
    EXPECT_EQ(fLog.progressClosed, 1);

    // A local copy of the same length and date counts as up to date: it is
    // not fetched again (the changed bytes stay).
    xmltest::WriteFile(local + "same.txt", "UNCHANGED");
    // Has to follow the write above, which sets a new modification time. Both texts are nine
    // characters long, so length and date now agree while the bytes differ.
    fs::last_write_time(local + "same.txt", fs::last_write_time(server + "same.txt"));
    // 14 bytes instead of 5, so the length alone shows the change, however close the dates are.
    xmltest::WriteFile(server + "one.txt", "second version");
    fs::remove(server + "Report Tool.bundle.zip");
    xmltest::WriteFile(server + "two.dat", "new");
    xmltest::WriteFile(local + "stale.tmp", "not on the server");
    fs::create_directories(local + "kept folder");

    // One pass covers each case: a changed file is fetched, a matching one kept, a new one added,
    // and files the server no longer lists are deleted.
    ASSERT_EQ(Sync(kServerFilesUpgrade), 0);
    EXPECT_EQ(xmltest::ReadFile(local + "one.txt"), "second version");
    EXPECT_EQ(xmltest::ReadFile(local + "same.txt"), "UNCHANGED");
    EXPECT_EQ(xmltest::ReadFile(local + "two.dat"), "new");
    EXPECT_FALSE(fs::exists(local + "Report_Tool.bun"));
    EXPECT_FALSE(fs::exists(local + "stale.tmp"));
    EXPECT_TRUE(fs::exists(local + "kept folder")) << "folders are left alone";
    EXPECT_TRUE(fLog.failures.empty());
}

TEST_F(ServerFileCacheTest, DatesWithinTenSecondsCountAsEqual)
{
    const std::string server = ServerKind(kServerFilesUpgrade);
    xmltest::WriteFile(server + "near.txt", "server");
    xmltest::WriteFile(server + "far.txt", "server");
    ASSERT_EQ(Sync(kServerFilesUpgrade), 0);
    const std::string local = FolderPath(kClientFolderTemporary, false);
    // "SERVER" has the same length as "server", which leaves the date as the only thing that can
    // trigger a fetch; the letter case then tells which copy is there.
    for (const char* name : { "near.txt", "far.txt" })
        xmltest::WriteFile(local + name, "SERVER");
    auto serverTime = fs::last_write_time(server + "near.txt");
    fs::last_write_time(local + "near.txt", serverTime + std::chrono::seconds(9));
    // Measured from near.txt, which was written just before far.txt on the server. Going back in
    // time makes the real gap ten seconds or slightly more; going forward could leave it slightly
    // under ten and the file would be kept.
    fs::last_write_time(local + "far.txt", serverTime - std::chrono::seconds(10));
    ASSERT_EQ(Sync(kServerFilesUpgrade), 0);
    EXPECT_EQ(xmltest::ReadFile(local + "near.txt"), "SERVER") << "9 seconds apart: kept";
    EXPECT_EQ(xmltest::ReadFile(local + "far.txt"), "server") << "10 seconds apart: fetched";
}

TEST_F(ServerFileCacheTest, ServerOfTheOtherByteOrderListsAndSendsTheSameFiles)
{
    // The descriptions are loaded before the server of the other order is contacted and unloaded
    // at the end of the test.
    ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0);
    const std::string server = ServerKind(kServerFilesUpgrade);
    xmltest::WriteFile(server + "one.txt", std::string(5000, 'q'));
    xmltest::WriteFile(server + "two.txt", "2");
    EXPECT_EQ(Sync(kServerFilesUpgrade, { "--other-order" }), 0);
    const std::string local = FolderPath(kClientFolderTemporary, false);
    EXPECT_EQ(xmltest::ReadFile(local + "one.txt"), std::string(5000, 'q'));
    EXPECT_EQ(xmltest::ReadFile(local + "two.txt"), "2");
    // A date is a number, so it would come out wrong if its bytes were left unswapped, whereas
    // file contents of single bytes would look the same.
    EXPECT_NEAR(double(ModificationSeconds(local + "two.txt")),
        double(ModificationSeconds(server + "two.txt")), 1.0);
    UnloadByteSwapDescriptions();
}

// A list request that fails used to read as an empty list and delete every
// cached file; the cache now stays and the error is reported.
TEST_F(ServerFileCacheTest, FailedListKeepsTheCacheAndReportsTheError)
{
    const std::string server = ServerKind(kServerFilesUpgrade);
    xmltest::WriteFile(server + "one.txt", "first");
    ASSERT_EQ(Sync(kServerFilesUpgrade), 0);
    const std::string local = FolderPath(kClientFolderTemporary, false);

    // The first synchronisation has filled the cache, so this failing one has something to lose.
    int16_t err = Sync(kServerFilesUpgrade, { "--fail-request", "143" });
    EXPECT_NE(err, 0);
    EXPECT_EQ(LastToolboxError, 1);
    // The log spans both synchronisations, so a count of one also shows that the first reported
    // nothing.
    ASSERT_EQ(fLog.failures.size(), 1u);
    EXPECT_EQ(fLog.failures[0], err);
    EXPECT_EQ(fLog.failureItems[0], kSyncAlertUpgradeItem);
    EXPECT_EQ(xmltest::ReadFile(local + "one.txt"), "first") << "the cache is kept";
}

// A list naming a file outside the folder is refused whole, before
// anything local is written or deleted.
TEST_F(ServerFileCacheTest, ListWithATraversalNameIsRefused)
{
    const std::string server = ServerKind(kServerFilesUpgrade);
    xmltest::WriteFile(server + "one.txt", "first");
    const std::string local = FolderPath(kClientFolderTemporary, true);
    // Not on the server, so an ordinary synchronisation would delete it. That it survives shows
    // the list was refused before deleting, and the absence of one.txt shows it was refused before
    // fetching.
    xmltest::WriteFile(local + "mine.txt", "kept");
    for (const char* name : { "../evil", "..", ".", "x./.." }) {
        // Cleared for each name, because the failures are compared as a whole list with exactly
        // one error.
        fLog = SyncLog();
        EXPECT_EQ(Sync(kServerFilesUpgrade, { "--files-list-add", name }), kServerFilesErrBadName)
            << name;
        EXPECT_EQ(fLog.failures, std::vector<int16_t>{ kServerFilesErrBadName }) << name;
        EXPECT_EQ(xmltest::ReadFile(local + "mine.txt"), "kept") << name;
        EXPECT_FALSE(fs::exists(local + "one.txt")) << name;
        // The path ends in a slash, so the first parent_path only strips that and the second
        // reaches the folder above. The file looked for is "e" because "../evil" is shortened to
        // "../e".
        EXPECT_FALSE(fs::exists(fs::path(local).parent_path().parent_path() / "e")) << name;
    }
    // The same names asked of the server directly are answered as missing.
    EXPECT_EQ(Sync(kServerFilesUpgrade, { "--files-list-add", "a/b" }), 0)
        << "a '/' before the extension becomes '_': the file a_b is missing on the server";
    EXPECT_FALSE(fs::exists(local + "a_b"));
}

TEST_F(ServerFileCacheTest, ArchivesAreExpandedOwnerOnlyAndFollowTheCacheList)
{
    const std::string server = ServerKind(kServerFilesExtras);
    xmltest::WriteFile(server + "tools.zip", "tools\n");
    // The first entry ties the archive to the folder it expands to. The second has a name but no
    // archive, which must produce a message to the user and not a failed synchronisation.
    xmltest::WriteFile(server + "Cache.xml",
        std::string("<?xml version=\"1.0\"?>\n<CacheFiles xmlns=\"") + kCacheListNamespace
            + "\"><File><ArchiveName>tools.zip</ArchiveName><Name>tools</Name>"
              "<Type>Folder</Type><Contents/></File>"
              "<File><ArchiveName/><Name>lost</Name><Type>File</Type><Contents/></File>"
              "</CacheFiles>\n");
    ASSERT_EQ(Sync(kServerFilesExtras), 0);
    const std::string destination = FolderPath(kClientFolderExtras, false);
    ASSERT_EQ(fLog.expanded.size(), 1u);
    // The test archive was expanded with all permissions set, so these exact values can only come
    // from the synchronisation tightening them afterwards.
    EXPECT_EQ(Permissions(destination + "tools"), fs::perms::owner_all);
    EXPECT_EQ(Permissions(destination + "tools/readme"),
        fs::perms::owner_read | fs::perms::owner_write) << "nothing expanded is executable";
    EXPECT_EQ(fLog.messages.size(), 1u) << "one item named without its archive";

    // Deleted by hand: expanded again without being fetched.
    fs::remove_all(destination + "tools");
    ASSERT_EQ(Sync(kServerFilesExtras), 0);
    EXPECT_EQ(fLog.expanded.size(), 2u);
    EXPECT_TRUE(fs::exists(destination + "tools/readme"));

    // Gone from the server: the archive and what it expanded to go.
    fs::remove(server + "tools.zip");
    // The server's Cache.xml still names tools.zip; the archive missing from the server's files is
    // what removes the item. The archive is kept in the extras cache folder and the expanded item
    // in the extras folder, so both are checked.
    ASSERT_EQ(Sync(kServerFilesExtras), 0);
    EXPECT_FALSE(fs::exists(destination + "tools"));
    EXPECT_FALSE(fs::exists(FolderPath(kClientFolderExtrasCache, false) + "tools.zip"));
}

TEST_F(ServerFileCacheTest, CacheListNamingAnItemOutsideTheFolderIsRefused)
{
    const std::string server = ServerKind(kServerFilesExtras);
    // Lies inside the test's own client tree, so even a wrongly followed "../../victim" would
    // touch nothing but test data.
    const std::string victim = fTree.App() + "victim/";
    fs::create_directories(victim);
    xmltest::WriteFile(victim + "precious", "x");
    xmltest::WriteFile(server + "tools.zip", "tools\n");
    xmltest::WriteFile(server + "Cache.xml",
        std::string("<?xml version=\"1.0\"?>\n<CacheFiles xmlns=\"") + kCacheListNamespace
            + "\"><File><ArchiveName>tools.zip</ArchiveName><Name>../../victim</Name>"
              "<Type>Folder</Type><Contents/></File></CacheFiles>\n");
    EXPECT_EQ(Sync(kServerFilesExtras), kServerFilesErrBadName);
    EXPECT_TRUE(fLog.expanded.empty()) << "refused before expanding";
    // With the archive gone from the server, the item named by the list would be due for deletion,
    // so the second run tests the name check on that path too.
    fs::remove(server + "tools.zip");
    EXPECT_EQ(Sync(kServerFilesExtras), kServerFilesErrBadName) << "and before deleting";
    EXPECT_EQ(xmltest::ReadFile(victim + "precious"), "x");
}

// --- the structure cache ---

class StructureCacheTest : public ServerFileCacheTest {
protected:
    // The server's image: a resource file holding 'TEST' 128.
    void MakeImage(const std::string& data)
    {
        const std::string path = fServer.Path() + "/structure.res";
        // Starting from a new file keeps exactly one 'TEST' 128 in the image when a test calls
        // this repeatedly.
        fs::remove(path);
        TbCreateResFile(path.c_str());
        int16_t ref = TbOpenResFile(path.c_str());
        ASSERT_NE(ref, -1);
        Handle h = TbNewHandle(int32_t(data.size()));
        std::memcpy(*h, data.data(), data.size());
        const unsigned char noName[1] = { 0 };
        TbAddResource(h, FourCC("TEST"), 128, noName);
        TbUpdateResFile(ref);
        TbCloseResFile(ref);
    }
    // The cache's 'TEST' 128 and its stored check value.
    std::string CachedData(int32_t* check)
    {
        // A closed cache gives "<not open>" and a missing 'TEST' resource gives an empty string,
        // so a failed comparison tells the two apart. When no check value is stored, the caller's
        // variable is left unchanged.
        int16_t ref = StructureCacheRefNum();
        if (ref == -1)
            return "<not open>";
        int16_t previous = TbCurResFile();
        // TbGet1Resource searches only the current resource file, so the cache is made current for
        // the lookups. The data is copied into a string before the previous file is selected
        // again.
        TbUseResFile(ref);
        Handle test = TbGet1Resource(FourCC("TEST"), 128);
        Handle stored = TbGet1Resource(FourCC("KQKQ"), 0);
        std::string data = test != nullptr ? std::string(*test, size_t(TbGetHandleSize(test))) : "";
        if (stored != nullptr) {
            // The value is stored with its highest byte first, whatever the machine's order: 00 01
            // 00 05 gives 0x00010005. Widening to uint32_t before shifting keeps the top byte out
            // of a signed int's sign bit.
            const uint8_t* p = reinterpret_cast<const uint8_t*>(*stored);
            *check = int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        }
        TbUseResFile(previous);
        return data;
    }
};

TEST_F(StructureCacheTest, CacheIsKeptWhileTheWholeCheckValueIsTheSame)
{
    MakeImage("first image");
    ASSERT_EQ(Sync(kServerFilesStructure, { "--check-value", "00010005", "--files-base", "My Base" }), 0);
    // The base name passes through the same replacement as file names, so the space in "My Base"
    // becomes '_'.
    EXPECT_EQ(StructureCachePath(), FolderPath(kClientFolderLocal, false) + "My_Base.res");
    EXPECT_EQ(Permissions(StructureCachePath()), fs::perms::owner_read | fs::perms::owner_write);
    int32_t check = 0;
    EXPECT_EQ(CachedData(&check), "first image");
    EXPECT_EQ(check, 0x00010005);
    EXPECT_EQ(StructureCacheCheck(), 0x00010005);
    // Closed so that the next synchronisation has to open the cache from disk and decide afresh
    // whether to keep it.
    CloseStructureCache();

    struct Step {
        const char* checkValue;
        bool updateFlag;
        const char* expected;
        const char* why;
    };
    const Step steps[] = {
        { "00010005", false, "first image", "same value: kept" },
        // Only the high half differs: a different structure, rebuilt (its
        // low half alone used to be compared, which kept a stale cache).
        { "00020005", false, "second image", "high half differs: rebuilt" },
        { "00020005", true, "third image", "the update flag rebuilds" },
    };
    // Matched to steps by index. In the first step the server already holds "second image", yet
    // "first image" is expected because the check value is unchanged; the same image is taken in
    // the second step once the value becomes 00020005. The third keeps that value, so only the
    // update flag can cause the rebuild.
    const char* images[] = { "second image", "second image", "third image" };
    for (size_t i = 0; i < 3; ++i) {
        MakeImage(images[i]);
        SetUpdateClientResources(steps[i].updateFlag);
        ASSERT_EQ(Sync(kServerFilesStructure,
                      { "--check-value", steps[i].checkValue, "--files-base", "My Base" }), 0)
            << steps[i].why;
        EXPECT_EQ(CachedData(&check), steps[i].expected) << steps[i].why;
        // The option is hexadecimal text, hence base 16. After a rebuild the stored value must be
        // the new one, or the next comparison would be made against the old structure.
        EXPECT_EQ(uint32_t(check), std::stoul(steps[i].checkValue, nullptr, 16)) << steps[i].why;
        CloseStructureCache();
    }
    EXPECT_TRUE(fLog.failures.empty());
}

TEST_F(StructureCacheTest, AnImageThatIsNoResourceFileFailsAndLeavesNoCache)
{
    // Plain text in place of a resource file, so the server has an image to offer but it cannot be
    // opened as a cache. The failure must be reported once and leave neither an open reference nor
    // a file that a later synchronisation could take for a valid cache.
    xmltest::WriteFile(fServer.Path() + "/structure.res", "not a resource file");
    EXPECT_NE(Sync(kServerFilesStructure), 0);
    EXPECT_EQ(fLog.failures.size(), 1u);
    EXPECT_EQ(StructureCacheRefNum(), -1);
    EXPECT_FALSE(fs::exists(StructureCachePath()));
}

} // namespace

// kqserver: the development server. Serves the resources of a folder of
// pseudo resource files to clients over TCP until SIGTERM or SIGINT, then
// stops cleanly (a temporary folder it made goes with it). Every file and
// folder it makes is its owner's alone.
#include "server/PgRecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/ServedUsers.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "server/ServerSecurityLog.h"
#include "server/tcp/TcpServer.h"

#include "protocol/PasswordScramble.h"
#include "protocol/ProgramVersion.h"
#include "protocol/StructureFormat.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/PseudoResManager.h"
#include "platform/native/NativeFileSecurity.h"
#include "platform/native/NativeSocket.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Written by the signal handler and read by the main loop; volatile sig_atomic_t is the kind of
// object the language lets a handler set.
volatile std::sig_atomic_t sStop = 0;
// The server whose wait a signal ends.
TcpServer* volatile sServer = nullptr;

// Runs in signal context, so it does no more than set the flag and wake the server. All closing
// and deleting is left to main, after its loop has ended.
void OnSignal(int)
{
    // Set before the wake, so that the loop finds the flag already raised when its wait returns. A
    // signal that comes before the server is published still leaves the flag for the loop's first
    // test.
    sStop = 1;
    if (sServer != nullptr)
        sServer->Wake();
}

// The descriptors kept out of the connections' reach: the store's files,
// the listener, the search socket and the wake pipe.
constexpr int32_t kReservedDescriptors = 32;

void PrintHelp()
{
    // The text is itself the printf format, so a percent sign added to it must be doubled. The
    // defaults it quotes are typed by hand and have to be changed together with the constants and
    // option structures that set them.
    std::printf(
        "usage: kqserver [options]\n"
        "  --port N         port to listen on (default 19813; 0 chooses a free one)\n"
        "  --listen ADDR    IPv4 address to listen on (default 127.0.0.1)\n"
        "  --name NAME      the server's name in its greeting (default \"KQ Server\")\n"
        "  --folder PATH    the folder of the served files \"Structure\" and \"StructureData\"\n"
        "                   (default: a new temporary folder, empty); the records of the\n"
        "                   structure it holds are kept in \"Records.sqlite\" there. A folder\n"
        "                   without \"Structure\" is refused unless --create is given\n"
        "  --create         make the folder and an empty structure in it when it has none\n"
        "  --store URL      keep the records in the PostgreSQL database the URL names\n"
        "                   (postgresql://[user@]host[:port]/database[?options], libpq's\n"
        "                   form) instead of \"Records.sqlite\"; the password comes from\n"
        "                   PGPASSWORD or ~/.pgpass, never the URL. Several servers may\n"
        "                   serve one database: they share record locks, record numbers\n"
        "                   and semaphores (see docs/postgresql.md)\n"
        "  --time SECONDS   idle time-out of connections, kept with keep-alives (default none)\n"
        "  --mask HEX       payload masking word of every link (default none)\n"
        "  --server-version HEX    the version answered to clients (default F0010808)\n"
        "  --oldest-client HEX     the oldest client version accepted (default F0010805)\n"
        "  --other-order    write numbers in the byte order other than this machine's\n"
        "  --files DIR      the files offered to the clients' file caches: DIR/0 .. DIR/15\n"
        "                   hold each kind's files, DIR/structure.res the structure's image\n"
        "                   (default: the folder's \"files\" when it has one). kqclient needs\n"
        "                   them to open the database\n"
        "  --files-base NAME       the base name of the clients' structure cache\n"
        "                          (default \"Structure\"; the sample's is \"Sample\")\n"
        "  --check-value HEX       the structure's check value (default: a hash of the image)\n"
        "  --cert FILE      take connections through TLS with this PEM certificate...\n"
        "  --key FILE       ...and this PEM private key (when neither file exists, a new\n"
        "                   key, readable by its owner only, and a self-signed certificate\n"
        "                   are made there)\n"
        "  --published NAME the class of servers it answers searches for (default \"KQ Server\")\n"
        "  --no-search      do not answer server searches (UDP on the same port)\n"
        "  --allow +PATTERN|-PATTERN  admit (+) or refuse (-) the peers whose dotted\n"
        "                   address matches ('*' any run, '?' one character); repeatable,\n"
        "                   the first match decides, no match refuses; none: every peer\n"
        "  --password-key TEXT  the key of the passwords' scrambled wire form (1 to 255\n"
        "                   characters; default: the peers' usual key)\n"
        "  --max-connections N  connections served at once (default: the descriptor\n"
        "                   limit less 32); at the bound the oldest connection that has\n"
        "                   not logged in makes room, and a newcomer is refused when all have\n"
        "                   logged in\n"
        "  --max-links N    links of one connection (default 256); past it the\n"
        "                   connection closes\n"
        "  --max-clients N  clients (links) served at once, at most 32767 (default 4096);\n"
        "                   past it a new link is closed unanswered\n"
        "  --login-time SECONDS  how long a connection may stay without logging in\n"
        "                   (default 120; 0 no limit; on a server without users,\n"
        "                   identifying is enough)\n"
        "  --security-log FILE  also write failed log-ins and other security events to\n"
        "                   FILE (appended); without it they go to syslog, or to the\n"
        "                   error stream when the system has no syslog socket\n"
        "  --login-free N   failed log-ins in a row, per address and per user, that\n"
        "                   cost nothing (default 3); each further one doubles the wait\n"
        "  --login-wait SECONDS  the longest wait after failed log-ins (default 60)\n"
        "  --login-addresses N   the most source addresses whose failures are\n"
        "                   counted at once (default 4096; the least weighty makes room)\n"
        "  --resource-limit BYTES  the largest resource a client may write (default\n"
        "                   16777216, 16 MiB); a larger one is refused unwritten\n"
        "  --version        print the program's version\n"
        "  -h, --help       this text\n"
        "Options for tests only (they make the server misbehave on purpose):\n"
        "  --busy N         answer \"busy\" to the first N requests\n"
        "  --announce       send progress and a message before every reply\n"
        "  --drop-after N   drop the TCP connection when request N+1 arrives\n"
        "  --files-list-add NAME   list NAME among every kind's files\n"
        "  --fail-request CODE     answer every request CODE with -1\n"
        "The users and groups are served from \"Structure.users\" in the folder (made\n"
        "by kqstructure from the description's user and group statements); it holds\n"
        "salted password hashes only, and no password leaves the server.\n"
        "On start it prints \"listening on ADDR:PORT\"; SIGTERM stops it.\n"
        "Example: serve the sample built by scripts/run.sh (build/release/sample) to\n"
        "  kqclient --server 127.0.0.1:19813 --user Alice --password-stdin:\n"
        "  kqserver --folder build/release/sample --files-base Sample\n");
}

// Reads the whole text as one unsigned number in the given base, 10 for counts and 16 for versions
// and masks. The output is written on success only, so a default held there survives a failure. A
// null text, as from an option that ends the command line, is refused like an empty one.
bool ParseNumber(const char* text, int base, uint32_t* out)
{
    if (text == nullptr || *text == 0)
        return false;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, base);
    // The end pointer must have reached the terminator: "12a" stops at the letter and is refused.
    // The bound keeps the cast to 32 bits from dropping high bits where unsigned long is wider.
    if (*end != 0 || value > 0xFFFFFFFFul)
        return false;
    *out = uint32_t(value);
    return true;
}

// Makes a new folder "kqserver-XXXXXX" in the system's temporary folder
// ($TMPDIR, else /tmp), its owner's alone; false when it cannot.
bool MakeTemporaryFolder(std::string* folder)
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    // The library reports an error when, for instance, TMPDIR names something that is not a
    // directory; the fixed folder is used then.
    if (error)
        base = "/tmp";
    std::string pattern = (base / "kqserver-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable array with
    // its own terminator, not the string's constant text.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr)
        return false;
    *folder = buffer.data();
    return true;
}

bool IsLoopback(uint32_t address)
{
    return (address >> 24) == 127;
}

bool ParseAddress(const char* text, uint32_t* out)
{
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255
        || c > 255 || d > 255)
        return false;
    *out = a << 24 | b << 16 | c << 8 | d;
    return true;
}

// stat follows symbolic links, so a link to a regular file counts as one. A path that is missing
// or cannot be reached gives false, the same answer as for a folder.
bool IsFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The reverse of ParseAddress: each part is shifted down and cut to eight bits, so 7F000001 hex
// becomes 127.0.0.1.
std::string DottedAddress(uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "."
        + std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

// Why the listener could not start: the listening port is tried once more
// here, as the network component does (with address reuse), so that its
// error names the cause; the component only answers that the link failed.
std::string ListenErrorText(const TcpServerOptions& options)
{
    const std::string where = DottedAddress(options.listenAddress) + ":" + std::to_string(options.port);
    // With port 0 the system picks a free port, so a second attempt would try a different one and
    // could tell nothing about the first failure.
    if (options.port == 0)
        return "the listener on " + where + " failed";
    // errno is read before anything else runs: the failed bind set it (the
    // close of the failed socket leaves it).
    errno = 0;
    const int32_t probe = NativeSocketListen(options.listenAddress, options.port, 1);
    const int cause = errno;
    // The second attempt worked, so the port itself is not the cause now, or no longer is. The
    // trial socket is closed again and only the general text is given.
    if (probe != kNativeNoSocket) {
        NativeSocketClose(probe);
        return "the listener on " + where + " failed";
    }
    if (cause == EADDRINUSE)
        return "the port " + std::to_string(options.port) + " on " + DottedAddress(options.listenAddress)
            + " is in use by another program (choose another with --port N, or --port 0 for a free one)";
    if (cause == EACCES)
        return "this user may not listen on the port " + std::to_string(options.port)
            + " (ports below 1024 need privileges)";
    if (cause == EADDRNOTAVAIL)
        return "the address " + DottedAddress(options.listenAddress) + " is not one of this machine's";
    // Any other cause is named by the system's own text for the error number saved above.
    return "cannot listen on " + where + ": " + std::strerror(cause);
}

} // namespace

// Runs in four stages: read the options, check and prepare the folder, open the files and records
// and set up the dispatcher, then serve until a signal. Errors found while opening are gathered in
// err, so that the common clean-up at the end still runs. The exit status is 0 after a normal
// stop, --help or --version, 1 when the server cannot start and 2 for a bad command line.
int main(int argc, char** argv)
{
    TcpServerOptions options;
    int32_t maxClients = RequestDispatcher::kDefaultMaxClients;
    std::string folder;
    uint32_t serverVersion = kServerVersionNumber;
    uint32_t oldestClient = kServerOldestClientVersion;
    bool otherOrder = false;
    ServerFilesOptions files;
    std::vector<int16_t> failingRequests;
    std::string passwordKey;
    bool create = false;
    std::string storeUrl;
    int32_t resourceLimit = RequestDispatcher::kDefaultResourceSizeLimit;
    LogInThrottle::Limits logInLimits;
    std::string securityLog;
    // Options without a value end their branch with continue. Those with a value fall through to
    // the check of ok and the extra step of i at the bottom, which passes over the value. A new
    // option without a value must continue too, or the argument after it is swallowed.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Null when the option is the last argument, so each branch that takes a value must test
        // for that before using it; ParseNumber does so itself.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint32_t number = 0;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        } else if (arg == "--version") {
            std::printf("kqserver %s\n", kProgramVersion);
            return 0;
        } else if (arg == "--announce") {
            options.announce = true;
            continue;
        } else if (arg == "--other-order") {
            otherOrder = true;
            continue;
        } else if (arg == "--allow") {
            // The sign is part of the value and counts towards the limit of 63 characters. The
            // filters are kept in the order given, which matters because the first match decides.
            ok = value != nullptr && (value[0] == '+' || value[0] == '-') && std::strlen(value) < 64;
            if (ok)
                options.addressFilter.emplace_back(value);
        } else if (arg == "--create") {
            create = true;
            continue;
        } else if (arg == "--no-search") {
            options.answerSearches = false;
            continue;
        } else if (arg == "--cert" || arg == "--key") {
            ok = value != nullptr && *value != 0;
            // The conditional picks which of the two strings is assigned, so one branch serves
            // both options.
            if (ok)
                (arg == "--cert" ? options.certificatePath : options.keyPath) = value;
        } else if (arg == "--published") {
            ok = value != nullptr && *value != 0 && std::strlen(value) <= 31;
            if (ok)
                options.publishedName = value;
        } else if (arg == "--port") {
            // The number is stored even when the check failed. That does no harm, because a false
            // ok ends the program below before the options are used. The other numeric branches
            // work the same way.
            ok = ParseNumber(value, 10, &number) && number <= 65535;
            options.port = uint16_t(number);
        } else if (arg == "--listen") {
            ok = value != nullptr && ParseAddress(value, &options.listenAddress);
        } else if (arg == "--name") {
            ok = value != nullptr && std::strlen(value) <= 63;
            if (ok)
                options.name = value;
        } else if (arg == "--store") {
            ok = value != nullptr && *value != 0;
            // A wrong kind of location gets its own message here, since the general one below
            // would not say what is expected.
            if (ok && !IsPostgresLocation(value) && std::strcmp(value, "sqlite") != 0) {
                std::fprintf(stderr, "kqserver: --store takes a postgresql:// URL (or \"sqlite\", the default)\n");
                return 2;
            }
            // The word "sqlite" leaves storeUrl as it is; an empty storeUrl is what selects the
            // record file in the folder further down.
            if (ok && std::strcmp(value, "sqlite") != 0)
                storeUrl = value;
        } else if (arg == "--folder") {
            ok = value != nullptr;
            if (ok)
                folder = value;
        } else if (arg == "--time") {
            ok = ParseNumber(value, 10, &number) && number <= 32767 * 3;
            options.timeSeconds = int32_t(number);
        } else if (arg == "--mask") {
            ok = ParseNumber(value, 16, &options.maskWord);
        } else if (arg == "--server-version") {
            ok = ParseNumber(value, 16, &serverVersion);
        } else if (arg == "--oldest-client") {
            ok = ParseNumber(value, 16, &oldestClient);
        } else if (arg == "--max-connections") {
            ok = ParseNumber(value, 10, &number) && number >= 1 && number < 1000000;
            options.maxConnections = int32_t(number);
        } else if (arg == "--max-links") {
            ok = ParseNumber(value, 10, &number) && number >= 1 && number <= 32767;
            options.maxLinks = int32_t(number);
        } else if (arg == "--max-clients") {
            ok = ParseNumber(value, 10, &number) && number >= 1 && number <= 32767;
            maxClients = int32_t(number);
        } else if (arg == "--login-time") {
            ok = ParseNumber(value, 10, &number) && number <= 86400;
            options.logInSeconds = int32_t(number);
        } else if (arg == "--resource-limit") {
            ok = ParseNumber(value, 10, &number) && number >= 1 && number <= 0x7FFFFFFFu;
            resourceLimit = int32_t(number);
        } else if (arg == "--security-log") {
            ok = value != nullptr && *value != 0;
            if (ok)
                securityLog = value;
        } else if (arg == "--login-free") {
            ok = ParseNumber(value, 10, &number) && number <= 1000;
            logInLimits.freeFailures = int32_t(number);
        } else if (arg == "--login-wait") {
            ok = ParseNumber(value, 10, &number) && number >= 1 && number <= 86400;
            logInLimits.longestWait = number;
        } else if (arg == "--login-addresses") {
            ok = ParseNumber(value, 10, &number) && number >= 1 && number <= 1000000;
            logInLimits.mostAddresses = int32_t(number);
        } else if (arg == "--busy") {
            ok = ParseNumber(value, 10, &number) && number < 1000000;
            options.busyReplies = int32_t(number);
        } else if (arg == "--drop-after") {
            ok = ParseNumber(value, 10, &number) && number < 1000000;
            options.dropAfter = int32_t(number);
        } else if (arg == "--files") {
            ok = value != nullptr && *value != 0;
            if (ok)
                files.folder = value;
        } else if (arg == "--files-base") {
            ok = value != nullptr && std::strlen(value) <= 63;
            if (ok)
                files.baseName = value;
        } else if (arg == "--check-value") {
            // The flag is kept apart from the number so that a given check value of 0 can be told
            // from none given.
            ok = ParseNumber(value, 16, &files.checkValue);
            files.hasCheckValue = ok;
        } else if (arg == "--files-list-add") {
            ok = value != nullptr && std::strlen(value) <= 31;
            if (ok)
                files.extraNames.push_back(value);
        } else if (arg == "--password-key") {
            ok = value != nullptr && *value != 0 && std::strlen(value) <= 255;
            if (ok)
                passwordKey = value;
        } else if (arg == "--fail-request") {
            ok = ParseNumber(value, 10, &number) && number < 32768;
            // The bound of 32767 makes the cast to a signed 16-bit request code exact. The codes
            // are only collected here, as the dispatcher does not exist yet.
            failingRequests.push_back(int16_t(number));
        } else {
            std::fprintf(stderr, "kqserver: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
        // One check for all options with a value. Each branch only sets ok, and the name of the
        // offending option is taken from arg.
        if (!ok) {
            std::fprintf(stderr, "kqserver: bad or missing value for %s\n", arg.c_str());
            return 2;
        }
        // Steps over the value just used; the loop's own step then moves on to the next option.
        ++i;
    }

    // True when exactly one of the two paths is set. Both empty means plain connections, both set
    // means TLS.
    if (options.certificatePath.empty() != options.keyPath.empty()) {
        std::fprintf(stderr, "kqserver: --cert and --key go together\n");
        return 2;
    }
    // The store's files (the structure, the data, the records and SQLite's
    // journal files beside them) hold everything served: 0600, folders 0700.
    (void)NativeCreateOwnerOnly();
    // Signals only ask the loop below to end, so that everything is closed
    // and the temporary folder removed.
    std::signal(SIGTERM, OnSignal);
    // Installed before any folder or file is made, so from here on a stop signal no longer kills
    // the process halfway. One that comes during the set-up is kept in sStop, and the loop then
    // ends without a step.
    std::signal(SIGINT, OnSignal);
    // Writing to a socket whose peer has gone would otherwise end the process; ignored, the write
    // fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Tested before anything is created, so a mistyped path is reported and no empty database
    // appears there. An empty folder option is not an error: it asks for a temporary folder.
    if (!folder.empty() && !create && !IsFile(folder + "/Structure")) {
        std::fprintf(stderr,
            "kqserver: the folder %s holds no structure (no file \"Structure\"); build one with\n"
            "kqstructure, or give --create to start an empty one there\n",
            folder.c_str());
        return 1;
    }
    // A folder that exists already is fine, so EEXIST is let through. Only the last part of the
    // path is made; its parent must exist.
    if (!folder.empty() && create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "kqserver: cannot make the folder %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    // The structure's files for the clients' caches, when the folder has them.
    if (!folder.empty() && files.folder.empty() && IsDirectory(folder + "/files"))
        files.folder = folder + "/files";
    // Made before the resource manager and the objects of the block below, and deleted after all
    // of them, so the global is valid for their whole life.
    gMemoryMgr = new VMemoryMgr_Mac();
    std::string temporaryFolder;
    if (folder.empty()) {
        if (!MakeTemporaryFolder(&folder)) {
            std::fprintf(stderr, "kqserver: cannot make a folder for the served files\n");
            return 1;
        }
        // Remembered only for a folder made here. The removal at the end goes by this name, so a
        // folder given by the user is never deleted. There is no early return after this point, so
        // each later failure still reaches the removal.
        temporaryFolder = folder;
    }
    if (!IsLoopback(options.listenAddress) && options.certificatePath.empty())
        std::fprintf(stderr,
            "kqserver: warning: listening on an address other than loopback without TLS (--cert, --key):\n"
            "  passwords cross the network merely scrambled with a fixed key, which is not encryption\n");
    int status = 0;
    {
        CreatePseudoResManager();
        // The order of declarations in this block matters, since they are destroyed in reverse:
        // the server first, then the dispatcher it refers to, then the database whose raw pointers
        // the dispatcher holds, and this store last.
        ServerResourceStore store;
        int32_t ref = 0;
        int32_t structureRef = 0;
        std::string base = folder + "/";
        // The first error is kept and the later steps are skipped, because each of them tests err
        // before it runs.
        int16_t err = store.AddFile((base + "Structure").c_str(), FourCC("BAS5"), &structureRef);
        if (err == 0)
            err = store.AddFile((base + "StructureData").c_str(), FourCC("AlDB"), &ref);
        // The records of the structure served, when the structure file holds one.
        ServedDatabase database;
        if (err == 0) {
            std::string why;
            int16_t dbErr = OpenServedDatabase(store, structureRef,
                storeUrl.empty() ? base + "Records.sqlite" : storeUrl, &database, &why);
            // A structure file that holds no structure yet is no failure, as with a folder just
            // created. The server then starts without opened records, while any other error stops
            // the start.
            if (dbErr != 0 && dbErr != kErrStructureMissing) {
                if (!storeUrl.empty())
                    std::fprintf(stderr, "kqserver: cannot open the records in PostgreSQL: %s\n", why.c_str());
                else
                    std::fprintf(stderr, "kqserver: cannot open the records (error %d)\n", int(dbErr));
                err = dbErr;
            }
        }
        RequestDispatcher dispatcher(store);
        if (!passwordKey.empty()) {
            // The key is passed as a Pascal string, length byte first: "abc" becomes 3, a, b, c.
            // Option parsing allows at most 255 characters, which fit the length byte and, with
            // it, fill the 256 bytes exactly.
            unsigned char key[256];
            key[0] = uint8_t(passwordKey.size());
            std::memcpy(key + 1, passwordKey.data(), passwordKey.size());
            dispatcher.Users().SetScrambleKey(key);
        }
        if (err == 0) {
            // The path is built from the folder whatever the record store is, so users come from
            // there with PostgreSQL too.
            int16_t usersErr = dispatcher.Users().Load(base + kUsersFileName);
            if (usersErr != 0) {
                std::fprintf(stderr, "kqserver: cannot read the users (error %d)\n", int(usersErr));
                err = usersErr;
            }
        }
        // Raw pointers are handed over and the database variable keeps ownership, so it must live
        // as long as the dispatcher and its pointers must be replaced whenever its contents are.
        dispatcher.SetRecordStore(database.structure.get(), database.store.get());
        // A table added or changed by a client: the records open again for
        // the structure as it now is (a failure keeps the records as they were).
        const std::string recordsPath = storeUrl.empty() ? base + "Records.sqlite" : storeUrl;
        // Captures the local objects by reference, which holds because the dispatcher that keeps
        // the function is destroyed before the store and the database. The path and the file
        // reference are copied.
        dispatcher.SetStructureReload([&store, &database, &dispatcher, structureRef, recordsPath] {
            // Without a record store opened at the start there is nothing to replace, so a change
            // of the structure leaves the records unopened.
            if (database.store == nullptr)
                return;
            ServedDatabase reopened;
            // The new set is opened into a separate variable while the old one is still in place,
            // so returning here leaves the dispatcher's pointers valid.
            if (OpenServedDatabase(store, structureRef, recordsPath, &reopened) != 0)
                return;
            // The dispatcher is pointed at the new objects before the assignment below releases
            // the old ones. The move passes on ownership without moving the objects themselves, so
            // these pointers stay good.
            dispatcher.Records().structure = reopened.structure.get();
            dispatcher.Records().store = reopened.store.get();
            database = std::move(reopened);
        });
        dispatcher.SetVersions(serverVersion, oldestClient);
        // The data file's name for the clients: the records' file, or the
        // database's URL without its options.
        dispatcher.SetDataFileName(storeUrl.empty() ? base + "Records.sqlite" : storeUrl.substr(0, storeUrl.find('?')));
        dispatcher.SetFilesOptions(files);
        dispatcher.SetLogFolder(folder);
        // Done after the dispatcher is built, so that the test handler is set for each listed
        // code. It ignores the call's contents and answers -1.
        for (int16_t code : failingRequests) {
            dispatcher.SetHandler(code, [](RequestDispatcher&, const RequestCall&,
                                            DispatchResult* result) { result->error = -1; });
        }
        // Takes the opposite of this machine's order: little on a big-endian machine and big on
        // the others. Without the option the dispatcher's own setting stays.
        if (otherOrder)
            dispatcher.SetWireOrder(HostByteOrder() == kByteOrderBig ? kByteOrderLittle : kByteOrderBig);
        dispatcher.SetMaxClients(maxClients);
        dispatcher.SetResourceSizeLimit(resourceLimit);
        dispatcher.Users().LogIns().SetLimits(logInLimits);
        // A log that cannot be opened stops the start, so that events the user asked to have on
        // file are not left out of it unnoticed.
        if (!securityLog.empty() && !SetSecurityLogFile(securityLog)) {
            std::fprintf(stderr, "kqserver: cannot open the security log %s: %s\n", securityLog.c_str(),
                std::strerror(errno));
            err = -1;
        }
        // Zero means the option was not given, as parsing accepts 1 at least. A limit of 1024
        // descriptors gives 992 connections, and a limit of 20 would give -12 but is raised to 1.
        // INT32_MAX is taken as no limit, and the setting stays 0.
        if (options.maxConnections == 0) {
            int32_t limit = NativeDescriptorLimit();
            options.maxConnections = limit == INT32_MAX ? 0 : std::max(1, limit - kReservedDescriptors);
        }
        // Built even when an earlier step failed, but started only when err is 0. It comes after
        // the dispatcher's set-up and the final connection bound, so nothing is changed under a
        // running server.
        TcpServer server(dispatcher, options);
        if (err != 0) {
            std::fprintf(stderr, "kqserver: cannot start (error %d)\n", int(err));
            status = 1;
        } else if ((err = server.Start()) != 0) {
            // The text is worked out only now, after the failed start, by trying the port a second
            // time.
            std::fprintf(stderr, "kqserver: cannot start: %s (error %d)\n", ListenErrorText(options).c_str(),
                int(err));
            status = 1;
        } else {
            uint32_t ip = options.listenAddress;
            // The port is asked of the server, not taken from the options, because with --port 0
            // the number is known only once it listens.
            std::printf("listening on %u.%u.%u.%u:%u\n", ip >> 24, (ip >> 16) & 0xFF,
                (ip >> 8) & 0xFF, ip & 0xFF, unsigned(server.Port()));
            // Output to a pipe or a file is buffered in full, so without the flush a script
            // waiting for this line would not see it while the server runs.
            std::fflush(stdout);
            // The loop sleeps until traffic comes, a connection's timer is
            // due or a signal wakes it.
            sServer = &server;
            // The flag is tested before each step, so a signal that came before the server was
            // published to the handler ends the loop at once. A later one wakes the wait inside
            // the step.
            while (sStop == 0)
                server.Step(TcpServer::kWaitForTimers);
            // Cleared before the server is stopped and destroyed, so that a second signal during
            // the closing does not reach a server that is going away.
            sServer = nullptr;
            server.Stop();
        }
    }
    // Comes after the block's end, when the server, the dispatcher, the records and the resource
    // store are gone; the memory manager goes last.
    DisposePseudoResManager();
    delete gMemoryMgr;
    gMemoryMgr = nullptr;
    if (!temporaryFolder.empty()) {
        std::error_code error;
        // This form reports through the error object instead of throwing. A failed removal is only
        // printed and leaves the exit status as it was.
        std::filesystem::remove_all(temporaryFolder, error);
        if (error)
            std::fprintf(stderr, "kqserver: cannot remove %s: %s\n", temporaryFolder.c_str(), error.message().c_str());
    }
    return status;
}

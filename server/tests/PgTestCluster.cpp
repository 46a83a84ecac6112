/*
 * Makes a throwaway PostgreSQL cluster for the tests and hands out databases in it. The first call
 * of Shared finds the programs, makes a temporary folder, runs initdb and starts the server; the
 * outcome, good or bad, is kept in static variables for later callers. Tools run through the shell
 * in RunTool, statements through libpq in Query. fStarted records whether the server runs and
 * decides what starting and stopping do. At exit the server is stopped before its folder is
 * removed.
 */
#include "server/tests/PgTestCluster.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace kqtest {

namespace {

// The newest PostgreSQL's programs installed the Debian way, else those on
// the PATH (pg_config's folder).
std::string FindPostgresPrograms()
{
    // A missing folder sets the error code and leaves the loop nothing to visit, where the plain
    // constructor would throw.
    std::error_code error;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb"))
            found.push_back((entry.path() / "bin").string());
    }
    // Shorter paths sort first, so version 99 comes before 100, which plain text order would turn
    // round; the last one is taken.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    if (!found.empty())
        return found.back();
    for (const char* folder : { "/usr/bin", "/usr/local/bin", "/usr/local/pgsql/bin" }) {
        if (std::filesystem::exists(std::string(folder) + "/initdb"))
            return folder;
    }
    return "";
}

// A port no one listens on now.
int FreePort()
{
    // Binding to port 0 makes the kernel choose a port, and getsockname reads it back. Nothing
    // holds it once the socket is closed; 0 means that none was found.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

std::unique_ptr<PgTestCluster> sCluster;
std::string sWhy;
// One attempt per program: after a failure later callers get null and the same reason at once.
bool sTried = false;

void StopShared()
{
    sCluster.reset();
}

} // namespace

PgTestCluster* PgTestCluster::Shared(std::string* why)
{
    if (!sTried) {
        sTried = true;
        std::unique_ptr<PgTestCluster> cluster(new PgTestCluster());
        if (cluster->Start(&sWhy)) {
            sCluster = std::move(cluster);
            std::atexit(&StopShared);
        }
    }
    if (sCluster == nullptr && why != nullptr)
        *why = "PostgreSQL cannot start here: " + sWhy;
    return sCluster.get();
}

int PgTestCluster::RunTool(const std::string& commandLine) const
{
    std::string command = commandLine;
    if (::geteuid() == 0)
        command = "runuser -u postgres -- " + command;
    const int status = std::system((command + " >>" + fFolder + "/tools.log 2>&1").c_str());
    return status;
}

bool PgTestCluster::Start(std::string* why)
{
    fBin = FindPostgresPrograms();
    if (fBin.empty()) {
        *why = "initdb and pg_ctl are not installed (Debian package postgresql)";
        return false;
    }
    char pattern[] = "/tmp/kq-pg-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        *why = "no temporary folder";
        return false;
    }
    // Set as soon as the folder exists, so the destructor removes it when a later step fails.
    fFolder = pattern;
    fSocketFolder = fFolder + "/socket";
    ::mkdir(fSocketFolder.c_str(), 0700);
    const std::string passwordFile = fFolder + "/password";
    // The stream is a temporary: it is closed, and the password written out, at the end of this
    // statement, before initdb reads the file.
    std::ofstream(passwordFile) << PasswordForTcp() << "\n";
    if (::geteuid() == 0) {
        const passwd* postgres = ::getpwnam("postgres");
        if (postgres == nullptr) {
            *why = "running as root, and there is no user \"postgres\" to run PostgreSQL as";
            return false;
        }
        // mkdtemp gave the folder to root alone, so initdb, run as "postgres", could not enter it
        // without this.
        for (const std::string& path : { fFolder, fSocketFolder, passwordFile }) {
            if (::chown(path.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
                *why = "cannot give " + path + " to the user \"postgres\"";
                return false;
            }
        }
    }
    if (RunTool(fBin + "/initdb -D " + fFolder + "/data -U postgres --auth-local=trust --auth-host=scram-sha-256"
            + " --pwfile=" + passwordFile + " -E UTF8 --locale=C --no-sync")
        != 0) {
        *why = "initdb failed (see " + fFolder + "/tools.log)";
        return false;
    }
    // A port found free may be taken before the server binds it: tried again.
    for (int attempt = 0; attempt < 3 && !fStarted; ++attempt) {
        fPort = FreePort();
        (void)StartServer();   // fStarted says whether it did
    }
    if (!fStarted) {
        *why = "pg_ctl could not start the server (see " + fFolder + "/server.log)";
        return false;
    }
    return true;
}

bool PgTestCluster::StartServer()
{
    if (fStarted)
        return true;
    // With fsync and full page writes off a crash of the machine may ruin the data, which does not
    // matter for a cluster that is removed at exit.
    const std::string options = "-p " + std::to_string(fPort) + " -k " + fSocketFolder
        + " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c max_connections=60";
    // -w makes pg_ctl wait for the server, so 0 means it takes connections. The single quotes pass
    // all the options as the one argument of -o.
    fStarted = RunTool(fBin + "/pg_ctl -D " + fFolder + "/data -l " + fFolder + "/server.log -w -t 60 -o '" + options
                   + "' start")
        == 0;
    return fStarted;
}

bool PgTestCluster::StopServer()
{
    // False also for a server that is not running. After a failed stop fStarted stays true, so the
    // destructor tries again.
    if (!fStarted || RunTool(fBin + "/pg_ctl -D " + fFolder + "/data -m fast -w -t 60 stop") != 0)
        return false;
    fStarted = false;
    return true;
}

void PgTestCluster::Stop()
{
    if (fStarted)
        (void)RunTool(fBin + "/pg_ctl -D " + fFolder + "/data -m immediate -w stop");   // best effort at the end
    fStarted = false;
}

PgTestCluster::~PgTestCluster()
{
    Stop();
    if (!fFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
    }
}

std::string PgTestCluster::NewDatabase()
{
    // For process 4711 the first name is kq_test_4711_1. The number rises even when the database
    // cannot be made, so no name is used twice.
    const std::string name = "kq_test_" + std::to_string(::getpid()) + "_" + std::to_string(++fDatabases);
    // libpq takes a host that begins with a slash as the folder of the socket, where no password
    // is asked.
    const std::string where = "?host=" + fSocketFolder + "&port=" + std::to_string(fPort) + "&user=postgres";
    if (Query("postgresql:///postgres" + where, "CREATE DATABASE " + name).rfind("<error>", 0) == 0)
        return "";
    return "postgresql:///" + name + where;
}

std::string PgTestCluster::TcpUrl(const std::string& database) const
{
    return "postgresql://postgres@127.0.0.1:" + std::to_string(fPort) + "/" + database;
}

std::string PgTestCluster::Query(const std::string& url, const std::string& sql) const
{
    PGconn* connection = PQconnectdb(url.c_str());
    std::string answer;
    if (PQstatus(connection) != CONNECTION_OK) {
        answer = std::string("<error> ") + PQerrorMessage(connection);
    } else {
        PGresult* result = PQexec(connection, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK)
            answer = PQntuples(result) > 0 && !PQgetisnull(result, 0, 0) ? PQgetvalue(result, 0, 0) : "<none>";
        else if (status == PGRES_COMMAND_OK)
            answer = "<none>";
        else
            answer = std::string("<error> ") + PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(connection);
    return answer;
}

bool TestsUsePostgres()
{
    const char* store = std::getenv("KQ_TEST_STORE");
    return store != nullptr && std::strcmp(store, "postgresql") == 0;
}

std::string TestStoreLocation(const std::string& sqlitePath, std::string* why)
{
    // Tests on SQLite return here and never start a cluster.
    if (!TestsUsePostgres())
        return sqlitePath;
    PgTestCluster* cluster = PgTestCluster::Shared(why);
    if (cluster == nullptr)
        return "";
    std::string url = cluster->NewDatabase();
    if (url.empty() && why != nullptr)
        *why = "cannot make a database in the test cluster";
    return url;
}

} // namespace kqtest

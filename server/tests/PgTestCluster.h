// A PostgreSQL cluster of the tests' own: made with initdb in a temporary
// folder, started with pg_ctl on a free port with a private socket folder,
// stopped and removed when the test program ends. Run as root (as CI does)
// it runs as the "postgres" user through runuser, PostgreSQL refusing to run
// as root, and its folder is that user's.
//
// The cluster trusts connections through its socket folder and asks a
// password (SCRAM) of connections over TCP on 127.0.0.1: the superuser
// "postgres" has the password PasswordForTcp().
#pragma once

#include <string>

namespace kqtest {

class PgTestCluster {
public:
    // The program's one cluster, started on first use; null when
    // PostgreSQL cannot start here (*why says why).
    static PgTestCluster* Shared(std::string* why);

    // A new, empty database; its URL through the socket folder (no
    // password needed). Empty when it cannot be made.
    std::string NewDatabase();
    // The URL of a database over TCP (127.0.0.1), needing the password.
    std::string TcpUrl(const std::string& database) const;
    static const char* PasswordForTcp() { return "kq-test-secret"; }

    // Runs a statement on the database (the first column of the first
    // row as text, "<none>" without a row, "<error> ..." when it fails).
    std::string Query(const std::string& url, const std::string& sql) const;

    // Stops the database server (its sessions ended as an administrator's
    // fast shutdown ends them), and starts it again on the same port and
    // socket folder; false when it does not.
    bool StopServer();
    bool StartServer();

    int Port() const { return fPort; }
    const std::string& SocketFolder() const { return fSocketFolder; }

    ~PgTestCluster();
    PgTestCluster(const PgTestCluster&) = delete;
    PgTestCluster& operator=(const PgTestCluster&) = delete;

private:
    PgTestCluster() = default;
    bool Start(std::string* why);
    void Stop();
    // Runs a PostgreSQL program (as "postgres" when this is root); its exit status.
    int RunTool(const std::string& commandLine) const;

    std::string fBin;
    std::string fFolder;
    std::string fSocketFolder;
    int fPort = 0;
    int fDatabases = 0;
    bool fStarted = false;
};

// The record store the server's record tests run on: the SQLite file at
// sqlitePath, or, when KQ_TEST_STORE=postgresql is in the environment, a
// new database of the shared cluster (its URL). Empty, with *why, when the
// cluster cannot start.
std::string TestStoreLocation(const std::string& sqlitePath, std::string* why);
// Whether the tests run on PostgreSQL (KQ_TEST_STORE=postgresql).
bool TestsUsePostgres();

} // namespace kqtest

// The connection sequence: when the main process starts, finds the server
// to work with and has the database opened on it. It tries, in order, a
// connection document given at start-up, then (for a built client only) the
// address kept in "DezudirAdarod.xml" and a search for the published
// server, then the connection dialog until a database is open or the user
// gives up. The database opening itself is a hook of the database client.
// Every automatic path fails quietly and falls through to the next.
//
// A connection document's password field is never taken as a login
// default: only its user name is (passwords are not kept in the clear).
// Layer: net.
#pragma once

#include <cstdint>
#include <string>

// The chosen server, handed to the database opening.
struct ServerRecord {
    unsigned char name[256] = {};      // Pascal: the server's or database's name (may be empty)
    unsigned char address[256] = {};   // Pascal: the address text; a leading '^' asks for security
    int16_t kind = 0;                  // component kind (2 TCP/IP; 0 nothing chosen)
    void* addressRecord = nullptr;     // resolved by the component; null when not yet
    int16_t extra = 0;
};

// The file types a connection document may have.
constexpr uint32_t kConnectionDocumentTypes[] = { 0x4B51424Bu /*'KQBK'*/, 0x42415335u /*'BAS5'*/,
    0x42415359u /*'BASY'*/, 0x70615448u /*'paTH'*/ };
constexpr const char* kDezudirAdarodFileName = "DezudirAdarod.xml";
constexpr const char* kDezudirAdarodAddressKey = "/Connection/IPAdress";
constexpr uint32_t kReopenAction = 0x4B513032u;   // 'KQ02'
// The ticks a published-server search waits for its answer.
constexpr uint32_t kPublishedSearchTicks = 600;

// What the application shell and the database client provide. The null
// shell opens no database, logs nobody in, holds no key down and was given
// no document.
class ConnectionSequenceShell {
public:
    virtual ~ConnectionSequenceShell() = default;
    // Opens the database on the chosen server (link, identity, files,
    // structure, log-in); true when it is open.
    virtual bool OpenDatabase(ServerRecord& record) = 0;
    // The current process has a user token (the log-in completed).
    virtual bool UserLoggedIn() = 0;
    virtual bool DatabaseIsOpen() = 0;
    // The Option key is held down now.
    virtual bool OptionKeyDown() = 0;
    // The index-th document given at start-up (from 0) into path; false
    // past the last.
    virtual bool StartupDocument(int32_t index, char* path, int32_t size) = 0;
    // The client carries its own signature (its creator from 'SIG#' 308).
    virtual bool CarriesOwnSignature() = 0;
    // The value at "/Network/SelectName" of the client's preferences file.
    virtual bool SearchName(std::string* name) = 0;
    virtual void ClearConnectionDates() = 0;
    virtual void CloseSplash() = 0;
    // The sequence ended: clear the application-loop flag; with a
    // database open, let the backup scheduler update itself.
    virtual void SequenceEnded(bool databaseOpen) = 0;
    // Sets the session loop's pending action (kReopenAction) and raises its
    // reopen and quit-loop flags.
    virtual void RequestReopen(uint32_t action) = 0;
};
class NullConnectionSequenceShell : public ConnectionSequenceShell {
public:
    bool OpenDatabase(ServerRecord&) override { return false; }
    bool UserLoggedIn() override { return false; }
    bool DatabaseIsOpen() override { return false; }
    bool OptionKeyDown() override { return false; }
    bool StartupDocument(int32_t, char*, int32_t) override { return false; }
    bool CarriesOwnSignature() override { return false; }
    bool SearchName(std::string*) override { return false; }
    void ClearConnectionDates() override {}
    void CloseSplash() override {}
    void SequenceEnded(bool) override {}
    void RequestReopen(uint32_t) override {}
};
// The shell must outlive its use; Reset returns to the null one.
void SetConnectionSequenceShell(ConnectionSequenceShell& shell);
void ResetConnectionSequenceShell();

[[nodiscard]] bool OpenServerConnection();
bool TryAutomaticConnection(bool* cancelled, ServerRecord* record);
bool ConnectFromStartupDocument(ServerRecord* record);
bool FindPublishedServer(ServerRecord* record);
// Looks for the wanted name (Pascal, Mac characters) among count search
// replies (three Pascal strings each: name in the native character set, a
// second text, the address), comparing in upper case; the first equal one
// gives its address (Pascal, at most 255 characters).
bool MatchServerName(const uint8_t* replies, int32_t length, int32_t count,
    const unsigned char* wantedName, unsigned char address[256]);
bool ReadDezudirAdarodAddress(unsigned char address[256]);
bool WriteDezudirAdarodAddress(const unsigned char* address);
bool RunConnectionDialog(ServerRecord* record, bool* cancelled, bool showTcpFirst);
bool OpenAnotherDatabase(bool showTcpFirst);

// A built client: its resource 'STR ' 100 is present and not empty.
bool IsBuiltClient();
// How many times the sequence ran in this program run.
int32_t ConnectionSequenceRuns();
// The user name a connection document offered as the login default.
std::string ConnectionLoginDefault();
// Forgets the runs, the kept record and the login default (tests).
void ResetConnectionSequence();

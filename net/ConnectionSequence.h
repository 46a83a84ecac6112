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

// What the application shell and the database client provide. Unset
// routines: no database opens, nobody is logged in, no key is down, no
// document was given.
struct ConnectionSequenceHooks {
    // Opens the database on the chosen server (link, identity, files,
    // structure, log-in); true when it is open.
    bool (*openDatabase)(ServerRecord& record, void* context) = nullptr;
    // The current process has a user token (the log-in completed).
    bool (*userLoggedIn)(void* context) = nullptr;
    bool (*databaseIsOpen)(void* context) = nullptr;
    // The Option key is held down now.
    bool (*optionKeyDown)(void* context) = nullptr;
    // The index-th document given at start-up (from 0) into path; false
    // past the last.
    bool (*startupDocument)(int32_t index, char* path, int32_t size, void* context) = nullptr;
    // The client carries its own signature (its creator from 'SIG#' 308).
    bool (*carriesOwnSignature)(void* context) = nullptr;
    // The value at "/Network/SelectName" of the client's preferences file.
    bool (*searchName)(std::string* name, void* context) = nullptr;
    void (*clearConnectionDates)(void* context) = nullptr;
    void (*closeSplash)(void* context) = nullptr;
    // The sequence ended: clear the application-loop flag; with a
    // database open, let the backup scheduler update itself.
    void (*sequenceEnded)(bool databaseOpen, void* context) = nullptr;
    // Sets the session loop's pending action (kReopenAction) and raises its
    // reopen and quit-loop flags.
    void (*requestReopen)(uint32_t action, void* context) = nullptr;
    void* context = nullptr;
};
void SetConnectionSequenceHooks(const ConnectionSequenceHooks& hooks);

// The XML preference-file layer reads and writes one key of a file.
struct ConnectionXmlHooks {
    bool (*readText)(void* context, const char* path, const char* key, std::string* text) = nullptr;
    // Saves the file owner-only; false when it cannot be opened or saved.
    bool (*writeText)(void* context, const char* path, const char* key, const char* text) = nullptr;
    void* context = nullptr;
};
void SetConnectionXmlHooks(const ConnectionXmlHooks& hooks);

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

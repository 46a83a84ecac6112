// Opening and closing a database on the client: once a server is chosen,
// the main process connects (when it has no link yet), brings the local
// copies of the server's files up to date, opens the structure's resource
// file over the server, creates the security provider and logs the user
// in, reads the structure (directory, names, table definitions, method
// table, menu bars), loads the modules and the plug-ins and reads the
// database's preference values. Every step that fails closes what was
// opened and leaves the database closed.
//
// What the layers above provide (messages, the language's method table,
// the compiled-code runtime, the look and the window layer's settings)
// comes through the session's delegate (DatabaseSessionDelegate.h); the
// null one shows no message, uses no compiled code and leaves the method
// table kept here only.
// Layer: db/session (above db).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ModuleMgr;
struct ServerRecord;
class VStructure;

// --- structure resources read or created at opening ---
constexpr uint32_t kDatabaseSettingType = 0x58584B51u;   // 'XXKQ' 256
constexpr int16_t kDatabaseSettingID = 256;
constexpr uint32_t kComparisonSettingType = 0x636D7073u; // 'cmps' -1 and -2
constexpr uint32_t kLookType = 0x4C6F6F6Bu;              // 'Look' 128
constexpr int16_t kLookID = 128;
constexpr uint8_t kLookCreatedAtCheck = 3;
constexpr uint8_t kLookCreatedLater = 255;
constexpr uint32_t kMenuBarListType = 0x4C494241u;       // 'LIBA' 0
constexpr uint32_t kOldMenusType = 0x4D454B51u;          // 'MEKQ' 0
constexpr uint32_t kMenuBarType = 0x42414B51u;           // 'BAKQ'
constexpr uint32_t kMenuType = 0x4D454E4Bu;              // 'MENK'
constexpr uint32_t kMenuWindowListType = 0x574C4B51u;    // 'WLKQ'
constexpr uint32_t kDatabasePrefsType = 0x44425052u;     // 'DBPR' 0: ten 16-bit values
constexpr int32_t kDatabasePrefsSize = 20;
constexpr uint32_t kLegacyPrefsType = 0x4C454B51u;       // 'LEKQ' 0
constexpr int32_t kLegacyPrefsMinimum = 10;
constexpr int32_t kLegacyPrefsCreated = 50;
constexpr uint32_t kCompiledVariablesType = 0x56415254u; // 'VART' 0
constexpr uint32_t kCompiledCodeType = 0x4D583836u;      // 'MX86' 0
constexpr uint32_t kPublishedNameType = 0x50424E4Du;     // 'PBNM' -1
constexpr const char* kDatabasePublishedNameDefault = "KQ Server";
constexpr int32_t kDatabaseServerPortDefault = 19813;
// The structure header ('PRKQ' 0) as far as the opening reads it.
constexpr int32_t kStructureFormatByte = 4;
constexpr uint8_t kCurrentStructureFormat = 15;
constexpr int32_t kStructurePrefsRecordSize = 3648;
// The per-table record of the client's table caches.
constexpr int32_t kTableRecordSize = 42;

// --- results ---
constexpr int16_t kCompiledCodeMissing = 4;
// The opening stopped without a message of its own (a refusal already
// shown, a cancelled log-in).
constexpr int16_t kOpeningRefused = 3;
constexpr int16_t kErrStructureNotValid = -9989;
// A structure whose menus are still in the old form ('MEKQ' 0): this
// client does not convert them, and leaves them as they are.
constexpr int16_t kErrOldMenus = -10531;
// A structure whose methods are there only as natively compiled code
// ('MX86' 0 and no method's tokenized code): this client runs methods from
// their tokenized code alone, so it refuses the structure (alert 13 of list
// 400) rather than open it with methods that cannot run.
constexpr int16_t kErrCompiledCodeOnly = -10540;
constexpr int16_t kCompiledCodeOnlyAlertItem = 13;
// Not a structure the client can read (no 'PRKQ' 0 or no 'WNKQ' 0).
constexpr int16_t kErrNoStructureHeader = -192;

// Messages: an item of a string list, with an error code for the runtime
// error texts of list 91.
constexpr int16_t kConnectionAlertList = 305;
constexpr int16_t kRuntimeErrorList = 91;
constexpr int16_t kCompiledCodeAlertList = 164;
constexpr int16_t kStructureAlertList = 400;
constexpr int16_t kFormatAlertList = 1012;
constexpr int16_t kFolderNameList = 10135;

// The preference values of the open database.
struct DatabasePreferences {
    int16_t databaseSetting = 0;       // 'XXKQ' 256
    int32_t comparison[2] = {0, 0};    // 'cmps' -1, -2
    uint8_t look = 0;                  // 'Look' 128
    uint8_t headerByte9 = 0;
    bool structureFlag = false;        // the inverse of bit 0 of the header's byte 3
    int16_t displayOffset = 0;         // 50 with bit 0x1000 of the header word at 2
    bool numberedRadioGroups = true;   // bit 0x0004 of the header word at 2 clear
    int32_t defaultUser = -1;          // 'dusr' -1
    int32_t userMode = 0;              // 'umod' -1
    bool clientRegistration = false;   // 'creg' -1
    bool autoReconnect = false;        // 'AUre' -1
    bool windowFlags[2] = {false, false};   // 'FEc3', 'FEsu' -1
    int32_t formGeneration = 2;        // 'afgn' -1
    int32_t temporaryMode = 0;         // 'tmpm' -1
    std::string temporaryFolder;       // 'tmpf' -1 (UTF-8; the folder when the mode is set)
    std::string publishedName;         // 'PBNM' -1
    bool broadcast = true;             // 'PUBL' -1
    int32_t serverPort = kDatabaseServerPortDefault;   // 'SEpo' -1
    uint8_t threadSetting = 0;         // 'TRHE' -1
};

// One entry of the structure's method table ('TPKQ' 0, 44 bytes each).
struct DatabaseMethod {
    unsigned char name[32] = {};
    int16_t id = 0;
    int16_t group = 0;
};

// The plug-ins, which the plug-in layer above loads once the modules are
// read; the composition root hands its loader. The null one is a client
// without plug-ins: none is loaded and the opening goes on.
class DatabasePluginsDelegate {
public:
    virtual ~DatabasePluginsDelegate() = default;
    // Reads the structure's plug-in references and loads the plug-ins;
    // false when the loading refuses the database (a duplicate plug-in),
    // which the opening then closes before quitting.
    virtual bool LoadPlugins() = 0;
    // Initialises the loaded plug-ins.
    virtual void StartPlugins() = 0;
};
class NullDatabasePluginsDelegate : public DatabasePluginsDelegate {
public:
    bool LoadPlugins() override { return true; }
    void StartPlugins() override {}
};
// The delegate must outlive its use; the reset returns to the null one.
void SetDatabasePluginsDelegate(DatabasePluginsDelegate& delegate);
void ResetDatabasePluginsDelegate();

// Registers what the layers below need of the open database: the security
// layer's structure resources and settings, the process table of the
// security layer when none is set, the modules' questions.
void RegisterDatabaseOpening();

// --- opening ---

// Opens the database on the chosen server. 0 when it is open; otherwise the
// error (already shown) and everything opened is closed again.
[[nodiscard]] int16_t OpenServerDatabase(ServerRecord& record);
// Connects when the current process has no link yet, synchronises the
// server's files (kinds 0, 3, 5 and 8) and opens the structure's resource
// file over the server with its local cache. False (the error shown, in
// DatabaseOpeningError) when it cannot.
bool ConnectAndSyncServer(ServerRecord& record);
// The error of the last opening (0: open).
int16_t DatabaseOpeningError();
// The first error of a preference resource ('Look', 'DBPR', 'LEKQ') the
// last opening could not write to the structure (0: none). Such an opening
// still opens, with the defaults in memory, and shows runtime error text 1
// with the code once the database is open.
int16_t DatabaseOpeningWriteError();
bool IsDatabaseOpen();

// 0, or kCompiledCodeMissing when the structure holds 'VART' 0 but not
// 'MX86' 0.
int16_t CheckCompiledCode();
// Whether the server wants the log-in dialog: request 72 answered with a
// body.
bool PasswordDialogNeeded();
// Logs the user in (the first attempt only reads the default user first);
// 0 or the log-in's error.
[[nodiscard]] int16_t AskPasswordIfNeeded(bool firstAttempt);

// Each fills what the opening keeps, or answers the error after showing
// runtime error text 3, 6 or 5.
[[nodiscard]] int16_t LoadFieldList(int16_t definitionId, std::vector<uint8_t>* definition);
[[nodiscard]] int16_t LoadMethodTable();
[[nodiscard]] int16_t LoadMenuBars();
// The readers of the method table ('TPKQ' 0: whole 44-byte entries; bytes
// after the last whole entry are ignored) and of the menu-bar list ('LIBA'
// 0: a count and that many ids), both in this machine's order; 0, or
// kErrStructureDamaged for a list shorter than its count. The output is
// cleared first.
constexpr int32_t kMethodEntryBytes = 44;
[[nodiscard]] int16_t ReadMethodTable(const uint8_t* bytes, int32_t size, std::vector<DatabaseMethod>* methods);
[[nodiscard]] int16_t ReadMenuBarList(const uint8_t* bytes, int32_t size, std::vector<int16_t>* ids);
// Marks the related fields of the many-to-one relations in the table
// definitions (bit 0x10 of byte 48; with the source's byte 48 bit 4, bit
// 0x40 set and bit 0x08 cleared in byte 49 of the related field).
void MarkRelations(std::vector<std::vector<uint8_t>>& definitions);
// Removes every converted menu bar ('BAKQ', 'MENK', 'LIBA') after a failed
// conversion, showing runtime error text 5 with the error.
void DropConvertedMenuBars(int16_t error);

// The first 3648 bytes of 'PRKQ' 0 out, or in (the resource written back).
[[nodiscard]] int16_t ReadStructurePrefsRecord(uint8_t* record);
[[nodiscard]] int16_t WriteStructurePrefsRecord(const uint8_t* record);

// --- what the open database holds ---

const DatabasePreferences& OpenDatabasePreferences();
const std::vector<DatabaseMethod>& OpenDatabaseMethods();
// The database-method table: the ten ids of 'DBPR' 0 read at the opening,
// entry kind - 1 for the kinds 1 to 10 (1 start-up, 6 web connection,
// 8 web authentication, 9 backup start-up, 10 backup shut-down; -1 or 0:
// none); null while no database is open.
constexpr int16_t kDatabaseMethodKinds = 10;
const int16_t* OpenDatabaseMethodTable();
// The id of the database method of that kind; 0 when the database has none.
int16_t OpenDatabaseMethodOfKind(int16_t kind);
// The module manager of the open database; null when none is open.
ModuleMgr* OpenDatabaseModules();
// The menu-bar ids of 'LIBA' 0 (-1: none).
const std::vector<int16_t>& OpenDatabaseMenuBars();
// The structure's name as the server gave it (its base name).
const std::string& OpenDatabaseName();
// Whether the open structure runs as compiled code.
bool OpenDatabaseRunsCompiled();

// --- closing ---

// Closes the link, the structure cache and the structure's resource file
// (written back) and forgets the tables.
void CloseStructureFiles();
// The same after releasing the current process's user token and the
// security manager's providers.
void CloseStructureAndLogin();
// Closes the backup's open data-segment files (through the session's
// delegate: the backup layer keeps them; nothing is open without it).
void CloseBackupSegmentFiles();

#include "db/session/DatabaseOpening.h"
#include "db/session/StructureChecks.h"

#include "db/session/DatabaseSessionDelegate.h"
#include "db/session/DatabaseTables.h"

#include "db/QuerySettings.h"

#include "structure/MethodCode.h"
#include "structure/Modules.h"
#include "structure/PasswordLogIn.h"
#include "structure/PasswordModule.h"
#include "structure/SecurityHooks.h"
#include "structure/UserAccess.h"
#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"
#include "structure/VSecurityToken.h"

#include "net/ClientFolders.h"
#include "net/ConnectionSequence.h"
#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/ServerFileCache.h"

#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"

#include "framework/core/VArrayKinds.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/CustomisationBlock.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

NullDatabasePluginsDelegate sNullPlugins;
DatabasePluginsDelegate* sPlugins = &sNullPlugins;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kPluginsSlotListed = (RegisterDelegateSlot("DatabasePluginsDelegate",
    [](const void*) { return sPlugins != &sNullPlugins; }, nullptr), true);

// Runtime error texts of list 91 the opening shows.
constexpr int16_t kTextOpenError = 1;
constexpr int16_t kTextFieldList = 3;
constexpr int16_t kTextMenuBars = 5;
constexpr int16_t kTextMethodTable = 6;
// The structure's resource file is cut to this many characters before
// its extension.
constexpr size_t kCacheNameLimit = 27;

// Everything the open database holds; reset at each opening and closing.
struct OpenDatabase {
    bool open = false;
    int16_t error = 0;
    // The first error of a preference resource the opening could not write.
    int16_t writeError = 0;
    bool askedPassword = false;
    int16_t structureRef = 0;
    std::unique_ptr<VStructure> structure;
    std::unique_ptr<ModuleMgr> modules;
    DatabasePreferences preferences;
    std::vector<DatabaseMethod> methods;
    // The ids of the ten database methods, as 'DBPR' 0 holds them.
    std::vector<int16_t> databaseMethods;
    std::vector<int16_t> menuBars;
    std::vector<uint8_t> tableRecords;
    std::string name;
    // The structure runs as compiled code.
    bool compiled = false;
};
OpenDatabase sOpen;

void Alert(int16_t list, int16_t item)
{
    SessionDelegate().Alert(list, item);
}

void RuntimeError(int16_t item, int16_t code)
{
    SessionDelegate().RuntimeError(item, code);
}

CPseudoResFile* StructureFile()
{
    return sOpen.structureRef != 0 ? PseudoFindResFile(sOpen.structureRef) : nullptr;
}

// A structure resource's bytes (this machine's order); false when it or the
// structure file is missing.
bool StructureBytes(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    CPseudoResFile* file = StructureFile();
    if (file == nullptr)
        return false;
    VPseudoStructureSource source(*file);
    return source.GetResource(type, id, data) == 0;
}

bool StructureHas(uint32_t type, int16_t id)
{
    std::vector<uint8_t> data;
    return StructureBytes(type, id, &data);
}

// The structure's methods are there only as natively compiled code: its
// compiled code and not one method's tokenized code.
bool HoldsOnlyCompiledCode()
{
    if (StructureFile() == nullptr || !StructureHas(kCompiledCodeType, 0))
        return false;
    const int16_t saved = PseudoCurResFile();
    PseudoUseResFile(sOpen.structureRef);
    const int16_t tokenized = PseudoCountResources(kMethodCodeType, /*includeScrambled=*/true);
    PseudoUseResFile(saved);
    return tokenized == 0;
}

int16_t WriteStructureBytes(uint32_t type, int16_t id, const std::vector<uint8_t>& data)
{
    if (StructureFile() == nullptr)
        return kErrNoStructureHeader;
    PseudoUseResFile(sOpen.structureRef);
    return WriteResourceData(type, id, data.data(), int32_t(data.size()), /*pseudo=*/true);
}

int16_t Word(const std::vector<uint8_t>& bytes, size_t offset)
{
    if (offset + 2 > bytes.size())
        return 0;
    int16_t value;
    std::memcpy(&value, bytes.data() + offset, 2);
    return value;
}

void PutWord(std::vector<uint8_t>& bytes, size_t offset, int16_t value)
{
    std::memcpy(bytes.data() + offset, &value, 2);
}

void PutLong(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

std::string PascalText(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// Keeps the first error of a preference write. The opening goes on with the
// values in memory; the error is shown once the database is open.
void NoteWriteError(int16_t err)
{
    if (err != 0 && sOpen.writeError == 0)
        sOpen.writeError = err;
}

// Makes sure 'Look' 128 exists, created with the value; the look it holds.
uint8_t EnsureLook(uint8_t created)
{
    std::vector<uint8_t> look;
    if (StructureBytes(kLookType, kLookID, &look) && !look.empty())
        return look[0];
    NoteWriteError(WriteStructureBytes(kLookType, kLookID, {created}));
    return created;
}

// 'DBPR' 0 holds ten words: created with -1 in each, or extended with -1 in
// the missing ones. 'LEKQ' 0 holds at least 10 bytes: created as 50 zero
// bytes when missing or shorter.
void EnsureDatabasePrefs()
{
    std::vector<uint8_t> prefs;
    const bool present = StructureBytes(kDatabasePrefsType, 0, &prefs);
    if (!present || prefs.size() < size_t(kDatabasePrefsSize)) {
        const size_t kept = present ? prefs.size() & ~size_t(1) : 0;
        prefs.resize(size_t(kDatabasePrefsSize));
        for (size_t offset = kept; offset < size_t(kDatabasePrefsSize); offset += 2)
            PutWord(prefs, offset, -1);
        NoteWriteError(WriteStructureBytes(kDatabasePrefsType, 0, prefs));
    }
    // The first ten words are the database methods' ids (-1 or 0: none).
    sOpen.databaseMethods.assign(size_t(kDatabaseMethodKinds), -1);
    for (int32_t kind = 0; kind < kDatabaseMethodKinds; ++kind)
        sOpen.databaseMethods[size_t(kind)] = Word(prefs, size_t(kind) * 2);
    std::vector<uint8_t> legacy;
    if (!StructureBytes(kLegacyPrefsType, 0, &legacy) || legacy.size() < size_t(kLegacyPrefsMinimum))
        NoteWriteError(WriteStructureBytes(kLegacyPrefsType, 0, std::vector<uint8_t>(size_t(kLegacyPrefsCreated), 0)));
}

// The per-table records of the table caches, table count + 1 of them.
void CreateTableRecords(int16_t tableCount)
{
    sOpen.tableRecords.assign(size_t(tableCount + 1) * kTableRecordSize, 0);
    for (int32_t t = 0; t <= tableCount; ++t) {
        const size_t base = size_t(t) * kTableRecordSize;
        // field list handle (none), 0, byte 0, -1, 0, 0, 0, 0, 9000, 1, 10
        PutLong(sOpen.tableRecords, base + 0, 0);
        PutLong(sOpen.tableRecords, base + 4, 0);
        sOpen.tableRecords[base + 8] = 0;
        PutLong(sOpen.tableRecords, base + 10, -1);
        PutLong(sOpen.tableRecords, base + 14, 0);
        PutWord(sOpen.tableRecords, base + 18, 0);
        PutLong(sOpen.tableRecords, base + 20, 0);
        PutWord(sOpen.tableRecords, base + 24, 0);
        PutLong(sOpen.tableRecords, base + 26, 9000);
        PutLong(sOpen.tableRecords, base + 30, 1);
        PutLong(sOpen.tableRecords, base + 34, 10);
    }
}

void ReadPreferenceValues()
{
    DatabasePreferences& prefs = sOpen.preferences;
    prefs.defaultUser = ReadResourceLong(FourCC("dusr"), -1, -1);
    prefs.userMode = ReadResourceLong(FourCC("umod"), -1, 0);
    prefs.clientRegistration = ReadResourceLong(FourCC("creg"), -1, 0) != 0;
    prefs.autoReconnect = ReadResourceLong(FourCC("AUre"), -1, 0) != 0;
    prefs.windowFlags[0] = ReadResourceLong(FourCC("FEc3"), -1, 0) != 0;
    prefs.windowFlags[1] = ReadResourceLong(FourCC("FEsu"), -1, 0) != 0;
    prefs.formGeneration = ReadResourceLong(FourCC("afgn"), -1, 2);
    prefs.temporaryMode = ReadResourceLong(FourCC("tmpm"), -1, 0);
    unsigned char text[256] = {};
    ReadResourcePStr(FourCC("tmpf"), -1, text);
    prefs.temporaryFolder.clear();
    if (prefs.temporaryMode != 0 && text[0] > 1) {
        // The folder of the path (the path names a file in it).
        std::string path = PascalText(text);
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            prefs.temporaryFolder = path.substr(0, slash + 1);
    }
    unsigned char published[256] = {};
    ReadResourcePStr(kPublishedNameType, -1, published);
    if (published[0] == 0) {
        published[0] = uint8_t(std::strlen(kDatabasePublishedNameDefault));
        std::memcpy(published + 1, kDatabasePublishedNameDefault, published[0]);
        PseudoUseResFile(sOpen.structureRef);
        WriteResourcePStr(kPublishedNameType, -1, published);
    }
    prefs.publishedName = PascalText(published);
    prefs.broadcast = ReadResourceLong(FourCC("PUBL"), -1, 1) != 0;
    prefs.serverPort = ReadResourceLong(FourCC("SEpo"), -1, kDatabaseServerPortDefault);
    prefs.threadSetting = ReadResourceByte(FourCC("TRHE"), -1, 0);
}

// The header checks of the structure format; 0 or the state that refuses.
int16_t CheckStructureHeader(const std::vector<uint8_t>& header, int16_t pending)
{
    const uint8_t version = header.size() > size_t(kStructureFormatByte) ? header[kStructureFormatByte] : 0;
    if (version == kCurrentStructureFormat) {
        if (header.size() > 9)
            sOpen.preferences.headerByte9 = header[9];
        if (pending == 0) {
            sOpen.preferences.look = EnsureLook(kLookCreatedAtCheck);
            if (!sOpen.askedPassword) {
                sOpen.askedPassword = true;
                const int16_t err = AskPasswordIfNeeded(false);
                if (err != 0)
                    return err == kErrLogInCancelled ? kOpeningRefused : err;
            }
        }
        return 0;
    }
    if (pending != 0 || header.empty()) {
        if (pending != kCompiledCodeMissing)
            Alert(kStructureAlertList, 1);
        return kOpeningRefused;
    }
    if (!sOpen.askedPassword) {
        sOpen.askedPassword = true;
        const int16_t err = AskPasswordIfNeeded(true);
        if (err != 0)
            return err == kErrLogInCancelled ? kOpeningRefused : err;
    }
    VSecurityToken* token = CurrentSecurityToken();
    const int16_t user = token != nullptr ? token->UserNumber() : 0;
    const bool privileged = user == 1 || user == 2;
    if (!privileged) {
        Alert(kFormatAlertList, 23);
        return kOpeningRefused;
    }
    if (version > 9)
        Alert(kStructureAlertList, 12);
    return kOpeningRefused;
}

// Closes and fails with the error (0 becomes kOpeningRefused).
int16_t Fail(int16_t error, bool loggedIn)
{
    if (loggedIn)
        CloseStructureAndLogin();
    else
        CloseStructureFiles();
    sOpen.error = error != 0 ? error : kOpeningRefused;
    return sOpen.error;
}

int16_t OpenSteps(ServerRecord& record)
{
    if (!ConnectAndSyncServer(record))
        return sOpen.error;
    if (gSecurityManager == nullptr)
        CreateSecurityManager();
    int16_t err = gSecurityManager->CreateProvider(/*localMode=*/false);
    if (err != 0) {
        RuntimeError(kTextOpenError, err);
        return Fail(err, false);
    }
    const bool compiled = SessionDelegate().UseCompiledCode();
    sOpen.compiled = compiled;

    // The users, the database settings.
    err = LoadUserTables(3);
    if (err != 0)
        return Fail(err, true);
    EnsureDefaultUsers();
    std::vector<uint8_t> setting;
    if (StructureBytes(kDatabaseSettingType, kDatabaseSettingID, &setting) && setting.size() >= 2) {
        // Stored big-endian whatever the structure's order.
        sOpen.preferences.databaseSetting = int16_t((setting[0] << 8) | setting[1]);
    }
    sOpen.preferences.comparison[0] = ReadResourceLong(kComparisonSettingType, -1, 0);
    sOpen.preferences.comparison[1] = ReadResourceLong(kComparisonSettingType, -2, 0);

    int16_t pending = 0;
    if (compiled && CheckCompiledCode() == kCompiledCodeMissing) {
        Alert(kCompiledCodeAlertList, 7);
        return Fail(kCompiledCodeMissing, true);
    }
    if (!compiled && HoldsOnlyCompiledCode()) {
        Alert(kStructureAlertList, kCompiledCodeOnlyAlertItem);
        return Fail(kErrCompiledCodeOnly, true);
    }
    std::vector<uint8_t> names;
    std::vector<uint8_t> header;
    if (!StructureBytes(kTableNameListType, 0, &names) || !StructureBytes(kStructureDirectoryType, 0, &header)) {
        header.clear();
        pending = kErrNoStructureHeader;
    }
    int16_t state = CheckStructureHeader(header, pending);
    EnsureDefaultUsers();
    if (state == 0 && CurrentSecurityToken() == nullptr)
        state = kOpeningRefused;
    if (state != 0) {
        if (state != kOpeningRefused)
            RuntimeError(kTextOpenError, state);
        return Fail(state, true);
    }
    if (Word(header, kDirectoryValidMark) != kDirectoryValidValue) {
        RuntimeError(kTextOpenError, kErrStructureNotValid);
        return Fail(kErrStructureNotValid, true);
    }
    sOpen.preferences.structureFlag = header.size() > 3 && (header[3] & 1) == 0;
    // The language follows the structure's strictness from here on.
    ElementNameCompatibility = sOpen.preferences.structureFlag;

    // Modules; from here the database counts as open.
    sOpen.modules = std::make_unique<ModuleMgr>();
    const int16_t modules = sOpen.modules->LoadModules();
    if (modules == kModulesTooOld || modules == kModulesTooNew || modules == kModulesRefused) {
        Alert(kModuleAlertList, modules == kModulesTooOld ? 4 : modules == kModulesTooNew ? 5 : 3);
        return Fail(kOpeningRefused, true);
    }
    sOpen.open = true;

    // The tables: each definition checked, then the structure's objects.
    const int16_t tableCount = Word(header, kDirectoryTableCount);
    CreateTableRecords(tableCount);
    std::vector<std::vector<uint8_t>> definitions(size_t(tableCount < 0 ? 0 : tableCount));
    for (int16_t t = 1; t <= tableCount; ++t) {
        const size_t entry = size_t(kDirectoryEntryBase + kDirectoryEntrySize * t);
        err = LoadFieldList(Word(header, entry + kDirectoryEntryDefId), &definitions[size_t(t - 1)]);
        if (err != 0)
            return Fail(err, true);
    }
    MarkRelations(definitions);
    {
        CPseudoResFile* file = StructureFile();
        VPseudoStructureSource source(*file);
        err = VStructure::Load(source, &sOpen.structure);
        if (err != 0) {
            RuntimeError(kTextFieldList, err);
            return Fail(err, true);
        }
    }
    ShareOpenStructure(sOpen.structure.get());

    err = LoadMethodTable();
    // The modules marked the project methods they hide before the method
    // table was read: they mark the table now read.
    if (err == 0)
        sOpen.modules->BuildVisibleMethodList();
    if (err == 0)
        err = LoadMenuBars();
    if (err != 0)
        return Fail(err, true);

    EnsureDatabasePrefs();
    sOpen.preferences.displayOffset = (Word(header, 2) & 0x1000) != 0 ? 50 : 0;
    sOpen.preferences.numberedRadioGroups = (Word(header, 2) & 0x0004) == 0;
    // The customisation record takes the structure's switches: the
    // application window shown, the printing progress off.
    InitCustomisationFromPrefs();
    sOpen.preferences.look = EnsureLook(kLookCreatedLater);
    SessionDelegate().ApplyLook(sOpen.preferences.look);
    if (compiled) {
        err = SessionDelegate().StartCompiledCode();
        if (err != 0)
            return Fail(err, true);
    }

    if (!sPlugins->LoadPlugins()) {
        CloseServerConnection();
        sOpen.error = kOpeningRefused;
        SessionDelegate().QuitApplication();
        return Fail(kOpeningRefused, true);
    }
    sPlugins->StartPlugins();
    ReadPreferenceValues();
    return 0;
}

} // namespace

void SetDatabasePluginsDelegate(DatabasePluginsDelegate& delegate)
{
    sPlugins = &delegate;
}

void ResetDatabasePluginsDelegate()
{
    sPlugins = &sNullPlugins;
}

void RegisterDatabaseOpening()
{
    // The password system reads the open structure's resources.
    class OpenStructureSettings final : public NullSecuritySettingsDelegate {
    public:
        bool StructureResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
        {
            return StructureBytes(type, id, data);
        }
        bool StructureIsLocal() override { return sOpen.structureRef != 0 && PseudoIsLocalResFile(sOpen.structureRef); }
    };
    static OpenStructureSettings settings;
    SetSecuritySettingsDelegate(settings);
}

bool ConnectAndSyncServer(ServerRecord& record)
{
    sOpen.structureRef = 0;
    sOpen.name = PascalText(record.name[0] != 0 ? record.name : record.address);
    // The server's local folder is named after the server and its address.
    const std::string addressText = PascalText(record.address);
    SetClientServerIdentity(PascalText(record.name).c_str(), addressText.c_str());
    ConnectionRecord& connection = CurrentConnectionRecord();
    int16_t err = 0;
    if (connection.link == nullptr) {
        void* address = record.addressRecord;
        if (address == nullptr) {
            err = OpenServerSession(record.address, &address, NetFindComponent(record.kind));
            if (err == 0)
                record.addressRecord = address;
        }
        if (err == 0) {
            SetServerAddress(address);
            err = ConnectToServer(address);
            // A new link holds the plain query settings.
            ForgetSentQuerySettings();
        }
    }
    if (err == -13 || err == -12 || err == -108)
        Alert(kConnectionAlertList, err == -13 ? 4 : err == -12 ? 1 : 2);
    else if (err != 0)
        RuntimeError(kTextOpenError, err);
    if (err != 0) {
        sOpen.error = err;
        return false;
    }
    for (int16_t kind : {kServerFilesStructure, kServerFilesKQPlugins, kServerFilesPlugins, kServerFilesExtras}) {
        err = SyncServerFiles(kind, false);
        if (err != 0)
            break;
    }
    const std::string base = LastServerBaseName();
    if (!base.empty())
        sOpen.name = base;
    if (err == 0) {
        // The structure's resource file over the server, its local cache
        // in the client's local folder.
        char folder[1024];
        GetClientFolderPath(kClientFolderLocal, folder, sizeof folder, /*create=*/true);
        std::string cacheName = sOpen.name.empty() ? std::string("Structure") : sOpen.name;
        unsigned char pascal[256];
        pascal[0] = uint8_t(cacheName.size() > 255 ? 255 : cacheName.size());
        std::memcpy(pascal + 1, cacheName.data(), pascal[0]);
        unsigned char local[256];
        ServerNameToLocalName(pascal, /*withExtension=*/false, local);
        std::string name = NativeLocalName(local);
        if (name.size() > kCacheNameLimit)
            name.resize(kCacheNameLimit);
        std::string path = std::string(folder);
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += name + ".rex";
        TbFSSpec spec{};
        const OSErr specErr = TbNativePathToFSSpec(path.c_str(), &spec);
        if (specErr != 0 && specErr != kTbFileNotFoundErr) {
            err = specErr;
        } else {
            sOpen.structureRef = OpenServerStructureFile(spec);
            if (sOpen.structureRef == 0) {
                err = PseudoResError != 0 ? PseudoResError : kErrNoStructureHeader;
            } else {
                PseudoUseResFile(sOpen.structureRef);
                PseudoSetStructureFile(StructureFile());
            }
        }
    }
    if (err != 0 && err != 1)
        RuntimeError(kTextOpenError, err);
    if (err != 0) {
        sOpen.error = err;
        return false;
    }
    return true;
}

int16_t OpenServerDatabase(ServerRecord& record)
{
    // A database still open closes first; a link alone stays for this one.
    if (sOpen.open || sOpen.structureRef != 0)
        CloseStructureFiles();
    sOpen.error = 0;
    sOpen.writeError = 0;
    sOpen.askedPassword = false;
    sOpen.preferences = DatabasePreferences();
    const int16_t err = OpenSteps(record);
    sOpen.error = err;
    // The database works with the defaults in memory, but the structure on
    // the server does not hold them: the user is told rather than left to
    // find the settings gone at the next opening.
    if (err == 0 && sOpen.writeError != 0)
        RuntimeError(kTextOpenError, sOpen.writeError);
    if (err == 0)
        SessionDelegate().DatabaseOpened();
    return err;
}

int16_t DatabaseOpeningError()
{
    return sOpen.error;
}

int16_t DatabaseOpeningWriteError()
{
    return sOpen.writeError;
}

bool IsDatabaseOpen()
{
    return sOpen.open;
}

bool ElementNameCompatibility = true;

bool StructureChecksConditions()
{
    return sOpen.open && !sOpen.preferences.structureFlag;
}

int16_t CheckCompiledCode()
{
    return StructureHas(kCompiledVariablesType, 0) && !StructureHas(kCompiledCodeType, 0) ? kCompiledCodeMissing
                                                                                          : int16_t(0);
}

bool PasswordDialogNeeded()
{
    std::vector<uint8_t> reply;
    bool hasBody = false;
    return SendSecurityRequest(req_doisdialogpass, EmptyRequest{}, &reply, &hasBody) == 0 && hasBody;
}

int16_t AskPasswordIfNeeded(bool firstAttempt)
{
    (void)firstAttempt;   // both attempts read the default user first
    // The server decides whether the dialog is needed; no answer logs
    // nobody in (never the designer without a password).
    return LogInToDatabase();
}

int16_t LoadFieldList(int16_t definitionId, std::vector<uint8_t>* definition)
{
    if (!StructureBytes(kTableDefinitionType, definitionId, definition)
        || definition->size() < size_t(kTableDefHeaderSize)) {
        RuntimeError(kTextFieldList, kErrStructureMissing);
        return kErrStructureMissing;
    }
    PutWord(*definition, kTableDefTableNumber, 0);
    return 0;
}

void MarkRelations(std::vector<std::vector<uint8_t>>& definitions)
{
    auto entry = [](std::vector<uint8_t>& def, int32_t field) -> uint8_t* {
        const size_t at = size_t(kTableDefHeaderSize) + size_t(field - 1) * kFieldEntrySize;
        return field >= 1 && at + kFieldEntrySize <= def.size() ? def.data() + at : nullptr;
    };
    for (std::vector<uint8_t>& def : definitions)
        for (int32_t f = 1; f <= Word(def, kTableDefFieldCount); ++f) {
            uint8_t* e = entry(def, f);
            if (e != nullptr && e[kFieldType] != 7)
                e[kFieldRelationFlags] &= uint8_t(~kRelationTarget);
        }
    for (std::vector<uint8_t>& def : definitions)
        for (int32_t f = 1; f <= Word(def, kTableDefFieldCount); ++f) {
            uint8_t* e = entry(def, f);
            if (e == nullptr || e[kFieldType] == 7)
                continue;
            int16_t table, field, depth;
            std::memcpy(&table, e + kFieldRelatedTable, 2);
            std::memcpy(&field, e + kFieldRelatedField, 2);
            std::memcpy(&depth, e + kFieldRelationDepth, 2);
            // A relation into a subtable of the related table stays unmarked
            // here: the subtables' definitions are not among these.
            if (table < 1 || size_t(table) > definitions.size() || depth != 0)
                continue;
            uint8_t* related = entry(definitions[size_t(table - 1)], field);
            if (related == nullptr || related[kFieldType] == 7)
                continue;
            related[kFieldRelationFlags] |= kRelationTarget;
            if ((e[kFieldRelationFlags] & 0x10) != 0) {
                related[kFieldFlags] |= 0x40;
                related[kFieldFlags] &= uint8_t(~0x08);
            }
        }
}

int16_t ReadMethodTable(const uint8_t* bytes, int32_t size, std::vector<DatabaseMethod>* methods)
{
    methods->clear();
    // An empty table (no bytes at all) holds no methods.
    if (size < 0 || (bytes == nullptr && size > 0))
        return kErrStructureDamaged;
    // Whole entries only: bytes after the last one are not an entry.
    const int32_t count = size / kMethodEntryBytes;
    for (int32_t i = 0; i < count; ++i) {
        DatabaseMethod method;
        const uint8_t* e = bytes + i * kMethodEntryBytes;
        std::memcpy(method.name, e, 32);
        if (method.name[0] > 31)
            method.name[0] = 31;
        std::memcpy(&method.id, e + 32, 2);
        std::memcpy(&method.group, e + 40, 2);
        methods->push_back(method);
    }
    return 0;
}

int16_t LoadMethodTable()
{
    std::vector<uint8_t> table;
    if (!StructureBytes(FourCC("TPKQ"), 0, &table)) {
        RuntimeError(kTextMethodTable, kErrStructureMissing);
        return kErrStructureMissing;
    }
    // A table that cannot be read is an error of the method table like a
    // missing one: the opening stops.
    const int16_t err = ReadMethodTable(table.data(), int32_t(table.size()), &sOpen.methods);
    if (err != 0) {
        RuntimeError(kTextMethodTable, err);
        return err;
    }
    SessionDelegate().MethodTableLoaded(table.data(), int32_t(sOpen.methods.size()));
    return 0;
}

int16_t ReadMenuBarList(const uint8_t* bytes, int32_t size, std::vector<int16_t>* ids)
{
    ids->clear();
    if (bytes == nullptr || size < 2)
        return kErrStructureDamaged;
    int16_t count;
    std::memcpy(&count, bytes, 2);
    if (count < 0 || size < 2 + 2 * int32_t(count))
        return kErrStructureDamaged;
    for (int16_t i = 0; i < count; ++i) {
        int16_t id;
        std::memcpy(&id, bytes + 2 + 2 * i, 2);
        ids->push_back(id);
    }
    return 0;
}

int16_t LoadMenuBars()
{
    sOpen.menuBars.clear();
    if (StructureHas(kOldMenusType, 0)) {
        // Menus of an old structure are converted by the design environment
        // of that format, which this client does not carry: the opening
        // refuses them and leaves the structure as it is.
        RuntimeError(kTextMenuBars, kErrOldMenus);
        return kErrOldMenus;
    }
    std::vector<uint8_t> list;
    if (!StructureBytes(kMenuBarListType, 0, &list)) {
        RuntimeError(kTextMenuBars, kErrStructureMissing);
        return kErrStructureMissing;
    }
    const int16_t err = ReadMenuBarList(list.data(), int32_t(list.size()), &sOpen.menuBars);
    if (err != 0)
        RuntimeError(kTextMenuBars, err);
    return err;
}

void DropConvertedMenuBars(int16_t error)
{
    RuntimeError(kTextMenuBars, error);
    CPseudoResFile* file = StructureFile();
    if (file == nullptr)
        return;
    PseudoUseResFile(sOpen.structureRef);
    for (uint32_t type : {kMenuBarType, kMenuType, kMenuBarListType}) {
        std::unique_ptr<VWordArray> ids = file->GetResourceIDs(type);
        if (ids == nullptr)
            continue;
        for (int32_t i = 0; i < ids->GetCount(); ++i) {
            int16_t id = 0;
            ids->GetAt(i, &id);
            // A resource that stays is rebuilt from LIBA at the next opening; the
            // conversion's own error has been shown.
            (void)RemoveResourceEx(type, id, /*pseudo=*/true);
        }
    }
}

int16_t ReadStructurePrefsRecord(uint8_t* record)
{
    std::vector<uint8_t> header;
    if (!StructureBytes(kStructureDirectoryType, 0, &header))
        return kErrStructureMissing;
    std::memset(record, 0, size_t(kStructurePrefsRecordSize));
    std::memcpy(record, header.data(), std::min(header.size(), size_t(kStructurePrefsRecordSize)));
    return 0;
}

int16_t WriteStructurePrefsRecord(const uint8_t* record)
{
    std::vector<uint8_t> header;
    if (!StructureBytes(kStructureDirectoryType, 0, &header))
        return kErrStructureMissing;
    if (header.size() < size_t(kStructurePrefsRecordSize))
        header.resize(size_t(kStructurePrefsRecordSize));
    std::memcpy(header.data(), record, size_t(kStructurePrefsRecordSize));
    return WriteStructureBytes(kStructureDirectoryType, 0, header);
}

const DatabasePreferences& OpenDatabasePreferences()
{
    return sOpen.preferences;
}

const std::vector<DatabaseMethod>& OpenDatabaseMethods()
{
    return sOpen.methods;
}

const int16_t* OpenDatabaseMethodTable()
{
    return sOpen.databaseMethods.size() == size_t(kDatabaseMethodKinds) ? sOpen.databaseMethods.data() : nullptr;
}

int16_t OpenDatabaseMethodOfKind(int16_t kind)
{
    const int16_t* table = OpenDatabaseMethodTable();
    if (table == nullptr || kind < 1 || kind > kDatabaseMethodKinds)
        return 0;
    return table[kind - 1] > 0 ? table[kind - 1] : int16_t(0);
}

ModuleMgr* OpenDatabaseModules()
{
    return sOpen.modules.get();
}

const std::vector<int16_t>& OpenDatabaseMenuBars()
{
    return sOpen.menuBars;
}

const std::string& OpenDatabaseName()
{
    return sOpen.name;
}

bool OpenDatabaseRunsCompiled()
{
    return sOpen.open && sOpen.compiled;
}

void CloseStructureFiles()
{
    const bool wasOpen = sOpen.open;
    sOpen.open = false;
    ShareOpenStructure(nullptr);
    sOpen.structure.reset();
    sOpen.modules.reset();
    sOpen.methods.clear();
    sOpen.databaseMethods.clear();
    sOpen.menuBars.clear();
    sOpen.tableRecords.clear();
    if (CurrentConnectionRecord().link != nullptr)
        CloseServerConnection();
    CloseStructureCache();
    if (sOpen.structureRef != 0) {
        PseudoSetStructureFile(nullptr);
        PseudoCloseResFile(sOpen.structureRef, /*update=*/true);
        sOpen.structureRef = 0;
    }
    if (wasOpen)
        SessionDelegate().DatabaseClosed();
}

void CloseStructureAndLogin()
{
    if (gSecurityManager != nullptr) {
        gSecurityManager->ClearCurrentToken();
        gSecurityManager->Reset();
    }
    CloseStructureFiles();
}

void CloseBackupSegmentFiles()
{
    SessionDelegate().CloseBackupSegments();
}

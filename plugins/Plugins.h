// Plug-in loading. After the server's files are synchronised, the database
// opening calls LoadAllPlugins: it registers the three packages built into
// the client (chart, OLE tools, quick report) as plug-ins, then scans the
// plug-in folders of the client's local folder tree (kinds 5, 0 and 3) and
// loads every plug-in there: a shared library exporting "VexoPack"
// (PluginEntry.h) with a resource file describing it ('KBNX' id and name,
// its 'STR#' command list, 'THM#' and 'FON#' themes, 'ExtW' window kinds).
// Each gets a PluginRecord in the PluginTable and its commands entries of
// the loaded command table (PluginCommands.h).
//
// Safety: a plug-in's library and resource file are used only when they lie
// (links resolved) inside the program's own folder or the client's local
// folder tree, where the server file cache puts the server's plug-ins, and
// only when neither they nor their folder may be written by their group or
// by other users (LibraryTrust.h). Anything else is skipped, and the reason
// is kept (PluginLastRefusal).
// The host entry given to plug-ins is CallPluginEntry (PluginHostEntry.h),
// and a plug-in restricted to a group answers only its members
// (structure/UserAccess.h). Layer: plugins.
#pragma once

#include "plugins/PluginEntry.h"

#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

class NativeLibrary;

constexpr int32_t kPluginNameMax = 31;
constexpr int16_t kPluginNameIdLimit = 15000;   // ids from here are told apart by name

// Folder kinds.
constexpr int16_t kPluginFolderExtras = 0;      // client folder 9 ('WKQX') or 10 ('MKQX')
constexpr int16_t kPluginFolderKQ = 3;          // client folder 21
constexpr int16_t kPluginFolderServer = 5;      // client folder 18
constexpr int16_t kPluginFolderCache = 6;       // client folder 20
constexpr int16_t kPluginFolderKQCache = 7;     // client folder 23
constexpr int16_t kPluginFolderServerExtras = 8;       // client folder 24
constexpr int16_t kPluginFolderServerExtrasCache = 9;  // client folder 25

// Built-in packages.
constexpr int16_t kChartPackageId = 14500;
constexpr int16_t kOleToolsPackageId = 14950;
constexpr int16_t kQuickReportPackageId = 14900;

// Errors and messages.
constexpr int16_t kPluginErrNoFolder = -43;
constexpr int16_t kPluginErrDuplicate = -9983;
constexpr int16_t kPluginErrAccessDenied = -9991;
constexpr int16_t kPluginErrNotCallable = -1;
constexpr int16_t kPluginMessageList = 91;      // items 1 (duplicate) and 100 (library)
constexpr int16_t kPluginAlertList = 90;        // item 79: the chart's command list is missing

// The library of a built-in package (never a loaded library).
NativeLibrary* BuiltInPackageLibrary();

// One registered plug-in (in memory; the records live in one fixed block,
// copied when it grows, so the record holds no owning members).
struct PluginRecord {
    unsigned char name[kPluginNameMax + 1];   // Pascal
    int16_t id;
    int16_t commandListId;
    int16_t key;
    int16_t firstCommand;      // commands are numbered from firstCommand + 1
    int32_t group;             // 0 = no group set
    void* dataWord;            // the plug-in's own data; the module's globals for packages
    uint8_t ownsData;
    uint8_t enabled;
    int16_t themeCount;
    Handle themes;             // themeCount handles
    int32_t commandKind;       // 2 libraries and packages, 0 resource-only
    int16_t callKind;          // 2 libraries and OLE tools, 1 chart and quick report, 0 resource-only
    NativeLibrary* library;    // BuiltInPackageLibrary(), null for resource-only plug-ins
    PluginEntryProc entry;
    int16_t resourceFile;      // -1 for the built-in packages
    int16_t folderKind;
    uint8_t interfaceLevels[3];
    TbFSSpec file;
    int16_t fileWord;
};

// The table: a fixed block of records, its count and its room.
struct PluginTable {
    PluginRecord* records = nullptr;
    int16_t count = 0;
    int16_t capacity = 0;
};
constexpr int16_t kPluginTableGrowth = 10;
const PluginTable& Plugins();
// The record of a 1-based index; null when out of range. Valid until the
// next registration.
PluginRecord* PluginAt(int16_t index);

// --- what the shell, the language and the plug-in interface provide ---

// The shell's messages and menus, which the layers above provide through
// the delegate the composition root hands in. The null one shows nothing:
// no alert, no error dialog, no help folder or menu item added, and no
// external compiler host.
class PluginShellDelegate {
public:
    enum class Slot {
        kAttentionAlert,
        kRuntimeError,
        kErrorDialogsAllowed,
        kAddHelpFolder,
        kAppendMenuItem,
        kCompilerHostActive
    };
    virtual ~PluginShellDelegate() = default;
    // Whether the delegate answers the routine itself (else it answers as
    // the null one does).
    virtual bool Fills(Slot slot) const = 0;
    // Attention alert: the item of the string list followed by text (Pascal).
    virtual void AttentionAlert(int16_t list, int16_t item, const unsigned char* text) = 0;
    // Runtime error dialog (list 91): item, the text (Pascal) and the code;
    // called only when error dialogs are allowed.
    virtual void RuntimeError(int16_t item, const unsigned char* text, int16_t code) = 0;
    virtual bool ErrorDialogsAllowed() = 0;
    // Adds a folder (UTF-8 path) to the folders searched for help files.
    virtual void AddHelpFolder(const char* path) = 0;
    // Appends an item with that text (Pascal, metacharacters not
    // interpreted) to a menu; "(-" appends a separator.
    virtual void AppendMenuItem(int16_t menu, const unsigned char* text) = 0;
    // Whether the external compiler host exists and is active.
    virtual bool CompilerHostActive() = 0;
};
class NullPluginShellDelegate : public PluginShellDelegate {
public:
    bool Fills(Slot) const override { return false; }
    void AttentionAlert(int16_t, int16_t, const unsigned char*) override {}
    void RuntimeError(int16_t, const unsigned char*, int16_t) override {}
    bool ErrorDialogsAllowed() override { return true; }
    void AddHelpFolder(const char*) override {}
    void AppendMenuItem(int16_t, const unsigned char*) override {}
    bool CompilerHostActive() override { return false; }
};
// The delegate must outlive its use; the reset returns to the null one.
void SetPluginShellDelegate(PluginShellDelegate& delegate);
void ResetPluginShellDelegate();

// The packages built into the client and the windows plug-ins open, which
// the layers above provide through the delegate the composition root hands
// in. The null one is a client without them: no package is built, and a
// plug-in's window kinds are not registered.
class PluginInterfaceDelegate {
public:
    virtual ~PluginInterfaceDelegate() = default;
    // The entry and globals of a built-in package (chart, OLE tools, quick
    // report, by id); null when the package is not built.
    virtual PluginEntryProc PackageEntry(int16_t packageId, void** globals) = 0;
    // Registers an external window kind of a plug-in ('ExtW').
    virtual void RegisterExternalWindow(uint32_t key, uint32_t value, const unsigned char* name) = 0;
};
class NullPluginInterfaceDelegate : public PluginInterfaceDelegate {
public:
    PluginEntryProc PackageEntry(int16_t, void**) override { return nullptr; }
    void RegisterExternalWindow(uint32_t, uint32_t, const unsigned char*) override {}
};
// The delegate must outlive its use; the reset returns to the null one.
void SetPluginInterfaceDelegate(PluginInterfaceDelegate& delegate);
void ResetPluginInterfaceDelegate();
// The delegate in use (the null one when none was set).
PluginInterfaceDelegate& CurrentPluginInterfaceDelegate();

// The entry plug-ins call back through: CallPluginEntry with the block as
// the host's parameter block (a selector beyond 16 bits is unknown).
void PluginHostCall(int32_t selector, void* block);

// --- loading ---

// Registers the built-in packages and loads the plug-ins of folder kinds 5,
// 0 and 3. False when a duplicate stopped the loading (the database opening
// then quits).
bool LoadAllPlugins();
// Scans one folder kind; false only when a duplicate stopped the loading.
bool ScanPluginFolder(int16_t folderKind);
// Loads the plug-in at the item (a file or a bundle folder). *duplicate (may
// be null) is set when a duplicate in the same precedence class was found.
bool LoadPlugin(const TbFSSpec& spec, int16_t folderKind, bool* duplicate);
// A plug-in made of resources only: registered, its commands refused.
bool LoadResourcePlugin(const TbFSSpec& spec, int16_t folderKind);
void LoadMacBundlePlugins(const TbFSSpec& spec, int16_t folderKind);
bool LoadSecondaryResourcePlugins();
// Loads the library, finds "VexoPack" and attaches "SwapRsrcProc" to the
// current resource file. *library receives the loaded library (this layer
// keeps it), *entry the entry.
bool BindPluginLibrary(const TbFSSpec& spec, int16_t id, NativeLibrary** library,
    PluginEntryProc* entry, int16_t* callKind, int32_t* commandKind);
// 1-based index of the new record, 0 when the table cannot grow.
int16_t RegisterPlugin(const unsigned char* name, const TbFSSpec& spec, int16_t resourceFile,
    int16_t id, int16_t commandListId, int16_t folderKind, NativeLibrary* library,
    PluginEntryProc entry, int16_t callKind, int32_t commandKind);
bool PluginAlreadyLoaded(int16_t id, int16_t folderKind);
// The folder of a kind (fileType 'WKQX' or 'MKQX' for kind 0): 0 or -43.
[[nodiscard]] int16_t PluginFolderSpec(int16_t folderKind, uint32_t fileType, int16_t* vRefNum,
    int32_t* dirID);
void AddPluginHelpFolder(const TbFSSpec& spec);

bool RegisterChartPackage();
bool RegisterOleToolsPackage();
bool RegisterQuickReportPackage();

// --- the structure's plug-in reference list ('CPEL' id 0) ---

constexpr int32_t kPluginReferenceEntrySize = 64;
constexpr int32_t kPluginReferenceWordOffset = 62;
void LoadPluginReferences();
// The same from the resource's bytes (big-endian); false for a list shorter
// than its count says or a name longer than its field (the list is then empty).
bool ReadPluginReferences(const uint8_t* bytes, int32_t length);
void MarkPluginReference(const unsigned char* name, int16_t resourceFile);
int16_t CountPluginReferences();
// The word of a reference (1-based); -1 when out of range or not loaded.
int16_t PluginReferenceFile(int16_t index);

// The group a plug-in's 'grac' resource in the served structure names (the
// access id is the plug-in's id): k for group k of the first group table, -k
// for the second; 0 for everybody and when there is no such resource.
int32_t ReadPluginGroup(int16_t accessId);

// --- calls ---

// Calls the entry of plug-in index (1-based), or of every plug-in (index 0),
// with a lifecycle selector: the initialisation (kPluginSelectorInit, with
// its record: the answer sets the owns-data byte and the interface level
// bytes) from the first loaded to the last, the closing call
// (kPluginSelectorDeinit) from the last to the first, any other selector
// in load order without parameters. Only libraries' entries take these
// calls (not the built-in packages). Each call runs with the plug-in's
// resource file current and the plug-in as the one being called. Answers
// how many plug-ins were called.
int16_t BroadcastPluginSelector(int32_t selector, int16_t index);
// Sends every registered library its initialisation call
// (BroadcastPluginSelector).
void InitialisePlugins();
// Calls a command of a plug-in: makes its resource file (else the
// program's, UsePluginResourceFile) current, checks that
// it is enabled and that the current user belongs to its group, and calls
// its entry with the record's data word. 0, kPluginErrNotCallable (no such
// plug-in, disabled, no entry) or kPluginErrAccessDenied.
[[nodiscard]] int16_t CallPluginRecord(int16_t index, int32_t selector, void* parameters);
// Makes the program's own resource file (the application's) current for a
// call of a plug-in that has no resource file of its own, while plug-ins
// are loaded; with none loaded, or before the program's file is known,
// nothing changes. Answers the file that was current.
int16_t UsePluginResourceFile();
// The plug-in being called (0 when none), its clearing, and the number
// given back after a stretch that ran with it cleared.
int16_t CurrentPluginCall();
void ClearCurrentPluginCall();
void RestoreCurrentPluginCall(int16_t index);
// Sends the closing call, closes the resource files, unloads the libraries
// and empties the tables (the application quits, or the database closes).
void UnloadAllPlugins();

// Why the last plug-in was skipped by the safety rules (empty when none was).
const std::string& PluginLastRefusal();
// The folder that stands for the program's own folder in the safety check;
// the client's folder 0 when not set (tests set their own).
void SetPluginTrustedRoots(const char* programFolder, const char* localFolder);

// --- for the command table's unit ---

// The shell's attention alert and menu item (nothing when unset).
void PluginAttentionAlert(int16_t list, int16_t item, const unsigned char* text);
void PluginAppendMenuItem(int16_t menu, const unsigned char* text);

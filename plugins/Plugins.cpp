// Plug-in loading: the plug-in table, the folder scan, the loaders of
// library and resource-only plug-ins, the built-in packages, the reference
// list and the call layer.
#include "plugins/Plugins.h"

#include "plugins/PluginCommands.h"

#include "plugins/PluginHostEntry.h"

#include "language/runtime/MethodNameTables.h"

#include "process/ProcessScheduler.h"

#include "structure/UserAccess.h"

#include "net/ClientFolders.h"
#include "net/LibraryTrust.h"
#include "net/NetComponents.h"

#include "protocol/NetFileTypes.h"

#include "framework/core/HostParamBlock.h"

#include "framework/files/PseudoResManager.h"

#include "platform/native/NativeLibrary.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbFolderScan.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The table is one block that RegisterPlugin allocates and may replace by a larger one, so a
// pointer to a record does not outlive the next registration. Plug-ins are therefore named by
// index, from 1, and 0 means none.
PluginTable sTable;
NullPluginShellDelegate sNullShell;
// Both delegate pointers start at a null object and are reset to it, so they can be called without
// a test.
PluginShellDelegate* sShell = &sNullShell;
NullPluginInterfaceDelegate sNullInterface;
PluginInterfaceDelegate* sInterface = &sNullInterface;
// Owns the loaded libraries. The records hold bare pointers to them and to entry routines inside
// them, so this list must be cleared after the last call to a plug-in.
std::vector<std::unique_ptr<NativeLibrary>> sLibraries;
// Why a file was last refused, written by TrustedPath and emptied at the start of LoadAllPlugins.
std::string sLastRefusal;
// While these two are empty, TrustedRoots uses the client's own folders instead.
std::string sTrustedProgramFolder;
std::string sTrustedLocalFolder;
// The program's folder as LoadAllPlugins found it; LoadSecondaryResourcePlugins compares the
// present one with it.
std::string sProgramFolderAtStart;
int16_t sLastLoadedResourceFile = -1;
// Index of the plug-in being called, 0 outside a call. Each call keeps the outer value in a local
// and puts it back, so calls may nest.
int16_t sCurrentCall = 0;

// One name of the reference list; the file stays -1 until a plug-in of that name is loaded and
// MarkPluginReference finds it.
struct PluginReference {
    unsigned char name[kPluginReferenceWordOffset] = {};
    int16_t file = -1;
};
std::vector<PluginReference> sReferences;

// Each routine of the shell's delegate is listed with the program's delegate slots.
constexpr PluginShellDelegate::Slot kShellSlots[] = {PluginShellDelegate::Slot::kAttentionAlert,
    PluginShellDelegate::Slot::kRuntimeError, PluginShellDelegate::Slot::kErrorDialogsAllowed,
    PluginShellDelegate::Slot::kAddHelpFolder, PluginShellDelegate::Slot::kAppendMenuItem,
    PluginShellDelegate::Slot::kCompilerHostActive};
// Names and slots are matched by position: a new slot goes at the same place in both arrays.
constexpr const char* kShellSlotNames[] = {"PluginShellDelegate.attentionAlert", "PluginShellDelegate.runtimeError",
    "PluginShellDelegate.errorDialogsAllowed", "PluginShellDelegate.addHelpFolder",
    "PluginShellDelegate.appendMenuItem", "PluginShellDelegate.compilerHostActive"};
// The variable is there for its initialiser, which registers the slots at program start. The test
// reads sShell when it is asked, so it answers for the delegate set at that moment.
const bool kShellSlotsListed = RegisterDelegateSlots(kShellSlotNames, kShellSlots,
    [](const void* slot) { return sShell->Fills(*static_cast<const PluginShellDelegate::Slot*>(slot)); });
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kInterfaceSlotListed = (RegisterDelegateSlot("PluginInterfaceDelegate",
    [](const void*) { return sInterface != &sNullInterface; }, nullptr), true);

// The language's copy of the command table, made once the loading has built
// it; the language builds its name index at its first search.
void HandCommandTableToLanguage()
{
    // The old copy goes first, so that each early return below leaves the language without a table
    // rather than with an outdated one.
    ReleasePluginCommandTable();
    const Handle entries = PluginCommands().entries;
    const int16_t count = PluginCommands().count;
    if (entries == nullptr || *entries == nullptr || count <= 0)
        return;
    const int32_t size = int32_t(count) * kPluginCommandEntrySize;
    // The handle must really hold the counted entries, or the copy below would read past its end.
    if (TbGetHandleSize(entries) < size)
        return;
    Handle copy = TbNewHandle(size);
    if (copy == nullptr)
        return;
    std::memcpy(*copy, *entries, size_t(size));
    // Table and count are set together once the copy is complete, so they describe the same
    // entries.
    PluginCommandTable = copy;
    PluginCommandCount = count;
}

constexpr uint32_t kPluginIdType = FourCC("KBNX");
constexpr uint32_t kThemeNamesType = FourCC("THM#");
constexpr uint32_t kStringListType = FourCC("STR#");
constexpr uint32_t kGroupType = FourCC("grac");
constexpr uint32_t kWindowKindType = FourCC("ExtW");
constexpr uint32_t kReferenceListType = FourCC("CPEL");
constexpr uint32_t kWinExtrasType = FourCC("WKQX");
constexpr uint32_t kMacExtrasType = FourCC("MKQX");
constexpr int32_t kCommandListOffset = 8;
constexpr int32_t kWindowKindRecordSize = 40;
constexpr int32_t kWindowKindNameOffset = 7;
constexpr int32_t kPathMax = 4096;

int16_t BigEndian16(const uint8_t* p)
{
    // Put together byte by byte, so neither the machine's byte order nor the alignment matters.
    // The result is signed: FF FE gives -2.
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

uint32_t BigEndian32(const uint8_t* p)
{
    // Each byte is widened before its shift; a first byte of 80 or more would otherwise run into
    // the sign bit of an int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::string Lower(std::string text)
{
    // Only the letters A to Z change, so names that differ in the case of accented letters remain
    // different.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string SpecPath(const TbFSSpec& spec)
{
    // An empty path stands for failure, and the callers test for it.
    char path[kPathMax];
    if (TbFSSpecToNativePath(&spec, path, sizeof path) != 0)
        return {};
    return path;
}

bool MakeSpec(const std::string& path, TbFSSpec* spec)
{
    return TbNativePathToFSSpec(path.c_str(), spec) == 0;
}

std::string ParentOf(const std::string& path)
{
    // "/a/b" gives "/a", "/a" gives "/", and a bare name gives ".".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path)
{
    TbNativeInfo info;
    // A path that can't be examined counts as no folder, like a plain file.
    return TbNativeGetInfo(path.c_str(), &info) == 0 && info.isFolder;
}

// The entries of a folder, sorted by name (the file system's order is not
// stable).
std::vector<TbFolderEntry> ListFolder(const std::string& folder)
{
    std::vector<TbFolderEntry> entries;
    TbFolderScan* scan = nullptr;
    // A folder that can't be opened looks like an empty one to the callers.
    if (TbNativeOpenFolderScan(folder.c_str(), &scan) != 0 || scan == nullptr)
        return entries;
    TbFolderEntry entry;
    bool found = false;
    // An error ends the reading like the last entry does; the entries found so far are still
    // returned.
    while (TbNativeNextFolderEntry(scan, &entry, &found) == 0 && found)
        entries.push_back(entry);
    TbNativeCloseFolderScan(scan);
    // The order has effects beyond tidiness: it is the order of loading, and so decides the
    // plug-ins' indexes and which of two equal plug-ins comes first.
    std::sort(entries.begin(), entries.end(),
        [](const TbFolderEntry& a, const TbFolderEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    return entries;
}

// The child of folder whose name equals name ignoring case; empty when none.
std::string FindChildIgnoringCase(const std::string& folder, const std::string& name)
{
    const std::string wanted = Lower(name);
    // When several names differ only by case, the first in byte order wins, so "Contents" is found
    // before "contents".
    for (const TbFolderEntry& entry : ListFolder(folder))
        if (Lower(entry.name) == wanted)
            return folder + "/" + entry.name;
    return {};
}

// The item's path with its extension replaced by "RSR" (the file as it is
// on disk when it differs only by case).
std::string ResourceFileBeside(const std::string& path)
{
    const std::string name = NameOf(path);
    const size_t dot = name.find_last_of('.');
    // "Foo.kqx" leads to "Foo.RSR", and to "foo.rsr" when that is the name on disk. Without such a
    // file the made-up path is returned, and opening it fails in the caller.
    const std::string wanted = (dot == std::string::npos ? name : name.substr(0, dot)) + ".RSR";
    const std::string folder = ParentOf(path);
    const std::string found = FindChildIgnoringCase(folder, wanted);
    return found.empty() ? folder + "/" + wanted : found;
}

void TrustedRoots(std::string* program, std::string* local)
{
    char path[kPathMax];
    *program = sTrustedProgramFolder;
    if (program->empty()) {
        GetClientFolderPath(kClientFolderProgram, path, sizeof path, /*create=*/false);
        *program = path;
    }
    *local = sTrustedLocalFolder;
    if (local->empty()) {
        GetClientFolderPath(kClientFolderLocal, path, sizeof path, /*create=*/false);
        *local = path;
    }
}

// The real path of a file the loader may use, or empty (the reason in
// sLastRefusal): links resolved, inside the program's folder or the
// client's local folders, and neither it nor its folder writable by others.
std::string TrustedPath(const std::string& path)
{
    char real[kPathMax];
    // Links are resolved before the folder test, so a link inside the program's folder is judged
    // by where it leads. A path that can't be resolved is refused without changing sLastRefusal.
    if (TbNativeRealPath(path.c_str(), real, sizeof real) != 0)
        return {};
    std::string program;
    std::string local;
    TrustedRoots(&program, &local);
    // An empty root is left out of the test, so an unknown folder admits nothing.
    const bool inside = (!program.empty() && PathIsInsideFolder(real, program))
        || (!local.empty() && PathIsInsideFolder(real, local));
    if (!inside) {
        sLastRefusal = std::string(real) + ": outside the program's and the client's folders";
        return {};
    }
    // The folder examined is the one that holds the real file, not the one that holds the link.
    // The callers open the resolved path returned here, not the one they passed.
    if (!MayLoadTrustedFile(real, ParentOf(real), &sLastRefusal))
        return {};
    return real;
}

bool IsPluginFileType(uint32_t type)
{
    return type == FourCC("KQCB") || type == FourCC("KQPX") || type == FourCC("KQPY");
}

// The plug-in type of a plain file: the type recorded with it, else, for a
// file that records none, 'KQPX' for the library extensions of this system.
bool HasPluginFileType(const std::string& path)
{
    uint32_t type = 0;
    // A recorded type decides alone: a file recorded with another type is turned down even when
    // its name ends in ".so".
    if (ReadFileType(path.c_str(), &type))
        return IsPluginFileType(type);
    const std::string name = Lower(NameOf(path));
    const auto endsWith = [&name](const char* suffix) {
        const size_t n = std::strlen(suffix);
        // The name must be longer than the suffix, so a file called just ".so" does not count.
        return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
    };
    return endsWith(".kqx") || endsWith(".so");
}

void ShowRuntimeError(int16_t item, const std::string& text, int16_t code)
{
    // When the shell allows no error dialogs the error is dropped here, and the caller's return
    // value is the only sign of it.
    if (!sShell->ErrorDialogsAllowed())
        return;
    unsigned char pascal[256];
    // The length must fit in one byte, so a longer text is cut to 255 characters.
    pascal[0] = static_cast<unsigned char>(std::min<size_t>(text.size(), 255));
    std::memcpy(pascal + 1, text.data(), pascal[0]);
    sShell->RuntimeError(item, pascal, code);
}

// What the first 'KBNX' of the current file says. False without one, or
// when its data is too short for the command list id.
bool ReadPluginIdentity(int16_t* id, unsigned char* name, int16_t* commandListId)
{
    Handle identity = TbGet1IndexedResource(kPluginIdType, 1);
    // The command list id takes bytes 8 and 9, so at least 10 bytes are needed.
    if (identity == nullptr || TbGetHandleSize(identity) < kCommandListOffset + 2)
        return false;
    // The resource's own id and name are the plug-in's. The caller's buffer must have room for a
    // full 255 characters, because the cut to kPluginNameMax comes afterwards.
    uint32_t type = 0;
    TbGetResInfo(identity, id, &type, name);
    *commandListId = BigEndian16(reinterpret_cast<const uint8_t*>(*identity) + kCommandListOffset);
    if (name[0] > kPluginNameMax)
        name[0] = kPluginNameMax;
    if (name[0] != 0)
        return true;
    // Without a name of its own: the 'THM#' resource's name, else its first string.
    Handle themes = TbGet1Resource(kThemeNamesType, *id);
    // A plug-in may remain without a name; it is still accepted, with length 0.
    if (themes == nullptr)
        return true;
    int16_t themeId = 0;
    TbGetResInfo(themes, &themeId, &type, name);
    const int32_t size = TbGetHandleSize(themes);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*themes);
    // The data starts with a two-byte count, then the first string: its length at byte 2, its text
    // from byte 3. The length is held to what is there: with 6 bytes in all and a length byte of
    // 9, 3 characters are taken.
    if (name[0] == 0 && size > 2 && BigEndian16(bytes) > 0 && size > 3) {
        const int32_t length = std::min<int32_t>(bytes[2], size - 3);
        name[0] = static_cast<unsigned char>(length);
        std::memcpy(name + 1, bytes + 3, size_t(length));
    }
    if (name[0] > kPluginNameMax)
        name[0] = kPluginNameMax;
    return true;
}

bool SameName(const unsigned char* a, const unsigned char* b)
{
    // The lengths are compared first, so the second test stays within both names. Upper and lower
    // case count as different.
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The registered plug-in with the same id (below 15000) or name; 0 when none.
int16_t FindSamePlugin(int16_t id, const unsigned char* name)
{
    for (int16_t i = 1; i <= sTable.count; ++i) {
        const PluginRecord& record = sTable.records[i - 1];
        // The new plug-in's id chooses the test for the whole search: from the limit on, equal ids
        // mean nothing and only the name counts.
        if (id < kPluginNameIdLimit ? record.id == id : SameName(record.name, name))
            return i;
    }
    return 0;
}

bool SamePrecedenceClass(int16_t a, int16_t b)
{
    // Kinds 0 and 3 form one class, 1 and 5 the other. Any other kind belongs to neither, so even
    // two equal ones, such as 2 and 2, give false. LoadPlugin uses the answer to tell a reported
    // duplicate from a plug-in it passes over quietly.
    const auto low = [](int16_t kind) { return kind == 0 || kind == 3; };
    const auto high = [](int16_t kind) { return kind == 1 || kind == 5; };
    return (low(a) && low(b)) || (high(a) && high(b));
}

bool FileBelongsToPlugin(int16_t refNum)
{
    for (int16_t i = 1; i <= sTable.count; ++i)
        if (sTable.records[i - 1].resourceFile == refNum)
            return true;
    return false;
}

// Opens a plug-in's resource file when it may be used; -1 otherwise. A file
// a registered plug-in holds open already is not taken twice.
int16_t OpenPluginResources(const std::string& path)
{
    const std::string trusted = TrustedPath(path);
    if (trusted.empty())
        return -1;
    const int16_t refNum = TbOpenResFile(trusted.c_str());
    if (refNum < 0)
        return -1;
    // The file is not closed here, because the number belongs to the registered plug-in that still
    // uses it.
    if (FileBelongsToPlugin(refNum))
        return -1;
    // The opened file becomes the current one, which the one-file resource calls that follow rely
    // on. Keeping the previous file and putting it back is the caller's part.
    TbUseResFile(refNum);
    return refNum;
}

void RegisterWindowKinds(int16_t refNum)
{
    const int16_t saved = TbCurResFile();
    TbUseResFile(refNum);
    for (int16_t i = TbCount1Resources(kWindowKindType); i >= 1; --i) {
        Handle kinds = TbGet1IndexedResource(kWindowKindType, i);
        if (kinds == nullptr)
            continue;
        // The records are read through a plain pointer into the handle, and the delegate is called
        // between them; the lock keeps the block from moving meanwhile.
        HandleLockGuard lock(kinds);
        const int32_t size = TbGetHandleSize(kinds);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*kinds);
        // Only whole records are read: 100 bytes give those at 0 and 40, and the last 20 bytes are
        // ignored.
        for (int32_t at = 0; at + kWindowKindRecordSize <= size; at += kWindowKindRecordSize) {
            const uint8_t* record = bytes + at;
            unsigned char name[kWindowKindRecordSize];
            // The name's text starts at byte 8 of a 40-byte record, so a length above 32 is cut to
            // 32 and the copy stays inside the record.
            name[0] = static_cast<unsigned char>(
                std::min<int32_t>(record[kWindowKindNameOffset], kWindowKindRecordSize - kWindowKindNameOffset - 1));
            std::memcpy(name + 1, record + kWindowKindNameOffset + 1, name[0]);
            sInterface->RegisterExternalWindow(BigEndian32(record), BigEndian32(record + 4), name);
        }
    }
    TbUseResFile(saved);
}

int32_t ReadGroup(int16_t id)
{
    Handle group = PseudoGetResource(kGroupType, id, /*includeScrambled=*/false);
    // A missing or short resource gives 0, which CallPluginRecord takes as no group and lets every
    // user through.
    if (group == nullptr || TbGetHandleSize(group) < 4)
        return 0;
    const int32_t value = int32_t(BigEndian32(reinterpret_cast<const uint8_t*>(*group)));
    PseudoSetResourceFlag(group);
    return value;
}

bool RegisterPackage(int16_t id, const char* name, int16_t callKind, bool buildThemes, bool failWithoutList,
    bool alertWithoutList)
{
    void* globals = nullptr;
    // The entry is asked for first, and a package without one leaves no trace in the table. The
    // result tells LoadAllPlugins whether to go on, not whether the package was registered.
    const PluginEntryProc entry = sInterface->PackageEntry(id, &globals);
    if (entry == nullptr)
        return true;   // the package is not part of this build
    unsigned char pascal[kPluginNameMax + 1];
    // The length is not cut here, so the name passed in must not exceed kPluginNameMax characters.
    pascal[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    TbFSSpec application{};
    char program[kPathMax];
    // Without a usable program path the package is still registered, with an empty file record.
    if (TbNativeProgramPath(program, sizeof program) != 0 || !MakeSpec(program, &application))
        application = TbFSSpec{};
    // The package's id serves as its command list id too. It has no resource file (-1), and the
    // shared library object marks it as built in, which keeps the lifecycle calls away from it.
    const int16_t index = RegisterPlugin(pascal, application, -1, id, id, 0, BuiltInPackageLibrary(), entry,
        callKind, 2);
    if (index == 0)
        return true;
    PluginRecord* record = PluginAt(index);
    // The data word points to the package's own globals, so the record is marked as not owning
    // them.
    record->dataWord = globals;
    record->ownsData = 0;
    // A package whose list is missing stays in the table; only the alert and the answer depend on
    // the two flags.
    if (!AddPluginCommandsOfList(id, index)) {
        if (alertWithoutList)
            PluginAttentionAlert(kPluginAlertList, 79, nullptr);
        return !failWithoutList;
    }
    if (buildThemes)
        BuildPluginThemes(index, PluginAt(index)->firstCommand);
    return true;
}

void AddReferencesAndWindows(int16_t index, int16_t refNum)
{
    PluginRecord* record = PluginAt(index);
    // The resource file stays open from here on; UnloadAllPlugins closes it.
    MarkPluginReference(record->name, refNum);
    RegisterWindowKinds(refNum);
    sLastLoadedResourceFile = refNum;
}

} // namespace

int32_t ReadPluginGroup(int16_t accessId)
{
    return ReadGroup(accessId);
}

// --- hooks ---

void SetPluginShellDelegate(PluginShellDelegate& delegate)
{
    // Only the address is kept, so the delegate must live until another is set or the null one is
    // put back.
    sShell = &delegate;
}

void ResetPluginShellDelegate()
{
    sShell = &sNullShell;
}

void SetPluginInterfaceDelegate(PluginInterfaceDelegate& delegate)
{
    sInterface = &delegate;
}

void ResetPluginInterfaceDelegate()
{
    sInterface = &sNullInterface;
}

PluginInterfaceDelegate& CurrentPluginInterfaceDelegate()
{
    return *sInterface;
}

void PluginHostCall(int32_t selector, void* block)
{
    auto* parameters = static_cast<HostParamBlock*>(block);
    if (parameters == nullptr)
        return;
    // Plug-ins pass 32 bits but the entry point takes 16. Without this test 65537 would be cut to
    // 1 and answered as a different selector.
    if (selector < INT16_MIN || selector > INT16_MAX) {
        parameters->error = kHostErrUnknownSelector;
        return;
    }
    (void)CallPluginEntry(int16_t(selector), parameters);   // the answer is in the block
}

void PluginAttentionAlert(int16_t list, int16_t item, const unsigned char* text)
{
    // A null text is replaced by an empty Pascal string, so the delegate can read its length byte
    // in any case.
    static const unsigned char kEmpty[1] = { 0 };
    sShell->AttentionAlert(list, item, text != nullptr ? text : kEmpty);
}

void PluginAppendMenuItem(int16_t menu, const unsigned char* text)
{
    sShell->AppendMenuItem(menu, text);
}

// --- the table ---

NativeLibrary* BuiltInPackageLibrary()
{
    // No library is loaded into this object here; its address is what matters, and
    // TakesLifecycleCalls compares records with it.
    static NativeLibrary sBuiltIn;
    return &sBuiltIn;
}

const PluginTable& Plugins()
{
    return sTable;
}

PluginRecord* PluginAt(int16_t index)
{
    // Callers may pass 0 or an outdated index and must test for null. The pointer is good until
    // RegisterPlugin makes the table grow, so fetch it again after a registration.
    if (index < 1 || index > sTable.count)
        return nullptr;
    return &sTable.records[index - 1];
}

int16_t RegisterPlugin(const unsigned char* name, const TbFSSpec& spec, int16_t resourceFile, int16_t id,
    int16_t commandListId, int16_t folderKind, NativeLibrary* library, PluginEntryProc entry, int16_t callKind,
    int32_t commandKind)
{
    // The first registration creates the table and, unless it exists already, the empty command
    // table whose count is read below. Every failure returns 0.
    if (sTable.records == nullptr) {
        sTable.records = reinterpret_cast<PluginRecord*>(
            TbNewPtrClear(kPluginTableGrowth * int32_t(sizeof(PluginRecord))));
        if (sTable.records == nullptr)
            return 0;
        sTable.capacity = kPluginTableGrowth;
        if (PluginCommands().entries == nullptr) {
            PluginCommands().entries = TbNewHandle(0);
            if (PluginCommands().entries == nullptr) {
                // The new table is given up again, so the next registration starts from the
                // beginning instead of finding records without a command table.
                TbDisposePtr(reinterpret_cast<Ptr>(sTable.records));
                sTable = {};
                return 0;
            }
        }
    }
    if (sTable.count >= sTable.capacity) {
        // Keeps the enlarged capacity within 16 bits.
        if (sTable.capacity > INT16_MAX - kPluginTableGrowth)
            return 0;
        const int16_t capacity = int16_t(sTable.count + kPluginTableGrowth);
        auto* grown = reinterpret_cast<PluginRecord*>(TbNewPtrClear(capacity * int32_t(sizeof(PluginRecord))));
        if (grown == nullptr)
            return 0;
        // The records are moved as bytes, including the pointers in them. Only the old block is
        // freed, not what the records point to, which now belongs to the copies.
        std::memcpy(static_cast<void*>(grown), sTable.records, size_t(sTable.count) * sizeof(PluginRecord));
        TbDisposePtr(reinterpret_cast<Ptr>(sTable.records));
        sTable.records = grown;
        sTable.capacity = capacity;
    }
    PluginRecord& record = sTable.records[sTable.count];
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    // A null name gives an empty one, and a long one is cut to kPluginNameMax characters.
    record.name[0] = static_cast<unsigned char>(std::min<int32_t>(name != nullptr ? name[0] : 0, kPluginNameMax));
    if (record.name[0] != 0)
        std::memcpy(record.name + 1, name + 1, record.name[0]);
    record.id = id;
    record.commandListId = commandListId;
    record.key = 0;
    // Commands of this plug-in start after those already counted, so its command list has to be
    // added before another plug-in is registered.
    record.firstCommand = PluginCommands().count;
    record.group = 0;
    record.dataWord = nullptr;
    // These are starting values; callers correct ownsData, enabled and group through PluginAt
    // afterwards.
    record.ownsData = 1;
    record.enabled = 1;
    record.themeCount = 0;
    record.themes = nullptr;
    record.commandKind = commandKind;
    record.callKind = callKind;
    record.library = library;
    record.entry = entry;
    record.resourceFile = resourceFile;
    record.folderKind = folderKind;
    record.file = spec;
    record.fileWord = 0;
    // The count rises only when the record is complete, and its new value is the index of that
    // record.
    return ++sTable.count;
}

bool PluginAlreadyLoaded(int16_t id, int16_t folderKind)
{
    // From the limit on, ids don't identify a plug-in, so the question is left to the name test of
    // FindSamePlugin.
    if (id >= kPluginNameIdLimit)
        return false;
    for (int16_t i = 1; i <= sTable.count; ++i)
        if (sTable.records[i - 1].id == id)
            return sTable.records[i - 1].folderKind < folderKind;
    return false;
}

int16_t PluginFolderSpec(int16_t folderKind, uint32_t fileType, int16_t* vRefNum, int32_t* dirID)
{
    int16_t folder = -1;
    switch (folderKind) {
    case kPluginFolderServer: folder = kClientFolderPlugins; break;
    case kPluginFolderKQ: folder = kClientFolderKQPlugins; break;
    case kPluginFolderCache: folder = kClientFolderPluginsCache; break;
    case kPluginFolderKQCache: folder = kClientFolderKQPluginsCache; break;
    case kPluginFolderServerExtras: folder = kClientFolderExtras; break;
    case kPluginFolderServerExtrasCache: folder = kClientFolderExtrasCache; break;
    case kPluginFolderExtras:
        // The file type matters for this kind alone: it chooses between the two extras folders,
        // and any other type leaves the folder unset.
        if (fileType == kWinExtrasType)
            folder = kClientFolderWinExtras;
        else if (fileType == kMacExtrasType)
            folder = kClientFolderMacExtras;
        break;
    default: break;
    }
    if (folder < 0)
        return kPluginErrNoFolder;
    char path[kPathMax];
    GetClientFolderPath(folder, path, sizeof path, /*create=*/false);
    std::string folderPath(path);
    // Trailing slashes go, since a name is appended below, but a lone "/" is kept.
    while (folderPath.size() > 1 && folderPath.back() == '/')
        folderPath.pop_back();
    if (folderPath.empty() || !IsFolder(folderPath))
        return kPluginErrNoFolder;
    // The folder's own id: the file record of a name inside it.
    TbFSSpec probe;
    // Only the volume and parent of this record are used; the name is just a means to get them.
    if (!MakeSpec(folderPath + "/KQ", &probe))
        return kPluginErrNoFolder;
    *vRefNum = probe.vRefNum;
    *dirID = probe.parID;
    return 0;
}

// --- loading ---

bool LoadAllPlugins()
{
    // Leaves no call marked and no refusal from an earlier opening.
    ClearCurrentPluginCall();
    sLastRefusal.clear();
    const int16_t saved = TbCurResFile();
    char program[kPathMax];
    GetClientFolderPath(kClientFolderProgram, program, sizeof program, /*create=*/false);
    sProgramFolderAtStart = program;

    // The packages come before the folders and so take their ids and names first. The first one
    // that answers false ends the loading.
    bool ok = RegisterChartPackage() && RegisterOleToolsPackage() && RegisterQuickReportPackage();
    for (int16_t kind : { kPluginFolderServer, kPluginFolderExtras, kPluginFolderKQ }) {
        if (!ok)
            break;
        // A scan answers false only for a reported duplicate; a plug-in that merely fails to load
        // does not stop the opening.
        ok = ScanPluginFolder(kind);
    }
    if (ok && sShell->CompilerHostActive())
        (void)LoadSecondaryResourcePlugins();   // each plug-in that fails is reported by its loader
    // The loaders leave the last plug-in's resource file current, so the caller's file is put back
    // once for all of them.
    TbUseResFile(saved);
    if (ok)
        BuildPluginCommandLists(0);
    // Runs after a failed loading too. The hand-over comes last because the language gets a copy,
    // which shows no later change to the command table.
    ShrinkPluginCommandTable();
    HandCommandTableToLanguage();
    return ok;
}

bool ScanPluginFolder(int16_t folderKind)
{
    int16_t vRefNum = 0;
    int32_t dirID = 0;
    // A missing folder is no failure: there is simply nothing to load.
    if (PluginFolderSpec(folderKind, kWinExtrasType, &vRefNum, &dirID) != 0)
        return true;
    char folderPath[kPathMax];
    if (TbGetFolderPath(vRefNum, dirID, folderPath, sizeof folderPath) != 0)
        return true;
    const std::string folder(folderPath);
    for (const TbFolderEntry& entry : ListFolder(folder)) {
        std::string path = folder + "/" + entry.name;
        // Folders are possible bundles and go on without a type test; plain files must be of a
        // plug-in type.
        if (!IsFolder(path)) {
            if (entry.isLink) {
                // From here the link's target stands for the item: its type is read, and its
                // resource file is looked for beside it rather than beside the link.
                char real[kPathMax];
                if (TbNativeRealPath(path.c_str(), real, sizeof real) != 0)
                    continue;
                path = real;
            }
            if (!HasPluginFileType(path))
                continue;
        }
        TbFSSpec spec;
        if (!MakeSpec(path, &spec))
            continue;
        bool duplicate = false;
        if (!LoadPlugin(spec, folderKind, &duplicate)) {
            // Only a duplicate ends the scan. An item that failed for another reason is tried as a
            // bundle with resource files alone.
            if (duplicate)
                return false;
            LoadMacBundlePlugins(spec, folderKind);
        }
        // Reached for items that did not load as well, so their help folder can still be added.
        AddPluginHelpFolder(spec);
    }
    return true;
}

bool LoadPlugin(const TbFSSpec& spec, int16_t folderKind, bool* duplicate)
{
    if (duplicate != nullptr)
        *duplicate = false;
    const std::string item = SpecPath(spec);
    if (item.empty())
        return false;
    std::string resourcePath;
    std::string libraryPath;
    std::string bundleFiles;
    if (IsFolder(item)) {
        // A bundle keeps its files in Contents/Windows, looked up ignoring case. If that folder is
        // missing, the item is treated like a plain file.
        const std::string contents = FindChildIgnoringCase(item, "Contents");
        if (!contents.empty())
            bundleFiles = FindChildIgnoringCase(contents, "Windows");
    }
    if (!bundleFiles.empty()) {
        // Of several files with a fitting extension the last in name order is kept, because each
        // match replaces the one before.
        for (const TbFolderEntry& entry : ListFolder(bundleFiles)) {
            if (entry.isFolder)
                continue;
            const std::string name = Lower(entry.name);
            const size_t dot = name.find_last_of('.');
            const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
            if (extension == ".rsr")
                resourcePath = bundleFiles + "/" + entry.name;
            else if (extension == ".kqx" || extension == ".so")
                libraryPath = bundleFiles + "/" + entry.name;
        }
    }
    // For a plain file "/P/Foo.kqx" the library is the item itself and the resources are
    // "/P/Foo.RSR" beside it.
    if (resourcePath.empty() && libraryPath.empty()) {
        resourcePath = ResourceFileBeside(item);
        libraryPath = item;
    }
    // A bundle that holds only one of the two files gets the other from the same rule as a plain
    // file.
    if (resourcePath.empty())
        resourcePath = ResourceFileBeside(item);
    if (libraryPath.empty())
        libraryPath = item;

    const int16_t saved = TbCurResFile();
    const int16_t refNum = OpenPluginResources(resourcePath);
    if (refNum < 0) {
        TbUseResFile(saved);
        return false;
    }
    const auto closeAndFail = [refNum, saved] {
        TbCloseResFile(refNum);
        // If the file was current before, it is closed now and can't be selected again.
        if (saved != refNum)
            TbUseResFile(saved);
        return false;
    };
    int16_t id = 0;
    int16_t commandListId = 0;
    unsigned char name[256] = {};
    // Both tests read from the plug-in's file, which OpenPluginResources has just made current.
    // Without the string list its identity names, the item is not taken as a plug-in.
    if (!ReadPluginIdentity(&id, name, &commandListId) || TbGet1Resource(kStringListType, commandListId) == nullptr)
        return closeAndFail();
    // A plug-in already taken from a lower folder kind wins quietly, before the duplicate test can
    // report anything.
    if (PluginAlreadyLoaded(id, folderKind))
        return closeAndFail();
    const int16_t same = FindSamePlugin(id, name);
    if (same != 0) {
        // Two equal plug-ins of one class are an error that stops the opening. Across classes the
        // one already registered stays and this one is passed over without a word.
        if (SamePrecedenceClass(PluginAt(same)->folderKind, folderKind)) {
            if (duplicate != nullptr)
                *duplicate = true;
            ShowRuntimeError(1, std::string(reinterpret_cast<const char*>(name + 1), name[0]), kPluginErrDuplicate);
        }
        return closeAndFail();
    }
    TbFSSpec librarySpec;
    if (!MakeSpec(libraryPath, &librarySpec))
        return closeAndFail();
    NativeLibrary* library = nullptr;
    PluginEntryProc entry = nullptr;
    int16_t callKind = 0;
    int32_t commandKind = 0;
    // The library is loaded only after every other test has passed, since loading can already run
    // its code. The plug-in's resource file must still be current, because a swap routine is
    // attached to the current file.
    if (!BindPluginLibrary(librarySpec, id, &library, &entry, &callKind, &commandKind))
        return closeAndFail();
    const int16_t index = RegisterPlugin(name, librarySpec, refNum, id, commandListId, folderKind, library, entry,
        callKind, commandKind);
    if (index != 0) {
        // An id from the limit on is no sure mark of the plug-in, so no group is looked up by it
        // and the plug-in stays open to every user.
        if (id < kPluginNameIdLimit)
            PluginAt(index)->group = ReadGroup(id);
        PluginAt(index)->enabled = 1;
        (void)AddPluginCommandsOfList(commandListId, index);   // a list without commands adds none
        // The commands must be in the table before this, since the themes are built from the
        // plug-in's first command.
        BuildPluginThemes(index, PluginAt(index)->firstCommand);
        AddReferencesAndWindows(index, refNum);
    }
    return true;
}

bool LoadResourcePlugin(const TbFSSpec& spec, int16_t folderKind)
{
    const std::string item = SpecPath(spec);
    if (item.empty())
        return false;
    const int16_t saved = TbCurResFile();
    // The item may be the resource file itself: "Foo.rsr" leads back to "Foo.rsr", as case is
    // ignored.
    const int16_t refNum = OpenPluginResources(ResourceFileBeside(item));
    if (refNum < 0) {
        TbUseResFile(saved);
        return false;
    }
    const auto closeAndFail = [refNum, saved] {
        TbCloseResFile(refNum);
        if (saved != refNum)
            TbUseResFile(saved);
        return false;
    };
    int16_t id = 0;
    int16_t commandListId = 0;
    unsigned char name[256] = {};
    if (!ReadPluginIdentity(&id, name, &commandListId) || TbGet1Resource(kStringListType, commandListId) == nullptr)
        return closeAndFail();
    // Unlike LoadPlugin, this passes over any plug-in already known, whatever its class, and
    // reports no duplicate.
    if (PluginAlreadyLoaded(id, folderKind) || FindSamePlugin(id, name) != 0)
        return closeAndFail();
    // There is no library and no entry routine: the plug-in adds names of commands and themes but
    // no code.
    const int16_t index = RegisterPlugin(name, spec, refNum, id, commandListId, folderKind, nullptr, nullptr, 0, 0);
    if (index == 0)
        return closeAndFail();
    // Disabled, so CallPluginRecord answers kPluginErrNotCallable for it.
    PluginAt(index)->enabled = 0;
    (void)AddPluginCommandsOfList(commandListId, index);   // a list without commands adds none
    BuildPluginThemes(index, PluginAt(index)->firstCommand);
    sLastLoadedResourceFile = refNum;
    return true;
}

void LoadMacBundlePlugins(const TbFSSpec& spec, int16_t folderKind)
{
    const std::string item = SpecPath(spec);
    // Only an item lying directly in a folder named exactly "Plugins" is looked into.
    if (item.empty() || NameOf(ParentOf(item)) != "Plugins")
        return;
    const std::string contents = FindChildIgnoringCase(item, "contents");
    const std::string code = contents.empty() ? std::string() : FindChildIgnoringCase(contents, "MacOS");
    if (code.empty())
        return;
    for (const TbFolderEntry& entry : ListFolder(code)) {
        if (entry.isFolder || Lower(entry.name).find(".rsr") == std::string::npos)
            continue;
        TbFSSpec file;
        if (MakeSpec(code + "/" + entry.name, &file))
            (void)LoadResourcePlugin(file, folderKind);   // each plug-in that fails is reported by its loader
    }
}

bool LoadSecondaryResourcePlugins()
{
    char program[kPathMax];
    GetClientFolderPath(kClientFolderProgram, program, sizeof program, /*create=*/false);
    // The same folder as at the start means there is no second set of extras to read. Nothing here
    // fails the opening: every way out answers true.
    if (sProgramFolderAtStart == program)
        return true;
    int16_t vRefNum = 0;
    int32_t dirID = 0;
    char folderPath[kPathMax];
    if (PluginFolderSpec(kPluginFolderExtras, kMacExtrasType, &vRefNum, &dirID) != 0
        || TbGetFolderPath(vRefNum, dirID, folderPath, sizeof folderPath) != 0)
        return true;
    const std::string folder(folderPath);
    for (const TbFolderEntry& entry : ListFolder(folder)) {
        std::string path = folder + "/" + entry.name;
        if (!IsFolder(path)) {
            char real[kPathMax];
            // A link that can't be resolved keeps its own path, and the type test below decides
            // about it.
            if (entry.isLink && TbNativeRealPath(path.c_str(), real, sizeof real) == 0)
                path = real;
            if (!HasPluginFileType(path))
                continue;
        }
        TbFSSpec spec;
        if (MakeSpec(path, &spec))
            (void)LoadResourcePlugin(spec, kPluginFolderExtras);   // each plug-in that fails is reported by its loader
    }
    return true;
}

bool BindPluginLibrary(const TbFSSpec& spec, int16_t id, NativeLibrary** library, PluginEntryProc* entry,
    int16_t* callKind, int32_t* commandKind)
{
    (void)id;
    const std::string path = SpecPath(spec);
    // The test is made again for the library, which may lie in another folder than the resources
    // checked before.
    const std::string trusted = path.empty() ? std::string() : TrustedPath(path);
    // Held by a unique pointer until it succeeds, so a library without the entry routine is
    // released on return.
    auto loaded = std::make_unique<NativeLibrary>();
    PluginEntryProc found = nullptr;
    if (!trusted.empty() && loaded->Load(trusted.c_str()))
        found = reinterpret_cast<PluginEntryProc>(loaded->Symbol(kPluginEntryName));
    // An empty path, a refused file, a failed load and a missing entry routine all end here with
    // the same report. The output parameters are then left as they were.
    if (found == nullptr) {
        ShowRuntimeError(100, path, -1);
        return false;
    }
    // The swap routine is optional. It is attached to the current resource file, which LoadPlugin
    // has set to the plug-in's own.
    if (auto swap = reinterpret_cast<PluginResourceSwapProc>(loaded->Symbol(kPluginSwapName)))
        TbSetResFileCallback(TbCurResFile(), swap);
    *library = loaded.get();
    // The list takes over ownership; the bare pointer just handed out stays good, because the move
    // does not move the library itself.
    sLibraries.push_back(std::move(loaded));
    *entry = found;
    *callKind = 2;
    *commandKind = 2;
    return true;
}

void AddPluginHelpFolder(const TbFSSpec& spec)
{
    const std::string item = SpecPath(spec);
    if (item.empty() || NameOf(ParentOf(item)) != "Plugins")
        return;
    const std::string contents = FindChildIgnoringCase(item, "contents");
    const std::string help = contents.empty() ? std::string() : FindChildIgnoringCase(contents, "windows");
    // The folder is offered whether or not the plug-in itself could be loaded.
    if (!help.empty() && IsFolder(help))
        sShell->AddHelpFolder(help.c_str());
}

bool RegisterChartPackage()
{
    // The one package whose missing command list raises an alert and stops the opening.
    return RegisterPackage(kChartPackageId, "Plotwell", 1, /*buildThemes=*/true, /*failWithoutList=*/true,
        /*alertWithoutList=*/true);
}

bool RegisterOleToolsPackage()
{
    // Without its command list the package registers no command, and the
    // opening goes on.
    return RegisterPackage(kOleToolsPackageId, "\tOle Tools", 2, /*buildThemes=*/true, /*failWithoutList=*/false,
        /*alertWithoutList=*/false);
}

bool RegisterQuickReportPackage()
{
    return RegisterPackage(kQuickReportPackageId, "KQ Quick", 1, /*buildThemes=*/false,
        /*failWithoutList=*/false, /*alertWithoutList=*/false);
}

// --- the reference list ---

void LoadPluginReferences()
{
    // Reading the list anew drops the files marked so far, so it has to come before the loading
    // that marks them.
    sReferences.clear();
    Handle list = PseudoGetResource(kReferenceListType, 0, /*includeScrambled=*/false);
    if (list == nullptr)
        return;
    HandleLockGuard lock(list);
    // references up to a damaged one are kept
    (void)ReadPluginReferences(reinterpret_cast<const uint8_t*>(*list), TbGetHandleSize(list));
}

bool ReadPluginReferences(const uint8_t* bytes, int32_t length)
{
    sReferences.clear();
    if (bytes == nullptr || length < 2)
        return false;
    const int16_t count = BigEndian16(bytes);
    // The size is worked out in 64 bits and held against what follows the count, so each entry
    // read below lies inside the data.
    if (count < 0 || int64_t(count) * kPluginReferenceEntrySize > int64_t(length) - 2)
        return false;
    std::vector<PluginReference> references(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + 2 + i * kPluginReferenceEntrySize;
        // The name with its length byte must fit the space before the entry's word. One entry that
        // breaks this rejects the list, and sReferences stays empty because it is filled only at
        // the end.
        if (entry[0] >= kPluginReferenceWordOffset)
            return false;
        std::memcpy(references[size_t(i)].name, entry, size_t(entry[0]) + 1);
        references[size_t(i)].file = -1;
    }
    sReferences = std::move(references);
    return true;
}

void MarkPluginReference(const unsigned char* name, int16_t resourceFile)
{
    // The search goes on after a match, so a name listed twice is marked in both places.
    for (PluginReference& reference : sReferences)
        if (SameName(reference.name, name))
            reference.file = resourceFile;
}

int16_t CountPluginReferences()
{
    return int16_t(sReferences.size());
}

int16_t PluginReferenceFile(int16_t index)
{
    // The answer -1 means either no such reference or one whose plug-in has not been loaded.
    if (index < 1 || size_t(index) > sReferences.size())
        return -1;
    return sReferences[size_t(index) - 1].file;
}

// --- calls ---

namespace {

// Whether the lifecycle selectors reach the plug-in: a library's entry (the
// built-in packages start with the program, not through these calls).
bool TakesLifecycleCalls(const PluginRecord& record)
{
    // Resource-only plug-ins have no entry routine and drop out here, besides the packages.
    return record.entry != nullptr && record.library != nullptr && record.library != BuiltInPackageLibrary();
}

} // namespace

int16_t BroadcastPluginSelector(int32_t selector, int16_t index)
{
    // Index 0 means all plug-ins, any other value just that one; an index outside the table
    // reaches none.
    if (sTable.count == 0 || index < 0 || index > sTable.count)
        return 0;
    const int16_t first = index != 0 ? index : 1;
    // The range is fixed before the first call, so a plug-in registered during the calls is not
    // called in this round.
    const int16_t last = index != 0 ? index : sTable.count;
    const bool backwards = selector == kPluginSelectorDeinit;
    int16_t reached = 0;
    for (int16_t n = 0; n <= last - first; ++n) {
        // With three plug-ins the closing call goes to 3, 2, 1 and every other selector to 1, 2,
        // 3.
        const int16_t i = backwards ? int16_t(last - n) : int16_t(first + n);
        PluginRecord& record = sTable.records[i - 1];
        if (!TakesLifecycleCalls(record))
            continue;
        // Each plug-in gets a fresh block, so no answer carries over to the next one. Selectors
        // other than the opening one get a null parameter pointer.
        PluginInitRecord init{};
        void* parameters = nullptr;
        if (selector == kPluginSelectorInit) {
            init.hostVersion = kNetClientVersion;
            init.constantA = kPluginInitConstantA;
            init.constantB = kPluginInitConstantB;
            init.hostEntry = &PluginHostCall;
            parameters = &init;
        }
        // The plug-in's own resource file is current, and it is the plug-in
        // being called, for the time of the call.
        const int16_t saved = UsePluginResourceFile();
        if (record.resourceFile >= 0)
            TbUseResFile(record.resourceFile);
        const int16_t outer = sCurrentCall;
        sCurrentCall = i;
        // Neither the enabled flag nor the access group is asked here; those tests belong to
        // CallPluginRecord.
        record.entry(selector, parameters, &record.dataWord);
        sCurrentCall = outer;
        TbUseResFile(saved);
        ++reached;
        if (selector == kPluginSelectorInit) {
            // The call may have grown the table: the record is found again.
            PluginRecord& answered = sTable.records[i - 1];
            answered.ownsData = init.pluginVersion == kPluginAnswerNoData ? 0 : 1;
            // Only the low 16 bits of the answer are a version. Each flag tells whether it reaches
            // that level's threshold, so one answer may set several.
            const int32_t version = init.pluginVersion & 0xFFFF;
            for (int32_t level = 0; level < 3; ++level)
                answered.interfaceLevels[level] = version >= kPluginInterfaceLevels[level] ? 1 : 0;
        }
    }
    return reached;
}

void InitialisePlugins()
{
    // Each plug-in's answer is kept in its record; the count is no one's.
    (void)BroadcastPluginSelector(kPluginSelectorInit, 0);
}

int16_t CallPluginRecord(int16_t index, int32_t selector, void* parameters)
{
    PluginRecord* record = PluginAt(index);
    // Covers a bad index, a disabled plug-in and one made of resources alone.
    if (record == nullptr || record->enabled == 0 || record->entry == nullptr)
        return kPluginErrNotCallable;
    // Group 0 lets everyone in. A group that does not fit 16 bits is refused, for cutting 65537 to
    // 1 would test membership in another group.
    if (record->group != 0
        && (record->group < INT16_MIN || record->group > INT16_MAX
            || !IsUserInGroup(int16_t(record->group), CurrentSecurityToken())))
        return kPluginErrAccessDenied;
    // The program's file becomes current first, so a plug-in without its own runs with that one;
    // the caller's file comes back after the call.
    const int16_t saved = UsePluginResourceFile();
    if (record->resourceFile >= 0)
        TbUseResFile(record->resourceFile);
    const int16_t outer = sCurrentCall;
    sCurrentCall = index;
    PluginEntryProc entry = record->entry;
    void** data = &record->dataWord;
    entry(selector, parameters, data);
    sCurrentCall = outer;
    TbUseResFile(saved);
    // Zero says only that the call was made; what the plug-in answered is in the parameters.
    return 0;
}

int16_t UsePluginResourceFile()
{
    // Returns the file that was current, which the caller must set again. With no plug-in
    // registered, or no program file, nothing is switched.
    const int16_t previous = TbCurResFile();
    const int16_t program = ApplicationResourceFile();
    if (sTable.count > 0 && program >= 0)
        TbUseResFile(program);
    return previous;
}

int16_t CurrentPluginCall()
{
    return sCurrentCall;
}

void ClearCurrentPluginCall()
{
    sCurrentCall = 0;
}

void RestoreCurrentPluginCall(int16_t index)
{
    sCurrentCall = index;
}

void UnloadAllPlugins()
{
    // The closing call reaches the plug-ins from the last loaded to the
    // first; how many it reached is no one's concern.
    (void)BroadcastPluginSelector(kPluginSelectorDeinit, 0);
    // The resource files and theme lists are given up only after the closing calls, during which
    // plug-ins may still use them.
    for (int16_t i = 1; i <= sTable.count; ++i) {
        PluginRecord& record = sTable.records[i - 1];
        DisposeThemeLists(record.themes, record.themeCount);
        // The built-in packages carry -1 and have no file to close.
        if (record.resourceFile >= 0)
            TbCloseResFile(record.resourceFile);
    }
    if (sTable.records != nullptr)
        TbDisposePtr(reinterpret_cast<Ptr>(sTable.records));
    // With the count at 0, later lookups, broadcasts and calls find no plug-in and return without
    // touching the freed block.
    sTable = {};
    // This unloads the code, so it must follow the closing calls and the end of the records that
    // point into it.
    sLibraries.clear();
    sReferences.clear();
    ReleasePluginCommands();
    ReleasePluginCommandTable();
    sLastLoadedResourceFile = -1;
    sCurrentCall = 0;
}

const std::string& PluginLastRefusal()
{
    return sLastRefusal;
}

void SetPluginTrustedRoots(const char* programFolder, const char* localFolder)
{
    // Both strings are copied. A null pointer empties the setting, and TrustedRoots then goes back
    // to the client's own folder.
    sTrustedProgramFolder = programFolder != nullptr ? programFolder : "";
    sTrustedLocalFolder = localFolder != nullptr ? localFolder : "";
}

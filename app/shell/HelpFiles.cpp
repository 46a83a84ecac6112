/*
 * Finds help files in a few folders, lists them as items of a menu and opens the one chosen there
 * or asked for by the help key. InitHelpMenu comes first and fixes where the dynamic items start;
 * RebuildHelpMenu then scans the folders, fills sHelpTable and turns it into menu items.
 * HandleHelpMenuCommand goes the other way, from item number to table index, so table and menu
 * must keep the same order. The rebuild also leaves the kind, folder and name of the database's
 * own help for ShowContextHelp. Files found by name are looked up again by OpenHelpFile when they
 * are opened, as they may have gone since the scan.
 */
#include "app/shell/HelpFiles.h"

#include "app/shell/StandardMenuBars.h"

#include "net/ClientFolders.h"
#include "structure/StructureWalkers.h"
#include "platform/native/NativeSpawn.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

constexpr int16_t kHelpTextsList = 13;
constexpr int16_t kProgramHelpItem = 9;
constexpr int16_t kProgramHelpLabelItem = 11;
constexpr int16_t kHelpLabelPrefixItem = 12;
constexpr size_t kMaxHelpName = 31;
constexpr size_t kMaxHelpLabel = 79;

class NullHelpFilesDelegateImpl final : public HelpFilesDelegate {
public:
    void ShowHelpAlert(const std::string&) override {}
};
NullHelpFilesDelegateImpl sNullHelpDelegate;
// Never null: the setters put the null delegate in place of a missing one, so the calls through it
// need no check.
HelpFilesDelegate* sHelpDelegate = &sNullHelpDelegate;

MenuHandle sHelpFilesMenu = nullptr;
// The number of fixed items above the dynamic ones. With three fixed items it is 2, the first
// dynamic item is number 3, and the last fixed item moves down below them all.
int16_t HelpMenuBase = 0;
std::vector<HelpMenuEntry> sHelpTable;
// The kind and folder the database's own help was found with (0: not yet
// looked for).
int32_t DatabaseHelpKind = 0;
int32_t sDatabaseHelpFolder = 0;
std::string sDatabaseHelpName;
// The help folders, and whether a folder was added since InitHelpMenu.
std::vector<std::string> sHelpFolders;
bool sHelpFoldersAdded = false;

std::string HelpListText(int16_t item)
{
    // The buffer holds a Pascal string, with its length in byte 0. It starts zeroed, so a string
    // that is not filled in reads as empty.
    unsigned char text[256] = {};
    TbGetIndString(text, kHelpTextsList, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Null marks a number that is no help kind, such as 3. Callers that build a string from the answer
// must rule that out first.
const char* HelpExtension(int32_t kind)
{
    switch (kind) {
    case kHelpKindWinHelp: return ".hlp";
    case kHelpKindHtml: return ".htm";
    case kHelpKindCompiled: return ".chm";
    default: return nullptr;
    }
}

int16_t HelpClientFolderOf(int32_t helpFolder)
{
    // Folder numbers 4 and 5, which OpenHelpFile also tries, end at -1 and so give an empty base
    // path.
    switch (helpFolder) {
    case kHelpFolderProgram: return kClientFolderProgram;
    case kHelpFolderLocal: return kClientFolderLocal;
    case kHelpFolderDatabase: return kClientFolderWinExtras;
    default: return -1;
    }
}

// A name that stays inside its folder: no separator, not "." or "..".
bool IsPlainHelpFileName(const std::string& name)
{
    return !name.empty() && name.size() <= 255 && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos && name != "." && name != "..";
}

bool IsRegularHelpFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts, while a directory named
    // like a help file does not.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool SameHelpTextIgnoringCase(const std::string& a, const std::string& b)
{
    // Sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts are needed since tolower is undefined for negative char values.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The kind a file name's extension gives, 0 for none of the help kinds.
int32_t HelpKindOfFileName(const std::string& name)
{
    for (int32_t kind : {kHelpKindWinHelp, kHelpKindHtml, kHelpKindCompiled}) {
        const std::string extension = HelpExtension(kind);
        // The name must be longer than the extension, so a file called just ".htm" has no kind.
        if (name.size() > extension.size()
            && SameHelpTextIgnoringCase(name.substr(name.size() - extension.size()), extension))
            return kind;
    }
    return 0;
}

// The file of the base path with the kind's extension, in lower or upper
// case; empty when neither exists.
std::string ExistingHelpFilePath(const std::string& base, int32_t kind)
{
    // The kind must be one that has an extension, since a string cannot be built from null;
    // OpenHelpFile skips the others before it calls this. Only ".htm" and ".HTM" are tried, not
    // mixed case.
    std::string extension = HelpExtension(kind);
    if (IsRegularHelpFile(base + extension))
        return base + extension;
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return char(std::toupper(c)); });
    return IsRegularHelpFile(base + extension) ? base + extension : std::string();
}

std::string HelpFileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void OpenHelpInBrowser(const std::string& argument)
{
    // A browser that cannot be started opens nothing, as for Open URL.
    (void)NativeOpenWithDesktop(argument, "KQ_WEB_BROWSER");
}

} // namespace

void OpenHelpDocument(const std::string& path, int32_t kind, int32_t context)
{
    switch (kind) {
    case kHelpKindHtml:
        // A plain path has no place for an anchor, so the URL form is used only when there is a
        // context number.
        OpenHelpInBrowser(context != 0 ? MakeHelpFileUrl(path, context) : path);
        return;
    case kHelpKindWinHelp:
        sHelpDelegate->ShowHelpAlert("The help file \"" + HelpFileNameOf(path)
            + "\" is a Windows help file (.hlp); it cannot be opened on this system.");
        return;
    case kHelpKindCompiled:
        sHelpDelegate->ShowHelpAlert("The help file \"" + HelpFileNameOf(path)
            + "\" is a compiled HTML help file (.chm); it cannot be opened on this system.");
        return;
    default:
        return;
    }
}

namespace {

void ClearDynamicHelpItems()
{
    if (sHelpFilesMenu == nullptr)
        return;
    // Deletes the item just above the last one until only the fixed items remain. With
    // HelpMenuBase 2 and seven items, numbers 6, 5, 4 and 3 go and three items are left.
    while (TbCountMenuItems(sHelpFilesMenu) > HelpMenuBase + 1)
        TbDeleteMenuItem(sHelpFilesMenu, int16_t(TbCountMenuItems(sHelpFilesMenu) - 1));
}

void PopulateHelpMenu()
{
    if (sHelpFilesMenu == nullptr)
        return;
    // Items go in one after another in table order, starting below the upper fixed items.
    // HandleHelpMenuCommand relies on this order to find the entry again.
    int16_t position = HelpMenuBase;
    const std::string prefix = HelpListText(kHelpLabelPrefixItem);
    for (const HelpMenuEntry& entry : sHelpTable) {
        std::string label;
        switch (entry.type) {
        case kHelpEntrySeparator:
            label = "-";
            break;
        case kHelpEntryProgram:
            label = HelpListText(kProgramHelpLabelItem);
            break;
        case kHelpEntryDatabase:
        case kHelpEntryFolderFile:
        case kHelpEntryFolderDocument:
            label = prefix + entry.name;
            break;
        default:
            continue;   // the end marker is no item
        }
        if (label.empty())
            label = "?";
        // The cut keeps the length within the single length byte and the text within the 256-byte
        // buffer below.
        if (label.size() > kMaxHelpLabel)
            label.resize(kMaxHelpLabel);
        unsigned char text[256];
        text[0] = uint8_t(label.size());
        std::memcpy(text + 1, label.data(), label.size());
        if (TbInsertMenuItemRecord(sHelpFilesMenu, position, text, 0, 0, 0, 0))
            ++position;
    }
}

} // namespace

bool HelpFilesObject(HelpFormObject* object)
{
    return sHelpDelegate->FindHelpObject(object);
}

void SetHelpFilesDelegate(HelpFilesDelegate* delegate)
{
    // The delegate is not owned. Whoever set it must call ResetHelpFilesDelegate before destroying
    // it.
    sHelpDelegate = delegate != nullptr ? delegate : &sNullHelpDelegate;
}

void ResetHelpFilesDelegate()
{
    sHelpDelegate = &sNullHelpDelegate;
}

std::string StripPStrExtension(const std::string& name)
{
    const size_t length = name.size();
    // Looks from the end, so the last dot within reach wins: "guide.htm" gives "guide" and "v1.2"
    // gives "v1", but "guide.html" stays whole because its dot is the fifth character from the
    // end.
    for (size_t back = 1; back <= 4 && back <= length; ++back)
        if (name[length - back] == '.')
            return name.substr(0, length - back);
    return name;
}

std::string GetHelpBasePath(const std::string& name, int32_t folder)
{
    const int16_t clientFolder = HelpClientFolderOf(folder);
    // The name is checked before any path is built, so every caller that goes by name gets the
    // same refusal, seen as an empty base path.
    if (clientFolder < 0 || !IsPlainHelpFileName(name))
        return {};
    char path[1024] = {};
    GetClientFolderPath(clientFolder, path, int32_t(sizeof path), /*create=*/false);
    if (path[0] == 0)
        return {};
    std::string base = path;
    if (base.back() != '/')
        base += '/';
    return base + StripPStrExtension(name);
}

std::string MakeHelpFileUrl(const std::string& path, int32_t context)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    if (context != 0)
        url += "#" + std::to_string(context);
    return url;
}

bool OpenHelpFile(const std::string& name, int32_t* folder, int32_t* kind, int32_t context, bool checkOnly)
{
    int32_t noFolder = 0;
    int32_t noKind = 0;
    if (folder == nullptr)
        folder = &noFolder;
    if (kind == nullptr)
        kind = &noKind;
    const int32_t firstKind = *kind != 0 ? *kind : 1;
    const int32_t lastKind = *kind != 0 ? *kind : 4;
    const int32_t firstFolder = *folder != 0 ? *folder : 1;
    const int32_t lastFolder = *folder != 0 ? *folder : 5;
    // Kinds are the outer loop, so kind outranks folder: a ".hlp" in folder 3 is found before a
    // ".htm" in folder 1. Callers that prefer HTML must ask for that kind. When nothing is found,
    // both values stay as they were.
    for (int32_t k = firstKind; k <= lastKind; ++k) {
        if (HelpExtension(k) == nullptr)
            continue;
        for (int32_t f = firstFolder; f <= lastFolder; ++f) {
            const std::string base = GetHelpBasePath(name, f);
            if (base.empty())
                continue;
            const std::string path = ExistingHelpFilePath(base, k);
            if (path.empty())
                continue;
            *kind = k;
            *folder = f;
            if (!checkOnly)
                OpenHelpDocument(path, k, context);
            // True means a file was found, not that it was shown: a ".hlp" or ".chm" ends in an
            // alert and still answers true.
            return true;
        }
    }
    return false;
}

int32_t ScanDatabaseHelpFiles(std::vector<HelpMenuEntry>* entries, const std::string& databaseName)
{
    char path[1024] = {};
    GetClientFolderPath(kClientFolderWinExtras, path, int32_t(sizeof path), /*create=*/false);
    if (path[0] == 0)
        return 0;
    DIR* folder = ::opendir(path);
    if (folder == nullptr)
        return 0;
    // path is known not to be empty here, so looking at its last character is valid.
    const std::string base = path[std::strlen(path) - 1] == '/' ? path : std::string(path) + "/";
    const std::string database = StripPStrExtension(databaseName);
    std::vector<HelpMenuEntry> found;
    while (const dirent* item = ::readdir(folder)) {
        const std::string fileName = item->d_name;
        if (!IsPlainHelpFileName(fileName) || !IsRegularHelpFile(base + fileName))
            continue;
        const int32_t kind = HelpKindOfFileName(fileName);
        if (kind == 0)
            continue;
        const std::string name = StripPStrExtension(fileName);
        // The database's own help is listed apart; a name too long for the
        // table could not be opened again by it.
        if (name.empty() || name.size() > kMaxHelpName || SameHelpTextIgnoringCase(name, database))
            continue;
        // path stays empty for this type; the entry is opened through its name, folder and kind.
        // "guide.htm" and "guide.chm" give two entries with the same name.
        HelpMenuEntry entry;
        entry.type = kHelpEntryFolderFile;
        entry.kind = kind;
        entry.folder = kHelpFolderDatabase;
        entry.name = name;
        found.push_back(std::move(entry));
    }
    ::closedir(folder);
    // readdir gives no particular order, so sorting keeps the menu the same from one rebuild to
    // the next. The kind settles equal names.
    std::sort(found.begin(), found.end(), [](const HelpMenuEntry& a, const HelpMenuEntry& b) {
        return a.name != b.name ? a.name < b.name : a.kind < b.kind;
    });
    const auto count = int32_t(found.size());
    if (entries != nullptr)
        entries->insert(entries->end(), found.begin(), found.end());
    return count;
}

bool ProgramHelpExists()
{
    // The folder is fixed and the kind left open, so program help of any kind counts, but only in
    // the program's folder.
    int32_t folder = kHelpFolderProgram;
    int32_t kind = 0;
    return OpenHelpFile(HelpListText(kProgramHelpItem), &folder, &kind, 0, /*checkOnly=*/true);
}

void InitHelpMenu(MenuHandle menu)
{
    sHelpFilesMenu = menu;
    // An empty menu is counted as one item, which keeps the base at 0 instead of -1.
    HelpMenuBase = menu != nullptr ? int16_t(std::max<int16_t>(TbCountMenuItems(menu), 1) - 1) : 0;
    sHelpTable.clear();
    DatabaseHelpKind = 0;
    sDatabaseHelpFolder = 0;
    sDatabaseHelpName.clear();
    // The folder list itself is kept, so a later rebuild still scans the old folders if none is
    // added.
    sHelpFoldersAdded = false;
}

void AddHelpFolder(const std::string& path)
{
    // The first call clears the old list even when its own path is empty.
    if (!sHelpFoldersAdded) {
        sHelpFolders.clear();
        sHelpFoldersAdded = true;
    }
    // Empty paths are kept out, which ScanHelpFolders needs because it looks at the last character
    // of each one.
    if (!path.empty() && std::find(sHelpFolders.begin(), sHelpFolders.end(), path) == sHelpFolders.end())
        sHelpFolders.push_back(path);
}

const std::vector<std::string>& HelpFolderList()
{
    return sHelpFolders;
}

int32_t ScanHelpFolders(std::vector<HelpMenuEntry>* entries)
{
    constexpr size_t kMaxHelpPath = 255;
    std::vector<HelpMenuEntry> found;
    for (const std::string& folderPath : sHelpFolders) {
        DIR* folder = ::opendir(folderPath.c_str());
        if (folder == nullptr)
            continue;
        const std::string base = folderPath.back() == '/' ? folderPath : folderPath + "/";
        while (const dirent* item = ::readdir(folder)) {
            std::string name = item->d_name;
            // The path is built before the name is lower-cased, because it must match the file's
            // real spelling to open it.
            const std::string path = base + name;
            if (!IsPlainHelpFileName(name) || !IsRegularHelpFile(path) || path.size() > kMaxHelpPath)
                continue;
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            HelpMenuEntry entry;
            entry.type = kHelpEntryFolderDocument;
            // The extension may stand anywhere in the name, so "guide.html" counts as HTML. It is
            // then listed as "guide.html", since StripPStrExtension does not reach that dot.
            entry.kind = name.find(".hlp") != std::string::npos   ? kHelpKindWinHelp
                : name.find(".htm") != std::string::npos          ? kHelpKindHtml
                : name.find(".chm") != std::string::npos          ? kHelpKindCompiled
                                                                  : 0;
            if (entry.kind == 0)
                continue;
            // The cut comes before the extension is dropped, so a long name may lose its extension
            // here already. Opening does not suffer, as it uses the full path.
            if (name.size() > kMaxHelpName)
                name.resize(kMaxHelpName);
            entry.name = StripPStrExtension(name);
            entry.path = path;
            found.push_back(std::move(entry));
        }
        ::closedir(folder);
    }
    // A stable sort leaves documents of the same name in the order of their folders.
    std::stable_sort(found.begin(), found.end(),
        [](const HelpMenuEntry& a, const HelpMenuEntry& b) { return a.name < b.name; });
    const auto count = int32_t(found.size());
    if (entries != nullptr)
        entries->insert(entries->end(), found.begin(), found.end());
    return count;
}

void RebuildHelpMenu(const std::string& databaseName)
{
    // The Help menu comes with the fixed bars.
    (void)BuildStandardMenuBars();
    sHelpTable.clear();
    std::vector<HelpMenuEntry> folderFiles;
    const int32_t others = ScanDatabaseHelpFiles(&folderFiles, databaseName) + ScanHelpFolders(&folderFiles);
    // The database's own help: an HTML page first, else a help file of
    // another kind, so that choosing it tells why it does not open.
    sDatabaseHelpName = StripPStrExtension(databaseName);
    // Asking for one kind at a time gets around the order of OpenHelpFile, which would try ".hlp"
    // first if the kind were 0. Folder 0 lets it search every folder and report the one it used.
    DatabaseHelpKind = kHelpKindHtml;
    sDatabaseHelpFolder = 0;
    bool own = !sDatabaseHelpName.empty()
        && OpenHelpFile(sDatabaseHelpName, &sDatabaseHelpFolder, &DatabaseHelpKind, 0, /*checkOnly=*/true);
    for (int32_t kind : {kHelpKindWinHelp, kHelpKindCompiled}) {
        if (own || sDatabaseHelpName.empty())
            break;
        DatabaseHelpKind = kind;
        sDatabaseHelpFolder = 0;
        own = OpenHelpFile(sDatabaseHelpName, &sDatabaseHelpFolder, &DatabaseHelpKind, 0, true);
    }
    // A kind of 0 tells ShowContextHelp that there is no database help, so the last kind tried
    // must not stay behind.
    if (!own) {
        DatabaseHelpKind = 0;
        sDatabaseHelpFolder = 0;
    }
    const bool program = ProgramHelpExists();
    auto add = [](int32_t type, int32_t kind = 0, int32_t folder = 0, const std::string& name = {}) {
        HelpMenuEntry entry;
        entry.type = type;
        entry.kind = kind;
        entry.folder = folder;
        entry.name = name;
        sHelpTable.push_back(std::move(entry));
    };
    if (program)
        add(kHelpEntryProgram);
    if (program && others > 0)
        add(kHelpEntrySeparator);
    // With program help, two other files and database help, the table reads program, separator,
    // file, file, separator, database, separator, end. Each separator is added only when there is
    // something on both sides of it.
    sHelpTable.insert(sHelpTable.end(), folderFiles.begin(), folderFiles.end());
    if (own && (program || others > 0))
        add(kHelpEntrySeparator);
    if (own)
        add(kHelpEntryDatabase, DatabaseHelpKind, sDatabaseHelpFolder, sDatabaseHelpName);
    // Sets the dynamic items apart from the last fixed item. When nothing was found, the table
    // holds just the end marker and the menu gets no extra items.
    if (!sHelpTable.empty())
        add(kHelpEntrySeparator);
    add(kHelpEntryEnd);
    ClearDynamicHelpItems();
    PopulateHelpMenu();
}

const std::vector<HelpMenuEntry>& HelpMenuTable()
{
    return sHelpTable;
}

bool HandleHelpMenuCommand(int32_t command)
{
    if (int16_t(uint32_t(command) >> 16) != kHelpMenuId || sHelpTable.empty())
        return false;
    // Item numbers start at 1, hence the extra 1. With HelpMenuBase 2, item 8 gives index 5, the
    // database entry in a table of program, separator, two files, separator, database, separator,
    // end.
    const int32_t index = int32_t(command & 0xFFFF) - HelpMenuBase - 1;
    if (index < 0 || size_t(index) >= sHelpTable.size())
        return false;
    const HelpMenuEntry& entry = sHelpTable[size_t(index)];
    switch (entry.type) {
    case kHelpEntryDatabase:
    case kHelpEntryFolderFile: {
        // Copies, because OpenHelpFile writes through these pointers and the table entry must not
        // change.
        int32_t folder = entry.folder;
        int32_t kind = entry.kind;
        if (!OpenHelpFile(entry.name, &folder, &kind, 0, /*checkOnly=*/false))
            sHelpDelegate->ShowHelpAlert("The help file \"" + entry.name + "\" is no longer there.");
        return true;
    }
    // These documents lie outside the numbered help folders, so they are checked and opened by
    // full path.
    case kHelpEntryFolderDocument:
        if (IsRegularHelpFile(entry.path))
            OpenHelpDocument(entry.path, entry.kind);
        else
            sHelpDelegate->ShowHelpAlert("The help file \"" + entry.name + "\" is no longer there.");
        return true;
    case kHelpEntryProgram: {
        int32_t folder = kHelpFolderProgram;
        int32_t kind = 0;
        (void)OpenHelpFile(HelpListText(kProgramHelpItem), &folder, &kind, 0, /*checkOnly=*/false);
        return true;
    }
    // Separators end here, and so does the last fixed item, whose index falls on the end marker.
    // False leaves the command to the caller.
    default:
        return false;
    }
}

int32_t GetObjectHelpContext(const HelpFormObject* object)
{
    return object != nullptr ? FindFormHelpContext(object->definition, object->formId) : 0;
}

bool ShowContextHelp(uint8_t keyCode, int8_t contextKind, const HelpFormObject* object)
{
    if (keyCode != kHelpKeyCode)
        return false;
    // Only an object kind carries a context number; the other two open their help at its start.
    const int32_t context
        = contextKind == kHelpContextProgram || contextKind == kHelpContextDatabase ? 0 : GetObjectHelpContext(object);
    // If the database's help has gone since the rebuild, the search fails and the program's help
    // is tried below with the same context number.
    if (DatabaseHelpKind != 0 && contextKind != kHelpContextProgram) {
        int32_t folder = sDatabaseHelpFolder;
        int32_t kind = DatabaseHelpKind;
        if (OpenHelpFile(sDatabaseHelpName, &folder, &kind, context, /*checkOnly=*/false))
            return true;
    }
    int32_t folder = kHelpFolderProgram;
    int32_t kind = 0;
    return OpenHelpFile(HelpListText(kProgramHelpItem), &folder, &kind, context, /*checkOnly=*/false);
}

// Help: the program's own help file, the open database's help file, the
// help files of the database's local folder and the documents of the help
// folders plug-in packages bring, listed in the dynamic part of
// the Help menu (the last menu of the frame's menu bar) and opened from it.
// HTML pages (".htm") open in the web browser (the program named by
// KQ_WEB_BROWSER, else xdg-open), given the page as its one argument, with
// no shell. Windows help (".hlp") and compiled HTML help (".chm") cannot be
// opened on this system: choosing one shows an alert that says so. Names
// are file names only: a name that would leave its folder is never looked
// up. One thread.
#pragma once

#include "platform/toolbox/TbMenus.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int16_t kHelpMenuId = 16490;

// Help kinds: the file's extension.
constexpr int32_t kHelpKindWinHelp = 1;    // ".hlp"
constexpr int32_t kHelpKindHtml = 2;       // ".htm"
constexpr int32_t kHelpKindCompiled = 4;   // ".chm"
// Help folders: 1 the program's folder, 2 the client-local folder, 3 the
// database's own folder inside it ("WinKQX").
constexpr int32_t kHelpFolderProgram = 1;
constexpr int32_t kHelpFolderLocal = 2;
constexpr int32_t kHelpFolderDatabase = 3;

// Entry types of the help menu's table.
constexpr int32_t kHelpEntrySeparator = 1;
constexpr int32_t kHelpEntryDatabase = 2;
constexpr int32_t kHelpEntryProgram = 3;
constexpr int32_t kHelpEntryFolderFile = 5;
constexpr int32_t kHelpEntryEnd = 6;
constexpr int32_t kHelpEntryFolderDocument = 7;

struct HelpMenuEntry {
    int32_t type = 0;
    int32_t kind = 0;
    int32_t folder = 0;
    std::string name;   // without extension, at most 31 characters
    std::string path;   // a help folder's document: its full path
};

// The form object the help key asks about, by the form it was described
// in: that form's table definition and form id (an object a form
// inherited names the form it came from).
class VTableDef;
struct HelpFormObject {
    const VTableDef* definition = nullptr;
    int16_t formId = 0;
};

// What the help code needs of the program above: an alert with the text,
// and the form object the help key is for (the one with the focus, else
// the one under the mouse, in the form the running entry shows). The null
// one shows nothing and knows no object.
class HelpFilesDelegate {
public:
    virtual ~HelpFilesDelegate() = default;
    virtual void ShowHelpAlert(const std::string& text) = 0;
    virtual bool FindHelpObject(HelpFormObject* /*object*/) { return false; }
};
void SetHelpFilesDelegate(HelpFilesDelegate* delegate);
// The form object the help key is for, as the delegate finds it.
bool HelpFilesObject(HelpFormObject* object);
void ResetHelpFilesDelegate();

// Takes the help menu (null: none) and the position of its last fixed item
// (its item count - 1); clears the table.
void InitHelpMenu(MenuHandle menu);
// After a database opened: lists the help files found for the database of
// that name (its extension, if any, is dropped) and rebuilds the menu's
// dynamic items above its last fixed item.
void RebuildHelpMenu(const std::string& databaseName);
// The table of the last rebuild, end marker included.
const std::vector<HelpMenuEntry>& HelpMenuTable();
// True when the command (menu id in the high 16 bits) was a dynamic help
// item and was handled.
bool HandleHelpMenuCommand(int32_t command);

// Looks for the help file name (without extension) in the folder (0: each
// of 1 to 5) as the kind (0: each of 1 to 4); the kind and folder found
// are set where they were 0. Opens it unless checkOnly (context: a help
// context number for an HTML page's anchor, 0 for none). False when no
// file was found.
bool OpenHelpFile(const std::string& name, int32_t* folder, int32_t* kind, int32_t context, bool checkOnly);
// The folder's path followed by the name (a file name only; empty for a
// name with a '/', "." or ".." or for a folder that does not exist).
std::string GetHelpBasePath(const std::string& name, int32_t folder);
// "file://" and the escaped path, with "#" and the context when it is not 0.
std::string MakeHelpFileUrl(const std::string& path, int32_t context);
// The help files of the database's folder whose names differ from the
// database's: their count, and their entries (type 5) when asked, by name.
int32_t ScanDatabaseHelpFiles(std::vector<HelpMenuEntry>* entries, const std::string& databaseName);
// Whether the program's help file (string list 13 item 9) exists in the
// program's folder.
bool ProgramHelpExists();
// Cuts the name at a '.' among its last four characters.
std::string StripPStrExtension(const std::string& name);

// The folders searched for help documents besides the program's and the
// database's (the "windows" folders inside plug-in packages): the first
// folder added after InitHelpMenu replaces those of before; a folder
// already listed is not listed twice.
void AddHelpFolder(const std::string& path);
const std::vector<std::string>& HelpFolderList();
// The help documents of those folders (a name holding ".hlp", else ".htm",
// else ".chm", in any case), by name: their count, and their entries (type
// 7: the name lower-cased, at most 31 characters, its extension cut, and
// the full path) when asked. A path over 255 bytes is left out.
int32_t ScanHelpFolders(std::vector<HelpMenuEntry>* entries);
// Opens a help document by its full path as its kind says (an HTML page in
// the browser; the other kinds say why they cannot open); context: the
// page's anchor, 0 for none.
void OpenHelpDocument(const std::string& path, int32_t kind, int32_t context = 0);
// The help context number of a form object (the help context its form's
// entry carries); 0 for none or no object.
int32_t GetObjectHelpContext(const HelpFormObject* object);
// The key code the help key comes with (the function keys' character).
constexpr uint8_t kHelpKeyCode = 16;
// Context kinds of the help key: the program's help, the database's help
// at its start, and (any other kind) the help of the form object.
constexpr int8_t kHelpContextProgram = 2;
constexpr int8_t kHelpContextDatabase = 3;
constexpr int8_t kHelpContextObject = 0;
// The help key (false at once for another key code): the program's help
// for kHelpContextProgram; the database's own help when the last rebuild
// found it (else the program's) for the other kinds, at the object's help
// context for an object kind. False when there is no help to open.
bool ShowContextHelp(uint8_t keyCode, int8_t contextKind, const HelpFormObject* object);

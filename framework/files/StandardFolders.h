// Where the program finds the user's and the system's standard folders on
// this system: the XDG base folders, the user's named folders of
// "user-dirs.dirs", the temporary folder and the program's own folders
// beside its executable (docs/architecture.md, "Special folders", has the
// table). Answers are paths with a trailing "/"; whether the folder exists
// is left to the caller, except where a fallback depends on it.
#pragma once

#include <cstdint>

class VFolder;
class VString;

constexpr int32_t kSpecialFolderHome = 1;           // $HOME
constexpr int32_t kSpecialFolderConfig = 2;         // $XDG_CONFIG_HOME, ~/.config
constexpr int32_t kSpecialFolderData = 3;           // $XDG_DATA_HOME, ~/.local/share: the application data
constexpr int32_t kSpecialFolderCache = 4;          // $XDG_CACHE_HOME, ~/.cache
constexpr int32_t kSpecialFolderDocuments = 5;      // XDG_DOCUMENTS_DIR of user-dirs.dirs
constexpr int32_t kSpecialFolderDesktop = 6;        // XDG_DESKTOP_DIR of user-dirs.dirs
constexpr int32_t kSpecialFolderTemporary = 7;      // $TMPDIR, else /tmp
constexpr int32_t kSpecialFolderStartup = 8;        // the user's autostart folder
constexpr int32_t kSpecialFolderCommonStartup = 9;  // the autostart folder of every user
constexpr int32_t kSpecialFolderProgram = 10;       // the folder of the program's executable
constexpr int32_t kSpecialFolderExtensions = 11;    // "KQ Extensions" beside the program

// The folder of a role into out (with a trailing "/"); 208 when the system
// names none (no home, no entry in user-dirs.dirs, unknown role), out then
// empty. Variables that do not hold an absolute path are ignored, as the XDG
// rules ask.
[[nodiscard]] int16_t GetSpecialFolderPath(int32_t role, VString& out);

// A new folder for the role (the caller owns it), or null when it has none.
VFolder* NewSpecialFolder(int32_t role);

// The path of a special folder kind of the VFolder constructor (VFolder.h):
// kind 0 the documents folder and kind 1 the common start-up folder when
// they exist, else (and for any other kind) the application data folder;
// empty when even that is unknown.
void GetFolderKindPath(int32_t kind, VString& out);

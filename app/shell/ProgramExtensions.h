// The program's extension resource files: every file of the extensions
// folder (client folder 6, "KQ Extensions") whose name ends in ".kxr" in
// any case, opened above the program's own resource file at start-up so
// that their resources come first. They are opened from the last name to
// the first: the file whose name sorts first is searched first. A file that
// does not open is skipped. (The Mac file type 'KQRS' that also marked them
// has no counterpart on Linux; the extension is what names them.) One
// thread: the program's start and end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The names of the folder's extension files, sorted (empty when the folder
// cannot be read).
std::vector<std::string> ListProgramExtensionFiles(const std::string& folder);
// Opens the extension files of the client's extensions folder (those of
// the given folder when one is named) with the program's byte-order
// converter; the first of them ends current. The number opened.
int32_t OpenProgramResourceFiles(const std::string& folder = std::string());
// Closes them again.
void CloseProgramResourceFiles();

// The names of the client's plug-in subfolders from the program's
// resources (string list 10135: item 1 the Mac OS one, item 2 the
// Windows one); an empty or missing item, or one that is no folder name,
// keeps the built-in name.
constexpr int16_t kPluginFolderNamesList = 10135;
void LoadPluginFolderNames();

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

// The connection file "DezudirAdarod.xml" of the extensions folder, which
// names the server to connect to without asking: loaded once and kept
// until closed. Loading answers 0, 100 when no preference object could be
// made, 208 when the file is missing or does not parse.
constexpr int16_t kDezudirAdarodNoObject = 100;
constexpr int16_t kDezudirAdarodMissing = 208;
constexpr const char* kDezudirAdarodSelectNameKey = "/Network/SelectName";
int16_t LoadDezudirAdarodFile();
// The server's name at "/Network/SelectName" (UTF-8, at most 255 bytes),
// the file loaded when it is not: 0, -1 when the key is missing, else the
// load's answer.
int16_t GetDezudirAdarodSelectName(std::string* name);
// Releases the parsed document (the next look-up parses the file again).
void ReleaseDezudirAdarodXml();
// Releases the document and the file object.
void CloseDezudirAdarodFile();

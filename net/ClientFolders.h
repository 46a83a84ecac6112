// The client's local folders by number: the program's folder, the
// extensions folder beside it, the user preferences folder under the user's
// XDG data folder, the client-local folder where the server's copies are
// kept (per server, or the "ClientLocal" folder beside the program) and the
// folders below them. Paths are UTF-8 and end with "/". Folders created
// here are owner-only (0700).
#pragma once

// Folders 5 and 6, the ones the foundation asks for, are numbered there.
#include "framework/files/ClientFolder.h"

#include <cstdint>

constexpr int16_t kClientFolderProgram = 0;       // the folder that holds the program file
constexpr int16_t kClientFolderProgramToo = 1;    // the same as 0
constexpr int16_t kClientFolderLocal = 3;         // the client-local folder
constexpr int16_t kClientFolderWinExtras = 9;     // folder 3 / "WinKQX"
constexpr int16_t kClientFolderMacExtras = 10;    // folder 3 / "MacKQX"
constexpr int16_t kClientFolderComponents = 13;   // folder 6 / "Components"
constexpr int16_t kClientFolderNetwork = 14;      // folder 5 / "Network"
constexpr int16_t kClientFolderShared = 15;       // "ClientLocal" or folder 5, / "ClientData"
constexpr int16_t kClientFolderTemporary = 17;    // the program folder's parent / "$TempoKQClient"
constexpr int16_t kClientFolderPlugins = 18;      // folder 3 / "Plugins" (19 too)
constexpr int16_t kClientFolderPluginsCache = 20; // folder 18 / "Cache"
constexpr int16_t kClientFolderKQPlugins = 21;    // folder 3 / "KQ" / "Plugins" (22 too)
constexpr int16_t kClientFolderKQPluginsCache = 23;
constexpr int16_t kClientFolderExtras = 24;       // folder 3 / "Extras"
constexpr int16_t kClientFolderExtrasCache = 25;

// The client-local preferences file in the "ClientLocal" folder and its keys.
constexpr const char* kClientLocalFolderName = "ClientLocal";
constexpr const char* kClientLocalPrefsFileName = "ClientLocalPrefs.xml";
constexpr const char* kClientLocalNamespace = "http://namespace/reserved/2004/clientlocal";
constexpr const char* kClientLocalUseHierarchyKey = "/ClientLocal/UseHierarchy";
constexpr const char* kClientLocalRequestLogKey = "/ClientLocal/RequestClientLog";

// Reads a key of "ClientLocalPrefs.xml" in folder (a path ending with "/")
// as a number: "true" counts as 1, "false" as 0, other text as its leading
// decimal number (0 when none). A missing key is written as 0 and read as
// 0 (the file then saved owner-only). The file is read through the XML
// preference-file layer (xml/); a missing file counts as an empty document.
// False (value untouched) when the file cannot be read or parsed.
bool ReadClientLocalNumber(const char* folder, const char* key, int32_t* value);

// The connection's server, for the per-server client-local folder: its name
// (the address when empty) and its address text. Null clears it.
void SetClientServerIdentity(const char* serverName, const char* addressText);
// The per-server folder's name: "<name>_<address>" with every ',', '.' and
// ':' of the address (at most 80 bytes of it) replaced by '_'.
void ClientServerFolderName(const char* serverName, const char* addressText, char* out,
    int32_t size);

// The names of the plug-in subfolders of the client-local folder (folders
// 10 and 9): "MacKQX" and "WinKQX" unless set. A name that is empty, longer
// than 33 bytes, "." or "..", or holds a '/' or a zero byte keeps the one
// in use (false).
bool SetPluginFolderName(bool mac, const char* name);
const char* PluginFolderName(bool mac);

// Sets the folder that stands for the program's folder (folders 0 and 1),
// ending with "/"; null or empty goes back to the program file's folder.
// Also forgets the remembered user preferences folder.
void SetClientProgramFolder(const char* path);

// The full path of a client folder into out (cut to size, zero-terminated);
// empty when the number is unknown, the folder does not exist and create is
// false, or it cannot be created.
void GetClientFolderPath(int16_t folder, char* out, int32_t size, bool create);

// Answers the foundation's questions for the client's folders
// (GetClientFolder) with these folders; unregistering leaves it the
// extensions folder beside the program alone.
void RegisterClientFolders();
void UnregisterClientFolders();
// True when the user preferences folder in use is the user's own folder
// (false: the common one, or none yet).
bool ClientPreferencesFolderIsUsers();

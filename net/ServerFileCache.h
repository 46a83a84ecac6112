// The server file cache: the client keeps a copy of each set of files the
// server offers (the structure's resource file, plug-ins, extras, a client
// upgrade) in one of its local folders and brings it up to date at
// connection time with SyncServerFiles.
//
// Guarantees:
//  - Every name that arrives from the server or from "Cache.xml" is turned
//    into a local name and checked before any file is written or deleted:
//    a name that is empty, ".", "..", or holds a folder separator is
//    refused, so nothing outside the kind's folders is ever touched.
//  - A list request that fails keeps the local copy as it is.
//  - Files and folders made here are owner-only (0600 and 0700) and never
//    executable; nothing fetched is run. Archives are expanded only through
//    the archive reader the backup layer registers, and what it expands is
//    made owner-only too.
//  - The structure cache's check value is compared whole (32 bits).
// Layer: net, over the request channel and the client folders.
#pragma once

#include "protocol/ServerFileLists.h"

#include <cstdint>
#include <string>
#include <vector>

// Byte-order descriptions of these requests (ByteSwap.txt).
constexpr int16_t kSwapDescRequestLong = 66;
constexpr int16_t kSwapDescServerFileList = 100;
constexpr int16_t kSwapDescServerFileLengths = 102;

// --- kinds of file sets ---
constexpr int16_t kServerFilesStructure = 0;   // kept in folder 9; checks the structure cache
constexpr int16_t kServerFilesKQPlugins = 3;   // cache 23, expanded into 21
constexpr int16_t kServerFilesUpgrade = 4;     // the client upgrade, folder 17
constexpr int16_t kServerFilesPlugins = 5;     // cache 20, expanded into 18
constexpr int16_t kServerFilesExtras = 8;      // cache 25, expanded into 24

// --- errors ---
constexpr int16_t kServerFilesErrNoFolder = -43;     // the kind has no folder, or it cannot be made
constexpr int16_t kServerFilesErrBadName = -37;      // a name with folder parts, empty, "." or ".."
constexpr int16_t kServerFilesErrNoMemory = -108;
constexpr int16_t kServerFilesErrFileExists = -48;   // the file to create is there already
constexpr int16_t kServerFilesErrIO = -36;           // a local file could not be read or written

// The local name of a server name (Pascal, Mac characters), as a Pascal
// string: before the first "." every space, '*', '/', ':', '?' and '\' becomes
// '_'; the extension is the first "." and at most three characters after it.
// Without the extension when asked (the structure cache's base name).
void ServerNameToLocalName(const unsigned char* serverName, bool withExtension,
    unsigned char out[256]);
// The native (UTF-8) form of a local name, for the disk.
std::string NativeLocalName(const unsigned char* localName);
// True when the name (Pascal) is "Cache.xml", ignoring case.
bool IsCacheListFile(const unsigned char* name);

// The four columns of "Cache.xml": element i of each describes archive i.
struct CacheListEntries {
    std::vector<std::string> archiveNames;   // local name of the archive in the cache folder
    std::vector<std::string> names;          // the item it expands to
    std::vector<std::string> types;          // "File", or anything else for a folder
    std::vector<std::string> contents;       // kept, not used here
};
constexpr const char* kCacheListFileName = "Cache.xml";
constexpr const char* kCacheListNamespace = "http://namespace/reserved/2004/server/resources/cache";
constexpr const char* kCacheListTypeFile = "File";

// What the application shell and the backup layer provide. The null
// services: no progress is shown, no alert, nothing is expanded, no message.
constexpr int16_t kSyncProgressOpen = 0;     // value: total bytes (0 without the dial)
constexpr int16_t kSyncProgressAdvance = 1;  // value: bytes just received
constexpr int16_t kSyncProgressClose = 2;
class ServerFileSyncServices {
public:
    virtual ~ServerFileSyncServices() = default;
    // The small progress window (dial false) or the process's progress dial.
    virtual void Progress(int16_t stage, int32_t value, bool dial) = 0;
    // The synchronisation failed with error: alert with the string list's
    // item and quit the application.
    virtual void Failed(int16_t kind, int16_t error, int16_t stringList, int16_t item) = 0;
    // Expands the archive file into the destination folder (the folder
    // archive reader, yielding between its steps); 0 or its error.
    virtual int16_t ExpandArchive(const char* archivePath, const char* destinationFolder) = 0;
    // Shows a message to the user (a new Cache.xml names an item without
    // its archive).
    virtual void ShowMessage(const char* text) = 0;
};
class NullServerFileSyncServices final : public ServerFileSyncServices {
public:
    void Progress(int16_t, int32_t, bool) override {}
    void Failed(int16_t, int16_t, int16_t, int16_t) override {}
    int16_t ExpandArchive(const char*, const char*) override { return 0; }
    void ShowMessage(const char*) override {}
};
// The services must outlive their use; Reset returns to the null ones.
void SetServerFileSyncServices(ServerFileSyncServices& services);
void ResetServerFileSyncServices();

// The string lists of the alerts.
constexpr int16_t kSyncAlertList = 304;
constexpr int16_t kSyncAlertItem = 1;
constexpr int16_t kSyncAlertUpgradeItem = 7;
constexpr int16_t kCacheMessageList = 306;

// Brings the local copy of a kind's files up to date. The result is left
// in LastToolboxError (0 success, 1 failure) and answered as a code: 0 or
// the error that stopped it. On an error the failed hook is called.
int16_t SyncServerFiles(int16_t kind, bool showProgressDial);

// The base name of the last list received ("" before any).
std::string LastServerBaseName();

// --- the structure cache (kind 0) ---

// The check value the open structure cache was built for.
int32_t StructureCacheCheck();
// The resource file reference of the open structure cache (-1 none).
int16_t StructureCacheRefNum();
// Closes the structure cache (the database is closed).
void CloseStructureCache();
// The path of the structure cache file of the last synchronisation.
std::string StructureCachePath();

// The client-wide flag "update client resources" of the connection dialog:
// while set, the structure cache is rebuilt even when up to date.
void SetUpdateClientResources(bool on);
bool UpdateClientResources();

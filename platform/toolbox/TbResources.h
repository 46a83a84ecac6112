// The toolbox layer's resource files: Mac-style resource files on disk
// (header, data area, map with type list, reference lists and names, all
// big-endian), opened into a chain searched from the current file towards
// the older ones. Resource data is read on demand and written back by
// TbUpdateResFile or at close, through a temporary file renamed into place so
// that a failed write never damages the file on disk. A damaged file (offsets
// or counts outside the file) is refused with kTbMapReadErr. An add, change,
// rename or update that would not fit the format's offset fields is refused
// with kTbResFileFullErr and leaves the file (in memory and on disk) as it was.
#pragma once

#include "platform/toolbox/TbProcessWords.h"
#include "platform/toolbox/TbTypes.h"

constexpr OSErr kTbResNotFound = -192;
constexpr OSErr kTbResFNotFound = -193;    // no such open resource file
constexpr OSErr kTbAddResFailed = -194;
constexpr OSErr kTbRmvResFailed = -196;
constexpr OSErr kTbResAttrErr = -198;
constexpr OSErr kTbMapReadErr = -199;
// A change would pass a field of the file's format: a data offset beyond 24
// bits, or a name-list or reference-list offset beyond 16 bits. The change is
// refused before anything is written (the toolbox's add-failed code).
constexpr OSErr kTbResFileFullErr = kTbAddResFailed;

// Resource attribute bits (TbGetResAttrs).
constexpr int16_t kTbResSysHeap = 0x40;
constexpr int16_t kTbResPurgeable = 0x20;
constexpr int16_t kTbResLocked = 0x10;
constexpr int16_t kTbResProtected = 0x08;
constexpr int16_t kTbResPreload = 0x04;
constexpr int16_t kTbResChanged = 0x02;

// Converts a resource's data between the stored (big-endian) layout and the
// host's: direction non-zero when reading from the file, zero when writing.
// Answers whether it knew the type.
using TbResConverter = bool (*)(int32_t direction, uint32_t type, uint32_t size, void* data);

// --- files ---
// Opens the resource file at a path (UTF-8); answers its reference number or
// -1 (TbResError tells why). A file already open answers its number again.
int16_t TbOpenResFile(const char* path);
// The same with the path as a Pascal string.
int16_t TbOpenResFileP(const unsigned char* path);
// Whether the resource file at the path is open already (the path as it
// was opened).
bool TbIsResFileOpen(const char* path);
// Creates an empty resource file; kTbDuplicateNameErr when one exists already.
void TbCreateResFile(const char* path);
void TbCloseResFile(int16_t refNum);
void TbUpdateResFile(int16_t refNum);
// The current file, read and put back at every process switch, so its
// getter is inline; the last error is one of the running process's words
// (TbProcessWords.h).
extern int16_t gCurrentResFile;
inline int16_t TbCurResFile() { return gCurrentResFile; }
void TbUseResFile(int16_t refNum);
inline OSErr TbResError() { return gTbProcessWords->resourceError; }
inline void TbSetResError(OSErr error) { gTbProcessWords->resourceError = error; }
void TbSetResLoad(bool load);
void TbSetResFileCallback(int16_t refNum, TbResConverter converter);
int16_t TbHomeResFile(Handle resource);

// --- lookups: "1" forms search the current file only, the others the chain ---
Handle TbGetResource(uint32_t type, int16_t id);
Handle TbGet1Resource(uint32_t type, int16_t id);
Handle TbGetNamedResource(uint32_t type, const unsigned char* name);
Handle TbGet1NamedResource(uint32_t type, const unsigned char* name);
Handle TbGetIndexedResource(uint32_t type, int16_t index);
Handle TbGet1IndexedResource(uint32_t type, int16_t index);
int16_t TbCountResources(uint32_t type);
int16_t TbCount1Resources(uint32_t type);
int16_t TbCountTypes();
int16_t TbCount1Types();
uint32_t TbGetIndexedType(int16_t index);        // over the chain
uint32_t TbGet1IndexedType(int16_t index);       // in the current file
int16_t TbUniqueID(uint32_t type);
int16_t TbUnique1ID(uint32_t type);

// --- information ---
void TbGetResInfo(Handle resource, int16_t* id, uint32_t* type, unsigned char* name);
void TbSetResInfo(Handle resource, int16_t id, const unsigned char* name);
int16_t TbGetResAttrs(Handle resource);
void TbSetResAttrs(Handle resource, int16_t attrs);
// Size of the resource's data as stored, without loading it.
int32_t TbGetResourceSizeOnDisk(Handle resource);

// --- changes ---
void TbLoadResource(Handle resource);
void TbReleaseResource(Handle resource);
// Detaches the handle from its file: the resource stays, the handle becomes
// an ordinary block owned by the caller.
void TbDetachResource(Handle resource);
void TbAddResource(Handle data, uint32_t type, int16_t id, const unsigned char* name);
void TbChangedResource(Handle resource);
void TbWriteResource(Handle resource);
// Removes the resource from its file and disposes its handle.
void TbDeleteResource(Handle resource);
// Removes the resource from its file; the handle becomes the caller's.
void TbRemoveResource(Handle resource);

// --- string lists ---
// Item index (from 1) of a string list held in the handle (a 16-bit count
// in this machine's order, then Pascal strings): empty for a null handle,
// an index outside the count or an item past the list's end.
void GetIndexedPString(unsigned char* out, Handle list, int16_t index);
// Item index (from 1) of 'STR#' id in the chain; empty when missing.
void TbGetIndString(unsigned char* out, int16_t id, int16_t index);

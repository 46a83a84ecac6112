// Helpers over resources: wrappers of toolbox resource calls that keep the
// result in LastToolboxError, wrappers of the pseudo resource layer, and
// small values kept as resources either in the program's preferences file
// or in the structure's pseudo resource file. The preferences file ("<item 1
// of string list 2>.RSR" in client folder 5) is found once per run, created
// empty when missing, and opened with a use count so that nested users share
// one open file. No helper shows anything to the user.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct Rect;

// Results of the value helpers.
constexpr int16_t kResValueNoErr = 0;
constexpr int16_t kResValueErrNoFile = -1;        // the file could not be opened, or no pseudo file is current
constexpr int16_t kResValueErrNoResource = -2;
constexpr int16_t kResValueErrTooShort = -3;      // the resource is shorter than the length asked

// The string list and item naming the preferences file, and its extension.
constexpr int16_t kLocalFileNamesListID = 2;
constexpr int16_t kPrefsFileNameItem = 1;
// Permissions of OpenPrefsResFile.
constexpr int8_t kPrefsReadOnly = 1;
constexpr int8_t kPrefsReadWrite = 3;

// The marker resource FlushStructureFile keeps and the structure's table
// list that ReleaseTableListOnServer hands back.
constexpr uint32_t kStructureMarkerType = FourCC("PRKQ");
constexpr int16_t kStructureTableListID = 0;
constexpr int16_t kStructureMarkerID = 1;

// --- wrappers keeping the resource error in LastToolboxError ---

Handle GetResourceKeepErr(uint32_t type, int16_t id);
// Adds the handle as a resource of the current file under the name (a
// Pascal string; null for none).
void AddResourceKeepErr(Handle data, uint32_t type, int16_t id, const unsigned char* name);
// Marks the resource changed, writes it and, with updateFile, writes the
// current resource file; stops at the first error.
void WriteChangedResource(Handle resource, bool updateFile);
void ClearResourceLockedAttr(Handle resource);
void SetResourceLockedAttr(Handle resource);

// --- wrappers of the pseudo resource layer ---

// Writes a changed pseudo resource back; the layer's error goes to
// LastToolboxError, which clear sets to 0 when there was none.
void PseudoResWriteKeepErr(Handle resource, bool clear);
// An unused id of the type in the current pseudo resource file.
int16_t UniquePseudoResID(uint32_t type);
// With the structure's pseudo file current for the call, makes sure the
// marker resource exists and writes the file.
void FlushStructureFile();
// Hands the structure's table list back to the pseudo resource layer.
void ReleaseTableListOnServer();

// --- small values as resources ---
// pseudo true: the current pseudo resource file (the structure's); false:
// the preferences file (reads search the resource chain from it, writes and
// removals touch only resources of the preferences file itself).

// Copies the first length bytes of the resource.
[[nodiscard]] int16_t ReadResourceInto(uint32_t type, int16_t id, void* destination, int32_t length, bool pseudo);
// A new block (the caller owns it) with a copy of the whole resource; *out
// is written only on success.
[[nodiscard]] int16_t GetResourceCopy(uint32_t type, int16_t id, Handle* out, bool pseudo);
// Replaces the resource's data or adds it (with an empty name); the file
// is written at once.
[[nodiscard]] int16_t WriteResourceData(uint32_t type, int16_t id, const void* data, int32_t length, bool pseudo);
// The same with a handle's whole block; its lock state is kept.
[[nodiscard]] int16_t WriteResourceFromHandle(uint32_t type, int16_t id, Handle data, bool pseudo);
[[nodiscard]] int16_t RemoveResourceEx(uint32_t type, int16_t id, bool pseudo);

// Values in host order; a negative id lives in the structure's pseudo
// file, any other in the preferences file. Reads answer the default when
// the resource is missing or short.
int32_t ReadResourceLong(uint32_t type, int16_t id, int32_t defaultValue);
int16_t ReadResourceWord(uint32_t type, int16_t id, int16_t defaultValue);
uint8_t ReadResourceByte(uint32_t type, int16_t id, uint8_t defaultValue);
void WriteResourceLong(uint32_t type, int16_t id, int32_t value);
void WriteResourceWord(uint32_t type, int16_t id, int16_t value);
void WriteResourceByte(uint32_t type, int16_t id, uint8_t value);
// Empty when missing or damaged.
void ReadResourcePStr(uint32_t type, int16_t id, unsigned char* destination);
void WriteResourcePStr(uint32_t type, int16_t id, const unsigned char* text);

// The current user's id of per-user resources: -n for user n (n = 1 for
// user 0).
int16_t CurrentUserResourceID();
// The current user's rectangle of the type in the structure's pseudo file;
// the empty rectangle when missing.
void ReadUserRect(uint32_t type, Rect* out);
// Stores the window's global rectangle as the current user's rectangle.
void WriteUserWindowRect(uint32_t type, void* window);
void WriteUserRect(uint32_t type, const Rect& rect);

// --- the preferences file ---

// Finds the file (creating it when missing); false when it cannot be found
// or made. Remembered for the rest of the run.
bool LocatePrefsResFile();
// First use: remembers the current resource file, opens the preferences
// file and makes it current; later uses only count. False when it cannot
// be opened.
bool OpenPrefsResFile(int8_t permission);
// Last use: restores the remembered current file and closes the file.
void ClosePrefsResFile();
// The remembered location is forgotten (the client folder changed).
void ForgetPrefsResFileLocation();

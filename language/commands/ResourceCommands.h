// Resource files a method opens or creates, the resources it reads and
// writes in them (pictures, texts, strings, string lists, any type as a
// BLOB, names and attribute bits), and the structure's picture library
// (pictures kept as 'PICT' resources of the structure, indexed by names in
// 'PIC#' 128).
//
// The language's resource files are listed here; a numeric argument names
// one only when it is listed. Reads search the given file alone, or else
// the whole open chain; writes go to the given file, or else to the file
// the language opened last. Files the program had open before a method
// opened them (its own resources) are never written through these commands
// nor closed by them: with no language file open, writes do nothing.
// Resource data is outside input: every count and length read from a
// resource is checked against the resource's size. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

constexpr int16_t kCommandCreateResourceFile = 496;
constexpr int16_t kCommandOpenResourceFile = 497;
constexpr int16_t kCommandCloseResourceFile = 498;
constexpr int16_t kCommandResourceTypeList = 499;
constexpr int16_t kCommandResourceList = 500;
constexpr int16_t kCommandDeleteResource = 501;
constexpr int16_t kCommandSetPictureResource = 503;
constexpr int16_t kCommandGetTextResource = 504;
constexpr int16_t kCommandSetTextResource = 505;
constexpr int16_t kCommandGetStringResource = 506;
constexpr int16_t kCommandSetStringResource = 507;
constexpr int16_t kCommandGetResource = 508;
constexpr int16_t kCommandSetResource = 509;
constexpr int16_t kCommandGetIndexedString = 510;
constexpr int16_t kCommandStringListToArray = 511;
constexpr int16_t kCommandArrayToStringList = 512;
constexpr int16_t kCommandResourceName = 513;
constexpr int16_t kCommandSetResourceName = 514;
constexpr int16_t kCommandResourceAttributes = 515;
constexpr int16_t kCommandSetResourceAttributes = 516;
constexpr int16_t kCommandGetIconResource = 517;
constexpr int16_t kCommandPictureLibraryList = 564;
constexpr int16_t kCommandGetPictureFromLibrary = 565;
constexpr int16_t kCommandSetPictureToLibrary = 566;
constexpr int16_t kCommandRemovePictureFromLibrary = 567;

// Messages of string list 91.
constexpr int16_t kMessageResourceDelete = 44;
constexpr int16_t kMessageResourceFileOpen = 75;
constexpr int16_t kMessageResourceFileCreate = 76;
// A picture of the library, or an icon drawn into one, that memory could
// not hold.
constexpr int16_t kMessageLibraryPicture = 111;
constexpr int16_t kMessageResourceWrite = 112;
constexpr int16_t kMessageResourceToBlob = 113;


// The resource file the language opened last (0: none open).
int16_t LastLanguageResFile();

// The picture id of the library picture of that name (compared as the
// structure's names are, on the first 30 characters), -1 when none.
int16_t FindLibraryPictureByName(const unsigned char* name);

// Writes and closes what the language opened (the session's end).
void CloseLanguageResourceFiles();

void RegisterResourceCommands();

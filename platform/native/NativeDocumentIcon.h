// A document's icon as the desktop shows it: the file's MIME type from the
// shared MIME database's glob lists (mime/globs2 under each data folder of
// the XDG base directories), its icon name (the type with "/" made "-",
// then the database's generic icon, then "<media>-x-generic"), and the
// icon file of that name in the icon themes (Adwaita, then hicolor) at the
// size asked, or the nearest larger one, or the largest. PNG icons only;
// when no theme has one, the program's own generic document icon is drawn.
#pragma once

#include "platform/native/NativeImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One line of a globs2 list: "weight:type:pattern[:flags]".
struct NativeMimeGlob {
    int32_t weight = 50;
    std::string type;
    std::string pattern;
    bool caseSensitive = false;
};

// The lines of a globs2 list; comments, blank and malformed lines are
// left out.
std::vector<NativeMimeGlob> NativeParseMimeGlobs(const char* text, size_t size);
// The lines of a generic-icons list ("type:icon name").
std::map<std::string, std::string> NativeParseGenericIcons(const char* text, size_t size);
// The type of a file name (no folder): the matching glob of the highest
// weight, the longest pattern among equals; empty when none matches.
std::string NativeMimeTypeOfName(const std::vector<NativeMimeGlob>& globs, const std::string& name);

// The icon names to look for, in order, for a MIME type.
std::vector<std::string> NativeIconNamesOfType(const std::string& type,
    const std::map<std::string, std::string>& genericIcons);

// The program's own generic document icon at side x side pixels.
NativeImage NativeGenericDocumentIcon(int32_t side);

// The icon of the file at path with its nearest size to side: true with
// *image filled (the theme's icon, else the generic one) when path names
// an existing file or folder; false otherwise.
bool NativeDocumentIcon(const std::string& path, int32_t side, NativeImage* image);

// Text helpers of the archive writer and reader: UTF-8 paths to and from
// the UTF-16 units of the catalogue's names, and the reader's reduction of
// a stored name to a path inside the destination folder.
#pragma once

#include <cstdint>
#include <string>

std::u16string Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const std::u16string& units);

// The stored name as a path relative to the destination: the tag cut from
// the first "::", a leading "./" and leading separators dropped, "." and
// empty components left out. False (an empty path) when nothing is left or
// a component is "..": such a name would leave the destination.
bool RelativeTargetOf(const std::string& storedName, std::string* path);

// The segment names of a backup's archives: segment n of Base[0005].KBK is
// Base[0005-000n].KBK (the set's bracket with "-" and four digits before
// its "]"), the first taking its numbered name when the second starts.
// Opening a segment for reading (n = 0) strips such a suffix from the
// base path and the base name, so that the reader finds the others. The
// segmented stream's callback (ArchiveFormat.h).
void ArchiveSegmentName(std::string& basePath, std::string& baseName, std::string& extension, std::string& name,
    int32_t segment, bool renameFirst);

// Whether a file name is a backup archive's: it ends with ".KBK" (in any
// case) and holds it only there. Base[0005].KBK is one; Base.KBK.old and
// a name with ".KBK" twice are not.
bool IsArchiveFileName(const std::string& name);

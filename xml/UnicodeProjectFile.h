// The XML side of conversion-table projects: reads and writes the project
// file "unicode.xml" (the root "Converter" with one "UNICODE_SETTING" per
// dialect) through the XML preference files, and registers itself as the
// international layer's project host (framework/intl/UnicodeProjectHooks.h).
// Files are written without a namespace and replaced whole.
#pragma once

#include "framework/intl/UnicodeProject.h"
#include "framework/intl/UnicodeProjectHooks.h"

#include <vector>

// Every setting of the file, in file order (projects is emptied first).
// kUnicodeProjectErrRead when the file is missing or does not parse.
[[nodiscard]] int16_t ReadUnicodeProjectFile(VFile& file, std::vector<UnicodeProject>& projects);
// The settings as the whole file (a root without settings when count is 0).
[[nodiscard]] int16_t WriteUnicodeProjectFile(VFile& file, const UnicodeProject* const* projects, int32_t count);

// Hands in and takes back the international layer's project host.
void RegisterXmlUnicodeProjectFile();
void UnregisterXmlUnicodeProjectFile();

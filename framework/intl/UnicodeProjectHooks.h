// What the table-building tool asks of the XML layer, which sits above the
// framework: reading and writing project files ("unicode.xml"). The XML
// layer registers the hooks at start-up (xml/UnicodeProjectFile.h); while
// they are unset, reading and writing answer kUnicodeProjectErrNoHost and
// touch no file.
#pragma once

#include <cstdint>

class UnicodeProject;
class VFile;

// Results of the project file operations.
constexpr int16_t kUnicodeProjectNoErr = 0;
constexpr int16_t kUnicodeProjectErrNoHost = -1;     // no XML layer registered
constexpr int16_t kUnicodeProjectErrRead = -2;       // missing, unreadable or not XML
constexpr int16_t kUnicodeProjectErrWrite = -3;      // the file could not be written

// Receives each setting of a project file, in file order.
using UnicodeProjectVisitor = void (*)(const UnicodeProject& project, void* context);

struct VUnicodeProjectHooks {
    // Reads the file and hands every "UNICODE_SETTING" to visit.
    int16_t (*readProject)(VFile& file, UnicodeProjectVisitor visit, void* visitContext, void* context) = nullptr;
    // Writes the settings as the whole file, replacing what it held.
    int16_t (*writeProject)(VFile& file, const UnicodeProject* const* projects, int32_t count,
        void* context) = nullptr;
    void* context = nullptr;
};
void SetUnicodeProjectHooks(const VUnicodeProjectHooks& hooks);

[[nodiscard]] int16_t HostReadUnicodeProject(VFile& file, UnicodeProjectVisitor visit, void* visitContext);
[[nodiscard]] int16_t HostWriteUnicodeProject(VFile& file, const UnicodeProject* const* projects, int32_t count);

// What the table-building tool asks of the XML layer, which sits above the
// framework: reading and writing project files ("unicode.xml"). The XML
// layer hands its host in (xml/UnicodeProjectFile.h); while the null host
// holds the place, reading and writing answer kUnicodeProjectErrNoHost and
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

class VUnicodeProjectHost {
public:
    virtual ~VUnicodeProjectHost() = default;
    // Reads the file and hands every "UNICODE_SETTING" to visit (never null).
    virtual int16_t ReadProject(VFile& file, UnicodeProjectVisitor visit, void* visitContext) = 0;
    // Writes the settings as the whole file, replacing what it held.
    virtual int16_t WriteProject(VFile& file, const UnicodeProject* const* projects, int32_t count) = 0;
};
class NullUnicodeProjectHost final : public VUnicodeProjectHost {
public:
    int16_t ReadProject(VFile&, UnicodeProjectVisitor, void*) override { return kUnicodeProjectErrNoHost; }
    int16_t WriteProject(VFile&, const UnicodeProject* const*, int32_t) override { return kUnicodeProjectErrNoHost; }
};
// The host must outlive its use; Reset returns to the null one.
void SetUnicodeProjectHost(VUnicodeProjectHost& host);
void ResetUnicodeProjectHost();

[[nodiscard]] int16_t HostReadUnicodeProject(VFile& file, UnicodeProjectVisitor visit, void* visitContext);
[[nodiscard]] int16_t HostWriteUnicodeProject(VFile& file, const UnicodeProject* const* projects, int32_t count);

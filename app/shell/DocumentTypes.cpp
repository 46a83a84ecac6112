/*
 * Keeps one table of file types in memory and answers lookups on it in both directions, by type
 * and by extension. Both compare extensions as packed, upper-cased 32-bit codes, so a file name, a
 * table row and a caller's code meet in the same form. Registering fills the table and then
 * installs an answers object through which the file layer asks the same lookups. That object reads
 * the table at each question, so rows added later count at once. Before registration the table is
 * empty and the lookups answer 0.
 */
#include "app/shell/DocumentTypes.h"

#include "framework/core/VString.h"
#include "framework/files/FileTypeTable.h"
#include "platform/toolbox/TbTypes.h"

#include <cstring>

namespace {

DocumentTypeTable sTable;

// The extension must have at least three characters, as exactly three are copied. A long
// description is cut at 32 characters; the last byte stays zero from the initializer.
DocumentTypeEntry Entry(const char (&type)[5], const char* extension, const char* description)
{
    DocumentTypeEntry entry;
    entry.fileType = FourCC(type);
    std::memcpy(entry.extension, extension, 3);
    std::strncpy(entry.description, description, sizeof entry.description - 1);
    return entry;
}

uint32_t UpperCode(uint32_t code)
{
    uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint32_t c = (code >> shift) & 0xFF;
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        out |= c << shift;
    }
    return out;
}

// Packs the letters from the high byte down and leaves the low byte zero: "kqb" becomes
// 0x4B514200.
uint32_t CodeOfExtension(const char extension[3])
{
    return UpperCode((uint32_t(uint8_t(extension[0])) << 24) | (uint32_t(uint8_t(extension[1])) << 16)
        | (uint32_t(uint8_t(extension[2])) << 8));
}

// --- the file layer's questions ---

uint32_t ExtensionForType(uint32_t type, void*)
{
    return DocumentExtensionForType(type);
}

uint32_t TypeForExtension(uint32_t extension, void*)
{
    return DocumentTypeForExtension(extension);
}

// The program's own types are their own aliases.
uint32_t AliasForType(uint32_t type, void*)
{
    // The any-type code has no row in the built-in table, so it is let through by name; other
    // unknown types give 0.
    return DocumentExtensionForType(type) != 0 ? type : (type == kAnyFileType ? kAnyFileType : 0);
}

bool IsDocumentType(uint32_t type, void*)
{
    return DocumentExtensionForType(type) != 0;
}

uint32_t ExtensionCodeOfName(const VString& name, void*)
{
    const int32_t length = name.GetLength();
    std::vector<uint16_t> units(size_t(length > 0 ? length : 0));
    // GetUniChar counts from 1, the vector from 0.
    for (int32_t i = 0; i < length; ++i)
        units[size_t(i)] = name.GetUniChar(i + 1);
    return ExtensionCodeOfUnits(units.data(), length);
}

// Adapts the functions above to the file layer's interface. The leading :: is needed: without it
// each name would find the member itself, not the function.
class DocumentTypeAnswers final : public FileTypeAnswers {
public:
    uint32_t ExtensionForType(uint32_t type) override { return ::ExtensionForType(type, nullptr); }
    uint32_t TypeForExtension(uint32_t extension) override { return ::TypeForExtension(extension, nullptr); }
    uint32_t AliasForType(uint32_t type) override { return ::AliasForType(type, nullptr); }
    bool TypeFlag(uint32_t type) override { return ::IsDocumentType(type, nullptr); }
    uint32_t ExtensionCodeOfName(const VString& name) override { return ::ExtensionCodeOfName(name, nullptr); }
};
DocumentTypeAnswers sDocumentTypeAnswers;

} // namespace

const DocumentTypeTable& BuiltInDocumentTypes()
{
    // The order matters where a type has two rows: 'paTH' answers PTH, its first, while both PTH
    // and PAT lead back to 'paTH'.
    static const DocumentTypeTable table = {
        Entry("BAS5", "KQB", "Database v5"),
        Entry("dat5", "KQD", "Data file"),
        Entry("BASY", "KQC", "Compiled databases"),
        Entry("paTH", "PTH", "Path file"),
        Entry("REPT", "RPT", "Report file"),
        Entry("VAR1", "VAR", "Variables file"),
        Entry("SETT", "SET", "Set file"),
        Entry("RECH", "FND", "Search file"),
        Entry("KQET", "LBL", "Label file"),
        Entry("KQUG", "PWD", "Password file"),
        Entry("KQET", "LBL", "Label file"),
        Entry("KLOG", "LOG", "Log file"),
        Entry("paTH", "PAT", "Connection path file"),
        Entry("dax5", "DAX", "Secondary segment file"),
        Entry("KQpx", "KQX", "External Packages"),
        Entry("KQCB", "KCX", "Carbon External Packages"),
    };
    return table;
}

void RegisterDocumentTypeTable(const DocumentTypeTable& entries)
{
    sTable.clear();
    for (const DocumentTypeEntry& entry : entries) {
        if (entry.fileType == 0)
            break;
        sTable.push_back(entry);
        // Callers fill the entry themselves, so the terminator is forced here for later readers of
        // the description.
        sTable.back().description[sizeof entry.description - 1] = '\0';
    }
    SetFileTypeAnswers(sDocumentTypeAnswers);
}

void UnregisterDocumentTypeTable()
{
    sTable.clear();
    // From here on the file layer no longer asks this table.
    ResetFileTypeAnswers();
}

void AddDocumentType(const DocumentTypeEntry& entry)
{
    if (entry.fileType == 0)
        return;
    sTable.push_back(entry);
    sTable.back().description[sizeof entry.description - 1] = '\0';
}

const DocumentTypeTable& RegisteredDocumentTypes()
{
    return sTable;
}

uint32_t DocumentExtensionForType(uint32_t fileType)
{
    for (const DocumentTypeEntry& entry : sTable) {
        if (entry.fileType == fileType)
            return CodeOfExtension(entry.extension);
    }
    return 0;
}

uint32_t DocumentTypeForExtension(uint32_t extensionCode)
{
    const uint32_t wanted = UpperCode(extensionCode);
    // An entry with an empty extension also has code 0; without this test it would answer for
    // names that have no extension.
    if (wanted == 0)
        return 0;
    for (const DocumentTypeEntry& entry : sTable) {
        if (CodeOfExtension(entry.extension) == wanted)
            return entry.fileType;
    }
    return 0;
}

uint32_t ExtensionCodeOfUnits(const uint16_t* units, int32_t length)
{
    if (units == nullptr || length <= 0)
        return 0;
    int32_t dot = length - 1;
    // Stopping at '/' keeps a dot in a folder name from counting: "a.b/c" has no extension.
    while (dot >= 0 && units[dot] != '.' && units[dot] != '/')
        --dot;
    if (dot < 0 || units[dot] != '.')
        return 0;
    const int32_t count = length - dot - 1;
    // For "report.kqb" the dot is at 6 and the length 10, so the count is 3. A name ending in its
    // dot has count 0.
    if (count < 1 || count > 4)
        return 0;
    uint32_t code = 0;
    for (int32_t i = 0; i < 4; ++i) {
        uint32_t c = 0;
        if (i < count) {
            const uint16_t unit = units[dot + 1 + i];
            if (unit == 0 || unit > 0x7E)
                return 0;
            c = unit;
        }
        // Four rounds run whatever the count, so a short extension is padded at the low end. A
        // four-letter one fills the low byte and so matches no table entry, whose low byte is
        // zero.
        code = (code << 8) | c;
    }
    return UpperCode(code);
}

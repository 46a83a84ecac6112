// Helpers shared by the international tests: the generated converter files,
// one language per script, the answers of the code pages they are made from,
// and a small resource file holding the manager's table resources.
#pragma once

#include "framework/core/IntlTables.h"
#include "framework/core/VIntlConverterData.h"
#include "platform/native/NativeCodePages.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace intltest {

inline void LoadBuildCodePages();

inline void UseGeneratedConverters()
{
    LoadBuildCodePages();
    SetConverterFolder(KQ_CONVERTER_DIR);
}

struct ScriptSample {
    int32_t script;
    int32_t language;
};

// A language of every script that has a converter.
constexpr ScriptSample kScriptSamples[] = {
    {0, 1033}, {1, 1041}, {2, 1028}, {3, 2052}, {4, 1042}, {5, 1025}, {6, 1037}, {7, 1032},
    {8, 1049}, {9, 1029}, {10, 1050}, {11, 1039}, {13, 1048}, {14, 1054}, {15, 1066}, {16, 1055},
};

// The code page the Mac tables of a script are made from.
inline int32_t MacCodePageOf(int32_t script)
{
    const VScriptInfo* info = ScriptInfoAt(script);
    return info->macCodePage != 0 ? info->macCodePage : info->windowsCodePage;
}

// Loads the code-page mappings the build took from Perl's Encode (the Mac
// code pages ICU lacks), once, so that this process converts those code
// pages as the build did.
inline void LoadBuildCodePages()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(KQ_CODE_PAGE_DIR, error)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".txt" && !stem.empty()
            && stem.find_first_not_of("0123456789") == std::string::npos)
            NativeCodePageLoadTable(std::stoi(stem), entry.path().c_str());
    }
}

// A code page as the converter files are made from it: ICU's converter, or
// the mapping taken from Perl's Encode (exact mappings only).
class SourceCodePage {
public:
    explicit SourceCodePage(int32_t codePage)
    {
        LoadBuildCodePages();
        fOpen = fConverter.Open(codePage);
    }

    bool IsOpen() const { return fOpen; }

    // The units of the bytes; empty when the code page refuses them.
    std::vector<uint16_t> ToUnicode(const std::vector<uint8_t>& bytes)
    {
        uint16_t out[8];
        const int32_t count = fConverter.ToUnicode(bytes.data(), static_cast<int32_t>(bytes.size()), out, 8);
        return std::vector<uint16_t>(out, out + count);
    }

    // The bytes of one unit; empty when the code page has none.
    std::vector<uint8_t> FromUnicode(uint16_t unit)
    {
        uint8_t out[4];
        int32_t length = 0;
        if (!fConverter.FromUnicode(unit, out, &length))
            return {};
        return std::vector<uint8_t>(out, out + length);
    }

    // The one unit the bytes decode to; 0xFFFD when they decode to none or
    // to more than one.
    uint16_t DecodedUnit(const std::vector<uint8_t>& bytes)
    {
        const std::vector<uint16_t> units = ToUnicode(bytes);
        return units.size() == 1 ? units[0] : 0xFFFD;
    }

    // The unit that bytes map to and back from; 0xFFFD when there is none.
    uint16_t RoundTripUnit(const std::vector<uint8_t>& bytes)
    {
        const std::vector<uint16_t> units = ToUnicode(bytes);
        if (units.size() != 1 || FromUnicode(units[0]) != bytes)
            return 0xFFFD;
        return units[0];
    }

private:
    NativeCodePageConverter fConverter;
    bool fOpen = false;
};

// A temporary folder removed with the object.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/kqintlXXXXXX";
        fPath = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(fPath, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return fPath; }
    std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

// Native-order 16-bit words as the bytes of a table resource.
inline std::vector<uint8_t> Words(std::initializer_list<uint16_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 2);
    size_t i = 0;
    for (uint16_t w : words) {
        std::memcpy(bytes.data() + i, &w, 2);
        i += 2;
    }
    return bytes;
}

// An open resource file with the manager's table resources, current while
// the object lives: upper and lower case of 'a'..'c' and U+00E9 (the
// variant tables map 'a' only), and the character sets 0..3 (set 2 holds
// the space and '-').
class TableResourceFile {
public:
    explicit TableResourceFile(bool withSets = true)
    {
        fPath = fFolder.File("tables.rsrc");
        TbCreateResFile(fPath.c_str());
        fRefNum = TbOpenResFile(fPath.c_str());
        TbUseResFile(fRefNum);
        Add(FourCC("uprn"), 0, Words({2, 'a', 'c', 'A', 'B', 'C', 0xE9, 0xE9, 0xC9}));
        Add(FourCC("upra"), 0, Words({1, 'a', 'a', 'A'}));
        Add(FourCC("lwrn"), 0, Words({2, 'A', 'C', 'a', 'b', 'c', 0xC9, 0xC9, 0xE9}));
        Add(FourCC("lwra"), 0, Words({1, 'A', 'A', 'a'}));
        if (withSets) {
            Add(FourCC("uset"), 0, Words({1, 'A', 'Z'}));
            Add(FourCC("uset"), 1, Words({1, '0', '9'}));
            Add(FourCC("uset"), 2, Words({2, ' ', ' ', '-', '-'}));
            Add(FourCC("uset"), 3, Words({0}));
        }
        TbUpdateResFile(fRefNum);
    }
    ~TableResourceFile() { TbCloseResFile(fRefNum); }
    TableResourceFile(const TableResourceFile&) = delete;
    TableResourceFile& operator=(const TableResourceFile&) = delete;

    void Add(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes)
    {
        Handle h = TbNewHandle(static_cast<int32_t>(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        TbAddResource(h, type, id, nullptr);
    }
    void Update() { TbUpdateResFile(fRefNum); }

private:
    TempFolder fFolder;
    std::string fPath;
    int16_t fRefNum = -1;
};

} // namespace intltest

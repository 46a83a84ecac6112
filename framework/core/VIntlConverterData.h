// The four character tables of one script (Mac to Unicode, Unicode to Mac,
// Windows to Unicode, Unicode to Windows), shared by every manager of the
// script and reference counted. Tables come from a converter file ('UCVT',
// mapped read-only for the converter's life) or else from four table
// resources copied into the converter. A converter file is used only when
// every table lies whole inside it; a damaged file is refused, never read past.
#pragma once

#include "framework/core/IntlCoders.h"
#include "framework/core/VObject.h"

#include <memory>
#include <string>
#include <vector>

class NativeMappedFile;

// Results of VIntlConverterData::MapConverterFile.
constexpr int16_t kConverterErrCannotOpen = -8233;   // the file cannot be opened or mapped
constexpr int16_t kConverterErrNotConverter = -8234; // too short, or not "UCVT"
constexpr int16_t kConverterErrDamaged = -8235;      // a table lies outside the file

// The table resources of a converter (id = script index).
constexpr uint32_t kConverterResMacToUnicode = FourCC("macu");
constexpr uint32_t kConverterResUnicodeToMac = FourCC("umac");
constexpr uint32_t kConverterResWinToUnicode = FourCC("winu");
constexpr uint32_t kConverterResUnicodeToWin = FourCC("uwin");

// The folder of converter files below the program's folder.
constexpr const char* kConverterFolderName = "KQ Extensions/Language Support/";

// What a converter hands to code outside (the plug-in interface's converter
// descriptor): the from-file flag and the four tables.
struct VConverterDescriptor {
    uint8_t fromFile = 0;
    const void* macToUnicode = nullptr;
    const void* unicodeToMac = nullptr;
    const void* unicodeToWindows = nullptr;
    const void* windowsToUnicode = nullptr;
};

// The owner of borrowed tables: called once when the borrowing converter is
// destroyed, to drop the reference the tables' owner holds for it.
struct VConverterHost {
    void (*release)(int32_t converterId, void* context) = nullptr;
    void* context = nullptr;
    int32_t converterId = -1;
};

class VIntlConverterData : public VObject, public IRefCountable {
public:
    // Loads the script's tables from a converter file, else from resources.
    explicit VIntlConverterData(int32_t converterId);
    // A converter over tables it does not own.
    VIntlConverterData(const VConverterHost& host, const VConverterDescriptor& descriptor);
    ~VIntlConverterData() override;

    VIntlConverterData(const VIntlConverterData&) = delete;
    VIntlConverterData& operator=(const VIntlConverterData&) = delete;

    // Finds and maps the script's converter file; answers the from-file flag.
    bool LoadTablesFromFile();
    // Maps one converter file and takes its tables: 0, or a kConverterErr
    // code with the converter left without file tables.
    [[nodiscard]] int16_t MapConverterFile(const char* path);
    // True when all four table resources were found and copied.
    bool LoadTablesFromResources();

    int16_t GetKind() const;
    bool IsLeadByte(const uint8_t* byte, bool windows) const;
    // 0 single byte, -1 first byte, 1 second byte of a double-byte character,
    // judged by scanning text from its start up to offset.
    int16_t ByteKindAt(const uint8_t* text, int32_t offset, bool windows) const;
    void GetDescriptor(VConverterDescriptor* out) const;

    int32_t ConverterId() const { return fConverterId; }
    bool IsFromFile() const { return fFromFile != 0; }
    bool OwnsCopies() const { return fOwnsCopies != 0; }
    bool IsCreatedById() const { return fCreatedById != 0; }
    const VIntlTable& MacToUnicodeTable() const { return fMacToUnicode; }
    const VIntlTable& UnicodeToMacTable() const { return fUnicodeToMac; }
    const VIntlTable& WinToUnicodeTable() const { return fWinToUnicode; }
    const VIntlTable& UnicodeToWinTable() const { return fUnicodeToWin; }
    // The coders that read this converter's tables.
    VIntlDecoder Decoder() const;
    VIntlEncoder Encoder() const;

private:
    void ClearTables();
    void FreeCopies();
    // Gives the two to-Unicode tables of a single-byte file their native units.
    void BuildUnits();

    uint8_t fOwnsCopies = 0;
    uint8_t fCreatedById = 0;
    uint8_t fFromFile = 0;
    int16_t fKind = 0;
    int32_t fConverterId = -1;
    VIntlTable fMacToUnicode;
    VIntlTable fUnicodeToMac;
    VIntlTable fUnicodeToWin;
    VIntlTable fWinToUnicode;
    // The copies the four tables point into when they were read from
    // resources (fOwnsCopies set).
    std::vector<uint8_t> fCopies[4];
    const uint8_t* fMacLeadFlags = nullptr;
    const uint8_t* fMacTrailFlags = nullptr;
    const uint8_t* fWinLeadFlags = nullptr;
    const uint8_t* fWinTrailFlags = nullptr;
    // The units of the to-Unicode tables of a single-byte file.
    uint16_t fMacUnits[256] = {};
    uint16_t fWinUnits[256] = {};
    std::unique_ptr<NativeMappedFile> fFile;
    VConverterHost fHost;
};

// The converter file for a script: true with its path in path, false when
// none. Several candidates: the first whose name begins with "win_" (any
// case) and is longer than that, else the first found.
bool FindConverterFile(int32_t converterId, std::string& path);
// The folder searched for converter files: by default kConverterFolderName
// in the program's folder; tests and tools may set another (empty restores
// the default).
void SetConverterFolder(const char* folder);
std::string ConverterFolder();

// The table-building tool without its window: one row per dialect of the
// dialect table (each with its working entry and a tick), and the tool's
// operations on the ticked rows — building the tables, reading and writing
// the project file "unicode.xml" (through the XML layer's hooks), writing
// converter files (".uni", 'UCVT') and table resource files. The Unicode
// debug dialog and the build's converter generator both drive it. Files are
// replaced whole: a failed write leaves the previous file as it was.
#pragma once

#include "framework/core/VText.h"

#include <memory>
#include <vector>

class DCMapEntry;
class UnicodeProject;
class VFile;

// Results of the table resource file operations.
constexpr int16_t kTableToolNoErr = 0;
constexpr int16_t kTableToolErrOpen = -1;     // the file could not be opened or created
constexpr int16_t kTableToolErrWrite = -2;    // the file could not be written or put in place

// The extension of converter files.
constexpr char kConverterFileExtension[] = ".uni";

// Resource types of a table resource file (file-form tables, id = script).
constexpr uint32_t kTableResMacToUnicode = FourCC("MACU");
constexpr uint32_t kTableResUnicodeToMac = FourCC("UMAC");
constexpr uint32_t kTableResWinToUnicode = FourCC("WINU");
constexpr uint32_t kTableResUnicodeToWin = FourCC("UWIN");

class ConversionTableProject {
public:
    // One unticked row per entry of the dialect table, in table order.
    ConversionTableProject();
    ~ConversionTableProject();

    ConversionTableProject(const ConversionTableProject&) = delete;
    ConversionTableProject& operator=(const ConversionTableProject&) = delete;

    // --- rows (0-based) ---
    int32_t CountRows() const { return static_cast<int32_t>(fRows.size()); }
    // The row of a dialect, or -1.
    int32_t RowOf(int32_t dialect) const;
    DCMapEntry* EntryAt(int32_t row) const;
    DCMapEntry* EntryOf(int32_t dialect) const;
    bool IsTicked(int32_t row) const;
    void SetTicked(int32_t row, bool ticked);
    void TickAll(bool ticked);

    // Builds every ticked row with its entry's code pages and flags; the
    // remarks of each build are appended to diagnostics. Answers the number
    // of rows whose four converter tables were built.
    int32_t BuildTicked(VString* diagnostics);

    // --- the project ---
    // The dialect's row (a new one when the dialect table has none) takes
    // the settings and is ticked.
    void ApplyProject(const UnicodeProject& project);
    // Applies every setting of the file; a file that cannot be read or does
    // not parse changes nothing. applied (may be null) gets the count.
    [[nodiscard]] int16_t ReadProjectFile(VFile& file, int32_t* applied);
    // One setting per ticked row, in row order, as the whole file.
    [[nodiscard]] int16_t WriteProjectFile(VFile& file) const;

    // --- converter files ---
    // For each ticked row whose script has not been written in this pass:
    // the changed sides are rebuilt, and when the four file-form tables
    // exist (all of one kind) the file "<script name>.uni" is written into
    // the folder (a native path), replacing one of that name. A file that
    // cannot be written is skipped. Answers the number of files written;
    // written (may be null) receives their script indexes.
    int32_t WriteConverterFiles(const char* folder, std::vector<int32_t>* written);

    // --- table resource files (native paths) ---
    // Every 'MACU' resource's id is a script: its four tables go to each
    // row of that script. loaded (may be null) counts the rows loaded.
    [[nodiscard]] int16_t ReadTableResourceFile(const char* path, int32_t* loaded);
    // A new resource file with the four file-form tables of each ticked row
    // (changed sides rebuilt first), id = script index.
    [[nodiscard]] int16_t WriteTableResourceFile(const char* path);

private:
    struct Row {
        int32_t dialect;
        std::unique_ptr<DCMapEntry> entry;
        bool ticked;
    };

    std::vector<Row> fRows;
};

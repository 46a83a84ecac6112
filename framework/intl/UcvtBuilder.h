// Builds the file-form conversion tables of one code page (a to-Unicode and
// a from-Unicode table with their 12-byte headers, big-endian) from the
// system's code-page conversion, with the fixed corrections for the Mac
// Roman code page, and lays four such tables out as a converter file image
// ('UCVT'). The build's converter generator and the table-building tool
// share this code, so both write the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UcvtBuildOptions {
    int32_t codePage = 0;          // the code page to convert with
    int32_t entryMacCodePage = 0;  // the Mac code page of the dialect's script
    bool macTables = false;        // write 'macu'/'umac' (else 'winu'/'uwin')
    bool checkReversible = false;  // leave out units that do not convert back
    bool patchEuro = false;        // force U+20AC to the code page's euro byte
};

struct UcvtSideTables {
    std::vector<uint8_t> toUnicode;
    std::vector<uint8_t> fromUnicode;
};

// Builds both tables of one side from every UTF-16 unit the code page
// converts, then gives every code that no unit converts to but that the code
// page decodes to one unit that unit in the to-Unicode table. False when the
// code page cannot be opened (the tables stay empty). The diagnostics, when
// given, receive the build's remarks, one per line.
bool BuildUcvtTables(const UcvtBuildOptions& options, UcvtSideTables& tables,
    std::string* diagnostics);

// The 44-byte header of a converter file whose four tables (Mac-to-Unicode,
// Unicode-to-Mac, Windows-to-Unicode, Unicode-to-Windows) have the given
// sizes and follow the header in that order.
void UcvtFileHeader(int32_t converterId, const uint32_t tableSizes[4], uint8_t* header);

// The converter file of a script: header, then the Mac-to-Unicode,
// Unicode-to-Mac, Windows-to-Unicode and Unicode-to-Windows tables.
std::vector<uint8_t> UcvtFileImage(int32_t converterId, const UcvtSideTables& mac,
    const UcvtSideTables& windows);

// Code pages by their Windows numbers, over ICU's converters: which converter
// serves a code page, and conversion of code-page bytes to UTF-16 (the role
// of the system's multi-byte conversion). ICU carries every Windows code page
// the program names, but only some of the Mac ones. The others are served by
// mapping tables loaded from files (the build makes them from Perl's Encode);
// until one is loaded, a stand-in converter that shares most of the code
// page's characters is named. The Windows code pages keep the bytes 0x00 to
// 0x7F as the units U+0000 to U+007F, as Windows maps them (ICU's Shift-JIS
// moves three control codes).
#pragma once

#include <cstdint>

// Loads a code page's mapping from a text file: "#" comment lines, then one
// mapping a line in hexadecimal, "d <code> <unit>" (the byte or byte pair,
// lead * 256 + trail, decodes to the unit) or "e <unit> <code>" (the unit
// encodes to the code). From then on the table serves the code page in place
// of any converter. False, with nothing loaded, when the file cannot be read,
// holds a line of another form or no mapping at all.
bool NativeCodePageLoadTable(int32_t codePage, const char* path);
// True when a loaded table serves the code page.
bool NativeCodePageHasTable(int32_t codePage);
// Forgets the code page's loaded table (if any): it is served again as before
// the load.
void NativeCodePageDropTable(int32_t codePage);

// ICU's converter for a code page, or null when ICU carries none for it.
const char* NativeCodePageConverterName(int32_t codePage);
// The converter of a code page, or for a Mac code page ICU lacks, the closest
// converter it carries (Mac Roman for the Latin Mac variants, the Windows or
// ISO page of the same script otherwise); null for code pages never used.
const char* NativeCodePageConverterOrStandIn(int32_t codePage);
// True when the code page is served by a stand-in converter (no converter
// of its own and no loaded table).
bool NativeCodePageIsStandIn(int32_t codePage);

// Converts count bytes of a code page to UTF-16 into out (capacity units);
// answers the units produced, 0 when the code page is unknown or nothing was
// produced. Bytes without a mapping become a substitution character; the
// output is cut at the capacity.
int32_t NativeCodePageToUtf16(int32_t codePage, const uint8_t* bytes, int32_t count,
    uint16_t* out, int32_t capacity);

struct UConverter;
struct NativeCodePageTable;

// One code page's converter for character-by-character work (the table
// builders): exact mappings only, no best-fit substitutes.
class NativeCodePageConverter {
public:
    NativeCodePageConverter() = default;
    ~NativeCodePageConverter();

    NativeCodePageConverter(const NativeCodePageConverter&) = delete;
    NativeCodePageConverter& operator=(const NativeCodePageConverter&) = delete;

    // Opens the code page's loaded table, its converter or its stand-in;
    // false when none.
    bool Open(int32_t codePage);
    // Most bytes of one character (1 or 2 for the program's code pages).
    int32_t MaxCharSize() const;
    // The bytes of one UTF-16 unit (bytes must hold 4); false when the code
    // page has no mapping for it.
    bool FromUnicode(uint16_t unit, uint8_t* bytes, int32_t* length);
    // The units of a byte sequence (out must hold capacity units); answers
    // the count, 0 when the sequence is not a character of the code page.
    int32_t ToUnicode(const uint8_t* bytes, int32_t length, uint16_t* out, int32_t capacity);

private:
    void Close();

    UConverter* fConverter = nullptr;
    const NativeCodePageTable* fTable = nullptr;   // owned by the loaded tables
    bool fAsciiKept = false;                       // a Windows code page
};

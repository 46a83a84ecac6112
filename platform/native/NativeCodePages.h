// Code pages by their Windows numbers, over ICU's converters: which converter
// serves a code page, and conversion of code-page bytes to UTF-16 (the role
// of the system's multi-byte conversion). ICU carries every Windows code page
// the program names, but only some of the Mac ones; for the others a stand-in
// converter that shares most of the code page's characters is named.
#pragma once

#include <cstdint>

// ICU's converter for a code page, or null when ICU carries none for it.
const char* NativeCodePageConverterName(int32_t codePage);
// The converter of a code page, or for a Mac code page ICU lacks, the closest
// converter it carries (Mac Roman for the Latin Mac variants, the Windows or
// ISO page of the same script otherwise); null for code pages never used.
const char* NativeCodePageConverterOrStandIn(int32_t codePage);
// True when the code page is served by a stand-in converter.
bool NativeCodePageIsStandIn(int32_t codePage);

// Converts count bytes of a code page to UTF-16 into out (capacity units);
// answers the units produced, 0 when the code page is unknown or nothing was
// produced. Bytes without a mapping become a substitution character; the
// output is cut at the capacity.
int32_t NativeCodePageToUtf16(int32_t codePage, const uint8_t* bytes, int32_t count,
    uint16_t* out, int32_t capacity);

struct UConverter;

// One code page's converter for character-by-character work (the table
// builders): exact mappings only, no best-fit substitutes.
class NativeCodePageConverter {
public:
    NativeCodePageConverter() = default;
    ~NativeCodePageConverter();

    NativeCodePageConverter(const NativeCodePageConverter&) = delete;
    NativeCodePageConverter& operator=(const NativeCodePageConverter&) = delete;

    // Opens the code page's converter, or its stand-in; false when none.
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
    UConverter* fConverter = nullptr;
};

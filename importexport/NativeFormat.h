// The native import and export format: a binary document that carries a
// table's records with their values in the interpreter's own typed form, so
// that every field type (texts, pictures and BLOBs among them) travels
// without conversion to text. Header numbers and record lengths are
// big-endian; the typed values are in the order the header's value-order
// byte names (1 little-endian, as this program writes them). Reading keeps
// to the bytes given: a document cut short, or holding fewer records than
// its header counts, is damaged and gives no records. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kNativeMagic = 0x4B514945;   // 'KQIE'
constexpr uint32_t kNativeVersionStamp = 0xF0010808;
constexpr uint32_t kNativeFormatVersion = 65537;
constexpr int32_t kNativeHeaderStart = 20;

struct NativeColumn {
    std::string name;   // Mac Roman, at most 255 characters
    int16_t type = 0;
};

struct NativeDocument {
    bool swapValues = false;   // the typed values are big-endian
    int32_t recordCount = 0;
    std::vector<NativeColumn> columns;
    // Each record's typed values, one after the other.
    std::vector<std::vector<uint8_t>> records;
    // Why the reader gave kNativeDamaged.
    std::string problem;
};

constexpr int16_t kNativeDamaged = -2;

// The native format's engine.
class _KQ_IE {
public:
    // 0, -1 when the bytes are not a native document (another magic or format
    // version), or kNativeDamaged.
    static int16_t AnalyseDocument(const std::vector<uint8_t>& bytes, NativeDocument* document);
    // The header (names longer than 255 characters are cut) and one record.
    static void WriteHeader(int32_t recordCount, const std::vector<NativeColumn>& columns, std::string* out);
    static void WriteRecord(const uint8_t* values, int32_t size, std::string* out);
};

// The DBF import and export format (a dBASE III table file): a header of
// little-endian numbers with one 32-byte descriptor per field, then records
// of fixed-width character fields after a deletion flag, and an end byte.
// Reading keeps to the bytes given; deleted records are left out. The
// writer refuses (false, *problem says which) a value wider than its field
// and a header its numbers cannot hold, before anything is appended. One
// thread.
#pragma once

#include "importexport/TextFormats.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t kDbfVersion = 3;
constexpr uint8_t kDbfDescriptorsEnd = 0x0D;
constexpr uint8_t kDbfFileEnd = 0x1A;
constexpr int32_t kDbfHeaderSize = 32;
constexpr int32_t kDbfDescriptorSize = 32;
constexpr int32_t kDbfNameLength = 10;

// A DBF field as written for an export column of a type.
struct DbfField {
    char letter = 'C';
    uint8_t length = 0;
    uint8_t decimals = 0;
};
DbfField DbfFieldOf(int16_t type, int16_t declaredLength);

class DBF_IE {
public:
    // 0, kReadNotThisFormat (not DBF), kReadEndOfData (the descriptors run
    // past the bytes) or kReadDamaged (the header's sizes disagree with its
    // descriptors or its records with the bytes). Columns: "D" date (its values as YYYYMMDD), "F" real,
    // "L" Boolean (the layout's true and false texts), "N" real with decimals
    // else longint, any other letter alphanumeric (without the padding that
    // filled its field); widths the field lengths.
    static int16_t AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout, ImportedDocument* document);

    // The header for the columns (date: year, month, day of the update).
    [[nodiscard]] static bool WriteHeader(const std::vector<ExportColumnLayout>& columns,
        const std::vector<int16_t>& declaredLengths, int32_t recordCount, const int32_t today[3], std::string* out,
        std::string* problem);
    // One record: dates come as YYYYMMDD, Booleans as the layout's texts.
    [[nodiscard]] static bool WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
        const std::vector<int16_t>& declaredLengths, const std::vector<std::string>& values, std::string* out,
        std::string* problem);
    static void WriteTrailer(std::string* out);
};

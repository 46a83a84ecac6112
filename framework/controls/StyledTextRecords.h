// The stored forms of styled text that the text editors read and write:
//
// - the style scrap ('styl' resources, the style runs of the editors): a
//   16-bit run count, then per run 20 bytes {32-bit start offset, 16-bit
//   line height, 16-bit ascent, 16-bit font number, face byte, filler byte,
//   16-bit size, red, green and blue as 16-bit components};
// - the program's "HE" styled-text records (comments and help texts),
//   layout A (kind 1: text, a run table naming entries of a style table)
//   and layout B (kind 2 and later: a style scrap, the text and the
//   selection after a header of "HE" and the constant 128);
// - the rich-text editor's own styled-text stream: a marker byte 0, the
//   signature 0x7F7E, the end position, the font table's size, the version
//   0x7631, the font table (a 16-bit count and Pascal names), then records:
//   a character is the byte 0 and the character's byte (Windows-1252), a
//   style change the 16-bit value 0, a code byte and a 32-bit value (0
//   bold, 1 italic, 4 underline, 7 face index from 1, 8 size in points, 9
//   colour 0x00BBGGRR, 10 a UTF-16 unit that Windows-1252 lacks).
//
// All of them are stored big-endian, as the program's other resources.
// Every count, size and offset is checked against the bytes there are: a
// short or damaged record gives what it holds whole, never a read past its
// end. Texts are Mac Roman in the resources and kept as UTF-16 here.
#pragma once

#include "platform/native/NativeRichText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kStyleScrapRunSize = 20;
constexpr int32_t kStyleScrapMaxRuns = 32767;

// Face bits of the style scrap.
constexpr uint8_t kStyleFaceBold = 0x01;
constexpr uint8_t kStyleFaceItalic = 0x02;
constexpr uint8_t kStyleFaceUnderline = 0x04;
constexpr uint8_t kStyleFaceOutline = 0x08;
constexpr uint8_t kStyleFaceShadow = 0x10;
constexpr uint8_t kStyleFaceCondensed = 0x20;
constexpr uint8_t kStyleFaceExtended = 0x40;

struct StyleScrapRun {
    int32_t start = 0;
    int16_t lineHeight = 0;
    int16_t ascent = 0;
    int16_t font = 0;
    uint8_t face = 0;
    uint8_t filler = 0;
    int16_t size = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    bool operator==(const StyleScrapRun&) const = default;
};

// The runs of a style scrap. False when the bytes cannot hold the count;
// a count beyond the bytes keeps the whole runs there are.
bool ReadStyleScrap(const uint8_t* bytes, size_t size, std::vector<StyleScrapRun>* out);
// The scrap of the runs; false (out untouched) beyond kStyleScrapMaxRuns.
bool WriteStyleScrap(const std::vector<StyleScrapRun>& runs, std::string* out);

// A "HE" styled-text record as read.
struct StyledTextRecord {
    std::u16string text;
    std::vector<StyleScrapRun> runs;
    bool hasSelection = false;
    int32_t selStart = 0;
    int32_t selEnd = 0;
};
// Answers of ReadStyledTextRecord.
enum class StyledRecordRead { kText, kNoText, kDamaged };
// kNoText for kind 0; kDamaged for a record too short for its kind, a
// layout-B header that is not "HE" and 128, or sizes past the record.
StyledRecordRead ReadStyledTextRecord(const uint8_t* bytes, size_t size, StyledTextRecord* out);
// A layout-B record (kind 2) of the text, runs and selection; false when
// the text or the scrap does not fit its 32-bit sizes.
bool WriteStyledTextRecord(const std::u16string& text, const std::vector<StyleScrapRun>& runs, int32_t selStart,
    int32_t selEnd, std::string* out);

// Whether a resource type takes the "HE" path: "HE" in its first or its
// last two characters.
bool IsStyledTextRecordType(uint32_t type);

// The rich-edit document as the editor's styled-text stream, and back.
// Reading gives false for bytes that do not begin with the marker 0 (the
// fragment then stays empty); a damaged stream keeps what was read.
std::string WriteStyledTextStream(const NativeRichText& text);
bool ReadStyledTextStream(const uint8_t* bytes, size_t size, const NativeCharFormat& base, NativeRichFragment* out);

// Windows-1252 and UTF-16, one unit a byte: 0 for a unit the code page
// lacks.
uint8_t AnsiByteOfUnit(char16_t unit);
char16_t UnitOfAnsiByte(uint8_t byte);

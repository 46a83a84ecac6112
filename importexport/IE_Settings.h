// The settings of one import or export run (IE_Settings) and its columns
// (IE_Field): the table, the format, the text layout options, the XML
// options, the document and the two column lists; and the settings stream
// that the language's import and export commands keep in a BLOB. The stream
// is read with every length checked: a stream cut short or of an unknown
// version is refused, never read past its end. One thread.
#pragma once

#include "importexport/TextFormats.h"

#include <cstdint>
#include <string>
#include <vector>

// Format codes.
constexpr uint8_t kFormatText = 0;
constexpr uint8_t kFormatFixedText = 1;
constexpr uint8_t kFormatDIF = 2;
constexpr uint8_t kFormatSYLK = 3;
constexpr uint8_t kFormatDBF = 4;
constexpr uint8_t kFormatNative = 5;
constexpr uint8_t kFormatXML = 6;
constexpr uint8_t kFormatDataSource = 7;   // a table of an ODBC data source

// Import modes.
constexpr int16_t kImportCreate = 0;
constexpr int16_t kImportReplace = 1;
constexpr int16_t kImportUpdate = 2;

// The settings stream.
constexpr uint32_t kVersionStamp = 0xF0010808;
constexpr int16_t kSettingsStreamVersion = 2;
constexpr uint8_t kStreamBigEndian = 1;
constexpr uint8_t kStreamLittleEndian = 2;

// The kinds of columns, each named after the column it makes.
enum class IE_FieldKind : uint8_t {
    IE_StreamField,   // an import column of the document
    IE_CritField,     // an export column of a record field
    IE_VarField,      // an export column of a language variable
    IE_DummyField,    // a placeholder column that loads nothing
};

// A column and its target: a field (table, field) or a variable by name.
struct IE_Field {
    IE_FieldKind kind = IE_FieldKind::IE_StreamField;
    int16_t table = 0;
    int16_t field = 0;
    std::string variable;
    int16_t type = kColumnUnknown;
    int16_t width = 0;
    std::string displayFormat;
    std::string name;
    int16_t dateTimeFormat = 0;

    bool HasFieldTarget() const { return table > 0 && field > 0; }
    bool HasTarget() const { return HasFieldTarget() || !variable.empty(); }
};

struct IE_Settings {
    explicit IE_Settings(bool fromCommand = false) : fromCommand(fromCommand) { SetDefaultDelimiters(); }

    int16_t table = 0;
    uint8_t format = kFormatText;
    int16_t savedFormPosition = 0;
    int16_t formPosition = 1;
    uint8_t textLayoutChoice = 2;
    uint8_t alphaPad[4] = {' ', 0, 0, 0};
    uint8_t numPad[4] = {' ', 0, 0, 0};
    uint8_t datePad[4] = {' ', 0, 0, 0};
    uint8_t fieldDelimiter[4] = {};
    uint8_t recordDelimiter[4] = {};
    uint8_t endText[4] = {};
    uint8_t reserved = 0;
    uint8_t platform = kPlatformPC;
    uint8_t conversionChoice = 1;
    uint8_t useForm = 0;
    uint8_t reserved2[2] = {};
    uint8_t allRecords = 0;
    uint8_t advanced = 1;
    uint8_t createTable = 0;
    bool columnsStored = false;
    uint8_t title = 0;
    uint8_t columnTitles = 0;
    uint8_t lineNumbers = 0;
    int32_t firstLine = 1;
    std::string titleText;
    uint8_t directTransfer = 0;
    int16_t importMode = kImportCreate;
    std::vector<IE_Field> importColumns;
    std::vector<IE_Field> exportColumns;
    std::string newTableName;
    std::string documentPath;
    bool fromCommand = false;
    // XML options, kept in the stream.
    std::string encoding = "ISO-8859-1";
    uint8_t noDTD = 1;
    uint8_t replaceSpecial = 1;
    uint8_t generateDTD = 0;
    uint8_t dtdInside = 0;
    uint8_t referExternalDTD = 0;
    std::string externalDTDPath;
    uint8_t referStyleSheet = 0;
    uint8_t insertStyleSheet = 0;
    uint8_t applyStyleSheet = 0;
    std::string applyStyleSheetPath;
    std::string insertStyleSheetPath;
    uint8_t validate = 0;
    uint8_t referAlternateDTD = 0;
    std::string alternateDTDPath;

    // The delimiters from FLDdelimit and RECdelimit (given here as the two
    // bytes), CR LF on the PC platform, none between fixed-width fields.
    void SetDefaultDelimiters(uint8_t fieldByte = 9, uint8_t recordByte = 13);
    // The text layout the format readers and writers take.
    TextLayout Layout() const;
};

// The settings stream, written in this program's order (little-endian)
// unless another is asked for, and read in the order its third item names.
// forImport: the column list is the import columns (else the export
// columns). A stream cut short or of version 0 or above 2 is refused (false,
// *problem says why) and the settings are left as they were.
void WriteSettings(const IE_Settings& settings, bool forImport, std::vector<uint8_t>* out,
    uint8_t order = kStreamLittleEndian);
[[nodiscard]] bool ReadSettings(const std::vector<uint8_t>& bytes, bool forImport, IE_Settings* settings,
    std::string* problem);

// The zero-terminated text of a 4-byte slot.
std::string SlotText(const uint8_t slot[4]);

// The character codes of a delimiter or pad slot as the dialogs show them,
// in a display mode: 1 the codes as characters, 2 each in decimal, 3 each
// as two upper-case hexadecimal digits; in modes 2 and 3 the codes are
// separated by the separator text. The codes end at the first 0 or after
// the fourth.
constexpr uint8_t kCodesAsCharacters = 1;
constexpr uint8_t kCodesDecimal = 2;
constexpr uint8_t kCodesHexadecimal = 3;
std::string FormatCharCodes(const uint8_t codes[4], uint8_t mode, const std::string& separator);
// The text read back into the slot: cut at each separator, piece k gives
// code k (mode 1 its first character, mode 2 its decimal value, mode 3 its
// hexadecimal value read with upper-case digits only, any other character
// counting as 0); only the low eight bits count, pieces after the fourth
// are not read, and the other bytes are 0.
void ParseCharCodes(const std::string& text, uint8_t mode, const std::string& separator, uint8_t codes[4]);

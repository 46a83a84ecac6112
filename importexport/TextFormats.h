// The text layouts of the record import and export: delimited text (one
// record a line, fields ended by a field delimiter, lines by a record
// delimiter) and fixed-width text (columns at fixed character positions,
// padded), read from a document's bytes into columns and rows of texts, and
// written from rows of texts. Texts inside are Mac Roman; on the PC
// platform the document side is ANSI. A line feed never belongs to a value.
// Every read keeps to the bytes it is given; nothing here touches the
// database. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Field type codes of import and export columns.
constexpr int16_t kColumnAlpha = 0;
constexpr int16_t kColumnReal = 1;
constexpr int16_t kColumnText = 2;
constexpr int16_t kColumnPicture = 3;
constexpr int16_t kColumnDate = 4;
constexpr int16_t kColumnUnknown = 5;
constexpr int16_t kColumnBoolean = 6;
constexpr int16_t kColumnSubtable = 7;
constexpr int16_t kColumnInteger = 8;
constexpr int16_t kColumnLongint = 9;
constexpr int16_t kColumnTime = 11;
constexpr int16_t kColumnShortText = 24;
constexpr int16_t kColumnLong8 = 25;
constexpr int16_t kColumnBlob = 30;

// Platforms of a text document.
constexpr uint8_t kPlatformMac = 1;   // CR line ends, Mac character set
constexpr uint8_t kPlatformPC = 2;    // CR LF line ends, ANSI

// Results of the readers.
constexpr int16_t kReadEndOfData = -39;
constexpr int16_t kReadNotThisFormat = -1;
// The document is of the format but damaged (cut short, counts that do not
// match its contents, lines or sizes beyond their bounds): nothing of it is
// read, and the document's problem says why.
constexpr int16_t kReadDamaged = -2;

// The longest field a delimited record holds; the rest is the next field.
constexpr int32_t kMaxLongField = 32767;
// The most columns a document analysis makes.
constexpr int32_t kMaxDocumentColumns = 511;
// The longest token of an analysis.
constexpr int32_t kMaxAnalysisToken = 255;

struct TextLayout {
    std::string fieldDelimiter = "\t";   // empty: none (fixed width)
    std::string recordDelimiter = "\r\n";
    std::string endText;
    uint8_t platform = kPlatformPC;
    bool title = false;
    std::string titleText;
    bool columnTitles = false;
    bool lineNumbers = false;
    int32_t firstLine = 1;   // 1-based line of the first data (titles before it)
    uint8_t alphaPad = ' ';
    uint8_t numPad = ' ';
    uint8_t datePad = ' ';
    // The title of the record-number column.
    std::string lineNumberTitle = "Record";
    // The texts of true and false as the program writes them.
    std::string trueText = "True";
    std::string falseText = "False";
    // Fixed width: the columns' widths the user set, in order (empty: the
    // analysis finds them).
    std::vector<int16_t> columnWidths;
};

struct DocumentColumn {
    std::string name;
    int16_t type = kColumnAlpha;
    int16_t width = 0;
};

// A document read whole: its columns and, per record, one text per column
// (a missing value is an empty text; hasValue tells them apart).
struct ImportedDocument {
    std::vector<DocumentColumn> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<bool>> hasValue;
    // Why a reader gave kReadDamaged.
    std::string problem;
};

// A column as a writer sees it: its title and, per record, its text.
struct ExportColumnLayout {
    std::string name;
    int16_t type = kColumnAlpha;
    int16_t width = 0;
};

// The type a sample value suggests: 1 a number, 6 a Boolean (trueText or
// falseText), 11 a time, 4 a date, else 0 (alphanumeric).
int16_t GuessKind(const std::string& text, uint8_t numPad, const std::string& trueText,
    const std::string& falseText);

namespace textformats {
class ByteCursor;
}

// The format engines of the text layouts. Each reads a document whole
// (AnalyseDocument: the columns, then every record) and writes one in three
// steps (WriteHeader, WriteRecord per record, WriteTrailer). Writers: values
// and titles have the first character of each delimiter replaced by a
// space; delimiters, padding and record numbers are written as they are.

// Delimited text.
class TEXT_IE {
public:
    // The columns (from the title line or the first data line) and every
    // record. kReadNotThisFormat when no record delimiter is in the bytes
    // (nothing is read); 0 otherwise.
    static int16_t AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout,
        ImportedDocument* document);
    // The record of the line at the cursor appended to the document (fields
    // beyond its columns are read and dropped); kReadEndOfData, appending
    // nothing, when the document ends before the line has a field (a
    // trailing empty line is no record).
    static int16_t ReadRecord(textformats::ByteCursor& cursor, const TextLayout& layout, ImportedDocument* document);
    static void WriteHeader(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
        std::string* out);
    static void WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
        const std::vector<std::string>& values, int32_t recordNumber, std::string* out);
    // The end text.
    static void WriteTrailer(const TextLayout& layout, std::string* out);
};

// Fixed-width text. The writers refuse (false, *problem says which value) a
// value or title longer than its column, before anything is appended: *out
// is left as it was.
class FxTEXT_IE : public TEXT_IE {
public:
    // Whether the bytes are fixed-width text (0), are not (-1) or are too
    // short to tell (kReadEndOfData); *headerLine is set when line 1 differs
    // in length from the others (it is then a header line).
    static int16_t RecogniseFixedWidth(const std::vector<uint8_t>& bytes, const TextLayout& layout, bool* headerLine);
    // The columns (from padding-separated tokens) and every record, cut by
    // the columns' widths, each value without the alphanumeric padding after
    // it. 0, or kReadEndOfData when the document has no data line.
    static int16_t AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout,
        ImportedDocument* document);
    [[nodiscard]] static bool WriteHeader(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
        std::string* out, std::string* problem);
    [[nodiscard]] static bool WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
        const std::vector<std::string>& values, int32_t recordNumber, std::string* out, std::string* problem);
};

// The platform a document's line ends tell: PC when the first CR is followed
// by a line feed.
uint8_t DetectPlatform(const std::vector<uint8_t>& bytes);

// DIF: a header of topic items (TABLE first; VECTORS the record count,
// TUPLES the cells of a record; DATA ends it), then one tuple of two-line
// cells per record. Not DIF: kReadNotThisFormat; a header cut short:
// kReadEndOfData; 0 otherwise. On the PC platform alphanumeric and text
// cells are in code page 850 (the letters with accents the Mac set has).
class DIF_IE {
public:
    static int16_t AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout,
        ImportedDocument* document);
    static void WriteHeader(const TextLayout& layout, int32_t recordCount, int32_t columnCount, std::string* out);
    static void WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
        const std::vector<std::string>& values, std::string* out);
    static void WriteTrailer(const TextLayout& layout, std::string* out);
};

// SYLK: an ID line, cell lines placing values at rows (records) and
// columns, an E line. Not SYLK (no ID line, or no E line at the end):
// kReadNotThisFormat; 0 otherwise.
class SYLK_IE {
public:
    static int16_t AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout,
        ImportedDocument* document);
    static void WriteHeader(const TextLayout& layout, std::string* out);
    static void WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
        const std::vector<std::string>& values, int32_t row, std::string* out);
    static void WriteTrailer(const TextLayout& layout, std::string* out);
};

// The program's identification in DIF and SYLK headers.
std::string ProgramIdentification();

// Code page 850 and the Mac set, for the letters of the DIF table.
std::string MacToPC850(const std::string& text);
std::string PC850ToMac(const std::string& text);

// A letters value as a text or DIF document holds it: one that a spreadsheet
// would run as a formula (it starts with "=", "+", "-" or "@", after any
// apostrophes) is written after an apostrophe, which the readers take off
// again, so that every value comes back as it went out.
bool StartsFormula(const std::string& text);
std::string GuardedCell(const std::string& text);
std::string UnguardedCell(const std::string& text);
// Whether a text is a plain number as number columns write it: a sign,
// digits with points, commas or blanks among them, an exponent.
bool PlainNumber(const std::string& text);

// Appends a record to a document, cut or filled to its columns.
void AddRowOf(ImportedDocument* document, std::vector<std::string> row, std::vector<bool> has);

// The default column width of a type (declared length: the alphanumeric
// field's own, 0 when unknown).
int16_t DefaultColumnWidth(int16_t type, int16_t declaredLength);

// Character sets of the document side.
std::string MacToAnsi(const std::string& text);
std::string AnsiToMac(const std::string& text);

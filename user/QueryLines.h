// The query editor's lines: one criterion each (field, comparator, value of
// the field's kind, conjunction with the lines before), their value's text
// form as the editor shows and reads it, and the query files ('RECH') that
// keep a list of them. A query file is big-endian throughout: a 16-bit
// line count, the 96-byte lines, then a 12-byte companion entry per line
// (six 16-bit words: the subtable path's length and its five fields).
// The reader refuses, with its reason, a file whose sizes, kinds, codes or
// text lengths do not hold; nothing is read outside the bytes given. The
// conversions of values to and from text follow the user's international
// settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VStructure;

// Value kinds of a line: the field types of the structure, and two of the
// editor's own.
constexpr uint8_t kQueryKindAlpha = 0;
constexpr uint8_t kQueryKindReal = 1;
constexpr uint8_t kQueryKindText = 2;
constexpr uint8_t kQueryKindDate = 4;
constexpr uint8_t kQueryKindNone = 5;
constexpr uint8_t kQueryKindBoolean = 6;
constexpr uint8_t kQueryKindInteger = 8;
constexpr uint8_t kQueryKindLongint = 9;
constexpr uint8_t kQueryKindTime = 11;
constexpr uint8_t kQueryKindUnconverted = 25;

// Comparator codes 1 to 6; 0 none chosen.
constexpr uint8_t kQueryEqual = 1;
constexpr uint8_t kQueryNotEqual = 2;
constexpr uint8_t kQueryGreater = 3;
constexpr uint8_t kQueryGreaterOrEqual = 4;
constexpr uint8_t kQueryLess = 5;
constexpr uint8_t kQueryLessOrEqual = 6;
// Conjunctions: 0 in the first line, then 1 and, 2 or, 3 except.
constexpr uint8_t kQueryNoConjunction = 0;
constexpr uint8_t kQueryConjunctionAnd = 1;
constexpr uint8_t kQueryConjunctionLast = 3;

// An alpha or text value holds at most this many characters.
constexpr int32_t kQueryTextLimit = 80;
constexpr int32_t kQueryLineBytes = 96;
constexpr int32_t kQueryCompanionBytes = 12;
constexpr int16_t kQueryPathLimit = 5;

// The query file's Mac file type.
constexpr uint32_t kQueryFileType = 0x52454348u;   // 'RECH'

// Errors of the query file reader.
constexpr int16_t kQueryFileErrShort = -10540;     // fewer bytes than the count asks for
constexpr int16_t kQueryFileErrCount = -10541;     // a negative or too large line count
constexpr int16_t kQueryFileErrLine = -10542;      // a line with a kind, code or length out of range
constexpr int16_t kQueryFileErrField = -10543;     // a line names a field the structure lacks

struct QueryValue {
    // False for a line whose value was never given (shown empty).
    bool given = false;
    std::string text;        // alpha and text, at most kQueryTextLimit characters
    double real = 0;
    int16_t date[3] = {};    // day, month, year
    int16_t word = 0;        // boolean, integer
    int32_t longValue = 0;   // long integer, time
    uint8_t raw[6] = {};     // kind 25, kept as it came
};

struct QueryLine {
    int16_t field = 0;       // negative: a subtable's field, its path in the companion
    int16_t table = 0;       // 0: the table queried
    uint8_t comparator = 0;
    uint8_t kind = kQueryKindNone;
    QueryValue value;
    uint8_t conjunction = kQueryNoConjunction;
};

struct QueryCompanion {
    int16_t pathLength = 0;
    int16_t path[kQueryPathLimit] = {};
};

struct QueryLines {
    std::vector<QueryLine> lines;
    std::vector<QueryCompanion> companions;   // one per line
};

// The value's text as the editor shows it: reals with the decimal
// separator, dates in the short form when valid, times as hh:mm:ss,
// booleans as the true and false words; empty for no value.
std::string QueryValueText(const QueryLine& line);
// Reads the text as a value of the line's kind; false, the value left
// empty, when the text is not one (a date such as "31/02", a number with
// letters, a time of 60 minutes). An empty text is always taken as no
// value. A boolean reads the true word as 1, else a number, any number but
// 0 as 1.
bool ReadQueryValueText(const std::string& text, QueryLine* line);
// The line's field changed to one of the kind: its value becomes the text
// of the old value read in the new kind (a text between alpha and text
// kinds is kept as it is).
void ChangeQueryLineKind(QueryLine* line, uint8_t kind);

// --- query by example ---

// The line an example typed into a field's box makes: the text's first
// kQueryTextLimit characters read in the field's kind. With prefixes, a
// text starting "#" (not equal), "<=", "<", ">=", ">" or "=" takes that
// comparator and the rest as its value, any other text is equal to all
// of it; without, every example is equal to the text. The line joins the
// others with and. False (the line left as it was) for an empty
// text, or one the kind cannot read.
bool ExampleQueryLine(int16_t field, uint8_t kind, const std::string& typed, bool prefixes, QueryLine* line);

// --- query files ---

// The file's bytes.
std::vector<uint8_t> WriteQueryFileBytes(const QueryLines& query);
// Reads a file's bytes; 0, or the error with *reason set (and *query left
// as it was). With a structure, every line must name a field of it (the
// line's own table, or table when its table is 0).
int16_t ReadQueryFileBytes(const uint8_t* data, size_t size, const VStructure* structure, int16_t table,
    QueryLines* query, std::string* reason);

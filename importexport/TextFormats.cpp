// The delimited and fixed-width text layouts.
#include "importexport/TextFormats.h"

#include "framework/core/VIntlMgr.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace textformats {

// Turns delimited text, fixed-width text, DIF and SYLK documents into columns and rows, and writes
// records back out in those layouts. The readers walk the bytes through a ByteCursor. The two text
// readers and the SYLK one settle the columns first, then go back to the start of the data for the
// rows; DIF gathers its records and checks them before it fills the document. Rows go in through
// AddRowOf, which fits them to the columns, so the columns must be complete by then. The writers
// append to the caller's string, header first, then records, then any trailer, and share the
// cleaning and formula-guarding helpers.
constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;

// Why a token read stopped.
constexpr int32_t kStopField = 0;
constexpr int32_t kStopRecord = 1;
// The token filled up before a delimiter was met; what follows, delimiter included, is still
// unread.
constexpr int32_t kStopLimit = 2;
// Also the starting value, so a read with no bytes left reports it.
constexpr int32_t kStopEnd = 3;

// A reading position over a document's bytes.
class ByteCursor {
public:
    explicit ByteCursor(const std::vector<uint8_t>& bytes) : fBytes(bytes) {}

    bool AtEnd() const { return fPos >= fBytes.size(); }
    size_t Pos() const { return fPos; }
    // A position past the end becomes the end, which AtEnd then reports.
    void SetPos(size_t pos) { fPos = std::min(pos, fBytes.size()); }
    // Does no bounds check: test AtEnd first, as the loops here do.
    uint8_t Next() { return fBytes[fPos++]; }
    void Back() { if (fPos > 0) --fPos; }

    // After a CR: one line feed is skipped.
    void SkipLineFeed()
    {
        // One line feed at most, so a blank line after CR LF keeps its own line end.
        if (!AtEnd() && fBytes[fPos] == kLF)
            ++fPos;
    }

    // Reads a token that ends at the field delimiter, the record delimiter
    // (either may be empty), after maximum characters or at the end. Line
    // feeds are matched against the delimiters but never stored. With
    // padCount, the token also ends once three alphanumeric padding
    // characters were seen after its first character, taking the padding
    // that follows directly.
    std::string ReadToken(int32_t maximum, const std::string& field, const std::string& record, int32_t* stop,
        int padding = -1)
    {
        std::string token;
        *stop = kStopEnd;
        // A maximum of 0 or less takes no bytes, so the cursor stays where it was.
        if (maximum <= 0) {
            *stop = kStopLimit;
            return token;
        }
        // Each delimiter has its own match count because both are followed through the same bytes
        // and may be several characters long.
        size_t fieldMatch = 0;
        size_t recordMatch = 0;
        int32_t pads = 0;
        uint8_t last = 0;
        while (!AtEnd()) {
            const uint8_t c = Next();
            last = c;
            fieldMatch = Advance(field, fieldMatch, c);
            recordMatch = Advance(record, recordMatch, c);
            // The field delimiter is tested first, so it wins if both delimiters complete on the
            // same byte.
            if (!field.empty() && fieldMatch == field.size()) {
                // The delimiter's last character was not stored yet, hence size() - 1: only the
                // earlier ones have to come off the token.
                Drop(&token, field.size() - 1, field);
                *stop = kStopField;
                break;
            }
            if (!record.empty() && recordMatch == record.size()) {
                Drop(&token, record.size() - 1, record);
                *stop = kStopRecord;
                break;
            }
            // Dropped line feeds do not count towards maximum either.
            if (c != kLF)
                token.push_back(char(c));
            // The count is not reset by other characters. With a space as padding, "ab cd  x"
            // stops at its third space, though the first stood inside the text.
            if (padding >= 0 && token.size() > 1 && c == uint8_t(padding)) {
                if (++pads >= 3) {
                    // The rest of the padding joins the token so that its length is the whole
                    // width of the column; the fixed-width analysis takes it as such.
                    while (!AtEnd() && fBytes[fPos] == uint8_t(padding) && int32_t(token.size()) < maximum)
                        token.push_back(char(Next()));
                    *stop = kStopField;
                    break;
                }
            }
            // Tested after the delimiters, on the stored length. With a maximum of 3, "abc," gives
            // "abc" and kStopLimit, and the next read starts at the comma.
            if (int32_t(token.size()) >= maximum) {
                *stop = kStopLimit;
                break;
            }
        }
        // This makes a CR delimiter work for CR LF documents too: without it the next token would
        // begin with the line feed.
        if (last == kCR)
            SkipLineFeed();
        return token;
    }

    // Skips to the record delimiter's first character or a CR (and the line
    // feed after a CR); false at the end.
    bool SkipLine(const std::string& record)
    {
        // Only the first character is looked at, so a CR LF delimiter is found by its CR and the
        // line feed goes with it.
        const uint8_t first = record.empty() ? kCR : uint8_t(record[0]);
        while (!AtEnd()) {
            const uint8_t c = Next();
            if (c == first || c == kCR) {
                if (c == kCR)
                    SkipLineFeed();
                return true;
            }
        }
        // A last line without an end also gives false, though its bytes were taken.
        return false;
    }

private:
    static size_t Advance(const std::string& text, size_t match, uint8_t c)
    {
        if (text.empty())
            return 0;
        // match is below the delimiter's size here, since ReadToken stops as soon as the two are
        // equal.
        if (uint8_t(text[match]) == c)
            return match + 1;
        // A mismatch may itself begin the delimiter. For "ab" in "aab" the second a keeps the
        // match at 1, and the b completes it.
        return uint8_t(text[0]) == c ? 1 : 0;
    }
    // Takes the delimiter's leading characters (those stored) off the token.
    static void Drop(std::string* token, size_t count, const std::string& delimiter)
    {
        // ReadToken did not store line feeds, so they must not be counted. For a CR LF delimiter
        // the token "ab" plus CR has one character to lose, the CR.
        size_t stored = 0;
        for (size_t i = 0; i < count; ++i)
            if (uint8_t(delimiter[i]) != kLF)
                ++stored;
        token->resize(token->size() >= stored ? token->size() - stored : 0);
    }

    // Held by reference: the bytes must outlive the cursor.
    const std::vector<uint8_t>& fBytes;
    size_t fPos = 0;
};

bool AllDigits(const std::string& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (!std::isdigit(uint8_t(text[i])))
            return false;
    // An empty range is not a number, so callers need no test of their own for missing digits.
    return to > from;
}

bool LooksLikeTime(const std::string& text)
{
    // h:mm or h:mm:ss, hours of one or two digits, not all zero.
    const size_t first = text.find(':');
    if (first == std::string::npos || first == 0 || first > 2 || !AllDigits(text, 0, first))
        return false;
    const size_t second = text.find(':', first + 1);
    const size_t minutesEnd = second == std::string::npos ? text.size() : second;
    // For "12:05:09" the colons are at 2 and 5, and 5 - 2 - 1 gives the two digits wanted.
    if (minutesEnd - first - 1 != 2 || !AllDigits(text, first + 1, minutesEnd))
        return false;
    if (second != std::string::npos && (text.size() - second - 1 != 2 || !AllDigits(text, second + 1, text.size())))
        return false;
    // The digit and length checks above leave one or two digits for each std::stoi, so it can
    // neither throw nor overflow.
    const int hours = std::stoi(text.substr(0, first));
    const int minutes = std::stoi(text.substr(first + 1, 2));
    const int seconds = second != std::string::npos ? std::stoi(text.substr(second + 1)) : 0;
    // Hours have no upper limit, so "99:59" is a time, while "0:00" is not.
    return minutes < 60 && seconds < 60 && (hours + minutes + seconds) > 0;
}

bool LooksLikeDate(const std::string& text)
{
    // Three runs of digits separated by '/', '-' or '.', none zero.
    int parts[3] = {};
    int part = 0;
    size_t start = 0;
    // The loop runs one step past the last character so that the end of the text closes the third
    // run as a separator would.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/' || text[i] == '-' || text[i] == '.') {
            // The part test must come before the store below, which would otherwise write past
            // parts on a fourth run. Four digits at most also keep std::stoi in range.
            if (part >= 3 || i - start == 0 || i - start > 4 || !AllDigits(text, start, i))
                return false;
            parts[part++] = std::stoi(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (part != 3 || parts[0] == 0 || parts[1] == 0 || parts[2] == 0)
        return false;
    // Day and month in either order.
    const bool dayMonth = parts[0] <= 31 && parts[1] <= 12;
    // The year has to come last: "31.12.99" passes as day and month, but "2024-05-06" fits neither
    // order and is no date.
    const bool monthDay = parts[0] <= 12 && parts[1] <= 31;
    return dayMonth || monthDay;
}

std::string ToDocument(const TextLayout& layout, const std::string& text)
{
    return layout.platform == kPlatformPC ? MacToAnsi(text) : text;
}

std::string FromDocument(const TextLayout& layout, const std::string& text)
{
    return layout.platform == kPlatformPC ? AnsiToMac(text) : text;
}

// Whether the text is printable ASCII, which both character sets share.
bool PlainAscii(const std::string& text)
{
    for (const char c : text)
        if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E)
            return false;
    return true;
}

// A value or title as written: delimiter characters become spaces, and so
// do line breaks, which a reader of the document would take for the end of
// a line (and the start of a record or a cell of its own).
std::string CleanText(const TextLayout& layout, const std::string& text)
{
    std::string out = text;
    // Replacing a delimiter's first character is enough to break up a longer one. This is done
    // before the conversion, so the delimiters are compared in the program's own character set.
    for (char& c : out) {
        if ((!layout.fieldDelimiter.empty() && c == layout.fieldDelimiter[0])
            || (!layout.recordDelimiter.empty() && c == layout.recordDelimiter[0]) || c == char(kCR)
            || c == char(kLF))
            c = ' ';
    }
    return ToDocument(layout, out);
}

// Whether a column holds letters (a spreadsheet reads its cells as they are).
bool HoldsLetters(int16_t type)
{
    return type == kColumnAlpha || type == kColumnShortText || type == kColumnText;
}

// The value of a column as written to a text document: a letters value
// that a spreadsheet would run as a formula goes after an apostrophe, and
// so does such a value of any other column that is not a plain number (a
// variable's column holds what the variable holds, whatever its type).
std::string LettersCell(int16_t type, const std::string& value)
{
    // "-5" stays as it is in a number column but becomes "'-5" in a text column. "=1+2" gets its
    // apostrophe in both, as it is no plain number.
    return HoldsLetters(type) || !PlainNumber(value) ? GuardedCell(value) : value;
}

bool RightAligned(int16_t type)
{
    // These types get their padding in front, the rest behind. The fixed-width reader strips the
    // text padding from the end of a value.
    switch (type) {
    case kColumnReal:
    case kColumnInteger:
    case kColumnLongint:
    case kColumnLong8:
    case kColumnDate:
    case kColumnBoolean:
    case kColumnTime:
        return true;
    default:
        return false;
    }
}

uint8_t PaddingOf(const TextLayout& layout, int16_t type)
{
    switch (type) {
    case kColumnReal:
    case kColumnInteger:
    case kColumnLongint:
    case kColumnLong8:
        return layout.numPad;
    case kColumnDate:
    case kColumnBoolean:
    case kColumnTime:
        return layout.datePad;
    default:
        return layout.alphaPad;
    }
}

bool Padded(int16_t type)
{
    switch (type) {
    case kColumnAlpha:
    case kColumnShortText:
    case kColumnText:
    case kColumnReal:
    case kColumnInteger:
    case kColumnLongint:
    case kColumnLong8:
    case kColumnDate:
    case kColumnBoolean:
    case kColumnTime:
        return true;
    // A type left out here contributes no characters at all to a fixed-width line, so a new column
    // type has to be added to this list and to PaddingOf.
    default:
        return false;
    }
}

// One padded cell, or false when the text is wider than the column.
bool PadCell(const TextLayout& layout, const std::string& text, int16_t type, int16_t width, std::string* out)
{
    if (!Padded(type))
        return true;   // pictures and the like contribute nothing
    const std::string cleaned = CleanText(layout, text);
    // Measured after cleaning and conversion, so the width is in the document's own characters. It
    // must precede the subtraction below, whose unsigned result would wrap for a longer text.
    if (int32_t(cleaned.size()) > width)
        return false;
    // "42" in a number column of width 5 with '0' as its padding comes out as "00042"; "Ann" in a
    // text column gets its two padding characters behind.
    const std::string padding(size_t(width) - cleaned.size(), char(PaddingOf(layout, type)));
    *out += RightAligned(type) ? padding + cleaned : cleaned + padding;
    return true;
}

std::string RecordNumberText(int32_t recordNumber)
{
    return std::to_string(recordNumber);
}

void AddRow(ImportedDocument* document, std::vector<std::string> row, std::vector<bool> has)
{
    AddRowOf(document, std::move(row), std::move(has));
}

} // namespace textformats

using namespace textformats;

bool StartsFormula(const std::string& text)
{
    size_t at = 0;
    // Leading apostrophes are passed over, so a value that already looks guarded gets one more.
    // "'=1" is written as "''=1", and reading takes one off again.
    while (at < text.size() && text[at] == '\'')
        ++at;
    return at < text.size() && (text[at] == '=' || text[at] == '+' || text[at] == '-' || text[at] == '@');
}

std::string GuardedCell(const std::string& text)
{
    return StartsFormula(text) ? "'" + text : text;
}

std::string UnguardedCell(const std::string& text)
{
    // An apostrophe is taken off only where GuardedCell would have put it: "'=1" loses it,
    // "'hello" keeps it.
    return text.size() > 1 && text[0] == '\'' && StartsFormula(text.substr(1)) ? text.substr(1) : text;
}

bool PlainNumber(const std::string& text)
{
    // A test of shape, not of value. "-1 234,50" passes, since separators may stand anywhere and
    // spaces after the first digit; "1+2" stops at its plus sign and fails at the last line.
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(uint8_t(c)))
            digits = true;
        else if (c != '.' && c != ',' && !(c == ' ' && digits))
            break;
    }
    // A lone sign or separator is no number, and neither is an empty text; a caller that wants
    // empty values to pass must ask for them itself.
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const size_t first = i;
        while (i < text.size() && std::isdigit(uint8_t(text[i])))
            ++i;
        // An exponent needs a digit of its own: "1e5" passes, "1e" does not.
        if (i == first)
            return false;
    }
    return i == text.size();
}

void AddRowOf(ImportedDocument* document, std::vector<std::string> row, std::vector<bool> has)
{
    // Short rows are filled with empty cells marked as having no value, and surplus cells are cut.
    // rows and hasValue thus stay parallel, both as wide as the columns.
    row.resize(document->columns.size());
    has.resize(document->columns.size(), false);
    document->rows.push_back(std::move(row));
    document->hasValue.push_back(std::move(has));
}

int16_t GuessKind(const std::string& text, uint8_t numPad, const std::string& trueText, const std::string& falseText)
{
    // The kinds are tried in a fixed order: number, boolean, time, date, and text when nothing
    // fits.
    if (!text.empty() && std::isdigit(uint8_t(text.back()))) {
        // Back over the digits before the last: the start, or '.' or ','.
        size_t i = text.size() - 1;
        while (i > 0 && std::isdigit(uint8_t(text[i - 1])))
            --i;
        // For "1,234.50" the digits run back to the period, so it may be a number, and the loop
        // below finds no foreign character. "12:30" stops at a colon and goes on to the time test.
        bool number = i == 0 || text[i - 1] == '.' || text[i - 1] == ',';
        for (char c : text) {
            const uint8_t u = uint8_t(c);
            // The padding character is accepted so that a padded number is still taken for one.
            if (!(std::isdigit(u) || c == '-' || c == ',' || c == '.' || c == ' ' || u == numPad))
                number = false;
        }
        if (number)
            return kColumnReal;
    }
    // An empty text is not a boolean, even when the layout's true or false text is empty.
    if (!text.empty() && (text == trueText || text == falseText))
        return kColumnBoolean;
    if (LooksLikeTime(text))
        return kColumnTime;
    if (LooksLikeDate(text))
        return kColumnDate;
    return kColumnAlpha;
}

uint8_t DetectPlatform(const std::vector<uint8_t>& bytes)
{
    // Only the first CR in the first 65536 bytes decides. A document with line feeds alone, or
    // with no line end there, counts as Mac.
    const size_t limit = std::min<size_t>(bytes.size(), 65536);
    for (size_t i = 0; i < limit; ++i)
        if (bytes[i] == kCR)
            return i + 1 < bytes.size() && bytes[i + 1] == kLF ? kPlatformPC : kPlatformMac;
    return kPlatformMac;
}

int16_t TEXT_IE::AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout, ImportedDocument* document)
{
    *document = {};
    const std::string& fd = layout.fieldDelimiter;
    const std::string& rd = layout.recordDelimiter;
    // A document without a single record delimiter is refused, and so is a layout that names none.
    if (rd.empty() || std::search(bytes.begin(), bytes.end(), rd.begin(), rd.end()) == bytes.end()) {
        // A CR LF delimiter is also met by a bare CR's line.
        if (rd.empty() || std::find(bytes.begin(), bytes.end(), uint8_t(rd[0])) == bytes.end())
            return kReadNotThisFormat;
    }
    ByteCursor cursor(bytes);
    // firstLine counts from 1; smaller values mean the first line.
    const int32_t n = std::max<int32_t>(layout.firstLine, 1);
    int32_t stop = kStopEnd;
    if (layout.columnTitles) {
        for (int32_t i = 0; i + 2 < n && cursor.SkipLine(rd); ++i) {
        }
        while (!cursor.AtEnd() && int32_t(document->columns.size()) < kMaxDocumentColumns) {
            std::string title = cursor.ReadToken(kMaxAnalysisToken, fd, rd, &stop);
            if (stop == kStopLimit)
                break;
            document->columns.push_back({FromDocument(layout, title), kColumnAlpha, 0});
            if (stop != kStopField)
                break;
        }
    } else {
        // Without titles everything before the data is skipped: firstLine 3 passes over two lines.
        for (int32_t i = 0; i + 1 < n && cursor.SkipLine(rd); ++i) {
        }
    }
    // Kept because the first data line is read twice, once here for the column types and again as
    // a record.
    const size_t dataStart = cursor.Pos();
    // The first data line types the columns (or makes them).
    size_t column = 0;
    while (!cursor.AtEnd()) {
        const std::string text = FromDocument(layout, cursor.ReadToken(kMaxAnalysisToken, fd, rd, &stop));
        // This second read also replaces stop, so the test at the loop's end sees what really
        // ended the field.
        if (stop == kStopLimit) {
            // A longer field is passed over to its delimiter.
            std::string rest = cursor.ReadToken(kMaxLongField, fd, rd, &stop);
            (void)rest;   // only its end matters here
        }
        const int16_t kind = text.empty() ? kColumnAlpha : GuessKind(text, layout.numPad, layout.trueText, layout.falseText);
        // With a title line the titles fix the number of columns, and further cells only move the
        // cursor. Without one, each cell makes a column with no name.
        if (layout.columnTitles) {
            if (column < document->columns.size())
                document->columns[column].type = kind;
        } else if (int32_t(document->columns.size()) < kMaxDocumentColumns) {
            document->columns.push_back({"", kind, 0});
        }
        ++column;
        if (stop != kStopField)
            break;
    }
    // The records.
    cursor.SetPos(dataStart);
    // ReadRecord returns nonzero when nothing but an empty tail was left.
    while (!cursor.AtEnd() && ReadRecord(cursor, layout, document) == 0) {
    }
    return 0;
}

int16_t TEXT_IE::ReadRecord(ByteCursor& cursor, const TextLayout& layout, ImportedDocument* document)
{
    const std::string& fd = layout.fieldDelimiter;
    const std::string& rd = layout.recordDelimiter;
    int32_t stop = kStopEnd;
    std::vector<std::string> row;
    std::vector<bool> has;
    for (;;) {
        std::string text = cursor.ReadToken(kMaxLongField, fd, rd, &stop);
        // Line feeds are not stored, so a leftover one at the end gives an empty token together
        // with kStopEnd.
        if (row.empty() && text.empty() && stop == kStopEnd)
            break;
        // Cells beyond the columns are still read, so that the cursor reaches the end of the
        // record, but they are not kept.
        if (row.size() < document->columns.size()) {
            row.push_back(UnguardedCell(FromDocument(layout, text)));
            // An empty cell that is present counts as a value; only cells the line does not reach
            // are marked as without one, by AddRowOf.
            has.push_back(true);
        }
        if (stop == kStopRecord || stop == kStopEnd)
            break;
    }
    if (row.empty() && stop == kStopEnd)
        return kReadEndOfData;   // a trailing empty line is no record
    AddRow(document, std::move(row), std::move(has));
    return 0;
}

int16_t FxTEXT_IE::RecogniseFixedWidth(const std::vector<uint8_t>& bytes, const TextLayout& layout, bool* headerLine)
{
    *headerLine = false;
    ByteCursor cursor(bytes);
    // The conditional makes a copy of the string, and binding it to a const reference keeps that
    // copy alive to the end of the method.
    const std::string& rd = layout.recordDelimiter.empty() ? std::string("\r") : layout.recordDelimiter;
    int32_t stop = kStopEnd;
    const std::string line1 = cursor.ReadToken(1024, "", rd, &stop);
    // One line alone cannot show a fixed width.
    if (stop == kStopEnd)
        return kReadEndOfData;
    const std::string line2 = cursor.ReadToken(1024, "", rd, &stop);
    if (stop == kStopLimit)
        return kReadNotThisFormat;
    if (stop == kStopEnd)
        return kReadEndOfData;
    // The second line sets the length to compare with, because the first may be a header of
    // another length.
    const size_t length = line2.size();
    int16_t result = 0;
    // A hundred more lines are wanted, 102 in all. A mismatch is noted without leaving the loop,
    // so a document that is too short gives kReadEndOfData even if its lines differ.
    for (int32_t i = 0; i < 100; ++i) {
        const std::string line = cursor.ReadToken(kMaxAnalysisToken, "", rd, &stop);
        // The last of the lines may lack its delimiter, as long as it holds something.
        if (stop == kStopEnd && (line.empty() || i < 99))
            return kReadEndOfData;
        if (line.size() != length)
            result = kReadNotThisFormat;
        for (char c : line)
            if (uint8_t(c) < 32)
                result = kReadNotThisFormat;
    }
    if (length == 0 || length > size_t(kMaxAnalysisToken))
        result = kReadNotThisFormat;
    // When all the other lines agree, a first line of another length is taken for the header.
    if (result == 0 && line1.size() != length)
        *headerLine = true;
    return result;
}

int16_t FxTEXT_IE::AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout, ImportedDocument* document)
{
    *document = {};
    ByteCursor cursor(bytes);
    const std::string& fd = layout.fieldDelimiter;
    const std::string& rd = layout.recordDelimiter.empty() ? std::string("\r") : layout.recordDelimiter;
    const int32_t n = std::max<int32_t>(layout.firstLine, 1);
    int32_t stop = kStopEnd;
    if (layout.columnTitles) {
        for (int32_t i = 0; i + 2 < n && cursor.SkipLine(rd); ++i) {
        }
        while (!cursor.AtEnd() && int32_t(document->columns.size()) < kMaxDocumentColumns) {
            // A run of padding ends a title, and the length with its padding is the column's
            // width. With spaces as padding, "Name    City" gives a first token of 8 characters,
            // so width 8.
            const std::string token = cursor.ReadToken(kMaxAnalysisToken, fd, rd, &stop, layout.alphaPad);
            if (!token.empty())
                document->columns.push_back({FromDocument(layout, token), kColumnAlpha, int16_t(token.size())});
            if (stop == kStopRecord || stop == kStopEnd)
                break;
        }
    } else {
        for (int32_t i = 0; i + 1 < n && cursor.SkipLine(rd); ++i) {
        }
    }
    const size_t dataStart = cursor.Pos();
    size_t column = 0;
    bool sawData = false;
    if (!layout.columnWidths.empty()) {
        // The widths given cut the lines; a title line only names them.
        std::vector<DocumentColumn> given;
        // Widths and titles are paired by position before zero widths are left out. With widths 5,
        // 0 and 8 the second column kept has the third title.
        for (size_t i = 0; i < layout.columnWidths.size() && int32_t(i) < kMaxDocumentColumns; ++i)
            if (layout.columnWidths[i] > 0)
                given.push_back({i < document->columns.size() ? document->columns[i].name : std::string(), kColumnAlpha,
                    layout.columnWidths[i]});
        document->columns = std::move(given);
        // No data line is analysed in this case, so the columns stay text, and bytes left after
        // the titles are all that counts as data.
        sawData = !cursor.AtEnd();
    }
    while (layout.columnWidths.empty() && !cursor.AtEnd()) {
        const std::string token = cursor.ReadToken(kMaxAnalysisToken, fd, rd, &stop, layout.alphaPad);
        sawData = true;
        // A field delimiter that follows directly on the padding gives an empty token, which is
        // not a column of its own.
        if (!token.empty()) {
            // Trimmed on a copy for the guess alone: "00042" with '0' as number padding is judged
            // as "42", while the width stays 5.
            std::string trimmed = token;
            while (!trimmed.empty() && uint8_t(trimmed.back()) == layout.alphaPad)
                trimmed.pop_back();
            while (!trimmed.empty() && (uint8_t(trimmed.front()) == layout.numPad || trimmed.front() == ' '))
                trimmed.erase(trimmed.begin());
            const int16_t kind = GuessKind(trimmed, layout.numPad, layout.trueText, layout.falseText);
            if (layout.columnTitles) {
                if (column < document->columns.size())
                    document->columns[column].type = kind;
            } else if (int32_t(document->columns.size()) < kMaxDocumentColumns) {
                document->columns.push_back({"", kind, int16_t(token.size())});
            }
            ++column;
        }
        if (stop == kStopRecord || stop == kStopEnd)
            break;
    }
    // Titles without a data line after them give no document, though the columns found stay in it.
    if (!sawData)
        return kReadEndOfData;
    cursor.SetPos(dataStart);
    while (!cursor.AtEnd()) {
        std::vector<std::string> row;
        std::vector<bool> has;
        bool lineEnded = false;
        bool anything = false;
        for (const DocumentColumn& c : document->columns) {
            // Columns that a short line does not reach add nothing here; AddRowOf marks them as
            // without a value.
            if (cursor.AtEnd() || lineEnded)
                break;
            std::string text = cursor.ReadToken(c.width, fd, rd, &stop);
            // Tells a line with some content from an empty one, for the test after the columns.
            anything = anything || !text.empty();
            if (text.empty() || stop == kStopRecord || stop == kStopEnd)
                lineEnded = true;
            if (!text.empty() || stop == kStopLimit) {
                // The padding after a left-aligned value is not the value's.
                while (!text.empty() && uint8_t(text.back()) == layout.alphaPad)
                    text.pop_back();
                row.push_back(UnguardedCell(FromDocument(layout, text)));
                has.push_back(true);
            }
        }
        // Fields cut by width leave the line's end unread. With widths 3 and 2, "abcde" is used up
        // but its CR is still ahead. When a field met the end itself, skipping would lose the next
        // line.
        if (!lineEnded)
            (void)cursor.SkipLine(rd);   // the rest of the line is not the columns'
        // An empty line before the end of the document still becomes a record, one without values.
        if (!anything && cursor.AtEnd())
            break;   // an empty last line is no record
        AddRow(document, std::move(row), std::move(has));
    }
    return 0;
}

void TEXT_IE::WriteHeader(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns, std::string* out)
{
    if (layout.title)
        *out += CleanText(layout, layout.titleText) + layout.recordDelimiter;
    if (!layout.columnTitles)
        return;
    // This cell has to match the record number that WriteRecord puts first under the same setting,
    // or the titles stand one column off.
    if (layout.lineNumbers)
        *out += CleanText(layout, layout.lineNumberTitle) + layout.fieldDelimiter;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            *out += layout.fieldDelimiter;
        *out += CleanText(layout, columns[i].name);
    }
    *out += layout.recordDelimiter;
}

void TEXT_IE::WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
    const std::vector<std::string>& values, int32_t recordNumber, std::string* out)
{
    if (layout.lineNumbers)
        *out += RecordNumberText(recordNumber) + layout.fieldDelimiter;
    // CR stands in for an empty delimiter. It can do no harm in the loop below, as a CR fails the
    // printable test before it is compared.
    const char field = layout.fieldDelimiter.empty() ? char(kCR) : layout.fieldDelimiter[0];
    const char record = layout.recordDelimiter.empty() ? char(kCR) : layout.recordDelimiter[0];
    const bool oneCharacter = layout.fieldDelimiter.size() == 1;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            if (oneCharacter)
                out->push_back(field);
            else
                *out += layout.fieldDelimiter;
        }
        // The delimiter is already out, so a missing value leaves an empty cell and later columns
        // keep their place.
        if (i >= values.size())
            continue;
        const std::string& value = values[i];
        if (StartsFormula(value)) {
            *out += CleanText(layout, LettersCell(columns[i].type, value));
            continue;
        }
        // Printable ASCII goes as it is, but for the delimiters' first
        // characters: copied, then looked at once in place; any other text
        // is taken back and cleaned.
        const size_t at = out->size();
        out->append(value);
        bool plain = true;
        // These pointers into the string hold only while it does not grow; the loop changes
        // characters in place and adds none.
        for (char* c = out->data() + at, *end = out->data() + out->size(); c != end; ++c) {
            // The unsigned wrap tests both ends at once: a tab, 0x09, becomes 0xE9 and is above
            // 0x5E, and so is 0x7F, which becomes 0x5F.
            if (uint8_t(*c - 0x20) > 0x7E - 0x20) {
                plain = false;
                break;
            }
            if (*c == field || *c == record)
                *c = ' ';
        }
        if (!plain) {
            // Cuts off the copy, including any spaces already put in, and starts again from the
            // untouched value.
            out->resize(at);
            *out += CleanText(layout, LettersCell(columns[i].type, value));
        }
    }
    *out += layout.recordDelimiter;
}

bool FxTEXT_IE::WriteHeader(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns, std::string* out,
    std::string* problem)
{
    // Built apart and appended at the end, so a title that does not fit leaves *out as it was.
    std::string line;
    if (layout.title)
        line += CleanText(layout, layout.titleText) + layout.recordDelimiter;
    if (layout.columnTitles) {
        if (layout.lineNumbers) {
            // The width of 8 is the same one WriteRecord gives the record number; the two must
            // change together.
            if (!PadCell(layout, layout.lineNumberTitle, kColumnAlpha, 8, &line)) {
                *problem = "the title \"" + layout.lineNumberTitle + "\" is wider than 8 characters";
                return false;
            }
            line += layout.fieldDelimiter;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                line += layout.fieldDelimiter;
            if (!PadCell(layout, columns[i].name, kColumnAlpha, columns[i].width, &line)) {
                *problem = "the title \"" + columns[i].name + "\" is wider than its column of "
                    + std::to_string(columns[i].width) + " characters";
                return false;
            }
        }
        line += layout.recordDelimiter;
    }
    *out += line;
    return true;
}

bool FxTEXT_IE::WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
    const std::vector<std::string>& values, int32_t recordNumber, std::string* out, std::string* problem)
{
    // As in the header, a refused value leaves no half-written record in *out.
    std::string line;
    if (layout.lineNumbers) {
        // Right-aligned with the number padding, so 42 gets six characters in front. A number of
        // nine digits, such as 100000000, is refused.
        if (!PadCell(layout, RecordNumberText(recordNumber), kColumnLongint, 8, &line)) {
            *problem = "record number " + RecordNumberText(recordNumber) + " is wider than 8 characters";
            return false;
        }
        line += layout.fieldDelimiter;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            line += layout.fieldDelimiter;
        // A missing value is written as a cell of padding, which keeps the columns after it at
        // their positions.
        const std::string& value = i < values.size() ? values[i] : std::string();
        // The width is checked with the guard included: "=A" in a text column needs three
        // characters.
        if (!PadCell(layout, LettersCell(columns[i].type, value), columns[i].type, columns[i].width, &line)) {
            *problem = "the value \"" + value.substr(0, 40) + "\" of column " + std::to_string(i + 1) + " ("
                + columns[i].name + ") is wider than its " + std::to_string(columns[i].width) + " characters";
            return false;
        }
    }
    line += layout.recordDelimiter;
    *out += line;
    return true;
}

void TEXT_IE::WriteTrailer(const TextLayout& layout, std::string* out)
{
    *out += layout.endText;
}

int16_t DefaultColumnWidth(int16_t type, int16_t declaredLength)
{
    switch (type) {
    case kColumnAlpha:
    case kColumnShortText:
        // The declared length counts for these two types alone; without one the width is 80.
        return declaredLength > 0 ? declaredLength : int16_t(80);
    case kColumnReal:
        return 16;
    case kColumnText:
        return 80;
    case kColumnDate:
    case kColumnTime:
        return 8;
    case kColumnBoolean:
    case kColumnInteger:
    case kColumnLongint:
    case kColumnLong8:
        return 10;
    default:
        // The types that reach this are those Padded rejects, so a width of 0 goes with a cell
        // that is not written.
        return 0;
    }
}

std::string MacToAnsi(const std::string& text)
{
    if (PlainAscii(text))
        return text;
    // Room for two bytes per source byte and a few more; the length really used is known only
    // after the conversion.
    std::string out(text.size() * 2 + 8, '\0');
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    uint8_t* destination = reinterpret_cast<uint8_t*>(out.data());
    const uint8_t* start = destination;
    (void)MacToAnsiBytes(&source, &destination, destination + out.size(), int32_t(text.size()));   // unmapped bytes are left out
    // The conversion moved destination past the last byte it wrote, so the difference is the
    // length of the result.
    out.resize(size_t(destination - start));
    return out;
}

std::string AnsiToMac(const std::string& text)
{
    if (PlainAscii(text))
        return text;
    // The same steps as in MacToAnsi, in the other direction.
    std::string out(text.size() * 2 + 8, '\0');
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    uint8_t* destination = reinterpret_cast<uint8_t*>(out.data());
    const uint8_t* start = destination;
    (void)AnsiToMacBytes(&source, &destination, destination + out.size(), int32_t(text.size()));   // unmapped bytes are left out
    out.resize(size_t(destination - start));
    return out;
}

// --- DIF and SYLK ---

namespace spreadsheetformats {

// The letters DIF converts between the Mac set and code page 850, searched
// in this order.
constexpr uint8_t kMacPC850[][2] = {{0x88, 0x85}, {0x89, 0x83}, {0x8A, 0x84}, {0x8E, 0x82}, {0x8F, 0x8A},
    {0x90, 0x88}, {0x91, 0x89}, {0x94, 0x8C}, {0x95, 0x8B}, {0x99, 0x93}, {0x9A, 0x94}, {0x9E, 0x96},
    {0x9F, 0x81}, {0x8D, 0x87}, {0xE5, 0xB6}, {0x80, 0x8E}, {0xE6, 0xD2}, {0xE8, 0xD3}, {0xEB, 0xD7},
    {0xEC, 0xD8}, {0xEF, 0xE2}, {0x85, 0x99}, {0xF3, 0xEA}, {0x86, 0x9A}};

// The version the identification shows: 1.0.0.
constexpr uint32_t kProgramVersion = 0x00000100;

// The longest line of a DIF or SYLK document: a value of the longest field
// with the items around it. A longer line is a damaged document.
constexpr int32_t kMaxLine = kMaxLongField + 255;

std::string LineEnd(const TextLayout& layout)
{
    // DIF and SYLK lines end as the platform has it; the layout's record delimiter plays no part.
    return layout.platform == kPlatformPC ? "\r\n" : "\r";
}

// A line, ended by CR (a line feed after it skipped); false at the end of
// the bytes with nothing read. *tooLong is set (and stays set) when a line
// ran to kMaxLine characters without its end.
bool ReadLine(ByteCursor& cursor, std::string* line, bool* tooLong)
{
    if (cursor.AtEnd())
        return false;
    // Cleared only once there is something to read, so a call at the end leaves the caller's last
    // line in place.
    line->clear();
    while (!cursor.AtEnd()) {
        const uint8_t c = cursor.Next();
        if (c == kCR) {
            cursor.SkipLineFeed();
            return true;
        }
        if (c == kLF)
            return true;   // a line of a document written with line feeds alone
        // The character that did not fit is lost, and the rest of the line would come as the next
        // one. Callers therefore give the document up once the flag is set.
        if (int32_t(line->size()) >= kMaxLine) {
            *tooLong = true;
            return true;
        }
        line->push_back(char(c));
    }
    // The last line needs no line end to count.
    return true;
}

int16_t Damaged(ImportedDocument* document, const std::string& problem)
{
    // Copied first because the reset below empties the document. Rows read so far are dropped, so
    // a damaged document gives columns and a reason at most.
    const std::vector<DocumentColumn> columns = document->columns;
    *document = {};
    document->columns = columns;
    document->problem = problem;
    return kReadDamaged;
}

bool SameText(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    // The whole text must agree apart from case, so "table" matches "TABLE" and "TABLES" does not.
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i])))
            return false;
    return true;
}

// The number before the first comma of a DIF cell's first line (the cell
// kind), and the text after it.
int32_t CellKind(const std::string& line, std::string* rest)
{
    const size_t comma = line.find(',');
    // Without a comma the whole line is the head. "0,12.5" gives kind 0 and the rest "12.5".
    const std::string head = line.substr(0, comma);
    *rest = comma == std::string::npos ? std::string() : line.substr(comma + 1);
    char* end = nullptr;
    const long kind = std::strtol(head.c_str(), &end, 10);
    // -2 marks a head that is not a whole number; -1 is not free for this, as DIF uses it for BOT
    // and EOD.
    if (head.empty() || end == nullptr || *end != 0)
        return -2;
    return int32_t(kind);
}

std::string Unquoted(const std::string& line)
{
    return line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
}

bool Numeric(int16_t type)
{
    return type == kColumnReal || type == kColumnInteger || type == kColumnLongint || type == kColumnLong8;
}

// A SYLK value: quoted up to the next quote, else to the next semicolon with
// the comma before a period made a space.
// A quoted value ends at a quote before a single semicolon (the next item)
// or at the line's end; a doubled semicolon is one of the value's, and so
// is any other quote, as spreadsheets write and read SYLK.
std::string SylkValue(const std::string& line, size_t* at, bool* quoted)
{
    std::string value;
    *quoted = *at < line.size() && line[*at] == '"';
    if (*quoted) {
        size_t i = *at + 1;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            // In the line part "a;;b";X3 the doubled semicolon gives one, the value is a;b, and
            // the quote before the single semicolon ends it, leaving *at on that semicolon.
            if (c == ';' && next == ';') {
                value.push_back(';');
                ++i;
                continue;
            }
            // A quote before two semicolons belongs to the value, since the pair is itself a
            // semicolon of the value.
            if (c == '"' && (i + 1 == line.size() || (next == ';' && (i + 2 >= line.size() || line[i + 2] != ';'))))
                break;
            value.push_back(c);
        }
        *at = i < line.size() ? i + 1 : line.size();
        // Without a closing quote the value runs to the end of the line.
        return value;
    }
    const size_t end = line.find(';', *at);
    value = line.substr(*at, end == std::string::npos ? std::string::npos : end - *at);
    *at = end == std::string::npos ? line.size() : end;
    const size_t period = value.find('.');
    if (period != std::string::npos) {
        // The last comma before the period is taken for a thousands separator: "1,234.5" becomes
        // "1 234.5".
        const size_t comma = value.rfind(',', period);
        if (comma != std::string::npos)
            value[comma] = ' ';
    }
    return value;
}

// The items of a SYLK cell line: its row (0 when none) and its values with
// their columns (0: the next one).
struct SylkCell {
    int32_t column = 0;
    std::string value;
    // Tells text from number: a quoted value is converted from the document's character set and
    // its type is guessed, an unquoted one counts as a number.
    bool quoted = false;
};
struct SylkLine {
    int32_t row = 0;
    std::vector<SylkCell> cells;
};

int32_t SylkNumber(const std::string& line, size_t* at)
{
    int64_t n = 0;
    while (*at < line.size() && std::isdigit(uint8_t(line[*at]))) {
        // Capped at 2^30 at each digit, so a long run of digits cannot overflow. No digits at all
        // give 0, which callers read as not given.
        n = std::min<int64_t>(n * 10 + (line[*at] - '0'), 1 << 30);
        ++*at;
    }
    return int32_t(n);
}

SylkLine ParseSylkLine(const std::string& line)
{
    SylkLine parsed;
    int32_t column = 0;
    // Starts at the first semicolon, so the letter that names the line is passed over.
    size_t at = line.find(';');
    while (at != std::string::npos && at < line.size()) {
        ++at;
        if (at >= line.size())
            break;
        const char item = line[at++];
        if (item == 'K') {
            SylkCell cell;
            cell.column = column;
            cell.value = SylkValue(line, &at, &cell.quoted);
            parsed.cells.push_back(std::move(cell));
            // An X holds for the next K alone. The line C;Y2;X3;K"a";K5 gives row 2 with "a" in
            // column 3 and a 5 whose column 0 means the one after.
            column = 0;
        } else if (item == 'X') {
            column = SylkNumber(line, &at);
        } else if (item == 'Y') {
            parsed.row = SylkNumber(line, &at);
        }
        // Moves on to the next item, and so also skips the contents of items not handled here.
        at = line.find(';', at);
    }
    return parsed;
}

// A text with every given character doubled (a semicolon inside a SYLK
// value, a quote inside a DIF string).
std::string Doubled(const std::string& text, char doubled)
{
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == doubled)
            out.push_back(c);
    }
    return out;
}

bool IsCellLine(const std::string& line)
{
    // F lines count as well, because a Y in one sets the row for later lines that carry none.
    return !line.empty() && (line[0] == 'C' || line[0] == 'F');
}

} // namespace spreadsheetformats

using namespace spreadsheetformats;

std::string ProgramIdentification()
{
    // Each part of the version is one hexadecimal digit, so a part of 10 would show as A.
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "KQClient ";
    text += kHex[(kProgramVersion >> 8) & 0xF];
    text += '.';
    text += kHex[(kProgramVersion >> 4) & 0xF];
    text += '.';
    text += kHex[kProgramVersion & 0xF];
    return text;
}

std::string MacToPC850(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        for (const auto& pair : kMacPC850)
            if (uint8_t(c) == pair[0]) {
                c = char(pair[1]);
                // Without this, a converted byte could match the first side of a later pair and be
                // converted again. Bytes in no pair stay as they are.
                break;
            }
    return out;
}

std::string PC850ToMac(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        for (const auto& pair : kMacPC850)
            if (uint8_t(c) == pair[1]) {
                c = char(pair[0]);
                // Needed for the same reason as in MacToPC850.
                break;
            }
    return out;
}

int16_t DIF_IE::AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout, ImportedDocument* document)
{
    *document = {};
    ByteCursor cursor(bytes);
    bool tooLong = false;
    // -1 means the topic has not come; a header must give both counts, though 0 is allowed.
    int32_t records = -1;
    int32_t cells = -1;
    bool first = true;
    for (;;) {
        std::string topic, numbers, text;
        // A header topic takes three lines: its name, a kind and number, and a text.
        if (!ReadLine(cursor, &topic, &tooLong) || !ReadLine(cursor, &numbers, &tooLong)
            || !ReadLine(cursor, &text, &tooLong))
            return first && !SameText(topic, "TABLE") && !topic.empty() ? kReadNotThisFormat : kReadEndOfData;
        if (first && !SameText(topic, "TABLE"))
            return kReadNotThisFormat;
        first = false;
        // Tested after the TABLE check, so a foreign document with a long first line is refused as
        // another format and not called damaged.
        if (tooLong)
            return Damaged(document, "a line of the DIF header is longer than " + std::to_string(kMaxLine));
        std::string rest;
        (void)CellKind(numbers, &rest); // only the number after the kind matters
        const long number = std::strtol(rest.c_str(), nullptr, 10);
        if (SameText(topic, "VECTORS"))
            records = int32_t(std::clamp<long>(number, 0, 1 << 30));
        else if (SameText(topic, "TUPLES"))
            cells = int32_t(std::clamp<long>(number, 0, 1 << 30));
        else if (SameText(topic, "DATA"))
            break;
    }
    if (records < 0 || cells < 0)
        return kReadNotThisFormat;
    // The tuples, each from its BOT to the next BOT or to EOD.
    struct Cell {
        int32_t kind;
        std::string value;
    };
    std::vector<std::vector<Cell>> tuples;
    bool ended = false;
    std::string line1, line2, rest;
    while (ReadLine(cursor, &line1, &tooLong)) {
        // A cell is two lines. If the second is missing, ended stays false and the document is
        // reported as damaged below.
        if (!ReadLine(cursor, &line2, &tooLong))
            break;
        if (tooLong)
            return Damaged(document, "a line of the DIF data is longer than " + std::to_string(kMaxLine));
        const int32_t kind = CellKind(line1, &rest);
        // Kind -1 carries no value: BOT opens the next record and EOD closes the data.
        if (kind == -1) {
            if (SameText(line2, "EOD")) {
                ended = true;
                break;
            }
            if (!SameText(line2, "BOT"))
                return Damaged(document, "the DIF data hold a special cell \"" + line2.substr(0, 40) + "\"");
            tuples.emplace_back();
            continue;
        }
        if (tuples.empty())
            return Damaged(document, "a DIF cell stands before the first BOT");
        if (kind == 0) {
            // A number stands in the first line after the comma; the second line is not looked at.
            tuples.back().push_back({0, rest});
        } else if (kind == 1) {
            // Between its quotes; a doubled quote is one of the value's.
            std::string value;
            const std::string inner = line2.size() >= 2 && line2.front() == '"' && line2.back() == '"'
                ? line2.substr(1, line2.size() - 2)
                : line2;
            // The inner text say ""hi"" becomes say "hi".
            for (size_t i = 0; i < inner.size(); ++i) {
                value.push_back(inner[i]);
                if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"')
                    ++i;
            }
            // Undoes the steps of WriteRecord in reverse order: the quotes first, then the
            // character set, then the apostrophe.
            tuples.back().push_back({1, UnguardedCell(layout.platform == kPlatformPC ? PC850ToMac(value) : value)});
        } else {
            // A cell of another kind keeps its place without a value, so that the later cells stay
            // in their columns.
            tuples.back().push_back({kind, std::string()});
        }
    }
    if (!ended)
        return Damaged(document, "the DIF document ends before its EOD, after " + std::to_string(tuples.size())
                + " records");
    // This program writes the records in VECTORS and the cells of each in
    // TUPLES; spreadsheets write them the other way round. Import stops
    // after the records the header gives.
    const size_t width = tuples.empty() ? 0 : tuples.front().size();
    size_t count = 0;
    // With VECTORS 3 and TUPLES 2, three records of two cells match here. With VECTORS 2 and
    // TUPLES 3 the same data match the second test. Both read three records.
    if (width == size_t(cells) && tuples.size() >= size_t(records))
        count = size_t(records);
    else if (width == size_t(records) && tuples.size() == size_t(cells))
        count = size_t(cells);
    else
        return Damaged(document, "the DIF header gives " + std::to_string(records) + " records of "
                + std::to_string(cells) + " cells, the data hold " + std::to_string(tuples.size())
                + " records of " + std::to_string(width) + " cells");
    if (width > size_t(kMaxDocumentColumns))
        return Damaged(document, "the DIF records hold more than " + std::to_string(kMaxDocumentColumns) + " cells");
    // The widths are checked before the first row is added, so a bad record in the middle cannot
    // leave a document half filled.
    for (size_t r = 0; r < count; ++r)
        if (tuples[r].size() != width)
            return Damaged(document, "DIF record " + std::to_string(r + 1) + " holds "
                    + std::to_string(tuples[r].size()) + " cells, not " + std::to_string(width));
    if (count > 0)
        for (const Cell& cell : tuples.front())
            document->columns.push_back({"", cell.kind == 0 ? kColumnReal : kColumnAlpha, 0});
    for (size_t r = 0; r < count; ++r) {
        std::vector<std::string> row;
        std::vector<bool> has;
        for (Cell& cell : tuples[r]) {
            // Taken before the value is moved out of the cell in the next line.
            has.push_back(cell.kind == 0 || cell.kind == 1);
            row.push_back(std::move(cell.value));
        }
        AddRow(document, std::move(row), std::move(has));
    }
    return 0;
}

void DIF_IE::WriteHeader(const TextLayout& layout, int32_t recordCount, int32_t columnCount, std::string* out)
{
    // AnalyseDocument holds both counts against the data, so recordCount must not exceed the
    // records then written, and each needs columnCount cells.
    const std::string end = LineEnd(layout);
    *out += "TABLE" + end + "0,1" + end + "\"" + ProgramIdentification() + "\"" + end;
    *out += "VECTORS" + end + "0," + std::to_string(recordCount) + end + "\"\"" + end;
    *out += "TUPLES" + end + "0," + std::to_string(columnCount) + end + "\"\"" + end;
    *out += "DATA" + end + "0,0" + end + "\"\"" + end;
}

void DIF_IE::WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
    const std::vector<std::string>& values, std::string* out)
{
    const std::string end = LineEnd(layout);
    *out += "-1,0" + end + "BOT" + end;
    // With the PC platform CleanText would convert to ANSI, and MacToPC850 below would then work
    // on bytes already converted.
    TextLayout plain = layout;
    plain.platform = kPlatformMac;   // DIF strings are never ANSI
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string& value = i < values.size() ? values[i] : std::string();
        // A number cell holds a number; anything else a variable's column
        // gives goes as a string, line breaks and all made harmless.
        const bool number = value.empty() || PlainNumber(value);
        if (Numeric(columns[i].type) && number) {
            *out += "0," + value + end + "V" + end;
            continue;
        }
        std::string text = CleanText(plain, LettersCell(columns[i].type, value));
        const bool letters = columns[i].type == kColumnAlpha || columns[i].type == kColumnShortText
            || columns[i].type == kColumnText || !number;
        if (layout.platform == kPlatformPC && letters)
            text = MacToPC850(text);
        *out += "1,0" + end + "\"" + Doubled(text, '"') + "\"" + end;
    }
}

void DIF_IE::WriteTrailer(const TextLayout& layout, std::string* out)
{
    // The reader takes a document without this EOD for one cut short, so it has to be written even
    // when there are no records.
    const std::string end = LineEnd(layout);
    *out += "-1,0" + end + "EOD" + end;
}

int16_t SYLK_IE::AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout, ImportedDocument* document)
{
    *document = {};
    const auto endsWith = [&bytes](const char* tail) {
        const size_t n = std::strlen(tail);
        // The length is tested first, as stepping back from the end of a shorter document would
        // leave its bytes.
        return bytes.size() >= n && std::equal(bytes.end() - long(n), bytes.end(), tail);
    };
    // The closing E line must be the last thing in the document, in one of the three line-end
    // styles. An export that was cut off is therefore refused as not SYLK.
    if (!endsWith("\rE\r") && !endsWith("\r\nE\r\n") && !endsWith("\nE\n"))
        return kReadNotThisFormat;
    ByteCursor cursor(bytes);
    std::string line;
    bool tooLong = false;
    if (!ReadLine(cursor, &line, &tooLong) || line.size() < 3 || !SameText(line.substr(0, 3), "ID;"))
        return kReadNotThisFormat;
    const size_t dataStart = cursor.Pos();
    // Every line is read whole before anything is taken from the document.
    while (ReadLine(cursor, &line, &tooLong) && !tooLong) {
    }
    if (tooLong)
        return Damaged(document, "a line of the SYLK document is longer than " + std::to_string(kMaxLine));
    cursor.SetPos(dataStart);
    const auto fromDocument = [&layout](const std::string& text) { return FromDocument(layout, text); };
    // Row 1 types the columns; there are as many as the furthest cell of
    // any row reaches (a spreadsheet leaves empty cells out, also in row 1).
    int32_t analysedRow = 0;
    // The column, counted from 0, that the next cell goes to. A line without a Y carries on in the
    // current row at this column.
    size_t at = 0;
    while (ReadLine(cursor, &line, &tooLong)) {
        if (!line.empty() && line[0] == 'E')
            break;
        if (!IsCellLine(line))
            continue;
        const SylkLine parsed = ParseSylkLine(line);
        if (parsed.row != 0 && parsed.row != analysedRow) {
            analysedRow = parsed.row;
            at = 0;
        }
        for (const SylkCell& cell : parsed.cells) {
            // The same forward-only step as in the row pass below; the two must agree, or cells
            // would land outside the columns made here.
            if (cell.column > 0 && size_t(cell.column - 1) > at)
                at = size_t(cell.column - 1);
            if (at >= size_t(kMaxDocumentColumns))
                break;
            // A column that is skipped over is made too, as text: C;Y1;X3;K5 gives three columns,
            // and only the third is a number.
            while (document->columns.size() <= at)
                document->columns.push_back({"", kColumnAlpha, 0});
            // Row 0 is included for cells that come before any Y. A column first met in a later
            // row stays text.
            if (analysedRow <= 1)
                document->columns[at].type = cell.quoted
                    ? GuessKind(fromDocument(cell.value), layout.numPad, layout.trueText, layout.falseText)
                    : kColumnReal;
            ++at;
        }
    }
    // The rows.
    cursor.SetPos(dataStart);
    int32_t row = 0;
    std::vector<std::string> values;
    std::vector<bool> has;
    size_t column = 0;
    bool open = false;
    const auto finish = [&]() {
        if (open)
            AddRow(document, std::move(values), std::move(has));
        // AddRow has taken the vectors' contents, so both are filled anew to the full width. Cells
        // the next row leaves out then stay empty and without a value.
        values.assign(document->columns.size(), std::string());
        has.assign(document->columns.size(), false);
        column = 0;
        open = false;
    };
    // Nothing is open yet, so this first call adds no row and just sizes the vectors.
    finish();
    while (ReadLine(cursor, &line, &tooLong)) {
        if (!line.empty() && line[0] == 'E')
            break;
        if (!IsCellLine(line))
            continue;
        const SylkLine parsed = ParseSylkLine(line);
        // A change of row number closes the record. Gaps are not filled: rows 2 and 5 become
        // neighbours.
        if (parsed.row != 0 && parsed.row != row) {
            finish();
            row = parsed.row;
        }
        // Set for a line without values too, so such a row still becomes a record.
        open = true;
        for (const SylkCell& cell : parsed.cells) {
            if (cell.column > 0 && size_t(cell.column - 1) > column)
                column = size_t(cell.column - 1);   // never backwards
            if (column < values.size()) {
                values[column] = cell.quoted ? fromDocument(cell.value) : cell.value;
                has[column] = true;
            }
            ++column;
        }
    }
    // No further row number follows the last row, so it is added here.
    finish();
    return 0;
}

void SYLK_IE::WriteHeader(const TextLayout& layout, std::string* out)
{
    *out += "ID;P" + ProgramIdentification() + LineEnd(layout);
}

void SYLK_IE::WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
    const std::vector<std::string>& values, int32_t row, std::string* out)
{
    const std::string end = LineEnd(layout);
    // The first cell names the row and later ones only their column: C;Y3;X1;K"Ann" and then
    // C;X2;K5. The row must be above 0 and differ from the last one, as the reader starts a record
    // when the number changes.
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string& value = i < values.size() ? values[i] : std::string();
        *out += i == 0 ? "C;Y" + std::to_string(row) + ";X1;K" : "C;X" + std::to_string(i + 1) + ";K";
        // A number cell holds a number; anything else a variable's column
        // gives is written as a string constant.
        const int16_t type = Numeric(columns[i].type) && !value.empty() && !PlainNumber(value) ? kColumnAlpha
                                                                                               : columns[i].type;
        switch (type) {
        case kColumnAlpha:
        case kColumnShortText:
        case kColumnDate:
        case kColumnBoolean:
        case kColumnTime:
        case kColumnText:
            *out += "\"" + Doubled(CleanText(layout, value), ';') + "\"";
            break;
        case kColumnReal: {
            std::string number = value;
            // A decimal comma becomes a period, so "12,5" goes out as "12.5". With a period
            // already there, as in "1,234.5", the comma is left for the reader to deal with.
            const size_t comma = number.find(',');
            if (comma != std::string::npos && number.find('.') == std::string::npos)
                number[comma] = '.';
            *out += number;
            break;
        }
        case kColumnInteger:
        case kColumnLongint:
        case kColumnLong8:
            *out += value;
            break;
        // Other types leave the K empty, so the cell is there but holds nothing.
        default:
            break;
        }
        *out += end;
    }
}

// This line has to come last, since AnalyseDocument looks for it at the very end of the bytes.
void SYLK_IE::WriteTrailer(const TextLayout& layout, std::string* out)
{
    *out += "E" + LineEnd(layout);
}

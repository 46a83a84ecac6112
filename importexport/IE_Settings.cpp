// The settings of an import or export run and their stream.
#include "importexport/IE_Settings.h"

#include <cstring>

namespace iesettings {

// The longest string a settings stream holds.
constexpr int32_t kMaxStreamString = 255;
// A string's character set in the stream: Mac Roman.
constexpr int32_t kStreamCharSetMac = 0;

// Appends values to the caller's vector, which it neither owns nor clears. The byte order is fixed
// at construction and affects only Word and Long; single bytes and string characters go out as
// they are.
class StreamWriter {
public:
    StreamWriter(std::vector<uint8_t>* out, bool big) : fOut(out), fBig(big) {}
    void Byte(uint8_t v) { fOut->push_back(v); }
    void Word(int16_t v)
    {
        const uint16_t u = uint16_t(v);
        Byte(uint8_t(fBig ? u >> 8 : u & 0xFF));
        Byte(uint8_t(fBig ? u & 0xFF : u >> 8));
    }
    void Long(uint32_t v)
    {
        // The shift picks the byte to send next: big-endian starts with 24 and goes down to 0,
        // little-endian goes up from 0. So 0xF0010808 is written F0 01 08 08 or 08 08 01 F0.
        for (int i = 0; i < 4; ++i)
            Byte(uint8_t(v >> (8 * (fBig ? 3 - i : i))));
    }
    void Bytes(const uint8_t* p, size_t n) { fOut->insert(fOut->end(), p, p + n); }
    // A string in the framework's untagged form: length, character set,
    // the characters and a closing zero (nothing after a 0 length).
    void String(const std::string& s)
    {
        // StreamReader::String refuses a length above kMaxStreamString, so a longer string is cut
        // here, and the length written is that of the cut text. Otherwise the whole stream would
        // be unreadable.
        const size_t n = std::min<size_t>(s.size(), kMaxStreamString);
        Long(uint32_t(n));
        if (n == 0)
            return;
        Long(kStreamCharSetMac);
        Bytes(reinterpret_cast<const uint8_t*>(s.data()), n);
        Byte(0);
    }

private:
    std::vector<uint8_t>* fOut;
    bool fBig = false;
};

// Reads values in the order StreamWriter wrote them. It holds a reference, so the vector must
// outlive the reader. A failure is sticky: once fOk is false nothing sets it back, which lets
// callers read a run of values and test Ok() once at the end. SetBigEndian must come before the
// first Word or Long whose value matters.
class StreamReader {
public:
    explicit StreamReader(const std::vector<uint8_t>& bytes) : fBytes(bytes) {}
    bool Ok() const { return fOk; }
    void SetBigEndian(bool big) { fBig = big; }
    uint8_t Byte()
    {
        // Past the end the position stays put and 0 is returned, so a caller that goes on reading
        // gets harmless zeros until it tests Ok().
        if (fPos >= fBytes.size()) {
            fOk = false;
            return 0;
        }
        return fBytes[fPos++];
    }
    int16_t Word()
    {
        // Two statements, because the order in which the operands of a single expression are
        // evaluated is not fixed, and the bytes could be swapped.
        const uint8_t a = Byte();
        const uint8_t b = Byte();
        return int16_t(fBig ? (a << 8 | b) : (b << 8 | a));
    }
    uint32_t Long()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            // The cast matters for the fourth byte: shifted by 24 as a plain int, a byte of 0x80
            // or more would reach the sign bit.
            v = fBig ? (v << 8 | b) : (v | uint32_t(b) << (8 * i));
        }
        return v;
    }
    void Bytes(uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            p[i] = Byte();
    }
    std::string String()
    {
        const int32_t n = int32_t(Long());
        if (!fOk || n <= 0)
            return {};
        const int32_t set = int32_t(Long());
        // fPos never passes the end, so the subtraction cannot wrap. The extra 1 is the closing
        // zero: a string of 5 characters needs 6 bytes left. If the character set itself was cut
        // short, no bytes are left and this test fails too.
        if (n > kMaxStreamString || set != kStreamCharSetMac || fBytes.size() - fPos < size_t(n) + 1) {
            fOk = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(fBytes.data() + fPos), size_t(n));
        fPos += size_t(n) + 1;
        return s;
    }

private:
    const std::vector<uint8_t>& fBytes;
    size_t fPos = 0;
    bool fBig = false;
    bool fOk = true;
};

// The order of the items is the format, and ReadColumns must match it item by item. A column's
// name and kind are not stored.
void WriteColumns(StreamWriter& w, const std::vector<IE_Field>& columns)
{
    w.Word(int16_t(columns.size()));
    for (const IE_Field& c : columns) {
        // Both numbers go out as 0 unless both are set, because a field number of 0 is what tells
        // the reader that a variable name follows.
        w.Word(c.HasFieldTarget() ? c.table : int16_t(0));
        w.Word(c.HasFieldTarget() ? c.field : int16_t(0));
        if (!c.HasFieldTarget())
            w.String(c.variable);
        // The type takes one byte, so only values from 0 to 255 come back the same.
        w.Byte(uint8_t(c.type));
        w.Word(c.width);
        w.String(c.displayFormat);
        w.Word(c.dateTimeFormat);
    }
}

// Reads what WriteColumns wrote. Import columns are merged by position: with 3 columns present and
// 2 stored, the first two take the stored values but keep their name and kind, and the third stays
// as it was. Export columns are replaced as a whole.
bool ReadColumns(StreamReader& r, bool forImport, std::vector<IE_Field>* columns)
{
    const int16_t count = r.Word();
    if (!r.Ok() || count < 0)
        return false;
    std::vector<IE_Field> read;
    // Testing Ok() on each turn ends the loop soon after the bytes run out, however large the
    // stored count is.
    for (int16_t i = 0; i < count && r.Ok(); ++i) {
        IE_Field c;
        c.kind = forImport ? IE_FieldKind::IE_StreamField : IE_FieldKind::IE_CritField;
        c.table = r.Word();
        c.field = r.Word();
        if (c.field == 0 || c.table <= 0) {
            // Only a field number of 0 has a variable name behind it in the stream. A field number
            // without a valid table has none, so nothing more is read and the target is just
            // cleared.
            if (c.field == 0) {
                c.variable = r.String();
                c.table = 0;
                if (!forImport)
                    c.kind = IE_FieldKind::IE_VarField;
            } else {
                c.table = 0;
                c.field = 0;
            }
        }
        c.type = int16_t(r.Byte());
        c.width = r.Word();
        c.displayFormat = r.String();
        c.dateTimeFormat = r.Word();
        // The existing column is changed in place, before it is known whether the rest of the
        // stream can be read. The caller must therefore pass a list it can throw away on failure,
        // as ReadSettings does with its copy.
        if (forImport && i < int16_t(columns->size())) {
            // An existing import column takes the stored target and type.
            IE_Field& existing = (*columns)[size_t(i)];
            existing.table = c.table;
            existing.field = c.field;
            existing.variable = c.variable;
            existing.type = c.type;
            existing.width = c.width;
            existing.displayFormat = c.displayFormat;
            existing.dateTimeFormat = c.dateTimeFormat;
            read.push_back(existing);
        } else {
            read.push_back(std::move(c));
        }
    }
    if (!r.Ok())
        return false;
    // Document columns beyond the stored ones are carried over, so a short stored list never drops
    // any of them.
    if (forImport) {
        for (size_t i = read.size(); i < columns->size(); ++i)
            read.push_back((*columns)[i]);
    }
    *columns = std::move(read);
    return true;
}

// The XML options of the stream.
void WriteXMLOptions(StreamWriter& w, const IE_Settings& s)
{
    w.String(s.encoding);
    w.Byte(s.noDTD);
    w.Byte(s.replaceSpecial);
    w.Byte(s.generateDTD);
    w.Byte(s.dtdInside);
    w.Byte(s.referExternalDTD);
    w.String(s.externalDTDPath);
    w.Byte(s.referStyleSheet);
    w.Byte(s.insertStyleSheet);
    w.Byte(s.applyStyleSheet);
    // The stream has room for one style sheet path. When applyStyleSheet is set, its path is
    // stored and the insert path is not.
    w.String(s.applyStyleSheet != 0 ? s.applyStyleSheetPath : s.insertStyleSheetPath);
    w.Byte(s.validate);
    w.Byte(s.referAlternateDTD);
    w.String(s.alternateDTDPath);
}

// Mirrors WriteXMLOptions item by item and reports nothing itself; ReadSettings tests the reader
// afterwards.
void ReadXMLOptions(StreamReader& r, IE_Settings* read)
{
    read->encoding = r.String();
    read->noDTD = r.Byte();
    read->replaceSpecial = r.Byte();
    read->generateDTD = r.Byte();
    read->dtdInside = r.Byte();
    read->referExternalDTD = r.Byte();
    read->externalDTDPath = r.String();
    read->referStyleSheet = r.Byte();
    read->insertStyleSheet = r.Byte();
    // Has to be read before the path, since it decides which of the two path members receives it.
    read->applyStyleSheet = r.Byte();
    (read->applyStyleSheet != 0 ? read->applyStyleSheetPath : read->insertStyleSheetPath) = r.String();
    read->validate = r.Byte();
    read->referAlternateDTD = r.Byte();
    read->alternateDTDPath = r.String();
}

// The stored import columns: an existing column keeps its place in the
// document and takes the stored target and type.
bool ReadImportColumns(StreamReader& r, std::vector<IE_Field>* columns)
{
    return ReadColumns(r, /*forImport=*/true, columns);
}

// The stored export columns, of record fields and variables.
bool ReadExportColumns(StreamReader& r, std::vector<IE_Field>* columns)
{
    return ReadColumns(r, /*forImport=*/false, columns);
}

} // namespace iesettings

using namespace iesettings;

// Uses the current platform and format, so it has to be called after they are set and again when
// they change. The constructor may call it because the member initializers have already run. With
// 9 and 13 on the PC platform the record slot becomes 13, 10, 0, 0; any other record byte stands
// alone.
void IE_Settings::SetDefaultDelimiters(uint8_t fieldByte, uint8_t recordByte)
{
    std::memset(fieldDelimiter, 0, sizeof fieldDelimiter);
    std::memset(recordDelimiter, 0, sizeof recordDelimiter);
    std::memset(endText, 0, sizeof endText);
    fieldDelimiter[0] = fieldByte;
    recordDelimiter[0] = recordByte;
    if (platform == kPlatformPC && recordByte == 13)
        recordDelimiter[1] = 10;
    if (format == kFormatFixedText)
        fieldDelimiter[0] = 0;
}

TextLayout IE_Settings::Layout() const
{
    TextLayout layout;
    layout.fieldDelimiter = SlotText(fieldDelimiter);
    layout.recordDelimiter = SlotText(recordDelimiter);
    layout.endText = SlotText(endText);
    layout.platform = platform;
    layout.title = title != 0;
    layout.titleText = titleText;
    layout.columnTitles = columnTitles != 0;
    layout.lineNumbers = lineNumbers != 0;
    layout.firstLine = firstLine;
    // Pads are single characters: only the first byte of each slot reaches the layout, while
    // delimiters are taken as text.
    layout.alphaPad = alphaPad[0];
    layout.numPad = numPad[0];
    layout.datePad = datePad[0];
    return layout;
}

// Stops at the first zero or after four bytes, so a full slot without a zero is not overrun, and a
// slot that starts with zero gives an empty text.
std::string SlotText(const uint8_t slot[4])
{
    std::string text;
    for (int i = 0; i < 4 && slot[i] != 0; ++i)
        text.push_back(char(slot[i]));
    return text;
}

// The sequence of writes is the format: a change here needs the same change in ReadSettings and,
// for older streams, a version test there. The stream does not record forImport, so the reader has
// to be given the same value.
void WriteSettings(const IE_Settings& s, bool forImport, std::vector<uint8_t>* out, uint8_t order)
{
    out->clear();
    StreamWriter w(out, order == kStreamBigEndian);
    w.Long(kVersionStamp);
    w.Word(kSettingsStreamVersion);
    // Written right after the version, at byte 6, where ReadSettings looks for it before it can
    // decode any word.
    w.Byte(order == kStreamBigEndian ? kStreamBigEndian : kStreamLittleEndian);
    w.Word(s.table);
    w.Byte(s.format);
    w.Word(s.savedFormPosition);
    w.Word(s.formPosition);
    w.Byte(s.textLayoutChoice);
    w.Bytes(s.alphaPad, 4);
    w.Bytes(s.numPad, 4);
    w.Bytes(s.datePad, 4);
    w.Bytes(s.fieldDelimiter, 4);
    w.Bytes(s.recordDelimiter, 4);
    w.Bytes(s.endText, 4);
    w.Byte(s.reserved);
    w.Byte(s.platform);
    w.Byte(s.conversionChoice);
    w.Byte(s.useForm);
    w.Byte(s.reserved2[0]);
    w.Byte(s.reserved2[1]);
    w.Byte(s.allRecords);
    w.Byte(s.advanced);
    w.Byte(s.createTable);
    w.Byte(s.title);
    w.Byte(s.columnTitles);
    w.Byte(s.lineNumbers);
    w.Long(uint32_t(s.firstLine));
    w.String(s.titleText);
    w.Byte(s.directTransfer);
    w.Word(s.importMode);
    w.String(s.newTableName);
    w.String(s.documentPath);
    // Tells the reader whether the XML options follow; streams of version 1 have no such byte.
    w.Byte(s.format == kFormatXML ? 1 : 0);
    if (s.format == kFormatXML)
        WriteXMLOptions(w, s);
    WriteColumns(w, forImport ? s.importColumns : s.exportColumns);
}

// Decodes the header, then the settings in the order of WriteSettings, then the column list. Each
// stage has its own message in *problem.
bool ReadSettings(const std::vector<uint8_t>& bytes, bool forImport, IE_Settings* s, std::string* problem)
{
    StreamReader r(bytes);
    (void)r.Long();   // the writer's version stamp
    // The version comes before the byte that names the order, so its two bytes are picked out
    // directly and combined once the order is known. Bytes 4 to 6 of 02 00 02 mean little-endian,
    // version 2; 00 02 01 mean big-endian, version 2. An order byte other than kStreamBigEndian is
    // taken as little-endian.
    const uint8_t b0 = bytes.size() > 4 ? bytes[4] : 0;
    const uint8_t b1 = bytes.size() > 5 ? bytes[5] : 0;
    const uint8_t order = bytes.size() > 6 ? bytes[6] : 0;
    r.SetBigEndian(order == kStreamBigEndian);
    const int16_t version = int16_t(order == kStreamBigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
    // The version, read above from its bytes, and the byte order.
    (void)r.Word();
    (void)r.Byte();
    if (!r.Ok()) {
        *problem = "the import and export settings are cut short";
        return false;
    }
    if (version <= 0 || version > kSettingsStreamVersion) {
        *problem = "the import and export settings are of an unknown version (" + std::to_string(version) + ")";
        return false;
    }
    // All reading goes into a copy, which replaces *s only at the end, so a refused stream changes
    // nothing. The copy also carries over what the stream does not hold, such as fromCommand, the
    // column names and the column list that is not read.
    IE_Settings read = *s;
    read.table = r.Word();
    read.format = r.Byte();
    read.savedFormPosition = r.Word();
    read.formPosition = r.Word();
    read.textLayoutChoice = r.Byte();
    r.Bytes(read.alphaPad, 4);
    r.Bytes(read.numPad, 4);
    r.Bytes(read.datePad, 4);
    r.Bytes(read.fieldDelimiter, 4);
    r.Bytes(read.recordDelimiter, 4);
    r.Bytes(read.endText, 4);
    read.reserved = r.Byte();
    read.platform = r.Byte();
    read.conversionChoice = r.Byte();
    read.useForm = r.Byte();
    read.reserved2[0] = r.Byte();
    read.reserved2[1] = r.Byte();
    read.allRecords = r.Byte();
    read.advanced = r.Byte();
    read.createTable = r.Byte();
    read.title = r.Byte();
    read.columnTitles = r.Byte();
    read.lineNumbers = r.Byte();
    read.firstLine = int32_t(r.Long());
    read.titleText = r.String();
    read.directTransfer = r.Byte();
    read.importMode = r.Word();
    read.newTableName = r.String();
    read.documentPath = r.String();
    // The version test comes first so that no byte is consumed from a version 1 stream, where the
    // column list starts here.
    if (version >= 2 && r.Byte() != 0)
        ReadXMLOptions(r, &read);
    // One test covers all the reads above, because the reader's failure is sticky.
    if (!r.Ok()) {
        *problem = "the import and export settings are cut short";
        return false;
    }
    if (!(forImport ? ReadImportColumns(r, &read.importColumns) : ReadExportColumns(r, &read.exportColumns))) {
        *problem = "the column list of the import and export settings is damaged";
        return false;
    }
    // Set even when the stored list has no columns.
    read.columnsStored = true;
    // Each slot keeps its closing zero.
    read.fieldDelimiter[3] = read.recordDelimiter[3] = read.endText[3] = 0;
    *s = std::move(read);
    return true;
}

// The codes 13, 10, 0, 0 with the separator "," give "13,10" in decimal and "0D,0A" in
// hexadecimal.
std::string FormatCharCodes(const uint8_t codes[4], uint8_t mode, const std::string& separator)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 4 && codes[i] != 0; ++i) {
        // Characters are joined without the separator, so this mode leaves the turn before it is
        // added.
        if (mode == kCodesAsCharacters) {
            text.push_back(char(codes[i]));
            continue;
        }
        if (i > 0)
            text += separator;
        if (mode == kCodesHexadecimal) {
            text.push_back(kDigits[codes[i] >> 4]);
            text.push_back(kDigits[codes[i] & 15]);
        } else {
            text += std::to_string(codes[i]);
        }
    }
    return text;
}

void ParseCharCodes(const std::string& text, uint8_t mode, const std::string& separator, uint8_t codes[4])
{
    std::memset(codes, 0, 4);
    std::vector<std::string> pieces;
    // An empty separator would be found at every position without moving on, and the loop below
    // would never end. The whole text is taken as one piece instead, so only the first code can be
    // filled.
    if (separator.empty()) {
        pieces.push_back(text);
    } else {
        size_t at = 0;
        for (;;) {
            const size_t next = text.find(separator, at);
            // A separator at the end leaves an empty last piece, which gives code 0: "13," becomes
            // 13, 0, 0, 0.
            pieces.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos)
                break;
            at = next + separator.size();
        }
    }
    for (size_t k = 0; k < pieces.size() && k < 4; ++k) {
        const std::string& piece = pieces[k];
        uint32_t value = 0;
        if (mode == kCodesAsCharacters) {
            value = piece.empty() ? 0 : uint8_t(piece[0]);
        } else if (mode == kCodesHexadecimal) {
            for (const char c : piece) {
                const uint32_t digit = c >= '0' && c <= '9' ? uint32_t(c - '0') : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10) : 0;
                // The mask keeps the last two digits, so "10D" gives 0x0D.
                value = (value * 16 + digit) & 0xFF;
            }
        } else {
            // Characters other than digits are skipped, so " 13" gives 13. Masking to 16 bits
            // keeps a long number from growing and leaves its low eight bits unchanged; "269" ends
            // as 13.
            for (const char c : piece)
                if (c >= '0' && c <= '9')
                    value = (value * 10 + uint32_t(c - '0')) & 0xFFFF;
        }
        codes[k] = uint8_t(value & 0xFF);
    }
}

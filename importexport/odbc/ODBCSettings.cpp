// The stream of the settings of a transfer through a data source.
#include "importexport/odbc/ODBCSettings.h"

namespace odbcsettings {

// A text's character set in the stream: Mac Roman.
constexpr uint32_t kCharSetMac = 0;

// Appends to a vector the caller owns, in the byte order fixed at construction. Nothing here
// checks sizes or reports failure, so limits are tested before writing starts. Each method has a
// counterpart in Reader, and the two must change together.
class Writer {
public:
    Writer(std::vector<uint8_t>* out, bool big) : fOut(out), fBig(big) {}
    void Byte(uint8_t v) { fOut->push_back(v); }
    void Word(int16_t v)
    {
        // Made unsigned first, so the shifts work on the plain bit pattern of a negative value.
        // 817 (0x0331) goes out as 03 31 in big-endian order and 31 03 in little-endian.
        const auto u = uint16_t(v);
        Byte(uint8_t(fBig ? u >> 8 : u & 0xFF));
        Byte(uint8_t(fBig ? u & 0xFF : u >> 8));
    }
    void Long(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Byte(uint8_t(v >> (8 * (fBig ? 3 - i : i))));
    }
    // Length, character set, the characters and a closing zero; a 0
    // length alone for an empty text. The caller checked the length.
    void Text(const std::string& s)
    {
        Long(uint32_t(s.size()));
        if (s.empty())
            return;
        Long(kCharSetMac);
        fOut->insert(fOut->end(), s.begin(), s.end());
        // The closing zero is not counted in the length: "abc" takes 4 + 4 + 3 + 1 = 12 bytes.
        Byte(0);
    }

private:
    std::vector<uint8_t>* fOut;
    bool fBig;
};

// Failure is sticky: after the first bad read each later one gives zero or an empty text, so a
// caller can read a run of fields and test Ok once. It keeps a reference to the bytes, which must
// outlive it.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : fBytes(bytes) {}
    bool Ok() const { return fOk; }
    bool AtEnd() const { return fPos == fBytes.size(); }
    void SetBigEndian(bool big) { fBig = big; }
    uint8_t Byte()
    {
        if (!fOk || fPos >= fBytes.size()) {
            fOk = false;
            return 0;
        }
        return fBytes[fPos++];
    }
    int16_t Word()
    {
        // Two statements, because the operands of one expression have no fixed order of evaluation
        // and the bytes could be swapped.
        const uint8_t a = Byte();
        const uint8_t b = Byte();
        return int16_t(fBig ? (a << 8 | b) : (b << 8 | a));
    }
    uint32_t Long()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            v = fBig ? (v << 8 | b) : (v | uint32_t(b) << (8 * i));
        }
        return v;
    }
    std::string Text()
    {
        const uint32_t n = Long();
        if (!fOk || n == 0)
            return {};
        const uint32_t set = Long();
        // The order of the tests matters: the remaining size must cover the characters and the
        // closing zero before that zero is looked at, or the index could run past the end.
        if (!fOk || n > kODBCSettingsTextLimit || set != kCharSetMac || fBytes.size() - fPos < size_t(n) + 1
            || fBytes[fPos + n] != 0) {
            fOk = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(fBytes.data() + fPos), n);
        fPos += size_t(n) + 1;
        return s;
    }

private:
    const std::vector<uint8_t>& fBytes;
    size_t fPos = 0;
    bool fBig = false;
    bool fOk = true;
};

// Turns the four bytes round: 0x11223344 becomes 0x44332211.
uint32_t Reversed(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

} // namespace odbcsettings

using namespace odbcsettings;

// Every limit is tested before the first byte is written, so a refusal leaves the output empty and
// the reason in problem. An order other than big-endian is written as little-endian.
bool WriteODBCSettings(const ODBC_IE_Settings& s, std::vector<uint8_t>* out, std::string* problem, uint8_t order)
{
    out->clear();
    if (s.remoteTable.size() > kODBCSettingsTextLimit) {
        *problem = "the remote table's name is longer than " + std::to_string(kODBCSettingsTextLimit)
            + " characters";
        return false;
    }
    if (s.columns.size() > kODBCSettingsColumnLimit) {
        *problem = "the settings have more than " + std::to_string(kODBCSettingsColumnLimit) + " columns";
        return false;
    }
    for (const ODBCStoredColumn& column : s.columns)
        if (column.name.size() > kODBCSettingsTextLimit) {
            *problem = "the name of a column is longer than " + std::to_string(kODBCSettingsTextLimit)
                + " characters";
            return false;
        }
    const bool big = order == kStreamBigEndian;
    Writer w(out, big);
    w.Long(kVersionStamp);
    w.Word(kSettingsStreamVersion);
    w.Byte(big ? kStreamBigEndian : kStreamLittleEndian);
    w.Word(s.table);
    w.Byte(kFormatDataSource);
    w.Word(s.savedFormPosition);
    w.Word(s.formPosition);
    w.Byte(s.useForm);
    w.Byte(s.reserved);
    w.Byte(s.allRecords);
    w.Byte(s.createTable);
    w.Word(s.importMode);
    w.Text(s.remoteTable);
    // The column limit must stay within 32767, since the reader refuses a negative count.
    w.Word(int16_t(s.columns.size()));
    for (const ODBCStoredColumn& column : s.columns) {
        // Either number being nonzero makes a column bound. Its name is then written as a zero
        // length alone.
        const bool bound = column.table != 0 || column.field != 0;
        w.Word(column.table);
        w.Word(column.field);
        w.Text(bound ? std::string() : column.name);
        w.Byte(column.type);
        w.Word(column.length);
    }
    return true;
}

// Fills settings only on success; otherwise problem says why and settings stay untouched.
ODBCSettingsRead ReadODBCSettings(const std::vector<uint8_t>& bytes, ODBC_IE_Settings* settings, std::string* problem)
{
    Reader r(bytes);
    // The stamp and version come before the order byte, so they are read as little-endian and put
    // right once the order is known.
    uint32_t stamp = r.Long();
    auto version = uint16_t(r.Word());
    const uint8_t order = r.Byte();
    if (!r.Ok()) {
        *problem = "the data source settings are cut short";
        return ODBCSettingsRead::kDamaged;
    }
    if (order == kStreamBigEndian) {
        // Written the other way round: what follows is reversed too.
        stamp = Reversed(stamp);
        // A big-endian version 1 is stored as 00 01, read as 256 and turned back to 1.
        version = uint16_t(version >> 8 | version << 8);
        r.SetBigEndian(true);
    }
    if (stamp != kVersionStamp) {
        *problem = "the data source settings do not start with their stamp";
        return ODBCSettingsRead::kDamaged;
    }
    if (version == 0 || version > uint16_t(kSettingsStreamVersion)) {
        *problem = "the data source settings are of an unknown version (" + std::to_string(version) + ")";
        return ODBCSettingsRead::kUnknownVersion;
    }
    ODBC_IE_Settings read;
    read.table = r.Word();
    read.format = r.Byte();
    read.savedFormPosition = r.Word();
    read.formPosition = r.Word();
    read.useForm = r.Byte();
    read.reserved = r.Byte();
    read.allRecords = r.Byte();
    read.createTable = r.Byte();
    read.importMode = r.Word();
    read.remoteTable = r.Text();
    const int16_t count = r.Word();
    if (!r.Ok() || count < 0) {
        *problem = "the data source settings are damaged";
        return ODBCSettingsRead::kDamaged;
    }
    // Testing Ok on each turn stops a large count in a short stream from adding thousands of empty
    // columns.
    for (int16_t i = 0; i < count && r.Ok(); ++i) {
        ODBCStoredColumn column;
        column.table = r.Word();
        column.field = r.Word();
        column.name = r.Text();
        if (column.table != 0 || column.field != 0)
            column.name.clear();   // a bound column is named by its field
        column.type = r.Byte();
        column.length = r.Word();
        read.columns.push_back(std::move(column));
    }
    // Bytes left over after the last column count as damage, just as missing ones do.
    if (!r.Ok() || !r.AtEnd() || read.format != kFormatDataSource) {
        *problem = "the data source settings are damaged";
        return ODBCSettingsRead::kDamaged;
    }
    *settings = std::move(read);
    return ODBCSettingsRead::kRead;
}

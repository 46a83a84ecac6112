// The native import and export format.
#include "importexport/NativeFormat.h"

#include <algorithm>

namespace nativeformat {

// Reads and writes a binary document made of a header, column descriptions and length-prefixed
// records. The reader class walks the bytes front to back and latches a failure, so
// AnalyseDocument can take several numbers and test Ok() once after them. PutNumber and the two
// writers append the same layout to the caller's string, so the header must go out before the
// first record.
class BigEndianReader {
public:
    explicit BigEndianReader(const std::vector<uint8_t>& bytes) : fBytes(bytes) {}
    bool Ok() const { return fOk; }
    size_t Remaining() const { return fBytes.size() - fPos; }
    uint32_t Number(int size)
    {
        // A short read moves the position to the end, so later reads that need bytes fail too and
        // the 0 given back is not taken for data.
        if (Remaining() < size_t(size)) {
            fOk = false;
            fPos = fBytes.size();
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < size; ++i)
            v = v << 8 | fBytes[fPos++];
        return v;
    }
    std::vector<uint8_t> Take(size_t n)
    {
        if (Remaining() < n) {
            fOk = false;
            fPos = fBytes.size();
            return {};
        }
        std::vector<uint8_t> out(fBytes.begin() + long(fPos), fBytes.begin() + long(fPos + n));
        fPos += n;
        return out;
    }

private:
    // Held by reference: the vector must outlive the reader.
    const std::vector<uint8_t>& fBytes;
    size_t fPos = 0;
    bool fOk = true;
};

void PutNumber(uint32_t value, int size, std::string* out)
{
    // The highest byte goes first: 0x0102 in two bytes is 01, then 02. Bits above the given size
    // are dropped.
    for (int i = size - 1; i >= 0; --i)
        out->push_back(char(uint8_t(value >> (8 * i))));
}

} // namespace nativeformat

using namespace nativeformat;

int16_t _KQ_IE::AnalyseDocument(const std::vector<uint8_t>& bytes, NativeDocument* document)
{
    *document = {};
    BigEndianReader reader(bytes);
    const uint32_t magic = reader.Number(4);
    (void)reader.Number(4);   // the writer's version stamp
    const uint32_t version = reader.Number(4);
    // A document under 12 bytes fails here, so it is another format and not a damaged one.
    if (!reader.Ok() || magic != kNativeMagic || version != kNativeFormatVersion)
        return -1;
    document->swapValues = reader.Number(1) == 0;
    (void)reader.Number(1);   // the byte after the order mark, written as 0
    document->recordCount = int32_t(reader.Number(4));
    const uint32_t columns = reader.Number(2);
    for (uint32_t i = 0; i < columns && reader.Ok(); ++i) {
        const std::vector<uint8_t> name = reader.Take(reader.Number(1));
        NativeColumn column;
        column.name.assign(name.begin(), name.end());
        column.type = int16_t(reader.Number(2));
        if (reader.Ok())
            document->columns.push_back(std::move(column));
    }
    // The columns and the header's count stay in the document; the records go.
    const auto damaged = [document](const std::string& problem) {
        document->records.clear();
        document->problem = problem;
        return kNativeDamaged;
    };
    if (!reader.Ok())
        return damaged("the document ends inside its column descriptions");
    // The records: no more than the header counts, none past the bytes; a
    // record cut short, or fewer records than the header counts, is a
    // damaged document.
    while (reader.Remaining() > 0
        && (document->recordCount <= 0 || int32_t(document->records.size()) < document->recordCount)) {
        const uint32_t length = reader.Number(4);
        // Testing the length before Take keeps a false length from asking for more memory than the
        // document holds.
        if (!reader.Ok() || length > reader.Remaining())
            return damaged("record " + std::to_string(document->records.size() + 1) + " is cut short");
        document->records.push_back(reader.Take(length));
    }
    // Catches bytes that end exactly between two records. A count of 0 or less promises nothing
    // and is not checked.
    if (document->recordCount > 0 && int32_t(document->records.size()) < document->recordCount)
        return damaged("the document holds " + std::to_string(document->records.size()) + " of the "
            + std::to_string(document->recordCount) + " records its header counts");
    return 0;
}

void _KQ_IE::WriteHeader(int32_t recordCount, const std::vector<NativeColumn>& columns, std::string* out)
{
    PutNumber(kNativeMagic, 4, out);
    PutNumber(kNativeVersionStamp, 4, out);
    PutNumber(kNativeFormatVersion, 4, out);
    out->push_back(1);   // the values are little-endian
    out->push_back(0);
    PutNumber(uint32_t(recordCount), 4, out);
    // The count and the loop below stop at the same 65535, so the header matches the descriptions
    // that follow.
    PutNumber(uint32_t(std::min<size_t>(columns.size(), 0xFFFF)), 2, out);
    for (size_t i = 0; i < columns.size() && i < 0xFFFF; ++i) {
        const size_t n = std::min<size_t>(columns[i].name.size(), 255);
        out->push_back(char(uint8_t(n)));
        out->append(columns[i].name, 0, n);
        PutNumber(uint16_t(columns[i].type), 2, out);
    }
}

void _KQ_IE::WriteRecord(const uint8_t* values, int32_t size, std::string* out)
{
    PutNumber(uint32_t(size), 4, out);
    out->append(reinterpret_cast<const char*>(values), size_t(size));
}

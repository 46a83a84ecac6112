// The DBF import and export format.
#include "importexport/DbfFormat.h"

#include <algorithm>
#include <cstring>

namespace dbfformat {

// Works from the highest byte down, shifting what it has by 8 each time, so the bytes 61 01 (hex)
// give 0x161, or 353. It does not check the range: the caller must know that at + size lies inside
// bytes, which AnalyseDocument ensures by refusing documents shorter than the header.
uint32_t Little(const std::vector<uint8_t>& bytes, size_t at, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | bytes[at + size_t(i)];
    return v;
}

// The inverse of Little: 353 in two bytes goes out as 61 01 (hex). Bits above size bytes are
// dropped silently, so WriteHeader checks both lengths against 0xFFFF first.
void PutLittle(uint32_t value, int size, std::string* out)
{
    for (int i = 0; i < size; ++i)
        out->push_back(char(uint8_t(value >> (8 * i))));
}

int16_t ColumnType(char letter, uint8_t decimals)
{
    switch (letter) {
    case 'D':
        return kColumnDate;
    case 'F':
        return kColumnReal;
    case 'L':
        return kColumnBoolean;
    case 'N':
        // An "N" field serves for whole and fractional numbers alike; only its decimals count
        // tells them apart.
        return decimals > 0 ? kColumnReal : kColumnLongint;
    default:
        return kColumnAlpha;
    }
}

} // namespace dbfformat

using namespace dbfformat;

// WriteHeader and WriteRecord both take their widths from here, so a change of length alters the
// descriptors, the record length and the padding together.
DbfField DbfFieldOf(int16_t type, int16_t declaredLength)
{
    switch (type) {
    case kColumnReal:
        return {'F', 16, 2};
    case kColumnInteger:
    case kColumnLongint:
    case kColumnLong8:
        return {'N', 10, 0};
    case kColumnDate:
        return {'D', 8, 0};
    case kColumnBoolean:
        return {'L', 1, 0};
    case kColumnAlpha:
    case kColumnShortText:
        // The length must fit one byte: a declared length of 0 or of 300 falls back to 80.
        return {'C', uint8_t(declaredLength > 0 && declaredLength <= 255 ? declaredLength : 80), 0};
    case kColumnTime:
        return {'C', 8, 0};
    case kColumnText:
        return {'C', 80, 0};
    default:
        // Other types keep their descriptor but take no bytes in a record, so WriteRecord refuses
        // a non-empty value for them.
        return {'C', 0, 0};
    }
}

int16_t DBF_IE::AnalyseDocument(const std::vector<uint8_t>& bytes, const TextLayout& layout, ImportedDocument* document)
{
    *document = {};
    if (bytes.size() < size_t(kDbfHeaderSize))
        return kReadNotThisFormat;
    // The version byte is compared as signed, so 0x83 counts as -125 and is refused like a version
    // below 3.
    if (int8_t(bytes[0]) < 3 || int8_t(bytes[2]) >= 13 || int8_t(bytes[3]) >= 32)
        return kReadNotThisFormat;
    const uint32_t recordCount = Little(bytes, 4, 4);
    const size_t dataStart = Little(bytes, 8, 2);
    const size_t recordLength = Little(bytes, 10, 2);
    size_t at = kDbfHeaderSize;
    std::vector<size_t> descriptors;
    for (;;) {
        if (at >= bytes.size())
            return kReadEndOfData;
        // The end mark is looked for before a whole descriptor is required, as it may be the
        // document's last byte. After the loop, at is the offset of this mark.
        if (bytes[at] == kDbfDescriptorsEnd)
            break;
        if (at + kDbfDescriptorSize > bytes.size())
            return kReadEndOfData;
        descriptors.push_back(at);
        at += kDbfDescriptorSize;
    }
    if (descriptors.size() > size_t(kMaxDocumentColumns)) {
        document->problem = "the DBF header describes " + std::to_string(descriptors.size()) + " fields, more than "
            + std::to_string(kMaxDocumentColumns);
        return kReadDamaged;
    }
    for (size_t d : descriptors) {
        std::string name(reinterpret_cast<const char*>(&bytes[d]), 11);
        // The name is cut at its first zero byte; c_str() adds a terminator, so a name filling all
        // 11 bytes is kept whole.
        name.resize(std::strlen(name.c_str()));
        const char letter = char(bytes[d + 11]);
        const uint8_t length = bytes[d + 16];
        const uint8_t decimals = bytes[d + 17];
        document->columns.push_back({name, ColumnType(letter, decimals), int16_t(length)});
    }
    // The records, from the header length on; each a flag and its fields.
    // A header whose sizes disagree with its descriptors or with the bytes
    // that follow is damaged: nothing of it is read.
    size_t needed = 1;
    // The sum starts at 1 for the deletion flag: fields of 10 and 8 bytes make records of 19. It
    // is therefore never zero when it divides below.
    for (const DocumentColumn& column : document->columns)
        needed += size_t(column.width);
    // Drops the rows but leaves the columns in the document, so callers must go by the result
    // code.
    const auto damaged = [document](const std::string& problem) {
        document->rows.clear();
        document->hasValue.clear();
        document->problem = problem;
        return kReadDamaged;
    };
    if (recordLength != needed)
        return damaged("the DBF header gives records of " + std::to_string(recordLength)
            + " bytes, its fields make " + std::to_string(needed));
    // With two descriptors the end mark is at 96, so records may start at 97 or later; a start
    // equal to the document's size is accepted for a table without records.
    if (dataStart < at + 1 || dataStart > bytes.size())
        return damaged("the DBF header length " + std::to_string(dataStart) + " does not lie between its "
            + std::to_string(at + 1) + " bytes of descriptors and the document's end");
    // Dividing avoids the overflow that a huge record count times the record length could cause.
    // With 19-byte records, 40 bytes hold 2; the remainder, such as the end byte, is ignored.
    if ((bytes.size() - dataStart) / needed < recordCount)
        return damaged("the DBF document holds " + std::to_string((bytes.size() - dataStart) / needed) + " of the "
            + std::to_string(recordCount) + " records its header gives");
    const size_t stride = needed;
    size_t position = dataStart;
    for (uint32_t r = 0; r < recordCount && position + stride <= bytes.size(); ++r, position += stride) {
        // A deleted record still uses up one of the header's count, since the loop advances r and
        // position on continue.
        if (bytes[position] != ' ')
            continue;   // a deleted record
        std::vector<std::string> row;
        std::vector<bool> has;
        size_t field = position + 1;
        for (const DocumentColumn& column : document->columns) {
            std::string text(reinterpret_cast<const char*>(&bytes[field]), size_t(column.width));
            field += size_t(column.width);
            if (column.type == kColumnAlpha) {
                // The padding the field was filled with is not the value's.
                while (!text.empty() && (text.back() == ' ' || uint8_t(text.back()) == layout.alphaPad))
                    text.pop_back();
            } else if (column.type == kColumnBoolean) {
                // The first letter alone decides, and anything else, a blank included, reads as
                // false. ImportRecord relies on this translation and does not interpret DBF
                // Booleans again.
                const char c = text.empty() ? ' ' : text[0];
                text = c == 'T' || c == 't' || c == 'Y' || c == 'y' ? layout.trueText : layout.falseText;
            } else if (column.type != kColumnAlpha) {
                // Numbers and dates without their padding.
                while (!text.empty() && text.front() == ' ')
                    text.erase(text.begin());
                while (!text.empty() && text.back() == ' ')
                    text.pop_back();
            }
            row.push_back(std::move(text));
            // A blank field counts as present with an empty text, not as missing.
            has.push_back(true);
        }
        AddRowOf(document, std::move(row), std::move(has));
    }
    return 0;
}

// The record count is fixed here, before any record is written; AnalyseDocument refuses a document
// holding fewer. A column without a declared length is treated as having length 0.
bool DBF_IE::WriteHeader(const std::vector<ExportColumnLayout>& columns, const std::vector<int16_t>& declaredLengths,
    int32_t recordCount, const int32_t today[3], std::string* out, std::string* problem)
{
    uint32_t recordLength = 1;
    for (size_t i = 0; i < columns.size(); ++i)
        recordLength += DbfFieldOf(columns[i].type, i < declaredLengths.size() ? declaredLengths[i] : 0).length;
    // The 33 is the 32-byte header plus the end mark, so three columns give 129. The limit of
    // 0xFFFF allows 2046 columns.
    const uint64_t headerLength = uint64_t(kDbfDescriptorSize) * columns.size() + 33;
    if (headerLength > 0xFFFF || recordLength > 0xFFFF) {
        *problem = "a DBF header cannot hold " + std::to_string(columns.size()) + " columns";
        return false;
    }
    std::string header;
    header.push_back(char(kDbfVersion));
    header.push_back(char(uint8_t(today[0] % 100)));
    header.push_back(char(uint8_t(today[1])));
    header.push_back(char(uint8_t(today[2])));
    PutLittle(uint32_t(recordCount), 4, &header);
    PutLittle(uint32_t(headerLength), 2, &header);
    PutLittle(recordLength, 2, &header);
    // Fills bytes 12 to 31, so the first descriptor starts at 32.
    header.append(20, '\0');
    for (size_t i = 0; i < columns.size(); ++i) {
        const DbfField field = DbfFieldOf(columns[i].type, i < declaredLengths.size() ? declaredLengths[i] : 0);
        // Cutting to 10 characters leaves at least one zero byte in the 11-byte slot. Names that
        // agree in their first 10 characters come out the same.
        std::string name = columns[i].name.substr(0, kDbfNameLength);
        name.resize(11, '\0');
        header += name;
        header.push_back(field.letter);
        header.append(4, '\0');
        header.push_back(char(field.length));
        header.push_back(char(field.decimals));
        // Completes the 32 bytes of the descriptor: 11 + 1 + 4 + 1 + 1 + 14.
        header.append(14, '\0');
    }
    header.push_back(char(kDbfDescriptorsEnd));
    *out += header;
    return true;
}

// Needs the same columns and declared lengths as WriteHeader, or the record will not match the
// length in the header. The record is built aside and appended only once every value fits.
bool DBF_IE::WriteRecord(const TextLayout& layout, const std::vector<ExportColumnLayout>& columns,
    const std::vector<int16_t>& declaredLengths, const std::vector<std::string>& values, std::string* out,
    std::string* problem)
{
    std::string record(1, ' ');
    for (size_t i = 0; i < columns.size(); ++i) {
        const DbfField field = DbfFieldOf(columns[i].type, i < declaredLengths.size() ? declaredLengths[i] : 0);
        std::string value = i < values.size() ? values[i] : std::string();
        switch (field.letter) {
        case 'F':
        case 'N':
            std::replace(value.begin(), value.end(), ',', '.');
            break;
        case 'L':
            value = value == layout.trueText ? "T" : "F";
            break;
        case 'D':
            // A null date is a blank field, as dBASE leaves it: zeros are
            // no date a reader of the table takes.
            if (value.empty() || value == "00000000")
                value = "        ";
            break;
        default:
            break;
        }
        // Measured after the conversions above, so a Boolean's long text counts as one character.
        // This check also keeps the subtraction for the padding from wrapping.
        if (value.size() > field.length) {
            *problem = "the value \"" + value.substr(0, 40) + "\" of column " + std::to_string(i + 1) + " ("
                + columns[i].name + ") is wider than its DBF field of " + std::to_string(field.length)
                + " characters";
            return false;
        }
        const std::string padding(field.length - value.size(),
            char(field.letter == 'F' || field.letter == 'N' ? layout.numPad : layout.alphaPad));
        // Numbers are aligned right and everything else left: "3.14" in a real field of 16 gets 12
        // padding characters before it.
        record += field.letter == 'F' || field.letter == 'N' ? padding + value : value + padding;
    }
    *out += record;
    return true;
}

// Goes once after the last record; neither the header's count nor its lengths include this byte.
void DBF_IE::WriteTrailer(std::string* out)
{
    out->push_back(char(kDbfFileEnd));
}

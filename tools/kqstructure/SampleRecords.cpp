/*
 * Turns a text of sample records into packed record images and hands them to a sink, which the
 * loader connects to a record store. Each line is split into words; a "table" line fixes the
 * definition and the field numbers, and each record line after it is converted word by word into a
 * record buffer, packed and passed on. The helpers give a reason without a position, and the
 * reader puts the line number in front of it. Reading stops at the first fault, so records already
 * taken by the sink stay there.
 */
#include "tools/kqstructure/SampleRecords.h"

#include "server/RecordStore.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureText.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/files/PseudoResManager.h"

#include "platform/toolbox/TbTypes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <sstream>
#include <vector>

namespace sample_records {

// The first byte is the length and the characters follow it, with no terminator needed: 5 'H' 'e'
// 'l' 'l' 'o' gives "Hello". A zeroed buffer gives an empty name.
std::string NameOf(const unsigned char name[32])
{
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

bool ReadNumber(const std::string& word, double* out)
{
    if (word.empty())
        return false;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // refuse a good number. "1e999" fails here by overflow, "12abc" by its unread rest, and "inf"
    // or "nan" by isfinite.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (end == nullptr || *end != 0 || errno != 0 || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// "A-B-C" or "A:B:C" into three numbers.
bool ReadTriple(const std::string& word, char separator, int32_t parts[3])
{
    std::istringstream in(word);
    char a = 0;
    char b = 0;
    if (!(in >> parts[0] >> a >> parts[1] >> b >> parts[2]) || a != separator || b != separator)
        return false;
    // One more character must fail to read, so "10:20:30x" is refused although its three numbers
    // are good.
    char rest = 0;
    return !(in >> rest);
}

// The word as a value of the field's type; false with the reason.
bool ReadValue(uint8_t type, const std::string& word, FieldValue* value, std::string* why)
{
    double number = 0;
    int32_t parts[3] = {};
    // In each case a "break" means the word does not fit the type and leads to the common message
    // after the switch; the cases with a reason of their own return directly.
    switch (type) {
    case kFieldAlpha:
        if (word.size() > size_t(kMaxAlphaLength)) {
            *why = "\"" + word + "\" is longer than 80 characters";
            return false;
        }
        // Stored with the length in front: "Paris" gives 5 in alpha[0] and the letters in alpha[1]
        // to alpha[5]. The size check above keeps both the length byte and the copy in range.
        value->alpha[0] = uint8_t(word.size());
        std::memcpy(value->alpha + 1, word.data(), word.size());
        return true;
    case kFieldReal:
        if (!ReadNumber(word, &number))
            break;
        value->real = number;
        return true;
    case kFieldInteger:
        // The range is tested on the double, before the cast, since converting a value that does
        // not fit is undefined. "1e3" passes as 1000; "12.5" and "40000" are refused.
        if (!ReadNumber(word, &number) || number != std::trunc(number) || number < -32768 || number > 32767)
            break;
        value->word = int16_t(number);
        return true;
    case kFieldLongInteger:
        if (!ReadNumber(word, &number) || number != std::trunc(number) || number < -2147483648.0
            || number > 2147483647.0)
            break;
        value->longValue = int32_t(number);
        return true;
    case kFieldInteger64:
        // A double holds whole numbers exactly only up to 2^53, about 9.007e15, so the limit lies
        // just below that and no accepted number has been rounded to a neighbour.
        if (!ReadNumber(word, &number) || number != std::trunc(number) || std::fabs(number) > 9.0e15)
            break;
        value->integer64 = int64_t(number);
        return true;
    case kFieldBoolean:
        if (word != "true" && word != "false")
            break;
        value->word = word == "true" ? 1 : 0;
        return true;
    case kFieldDate:
        if (!ReadTriple(word, '-', parts) || parts[0] < 1 || parts[0] > 9999 || parts[1] < 1 || parts[1] > 12
            || parts[2] < 1 || parts[2] > 31)
            break;
        // The text gives year, month, day, but the field holds day, month, year: 2024-03-15
        // becomes 15, 3, 2024.
        value->date[0] = int16_t(parts[2]);
        value->date[1] = int16_t(parts[1]);
        value->date[2] = int16_t(parts[0]);
        return true;
    case kFieldTime:
        if (!ReadTriple(word, ':', parts) || parts[0] < 0 || parts[0] > 23 || parts[1] < 0 || parts[1] > 59
            || parts[2] < 0 || parts[2] > 59)
            break;
        // Seconds since midnight: 01:02:03 gives 3600 + 120 + 3 = 3723.
        value->longValue = parts[0] * 3600 + parts[1] * 60 + parts[2];
        return true;
    default:
        *why = "a field of this type takes no value here";
        return false;
    }
    *why = "\"" + word + "\" is no value of the field's type";
    return false;
}

// The records of one table being read.
struct TableBlock {
    // Table and field numbers start at 1, so 0 means none found. The fields stand in the order of
    // the "table" line, so fields[i] belongs to word i of each record line.
    int16_t table = 0;
    const VTableDef* definition = nullptr;
    std::vector<int16_t> fields;
};

// Fills a fresh buffer, packs it and offers the image to the sink. The words must be as many as
// the block's fields, which the caller checks, because words[i] is read without a test here. The
// buffer is released on each way out.
int16_t StoreRecord(const RecordImageSink& sink, const TableBlock& block, const std::vector<std::string>& words,
    std::string* why)
{
    RecordBuffer* buffer = NewRecordBuffer(block.definition);
    if (buffer == nullptr) {
        *why = "out of memory";
        return -1;
    }
    for (size_t i = 0; i < block.fields.size(); ++i) {
        const int16_t field = block.fields[i];
        const uint8_t type = block.definition->FieldType(field);
        FieldValue value;
        if (!ReadValue(type, words[i], &value, why)) {
            ReleaseRecordBuffer(block.definition, buffer);
            return -1;
        }
        SetRecordFieldValue(block.definition, buffer, field, value);
    }
    const int32_t size = ComputePackedRecordSize(block.definition, buffer, -2);
    // A negative size becomes an empty image; cast to size_t directly it would ask for a huge one.
    std::vector<uint8_t> image(size_t(std::max<int32_t>(0, size)));
    int32_t position = 0;
    int16_t err = PackRecord(block.definition, buffer, -1, image.data(), int32_t(image.size()), &position);
    ReleaseRecordBuffer(block.definition, buffer);
    image.resize(size_t(position));
    if (err == 0)
        err = sink(block.table, image);
    if (err != 0) {
        *why = "the record was refused (error " + std::to_string(err) + ")";
        return -1;
    }
    return 0;
}

} // namespace sample_records

int16_t ReadRecordsText(const std::string& text, const VStructure& structure, const RecordImageSink& sink,
    size_t* stored, std::string* error)
{
    using namespace sample_records;
    *stored = 0;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    TableBlock block;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return int16_t(-1);
    };
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in an editor.
        ++number;
        std::vector<std::string> words;
        if (!SplitDescriptionWords(line, &words))
            return fail("a quote is not closed");
        if (words.empty())
            continue;
        if (words[0] == "table") {
            if (words.size() < 3)
                return fail("expected: table NAME FIELD...");
            // Starts afresh, so no field of the previous table is carried into this one.
            block = TableBlock();
            for (int16_t t = 1; t <= structure.CountTables(); ++t) {
                unsigned char name[32] = {};
                structure.TableName(t, name);
                if (NameOf(name) == words[1])
                    block.table = t;
            }
            block.definition = block.table != 0 ? structure.TableDef(block.table) : nullptr;
            if (block.definition == nullptr)
                return fail("no table \"" + words[1] + "\"");
            for (size_t i = 2; i < words.size(); ++i) {
                int16_t found = 0;
                for (int16_t f = 1; f <= block.definition->CountFields(); ++f) {
                    unsigned char name[32] = {};
                    block.definition->FieldName(f, name);
                    if (NameOf(name) == words[i])
                        found = f;
                }
                if (found == 0)
                    return fail("no field \"" + words[i] + "\" in [" + words[1] + "]");
                block.fields.push_back(found);
            }
            continue;
        }
        if (block.definition == nullptr)
            return fail("a record before its \"table\" line");
        // This check is what keeps StoreRecord inside the words of the line.
        if (words.size() != block.fields.size())
            return fail(std::to_string(block.fields.size()) + " values expected, " + std::to_string(words.size())
                + " given");
        std::string why;
        if (StoreRecord(sink, block, words, &why) != 0)
            return fail(why);
        ++*stored;
    }
    return 0;
}

int16_t LoadRecordsText(const std::string& text, const std::string& structurePath, size_t* stored,
    std::string* error)
{
    *stored = 0;
    // "data/Structure" gives the folder "data/"; a bare "Structure" gives an empty one, so the
    // store's path is then relative to the current directory.
    const size_t slash = structurePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : structurePath.substr(0, slash + 1);
    CreatePseudoResManager();
    int16_t err = 0;
    {
        // The inner scope destroys the database and the resource store before the resource manager
        // is disposed of below. A failure inside sets err and does not return, so the disposal is
        // still reached.
        ServerResourceStore files;
        int32_t ref = 0;
        err = files.AddFile(structurePath.c_str(), FourCC("BAS5"), &ref);
        ServedDatabase database;
        std::string why;
        if (err == 0)
            err = OpenServedDatabase(files, ref, folder + "Records.sqlite", &database, &why);
        if (err != 0)
            *error = "cannot open the records of " + structurePath + " (error " + std::to_string(err) + ")";
        else
            err = ReadRecordsText(text, *database.structure,
                [&database](int16_t table, const std::vector<uint8_t>& image) {
                    int32_t number = 0;
                    return database.store->CreateRecord(table, image.data(), int32_t(image.size()), &number);
                },
                stored, error);
    }
    DisposePseudoResManager();
    // The caller sees only 0 or -1; the underlying error code survives in the text of *error.
    return err == 0 ? int16_t(0) : int16_t(-1);
}

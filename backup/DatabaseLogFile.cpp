/*
 * Reads, checks, cuts and extends a database log file: a file header, then records that each have
 * a fixed header and, by kind, data or a table description. Numbers are stored high byte first.
 * The parser must be opened first; a scan then counts the records, checks that transactions pair
 * up and can build an index of positions that later seeks use. Parser methods share one cursor,
 * the byte position fPos and the count fIndex of numbered records behind it, so each call starts
 * where the last one stopped unless it seeks. Cutting works through the parser, while starting and
 * appending work from the header kept in DatabaseLog.
 */
#include "backup/DatabaseLogFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

constexpr size_t kReadBuffer = 1 << 20;
// The index keeps one file position per 128 numbered records: fPositions[n] is the position after
// n * 128 of them, so entry 0 is the first record.
constexpr int64_t kIndexStep = 128;
// A target at most this many records ahead is reached by reading on; a farther one, or one behind
// the cursor, goes through the index.
constexpr int64_t kForwardReach = 256;
constexpr int16_t kErrMissing = 208;
constexpr int16_t kErrRead = -39;    // end of file where bytes were due
constexpr int16_t kErrWrite = -36;

uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before its shift, so a high byte of 128 or more never lands in the sign
    // bit of an int. The bytes 0, 0, 1, 2 give 258.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t Get16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Kinds 1 to 6 take a record number. Other kinds lie between numbered records and leave fIndex as
// it is.
bool AdvancesIndex(uint8_t kind)
{
    return kind >= 1 && kind <= 6;
}

// These kinds are followed by a table description, which has to be walked count by count even when
// it is only skipped.
bool HasDescription(uint8_t kind)
{
    return kind == 7 || kind == 12;
}

// Kind 2 is absent here although it takes a number: nothing is read after its header.
bool HasData(uint8_t kind)
{
    return kind == 1 || kind == 3 || kind == 4 || kind == 5 || kind == 6;
}

std::string LogNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes bytes at a position of an existing file.
bool WriteAt(std::fstream& file, int64_t position, const void* bytes, size_t count)
{
    file.seekp(position);
    file.write(static_cast<const char*>(bytes), std::streamsize(count));
    return bool(file);
}

}  // namespace

// Must stay the mirror of DecodeLogFileHeader. A 64-bit number goes out as its high word, then its
// low word: 4294967298 is stored as the words 1 and 2.
void EncodeLogFileHeader(const LogFileHeader& header, uint8_t bytes[kLogHeaderSize])
{
    Put32(bytes, header.recordCount);
    Put32(bytes + 4, header.reserved1);
    Put32(bytes + 8, uint32_t(uint64_t(header.lastRecord) >> 32));
    Put32(bytes + 12, uint32_t(header.lastRecord));
    Put32(bytes + 16, uint32_t(uint64_t(header.firstRecord) >> 32));
    Put32(bytes + 20, uint32_t(header.firstRecord));
    Put32(bytes + 24, header.logNumber);
    Put32(bytes + 28, header.reserved2);
    Put32(bytes + 32, header.lastRecordOffset);
}

LogFileHeader DecodeLogFileHeader(const uint8_t bytes[kLogHeaderSize])
{
    LogFileHeader header;
    header.recordCount = Get32(bytes);
    header.reserved1 = Get32(bytes + 4);
    header.lastRecord = int64_t((uint64_t(Get32(bytes + 8)) << 32) | Get32(bytes + 12));
    header.firstRecord = int64_t((uint64_t(Get32(bytes + 16)) << 32) | Get32(bytes + 20));
    header.logNumber = Get32(bytes + 24);
    header.reserved2 = Get32(bytes + 28);
    header.lastRecordOffset = Get32(bytes + 32);
    return header;
}

// The fields are packed without padding, value3 starting at byte 14, so they are placed one by
// one; copying the struct's memory would not give this layout.
void EncodeLogRecordHeader(const LogRecordHeader& header, uint8_t bytes[kLogRecordHeaderSize])
{
    Put32(bytes, header.signature);
    Put32(bytes + 4, header.timeStamp);
    bytes[8] = header.kind;
    bytes[9] = header.flag;
    Put16(bytes + 10, header.value1);
    Put16(bytes + 12, header.value2);
    Put32(bytes + 14, header.value3);
    Put16(bytes + 18, header.value4);
    Put32(bytes + 20, header.dataLength);
}

LogRecordHeader DecodeLogRecordHeader(const uint8_t bytes[kLogRecordHeaderSize])
{
    LogRecordHeader header;
    header.signature = Get32(bytes);
    header.timeStamp = Get32(bytes + 4);
    header.kind = bytes[8];
    header.flag = bytes[9];
    header.value1 = Get16(bytes + 10);
    header.value2 = Get16(bytes + 12);
    header.value3 = Get32(bytes + 14);
    header.value4 = Get16(bytes + 18);
    header.dataLength = Get32(bytes + 20);
    return header;
}

// --- a new log file ---

int16_t StartNewLogFile(DatabaseLog* log)
{
    std::error_code error;
    // No log in use, or no file at its path, counts as success and changes nothing.
    if (log == nullptr || log->path.empty() || !std::filesystem::is_regular_file(log->path, error))
        return 0;
    const std::string path = log->path;
    // The old log is moved aside, not deleted, so that a failure before the new header is written
    // can give it its name back.
    const std::string aside = path + ".old";
    if (path.find('/') == std::string::npos && path.empty())
        return kErrMissing;
    (void)std::filesystem::remove(aside, error);   // none there is fine; the rename below says whether it went
    std::filesystem::rename(path, aside, error);
    if (error)
        return kErrWrite;
    {
        // Made anew, never over a file that came in the meantime.
        std::ifstream existing(path, std::ios::binary);
        if (existing) {
            std::filesystem::rename(aside, path, error);
            return kErrWrite;
        }
    }
    LogFileHeader header = log->header;
    header.recordCount = 0;
    header.reserved1 = 0;
    // firstRecord is the number before the first record to come. With currentRecord 500 both ends
    // are 500, the log is empty and its first numbered record is 501.
    header.lastRecord = log->currentRecord;
    header.firstRecord = log->currentRecord;
    header.logNumber = 1;
    uint8_t bytes[kLogHeaderSize];
    EncodeLogFileHeader(header, bytes);
    std::ofstream made(path, std::ios::binary | std::ios::trunc);
    if (!made) {
        std::filesystem::rename(aside, path, error);
        return kErrWrite;
    }
    made.write(reinterpret_cast<const char*>(bytes), kLogHeaderSize);
    // Closing flushes what is still buffered, so the test below also catches a write that fails
    // only now.
    made.close();
    if (!made) {
        // The new file holds no whole header: the old log takes its name back.
        std::filesystem::rename(aside, path, error);
        return kErrWrite;
    }
    // From here the new log is in force. If the old file can't be removed the answer is kErrWrite,
    // but file and memory are both already on the new log.
    log->logNumber = 1;
    log->header = header;
    return std::filesystem::remove(aside, error) && !error ? 0 : kErrWrite;
}

// --- results ---

void xBackupError::SetCode(int16_t code)
{
    fCode = code;
    // Each call stamps the result with the moment, for the code 0 too.
    LocalToday(&fDate, &fTime);
}

// --- the parser ---

xBackupLogParser::xBackupLogParser(const std::string& path) : fPath(path) {}

xBackupLogParser::~xBackupLogParser() = default;

int16_t xBackupLogParser::Open(xBackupError* result)
{
    // Name and path are set before any test, so a result that reports a missing file still says
    // which one.
    fResult.SetName(LogNameOf(fPath));
    fResult.SetPath(fPath);
    std::error_code error;
    if (fPath.empty() || !std::filesystem::is_regular_file(fPath, error)) {
        fResult.SetCode(kErrMissing);
    } else {
        // The stream gets its buffer before the file is opened, since a file stream may ignore one
        // given later. If the memory isn't there, it works with its own.
        fBuffer.reset(new (std::nothrow) char[kReadBuffer]);
        if (fBuffer)
            fFile.rdbuf()->pubsetbuf(fBuffer.get(), kReadBuffer);
        fFile.open(fPath, std::ios::binary);
        // The size is taken once, and every bounds check compares with it; bytes appended later
        // are not seen by this parser.
        fSize = int64_t(std::filesystem::file_size(fPath, error));
        if (!fFile || error) {
            fResult.SetCode(kErrMissing);
        } else {
            // Set before the header is read, because ReadBytes refuses to work on a parser that is
            // not open.
            fOpen = true;
            uint8_t bytes[kLogHeaderSize];
            fResult.SetCode(ReadBytes(bytes, sizeof bytes) ? 0 : kErrRead);
            fFileHeader = fResult.Code() == 0 ? DecodeLogFileHeader(bytes) : LogFileHeader();
        }
    }
    if (result != nullptr)
        *result = fResult;
    return fResult.Code();
}

// Reads the whole count or reports failure. With size 100 and position 90, a request for 24 bytes
// fails before the stream is touched and fPos stays 90, which lets NextRecord see that bytes were
// left over.
bool xBackupLogParser::ReadBytes(void* buffer, size_t count)
{
    if (!fOpen || fPos < 0 || uint64_t(fSize - fPos) < count)
        return false;
    fFile.read(static_cast<char*>(buffer), std::streamsize(count));
    if (!fFile) {
        fFile.clear();
        return false;
    }
    fPos += int64_t(count);
    return true;
}

static bool XBackupSkipFits(int64_t size, int64_t pos, uint64_t count)
{
    // Compares with the bytes that remain instead of adding count to pos, so a huge count from a
    // damaged file can't overflow the sum.
    return pos >= 0 && pos <= size && uint64_t(size - pos) >= count;
}

bool xBackupLogParser::SkipBytes(uint64_t count)
{
    if (!fOpen || !XBackupSkipFits(fSize, fPos, count))
        return false;
    SeekTo(fPos + int64_t(count));
    return true;
}

void xBackupLogParser::SeekTo(int64_t position)
{
    // A stream whose fail bit is set ignores a seek, so its state is cleared first. fIndex is not
    // touched here: whoever jumps to another record must set it to match.
    fFile.clear();
    fFile.seekg(position);
    fPos = position;
}

// The file header comes in two lengths. The record signature right after the short one decides;
// without it the long one is assumed. The cursor is put back afterwards.
int64_t xBackupLogParser::FirstRecordOffset()
{
    const int64_t saved = fPos;
    SeekTo(kLogHeaderSize);
    uint8_t bytes[4];
    const bool signature = ReadBytes(bytes, 4) && Get32(bytes) == kLogRecordSignature;
    SeekTo(saved);
    return signature ? kLogHeaderSize : kLogLongHeaderSize;
}

bool xBackupLogParser::ReadFieldEntries(uint16_t count, bool keep, std::vector<LogFieldEntry>* fields)
{
    // Every entry is 66 bytes: the whole run must lie in the file.
    if (!XBackupSkipFits(fSize, fPos, uint64_t(count) * 66))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t entry[66];
        if (keep) {
            if (!ReadBytes(entry, sizeof entry))
                return false;
            LogFieldEntry field;
            field.block1.assign(reinterpret_cast<const char*>(entry), 32);
            field.type = entry[32];
            field.block2.assign(reinterpret_cast<const char*>(entry + 33), 33);
            fields->push_back(std::move(field));
        } else {
            // The type is read even when the entry is not kept, because ReadDescription needs it
            // to find the fields that bring a sub-table.
            LogFieldEntry field;
            if (!SkipBytes(32) || !ReadBytes(&field.type, 1) || !SkipBytes(33))
                return false;
            fields->push_back(std::move(field));
        }
    }
    return true;
}

// Layout: a table count, then per table a 32-byte block, a field count, a 30-byte block and the
// field entries, followed by its sub-tables. One table with two fields, one of them of type 7 with
// a single sub-field, takes 2 + 64 + 132 + 32 + 66 = 296 bytes.
bool xBackupLogParser::ReadDescription(bool keep)
{
    fTables.clear();
    uint8_t word[2];
    if (!ReadBytes(word, 2))
        return false;
    const uint16_t tables = Get16(word);
    for (uint16_t t = 0; t < tables; ++t) {
        LogTableEntry table;
        char block[32];
        if (keep ? !ReadBytes(block, 32) : !SkipBytes(32))
            return false;
        if (keep)
            table.block1.assign(block, 32);
        if (!ReadBytes(word, 2))
            return false;
        const uint16_t fields = Get16(word);
        if (keep ? !ReadBytes(block, 30) : !SkipBytes(30))
            return false;
        if (keep)
            table.block2.assign(block, 30);
        if (!ReadFieldEntries(fields, keep, &table.fields))
            return false;
        // Sub-tables come after all of the table's entries, one per field of type 7 and in field
        // order, hence this second pass. A type 7 inside a sub-table is not followed further.
        for (const LogFieldEntry& field : table.fields) {
            if (field.type != 7)
                continue;
            LogSubTable sub;
            if (!ReadBytes(word, 2))
                return false;
            const uint16_t subFields = Get16(word);
            if (keep ? !ReadBytes(block, 30) : !SkipBytes(30))
                return false;
            if (keep)
                sub.block.assign(block, 30);
            if (!ReadFieldEntries(subFields, keep, &sub.fields))
                return false;
            table.subTables.push_back(std::move(sub));
        }
        fTables.push_back(std::move(table));
    }
    return true;
}

// Reads one record and leaves the cursor behind it. With keepData its data or description is kept;
// without, only what the scans need: transaction ids and field types.
bool xBackupLogParser::NextRecord(LogRecordHeader* header, bool keepData)
{
    uint8_t bytes[kLogRecordHeaderSize];
    if (!ReadBytes(bytes, sizeof bytes)) {
        // Tells a cut header from the log's end: in a file of 1000 bytes, position 990 leaves ten
        // bytes over and sets fShort, while position 1000 is a plain end.
        fShort = fPos < fSize;
        fRecord = LogRecordHeader();
        fRecord.signature = 0;
        return false;
    }
    fRecord = DecodeLogRecordHeader(bytes);
    fData.clear();
    // A wrong signature ends a skipping pass, but a reading pass still answers true and hands over
    // the header, so callers of ReadNextRecord must test the signature themselves.
    if (fRecord.signature != kLogRecordSignature) {
        if (header != nullptr)
            *header = fRecord;
        return keepData;
    }
    const uint8_t kind = fRecord.kind;
    bool whole = true;
    if (HasData(kind)) {
        // Kinds 4 to 6 belong to transactions. Their id is needed to pair start and end, so it is
        // fetched even when the data is skipped.
        const bool transaction = kind >= 4;
        if (keepData || transaction) {
            // The length comes from the file and is checked against it before memory of that size
            // is taken.
            if (!XBackupSkipFits(fSize, fPos, fRecord.dataLength))
                return false;
            if (keepData) {
                fData.resize(fRecord.dataLength);
                whole = ReadBytes(fData.data(), fData.size());
            } else {
                // The transaction id is the data's first word.
                uint8_t id[2] = {};
                // Data of 10 bytes is read as 2 and skipped by 8. Data shorter than 2 bytes leaves
                // fData short, and the callers then use the id 0.
                const uint32_t head = std::min<uint32_t>(fRecord.dataLength, 2);
                whole = ReadBytes(id, head) && SkipBytes(fRecord.dataLength - head);
                fData.assign(reinterpret_cast<const char*>(id), head);
            }
        } else {
            whole = SkipBytes(fRecord.dataLength);
        }
    } else if (HasDescription(kind)) {
        whole = ReadDescription(keepData);
    }
    if (!whole) {
        fShort = true;
        return false;
    }
    // Moves only once the record has been passed whole, so fIndex counts the numbered records that
    // lie completely behind the cursor.
    if (AdvancesIndex(kind))
        ++fIndex;
    if (header != nullptr)
        *header = fRecord;
    return true;
}

bool xBackupLogParser::ReadNextRecord(LogRecordHeader* header)
{
    return NextRecord(header, true);
}

bool xBackupLogParser::SkipNextRecord(LogRecordHeader* header)
{
    return NextRecord(header, false) && fRecord.signature == kLogRecordSignature;
}

// No progress display ("Parsing log file ...") opens here: the scan runs
// only for a log file, which the development server does not keep, so no
// session of the program scans one; the log layer has no display either.
xBackupError xBackupLogParser::ScanLog(bool buildIndex)
{
    fResult.SetCode(0);
    if (!fOpen) {
        fResult.SetCode(kErrMissing);
        return fResult;
    }
    if (buildIndex)
        fPositions.clear();
    // A scan starts at the first record wherever the cursor stood, and leaves it where the scan
    // ended.
    SeekTo(FirstRecordOffset());
    fIndex = 0;
    fRecordCount = 0;
    std::fill(std::begin(fKindCounts), std::end(fKindCounts), 0);
    if (buildIndex)
        fPositions.push_back(fPos);
    std::vector<uint16_t> open;
    int16_t code = 0;
    fShort = false;
    LogRecordHeader header;
    while (SkipNextRecord(&header)) {
        if (header.kind < 16)
            ++fKindCounts[header.kind];
        ++fRecordCount;
        const uint16_t id = fData.size() >= 2 ? Get16(reinterpret_cast<const uint8_t*>(fData.data())) : 0;
        // Kind 4 starts a transaction, 5 and 6 end it. A second start of an open id, or an end
        // without a start, sets the error code, but the scan goes on so that counts and index
        // cover the rest. Transactions still open at the end are no error.
        if (header.kind == 4) {
            if (std::find(open.begin(), open.end(), id) != open.end())
                code = kLogErrInconsistent;
            else
                open.push_back(id);
        } else if (header.kind == 7) {
            open.clear();
            // Kind 7 takes no number, so this is the number of the next numbered record: with
            // firstRecord 500 and 20 numbered records passed, 521. The unsigned sum wraps instead
            // of overflowing on odd header values.
            fCleanPoint = int64_t(uint64_t(fFileHeader.firstRecord) + uint64_t(fIndex) + 1);
        } else if (header.kind == 5 || header.kind == 6) {
            const auto it = std::find(open.begin(), open.end(), id);
            if (it == open.end())
                code = kLogErrInconsistent;
            else
                open.erase(it);
        }
        // The kind must be tested as well: an unnumbered record right after the 128th would
        // otherwise add a second entry for the same count and shift all later ones.
        if (buildIndex && AdvancesIndex(header.kind) && fIndex % kIndexStep == 0)
            fPositions.push_back(fPos);
    }
    // A header that came short of its bytes is a read error; a wrong
    // signature or the file's end is the log's end.
    if (code == 0 && fShort)
        code = kErrRead;
    fResult.SetCode(code);
    return fResult;
}

// Puts the cursor right behind the given record and returns the count reached, or 0 for a number
// outside the header's range. With firstRecord 1000 and the cursor at 0, record 1200 is reached by
// reading on; record 1300 is 300 ahead, so entry 2 sets fIndex to 256 and 44 more records are
// skipped.
int64_t xBackupLogParser::SeekToRecord(int64_t record)
{
    fPassedStructure = false;
    if (!fOpen || record < fFileHeader.firstRecord || record > fFileHeader.lastRecord)
        return 0;
    // Numbers from the file: a span past 64 bits reads as no record.
    const int64_t wanted = int64_t(uint64_t(record) - uint64_t(fFileHeader.firstRecord));
    if (wanted < 0)
        return 0;
    const int64_t start = fIndex;
    if (wanted != fIndex && (wanted < fIndex || wanted > fIndex + kForwardReach)) {
        if (fPositions.empty()) {
            SeekTo(FirstRecordOffset());
            fIndex = 0;
        } else {
            // The index may end before the wanted record; its last entry is then the nearest
            // start.
            const size_t entry = std::min<size_t>(size_t(wanted / kIndexStep), fPositions.size() - 1);
            SeekTo(fPositions[entry]);
            fIndex = int64_t(entry) * kIndexStep;
        }
    }
    LogRecordHeader header;
    // Stops as soon as the count is reached, so unnumbered records that follow the wanted one stay
    // ahead of the cursor.
    while (fIndex < wanted && SkipNextRecord(&header)) {
        // Reported only for a step to the very next record, which never jumps through the index,
        // so a kind 7 in between is sure to be met.
        if (header.kind == 7 && wanted == start + 1)
            fPassedStructure = true;
    }
    return fIndex;
}

// A number out of range moves nothing, and the answer is then the old position; CutLogFile
// therefore checks the range first.
int64_t xBackupLogParser::GetRecordOffset(int64_t record)
{
    (void)SeekToRecord(record);   // the position reached is the answer, however far it got
    return fPos;
}

// Works forward from the cursor and never seeks back, so the caller places it first; transactions
// started before that point are not listed.
void xBackupLogParser::CollectOpenTransactions(int64_t record, std::vector<xBackupTrans>* open)
{
    open->clear();
    const int64_t wanted = int64_t(uint64_t(record) - uint64_t(fFileHeader.firstRecord));
    LogRecordHeader header;
    while (fIndex < wanted && SkipNextRecord(&header)) {
        const uint16_t id = fData.size() >= 2 ? Get16(reinterpret_cast<const uint8_t*>(fData.data())) : 0;
        if (header.kind == 4) {
            // The skip has already counted this record, so the sum is its own number: the first
            // record after firstRecord 1000 gives 1001.
            open->push_back({id, int64_t(uint64_t(fFileHeader.firstRecord) + uint64_t(fIndex))});
        } else if (header.kind == 7) {
            open->clear();
        } else if (header.kind == 5 || header.kind == 6) {
            const auto it
                = std::find_if(open->begin(), open->end(), [id](const xBackupTrans& t) { return t.id == id; });
            if (it != open->end())
                open->erase(it);
        }
    }
}

// --- cutting and appending ---

int16_t CutLogFile(const std::string& path, int64_t record)
{
    int64_t cut = 0;
    int16_t scanned = 0;
    LogFileHeader old;
    {
        // The parser lives in its own block so that its stream is closed before the file is
        // resized.
        xBackupLogParser parser(path);
        xBackupError result;
        if (parser.Open(&result) != 0)
            return result.Code();
        // The index built here serves the seek back from the end of the scan. A log that doesn't
        // scan cleanly is returned with its code and left uncut.
        scanned = parser.ScanLog(true).Code();
        if (scanned != 0)
            return scanned;
        old = parser.FileHeader();
        if (record < old.firstRecord || record > old.lastRecord)
            return kLogErrInconsistent;
        cut = parser.GetRecordOffset(record);
    }
    std::error_code error;
    std::filesystem::resize_file(path, uint64_t(cut), error);
    if (error)
        return kErrWrite;
    int64_t count = 0;
    {
        // Counts again because recordCount includes unnumbered records, which the difference of
        // the record numbers would miss: ten numbered records and one of kind 7 make 11.
        xBackupLogParser parser(path);
        if (parser.Open(nullptr) == 0) {
            (void)parser.ScanLog(false);   // the count is what is wanted; the scan before the cut gave the result
            count = parser.RecordCount();
        }
    }
    LogFileHeader header = old;
    header.recordCount = uint32_t(count);
    header.lastRecord = record;
    header.lastRecordOffset = uint32_t(cut);
    uint8_t bytes[kLogHeaderSize];
    EncodeLogFileHeader(header, bytes);
    // Opened for reading as well as writing: for output alone the file would be emptied.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file || !WriteAt(file, 0, bytes, sizeof bytes))
        return kErrWrite;
    return scanned;
}

int16_t AppendLogRecord(DatabaseLog* log, const LogRecordHeader& header, const std::string& data)
{
    std::error_code error;
    if (log == nullptr || log->path.empty() || !std::filesystem::is_regular_file(log->path, error))
        return 0;
    const uint64_t size = std::filesystem::file_size(log->path, error);
    if (error)
        return kErrWrite;
    log->header.lastRecordOffset = uint32_t(size);
    log->header.recordCount += 1;
    // currentRecord is read here, not advanced; the caller moves it to the new record's number
    // before appending.
    log->header.lastRecord = log->currentRecord;
    std::fstream file(log->path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file)
        return kErrWrite;
    uint8_t recordBytes[kLogRecordHeaderSize];
    LogRecordHeader written = header;
    // The length comes from the data itself, whatever the caller's header says, since the parser
    // finds the next record by it.
    written.dataLength = uint32_t(data.size());
    EncodeLogRecordHeader(written, recordBytes);
    bool ok = WriteAt(file, int64_t(size), recordBytes, sizeof recordBytes);
    if (ok && !data.empty())
        ok = WriteAt(file, int64_t(size) + kLogRecordHeaderSize, data.data(), data.size());
    uint8_t headerBytes[kLogHeaderSize];
    EncodeLogFileHeader(log->header, headerBytes);
    const bool headerWritten = WriteAt(file, 0, headerBytes, sizeof headerBytes);
    // Closed before the result is formed, so a failed flush is reported too.
    file.close();
    return ok && headerWritten && file ? 0 : kErrWrite;
}

// Ends a transaction with a record of kind 6, which the scans match to the kind 4 record with the
// same id.
int16_t AppendTransactionEnd(DatabaseLog* log, uint16_t id)
{
    LogRecordHeader header;
    // Seconds since 1904, as the toolbox clock counts them.
    header.timeStamp = uint32_t(uint64_t(std::time(nullptr)) + 2082844800u);
    header.kind = 6;
    header.value1 = id;
    header.value2 = 1;
    // The id is stored as data besides value1 because the parser takes it from the data: id 300
    // becomes the bytes 1 and 44.
    uint8_t idBytes[2];
    Put16(idBytes, id);
    return AppendLogRecord(log, header, std::string(reinterpret_cast<const char*>(idBytes), 2));
}

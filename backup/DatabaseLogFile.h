// The database log file: a 36-byte header of nine big-endian 32-bit values,
// then numbered records one after the other (a 24-byte header and its
// data; a file whose value at offset 36 is not a record's signature has a
// 72-byte header). Records are numbered with 64-bit numbers that continue
// from one log file to the next: a log holds the records after its first
// number up to its last. The backup starts a new log file once the old one
// is archived (StartNewLogFile); the parser reads a log record by record,
// counts the records by kind, checks that transactions open and close in
// order, keeps a position index for seeking, and finds the transactions
// still open at a record; the cutter cuts a log after a record. The bytes
// are outside input: a count or a length that runs past the file's end
// ends the reading, never a read outside it.
// One thread: the processes of the program's scheduler.
#pragma once

#include "backup/schedule/VBackupScheduler.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kLogRecordSignature = 0x04049999;
constexpr int32_t kLogHeaderSize = 36;
constexpr int32_t kLogLongHeaderSize = 72;
constexpr int32_t kLogRecordHeaderSize = 24;
constexpr uint32_t kLogFileType = 0x4B4C4F47;   // 'KLOG'
constexpr int16_t kLogErrInconsistent = 220;

// The header's values in host order.
struct LogFileHeader {
    uint32_t recordCount = 0;
    uint32_t reserved1 = 0;
    int64_t lastRecord = 0;
    int64_t firstRecord = 0;
    uint32_t logNumber = 1;
    uint32_t reserved2 = 0;
    uint32_t lastRecordOffset = 0;
};
void EncodeLogFileHeader(const LogFileHeader& header, uint8_t bytes[kLogHeaderSize]);
LogFileHeader DecodeLogFileHeader(const uint8_t bytes[kLogHeaderSize]);

struct LogRecordHeader {
    uint32_t signature = kLogRecordSignature;
    uint32_t timeStamp = 0;
    uint8_t kind = 0;
    uint8_t flag = 0;
    uint16_t value1 = 0;
    uint16_t value2 = 0;
    uint32_t value3 = 0;
    uint16_t value4 = 0;
    uint32_t dataLength = 0;
};
void EncodeLogRecordHeader(const LogRecordHeader& header, uint8_t bytes[kLogRecordHeaderSize]);
LogRecordHeader DecodeLogRecordHeader(const uint8_t bytes[kLogRecordHeaderSize]);

// The database's log as the backup sees it: the file, the current record
// number (the last one written) and the number of the current log file.
struct DatabaseLog {
    std::string path;
    int64_t currentRecord = 0;
    int32_t logNumber = 1;
    // The in-memory copy of the current file's header.
    LogFileHeader header;
};

// Moves the log aside (its name + ".old"), makes a new one under its name
// with a fresh header (log number 1) and deletes the old one. 0 when it is
// in place or there is no log file; otherwise the first error, the old log
// under its own name again.
[[nodiscard]] int16_t StartNewLogFile(DatabaseLog* log);

// A result: its code (0, a file code, 220 for an inconsistent log), the
// log's name and path, and the moment the code was set.
class xBackupError {
public:
    void SetCode(int16_t code);
    int16_t Code() const { return fCode; }
    void SetName(const std::string& name) { fName = name; }
    const std::string& Name() const { return fName; }
    void SetPath(const std::string& path) { fPath = path; }
    const std::string& Path() const { return fPath; }
    const BackupDay& Date() const { return fDate; }
    int32_t Time() const { return fTime; }

private:
    int16_t fCode = 0;
    std::string fName;
    std::string fPath;
    BackupDay fDate;
    int32_t fTime = -1;
};

struct xBackupTrans {
    uint16_t id = 0;
    int64_t record = 0;
};

// The tables of a structure description, kept as they are read.
struct LogFieldEntry {
    uint8_t type = 0;
    std::string block1;   // 32 bytes
    std::string block2;   // 33 bytes
};
struct LogSubTable {
    std::string block;    // 30 bytes
    std::vector<LogFieldEntry> fields;
};
struct LogTableEntry {
    std::string block1;   // 32 bytes
    std::string block2;   // 30 bytes
    std::vector<LogFieldEntry> fields;
    std::vector<LogSubTable> subTables;
};

class xBackupLogParser {
public:
    explicit xBackupLogParser(const std::string& path);
    ~xBackupLogParser();
    xBackupLogParser(const xBackupLogParser&) = delete;
    xBackupLogParser& operator=(const xBackupLogParser&) = delete;

    // Opens the file and reads its header; 208 without a file.
    [[nodiscard]] int16_t Open(xBackupError* result);
    // The next record with its data (a wrong signature: answered without
    // data); false when no header can be read.
    bool ReadNextRecord(LogRecordHeader* header);
    // The same, skipping record data and the description's blocks; false
    // for a wrong signature too.
    bool SkipNextRecord(LogRecordHeader* header);
    // Reads the whole log: 0, 220 for transactions out of order, or the
    // read error.
    xBackupError ScanLog(bool buildIndex);
    // Moves to just after record n; the index reached (0 outside the log).
    int64_t SeekToRecord(int64_t record);
    int64_t SeekToCleanPoint() { return SeekToRecord(fCleanPoint); }
    // The file position after record n.
    int64_t GetRecordOffset(int64_t record);
    // The transactions still open after record n, read from here.
    void CollectOpenTransactions(int64_t record, std::vector<xBackupTrans>* open);

    const LogFileHeader& FileHeader() const { return fFileHeader; }
    const LogRecordHeader& RecordHeader() const { return fRecord; }
    const std::string& Data() const { return fData; }
    const std::vector<LogTableEntry>& Tables() const { return fTables; }
    int64_t RecordCount() const { return fRecordCount; }
    int64_t KindCount(int32_t kind) const { return kind >= 0 && kind < 16 ? fKindCounts[kind] : 0; }
    int64_t Index() const { return fIndex; }
    int64_t CleanPoint() const { return fCleanPoint; }
    int64_t Position() const { return fPos; }
    bool SeekPassedCleanPoint() const { return fPassedStructure; }

private:
    bool ReadBytes(void* buffer, size_t count);
    bool SkipBytes(uint64_t count);
    void SeekTo(int64_t position);
    bool ReadDescription(bool keep);
    bool ReadFieldEntries(uint16_t count, bool keep, std::vector<LogFieldEntry>* fields);
    bool NextRecord(LogRecordHeader* header, bool keepData);
    int64_t FirstRecordOffset();

    std::string fPath;
    std::ifstream fFile;
    std::unique_ptr<char[]> fBuffer;
    int64_t fSize = 0;
    int64_t fPos = 0;
    bool fOpen = false;
    LogFileHeader fFileHeader;
    LogRecordHeader fRecord;
    std::string fData;
    std::vector<LogTableEntry> fTables;
    int64_t fIndex = 0;
    int64_t fRecordCount = 0;
    int64_t fKindCounts[16] = {};
    std::vector<int64_t> fPositions;
    int64_t fCleanPoint = 0;
    bool fPassedStructure = false;
    // The last read came short of the bytes a record promised.
    bool fShort = false;
    xBackupError fResult;
};

// Cuts the log after record n and rewrites its header; the result of the
// scan before the cut (nothing is cut when it fails).
[[nodiscard]] int16_t CutLogFile(const std::string& path, int64_t record);
// Appends a record at the end of the log and rewrites the header (the
// in-memory copy, the record count one more, the last record the log's
// current one); the result of the header's write. No file: 0.
[[nodiscard]] int16_t AppendLogRecord(DatabaseLog* log, const LogRecordHeader& header, const std::string& data);
// A record that ends the transaction (kind 6).
[[nodiscard]] int16_t AppendTransactionEnd(DatabaseLog* log, uint16_t id);
